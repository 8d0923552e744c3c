#pragma once
// The knob of a stick base, dragged by the finger through its follow-touch and interaction
// settings; the base reads how far it is from its centre.
#include "Hud/Controls/HUDControlSWF.h"

class ThumbstickTip : public HUDControlSWF {
public:
    using HUDControlSWF::HUDControlSWF;
    void LoadTypeFields(Structs::HUDControlTypeFields const& fields) override
    {
        HUDControlSWF::LoadTypeFields(fields);
        m_text = fields.text;
    }

private:
    std::string m_text;
};
