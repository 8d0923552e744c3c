#pragma once
// Thin owner of a framework mutex. Plain (non-recursive) unless asked otherwise; the output
// driver's lock is the one recursive user, since its resampling fill locks it again. Without
// memory for the framework mutex it logs once and locks nothing.
#include "vnf/thread/Mutex.h"

namespace audex {

class Mutex {
public:
    explicit Mutex(bool recursive = false);
    // A new, independent mutex; nothing is shared with the source.
    Mutex(Mutex const& other);
    Mutex& operator=(Mutex const&) = delete;
    ~Mutex();

    void Lock();
    void Unlock();
    bool TryLock();

private:
    vnf::Mutex* mMutex = nullptr;
    bool mRecursive = false;
};

class MutexLock {
public:
    explicit MutexLock(Mutex& m) : mMutex(m) { mMutex.Lock(); }
    ~MutexLock() { mMutex.Unlock(); }
    MutexLock(MutexLock const&) = delete;
    MutexLock& operator=(MutexLock const&) = delete;

private:
    Mutex& mMutex;
};

} // namespace audex
