#include "vnf/thread/ReadWriteMutexLock.h"

#include <cstdint>
#include <ctime>

namespace vnf {

namespace {

uint64_t NowMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u;
}

// Waits on cond until the deadline (0: none). A wake-up that does not yet allow the lock waits
// again for what remains, so the time-out bounds the whole call, not each wake-up.
bool WaitUntil(Condition& cond, uint64_t deadline)
{
    if (deadline == 0) {
        cond.Wait(0);
        return true;
    }
    uint64_t now = NowMs();
    if (now >= deadline)
        return false;
    cond.Wait(static_cast<unsigned>(deadline - now));
    return true;
}

uint64_t DeadlineFor(unsigned timeoutMs)
{
    return timeoutMs == 0 ? 0 : NowMs() + timeoutMs;
}

} // namespace

ReadWriteMutexLock::ReadWriteMutexLock() : mMutex(MUTEX_DEFAULT), mReaders(mMutex), mWriters(mMutex) {}

bool ReadWriteMutexLock::IsWriter() const
{
    return mWriteDepth > 0 && pthread_equal(mWriter, pthread_self());
}

bool ReadWriteMutexLock::readLock(unsigned timeoutMs)
{
    LockGuard<Mutex> guard(mMutex);
    if (!IsWriter()) {
        uint64_t deadline = DeadlineFor(timeoutMs);
        while (mWriteDepth > 0) {
            if (!WaitUntil(mReaders, deadline))
                return false;
        }
    }
    ++mReadCount;
    return true;
}

bool ReadWriteMutexLock::tryReadLock()
{
    LockGuard<Mutex> guard(mMutex);
    if (mWriteDepth > 0 && !IsWriter())
        return false;
    ++mReadCount;
    return true;
}

bool ReadWriteMutexLock::readUnlock()
{
    LockGuard<Mutex> guard(mMutex);
    // An unbalanced unlock is refused rather than driving the count negative.
    if (mReadCount <= 0)
        return false;
    if (--mReadCount == 0 && mWriteDepth == 0)
        mWriters.Signal();
    return true;
}

bool ReadWriteMutexLock::writeLock(unsigned timeoutMs)
{
    LockGuard<Mutex> guard(mMutex);
    if (IsWriter()) {
        ++mWriteDepth;
        return true;
    }
    uint64_t deadline = DeadlineFor(timeoutMs);
    while (mReadCount > 0 || mWriteDepth > 0) {
        if (!WaitUntil(mWriters, deadline)) {
            // A wake-up meant for us may have raced with the time-out: pass it on.
            if (mReadCount == 0 && mWriteDepth == 0)
                mWriters.Signal();
            return false;
        }
    }
    mWriter = pthread_self();
    mWriteDepth = 1;
    return true;
}

bool ReadWriteMutexLock::tryWriteLock()
{
    LockGuard<Mutex> guard(mMutex);
    if (IsWriter()) {
        ++mWriteDepth;
        return true;
    }
    if (mReadCount > 0 || mWriteDepth > 0)
        return false;
    mWriter = pthread_self();
    mWriteDepth = 1;
    return true;
}

bool ReadWriteMutexLock::writeUnlock()
{
    LockGuard<Mutex> guard(mMutex);
    if (!IsWriter())
        return false;
    if (--mWriteDepth == 0) {
        mWriter = pthread_t{};
        mWriters.Signal();
        mReaders.Broadcast();
    }
    return true;
}

} // namespace vnf
