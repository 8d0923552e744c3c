// A carried flag between two real worlds on 127.0.0.1: on the other devices it hangs at its
// carrier's "flag_hold" node at three quarters of its size; its carrier does not see it; dropped,
// it stands upright and whole where it fell, seen by all.
#include "LevelMatchRules.h"

#include "Characters/Character.h"
#include "World/Objects/GameObjectManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using MMS = MultiplayerMatchSettings;
using Events = MatchGameplayEvents;

struct FlagCase {
    char const* name;
    int mode;
    int flag; // the flag Alice (team 1) takes: team 0's, or the hill's (-1)
    int event;
};

class FlagMatch : public WorldMatchLoopback {
protected:
    void SetUp() override
    {
        WorldMatchLoopback::SetUp();
        AddModeObjects(host.world);
        AddModeObjects(client.world);
    }
    void Start(int mode)
    {
        settings.SetGameMode(mode);
        host.world.SetGameMode(mode);
        client.world.SetGameMode(mode);
        StartMatch();
        hostRules.Attach(*host.sync, host.world);
        clientRules.Attach(*client.sync, client.world);
        // The players' models (the scene's stand-ins) have the node a flag is carried at.
        for (LevelMatchWorld* w : {&host.world, &client.world})
            for (int slot = 0; slot < 2; ++slot) {
                Character* c = w->GetCharacter(slot);
                LevelSceneObject* model = c->Get3DObject() ? c->Get3DObject() : c->CreateAndAddMesh(LevelMatchScene::kStandInModel);
                ASSERT_NE(model, nullptr);
                model->SetNode("flag_hold", LevelSceneObject::matrix4());
            }
    }
    static bool Visible(GameObject const& o) { return (o.m_flags & GameObject::VISIBLE) != 0; }

    RulesSide hostRules, clientRules;
};

class FlagCarryLoopback : public FlagMatch, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(FlagCarryLoopback, TheCarriedFlagHangsAtItsCarriersNodeForTheOthersOnly)
{
    FlagCase const& c = GetParam();
    Start(c.mode);
    Character* alice = client.world.GetCharacter(1);
    Character* copyOfAlice = host.world.GetCharacter(1);
    ASSERT_NE(alice->Get3DObject(), nullptr);
    ASSERT_NE(copyOfAlice->Get3DObject(), nullptr);
    GameObject* atHost = host.world.GetFlag(c.flag);
    GameObject* atClient = client.world.GetFlag(c.flag);
    ASSERT_NE(atHost, nullptr);
    ASSERT_NE(atClient, nullptr);

    client.world.GetWorld().GameplayEventMP(alice, c.event, nullptr);
    ASSERT_TRUE(RunUntil([&] {
        return client.world.FlagState(c.flag).kind == MatchFlagRecord::CARRIED && atHost->IsAttached();
    }));
    // The host sees it on Alice's back.
    EXPECT_EQ(atHost->m_attachObject, copyOfAlice);
    EXPECT_EQ(atHost->m_attachNode, copyOfAlice->FindDummy("flag_hold"));
    EXPECT_FLOAT_EQ(atHost->GetScale().X, 0.75f);
    EXPECT_FLOAT_EQ(atHost->GetScale().Z, 0.75f);
    EXPECT_TRUE(Visible(*atHost));
    // Alice does not see the flag she carries.
    EXPECT_FALSE(atClient->IsAttached());
    EXPECT_FALSE(Visible(*atClient));
    EXPECT_FLOAT_EQ(atClient->GetScale().X, 1.0f);

    // She falls: it lies where she fell, upright and whole, seen by both.
    for (LevelMatchWorld* w : {&host.world, &client.world})
        w->GetCharacter(1)->OnDeath(w->GetCharacter(0), 100.0f, Character::DAMAGE_BULLET, false);
    ASSERT_TRUE(RunUntil([&] {
        return host.world.FlagState(c.flag).kind == MatchFlagRecord::FREE &&
               client.world.FlagState(c.flag).kind == MatchFlagRecord::FREE;
    }));
    for (GameObject* flag : {atHost, atClient}) {
        EXPECT_FALSE(flag->IsAttached());
        EXPECT_TRUE(Visible(*flag));
        EXPECT_FLOAT_EQ(flag->GetScale().X, 1.0f);
        EXPECT_FLOAT_EQ(flag->GetRotation().Y, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, FlagCarryLoopback,
                         ::testing::Values(FlagCase{"TeamFlag", MMS::GAME_MODE_CTF, 0, Events::EVENT_CAPTURE_FLAG},
                                           FlagCase{"HillFlag", MMS::GAME_MODE_KOTH, -1, Events::EVENT_CAPTURE_CROWN}),
                         [](auto const& info) { return std::string(info.param.name); });

// The host's own player takes the enemy flag: the client shows it on the host's back, and keeps
// showing it through the host's later match states until the host scores it.
TEST_F(FlagMatch, TheFlagTheHostTakesStaysOnHisBackAtTheClientUntilHeScoresIt)
{
    Start(MMS::GAME_MODE_CTF);
    Character* bob = host.world.GetCharacter(0);
    Character* copyOfBob = client.world.GetCharacter(0);
    ASSERT_EQ(host.sync->GetMatchStateBlock().players[0].GetTeamSigned(), 0);
    GameObject* atClient = client.world.GetFlag(1);
    ASSERT_NE(atClient, nullptr);
    host.world.GetWorld().GameplayEventMP(bob, Events::EVENT_CAPTURE_FLAG, host.world.GetFlag(1));
    ASSERT_TRUE(RunUntil([&] {
        return host.world.FlagState(1).kind == MatchFlagRecord::CARRIED && atClient->IsAttached();
    }));
    // Later match states (each change of the block sends one) keep it carried.
    for (int i = 0; i < 3; ++i) {
        host.sync->SendMatchState();
        for (int f = 0; f < 20; ++f)
            Frame();
        MatchFlagRecord const seen = client.world.FlagState(1);
        EXPECT_EQ(seen.kind, MatchFlagRecord::CARRIED) << "state " << i;
        EXPECT_EQ(seen.carrier, 0) << "state " << i;
        EXPECT_EQ(host.world.FlagState(1).kind, MatchFlagRecord::CARRIED) << "state " << i;
    }
    EXPECT_EQ(atClient->m_attachObject, copyOfBob);
    EXPECT_EQ(atClient->m_attachNode, copyOfBob->FindDummy("flag_hold"));
    EXPECT_TRUE(Visible(*atClient));
    // On his body where he stands (his model's node is at its origin), not where his model was
    // before it was first drawn.
    GameObject::vec3 const bobAt = copyOfBob->GetPosition();
    ASSERT_GT(std::hypot(bobAt.X, bobAt.Z), 100.0f) << "he stands at the level's origin: the check shows nothing";
    // The client's objects take their frame's step (this harness runs only the match's).
    GameObjectManager* objects = client.world.GetWorld().GetGameObjectManager();
    ASSERT_NE(objects, nullptr);
    for (int f = 0; f < 3; ++f) {
        Frame();
        objects->UpdateGameObjects(16);
    }
    EXPECT_NEAR(atClient->GetPosition().X, copyOfBob->GetPosition().X, 1.0f);
    EXPECT_NEAR(atClient->GetPosition().Y, copyOfBob->GetPosition().Y, 1.0f);
    EXPECT_NEAR(atClient->GetPosition().Z, copyOfBob->GetPosition().Z, 1.0f);
    // He scores it at his base: it stands on its base again at the client.
    host.world.GetWorld().GameplayEventMP(bob, Events::EVENT_RETURN_FLAG_COMPLETED, host.world.GetFlagBase(0));
    ASSERT_TRUE(RunUntil([&] {
        return client.sync->GetMatchStateBlock().teamScore[0] == 1 && client.world.FlagState(1).kind == MatchFlagRecord::AT_BASE;
    }));
    EXPECT_FALSE(atClient->IsAttached());
}

// A flag's or base's zone in capture the flag acts only for its own flag or base: Alice (team 1)
// takes team 0's flag at its zone and scores it at her own base; her own flag's zone or base does
// not take the enemy flag from afar, and the enemy's base does not score it.
struct ZoneCase {
    char const* name;
    int event;
    bool carrying; // Alice holds team 0's flag before
    bool base;     // the zone is a base's, else a flag's
    int zoneTeam;
    bool takes;
};

class FlagZones : public FlagMatch, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(FlagZones, AZoneActsOnlyForTheFlagOrBaseItBelongsTo)
{
    ZoneCase const& c = GetParam();
    Start(MMS::GAME_MODE_CTF);
    Character* alice = client.world.GetCharacter(1);
    ASSERT_EQ(client.sync->GetMatchStateBlock().players[1].GetTeamSigned(), 1);
    auto const carried = [&] {
        return client.world.FlagState(0).kind == MatchFlagRecord::CARRIED && host.world.FlagState(0).kind == MatchFlagRecord::CARRIED;
    };
    if (c.carrying) {
        client.world.GetWorld().GameplayEventMP(alice, Events::EVENT_CAPTURE_FLAG, nullptr);
        ASSERT_TRUE(RunUntil(carried));
    }
    GameObject* zone = c.base ? client.world.GetFlagBase(c.zoneTeam) : client.world.GetFlag(c.zoneTeam);
    ASSERT_NE(zone, nullptr);
    client.world.GetWorld().GameplayEventMP(alice, c.event, zone);
    auto const took = [&] {
        if (c.event == Events::EVENT_CAPTURE_FLAG)
            return carried();
        return client.sync->GetMatchStateBlock().teamScore[1] == 1 && host.sync->GetMatchStateBlock().teamScore[1] == 1;
    };
    if (c.takes) {
        ASSERT_TRUE(RunUntil(took));
    } else {
        for (int i = 0; i < 60; ++i)
            Frame();
        EXPECT_FALSE(took());
        EXPECT_EQ(host.sync->GetMatchStateBlock().teamScore[1], 0);
        EXPECT_EQ(client.world.FlagState(1).kind, MatchFlagRecord::AT_BASE) << "her own flag moved";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Zones, FlagZones,
    ::testing::Values(ZoneCase{"TheEnemyFlagsZoneTakesIt", Events::EVENT_CAPTURE_FLAG, false, false, 0, true},
                      ZoneCase{"TheEnemyBaseTakesTheFlagAtHome", Events::EVENT_CAPTURE_FLAG, false, true, 0, true},
                      ZoneCase{"HerOwnFlagsZoneDoesNot", Events::EVENT_CAPTURE_FLAG, false, false, 1, false},
                      ZoneCase{"HerOwnBaseDoesNot", Events::EVENT_CAPTURE_FLAG, false, true, 1, false},
                      ZoneCase{"HerOwnBaseScoresTheCarriedFlag", Events::EVENT_RETURN_FLAG_COMPLETED, true, true, 1, true},
                      ZoneCase{"TheEnemyBaseDoesNotScoreIt", Events::EVENT_RETURN_FLAG_COMPLETED, true, true, 0, false},
                      ZoneCase{"TheEnemyFlagsZoneDoesNotScoreIt", Events::EVENT_RETURN_FLAG_COMPLETED, true, false, 0, false}),
    [](auto const& info) { return std::string(info.param.name); });

} // namespace
