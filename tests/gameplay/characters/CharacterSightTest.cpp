// Whom a soldier looks for, on a generated row of rooms: an enemy it was sent after, or the one
// it fought and lost from sight, is looked for wherever it stands (only walls hide it), while
// any other enemy must be inside the vision cone; nearer enemies and awareness levels as usual.
#include "CharacterFixture.h"

#include "gameplay/scene/NullScene.h"
#include "gameplay/scene/RoomLevel.h"

#include "Scene/Rooms/ScenePortal.h"
#include "Scene/Rooms/SceneRoom.h"
#include "World/WorldScene.h"
#include "AI/AwarenessManager.h"

#include <cmath>
#include <initializer_list>
#include <memory>

namespace {

using vec3 = GameObject::vec3;

// The yaw that faces from one point towards another.
float YawTowards(vec3 const& from, vec3 const& to)
{
    return std::atan2(to.Z - from.Z, to.X - from.X) - 3.14159265f / 2;
}

vec3 Forward(float yaw)
{
    return vec3(-std::sin(yaw), 0.0f, std::cos(yaw));
}

// A model that counts its animation steps and whether it was allowed to animate in them.
class StepCountingModel : public LevelSceneObject {
public:
    StepCountingModel() : LevelSceneObject(1) {}
    bool Update(int dt) override
    {
        ++steps;
        animatedInStep = IsAnimateEnabled();
        return LevelSceneObject::Update(dt);
    }
    int steps = 0;
    bool animatedInStep = false;
};

class StepCountingScene : public WorldScene {
public:
    std::unique_ptr<LevelSceneObject> Add3DObject(int) override { return std::make_unique<StepCountingModel>(); }
};

class Sight : public roomlevel::NullScene {
protected:
    void SetUp() override
    {
        NullScene::SetUp();
        roomlevel::Builder level{*manager};
        level.RowOfThree();
        for (char const* name : {"room_a", "room_b"}) {
            rooms.push_back(manager->PickRoomByName(name));
            ASSERT_NE(rooms.back(), nullptr) << name;
        }
        for (int i = 0; i < rooms[1]->GetNumPortals(); ++i)
            if (rooms[1]->GetPortal(i)->GetRoom() == rooms[0])
                doorway = rooms[1]->GetPortal(i);
        ASSERT_NE(doorway, nullptr);
        world = std::make_unique<World>(scene);
        world->SetRoomScene(manager.get());
        objects = &world->CreateGameObjectManager();
    }
    void TearDown() override
    {
        world.reset();
        NullScene::TearDown();
    }
    // A soldier of the side, standing in the room, facing along the yaw, seen by rays.
    Character* Soldier(int faction, int room, vec3 at, float yaw)
    {
        auto record = CharacterRecord("s", Character::CF_VULNERABLE, 100);
        record->params[35] = faction;
        record->params[66] = 90;    // vision cone
        record->params[67] = 5000;  // sight
        record->params[65] = -1;    // the same when alerted
        record->params[74] = 100;   // reveals itself
        auto* c = new Character(GameObject::kTypeCharacter, nullptr, world.get(), &context);
        c->SetHasHeadBone(true);
        c->Load(std::move(record));
        objects->Add(c, false);
        c->SetPosition(at);
        c->m_rotation.Y = yaw;
        c->SetFaction(faction);
        c->m_room = rooms[static_cast<std::size_t>(room)];
        c->m_lastUpdateTime = world->GetPreviousTime();
        return c;
    }
    // A body low enough that the head of someone behind it still shows.
    Character* LowBodyInTheWay(int faction)
    {
        Character* body = Soldier(faction, 1, vec3(800, 10, -25), 0.0f);
        body->m_localBox = {{-40, 0, -40}, {40, 70, 40}};
        body->m_room = nullptr;
        body->ChangeRoom(rooms[1]);
        return body;
    }
    // The soldier, alerted, looks for the enemy it lost: one sight pass.
    static void LookForLostEnemy(AwarenessManager& awareness, Character* soldier, Character* it)
    {
        AwarenessInfo* record = awareness.GetAwarenessInfo(soldier);
        ASSERT_NE(record, nullptr);
        soldier->SetLastShootTarget(it);
        record->CheckEnemiesInRange();
        ASSERT_TRUE(record->IsInActives(it));
        record->UpdateTimers(1);
        soldier->SetAwarenessLevel(2);
        soldier->SetAwarenessTimer(0);
        awareness.UpdateAwareness(record);
    }
    static void Remove(std::initializer_list<Character*> bodies)
    {
        for (Character* gone : bodies)
            if (gone) {
                gone->Unspawn(false);
                gone->SetAwarenessRecord(nullptr);
            }
    }

    CharacterContext context;
    StepCountingScene scene;
    std::unique_ptr<World> world;
    GameObjectManager* objects = nullptr;
    std::vector<SceneRoom*> rooms;
    ScenePortal* doorway = nullptr;
};

TEST_F(Sight, AnEnemyItWasSentAfterOrLostIsLookedForOutsideItsConeButNotThroughWalls)
{
    enum Near { kNone, kInFront, kBehind };
    enum Seen { kNobody, kIt, kTheNearOne };
    struct Case {
        int level;
        bool facesIt, doorOpen, sentAfterIt, lostIt;
        Near nearer;
        bool itWasSentAfterMe;
        bool itSeen, nearSeen;
        int levelAfter;
        Seen sighted;
        bool seenBack;
    } const cases[] = {
        // level faces  door   sent   lost   nearer    back   it     near   after  sighted       back
        {2, false, true, true, false, kNone, false, true, false, 3, kIt, false},
        {2, false, true, false, false, kNone, false, false, false, 2, kNobody, false},  // out of its cone
        {2, false, false, true, false, kNone, false, false, false, 2, kNobody, false},  // behind a wall
        {2, false, true, false, true, kNone, false, true, false, 3, kIt, false},
        {2, false, false, false, true, kNone, false, false, false, 2, kNobody, false},
        {2, false, true, true, false, kInFront, false, true, true, 3, kTheNearOne, false},
        {2, false, true, true, false, kBehind, false, true, false, 3, kIt, false},     // only it, not any enemy
        {2, false, true, false, false, kInFront, false, false, true, 3, kTheNearOne, false},
        {3, false, true, true, false, kNone, false, true, false, 3, kIt, false},      // the wider cone
        {3, false, true, false, false, kNone, false, false, false, 3, kNobody, false}, // still behind
        {0, false, true, true, false, kNone, false, false, false, 2, kNobody, false},  // calm: no look yet
        {2, true, true, false, false, kNone, false, true, false, 3, kIt, false},
        {2, true, false, true, false, kNone, false, false, false, 2, kNobody, false},
        // It turns its back on the soldier, yet sees it back when it was sent after the soldier.
        {2, true, true, false, false, kNone, true, true, false, 3, kIt, true},
        {2, true, true, false, false, kNone, false, true, false, 3, kIt, false},
    };
    int row = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(::testing::Message() << "row " << row++);
        vec3 const post(1000, 10, 0);  // room b
        vec3 const there(200, 10, -100);  // room a, through the doorway
        float const yaw = c.facesIt ? YawTowards(post, there) : 0.0f;
        Character* soldier = Soldier(2, 1, post, yaw);
        // It looks away from the soldier.
        Character* it = Soldier(1, 0, there, YawTowards(post, there));
        Character* nearOne = nullptr;
        if (c.nearer != kNone)
            nearOne = Soldier(1, 1, post + Forward(yaw) * (c.nearer == kInFront ? 300.0f : -300.0f), 0.0f);
        ASSERT_EQ(soldier->IsObjInFront(*it, soldier->GetVisibilityAngle()), c.facesIt);
        ASSERT_FALSE(it->IsObjInFront(*soldier, it->GetVisibilityAngle()));
        if (c.doorOpen)
            doorway->Open();
        else
            doorway->Close();

        AwarenessManager awareness(*world);
        AwarenessInfo* record = awareness.GetAwarenessInfo(soldier);
        ASSERT_NE(record, nullptr);
        AwarenessInfo* theirs = awareness.GetAwarenessInfo(it);
        ASSERT_NE(theirs, nullptr);
        theirs->CheckEnemiesInRange();
        ASSERT_TRUE(theirs->IsInActives(soldier));
        if (c.sentAfterIt)
            soldier->SetAssignedEnemy(it);
        if (c.lostIt)
            soldier->SetLastShootTarget(it);
        if (c.itWasSentAfterMe)
            it->SetAssignedEnemy(soldier);
        // The enemies are known from an earlier pass and due for a look.
        record->CheckEnemiesInRange();
        record->UpdateTimers(1);
        soldier->SetAwarenessLevel(c.level);
        soldier->SetAwarenessTimer(0);
        EXPECT_EQ(awareness.UpdateAwareness(record), 1);

        EXPECT_EQ(soldier->IsInVisibles(it), c.itSeen);
        if (nearOne) {
            EXPECT_EQ(soldier->IsInVisibles(nearOne), c.nearSeen);
        }
        EXPECT_EQ(soldier->GetAwarenessLevel(), c.levelAfter);
        GameObject* const sighted[] = {nullptr, it, nearOne};
        EXPECT_EQ(soldier->GetSightedTarget(), sighted[c.sighted]);
        EXPECT_EQ(theirs->IsInVisibles(soldier), c.seenBack);
        EXPECT_EQ(soldier->GetAssignedEnemy(), c.sentAfterIt ? it : nullptr) << "kept while it is looked for";

        Remove({soldier, it, nearOne});
    }
}

// A soldier looks for the enemy it lost; a mate (or an enemy) stands low in the way of the line
// to its belly: only the head shows.
TEST_F(Sight, ABodyInTheWayOfTheBellyLeavesOnlyTheHeadSeen)
{
    enum Between { kNobody, kMate, kOtherSide };
    struct Case {
        Between between;
        int points;
    } const cases[] = {{kNobody, 2}, {kMate, 1}, {kOtherSide, 1}};
    for (Case const& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.between));
        doorway->Open();
        vec3 const post(1000, 10, 0);
        vec3 const there(200, 10, -100);
        Character* soldier = Soldier(2, 1, post, 0.0f);
        Character* it = Soldier(1, 0, there, YawTowards(post, there));
        Character* between = c.between == kNobody ? nullptr : LowBodyInTheWay(c.between == kMate ? 2 : 1);
        AwarenessManager awareness(*world);
        LookForLostEnemy(awareness, soldier, it);
        EXPECT_EQ(soldier->GetNumVisiblePoints(it), c.points);
        Remove({soldier, it, between});
    }
}

// A soldier outside the room system (a gunner on a flying craft) has no room for its rays to
// start in: the enemy's belly is looked at from the enemy's side, one point only, and the soldier
// is hittable for that ray whatever it was before.
TEST_F(Sight, AnOwnerOutsideTheRoomsIsSeenFromTheEnemysBellyOnly)
{
    struct Case {
        bool roomless, outsideRooms, doorOpen, mateInTheWay, hittable;
        int points;
    } const cases[] = {
        {false, false, true, false, true, 2},
        {true, false, true, false, true, 1},
        {true, false, false, false, true, 0},
        {true, false, true, true, true, 0},   // the belly is hidden, the head is not looked at
        {true, false, true, false, false, 1},
        {true, true, true, false, true, 1},
        {true, true, false, false, true, 0},  // beyond every room, yet not through the closed door
    };
    int row = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(::testing::Message() << "row " << row++);
        if (c.doorOpen)
            doorway->Open();
        else
            doorway->Close();
        vec3 const post = c.outsideRooms ? vec3(1000, 10, 600) : vec3(1000, 10, 0);
        vec3 const there(200, 10, -100);
        Character* soldier = Soldier(2, 1, post, 0.0f);
        Character* it = Soldier(1, 0, there, YawTowards(post, there));
        if (c.roomless) {
            soldier->m_flags |= GameObject::ROOMLESS;
            soldier->m_room = nullptr;
        }
        if (!c.hittable)
            soldier->m_flags &= ~GameObject::FLASHABLE;
        std::uint32_t const flagsBefore = soldier->m_flags;
        Character* mate = c.mateInTheWay ? LowBodyInTheWay(2) : nullptr;
        AwarenessManager awareness(*world);
        LookForLostEnemy(awareness, soldier, it);
        EXPECT_EQ(soldier->GetNumVisiblePoints(it), c.points);
        EXPECT_EQ(soldier->m_flags, flagsBefore);
        Remove({soldier, it, mate});
    }
}


// A dry-run shot poses the shooter and the target once (their models placed where they stand)
// and looks along the two lines, but decides nothing: whatever stands between, the answer is 0.
TEST_F(Sight, ADryRunShotPosesBothBodiesAndDecidesNothing)
{
    struct Case {
        bool doorOpen, humanTarget;
    } const cases[] = {{true, true}, {false, true}, {true, false}};
    int row = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(::testing::Message() << "row " << row++);
        if (c.doorOpen)
            doorway->Open();
        else
            doorway->Close();
        vec3 const post(1000, 10, 0);
        vec3 const there(200, 10, -100);
        Character* soldier = Soldier(2, 1, post, 0.0f);
        Character* it = Soldier(1, 0, there, 0.0f);
        it->SetHasHeadBone(c.humanTarget);
        StepCountingModel* models[2] = {};
        for (int i = 0; i < 2; ++i) {
            Character* body = i == 0 ? soldier : it;
            body->m_flags |= GameObject::UNIQUE_MODEL;
            models[i] = dynamic_cast<StepCountingModel*>(body->CreateAndAddMesh(1));
            ASSERT_NE(models[i], nullptr);
            models[i]->EnableAnimate(false);
        }
        std::uint32_t const flags[2] = {soldier->m_flags, it->m_flags};
        EXPECT_EQ(soldier->SimulateShot(it, true), 0);
        for (int i = 0; i < 2; ++i) {
            Character* body = i == 0 ? soldier : it;
            EXPECT_EQ(models[i]->steps, 1);
            EXPECT_TRUE(models[i]->animatedInStep);
            EXPECT_FALSE(models[i]->IsAnimateEnabled());
            EXPECT_EQ(models[i]->GetPlace().position[0], body->m_position.X);
            EXPECT_EQ(models[i]->GetPlace().position[2], body->m_position.Z);
        }
        EXPECT_EQ(soldier->m_flags, flags[0]);
        EXPECT_EQ(it->m_flags, flags[1]);
        EXPECT_EQ(soldier->SimulateShot(nullptr, false), 0);
        EXPECT_EQ(models[0]->steps, 2);
        for (Character* gone : {soldier, it})
            gone->Unspawn(false);
    }
}

} // namespace
