/*
 * Posts mouse moves, clicks and wheel turns as events and applies them to the cursor, buttons and
 * wheel total in PreSendEvent.
 */
#include "vnf/input/Mouse.h"

#include "ScreenCoord.h"

namespace vnf {

Rtti const Mouse::sRtti{Rtti::kTag, &InputDevice::sRtti, "Mouse"};

Mouse::Mouse()
{
    mButtons.Set(kButtonCount, mButtonStates);
    mCursors.Set(1, &mCursor);
}

void Mouse::ResetFrame()
{
    InputDevice::ResetFrame();
    mWheel = 0.0f;
}

bool Mouse::PreSendEvent(CoreEvent& event)
{
    auto& e = static_cast<MouseEvent&>(event);
    switch (event.type) {
    case IET_MOUSE_MOVED:
        UpdateCursor(0, true, e.position.x, e.position.y);
        return true;
    case IET_MOUSE_WHEEL:
        // Turns add up within a frame: 0.5 and 1 give 1.5. SetUpdated is needed because without it
        // ResetFrame might not run and the total would carry over.
        mWheel += e.wheel;
        SetUpdated();
        break;
    case IET_MOUSE_BTN_DOWN:
    case IET_MOUSE_BTN_UP:
        if (e.button >= 0)
            UpdateButton(static_cast<unsigned>(e.button), e.type == IET_MOUSE_BTN_DOWN);
        break;
    default:
        return true;
    }
    // Button and wheel events are raised without a position and get the cursor's here; moves have
    // returned earlier, since they bring their own.
    e.position = {mCursor.x, mCursor.y};
    return true;
}

void Mouse::RaiseButtonEvent(int button, bool down)
{
    MouseEvent e;
    e.type = down ? IET_MOUSE_BTN_DOWN : IET_MOUSE_BTN_UP;
    e.button = button;
    Post(e);
}

void Mouse::RaiseMoveEvent(float x, float y, bool convert)
{
    MouseEvent e;
    e.type = IET_MOUSE_MOVED;
    e.button = -1;
    e.position = InputPosition(x, y, convert);
    Post(e);
}

void Mouse::RaiseWheelEvent(float delta)
{
    MouseEvent e;
    e.type = IET_MOUSE_WHEEL;
    e.button = -1;
    e.wheel = delta;
    Post(e);
}

} // namespace vnf
