#pragma once
// A named thread that calls a work function about every 100 ms: a pass that started late
// shortens the next wait by the delay, the time spent working is subtracted, and the wait is
// never below 1 ms.
#include <atomic>

#include "vnf/thread/Condition.h"
#include "vnf/thread/Mutex.h"
#include "vnf/thread/Runnable.h"
#include "vnf/thread/Thread.h"

namespace audex {

using ThreadCallback = void (*)(void*, void*);

// Milliseconds to wait after a pass, from the time since the previous pass started and the
// time the pass took (both truncated to whole milliseconds).
int UpdateSleepMs(int sinceLastStartMs, int spentMs);

class AudexRunnable : public vnf::Runnable {
public:
    AudexRunnable(ThreadCallback callback, void* argument1, void* argument2);
    void Run() override;
    // Ends the loop; a wait in progress is cut short.
    void Deactivate();

private:
    ThreadCallback mCallback;
    void* mArgument1;
    void* mArgument2;
    double mLastStart = 0.0;
    bool mFirst = true;
    std::atomic<bool> mActive{true};
    vnf::Mutex mWaitMutex;
    vnf::Condition mWake;
};

class AudexThread {
public:
    AudexThread(ThreadCallback callback, void* argument1, void* argument2, char const* name);
    ~AudexThread();
    AudexThread(AudexThread const&) = delete;
    AudexThread& operator=(AudexThread const&) = delete;

    // Returns once the loop has finished its current pass and left its wait.
    void Stop();
    bool IsRunning() const { return mRunnable != nullptr; }
    char const* GetName() const { return mName; }

    static vnf::Thread* GetCurThreadId();
    static void Sleep(unsigned ms);

private:
    char mName[64];
    vnf::ThreadT<32768u> mThread;
    AudexRunnable* mRunnable = nullptr;
};

} // namespace audex
