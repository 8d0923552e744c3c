/*
 * Serves a block of memory as a stream. The buffer is copied, adopted or merely borrowed,
 * depending on the parameters, and mOwnsData records whether the destructor frees it. Cursors read
 * straight from the stream's memory, so the stream must outlive them, and a borrowed buffer must
 * outlive the stream.
 */
#include "audex/core/StreamMemoryBuffer.h"

#include <algorithm>
#include <cstring>

#include "audex/core/AudexNew.h"

namespace audex {

StreamMemoryBuffer::StreamMemoryBuffer(StreamMemoryBufferParams const* params)
{
    if (!params)
        return;
    size = params->size;
    // Adopting wins over copying when both are requested, since a copy would leave the handed-over
    // buffer with no owner.
    if (params->copyData && !params->adoptBuffer) {
        mOwnsData = true;
        if (size <= 0 || !params->buffer) {
            size = 0;
            return;
        }
        mData = static_cast<unsigned char*>(AudexAlloc(static_cast<size_t>(size)));
        if (!mData) {
            size = 0;
            return;
        }
        std::memcpy(mData, params->buffer, static_cast<size_t>(size));
        return;
    }
    mData = static_cast<unsigned char*>(params->buffer);
    mOwnsData = params->adoptBuffer;
    // Keeps the size from promising bytes that aren't there.
    if (!mData || size < 0)
        size = 0;
}

StreamMemoryBuffer::~StreamMemoryBuffer()
{
    if (mData && mOwnsData)
        AudexFree(mData);
}

StreamCursorInterface* StreamMemoryBuffer::CreateNewCursor()
{
    if (!mData)
        return nullptr;
    return New<StreamMemoryBufferCursor>(this);
}

void StreamMemoryBuffer::DestroyCursor(StreamCursorInterface* cursor) { Delete(cursor); }

StreamInterface* StreamMemoryBufferFactory(void* params)
{
    return New<StreamMemoryBuffer>(static_cast<StreamMemoryBufferParams*>(params));
}

int StreamMemoryBufferCursor::Seek(int offset, int origin)
{
    int64_t size = mStream ? mStream->Size() : 0;
    int64_t target = SeekTarget(mPosition, size, offset, origin);
    // Unlike the file cursor, a refused seek leaves the position as it was.
    if (target < 0 || target > size)
        return -1;
    mPosition = static_cast<int32_t>(target);
    return 0;
}

int32_t StreamMemoryBufferCursor::Read(unsigned char* buffer, int count)
{
    if (!buffer || !mStream || !mStream->GetData() || count <= 0)
        return 0;
    // Near the end the count is cut down: at position 90 of 100, a request for 20 bytes returns
    // 10.
    int32_t n = std::min<int32_t>(count, mStream->Size() - mPosition);
    if (n <= 0)
        return 0;
    std::memcpy(buffer, mStream->GetData() + mPosition, static_cast<size_t>(n));
    mPosition += n;
    return n;
}

int32_t StreamMemoryBufferCursor::ReadRef(unsigned char*& buffer, int count)
{
    if (!mStream || !mStream->GetData() || count <= 0)
        return 0;
    int32_t n = std::max<int32_t>(0, std::min<int32_t>(count, mStream->Size() - mPosition));
    // Hands out a pointer into the stream's own memory instead of copying, valid only as long as
    // that memory is. At the end it returns 0 but still sets buffer, while the early return above
    // leaves buffer untouched.
    buffer = const_cast<unsigned char*>(mStream->GetData()) + mPosition;
    mPosition += n;
    return n;
}

bool StreamMemoryBufferCursor::EndOfStream()
{
    return mPosition == (mStream ? mStream->Size() : 0);
}

} // namespace audex
