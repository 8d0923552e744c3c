#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "audex/core/AccessController.h"
#include "audex/core/AudexThread.h"
#include "audex/core/Mutex.h"
#include "support/AudexTestSupport.h"

using namespace audex;

TEST(AudexThreadTiming, SleepFollowsTheHundredMillisecondCadence)
{
    struct Case {
        int sinceLast, spent, sleep;
    };
    Case const cases[] = {
        {100, 30, 70},  // on time, 30 ms of work
        {130, 30, 40},  // started 30 ms late: the next wait is shorter by the lateness
        {100, 150, 1},  // slower than the period: still 1 ms
        {0, 0, 100},    // a base above 100 is capped
        {250, 0, 1},    // very late: never below 1 ms
    };
    for (Case const& c : cases)
        EXPECT_EQ(UpdateSleepMs(c.sinceLast, c.spent), c.sleep) << c.sinceLast << " " << c.spent;
}

TEST(AudexThread, RunsTheWorkFunctionAndStopsPromptly)
{
    auto work = [](void* a, void* b) {
        static_cast<std::atomic<int>*>(a)->fetch_add(1);
        EXPECT_EQ(b, nullptr);
    };
    // Stop cuts the wait short instead of sleeping out the 100 ms period. A busy machine may
    // delay any one stop, so the quickest of a few attempts is what is judged.
    auto quickest = std::chrono::steady_clock::duration::max();
    for (int attempt = 0; attempt < 5 && quickest >= std::chrono::milliseconds(90); ++attempt) {
        std::atomic<int> calls{0};
        AudexThread thread(work, &calls, nullptr, "AudexEngine::Update");
        ASSERT_TRUE(thread.IsRunning());
        // Bounded by a generous time, not by a count of polls that assumes a quick machine.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (calls.load() < 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        auto t0 = std::chrono::steady_clock::now();
        thread.Stop();
        quickest = std::min(quickest, std::chrono::steady_clock::now() - t0);
        ASSERT_GE(calls.load(), 2);
        int after = calls.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(calls.load(), after);
    }
    EXPECT_LT(quickest, std::chrono::milliseconds(90));
}

TEST(AudexThread, NameIsCutToSixtyThreeCharactersAndNullCallbackMakesNoThread)
{
    std::string longName(80, 'n');
    AudexThread named([](void*, void*) {}, nullptr, nullptr, longName.c_str());
    EXPECT_EQ(std::strlen(named.GetName()), 63u);
    AudexThread unnamed([](void*, void*) {}, nullptr, nullptr, nullptr);
    EXPECT_STREQ(unnamed.GetName(), "AudexThread");

    test::LogCapture log;
    AudexThread none(nullptr, nullptr, nullptr, "x");
    EXPECT_FALSE(none.IsRunning());
    EXPECT_TRUE(log.Contains("No callback defined, no thread created"));
}

TEST(AccessController, WriterWaitsForEveryReaderAndReadersKeepPrecedence)
{
    AccessController gate;
    gate.GetReadAccess();
    gate.GetReadAccess();
    std::atomic<bool> written{false};
    std::thread writer([&] {
        gate.GetWriteAccess();
        written = true;
        gate.ReleaseWriteAccess();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(written.load());
    // A new reader still gets in while the writer waits.
    gate.GetReadAccess();
    gate.ReleaseReadAccess();
    gate.ReleaseReadAccess();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(written.load());
    gate.ReleaseReadAccess();
    writer.join();
    EXPECT_TRUE(written.load());
    EXPECT_EQ(gate.GetReaderCount(), 0);
}

TEST(AudexMutex, RecursiveKindLocksAgainAndCopiesAreIndependent)
{
    Mutex recursive(true);
    recursive.Lock();
    EXPECT_TRUE(recursive.TryLock());
    recursive.Unlock();
    recursive.Unlock();

    Mutex plain;
    plain.Lock();
    Mutex copy(plain);
    EXPECT_TRUE(copy.TryLock());
    copy.Unlock();
    plain.Unlock();
}
