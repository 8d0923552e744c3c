/*
 * Keeps a growable byte buffer whose used size and allocated capacity are tracked apart. Copying
 * constructors go through append, which grows the buffer by way of resize and reserve. A buffer
 * can instead wrap outside memory as read-only, in which case the destructor and shrink leave that
 * memory alone.
 */
#include "vecta/core/MemBuf.h"

#include <cstring>

#include "vecta/core/Allocator.h"
#include "vecta/core/String.h"

namespace vecta {

MemBuf::MemBuf(void const* data, int length)
{
    append(data, length);
}

MemBuf::MemBuf(String const& text)
{
    append(text);
}

MemBuf::MemBuf(MemBuf const& other)
{
    append(other);
}

// Nothing is copied, so the wrapped memory must outlive this object.
MemBuf::MemBuf(read_only_enum, void const* data, int length)
    : mSize(length), mData(static_cast<unsigned char*>(const_cast<void*>(data))), mReadOnly(true)
{
}

MemBuf::~MemBuf()
{
    if (!mReadOnly && mCapacity != 0)
        free_internal(mData, static_cast<std::size_t>(mCapacity));
}

int MemBuf::capacity(int n)
{
    if (n <= 0)
        return 256;
    // Rounds up to a multiple of 256, so small appends don't each reallocate: 1 and 256 give 256,
    // 257 gives 512.
    return (n + 255) & ~255;
}

void MemBuf::reserve(int n)
{
    if (!mData)
        mData = static_cast<unsigned char*>(malloc_internal(static_cast<std::size_t>(n)));
    else if (n > mCapacity)
        mData = static_cast<unsigned char*>(realloc_internal(
            mData, static_cast<std::size_t>(n), static_cast<std::size_t>(mCapacity)));
    mCapacity = n;
}

void MemBuf::resize(int n)
{
    // Shrinking keeps the memory, and bytes gained by growing are not initialised.
    if (mCapacity < n)
        reserve(capacity(n));
    mSize = n;
}

void MemBuf::append(void const* src, int n)
{
    // Sizes stay below 2 GiB; a count that would pass it is refused rather than wrapped.
    if (n <= 0 || n > 0x7FFFFF00 - mSize)
        return;
    // The old size is the write position, and must be taken before resize changes it.
    int old = mSize;
    resize(old + n);
    std::memcpy(mData + old, src, static_cast<std::size_t>(n));
}

void MemBuf::append(String const& text)
{
    append(text.c_str(), text.length());
}

void MemBuf::append(MemBuf const& other)
{
    append(other.mData, other.mSize);
}

MemBuf& MemBuf::operator=(MemBuf const& other)
{
    if (this == &other)
        return *this;
    if (mCapacity < other.mSize)
        reserve(capacity(other.mSize));
    // An empty source may have no data pointer, so the copy is skipped.
    if (other.mSize > 0)
        std::memcpy(mData, other.mData, static_cast<std::size_t>(other.mSize));
    mSize = other.mSize;
    return *this;
}

bool MemBuf::operator==(MemBuf const& other) const
{
    if (mSize != other.mSize)
        return false;
    return mSize == 0 || std::memcmp(mData, other.mData, static_cast<std::size_t>(mSize)) == 0;
}

void MemBuf::shrink()
{
    if (mCapacity == mSize || !mData || mReadOnly)
        return;
    // An empty buffer gives its block back entirely instead of reallocating to zero bytes.
    if (mSize == 0) {
        free_internal(mData, static_cast<std::size_t>(mCapacity));
        mData = nullptr;
        mCapacity = 0;
        return;
    }
    mData = static_cast<unsigned char*>(realloc_internal(
        mData, static_cast<std::size_t>(mSize), static_cast<std::size_t>(mCapacity)));
    mCapacity = mSize;
}

} // namespace vecta
