#pragma once
// Condition variable bound to one Mutex. Timed waits use the monotonic clock, so changing the
// time of day neither shortens nor stretches them.
#include <pthread.h>

namespace vnf {

class Mutex;

class Condition {
public:
    explicit Condition(Mutex& mutex);
    ~Condition();
    Condition(Condition const&) = delete;
    Condition& operator=(Condition const&) = delete;

    // The caller holds the mutex. ms 0 waits without limit. True when woken (signal, broadcast
    // or spuriously), false on time-out or error.
    bool Wait(unsigned ms);
    void Signal();
    void Broadcast();

private:
    Mutex& mMutex;
    pthread_cond_t mCond;
};

} // namespace vnf
