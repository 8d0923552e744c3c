#pragma once
// One host allocation carved into equal units. The order array lists the units in use first
// and the free ones after them; the position array is its inverse, so acquire and release are
// constant-time swaps. At most 65,536 units (16-bit indices) and 128 KiB of storage.
#include <cstddef>
#include <cstdint>

namespace vecta {

class UnitHeap {
public:
    void init(int unitSize, int count);
    void destroy();

    // Inline: these two are the allocator's hot path.
    void* acquireBlock(int size)
    {
        if (size > mUnitSize || mUsed == mCount)
            return nullptr;
        int index = mOrder[mUsed];
        ++mUsed;
        if (mUsed > mPeak)
            mPeak = mUsed;
        ++mAcquisitions;
        return mBase + static_cast<std::ptrdiff_t>(index) * mUnitSize;
    }
    // False when p lies outside this heap; a pointer inside a unit releases that unit.
    bool releaseBlock(void* p)
    {
        auto* b = static_cast<unsigned char*>(p);
        if (!b || mUnitSize == 0 || !mBase || b < mBase || b >= mBase + mTotal)
            return false;
        // Division by the unit size through a reciprocal: exact for offsets below 2^17.
        std::uint64_t offset = static_cast<std::uint64_t>(b - mBase);
        int index = static_cast<int>((offset * mReciprocal) >> 32);
        int pos = mPosition[index];
        --mUsed;
        int last = mOrder[mUsed];
        if (last != index) {
            mPosition[index] = static_cast<std::uint16_t>(mUsed);
            mPosition[last] = static_cast<std::uint16_t>(pos);
            mOrder[pos] = static_cast<std::uint16_t>(last);
            mOrder[mUsed] = static_cast<std::uint16_t>(index);
        }
        return true;
    }
    bool isMemoryInHeap(void const* p) const
    {
        auto const* b = static_cast<unsigned char const*>(p);
        return mBase && b >= mBase && b < mBase + mTotal;
    }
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
    std::uint64_t mReciprocal = 0; // ceil(2^32 / unit size)
};

} // namespace vecta
