/*
 * Keeps the table of known threads, with the main thread in slot 0, and runs the per-thread start
 * and exit steps. Workers enter through Add and leave through Remove; a thread the framework did
 * not start gets a mirror object on its first GetCurrent, deleted when that thread ends or with
 * the manager. mLock guards the thread and mirror lists, mHandlerLock the handler slots, and
 * callbacks run with neither held. Init must run on the main thread, before the TLS values are
 * needed.
 */
#include "vnf/thread/ThreadMgr.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>

#include "vnf/app/App.h"
#include "vnf/app/Globals.h"

namespace vnf {

namespace {

pthread_once_t gMirrorKeyOnce = PTHREAD_ONCE_INIT;
pthread_key_t gMirrorKey;
// Stays false if the key could not be made; mirrors then last until the manager is destroyed.
bool gMirrorKeyMade = false;

// A mirror object goes away with its thread, so that a later thread that happens to get the
// same platform id is not taken for it.
void MirrorThreadEnded(void* mirror)
{
    // Without globals there is no manager left to ask, so the mirror is not touched.
    if (Globals* g = GetGlobals())
        g->threadMgr.OnMirrorEnded(static_cast<Thread*>(mirror));
}

void MakeMirrorKey()
{
    gMirrorKeyMade = pthread_key_create(&gMirrorKey, MirrorThreadEnded) == 0;
}

uint64_t NowMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u;
}

// Mirror objects live on the C heap: a thread may have an arena pushed when it first asks for
// its object, and the object outlives any such arena.
Thread* NewMirror()
{
    void* memory = std::malloc(sizeof(Thread));
    return memory ? new (memory) Thread(IsMirrorThread{}) : nullptr;
}

// Undoes the placement new over malloc. The destructor's Join returns at once for a mirror.
void DeleteMirror(Thread* mirror)
{
    mirror->~Thread();
    std::free(mirror);
}

} // namespace

ThreadMgr::ThreadMgr()
{
    mThreads[0] = &mMainThread;
    mThreadCount = 1;
}

ThreadMgr::~ThreadMgr()
{
    // Workers are copied under the lock but awaited without it: an ending worker needs mLock in
    // Remove before it can set mBodyDone, so waiting with the lock held would stall it.
    Thread* workers[kMaxThreads];
    int count = 0;
    {
        LockGuard<GenericRecursiveMutex<SpinLock>> guard(mLock);
        for (int i = 0; i < mThreadCount; ++i)
            if (!mThreads[i]->IsMain() && !mThreads[i]->IsMirror())
                workers[count++] = mThreads[i];
    }
    // Threads still running get a short grace period; one that does not end in it (a Run
    // that never returns) is left to the process's exit instead of hanging it.
    uint64_t deadline = NowMs() + kExitGraceMs;
    // One deadline covers the whole list, so several stuck workers together cost one grace period,
    // not one each.
    for (int i = 0; i < count; ++i) {
        Thread* t = workers[i];
        while (!t->BodyDone() && NowMs() < deadline)
            Thread::Sleep(1);
        if (t->BodyDone()) {
            t->Join();
        } else {
            std::fputs("ThreadMgr: a thread is still running at exit; not waiting for it\n", stderr);
            t->Abandon();
        }
    }

    Thread* mirrors[kMaxThreads];
    int mirrorCount = 0;
    {
        // Emptying the mirror list under the lock settles who deletes: a mirror's thread that ends
        // afterwards finds its object unknown in OnMirrorEnded and leaves it alone.
        LockGuard<GenericRecursiveMutex<SpinLock>> guard(mLock);
        for (int i = 0; i < mMirrorCount; ++i) {
            mirrors[mirrorCount++] = mMirrors[i];
            RemoveLocked(mThreads, mThreadCount, mMirrors[i]);
        }
        mMirrorCount = 0;
    }
    for (int i = 0; i < mirrorCount; ++i)
        DeleteMirror(mirrors[i]);
}

void ThreadMgr::Init()
{
    SetMainThread(pthread_self());
    // Keys come first because OnStartThread creates this thread's value for each node.
    for (TlsNode* node = TlsNode::GetHead(); node; node = node->GetNext())
        node->CreateKey();
    OnStartThread();
}

void ThreadMgr::DeInit()
{
    // The exit handlers run while the main id is still set, so IsMain holds true inside them.
    OnExitThread();
    mMainId.store(pthread_t{}, std::memory_order_release);
}

void ThreadMgr::SetMainThread(pthread_t id)
{
    mMainId.store(id, std::memory_order_release);
}

bool ThreadMgr::IsMain() const
{
    pthread_t id = mMainId.load(std::memory_order_acquire);
    return id != pthread_t{} && pthread_equal(id, pthread_self());
}

bool ThreadMgr::Add(Thread* thread)
{
    LockGuard<GenericRecursiveMutex<SpinLock>> guard(mLock);
    if (mThreadCount == kMaxThreads)
        return false;
    mThreads[mThreadCount++] = thread;
    return true;
}

// The caller must hold mLock. The last entry fills the gap, so order is not kept: removing A from
// A, B, C leaves C, B. An absent thread changes nothing.
void ThreadMgr::RemoveLocked(Thread** list, int& count, Thread* thread)
{
    for (int i = 0; i < count; ++i) {
        if (list[i] == thread) {
            list[i] = list[--count];
            list[count] = nullptr;
            return;
        }
    }
}

void ThreadMgr::Remove(Thread* thread)
{
    LockGuard<GenericRecursiveMutex<SpinLock>> guard(mLock);
    RemoveLocked(mThreads, mThreadCount, thread);
}

int ThreadMgr::GetThreadCount()
{
    LockGuard<GenericRecursiveMutex<SpinLock>> guard(mLock);
    return mThreadCount;
}

Thread* ThreadMgr::GetCurrent()
{
    {
        LockGuard<GenericRecursiveMutex<SpinLock>> guard(mLock);
        for (int i = 0; i < mThreadCount; ++i)
            if (mThreads[i]->IsCurrent())
                return mThreads[i];
    }
    // No second search is needed after the lock is dropped, since a mirror describes the calling
    // thread and no other thread can add it meanwhile.
    Thread* mirror = NewMirror();
    if (!mirror)
        return nullptr;
    if (!AddMirrorThreads(mirror)) {
        DeleteMirror(mirror);
        return nullptr;
    }
    return mirror;
}

bool ThreadMgr::AddMirrorThreads(Thread* thread)
{
    {
        LockGuard<GenericRecursiveMutex<SpinLock>> guard(mLock);
        // Both lists must have room before either changes, so a refusal leaves nothing to undo and
        // GetCurrent can simply delete the mirror.
        if (mThreadCount == kMaxThreads || mMirrorCount == kMaxThreads)
            return false;
        mThreads[mThreadCount++] = thread;
        mMirrors[mMirrorCount++] = thread;
        thread->mIsMirror = true;
    }
    // pthread_setspecific stores the value for the calling thread, so this must run on the thread
    // being mirrored. Its end then passes the object to MirrorThreadEnded.
    pthread_once(&gMirrorKeyOnce, MakeMirrorKey);
    if (gMirrorKeyMade)
        pthread_setspecific(gMirrorKey, thread);
    // The callbacks run without the lock held.
    OnStartThread();
    return true;
}

void ThreadMgr::OnMirrorEnded(Thread* mirror)
{
    bool known = false;
    {
        LockGuard<GenericRecursiveMutex<SpinLock>> guard(mLock);
        for (int i = 0; i < mMirrorCount; ++i) {
            if (mMirrors[i] == mirror) {
                known = true;
                RemoveLocked(mMirrors, mMirrorCount, mirror);
                RemoveLocked(mThreads, mThreadCount, mirror);
                break;
            }
        }
    }
    // A mirror this manager does not hold (already deleted by it) is not touched.
    if (known)
        DeleteMirror(mirror);
}

// A null start marks a free slot, so start must be given even when only exit matters. Returns the
// slot index needed for removal, or -1 when the slots are full.
int ThreadMgr::AddStartExitHandlers(Callback start, Callback exit, void* data)
{
    LockGuard<SpinLock> guard(mHandlerLock);
    for (int i = 0; i < kMaxHandlers; ++i) {
        if (!mHandlers[i].start) {
            mHandlers[i] = Handler{start, exit, data};
            return i;
        }
    }
    return -1;
}

void* ThreadMgr::RemoveStartExitHandlers(unsigned index)
{
    if (index >= static_cast<unsigned>(kMaxHandlers))
        return nullptr;
    LockGuard<SpinLock> guard(mHandlerLock);
    void* data = mHandlers[index].data;
    mHandlers[index] = Handler{};
    return data;
}

// Copying lets handlers add or remove handlers without meeting mHandlerLock. A thread that copied
// earlier may still call a handler after its removal, so its data must remain usable that long.
int ThreadMgr::SnapshotHandlers(Handler* out)
{
    LockGuard<SpinLock> guard(mHandlerLock);
    for (int i = 0; i < kMaxHandlers; ++i)
        out[i] = mHandlers[i];
    return kMaxHandlers;
}

void ThreadMgr::OnStartThread()
{
    // TLS values are created before the handlers run, so a start handler can already use them.
    for (TlsNode* node = TlsNode::GetHead(); node; node = node->GetNext())
        node->GetOrCreateValue();
    Handler handlers[kMaxHandlers];
    SnapshotHandlers(handlers);
    for (int i = 0; i < kMaxHandlers; ++i)
        if (handlers[i].start)
            handlers[i].start(handlers[i].data);
}

void ThreadMgr::OnExitThread()
{
    Handler handlers[kMaxHandlers];
    SnapshotHandlers(handlers);
    // Goes backwards through the slots, so a handler that relies on one in a lower slot is shut
    // down first. Slot order can differ from the order of adding, because freed slots are reused.
    for (int i = kMaxHandlers - 1; i >= 0; --i)
        if (handlers[i].exit)
            handlers[i].exit(handlers[i].data);
    // Values are freed after the exit handlers, which may still read them.
    for (TlsNode* node = TlsNode::GetHead(); node; node = node->GetNext())
        node->FreeValue();
    if (App* app = App::GetInstance())
        app->ReleaseContext();
}

} // namespace vnf
