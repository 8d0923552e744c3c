/*
 * Manages a growing list of fixed-size unit heaps for one block size. When the existing sub-heaps
 * are full a new one is added at the front, up to kMaxSubHeaps, and the queries ask or add up the
 * sub-heaps.
 */
#include "vecta/core/GrowableUnitHeap.h"

#include <new>

#include "vecta/core/Allocator.h"
#include "vecta/core/UnitHeap.h"
#include "vnf/memory/AllocationHooks.h"

namespace vecta {

void GrowableUnitHeap::init(int unitSize, int unitsPerHeap)
{
    mUnitSize = unitSize;
    mUnitsPerHeap = unitsPerHeap;
    // Forgets the sub-heaps without freeing them, so init may only run on a heap that has none.
    mCount = 0;
    for (UnitHeap*& h : mHeaps)
        h = nullptr;
}

void* GrowableUnitHeap::acquireSlow(int size)
{
    // Entry 0 is skipped here, so the caller has to try it beforehand.
    for (int i = 1; i < mCount; ++i) {
        if (void* p = mHeaps[i]->acquireBlock(size))
            return p;
    }
    if (mCount + 1 > kMaxSubHeaps)
        return nullptr;
    void* record = SwfAlloc(sizeof(UnitHeap), kMemHintDefault, __FILE__, __LINE__);
    UnitHeap* heap = new (record) UnitHeap();
    heap->init(mUnitSize, mUnitsPerHeap);
    // The new sub-heap goes to the front, where its free units are found first.
    for (int i = mCount; i > 0; --i)
        mHeaps[i] = mHeaps[i - 1];
    mHeaps[0] = heap;
    ++mCount;
    return heap->acquireBlock(size);
}

bool GrowableUnitHeap::isMemoryInHeap(void const* p) const
{
    for (int i = 0; i < mCount; ++i) {
        if (mHeaps[i]->isMemoryInHeap(p))
            return true;
    }
    return false;
}

bool GrowableUnitHeap::canAllocate(int size) const
{
    for (int i = 0; i < mCount; ++i) {
        // Looks at present sub-heaps only; false does not mean that acquireSlow would fail.
        if (size <= mHeaps[i]->getUnitSize() && mHeaps[i]->getUsedCount() < mHeaps[i]->getUnitCount())
            return true;
    }
    return false;
}

int GrowableUnitHeap::getUsedHeap() const
{
    int sum = 0;
    for (int i = 0; i < mCount; ++i)
        sum += mHeaps[i]->getUsedHeap();
    return sum;
}

int GrowableUnitHeap::getTotalHeap() const
{
    int sum = 0;
    for (int i = 0; i < mCount; ++i)
        sum += mHeaps[i]->getTotalHeap();
    return sum;
}

int GrowableUnitHeap::getPeak() const
{
    int sum = 0;
    // Sub-heaps may peak at different times, so this sum can exceed the highest use at one moment.
    for (int i = 0; i < mCount; ++i)
        sum += mHeaps[i]->getPeak();
    return sum;
}

void GrowableUnitHeap::destroy()
{
    for (int i = 0; i < mCount; ++i) {
        mHeaps[i]->destroy();
        // The record was built with placement new in SwfAlloc memory, so the destructor runs by
        // hand before the memory goes back.
        mHeaps[i]->~UnitHeap();
        SwfFree(mHeaps[i]);
        mHeaps[i] = nullptr;
    }
    mCount = 0;
    mUnitSize = 0;
    mUnitsPerHeap = 0;
}

} // namespace vecta
