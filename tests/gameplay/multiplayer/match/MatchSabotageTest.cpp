// A sabotage match between two real worlds on 127.0.0.1 whose device is one of the level's
// characters, as the levels' devices are: the host spawns it with the match's health, and a hit
// on it lowers what the match (and the HUD's device percentages) reads of it, on the host and,
// through the world state, on the client.
#include "LevelMatchWorld.h"

#include "Characters/Character.h"
#include "Hud/Widgets/HudMatchScore.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using MMS = MultiplayerMatchSettings;

class SabotageLoopback : public WorldMatchLoopback {
protected:
    void SetUp() override
    {
        WorldMatchLoopback::SetUp();
        for (LevelMatchWorld* w : {&host.world, &client.world}) {
            // The same character of the level on both devices becomes the device.
            World& world = w->GetWorld();
            for (GameObject* o = world.GetGameObjectManager()->Head(); o; o = o->m_next)
                if (Character::Cast(o) && o != world.GetPlayer() && !(o->m_status & GameObject::POOLED)) {
                    o->m_metatype = kDeviceMetatype;
                    o->Rename("device_a");
                    // The levels' devices are network objects: the host's copy is the master.
                    o->m_initialFlags |= GameObject::NETWORK_OBJECT;
                    o->m_flags |= GameObject::NETWORK_OBJECT;
                    break;
                }
            w->SetGameMode(MMS::GAME_MODE_SABOTAGE);
            w->CacheObjects();
            ASSERT_EQ(w->ModeObjectCount(MatchObjectKind::SabotageDevice), 1);
        }
        settings.SetGameMode(MMS::GAME_MODE_SABOTAGE);
        settings.SetTimeLimit(5);
        settings.SetMaxPlayers(12);
    }
    static constexpr int kDeviceMetatype = 1561;
};

TEST_F(SabotageLoopback, AHitOnTheDeviceLowersTheHealthTheMatchReads)
{
    StartMatch();
    float const full = host.sync->SabotageHealth();
    ASSERT_EQ(full, 5 * 800.0f);
    auto* device = Character::Cast(host.world.GetModeObject(MatchObjectKind::SabotageDevice, 0));
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(host.world.IsSabotageDeviceSpawned(0));
    EXPECT_EQ(host.world.SabotageDeviceHealth(0), full);
    EXPECT_EQ(HudMatchScore::SabotageDevicePercent(0, 1, 0, host.world.SabotageDeviceHealth(0), full), 100);

    device->DamageHealth(host.world.GetCharacter(1), full / 4.0f, Character::DAMAGE_BULLET);
    EXPECT_EQ(host.world.SabotageDeviceHealth(0), full * 0.75f);
    EXPECT_EQ(HudMatchScore::SabotageDevicePercent(0, 1, 0, host.world.SabotageDeviceHealth(0), full), 75);

    // Destroyed, nothing is left of it.
    device->DamageHealth(host.world.GetCharacter(1), full, Character::DAMAGE_BULLET);
    EXPECT_EQ(host.world.SabotageDeviceHealth(0), 0.0f);
}

TEST_F(SabotageLoopback, TheClientsDeviceFollowsTheHostsHealth)
{
    StartMatch();
    float const full = host.sync->SabotageHealth();
    auto* device = Character::Cast(host.world.GetModeObject(MatchObjectKind::SabotageDevice, 0));
    auto* copy = Character::Cast(client.world.GetModeObject(MatchObjectKind::SabotageDevice, 0));
    ASSERT_NE(device, nullptr);
    ASSERT_NE(copy, nullptr);
    ASSERT_GE(host.world.NetworkIdOf(device), 12);
    // The copy appears where the host's device stands, at its full share.
    ASSERT_TRUE(RunUntil([&] { return client.world.IsSabotageDeviceSpawned(0); }));
    auto percentOnClient = [&] {
        return HudMatchScore::SabotageDevicePercent(0, 1, 0, client.world.SabotageDeviceHealth(0),
                                                    client.world.SabotageDeviceMaxHealth(0));
    };
    EXPECT_EQ(copy->GetPosition().X, std::trunc(device->GetPosition().X));
    EXPECT_EQ(copy->GetPosition().Z, std::trunc(device->GetPosition().Z));
    EXPECT_GT(client.world.SabotageDeviceMaxHealth(0), 0.0f);
    EXPECT_EQ(percentOnClient(), 100);

    // A table of hits on the host; the client's share follows each (the device's own percentage
    // travels, truncated, and a sliver never reads as none).
    struct Case {
        float hostHealth;
        int percent;
    };
    for (Case const& c : {Case{full * 0.75f, 75}, Case{full * 0.305f, 30}, Case{full * 0.004f, 1}}) {
        device->DamageHealth(host.world.GetCharacter(1), device->GetHealthPoints() - c.hostHealth, Character::DAMAGE_BULLET);
        ASSERT_EQ(host.world.SabotageDeviceHealth(0), c.hostHealth);
        EXPECT_EQ(HudMatchScore::SabotageDevicePercent(0, 1, 0, host.world.SabotageDeviceHealth(0),
                                                       host.world.SabotageDeviceMaxHealth(0)),
                  c.percent);
        EXPECT_TRUE(RunUntil([&] { return percentOnClient() == c.percent; }))
            << "the client reads " << percentOnClient() << "% for " << c.percent << "% on the host";
        EXPECT_TRUE(copy->IsAlive());
    }
}

// A client's hit on a network object (the device here, a deployed turret alike) goes to the
// host, which takes it while the object has health left; the host alone decides, and the
// client's copy follows from the world state.
TEST_F(SabotageLoopback, AClientsHitOnTheDeviceIsTakenByTheHost)
{
    // Untimed: a timed match refuses every hit of its first ten seconds.
    settings.SetTimeLimit(0);
    StartMatch();
    float const full = host.sync->SabotageHealth();
    auto* device = Character::Cast(host.world.GetModeObject(MatchObjectKind::SabotageDevice, 0));
    ASSERT_NE(device, nullptr);
    int const id = host.world.NetworkIdOf(device);
    ASSERT_GE(id, WorldSynchronizer::kFirstObjectId);
    ASSERT_TRUE(RunUntil([&] { return client.world.IsSabotageDeviceSpawned(0); }));
    EXPECT_EQ(host.world.Health(id), full);
    // Sent, not applied by the client itself.
    EXPECT_EQ(client.sync->RequestHit(id, 1, full / 4.0f, 0), 0);
    EXPECT_TRUE(RunUntil([&] { return host.world.SabotageDeviceHealth(0) == full * 0.75f; }))
        << "the host's device has " << host.world.SabotageDeviceHealth(0);
    EXPECT_EQ(host.sync->GetRefusedCount(), 0u);
    EXPECT_TRUE(RunUntil([&] { return client.world.SabotageDeviceHealth(0) == full * 0.75f; }));

    // Destroyed, it takes no more hits; an id past the network objects is none.
    device->DamageHealth(host.world.GetCharacter(1), full, Character::DAMAGE_BULLET);
    ASSERT_EQ(host.world.Health(id), 0.0f);
    EXPECT_FALSE(host.sync->ValidateHit(id, 1, 10.0f, 0));
    int const past = WorldSynchronizer::kFirstObjectId + host.world.NetworkObjectCount();
    EXPECT_FALSE(host.sync->ValidateHit(past, 1, 10.0f, 0));
    EXPECT_EQ(host.world.Health(past), 0.0f);
}

} // namespace
