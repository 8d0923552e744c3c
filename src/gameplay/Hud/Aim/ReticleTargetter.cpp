/*
 * Sizes the aiming reticle from the attached weapon's cone: each update turns the cone radius into
 * the animation frame, and the same radius around the control's position gives the aiming
 * rectangle.
 */
#include "Hud/Aim/ReticleTargetter.h"

void ReticleTargetter::LoadTypeFields(Structs::HUDControlTypeFields const& fields)
{
    Thumbstick::LoadTypeFields(fields);
    // The layout's integer is in hundredths: 150 is stored as 1.5; without one the field keeps its
    // value.
    if (!fields.ints.empty())
        m_stored = static_cast<float>(fields.ints[0]) / 100.0f;
}

void ReticleTargetter::UpdateSelf(int ms)
{
    if (m_weapon)
        SetAnimFrame(m_weapon->GetConeRadius());
    HUDControl::UpdateSelf(ms);
}

HudBox ReticleTargetter::GetReticleTargetterRect() const
{
    if (!m_weapon)
        return {-1, -1, -1, -1};
    Vec const c = GetAbsolutePosition();
    auto const r = static_cast<float>(m_weapon->GetConeRadius());
    return {c.X - r, c.Y - r, c.X + r, c.Y + r};
}

void ReticleTargetter::SetAnim(int id, int param)
{
    // An id without a case, kLookIdle among them, shows as Idle.
    char const* label = "Idle";
    switch (id) {
    case kLookOutOfRange: label = "OutOfRange"; break;
    case kLookLocking: label = "Locking"; break;
    case kLookLocked: label = "Locked"; break;
    case kLookAllies: label = "Allies"; break;
    case kLookAC130_20mm: label = "AC130_20mm"; break;
    case kLookAC130_40mm: label = "AC130_40mm"; break;
    case kLookAC130_105mm: label = "AC130_105mm"; break;
    default: break;
    }
    HUDControlSWF::SetAnim(id, label, param);
}
