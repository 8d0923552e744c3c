/*
 * Exercises the base layer with GoogleTest: the growable buffer, the thread wrapper, the mutex,
 * the reference-counting collector, the facade and the console. The collector, the facade and the
 * console settings are shared by the whole process, so the tests tidy up after themselves: the
 * collector tests drain the list with Process, FacadeTest destroys the instance in TearDown, and
 * the console test ends with level 0 and no custom implementation. Deletion is observed from
 * outside through an atomic counter that Shared raises in its destructor.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "vnf/thread/Thread.h"
#include "vnwebtools/Console.h"
#include "vnwebtools/GarbageCollector.h"
#include "vnwebtools/MutableData.h"
#include "vnwebtools/Mutex.h"
#include "vnwebtools/Thread.h"
#include "vnwebtools/VnWebTools.h"

namespace vnwt {
namespace {

TEST(MutableData, RoundingTable)
{
    struct Case {
        uint32_t in;
        uint32_t out;
    };
    // The result is the next power of two, but at least 4: 0, 1 and 3 all give 4, an exact power
    // such as 16 stays as it is, and 17 goes to 32.
    for (Case c : {Case{0, 4}, Case{1, 4}, Case{3, 4}, Case{4, 4}, Case{5, 8}, Case{16, 16}, Case{17, 32}})
        EXPECT_EQ(roundAllocToPowerOfTwo(c.in), c.out) << c.in;
}

TEST(MutableData, GrowsByStepAndPurges)
{
    // A step of 0 becomes 4, so five bytes need 8 bytes of storage.
    MutableData step0(0);
    EXPECT_EQ(step0.GetGrowthStep(), 4u);
    ASSERT_TRUE(step0.AppendData("12345", 5));
    EXPECT_EQ(step0.GetAllocatedSize(), 8u);

    MutableData body(16);
    ASSERT_TRUE(body.AppendData("0123456789", 10));
    EXPECT_EQ(body.GetAllocatedSize(), 16u);
    // 10 + 10 = 20 bytes no longer fit in 16, so the allocation grows to 32 while the used size is
    // 20.
    ASSERT_TRUE(body.AppendData("abcdefghij", 10));
    EXPECT_EQ(body.GetAllocatedSize(), 32u);
    EXPECT_EQ(body.GetSize(), 20u);
    uint8_t const* data = nullptr;
    uint32_t size = 0;
    body.GetData(data, size);
    // Building the string from pointer and size checks the reported length along with the content.
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(data), size), "0123456789abcdefghij");

    // A zero length or a null source is refused and leaves the content alone.
    EXPECT_FALSE(body.AppendData("x", 0));
    EXPECT_FALSE(body.AppendData(nullptr, 3));
    EXPECT_EQ(body.GetSize(), 20u);

    // Purge trims the allocation to the used size, here from 32 to 20, without rounding. That is
    // why a second Purge after Resize(0) brings it down to 0.
    ASSERT_TRUE(body.Purge());
    EXPECT_EQ(body.GetAllocatedSize(), 20u);
    ASSERT_TRUE(body.Resize(0));
    EXPECT_EQ(body.GetAllocatedSize(), 20u) << "Resize(0) keeps the buffer";
    ASSERT_TRUE(body.Purge());
    EXPECT_EQ(body.GetAllocatedSize(), 0u);

    // The next multiple of 16 above 0xFFFFFFF1 is 2^32, which does not fit in 32 bits. The failed
    // call must also leave the buffer unallocated.
    EXPECT_FALSE(body.Reserve(0xFFFFFFF1u)) << "a size that would wrap when rounded fails";
    EXPECT_EQ(body.GetAllocatedSize(), 0u);
}

TEST(Thread, PriorityMapAndRun)
{
    // Five values collapse into three framework priorities: 0 and 1 give the maximum, 2 the normal
    // one, 3 and 4 the minimum. A value outside the range, such as 9, falls back to normal.
    EXPECT_EQ(Thread::FrameworkPriority(Thread::Priority(0)), vnf::Thread::PRIORITY_MAX);
    EXPECT_EQ(Thread::FrameworkPriority(Thread::Priority(1)), vnf::Thread::PRIORITY_MAX);
    EXPECT_EQ(Thread::FrameworkPriority(Thread::Priority(2)), vnf::Thread::PRIORITY_NORM);
    EXPECT_EQ(Thread::FrameworkPriority(Thread::Priority(3)), vnf::Thread::PRIORITY_MIN);
    EXPECT_EQ(Thread::FrameworkPriority(Thread::Priority(4)), vnf::Thread::PRIORITY_MIN);
    EXPECT_EQ(Thread::FrameworkPriority(Thread::Priority(9)), vnf::Thread::PRIORITY_NORM);

    std::atomic<int> sum{0};
    int second = 5;
    // The body captures nothing and gets its state through the two pointers given to the
    // constructor, so sum and second must outlive every run. The Join calls ensure that here.
    auto body = [](void* a, void* b) {
        static_cast<std::atomic<int>*>(a)->fetch_add(*static_cast<int*>(b));
    };
    Thread thread(body, &sum, &second, "Worker");
    EXPECT_EQ(thread.GetState(), Thread::STATE_READY);
    EXPECT_STREQ(thread.GetName(), "Worker");
    thread.Start(Thread::PRIORITY_NORMAL);
    // Join has to come before the checks: only then is the addition certain to be done and the
    // state back at STATE_READY.
    thread.Join();
    EXPECT_EQ(sum.load(), 5);
    EXPECT_EQ(thread.GetState(), Thread::STATE_READY);
    thread.Start(Thread::PRIORITY_NORMAL);   // ready again: a second run is allowed by the wrapper
    thread.Join();
    EXPECT_EQ(sum.load(), 10);
}

TEST(Mutex, TryLockSeesAHolder)
{
    Mutex mutex;
    mutex.Lock();
    bool other = true;
    // The attempt comes from a second thread because trying a mutex its own thread already holds
    // may succeed or be undefined, depending on the kind of mutex. Starting with true means the
    // check passes only if TryLock really returned false.
    std::thread([&] { other = mutex.TryLock(); }).join();
    EXPECT_FALSE(other);
    mutex.Unlock();
    EXPECT_TRUE(mutex.TryLock());
    mutex.Unlock();
}

// Counts its own destruction. The counter is borrowed, so a test has to let Process delete its
// objects before the local counter goes out of scope.
class Shared : public Countable {
public:
    explicit Shared(std::atomic<int>* deaths) : m_deaths(deaths) {}
    ~Shared() override { m_deaths->fetch_add(1); }

private:
    std::atomic<int>* m_deaths;
};

TEST(GarbageCollector, HoldersListAndProcessDeletes)
{
    std::atomic<int> deaths{0};
    GarbageCollector* collector = GarbageCollector::GetInstance();
    // The collector is shared by all tests, so leftovers are cleared first; the counts below
    // assume an empty list.
    collector->Process();
    ASSERT_EQ(collector->GetListedCount(), 0u);
    {
        Referencable holder(New<Shared>(&deaths));
        Referencable copy(holder);
        EXPECT_EQ(holder.Get()->GetReferenceCount(), 2);
        Referencable& self = copy;
        copy = self;
        EXPECT_EQ(holder.Get()->GetReferenceCount(), 2) << "self-assignment changes nothing";
    }
    // Both holders are gone, so the count fell to 0. That only lists the object; the deletion
    // waits for Process.
    EXPECT_EQ(collector->GetListedCount(), 1u);
    collector->Process();
    EXPECT_EQ(deaths.load(), 1);
    EXPECT_EQ(collector->GetListedCount(), 0u);
    collector->Process();   // empty list: nothing
}

TEST(GarbageCollector, AssignGrabsBeforeDropAndRegrabbedSurvivesListedOnce)
{
    std::atomic<int> deaths{0};
    GarbageCollector* collector = GarbageCollector::GetInstance();
    Shared* x = New<Shared>(&deaths);
    Shared* y = New<Shared>(&deaths);
    Referencable a(x);
    Referencable b(y);
    // b gives up the only reference to y, which gets listed, while x is now held twice.
    b = a;
    EXPECT_EQ(x->GetReferenceCount(), 2);
    EXPECT_EQ(collector->GetListedCount(), 1u) << "y was listed";
    collector->Process();
    EXPECT_EQ(deaths.load(), 1);

    // x: dropped to 0 (listed), grabbed again, dropped again: listed once, deleted once.
    Countable* raw = a.Get();
    // The extra grab makes three references to x, so emptying a and b leaves one and nothing is
    // listed.
    raw->Grab();
    a = Referencable();
    b = Referencable();
    EXPECT_EQ(collector->GetListedCount(), 0u);
    // The drop to 0 lists x and the grab brings it back to 1. Process has to look at the count
    // again before deleting; it spares x but keeps its entry, hence the listed count of 1 below.
    raw->Drop();
    raw->Grab();
    collector->Process();
    EXPECT_EQ(deaths.load(), 1) << "a re-grabbed object survives";
    EXPECT_EQ(collector->GetListedCount(), 1u);
    raw->Drop();
    raw->Drop();   // a drop at 0 lists it again, which must not give two entries
    EXPECT_EQ(collector->GetListedCount(), 1u);
    collector->Process();
    EXPECT_EQ(deaths.load(), 2);
}

TEST(GarbageCollector, DropsDuringPassesFromOtherThreads)
{
    std::atomic<int> deaths{0};
    GarbageCollector* collector = GarbageCollector::GetInstance();
    constexpr int kObjects = 200;
    // Each holder dies at the end of its iteration, so objects get listed from this thread while
    // the main thread runs Process.
    std::thread dropper([&] {
        for (int i = 0; i < kObjects; ++i)
            Referencable holder(New<Shared>(&deaths));
    });
    // The deadline turns a lost object into a failed count instead of an endless loop.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (deaths.load() < kObjects && std::chrono::steady_clock::now() < end)
        collector->Process();
    dropper.join();
    // One more pass after the join collects whatever was listed after the loop ended.
    collector->Process();
    EXPECT_EQ(deaths.load(), kObjects);
}

class FacadeTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Update runs first so that requests and connections already given back are purged before
        // the instance goes. A test that uses only static functions, such as UserAgentTable, may
        // have no instance.
        if (VnWebTools::HasInstance()) {
            VnWebTools::GetInstance()->Update();
            EXPECT_TRUE(VnWebTools::DestroyInstance());
        }
    }
};

TEST_F(FacadeTest, UserAgentTable)
{
    VnWebTools::CreationSettings settings;
    // Without an app name its "name/version" part vanishes but the space after it stays. The
    // platform slash and the brackets remain even when their fields are empty.
    EXPECT_EQ(VnWebTools::BuildUserAgent(settings), " VnWebTools/1.0 / ()");
    settings.appName = "N";
    settings.appVersion = "2";
    EXPECT_EQ(VnWebTools::BuildUserAgent(settings), "N/2 VnWebTools/1.0 / ()");
    settings.platformName = "P";
    settings.platformVersion = "PV";
    settings.deviceDescription = "D";
    EXPECT_EQ(VnWebTools::BuildUserAgent(settings), "N/2 VnWebTools/1.0 P/PV (D)");
}

TEST_F(FacadeTest, LifecycleBeforeAndAfterInitialize)
{
    VnWebTools* tools = VnWebTools::GetInstance();
    EXPECT_FALSE(VnWebTools::IsInitialized());
    EXPECT_EQ(tools->CreateUrlRequest(), nullptr);
    EXPECT_EQ(tools->CreateUrlConnection(), nullptr);
    EXPECT_FALSE(tools->DestroyUrlRequest(nullptr));

    VnWebTools::CreationSettings settings;
    // With no update thread, purging happens only where the test calls Update, which makes the
    // counts below predictable.
    settings.updateThread = false;
    settings.appName = "First";
    ASSERT_TRUE(tools->Initialize(settings));
    VnWebTools::CreationSettings second;
    second.appName = "Second";
    EXPECT_FALSE(tools->Initialize(second));
    EXPECT_EQ(tools->GetUserAgent(), "First/ VnWebTools/1.0 / ()");

    UrlConnection::CreationSettings connectionSettings;
    connectionSettings.userAgent = "mine";
    UrlConnection* connection = tools->CreateUrlConnection(connectionSettings);
    ASSERT_NE(connection, nullptr);
    // The facade overwrites the user agent in the caller's own settings object, so "mine" is lost.
    EXPECT_EQ(connectionSettings.userAgent, tools->GetUserAgent());
    UrlRequest* request = tools->CreateUrlRequest();
    EXPECT_FALSE(tools->DestroyUrlRequest(nullptr));
    tools->Update();
    EXPECT_EQ(tools->GetRequestCount(), 1u);
    EXPECT_TRUE(tools->DestroyUrlRequest(request));
    EXPECT_TRUE(tools->DestroyUrlConnection(connection));
    EXPECT_EQ(tools->GetRequestCount(), 1u) << "nothing is purged until Update runs";
    tools->Update();
    EXPECT_EQ(tools->GetRequestCount(), 0u);
    EXPECT_EQ(tools->GetConnectionCount(), 0u);

    tools->Grab();
    EXPECT_FALSE(VnWebTools::DestroyInstance()) << "a holder keeps the facade";
    // The extra reference must go again, or DestroyInstance would also fail in TearDown.
    tools->Drop();
}

TEST_F(FacadeTest, UpdateThreadPurgesAndShutdownJoins)
{
    VnWebTools* tools = VnWebTools::GetInstance();
    VnWebTools::CreationSettings settings;
    settings.updateInterval = 1;
    ASSERT_TRUE(tools->Initialize(settings));
    UrlRequest* request = tools->CreateUrlRequest();
    EXPECT_TRUE(tools->DestroyUrlRequest(request));
    // The test never calls Update here, so the count can reach 0 only through the background
    // thread.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (tools->GetRequestCount() != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(tools->GetRequestCount(), 0u);
    EXPECT_TRUE(tools->Shutdown());
    EXPECT_FALSE(VnWebTools::IsInitialized());
    // The test ends with the facade initialised, so TearDown also covers destroying it in that
    // state.
    ASSERT_TRUE(tools->Initialize(settings)) << "may be initialised again";
}

class CapturingConsole : public ConsoleImplInterface {
public:
    void Print(unsigned level, char const* format, va_list args) override
    {
        // vsnprintf cuts longer text to 255 characters and still terminates it.
        char text[256];
        std::vsnprintf(text, sizeof text, format, args);
        lines += std::to_string(level) + ":" + text + "\n";
    }
    std::string lines;
};

TEST(Console, ThresholdAndLevelNames)
{
    EXPECT_STREQ(Console::LevelName(0), "");
    EXPECT_STREQ(Console::LevelName(1), "FATAL");
    EXPECT_STREQ(Console::LevelName(5), "VERBOSE");
    // Levels above the last one share its name.
    EXPECT_STREQ(Console::LevelName(9), "VERBOSE");

    testing::internal::CaptureStdout();
    Console::Print(5, "hidden %d", 1);
    Console::Print(0, "shown %d", 2);
    Console::SetLogLevel(5);
    Console::Print(5, "now %s", "visible");
    Console::SetLogLevel(0);
    std::string out = testing::internal::GetCapturedStdout();
    // The level name goes into the prefix, so level 0 with its empty name prints as "[VNWT_]".
    EXPECT_EQ(out, "[VNWT_] shown 2\n[VNWT_VERBOSE] now visible\n");

    CapturingConsole capture;
    Console::SetConsoleImpl(&capture);
    // The threshold is 0 again, yet this level 5 message arrives: a custom implementation receives
    // messages unfiltered.
    Console::Print(5, "to impl %d", 3);
    // capture is a local object, so the console must let go of it before the test returns.
    Console::SetConsoleImpl(nullptr);
    EXPECT_EQ(capture.lines, "5:to impl 3\n");
}

} // namespace
} // namespace vnwt
