#pragma once
// A mouse of 9 buttons with one cursor and the sum of this frame's wheel deltas.
#include "vnf/input/InputDevice.h"

namespace vnf {

class Mouse : public InputDevice {
public:
    static constexpr int kButtonCount = 9;
    static Rtti const sRtti;

    Mouse();

    Rtti const* GetRtti() const override { return &sRtti; }
    void ResetFrame() override;
    bool PreSendEvent(CoreEvent& event) override;

    float GetWheel() const { return mWheel; }

    void RaiseButtonEvent(int button, bool down);
    void RaiseMoveEvent(float x, float y, bool convert);
    void RaiseWheelEvent(float delta);

private:
    SimpleButton mButtonStates[kButtonCount];
    Cursor mCursor;
    float mWheel = 0.0f;
};

} // namespace vnf
