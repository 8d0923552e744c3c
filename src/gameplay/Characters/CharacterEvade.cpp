#include "Characters/Character.h"

bool Character::GetLastHitDirection(vec3& direction) const
{
    if (!m_lastAttacker)
        return false;
    direction = m_position - m_lastAttacker->m_position;
    direction.Y = 0.0f;
    // An attacker standing on the character gives no way to go.
    return direction.getLengthSQ() > 0.0f;
}

void Character::SetEvadeObstructors(bool on)
{
    if (on)
        ApplyLocalObstructors();
    else
        UnApplyLocalObstructors();
}
