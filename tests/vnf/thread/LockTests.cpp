/*
 * Exercises the locks and the condition variable from several threads. Most exclusion checks hold
 * a lock on the test thread and let OnOtherThread try it from a second one, because a lock that
 * may be taken again by its holder would hide an error on a single thread. Timing tests use
 * MsSince on a steady clock, with a tight lower bound and a generous upper one. The remaining
 * tests run groups of threads and look at plain or atomic counters after joining them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <thread>
#include <vector>

#include "vnf/thread/Condition.h"
#include "vnf/thread/GenericRecursiveMutex.h"
#include "vnf/thread/LockGuard.h"
#include "vnf/thread/Mutex.h"
#include "vnf/thread/ReadWriteMutexLock.h"
#include "vnf/thread/SpinLock.h"

namespace {

using Clock = std::chrono::steady_clock;

// The duration is cut to whole milliseconds, so a wait may read one short; the lower bounds below
// allow for that. A steady clock does not jump when the system time is changed.
long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Runs f on a fresh thread and joins it, so result can be read without further locking. The return
// type must be default-constructible and not void. A lock taken inside f has to be released inside
// f too, as the thread that owns it is gone afterwards.
template <class F>
auto OnOtherThread(F f)
{
    decltype(f()) result{};
    std::thread t([&] { result = f(); });
    t.join();
    return result;
}

TEST(Mutex, RecursiveMutexNeedsOneUnlockPerLock)
{
    vnf::Mutex m(vnf::MUTEX_RECURSIVE);
    m.Lock();
    m.Lock();
    m.Unlock();
    // Two locks and one unlock leave the mutex held, so another thread is still refused.
    EXPECT_FALSE(OnOtherThread([&] { return m.TryLock(); }));
    m.Unlock();
    EXPECT_TRUE(OnOtherThread([&] {
        bool got = m.TryLock();
        if (got)
            m.Unlock();
        return got;
    }));
}

TEST(Mutex, PlainMutexTryLockFailsWhileAnotherThreadHoldsIt)
{
    vnf::Mutex m(vnf::MUTEX_DEFAULT);
    m.Lock();
    EXPECT_FALSE(OnOtherThread([&] { return m.TryLock(); }));
    m.Unlock();
    EXPECT_TRUE(m.TryLock());
    m.Unlock();
}

TEST(SpinLock, TryLockFailsWhileHeld)
{
    vnf::SpinLock s;
    EXPECT_TRUE(s.TryLock());
    // The same thread is refused as well: this lock does not count repeated locking.
    EXPECT_FALSE(s.TryLock());
    EXPECT_FALSE(OnOtherThread([&] { return s.TryLock(); }));
    s.Unlock();
    EXPECT_TRUE(s.TryLock());
    s.Unlock();
}

TEST(SpinLock, ContendedLockKeepsCountExactWithMoreThreadsThanCores)
{
    vnf::SpinLock s;
    long counter = 0;
    // On 4 cores this gives 10 threads, so a holder can be preempted while others spin.
    // hardware_concurrency may return 0, which still leaves two threads.
    unsigned n = std::thread::hardware_concurrency() * 2 + 2;
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < n; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 2000; ++k) {
                vnf::LockGuard<vnf::SpinLock> g(s);
                // Deliberately a plain long: if two threads were ever inside together, increments
                // could be lost and the final total would fall short. Ten threads must reach
                // 20000.
                ++counter;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, static_cast<long>(n) * 2000);
}

TEST(RecursiveSpinLock, SecondUnlockFreesIt)
{
    // The wrapper adds the owner and depth handling that the spin lock lacks; taking a bare
    // SpinLock twice here would never return.
    vnf::GenericRecursiveMutex<vnf::SpinLock> r;
    r.Lock();
    r.Lock();
    r.Unlock();
    EXPECT_FALSE(OnOtherThread([&] { return r.TryLock(); }));
    r.Unlock();
    EXPECT_TRUE(OnOtherThread([&] {
        bool got = r.TryLock();
        if (got)
            r.Unlock();
        return got;
    }));
}

TEST(Condition, UnlimitedWaitReturnsWhenSignalled)
{
    vnf::Mutex m;
    vnf::Condition c(m);
    bool ready = false;
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        vnf::LockGuard<vnf::Mutex> g(m);
        // Set while holding m, so the change cannot slip in between the waiter's test of ready and
        // its wait.
        ready = true;
        c.Signal();
    });
    {
        vnf::LockGuard<vnf::Mutex> g(m);
        // Wait(0) has no time limit and must report true. The loop is needed because a wake-up may
        // come without a signal; if ready is already set, no wait happens.
        while (!ready)
            EXPECT_TRUE(c.Wait(0));
    }
    t.join();
    EXPECT_TRUE(ready);
}

TEST(Condition, TimedWaitWithoutSignalTimesOutAfterTheDelay)
{
    vnf::Mutex m;
    vnf::Condition c(m);
    // Several waits, so that one of them crosses a second boundary of the clock.
    for (unsigned ms : {250u, 250u, 250u, 250u, 1100u}) {
        // A busy machine may wake any one waiter late, so the quickest of a few waits is what is
        // judged against the upper bound; every one of them must last the delay.
        long long quickest = std::numeric_limits<long long>::max();
        // Further attempts are made only while the quickest is too slow: for 250 ms, a first wait
        // below 1250 ms ends the loop.
        for (int attempt = 0; attempt < 5 && quickest >= ms + 1000; ++attempt) {
            vnf::LockGuard<vnf::Mutex> g(m);
            auto start = Clock::now();
            // Starts as true so that the loop waits at least once; Wait returns false on a
            // time-out.
            bool woken = true;
            // A spurious wake-up is allowed; keep waiting until the time-out.
            while (woken && MsSince(start) < ms)
                woken = c.Wait(ms);
            long long took = MsSince(start);
            EXPECT_FALSE(woken);
            EXPECT_GE(took, ms - 1);
            quickest = std::min(quickest, took);
        }
        EXPECT_LT(quickest, ms + 1000);
    }
}

// The writer ends up with three write holds and two read holds. After two releases of each kind
// one write hold is left, which is why another thread is still refused until the last writeUnlock.
TEST(ReadWriteLock, WriterTakesReadAndWriteAgainWithoutWaiting)
{
    vnf::ReadWriteMutexLock rw;
    ASSERT_TRUE(rw.writeLock(0));
    EXPECT_TRUE(rw.writeLock(50));
    EXPECT_TRUE(rw.readLock(50));
    EXPECT_TRUE(rw.tryReadLock());
    EXPECT_TRUE(rw.tryWriteLock());
    EXPECT_TRUE(rw.writeUnlock());
    EXPECT_TRUE(rw.writeUnlock());
    EXPECT_TRUE(rw.readUnlock());
    EXPECT_TRUE(rw.readUnlock());
    EXPECT_FALSE(OnOtherThread([&] { return rw.tryReadLock(); }));
    EXPECT_TRUE(rw.writeUnlock());
    // Lock and unlock happen on the same helper thread, because write ownership belongs to a
    // thread.
    EXPECT_TRUE(OnOtherThread([&] {
        bool got = rw.tryWriteLock();
        return got && rw.writeUnlock();
    }));
}

TEST(ReadWriteLock, TryWriteLockFailsWhileOneReaderHolds)
{
    vnf::ReadWriteMutexLock rw;
    ASSERT_TRUE(rw.readLock(0));
    EXPECT_FALSE(OnOtherThread([&] { return rw.tryWriteLock(); }));
    // Readers share the lock, so a second one gets in while the first still holds it.
    EXPECT_TRUE(OnOtherThread([&] { return rw.tryReadLock() && rw.readUnlock(); }));
    EXPECT_TRUE(rw.readUnlock());
    EXPECT_TRUE(OnOtherThread([&] { return rw.tryWriteLock() && rw.writeUnlock(); }));
}

TEST(ReadWriteLock, TimedReadLockFailsWhileWriterHolds)
{
    vnf::ReadWriteMutexLock rw;
    ASSERT_TRUE(rw.writeLock(0));
    // The quickest of a few timed-out waits is judged against the upper bound: a busy machine
    // may wake any one of them late.
    long long quickest = std::numeric_limits<long long>::max();
    for (int attempt = 0; attempt < 5 && quickest >= 1100; ++attempt) {
        long long took = 0;
        bool got = OnOtherThread([&] {
            // Timed inside the helper thread, so creating and joining it does not count towards
            // the wait.
            auto start = Clock::now();
            bool r = rw.readLock(100);
            took = MsSince(start);
            return r;
        });
        EXPECT_FALSE(got);
        EXPECT_GE(took, 99);
        quickest = std::min(quickest, took);
    }
    EXPECT_LT(quickest, 1100);
    bool gotWrite = OnOtherThread([&] { return rw.writeLock(50); });
    EXPECT_FALSE(gotWrite);
    EXPECT_TRUE(rw.writeUnlock());
}

TEST(ReadWriteLock, ReleasingTheWriteLockWakesAllWaitingReaders)
{
    vnf::ReadWriteMutexLock rw;
    ASSERT_TRUE(rw.writeLock(0));
    std::atomic<int> waiting{0};
    std::atomic<int> inside{0};
    std::atomic<int> maxInside{0};
    std::atomic<bool> release{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&] {
            ++waiting;
            if (!rw.readLock(0))
                return;
            int now = ++inside;
            int seen = maxInside.load();
            // Raises maxInside to now unless it is already higher. A failed exchange reloads seen,
            // so the comparison is repeated with the current value.
            while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {}
            // Readers stay inside until told to leave; otherwise they could pass through one after
            // another and maxInside would not reach 3 even with a working lock.
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            --inside;
            rw.readUnlock();
        });
    while (waiting.load() < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // waiting is raised just before readLock, so this pause gives the readers time to really
    // block.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(inside.load(), 0);
    EXPECT_TRUE(rw.writeUnlock());
    auto start = Clock::now();
    // The time limit turns a lost wake-up into a failed check. Should that happen, the joins below
    // may still wait for the reader left behind.
    while (maxInside.load() < 3 && MsSince(start) < 20000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(maxInside.load(), 3);
    release = true;
    for (auto& t : readers)
        t.join();
}

TEST(ReadWriteLock, PromotionTradesTheReadLockForTheWriteLockAndBack)
{
    vnf::ReadWriteMutexLock rw;
    ASSERT_TRUE(rw.readLock(0));
    {
        // While promote lives, the caller's read lock is exchanged for the write lock, so even
        // readers are refused. Its destructor changes back, and the caller still owes one
        // readUnlock.
        vnf::PromoteScopedWriteMutexLock promote(rw);
        EXPECT_FALSE(OnOtherThread([&] { return rw.tryReadLock(); }));
    }
    // Holding the read lock again: others may read, not write.
    EXPECT_FALSE(OnOtherThread([&] { return rw.tryWriteLock(); }));
    EXPECT_TRUE(OnOtherThread([&] { return rw.tryReadLock() && rw.readUnlock(); }));
    EXPECT_TRUE(rw.readUnlock());
}

TEST(ReadWriteLock, ScopedWriteLockExcludesOthersForItsLifetime)
{
    vnf::ReadWriteMutexLock rw;
    {
        vnf::ScopedWriteMutexLock w(rw);
        EXPECT_FALSE(OnOtherThread([&] { return rw.tryReadLock(); }));
    }
    EXPECT_TRUE(OnOtherThread([&] { return rw.tryWriteLock() && rw.writeUnlock(); }));
}

TEST(ReadWriteLock, UnbalancedUnlocksAreRefused)
{
    vnf::ReadWriteMutexLock rw;
    EXPECT_FALSE(rw.readUnlock());
    EXPECT_FALSE(rw.writeUnlock());
    ASSERT_TRUE(rw.writeLock(0));
    // A different thread cannot release the writer's lock; the refusal leaves it held for the
    // owner's unlock below.
    EXPECT_FALSE(OnOtherThread([&] { return rw.writeUnlock(); }));
    EXPECT_TRUE(rw.writeUnlock());
}

TEST(ReadWriteLock, WritersAndReadersKeepDataConsistent)
{
    vnf::ReadWriteMutexLock rw;
    // Writers change a and b together under the write lock, so a reader that sees them differ has
    // overlapped a writer. Two writers of 500 rounds give 1000.
    int a = 0, b = 0;
    std::atomic<bool> mismatch{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 500; ++k) {
                vnf::ScopedWriteMutexLock w(rw);
                ++a;
                ++b;
            }
        });
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 500; ++k) {
                rw.readLock(0);
                if (a != b)
                    mismatch = true;
                rw.readUnlock();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(mismatch.load());
    EXPECT_EQ(a, 1000);
}

} // namespace
