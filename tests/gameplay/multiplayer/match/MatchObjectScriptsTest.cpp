// The level's conditions and instructions that ask a running match, over two real worlds on
// 127.0.0.1: who carries a flag, the crown or the bomb, a triggerer's team and a conquest zone's
// owner read alike on both devices; the host replaces a claimed object an enemy triggered and
// every device sees the swap; an enemy in a claimed object's zone; sensor zones marking who
// stands in them.
#include "LevelMatchRules.h"

#include "World/LevelData/LevelObjectRecords.h"
#include "World/States/GameObjectState.h"
#include "World/States/ScriptInstructionSet.h"
#include "World/Zones/TriggerZone.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using MMS = MultiplayerMatchSettings;
using Events = MatchGameplayEvents;

constexpr int kClaimedMetatype = 95;
constexpr int kReplacementMetatype = 94;

int Ask(GameObject& o, int id)
{
    Structs::GameObjectState record;
    GameObjectState const state{record};
    return o.SA_CheckCondition(state, id);
}

// A zone 200 units on each side testing every object of its level.
TriggerZone* AddTriggerZone(LevelMatchWorld& w, int metatype, char const* name, GameObject::vec3 at)
{
    auto* zone = new TriggerZone(GameObject::kTypeTriggerZone, nullptr, &w.GetWorld());
    auto r = std::make_unique<Structs::TriggerZone>();
    r->type = GameObject::kTypeTriggerZone;
    r->name = name;
    r->scaleX = r->scaleY = r->scaleZ = 200;
    r->posX = static_cast<int>(at.X);
    r->posY = static_cast<int>(at.Y);
    r->posZ = static_cast<int>(at.Z);
    zone->Load(std::move(r));
    zone->m_metatype = metatype;
    w.GetWorld().GetGameObjectManager()->Add(zone, false);
    zone->Initialize();
    zone->m_flags |= GameObject::ACTIVE;
    return zone;
}

// Both devices with every mode's objects, a claimed object and its pooled replacement (network
// objects, in the same order on both), and their match sides.
class MatchObjectsLoopback : public WorldMatchLoopback {
protected:
    void SetUp() override
    {
        WorldMatchLoopback::SetUp();
        for (int d = 0; d < 2; ++d) {
            LevelMatchWorld& w = World(d);
            AddModeObjects(w);
            claimed[d] = AddObject(w, 0, kClaimedMetatype, "claimed", {2000, 0, 0}, true);
            replacement[d] = AddObject(w, 0, kReplacementMetatype, "replacement", {}, true);
            replacement[d]->m_status |= GameObject::POOLED;
            w.CacheObjects();
        }
    }
    void Start(int mode)
    {
        settings.SetGameMode(mode);
        StartMatch();
        rules[0].Attach(*host.sync, host.world);
        rules[1].Attach(*client.sync, client.world);
    }
    LevelMatchWorld& World(int device) { return device == 0 ? host.world : client.world; }
    // The asking object: the bomb mode's plant zone, on each device.
    GameObject* Asker(int device) { return World(device).GetModeObject(MatchObjectKind::PlantZone, 0); }

    GameObject* claimed[2] = {};
    GameObject* replacement[2] = {};
    RulesSide rules[2];
};

// A condition of the plant zone triggered by a player, asked on both devices after alice's events
// (none: at the start of the match; a second one is about the plant zone).
struct ConditionCase {
    char const* name;
    int mode;
    int event;
    int condition;
    int triggererSlot;
    int expected;
    int zoneEvent = -1;
};

class MatchConditions : public MatchObjectsLoopback, public ::testing::WithParamInterface<ConditionCase> {};

TEST_P(MatchConditions, BothDevicesAnswerAlike)
{
    ConditionCase const& c = GetParam();
    Start(c.mode);
    auto answers = [&] {
        std::vector<int> out;
        for (int d = 0; d < 2; ++d) {
            GameObject* asker = Asker(d);
            asker->m_triggerer = World(d).GetCharacter(c.triggererSlot);
            out.push_back(Ask(*asker, c.condition));
        }
        return out;
    };
    std::vector<int> const expected{c.expected, c.expected};
    if (c.event >= 0) {
        EXPECT_EQ(answers(), (std::vector<int>{0, 0}));
        Character* alice = client.world.GetCharacter(1);
        EXPECT_FALSE(client.world.GetWorld().GameplayEventMP(alice, c.event, nullptr)) << "the host decides";
        // The event has reached both devices once the client announces it.
        ASSERT_TRUE(RunUntil([&] { return host.sync->GetRefusedCount() > 0 || rules[1].announced.size() == 1; }));
        ASSERT_EQ(host.sync->GetRefusedCount(), 0u);
        if (c.zoneEvent >= 0) {
            EXPECT_FALSE(client.world.GetWorld().GameplayEventMP(alice, c.zoneEvent, Asker(1)));
            ASSERT_TRUE(RunUntil([&] { return host.sync->GetRefusedCount() > 0 || rules[1].announced.size() == 2; }));
            ASSERT_EQ(host.sync->GetRefusedCount(), 0u);
        }
        if (c.expected != 0) {
            ASSERT_TRUE(RunUntil([&] { return answers() == expected; }));
        }
    }
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(answers(), expected);
}

ConditionCase const kConditionCases[] = {
    {"FlagCarrier", MMS::GAME_MODE_CTF, Events::EVENT_CAPTURE_FLAG, 387, 1, 1},
    {"FlagOfTheOtherTeam", MMS::GAME_MODE_CTF, Events::EVENT_CAPTURE_FLAG, 388, 1, 0},
    {"NotTheFlagCarrier", MMS::GAME_MODE_CTF, Events::EVENT_CAPTURE_FLAG, 387, 0, 0},
    {"CrownCarrier", MMS::GAME_MODE_KOTH, Events::EVENT_CAPTURE_CROWN, 389, 1, 1},
    {"BombCarrierOfTeamOne", MMS::GAME_MODE_BOMB, Events::EVENT_PICK_BOMB, 384, 1, 1},
    {"BombNotCarriedByTeamZero", MMS::GAME_MODE_BOMB, Events::EVENT_PICK_BOMB, 384, 0, 0},
    {"BombPlantedHereForTeamZero", MMS::GAME_MODE_BOMB, Events::EVENT_PICK_BOMB, 385, 0, 1, Events::EVENT_BOMB_PLANTED},
    {"BombPlantedHereNotForTeamOne", MMS::GAME_MODE_BOMB, Events::EVENT_PICK_BOMB, 385, 1, 0, Events::EVENT_BOMB_PLANTED},
    {"BombCarriedIsNotHere", MMS::GAME_MODE_BOMB, Events::EVENT_PICK_BOMB, 385, 0, 0},
    {"TeamOneTriggerer", MMS::GAME_MODE_TEAM_DEATHMATCH, -1, 380, 1, 1},
    {"TeamZeroTriggerer", MMS::GAME_MODE_TEAM_DEATHMATCH, -1, 379, 0, 1},
    {"TeamOneIsNotTeamZero", MMS::GAME_MODE_TEAM_DEATHMATCH, -1, 379, 1, 0},
    {"TeamZeroIsNotTeamOne", MMS::GAME_MODE_TEAM_DEATHMATCH, -1, 380, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Match, MatchConditions, ::testing::ValuesIn(kConditionCases),
                         [](::testing::TestParamInfo<ConditionCase> const& info) { return std::string(info.param.name); });

// A conquest zone's owner is the host's to decide; both devices' zones answer by it.
TEST_F(MatchObjectsLoopback, AConquestZoneAnswersItsOwnerOnBothDevices)
{
    Start(MMS::GAME_MODE_CONQUEST);
    auto answers = [&](int condition) {
        std::vector<int> out;
        for (int d = 0; d < 2; ++d)
            out.push_back(Ask(*World(d).GetModeObject(MatchObjectKind::ConquestZone, 0), condition));
        return out;
    };
    EXPECT_EQ(answers(381), (std::vector<int>{1, 1}));
    EXPECT_EQ(answers(382), (std::vector<int>{0, 0}));
    host.sync->GetModes().SetConquestZoneTeam(0, 1);
    host.sync->SendMatchState();
    ASSERT_TRUE(RunUntil([&] { return answers(383) == std::vector<int>{1, 1}; }));
    EXPECT_EQ(answers(381), (std::vector<int>{0, 0}));
    EXPECT_EQ(answers(382), (std::vector<int>{0, 0}));
    // Any other object is neither neutral nor of a team.
    EXPECT_EQ(Ask(*Asker(0), 381), 0);
}

// The claimed object's zone: who triggers it, who claimed it, and on which device it runs.
struct ReplaceCase {
    char const* name;
    int device;        // where the zone's instruction runs
    int triggererSlot;
    int claimerSlot;   // -1: nobody
    bool replaced;
};

class ClaimedObjects : public MatchObjectsLoopback, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(ClaimedObjects, TheHostReplacesWhatAnEnemyTriggeredOnEveryDevice)
{
    ReplaceCase const& c = GetParam();
    Start(MMS::GAME_MODE_TEAM_DEATHMATCH);
    claimed[0]->m_instigator = c.claimerSlot >= 0 ? host.world.GetCharacter(c.claimerSlot) : nullptr;
    claimed[0]->Respawn();
    ASSERT_TRUE(RunUntil([&] { return !claimed[1]->IsUnspawned(); })) << "the claimed object is in play on both";
    int const d = c.device;
    GameObject* zone = AddObject(World(d), GameObject::kTypeTriggerZone, 96, "claim_zone", {1500, 0, -250});
    zone->m_rotation.Y = 0.5f;
    zone->m_target = claimed[d];
    zone->m_triggerer = World(d).GetCharacter(c.triggererSlot);
    EXPECT_EQ(ScriptInstructionSet::Run(*zone, 485, 0), 0);
    if (!c.replaced) {
        for (int i = 0; i < 20; ++i)
            Frame();
        for (int e = 0; e < 2; ++e) {
            EXPECT_FALSE(claimed[e]->IsUnspawned()) << e;
            EXPECT_TRUE(replacement[e]->IsUnspawned()) << e;
        }
        return;
    }
    // The host swapped them at once: the replacement stands where the zone is, turned as it is,
    // for the claimer.
    EXPECT_TRUE(claimed[0]->IsUnspawned());
    ASSERT_FALSE(replacement[0]->IsUnspawned());
    EXPECT_EQ(replacement[0]->GetPosition(), GameObject::vec3(1500, 0, -250));
    EXPECT_EQ(replacement[0]->GetRotation().Y, 0.5f);
    EXPECT_EQ(replacement[0]->m_instigator, c.claimerSlot >= 0 ? host.world.GetCharacter(c.claimerSlot) : nullptr);
    // And the host's world state tells the client.
    ASSERT_TRUE(RunUntil([&] { return claimed[1]->IsUnspawned() && !replacement[1]->IsUnspawned(); }));
    EXPECT_EQ(replacement[1]->GetPosition().X, 1500.0f);
    EXPECT_EQ(replacement[1]->GetPosition().Z, -250.0f);
    EXPECT_EQ(host.sync->GetRefusedCount(), 0u);
}

ReplaceCase const kReplaceCases[] = {
    {"ByAnEnemyOnTheHost", 0, 1, 0, true},
    {"ClaimedByNobody", 0, 1, -1, true},
    {"ByTheClaimerHimself", 0, 0, 0, false},
    {"OnTheClientOnly", 1, 1, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Match, ClaimedObjects, ::testing::ValuesIn(kReplaceCases),
                         [](::testing::TestParamInfo<ReplaceCase> const& info) { return std::string(info.param.name); });

// On the host a claimed object's zone finds a living player of another team than the claimer
// among the players standing in it; the claimer himself never counts.
TEST_F(MatchObjectsLoopback, TheHostFindsAnEnemyOfTheClaimerInTheZone)
{
    Start(MMS::GAME_MODE_TEAM_DEATHMATCH);
    Character* self = host.world.GetCharacter(0);
    Character* alice = host.world.GetCharacter(1);
    TriggerZone* zone = AddTriggerZone(host.world, 96, "claim_zone", {3000, 0, 3000});
    claimed[0]->m_instigator = self;
    zone->m_target = claimed[0];
    zone->m_triggerer = alice;
    struct Row {
        GameObject::vec3 alice, self;
        float aliceHealth;
        int expected;
    };
    GameObject::vec3 const inside(3000, 0, 3000), outside(-3000, 0, -3000);
    Row const rows[] = {
        {inside, outside, 100.0f, 1},
        {outside, outside, 100.0f, 0},
        {outside, inside, 100.0f, 0}, // the claimer in his own zone
        {inside, outside, 0.0f, 0},   // a dead enemy
    };
    for (Row const& row : rows) {
        alice->SetPosition(row.alice);
        self->SetPosition(row.self);
        alice->SetHealthPoints(row.aliceHealth);
        EXPECT_EQ(Ask(*zone, 390), row.expected);
    }
    alice->SetHealthPoints(100.0f);
    // A player of the claimer's team is no enemy; without teams anyone but the claimer is.
    struct TeamRow {
        int claimerTeam, aliceTeam;
        GameObject::vec3 alice, self;
        int expected;
    };
    TeamRow const teamRows[] = {
        {0, 0, inside, outside, 0},
        {-1, -1, inside, outside, 1},
        {-1, -1, outside, inside, 0},
    };
    for (TeamRow const& row : teamRows) {
        self->SetMatchTeam(row.claimerTeam);
        alice->SetMatchTeam(row.aliceTeam);
        alice->SetPosition(row.alice);
        self->SetPosition(row.self);
        EXPECT_EQ(Ask(*zone, 390), row.expected) << row.claimerTeam << " " << row.aliceTeam;
    }
    self->SetMatchTeam(0);
    alice->SetMatchTeam(1);
    alice->SetPosition(inside);
    // Without a triggerer, or for an object no one claimed, nothing is found.
    zone->m_triggerer = nullptr;
    EXPECT_EQ(Ask(*zone, 390), 0);
    zone->m_triggerer = alice;
    claimed[0]->m_instigator = nullptr;
    EXPECT_EQ(Ask(*zone, 390), 0);
}

// Off the host the zone asks whether an enemy of the claimer is among those it saw come in.
TEST_F(MatchObjectsLoopback, AClientsZoneFindsTheClaimersEnemiesAmongThoseInside)
{
    Start(MMS::GAME_MODE_TEAM_DEATHMATCH);
    LevelMatchWorld& w = client.world;
    Character* hostCopy = w.GetCharacter(0);
    Character* alice = w.GetCharacter(1);
    TriggerZone* zone = AddTriggerZone(w, 96, "claim_zone", {3000, 0, 3000});
    claimed[1]->m_instigator = hostCopy;
    zone->m_target = claimed[1];
    struct Row {
        GameObject::vec3 alice, host;
        int expected;
    };
    GameObject::vec3 const inside(3000, 0, 3000), outside(-3000, 0, -3000);
    for (Row const& row : {Row{inside, outside, 1}, Row{outside, outside, 0}, Row{outside, inside, 0}}) {
        alice->SetPosition(row.alice);
        hostCopy->SetPosition(row.host);
        zone->Update(16);
        EXPECT_EQ(Ask(*zone, 390), row.expected);
    }
    claimed[1]->m_instigator = nullptr;
    alice->SetPosition(inside);
    zone->Update(16);
    EXPECT_EQ(Ask(*zone, 390), 0);
}

// A sensor zone marks the characters standing in it for a zone whose target lives; once the
// target is dead the marks are cleared.
TEST_F(MatchObjectsLoopback, ASensorMarksWhoStandsInItWhileItsOwnersSideLooks)
{
    LevelMatchWorld& w = host.world;
    TriggerZone* sensor = AddTriggerZone(w, TriggerZone::kSensorMetatype, "sensor", {4000, 0, 4000});
    w.CacheObjects();
    Start(MMS::GAME_MODE_TEAM_DEATHMATCH);
    ASSERT_EQ(host.world.GetModeObject(MatchObjectKind::SensorZone, 0), sensor);
    Character* self = w.GetCharacter(0);
    Character* alice = w.GetCharacter(1);
    alice->SetPosition({4000, 0, 4000});
    self->SetPosition({-4000, 0, -4000});
    sensor->Update(16);
    ASSERT_TRUE(sensor->WasInZone(alice));
    TriggerZone* looker = AddTriggerZone(w, 0, "looker", {0, 0, 0});
    looker->m_target = self;
    looker->m_instigator = self;
    self->SetSensed(true);
    alice->SetSensed(true);
    EXPECT_EQ(looker->ProcessScriptInstruction(484, 0), 0);
    EXPECT_TRUE(alice->IsSensed());
    EXPECT_FALSE(self->IsSensed());
    // A zone of the other side looks for nobody here; without teams, nor does another player's.
    looker->m_instigator = alice;
    alice->SetSensed(false);
    looker->ProcessScriptInstruction(484, 0);
    EXPECT_FALSE(alice->IsSensed());
    self->SetMatchTeam(-1);
    alice->SetMatchTeam(-1);
    looker->ProcessScriptInstruction(484, 0);
    EXPECT_FALSE(alice->IsSensed());
    looker->m_instigator = self;
    looker->ProcessScriptInstruction(484, 0);
    EXPECT_TRUE(alice->IsSensed()) << "the player's own zone";
    alice->SetSensed(false);
    self->SetMatchTeam(0);
    alice->SetMatchTeam(1);
    // The target dead: the marks go.
    looker->m_instigator = self;
    looker->ProcessScriptInstruction(484, 0);
    EXPECT_TRUE(alice->IsSensed());
    self->SetHealthPoints(0.0f);
    looker->ProcessScriptInstruction(484, 0);
    EXPECT_FALSE(alice->IsSensed());
    // The player's own sensor takes its marks when it goes.
    self->SetHealthPoints(100.0f);
    looker->ProcessScriptInstruction(484, 0);
    ASSERT_TRUE(alice->IsSensed());
    sensor->m_instigator = w.GetWorld().GetPlayer();
    sensor->Unspawn(false);
    EXPECT_FALSE(alice->IsSensed());
}

} // namespace
