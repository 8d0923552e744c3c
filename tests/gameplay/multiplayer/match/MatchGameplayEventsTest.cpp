// The world's rule events over two real worlds on 127.0.0.1: a client's flag, zone, bomb and
// sabotage events reach the host's rules, which apply them and tell the client, who applies them
// too; forged or refused events change nothing; C4 charges go off on every device; airstrikes
// fly in over the waypoint nearest the caller's enemies, the same on both devices.
#include "LevelMatchRules.h"

#include "Scene/Rooms/SceneRoom.h"
#include "World/Objects/SyncStateGameObject.h"
#include "World/States/ScriptInstructionSet.h"
#include "World/WorldMatchRole.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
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

// Both devices with every mode's objects and their rules, over a table of cases.
template <class Case>
class ModeObjectsLoopback : public WorldMatchLoopback, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        WorldMatchLoopback::SetUp();
        AddModeObjects(host.world);
        AddModeObjects(client.world);
    }
    RulesSide hostRules, clientRules;
};

using MatchEventsLoopback = ModeObjectsLoopback<EventCase>;

TEST_P(MatchEventsLoopback, AClientsEventIsTheHostsToDecideAndReachesBothDevices)
{
    EventCase const& c = GetParam();
    settings.SetGameMode(c.mode);
    StartMatch();
    hostRules.Attach(*host.sync, host.world);
    clientRules.Attach(*client.sync, client.world);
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
    settings.SetGameMode(c.mode);
    StartMatch();
    hostRules.Attach(*host.sync, host.world);
    clientRules.Attach(*client.sync, client.world);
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
using TimedMatchLoopback = WorldMatchLoopback;

TEST_F(TimedMatchLoopback, TheLastMinuteIsAnnouncedOnceOnEveryDevice)
{
    settings.SetTimeLimit(1);
    StartMatch();
    RulesSide hostRules, clientRules;
    hostRules.Attach(*host.sync, host.world);
    clientRules.Attach(*client.sync, client.world);
    int calls[2] = {};
    hostRules.events->onLastMinute = [&] { ++calls[0]; };
    clientRules.events->onLastMinute = [&] { ++calls[1]; };
    auto const clocks = onFrame;
    onFrame = [&] {
        clocks();
        hostRules.events->Update(16);
        clientRules.events->Update(16);
    };
    ASSERT_GE(host.sync->GetTimeRemaining(), Events::kLastMinuteMs) << "a minute and ten seconds to play";
    ASSERT_TRUE(RunUntil([&] { return host.sync->GetTimeRemaining() < Events::kLastMinuteMs; }));
    EXPECT_EQ(calls[0], 0) << "not before the host's update of the frame";
    ASSERT_TRUE(RunUntil([&] { return calls[0] == 1 && calls[1] == 1; }));
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(calls[0], 1);
    EXPECT_EQ(calls[1], 1);
    onFrame = clocks;
}

// C4 ------------------------------------------------------------------------------------------

class C4Loopback : public WorldMatchLoopback {
protected:
    // One charge for each player, on each device, in the same order.
    GameObject* charges[2][2] = {};

    void SetUp() override
    {
        WorldMatchLoopback::SetUp();
        LevelMatchWorld* worlds[2] = {&host.world, &client.world};
        for (int d = 0; d < 2; ++d) {
            for (int p = 0; p < 2; ++p) {
                charges[d][p] = AddObject(*worlds[d], 0, Events::kC4Metatype, p == 0 ? "c4_host" : "c4_alice", {}, true);
                worlds[d]->GetWorld().m_perks.push_back(charges[d][p]);
            }
            worlds[d]->CacheObjects();
        }
    }
    RulesSide hostRules, clientRules;
};

TEST_F(C4Loopback, EachPlayersChargeGoesOffOnEveryDeviceAndOnlyHis)
{
    StartMatch();
    hostRules.Attach(*host.sync, host.world);
    clientRules.Attach(*client.sync, client.world);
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
    StartMatch();
    hostRules.Attach(*host.sync, host.world);
    clientRules.Attach(*client.sync, client.world);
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

// Airstrikes ----------------------------------------------------------------------------------

class AirstrikeLoopback : public WorldMatchLoopback {
protected:
    static constexpr float kPi = std::numbers::pi_v<float>;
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

} // namespace
