/*
 * Holds what the input devices share: posting events stamped with source and time, changing
 * buttons and cursors, and the reset between frames. UpdateButton and UpdateCursor report the
 * device to its input manager through SetUpdated, and the manager's next UpdateFrame calls
 * ResetFrame on the reported devices. State changed without that report is not reset.
 */
#include "vnf/input/InputDevice.h"

#include "vnf/app/App.h"
#include "vnf/base/Time.h"
#include "vnf/console/Console.h"
#include "vnf/input/InputManager.h"

#include "ScreenCoord.h"

namespace vnf {

Rtti const InputDevice::sRtti{Rtti::kTag, nullptr, "InputDevice"};

void ReportInputIndexOutOfRange(std::atomic<bool>& reported, char const* file, int line)
{
    // The exchange returns the earlier value in one atomic step, so of several threads sharing a
    // flag just one prints.
    if (!reported.exchange(true))
        Console::Println("%s(%d): %s - %s", file, line, "operator[]", "idx >= mNum");
}

Point<short> InputPosition(float x, float y, bool convert)
{
    Point<short> p{ToScreenCoord(x), ToScreenCoord(y)};
    if (!convert)
        return p;
    App* app = App::GetInstance();
    return app ? app->ConvertPosDeviceToScreen(p) : p;
}

InputManager* InputDevice::GetInputManager() const
{
    if (mInputManager)
        return mInputManager;
    App* app = App::GetInstance();
    return app ? app->GetInputMgr() : nullptr;
}

void InputDevice::SetUpdated()
{
    if (InputManager* manager = GetInputManager())
        manager->AddUpdatedDevice(this);
}

void InputDevice::UpdateButton(unsigned index, bool down)
{
    if (SimpleButton* b = mButtons[index]) {
        b->UpdateFrame(down);
        SetUpdated();
    }
}

void InputDevice::UpdateCursor(unsigned index, bool inside, int x, int y)
{
    if (Cursor* c = mCursors[index]) {
        if (inside)
            c->flags |= Cursor::kInside;
        else
            c->flags &= static_cast<uint8_t>(~Cursor::kInside);
        c->x = static_cast<int16_t>(x);
        c->y = static_cast<int16_t>(y);
        SetUpdated();
    }
}

void InputDevice::ResetFrame()
{
    for (unsigned i = 0; i < mButtons.GetCount(); ++i)
        mButtons[i]->ResetFrame();
    for (unsigned i = 0; i < mCursors.GetCount(); ++i) {
        Cursor* c = mCursors[i];
        // The current state becomes the previous one: a cursor inside gets both bits, one outside
        // gets neither.
        c->flags = c->IsInside() ? (Cursor::kInside | Cursor::kWasInside) : 0;
        c->prevX = c->x;
        c->prevY = c->y;
    }
}

void InputDevice::Post(InputEvent& event)
{
    event.source = this;
    event.time = GetMilliseconds();
    if (App* app = App::GetInstance())
        app->GetEventMgr()->PostEvent(event);
}

} // namespace vnf
