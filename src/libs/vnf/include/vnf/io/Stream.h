#pragma once
// Byte streams. Stream is the abstract reader/writer; IOStream adds a size and a position.
// FileStream (FileStream.h) is the one concrete stream.
#include "vnf/io/Ios.h"

#include <cstdint>

namespace vnf {

class Stream : public ios {
public:
    // Completion of an asynchronous read: the result (bytes, or -1), the stream, the user data.
    using Callback = void (*)(int result, Stream& stream, void* user);

    enum Error { kErrorNone = 0, kErrorCrc = 1, kErrorBusy = 11 };

    Stream() = default;
    virtual ~Stream() = default;
    Stream(Stream const&) = delete;
    Stream& operator=(Stream const&) = delete;

    virtual bool Close() = 0;
    virtual int Read(void* buffer, unsigned size) { return 0; }
    virtual int ReadWithOffset(void* buffer, unsigned size, unsigned offset) { return 0; }
    virtual int Write(void const* buffer, unsigned size) { return 0; }
    virtual bool ReadASync(void* buffer, unsigned size, unsigned offset, Callback callback,
                           void* user)
    {
        return false;
    }
    virtual unsigned GetOffsetAlign() const { return 1; }
    virtual unsigned GetSizeAlign() const { return 1; }
    virtual unsigned GetBufferAlign() const { return 1; }
    virtual bool CanWrite() const = 0;
    virtual bool CanRead() const = 0;

    int GetLastError() const { return mLastError; }
    bool IsOpened() const { return mOpened; }
    bool IsBusy() const { return mBusy; }
    // Sleeps 1 ms at a time while busy, then gives the last asynchronous result.
    int WaitASync(unsigned timeout);

protected:
    int mLastError = 0;
    bool mOpened = false;
    bool mBusy = false;
    int mAsyncResult = 0;
};

class IOStream : public Stream {
public:
    // Size and position as the stream tracks them; files are limited to 2 GiB - 1.
    class FilePosition {
    public:
        void SetFileSize(uint32_t size) { mSize = size; }
        uint32_t GetFileSize() const { return mSize; }
        int32_t Tell() const { return mPos; }
        void Skip(int32_t n);
        // Moves on by n and grows the size when the position passes it.
        void Append(int32_t n);
        // Origin beg starts from 0, end from the size, cur from the position; always true.
        bool Seek(int32_t offset, seek origin);

    private:
        uint32_t mSize = 0;
        int32_t mPos = 0;
    };

    virtual unsigned GetSize() const = 0;
    virtual bool CanSeek() const = 0;
    virtual bool Seek(int offset, seek origin) { return false; }
    virtual int Tell() const = 0;
    virtual int Peek(void* buffer, unsigned size) { return 0; }

    bool IsEof() const { return Tell() >= static_cast<int64_t>(GetSize()); }

protected:
    FilePosition mFilePosition;
};

} // namespace vnf
