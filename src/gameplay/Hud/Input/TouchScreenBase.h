#pragma once
// The touch tracker: framework touch events are queued as they are dispatched, and once a frame
// update() turns them into the map of touch points (by id, ascending) that the HUD engine and
// the menus read. A touch that begins and ends within one frame is still seen pressed for one
// frame, and a release followed by a new press is split across frames. Moves are smoothed over
// SMOOTHNESS_DELAY of frame time; a released point stays listed, inactive, for CLEAN_UP_DELAY.
// Main thread only.
#include "lumora/core/vector2d.h"
#include "vnf/events/EventReceiver.h"

#include <cstdint>
#include <map>

class TouchScreenBase : public vnf::EventReceiver {
public:
    static constexpr std::int32_t CLEAN_UP_DELAY = 300;
    static constexpr std::int32_t SMOOTHNESS_DELAY = 75;
    static constexpr int kQueueSize = 256;

    enum TouchEventKind : std::int32_t { kBegan = 0, kEnded = 1, kMoved = 2, kCancelled = 3 };

    struct _TouchEvent {
        std::int32_t kind = kBegan;
        std::int32_t id = 0;
        lumora::core::vector2d<float> position;
    };

    struct _TouchPointInfo {
        std::int32_t id = 0;
        lumora::core::vector2d<float> position;
        lumora::core::vector2d<float> previousPosition;
        std::int32_t lastChangeTime = 0;
        bool active = false;
        bool firstTouch = false;
        std::int32_t smoothingTimeLeft = 0;
        lumora::core::vector2d<float> smoothingTarget;
    };

    using TouchMap = std::map<std::int32_t, _TouchPointInfo>;

    TouchScreenBase();
    ~TouchScreenBase() override;
    TouchScreenBase(TouchScreenBase const&) = delete;
    TouchScreenBase& operator=(TouchScreenBase const&) = delete;

    bool OnEvent(vnf::CoreEvent const& event) override;
    virtual float GetCursorDisplacementX(bool reset);
    virtual float GetCursorDisplacementY(bool reset);
    virtual TouchMap::const_iterator GetTouchListBegin() const { return m_points.begin(); }
    virtual TouchMap::const_iterator GetTouchListEnd() const { return m_points.end(); }
    virtual int GetTouchListSize() const { return static_cast<int>(m_points.size()); }
    // False when the queue is full and the event was dropped.
    virtual bool touchBegan(lumora::core::vector2d<float> const& position, std::int32_t id);
    virtual bool touchMoved(lumora::core::vector2d<float> const& position, std::int32_t id);
    virtual bool touchEnded(lumora::core::vector2d<float> const& position, std::int32_t id);
    virtual bool touchCancelled(lumora::core::vector2d<float> const& position, std::int32_t id);
    // The position of an active point; null for a released or unknown one.
    virtual lumora::core::vector2d<float> const* getTouchPoint(std::int32_t id) const;
    // The point whether active or released; null when unknown.
    virtual _TouchPointInfo const* getTouchPointInfo(std::int32_t id) const;
    // Position minus previous position of an active point, else (0, 0).
    virtual lumora::core::vector2d<float> getTouchDisplacement(std::int32_t id) const;
    virtual void updateVnf() = 0;

    // The frame step, with the engine timer's time in milliseconds.
    void update(std::int32_t timeMs);
    // Drops the queued events and every point.
    void Reset();
    void clear() { m_points.clear(); }
    void ClearKeyPresses() {}
    void _trace(char const*) {}

    bool TouchEventListAddAtBack(_TouchEvent const& event);
    _TouchEvent TouchEventListGetFront() const;
    _TouchEvent TouchEventListRemoveFromFront();
    int QueuedEventCount() const { return m_queueCount; }

    void SetRotated(bool rotated) { m_rotated = rotated; }

protected:
    // The size touch coordinates arrive in (the current render target) and the logical screen
    // they are scaled to. The base assumes both are the logical screen.
    virtual void GetRenderTargetSize(int& width, int& height) const;
    virtual void GetLogicalScreenSize(int& width, int& height) const;

private:
    bool Queue(std::int32_t kind, lumora::core::vector2d<float> const& position, std::int32_t id);
    void ProcessTouchEvent(_TouchEvent const& event);

    TouchMap m_points;
    std::int32_t m_time = 0;
    std::int32_t m_frameDelta = 0;
    _TouchEvent m_queue[kQueueSize];
    int m_queueFront = 0;
    int m_queueCount = 0;
    bool m_rotated = false;
};
