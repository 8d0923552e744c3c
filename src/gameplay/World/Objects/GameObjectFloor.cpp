// How a level object finds and follows its floor, keeps the path-finding tiles under it
// obstructed, moves without leaving walkable tiles, and answers rays against itself. Floors come
// from the physical map's meshes when the scene layer has them and from the path-finding grids.
#include "World/Objects/GameObject.h"

#include "Scene/Manager/CustomSceneManager.h"

#include "AI/PathFinding.h"
#include "AI/PathFindingGrid.h"
#include "World/Zones/TriggerZone.h"
#include "World/WorldScene.h"
#include "World/World.h"

#include "lumora/scene/node/ISceneNode.h"
#include "vnf/base/Saturate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using CollisionResult = GameObject::CollisionResult;
using Grid = PathFindingGrid;

// Tiles that exist for floor tests: walkable ones and obstructed ones.
constexpr std::uint32_t k_tileExists = 0x1c1;
// Floor tests start this far above the position, so that a floor exactly level with the object
// still lies at a positive distance and counts as a hit.
constexpr float k_raise = 50.0f;
constexpr float k_obstructHeight = 170.0f;
constexpr float k_wallDistance = 25.0f;
constexpr float k_maxStepDrop = 150.0f;

// A distance of zero or less is a miss. The functions here rely on that when they return a result
// whose distance was never filled in.
bool IsHit(CollisionResult const& r)
{
    return r.m_distance > 0.0f;
}

int Trunc(float v)
{
    return vnf::SaturateCast<int>(v);
}

} // namespace

CollisionResult GameObject::CollideGridFloor(vec3 const& p, std::uint32_t& tileOut, int floor) const
{
    return CollideGridFloor(m_world, p, tileOut, floor);
}

// With a negative floor, finds the highest existing tile at or below the point: from height 250
// over tiles at 0, 200 and 400 it returns 200 at distance 50. A given floor is tested alone, and a
// tile above the point then comes back with a negative distance, which IsHit rejects. tileOut is
// written only when a tile is found, so callers set it to 0 first.
CollisionResult GameObject::CollideGridFloor(World const* world, vec3 const& p, std::uint32_t& tileOut, int floor)
{
    CollisionResult result;
    result.m_position = p;
    PathFinding* finder = world ? world->GetPathFinding() : nullptr;
    if (finder == nullptr)
        return result;
    int const first = floor < 0 ? 0 : floor;
    // A floor number past the last grid leaves last below first, so the loop does not run and the
    // result is a miss.
    int const last = floor < 0 ? finder->GetGridCount() - 1 : std::min(floor, finder->GetGridCount() - 1);
    bool found = false;
    float best = 0.0f;
    for (int f = first; f <= last; ++f) {
        float y = 0.0f;
        std::uint32_t const tile = finder->GetTileAndY(f, p.X, p.Z, y);
        if ((tile & k_tileExists) == 0)
            continue;
        if (floor < 0 && y > p.Y)
            continue;
        // Strictly higher only, so of two grids at the same height the one with the lower number
        // is kept.
        if (found && !(y > best))
            continue;
        found = true;
        best = y;
        tileOut = tile;
        result.m_position = vec3(p.X, y, p.Z);
        result.m_type = CollisionResult::k_floor;
        result.m_floor = f;
        result.m_distance = p.Y - y;
    }
    return result;
}

// Tries the sources in order of trust: the previous floor tested again, the map's meshes, the
// path-finding grids, and last the previous floor unchanged. An object therefore keeps its floor
// across small gaps instead of losing it, provided the caller passes what it had before.
CollisionResult GameObject::CollideSafeFloor(vec3 const& p, CollisionResult const* previous, int floor,
                                             bool offsetGridEdge) const
{
    PhysicalMap const* map = m_world ? m_world->GetFloorMap() : nullptr;
    PhysicalMap::TileGrid* tiles = offsetGridEdge && m_world ? m_world->GetPathFinding() : nullptr;
    float const stepLimit = m_world ? static_cast<float>(m_world->GetStepHeight()) : 0.0f;
    bool const previousValid = previous != nullptr && IsHit(*previous);
    if (map != nullptr && previousValid) {
        CollisionResult const retest = map->RetestFloor(p, *previous);
        bool accepted = false;
        if (IsHit(retest)) {
            // With any floor allowed, the retest must stay within one step of the previous height;
            // with a given floor, only a hit on that very floor will do, whatever its height.
            if (floor == -1)
                accepted = std::fabs(retest.m_position.Y - previous->m_position.Y) < stepLimit;
            else
                accepted = retest.m_type == CollisionResult::k_floor && retest.m_floor == floor;
        }
        if (accepted)
            return retest;
    }
    CollisionResult hit;
    if (map != nullptr)
        hit = map->CollideFloor(p, floor, tiles);
    std::uint32_t tile = 0;
    if (!IsHit(hit)) {
        CollisionResult const grid = CollideGridFloor(p, tile, floor);
        if (IsHit(grid))
            return grid;
        // Neither meshes nor grids have ground here, so the old floor is kept as it was, its
        // position included.
        if (previousValid)
            return *previous;
        CollisionResult miss;
        miss.m_position = p;
        return miss;
    }
    // Only a drop is checked, not a rise. With a step height of 40, going from 200 to 100 is too
    // far: the grids may still supply a tile on the previous floor's number, and otherwise the
    // previous floor stands.
    if (floor == -1 && previousValid && previous->m_position.Y - hit.m_position.Y > stepLimit) {
        CollisionResult const grid = CollideGridFloor(p, tile, -1);
        if (IsHit(grid) && grid.m_type == CollisionResult::k_floor && grid.m_floor == previous->m_floor)
            return grid;
        return *previous;
    }
    return hit;
}

// Finds the first floor of a freshly placed object, with no earlier result to lean on. UpdateFloor
// later passes the m_floor set here as its previous floor when following.
void GameObject::InitFloor()
{
    m_floorTestedFrom = m_position;
    vec3 const point = m_position + vec3(0.0f, k_raise, 0.0f);
    PhysicalMap const* map = m_world ? m_world->GetFloorMap() : nullptr;
    if (map == nullptr || map->GetNumFloors() == 0) {
        // No floor meshes: the grids' tiles under the point are the floor, as the safe floor
        // would find after its meshes missed, without asking the meshes.
        std::uint32_t tile = 0;
        m_floor = CollideGridFloor(point, tile, -1);
        if (IsHit(m_floor))
            return;
        // A tile at the point's own height is no hit; a map without floors has no highest floor
        // either: its miss is the empty result.
        m_floor = CollisionResult();
        if (map == nullptr)
            m_floor.m_position = point;
        return;
    }
    m_floor = CollideSafeFloor(point, nullptr, -1, false);
    // Reached only when the map has floor meshes but neither they nor the grids gave a hit under
    // the point.
    if (!IsHit(m_floor))
        m_floor = map->CollideHighestFloor(point);
}

// With follow, the last floor is passed along and limits how far the object may drop at once.
// Without it the search starts afresh, so a floor far below is accepted, and objects that do not
// snap are tested too.
void GameObject::UpdateFloor(bool follow)
{
    if (follow && (m_flags & SNAP_TO_FLOOR) == 0)
        return;
    vec3 const point = m_position + vec3(0.0f, k_raise, 0.0f);
    // Remote copies carry no floor of their own here: they test every floor.
    if (follow) {
        CollisionResult const previous = m_floor;
        m_floor = CollideSafeFloor(point, &previous, -1, (m_flags & REMOTE_PLAYER) == 0);
    } else {
        m_floor = CollideSafeFloor(point, nullptr, -1, true);
    }
}

// Changes the height only, from the floor already stored; it does not search for one, so the floor
// must be up to date first. Force overrides both the missing flag and a followed object, but not a
// missing floor.
bool GameObject::SnapOnFloor(bool force)
{
    if (!force && ((m_flags & SNAP_TO_FLOOR) == 0 || m_followObject != nullptr))
        return false;
    if (!IsHit(m_floor))
        return false;
    // A model stands at its motion node's height; without one the main character stands at
    // its eye offset.
    float const offset = m_3dObject ? m_3dObject->GetMotionNodePosition().Y : IsMainCharacter() ? 94.2f : 0.0f;
    m_position.Y = m_floor.m_position.Y + offset;
    return true;
}

// Shortens a move along one axis so that it ends 2 units short of the tile it would enter, and
// returns the new offset, not a coordinate. With tiles of 100, going from 130 by +100 would end at
// 230; it is stopped at 198, so 68 is returned. Going from 130 by -110 is stopped at 102, which
// gives -28.
float GameObject::TileEdge(int tileSize, float c, float d)
{
    float const t = static_cast<float>(std::max(tileSize, 1));
    int const ti = std::max(tileSize, 1);
    float const e = c + d;
    float end = e;
    if (d >= 0.0f) {
        // Truncation rounds toward zero, so below zero one tile more is taken off: an end at -130
        // + 100 = -30 becomes -102, just before the tile that starts at -100.
        if (e < 0.0f)
            end = t * static_cast<float>(Trunc(e / t - 1.0f)) - 2.0f;
        else if (std::fmod(e + 2.0f, t) != 0.0f)
            end = t * static_cast<float>(Trunc(e / t)) - 2.0f;
    } else {
        if (e >= 0.0f)
            end = t * static_cast<float>(Trunc(e / t + 1.0f)) + 2.0f;
        else if (Trunc(e) % ti != 2 - ti)
            end = t * static_cast<float>(Trunc(e / t)) + 2.0f;
    }
    return end - c;
}

float GameObject::GetTileEdge(float coordinate, float delta) const
{
    PathFinding* finder = m_world ? m_world->GetPathFinding() : nullptr;
    return TileEdge(finder ? finder->GetTileSize() : 100, coordinate, delta);
}

// Returns the push that keeps a position 25 units from a tile edge with no usable ground beyond
// it. X and Z are handled separately, and only on an axis that moved and whose coordinate is above
// zero.
GameObject::vec3 GameObject::GetSafeWallDist(vec3 const& newPosition, vec3 const& oldPosition) const
{
    vec3 correction(0.0f, 0.0f, 0.0f);
    PathFinding* finder = m_world ? m_world->GetPathFinding() : nullptr;
    if (finder == nullptr)
        return correction;
    float const t = static_cast<float>(finder->GetTileSize());
    // Whether the ground a little further along the axis is missing, unwalkable or far below.
    auto blocked = [&](vec3 probe) {
        std::uint32_t tile = 0;
        CollisionResult const grid = CollideGridFloor(probe, tile, -1);
        return !IsHit(grid) || !Grid::IsWalkable(tile) || grid.m_distance > 300.0f;
    };
    for (int axis = 0; axis < 2; ++axis) {
        float const now = axis == 0 ? newPosition.X : newPosition.Z;
        float const before = axis == 0 ? oldPosition.X : oldPosition.Z;
        if (now == before || !(now > 0.0f))
            continue;
        float f = std::fmod(now, t);
        if (f < 0.0f)
            f += t;
        float const direction = now > before ? 1.0f : -1.0f;
        if (direction > 0.0f && !(f > t - k_wallDistance))
            continue;
        if (direction < 0.0f && !(f < k_wallDistance))
            continue;
        // The probe goes one unit past the margin, so from anywhere inside the margin it lands in
        // the neighbouring tile. It starts 100 up, so the limit of 300 in the test means ground
        // more than 200 below the position.
        vec3 probe = newPosition + vec3(0.0f, 100.0f, 0.0f);
        (axis == 0 ? probe.X : probe.Z) += direction * (k_wallDistance + 1.0f);
        if (!blocked(probe))
            continue;
        // With tiles of 100, moving up to 190 leaves 10 units to the edge, so the fix is -15 and
        // the position returns to 175.
        float const fix = direction > 0.0f ? -(k_wallDistance - (t - f)) : k_wallDistance - f;
        (axis == 0 ? correction.X : correction.Z) = fix;
    }
    return correction;
}

void GameObject::GetBoundingVolume(box3& box) const
{
    // A drawn model gives its own box; the main character's is its local box's size centred on
    // its place. Anything else, and the stand-in 3D objects, which carry no box: the local box
    // placed at the position.
    bool const modelBounds = m_3dObject && m_useModelBounds && !(m_status & MODEL_RELEASED) && (m_status & RENDERED);
    if (modelBounds && IsMainCharacter()) {
        vec3 const half = (m_localBox.MaxEdge - m_localBox.MinEdge) * 0.5f;
        box = box3(m_position - half, m_position + half);
        return;
    }
    if (modelBounds && m_3dObject->GetWorldBox(box))
        return;
    box = box3(m_position + m_localBox.MinEdge, m_position + m_localBox.MaxEdge);
}

void GameObject::GetObstructBox(box3& box) const
{
    GetBoundingVolume(box);
}

// Keeps the grid's obstructed tiles in step with the object: the old zone is released before the
// new one is marked. An object whose flag was cleared must still come through here once, or its
// tiles would stay obstructed.
void GameObject::UpdateObstruction()
{
    if (!m_obstructing && (m_flags & OBSTRUCT) == 0)
        return;
    PathFinding* finder = m_world ? m_world->GetPathFinding() : nullptr;
    box3 box;
    GetObstructBox(box);
    // An object whose box starts more than 170 above its floor does not block the way: over a
    // floor at 0, a bottom at 170 still obstructs and one at 180 does not.
    bool const wanted = (m_flags & OBSTRUCT) != 0 && !(box.MinEdge.Y > m_floor.m_position.Y + k_obstructHeight);
    if (m_obstructing) {
        vec3 const dMin = box.MinEdge - m_obstructBox.MinEdge;
        vec3 const dMax = box.MaxEdge - m_obstructBox.MaxEdge;
        // Squared movement of both corners, measured from the box last marked, so slow drift adds
        // up. A shift of 0.2 along one axis gives 0.08 and is ignored; 0.3 gives 0.18 and marks
        // the zone again.
        float const moved = dMin.X * dMin.X + dMin.Y * dMin.Y + dMin.Z * dMin.Z + dMax.X * dMax.X + dMax.Y * dMax.Y + dMax.Z * dMax.Z;
        if (wanted && moved <= 0.1f)
            return;
        // Released with the stored box and floor, not the present ones, so that the call covers
        // the same zone that was marked.
        if (m_obstructFloor != -1 && finder != nullptr)
            finder->SetZoneObstructed(m_obstructBox.MinEdge.X, m_obstructBox.MinEdge.Z, m_obstructBox.MaxEdge.X,
                                      m_obstructBox.MaxEdge.Z, m_obstructFloor, false);
        m_obstructing = false;
    }
    if (!wanted)
        return;
    int const floor = m_floor.m_type == CollisionResult::k_floor && IsHit(m_floor) ? m_floor.m_floor : -1;
    if (floor != -1 && finder != nullptr)
        finder->SetZoneObstructed(box.MinEdge.X, box.MinEdge.Z, box.MaxEdge.X, box.MaxEdge.Z, floor, true);
    // Set even when no floor was known and no tile was marked; the stored -1 then tells the next
    // release that there is nothing to clear.
    m_obstructing = true;
    m_obstructBox = box;
    m_obstructFloor = floor;
}

// Tests the segment from the start to start + direction against the bounding box, by narrowing the
// range of fractions that lies between the box's planes on each axis. The direction's length
// matters: a box beyond its end is a miss.
CollisionResult GameObject::CollideSelf(vec3 const& from, vec3 const& direction) const
{
    CollisionResult result;
    box3 box;
    GetBoundingVolume(box);
    float enter = 0.0f;
    float leave = 1.0f;
    float const start[3] = {from.X, from.Y, from.Z};
    float const step[3] = {direction.X, direction.Y, direction.Z};
    float const lo[3] = {box.MinEdge.X, box.MinEdge.Y, box.MinEdge.Z};
    float const hi[3] = {box.MaxEdge.X, box.MaxEdge.Y, box.MaxEdge.Z};
    for (int axis = 0; axis < 3; ++axis) {
        // A segment parallel to these planes would divide by zero; it misses if it starts outside
        // them, and otherwise this axis sets no limit.
        if (step[axis] == 0.0f) {
            if (start[axis] < lo[axis] || start[axis] > hi[axis])
                return result;
            continue;
        }
        float t0 = (lo[axis] - start[axis]) / step[axis];
        float t1 = (hi[axis] - start[axis]) / step[axis];
        // Moving backwards meets the far plane first: from 100 by -100 against a box from 40 to 60
        // gives 0.6 and 0.4, which must be swapped.
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave)
            return result;
    }
    // The hit reports the object's own position and the distance to it, not the point where the
    // box was entered. The triangle is a single point and so has no normal; CanSpawnOnFloor turns
    // such a hit down.
    result.m_position = m_position;
    result.m_distance = (m_position - from).getLength();
    result.m_type = CollisionResult::k_object;
    result.m_owner = const_cast<GameObject*>(this);
    result.m_triangle = lumora::core::triangle3df(m_position, m_position, m_position);
    return result;
}

// Moves by the whole delta or not at all: false means the position is unchanged, and ApplyMotion
// then tries shorter moves.
bool GameObject::MoveFromAnimationMotion(vec3 const& delta, int)
{
    if (delta.X == 0.0f && delta.Y == 0.0f && delta.Z == 0.0f)
        return true;
    // Human characters keep to walkable tiles, unless a cutscene or their flags let them go;
    // everything else moves freely.
    if (!IsHuman() || IsInCutscene() || MovesFreeOfGrid() || m_world == nullptr || m_world->GetPathFinding() == nullptr) {
        m_position += delta;
        return true;
    }
    vec3 const next = m_position + delta;
    bool leftZone = false;
    if (m_followObject != nullptr) {
        auto* zone = dynamic_cast<TriggerZone*>(m_followObject);
        if (zone == nullptr) {
            m_position = next;
            return true;
        }
        box3 const& first = zone->GetBox(0);
        // The main character is held to the sides of the zone's first box, height ignored; other
        // characters use the zone's own test.
        bool const inside = IsMainCharacter()
                                ? first.MinEdge.X < next.X && next.X < first.MaxEdge.X && first.MinEdge.Z < next.Z && next.Z < first.MaxEdge.Z
                                : zone->TestInZone(next);
        if (inside) {
            m_position = next;
            return true;
        }
        // Outside the zone: held while the zone still plays its animation, else the ground decides.
        LevelSceneObject const* model = zone->Get3DObject();
        if (model != nullptr && !model->IsAnimFinished())
            return false;
        leftZone = true;
    }
    std::uint32_t nextTile = 0;
    std::uint32_t hereTile = 0;
    // Its own obstruction would make every tile it stands on unwalkable to it.
    ApplyLocalObstructors();
    CollisionResult const ahead = CollideGridFloor(next + vec3(0.0f, k_raise, 0.0f), nextTile, -1);
    CollisionResult const here = CollideGridFloor(m_position + vec3(0.0f, k_raise, 0.0f), hereTile, -1);
    UnApplyLocalObstructors();
    if (!IsHit(ahead))
        return false;
    // Stepping onto an unwalkable tile is refused only from a walkable one, so a character already
    // standing on bad ground can still get off it.
    if (!Grid::IsWalkable(nextTile) && IsHit(here) && Grid::IsWalkable(hereTile))
        return false;
    // The limit holds upwards as well as down: from a floor at 0, ground at 160 and at -160 are
    // both refused.
    if (IsHit(here) && std::fabs(ahead.m_position.Y - here.m_position.Y) > k_maxStepDrop)
        return false;
    if (HeldAtCoverFront())
        return false;
    m_position = next;
    // The floor stored while following the zone may be far from the ground now reached, so it is
    // searched for without the previous one.
    if (leftZone)
        UpdateFloor(false);
    return true;
}

// Tries the full motion first, then lets the object slide along the obstacle by shortening the
// motion to a tile edge on X, on Z, or on both. The blocked flag is set whenever the full motion
// was refused, even if a slide succeeded.
void GameObject::ApplyMotion(vec3 const& motion, int dt)
{
    if (motion.X == 0.0f && motion.Y == 0.0f && motion.Z == 0.0f)
        return;
    if (MoveFromAnimationMotion(motion, dt)) {
        m_blockedByWall = false;
        return;
    }
    PathFinding* finder = m_world ? m_world->GetPathFinding() : nullptr;
    float const t = static_cast<float>(finder ? finder->GetTileSize() : 100);
    // The signs are compared too, because -10 and 10 both truncate to tile 0 though they lie on
    // either side of a tile line.
    auto sameTile = [t](float a, float b) { return Trunc(a / t) == Trunc(b / t) && (a < 0.0f) == (b < 0.0f); };
    vec3 slide = motion;
    if (sameTile(m_position.X, m_position.X + motion.X)) {
        // If neither axis leaves its tile, there is no edge to slide to and the object stays where
        // it is.
        if (!sameTile(m_position.Z, m_position.Z + motion.Z)) {
            slide.Z = GetTileEdge(m_position.Z, motion.Z);
            MoveFromAnimationMotion(slide, dt);
        }
    } else {
        slide.X = GetTileEdge(m_position.X, motion.X);
        if (!MoveFromAnimationMotion(slide, dt)) {
            slide = motion;
            slide.Z = GetTileEdge(m_position.Z, motion.Z);
            if (!MoveFromAnimationMotion(slide, dt)) {
                slide.X = GetTileEdge(m_position.X, motion.X);
                MoveFromAnimationMotion(slide, dt);
            }
        }
    }
    m_blockedByWall = true;
    // The player walking onto a ledge with ground below it ahead jumps down.
    if (IsMainCharacter() && dt > 0) {
        std::uint32_t tile = 0;
        ApplyLocalObstructors();
        bool const floorAhead = IsHit(CollideGridFloor(m_position + motion + vec3(0.0f, k_raise, 0.0f), tile, -1));
        // The ledge test too: the player's own obstruction would make the tiles at its feet
        // unwalkable and as high as the grid's base, so no drop would ever be found.
        bool const jump = floorAhead && CanJumpDown();
        UnApplyLocalObstructors();
        if (jump) {
            // The step is turned into a speed per 1000 units of dt: 5 in a dt of 20 becomes 250.
            // The refused motion is then added in full, which takes the player over the edge.
            StartJumpDown(motion * (1000.0f / static_cast<float>(dt)));
            m_position += motion;
        }
    }
}

bool GameObject::GetRootMotion(int dt, vec3& motion)
{
    (void)dt;
    // A remote copy is placed by its master; a character on a turret stays on it.
    if (((m_flags & (NETWORK_OBJECT | REMOTE_PLAYER)) && m_metatype != 12) || IsUsingTurret())
        return false;
    if (!m_3dObject)
        return false;
    // The model's motion is in its own frame, so it is scaled and then turned by the object's yaw.
    // On a false return the caller's vector is left untouched.
    motion = TurnedByYaw(m_3dObject->GetMotionDeltaPosition() * m_motionScale, m_rotation.Y);
    return true;
}

// A quarter turn takes +x to +z and +z to -x; the height is passed through.
GameObject::vec3 GameObject::TurnedByYaw(vec3 const& v, float yaw)
{
    float const c = std::cos(yaw), s = std::sin(yaw);
    return vec3(v.X * c - v.Z * s, v.Y, v.X * s + v.Z * c);
}

void GameObject::MoveFromAnimationMotion(int dt)
{
    vec3 motion;
    if (!GetRootMotion(dt, motion))
        return;
    vec3 const before = m_position;
    ApplyMotion(motion, dt);
    // In a match the player keeps off the walls of the grid it stands on.
    if (IsMainCharacter() && m_world && m_world->IsMultiplayer() && m_floor.m_type == CollisionResult::k_floor)
        m_position += GetSafeWallDist(m_position, before);
    if (m_3dObject)
        m_rotation.Y += m_3dObject->GetMotionDeltaHeading();
}

// Checks that there is surface all round the hit, not just at it. Four rays start 50 off the
// surface along its normal and end 40 to each side and 2 behind it, so that they cross a flat
// surface instead of just touching it. One miss is enough to refuse.
bool GameObject::CanSpawnOnFloor(CollisionResult const& hit)
{
    if (m_world == nullptr)
        return false;
    lumora::core::triangle3df const& t = hit.m_triangle;
    vec3 n = (t.pointB - t.pointA).crossProduct(t.pointC - t.pointA);
    if (n.getLengthSQ() == 0.0f)
        return false;
    n.normalize();
    vec3 u = n.crossProduct(vec3(1.0f, 0.0f, 0.0f));
    // A normal along the x axis gives a zero product with it, so the y axis is used to find a
    // direction within the surface.
    if (u.getLengthSQ() == 0.0f)
        u = n.crossProduct(vec3(0.0f, 1.0f, 0.0f));
    u.normalize();
    vec3 v = n.crossProduct(u);
    v.normalize();
    vec3 const from = hit.m_position + n * 50.0f;
    for (vec3 const& side : {u * 40.0f, u * -40.0f, v * 40.0f, v * -40.0f}) {
        vec3 const to = hit.m_position + side - n * 2.0f;
        if (!IsHit(m_world->CollideRay(this, from, to - from, nullptr, nullptr, true)))
            return false;
    }
    return true;
}

GameObject::ScreenRect GameObject::CalculateScreenBoundingBox() const
{
    ScreenRect rect;
    CustomSceneManager* scene = m_world ? m_world->GetRoomScene() : nullptr;
    if (scene == nullptr)
        return rect;
    box3 box;
    GetBoundingVolume(box);
    int projected = 0;
    for (int i = 0; i < 8; ++i) {
        // The three bits of i choose minimum or maximum per axis, so 5 is maximum X, minimum Y,
        // maximum Z.
        vec3 const corner((i & 1) ? box.MaxEdge.X : box.MinEdge.X, (i & 2) ? box.MaxEdge.Y : box.MinEdge.Y,
                          (i & 4) ? box.MaxEdge.Z : box.MinEdge.Z);
        lumora::core::vector2d<int> p;
        // Corners that cannot be projected are left out, so the rectangle covers only those that
        // could.
        if (!scene->GetScreenPosition(corner, p, false))
            continue;
        float const x = static_cast<float>(p.X);
        float const y = static_cast<float>(p.Y);
        if (projected == 0) {
            rect.minX = rect.maxX = x;
            rect.minY = rect.maxY = y;
        } else {
            rect.minX = std::min(rect.minX, x);
            rect.maxX = std::max(rect.maxX, x);
            rect.minY = std::min(rect.minY, y);
            rect.maxY = std::max(rect.maxY, y);
        }
        ++projected;
    }
    // A single point spans no area, so a fresh rectangle without the valid mark is returned.
    if (projected < 2)
        return ScreenRect{};
    rect.valid = true;
    return rect;
}


// Picks a way to dodge: along the last hit if the tile there can be walked, else along a turned
// direction, or along the facing if there was no hit. The answer is level and in the object's own
// frame, not the world's.
GameObject::vec3 GameObject::GetEvadeDirection()
{
    // Switched on for the tile tests only. There must be no return before the matching call that
    // switches them off.
    SetEvadeObstructors(true);
    vec3 d;
    if (GetLastHitDirection(d)) {
        PathFinding* finder = m_world ? m_world->GetPathFinding() : nullptr;
        d.normalize();
        // One tile long, so that the test looks at the ground about a tile away.
        d *= static_cast<float>(finder ? finder->GetTileSize() : 100);
        auto walkable = [&](vec3 const& step) {
            std::uint32_t tile = 0;
            CollisionResult const grid = CollideGridFloor(m_position + step, tile, -1);
            return IsHit(grid) && Grid::IsWalkable(tile) && std::fabs(grid.m_position.Y - m_position.Y) <= 150.0f;
        };
        if (!walkable(d)) {
            // A random quarter turn first, then a further quarter turn per try (a half turn where
            // the next would come round to the start).
            auto turn = [](vec3 const& v, int quarters) {
                float const a = static_cast<float>(quarters) * 1.57079632679f;
                float const c = std::cos(a), s = std::sin(a);
                return vec3(v.X * c - v.Z * s, v.Y, v.Z * c + v.X * s);
            };
            int quarters = std::rand() % 4;
            vec3 chosen = d;
            for (int i = 0; i < 4; ++i) {
                vec3 const tried = turn(d, quarters);
                if (walkable(tried)) {
                    chosen = tried;
                    break;
                }
                // Multiples of four are skipped because the unturned direction has already failed.
                // A start at 2 tries 2, 3, 5 and 6 quarters, so each other direction is covered;
                // if all fail, the unturned one is kept.
                quarters += (quarters + 1) % 4 == 0 ? 2 : 1;
            }
            d = chosen;
        }
    } else {
        d = GetDirection();
    }
    SetEvadeObstructors(false);
    d.Y = 0.0f;
    d.normalize();
    float const h = -m_rotation.Y;
    float const c = std::cos(h), s = std::sin(h);
    // Turning by minus the yaw gives the object's frame, and X is then mirrored: at yaw 0 a world
    // direction of (1, 0, 0) comes out as (-1, 0, 0), while (0, 0, 1) stays the same.
    return vec3(-(d.X * c - d.Z * s), 0.0f, d.Z * c + d.X * s);
}
