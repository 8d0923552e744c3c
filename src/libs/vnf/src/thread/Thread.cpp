/*
 * Runs a Runnable on a platform thread and also describes threads it did not create: the main
 * thread and mirrors. Start hands the object to MyRun, which registers it with the ThreadMgr, runs
 * the start handlers, the body and the exit handlers, and unregisters it. mStatus tells whether
 * the body is running, while mBodyDone tells whether MyRun has finished with the object; the two
 * differ during the exit steps. mJoinMutex guards mJoinable, so a platform thread is joined or
 * detached once. Small sequential ids come from a 16-bit mask shared by the threads.
 */
#include "vnf/thread/Thread.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sched.h>
#include <unistd.h>

#include "vnf/app/Globals.h"
#include "vnf/thread/ThreadMgr.h"

namespace vnf {

namespace thread {
CreateThreadFunc gCreateThread = pthread_create;
} // namespace thread

namespace {

const uint32_t kNoSequentialId = 0;

ThreadMgr* Manager()
{
    Globals* g = GetGlobals();
    return g ? &g->threadMgr : nullptr;
}

int CurrentPriority()
{
    int policy = 0;
    sched_param param{};
    if (pthread_getschedparam(pthread_self(), &policy, &param) != 0)
        return Thread::PRIORITY_NORM;
    return param.sched_priority;
}

// Zero asks for the platform default. The result is raised to the minimum, then rounded up to
// whole pages: with 4096-byte pages, 100001 bytes above the minimum become 102400.
std::size_t EffectiveStackSize(unsigned asked)
{
    std::size_t size = asked;
    if (size == 0) {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
    }
    if (size < Thread::kMinStackSize)
        size = Thread::kMinStackSize;
    long page = sysconf(_SC_PAGESIZE);
    if (page > 0)
        size = (size + static_cast<std::size_t>(page) - 1) / static_cast<std::size_t>(page)
               * static_cast<std::size_t>(page);
    return size;
}

} // namespace

// A thread that ends without the exit step (one the framework did not start) still gives its
// sequential id back.
static void ReleaseIdOnThreadEnd(void* value)
{
    auto* id = static_cast<uint32_t*>(value);
    // Zero means that no id is held, or that ReleaseSequentialThreadId has already given it back.
    // Id 3 owns bit 2, so the mask loses 0x0004 and keeps the other threads' bits.
    if (*id >= 1 && *id <= 16) {
        uint16_t bit = static_cast<uint16_t>(1u << (*id - 1));
        Thread::usedThreadId.fetch_and(static_cast<uint16_t>(~bit), std::memory_order_acq_rel);
    }
    std::free(value);
}

TlsNode Thread::mNativeTls(&kNoSequentialId, sizeof(uint32_t), ReleaseIdOnThreadEnd);
std::atomic<uint16_t> Thread::usedThreadId{0};

Thread::Thread(unsigned stackSize) : mStackSize(stackSize), mImpl(this) {}

// Describes the thread that runs this constructor and creates none. isMain makes Start refuse the
// object and Join return at once.
Thread::Thread() : mImpl(this)
{
    mStatus.store(STATUS_RUNNING, std::memory_order_relaxed);
    mImpl.isMain = true;
    mImpl.id.store(pthread_self(), std::memory_order_relaxed);
    mPriority = CurrentPriority();
    mImpl.priority.store(mPriority, std::memory_order_relaxed);
}

Thread::Thread(IsMirrorThread) : mImpl(this)
{
    mStatus.store(STATUS_RUNNING, std::memory_order_relaxed);
    mIsMirror = true;
    mImpl.id.store(pthread_self(), std::memory_order_relaxed);
    mPriority = CurrentPriority();
    mImpl.priority.store(mPriority, std::memory_order_relaxed);
}

// Blocks until a started run has ended. Members of a derived class are gone by now, so a class
// whose Run uses its own members must be joined before its destruction begins.
Thread::~Thread()
{
    Join();
}

unsigned Thread::GetStackSize() const
{
    std::size_t size = EffectiveStackSize(mStackSize);
    return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned>(size);
}

bool Thread::Start(int priority)
{
    return Start(*this, priority);
}

bool Thread::Start(Runnable& runnable, int priority)
{
    if (mImpl.isMain || mIsMirror)
        return false;
    // Reap the previous run first, so that its platform thread is not lost. A run whose Run has
    // returned may still be in its exit steps: wait for those, they are short.
    if (GetStatus() == STATUS_STOPPED)
        Join();
    // The status turns to stopped before the exit steps, so it does not prove the object free.
    // BodyDone also refuses a thread that restarts itself from an exit handler, where Join
    // returned without waiting. The exchange lets one of several concurrent callers win.
    int expected = STATUS_STOPPED;
    if (!BodyDone() || !mStatus.compare_exchange_strong(expected, STATUS_STARTING))
        return false;

    mRunnable = &runnable;
    mPriority = priority;
    mBodyDone.store(false, std::memory_order_release);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_JOINABLE);
    int rc = pthread_attr_setstacksize(&attr, EffectiveStackSize(mStackSize));
    pthread_t id{};
    if (rc == 0) {
        // Held across creation so that Join and Abandon cannot look at mJoinable before the id and
        // the flag are both in place.
        LockGuard<Mutex> guard(mJoinMutex);
        rc = thread::gCreateThread(&id, &attr, &Thread::MyRun, this);
        if (rc == 0) {
            mImpl.id.store(id, std::memory_order_release);
            mJoinable = true;
        }
    }
    pthread_attr_destroy(&attr);

    // Undoes the claim made above, whether the stack size or the creation was refused, so that a
    // later Start can try again.
    if (rc != 0) {
        std::fprintf(stderr, "Thread: cannot start a thread: %s\n", std::strerror(rc));
        mRunnable = nullptr;
        mBodyDone.store(true, std::memory_order_release);
        mStatus.store(STATUS_STOPPED, std::memory_order_release);
        return false;
    }
    mImpl.SetPriority(priority);
    return true;
}

void* Thread::MyRun(void* arg)
{
    Thread* self = static_cast<Thread*>(arg);
    // The creator stores the same id once pthread_create returns; this side may need it first.
    self->mImpl.id.store(pthread_self(), std::memory_order_release);
    self->mStatus.store(STATUS_RUNNING, std::memory_order_release);
    // Registration comes before OnStart: a handler that calls GetCurrent must find this object, or
    // a mirror would be made for the thread.
    if (ThreadMgr* mgr = Manager())
        mgr->Add(self);
    OnStart();
    Sleep(10);
    self->mRunnable->Run();
    // Marks the end of the body only. The exit steps below still use the object, and the thread
    // stays registered through them so that exit handlers can find it with GetCurrent.
    self->mStatus.store(STATUS_STOPPED, std::memory_order_release);
    OnExit();
    if (ThreadMgr* mgr = Manager())
        mgr->Remove(self);
    // Last touch of the object: from here on its owner may destroy it.
    self->mBodyDone.store(true, std::memory_order_release);
    return nullptr;
}

// A thread cannot wait for its own end, hence the IsCurrent test. A second caller blocks on
// mJoinMutex until the first has joined, then finds mJoinable false and returns.
void Thread::Join()
{
    if (mImpl.isMain || mIsMirror || IsCurrent())
        return;
    LockGuard<Mutex> guard(mJoinMutex);
    if (!mJoinable)
        return;
    pthread_join(mImpl.id.load(std::memory_order_acquire), nullptr);
    mJoinable = false;
}

// Detaches instead of waiting, so the platform reclaims the thread when it ends. Later calls to
// Join, including the destructor's, return at once, yet MyRun still writes to the object at its
// end.
void Thread::Abandon()
{
    LockGuard<Mutex> guard(mJoinMutex);
    if (!mJoinable)
        return;
    pthread_detach(mImpl.id.load(std::memory_order_acquire));
    mJoinable = false;
}

bool Thread::IsCurrent() const
{
    // The zero id stands for a thread that was never started and matches no caller.
    pthread_t id = mImpl.id.load(std::memory_order_acquire);
    return id != pthread_t{} && pthread_equal(id, pthread_self());
}

void Thread::SetPriority(int priority)
{
    mImpl.SetPriority(priority);
}

void Thread::LowerPriority(unsigned n)
{
    SetPriority(mImpl.priority.load(std::memory_order_relaxed) + static_cast<int>(n));
}

void Thread::RaisePriority(unsigned n)
{
    SetPriority(mImpl.priority.load(std::memory_order_relaxed) - static_cast<int>(n));
}

void Thread::Sleep(unsigned ms)
{
    timespec t;
    // Zero still sleeps, for 1000 ns. Otherwise 2500 ms splits into 2 s and 500000000 ns.
    if (ms == 0) {
        t.tv_sec = 0;
        t.tv_nsec = 1000;
    } else {
        t.tv_sec = static_cast<time_t>(ms / 1000);
        t.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    }
    // An interrupted nanosleep writes the remaining time back to t, so a signal neither cuts the
    // pause short nor starts it over.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {}
}

void Thread::Yield()
{
    timespec t{0, 0};
    nanosleep(&t, nullptr);
}

bool Thread::sIsMain()
{
    ThreadMgr* mgr = Manager();
    return mgr && mgr->IsMain();
}

// Not a plain lookup: for a thread the manager does not know, this creates and registers a mirror.
// Null means no globals or no room for a mirror.
Thread* Thread::GetCurrent()
{
    ThreadMgr* mgr = Manager();
    return mgr ? mgr->GetCurrent() : nullptr;
}

void* Thread::GetTls(unsigned type)
{
    Thread* t = GetCurrent();
    return t ? t->_GetTls(type) : nullptr;
}

void* Thread::SetTls(unsigned type, void* value)
{
    Thread* t = GetCurrent();
    return t ? t->_SetTls(type, value) : nullptr;
}

void* Thread::_GetTls(unsigned type) const
{
    for (unsigned i = 0; i < mTlsCount; ++i)
        if (mTls[i].type == type)
            return mTls[i].value;
    return nullptr;
}

// A null value removes the entry. Returns the previous value, or null when there was none; a new
// type is not stored once kTlsCapacity entries are in use, and that also returns null.
void* Thread::_SetTls(unsigned type, void* value)
{
    for (unsigned i = 0; i < mTlsCount; ++i) {
        if (mTls[i].type != type)
            continue;
        void* previous = mTls[i].value;
        if (value) {
            mTls[i].value = value;
        } else {
            // The last entry takes the freed place, keeping the used entries first.
            mTls[i] = mTls[--mTlsCount];
            mTls[mTlsCount] = TlsEntry{};
        }
        return previous;
    }
    if (value && mTlsCount < kTlsCapacity)
        mTls[mTlsCount++] = TlsEntry{type, value};
    return nullptr;
}

unsigned Thread::GetSequentialThreadId()
{
    auto* id = static_cast<uint32_t*>(mNativeTls.GetOrCreateValue());
    if (!id)
        return 0;
    if (*id != 0)
        return *id;
    uint16_t mask = usedThreadId.load(std::memory_order_relaxed);
    for (;;) {
        // All 16 ids taken: the thread gets none (0) until one is released.
        if (mask == 0xFFFF)
            return 0;
        // Picks the lowest free bit: with mask 0x0007 the inverted mask has its first set bit at
        // 3, so the id is 4 and the mask becomes 0x000F.
        unsigned bit = static_cast<unsigned>(__builtin_ctz(~static_cast<unsigned>(mask)));
        uint16_t wanted = static_cast<uint16_t>(mask | (1u << bit));
        // On failure the exchange reloads mask with the current value, so the next round checks
        // for a full mask and chooses a bit again.
        if (usedThreadId.compare_exchange_weak(mask, wanted, std::memory_order_acq_rel,
                                               std::memory_order_relaxed)) {
            *id = bit + 1;
            return *id;
        }
    }
}

// Clearing the stored id after the bit keeps ReleaseIdOnThreadEnd from freeing the same bit again,
// when another thread may already own it.
void Thread::ReleaseSequentialThreadId()
{
    auto* id = static_cast<uint32_t*>(mNativeTls.GetValue());
    if (!id || *id == 0 || *id > 16)
        return;
    uint16_t bit = static_cast<uint16_t>(1u << (*id - 1));
    uint16_t mask = usedThreadId.load(std::memory_order_relaxed);
    while (!usedThreadId.compare_exchange_weak(mask, static_cast<uint16_t>(mask & ~bit),
                                               std::memory_order_acq_rel,
                                               std::memory_order_relaxed)) {}
    *id = 0;
}

int Thread::AddStartExitHandlers(void (*start)(void*), void (*exit)(void*), void* data)
{
    ThreadMgr* mgr = Manager();
    return mgr ? mgr->AddStartExitHandlers(start, exit, data) : -1;
}

void* Thread::RemoveStartExitHandlers(int index)
{
    ThreadMgr* mgr = Manager();
    // AddStartExitHandlers reports failure as -1, so a negative index is stopped here before the
    // unsigned cast.
    return mgr && index >= 0 ? mgr->RemoveStartExitHandlers(static_cast<unsigned>(index)) : nullptr;
}

void Thread::OnStart()
{
    if (ThreadMgr* mgr = Manager())
        mgr->OnStartThread();
}

void Thread::OnExit()
{
    // Precedes the exit handlers, so while they run the old id may already belong to another
    // thread.
    ReleaseSequentialThreadId();
    if (ThreadMgr* mgr = Manager())
        mgr->OnExitThread();
}

} // namespace vnf
