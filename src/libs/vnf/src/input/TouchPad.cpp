/*
 * Tracks touches in a fixed set of slots and posts touch events to an input device. Update changes
 * the slots through mOrder, whose first mCount entries name the slots in use, and the getters read
 * them back. Each touch keeps its starting point and a ring of its latest points.
 */
#include "vnf/input/TouchPad.h"

#include "vnf/input/InputDevice.h"

#include "ScreenCoord.h"

namespace vnf {

Point<short> TouchPad::Touch::GetPoint(int i) const
{
    // Index 1 is the oldest move still in the ring and mRingCount the newest.
    if (i <= 0 || i > mRingCount)
        return mFirst;
    return mRing[(mRingStart + i - 1) % kRingSize];
}

Point<short> TouchPad::Touch::GetLastPoint() const
{
    return mRingCount == 0 ? mFirst : mRing[(mRingStart + mRingCount - 1) % kRingSize];
}

TouchPad::TouchPad()
{
    for (int i = 0; i < kMaxTouches; ++i)
        mOrder[i] = i;
}

TouchPad::Touch const* TouchPad::GetTouchByIndex(int index) const
{
    if (index < 0 || index >= mCount)
        return nullptr;
    return &mTouches[mOrder[index]];
}

TouchPad::Touch const* TouchPad::GetTouchByUniqueID(uint32_t id) const
{
    // Slots past mCount are searched too, so an ended touch is found until its slot is reused;
    // live ones come first.
    for (int i = 0; i < kMaxTouches; ++i)
        if (mTouches[mOrder[i]].mId == id)
            return &mTouches[mOrder[i]];
    return nullptr;
}

bool TouchPad::Update(int type, uint32_t id, short x, short y)
{
    if (type == IET_TOUCHPAD_BEGAN) {
        if (mCount >= kMaxTouches)
            return false;
        Touch& t = mTouches[mOrder[mCount]];
        t.mId = id;
        t.mFirst = {x, y};
        t.mRingStart = 0;
        t.mRingCount = 0;
        ++mCount;
        return true;
    }
    if (type != IET_TOUCHPAD_MOVED && type != IET_TOUCHPAD_ENDED)
        return false;
    int pos = 0;
    while (pos < mCount && mTouches[mOrder[pos]].mId != id)
        ++pos;
    if (pos == mCount)
        return false;
    Touch& t = mTouches[mOrder[pos]];
    t.mRing[(t.mRingStart + t.mRingCount) % kRingSize] = {x, y};
    // When full, the new point has just replaced the oldest, so the start moves on by one.
    if (t.mRingCount == kRingSize)
        t.mRingStart = (t.mRingStart + 1) % kRingSize;
    else
        ++t.mRingCount;
    // Swapping keeps mOrder a permutation: ending position 0 of {0, 1, 2} gives {2, 1, 0} with two
    // live, and slot 0 is handed out next.
    if (type == IET_TOUCHPAD_ENDED) {
        int const last = mCount - 1;
        int const slot = mOrder[pos];
        mOrder[pos] = mOrder[last];
        mOrder[last] = slot;
        --mCount;
    }
    return true;
}

void TouchPad::RaiseTouchEvent(InputDevice* device, int index, InputEventType type, uint32_t id,
                               float x, float y, bool convert)
{
    if (!device)
        return;
    TouchPadEvent e;
    e.type = static_cast<uint16_t>(type);
    e.pad = index;
    e.touchId = id;
    e.position = InputPosition(x, y, convert);
    device->Post(e);
}

} // namespace vnf
