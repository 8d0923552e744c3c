#pragma once
// Recursive form of a plain lock: the owning thread may lock again; each Lock needs its Unlock.
#include <atomic>
#include <pthread.h>

#include "vnf/thread/LockGuard.h"

namespace vnf {

template <class T>
class GenericRecursiveMutex {
public:
    GenericRecursiveMutex() = default;
    GenericRecursiveMutex(GenericRecursiveMutex const&) = delete;
    GenericRecursiveMutex& operator=(GenericRecursiveMutex const&) = delete;

    void Lock()
    {
        pthread_t self = pthread_self();
        if (IsOwner(self)) {
            ++mCount;
            return;
        }
        mLock.Lock();
        mOwner.store(self, std::memory_order_relaxed);
        mCount = 1;
    }

    bool TryLock()
    {
        pthread_t self = pthread_self();
        if (IsOwner(self)) {
            ++mCount;
            return true;
        }
        if (!mLock.TryLock())
            return false;
        mOwner.store(self, std::memory_order_relaxed);
        mCount = 1;
        return true;
    }

    void Unlock()
    {
        if (--mCount == 0) {
            mOwner.store(pthread_t{}, std::memory_order_relaxed);
            mLock.Unlock();
        }
    }

private:
    // Only the owner can see its own id here; other threads read 0 or another owner's id.
    bool IsOwner(pthread_t self) const
    {
        pthread_t owner = mOwner.load(std::memory_order_relaxed);
        return owner != pthread_t{} && pthread_equal(owner, self);
    }

    std::atomic<pthread_t> mOwner{};
    unsigned mCount = 0;
    T mLock;
};

} // namespace vnf
