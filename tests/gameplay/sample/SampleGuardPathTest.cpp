// A guard of the played sample going to the player behind the wall between their rooms: the
// straight walk is blocked, so the path finder's search gives the way through the opening, and
// the guard's steps along it (kept to walkable tiles by the grid) bring it to the player.
#include "gameplay/sample/SampleMissionFixture.h"

#include "Scene/Objects/SceneObject.h"
#include "lumora/collada/root/CRootSceneNode.h"
#include "InGame/GameWorldScene.h"
#include "World/Objects/GameObjectManager.h"
#include "World/States/MoveState.h"
#include "World/World.h"
#include "AI/PathFinding.h"

#include <cmath>

namespace sampletest {
namespace {

namespace sample = vntools::sample;
using vec3 = lumora::core::vector3df;

TEST_F(SampleMission, AGuardWalksThroughTheOpeningToThePlayerBehindTheWall)
{
    World* world = StartFirstMission();
    ASSERT_NE(world, nullptr);
    auto* player = dynamic_cast<Character*>(world->GetPlayer());
    auto* guard = dynamic_cast<Character*>(world->GetGameObjectManager()->GetGameObjectByName(sample::kSoldierNames[0]));
    ASSERT_NE(player, nullptr);
    ASSERT_NE(guard, nullptr);
    PathFinding* finder = world->GetPathFinding();
    ASSERT_NE(finder, nullptr);

    // The player in room a's corner behind the wall, the guard in room b at the same depth:
    // the line between them crosses the wall.
    player->SetPosition(vec3(700.0f, player->GetPosition().Y, 150.0f));
    player->UpdateFloor(false);
    player->UpdateObstruction();
    guard->SetPosition(vec3(1300.0f, guard->GetPosition().Y, 150.0f));
    guard->m_lastPosition = guard->GetPosition();
    guard->UpdateFloor(false);
    ASSERT_GE(guard->CurrentFloor(), 0);
    ASSERT_GE(Character::FloorOf(*player), 0);
    ASSERT_FALSE(finder->IsPathClear(1300.0f, 150.0f, 0, 700.0f, 150.0f, 0)) << "the wall stands between them";

    guard->SetTarget(player);
    PathFinding::ResetDebugStats();
    ASSERT_TRUE(guard->RefreshObjectivePositionAndPathfinding(true));
    EXPECT_GT(PathFinding::GetNumPathRequests(), 0);
    EXPECT_GT(PathFinding::GetNumInvestigatedNodes(), 0) << "the search ran";
    EXPECT_NE(guard->GetReachability(), PathFinding::k_noPath);
    ASSERT_TRUE(guard->HasSteerPoint());
    // The first leg heads for the opening, not straight at the player.
    EXPECT_GE(guard->GetSteerPoint().Z, sample::kPortalNear - 100.0f);

    // It walks: each step re-plans and goes 20 units its planned way, as the grid lets it.
    Structs::GameObjectState record;
    record.speed = 100;
    MoveState walk(record);
    guard->SetActiveCommand(0);
    float deepest = 0.0f;
    bool crossedInOpening = false;
    for (int step = 0; step < 200 && guard->GetPosition().X > 850.0f; ++step) {
        guard->UpdateMove(walk);
        float const yaw = guard->GetObjectiveYaw();
        vec3 const before = guard->GetPosition();
        guard->m_lastPosition = before;
        guard->MoveFromAnimationMotion(vec3(-std::sin(yaw), 0.0f, std::cos(yaw)) * 20.0f, 33);
        vec3 const after = guard->GetPosition();
        deepest = std::max(deepest, after.Z);
        if (before.X >= sample::kRoomSize && after.X < sample::kRoomSize)
            crossedInOpening = after.Z > sample::kPortalNear && after.Z < sample::kPortalFar;
    }
    EXPECT_TRUE(crossedInOpening) << "it passed into room a through the opening";
    EXPECT_GT(deepest, sample::kPortalNear);
    vec3 const left = player->GetPosition() - guard->GetPosition();
    EXPECT_LT(std::sqrt(left.X * left.X + left.Z * left.Z), 400.0f) << "it came near the player";
}

// The level's soldiers show warm in thermal vision from their load on.
TEST_F(SampleMission, TheGuardsModelCarriesItsHeatSignature)
{
    World* world = StartFirstMission();
    ASSERT_NE(world, nullptr);
    auto* guard = dynamic_cast<Character*>(world->GetGameObjectManager()->GetGameObjectByName(sample::kSoldierNames[0]));
    ASSERT_NE(guard, nullptr);
    auto* model = dynamic_cast<SceneLevelObject*>(guard->Get3DObject());
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->Object().GetRootNode(), nullptr);
    EXPECT_NE(SceneObject::GetGameData(model->Object().GetRootNode()) & SceneObject::k_gameDataHeat, 0u);
}

} // namespace
} // namespace sampletest
