#include "lumora/task/CCpuTask.h"
#include "lumora/task/CCpuTaskHandler.h"
#include "lumora/task/CTaskManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace lumora::task;

// The main thread runs the graphics queue each "frame"; worker threads push tasks to it.
TEST(GraphicsQueueThreads, task_pushed_from_a_worker_and_waited_on_completes)
{
    CCpuGraphicsTaskHandler handler;
    std::atomic<bool> finished{false};
    int result = 0; // written by the task on the main thread, read by the worker after wait
    bool waitResult = true;
    std::thread worker([&] {
        CCpuGraphicsTask task([&] { result = 42; }, false);
        task.push();
        waitResult = task.wait(0);
        finished = true;
        // The task is destroyed here, right after wait: it must not be touched afterwards.
    });
    while (!finished.load())
        handler.run(false);
    worker.join();
    EXPECT_FALSE(waitResult);
    EXPECT_EQ(result, 42);
}

TEST(GraphicsQueueThreads, many_workers_push_while_the_main_thread_drains)
{
    CCpuGraphicsTaskHandler handler;
    constexpr int kWorkers = 4;
    constexpr int kTasks = 200;
    std::atomic<int> runs{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; i < kTasks; ++i) {
                if ((i + w) % 3 == 0) {
                    CCpuGraphicsTask task([&] { ++runs; }, false);
                    task.push();
                    EXPECT_FALSE(task.wait(0));
                } else {
                    (new CCpuGraphicsTask([&] { ++runs; }, true))->push();
                }
            }
            ++finished;
        });
    while (finished.load() < kWorkers || CCpuGraphicsTaskHandler::getTaskManager().hasPendingTask())
        handler.run(false);
    for (auto& t : workers)
        t.join();
    EXPECT_EQ(runs.load(), kWorkers * kTasks);
}

TEST(GraphicsQueueThreads, worker_wait_with_timeout_either_withdraws_or_sees_the_run)
{
    CCpuGraphicsTaskHandler handler;
    std::atomic<bool> stop{false};
    std::thread frames([&] {
        // Not the handler's thread: make it the runner by running from here.
        while (!stop.load()) {
            handler.run(false);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    int ranAndSeen = 0;
    int withdrawn = 0;
    for (int i = 0; i < 200; ++i) {
        std::atomic<int> runs{0};
        CCpuGraphicsTask task([&] { ++runs; }, false);
        task.push();
        bool const notDone = task.wait(1);
        if (notDone) {
            ++withdrawn;
            EXPECT_EQ(runs.load(), 0);
        } else {
            ++ranAndSeen;
            EXPECT_EQ(runs.load(), 1);
        }
    }
    stop = true;
    frames.join();
    EXPECT_EQ(ranAndSeen + withdrawn, 200);
    EXPECT_FALSE(CCpuGraphicsTaskHandler::getTaskManager().hasPendingTask());
}

TEST(CpuWorkerQueue, blocking_dispatch_wakes_for_a_push_and_for_quit)
{
    CCpuTaskHandler handler;
    std::atomic<int> runs{0};
    std::thread worker([&] {
        while (handler.run(true)) {
        }
    });
    std::vector<CCpuTask*> tasks;
    for (int i = 0; i < 10; ++i) {
        auto* t = new CCpuTask([&] { ++runs; }, true, handler.getId());
        t->push();
    }
    CCpuTask last([&] { ++runs; }, false, handler.getId());
    last.push();
    EXPECT_FALSE(last.wait(0));
    handler.quit(ETHQO_FINISH_PENDING);
    worker.join();
    EXPECT_EQ(runs.load(), 11);
}

} // namespace

namespace {

// quit(cancel) from another thread while a worker finishes and destroys tasks: the cancel must
// never reach a task that is already gone.
TEST(CpuWorkerQueue, cancel_from_another_thread_races_task_ends_safely)
{
    CCpuTaskHandler handler;
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (!stop.load()) {
            handler.run(false);
        }
    });
    std::thread canceller([&] {
        while (!stop.load())
            handler.quit(ETHQO_CANCEL);
    });
    for (int i = 0; i < 1500; ++i) {
        if (i % 2) {
            (new CCpuTask([] {}, true, handler.getId()))->push();
        } else {
            CCpuTask t([] {}, false, handler.getId());
            t.push();
            t.wait(0);
        }
    }
    stop = true;
    worker.join();
    canceller.join();
    while (CCpuTaskHandler::getTaskManager().hasPendingTask())
        handler.run(false);
}

} // namespace

namespace {

// While the pool shrinks, a thread with the rendering context helps a worker by stepping the
// worker's own handler: two threads step one handler at once, and each must run the task it
// took, not the one the other thread took last.
TEST(CpuWorkerQueue, two_threads_stepping_one_handler_run_each_task_once)
{
    CCpuTaskHandler handler;
    constexpr int kTasks = 20000;
    std::vector<std::atomic<int>> runs(kTasks);
    std::atomic<int> total{0};
    std::vector<std::unique_ptr<CCpuTask>> tasks;
    for (int i = 0; i < kTasks; ++i) {
        tasks.emplace_back(new CCpuTask(
            [&runs, &total, i] {
                ++runs[static_cast<std::size_t>(i)];
                ++total;
            },
            false, handler.getId()));
        tasks.back()->push();
    }
    std::atomic<int> ready{0};
    auto stepper = [&] {
        ++ready;
        while (ready.load() < 2) {
        }
        while (CCpuTaskHandler::getTaskManager().hasPendingTask())
            handler.run(false);
    };
    std::thread helper(stepper);
    stepper();
    helper.join();
    int once = 0;
    for (auto& r : runs)
        once += r.load() == 1 ? 1 : 0;
    EXPECT_EQ(once, kTasks);
    EXPECT_EQ(total.load(), kTasks);
}

} // namespace
