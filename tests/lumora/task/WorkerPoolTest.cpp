/*
 * Grows the CPU worker pool with init, pushes tasks through it and shrinks it again, checking the
 * thread count, the handler mask and the number of runs on the way. The pool is static state that
 * both tests share, so each ends with init(0, 0); the first one asserts an empty pool before it
 * starts.
 */
#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/task/CCpuTask.h"
#include "lumora/task/CCpuTaskHandler.h"
#include "lumora/task/CCpuTaskHandlerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

using namespace lumora::task;

TEST(CpuWorkerPool, workers_take_cpu_tasks_and_stop_when_the_pool_shrinks)
{
    ASSERT_EQ(CCpuTaskHandler::ThreadsCount, 0);
    CCpuTaskHandler::init(2, 4096);
    ASSERT_EQ(CCpuTaskHandler::ThreadsCount, 2);
    // Each id serves as a bit pattern: the union must be set in HandlersMask while the two workers
    // live and fully clear after the shrink.
    std::uint32_t const ids = CCpuTaskHandler::Threads[0]->getHandler()->getId() |
                              CCpuTaskHandler::Threads[1]->getHandler()->getId();
    EXPECT_EQ(CCpuTaskHandler::HandlersMask.load() & ids, ids);

    std::atomic<int> runs{0};
    // Starts at -1, so a heap size that was never stored cannot pass for a real one.
    std::atomic<int> heapSizeSeen{-1};
    std::vector<std::unique_ptr<CCpuTask>> tasks;
    for (int i = 0; i < 20; ++i) {
        tasks.push_back(std::make_unique<CCpuTask>(
            [&] {
                heapSizeSeen = lumora::core::getProcessBufferHeapSize();
                ++runs;
            },
            false));
        EXPECT_NE(tasks.back()->getHandlersMask(), 0u);
        tasks.back()->push();
    }
    for (auto& t : tasks)
        EXPECT_FALSE(t->wait(0));
    EXPECT_EQ(runs.load(), 20);
    EXPECT_EQ(heapSizeSeen.load(), 4096);

    // Auto-deleted tasks queued just before the pool shrinks are run out first.
    for (int i = 0; i < 10; ++i)
        (new CCpuTask([&] { ++runs; }, true))->push();
    CCpuTaskHandler::init(0, 0);
    EXPECT_EQ(CCpuTaskHandler::ThreadsCount, 0);
    // 20 waited tasks plus 10 auto-deleted ones, read with no wait in between: init itself has to
    // return only after the queue is drained.
    EXPECT_EQ(runs.load(), 30);
    EXPECT_EQ(CCpuTaskHandler::HandlersMask.load() & ids, 0u);

    // With no worker left, push runs a task on the spot again.
    CCpuTask inline_(([&] { ++runs; }), false);
    EXPECT_EQ(inline_.getHandlersMask(), 0u);
    inline_.push();
    EXPECT_EQ(runs.load(), 31);
}

TEST(CpuWorkerPool, pool_is_capped_at_sixteen_workers)
{
    CCpuTaskHandler::init(20, 0);
    EXPECT_EQ(CCpuTaskHandler::ThreadsCount, 16);
    CCpuTaskHandler::init(0, 0);
    EXPECT_EQ(CCpuTaskHandler::ThreadsCount, 0);
}

} // namespace
