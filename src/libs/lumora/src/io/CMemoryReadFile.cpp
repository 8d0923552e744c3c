/*
 * Serves a block of memory through the file interface, with mPos as the read position between 0
 * and mSize. Clones share the block instead of copying it, and each has its own position. An
 * asynchronous read is done at once, so its callback runs before the call returns.
 */
#include "lumora/io/CMemoryReadFile.h"

#include <cstring>
#include <new>

namespace lumora::io {

CMemoryReadFile::CMemoryReadFile(void* memory, long size, const char* name,
                                 bool deleteMemoryWhenDropped, bool initialReference)
    : mData(static_cast<const unsigned char*>(memory)), mSize(size), mName(name ? name : "")
{
    // The block is released with ::operator delete when the last file sharing mOwner goes, so it
    // must come from ::operator new. Otherwise the caller keeps it alive for this file and its
    // clones.
    if (deleteMemoryWhenDropped && memory)
        mOwner = std::shared_ptr<void>(memory, [](void* p) { ::operator delete(p); });
    if (initialReference)
        grab();
}

CMemoryReadFile::CMemoryReadFile(bool initialReference)
{
    if (initialReference)
        grab();
}

int CMemoryReadFile::read(void* buffer, unsigned int size)
{
    long left = mSize - mPos;
    // At the end left is 0, so n is 0 and the read returns nothing.
    long n = static_cast<long>(size) < left ? static_cast<long>(size) : left;
    if (n <= 0 || !mData)
        return 0;
    std::memcpy(buffer, mData + mPos, static_cast<std::size_t>(n));
    mPos += n;
    return static_cast<int>(n);
}

int CMemoryReadFile::readAt(void* buffer, unsigned int size, long offset)
{
    if (!mData || offset < 0 || offset >= mSize)
        return 0;
    long left = mSize - offset;
    long n = static_cast<long>(size) < left ? static_cast<long>(size) : left;
    std::memcpy(buffer, mData + offset, static_cast<std::size_t>(n));
    return static_cast<int>(n);
}

bool CMemoryReadFile::readAsync(void* buffer, unsigned int size, AsyncCallback callback,
                                void* userData)
{
    int n = read(buffer, size);
    // The second argument is true when no bytes were read, as at the end of the block.
    if (callback)
        callback(n, n == 0, this, userData);
    return true;
}

bool CMemoryReadFile::readAsync(void* buffer, unsigned int size, long offset,
                                AsyncCallback callback, void* userData)
{
    // An offset outside the block reads nothing; reading from wherever the position was
    // would hand out bytes the caller did not ask for.
    if (!seek(offset, false)) {
        if (callback)
            callback(0, true, this, userData);
        return true;
    }
    return readAsync(buffer, size, callback, userData);
}

bool CMemoryReadFile::seek(long offset, bool relative)
{
    long target = offset;
    // An overflowing or outside target is refused and leaves mPos as it was. Going exactly to
    // mSize is allowed.
    if (relative && __builtin_add_overflow(mPos, offset, &target))
        return false;
    if (target < 0 || target > mSize)
        return false;
    mPos = target;
    return true;
}

boost::intrusive_ptr<IReadFile> CMemoryReadFile::clone(bool keepPosition) const
{
    auto* copy = new CMemoryReadFile(false);
    copy->mData = mData;
    // Sharing the owner keeps the block alive for the clone after this file is gone.
    copy->mOwner = mOwner;
    copy->mSize = mSize;
    copy->mName = mName;
    copy->mPos = keepPosition ? mPos : 0;
    return boost::intrusive_ptr<IReadFile>(copy);
}

// Gives the start of the block, not the current read place, which is reported through position.
const void* CMemoryReadFile::getBuffer(long* position)
{
    if (position)
        *position = mPos;
    return mData;
}

// Takes no ownership of the new block, and mOwner stays as it was.
void CMemoryReadFile::set(void* memory, long size, const char* name)
{
    mData = static_cast<const unsigned char*>(memory);
    mSize = size;
    mName = name ? name : "";
    mPos = 0;
}

boost::intrusive_ptr<IReadFile> createMemoryReadFile(void* memory, long size, const char* name,
                                                     bool deleteMemoryWhenDropped)
{
    return boost::intrusive_ptr<IReadFile>(
        new CMemoryReadFile(memory, size, name, deleteMemoryWhenDropped, false));
}

} // namespace lumora::io
