// Where a character is going: the objective, the arrival test, waypoint lists and the objects
// that block only this character's paths.
#include "Characters/Character.h"
#include "Characters/CharacterContext.h"

#include <algorithm>
#include <cmath>

namespace {

float HorizontalDistance(GameObject::vec3 const& a, GameObject::vec3 const& b)
{
    float const dx = a.X - b.X, dz = a.Z - b.Z;
    return std::sqrt(dx * dx + dz * dz);
}

} // namespace

int Character::CurrentFloor() const
{
    using Result = PhysicalMap::CollisionResult;
    return m_floor.m_type == Result::k_floor && m_floor.m_distance > 0.0f ? m_floor.m_floor : -1;
}

void Character::SelectGoToPosition(vec3 const& pos)
{
    // A moved objective holds a while against new positions unless a target drives the walk.
    if (m_pathHoldTimer > 0 && !m_target)
        return;
    m_pathHoldTimer = -1;
    m_objectivePos = pos;
    m_objectiveFloor = CurrentFloor();
    m_activeCommand = 0;
}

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

bool Character::IsPositionInTrajectory(vec3 const& pos, float radius) const
{
    vec3 const swept = m_position - m_lastPosition;
    float const lengthSQ = swept.getLengthSQ();
    if (lengthSQ < 0.01f)
        return IsPositionInRange(pos, radius);
    float const t = (pos - m_lastPosition).dotProduct(swept) / lengthSQ;
    vec3 const closest = t <= 0.0f ? m_lastPosition : t >= 1.0f ? m_position : m_lastPosition + swept * t;
    return HorizontalDistance(closest, pos) <= radius;
}

bool Character::IsObjectiveReached() const
{
    if (m_activeCommand == 1)
        return false;
    if (IsObjectiveReachable() && m_pathLength == 0.0f && !m_hasSteerPoint)
        return true;
    float height = 0.0f;
    std::uint32_t tile = 0;
    bool const walkable =
        m_objectiveFloor >= 0 && m_context->ProbeGridFloor(m_objectivePos, height, tile) && (tile & 1u) != 0;
    if (!walkable)
        return std::fabs(m_position.X - m_objectivePos.X) <= 75.0f && std::fabs(m_position.Z - m_objectivePos.Z) <= 75.0f;
    if (Character const* c = Cast(m_target)) {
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
    if (m_obstructsNormally && IsAlive()) {
        SetObstruct(true);
        UpdateObstruction();
    }
    SetLocalObstructors(false);
}
