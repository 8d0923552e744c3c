#pragma once
// Up to ten simultaneous touches. The first `count` entries of the order name the active
// touches; a touch keeps its first point and its newest 60 further points in a ring. An ended
// touch keeps its id and points until its slot is reused.
#include "vnf/app/Point.h"
#include "vnf/events/CoreEvent.h"

#include <cstdint>

namespace vnf {

class InputDevice;

class TouchPad {
public:
    static constexpr int kMaxTouches = 10;
    static constexpr int kRingSize = 60;
    static constexpr uint32_t kNoId = 0xFFFFFFFFu;

    class Touch {
    public:
        uint32_t GetTouchId() const { return mId; }
        Point<short> GetFirstPoint() const { return mFirst; }
        int GetPointCount() const { return mRingCount + 1; }
        // Point 0 is the first point; the others run from oldest to newest.
        Point<short> GetPoint(int i) const;
        Point<short> GetLastPoint() const;

    private:
        friend class TouchPad;
        uint32_t mId = kNoId;
        Point<short> mFirst;
        int mRingStart = 0;
        int mRingCount = 0;
        Point<short> mRing[kRingSize];
    };

    TouchPad();

    int GetTouchCount() const { return mCount; }
    // The active touch at that position of the order; null outside 0 .. count - 1.
    Touch const* GetTouchByIndex(int index) const;
    // Searches all ten slots, active or not.
    Touch const* GetTouchByUniqueID(uint32_t id) const;

    // Applies a touch event; false when the event is to be ignored (an eleventh touch, or a
    // move or end of no active touch).
    bool Update(int type, uint32_t id, short x, short y);

    // Posts a touch event from `device` for pad `index`; with `convert` the position goes
    // through the application's device-to-screen conversion.
    static void RaiseTouchEvent(InputDevice* device, int index, InputEventType type, uint32_t id,
                                float x, float y, bool convert);

private:
    int mOrder[kMaxTouches];
    int mCount = 0;
    Touch mTouches[kMaxTouches];
};

} // namespace vnf
