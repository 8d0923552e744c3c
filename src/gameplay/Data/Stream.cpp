/*
 * Builds copying, peeking and one-byte reading out of the Read, Write, Seek and Tell that a
 * derived stream supplies.
 */
#include "Data/Stream.h"

#include <algorithm>

Stream::~Stream() = default;

void Stream::Close()
{
    m_isOpen = false;
}

void Stream::Write(Stream& source, int count)
{
    unsigned char chunk[1024];
    while (count > 0) {
        int const want = std::min(count, static_cast<int>(sizeof chunk));
        int const got = source.Read(chunk, want);
        if (got <= 0)
            return;
        Write(chunk, got);
        // A short read only brings another round: 1500 bytes go as 1024 and then 476.
        count -= got;
    }
}

int Stream::Peek(void* buffer, int count)
{
    int const at = Tell();
    int const got = Read(buffer, count);
    Seek(at, 0);
    return got;
}

int Stream::Size() const
{
    return 0;
}

bool Stream::IsAtEnd() const
{
    return Tell() == Size();
}

int Stream::Read()
{
    signed char byte = 0;
    Read(&byte, 1);
    return byte;
}
