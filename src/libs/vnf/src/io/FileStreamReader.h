#pragma once
// The one reader thread behind FileStream::ReadASync and its request queue.
//
// Requests are served strictly in queue order. Each stream counts its queued and running
// requests; the count of the request being served drops after its callback has run, so a Close
// on another thread returns only once the callback is done. On the reader thread itself Close
// cannot wait (nothing else would serve the queue): it detaches the request being served from
// its stream and fails the stream's other queued requests at once.
//
// The thread starts with the first request. It is told to stop, and then joined, when the
// main thread ends (the thread manager's exit handlers) or at process exit, whichever comes
// first; requests still queued then are dropped without their callbacks. A later request
// starts it again.
#include "vnf/io/FileStream.h"
#include "vnf/thread/Condition.h"
#include "vnf/thread/Mutex.h"
#include "vnf/thread/Thread.h"

#include <deque>

namespace vnf {

// One queued read (the framework's asynchronous request record).
struct FileStreamCallback {
    FileStream* stream;
    Stream::Callback callback;
    void* buffer;
    unsigned offset;
    unsigned size;
    void* user;
    bool running;  // picked by the reader; no longer cancellable
    bool detached; // its stream was closed from its own callback; do not touch the stream
};

class FileStreamReader;

class ReadASyncThread : public Thread4k {
public:
    explicit ReadASyncThread(FileStreamReader& reader) : mReader(reader) {}
    void Run() override;

private:
    FileStreamReader& mReader;
};

class FileStreamReader {
public:
    static FileStreamReader& Get();
    static bool IsReaderThread();

    bool Queue(FileStream* stream, void* buffer, unsigned size, unsigned offset,
               Stream::Callback callback, void* user);
    bool Cancel(Stream::Callback callback, void* user);
    // Close of `stream` on the reader thread.
    void ReleaseFromReader(FileStream* stream);
    // Stops and joins the reader; queued requests are dropped.
    void Stop();
    // Waits until `stream` has no queued or running request; timeout in ms, negative for none.
    bool WaitIdle(FileStream const* stream, int timeout);

    ~FileStreamReader();

private:
    friend class ReadASyncThread;

    FileStreamReader() = default;
    bool StartLocked();
    void Serve(FileStreamCallback* request);
    FileStreamCallback* NextRequest();
    void DropQueued();
    static void OnThreadStart(void*) {}
    static void OnThreadExit(void* reader);
    // Drops one request from the stream's count and wakes the waiters; the stream is not
    // touched afterwards, since a waiter may close and destroy it at once.
    void ReleasePending(FileStream* stream);

    Mutex mDequeMutex;
    Mutex mThreadMutex;
    Condition mThreadCondition{mThreadMutex};
    Mutex mStartMutex;       // serialises starting and stopping the thread
    std::deque<FileStreamCallback*> mQueue;
    bool mShutDown = false;  // under mDequeMutex: the process is exiting, no new requests
    bool mStop = false;      // under mThreadMutex
    FileStreamCallback* mServing = nullptr; // reader thread only
    Mutex mIdleMutex;
    Condition mIdleCondition{mIdleMutex}; // a pending count dropped
    ReadASyncThread mThread{*this};
};

} // namespace vnf
