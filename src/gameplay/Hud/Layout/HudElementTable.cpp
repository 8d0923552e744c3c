/*
 * Keeps one state per HUD element and mirrors it onto the control bound to that row. The switching
 * calls record the state first, then act on the control if there is one. Bind only replaces the
 * control pointers, so Reapply must follow it to carry the states over to a new layout. The
 * controls are not owned, so Bind or Clear must run before a destroyed layout's pointers are used
 * again.
 */
#include "Hud/Layout/HudElementTable.h"

#include "Hud/Controls/HUDEngine.h"

namespace {

char const* const kElementNames[HudElementTable::kCount] = {
    "Thumbstick_move", "Thumbstick_camera", "PauseButton", "crouch", "weapon_selector", "iron_sight", "Fire",
    "grenade_sel", "armor", "health_bar_target", "sprint", "radar_control", "perk"};

} // namespace

void HudElementTable::Bind(HUDEngine const& engine, int layout)
{
    // The array index is the element id, so the order of kElementNames must match the ids callers
    // pass.
    for (int id = 0; id < kCount; ++id)
        m_controls[id] = engine.FindControlByName(kElementNames[id]);
    if (layout == 1)
        m_controls[0] = engine.FindControlByName("MoveThumbstickContainer");
}

void HudElementTable::Clear()
{
    m_controls.fill(nullptr);
    // Forgets deactivations and blinks too, so a later Reapply switches every row on.
    m_states.fill(kActive);
}

void HudElementTable::Reapply()
{
    for (int id = 0; id < kCount; ++id)
        SetState(id, m_states[id]);
}

void HudElementTable::Activate(int id)
{
    if (!Valid(id))
        return;
    m_states[id] = kActive;
    if (HUDControl* c = m_controls[id]) {
        c->Activate();
        c->SetVisible(true);
    }
}

void HudElementTable::Deactivate(int id)
{
    if (!Valid(id))
        return;
    m_states[id] = kDeactivated;
    if (HUDControl* c = m_controls[id]) {
        c->DeActivate();
        c->SetVisible(false);
    }
}

void HudElementTable::StartBlink(int id, bool optional)
{
    if (!Valid(id))
        return;
    m_states[id] = kBlinking;
    if (HUDControl* c = m_controls[id])
        c->StartBlink(0, optional);
}

void HudElementTable::StopBlink(int id)
{
    if (!Valid(id))
        return;
    m_states[id] = kActive;
    if (HUDControl* c = m_controls[id])
        c->StopBlink();
}

void HudElementTable::SetState(int id, int state)
{
    switch (state) {
    case kActive:
        Activate(id);
        break;
    case kDeactivated:
        Deactivate(id);
        break;
    case kBlinking:
        // The table keeps no optional flag, so a blink set or reapplied here is passed as not
        // optional.
        StartBlink(id, false);
        break;
    default:
        break;
    }
}

int HudElementTable::GetState(int id) const
{
    return Valid(id) ? m_states[id] : kActive;
}

HUDControl* HudElementTable::GetControl(int id) const
{
    return Valid(id) ? m_controls[id] : nullptr;
}
