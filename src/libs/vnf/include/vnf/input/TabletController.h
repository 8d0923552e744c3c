#pragma once
// The tablet's gamepad: its touch screen is the touch pad.
#include "vnf/input/Gamepad.h"

namespace vnf {

class TabletController : public Gamepad {
public:
    static Rtti const sRtti;
    Rtti const* GetRtti() const override { return &sRtti; }
};

} // namespace vnf
