#include "vnf/thread/SpinLock.h"

#include <sched.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vnf {

namespace {

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__) || defined(__arm__)
    __asm__ __volatile__("yield");
#endif
}

} // namespace

void SpinLock::LockSlow()
{
    // Spin on a plain load (no cache-line ping-pong) with a growing pause run, then give the
    // CPU away so a preempted holder can run.
    unsigned spins = 0;
    for (;;) {
        if (mWord.load(std::memory_order_relaxed) == 0 && TryLock())
            return;
        if (spins < 64) {
            for (unsigned i = 0; i < (1u << (spins / 16)); ++i)
                CpuRelax();
            ++spins;
        } else {
            sched_yield();
        }
    }
}

} // namespace vnf
