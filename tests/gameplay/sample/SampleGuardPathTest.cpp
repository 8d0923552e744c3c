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
#include "AI/PathFindingGrid.h"
#include "World/Zones/InteractionZoneJumpDown.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace sampletest {
namespace {

namespace sample = vntools::sample;
using vec3 = lumora::core::vector3df;

// The started mission's player and objective's guard, the guard put at (guardX, z) on its floor
// and the player at (playerX, z) on his, with the level's path finder.
struct GuardAndPlayer {
    Character* player = nullptr;
    Character* guard = nullptr;
    PathFinding* finder = nullptr;
};
void PlaceTheGuardAndThePlayer(World* world, float guardX, float playerX, float z, GuardAndPlayer& out)
{
    ASSERT_NE(world, nullptr);
    out.player = dynamic_cast<Character*>(world->GetPlayer());
    out.guard = dynamic_cast<Character*>(world->GetGameObjectManager()->GetGameObjectByName(sample::kSoldierNames[0]));
    ASSERT_NE(out.player, nullptr);
    ASSERT_NE(out.guard, nullptr);
    out.finder = world->GetPathFinding();
    ASSERT_NE(out.finder, nullptr);
    out.player->SetPosition(vec3(playerX, out.player->GetPosition().Y, z));
    out.player->UpdateFloor(false);
    out.player->UpdateObstruction();
    out.guard->SetPosition(vec3(guardX, out.guard->GetPosition().Y, z));
    out.guard->m_lastPosition = out.guard->GetPosition();
    out.guard->UpdateFloor(false);
    ASSERT_GE(out.guard->CurrentFloor(), 0);
    ASSERT_GE(Character::FloorOf(*out.player), 0);
}

// The guard walks: each step re-plans and goes 20 units its planned way, as the grid lets it;
// `step` sees where each step took it from and to, and says whether to go on.
void WalkTheGuard(Character& guard, int steps, std::function<bool(vec3 const&, vec3 const&)> const& step)
{
    Structs::GameObjectState record;
    record.speed = 100;
    MoveState walk(record);
    guard.SetActiveCommand(0);
    for (int i = 0; i < steps; ++i) {
        guard.UpdateMove(walk);
        float const yaw = guard.GetObjectiveYaw();
        vec3 const before = guard.GetPosition();
        guard.m_lastPosition = before;
        guard.MoveFromAnimationMotion(vec3(-std::sin(yaw), 0.0f, std::cos(yaw)) * 20.0f, 33);
        if (!step(before, guard.GetPosition()))
            return;
    }
}

TEST_F(SampleMission, AGuardWalksThroughTheOpeningToThePlayerBehindTheWall)
{
    // The player in room a's corner behind the wall, the guard in room b at the same depth:
    // the line between them crosses the wall.
    GuardAndPlayer g;
    ASSERT_NO_FATAL_FAILURE(PlaceTheGuardAndThePlayer(StartFirstMission(), 1300.0f, 700.0f, 150.0f, g));
    Character* const player = g.player;
    Character* const guard = g.guard;
    ASSERT_FALSE(g.finder->IsPathClear(1300.0f, 150.0f, 0, 700.0f, 150.0f, 0)) << "the wall stands between them";

    guard->SetTarget(player);
    PathFinding::ResetDebugStats();
    ASSERT_TRUE(guard->RefreshObjectivePositionAndPathfinding(true));
    EXPECT_GT(PathFinding::GetNumPathRequests(), 0);
    EXPECT_GT(PathFinding::GetNumInvestigatedNodes(), 0) << "the search ran";
    EXPECT_NE(guard->GetReachability(), PathFinding::k_noPath);
    ASSERT_TRUE(guard->HasSteerPoint());
    // The first leg heads for the opening, not straight at the player.
    EXPECT_GE(guard->GetSteerPoint().Z, sample::kPortalNear - 100.0f);

    float deepest = 0.0f;
    bool crossedInOpening = false;
    WalkTheGuard(*guard, 200, [&](vec3 const& before, vec3 const& after) {
        deepest = std::max(deepest, after.Z);
        if (before.X >= sample::kRoomSize && after.X < sample::kRoomSize)
            crossedInOpening = after.Z > sample::kPortalNear && after.Z < sample::kPortalFar;
        return after.X > 850.0f;
    });
    EXPECT_TRUE(crossedInOpening) << "it passed into room a through the opening";
    EXPECT_GT(deepest, sample::kPortalNear);
    vec3 const left = player->GetPosition() - guard->GetPosition();
    EXPECT_LT(std::sqrt(left.X * left.X + left.Z * left.Z), 400.0f) << "it came near the player";
}

// The player pressed against the wall between rooms a and b on its room a side, a guard in room
// b at his depth: the tile he stands on is the wall's, which nobody walks, and the straight way
// is blocked. Sent to him, the guard plans for the first walkable tile on the line from him back
// towards it, which is room b's side of the wall opposite him (its way ends short of him), and
// walks there on walkable tiles only, not round through the opening.
TEST_F(SampleMission, AGuardSentToThePlayerAgainstTheWallsOtherSideGoesToTheTileOppositeHim)
{
    float const z = 150.0f;
    float const against = sample::kRoomSize - sample::kWallThickness / 2 - 30.0f;
    GuardAndPlayer g;
    ASSERT_NO_FATAL_FAILURE(PlaceTheGuardAndThePlayer(StartFirstMission(), 1500.0f, against, z, g));
    Character* const player = g.player;
    Character* const guard = g.guard;
    PathFinding* const finder = g.finder;
    float const tile = static_cast<float>(finder->GetTileSize());
    ASSERT_FALSE(PathFindingGrid::IsWalkable(finder->GetRealTile(0, against, z))) << "the wall's tile is walkable";
    // The wall's tiles are a column on each side of it: the first walkable one beyond is room b's.
    float const oppositeX = (std::floor(against / tile) + 2.5f) * tile;
    ASSERT_FALSE(PathFindingGrid::IsWalkable(finder->GetRealTile(0, oppositeX - tile, z)));
    ASSERT_TRUE(PathFindingGrid::IsWalkable(finder->GetRealTile(0, oppositeX, z)));
    ASSERT_FALSE(finder->IsPathClear(1500.0f, z, 0, against, z, 0)) << "the wall does not stand between them";

    guard->SetTarget(player);
    ASSERT_TRUE(guard->RefreshObjectivePositionAndPathfinding(true));
    EXPECT_EQ(guard->GetReachability(), PathFinding::k_substitute) << "its way does not end short of him";
    EXPECT_NEAR(guard->GetObjectivePos().X, oppositeX, 1.0f) << "it goes for another tile than the one opposite him";
    EXPECT_NEAR(guard->GetObjectivePos().Z, z, tile / 2);
    ASSERT_TRUE(guard->HasSteerPoint());

    bool offTheGrid = false;
    WalkTheGuard(*guard, 100, [&](vec3 const&, vec3 const& at) {
        offTheGrid = offTheGrid || !PathFindingGrid::IsWalkable(finder->GetRealTile(0, at.X, at.Z));
        return true;
    });
    vec3 const end = guard->GetPosition();
    EXPECT_FALSE(offTheGrid) << "it stepped onto the wall's tiles";
    // On the tile opposite him, up to its edge against the wall's.
    EXPECT_LE(std::abs(end.X - oppositeX), tile / 2) << "it stopped at " << end.X << ", " << end.Z;
    EXPECT_LT(std::abs(end.Z - z), tile) << "it went round for the opening";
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

// The jump-down zone along room a's ledge marks the tiles under it jumpable on the loaded grid,
// and only those: a path from the upper floor to the lower one then drops over the ledge there,
// where without the marks it goes round by the steps along the far wall; a guard sent to the
// player below heads for the ledge, not for the steps; the zone takes a guard standing in it
// while the player is below, and lets him go once the player is on his floor.
TEST_F(SampleMission, TheJumpDownZoneLetsPathsDropOverTheLedge)
{
    World* world = StartFirstMission();
    ASSERT_NE(world, nullptr);
    GameObject* zone = world->GetGameObjectManager()->GetGameObjectByName(sample::kJumpDownZoneName);
    ASSERT_NE(dynamic_cast<InteractionZoneJumpDown*>(zone), nullptr) << "the level made no jump-down zone";
    PathFinding* finder = world->GetPathFinding();
    ASSERT_NE(finder, nullptr);
    float const tile = static_cast<float>(finder->GetTileSize());
    int const ledgeRow = static_cast<int>(sample::kLowerFloorZ0 / tile);
    int const lowColumns = static_cast<int>(sample::kLowerFloorX1 / tile);
    for (int row = ledgeRow - 3; row <= ledgeRow; ++row)
        for (int column = 0; column <= lowColumns; ++column) {
            bool const marked = (row == ledgeRow - 2 || row == ledgeRow - 1) && (column == 1 || column == 2);
            std::uint32_t const word = finder->GetRealTile(0, (column + 0.5f) * tile, (row + 0.5f) * tile);
            EXPECT_EQ(PathFindingGrid::IsJumpable(word), marked) << "tile " << column << ", " << row;
        }

    float const fromZ = (ledgeRow - 1.5f) * tile, toZ = (ledgeRow + 0.5f) * tile, x = 2.5f * tile;
    auto farthestColumn = [&](int& nodes) {
        Path path;
        EXPECT_EQ(finder->ComputePath(x, fromZ, 0, x, toZ, 0, &path, false), PathFinding::k_reached);
        nodes = path.count;
        int farthest = -1;
        for (int i = 0; i < path.count; ++i)
            farthest = std::max(farthest, path.nodes[i]->column);
        return farthest;
    };
    int dropNodes = 0;
    EXPECT_LT(farthestColumn(dropNodes), lowColumns) << "the path left the ledge's columns";
    EXPECT_LE(dropNodes, 3) << "the path did not drop straight over the ledge";

    // Without the marks the way down is round by the steps.
    finder->SetZoneJumpable(0.0f, 0.0f, sample::kRoomSize, sample::kRoomSize, 0, false);
    int roundNodes = 0;
    EXPECT_GE(farthestColumn(roundNodes), lowColumns) << "without the zone the path still dropped";
    EXPECT_GT(roundNodes, dropNodes);
    GameObject::box3 marks;
    zone->GetBoundingVolume(marks);
    finder->SetZoneJumpable(marks.MinEdge.X, marks.MinEdge.Z, marks.MaxEdge.X, marks.MaxEdge.Z, 0, true);

    // The guard from the upper floor to the player below: its first leg heads down over the
    // ledge.
    auto* player = dynamic_cast<Character*>(world->GetPlayer());
    auto* guard = dynamic_cast<Character*>(world->GetGameObjectManager()->GetGameObjectByName(sample::kSoldierNames[0]));
    ASSERT_NE(player, nullptr);
    ASSERT_NE(guard, nullptr);
    player->SetPosition(vec3(x, -sample::kLedgeDrop, toZ));
    player->UpdateFloor(false);
    player->UpdateObstruction();
    guard->SetPosition(vec3(x, 0.0f, fromZ));
    guard->m_lastPosition = guard->GetPosition();
    guard->UpdateFloor(false);
    ASSERT_GE(guard->CurrentFloor(), 0);
    guard->SetTarget(player);
    ASSERT_TRUE(guard->RefreshObjectivePositionAndPathfinding(true));
    ASSERT_TRUE(guard->HasSteerPoint());
    EXPECT_LT(guard->GetSteerPoint().X, sample::kLowerFloorX1) << "the guard heads for the steps";
    EXPECT_GT(guard->GetSteerPoint().Z, fromZ) << "the guard does not head for the ledge";

    // Standing in the zone with the player below, the guard is told the zone is his; with the
    // player up on his floor, it is taken back.
    auto placeGuard = [&](float gx, float gz) {
        guard->SetPosition(vec3(gx, 0.0f, gz));
        guard->m_lastPosition = guard->GetPosition();
        guard->UpdateFloor(false);
        guard->SetTarget(player);
    };
    placeGuard(float(sample::kJumpDownZonePosition[0]), float(sample::kJumpDownZonePosition[1]));
    mGame->Frame();
    EXPECT_EQ(guard->GetUsedInteractionZone(), zone) << "the zone did not take the guard below the ledge's top";
    player->SetPosition(vec3(x, 0.0f, fromZ - 2.0f * tile));
    player->UpdateFloor(false);
    player->UpdateObstruction();
    placeGuard(float(sample::kJumpDownZonePosition[0]), float(sample::kJumpDownZonePosition[1]));
    mGame->Frame();
    EXPECT_EQ(guard->GetUsedInteractionZone(), nullptr) << "the zone kept the guard with the player on his floor";
}

} // namespace
} // namespace sampletest
