// The Hud's layout editor, the whole HUD switched on and off, and the control settings the
// options reach it with: the camera sticks' and gyroscope's sensitivities and the sprint touch.
#include "Hud/Hud.h"

#include "Data/GameSettings.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Input/Thumbstick.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"

#include <array>
#include <vector>

namespace {

// Movable in every layout.
constexpr std::array<char const*, 15> kCustomisable = {
    "PauseButton", "radar_control", "crouch", "weapon_selector", "weapon_selector_AC130",
    "AC130_InvertColor", "grenade_sel", "airstrike_selector", "iron_sight", "sprint",
    "ClickableObject", "perk", "killchain", "show_mp_stats", "MeleeBack"};

// Movable only in some layouts (the layout index modulo the layout count).
struct LayoutCustomisable {
    char const* name;
    bool layouts[3];
};
constexpr std::array<LayoutCustomisable, 3> kLayoutCustomisable = {{
    {"Fire", {true, true, false}},
    {"Thumbstick_move", {true, false, true}},
    {"Thumbstick_camera", {false, false, true}},
}};

// A finger on these is let go when the player dies or a mission fails.
constexpr std::array<char const*, 21> kReleasedOnDeath = {
    "weapon_selector", "weapon_selector_AC130", "AC130_InvertColor", "grenade_sel", "ClickableObject",
    "ClickableQTE", "DraggableQTE", "Thumbstick_move", "Fire", "Thumbstick_camera", "Thumbstick_camera2",
    "Thumbstick_camera3", "crouch", "sprint", "GrenadeThrowback", "MeleeBack", "ExitTurret",
    "airstrike_selector", "iron_sight", "killchain", "perk"};

constexpr std::array<char const*, 4> kCameraSticks = {"Thumbstick_camera", "sprint", "Thumbstick_camera2",
                                                      "Thumbstick_camera3"};


// A stick's touch lives in its bases and pads: the whole control lets it go.
void IgnoreTouch(HUDControl& control)
{
    control.IgnoreCurrentTouch();
    for (int i = 0; i < control.GetChildCount(); ++i)
        IgnoreTouch(*control.GetChild(i));
}

void ForgetTouches(HUDControl& control)
{
    control.ResetTouchInfo();
    for (int i = 0; i < control.GetChildCount(); ++i)
        ForgetTouches(*control.GetChild(i));
}

template <typename Test>
bool AnyInTree(HUDControl const& control, Test const& test)
{
    if (test(control))
        return true;
    for (int i = 0; i < control.GetChildCount(); ++i)
        if (AnyInTree(*control.GetChild(i), test))
            return true;
    return false;
}

} // namespace

void Hud::SetCustomMode(bool on)
{
    bool const entering = on && !m_customMode;
    m_customMode = on;
    HUDControl* root = m_engine ? m_engine->GetRoot() : nullptr;
    if (!root)
        return;
    // The editor starts with no finger on any control: a touch that play left ignored (a
    // switched-off control, the release at death) or mapped (a finger that lifted while the
    // game was paused) would take the editor's first drag.
    if (entering) {
        m_engine->UnmapAllTouch();
        ForgetTouches(*root);
    }
    root->SetInCustom(on);
}

void Hud::SetHUDControlsCustomizable(bool on)
{
    if (!m_engine)
        return;
    auto set = [](HUDControl* control, bool customisable) {
        if (!control)
            return;
        control->SetCustomisable(customisable);
        // Only a customisable control takes a finger in the editor.
        control->SetCustomTouchMapping(customisable);
    };
    for (char const* name : kCustomisable)
        set(m_engine->FindControlByName(name), on);
    int const count = m_layouts.GetCount();
    int const layout = count > 0 && m_currentLayout >= 0 ? m_currentLayout % count : 0;
    for (LayoutCustomisable const& c : kLayoutCustomisable)
        set(m_engine->FindControlByName(c.name), on && layout < 3 && c.layouts[layout]);
}

bool Hud::IsHudElementOnTop() const
{
    if (IsInInGameMenu())
        return false;
    if (!m_menus)
        return true;
    MenuBase* top = m_menus->GetMenuStackTop(MenuManager::kCurrentMovie);
    return !top || top == m_menus->GetMenuByName(kHudScreen, MenuManager::kAllMovies);
}

void Hud::ReleaseAllControls()
{
    if (!m_engine)
        return;
    for (char const* name : kReleasedOnDeath)
        if (HUDControl* control = m_engine->FindControlByName(name))
            IgnoreTouch(*control);
}

void Hud::ResetElement(int id)
{
    if (id < 0 || id >= HudElementTable::kCount)
        return;
    m_elements.SetState(id, HudElementTable::kActive);
    GameplayHud::ActivateElement(id);
    if (HUDControl* control = m_elements.GetControl(id)) {
        control->ResetTouchInfo();
        control->InitAutomats();
    }
}

void Hud::ActivateHud()
{
    m_hudActive = true;
    for (int id = 0; id < HudElementTable::kCount; ++id)
        ActivateElement(id);
}

void Hud::DeactivateHud()
{
    m_hudActive = false;
    for (int id = 0; id < HudElementTable::kCount; ++id)
        DesactivateElement(id);
}

void Hud::ReloadHudData()
{
    int const count = m_layouts.GetCount();
    if (count <= 0 || m_currentLayout < 0)
        return;
    ChangeHUD(m_currentLayout % count, m_currentLayout >= count);
}

void Hud::SetThumbstickCameraSensitivityScale(float scale)
{
    if (!m_engine)
        return;
    for (char const* name : kCameraSticks)
        if (auto* stick = dynamic_cast<Thumbstick*>(m_engine->FindControlByName(name)))
            stick->ScaleCurrentSensitivity(scale, scale);
}

float Hud::GetThumbstickCameraSensitivityScale() const
{
    auto const* stick = m_engine ? dynamic_cast<Thumbstick const*>(m_engine->FindControlByName("Thumbstick_camera")) : nullptr;
    return stick ? stick->GetCurrentSensitivityScale().X : 0.0f;
}

bool Hud::IsThumbstickDown() const
{
    HUDControl const* stick = m_engine ? m_engine->FindControlByName("Thumbstick_move") : nullptr;
    // The finger holds the stick's tip or pad, not the container.
    return stick && AnyInTree(*stick, [](HUDControl const& c) { return c.HasTouch(); });
}

void Hud::IgnoreCurrentSprintTouch()
{
    if (HUDControl* sprint = m_engine ? m_engine->FindControlByName("sprint") : nullptr)
        IgnoreTouch(*sprint);
}

bool Hud::IgnoringCurrentSprintTouch() const
{
    HUDControl const* sprint = m_engine ? m_engine->FindControlByName("sprint") : nullptr;
    return sprint && AnyInTree(*sprint, [](HUDControl const& c) { return c.IsIgnoringCurrentTouch(); });
}

void Hud::SetCrouchAnim(bool crouched)
{
    if (HUDControl* crouch = m_engine ? m_engine->FindControlByName("crouch") : nullptr)
        crouch->SetAnimFrame(crouched ? 1 : 0);
}

bool Hud::IsClickableIconActive() const
{
    HUDControl const* clickable = m_engine ? m_engine->FindControlByName("ClickableObject") : nullptr;
    return clickable && clickable->IsActive();
}
