// The action machine: one action at a time, started and refused by the rules of each action, the
// trigger, and the iron sight.
#include "Characters/Character.h"
#include "Characters/Equipment/CharacterArms.h"

#include "Characters/Context/CharacterContext.h"
#include "Characters/Equipment/CharacterWeaponInfo.h"
#include "Characters/Combat/CharacterShot.h"
#include "Weapons/Weapon.h"
#include "World/World.h"

bool Character::StartAction_Shoot()
{
    if (IsPerformingAction())
        return false;
    m_action = ACTION_SHOOT;
    if (CharacterArms* arms = IsMain() ? CharacterArms::Of(m_fpArms) : nullptr)
        arms->StartCameraRecoil();
    if (!IsMain()) {
        m_burstLength = m_burstMin == m_burstMax || m_burstMax < m_burstMin
                            ? m_burstMin
                            : m_burstMin + m_context->Rand() % (m_burstMax - m_burstMin);
        m_burstShots = 0;
    }
    return true;
}

void Character::EndAction_Shoot()
{
    if (CharacterArms* arms = IsMain() ? CharacterArms::Of(m_fpArms) : nullptr)
        arms->StopShootingDamping();
    EndActionIf(ACTION_SHOOT);
    m_traceScatter[0] = m_traceScatter[1] = 0.0f;
}

bool Character::StartAction_Melee()
{
    if ((IsMain() && !m_canMelee) || IsPerformingAction())
        return false;
    ExitIronSight(0);
    m_action = ACTION_MELEE;
    return true;
}

bool Character::StartAction_Kick()
{
    if (IsPerformingAction())
        return false;
    ExitIronSight(0);
    m_action = ACTION_KICK;
    return true;
}

bool Character::StartAction_Reload()
{
    if (IsPerformingAction())
        return false;
    if (auto* weapon = dynamic_cast<CharacterWeaponInfo*>(GetCurrentWeapon())) {
        // A scoped weapon stays in its sight through the reload.
        if (!weapon->RequiresIronSight())
            ExitIronSight(-1);
        if (weapon->ReloadKind() == 2)
            weapon->StartReloadTimer();
    } else if (GetCurrentWeapon()) {
        ExitIronSight(-1);
    }
    if (IsAlly())
        m_context->PlayCustomEvent(5459);
    // A reload drops the last shot's hit sound still due.
    if (IsMain() && m_world)
        m_world->GetShotState().hit = false;
    m_action = ACTION_RELOAD;
    return true;
}

bool Character::StartAction_Generic(int n)
{
    if (IsPerformingAction() || n < 0 || n > 3)
        return false;
    m_action = ACTION_GENERIC + n;
    return true;
}

bool Character::StartAction_SwitchHand()
{
    if (IsPerformingAction())
        return false;
    m_action = ACTION_SWITCH_HAND;
    return true;
}

bool Character::StartAction_DropCurrentWeapon()
{
    if (IsPerformingAction())
        return false;
    m_action = ACTION_DROP_CURRENT_WEAPON;
    return true;
}

bool Character::StartAction_SwapCurrentWeapon(GameObject* weapon)
{
    (void)weapon;
    if (IsPerformingAction())
        return false;
    ExitIronSight(-1);
    m_action = ACTION_SWAP_CURRENT_WEAPON;
    return true;
}

bool Character::StartAction_PickWeapon(int n)
{
    if (IsPerformingAction() || n < 0 || n > 2)
        return false;
    m_action = ACTION_PICK_WEAPON + n;
    return true;
}

bool Character::StartAction_SwitchWeapon(bool next)
{
    if (UnlockedWeaponCount() < 2 || IsPerformingAction() || m_attachObject)
        return false;
    ExitIronSight(-1);
    m_action = next ? ACTION_SWITCH_NEXT : ACTION_SWITCH_PREVIOUS;
    return true;
}

bool Character::StartAction_SwitchToWeapon(int index)
{
    // A reload gives way to a chosen weapon; any other action refuses it.
    if (UnlockedWeaponCount() < 2 || (IsPerformingAction() && m_action != ACTION_RELOAD) || m_attachObject)
        return false;
    ExitIronSight(-1);
    m_switchToWeapon = index;
    m_action = ACTION_SWITCH_TO;
    return true;
}

void Character::EndAction_SwitchWeapon()
{
    if (IsPerformingAction_SwitchWeapon())
        EndAction();
}

void Character::PressTrigger()
{
    CharacterWeaponInfo const* weapon = CurrentWeaponInfo();
    if (!weapon) {
        m_isPressingTrigger = true;
        return;
    }
    int const magazine = weapon->MagazineAmmo() < 0 ? 0 : weapon->MagazineAmmo();
    int const type = weapon->AmmoType();
    int const reserve = type >= 0 && type < kAmmoTypes ? m_ammo[type] : 0;
    if (magazine != 0 || reserve != 0)
        m_isPressingTrigger = true;
}

void Character::ReleaseTrigger()
{
    m_isPressingTrigger = false;
    // The burst's hit on the level and its casings sound once the trigger is let go.
    CharacterShot shot(*this);
    shot.PlayRicochet(true);
    shot.PlayShellcasings();
}

// A launcher's red dot and a thermal scope's overlay fade as the view goes through the sight.
static void StartSightTransition(Character const& c, bool entering)
{
    if (auto* weapon = dynamic_cast<Weapon*>(c.GetCurrentWeapon()); weapon && c.IsMain() && (weapon->IsRPG() || weapon->HasInfra()))
        weapon->StartIronSightTransition(entering);
}

void Character::PerformAction_SwitchHand(bool right)
{
    auto* weapon = dynamic_cast<Weapon*>(GetCurrentWeapon());
    if (weapon && right != m_rightHand && weapon->AttachToOwner(right ? "HandGunHold" : "HandLeftGunHold"))
        m_rightHand = right;
    EndAction();
}

// A change of sight made at once (ms 0 or 1, or a default the view did not take) shows the
// player's weapon at the sight's detail level at once: the fine model in the sight, the coarse
// one from the hip. A blend leaves the choice to the zoom.
static void SelectSightDetail(Character const& c, bool entering, bool blended, int ms)
{
    auto* weapon = dynamic_cast<Weapon*>(c.GetCurrentWeapon());
    if (!weapon || !c.IsMain())
        return;
    if (blended && ms < 0)
        ms = entering ? weapon->IronSightEnterMs() : weapon->IronSightExitMs();
    if (ms <= 1)
        weapon->SelectLOD(entering ? 0 : 1);
}

void Character::EnterIronSight(int ms)
{
    if (CharacterArms* arms = CharacterArms::Of(m_fpArms))
        arms->ResetAimOffset();
    auto* weapon = dynamic_cast<CharacterWeaponInfo*>(GetCurrentWeapon());
    if (!GetCurrentWeapon())
        return;
    // Without the first-person view nothing moves; the aim state still follows the request.
    bool const blended = weapon && weapon->SwitchIronSightCamera(true, ms);
    if (!m_inIronSight)
        StartSightTransition(*this, true);
    SelectSightDetail(*this, true, blended, ms);
    m_inIronSight = true;
    // The finger that began a sprint does not carry it on into the sight.
    if (IsMain())
        m_context->IgnoreCurrentSprintTouch();
}

bool Character::IsAimingWithOverlayDOF() const
{
    CharacterWeaponInfo const* weapon = CurrentWeaponInfo();
    return m_inIronSight && weapon && weapon->HasIronSightDOF();
}

void Character::ExitIronSight(int ms)
{
    if (CharacterArms* arms = CharacterArms::Of(m_fpArms))
        arms->ResetAimOffset();
    auto* weapon = dynamic_cast<CharacterWeaponInfo*>(GetCurrentWeapon());
    bool const blended = weapon && weapon->SwitchIronSightCamera(false, ms);
    if (m_inIronSight)
        StartSightTransition(*this, false);
    SelectSightDetail(*this, false, blended, ms);
    m_inIronSight = false;
}

void Character::ShakeArms(int type, float strength)
{
    if (CharacterArms* arms = CharacterArms::Of(m_fpArms))
        arms->Shake(type, strength);
}
