/*
 * Sums the axis values of child controls and hands sensitivity scales down to them. Children are
 * told apart by their layout type, and an inactive or childless container reads as (0, 0).
 */
#include "Hud/Input/Thumbstick.h"

#include "Hud/Input/ThumbstickBase.h"
#include "Hud/Input/TouchPad.h"

HUDControl::Vec Thumbstick::ChildrenAxisValues() const
{
    Vec sum(0, 0);
    for (int i = 0; i < GetChildCount(); ++i) {
        HUDControl* c = GetChild(i);
        // The axis getter is not virtual, so the cast picks the right version. It is unchecked:
        // the type number must match the child's real class.
        if (c->GetType() == kTypeStickBase)
            sum = sum + static_cast<ThumbstickBase*>(c)->Get_Thumbstick_AxisValues();
        else if (c->GetType() == kTypeTouchPad)
            sum = sum + static_cast<TouchPad*>(c)->Get_Thumbstick_AxisValues();
    }
    return sum;
}

HUDControl::Vec Thumbstick::Get_Thumbstick_AxisValues() const
{
    if (!m_active || m_children.empty())
        return {0, 0};
    return ChildrenAxisValues();
}

void Thumbstick::ScaleCurrentSensitivity(float a, float b)
{
    m_sensitivityScale = {a, b};
    for (int i = 0; i < GetChildCount(); ++i) {
        HUDControl* c = GetChild(i);
        if (c->GetType() == kTypeStickBase)
            static_cast<Thumbstick*>(c)->ScaleCurrentSensitivity(a, b);
        else if (c->GetType() == kTypeTouchPad)
            static_cast<TouchPad*>(c)->ScaleCurrentSensitivity(a, b);
    }
}
