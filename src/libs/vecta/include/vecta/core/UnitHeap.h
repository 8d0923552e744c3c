#pragma once
// One host allocation carved into equal units. The order array lists the units in use first
// and the free ones after them; the position array is its inverse, so acquire and release are
// constant-time swaps. At most 65,536 units (16-bit indices).
#include <cstdint>

namespace vecta {

class UnitHeap {
public:
    void init(int unitSize, int count);
    void destroy();

    void* acquireBlock(int size);
    // False when p lies outside this heap; a pointer inside a unit releases that unit.
    bool releaseBlock(void* p);
    bool isMemoryInHeap(void const* p) const;
    void* getPtr(int position) const;

    int getUsedHeap() const { return mUsed * mUnitSize; }
    int getTotalHeap() const { return mTotal; }
    int getPeak() const { return mPeak * mUnitSize; }
    int getUsedCount() const { return mUsed; }
    int getUnitCount() const { return mCount; }
    int getUnitSize() const { return mUnitSize; }

private:
    int mUnitSize = 0;
    int mTotal = 0;
    int mUsed = 0;
    int mCount = 0;
    int mPeak = 0;
    int mAcquisitions = 0;
    unsigned char* mBase = nullptr;
    std::uint16_t* mOrder = nullptr;
    std::uint16_t* mPosition = nullptr;
};

} // namespace vecta
