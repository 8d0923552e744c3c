// A character taking over a mounted turret: the turret weapon replaces its hand weapon while it
// uses the turret. The player looks through the turret's sight and goes back to the middle of the
// floor cell he came from; soldiers stand behind the gun.
#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Characters/Equipment/CharacterTurretWeapon.h"
#include "Core/MathConstants.h"

#include "Core/AngleFunctions.h"

#include <vnf/base/Saturate.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint32_t kFreeToGrab = 1u << 24;
// Squared, so the reach is 300 units.
constexpr float kGrabRangeSq = 90000.0f;
constexpr float kGunnerDistance = 105.0f;
// 11.25 degrees either way.
constexpr float kAlignedWithin = kPi / 16.0f;

// Brings an angle into -pi..pi by whole turns: 3pi/2 becomes -pi/2.
float WrapAngle(float a)
{
    while (a > kPi)
        a -= 2.0f * kPi;
    while (a < -kPi)
        a += 2.0f * kPi;
    return a;
}

// Gives null both for a null pointer and for a weapon of another type, so callers need a single
// test.
CharacterTurretWeapon* TurretWeaponOf(GameObject* weapon)
{
    return dynamic_cast<CharacterTurretWeapon*>(weapon);
}

} // namespace

// The division cuts toward zero, so the half cell is added away from zero: 1234 gives 1200 and
// then 1250, -1234 gives -1200 and then -1250.
float Character::TurretExitCoordinate(float v)
{
    int const cell = vnf::SaturateCast<int>(v) / 100 * 100;
    return static_cast<float>(cell > 0 ? cell + 50 : cell - 50);
}

bool Character::CanGrabTurret() const
{
    if (!m_nearTurret || IsInIronSight())
        return false;
    // A character that does not snap to the floor skips both the free flag and the distance test.
    if (!(m_flags & SNAP_TO_FLOOR))
        return true;
    vec3 const d = m_nearTurret->GetPosition() - m_position;
    return (m_nearTurret->m_flags & kFreeToGrab) != 0 && d.getLengthSQ() < kGrabRangeSq;
}

// Refused while another action runs, unless it is a generic one. On success the turret has its
// user and is no longer free before anything is moved.
bool Character::StartAction_GrabTurret(GameObject* turret)
{
    if (!turret || IsInIronSight() || (IsPerformingAction() && !IsPerformingAction_Generic()))
        return false;
    m_turret = turret;
    turret->SetUser(this);
    turret->m_flags &= ~kFreeToGrab;

    if (m_turretWeapon) {
        m_turretWeapon->SetPosition(turret->GetPosition());
        m_turretWeapon->SetRotation(turret->GetRotation());
        // Another turret starts cold; the one just left keeps its heat.
        if (turret != m_lastTurret) {
            if (CharacterTurretWeapon* gun = TurretWeaponOf(m_turretWeapon))
                gun->SetHeat(0.0f);
            // Forgetting the old turret also ends its cooling in CoolLastTurret, as the one gun
            // weapon now stands for the new turret.
            m_lastTurret = nullptr;
        }
        m_turretWeapon->Synchronize3dObject();
    }

    if (IsMain()) {
        ExitIronSight(-1);
        m_context->ActivateTurretDisplay(true);
        // Must be recorded now: EndAction_GrabTurret later moves the player onto the turret, and
        // the place he came from would be lost. The 100 units of extra height are taken up by
        // SnapOnFloor on release.
        m_turretExitPos = vec3(TurretExitCoordinate(m_position.X), m_position.Y + 100.0f,
                               TurretExitCoordinate(m_position.Z));
    } else {
        float const yaw = turret->GetRotation().Y;
        // Behind the gun for its yaw: yaw 0 gives an offset of (0, 0, -105), yaw pi/2 gives (105,
        // 0, 0).
        m_position = turret->GetPosition() + vec3(kGunnerDistance * std::sin(yaw), 0.0f, -kGunnerDistance * std::cos(yaw));
        m_rotation.Y = yaw;
        SnapOnFloor(true);
    }
    m_action = ACTION_GRAB_TURRET;
    return true;
}

void Character::PerformAction_GrabTurret(int ms)
{
    if (!m_turretWeapon)
        return;
    m_isUsingTurret = true;
    m_context->UpdateWeaponSpawn(*this);
    // A player with no unlocked weapon goes to the sight in no time; otherwise the change takes
    // ms.
    if (IsMain())
        EnterIronSight(UnlockedWeaponCount() == 0 ? 0 : ms);
    EndAction();
}

void Character::EndAction_GrabTurret()
{
    if (m_action != ACTION_GRAB_TURRET)
        return;
    EndAction();
    if (IsMain() && m_turret) {
        m_position = m_turret->GetPosition();
        SetRotation(m_turret->GetRotation());
        if (m_fpArms) {
            m_fpArms->SetPosition(m_turret->GetPosition());
            m_fpArms->SetRotation(m_turret->GetRotation());
        }
    }
}

// Having no turret counts as success. With keepUser the turret stays assigned to this character
// and only the view and the action change.
bool Character::StartAction_ReleaseTurret(GameObject* turret, bool snapBack, bool keepUser)
{
    (void)turret;
    if (!m_turret)
        return true;
    if (IsMain()) {
        if (snapBack) {
            m_position = m_turretExitPos;
            // The floor is looked up anew for the restored position before snapping to it, and the
            // arms follow last so that they get the settled height.
            InitFloor();
            SnapOnFloor(true);
            if (m_fpArms)
                m_fpArms->SetPosition(m_position);
        }
        m_context->ActivateTurretDisplay(false);
        m_context->SetCrouchAnim(IsCrouched());
        if (CharacterTurretWeapon* gun = TurretWeaponOf(m_turretWeapon))
            gun->ResetTurretRotation();
    }
    if (!keepUser) {
        m_turret->SetUser(nullptr);
        // Remembered so that CoolLastTurret can go on cooling the gun, and so that grabbing the
        // same turret again keeps its heat.
        if (IsMain())
            m_lastTurret = m_turret;
        m_turret = nullptr;
    }
    m_action = ACTION_RELEASE_TURRET;
    m_turretExitRequested = false;
    return true;
}

void Character::PerformAction_ReleaseTurret(int ms)
{
    if (IsMain())
        ExitIronSight(ms);
    m_isUsingTurret = false;
    m_context->UpdateWeaponSpawn(*this);
    EndAction();
}

void Character::ReturnTurret()
{
    if (CharacterTurretWeapon* gun = TurretWeaponOf(m_turretWeapon))
        gun->Return();
}

void Character::AimTurret()
{
    // Cleared first, so every early return below leaves the gun unaligned.
    m_turretAligned = false;
    CharacterTurretWeapon* gun = TurretWeaponOf(m_turretWeapon);
    if (!m_turret || !m_isUsingTurret || !m_shootTarget || !gun)
        return;
    vec3 const at = m_turret->GetPosition();
    vec3 const& t = m_shootTarget->GetPosition();
    float const wanted = std::atan2(t.Z - at.Z, t.X - at.X) - kPi / 2;
    // The gun swings only so far either side of the way its base was set down.
    float const base = m_turret->m_initialRotation.Y;
    float const limit = gun->GetMaxTotalSideRotation();
    // The swing is limited relative to the base, then wrapped, since base plus swing can pass pi.
    // With base 0, limit 0.5 and a wanted yaw of 0.8 the gun stops at 0.5; the 0.3 left over
    // exceeds pi/16 (about 0.196), so it is not aligned. A wanted 0.6 would be.
    float const yaw = WrapAngle(base + std::clamp(GetAngleDeltaRad(base, wanted), -limit, limit));
    m_turretAligned = std::fabs(GetAngleDeltaRad(yaw, wanted)) < kAlignedWithin;
    vec3 rotation = m_turretWeapon->GetRotation();
    // Only the yaw is replaced; the gun keeps its other angles.
    rotation.Y = yaw;
    m_turretWeapon->SetRotation(rotation);
    // The gunner stands behind the gun, whichever way it points.
    m_position = at + vec3(kGunnerDistance * std::sin(yaw), 0.0f, -kGunnerDistance * std::cos(yaw));
    SetRotation(rotation);
    SnapOnFloor(true);
}

void Character::CoolLastTurret(int dt)
{
    CharacterTurretWeapon* gun = TurretWeaponOf(m_turretWeapon);
    if (!m_lastTurret || !gun)
        return;
    // The heat belongs to the last turret only until someone else uses it or it has cooled down.
    if ((m_lastTurret->m_user && m_lastTurret->m_user != this) || gun->GetHeat() <= 0.0f)
        m_lastTurret = nullptr;
    else if (!m_isUsingTurret)  // on it again, the gun's own update runs its heat
        gun->UpdateHeat(dt);
}

// Here the character follows the arms, not the other way round. It takes over their floor before
// snapping, so the snap starts from the floor the arms are on.
void Character::SnapToFPArm(vec3 const& offset)
{
    if (!m_fpArms)
        return;
    m_position = m_fpArms->GetPosition() - offset;
    m_floor = m_fpArms->m_floor;
    SnapOnFloor(true);
    m_rotation.Y = m_fpArms->GetRotation().Y;
}
