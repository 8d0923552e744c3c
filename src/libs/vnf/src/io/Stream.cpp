/*
 * Does a stream's position arithmetic in 64 bits and clamps it to 32, and waits for asynchronous
 * work by polling.
 */
#include "vnf/io/Stream.h"

#include <unistd.h>

#include <climits>

namespace vnf {

namespace {

int32_t ClampPosition(int64_t pos)
{
    if (pos > INT32_MAX)
        return INT32_MAX;
    if (pos < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(pos);
}

} // namespace

// Ignores its argument and has no time limit: mBusy must be cleared elsewhere.
int Stream::WaitASync(unsigned)
{
    while (mBusy)
        ::usleep(1000);
    return mAsyncResult;
}

void IOStream::FilePosition::Skip(int32_t n)
{
    mPos = ClampPosition(int64_t(mPos) + n);
}

void IOStream::FilePosition::Append(int32_t n)
{
    mPos = ClampPosition(int64_t(mPos) + n);
    // Only Append grows the size; Skip and Seek may pass the end.
    if (mPos > 0 && static_cast<uint32_t>(mPos) > mSize)
        mSize = static_cast<uint32_t>(mPos);
}

bool IOStream::FilePosition::Seek(int32_t offset, seek origin)
{
    int64_t from = mPos;
    if (origin == beg)
        from = 0;
    else if (origin == end)
        from = mSize;
    mPos = ClampPosition(from + offset);
    return true;
}

} // namespace vnf
