#pragma once
// The framework's file stream. Opening resolves the path (Fs.h), checks files listed in the CRC
// map (CrcChecker.h) and, for files found through the file-name map, restores the four scrambled
// header bytes on every read.
//
// Asynchronous reads are served by one process-wide reader thread, strictly in the order they
// were queued across all streams, in pieces of at most 16 KiB with a yield between pieces. The
// completion callback runs on the reader thread. While a stream has reads queued or running it
// belongs to the reader: Close waits for them. A callback may close or destroy its own stream
// (or any other): on the reader thread Close does not wait for the read being served and fails
// the stream's other queued reads (result -1) instead of waiting for them.
#include "vnf/io/Stream.h"

#include <atomic>

namespace vnf {

class FileStream;

// Platform half of FileStream; the neutral base fails every operation.
class FileStreamImplBase : public ios {
public:
    virtual ~FileStreamImplBase() = default;
    virtual bool Open(char const* path, openflag flags) { return false; }
    virtual bool Close() { return false; }
    virtual bool Seek(int offset, seek origin) { return false; }
    virtual int Tell() { return 0; }
    virtual int Read(void* buffer, unsigned size) { return 0; }
    virtual int ReadWithOffset(void* buffer, unsigned size, unsigned offset) { return 0; }
    virtual int Write(void const* buffer, unsigned size) { return 0; }
};

class FileStream : public IOStream {
public:
    class Impl;

    static constexpr unsigned kPathSize = 1024;
    // Asynchronous reads are served in pieces: the first of kAsyncPieceSize, then each as large
    // as everything read so far, up to kAsyncMaxPieceSize. Small requests keep small pieces,
    // large ones are read with few calls; a stop still waits for one piece at most.
    static constexpr unsigned kAsyncPieceSize = 16384;
    static constexpr unsigned kAsyncMaxPieceSize = 1u << 20;

    FileStream();
    FileStream(char const* path, openflag flags);
    ~FileStream() override;

    bool Open(char const* path, openflag flags);
    // Waits until no asynchronous read of this stream is queued or running, then closes.
    bool Close() override;

    int Read(void* buffer, unsigned size) override;
    // Positioned read (pread): the stream's position does not move.
    int ReadWithOffset(void* buffer, unsigned size, unsigned offset) override;
    int Write(void const* buffer, unsigned size) override;
    int Peek(void* buffer, unsigned size) override;
    bool Seek(int offset, seek origin) override;
    int Tell() const override;
    unsigned GetSize() const override { return mFilePosition.GetFileSize(); }
    bool IsEof() const { return Tell() == static_cast<int64_t>(GetSize()); }

    bool CanRead() const override { return (mFlags & in) != 0; }
    bool CanWrite() const override { return (mFlags & out) != 0; }
    bool CanSeek() const override { return true; }

    // The resolved path; `location` receives the location field of the open flags.
    char const* GetPath(openflag& location) const;
    // Copies the resolved path (at most size bytes, terminated) and returns the location field.
    openflag CopyPath(char* out, unsigned size) const;
    openflag GetFlags() const { return mFlags; }

    // Queues a read of `size` bytes at `offset` into `buffer`; always true. The buffer must stay
    // valid until the callback has run.
    bool ReadASync(void* buffer, unsigned size, unsigned offset, Callback callback,
                   void* user) override;
    // True when this stream has no queued or running read; otherwise waits as WaitAllDone.
    bool WaitASync(unsigned timeout);
    // Removes the first waiting (not running) request with this callback and user data without
    // calling it. True when one was removed.
    static bool CancelAsync(Callback callback, void* user);
    // Callbacks run on the reader thread; nothing to dispatch on this platform.
    static void DispatchDoneReads() {}

    // Number of asynchronous reads of this stream queued or running.
    int GetPendingCount() const { return mPending.load(std::memory_order_acquire); }

private:
    friend class FileStreamReader;
    friend bool WaitAllDone(FileStream const* stream, int timeout);

    bool CheckCrc(char const* path);

    char mPath[kPathSize] = {};
    openflag mFlags = 0;
    std::atomic<int> mPending{0};
    alignas(16) unsigned char mImplBuffer[320];
    Impl* mImpl = nullptr;
};

// Polls every 5 ms until no request of `stream` is queued or running (true). A timeout of 0 or
// more ends the wait with false after that many milliseconds; a negative one waits without limit.
bool WaitAllDone(FileStream const* stream, int timeout);

} // namespace vnf
