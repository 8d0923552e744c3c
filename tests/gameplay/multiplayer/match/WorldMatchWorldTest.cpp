// The synchronizer over real worlds: a host and a client each load the same generated level,
// take their players' characters from it (the world's player, the pooled slot models), spawn
// them on the level's spawn points and move and hit them through the match messages on
// 127.0.0.1. Also the objects' compact sync state and the modes' objects found by metatype.
#include "LevelMatchWorld.h"

#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Data/GameSettings.h"
#include "Multiplayer/Match/MatchKillStreaks.h"
#include "Multiplayer/Match/MatchStatistics.h"
#include "Multiplayer/Match/WorldMatchWorld.h"
#include "World/Zones/TriggerZone.h"
#include "Profiles/MultiplayerStatsManager.h"
#include "Profiles/PlayerProfileBase.h"
#include "Weapons/Grenade.h"
#include "Weapons/Rocket.h"
#include "World/LevelData/LevelDataReader.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "support/TempDir.h"
#include "World/Objects/GameObjectManager.h"
#include "World/Objects/SyncStateGameObject.h"
#include "World/World.h"
#include "gameplay/scene/NullScene.h"
#include "gameplay/scene/RoomLevel.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "gameplay/world/LevelFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>

TEST_F(WorldMatchLoopback, RealCharactersSpawnMoveAndTakeHitsThroughTheMatch)
{
    ASSERT_EQ(host.world.SpawnPointCount(), 2);
    StartMatch();
    Character* hostPlayer = host.world.GetCharacter(0);
    Character* hostCopyOfAlice = host.world.GetCharacter(1);
    Character* alice = client.world.GetCharacter(1);
    Character* clientCopyOfHost = client.world.GetCharacter(0);
    ASSERT_NE(hostPlayer, nullptr);
    ASSERT_NE(hostCopyOfAlice, nullptr);
    ASSERT_NE(alice, nullptr);
    ASSERT_NE(clientCopyOfHost, nullptr);
    // Each device's own player is the world's player; the others are slot models.
    EXPECT_EQ(hostPlayer, host.world.GetWorld().GetPlayer());
    EXPECT_EQ(alice, client.world.GetWorld().GetPlayer());
    EXPECT_EQ(hostCopyOfAlice->m_metatype, host.world.GetWorld().GetSlaveMetatypeMP() + 1);
    EXPECT_EQ(clientCopyOfHost->m_metatype, client.world.GetWorld().GetSlaveMetatypeMP());
    EXPECT_TRUE(hostCopyOfAlice->IsRemoteCopy());
    EXPECT_FALSE(alice->IsRemoteCopy());
    // Teams as the host spread them, on the characters too.
    EXPECT_EQ(hostPlayer->MatchTeam(), 0);
    EXPECT_EQ(hostCopyOfAlice->MatchTeam(), 1);
    EXPECT_EQ(alice->MatchTeam(), 1);
    // Every character goes by its player's name, on both devices.
    auto const name = [](Character const* c) { return std::string(c->GetCharacterName() ? c->GetCharacterName() : ""); };
    EXPECT_EQ(name(hostPlayer), "host");
    EXPECT_EQ(name(hostCopyOfAlice), "alice");
    EXPECT_EQ(name(alice), "alice");
    EXPECT_EQ(name(clientCopyOfHost), "host");

    // Both players stand on the level's spawn points where the host put them.
    EXPECT_TRUE(OnASpawnPoint(host.world, hostPlayer->GetPosition()));
    EXPECT_TRUE(OnASpawnPoint(client.world, alice->GetPosition()));
    EXPECT_EQ(alice->GetPosition().X, hostCopyOfAlice->GetPosition().X);
    EXPECT_EQ(alice->GetPosition().Z, hostCopyOfAlice->GetPosition().Z);
    EXPECT_FALSE(alice->IsUnspawned());
    EXPECT_GT(alice->GetHealthPoints(), 0.0f);

    // Each side moves its own character; the other side's copy follows.
    alice->SetPosition({-250.0f, alice->GetPosition().Y, 730.0f});
    hostPlayer->SetPosition({612.0f, hostPlayer->GetPosition().Y, -48.0f});
    ASSERT_TRUE(RunUntil([&] {
        return hostCopyOfAlice->GetPosition().Z == 730.0f && clientCopyOfHost->GetPosition().X == 612.0f;
    }));
    EXPECT_EQ(hostCopyOfAlice->GetPosition().X, -250.0f);
    EXPECT_EQ(clientCopyOfHost->GetPosition().Z, -48.0f);
    // The client never moves its own player from the wire.
    EXPECT_EQ(alice->GetPosition().X, -250.0f);

    // Alice's shot at the host's player hurts the real character on the host.
    float const before = hostPlayer->GetHealthPoints();
    EXPECT_EQ(client.sync->RequestHit(0, 1, 30.0f, 0), 0);
    ASSERT_TRUE(RunUntil([&] { return hostPlayer->GetHealthPoints() < before; }));
    EXPECT_NEAR(hostPlayer->GetHealthPoints(), before - 30.0f, 0.01f);
    // A hit in the host's name from the client is refused.
    float const after = hostPlayer->GetHealthPoints();
    EXPECT_EQ(client.sync->RequestHit(1, 0, 30.0f, 0), 0);
    ASSERT_TRUE(RunUntil([&] { return host.sync->GetRefusedCount() > 0; }));
    EXPECT_EQ(hostCopyOfAlice->GetHealthPoints(), alice->GetHealthPoints());
    EXPECT_EQ(hostPlayer->GetHealthPoints(), after);
}

TEST_F(WorldMatchLoopback, GrenadesAndRocketsOfOneDeviceFlyAndExplodeOnTheOther)
{
    StartMatch();
    Character* hostPlayer = host.world.GetCharacter(0);
    Character* hostCopyOfAlice = host.world.GetCharacter(1);
    Character* clientCopyOfHost = client.world.GetCharacter(0);
    ASSERT_NE(hostPlayer, nullptr);
    ASSERT_NE(hostCopyOfAlice, nullptr);
    ASSERT_NE(clientCopyOfHost, nullptr);
    EXPECT_EQ(host.world.NetworkIdOf(hostCopyOfAlice), 1);
    EXPECT_EQ(host.world.NetworkIdOf(host.world.grenade), -1);

    // The host's player throws: the client shows the grenade, thrown by its copy of him.
    Grenade* shown = client.world.grenade;
    ASSERT_TRUE(shown->IsUnspawned());
    GameObject::vec3 const from = hostPlayer->GetPosition() + GameObject::vec3(0, 150, 0);
    EXPECT_EQ(host.sync->RequestThrowGrenade(kGrenadeMetatype, 0, {from.X, from.Y, from.Z}, {0, 0, 400}, 1200), 1);
    ASSERT_TRUE(RunUntil([&] { return !shown->IsUnspawned(); }));
    EXPECT_EQ(shown->GetThrower(), clientCopyOfHost);
    EXPECT_NE(shown->m_flags & GameObject::REMOTE_PLAYER, 0u) << "a replica of the host's grenade";
    EXPECT_EQ(shown->GetExplodeTime(), 1200);
    EXPECT_EQ(shown->GetPosition().X, from.X);
    EXPECT_TRUE(host.world.grenade->IsUnspawned()) << "the host's own code throws its grenade";
    // It flies on the client and its fuse runs out there.
    for (int t = 0; t < 1100; t += 100)
        shown->Update(100);
    EXPECT_GT(shown->GetPosition().Z, from.Z);
    EXPECT_FALSE(shown->ShouldExplode());
    shown->Update(100);
    EXPECT_TRUE(shown->ShouldExplode());

    // Alice fires a rocket: the host's rocket is hers, flying where she aimed.
    Rocket* fired = host.world.rocket;
    GameObject::vec3 const muzzle = client.world.GetCharacter(1)->GetPosition() + GameObject::vec3(0, 150, 0);
    EXPECT_EQ(client.sync->RequestThrowRocket(kRocketMetatype, 1, {muzzle.X, muzzle.Y, muzzle.Z}, {1, 0, 0}), 1);
    ASSERT_TRUE(RunUntil([&] { return !fired->IsUnspawned(); }));
    EXPECT_EQ(fired->GetThrower(), hostCopyOfAlice);
    EXPECT_EQ(fired->GetPosition().Z, muzzle.Z);
    fired->Update(100);
    EXPECT_NEAR(fired->GetPosition().X - muzzle.X, 100.0f, 1.0f) << "1000 units a second along x";
    EXPECT_TRUE(client.world.rocket->IsUnspawned()) << "never sent back to its shooter";

    // The host's player sticks a grenade on alice: on her device it hangs on her.
    Grenade* stuck = client.world.sticky;
    Character* alice = client.world.GetCharacter(1);
    host.sync->AttachStickyGrenade(0, 1, {muzzle.X, muzzle.Y, muzzle.Z}, 3000);
    ASSERT_TRUE(RunUntil([&] { return !stuck->IsUnspawned(); }));
    EXPECT_NE(stuck->m_flags & GameObject::REMOTE_PLAYER, 0u);
    EXPECT_EQ(stuck->m_owner, clientCopyOfHost);
    EXPECT_TRUE(stuck->m_attachObject == alice || stuck->m_attachObject == alice->GetFPArms());
    EXPECT_TRUE(host.world.sticky->IsUnspawned());
}

// A client's grenade or rocket hit reaches the host's victim from a projectile of the attacker,
// so the victim's record names the kind; the projectile goes straight back to the pool.
TEST_F(WorldMatchLoopback, TheHostsDamageOfAGrenadeOrRocketHitComesFromAProjectileOfTheAttacker)
{
    StartMatch();
    Character* hostPlayer = host.world.GetCharacter(0);
    Character* hostCopyOfAlice = host.world.GetCharacter(1);
    ASSERT_NE(hostPlayer, nullptr);
    ASSERT_NE(hostCopyOfAlice, nullptr);
    struct Case {
        char const* name;
        int kind;
        GameObject* projectile;
    };
    Case const cases[] = {
        {"a grenade", 2, host.world.grenade},
        {"a rocket", 6, host.world.rocket},
        {"a bullet", 0, nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        hostPlayer->ResetHP();
        hostPlayer->SetLastHitKindMP(-1);
        hostPlayer->SetLastAttacker(nullptr);
        float const before = hostPlayer->GetHealthPoints();
        EXPECT_EQ(client.sync->RequestHit(0, 1, 20.0f, c.kind), 0);
        ASSERT_TRUE(RunUntil([&] { return hostPlayer->GetHealthPoints() < before; }));
        EXPECT_NEAR(hostPlayer->GetHealthPoints(), before - 20.0f, 0.01f);
        EXPECT_EQ(hostPlayer->GetLastHitKindMP(), c.kind);
        EXPECT_EQ(hostPlayer->GetLastAttacker(), hostCopyOfAlice);
        if (c.projectile) {
            EXPECT_TRUE(c.projectile->IsUnspawned()) << "back in the pool, never exploding here";
            EXPECT_EQ(c.projectile->GetThrower(), hostCopyOfAlice);
        }
    }
    // With no projectile free the attacker himself is the source.
    host.world.grenade->Respawn();
    hostPlayer->ResetHP();
    float const before = hostPlayer->GetHealthPoints();
    EXPECT_EQ(client.sync->RequestHit(0, 1, 20.0f, 2), 0);
    ASSERT_TRUE(RunUntil([&] { return hostPlayer->GetHealthPoints() < before; }));
    EXPECT_EQ(hostPlayer->GetLastHitKindMP(), 0);
    EXPECT_EQ(hostPlayer->GetLastAttacker(), hostCopyOfAlice);
}

// Kill streaks ---------------------------------------------------------------------------------

// Each device runs the world's kill-streak rules over its own match world; the host's calls of
// the kinds are scripted (the aircraft are other tests' matter).
struct KillStreakSide {
    std::unique_ptr<MatchKillStreaks> rules;
    std::vector<std::pair<int, bool>> applied; // event, friendly
    std::vector<std::pair<int, int>> restored; // text, kind
    int performCode = 0;
    std::vector<int> performed;

    void Attach(WorldSynchronizer& sync, WorldMatchWorld& world)
    {
        rules = std::make_unique<MatchKillStreaks>(sync, world);
        rules->perform = [this](Character&, int event) {
            performed.push_back(event);
            return event == 20 ? 0 : performCode;
        };
        rules->onApplied = [this](Character const&, int event, bool friendly) { applied.push_back({event, friendly}); };
        world.onGameplayEvent = [this](int m, int id, int arg) { return rules->OnGameplayEvent(m, id, arg); };
        sync.onKillStreakRestored = [this](int text, int kind, bool) { restored.push_back({text, kind}); };
    }
    void Clear()
    {
        applied.clear();
        restored.clear();
        performed.clear();
    }
};

TEST_F(WorldMatchLoopback, TheHostGrantsOrGivesBackAClientsKillStreak)
{
    StartMatch();
    onFrame = nullptr; // the players' life times stand still while the messages travel
    KillStreakSide hostSide, clientSide;
    hostSide.Attach(*host.sync, host.world);
    clientSide.Attach(*client.sync, client.world);
    Character* hostCopyOfAlice = host.world.GetCharacter(1);
    Character* alice = client.world.GetCharacter(1);
    ASSERT_NE(hostCopyOfAlice, nullptr);
    ASSERT_NE(alice, nullptr);

    struct Case {
        char const* name;
        int event;
        int livedMs;
        bool dead;
        int performCode;
        int text; // the warning on alice's device; 0: granted
    };
    Case const cases[] = {
        {"a satellite scan", 20, 3000, false, 0, 0},
        {"an airstrike", 21, 2000, false, 0, 0},
        {"an airstrike too soon after the spawn", 21, 1999, false, 0, 336},
        {"a turret while hers still stands", 22, 5000, false, 1, 338},
        {"a bomber with no aircraft free", 24, 5000, false, 4, 337},
        {"a helicopter of a dead player", 23, 5000, true, 0, 336},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        hostSide.Clear();
        clientSide.Clear();
        hostSide.performCode = c.performCode;
        World& hostWorld = host.world.GetWorld();
        hostCopyOfAlice->m_spawnTime = hostWorld.GetTime() - c.livedMs;
        float const health = hostCopyOfAlice->GetHealthPoints();
        if (c.dead)
            hostCopyOfAlice->SetHealthPoints(0.0f);
        alice->SetSatelliteTimer(0);
        EXPECT_EQ(client.sync->RequestGameplayMessage(1, c.event, -1, true), 0) << "the host decides";
        ASSERT_TRUE(RunUntil([&] { return !clientSide.applied.empty() || !clientSide.restored.empty(); }));
        if (c.dead)
            hostCopyOfAlice->SetHealthPoints(health);
        if (c.text == 0) {
            ASSERT_EQ(clientSide.applied.size(), 1u);
            EXPECT_EQ(clientSide.applied[0], std::make_pair(c.event, true)) << "her own";
            ASSERT_EQ(hostSide.applied.size(), 1u);
            EXPECT_EQ(hostSide.applied[0], std::make_pair(c.event, false)) << "the other team's";
            EXPECT_EQ(alice->GetSatelliteTimer() > 0, c.event == 20);
            EXPECT_TRUE(clientSide.restored.empty());
        } else {
            EXPECT_TRUE(clientSide.applied.empty());
            EXPECT_TRUE(hostSide.applied.empty());
            ASSERT_EQ(clientSide.restored.size(), 1u);
            EXPECT_EQ(clientSide.restored[0], std::make_pair(c.text, c.event - 20));
            EXPECT_TRUE(hostSide.restored.empty()) << "only alice's device";
        }
        // The character is asked to act only when the rules allow it.
        bool const allowed = c.livedMs >= 2000 && !c.dead;
        EXPECT_EQ(hostSide.performed, allowed ? std::vector<int>{c.event} : std::vector<int>{});
        EXPECT_TRUE(clientSide.performed.empty()) << "a client never acts on its own";
    }

    // The host's own player: a refusal is shown at once, nothing goes to alice.
    hostSide.Clear();
    clientSide.Clear();
    hostSide.performCode = 4;
    host.world.GetCharacter(0)->m_spawnTime = host.world.GetWorld().GetTime() - 5000;
    EXPECT_EQ(host.sync->RequestGameplayMessage(0, 25, -1, true), 0);
    ASSERT_EQ(hostSide.restored.size(), 1u);
    EXPECT_EQ(hostSide.restored[0], std::make_pair(337, 5));
    EXPECT_TRUE(hostSide.applied.empty());
    // Granted, every device applies it.
    hostSide.Clear();
    hostSide.performCode = 0;
    EXPECT_EQ(host.sync->RequestGameplayMessage(0, 21, -1, true), 1);
    EXPECT_EQ(hostSide.applied, (std::vector<std::pair<int, bool>>{{21, true}}));
    ASSERT_TRUE(RunUntil([&] { return !clientSide.applied.empty(); }));
    EXPECT_EQ(clientSide.applied, (std::vector<std::pair<int, bool>>{{21, false}}));
    EXPECT_TRUE(clientSide.restored.empty());
}

// A client's forged kill streak in another player's name changes nothing.
TEST_F(WorldMatchLoopback, AKillStreakInAnotherPlayersNameIsRefused)
{
    StartMatch();
    onFrame = nullptr; // the players' life times stand still while the messages travel
    KillStreakSide hostSide, clientSide;
    hostSide.Attach(*host.sync, host.world);
    clientSide.Attach(*client.sync, client.world);
    host.world.GetCharacter(0)->m_spawnTime = host.world.GetWorld().GetTime() - 5000;
    unsigned const refused = host.sync->GetRefusedCount();
    EXPECT_EQ(client.sync->RequestMessage(0, 44, -1), 0);
    ASSERT_TRUE(RunUntil([&] { return host.sync->GetRefusedCount() > refused; }));
    EXPECT_TRUE(hostSide.performed.empty());
    EXPECT_TRUE(hostSide.applied.empty());
    EXPECT_TRUE(hostSide.restored.empty());
}

// Objects of the modes ---------------------------------------------------------------------------

TEST(WorldMatchWorld, ModeObjectsAreFoundByMetatypeAndDevicesNumberedByName)
{
    WorldScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
    auto const add = [&](int metatype, char const* name, GameObject::vec3 at = {}) {
        auto* o = new GameObject(0, nullptr, &world);
        o->m_metatype = metatype;
        o->Rename(name);
        o->SetPosition(at);
        manager.Add(o, false);
        return o;
    };
    // A level's own object without a metatype (a trigger zone, -1) is none of the modes'.
    GameObject* plain = add(-1, "a_zone");
    add(1561, "sab_c");
    add(1561, "sab_a");
    add(1561, "Sab_b"); // upper case sorts first, byte by byte
    GameObject* base0 = add(190, "base0", {100, 0, 100});
    GameObject* flag0 = add(192, "flag0", {5, 0, 5});
    for (int i = 0; i < 7; ++i)
        add(98, "zone"); // two past the five a level may have
    add(66, "bomb");
    flag0->SetVisible(true);
    WorldMatchWorld w(world, 0);
    w.SetGameMode(MultiplayerMatchSettings::GAME_MODE_TEAM_DEATHMATCH);
    w.CacheObjects();
    // A flag shows in its own mode only, from the start.
    EXPECT_EQ(flag0->m_flags & GameObject::VISIBLE, 0u) << "a flag in a team deathmatch";
    w.SetGameMode(MultiplayerMatchSettings::GAME_MODE_CTF);
    EXPECT_NE(flag0->m_flags & GameObject::VISIBLE, 0u) << "no flag in capture the flag";
    ASSERT_EQ(w.ModeObjectCount(MatchObjectKind::SabotageDevice), 3);
    EXPECT_STREQ(w.GetModeObject(MatchObjectKind::SabotageDevice, 0)->GetName(), "Sab_b");
    EXPECT_STREQ(w.GetModeObject(MatchObjectKind::SabotageDevice, 1)->GetName(), "sab_a");
    EXPECT_STREQ(w.GetModeObject(MatchObjectKind::SabotageDevice, 2)->GetName(), "sab_c");
    EXPECT_EQ(w.GetModeObject(MatchObjectKind::SabotageDevice, 3), nullptr);
    EXPECT_EQ(w.ModeObjectCount(MatchObjectKind::ConquestZone), 5);
    for (MatchObjectKind kind : {MatchObjectKind::Bomb, MatchObjectKind::KothZone, MatchObjectKind::PlantZone,
                                 MatchObjectKind::SensorZone, MatchObjectKind::Perk})
        EXPECT_EQ(w.ModeObjectCount(kind), 0) << "kind " << int(kind);
    EXPECT_NE(w.GetPickableBomb(), nullptr);
    EXPECT_EQ(w.GetFlag(1), nullptr);

    // A flag starts at its base; dropped, it lies where it fell; the record puts it back.
    EXPECT_EQ(flag0->GetOwner(), base0);
    EXPECT_EQ(w.FlagState(0).kind, MatchFlagRecord::AT_BASE);
    EXPECT_EQ(w.FlagState(1).kind, MatchFlagRecord::NONE);
    w.ApplyFlagState(0, {MatchFlagRecord::FREE, 255, 255, {40, 2, -60}});
    EXPECT_EQ(flag0->GetOwner(), nullptr);
    MatchFlagRecord const free = w.FlagState(0);
    EXPECT_EQ(free.kind, MatchFlagRecord::FREE);
    EXPECT_EQ(free.at.z, -60.0f);
    w.ApplyFlagState(0, {MatchFlagRecord::AT_BASE, 255, 255, {}});
    EXPECT_EQ(flag0->GetPosition().X, 100.0f);

    // Sabotage: all devices hidden, then one spawned with its health.
    w.UnspawnSabotageDevices();
    EXPECT_FALSE(w.IsSabotageDeviceSpawned(0));
    EXPECT_FALSE(plain->IsUnspawned()) << "the level's own object went with the devices";
    w.SpawnSabotageDevice(1, 4000.0f);
    EXPECT_TRUE(w.IsSabotageDeviceSpawned(1));
    EXPECT_FALSE(w.IsSabotageDeviceSpawned(0));
    EXPECT_EQ(w.GetSabotageDeviceHealth(1), 4000.0f);
    w.SpawnSabotageDevice(9, 1.0f); // nobody's device
}

// A flag is a zone its players walk into: dropped, its zone stands where it fell (not at its
// base, where it was armed), and back at its base the zone is there again.
TEST(WorldMatchWorld, ADroppedFlagsZoneStandsWhereItFellAndGoesHomeWithIt)
{
    WorldScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
    auto* base = new GameObject(0, nullptr, &world);
    base->m_metatype = 190;
    base->Rename("base0");
    base->SetPosition({100, 0, 100});
    manager.Add(base, false);
    auto* flag = new TriggerZone(GameObject::kTypeTriggerZone, nullptr, &world);
    flag->m_metatype = 192;
    flag->Rename("flag0");
    flag->m_sizeWidth = flag->m_sizeDepth = 100;
    flag->m_sizeHeight = 200;
    flag->SetPosition({100, 0, 100});
    flag->InitializeTriggerZone();
    manager.Add(flag, false);
    WorldMatchWorld w(world, 0);
    w.SetGameMode(MultiplayerMatchSettings::GAME_MODE_CTF);
    w.CacheObjects();
    ASSERT_EQ(w.GetFlag(0), flag);
    auto const covers = [flag](GameObject::vec3 const& p) {
        GameObject::box3 const& b = flag->GetBox(0);
        return b.MinEdge.X <= p.X && p.X <= b.MaxEdge.X && b.MinEdge.Z <= p.Z && p.Z <= b.MaxEdge.Z;
    };
    ASSERT_TRUE(covers(base->GetPosition()));

    w.ApplyFlagState(0, {MatchFlagRecord::FREE, 255, 255, {700, 0, -400}});
    GameObject::vec3 const fell = flag->GetPosition();
    ASSERT_GT(std::abs(fell.X - base->GetPosition().X), 300.0f);
    EXPECT_TRUE(covers(fell)) << "the dropped flag's zone is not where it lies";
    EXPECT_FALSE(covers(base->GetPosition())) << "the dropped flag's zone stayed at its base";

    w.ApplyFlagState(0, {MatchFlagRecord::AT_BASE, 255, 255, {}});
    EXPECT_TRUE(covers(base->GetPosition())) << "the flag back at its base left its zone where it fell";
    EXPECT_FALSE(covers(fell));
}

// The compact sync state ----------------------------------------------------------------------

TEST(SyncStateGameObject, YawAndHeightCodesKeepTheirEdges)
{
    float const pi = std::numbers::pi_v<float>;
    EXPECT_EQ(SyncStateGameObject::YawCode(pi), 31);
    EXPECT_FLOAT_EQ(SyncStateGameObject::YawFromCode(31), pi);
    EXPECT_EQ(SyncStateGameObject::YawCode(0.0f), 0);
    EXPECT_NEAR(SyncStateGameObject::YawFromCode(0), pi / 63.0f, 1e-6f);
    EXPECT_EQ(SyncStateGameObject::YawCode(-pi), 31); // -pi is pi
    EXPECT_EQ(SyncStateGameObject::YawCode(std::nanf("")), 0);
    EXPECT_EQ(SyncStateGameObject::HeightCode(-5000.0f, -100.0f, 900.0f), -512);
    EXPECT_EQ(SyncStateGameObject::HeightCode(5000.0f, -100.0f, 900.0f), 511);
    EXPECT_FLOAT_EQ(SyncStateGameObject::HeightFromCode(-512, -100.0f, 900.0f), -100.0f);
    // A flat box has no height to code: everything is its bottom, never a division by zero.
    EXPECT_EQ(SyncStateGameObject::HeightCode(50.0f, 10.0f, 10.0f), -512);
    EXPECT_EQ(SyncStateGameObject::HeightFromCode(100, 10.0f, 10.0f), 10.0f);
}

TEST(SyncStateGameObject, APlainObjectTravelsInSixBytesAndACharacterInFour)
{
    WorldScene scene;
    World world{scene};
    GameObject box(0, nullptr, &world);
    box.SetPosition({1234.9f, 450.0f, -70000.0f}); // z beyond 16 bits wraps
    box.SetRotation({0.0f, std::numbers::pi_v<float>, 0.0f});
    ASSERT_EQ(SyncStateGameObject::SizeFor(box), 6);
    std::uint8_t bytes[6] = {};
    SyncStateGameObject::Write(box, -100.0f, 900.0f, bytes);
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 1234);
    EXPECT_EQ(std::int16_t(bytes[2] | bytes[3] << 8), std::int16_t(-70000 & 0xFFFF));
    EXPECT_EQ(bytes[4] & 0x3F, 31);

    GameObject replica(0, nullptr, &world);
    ASSERT_TRUE(SyncStateGameObject::Apply(replica, bytes, -100.0f, 900.0f));
    EXPECT_EQ(replica.GetPosition().X, 1234.0f);
    EXPECT_NEAR(replica.GetPosition().Y, 450.0f, 1.0f);
    EXPECT_FLOAT_EQ(replica.GetRotation().Y, std::numbers::pi_v<float>);
    EXPECT_NE(replica.m_status & GameObject::DIRTY, 0u);

    // An air strike is never applied here.
    GameObject strike(0, nullptr, &world);
    strike.m_metatype = SyncStateGameObject::kAirstrikeMetatype;
    EXPECT_FALSE(SyncStateGameObject::Apply(strike, bytes, -100.0f, 900.0f));
    EXPECT_EQ(strike.GetPosition().X, 0.0f);

    Character c(GameObject::kTypeCharacter, nullptr, &world);
    EXPECT_EQ(SyncStateGameObject::SizeFor(c), 4);
}

// A plain object's height travels within the level's global box, its rooms' floor to ceiling.
class MatchHeights : public roomlevel::NullScene {};

TEST_F(MatchHeights, APlainObjectsHeightIsCodedWithinTheRoomsGlobalBoxOnBothSides)
{
    WorldScene scene;
    World world{scene};
    GameObjectManager& objects = world.CreateGameObjectManager();
    auto* o = new GameObject(0, nullptr, &world);
    o->m_initialFlags |= GameObject::NETWORK_OBJECT;
    objects.Add(o, false);
    roomlevel::Builder{*manager}.RowOfThree();
    lumora::core::aabbox3df const box = manager->GetGlobalBox();
    ASSERT_LT(box.MaxEdge.Y - box.MinEdge.Y, 1000.0f) << "the rooms' box is to differ from the range without a level";
    WorldMatchWorld match(world, 0);
    match.CacheObjects();
    int const id = WorldSynchronizer::kFirstObjectId;
    ASSERT_EQ(match.GetNetworkObject(0), o);

    struct Case {
        char const* name;
        float y;
        bool level;
        float arrives;  // where the state puts the height back
    };
    float const top = box.MaxEdge.Y;
    Case const cases[] = {
        {"inside the rooms", top * 0.8f, true, top * 0.8f},
        {"above the rooms: their top", top + 500.0f, true, top},
        {"no level's scene yet: within 1000", top + 500.0f, false, top + 500.0f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        world.SetRoomScene(c.level ? manager.get() : nullptr);
        float const minY = c.level ? box.MinEdge.Y : -1000.0f;
        float const maxY = c.level ? box.MaxEdge.Y : 1000.0f;
        o->SetPosition({10.0f, c.y, 20.0f});
        std::uint8_t bytes[SyncStateGameObject::kObjectSize] = {};
        match.WriteSyncState(id, bytes);
        int code = (bytes[4] >> 6) | (bytes[5] << 2);
        if (code & 0x200)
            code -= 0x400;
        EXPECT_EQ(code, SyncStateGameObject::HeightCode(c.y, minY, maxY));
        o->SetPosition({10.0f, -4000.0f, 20.0f});
        ASSERT_TRUE(match.ReadSyncState(id, bytes));
        EXPECT_NEAR(o->GetPosition().Y, c.arrives, (maxY - minY) / 1023.0f + 0.01f);
    }
    world.SetRoomScene(nullptr);
}

// The match statistics over the running match ---------------------------------------------------

TEST_F(WorldMatchLoopback, TheMatchStatisticsReadTheRunningMatchAndAwardThroughTheirHooks)
{
    StartMatch();
    vntest::TempDir saves;
    GameSettings settings(saves.Path());
    MatchStatistics match(host.world, *host.sync, settings);
    MatchStatsWorldHost& statsHost = match.Host();
    std::vector<int> shown;
    int earned = 0;
    statsHost.m_hooks.xpMessage = [&](int, int xp, int) { shown.push_back(xp); };
    statsHost.m_hooks.playerEarnXP = [&](Character*, int xp) { earned += xp; };
    Character* me = host.world.GetCharacter(0);
    Character* alice = host.world.GetCharacter(1);
    ASSERT_NE(me, nullptr);
    ASSERT_NE(alice, nullptr);
    // As the game's match state marks its characters.
    me->Context().inMatch = true;
    alice->Context().inMatch = true;

    EXPECT_EQ(statsHost.LocalPlayer(), me);
    EXPECT_TRUE(statsHost.IsLocalPlayer(me));
    EXPECT_FALSE(statsHost.IsLocalPlayer(alice));
    EXPECT_EQ(statsHost.NetworkId(alice), 1);
    EXPECT_EQ(statsHost.Team(me), 0);
    EXPECT_EQ(statsHost.Team(alice), 1);
    EXPECT_EQ(statsHost.AsCharacter(me), me);
    GameObject* plain = nullptr;
    for (GameObject* o = host.world.GetWorld().GetGameObjectManager()->Head(); o && !plain; o = o->m_next)
        if (!o->IsCharacter())
            plain = o;
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(statsHost.AsCharacter(plain), nullptr);
    EXPECT_EQ(statsHost.GameMode(), int(MultiplayerMatchSettings::GAME_MODE_TEAM_DEATHMATCH));
    EXPECT_EQ(statsHost.TimeRemaining(), -1);
    EXPECT_FALSE(statsHost.IsMatchCompleted());
    EXPECT_FALSE(statsHost.IsVIP(alice));
    EXPECT_FALSE(statsHost.IsSabotageDevice(alice));
    EXPECT_FLOAT_EQ(statsHost.MaxHealth(me), float(me->GetMaxHealthPoints()));

    // The host counts its player's kill of alice: deaths by slot and the local result line.
    host.sync->CountKill(0, 1, false);
    EXPECT_EQ(statsHost.PlayerDeaths(1), 1);
    EXPECT_EQ(statsHost.PlayerDeaths(0), 0);
    EXPECT_EQ(statsHost.PlayerDeaths(7), 0) << "an empty slot";
    EXPECT_EQ(statsHost.LocalResultKills(), 1);
    EXPECT_EQ(statsHost.LocalResultDeaths(), 0);

    // The statistics over it: an award reaches the profile, the HUD's message and the score line.
    // Made with the match: the local player holds the first slot.
    MultiplayerStatsManager& stats = match.Stats();
    EXPECT_EQ(stats.GetPlayerId(me), 0);
    int const before = settings.GetPlayerProfile()->GetXp();
    stats.EarnXP(me, 0);
    EXPECT_GT(settings.GetPlayerProfile()->GetXp(), before);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(earned, shown[0]);
    // Another player's award goes to his score line only.
    stats.EarnXP(alice, 0);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(earned, 2 * shown[0]);
    // A hit on a human player gives both their statistics.
    stats.IncHit(me, alice, 30.0f);
    EXPECT_NE(stats.GetStatsForPlayer(alice), nullptr);
    EXPECT_EQ(stats.GetPlayerId(alice), 1) << "slots in the order players first needed one";
}
