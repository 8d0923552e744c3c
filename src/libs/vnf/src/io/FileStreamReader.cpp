/*
 * Serves asynchronous reads from a queue on a single thread. Queue counts a request on its stream,
 * appends it and wakes the thread; NextRequest marks the front one running, and Serve reads it,
 * runs its callback, drops the count and removes it. mStartMutex covers starting and stopping,
 * mThreadMutex the stop flag and wake-ups, mDequeMutex the queue, and mIdleMutex the waiters.
 * Where they nest, they are taken in the order start, thread, deque, so nothing may take
 * mThreadMutex while holding mDequeMutex.
 */
#include "io/FileStreamReader.h"

#include "vnf/app/App.h"

#include <chrono>
#include <climits>
#include <cstdint>
#include <vector>

namespace vnf {

namespace {

// Set only while Run is active on this thread; FileStream::Close uses it to choose between waiting
// and releasing.
thread_local bool tOnReaderThread = false;

// Remembers the setting at entry, so a begun event is ended even if profiling is switched off in
// between.
struct ProfilerScope {
    explicit ProfilerScope(char const* name) : mOn(gEnableProfilerScopes.load())
    {
        if (mOn)
            BeginProfilerEvent(name);
    }
    ~ProfilerScope()
    {
        if (mOn)
            EndProfilerEvent();
    }
    bool mOn;
};

} // namespace

FileStreamReader& FileStreamReader::Get()
{
    // Built on first use so that streams in static objects of other files can queue safely.
    static FileStreamReader reader;
    return reader;
}

bool FileStreamReader::IsReaderThread()
{
    return tOnReaderThread;
}

FileStreamReader::~FileStreamReader()
{
    {
        // Set before Stop, because Stop alone would let a later Queue start the thread again.
        LockGuard<Mutex> guard(mDequeMutex);
        mShutDown = true;
    }
    Stop();
}

void FileStreamReader::OnThreadExit(void* reader)
{
    // The main thread is ending: the reader must not outlive the thread manager's wait.
    if (Thread::sIsMain())
        static_cast<FileStreamReader*>(reader)->Stop();
}

// The caller holds mStartMutex. The stop flag is cleared before the start, or a thread started
// after an earlier Stop would quit at once.
bool FileStreamReader::StartLocked()
{
    if (mThread.GetStatus() != Thread::STATUS_STOPPED)
        return true;
    {
        LockGuard<Mutex> guard(mThreadMutex);
        mStop = false;
    }
    if (!mThread.Start(Thread::PRIORITY_NORM + 1))
        return false;
    Thread::AddStartExitHandlers(OnThreadStart, OnThreadExit, this);
    return true;
}

void FileStreamReader::Stop()
{
    LockGuard<Mutex> startGuard(mStartMutex);
    {
        LockGuard<Mutex> guard(mThreadMutex);
        mStop = true;
        mThreadCondition.Signal();
    }
    // Told to stop above, so the join waits at most for the request being served.
    mThread.Join();
    // Comes after the join: no request is being served any more, so each one left can be deleted.
    DropQueued();
}

void FileStreamReader::DropQueued()
{
    // The queue is emptied in one swap under the lock, and the counts are dropped outside it.
    // Without those drops, a Close waiting on one of these streams would never return.
    std::deque<FileStreamCallback*> dropped;
    {
        LockGuard<Mutex> guard(mDequeMutex);
        dropped.swap(mQueue);
    }
    for (FileStreamCallback* request : dropped) {
        ReleasePending(request->stream);
        delete request;
    }
}

void FileStreamReader::ReleasePending(FileStream* stream)
{
    stream->mPending.fetch_sub(1, std::memory_order_acq_rel);
    // The waiters test the count under this mutex, so taking it here after the drop means
    // none of them can miss the broadcast.
    LockGuard<Mutex> guard(mIdleMutex);
    mIdleCondition.Broadcast();
}

bool FileStreamReader::WaitIdle(FileStream const* stream, int timeout)
{
    using Clock = std::chrono::steady_clock;
    // A bounded wait gives the reads at least kMinWait, the interval waits once polled at.
    constexpr int kMinWait = 5;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(timeout < kMinWait ? kMinWait : timeout);
    LockGuard<Mutex> guard(mIdleMutex);
    // The broadcast is shared by all streams, so a wake-up may concern another one and the count
    // is tested again.
    while (stream->GetPendingCount() != 0) {
        unsigned wait = 0; // without limit
        if (timeout >= 0) {
            // Rounded up, so 0.4 ms left becomes 1. Rounded down it would be 0 and end the wait
            // before the deadline.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            wait = static_cast<unsigned>(left);
        }
        mIdleCondition.Wait(wait);
    }
    return true;
}

bool FileStreamReader::Queue(FileStream* stream, void* buffer, unsigned size, unsigned offset,
                             Stream::Callback callback, void* user)
{
    // The result is an int: a larger request could not report its success.
    if (size > INT32_MAX)
        return false;
    auto* request = new FileStreamCallback{stream, callback, buffer, offset, size, user,
                                           false, false};
    {
        LockGuard<Mutex> guard(mDequeMutex);
        if (mShutDown) {
            delete request;
            return false;
        }
        // Counted under the same lock as the push, so the reader cannot finish the request and
        // drop the count before it was raised.
        stream->mPending.fetch_add(1, std::memory_order_acq_rel);
        mQueue.push_back(request);
    }
    // The request is queued before this test, so a thread started here finds it on its first look.
    if (mThread.GetStatus() == Thread::STATUS_STOPPED) {
        LockGuard<Mutex> startGuard(mStartMutex);
        if (!StartLocked()) {
            // No thread to serve it: take the request back (unless a reader got it meanwhile).
            bool removed = false;
            {
                LockGuard<Mutex> guard(mDequeMutex);
                for (auto it = mQueue.begin(); it != mQueue.end(); ++it) {
                    if (*it == request && !request->running) {
                        mQueue.erase(it);
                        removed = true;
                        break;
                    }
                }
            }
            if (removed) {
                ReleasePending(stream);
                delete request;
                return false;
            }
        }
    }
    LockGuard<Mutex> guard(mThreadMutex);
    mThreadCondition.Signal();
    return true;
}

bool FileStreamReader::Cancel(Stream::Callback callback, void* user)
{
    FileStreamCallback* removed = nullptr;
    {
        LockGuard<Mutex> guard(mDequeMutex);
        // Removes the oldest match only, one per call, and its callback is not run. A request
        // already running is left alone, and the result is then false.
        for (auto it = mQueue.begin(); it != mQueue.end(); ++it) {
            FileStreamCallback* request = *it;
            if (!request->running && request->callback == callback && request->user == user) {
                removed = request;
                mQueue.erase(it);
                break;
            }
        }
    }
    if (!removed)
        return false;
    ReleasePending(removed->stream);
    delete removed;
    return true;
}

void FileStreamReader::ReleaseFromReader(FileStream* stream)
{
    // mServing belongs to the reader thread, which is the one running here, so it needs no lock.
    // The detached mark keeps Serve from dropping the count a second time.
    if (mServing && mServing->stream == stream && !mServing->detached) {
        mServing->detached = true;
        ReleasePending(stream);
    }
    std::vector<FileStreamCallback*> failed;
    {
        LockGuard<Mutex> guard(mDequeMutex);
        for (auto it = mQueue.begin(); it != mQueue.end();) {
            if (!(*it)->running && (*it)->stream == stream) {
                failed.push_back(*it);
                it = mQueue.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The callbacks get -1 and run without mDequeMutex, since they may call Queue or Cancel, which
    // take it.
    for (FileStreamCallback* request : failed) {
        ReleasePending(stream);
        if (request->callback)
            request->callback(-1, *stream, request->user);
        delete request;
    }
}

FileStreamCallback* FileStreamReader::NextRequest()
{
    LockGuard<Mutex> threadGuard(mThreadMutex);
    for (;;) {
        // Tested before the queue, so a stop takes effect even with requests waiting; DropQueued
        // clears those.
        if (mStop)
            return nullptr;
        {
            LockGuard<Mutex> guard(mDequeMutex);
            if (!mQueue.empty()) {
                // The request stays at the front while it is served. The running mark, set under
                // the lock, makes Cancel and ReleaseFromReader pass over it.
                mQueue.front()->running = true;
                return mQueue.front();
            }
        }
        // Queue checks and signals both hold mThreadMutex, so no wake-up is missed; the time
        // limit only bounds the wait.
        mThreadCondition.Wait(1000);
    }
}

void ReadASyncThread::Run()
{
    tOnReaderThread = true;
    while (FileStreamCallback* request = mReader.NextRequest())
        mReader.Serve(request);
    tOnReaderThread = false;
}

void FileStreamReader::Serve(FileStreamCallback* request)
{
    mServing = request;
    // The callback gets either the full size or -1, never a partial count; a request of size 0
    // reports 0 without reading.
    int result = static_cast<int>(request->size);
    {
        ProfilerScope scope("read");
        auto* bytes = static_cast<unsigned char*>(request->buffer);
        unsigned done = 0;
        while (done < request->size) {
            // Summed in 64 bits: offset 4294967000 plus 500 done is past the 32-bit range and
            // fails below, where a 32-bit sum would wrap to 204.
            uint64_t offset = uint64_t(request->offset) + done;
            unsigned left = request->size - done;
            // Pieces grow with the progress made. For a first piece of P and full reads they are
            // P, P, 2P, 4P and so on, up to kAsyncMaxPieceSize.
            unsigned piece = done < FileStream::kAsyncPieceSize      ? FileStream::kAsyncPieceSize
                             : done < FileStream::kAsyncMaxPieceSize ? done
                                                                     : FileStream::kAsyncMaxPieceSize;
            if (piece > left)
                piece = left;
            int got = offset > UINT32_MAX ? -1
                                          : request->stream->ReadWithOffset(
                                                bytes + done, piece, static_cast<unsigned>(offset));
            // Reaching the end of the file early counts as failure too, although the bytes read so
            // far are already in the buffer.
            if (got < 1) {
                result = -1;
                break;
            }
            done += static_cast<unsigned>(got);
        }
    }
    if (request->callback) {
        ProfilerScope scope("callback");
        request->callback(result, *request->stream, request->user);
    }
    // Tested after the callback, which may have closed the stream; the count is then already
    // dropped and the stream may be gone.
    if (!request->detached)
        ReleasePending(request->stream);
    mServing = nullptr;
    {
        LockGuard<Mutex> guard(mDequeMutex);
        // The front is still this request, as others add at the back and skip running ones. It
        // leaves the queue before the delete so that Cancel never walks over a freed record.
        mQueue.pop_front();
    }
    delete request;
}

} // namespace vnf
