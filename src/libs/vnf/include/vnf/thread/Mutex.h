#pragma once
// POSIX mutex. MUTEX_RECURSIVE lets the owning thread lock again (one Unlock per Lock); any
// other type is a plain, non-recursive mutex.
#include <pthread.h>

#include "vnf/thread/LockGuard.h"

namespace vnf {

enum MutexType {
    MUTEX_DEFAULT = 0,
    MUTEX_RECURSIVE = 1,
};

class Mutex {
public:
    explicit Mutex(MutexType type = MUTEX_DEFAULT);
    ~Mutex();
    Mutex(Mutex const&) = delete;
    Mutex& operator=(Mutex const&) = delete;

    void Lock();
    void Unlock();
    // True when acquired without waiting.
    bool TryLock();

    pthread_mutex_t* GetNative() { return &mMutex; }

private:
    pthread_mutex_t mMutex;
};

// Process-wide plain mutex for counters that several threads update.
extern Mutex AtomicLock;

} // namespace vnf
