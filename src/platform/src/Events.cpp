/*
 * Holds one process-wide queue of input events, with helpers that build events and read their
 * properties. PushEvent appends under gMutex and wakes a waiter; GetEvent first pumps window input
 * into the same queue, then takes the oldest event or waits. The builders fill the fields of their
 * own domain and leave the others at zero, which is why GetScreenEventProperty checks domain and
 * screen type before it answers.
 */
#include "platform/Events.h"

#include "platform/Screen.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace plat {

namespace {

std::mutex gMutex;
std::condition_variable gArrived;
std::deque<Event> gQueue;

// The caller holds gMutex. A null out still removes the event, discarding it.
bool TakeLocked(Event* out)
{
    if (gQueue.empty())
        return false;
    if (out)
        *out = gQueue.front();
    gQueue.pop_front();
    return true;
}

} // namespace

Event ScreenKeyEvent(int keySym, bool down)
{
    Event e;
    e.domain = kDomainScreen;
    e.screenType = kScreenEventKeyboard;
    e.keyFlags = kKeySymValid | (down ? kKeyDown : 0);
    e.keySym = keySym;
    return e;
}

Event ScreenTouchEvent(int screenType, int touchId, int x, int y)
{
    Event e;
    e.domain = kDomainScreen;
    e.screenType = screenType;
    e.touchId = touchId;
    e.position[0] = x;
    e.position[1] = y;
    return e;
}

Event NavigatorWindowStateEvent(int state)
{
    Event e;
    e.domain = kDomainNavigator;
    e.code = kNavigatorWindowState;
    e.windowState = state;
    return e;
}

Event NavigatorEvent(int code)
{
    Event e;
    e.domain = kDomainNavigator;
    e.code = code;
    return e;
}

Event VirtualKeyboardEvent(int code, int height)
{
    Event e;
    e.domain = kDomainVirtualKeyboard;
    e.code = code;
    e.value = height;
    return e;
}

Event OrientationEvent(int angle)
{
    Event e;
    e.domain = kDomainOrientation;
    e.code = kOrientationInfo;
    e.value = angle;
    return e;
}

void PushEvent(Event const& event)
{
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gQueue.push_back(event);
    }
    // Signalled after the lock is released, so the woken thread does not have to wait for this one
    // to let go of it.
    gArrived.notify_one();
}

bool GetEvent(Event* out, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    auto const deadline = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        // Must run before gMutex is taken: it calls PushEvent, which locks the same non-recursive
        // mutex and would deadlock.
        PumpWindowEvents();
        std::unique_lock<std::mutex> lock(gMutex);
        // Tried before the deadline check, so an event already queued is returned even with a
        // timeout of 0.
        if (TakeLocked(out))
            return true;
        auto const now = Clock::now();
        if (timeoutMs <= 0 || now >= deadline)
            return false;
        // Window-system input does not signal the queue: look again at least every 10 ms.
        auto const slice = std::chrono::milliseconds(10);
        // Waits for the shorter of 10 ms and the time left: a 25 ms timeout with no events gives
        // waits of about 10, 10 and 5 ms. An early wake-up just goes round the loop again.
        gArrived.wait_for(lock, deadline - now < slice ? deadline - now : Clock::duration(slice));
    }
}

void ClearEvents()
{
    std::lock_guard<std::mutex> lock(gMutex);
    gQueue.clear();
}

int PendingEventCount()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return static_cast<int>(gQueue.size());
}

int GetScreenEventProperty(Event const& event, int property, int* values, int count)
{
    if (!values || count <= 0 || event.domain != kDomainScreen)
        return -1;
    switch (property) {
    case kEventPropertyType:
        values[0] = event.screenType;
        return 0;
    case kEventPropertyKeyFlags:
    case kEventPropertyKeySym:
        if (event.screenType != kScreenEventKeyboard)
            return -1;
        values[0] = property == kEventPropertyKeyFlags ? event.keyFlags : event.keySym;
        return 0;
    case kEventPropertyTouchId:
    case kEventPropertyPosition:
        // A range test that relies on the touch, move and release types being consecutive, 100 to
        // 102.
        if (event.screenType < kScreenEventMtouchTouch ||
            event.screenType > kScreenEventMtouchRelease)
            return -1;
        if (property == kEventPropertyTouchId) {
            values[0] = event.touchId;
            return 0;
        }
        values[0] = event.position[0];
        // A caller with room for one value gets x alone, and the call still succeeds.
        if (count > 1)
            values[1] = event.position[1];
        return 0;
    default:
        return -1;
    }
}

} // namespace plat
