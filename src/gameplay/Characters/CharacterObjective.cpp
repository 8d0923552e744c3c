// Where a character is going: the objective, the arrival test, waypoint lists and the objects
// that block only this character's paths.
#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Scene/Rooms/SceneRoom.h"
#include "AI/PathFinding.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>

namespace {

// Height is left out, so a slope or a raised spot does not add to the distance.
float HorizontalDistance(GameObject::vec3 const& a, GameObject::vec3 const& b)
{
    float const dx = a.X - b.X, dz = a.Z - b.Z;
    return std::sqrt(dx * dx + dz * dz);
}

} // namespace

// Gives -1 when the last floor result is not a floor hit at a positive distance. Callers take a
// negative floor as having none.
int Character::FloorOf(GameObject const& object)
{
    using Result = PhysicalMap::CollisionResult;
    Result const& f = object.m_floor;
    return f.m_type == Result::k_floor && f.m_distance > 0.0f ? f.m_floor : -1;
}

void Character::SelectGoToPosition(vec3 const& pos)
{
    // A moved objective holds a while against new positions unless a target drives the walk.
    if (m_pathHoldTimer > 0 && !m_target)
        return;
    m_pathHoldTimer = -1;
    m_objectivePos = pos;
    // The floor is the character's own, not one looked up for the position.
    m_objectiveFloor = CurrentFloor();
    m_activeCommand = 0;
}

// Makes the present spot the objective, so later planning has nowhere to go. Only commands 0 and 1
// end here; others stay active.
void Character::StopGoTo()
{
    m_objectivePos = m_position;
    m_objectiveFloor = CurrentFloor();
    if (m_activeCommand == 0 || m_activeCommand == 1)
        m_activeCommand = -1;
}

bool Character::IsPositionInRange(vec3 const& pos, float range) const
{
    return HorizontalDistance(m_position, pos) <= range;
}

// Tests the whole way covered since the last position, so a fast character cannot step over a
// point. Going from 0 to 40 past a point at 20 with radius 15, both ends are 20 away, yet the way
// passes right through it.
bool Character::IsPositionInTrajectory(vec3 const& pos, float radius) const
{
    vec3 const swept = m_position - m_lastPosition;
    float const lengthSQ = swept.getLengthSQ();
    // After almost no movement there is no segment to project on, and the division below would be
    // by nearly zero.
    if (lengthSQ < 0.01f)
        return IsPositionInRange(pos, radius);
    float const t = (pos - m_lastPosition).dotProduct(swept) / lengthSQ;
    vec3 const closest = t <= 0.0f ? m_lastPosition : t >= 1.0f ? m_position : m_lastPosition + swept * t;
    return HorizontalDistance(closest, pos) <= radius;
}

bool Character::IsObjectiveReached() const
{
    // Command 1 never ends by arrival.
    if (m_activeCommand == 1)
        return false;
    if (IsObjectiveReachable() && m_pathLength == 0.0f && !m_hasSteerPoint)
        return true;
    float height = 0.0f;
    std::uint32_t tile = 0;
    bool const walkable =
        m_objectiveFloor >= 0 && m_context->ProbeGridFloor(m_objectivePos, height, tile) && (tile & 1u) != 0;
    // An objective off the walkable grid cannot be stepped on exactly, so being within 75 units on
    // both axes is enough.
    if (!walkable)
        return std::fabs(m_position.X - m_objectivePos.X) <= 75.0f && std::fabs(m_position.Z - m_objectivePos.Z) <= 75.0f;
    if (Character const* c = Cast(m_target)) {
        // Against an enemy, arrival means standing one unit inside the unarmed attack range,
        // measured without height.
        if (IsEnemyWith(*c))
            return IsPositionInRange(c->m_position, static_cast<float>(m_unarmedAttackRange - 1));
        if (m_reachability == 1)
            return IsPositionInTrajectory(c->m_position, 50.0f);
        return IsPositionInRange(c->m_position, static_cast<float>(m_followDistance));
    }
    return IsPositionInTrajectory(m_objectivePos, 15.0f);
}

void Character::SetWPReached()
{
    if (!m_target || m_target->m_type != kTypeObject)
        return;
    if (!m_targetList || m_targetCount <= 0) {
        SetTarget(nullptr);
        return;
    }
    // In a list of three, going on from index 2 gives 3: a wrapping list starts again at 0, any
    // other drops the target and keeps the index at the count.
    if (++m_targetIndex >= m_targetCount) {
        if (!m_targetListWraps) {
            m_targetIndex = m_targetCount;
            SetTarget(nullptr);
            return;
        }
        m_targetIndex = 0;
    }
    SetTarget(m_targetList[static_cast<std::size_t>(m_targetIndex)]);
}

bool Character::AddLocalObstructor(GameObject* object)
{
    if (!object)
        return false;
    for (int i = 0; i < m_numLocalObstructors; ++i) {
        GameObject*& slot = m_localObstructors[static_cast<std::size_t>(i)];
        // A gap left by a removal is filled before the list grows, and an object found in its slot
        // counts as added.
        if (!slot || slot == object) {
            slot = object;
            return true;
        }
    }
    if (m_numLocalObstructors >= kMaxLocalObstructors)
        return false;
    m_localObstructors[static_cast<std::size_t>(m_numLocalObstructors++)] = object;
    return true;
}

// A removal in the middle leaves a gap, and only empty slots at the end are cut off: taking B from
// A, B, C keeps a count of 3, and taking C afterwards brings it down to 1.
void Character::RemoveLocalObstructor(GameObject* object)
{
    for (int i = 0; i < m_numLocalObstructors; ++i)
        if (m_localObstructors[static_cast<std::size_t>(i)] == object) {
            m_localObstructors[static_cast<std::size_t>(i)] = nullptr;
            break;
        }
    while (m_numLocalObstructors > 0 && !m_localObstructors[static_cast<std::size_t>(m_numLocalObstructors - 1)])
        --m_numLocalObstructors;
}

void Character::SetLocalObstructors(bool on)
{
    for (int i = 0; i < m_numLocalObstructors; ++i)
        if (GameObject* o = m_localObstructors[static_cast<std::size_t>(i)]) {
            o->SetObstruct(on);
            o->UpdateObstruction();
        }
}

// Must be paired with UnApplyLocalObstructors. The character's own state is kept in one field, so
// a second call in between would overwrite it with the cleared state.
void Character::ApplyLocalObstructors()
{
    // A character never blocks its own path.
    m_obstructsNormally = (m_flags & OBSTRUCT) != 0;
    if (m_obstructsNormally) {
        SetObstruct(false);
        UpdateObstruction();
    }
    SetLocalObstructors(true);
}

void Character::UnApplyLocalObstructors()
{
    // A character that has died in the meantime does not become an obstacle again.
    if (m_obstructsNormally && IsAlive()) {
        SetObstruct(true);
        UpdateObstruction();
    }
    SetLocalObstructors(false);
}

int Character::ComputePathTo(float x, float z, int floor, Path* path, bool useTileCost)
{
    PathFinding* finder = m_world ? m_world->GetPathFinding() : nullptr;
    int const here = CurrentFloor();
    if (floor < 0 || here < 0 || !finder) {
        // The caller's path is emptied on failure, so no nodes from an earlier search remain in
        // it.
        if (path)
            *path = Path{};
        return PathFinding::k_noPath;
    }
    int const status = finder->ComputePath(m_position.X, m_position.Z, here, x, z, floor, path, useTileCost);
    if (path)
        finder->RoundPathCorners(m_position.X, m_position.Z, here, *path);
    return status;
}

bool Character::ChasesLostEnemy() const
{
    // The chase reaches as many rooms beyond the next one as the record allows.
    SceneRoom const* theirs = m_lostEnemy ? m_lostEnemy->m_room : nullptr;
    if (!m_room || !theirs)
        return false;
    // A depth of 0 keeps the chase to the same room; a depth of 1 asks for adjacency with 0 rooms
    // in between.
    return m_room == theirs || (m_roomChaseDepth > 0 && m_room->IsAdjacent(theirs, m_roomChaseDepth - 1));
}

void Character::RefreshObjectivePosition()
{
    // Without a target the objective stays as it was set, which GoTo relies on for a bare
    // position.
    if (!m_target)
        return;
    m_pathHoldTimer = -1;
    // Heading for anything other than the held cover zone gives the cover up.
    if (m_coverZone && m_coverZone != m_target)
        ReleaseCover();
    if (m_lostEnemy && m_target == m_lostEnemy && !ChasesLostEnemy()) {
        StopGoTo();
        m_lostEnemy = nullptr;
        SetTarget(nullptr);
        return;
    }
    int const type = m_target->m_movementType;
    // The target sets the movement type, except that type 1 leaves the current one in place and
    // type 3 is ignored while there is a shoot target.
    if (type != 1 && !(type == 3 && m_shootTarget))
        SetMovementType(type);
    if (CoverZone* zone = AsCoverZone(m_target)) {
        // A zone is gone to only while the character holds a spot in it.
        if (!m_coverZone) {
            StopGoTo();
            SetTarget(nullptr);
            return;
        }
        m_objectivePos = zone->GetBestCoverPosition(this);
    } else {
        m_objectivePos = m_target->m_position;
    }
    m_objectiveFloor = FloorOf(*m_target);
}

// Plans from the current objective and fills in the reachability, steer point, path length and
// yaw. The obstructors applied at the start are lifted at the end, so an early return in between
// would leave them in the world.
bool Character::RefreshPathFinding()
{
    m_pathTarget = m_target;
    ApplyLocalObstructors();
    PathFinding* finder = m_world ? m_world->GetPathFinding() : nullptr;
    int const here = CurrentFloor();
    // Command 1, a character already at its objective and one that is not human take the straight
    // line without asking the path finder.
    if (m_activeCommand == 1 || m_position == m_objectivePos || !IsHuman())
        m_reachability = PathFinding::k_reached;
    else if (!IsMain())
        m_reachability = finder && here >= 0 && finder->IsPathClear(m_position.X, m_position.Z, here, m_objectivePos.X,
                                                                     m_objectivePos.Z, m_objectiveFloor)
                             ? PathFinding::k_reached
                             : PathFinding::k_noPath;

    bool reachable = m_reachability != 0;
    if (reachable) {
        m_steerPoint = m_objectivePos;
        m_pathLength = HorizontalDistance(m_position, m_objectivePos);
        m_hasSteerPoint = true;
    } else {
        Character* chased = Cast(m_target);
        // A chased character's own body would block the goal of the path, so it stops obstructing
        // during the search.
        if (chased)
            chased->ApplyLocalObstructors();
        Path path;
        m_reachability = ComputePathTo(m_objectivePos.X, m_objectivePos.Z, m_objectiveFloor, &path, !IsAlly());
        if (chased)
            chased->UnApplyLocalObstructors();
        reachable = m_reachability != 0;
        if (path.count == 0) {
            m_hasSteerPoint = false;
            m_pathLength = 0.0f;
        } else if (m_reachability == 0) {
            // No way was found: the character takes its own spot as the objective and holds it for
            // 2000, so new positions do not start another search at once.
            m_pathHoldTimer = 2000;
            m_objectivePos = m_position;
        } else {
            if (m_reachability % 2 == 1) {
                // The path ends short of the goal: its end becomes the objective for a while.
                float x = 0.0f, z = 0.0f;
                finder->GetNodePosition(*path.nodes[path.count - 1], x, z);
                m_objectivePos.X = x, m_objectivePos.Z = z;
                m_pathHoldTimer = 2000;
            }
            // Steering at the farthest node in clear reach cuts out the nodes between. The path
            // length still covers the whole path.
            PathNode const* node = finder->FindFarthestClearNode(m_position.X, m_position.Z, here, path);
            m_hasSteerPoint = node != nullptr;
            if (node) {
                float x = 0.0f, z = 0.0f;
                finder->GetNodePosition(*node, x, z);
                // The node gives only X and Z, so the height is the character's own.
                m_steerPoint = vec3(x, m_position.Y, z);
            }
            m_pathLength = static_cast<float>(finder->GetPathLength(path));
        }
    }
    if (reachable && m_hasSteerPoint) {
        vec3 const d = m_steerPoint - m_position;
        if (d.X != 0.0f || d.Z != 0.0f)
            m_objectiveYaw = std::atan2(d.Z, d.X) - 1.5707963f;
        else
            m_objectiveYaw = m_rotation.Y;
    }
    UnApplyLocalObstructors();
    return IsObjectiveReachable();
}

bool Character::RefreshObjectivePositionAndPathfinding(bool force)
{
    // Without a steer point there is nothing to re-aim at: a character that never planned would
    // head for the origin.
    if (m_target == m_pathTarget || force || IsMain() || !m_hasSteerPoint ||
        IsPositionInTrajectory(m_steerPoint, 5.0f)) {
        // The objective has to be refreshed first, because the path is planned to it.
        RefreshObjectivePosition();
        return RefreshPathFinding();
    }
    vec3 const d = m_steerPoint - m_position;
    if (d.X != 0.0f || d.Z != 0.0f)
        m_objectiveYaw = std::atan2(d.Z, d.X) - 1.5707963f;
    return true;
}

// Only m_target is put back. The objective, steer point and path found for the object stay, so
// this is not a free query; GoTo uses them as its plan.
bool Character::TestReachability(GameObject* object)
{
    GameObject* const kept = m_target;
    m_target = object;
    RefreshObjectivePosition();
    bool const reachable = RefreshPathFinding();
    m_target = kept;
    return reachable;
}

bool Character::GoTo(vec3 const& pos, int floor, float speed)
{
    m_objectivePos = pos;
    // A negative floor stands for the one the character is on.
    m_objectiveFloor = floor < 0 ? CurrentFloor() : floor;
    SetTarget(nullptr);
    // With no target, the test plans straight to the position set above. If it fails, the command
    // and speed stay as they were, but the objective has already changed.
    if (!TestReachability(nullptr))
        return false;
    m_activeCommand = 0;
    m_moveSpeed = speed;
    return true;
}
