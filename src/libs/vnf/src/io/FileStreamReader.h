#pragma once
// The one reader thread behind FileStream::ReadASync and its request queue.
//
// Requests are served strictly in queue order. Each stream counts its queued and running
// requests; the count of the request being served drops after its callback has run, so a Close
// on another thread returns only once the callback is done. On the reader thread itself Close
// cannot wait (nothing else would serve the queue): it detaches the request being served from
// its stream and fails the stream's other queued requests at once.
//
// The thread starts with the first request and is told to stop at process exit; requests still
// queued then are dropped.
#include "vnf/io/FileStream.h"
#include "vnf/thread/Condition.h"
#include "vnf/thread/Mutex.h"

#include <deque>
#include <thread>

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

class FileStreamReader {
public:
    static FileStreamReader& Get();
    static bool IsReaderThread();

    bool Queue(FileStream* stream, void* buffer, unsigned size, unsigned offset,
               Stream::Callback callback, void* user);
    bool Cancel(Stream::Callback callback, void* user);
    // Close of `stream` on the reader thread.
    void ReleaseFromReader(FileStream* stream);

    ~FileStreamReader();

private:
    FileStreamReader() = default;
    void Run();
    void Serve(FileStreamCallback* request);
    FileStreamCallback* NextRequest();

    Mutex mDequeMutex;
    Mutex mThreadMutex;
    Condition mThreadCondition{mThreadMutex};
    std::deque<FileStreamCallback*> mQueue;
    bool mStarted = false;  // under mDequeMutex
    bool mShutDown = false; // under mDequeMutex: no new requests after exit began
    bool mStop = false;     // under mThreadMutex
    FileStreamCallback* mServing = nullptr; // reader thread only
    std::thread mThread;
};

} // namespace vnf
