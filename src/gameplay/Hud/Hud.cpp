/*
 * Joins the touch-control engine, the layouts and the display modes to the player's character, the
 * world and the settings. Screen geometry is set at construction, but controls need an engine from
 * SetEngine and a layout chosen by ChangeHUD. ChangeHUD swaps the tree, has InitHUDControls bind
 * and position it, then puts back what the old tree was offering. Controls are found by name in
 * the live tree and may be absent from a layout, so lookups are tested for null. Movement runs
 * from the stick through HudCamera to the character.
 */
#include "Hud/Hud.h"

#include "App/Application.h"
#include "Characters/Character.h"
#include "Data/GameSettings.h"
#include "Hud/Aim/HudCamera.h"
#include "Hud/Aim/HudCharacterJudge.h"
#include "Hud/Aim/HudTargetView.h"
#include "Hud/Aim/ReticleTargetter.h"
#include "Hud/Input/Thumbstick.h"
#include "Hud/Layout/CustomHudFile.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Controls/ProgressBarSWF.h"
#include "Hud/Layout/HudDisplayModes.h"
#include "Hud/Layout/HudCustomLayout.h"
#include "Data/FileStream.h"
#include "Data/StringMgr.h"
#include "Sound/SoundManager.h"
#include "World/World.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <algorithm>
#include <cmath>

namespace {

Hud::Screen ApplicationScreen()
{
    Hud::Screen screen;
    Application const* app = Application::s_instance;
    if (!app)
        return screen;
    screen.displayScaleX = app->GetScreenScaleX();
    screen.displayScaleY = app->GetScreenScaleY();
    screen.viewportWidth = app->GetScreenWidth();
    screen.viewportHeight = app->GetScreenHeight();
    lumora::video::IVideoDriver const* driver = app->GetDriver();
    lumora::video::IRenderTarget const* target = driver ? driver->getCurrentRenderTarget() : nullptr;
    // The render target's viewport replaces the screen size only when both its sides are positive,
    // so an empty target cannot bring in a zero size.
    if (target && target->getViewport().getWidth() > 0 && target->getViewport().getHeight() > 0) {
        screen.viewportWidth = target->getViewport().getWidth();
        screen.viewportHeight = target->getViewport().getHeight();
    }
    return screen;
}

} // namespace

Hud::Hud() : Hud(ApplicationScreen())
{
    // The layouts of the application's resolution; without the resource the HUD has none and
    // builds no controls.
    ResStream list(kLayoutListResource);
    if (!list.IsValid())
        return;
    // A negative size is taken as zero, since converting it to size_t would ask for an enormous
    // string.
    std::string bytes(static_cast<std::size_t>(std::max(0, list.Size())), '\0');
    // Parsed only when every byte arrived; a short read leaves the layouts unparsed.
    if (list.Read(bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size()))
        m_layouts.Parse(bytes);
}

Hud::Hud(Screen const& screen)
{
    ComputeScreenGeometry(screen);
    m_messageClip.m_playSounds = [this](InGameMessage const& m) { PlayMessageSounds(m); };
}

Hud::~Hud()
{
    // The settings outlive a level: they must not call a HUD that is gone.
    GameSettings* settings = GameSettings::GetInstance();
    // The remembered pointer is only compared, never followed, because the settings object may
    // have been replaced since. A notice is cleared only when the current settings are the ones
    // remembered here.
    if (settings && settings == m_trophySettings)
        settings->m_trophyNotice = nullptr;
    if (settings && settings == m_sensitivitySettings) {
        settings->m_cameraSensitivityNotice = nullptr;
        settings->m_gyroSensitivityNotice = nullptr;
    }
    if (settings && settings == m_schemeSettings)
        settings->m_controlSchemeNotice = nullptr;
}

void Hud::ComputeScreenGeometry(Screen const& screen)
{
    m_referenceWidth = screen.tabletResolution ? 1024 : 960;
    m_referenceHeight = screen.tabletResolution ? 768 : 640;
    // A side of zero or less counts as 1, here and in the divisions below, which would otherwise
    // divide by zero.
    m_viewportWidth = std::max(1, screen.viewportWidth);
    m_viewportHeight = std::max(1, screen.viewportHeight);
    m_displayScaleX = screen.displayScaleX;
    m_displayScaleY = screen.displayScaleY;
    float const sx = static_cast<float>(m_referenceWidth) / static_cast<float>(std::max(1, screen.viewportWidth)) *
                     screen.displayScaleX;
    float const sy = static_cast<float>(m_referenceHeight) / static_cast<float>(std::max(1, screen.viewportHeight)) *
                     screen.displayScaleY;
    // The larger ratio serves both axes, so proportions are kept. For a 1136 by 640 viewport, a
    // 960 by 640 reference and display scales of 1, sx is about 0.85 and sy is 1, so both factors
    // become 1.
    m_scaleFactorX = m_scaleFactorY = std::max(sx, sy);
    m_displayScaledFactorX = screen.displayScaleX * m_scaleFactorX;
    m_displayScaledFactorY = screen.displayScaleY * m_scaleFactorY;
    m_referenceToDesignX = static_cast<float>(m_referenceWidth) / kDesignWidth;
    m_referenceToDesignY = static_cast<float>(m_referenceHeight) / kDesignHeight;
}

void Hud::SetEvent(int id)
{
    if (id >= 0 && id < kEventCount)
        m_events[static_cast<std::size_t>(id)] = 1;
}

// Events are flags, not counters: one set twice before it is read is reported once. With consume
// the flag is cleared by the read; without it the event stays for the next reader. An id out of
// range reads as not set.
bool Hud::DetectEvent(int id, bool consume)
{
    if (id < 0 || id >= kEventCount)
        return false;
    std::uint8_t& flag = m_events[static_cast<std::size_t>(id)];
    bool const set = flag != 0;
    if (set && consume)
        flag = 0;
    return set;
}

void Hud::ClearEvents()
{
    m_events.fill(0);
}

bool Hud::FindMenuString(char const* name, std::string& out) const
{
    StringMgr const* strings = StringMgr::Get();
    char const* text = strings ? strings->GetString("str_Menu", name) : nullptr;
    // On failure out keeps what it held, so a caller can put a fallback text there beforehand.
    if (!text)
        return false;
    out = text;
    return true;
}

void Hud::SetEngine(std::unique_ptr<HUDEngine> engine)
{
    // The display modes were built around the old engine, so they go before it is replaced.
    // GetDisplayModes makes new ones when next asked.
    m_displayModes.reset();
    m_engine = std::move(engine);
}

// Built on first use, because the modes need an engine to refer to. Null is returned only when
// there is no engine; ChangeHUD has already tested for one and so dereferences the result
// directly.
HudDisplayModes* Hud::GetDisplayModes()
{
    if (!m_engine)
        return nullptr;
    if (!m_displayModes)
        m_displayModes = std::make_unique<HudDisplayModes>(*m_engine, m_elements);
    return m_displayModes.get();
}

void Hud::ActivateAC130Display()
{
    if (HudDisplayModes* modes = GetDisplayModes())
        modes->ActivateAC130Display();
}

void Hud::ActivateVehicleDisplay()
{
    if (HudDisplayModes* modes = GetDisplayModes())
        modes->ActivateVehicleDisplay(AirStrikesOffered());
}

void Hud::ActivateTurretDisplay()
{
    if (HudDisplayModes* modes = GetDisplayModes())
        modes->ActivateTurretDisplay(AirStrikesOffered());
}

void Hud::ActivateNormalDisplay()
{
    if (HudDisplayModes* modes = GetDisplayModes())
        modes->ActivateNormalDisplay(AirStrikesOffered());
}

void Hud::SetControlForWarmUp(bool on)
{
    GameplayHud::SetControlForWarmUp(on);
    if (HudDisplayModes* modes = GetDisplayModes())
        modes->SetControlForWarmUp(on);
}

void Hud::ResetHudNewWord()
{
    ActivateNormalDisplay();
    if (HudDisplayModes* modes = GetDisplayModes()) {
        modes->m_crouchInVehicle = false;
        modes->m_grenadesInVehicle = true;
        modes->m_radarAllowed = true;
    }
    // The HUD keeps its own flag beside the one in the display modes, and this one is reset even
    // when there is no engine.
    m_radarAllowed = true;
    for (HudCamera::Constraint& limit : m_lookLimits) {
        limit.halfRange = -1.0f;
        limit.recentring = false;
    }
    ForceShowObjectivesInTurretMode(false);
}

bool Hud::AirStrikesOffered() const
{
    return m_world && m_world->IsAirStrikeSelectorShown();
}

void Hud::SetMovementSwitch(int which, bool on)
{
    // Only 0 and 1 name a switch; other numbers are ignored.
    if (which == 0)
        m_invertMoveX = on;
    else if (which == 1)
        m_invertMoveZ = on;
}

void Hud::SetVehicleDisplaySwitch(int which, bool on)
{
    // Unlike SetMovementSwitch, any number other than 0 picks the grenade switch.
    if (HudDisplayModes* modes = GetDisplayModes())
        (which == 0 ? modes->m_crouchInVehicle : modes->m_grenadesInVehicle) = on;
}

bool Hud::ChangeHUD(int layout, bool leftHanded)
{
    int const index = m_layouts.IndexOf(layout, leftHanded);
    if (!m_engine || index < 0)
        return false;
    // The armed detonator's button is rebuilt on the new layout.
    HUDControl const* perk = m_engine->FindControlByName("perk");
    // Decided now, because Switch replaces the tree that perk points into. An active button
    // showing the detonator's frame is the only sign that one is armed.
    bool const detonator = perk && perk->IsActive() && perk->GetAnimFrame() == kDetonatorFrame;
    // Set ahead of Switch, since CurrentResource has to name the resource of the new layout.
    m_currentLayout = index;
    if (!m_engine->Switch(CurrentResource(), 0))
        return false;
    // Must run before the restoring steps below: it hides the kill-chain and perk buttons, which
    // those steps may show again.
    InitHUDControls();
    // The new layout's action buttons offer the same actions.
    for (int slot = 0; slot < kActionButtons; ++slot)
        if (m_actionButtons[static_cast<std::size_t>(slot)] >= 0)
            ActivateActionButton(m_actionButtons[static_cast<std::size_t>(slot)], slot);
    // The new layout's kill-chain button offers what the player still holds.
    if (m_killChains.GetSelected() > 0)
        if (HUDControl* button = m_engine->FindControlByName("killchain")) {
            button->Activate();
            button->SetVisible(true);
        }
    // The situation's display on the new tree: a turret's gauge and exit, the gunship's or a
    // vehicle's display, a grenade held ready to throw.
    HudDisplayModes& modes = *GetDisplayModes();
    Character const* c = m_character;
    GameObject const* weapon = c ? c->GetCurrentWeapon() : nullptr;
    // A missing character, empty hands and any weapon other than a turret all take this branch.
    if (!weapon || weapon->m_type != GameObject::kTypeTurret) {
        modes.DeactivateHeatDisplay();
    } else {
        modes.ActivateTurretDisplay(AirStrikesOffered());
        if (HUDControl* exit = m_engine->FindControlByName("ExitTurret")) {
            exit->Activate();
            exit->SetVisible(true);
        }
    }
    // The gunship display is tested first, so it wins when the character also follows a vehicle.
    if (modes.m_ac130)
        modes.ActivateAC130Display();
    else if (c && c->m_followObject && c->m_followObject->m_type == GameObject::kTypeVehicle)
        modes.ActivateVehicleDisplay(AirStrikesOffered());
    bool const grabbing = c && c->CurrentAction() == Character::ACTION_GRAB_GRENADE;
    if (HUDControl* grenade = m_engine->FindControlByName("grenadeThrow"))
        grenade->SetVisible(grabbing);
    // With no grenade in hand, the world's throw marker is switched off along with the button.
    if (!grabbing && m_world)
        m_world->ActivateGrenadeDest(false);
    if (m_armorFull)
        if (HUDControl* armor = m_engine->FindControlByName("armor"))
            armor->SetAnim(4, 0);
    if (detonator)
        ActivateDetonator(m_detonatorId);
    // The new tree is measured against the movie's box again.
    RefreshFlashLogicalBondingBox();
    return true;
}

void Hud::InitHUDControls()
{
    if (!m_engine)
        return;
    int const count = m_layouts.GetCount();
    // The remainder folds a higher index back onto the base layouts: with a count of 4, index 5
    // binds as 1. An empty list uses 0, which avoids a division by zero.
    m_elements.Bind(*m_engine, count > 0 ? m_currentLayout % count : 0);
    // The options' sensitivities, now and whenever the player moves their sliders.
    if (GameSettings* settings = GameSettings::GetInstance()) {
        // The stored settings are percentages, so 50 becomes 0.5, while the values brought by the
        // notices below are used as they come.
        SetThumbstickCameraSensitivityScale(static_cast<float>(settings->m_cameraSpeed) / 100.0f);
        SetGyroSensitivityFactor(static_cast<float>(settings->m_gyroCameraSpeed) / 100.0f);
        settings->m_cameraSensitivityNotice = [this](float scale) { SetThumbstickCameraSensitivityScale(scale); };
        settings->m_gyroSensitivityNotice = [this](float factor) { SetGyroSensitivityFactor(factor); };
        // The notices capture this HUD, so the destructor needs to know which settings object to
        // unhook.
        m_sensitivitySettings = settings;
        // Not hooked again while hooked: a rebuild runs inside the notice and must not replace
        // it meanwhile.
        if (m_schemeSettings != settings || !settings->m_controlSchemeNotice) {
            settings->m_controlSchemeNotice = [this](int scheme, bool leftHanded) {
                int const count = m_layouts.GetCount();
                // A negative scheme keeps the current one and changes only the hand: with a count
                // of 4 and a current index of 5, scheme 1 is asked for.
                if (scheme < 0)
                    scheme = count > 0 && m_currentLayout >= 0 ? m_currentLayout % count : 0;
                ChangeHUD(scheme, leftHanded);
            };
            m_schemeSettings = settings;
        }
    }
    m_elements.Reapply();
    // The kill-chain and perk buttons wait for what they offer.
    for (char const* name : {"killchain", "perk"})
        if (HUDControl* button = m_engine->FindControlByName(name))
            button->SetVisible(false);
    SetHUDControlsCustomizable(true);
    // A new tree joins the editor when it is running.
    SetCustomMode(IsCustomMode());
    // Comes last, when the tree is bound and prepared. The result is ignored, so a failed load
    // does not stop the build.
    SetHUDPositions();
}

void Hud::RemoveHUD()
{
    if (m_engine)
        m_engine->PopAll();
    // The -1 marks that no layout is in use, which makes SaveHUDPositions and SetHUDPositions
    // refuse until ChangeHUD picks one.
    m_currentLayout = -1;
}

void Hud::ActivateElement(int id)
{
    m_elements.Activate(id);
    GameplayHud::ActivateElement(id);
}

void Hud::DesactivateElement(int id)
{
    m_elements.Deactivate(id);
    GameplayHud::DesactivateElement(id);
}

void Hud::SetHudElementState(int id, int state)
{
    // These two states go through the HUD's own methods so that the GameplayHud base hears of them
    // as well; other states reach only the element table.
    if (state == HudElementTable::kActive)
        ActivateElement(id);
    else if (state == HudElementTable::kDeactivated)
        DesactivateElement(id);
    else
        m_elements.SetState(id, state);
}

std::string Hud::GetCustomHudsFile() const
{
    // A folder set on the HUD wins, then the settings' folder, then the default one. The current
    // layout is part of the file name's input, so it must be valid before this is used.
    std::string folder = m_saveFolder;
    if (folder.empty())
        folder = GameSettings::GetInstance() ? GameSettings::GetInstance()->GetSaveFolder() : GameSettings::DefaultSaveFolder();
    return CustomHudFile::FileName(folder, m_dualScreen, m_currentLayout);
}

bool Hud::SaveHUDPositions()
{
    // The tests run left to right, so the file is not touched without an engine and a layout. The
    // radar is measured again only after a successful save.
    if (!m_engine || m_currentLayout < 0 || !HudCustomLayout::Save(*m_engine, GetCustomHudsFile(), CurrentResource()))
        return false;
    RememberRadarGeometry();
    return true;
}

bool Hud::SetHUDPositions()
{
    if (!m_engine || m_currentLayout < 0 || !HudCustomLayout::Load(*m_engine, GetCustomHudsFile(), CurrentResource()))
        return false;
    RememberRadarGeometry();
    return true;
}

void Hud::RememberRadarGeometry()
{
    // The radar may have been moved or resized: its blips are placed over its dots area, and
    // its clips are looked up again on its next frame.
    MeasureRadarDots();
    m_radarClipsResolved = false;
}

void Hud::ResetHUDPositions()
{
    if (m_engine)
        HudCustomLayout::Reset(*m_engine);
}

HUDControl::Vec Hud::GetMoveJoystickValue() const
{
    // The cast gives null both for a missing control and for one that is not a Thumbstick; either
    // reads as a centred stick.
    auto const* stick = m_engine ? dynamic_cast<Thumbstick const*>(m_engine->FindControlByName("Thumbstick_move")) : nullptr;
    return stick ? stick->Get_Thumbstick_AxisValues() : HUDControl::Vec(0, 0);
}

void Hud::ActivateJoystick(bool on)
{
    m_joystickActive = on;
    // Switching off clears the character's input at once, so the last stick direction does not
    // linger. Switching on changes only the flag.
    if (!on && m_character) {
        m_character->SetMoveInput({0, 0, 0});
        m_character->SetMoveDir({0, 0, 0});
    }
}

void Hud::UpdateMovementControls(int ms)
{
    if (!m_engine || !m_character)
        return;
    int const count = m_layouts.GetCount();
    // Layout 1, and any index that folds to it, is judged active by the stick's container instead
    // of the stick. The value itself still comes from Thumbstick_move in every layout.
    bool const container = count > 0 && m_currentLayout >= 0 && m_currentLayout % count == 1;
    HUDControl const* stick = m_engine->FindControlByName(container ? "MoveThumbstickContainer" : "Thumbstick_move");
    HudCamera::MoveInput in;
    // An inactive stick reads as centred, whatever value it still holds.
    in.stick = stick && stick->IsActive() ? GetMoveJoystickValue() : HUDControl::Vec(0, 0);
    in.ironSight = m_character->IsInIronSight();
    in.joystickActive = m_joystickActive;
    in.invertX = m_invertMoveX;
    in.invertZ = m_invertMoveZ;
    lumora::core::vector3df const move = HudCamera::MoveVector(in);
    // Length on the ground plane, height left out: X 0.3 and Z 0.4 give 0.5.
    float const magnitude = std::sqrt(move.X * move.X + move.Z * move.Z);
    // A walk that starts from standing starts its steps' event afresh.
    if (m_previousMoveMagnitude == 0.0f && magnitude != 0.0f)
        if (SoundManager* sounds = SoundManager::s_instance)
            sounds->ResetEvent(kMoveStartSoundEvent);
    // Kept for the next call, so that only the change from zero to a non-zero move resets the
    // sound event, not every call while the stick is held.
    m_previousMoveMagnitude = magnitude;
    if (!m_character->IsUsingTurret())
        UpdateExitCoverPush(ms, move);
    // Called for a zero move too, which is how the character learns that the stick was let go. The
    // cover push comes first, as it may change the cover state.
    m_character->Move(move);
}

// Times how long the player pushes into the cover's front. It only runs the countdown and keeps
// the cover state in step; nothing here acts on the timer reaching its end.
void Hud::UpdateExitCoverPush(int ms, lumora::core::vector3df const& move)
{
    Character& c = *m_character;
    CoverZone const* zone = c.IsInCoverSpot() ? c.GetCover() : nullptr;
    if (!zone) {
        if (m_exitCoverPushing)
            ResetExitCoverTimer();
        return;
    }
    // The stick in the cover's frame: pushing on into its wall (the move state 1 its root motion
    // left) long enough vaults over it; letting go or pulling back ends that push.
    float const a = c.GetRotation().Y - zone->GetRotation().Y;
    // Turns the move by the yaw between character and cover. At angle 0, forward is Z and lateral
    // is X; at a quarter turn, forward is X and lateral is minus Z.
    float const forward = move.Z * std::cos(a) + move.X * std::sin(a);
    float const lateral = move.X * std::cos(a) - move.Z * std::sin(a);
    // A mostly sideways stick, such as forward 0.3 against lateral 0.5, ends the push and leaves
    // the move state alone. Equal values, including a centred stick at 0 and 0, go on to the tests
    // below.
    if (std::fabs(forward) < std::fabs(lateral)) {
        ResetExitCoverTimer();
        return;
    }
    bool const againstWall = c.GetPlayerCoverMoveState() == 1;
    if (againstWall && c.IsFacingCoverZone() && c.IsNearFrontCoverZone() && c.CanExitCoverFront()) {
        // The countdown is in milliseconds and must be unbroken: a single call in which one of the
        // four conditions fails resets it.
        m_exitCoverTimer -= ms;
        m_exitCoverPushing = true;
    } else {
        ResetExitCoverTimer();
    }
    // Zero counts as letting go. This runs after the countdown, so time taken off above in the
    // same call is undone by the reset.
    if (forward <= 0.0f && againstWall) {
        c.SetPlayerCoverMoveState(0);
        ResetExitCoverTimer();
    }
}

void Hud::ActivateDetonator(int id)
{
    // Remembered even when the layout has no perk button, since ChangeHUD passes this id back in
    // when it rebuilds an armed detonator.
    m_detonatorId = id;
    if (HUDControl* perk = m_engine ? m_engine->FindControlByName("perk") : nullptr) {
        perk->Activate();
        perk->SetVisible(true);
        perk->SetAnimFrame(kDetonatorFrame);
    }
}

void Hud::DeactivateDetonator()
{
    // The button keeps its detonator frame; being inactive is what stops ChangeHUD from treating
    // the detonator as still armed.
    if (HUDControl* perk = m_engine ? m_engine->FindControlByName("perk") : nullptr) {
        perk->DeActivate();
        perk->SetVisible(false);
    }
}

HUDControl* Hud::GetActionButton(int slot) const
{
    // Slot 0 looks up "Action0". The temporary string lives until the lookup returns, so the
    // pointer into it stays valid for the call.
    return m_engine && slot >= 0 && slot < kActionButtons ? m_engine->FindControlByName(("Action" + std::to_string(slot)).c_str())
                                                         : nullptr;
}

int Hud::GetActionButtonStatus(int slot) const
{
    // A slot out of range answers -1, the same as a slot with no action.
    return slot >= 0 && slot < kActionButtons ? m_actionButtons[static_cast<std::size_t>(slot)] : -1;
}

void Hud::ActivateActionButton(int action, int slot)
{
    if (slot < 0 || slot >= kActionButtons)
        return;
    if (HUDControl* button = GetActionButton(slot)) {
        button->Activate();
        button->SetVisible(true);
        button->ResetRelativePosition();
        button->SetAnimFrame(action);
    }
    // Stored even when the live tree lacks the button, so that the next layout switch can offer
    // the action there.
    m_actionButtons[static_cast<std::size_t>(slot)] = action;
}

bool Hud::SetActionButton(int action, int slot)
{
    // A slot of -1 asks for the first existing button that is not active. If they are all busy or
    // absent, nothing changes and the result is false.
    if (slot == -1) {
        for (int i = 0; i < kActionButtons; ++i) {
            HUDControl const* button = GetActionButton(i);
            if (button && !button->IsActive()) {
                slot = i;
                break;
            }
        }
        if (slot == -1)
            return false;
    }
    // Only the two buttons remember an action.
    if (slot < 0 || slot >= kActionButtons)
        return false;
    ActivateActionButton(action, slot);
    return true;
}

void Hud::DeactivateActionButton(int slot)
{
    if (slot < 0 || slot >= kActionButtons)
        return;
    if (HUDControl* button = GetActionButton(slot)) {
        // The button is left to play its disappearing animation and is not deactivated or hidden
        // here; DeactivateActionButtons does that at once. Automatic touch mapping stops straight
        // away.
        button->SetShouldPlayDisappearingAnim(true);
        button->SetAutoTouchMapping(false);
    }
    m_actionButtons[static_cast<std::size_t>(slot)] = -1;
}

void Hud::DeactivateActionButtons()
{
    for (int slot = 0; slot < kActionButtons; ++slot) {
        if (HUDControl* button = GetActionButton(slot)) {
            button->DeActivate();
            button->SetAutoTouchMapping(false);
            button->SetVisible(false);
        }
        // Cleared whether or not the button exists, so a later ChangeHUD does not bring the action
        // back.
        m_actionButtons[static_cast<std::size_t>(slot)] = -1;
    }
}
