// Jump-downs and landings, warps, and the counters of the zones a character stands in.
#include "Characters/Character.h"
#include "Characters/Equipment/CharacterArms.h"
#include "Characters/Context/CharacterContext.h"

#include "World/World.h"

#include <cmath>

void Character::StartJumpDown(vec3 const& velocity)
{
    m_jumpStartFloorY = static_cast<int>(m_floorHeight);
    vec3 v = velocity;
    // The length, old vertical part included, is brought within 300 to 600 before Y is replaced by
    // 500. So (100, 0, 0) becomes (300, 500, 0), and a zero velocity goes straight up.
    float const len = std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
    if (len > 0.0f && len < 300.0f)
        v *= 300.0f / len;
    else if (len > 600.0f)
        v *= 600.0f / len;
    v.Y = 500.0f;
    m_jumpVelocity = v;
    m_landingKind = 0;
    if (CharacterArms* arms = CharacterArms::Of(m_fpArms))
        arms->StartJumpDownBounce();
    m_jumpingDown = true;
    m_snapToFloor = false;
}

// Returns true once the character is put on the floor. Unless forced, the floor must first lie
// more than a step below where the jump began.
bool Character::Land(int height, bool force)
{
    int const step = m_world ? m_world->GetStepHeight() : 0;
    if (!force && static_cast<int>(m_floorHeight) >= m_jumpStartFloorY - step)
        return false;
    float const y = m_position.Y;
    float const floor = static_cast<float>(height) + m_floorHeight;
    // Still above the floor, and the next frame's fall (twice this one's) would be too.
    if (y >= floor && y - 2.0f * static_cast<float>(static_cast<int>(static_cast<float>(m_jumpStartY) - y)) >= floor) {
        if (!force) {
            // Here m_jumpStartY keeps the previous call's height, which gives the fall per frame.
            // With the floor at 100, going from 130 to 125 predicts 115 and the fall goes on; from
            // 120 to 110 predicts 90 and it lands now.
            m_jumpStartY = static_cast<int>(y);
            return false;
        }
    }
    m_position.Y = floor;
    m_landingKind = -1;
    StopDeath();
    m_shouldJumpDown = m_jumpingDown = false;
    if (CharacterArms* arms = CharacterArms::Of(m_fpArms)) {
        arms->StopJumpDownBounce();
        m_context->PlaySound(647, false);
    }
    return true;
}

void Character::WarpToPos(vec3 const& position, vec3 const& rotation, int durationMs, bool flag, bool smoothOnly)
{
    vec3 const d = position - m_position;
    // Compared with 1500 squared, which saves a square root. Farther warps jump at once, taking
    // the weapon along, unless smoothOnly is set.
    if (d.X * d.X + d.Y * d.Y + d.Z * d.Z > 2250000.0f && !smoothOnly) {
        SetPosition(position);
        m_rotation = rotation;
        if (GameObject* weapon = GetCurrentWeapon()) {
            weapon->SetPosition(position);
            weapon->m_rotation = rotation;
        }
        if (CharacterArms* arms = CharacterArms::Of(m_fpArms))
            arms->ResetPitchAndSnap();
        // Here -1 means no warp is running, while 0 below starts one.
        m_warpElapsed = -1;
        return;
    }
    m_warpElapsed = 0;
    m_warpFromPosition = m_position;
    m_warpFromRotation = m_rotation;
    m_warpToPosition = position;
    // A gradual warp turns only about the vertical axis; the jump above copies the full rotation.
    m_warpToRotation = vec3(0.0f, rotation.Y, 0.0f);
    m_warpDuration = durationMs != 0 ? durationMs : 500;
    m_warpRotates = flag;
}

void Character::WarpToObject(GameObject* object, int durationMs, bool flag)
{
    if (object)
        WarpToPos(object->m_position, object->m_rotation, durationMs, flag, false);
}

void Character::EnterAntiJumpZone(bool railing)
{
    ++(railing ? m_antiJumpRailingZones : m_antiJumpZones);
}

void Character::ExitAntiJumpZone(bool railing)
{
    --(railing ? m_antiJumpRailingZones : m_antiJumpZones);
    // A surplus exit must not leave a negative count, or the next entry would bring it only to
    // zero.
    if (m_antiJumpZones < 0)
        m_antiJumpZones = 0;
    if (m_antiJumpRailingZones < 0)
        m_antiJumpRailingZones = 0;
}

void Character::EnterJammerZone()
{
    ++m_jammerZones;
    m_radarJammed = true;
}

void Character::ExitJammerZone()
{
    // Zones may overlap, so the radar clears only on leaving the last one.
    if (--m_jammerZones <= 0) {
        m_jammerZones = 0;
        m_radarJammed = false;
    }
}

void Character::SetInteractionZone(GameObject* zone)
{
    // Setting the same zone again keeps m_interactionDone, so a finished interaction is not
    // reopened.
    if (zone == m_interactionZone)
        return;
    // The target is dropped only if it was the old zone; any other target stays.
    if (m_target && m_target == m_interactionZone)
        m_target = nullptr;
    m_interactionZone = zone;
    m_interactionDone = false;
}
