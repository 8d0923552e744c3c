// The world's rule events over two real worlds on 127.0.0.1: a client's flag, zone, bomb and
// sabotage events reach the host's rules, which apply them and tell the client, who applies them
// too; forged or refused events change nothing; C4 charges go off on every device; airstrikes
// fly in over the waypoint nearest the caller's enemies, the same on both devices.
#include "Core/MathConstants.h"
#include "LevelMatchRules.h"

#include "Scene/Rooms/SceneRoom.h"
#include "World/Objects/SyncStateGameObject.h"
#include "World/States/ScriptInstructionSet.h"
#include "World/WorldMatchRole.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using MMS = MultiplayerMatchSettings;
using Events = MatchGameplayEvents;

// What the rules can change, to show that a refused event changed nothing.
struct ModeSnapshot {
    int flag[3];
    int flagCarrier[3];
    int bomb;
    int bombCarrier;
    bool inZone[2];
    int teamScore[2];
    bool operator==(ModeSnapshot const&) const = default;
};

ModeSnapshot Snapshot(LevelMatchWorld const& w, WorldSynchronizer const& s)
{
    ModeSnapshot m{};
    for (int team = -1; team <= 1; ++team) {
        MatchFlagRecord const f = w.FlagState(team);
        m.flag[team + 1] = f.kind;
        m.flagCarrier[team + 1] = f.carrier;
    }
    MatchPickableBomb const b = w.PickableBombState();
    m.bomb = b.state.kind;
    m.bombCarrier = b.state.carrier;
    m.inZone[0] = s.GetModes().IsInConquestZone(0, 0);
    m.inZone[1] = s.GetModes().IsInConquestZone(0, 1);
    m.teamScore[0] = s.GetMatchStateBlock().teamScore[0];
    m.teamScore[1] = s.GetMatchStateBlock().teamScore[1];
    return m;
}

struct EventCase {
    char const* name;
    int mode;
    int event;
    MatchObjectKind kind;
    int object; // index among the kind's objects, -1 none
    bool throughScript; // raised by the object's level script for whoever triggered it
    int announced;      // -1 none
    bool friendlyOnHost, friendlyOnClient;
};

// What each case changes, read on one device.
bool Took(EventCase const& c, LevelMatchWorld const& w, WorldSynchronizer const& s)
{
    switch (c.event) {
    case Events::EVENT_CAPTURE_FLAG: return w.FlagState(0).kind == MatchFlagRecord::CARRIED && w.FlagState(0).carrier == 1;
    case Events::EVENT_CAPTURE_CROWN: return w.FlagState(-1).kind == MatchFlagRecord::CARRIED && w.FlagState(-1).carrier == 1;
    case Events::EVENT_ENTER_ZONE: return s.GetModes().IsInConquestZone(0, 1);
    case Events::EVENT_PICK_BOMB: {
        MatchPickableBomb const b = w.PickableBombState();
        return b.state.kind == MatchFlagRecord::CARRIED && b.state.carrier == 1;
    }
    // Every device counts the device (the host's next match state says the same).
    case Events::EVENT_DEVICE_DESTROYED: return s.GetMatchStateBlock().teamScore[0] >= 1;
    default: return false;
    }
}

// Both devices with their rules, as the gameplay state wires them.
class RulesLoopback : public WorldMatchLoopback {
protected:
    // The match starts in the mode and both devices' rules take it (with statistics: each
    // device's own, over its own settings).
    void StartWithRules(int mode, bool statistics = false)
    {
        settings.SetGameMode(mode);
        StartMatch();
        hostRules.Attach(*host.sync, host.world, statistics);
        clientRules.Attach(*client.sync, client.world, statistics);
    }
    // From now on each frame also runs both devices' per-frame rules, after their clocks.
    void UpdateRulesEachFrame()
    {
        auto const clocks = onFrame;
        onFrame = [this, clocks] {
            clocks();
            hostRules.events->Update(16);
            clientRules.events->Update(16);
        };
    }
    RulesSide hostRules, clientRules;
};

// Both devices with every mode's objects and their rules, over a table of cases.
template <class Case>
class ModeObjectsLoopback : public RulesLoopback, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        RulesLoopback::SetUp();
        AddModeObjects(host.world);
        AddModeObjects(client.world);
    }
};

using MatchEventsLoopback = ModeObjectsLoopback<EventCase>;

TEST_P(MatchEventsLoopback, AClientsEventIsTheHostsToDecideAndReachesBothDevices)
{
    EventCase const& c = GetParam();
    StartWithRules(c.mode);
    Character* alice = client.world.GetCharacter(1);
    ASSERT_NE(alice, nullptr);
    GameObject* object = c.object >= 0 ? client.world.GetModeObject(c.kind, c.object) : nullptr;
    ASSERT_TRUE(c.object < 0 || object);
    ASSERT_FALSE(Took(c, host.world, *host.sync));
    bool answer = false;
    if (c.throughScript) {
        object->m_triggerer = alice;
        EXPECT_EQ(ScriptInstructionSet::Run(*object, 482, c.event), 0);
    } else {
        answer = client.world.GetWorld().GameplayEventMP(alice, c.event, object);
    }
    EXPECT_FALSE(answer) << "a client waits for the host";
    EXPECT_FALSE(Took(c, client.world, *client.sync));
    ASSERT_TRUE(RunUntil([&] { return Took(c, client.world, *client.sync); }));
    EXPECT_TRUE(Took(c, host.world, *host.sync));
    if (c.announced >= 0) {
        EXPECT_EQ(hostRules.announced, (std::vector<std::pair<int, bool>>{{c.announced, c.friendlyOnHost}}));
        EXPECT_EQ(clientRules.announced, (std::vector<std::pair<int, bool>>{{c.announced, c.friendlyOnClient}}));
    } else {
        EXPECT_TRUE(hostRules.announced.empty());
        EXPECT_TRUE(clientRules.announced.empty());
    }
    EXPECT_EQ(host.sync->GetRefusedCount(), 0u);
}

EventCase const kEventCases[] = {
    {"CaptureTheFlag", MMS::GAME_MODE_CTF, Events::EVENT_CAPTURE_FLAG, MatchObjectKind::Bomb, -1, false, 0, false, true},
    {"KingOfTheHill", MMS::GAME_MODE_KOTH, Events::EVENT_CAPTURE_CROWN, MatchObjectKind::Bomb, -1, false, 7, false, true},
    {"ConquestZoneByItsScript", MMS::GAME_MODE_CONQUEST, Events::EVENT_ENTER_ZONE, MatchObjectKind::ConquestZone, 0, true, -1,
     false, false},
    {"BombPickedUp", MMS::GAME_MODE_BOMB, Events::EVENT_PICK_BOMB, MatchObjectKind::Bomb, -1, false, 15, false, true},
    {"SabotageDeviceDestroyed", MMS::GAME_MODE_SABOTAGE, Events::EVENT_DEVICE_DESTROYED, MatchObjectKind::SabotageDevice, 0,
     false, -1, false, false},
};

INSTANTIATE_TEST_SUITE_P(Modes, MatchEventsLoopback, ::testing::ValuesIn(kEventCases),
                         [](::testing::TestParamInfo<EventCase> const& info) { return std::string(info.param.name); });

// A client's message the rules do not allow: the host refuses it, passes nothing on, and neither
// device changes.
struct ForgedCase {
    char const* name;
    int mode;
    int message;
    int arg;
    bool dead;
};

using ForgedEventsLoopback = ModeObjectsLoopback<ForgedCase>;

TEST_P(ForgedEventsLoopback, TheHostRefusesItAndNothingChanges)
{
    ForgedCase const& c = GetParam();
    StartWithRules(c.mode);
    Character* hostCopyOfAlice = host.world.GetCharacter(1);
    ASSERT_NE(hostCopyOfAlice, nullptr);
    float const health = hostCopyOfAlice->GetHealthPoints();
    if (c.dead)
        hostCopyOfAlice->SetHealthPoints(0.0f);
    ModeSnapshot const hostBefore = Snapshot(host.world, *host.sync);
    ModeSnapshot const clientBefore = Snapshot(client.world, *client.sync);
    unsigned const refused = host.sync->GetRefusedCount();
    EXPECT_EQ(client.sync->RequestMessage(1, c.message, c.arg), 0);
    ASSERT_TRUE(RunUntil([&] { return host.sync->GetRefusedCount() > refused; }));
    for (int i = 0; i < 10; ++i)
        Frame();
    hostCopyOfAlice->SetHealthPoints(health);
    EXPECT_EQ(Snapshot(host.world, *host.sync), hostBefore);
    EXPECT_EQ(Snapshot(client.world, *client.sync), clientBefore);
    EXPECT_TRUE(hostRules.announced.empty());
    EXPECT_TRUE(clientRules.announced.empty());
}

ForgedCase const kForgedCases[] = {
    {"BombPickedUpInCaptureTheFlag", MMS::GAME_MODE_CTF, 36, -1, false},
    {"FlagTakenByTheDead", MMS::GAME_MODE_CTF, 14, -1, true},
    {"CrownTakenByTheDead", MMS::GAME_MODE_KOTH, 14, -1, true},
    {"ZoneThatDoesNotExist", MMS::GAME_MODE_CONQUEST, 31, 4, false},
    {"ZoneOutsideConquest", MMS::GAME_MODE_TEAM_DEATHMATCH, 31, 0, false},
    {"DeviceThatDoesNotExist", MMS::GAME_MODE_SABOTAGE, 32, 7, false},
    {"PlantWithoutTheBomb", MMS::GAME_MODE_BOMB, 37, 0, false},
    {"BombPlantedWithoutTheBomb", MMS::GAME_MODE_BOMB, 38, 0, false},
    {"DefuseOutsideTheBombModes", MMS::GAME_MODE_CTF, 20, -1, false},
};

INSTANTIATE_TEST_SUITE_P(Events, ForgedEventsLoopback, ::testing::ValuesIn(kForgedCases),
                         [](::testing::TestParamInfo<ForgedCase> const& info) { return std::string(info.param.name); });

// The last minute of a timed match is announced once on each device.
using TimedMatchLoopback = RulesLoopback;

TEST_F(TimedMatchLoopback, TheLastMinuteIsAnnouncedOnceOnEveryDevice)
{
    settings.SetTimeLimit(1);
    StartWithRules(MMS::GAME_MODE_TEAM_DEATHMATCH);
    int calls[2] = {};
    hostRules.events->onLastMinute = [&] { ++calls[0]; };
    clientRules.events->onLastMinute = [&] { ++calls[1]; };
    UpdateRulesEachFrame();
    ASSERT_GE(host.sync->GetTimeRemaining(), Events::kLastMinuteMs) << "a minute and ten seconds to play";
    ASSERT_TRUE(RunUntil([&] { return host.sync->GetTimeRemaining() < Events::kLastMinuteMs; }));
    EXPECT_EQ(calls[0], 0) << "not before the host's update of the frame";
    ASSERT_TRUE(RunUntil([&] { return calls[0] == 1 && calls[1] == 1; }));
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(calls[0], 1);
    EXPECT_EQ(calls[1], 1);
}

// C4 ------------------------------------------------------------------------------------------

class C4Loopback : public RulesLoopback {
protected:
    // One charge for each player, on each device, in the same order.
    GameObject* charges[2][2] = {};

    void SetUp() override
    {
        RulesLoopback::SetUp();
        LevelMatchWorld* worlds[2] = {&host.world, &client.world};
        for (int d = 0; d < 2; ++d) {
            for (int p = 0; p < 2; ++p) {
                charges[d][p] = AddObject(*worlds[d], 0, Events::kC4Metatype, p == 0 ? "c4_host" : "c4_alice", {}, true);
                worlds[d]->GetWorld().AddPerk(charges[d][p]);
            }
            worlds[d]->CacheObjects();
        }
    }
};

TEST_F(C4Loopback, EachPlayersChargeGoesOffOnEveryDeviceAndOnlyHis)
{
    StartWithRules(MMS::GAME_MODE_TEAM_DEATHMATCH);
    Character* hostCopyOfAlice = host.world.GetCharacter(1);
    int const aliceCharge = host.world.NetworkIdOf(charges[0][1]);
    int const hostCharge = host.world.NetworkIdOf(charges[0][0]);
    ASSERT_GE(aliceCharge, WorldSynchronizer::kFirstObjectId);
    ASSERT_EQ(client.world.NetworkIdOf(charges[1][1]), aliceCharge);

    // Alice places hers (the host places it); the host places its own. Both appear on her device
    // where they were put.
    EXPECT_EQ(client.sync->RequestSpawnNetworkObject(1, aliceCharge, {300, 0, 400}), 0);
    EXPECT_EQ(host.sync->RequestSpawnNetworkObject(0, hostCharge, {-200, 0, 100}), 1);
    ASSERT_TRUE(RunUntil([&] { return !charges[1][1]->IsUnspawned() && !charges[1][0]->IsUnspawned(); }));
    EXPECT_EQ(charges[1][1]->GetPosition().X, 300.0f);
    EXPECT_EQ(charges[1][0]->GetPosition().Z, 100.0f);
    EXPECT_EQ(charges[0][1]->m_instigator, hostCopyOfAlice);

    // Her detonator: the host fires her charge, then her device fires its copy; the host's
    // charge stays.
    EXPECT_EQ(client.sync->RequestGameplayMessage(1, Events::EVENT_TRIGGER_C4, -1, true), 0);
    EXPECT_FALSE(charges[1][1]->Triggered(Events::kC4TriggerBit)) << "not before the host's word";
    ASSERT_TRUE(RunUntil([&] { return charges[1][1]->Triggered(Events::kC4TriggerBit); }));
    EXPECT_TRUE(charges[0][1]->Triggered(Events::kC4TriggerBit));
    EXPECT_EQ(charges[0][1]->m_triggerer, hostCopyOfAlice);
    EXPECT_FALSE(charges[0][0]->Triggered(Events::kC4TriggerBit));
    EXPECT_FALSE(charges[1][0]->Triggered(Events::kC4TriggerBit));

    // The host's own detonator: at once here, then on her device.
    EXPECT_EQ(host.sync->RequestGameplayMessage(0, Events::EVENT_TRIGGER_C4, -1, true), 1);
    EXPECT_TRUE(charges[0][0]->Triggered(Events::kC4TriggerBit));
    ASSERT_TRUE(RunUntil([&] { return charges[1][0]->Triggered(Events::kC4TriggerBit); }));
    EXPECT_FALSE(charges[0][1]->Triggered(Events::kC4TriggerBit));

    // A detonator in the host's name from her device is refused.
    unsigned const refused = host.sync->GetRefusedCount();
    EXPECT_EQ(client.sync->RequestMessage(0, WorldSynchronizer::MSG_TRIGGER_C4, hostCharge), 0);
    ASSERT_TRUE(RunUntil([&] { return host.sync->GetRefusedCount() > refused; }));
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_FALSE(charges[0][0]->Triggered(Events::kC4TriggerBit));
    EXPECT_FALSE(charges[1][0]->Triggered(Events::kC4TriggerBit));

    // The charge that went off is gone on the host: the next world state removes it on hers.
    charges[0][1]->Unspawn(false);
    ASSERT_TRUE(RunUntil([&] { return charges[1][1]->IsUnspawned(); }));
    EXPECT_FALSE(charges[1][0]->IsUnspawned());
}

TEST_F(C4Loopback, AChargeNamedByAClientIsNeverTakenForAnothersOnTheHost)
{
    StartWithRules(MMS::GAME_MODE_TEAM_DEATHMATCH);
    int const hostCharge = host.world.NetworkIdOf(charges[0][0]);
    EXPECT_EQ(host.sync->RequestSpawnNetworkObject(0, hostCharge, {-200, 0, 100}), 1);
    // Alice has no charge down; her detonator names the host's: nothing goes off anywhere.
    std::uint8_t const forged[] = {WorldSynchronizer::MSG_TRIGGER_C4, 1, std::uint8_t(hostCharge), 0};
    host.sync->Dispatch(forged, sizeof forged, 0);
    EXPECT_FALSE(charges[0][0]->Triggered(Events::kC4TriggerBit));
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_FALSE(charges[1][0]->Triggered(Events::kC4TriggerBit));
}

// The world state names no owner: the charge a client's player placed is his on his own device
// (where his detonator looks for it), each time he places it; another's is nobody's there.
TEST_F(C4Loopback, AChargeAClientPlacedIsHisOnHisDeviceEachTime)
{
    StartWithRules(MMS::GAME_MODE_TEAM_DEATHMATCH);
    Character* alice = client.world.GetCharacter(1);
    ASSERT_NE(alice, nullptr);
    int const aliceCharge = client.world.NetworkIdOf(charges[1][1]);
    int const hostCharge = host.world.NetworkIdOf(charges[0][0]);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(client.sync->RequestSpawnNetworkObject(1, aliceCharge, {300, 0, 400}), 0);
        if (round == 0) {
            EXPECT_EQ(host.sync->RequestSpawnNetworkObject(0, hostCharge, {-200, 0, 100}), 1);
        }
        ASSERT_TRUE(RunUntil([&] { return !charges[1][1]->IsUnspawned() && !charges[1][0]->IsUnspawned(); })) << "round " << round;
        EXPECT_EQ(charges[1][1]->m_owner, alice) << "round " << round;
        EXPECT_EQ(charges[1][1]->m_instigator, alice) << "round " << round;
        EXPECT_EQ(charges[1][0]->m_owner, nullptr) << "round " << round;
        // Gone off on the host: gone on her device, and free for her next.
        charges[0][1]->Unspawn(false);
        ASSERT_TRUE(RunUntil([&] { return charges[1][1]->IsUnspawned(); })) << "round " << round;
        EXPECT_EQ(charges[1][1]->m_owner, nullptr) << "round " << round;
    }
}

// Airstrikes ----------------------------------------------------------------------------------

class AirstrikeLoopback : public WorldMatchLoopback {
protected:
    GameObject* planes[2] = {};
    GameObject* waypoints[2][3] = {};

    void SetUp() override
    {
        WorldMatchLoopback::SetUp();
        LevelMatchWorld* worlds[2] = {&host.world, &client.world};
        GameObject::vec3 const at[3] = {{0, 0, 0}, {5000, 100, 5000}, {-3000, 0, 2000}};
        float const heading[3] = {0.0f, kPi / 2, kPi};
        for (int d = 0; d < 2; ++d) {
            planes[d] = AddObject(*worlds[d], 0, SyncStateGameObject::kAirstrikeMetatype, "airstrike", {}, true);
            planes[d]->m_targetList = std::make_unique<GameObject*[]>(3);
            planes[d]->m_targetCount = 3;
            for (int i = 0; i < 3; ++i) {
                waypoints[d][i] = AddObject(*worlds[d], 0, 0, "wp", at[i]);
                waypoints[d][i]->SetRotation({0.0f, heading[i], 0.0f});
                planes[d]->m_targetList[std::size_t(i)] = waypoints[d][i];
            }
            worlds[d]->CacheObjects();
        }
    }
};

TEST_F(AirstrikeLoopback, ThePlaneFliesInOverTheWaypointNearestALitEnemyTheSameOnBothDevices)
{
    StartMatch();
    Character* hostPlayer = host.world.GetCharacter(0);
    ASSERT_NE(hostPlayer, nullptr);
    Structs::RoomDescriptor lit{};
    lit.words[Structs::RoomDescriptor::k_curtainLevel] = 5;
    SceneRoom room(nullptr, nullptr);
    room.InitDescriptor(lit, lit, nullptr);
    // Alice's enemy stands in a lit room nearest the second waypoint.
    hostPlayer->SetPosition({4000, 0, 4500});
    hostPlayer->m_room = &room;
    int const plane = host.world.NetworkIdOf(planes[0]);
    EXPECT_EQ(client.sync->RequestSpawnNetworkObject(1, plane, {0, 0, 0}), 0);
    ASSERT_TRUE(RunUntil([&] { return !planes[0]->IsUnspawned(); }));
    hostPlayer->m_room = nullptr;
    EXPECT_EQ(host.world.GetAirstrikeWaypoint(), 1);
    // 16000 units ahead of the waypoint, turned as it is, toward it, called by alice.
    EXPECT_NEAR(planes[0]->GetPosition().X, 5000.0f + 16000.0f, 0.5f);
    EXPECT_NEAR(planes[0]->GetPosition().Z, 5000.0f, 0.5f);
    EXPECT_EQ(planes[0]->GetPosition().Y, 100.0f);
    EXPECT_FLOAT_EQ(planes[0]->GetRotation().Y, kPi / 2);
    EXPECT_EQ(planes[0]->GetTarget(), waypoints[0][1]);
    EXPECT_EQ(planes[0]->m_instigator, host.world.GetCharacter(1));
    // Her device starts its copy at the same waypoint.
    ASSERT_TRUE(RunUntil([&] { return !planes[1]->IsUnspawned(); }));
    EXPECT_EQ(client.world.GetAirstrikeWaypoint(), 1);
    EXPECT_EQ(planes[1]->GetPosition().X, planes[0]->GetPosition().X);
    EXPECT_EQ(planes[1]->GetPosition().Z, planes[0]->GetPosition().Z);
    EXPECT_EQ(planes[1]->GetTarget(), waypoints[1][1]);
}

TEST(Airstrike, WaypointsFromTheEnemiesOrAtRandomAndNeverOffTheList)
{
    WorldScene scene;
    World world{scene};
    world.CreateGameObjectManager();
    WorldMatchWorld match(world, 0);
    GameObject plane(0, nullptr, &world);
    plane.m_metatype = SyncStateGameObject::kAirstrikeMetatype;
    plane.m_status |= GameObject::UNSPAWNED;
    // Without waypoints the plane is not placed.
    plane.SetPosition({1, 2, 3});
    match.SpawnAirstrikeMP(plane, nullptr);
    EXPECT_EQ(plane.GetPosition().X, 1.0f);
    GameObject north(0, nullptr, &world), south(0, nullptr, &world);
    north.SetPosition({0, 0, 1000});
    south.SetPosition({0, 0, -1000});
    plane.m_targetList = std::make_unique<GameObject*[]>(2);
    plane.m_targetList[0] = &north;
    plane.m_targetList[1] = &south;
    plane.m_targetCount = 2;
    // A plane heading 0 starts 16000 units along -z of its waypoint.
    match.SpawnAirstrikeMPOnWP(plane, 0, &north);
    EXPECT_FLOAT_EQ(plane.GetPosition().Z, 1000.0f - 16000.0f);
    EXPECT_NEAR(plane.GetPosition().X, 0.0f, 1e-3f);
    EXPECT_EQ(plane.m_instigator, &north);
    // A waypoint off the list changes nothing.
    for (int off : {-1, 2, 99}) {
        match.SpawnAirstrikeMPOnWP(plane, off, nullptr);
        EXPECT_EQ(match.GetAirstrikeWaypoint(), 0);
        EXPECT_EQ(plane.GetTarget(), &north);
    }
    // No enemy anywhere: over either waypoint, both in time.
    bool seen[2] = {};
    for (int i = 0; i < 64 && !(seen[0] && seen[1]); ++i) {
        match.SpawnAirstrikeMP(plane, nullptr);
        seen[match.GetAirstrikeWaypoint()] = true;
        EXPECT_EQ(plane.GetTarget(), plane.GetTargetListObject(match.GetAirstrikeWaypoint()));
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}


// The match's statistics of objectives --------------------------------------------------------

// Alice (team 1, the client's player) takes the mode's objective; then she dies on both devices,
// killed by the host's player (or by her own hand). The killer's device credits him with the
// kill of a carrier or of a zone's taker; nobody else is credited, and her own death credits
// nothing.
struct CarrierCase {
    char const* name;
    int mode;
    int event;
    MatchObjectKind kind;
    int object;     // index among the kind's objects, -1 none
    bool suicide;
    int action;     // the host player's award for the kill, -1 none
};

using CarrierKillLoopback = ModeObjectsLoopback<CarrierCase>;

TEST_P(CarrierKillLoopback, TheKillOfACarrierOrOfAZonesTakerIsCreditedToTheKiller)
{
    CarrierCase const& c = GetParam();
    StartWithRules(c.mode, true);
    Character* alice = client.world.GetCharacter(1);
    GameObject* object = c.object >= 0 ? client.world.GetModeObject(c.kind, c.object) : nullptr;
    EXPECT_FALSE(client.world.GetWorld().GameplayEventMP(alice, c.event, object));
    ASSERT_TRUE(RunUntil([&] { return !clientRules.announced.empty() || client.sync->GetModes().IsInConquestZone(0, 1); }));
    hostRules.awarded.clear();
    clientRules.awarded.clear();
    LevelMatchWorld* worlds[2] = {&host.world, &client.world};
    for (LevelMatchWorld* w : worlds) {
        Character* victim = w->GetCharacter(1);
        victim->OnDeath(c.suicide ? victim : w->GetCharacter(0), 100.0f, Character::DAMAGE_BULLET, false);
    }
    if (c.action >= 0) {
        EXPECT_TRUE(hostRules.Awarded(c.action)) << "the host's player killed her";
    }
    for (int action : {15, 16, 25, 30}) {
        EXPECT_TRUE(action == c.action || !hostRules.Awarded(action)) << action;
        EXPECT_FALSE(clientRules.Awarded(action)) << "her device's player is the victim: " << action;
    }
    // What she carried lies where she fell; she is out of the zone.
    EXPECT_NE(client.world.FlagState(-1).kind, MatchFlagRecord::CARRIED);
    EXPECT_NE(client.world.FlagState(0).kind, MatchFlagRecord::CARRIED);
    EXPECT_FALSE(client.sync->GetModes().IsInConquestZone(0, 1));
}

CarrierCase const kCarrierCases[] = {
    {"FlagCarrier", MMS::GAME_MODE_CTF, Events::EVENT_CAPTURE_FLAG, MatchObjectKind::Bomb, -1, false, 15},
    {"CrownCarrier", MMS::GAME_MODE_KOTH, Events::EVENT_CAPTURE_CROWN, MatchObjectKind::Bomb, -1, false, 16},
    {"BombCarrier", MMS::GAME_MODE_BOMB, Events::EVENT_PICK_BOMB, MatchObjectKind::Bomb, -1, false, 25},
    {"ZoneTaker", MMS::GAME_MODE_CONQUEST, Events::EVENT_ENTER_ZONE, MatchObjectKind::ConquestZone, 0, false, 30},
    {"FlagCarrierByHerOwnHand", MMS::GAME_MODE_CTF, Events::EVENT_CAPTURE_FLAG, MatchObjectKind::Bomb, -1, true, -1},
    {"ZoneTakerByHerOwnHand", MMS::GAME_MODE_CONQUEST, Events::EVENT_ENTER_ZONE, MatchObjectKind::ConquestZone, 0, true, -1},
};

INSTANTIATE_TEST_SUITE_P(Objectives, CarrierKillLoopback, ::testing::ValuesIn(kCarrierCases),
                         [](::testing::TestParamInfo<CarrierCase> const& info) { return std::string(info.param.name); });

// A conquest zone over both devices: each side hears what its team would (being taken, taken,
// under attack), with the announcer's sound; the taking team's players inside are credited with
// the capture, and leaving a zone under attack counts the local player's entry.
using ConquestLoopback = ModeObjectsLoopback<int>;

TEST_F(ConquestLoopback, EachSideHearsTheZonesNewsAndItsPlayersAreCredited)
{
    StartWithRules(MMS::GAME_MODE_CONQUEST, true);
    UpdateRulesEachFrame();
    using M = std::pair<int, int>;
    Events::ZoneMessage const capturing = Events::ZoneMessageOf(0, Events::ZONE_CAPTURING);
    Events::ZoneMessage const ours = Events::ZoneMessageOf(0, Events::ZONE_CAPTURED_BY_US);
    Events::ZoneMessage const theirs = Events::ZoneMessageOf(0, Events::ZONE_CAPTURED_BY_THEM);
    Events::ZoneMessage const attacked = Events::ZoneMessageOf(0, Events::ZONE_UNDER_ATTACK);
    EXPECT_EQ(capturing.text, 0x20073);
    EXPECT_EQ(capturing.sound, 5646);

    // Alice (team 1) steps into the free zone: her side is taking it.
    Character* alice = client.world.GetCharacter(1);
    GameObject* zone = client.world.GetModeObject(MatchObjectKind::ConquestZone, 0);
    client.world.GetWorld().GameplayEventMP(alice, Events::EVENT_ENTER_ZONE, zone);
    ASSERT_TRUE(RunUntil([&] { return client.sync->GetModes().IsInConquestZone(0, 1); }));
    EXPECT_EQ(clientRules.messages, (std::vector<M>{{capturing.text, capturing.sound}}));
    EXPECT_TRUE(hostRules.messages.empty()) << "not the host's team";

    // Ten seconds later the host gives team 1 the zone: taken by us on hers, by them here.
    ASSERT_TRUE(RunUntil([&] { return client.sync->GetModes().GetConquestZoneTeam(0) == 1; }));
    EXPECT_EQ(host.sync->GetModes().GetConquestZoneTeam(0), 1);
    EXPECT_EQ(hostRules.messages, (std::vector<M>{{theirs.text, theirs.sound}}));
    EXPECT_EQ(clientRules.messages.back(), (M{ours.text, ours.sound}));
    EXPECT_TRUE(clientRules.Awarded(29)) << "she was inside when her team took it";
    EXPECT_FALSE(hostRules.Awarded(29));

    // The host's player comes in, alice goes: the zone is under attack for her side (her
    // leaving counts her entry), being taken for the host's.
    hostRules.messages.clear();
    clientRules.messages.clear();
    clientRules.awarded.clear();
    Character* hostPlayer = host.world.GetCharacter(0);
    EXPECT_TRUE(host.world.GetWorld().GameplayEventMP(hostPlayer, Events::EVENT_ENTER_ZONE,
                                                      host.world.GetModeObject(MatchObjectKind::ConquestZone, 0)));
    ASSERT_TRUE(RunUntil([&] { return client.sync->GetModes().IsInConquestZone(0, 0); }));
    EXPECT_TRUE(hostRules.messages.empty()) << "both sides inside";
    EXPECT_TRUE(clientRules.messages.empty());
    client.world.GetWorld().GameplayEventMP(alice, Events::EVENT_LEAVE_ZONE, zone);
    ASSERT_TRUE(RunUntil([&] { return !client.sync->GetModes().IsInConquestZone(0, 1); }));
    EXPECT_EQ(hostRules.messages, (std::vector<M>{{capturing.text, capturing.sound}}));
    EXPECT_EQ(clientRules.messages, (std::vector<M>{{attacked.text, attacked.sound}}));
    EXPECT_TRUE(clientRules.Awarded(28)) << "her entry, counted as she left";
}

// Zones beyond the third have no news; the table holds for the three that do.
TEST(ConquestZoneMessages, OnlyTheFirstThreeZonesHaveNews)
{
    struct Case {
        int zone;
        Events::ZoneNews news;
        int text, sound;
    };
    Case const cases[] = {
        {0, Events::ZONE_UNDER_ATTACK, 0x20079, 5569}, {1, Events::ZONE_CAPTURING, 0x20074, 5657},
        {2, Events::ZONE_CAPTURED_BY_US, 0x20078, 5635}, {1, Events::ZONE_CAPTURED_BY_THEM, 0x2007D, 5547},
        {3, Events::ZONE_CAPTURING, -1, -1}, {-1, Events::ZONE_CAPTURING, -1, -1},
    };
    for (Case const& c : cases) {
        Events::ZoneMessage const m = Events::ZoneMessageOf(c.zone, c.news);
        EXPECT_EQ(m.text, c.text) << c.zone;
        EXPECT_EQ(m.sound, c.sound) << c.zone;
    }
}

// The nuke-only trophy's mark follows the local player's own kill streaks on his device: the
// nuke first marks it, any other reward before or after ends it; another device's player's
// rewards leave the host's mark alone.
struct StreakCase {
    char const* name;
    std::vector<int> events;
    int mark;
};

using NukeOnlyLoopback = ModeObjectsLoopback<StreakCase>;

TEST_P(NukeOnlyLoopback, TheMarkFollowsTheLocalPlayersOwnRewards)
{
    StreakCase const& c = GetParam();
    StartWithRules(MMS::GAME_MODE_TEAM_DEATHMATCH, true);
    // Every reward is at hand.
    hostRules.killStreaks->perform = [](Character&, int) { return 0; };
    Character* hostCopyOfAlice = host.world.GetCharacter(1);
    hostCopyOfAlice->m_spawnTime = host.world.GetWorld().GetTime() - 100000;
    std::size_t applied = 0;
    for (int event : c.events) {
        client.sync->RequestGameplayMessage(1, event, -1, true);
        ++applied;
        ASSERT_TRUE(RunUntil([&] { return clientRules.announced.size() >= applied; })) << event;
    }
    EXPECT_EQ(clientRules.statistics->Stats().m_nukeOnly, c.mark);
    EXPECT_EQ(hostRules.statistics->Stats().m_nukeOnly, -1) << "not the host's player's";
}

StreakCase const kStreakCases[] = {
    {"NukeAlone", {Events::EVENT_KILLSTREAK_NUKE}, 1},
    {"ScanThenNuke", {Events::EVENT_KILLSTREAK_SATELLITE, Events::EVENT_KILLSTREAK_NUKE}, 0},
    {"NukeThenAirstrike", {Events::EVENT_KILLSTREAK_NUKE, Events::EVENT_KILLSTREAK_SATELLITE + 1}, 0},
    {"TurretOnly", {Events::EVENT_KILLSTREAK_SATELLITE + 2}, 0},
};

INSTANTIATE_TEST_SUITE_P(KillStreaks, NukeOnlyLoopback, ::testing::ValuesIn(kStreakCases),
                         [](::testing::TestParamInfo<StreakCase> const& info) { return std::string(info.param.name); });

// Online on the hill's map a crown carrier who drops it loses that map's trophy on his device;
// the host's player, who dropped nothing, keeps his chance.
using HillTrophyLoopback = ModeObjectsLoopback<int>;

TEST_F(HillTrophyLoopback, DroppingTheCrownEndsTheCarriersChanceOnly)
{
    matchtest::MapTable const maps{{4372, 4388, 4408, 4428, 4449, 4467, 4486}};
    settings.SetWorldId(4428);
    StartWithRules(MMS::GAME_MODE_KOTH, true);
    for (RulesSide* side : {&hostRules, &clientRules}) {
        side->statistics->Host().m_hooks.isOnline = [] { return true; };
        side->statistics->Stats().Init();
        ASSERT_EQ(side->statistics->Host().WorldId(), 4428);
        ASSERT_EQ(side->statistics->Host().GameMode(), 3);
        ASSERT_TRUE(side->statistics->Stats().m_trophyCandidate);
    }
    Character* alice = client.world.GetCharacter(1);
    client.world.GetWorld().GameplayEventMP(alice, Events::EVENT_CAPTURE_CROWN, nullptr);
    ASSERT_TRUE(RunUntil([&] { return host.world.FlagState(-1).kind == MatchFlagRecord::CARRIED; }));
    ASSERT_TRUE(RunUntil([&] { return client.world.FlagState(-1).kind == MatchFlagRecord::CARRIED; }));
    for (LevelMatchWorld* w : {&host.world, &client.world})
        w->GetCharacter(1)->OnDeath(nullptr, 100.0f, Character::DAMAGE_BULLET, false);
    EXPECT_FALSE(clientRules.statistics->Stats().m_trophyCandidate);
    EXPECT_TRUE(hostRules.statistics->Stats().m_trophyCandidate);
}

// Players take statistics as they take a slot of the match and lose them as they leave it.
using PlayerSlotsLoopback = ModeObjectsLoopback<int>;

TEST_F(PlayerSlotsLoopback, APlayersStatisticsComeAndGoWithHisSlot)
{
    StartWithRules(MMS::GAME_MODE_TEAM_DEATHMATCH, true);
    MultiplayerStatsManager& stats = hostRules.statistics->Stats();
    Character* alice = host.world.GetCharacter(1);
    ASSERT_NE(stats.GetStatsForPlayer(alice), nullptr);
    EXPECT_EQ(stats.GetPlayerId(alice), 1);
    host.world.RemoveCharacter(1);
    EXPECT_EQ(stats.GetPlayerId(alice), -1) << "her slot is free again";
    ASSERT_TRUE(host.world.SpawnCharacter(1, 1));
    EXPECT_EQ(stats.GetPlayerId(host.world.GetCharacter(1)), 1) << "the lowest free slot";
    EXPECT_EQ(stats.GetPlayerId(host.world.GetCharacter(0)), 0);
}

} // namespace
