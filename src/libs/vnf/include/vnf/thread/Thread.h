#pragma once
// The framework's joinable thread. A worker is created stopped, started once, runs its body
// (status 0 starting, 1 running, 3 stopped when Run returned) and may then be started anew.
// Destroying a worker waits for it. Threads the framework did not start are represented by
// mirror objects that the thread manager makes on demand (GetCurrent).
//
// Stacks are never smaller than kMinStackSize, whatever size is asked for: the sizes chosen
// for a 32-bit device are too small for 64-bit frames.
#include <atomic>
#include <cstdint>
#include <pthread.h>

#include "vnf/thread/Mutex.h"
#include "vnf/thread/Runnable.h"
#include "vnf/thread/TlsNode.h"

namespace vnf {

class ThreadMgr;

// Tag for the constructor of a mirror object.
struct IsMirrorThread {};

namespace thread {

class ImplBase {
public:
    virtual ~ImplBase() = default;
    virtual void SetPriority(int) {}
};

// Creates platform threads; tests replace it to see a refusal.
using CreateThreadFunc = int (*)(pthread_t*, pthread_attr_t const*, void* (*)(void*), void*);
extern CreateThreadFunc gCreateThread;

} // namespace thread

class Thread : public Runnable {
public:
    // Smaller is more urgent. Recorded and reported, never given to the scheduler.
    static constexpr int PRIORITY_MAX = 0;
    static constexpr int PRIORITY_NORM = 31;
    static constexpr int PRIORITY_MIN = 64;

    enum Status : int {
        STATUS_STARTING = 0,
        STATUS_RUNNING = 1,
        STATUS_STOPPED = 3,
    };

    static constexpr unsigned kMinStackSize = 256u * 1024u;
    static constexpr unsigned kTlsCapacity = 4;

    // A stopped worker with the given stack size (0: the platform's default).
    explicit Thread(unsigned stackSize);
    // An object for the calling thread, running, marked main.
    Thread();
    // An object for the calling thread, running, not main.
    explicit Thread(IsMirrorThread);
    ~Thread() override;

    void Run() override {}

    // Runs the runnable (or the thread's own Run) on a new platform thread. Only a stopped
    // worker can be started. False, with a message, when the platform refuses the thread; the
    // thread is then stopped again and may be started later.
    bool Start(Runnable& runnable, int priority = PRIORITY_NORM);
    bool Start(int priority = PRIORITY_NORM);
    // Waits for the platform thread to end; returns at once for the main thread's object,
    // mirror objects, a thread never started and a thread joining itself.
    void Join();

    int GetStatus() const { return mStatus.load(std::memory_order_acquire); }
    int GetPriority() const { return mPriority; }
    void SetPriority(int priority);
    void LowerPriority(unsigned n);
    void RaisePriority(unsigned n);
    bool IsMain() const { return mImpl.isMain; }
    bool IsMirror() const { return mIsMirror; }
    bool IsCurrent() const;
    // The stack size the platform thread gets (after the minimum is applied).
    unsigned GetStackSize() const;

    static void Sleep(unsigned ms);
    static void Yield();
    static bool sIsMain();
    static Thread* GetCurrent();
    static void* GetTls(unsigned type);
    static void* SetTls(unsigned type, void* value);
    static unsigned GetSequentialThreadId();
    static void ReleaseSequentialThreadId();
    static int AddStartExitHandlers(void (*start)(void*), void (*exit)(void*), void* data);
    static void* RemoveStartExitHandlers(int index);
    static void OnStart();
    static void OnExit();
    static unsigned GetFeatures() { return 0x5F; }

    // The calling object's per-thread table; only its own thread touches it.
    void* _GetTls(unsigned type) const;
    void* _SetTls(unsigned type, void* value);

    // The thread's sequential id (4 bytes, 0 until asked for).
    static TlsNode mNativeTls;
    // Bit i set: sequential id i + 1 is in use.
    static std::atomic<uint16_t> usedThreadId;

private:
    friend class ThreadMgr;

    class Impl : public thread::ImplBase {
    public:
        explicit Impl(Thread* owner) : thread(owner) {}
        void SetPriority(int p) override { priority.store(p, std::memory_order_relaxed); }

        Thread* thread;
        std::atomic<pthread_t> id{};
        bool isMain = false;
        std::atomic<int> priority{PRIORITY_NORM};
    };

    struct TlsEntry {
        unsigned type;
        void* value;
    };

    static void* MyRun(void* arg);
    // Lets the platform thread run on without anyone waiting for it (process exit).
    void Abandon();
    bool BodyDone() const { return mBodyDone.load(std::memory_order_acquire); }

    Runnable* mRunnable = nullptr;
    unsigned mStackSize = 0;
    std::atomic<int> mStatus{STATUS_STOPPED};
    int mPriority = PRIORITY_NORM;
    bool mIsMirror = false;
    TlsEntry mTls[kTlsCapacity] = {};
    unsigned mTlsCount = 0;
    Impl mImpl;

    Mutex mJoinMutex;
    bool mJoinable = false;               // a platform thread to join exists (mJoinMutex)
    std::atomic<bool> mBodyDone{true};    // the body has finished touching this object
};

template <unsigned N>
class ThreadT : public Thread {
public:
    ThreadT() : Thread(N) {}
};

class Thread4k : public ThreadT<4096u> {};

} // namespace vnf
