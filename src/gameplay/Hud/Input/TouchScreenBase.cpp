/*
 * Buffers touch events in a ring and replays them into a map of touch points once per update().
 * OnEvent and the touch methods only add to the queue; the map changes in update(), apart from
 * clear() and Reset(). Each update first ages the existing points, then takes a batch of events
 * that ends before a press and a release would merge, and last moves active points towards their
 * smoothing targets. Positions are scaled from render target to logical screen when an event is
 * taken, not when it is queued.
 */
#include "Hud/Input/TouchScreenBase.h"

#include "App/Application.h"
#include "vnf/events/CoreEvent.h"

#include <cassert>

using lumora::core::vector2d;

namespace {

// Whether more than `delay` ms lie between `then` and `now`, without signed overflow when the
// clock wraps.
bool Elapsed(std::int32_t then, std::int32_t now, std::int32_t delay)
{
    // Unsigned subtraction wraps cleanly: from 2147483600 to a wrapped -2147483600 it gives 96 ms.
    std::uint32_t const diff = static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(then);
    return static_cast<std::int32_t>(diff) > delay;
}

} // namespace

TouchScreenBase::TouchScreenBase()
{
    enabled = true;
}

TouchScreenBase::~TouchScreenBase() = default;

bool TouchScreenBase::OnEvent(vnf::CoreEvent const& event)
{
    if (event.type != vnf::IET_TOUCHPAD_BEGAN && event.type != vnf::IET_TOUCHPAD_MOVED &&
        event.type != vnf::IET_TOUCHPAD_ENDED)
        return false;
    // The cast is valid only because the check above let nothing but touch events through. The
    // result of OnEvent says that the event was a touch, not that it found room in the queue.
    auto const& touch = static_cast<vnf::TouchPadEvent const&>(event);
    vector2d<float> const p(static_cast<float>(touch.position.x), static_cast<float>(touch.position.y));
    auto const id = static_cast<std::int32_t>(touch.touchId);
    if (event.type == vnf::IET_TOUCHPAD_BEGAN)
        touchBegan(p, id);
    else if (event.type == vnf::IET_TOUCHPAD_MOVED)
        touchMoved(p, id);
    else
        touchEnded(p, id);
    return true;
}

float TouchScreenBase::GetCursorDisplacementX(bool)
{
    return 0.0f;
}

float TouchScreenBase::GetCursorDisplacementY(bool)
{
    return 0.0f;
}

bool TouchScreenBase::Queue(std::int32_t kind, vector2d<float> const& position, std::int32_t id)
{
    _TouchEvent event;
    event.kind = kind;
    event.id = id;
    event.position = position;
    // Mirroring both axes is a half turn. It happens on queueing, so a later SetRotated leaves
    // waiting events as they are.
    if (m_rotated) {
        int w = 0, h = 0;
        GetLogicalScreenSize(w, h);
        event.position.X = static_cast<float>(w) - position.X;
        event.position.Y = static_cast<float>(h) - position.Y;
    }
    return TouchEventListAddAtBack(event);
}

bool TouchScreenBase::touchBegan(vector2d<float> const& position, std::int32_t id)
{
    return Queue(kBegan, position, id);
}

bool TouchScreenBase::touchMoved(vector2d<float> const& position, std::int32_t id)
{
    return Queue(kMoved, position, id);
}

bool TouchScreenBase::touchEnded(vector2d<float> const& position, std::int32_t id)
{
    return Queue(kEnded, position, id);
}

bool TouchScreenBase::touchCancelled(vector2d<float> const& position, std::int32_t id)
{
    return Queue(kCancelled, position, id);
}

vector2d<float> const* TouchScreenBase::getTouchPoint(std::int32_t id) const
{
    auto const it = m_points.find(id);
    // The pointer leads into the map and stays valid until the point is erased, which update(),
    // clear() or Reset() can do, so it should not be kept across frames.
    return it != m_points.end() && it->second.active ? &it->second.position : nullptr;
}

TouchScreenBase::_TouchPointInfo const* TouchScreenBase::getTouchPointInfo(std::int32_t id) const
{
    auto const it = m_points.find(id);
    return it != m_points.end() ? &it->second : nullptr;
}

vector2d<float> TouchScreenBase::getTouchDisplacement(std::int32_t id) const
{
    auto const it = m_points.find(id);
    if (it == m_points.end() || !it->second.active)
        return {0.0f, 0.0f};
    return it->second.position - it->second.previousPosition;
}

bool TouchScreenBase::TouchEventListAddAtBack(_TouchEvent const& event)
{
    // A full queue refuses the new event and keeps the older ones, so their order is unbroken.
    if (m_queueCount >= kQueueSize)
        return false;
    // The free slot wraps round: with the front at 250 and 10 events waiting, the next goes to 260
    // % 256 = 4.
    m_queue[(m_queueFront + m_queueCount) % kQueueSize] = event;
    ++m_queueCount;
    return true;
}

TouchScreenBase::_TouchEvent TouchScreenBase::TouchEventListGetFront() const
{
    assert(m_queueCount > 0 && "the touch event queue is empty");
    return m_queue[m_queueFront];
}

TouchScreenBase::_TouchEvent TouchScreenBase::TouchEventListRemoveFromFront()
{
    // Callers must check the count first, since the assert is gone in builds with NDEBUG and the
    // count would then drop below zero.
    assert(m_queueCount > 0 && "the touch event queue is empty");
    _TouchEvent const event = m_queue[m_queueFront];
    --m_queueCount;
    m_queueFront = (m_queueFront + 1) % kQueueSize;
    return event;
}

void TouchScreenBase::GetRenderTargetSize(int& width, int& height) const
{
    GetLogicalScreenSize(width, height);
}

void TouchScreenBase::GetLogicalScreenSize(int& width, int& height) const
{
    width = Application::kScreenWidth;
    height = Application::kScreenHeight;
    if (Application::s_instance) {
        width = Application::s_instance->GetScreenWidth();
        height = Application::s_instance->GetScreenHeight();
    }
}

void TouchScreenBase::ProcessTouchEvent(_TouchEvent const& event)
{
    int targetW = 0, targetH = 0, logicalW = 0, logicalH = 0;
    GetRenderTargetSize(targetW, targetH);
    GetLogicalScreenSize(logicalW, logicalH);
    vector2d<float> p = event.position;
    // A target without size (no driver yet) leaves the coordinates as they came.
    if (targetW > 0 && targetH > 0) {
        // On a target 1920 wide and a logical screen 960 wide, x = 500 becomes 250.
        p.X = static_cast<float>(logicalW) * p.X / static_cast<float>(targetW);
        p.Y = static_cast<float>(logicalH) * p.Y / static_cast<float>(targetH);
    }
    auto it = m_points.find(event.id);
    if (event.kind == kBegan) {
        // Taken before the insertion, which would make the map non-empty. Released points still
        // listed count too, so a press soon after a release is not a first touch.
        bool const wasEmpty = m_points.empty();
        if (it == m_points.end()) {
            it = m_points.emplace(event.id, _TouchPointInfo{}).first;
            it->second.id = event.id;
        }
        _TouchPointInfo& info = it->second;
        info.firstTouch = wasEmpty;
        // Equal positions give the new press no displacement, even when the id is reused, and
        // clearing the smoothing time below drops a target left over from the earlier touch.
        info.position = info.previousPosition = p;
        info.active = true;
        info.lastChangeTime = m_time;
        info.smoothingTimeLeft = 0;
        return;
    }
    // Moves and releases of an unknown id are ignored; only a press creates a point.
    if (it == m_points.end())
        return;
    _TouchPointInfo& info = it->second;
    switch (event.kind) {
    case kMoved:
        // A repeat of the position already reached or aimed at just refreshes the time. Restarting
        // the smoothing here would delay the arrival with each repeat.
        if ((info.smoothingTimeLeft > 0 && info.smoothingTarget == p) ||
            (info.smoothingTimeLeft == 0 && info.position == p)) {
            info.lastChangeTime = m_time;
        } else {
            info.smoothingTimeLeft = SMOOTHNESS_DELAY;
            info.smoothingTarget = p;
            info.lastChangeTime = m_time;
        }
        break;
    case kEnded:
    case kCancelled:
        // A release jumps straight to its final position, as the smoothing loop skips inactive
        // points. A cancelled touch is put at (-100, -100), outside the screen.
        info.previousPosition = info.position;
        info.position = event.kind == kEnded ? p : vector2d<float>(-100.0f, -100.0f);
        info.lastChangeTime = m_time;
        info.active = false;
        break;
    default: break;
    }
}

void TouchScreenBase::update(std::int32_t timeMs)
{
    // Runs before the queue is read, so events a platform adds here can be taken in the same
    // frame.
    updateVnf();
    m_frameDelta = static_cast<std::int32_t>(static_cast<std::uint32_t>(timeMs) - static_cast<std::uint32_t>(m_time));
    m_time = timeMs;

    for (auto it = m_points.begin(); it != m_points.end();) {
        _TouchPointInfo& info = it->second;
        // Saved before events and smoothing move the point, so the displacement covers exactly
        // this update.
        info.previousPosition = info.position;
        // The point goes once more than CLEAN_UP_DELAY has passed: at 300 ms it stays, at 301 ms
        // it is erased.
        if (!info.active && Elapsed(info.lastChangeTime, m_time, CLEAN_UP_DELAY))
            it = m_points.erase(it);
        else
            ++it;
    }

    if (m_queueCount > 0) {
        // The first press or release taken sets the opposite kind as the stop, whatever the touch
        // id; until then -1 matches no event. A queue of began, moved, ended, began takes three
        // updates: began and moved, then ended, then the second began. Moves and cancellations do
        // not set a stop.
        int stopKind = -1;
        auto take = [&] {
            _TouchEvent const event = TouchEventListRemoveFromFront();
            if (stopKind < 0 && event.kind == kBegan)
                stopKind = kEnded;
            else if (stopKind < 0 && event.kind == kEnded)
                stopKind = kBegan;
            ProcessTouchEvent(event);
        };
        take();
        while (m_queueCount > 0 && TouchEventListGetFront().kind != stopKind)
            take();
    }

    for (auto& [id, info] : m_points) {
        if (!info.active || info.smoothingTimeLeft <= 0)
            continue;
        if (info.smoothingTimeLeft < m_frameDelta) {
            info.position = info.smoothingTarget;
            info.smoothingTimeLeft = 0;
        } else {
            // Dividing by the time left gives an even speed: for a target 30 away and frames of 25
            // ms, the shares 25/75, 25/50 and 25/25 each move the point by 10. A frame longer than
            // the time left lands on the target above.
            float const r = static_cast<float>(m_frameDelta) / static_cast<float>(info.smoothingTimeLeft);
            info.position.X += r * (info.smoothingTarget.X - info.position.X);
            info.position.Y += r * (info.smoothingTarget.Y - info.position.Y);
            info.smoothingTimeLeft -= m_frameDelta;
        }
    }
}

void TouchScreenBase::Reset()
{
    // The queue must be emptied as well, or a waiting press would bring a point back at the next
    // update. The clock is kept, so the next frame time stays right.
    while (m_queueCount > 0)
        TouchEventListRemoveFromFront();
    clear();
}
