#pragma once
// A gamepad: buttons, cursors, analog sticks and touch pads, counted by its owner.
#include "vnf/input/InputDevice.h"

namespace vnf {

class Gamepad : public InputDevice {
public:
    static Rtti const sRtti;

    Rtti const* GetRtti() const override { return &sRtti; }
    bool PreSendEvent(CoreEvent& event) override;

    // Indices outside the device's counts raise nothing.
    void RaiseButtonEvent(int button, bool down);
    void RaiseCursorVisibilityEvent(int cursor, bool inside, short x, short y);
    void RaiseCursorMoveEvent(int cursor, short x, short y);
    void RaiseAnalogicStickEvent(int stick, float x, float y);
    void RaiseAccelerometerEvent(float x, float y, float z);
    void RaiseGyroscopeEvent(float x, float y, float z);
    void RaiseTouchEvent(int pad, InputEventType type, uint32_t id, float x, float y,
                         bool convert);
};

} // namespace vnf
