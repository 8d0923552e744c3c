#pragma once
// Scoped lock: locks when constructed, unlocks when destroyed. Works with any type that has
// Lock() and Unlock() (Mutex, SpinLock, GenericRecursiveMutex<SpinLock>).

namespace vnf {

template <class T>
class LockGuard {
public:
    explicit LockGuard(T& lock) : mLock(lock) { mLock.Lock(); }
    ~LockGuard() { mLock.Unlock(); }
    LockGuard(LockGuard const&) = delete;
    LockGuard& operator=(LockGuard const&) = delete;

private:
    T& mLock;
};

} // namespace vnf
