/*
 * Switches HUD elements and named controls when the player's situation changes. Changes made
 * through SetElements are recorded in the element table and can be applied again to a later
 * layout, while ShowOnly acts on the live control and leaves no record. The walking, turret and
 * vehicle displays also take the gunship display down, so they can follow it directly. The flags
 * m_ac130 and m_warmUp tell the leaving code whether there is something to restore.
 */
#include "Hud/Layout/HudDisplayModes.h"

#include "Data/MultiplayerMatchSettings.h"
#include "Hud/Controls/HUDControlSWF.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Layout/HudElementTable.h"

namespace {

enum Element { kMove = 0, kCamera = 1, kPause = 2, kCrouch = 3, kWeaponSelector = 4, kIronSight = 5, kGrenades = 7,
               kSprint = 10, kRadar = 11 };

char const* const kAC130Controls[] = {"weapon_selector_AC130", "AC130_text", "AC130_InvertColor"};

} // namespace

HUDControl* HudDisplayModes::Find(char const* name) const
{
    return m_engine.FindControlByName(name);
}

void HudDisplayModes::SetElements(std::initializer_list<int> ids, bool on)
{
    for (int id : ids) {
        if (on)
            m_elements.Activate(id);
        else
            m_elements.Deactivate(id);
    }
}

void HudDisplayModes::ShowOnly(char const* name, bool active, bool visible)
{
    if (HUDControl* c = Find(name)) {
        if (active)
            c->Activate();
        else
            c->DeActivate();
        c->SetVisible(visible);
    }
}

void HudDisplayModes::AirStrikeSelector(bool airStrikesOffered, bool normal)
{
    if (!airStrikesOffered)
        return;
    // On a turret or in a vehicle the selector stays in sight but cannot be used.
    ShowOnly("airstrike_selector", normal, true);
}

void HudDisplayModes::WeaponSelectorMapping(bool on)
{
    if (HUDControl* c = m_elements.GetControl(kWeaponSelector))
        c->SetAutoTouchMapping(on);
}

void HudDisplayModes::SelectorTurretMode(bool on)
{
    // The cast gives null both for a missing control and for one that is not movie-based, so
    // either is skipped.
    auto const* swf = dynamic_cast<HUDControlSWF const*>(m_elements.GetControl(kWeaponSelector));
    if (swf && swf->GetClip())
        swf->GetClip()->SetMember("turretMode", on);
}

void HudDisplayModes::GunAmmo(bool on)
{
    if (HUDControl* c = Find("active_gun_ammo")) {
        ShowOnly("active_gun_ammo", on, on);
        c->SetAutoTouchMapping(on);
    }
}

// Brings back what the turret and gunship displays switched off. The radar is not in the list,
// because DeactivateAC130Display returns it only when the gunship display had taken it away.
void HudDisplayModes::ActivateNormalDisplay(bool airStrikesOffered)
{
    SetElements({kMove, kCrouch, kWeaponSelector, kIronSight, kGrenades, kSprint}, true);
    AirStrikeSelector(airStrikesOffered, true);
    SelectorTurretMode(false);
    DeactivateHeatDisplay();
    DeactivateAC130Display();
    GunAmmo(true);
    WeaponSelectorMapping(true);
}

// The weapon selector's row is left out of the list: its movie goes to turret mode instead, and
// only its touch mapping is turned off.
void HudDisplayModes::ActivateTurretDisplay(bool airStrikesOffered)
{
    SetElements({kMove, kCrouch, kIronSight, kGrenades, kSprint}, false);
    AirStrikeSelector(airStrikesOffered, false);
    SelectorTurretMode(true);
    ActivateHeatDisplay();
    DeactivateAC130Display();
    GunAmmo(false);
    WeaponSelectorMapping(false);
}

void HudDisplayModes::ActivateVehicleDisplay(bool airStrikesOffered)
{
    SetElements({kMove, kSprint}, false);
    // Crouch and grenades follow the two public flags, which must be set before this call;
    // changing them later has no effect until the display is activated again.
    SetElements({kCrouch}, m_crouchInVehicle);
    SetElements({kGrenades}, m_grenadesInVehicle);
    AirStrikeSelector(airStrikesOffered, false);
    // The ammo display keeps its visibility here, unlike on a turret; it only stops taking
    // touches.
    if (HUDControl* c = Find("active_gun_ammo"))
        c->SetAutoTouchMapping(false);
    DeactivateAC130Display();
}

void HudDisplayModes::ActivateAC130Display()
{
    SetElements({kMove, kCrouch, kWeaponSelector, kIronSight, kGrenades, kSprint, kRadar}, false);
    m_radarAllowed = false;
    for (char const* name : kAC130Controls)
        ShowOnly(name, true, true);
    m_ac130 = true;
    if (HUDControl* root = Find("HUD"))
        root->ActivateShakeOffset(false);
}

void HudDisplayModes::DeactivateAC130Display()
{
    // This also runs when the gunship display was never on. Without the test, each change to
    // walking, turret or vehicle would switch on a radar that something else had deactivated.
    if (m_ac130) {
        m_radarAllowed = true;
        m_elements.Activate(kRadar);
    }
    for (char const* name : kAC130Controls)
        ShowOnly(name, false, false);
    m_ac130 = false;
    if (HUDControl* root = Find("HUD"))
        root->ActivateShakeOffset(true);
}

void HudDisplayModes::ActivateHeatDisplay()
{
    if (HUDControl* c = Find("turret_heat")) {
        c->Activate();
        c->SetAutoTouchMapping(true);
        c->SetVisible(true);
        c->SetDefaultAnim(0);
    }
}

void HudDisplayModes::DeactivateHeatDisplay()
{
    if (HUDControl* c = Find("turret_heat")) {
        ShowOnly("turret_heat", false, false);
        c->SetAutoTouchMapping(false);
    }
}

void HudDisplayModes::StartCutsceneControls()
{
    m_elements.Deactivate(kGrenades);
    WeaponSelectorMapping(false);
    for (char const* name : {"MeleeBack", "PauseButton", "radar_control"})
        ShowOnly(name, false, false);
}

void HudDisplayModes::EndCutsceneControls(bool followsObject, bool onTurret)
{
    // Grenades stay off only when followsObject is true and m_grenadesInVehicle is false; the
    // other combinations bring them back.
    if (m_grenadesInVehicle || !followsObject)
        m_elements.Activate(kGrenades);
    // On a turret the mapping must stay off, as ActivateTurretDisplay set it.
    if (!onTurret)
        WeaponSelectorMapping(true);
    for (char const* name : {"PauseButton", "radar_control"})
        ShowOnly(name, true, true);
}

void HudDisplayModes::SetControlForWarmUp(bool warmUp)
{
    // A second entry would find the controls already inactive and overwrite the memory with false,
    // so leaving would bring nothing back.
    if (warmUp == m_warmUp)
        return;
    if (warmUp) {
        if (HUDControl* stick = Find("Thumbstick_move"))
            stick->SetVisible(false);
        // The camera stick (1), pause (2) and radar (11) are left alone. The controls are
        // deactivated directly, not through the table, so the table's recorded states survive the
        // warm-up.
        for (int id : {0, 3, 4, 5, 6, 7, 8, 9, 10, 12}) {
            HUDControl* c = m_elements.GetControl(id);
            // A row without a control is remembered as inactive, so leaving does not activate it.
            m_rememberedActive[static_cast<std::size_t>(id)] = c && c->IsActive();
            if (c)
                c->DeActivate();
        }
        if (HUDControl* perk = Find("perk"))
            perk->SetVisible(false);
        if (HUDControl* chain = Find("killchain"))
            chain->DeActivate();
    } else {
        for (int id = 0; id <= 11; ++id) {
            // Rows that were off on entry stay off: if crouch was inactive before the warm-up, row
            // 3 is skipped here.
            if (id == kCamera || !m_rememberedActive[static_cast<std::size_t>(id)])
                continue;
            m_rememberedActive[static_cast<std::size_t>(id)] = false;
            // Looked up again rather than kept from entry, so the control bound now is the one
            // activated.
            if (HUDControl* c = m_elements.GetControl(id))
                c->Activate();
        }
        if (HUDControl* stick = Find("Thumbstick_move"))
            stick->SetVisible(true);
    }
    m_warmUp = warmUp;
}

int HudDisplayModes::StartObjectiveString(bool hostAlone, int gameMode, int team, bool vip)
{
    // A host alone gets this text whatever the mode, team or VIP role.
    if (hostAlone)
        return 0x20090;
    // Any side but team 0 (also none, -1) gets the second text.
    bool const secondTeam = team != 0;
    switch (gameMode) {
    case MultiplayerMatchSettings::GAME_MODE_DEATHMATCH:
        return 0x2004F;
    case MultiplayerMatchSettings::GAME_MODE_TEAM_DEATHMATCH:
        return 0x20051;
    case MultiplayerMatchSettings::GAME_MODE_CTF:
        return 0x20053;
    case MultiplayerMatchSettings::GAME_MODE_KOTH:
        return 0x2008C;
    case MultiplayerMatchSettings::GAME_MODE_CONQUEST:
        return 0x20072;
    case MultiplayerMatchSettings::GAME_MODE_SABOTAGE:
        // Teams 1 and -1 both give 0x2006C; team 0 gives 0x2006B.
        return secondTeam ? 0x2006C : 0x2006B;
    case MultiplayerMatchSettings::GAME_MODE_BOMB:
        // The ids run the other way round from the other two-sided modes: team 0 gets the higher
        // one.
        return secondTeam ? 0x20060 : 0x20061;
    case MultiplayerMatchSettings::GAME_MODE_VIP:
        return vip ? 0x20081 : 0x20080;
    case MultiplayerMatchSettings::GAME_MODE_TIMED_DEFUSE:
        return secondTeam ? 0x2005E : 0x2005D;
    default:
        return -1;
    }
}
