/*
 * Reserves one block for a fixed number of equal-sized units, plus two 16-bit index tables that
 * start as the identity. init must run before getPtr, which finds a unit's address through the
 * order table, and destroy gives back all three allocations.
 */
#include "vecta/core/UnitHeap.h"

#include <cstddef>

#include "vecta/core/Allocator.h"
#include "vnf/memory/AllocationHooks.h"

namespace vecta {

void UnitHeap::init(int unitSize, int count)
{
    mUnitSize = unitSize;
    mCount = count;
    mUsed = 0;
    mPeak = 0;
    mAcquisitions = 0;
    std::size_t bytes = static_cast<std::size_t>(unitSize) * static_cast<std::size_t>(count);
    mBase = static_cast<unsigned char*>(SwfAlloc(bytes, kMemHintHeap, __FILE__, __LINE__));
    mOrder = static_cast<std::uint16_t*>(
        SwfAlloc(static_cast<std::size_t>(count) * 2, kMemHintHeap, __FILE__, __LINE__));
    mPosition = static_cast<std::uint16_t*>(
        SwfAlloc(static_cast<std::size_t>(count) * 2, kMemHintHeap, __FILE__, __LINE__));
    // Indices are stored in 16 bits, so count must not exceed 65536.
    for (int i = 0; i < count; ++i) {
        mOrder[i] = static_cast<std::uint16_t>(i);
        mPosition[i] = static_cast<std::uint16_t>(i);
    }
    mTotal = static_cast<int>(bytes);
    // Rounds 2^32 / unitSize up: a size of 48 gives 89478486 from 89478485.33. The size must not
    // be zero.
    mReciprocal = ((std::uint64_t{1} << 32) + static_cast<std::uint64_t>(unitSize) - 1) /
                  static_cast<std::uint64_t>(unitSize);
}

void UnitHeap::destroy()
{
    SwfFree(mBase, kMemHintHeap);
    SwfFree(mOrder, kMemHintHeap);
    SwfFree(mPosition, kMemHintHeap);
    mBase = nullptr;
    mOrder = nullptr;
    mPosition = nullptr;
    mUsed = mCount = mTotal = mPeak = 0;
}

void* UnitHeap::getPtr(int position) const
{
    return mBase + static_cast<std::ptrdiff_t>(mOrder[position]) * mUnitSize;
}

} // namespace vecta
