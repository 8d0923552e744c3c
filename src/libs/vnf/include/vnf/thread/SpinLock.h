#pragma once
// Busy-waiting lock for short critical sections; not recursive. Uncontended Lock and Unlock
// take no system call. A waiter spins with a pause hint first and then yields its time slice,
// so a preempted holder is not starved by the threads waiting for it.
#include <atomic>
#include <cstdint>

#include "vnf/thread/LockGuard.h"

namespace vnf {

class SpinLock {
public:
    SpinLock() = default;
    SpinLock(SpinLock const&) = delete;
    SpinLock& operator=(SpinLock const&) = delete;

    void Lock()
    {
        if (TryLock())
            return;
        LockSlow();
    }
    void Unlock() { mWord.store(0, std::memory_order_release); }
    bool TryLock()
    {
        uint32_t expected = 0;
        return mWord.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                             std::memory_order_relaxed);
    }

private:
    void LockSlow();

    std::atomic<uint32_t> mWord{0}; // 0 free, 1 held
};

} // namespace vnf
