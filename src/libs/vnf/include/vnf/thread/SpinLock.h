#pragma once
// Placeholder until the locks land: a busy lock with the framework's interface.
#include <atomic>

namespace vnf {

class SpinLock {
public:
    void Lock() { while (mWord.exchange(1, std::memory_order_acquire)) {} }
    void Unlock() { mWord.store(0, std::memory_order_release); }
    bool TryLock() { return mWord.exchange(1, std::memory_order_acquire) == 0; }

private:
    std::atomic<int> mWord{0};
};

template <class T>
class LockGuard {
public:
    explicit LockGuard(T& lock) : mLock(lock) { mLock.Lock(); }
    ~LockGuard() { mLock.Unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    T& mLock;
};

} // namespace vnf
