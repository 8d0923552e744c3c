#pragma once
// A stream is the source of one sound's encoded bytes; each decoding position reads it through
// a cursor of its own. Seek origins: 0 start, 1 current position, 2 from the end, where the
// target is size - 1 - offset (an offset of 0 lands on the last byte).
#include <cstdint>

namespace audex {

class StreamCursorInterface;

class StreamInterface {
public:
    virtual ~StreamInterface() = default;
    virtual void Init() {}
    virtual void Shutdown() {}
    virtual int32_t Size() { return size; }
    virtual StreamCursorInterface* CreateNewCursor() = 0;
    virtual void DestroyCursor(StreamCursorInterface* cursor) = 0;
    virtual int GetType() = 0;

protected:
    int32_t size = 0;
};

class StreamCursorInterface {
public:
    virtual ~StreamCursorInterface() = default;
    virtual void Init() {}
    virtual void Shutdown() {}
    // 0 on success, -1 on failure.
    virtual int Seek(int offset, int origin) = 0;
    virtual bool IsSeekable() = 0;
    virtual int32_t Tell() = 0;
    virtual int32_t Read(unsigned char* buffer, int count) = 0;
    // Cursors that allow buffer references point buffer into storage that lives as long as the
    // stream; the others copy into what buffer points to.
    virtual int32_t ReadRef(unsigned char*& buffer, int count) { return Read(buffer, count); }
    virtual bool EndOfStream() = 0;
    virtual bool AllowBufferReference() { return false; }
};

// Target of a seek by the origin rules above; keeps the current position for unknown origins.
inline int64_t SeekTarget(int64_t position, int64_t size, int offset, int origin)
{
    switch (origin) {
    case 0:
        return offset;
    case 1:
        return position + offset;
    case 2:
        return size - 1 - offset;
    default:
        return position;
    }
}

} // namespace audex
