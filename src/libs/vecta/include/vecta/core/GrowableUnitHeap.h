#pragma once
// One size class: up to 31 sub-heaps of the same unit size, made on demand, newest first.
#include "vecta/core/UnitHeap.h"

namespace vecta {

class GrowableUnitHeap {
public:
    static constexpr int kMaxSubHeaps = 31;

    void init(int unitSize, int unitsPerHeap);
    void destroy();

    // Null when every sub-heap is full and no further one may be made.
    void* acquireBlock(int size)
    {
        // The newest sub-heap serves nearly every request.
        if (mCount > 0) {
            if (void* p = mHeaps[0]->acquireBlock(size))
                return p;
        }
        return acquireSlow(size);
    }
    bool releaseBlock(void* p)
    {
        for (int i = 0; i < mCount; ++i) {
            if (mHeaps[i]->releaseBlock(p))
                return true;
        }
        return false;
    }
    bool isMemoryInHeap(void const* p) const;
    bool canAllocate(int size) const;

    int getUsedHeap() const;
    int getTotalHeap() const;
    int getPeak() const;
    int getHeapCount() const { return mCount; }
    int getUnitSize() const { return mUnitSize; }
    int getUnitsPerHeap() const { return mUnitsPerHeap; }

private:
    void* acquireSlow(int size);

    UnitHeap* mHeaps[32] = {};
    int mCount = 0;
    int mUnitSize = 0;
    int mUnitsPerHeap = 0;
};

} // namespace vecta
