/*
 * Stress test for one event manager that four threads post to while the test thread dispatches.
 * Each event packs its producer and its sequence number into one integer, which the receiver
 * unpacks and checks on arrival. The receiver's fields have no lock, so it relies on being called
 * from the dispatching thread alone.
 */
#include "vnf/events/EventManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Several producer threads post while the main thread dispatches: nothing is lost, nothing is
// duplicated, and each producer's events arrive in the order it posted them.
TEST(EventManagerThreaded, EventsPostedFromSeveralThreadsAllArriveInProducerOrder)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    vnf::EventManager mgr;
    struct Collector : vnf::EventReceiver {
        std::vector<int> last = std::vector<int>(kThreads, -1);
        int count = 0;
        bool inOrder = true;
        bool OnEvent(vnf::CoreEvent const& e) override
        {
            int v = static_cast<vnf::SystemEvent const&>(e).value;
            // With 2000 events per thread, value 4003 is event 3 of thread 2.
            int thread = v / kPerThread;
            int seq = v % kPerThread;
            // Starting from -1, each producer must count up by exactly one, so a gap, a repeat or
            // a swap clears the flag for good.
            if (thread < 0 || thread >= kThreads || seq != last[thread] + 1)
                inOrder = false;
            else
                last[thread] = seq;
            ++count;
            return true;
        }
    } collector;
    mgr.AddEventReceiver(&collector, 200, {vnf::AET_SYSTEM});

    std::atomic<int> running{kThreads};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([&mgr, &running, t] {
            for (int i = 0; i < kPerThread; ++i) {
                vnf::SystemEvent e;
                e.type = vnf::AET_SYSTEM;
                e.value = t * kPerThread + i;
                mgr.PostEvent(e);
            }
            --running;
        });
    }
    while (running.load() > 0)
        mgr.DispatchEvents();
    for (auto& p : producers)
        p.join();
    // A producer may post after the loop's last dispatch began, so a final dispatch after the
    // joins collects the rest.
    mgr.DispatchEvents();

    EXPECT_EQ(collector.count, kThreads * kPerThread);
    EXPECT_TRUE(collector.inOrder);
}

} // namespace
