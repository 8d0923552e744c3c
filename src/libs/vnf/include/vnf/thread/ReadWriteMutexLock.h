#pragma once
// Reader/writer lock. Readers are preferred (a waiting writer does not hold back new readers).
// The writer may take the write lock again and may take read locks too. A thread that holds a
// read lock must not ask for the write lock directly (it would wait for itself): it uses
// PromoteScopedWriteMutexLock, which gives the read lock up first.
// Time-outs are in milliseconds, 0 meaning no limit; they bound the whole call.
#include <pthread.h>

#include "vnf/thread/Condition.h"
#include "vnf/thread/Mutex.h"

namespace vnf {

class ReadWriteMutexLock {
public:
    ReadWriteMutexLock();
    ReadWriteMutexLock(ReadWriteMutexLock const&) = delete;
    ReadWriteMutexLock& operator=(ReadWriteMutexLock const&) = delete;

    bool readLock(unsigned timeoutMs = 0);
    bool tryReadLock();
    bool readUnlock();

    bool writeLock(unsigned timeoutMs = 0);
    bool tryWriteLock();
    bool writeUnlock();

private:
    bool IsWriter() const;

    Mutex mMutex;
    Condition mReaders;
    Condition mWriters;
    int mReadCount = 0;
    int mWriteDepth = 0;
    pthread_t mWriter{}; // valid while mWriteDepth > 0
};

class ScopedWriteMutexLock {
public:
    explicit ScopedWriteMutexLock(ReadWriteMutexLock& lock) : mLock(lock) { mLock.writeLock(0); }
    ~ScopedWriteMutexLock() { mLock.writeUnlock(); }
    ScopedWriteMutexLock(ScopedWriteMutexLock const&) = delete;
    ScopedWriteMutexLock& operator=(ScopedWriteMutexLock const&) = delete;

private:
    ReadWriteMutexLock& mLock;
};

// For a thread holding a read lock: trades it for the write lock for the guard's lifetime.
// Another writer may change the data between the read and the write phase.
class PromoteScopedWriteMutexLock {
public:
    explicit PromoteScopedWriteMutexLock(ReadWriteMutexLock& lock) : mLock(lock)
    {
        mLock.readUnlock();
        mLock.writeLock(0);
    }
    ~PromoteScopedWriteMutexLock()
    {
        mLock.writeUnlock();
        mLock.readLock(0);
    }
    PromoteScopedWriteMutexLock(PromoteScopedWriteMutexLock const&) = delete;
    PromoteScopedWriteMutexLock& operator=(PromoteScopedWriteMutexLock const&) = delete;

private:
    ReadWriteMutexLock& mLock;
};

} // namespace vnf
