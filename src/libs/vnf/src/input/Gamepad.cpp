/*
 * Carries gamepad input in two stages. The Raise functions fill an event and post it without
 * touching the device's state; PreSendEvent takes such an event and writes its values into the
 * buttons, cursors, sticks, touch pads or sensor fields. Button and cursor changes go through the
 * base class, which also registers the device for the next frame's reset. PreSendEvent returns
 * true except for touch events, where a missing pad gives false and an existing pad decides for
 * itself.
 */
#include "vnf/input/Gamepad.h"

#include "vnf/input/TabletController.h"

#include "SensorEvent.h"

namespace vnf {

// The type chain runs from TabletController through Gamepad to InputDevice, whose own parent is
// null.
Rtti const Gamepad::sRtti{Rtti::kTag, &InputDevice::sRtti, "Gamepad"};
Rtti const TabletController::sRtti{Rtti::kTag, &Gamepad::sRtti, "TabletController"};

namespace {

// With a count of 4 the indices 0 to 3 pass. An empty list lets none through, so raising an event
// for a part the gamepad lacks does nothing.
bool InRange(int index, unsigned count)
{
    return index >= 0 && static_cast<unsigned>(index) < count;
}

} // namespace

bool Gamepad::PreSendEvent(CoreEvent& event)
{
    switch (event.type) {
    case IET_GAMEPAD_BUTTON_PRESSED:
    case IET_GAMEPAD_BUTTON_RELEASED: {
        auto& e = static_cast<GamepadButtonEvent&>(event);
        UpdateButton(static_cast<unsigned>(e.button), e.type == IET_GAMEPAD_BUTTON_PRESSED);
        return true;
    }
    case IET_GAMEPAD_CURSOR_IN:
    case IET_GAMEPAD_CURSOR_MOVED: {
        auto& e = static_cast<GamepadCursorEvent&>(event);
        UpdateCursor(static_cast<unsigned>(e.cursor), true, e.x, e.y);
        return true;
    }
    case IET_GAMEPAD_CURSOR_OUT: {
        auto& e = static_cast<GamepadCursorEvent&>(event);
        if (Cursor* c = mCursors[static_cast<unsigned>(e.cursor)]) {
            // An out event is raised without a position, so the cursor's last one is written into
            // the event, and the cursor keeps its place while its inside flag is cleared.
            e.x = c->x;
            e.y = c->y;
            UpdateCursor(static_cast<unsigned>(e.cursor), false, e.x, e.y);
        }
        return true;
    }
    case IET_GAMEPAD_SENSOR_STICK_CHANGED: {
        auto& e = static_cast<GamepadSensorEvent&>(event);
        if (AnalogicStick* s = mSticks[static_cast<unsigned>(e.index)])
            s->UpdateFrame(e.x, e.y);
        return true;
    }
    case IET_GAMEPAD_SENSOR_ACCELEROMETER_CHANGED: {
        auto& e = static_cast<GamepadSensorEvent&>(event);
        mAccelerometer = {e.x, e.y, e.z};
        return true;
    }
    case IET_GAMEPAD_SENSOR_GYROSCOPE_CHANGED: {
        auto& e = static_cast<GamepadSensorEvent&>(event);
        mGyroscope = {e.x, e.y, e.z};
        return true;
    }
    case IET_TOUCHPAD_BEGAN:
    case IET_TOUCHPAD_MOVED:
    case IET_TOUCHPAD_ENDED: {
        auto& e = static_cast<TouchPadEvent&>(event);
        TouchPad* pad = mTouchPads[static_cast<unsigned>(e.pad)];
        return pad && pad->Update(e.type, e.touchId, e.position.x, e.position.y);
    }
    default:
        return true;
    }
}

void Gamepad::RaiseButtonEvent(int button, bool down)
{
    if (!InRange(button, mButtons.GetCount()))
        return;
    GamepadButtonEvent e;
    e.type = down ? IET_GAMEPAD_BUTTON_PRESSED : IET_GAMEPAD_BUTTON_RELEASED;
    e.button = button;
    Post(e);
}

void Gamepad::RaiseCursorVisibilityEvent(int cursor, bool inside, short x, short y)
{
    if (!InRange(cursor, mCursors.GetCount()))
        return;
    GamepadCursorEvent e;
    e.type = inside ? IET_GAMEPAD_CURSOR_IN : IET_GAMEPAD_CURSOR_OUT;
    e.cursor = cursor;
    // The position passed in is not used when the cursor leaves; PreSendEvent fills in the last
    // known one.
    if (inside) {
        e.x = x;
        e.y = y;
    }
    Post(e);
}

void Gamepad::RaiseCursorMoveEvent(int cursor, short x, short y)
{
    if (!InRange(cursor, mCursors.GetCount()))
        return;
    GamepadCursorEvent e;
    e.type = IET_GAMEPAD_CURSOR_MOVED;
    e.cursor = cursor;
    e.x = x;
    e.y = y;
    Post(e);
}

void Gamepad::RaiseAnalogicStickEvent(int stick, float x, float y)
{
    if (!InRange(stick, mSticks.GetCount()))
        return;
    AnalogicStick::RaiseChangedEvent(this, stick, x, y);
}

void Gamepad::RaiseAccelerometerEvent(float x, float y, float z)
{
    // The accelerometer's thread calls this, so the reading is posted here and stored in
    // mAccelerometer by PreSendEvent.
    PostSensorEvent(*this, IET_GAMEPAD_SENSOR_ACCELEROMETER_CHANGED, 0, x, y, z);
}

void Gamepad::RaiseGyroscopeEvent(float x, float y, float z)
{
    PostSensorEvent(*this, IET_GAMEPAD_SENSOR_GYROSCOPE_CHANGED, 0, x, y, z);
}

void Gamepad::RaiseTouchEvent(int pad, InputEventType type, uint32_t id, float x, float y,
                              bool convert)
{
    if (!InRange(pad, mTouchPads.GetCount()))
        return;
    TouchPad::RaiseTouchEvent(this, pad, type, id, x, y, convert);
}

} // namespace vnf
