/*
 * Tests the thread class and its manager: life cycle, start and exit handlers, mirrors for threads
 * made elsewhere, per-thread values and sequential ids. A global test environment creates the
 * framework's globals before the first test and takes them down after the last, so the tests share
 * one manager. Work is mostly passed as a lambda wrapped by MakeRunnable, and reports back through
 * atomics that are read after Join. Handler slots, the log and sequential ids outlive a single
 * test, so each test has to hand back what it took or later ones fail.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vnf/app/Globals.h"
#include "vnf/thread/Thread.h"
#include "vnf/thread/ThreadMgr.h"

namespace {

using Clock = std::chrono::steady_clock;

// The framework's globals (and with them the thread manager) for the whole program, as main
// would make them.
class FrameworkEnvironment : public ::testing::Environment {
public:
    // Runs on the thread that runs the tests, which thereby becomes the main thread that a test
    // below expects.
    void SetUp() override { vnf::init()->threadMgr.Init(); }
    void TearDown() override
    {
        // The manager lives inside the globals, so it must be shut down before they are destroyed.
        if (vnf::Globals* g = vnf::GetGlobals())
            g->threadMgr.DeInit();
        vnf::DestroyGlobals();
    }
};

// Registration happens during static initialisation, before the tests are run. The test framework
// takes ownership of the environment, so it is not deleted here.
[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new FrameworkEnvironment);

vnf::ThreadMgr& Mgr()
{
    return vnf::GetGlobals()->threadMgr;
}

// Adapts a callable to the Runnable interface and stores it by value. Lambdas given to it mostly
// capture locals by reference, so those locals have to live until the thread is joined.
template <class F>
class FnRunnable : public vnf::Runnable {
public:
    explicit FnRunnable(F f) : mF(std::move(f)) {}
    void Run() override { mF(); }

private:
    F mF;
};

template <class F>
FnRunnable<F> MakeRunnable(F f)
{
    return FnRunnable<F>(std::move(f));
}

// Gives up silently after ten seconds so that a broken test does not hang. A caller that depends
// on the flag must check it afterwards.
void WaitFor(std::atomic<bool> const& flag)
{
    auto start = Clock::now();
    while (!flag.load() && Clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(Thread, StatusRunsStoppedStartingRunningStopped)
{
    vnf::ThreadT<4096u> t;
    EXPECT_EQ(t.GetStatus(), vnf::Thread::STATUS_STOPPED);
    // The starting values are the opposite of what is expected, so the checks also fail if the
    // work never ran.
    std::atomic<int> inside{-1};
    std::atomic<bool> current{false};
    std::atomic<bool> main{true};
    auto work = MakeRunnable([&] {
        inside = t.GetStatus();
        current = t.IsCurrent();
        main = vnf::Thread::sIsMain();
    });
    ASSERT_TRUE(t.Start(work, 40));
    // Read once into a variable, as the status may change between the two comparisons.
    int right = t.GetStatus();
    // The new thread may already have marked itself running.
    EXPECT_TRUE(right == vnf::Thread::STATUS_STARTING || right == vnf::Thread::STATUS_RUNNING);
    EXPECT_EQ(t.GetPriority(), 40);
    t.Join();
    EXPECT_EQ(inside.load(), vnf::Thread::STATUS_RUNNING);
    EXPECT_TRUE(current.load());
    EXPECT_FALSE(main.load());
    EXPECT_EQ(t.GetStatus(), vnf::Thread::STATUS_STOPPED);
    EXPECT_FALSE(t.IsCurrent());

    // A stopped thread may be started anew.
    inside = -1;
    ASSERT_TRUE(t.Start(work));
    t.Join();
    EXPECT_EQ(inside.load(), vnf::Thread::STATUS_RUNNING);
}

TEST(Thread, OnlyAStoppedThreadStarts)
{
    vnf::Thread t(0);
    std::atomic<bool> release{false};
    // The work blocks until release is set, so the second Start meets a thread that is not yet
    // stopped. On the later restart release is already true and the work ends at once.
    auto work = MakeRunnable([&] { WaitFor(release); });
    ASSERT_TRUE(t.Start(work));
    EXPECT_FALSE(t.Start(work));
    release = true;
    t.Join();
    EXPECT_TRUE(t.Start(work));
    t.Join();
}

// A global, because the exit handler is a plain function. The 50 ms pause stretches the time
// between the stopped status and the real end of the thread, which is the moment the restart test
// aims at.
std::atomic<bool> gSlowExit{false};
void SlowExit(void*)
{
    if (gSlowExit.load())
        vnf::Thread::Sleep(50);
}
void NoStart(void*) {}

TEST(Thread, RestartsAsSoonAsItReportsStopped)
{
    int slot = vnf::Thread::AddStartExitHandlers(NoStart, SlowExit, nullptr);
    ASSERT_GE(slot, 0);
    gSlowExit = true;
    std::atomic<int> runs{0};
    auto work = MakeRunnable([&] { ++runs; });
    vnf::Thread t(0);
    ASSERT_TRUE(t.Start(work));
    // The runs test keeps the loop from accepting a stopped status before the work has been done.
    while (t.GetStatus() != vnf::Thread::STATUS_STOPPED || runs.load() == 0)
        std::this_thread::yield();
    // Its exit steps are still running here.
    EXPECT_TRUE(t.Start(work));
    t.Join();
    EXPECT_EQ(runs.load(), 2);
    gSlowExit = false;
    // Frees the slot again; the handler order test below expects its own handlers to get slots 0,
    // 1 and 2.
    vnf::Thread::RemoveStartExitHandlers(slot);
}

// Has the signature of pthread_create and always reports that no thread could be made, without
// touching its arguments.
int RefuseThread(pthread_t*, pthread_attr_t const*, void* (*)(void*), void*)
{
    return EAGAIN;
}

TEST(Thread, FailedStartIsReportedAndLeavesTheThreadStartable)
{
    vnf::Thread t(0);
    std::atomic<int> runs{0};
    auto work = MakeRunnable([&] { ++runs; });
    // Creation goes through this pointer, which lets the test force a failure. It is put back
    // before the first check, so a failing check cannot leave it replaced for later tests.
    vnf::thread::gCreateThread = RefuseThread;
    bool started = t.Start(work);
    vnf::thread::gCreateThread = pthread_create;
    EXPECT_FALSE(started);
    EXPECT_EQ(t.GetStatus(), vnf::Thread::STATUS_STOPPED);
    t.Join(); // nothing to wait for
    ASSERT_TRUE(t.Start(work));
    t.Join();
    EXPECT_EQ(runs.load(), 1);
}

TEST(Thread, SmallRequestedStacksGetAtLeast256KiB)
{
    vnf::Thread4k t;
    EXPECT_GE(t.GetStackSize(), 256u * 1024u);
    std::atomic<std::size_t> stack{0};
    auto work = MakeRunnable([&] {
        pthread_attr_t attr;
        // Asks the running thread for its real stack size, not the size the object claims. If the
        // call fails, stack stays 0 and the check below fails.
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            std::size_t size = 0;
            pthread_attr_getstacksize(&attr, &size);
            stack = size;
            pthread_attr_destroy(&attr);
        }
    });
    ASSERT_TRUE(t.Start(work));
    t.Join();
    EXPECT_GE(stack.load(), 256u * 1024u);
}

// One recorded event with the thread it happened on, so that entries of different threads can be
// told apart.
struct LogEntry {
    pthread_t thread;
    std::string what;
};
// Guards gLog, since handlers and work append to it from the threads they run on.
std::mutex gLogMutex;
std::vector<LogEntry> gLog;

void Record(std::string what)
{
    std::lock_guard<std::mutex> g(gLogMutex);
    gLog.push_back(LogEntry{pthread_self(), std::move(what)});
}
void StartCb(void* data)
{
    Record(std::string("start") + static_cast<char const*>(data));
}
void ExitCb(void* data)
{
    Record(std::string("exit") + static_cast<char const*>(data));
}

// Returns the texts of one thread in the order they were recorded. Filtering keeps events of other
// threads out of the comparison.
std::vector<std::string> LogOf(pthread_t thread)
{
    std::lock_guard<std::mutex> g(gLogMutex);
    std::vector<std::string> out;
    for (LogEntry const& e : gLog)
        if (pthread_equal(e.thread, thread))
            out.push_back(e.what);
    return out;
}

TEST(ThreadMgr, StartHandlersRunInSlotOrderAndExitHandlersInReverse)
{
    // The array elements serve as handler data: the callbacks print them, and removing a slot must
    // return the very same pointer.
    static char names[3][2] = {"0", "1", "2"};
    int slots[3];
    for (int i = 0; i < 3; ++i)
        slots[i] = vnf::Thread::AddStartExitHandlers(StartCb, ExitCb, names[i]);
    EXPECT_EQ(slots[0], 0);
    EXPECT_EQ(slots[1], 1);
    EXPECT_EQ(slots[2], 2);

    vnf::Thread t(0);
    std::atomic<pthread_t> id{};
    auto work = MakeRunnable([&] {
        id = pthread_self();
        Record("run");
    });
    ASSERT_TRUE(t.Start(work));
    t.Join();
    std::vector<std::string> expected = {"start0", "start1", "start2", "run",
                                         "exit2", "exit1", "exit0"};
    // Compared straight after Join, so this also requires that Join returns only when the exit
    // handlers have finished.
    EXPECT_EQ(LogOf(id.load()), expected);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(vnf::Thread::RemoveStartExitHandlers(slots[i]), names[i]);
    // A pthread_t value may be used again once its thread has ended, so old entries could
    // otherwise show up in a later test's log.
    std::lock_guard<std::mutex> g(gLogMutex);
    gLog.clear();
}

void Nothing(void*) {}

TEST(ThreadMgr, SixteenHandlerSlotsAndTheFirstFreeOneIsReused)
{
    int slots[16];
    for (int i = 0; i < 16; ++i) {
        slots[i] = vnf::Thread::AddStartExitHandlers(Nothing, nullptr, nullptr);
        EXPECT_EQ(slots[i], i);
    }
    // With 16 slots taken the next request gets -1. After slot 5 is emptied it is the only free
    // one, so the new handler must land there.
    EXPECT_EQ(vnf::Thread::AddStartExitHandlers(Nothing, nullptr, nullptr), -1);
    int data = 7;
    vnf::Thread::RemoveStartExitHandlers(5);
    EXPECT_EQ(vnf::Thread::AddStartExitHandlers(Nothing, Nothing, &data), 5);
    EXPECT_EQ(vnf::Thread::RemoveStartExitHandlers(5), &data);
    for (int i = 0; i < 16; ++i)
        vnf::Thread::RemoveStartExitHandlers(slots[i]);
    // A slot number outside the table is answered with null.
    EXPECT_EQ(vnf::Thread::RemoveStartExitHandlers(99), nullptr);
}

TEST(ThreadMgr, ForeignThreadGetsOneMirrorAndRunsTheStartHandlers)
{
    static char name[] = "m";
    int slot = vnf::Thread::AddStartExitHandlers(StartCb, ExitCb, name);
    ASSERT_GE(slot, 0);
    vnf::Thread* first = nullptr;
    vnf::Thread* second = nullptr;
    pthread_t id{};
    bool mirror = false, main = true;
    auto joinStart = Clock::now();
    std::thread foreign([&] {
        id = pthread_self();
        // The first call on a thread the framework did not start creates its mirror object and
        // runs the start handlers; the second must find the same object instead of making another.
        first = vnf::Thread::GetCurrent();
        second = vnf::Thread::GetCurrent();
        if (first) {
            mirror = first->IsMirror();
            main = first->IsMain();
            first->Join(); // returns at once
        }
    });
    foreign.join();
    EXPECT_LT(Clock::now() - joinStart, std::chrono::seconds(5));
    ASSERT_NE(first, nullptr);
    // The thread has ended, so the two pointers are only compared here, not followed.
    EXPECT_EQ(first, second);
    EXPECT_TRUE(mirror);
    EXPECT_FALSE(main);
    // The log must hold the start entry once, although GetCurrent was called twice, and no exit
    // entry.
    EXPECT_EQ(LogOf(id), std::vector<std::string>{"startm"});
    vnf::Thread::RemoveStartExitHandlers(slot);
    std::lock_guard<std::mutex> g(gLogMutex);
    gLog.clear();
}

TEST(ThreadMgr, MainThreadObjectIsTheCallerOfInit)
{
    EXPECT_TRUE(vnf::Thread::sIsMain());
    vnf::Thread* me = vnf::Thread::GetCurrent();
    ASSERT_NE(me, nullptr);
    EXPECT_TRUE(me->IsMain());
    EXPECT_EQ(me, &Mgr().GetMainThread());
    auto start = Clock::now();
    // Joining the main thread's object from the main thread itself must not wait for its own end,
    // and it leaves the status running.
    me->Join();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(me->GetStatus(), vnf::Thread::STATUS_RUNNING);
}

TEST(ThreadMgr, ThreadsOfOtherLibrariesComeAndGoWithoutGrowingTheList)
{
    int before = Mgr().GetThreadCount();
    // Each thread ends before the next begins, so one extra entry at a time is enough. Three times
    // the table size would overrun it if entries were not given back at thread exit.
    for (int round = 0; round < 3 * vnf::ThreadMgr::kMaxThreads; ++round) {
        std::thread t([] { EXPECT_NE(vnf::Thread::GetCurrent(), nullptr); });
        t.join();
    }
    EXPECT_EQ(Mgr().GetThreadCount(), before);
}

TEST(Thread, PerThreadTableHoldsFourTypes)
{
    // Only the addresses are used; the values are never set or read.
    int v[6];
    // A new thread starts with an empty table, so the number of free places is known.
    std::thread t([&] {
        EXPECT_EQ(vnf::Thread::SetTls(1, &v[0]), nullptr);
        EXPECT_EQ(vnf::Thread::SetTls(2, &v[1]), nullptr);
        EXPECT_EQ(vnf::Thread::SetTls(3, &v[2]), nullptr);
        EXPECT_EQ(vnf::Thread::SetTls(4, &v[3]), nullptr);
        // A fifth type is not stored.
        EXPECT_EQ(vnf::Thread::SetTls(5, &v[4]), nullptr);
        EXPECT_EQ(vnf::Thread::GetTls(5), nullptr);
        // Replacing returns the previous value.
        EXPECT_EQ(vnf::Thread::SetTls(1, &v[5]), &v[0]);
        EXPECT_EQ(vnf::Thread::GetTls(1), &v[5]);
        // Removing returns the value and frees a place.
        EXPECT_EQ(vnf::Thread::SetTls(2, nullptr), &v[1]);
        EXPECT_EQ(vnf::Thread::GetTls(2), nullptr);
        EXPECT_EQ(vnf::Thread::GetTls(3), &v[2]);
        EXPECT_EQ(vnf::Thread::GetTls(4), &v[3]);
        // The place freed by type 2 now takes the fifth type that was refused before.
        EXPECT_EQ(vnf::Thread::SetTls(5, &v[4]), nullptr);
        EXPECT_EQ(vnf::Thread::GetTls(5), &v[4]);
        EXPECT_EQ(vnf::Thread::GetTls(99), nullptr);
    });
    t.join();
    // Another thread's table is its own.
    EXPECT_EQ(vnf::Thread::GetTls(1), nullptr);
}

// A thread that takes a sequential id and keeps it until Finish, so a test can decide which ids
// are in use at the same time. Finish has to be called before the object goes away, because the
// work uses its members.
class IdWorker {
public:
    // Returns only after the id has been taken, or after the time limit of WaitFor, so workers
    // started one after another get their ids in that order.
    void Start()
    {
        ASSERT_TRUE(mThread.Start(mWork));
        WaitFor(mHasId);
    }
    void Finish()
    {
        // Has to come before Join, which would otherwise wait until WaitFor gives up.
        mRelease = true;
        mThread.Join();
    }
    unsigned Id() const { return mId.load(); }

private:
    std::atomic<unsigned> mId{0};
    std::atomic<bool> mHasId{false};
    std::atomic<bool> mRelease{false};
    vnf::Thread mThread{0};
    // Captures this, so the object must stay where it was built; its atomic members already rule
    // out copying.
    FnRunnable<std::function<void()>> mWork{[this] {
        mId = vnf::Thread::GetSequentialThreadId();
        EXPECT_EQ(vnf::Thread::GetSequentialThreadId(), mId.load()); // stable
        mHasId = true;
        WaitFor(mRelease);
    }};
};

TEST(Thread, SequentialIdsAreLowestFreeAndReusedAfterExit)
{
    // The ids are only predictable if no thread still holds one, hence a hard stop if an earlier
    // test left one in use.
    ASSERT_EQ(vnf::Thread::usedThreadId.load(), 0u);
    IdWorker a, b, c, d;
    a.Start();
    b.Start();
    c.Start();
    EXPECT_EQ(a.Id(), 1u);
    EXPECT_EQ(b.Id(), 2u);
    EXPECT_EQ(c.Id(), 3u);
    b.Finish();
    // Ids 1 and 3 are still held, so d must get the freed 2 and not 4.
    d.Start();
    EXPECT_EQ(d.Id(), 2u);
    a.Finish();
    c.Finish();
    d.Finish();
    EXPECT_EQ(vnf::Thread::usedThreadId.load(), 0u);
}

TEST(Thread, ForeignThreadsGiveTheirSequentialIdBack)
{
    ASSERT_EQ(vnf::Thread::usedThreadId.load(), 0u);
    unsigned id = 0;
    // The framework did not start this thread, so its id has to be returned when the thread ends,
    // without a call from the test.
    std::thread t([&] { id = vnf::Thread::GetSequentialThreadId(); });
    t.join();
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(vnf::Thread::usedThreadId.load(), 0u);
}

TEST(Thread, SleepZeroIsShortAndSleepWaitsAtLeastItsTime)
{
    auto start = Clock::now();
    vnf::Thread::Sleep(0);
    // The bound is loose because a busy machine may delay even a zero sleep; the lower bound for
    // the 20 ms sleep is exact.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(200));
    start = Clock::now();
    vnf::Thread::Sleep(20);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(20));
    vnf::Thread::Yield();
    EXPECT_EQ(vnf::Thread::GetFeatures(), 0x5Fu);
}

TEST(Thread, PriorityIsRecordedNotApplied)
{
    vnf::Thread t(0);
    auto work = MakeRunnable([] {});
    ASSERT_TRUE(t.Start(work, vnf::Thread::PRIORITY_MIN));
    t.Join();
    EXPECT_EQ(t.GetPriority(), vnf::Thread::PRIORITY_MIN);
    // None of these three calls changes the stored value: the priority stays the one given to
    // Start.
    t.SetPriority(10);
    t.LowerPriority(5);
    t.RaisePriority(2);
    EXPECT_EQ(t.GetPriority(), vnf::Thread::PRIORITY_MIN);
}

// Never returns from Run, so its thread cannot be joined. running tells the test that the work has
// really begun.
class Forever : public vnf::Runnable {
public:
    void Run() override
    {
        running = true;
        for (;;)
            vnf::Thread::Sleep(20);
    }
    std::atomic<bool> running{false};
};

TEST(ThreadMgrDeathTest, ProcessExitsWhileAThreadNeverEnds)
{
    // In this style the child process starts the test program afresh and runs only this test, so
    // it does not inherit a copy of a process that already has threads. It must be set before the
    // EXPECT_EXIT.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process. The check passes if the child ends with code 0 and its
    // error output contains the given text, although one thread is still looping when the manager
    // and the globals are taken down.
    EXPECT_EXIT(
        {
            // Owned by nobody: whoever would destroy them would have to stop the thread first.
            auto* forever = new Forever;
            auto* thread = new vnf::Thread(0);
            thread->Start(*forever);
            // The manager knows a thread once it runs, however late a busy machine starts it.
            WaitFor(forever->running);
            vnf::GetGlobals()->threadMgr.DeInit();
            vnf::DestroyGlobals();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "still running at exit");
}

} // namespace
