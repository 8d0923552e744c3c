#pragma once
// A container of analogue inputs: its axis values are the sum of those of its stick bases
// (layout type 6) and touch pads (type 8). The HUD reads them every frame for movement and
// looking. Values are not clamped: sensitivities and several sticks can take them past 1.
#include "Hud/Controls/HUDControlSWF.h"

class Thumbstick : public HUDControlSWF {
public:
    static constexpr int kTypeStickBase = 6;
    static constexpr int kTypeTouchPad = 8;

    using HUDControlSWF::HUDControlSWF;
    Vec Get_Thumbstick_AxisValues() const;
    void ScaleCurrentSensitivity(float a, float b);
    Vec GetCurrentSensitivityScale() const { return m_sensitivityScale; }

protected:
    // The sum over the children of those two types.
    Vec ChildrenAxisValues() const;

    Vec m_sensitivityScale{0, 0};
};
