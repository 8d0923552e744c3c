/*
 * Runs a callback repeatedly on its own thread until stopped. AudexThread owns an AudexRunnable,
 * whose loop times each call and then sleeps on a condition that Deactivate can signal. Stop
 * deactivates, joins and only then deletes the runnable, as the loop uses it to the end.
 */
#include "audex/core/AudexThread.h"

#include <cstring>

#include "audex/core/AudexClock.h"
#include "audex/core/AudexLog.h"
#include "audex/core/AudexNew.h"

namespace audex {

int UpdateSleepMs(int sinceLastStartMs, int spentMs)
{
    // Shortens the pause when the last cycle ran long. With 120 ms since the last start and 10 ms
    // spent, 200 - 120 - 10 gives 70; with 50 ms and 10 ms, the cap of 100 gives 90.
    int base = 200 - sinceLastStartMs;
    int sleep = (base > 100 ? 100 : base) - spentMs;
    return sleep < 1 ? 1 : sleep;
}

AudexRunnable::AudexRunnable(ThreadCallback callback, void* argument1, void* argument2)
    : mCallback(callback), mArgument1(argument1), mArgument2(argument2), mWake(mWaitMutex)
{
}

void AudexRunnable::Run()
{
    while (mActive.load(std::memory_order_acquire)) {
        double t0 = GetTime();
        mCallback(mArgument1, mArgument2);
        double t1 = GetTime();
        int sleepMs = 1;
        // The first pass has no earlier start to measure from, so it waits just 1 ms.
        if (!mFirst) {
            int sinceLast = static_cast<int>((t0 - mLastStart) * 1000.0);
            int spent = static_cast<int>((t1 - t0) * 1000.0);
            sleepMs = UpdateSleepMs(sinceLast, spent);
        }
        mFirst = false;
        mLastStart = t0;
        mWaitMutex.Lock();
        // Checked again under the mutex that Deactivate holds, or its broadcast could fall between
        // check and wait and be missed.
        if (mActive.load(std::memory_order_acquire))
            mWake.Wait(static_cast<unsigned>(sleepMs));
        mWaitMutex.Unlock();
    }
}

void AudexRunnable::Deactivate()
{
    mWaitMutex.Lock();
    mActive.store(false, std::memory_order_release);
    mWake.Broadcast();
    mWaitMutex.Unlock();
}

AudexThread::AudexThread(ThreadCallback callback, void* argument1, void* argument2,
                         char const* name)
    : mName{}
{
    if (!callback) {
        LogAssert("AudexThread", 62, "No callback defined, no thread created\n");
        return;
    }
    std::strncpy(mName, name ? name : "AudexThread", sizeof mName - 1);
    mName[sizeof mName - 1] = '\0';
    mRunnable = New<AudexRunnable>(callback, argument1, argument2);
    if (mRunnable && !mThread.Start(*mRunnable, vnf::Thread::PRIORITY_NORM)) {
        Delete(mRunnable);
        mRunnable = nullptr;
    }
}

AudexThread::~AudexThread() { Stop(); }

void AudexThread::Stop()
{
    // Also covers a thread that never started and a second Stop. Don't call it from the callback,
    // since Join would wait for its own thread.
    if (!mRunnable)
        return;
    mRunnable->Deactivate();
    mThread.Join();
    // Nothing else holds the runnable once its loop has ended.
    Delete(mRunnable);
    mRunnable = nullptr;
}

vnf::Thread* AudexThread::GetCurThreadId() { return vnf::Thread::GetCurrent(); }

void AudexThread::Sleep(unsigned ms) { vnf::Thread::Sleep(ms); }

} // namespace audex
