/*
 * Provides a condition variable tied to one mutex, which the caller holds around Wait; time limits
 * use the monotonic clock, so wall-clock changes do not affect them.
 */
#include "vnf/thread/Condition.h"

#include <cerrno>
#include <ctime>

#include "vnf/thread/Mutex.h"

namespace vnf {

Condition::Condition(Mutex& mutex) : mMutex(mutex)
{
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&mCond, &attr);
    pthread_condattr_destroy(&attr);
}

Condition::~Condition()
{
    pthread_cond_destroy(&mCond);
}

// False means a time-out or an error; true may be a spurious wake-up, so recheck the awaited
// state.
bool Condition::Wait(unsigned ms)
{
    if (ms == 0)
        return pthread_cond_wait(&mCond, mMutex.GetNative()) == 0;

    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(ms / 1000);
    deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    // Carries whole seconds: .7 s plus 1500 ms becomes 2.2 s.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return pthread_cond_timedwait(&mCond, mMutex.GetNative(), &deadline) == 0;
}

void Condition::Signal()
{
    pthread_cond_signal(&mCond);
}

void Condition::Broadcast()
{
    pthread_cond_broadcast(&mCond);
}

} // namespace vnf
