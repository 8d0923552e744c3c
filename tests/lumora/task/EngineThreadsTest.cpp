/*
 * Starts a framework thread that looks up its own scratch heap and allocates a buffer, then checks
 * from the main thread that the heap existed, had size 0 and did not hold the buffer.
 */
#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/core/Init.h"
#include "vnf/app/Globals.h"
#include "vnf/thread/Thread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

class HeapProbe : public vnf::Runnable {
public:
    void Run() override
    {
        lumora::core::CProcessBufferHeap* heap = lumora::core::getProcessBufferHeap();
        hadHeap = heap != nullptr;
        if (heap)
            size = heap->getSize();
        // Other threads' buffers come from the general heap.
        void* p = lumora::core::allocProcessBuffer(64);
        inside = heap && heap->isInside(p);
        lumora::core::releaseProcessBuffer(p);
    }
    // Each start value is the opposite of what the test expects, so a Run that never happened
    // fails the checks.
    std::atomic<bool> hadHeap{false};
    std::atomic<int> size{-1};
    std::atomic<bool> inside{true};
};

TEST(EngineThreads, framework_threads_get_an_empty_scratch_heap_from_the_start_handler)
{
    vnf::init()->threadMgr.Init();
    ASSERT_TRUE(lumora::init());
    EXPECT_EQ(lumora::core::getProcessBufferHeapSize(), lumora::core::MainThreadProcessBufferHeapSize);

    // The second round starts its thread after an exit and a new init, so it shows that the setup
    // survives the cycle.
    for (int round = 0; round < 2; ++round) {
        HeapProbe probe;
        vnf::Thread thread(0);
        ASSERT_TRUE(thread.Start(probe));
        thread.Join();
        EXPECT_TRUE(probe.hadHeap);
        EXPECT_EQ(probe.size.load(), 0);
        EXPECT_FALSE(probe.inside);
        // An init/exit cycle keeps framework threads set up.
        EXPECT_TRUE(lumora::exit());
        EXPECT_TRUE(lumora::init());
    }

    EXPECT_TRUE(lumora::exit());
    vnf::GetGlobals()->threadMgr.DeInit();
    vnf::DestroyGlobals();
}

} // namespace
