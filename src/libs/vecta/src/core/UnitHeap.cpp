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
    for (int i = 0; i < count; ++i) {
        mOrder[i] = static_cast<std::uint16_t>(i);
        mPosition[i] = static_cast<std::uint16_t>(i);
    }
    mTotal = static_cast<int>(bytes);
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

void* UnitHeap::acquireBlock(int size)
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

bool UnitHeap::isMemoryInHeap(void const* p) const
{
    auto const* b = static_cast<unsigned char const*>(p);
    return mBase && b >= mBase && b < mBase + mTotal;
}

bool UnitHeap::releaseBlock(void* p)
{
    if (!p || mUnitSize == 0 || !isMemoryInHeap(p))
        return false;
    int index = static_cast<int>((static_cast<unsigned char*>(p) - mBase) / mUnitSize);
    if (index < 0 || index >= mCount)
        return false;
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

void* UnitHeap::getPtr(int position) const
{
    return mBase + static_cast<std::ptrdiff_t>(mOrder[position]) * mUnitSize;
}

} // namespace vecta
