// Objectives: go-to positions, arrival, waypoint lists and local obstructors.
#include "CharacterFixture.h"

#include "World/States/MoveState.h"

#include <cmath>

namespace {

struct Objective : CharacterWorld {
    // A plain level object to walk to.
    GameObject* Waypoint(float x)
    {
        auto* o = new GameObject(GameObject::kTypeObject, nullptr, &world);
        o->m_position = {x, 0, 0};
        manager.Add(o, false);
        return o;
    }
};

TEST_F(Objective, AHeldObjectiveIgnoresNewPositionsOnlyWithoutATarget)
{
    Character* s = Soldier();
    s->SelectGoToPosition({100, 0, 0});
    EXPECT_EQ(s->GetObjectivePos().X, 100.0f);
    EXPECT_EQ(s->GetActiveCommand(), 0);
    // The hold has to start after the first selection, so that there is an old position to keep.
    // With no target set, the second selection is dropped and X stays 100, not 200.
    s->SetPathHoldTimer(2000);
    s->SelectGoToPosition({200, 0, 0});
    EXPECT_EQ(s->GetObjectivePos().X, 100.0f);
    // A target lifts the hold: the same call now takes 300 and leaves the timer at -1. StopGoTo
    // then ends the command at -1 and draws the objective back onto the soldier's own position.
    s->SetTarget(Waypoint(50));
    s->SelectGoToPosition({300, 0, 0});
    EXPECT_EQ(s->GetObjectivePos().X, 300.0f);
    EXPECT_EQ(s->GetPathHoldTimer(), -1);
    s->StopGoTo();
    EXPECT_EQ(s->GetActiveCommand(), -1);
    EXPECT_EQ(s->GetObjectivePos(), s->m_position);
}

TEST_F(Objective, AnObjectiveOffTheWalkableTilesIsReachedWithin75)
{
    Character* s = Soldier();
    s->SetReachability(2);
    s->SetHasSteerPoint(true);
    s->SetObjectiveFloor(-1);
    // The objective lies at (d, 0, d) from a soldier at the origin, so the straight distances are
    // about 99, 106 and 113. That 75 still counts as reached shows a limit held per axis, its
    // bound included; a round limit of 75 would refuse all three.
    for (auto [d, reached] : {std::pair{70.0f, true}, {75.0f, true}, {80.0f, false}}) {
        s->SetObjectivePos({d, 0, d});
        EXPECT_EQ(s->IsObjectiveReached(), reached) << d;
    }
    // Nearness is not enough: with command 1 active, an objective put back to the default position
    // is not reached.
    s->SetActiveCommand(1);
    s->SetObjectivePos({});
    EXPECT_FALSE(s->IsObjectiveReached());
}

TEST_F(Objective, TheSweptSegmentDecidesWhetherAPointWasPassed)
{
    Character* s = Soldier();
    s->m_lastPosition = {0, 0, 0};
    s->m_position = {100, 0, 0};
    // The nearest point of the segment from X 0 to X 100 is (50, 0, 0): a Z of 10 lies inside the
    // radius of 15, a Z of 20 outside.
    EXPECT_TRUE(s->IsPositionInTrajectory({50, 0, 10}, 15));
    EXPECT_FALSE(s->IsPositionInTrajectory({50, 0, 20}, 15));
    EXPECT_TRUE(s->IsPositionInTrajectory({-10, 0, 0}, 15));   // before the start: the start
    EXPECT_FALSE(s->IsPositionInTrajectory({120, 0, 0}, 15));  // past the end: the end
    s->m_lastPosition = s->m_position;                       // standing: the distance from here
    // Height does not count: the point is 500 above but 10 away on the ground, which is inside 15.
    EXPECT_TRUE(s->IsPositionInTrajectory({110, 500, 0}, 15));
}

TEST_F(Objective, WaypointListsLoopOrEnd)
{
    for (bool loops : {true, false}) {
        Character* s = Soldier();
        GameObject* points[3] = {Waypoint(0), Waypoint(100), Waypoint(200)};
        s->CopyTargetList(points, 3);
        s->m_targetListWraps = loops;
        s->m_targetIndex = 0;
        s->SetTarget(points[0]);
        s->SetWPReached();
        EXPECT_EQ(s->GetTarget(), points[1]);
        s->SetWPReached();
        EXPECT_EQ(s->GetTarget(), points[2]);
        s->SetWPReached();
        // Past the last entry a looping list returns to points[0] and index 0; an ending one
        // clears the target and leaves the index at 3, one past the end.
        EXPECT_EQ(s->GetTarget(), loops ? points[0] : nullptr);
        EXPECT_EQ(s->m_targetIndex, loops ? 0 : 3);
    }
}

TEST_F(Objective, LocalObstructorsCompactFromTheEndAndStopAtSixteen)
{
    Character* s = Soldier();
    GameObject* a = Waypoint(0);
    GameObject* b = Waypoint(1);
    GameObject* c = Waypoint(2);
    for (GameObject* o : {a, b, c})
        EXPECT_TRUE(s->AddLocalObstructor(o));
    // Taking b out of the middle leaves a gap and the count at 3. Taking c off the end drops that
    // gap with it, so the count falls from 3 to 1 at once.
    s->RemoveLocalObstructor(b);
    EXPECT_EQ(s->GetNumLocalObstructors(), 3);
    s->RemoveLocalObstructor(c);
    EXPECT_EQ(s->GetNumLocalObstructors(), 1);
    EXPECT_TRUE(s->AddLocalObstructor(b));
    EXPECT_EQ(s->GetNumLocalObstructors(), 2);
    for (int i = 2; i < Character::kMaxLocalObstructors; ++i)
        EXPECT_TRUE(s->AddLocalObstructor(Waypoint(static_cast<float>(i))));
    EXPECT_FALSE(s->AddLocalObstructor(c));
    EXPECT_EQ(s->GetNumLocalObstructors(), Character::kMaxLocalObstructors);
    EXPECT_TRUE(s->AddLocalObstructor(a));  // already held

    // Set on the soldier first so that the exchange shows: applying takes the flag off the soldier
    // and puts it on a, undoing reverses both. The two calls belong in pairs.
    s->m_flags |= GameObject::OBSTRUCT;
    s->ApplyLocalObstructors();
    EXPECT_FALSE(s->m_flags & GameObject::OBSTRUCT);
    EXPECT_TRUE(a->m_flags & GameObject::OBSTRUCT);
    s->UnApplyLocalObstructors();
    EXPECT_TRUE(s->m_flags & GameObject::OBSTRUCT);
    EXPECT_FALSE(a->m_flags & GameObject::OBSTRUCT);
}

} // namespace

namespace {

TEST_F(Objective, WithoutPathFindingOnlyNonHumansAndTheSpotItselfAreReachable)
{
    Character* s = Soldier();
    s->m_position = {0, 0, 0};
    // The fixture has no path finding, so a human 100 away is refused and command 0 does not
    // start; at distance zero no path is needed and the same call starts it.
    EXPECT_FALSE(s->GoTo({100, 0, 0}, -1, 1.0f));
    EXPECT_FALSE(s->IsObjectiveReachable());
    EXPECT_NE(s->GetActiveCommand(), 0);
    EXPECT_TRUE(s->GoTo({0, 0, 0}, -1, 1.0f));  // standing on it
    EXPECT_EQ(s->GetActiveCommand(), 0);

    auto* jeep = new Character(GameObject::kTypeVehicle, nullptr, &world, &context);
    jeep->Load(CharacterRecord("jeep", 0, 500));
    manager.Add(jeep, false);
    // The vehicle takes the goal itself as steer point: the path length is the straight 100, +z is
    // yaw 0 and the third argument becomes the move speed.
    EXPECT_TRUE(jeep->GoTo({0, 0, 100}, -1, 2.0f));
    EXPECT_TRUE(jeep->HasSteerPoint());
    EXPECT_EQ(jeep->GetSteerPoint(), GameObject::vec3(0, 0, 100));
    EXPECT_FLOAT_EQ(jeep->GetPathLength(), 100.0f);
    EXPECT_NEAR(jeep->GetObjectiveYaw(), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(jeep->GetMoveSpeed(), 2.0f);
}

TEST_F(Objective, ReachabilityOfAnObjectLeavesTheTargetAsItWas)
{
    Character* s = Soldier();
    GameObject* here = Waypoint(0);
    GameObject* there = Waypoint(500);
    s->SetTarget(here);
    // Asking moves the objective to the object asked about and leaves it there at X 500; the
    // target alone is put back.
    EXPECT_FALSE(s->TestReachability(there));
    EXPECT_EQ(s->GetTarget(), here);
    EXPECT_EQ(s->GetObjectivePos().X, 500.0f);
}

} // namespace

namespace {

// A vehicle reaches its objectives in a straight line, so the grid-free fixture shows the walk.
TEST_F(Objective, TheMoveUpdateHeadsForEachWaypointOfALoopingListInTurn)
{
    auto* jeep = new Character(GameObject::kTypeVehicle, nullptr, &world, &context);
    jeep->Load(CharacterRecord("jeep", 0, 500));
    manager.Add(jeep, false);
    GameObject* points[3] = {Waypoint(500), Waypoint(500), Waypoint(0)};
    points[1]->m_position.Z = 500;
    jeep->CopyTargetList(points, 3);
    jeep->m_targetListWraps = true;
    jeep->m_targetIndex = 0;
    jeep->SetTarget(points[0]);
    jeep->m_position = jeep->m_lastPosition = {1000, 0, 1000};
    jeep->SetActiveCommand(0);
    Structs::GameObjectState record;
    record.speed = 100;
    MoveState state(record);

    // Never planned: the first update plans to waypoint 0 (not towards the origin).
    jeep->UpdateMove(state);
    EXPECT_EQ(jeep->GetObjectivePos(), points[0]->m_position);
    EXPECT_EQ(jeep->GetSteerPoint(), points[0]->m_position);
    EXPECT_EQ(jeep->GetActiveCommand(), 0);
    // Arrived (swept onto it this frame): the command ends; the waypoint sends it on.
    jeep->m_lastPosition = {520, 0, 0};
    jeep->m_position = {502, 0, 0};
    jeep->UpdateMove(state);
    EXPECT_EQ(jeep->GetActiveCommand(), -1);
    jeep->SetWPReached();
    ASSERT_EQ(jeep->GetTarget(), points[1]);
    jeep->SetActiveCommand(0);
    // The steer point is passed, so the new waypoint is planned at once.
    jeep->UpdateMove(state);
    EXPECT_EQ(jeep->GetObjectivePos(), points[1]->m_position);
    // From X 502 to 500 over 500 in Z the yaw is off by about 2 / 500 = 0.004, hence the wide
    // tolerance.
    EXPECT_NEAR(jeep->GetObjectiveYaw(), 0.0f, 1e-2f);  // +z, straight ahead
    // Half way there the same target re-plans every update.
    jeep->m_lastPosition = jeep->m_position;
    jeep->m_position = {500, 0, 250};
    jeep->UpdateMove(state);
    // 250 is what is left from Z 250 to 500; a plan kept from the last update would still give
    // about 500.
    EXPECT_FLOAT_EQ(jeep->GetPathLength(), 250.0f);
    EXPECT_EQ(jeep->GetActiveCommand(), 0);
}

// A target changed away from a far steer point only re-aims until that point is passed.
TEST_F(Objective, ANewTargetWaitsForTheSteerPointToBePassed)
{
    auto* jeep = new Character(GameObject::kTypeVehicle, nullptr, &world, &context);
    jeep->Load(CharacterRecord("jeep", 0, 500));
    manager.Add(jeep, false);
    GameObject* far = Waypoint(1000);
    GameObject* other = Waypoint(-1000);
    jeep->m_position = jeep->m_lastPosition = {0, 0, 0};
    jeep->SetTarget(far);
    EXPECT_TRUE(jeep->RefreshObjectivePositionAndPathfinding(false));
    EXPECT_EQ(jeep->GetSteerPoint(), far->m_position);
    jeep->SetTarget(other);
    jeep->m_position = {0, 0, 100};
    EXPECT_TRUE(jeep->RefreshObjectivePositionAndPathfinding(false));
    EXPECT_EQ(jeep->GetObjectivePos(), far->m_position) << "only re-aimed";
    // Aimed from the new place (0, 0, 100) at the old objective (1000, 0, 0): atan2(-100, 1000) is
    // about -0.0997, less a quarter turn about -1.6705.
    EXPECT_NEAR(jeep->GetObjectiveYaw(), std::atan2(-100.0f, 1000.0f) - 1.5707963f, 1e-5f);
    EXPECT_TRUE(jeep->RefreshObjectivePositionAndPathfinding(true));
    EXPECT_EQ(jeep->GetObjectivePos(), other->m_position);
}

} // namespace
