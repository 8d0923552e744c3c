#pragma once
// A control whose animations are numbered stages ("stage1", "stage2", ...).
#include "Hud/Controls/HUDControlSWF.h"

class HudRandomIconsSWF : public HUDControlSWF {
public:
    using HUDControlSWF::HUDControlSWF;
    void LoadTypeFields(Structs::HUDControlTypeFields const& fields) override;
    void SetAnim(int id, int param) override;
    // The stages it picks from: its layout's first number, at least one.
    int GetStageCount() const { return m_values[0] >= 1 ? m_values[0] : 1; }

private:
    int m_values[2] = {};
};
