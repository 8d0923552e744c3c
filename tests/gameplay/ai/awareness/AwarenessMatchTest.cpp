// AI awareness in a match: only characters this device drives take records, the host alone runs
// the soldiers' awareness, other devices' players are never re-evaluated here, and the player's
// record is given up at death except on a host of the mode that keeps it.
#include "Fighter.h"
#include "gameplay/world/FakeMatchRole.h"

#include "AI/AwarenessManager.h"
#include "World/Objects/GameObjectManager.h"
#include "World/Zones/SpawnPoint.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using vec3 = GameObject::vec3;
using awarenesstest::Fighter;
using worldtest::FakeMatchRole;
// The player's record sits at a fixed index.
// ADeadPlayersRecordIsGivenUpExceptOnAHostOfTheKeepingMode finds it there before any update, and
// still finds the record object there once its owner has been cleared.
constexpr int kPlayerRecord = 0;

// Members are built in the order declared and destroyed in reverse, so the scene and the match
// role outlive the world that refers to them.
struct AwarenessMatch : ::testing::Test {
    void SetUp() override
    {
        // A fixed seed makes whatever draws on std::rand come out the same from run to run.
        std::srand(5);
        world.SetMatchRole(&match);
    }
    // The extra flags are OR-ed over those the constructor left, and go in before manager.Add, so
    // the fighter already has its network identity when it joins the world. The tests keep the
    // plain pointer and never delete it.
    Fighter* Add(vec3 position, int side, std::uint32_t initialFlags = 0, std::uint32_t flags = 0)
    {
        auto* f = new Fighter(&world, position, side);
        f->m_initialFlags |= initialFlags;
        f->m_flags |= flags;
        manager.Add(f, false);
        return f;
    }
    // Out of play: nobody counts it as an enemy or an ally any more.
    static void Retire(Fighter* f)
    {
        // The fighter stays in the shared world after its case. Clearing the group also matters
        // because TheGroupAlarmPassesOnlyFromCharactersDrivenHere keeps its group on the stack.
        f->health = 0;
        f->m_status |= GameObject::UNSPAWNED;
        f->group = nullptr;
    }
    FakeMatchRole match;
    WorldScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
};

TEST_F(AwarenessMatch, OnlyCharactersDrivenHereTakeRecords)
{
    // Being host is not enough: in a match the plain soldier is refused even there, while the
    // REMOTE_PLAYER gets a record on a client without carrying NETWORK_OBJECT.
    struct Case {
        char const* what;
        bool inMatch;
        bool host;
        std::uint32_t initialFlags, flags;
        bool getsRecord;
    } const cases[] = {
        {"network soldier on the host", true, true, GameObject::NETWORK_OBJECT, 0, true},
        {"network soldier's copy on a client", true, false, GameObject::NETWORK_OBJECT, 0, false},
        {"another device's player", true, false, 0, GameObject::REMOTE_PLAYER, true},
        {"a soldier the match does not share", true, true, 0, 0, false},
        {"a soldier outside a match", false, true, 0, 0, true},
    };
    for (Case const& c : cases) {
        match.host = c.host;
        // A null role stands for play outside a match, so the host value of the last row has no
        // role to be read through.
        world.SetMatchRole(c.inMatch ? &match : nullptr);
        Fighter* f = Add(vec3(0, 0, 0), 1, c.initialFlags, c.flags);
        // A new manager per case starts with its records unowned, whatever earlier cases took.
        AwarenessManager awareness(world);
        AwarenessInfo* record = awareness.GetAwarenessInfo(f);
        EXPECT_EQ(record != nullptr, c.getsRecord) << c.what;
        // Record and fighter must agree in both directions: a refused fighter holds no record
        // pointer either.
        EXPECT_EQ(f->GetAwarenessRecord(), record) << c.what;
    }
}

TEST_F(AwarenessMatch, OnlyTheHostOrALoneDeviceRunsTheSoldiers)
{
    // The expected value is host or no peers. A device that is not host but has no peers still
    // runs its soldiers, so of the four combinations just {false, true} stands still.
    struct Case {
        bool host, peers;
        bool runs;
    } const cases[] = {{true, true, true}, {false, true, false}, {true, false, true}, {false, false, true}};
    for (Case const& c : cases) {
        match.host = c.host;
        match.peers = c.peers;
        Fighter* soldier = Add(vec3(0, 0, 0), 2, GameObject::NETWORK_OBJECT);
        // An enemy 3000 away is near enough to lift an evaluated soldier from level 0 straight to
        // 2, so level 0 afterwards means no evaluation took place.
        Fighter* remote = Add(vec3(3000, 0, 0), 1, 0, GameObject::REMOTE_PLAYER);
        // The record is taken on the host; a client keeps a host's record running no further.
        match.host = true;
        AwarenessManager awareness(world);
        ASSERT_NE(awareness.GetAwarenessInfo(soldier), nullptr);
        match.host = c.host;
        awareness.Update(16);
        EXPECT_EQ(soldier->level, c.runs ? 2 : 0) << c.host << c.peers;
        EXPECT_EQ(soldier->timer > 0, c.runs) << c.host << c.peers;
        Retire(soldier);
        Retire(remote);
    }
}

TEST_F(AwarenessMatch, AnotherDevicesPlayerIsNeverReevaluatedHere)
{
    Fighter* remote = Add(vec3(0, 0, 0), 2, 0, GameObject::REMOTE_PLAYER);
    // This enemy is well within range, so the remote player's level staying 0 cannot be put down
    // to having nobody to notice.
    Add(vec3(3000, 0, 0), 1, GameObject::NETWORK_OBJECT);
    AwarenessManager awareness(world);
    AwarenessInfo* record = awareness.GetAwarenessInfo(remote);
    ASSERT_NE(record, nullptr);
    // UpdateAwareness returns 1 when it made a full evaluation and 0 when it made none.
    EXPECT_EQ(awareness.UpdateAwareness(record), 0);
    awareness.Update(16);
    EXPECT_EQ(remote->level, 0);
    EXPECT_EQ(remote->timer, 0);
    // Even dead, its record is left to it (its own device clears it).
    remote->health = 0;
    awareness.Update(16);
    EXPECT_EQ(remote->GetAwarenessRecord(), record);
}

TEST_F(AwarenessMatch, ADeadPlayersRecordIsGivenUpExceptOnAHostOfTheKeepingMode)
{
    // A record is kept when the mode is the keeping one and the device is host or has no peers.
    // The second row, neither host nor peers, therefore counts as a host; mode 0 keeps nothing
    // even on the host.
    struct Case {
        int mode;
        bool host, peers;
        bool kept;
    } const cases[] = {
        {AwarenessManager::kKeepPlayerRecordMode, true, true, true},
        {AwarenessManager::kKeepPlayerRecordMode, false, false, true},
        {AwarenessManager::kKeepPlayerRecordMode, false, true, false},
        {0, true, true, false},
        {0, true, false, false},
    };
    for (Case const& c : cases) {
        match.mode = c.mode;
        match.host = c.host;
        match.peers = c.peers;
        Fighter* player = Add(vec3(0, 0, 0), 1);
        // The player is set before the manager is built, and the assert below finds the record
        // already his without a request made through the fighter.
        world.SetPlayer(player);
        AwarenessManager awareness(world);
        ASSERT_EQ(player->GetAwarenessRecord(), awareness.GetAwarenessInfo(kPlayerRecord));
        // This update with a living player shows that the loss checked further down comes from his
        // death and not from updating as such.
        awareness.Update(16);
        EXPECT_NE(player->GetAwarenessRecord(), nullptr) << "alive, mode " << c.mode;
        player->health = 0;
        awareness.Update(16);
        EXPECT_EQ(player->GetAwarenessRecord() != nullptr, c.kept) << c.mode << c.host << c.peers;
        EXPECT_EQ(awareness.GetAwarenessInfo(kPlayerRecord)->GetOwner() != nullptr, c.kept) << c.mode << c.host << c.peers;
        world.SetPlayer(nullptr);
        Retire(player);
    }
}

TEST_F(AwarenessMatch, TheGroupAlarmPassesOnlyFromCharactersDrivenHere)
{
    struct Case {
        std::uint32_t initialFlags;
        bool host;
        bool spreads;
    } const cases[] = {{GameObject::NETWORK_OBJECT, true, true}, {GameObject::NETWORK_OBJECT, false, false}, {0, true, false}};
    for (Case const& c : cases) {
        SpawnGroup group(GameObject::kTypeSpawnGroup, nullptr, &world);
        match.host = c.host;
        Fighter* caller = Add(vec3(0, 0, 0), 2, c.initialFlags);
        Fighter* mate = Add(vec3(100, 0, 0), 2, c.initialFlags);
        caller->group = mate->group = &group;
        AwarenessManager awareness(world);
        // Neither fighter has asked for a record: the alarm travels through the group pointer. The
        // mate ends at 3, the level passed in, not one step above its own.
        awareness.UpdateGroupAwareness(caller, 3);
        EXPECT_EQ(group.m_alerted, c.spreads) << c.initialFlags << c.host;
        EXPECT_EQ(mate->level, c.spreads ? 3 : 0) << c.initialFlags << c.host;
        Retire(caller);
        Retire(mate);
    }
}

} // namespace
