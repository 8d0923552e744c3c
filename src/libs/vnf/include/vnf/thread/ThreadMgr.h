#pragma once
// Registry of the threads the framework knows, of per-thread variables and of callbacks run
// whenever a thread starts or ends. Lives in the framework's globals.
//
// At destruction, threads still running are given a short grace period and are then left to
// the process's exit rather than waited for: a thread whose Run never returns must not keep
// the process alive.
#include <atomic>
#include <pthread.h>

#include "vnf/thread/GenericRecursiveMutex.h"
#include "vnf/thread/SpinLock.h"
#include "vnf/thread/Thread.h"

namespace vnf {

class ThreadMgr {
public:
    static constexpr int kMaxThreads = 64;
    static constexpr int kMaxHandlers = 16;
    static constexpr unsigned kExitGraceMs = 200;

    using Callback = void (*)(void*);

    ThreadMgr();
    ~ThreadMgr();
    ThreadMgr(ThreadMgr const&) = delete;
    ThreadMgr& operator=(ThreadMgr const&) = delete;

    // Records the calling thread as the main thread, makes the per-thread variables' keys and
    // runs the start step for it.
    void Init();
    // Runs the exit step for the calling thread and clears the main thread.
    void DeInit();

    void SetMainThread(pthread_t id);
    bool IsMain() const;
    Thread& GetMainThread() { return mMainThread; }

    // False when the list is full.
    bool Add(Thread* thread);
    void Remove(Thread* thread);
    // The calling thread's object; a new mirror object for a thread the framework did not
    // start. Null only when the list of known threads is full.
    Thread* GetCurrent();
    bool AddMirrorThreads(Thread* thread);
    int GetThreadCount();

    // Slot index, or -1 when all are taken. A slot is free when its start callback is null.
    int AddStartExitHandlers(Callback start, Callback exit, void* data);
    // Clears the slot and returns its user data (null for an invalid index).
    void* RemoveStartExitHandlers(unsigned index);

    void OnStartThread();
    void OnExitThread();

    // A mirror's thread has ended: forget and delete the object when this manager holds it.
    void OnMirrorEnded(Thread* mirror);

private:
    struct Handler {
        Callback start;
        Callback exit;
        void* data;
    };

    friend class Thread;
    void RemoveLocked(Thread** list, int& count, Thread* thread);
    int SnapshotHandlers(Handler* out);

    GenericRecursiveMutex<SpinLock> mLock;
    std::atomic<pthread_t> mMainId{};
    Thread mMainThread;
    Thread* mThreads[kMaxThreads] = {};
    int mThreadCount = 0;
    Thread* mMirrors[kMaxThreads] = {};
    int mMirrorCount = 0;
    SpinLock mHandlerLock;
    Handler mHandlers[kMaxHandlers] = {};
};

} // namespace vnf
