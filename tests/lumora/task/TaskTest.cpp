/*
 * Drives CPU and graphics tasks through their managers and handlers on a single thread, so the
 * order of calls fixes each outcome. A CPU task whose mask names no live handler runs inside push;
 * otherwise a task stays queued until a handler's run, or a wait on the handler's own thread, gets
 * to it. Handler ids, type bits and the graphics queue are shared by the whole process, so a test
 * has to leave them as it found them. The graphics tests replace the timer's clock with one that
 * the tasks advance themselves, which makes the time slice exact.
 */
#include "lumora/os/Timer.h"
#include "lumora/task/CCpuTask.h"
#include "lumora/task/CCpuTaskHandler.h"
#include "lumora/task/CTaskManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace lumora::task;
using lumora::os::Timer;

// The injected clock's time in microseconds. It is global because the timer takes a plain
// function, and it stands still unless a task adds to it.
std::atomic<std::uint64_t> gNow{0};
std::uint64_t fakeClock()
{
    return gNow.load();
}

struct Counter {
    std::atomic<int>* runs;
    void operator()() const { ++*runs; }
};

// A task whose destruction is observable.
class CountedTask : public CCpuTask {
public:
    // Both counters belong to the test and are reached by pointer, so they can still be read after
    // the task has deleted itself.
    CountedTask(std::atomic<int>* runs, int* destroyed, bool autoDelete)
        : CCpuTask(Counter{runs}, autoDelete), destroyed(destroyed)
    {
    }
    ~CountedTask() override { ++*destroyed; }
    int* destroyed;
};

TEST(CpuTask, without_cpu_handlers_push_runs_at_once_and_auto_delete_deletes)
{
    // With any CPU handler alive the task could be queued instead, and the checks after push would
    // not hold.
    ASSERT_EQ(CCpuTaskHandler::HandlersMask.load(), 0u);
    std::atomic<int> runs{0};
    int destroyed = 0;
    auto* task = new CountedTask(&runs, &destroyed, true);
    EXPECT_EQ(task->getHandlersMask(), 0u);
    task->push();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(destroyed, 1);
}

TEST(CpuTask, without_auto_delete_it_is_done_when_push_returns)
{
    std::atomic<int> runs{0};
    CCpuTask task(Counter{&runs}, false);
    EXPECT_TRUE(!task.isDone());
    task.push();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_TRUE(task.isDone());
    // The result of wait is true when it gave up, so false here means that the task had finished.
    EXPECT_FALSE(task.wait(0));
}

TEST(CpuTask, requested_mask_is_limited_to_live_cpu_handlers)
{
    CCpuTaskHandler handler;
    std::atomic<int> runs{0};
    CCpuTask mine(Counter{&runs}, false, handler.getId());
    EXPECT_EQ(mine.getHandlersMask(), handler.getId());
    // With a handler id of 1 the request is for 2, which shares no bit with the live mask, so the
    // task's mask comes out as 0.
    CCpuTask other(Counter{&runs}, false, handler.getId() << 1);
    EXPECT_EQ(other.getHandlersMask(), 0u);
    mine.push(); // queued on the CPU manager
    EXPECT_EQ(runs.load(), 0);
    EXPECT_TRUE(handler.run(false));
    EXPECT_EQ(runs.load(), 1);
    EXPECT_FALSE(mine.wait(0));
}

TEST(TaskTypes, bits_are_handed_out_lowest_first_until_none_is_left)
{
    std::uint32_t const used = ITask::UsedMaskID.load();
    EXPECT_NE(CCpuTask::TaskType, 0u);
    EXPECT_NE(CCpuGraphicsTask::TaskType, 0u);
    EXPECT_NE(CCpuTask::TaskType, CCpuGraphicsTask::TaskType);
    std::vector<std::uint32_t> got;
    for (;;) {
        std::uint32_t bit = ITask::registerTaskType();
        if (bit == 0)
            break;
        got.push_back(bit);
    }
    // Each bit set in used is one type less to hand out: with two types registered, 32 - 2 = 30
    // calls succeed before the 0.
    ASSERT_EQ(got.size(), static_cast<std::size_t>(32 - __builtin_popcount(used)));
    for (std::size_t i = 1; i < got.size(); ++i)
        EXPECT_LT(got[i - 1], got[i]);
    // The bits are given back because the mask is shared by the process; later registrations would
    // otherwise get 0.
    for (std::uint32_t bit : got) {
        EXPECT_EQ(bit & used, 0u);
        ITask::unregisterTaskType(bit);
    }
    EXPECT_EQ(ITask::UsedMaskID.load(), used);
}

class RecordingHandler : public ITaskHandler {
public:
    RecordingHandler() : ITaskHandler(0) {}
    void setTask(ITask* task) override { taken.push_back(task); }
    std::vector<ITask*> taken;
};

TEST(HandlerIds, each_live_handler_owns_one_bit_and_the_33rd_gets_none)
{
    std::vector<std::unique_ptr<RecordingHandler>> handlers;
    std::uint32_t seen = 0;
    for (int i = 0; i < 33; ++i)
        handlers.push_back(std::make_unique<RecordingHandler>());
    int zero = 0;
    for (auto& h : handlers) {
        if (h->getId() == 0) {
            ++zero;
            continue;
        }
        EXPECT_EQ(__builtin_popcount(h->getId()), 1);
        EXPECT_EQ(seen & h->getId(), 0u);
        seen |= h->getId();
    }
    EXPECT_EQ(zero, 1);
    EXPECT_EQ(seen, 0xFFFFFFFFu);
    // An id is free again once its handler is gone.
    std::uint32_t const freed = handlers[3]->getId();
    // The 33rd handler holds no bit and the other 31 are still alive, so the freed bit is the only
    // one the next handler can get.
    handlers[3].reset();
    RecordingHandler next;
    EXPECT_EQ(next.getId(), freed);
}

TEST(Dispatch, takes_the_oldest_task_whose_mask_holds_the_handler_id)
{
    RecordingHandler a;
    RecordingHandler b;
    CTaskManager manager;
    std::atomic<int> runs{0};
    // With no CPU handler alive, a task's own push would run it at once. The masks are therefore
    // set by hand and the tasks go straight to this manager.
    CCpuTask forB1(Counter{&runs}, false);
    CCpuTask forA(Counter{&runs}, false);
    CCpuTask forB2(Counter{&runs}, false);
    CCpuTask forBoth(Counter{&runs}, false);
    forB1.setHandlersMask(b.getId());
    forA.setHandlersMask(a.getId());
    forB2.setHandlersMask(b.getId());
    forBoth.setHandlersMask(a.getId() | b.getId());
    for (ITask* t : {static_cast<ITask*>(&forB1), static_cast<ITask*>(&forA), static_cast<ITask*>(&forB2),
                     static_cast<ITask*>(&forBoth)})
        manager.push(t);
    EXPECT_EQ(manager.getPendingTaskCount(), 4);

    // Handler a passes over forB1 and takes forA, then passes over both tasks for b and takes
    // forBoth. The third call finds only tasks for b.
    EXPECT_TRUE(manager.dispatchTask(&a, false));
    EXPECT_TRUE(manager.dispatchTask(&a, false));
    EXPECT_FALSE(manager.dispatchTask(&a, false));
    ASSERT_EQ(a.taken.size(), 2u);
    EXPECT_EQ(a.taken[0], &forA);
    EXPECT_EQ(a.taken[1], &forBoth);
    EXPECT_EQ(manager.getPendingTaskCount(), 2);

    // A task can be withdrawn once; with forB1 gone and forBoth taken by a, the oldest task left
    // for b is forB2.
    EXPECT_TRUE(manager.pop(&forB1));
    EXPECT_FALSE(manager.pop(&forB1));
    EXPECT_TRUE(manager.dispatchTask(&b, false));
    EXPECT_EQ(b.taken.back(), &forB2);
    EXPECT_FALSE(manager.hasPendingTask());
    EXPECT_EQ(runs.load(), 0); // dispatch hands over, the handler runs
}

TEST(Dispatch, stopped_manager_dispatches_nothing)
{
    RecordingHandler a;
    CTaskManager manager;
    std::atomic<int> runs{0};
    CCpuTask t(Counter{&runs}, false);
    t.setHandlersMask(a.getId());
    manager.push(&t);
    EXPECT_TRUE(manager.keepRunning(&a));
    manager.quit();
    EXPECT_FALSE(manager.keepRunning(&a));
    EXPECT_FALSE(manager.dispatchTask(&a, true)); // does not block either
    // Stopping does not empty the queue. The task is taken out here, before it goes out of scope.
    EXPECT_TRUE(manager.pop(&t));
}

TEST(HandlerStep, quit_options_decide_whether_a_worker_goes_on)
{
    CTaskManager manager;
    std::atomic<int> runs{0};
    struct Case {
        E_TASK_HANDLER_QUIT_OPTION option;
        int queued;
        bool goOn;
    };
    // One step takes one task. Under ETHQO_FINISH_PENDING, 2 queued leave 1, so the worker goes
    // on, while 1 queued leaves 0 and it ends. The stop and cancel options end it even with tasks
    // still queued.
    for (Case c : {Case{ETHQO_NONE, 2, true}, Case{ETHQO_FINISH_PENDING, 2, true},
                   Case{ETHQO_FINISH_PENDING, 1, false}, Case{ETHQO_STOP, 2, false}, Case{ETHQO_CANCEL, 2, false}}) {
        CCpuTaskHandler handler;
        std::vector<std::unique_ptr<CCpuTask>> tasks;
        for (int i = 0; i < c.queued; ++i) {
            tasks.push_back(std::make_unique<CCpuTask>(Counter{&runs}, false));
            tasks.back()->setHandlersMask(handler.getId());
            manager.push(tasks.back().get());
        }
        if (c.option != ETHQO_NONE)
            handler.quit(c.option);
        EXPECT_EQ(handler.isQuitRequested(), c.option != ETHQO_NONE);
        EXPECT_EQ(handler.run(manager, false), c.goOn) << c.option << " " << c.queued;
        // Takes out whatever the step left, so that no destroyed task stays in the manager for the
        // next case. The result is ignored, as some tasks have already run.
        for (auto& t : tasks)
            manager.pop(t.get());
    }
}

// Tasks that each take 600 microseconds of the injected clock.
struct Busy {
    std::vector<int>* order;
    int id;
    void operator()() const
    {
        order->push_back(id);
        gNow += 600;
    }
};

class GraphicsQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        gNow = 0;
        Timer::setMicroSecondClock(&fakeClock);
    }
    void TearDown() override
    {
        Timer::setMicroSecondClock(nullptr);
        // The graphics queue outlives the test, so a task left in it would be run by a later
        // test's handler.
        EXPECT_FALSE(CCpuGraphicsTaskHandler::getTaskManager().hasPendingTask());
    }
};

TEST_F(GraphicsQueue, one_run_executes_two_600us_tasks_and_leaves_the_third)
{
    CCpuGraphicsTaskHandler handler;
    EXPECT_EQ(CCpuGraphicsTaskHandler::TimeSlice.load(), 1000u);
    EXPECT_EQ(CCpuGraphicsTaskHandler::HandlersMask.load() & handler.getId(), handler.getId());
    EXPECT_EQ(CCpuTaskHandler::HandlersMask.load() & handler.getId(), 0u);
    std::vector<int> order;
    for (int i = 1; i <= 3; ++i)
        (new CCpuGraphicsTask(Busy{&order, i}, true))->push();
    EXPECT_TRUE(order.empty());

    // The slice is 1000: after the first task 600 have passed and the run goes on, after the
    // second 1200 have passed and it stops.
    handler.run(false);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    handler.run(false);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(GraphicsQueue, a_task_longer_than_the_slice_still_runs)
{
    CCpuGraphicsTaskHandler handler;
    std::vector<int> order;
    (new CCpuGraphicsTask([&] { order.push_back(1); gNow += 5000; }, true))->push();
    (new CCpuGraphicsTask(Busy{&order, 2}, true))->push();
    // The slice limits what starts next, not a task under way: the first takes 5000, well past
    // 1000, and the second is left for the next run.
    handler.run(false);
    EXPECT_EQ(order, (std::vector<int>{1}));
    handler.run(false);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(GraphicsQueue, pushed_task_waits_for_the_handler_run)
{
    CCpuGraphicsTaskHandler handler;
    std::atomic<int> runs{0};
    CCpuGraphicsTask task(Counter{&runs}, false);
    EXPECT_EQ(task.getHandlersMask(), CCpuGraphicsTaskHandler::HandlersMask.load());
    task.push();
    EXPECT_EQ(runs.load(), 0);
    EXPECT_FALSE(task.isDone());
    handler.run(false);
    EXPECT_EQ(runs.load(), 1);
    EXPECT_TRUE(task.isDone());
    EXPECT_FALSE(task.wait(0));
}

TEST_F(GraphicsQueue, waiting_on_the_thread_that_runs_the_queue_runs_it_in_order)
{
    CCpuGraphicsTaskHandler handler;
    std::vector<int> order;
    (new CCpuGraphicsTask(Busy{&order, 1}, true))->push();
    CCpuGraphicsTask mine(Busy{&order, 2}, false);
    mine.push();
    (new CCpuGraphicsTask(Busy{&order, 3}, true))->push();
    // This thread owns the handler, so the wait itself runs the queue, first the older task and
    // then its own. It stops there and leaves the third, pushed later.
    EXPECT_FALSE(mine.wait(0));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    handler.run(false);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(GraphicsQueue, wait_that_times_out_withdraws_the_task)
{
    std::vector<int> order;
    // No handler runs the queue on this thread: the wait can only time out.
    CCpuGraphicsTask task(Busy{&order, 1}, false);
    task.push();
    auto const start = std::chrono::steady_clock::now();
    EXPECT_TRUE(task.wait(30));
    // Measured on the real clock, since the injected one stands still while no task runs; 25
    // leaves some slack below the 30 asked for.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
    EXPECT_FALSE(CCpuGraphicsTaskHandler::getTaskManager().hasPendingTask());
    CCpuGraphicsTaskHandler handler;
    handler.run(false);
    EXPECT_TRUE(order.empty());
}

TEST_F(GraphicsQueue, task_never_pushed_times_out_without_blocking_forever)
{
    std::atomic<int> runs{0};
    CCpuGraphicsTask task(Counter{&runs}, false);
    EXPECT_TRUE(task.wait(5));
}

} // namespace

namespace {

class DependentTask : public CCpuTask {
public:
    DependentTask(std::vector<char const*>* log, int pending)
        : CCpuTask([] {}, false), log(log)
    {
        PendingDependencies = pending;
    }
    void addDependent(ITask* t) { Dependents.push_back(t); }
    void onDone() override
    {
        // The entry records whether the done flag was already set when onDone was called, which is
        // how the test sees the order.
        log->push_back(isDone() ? "onDone after flag" : "onDone");
    }
    std::vector<char const*>* log;
};

TEST(TaskDone, onDone_runs_then_dependents_are_told_then_the_flag_is_set)
{
    std::vector<char const*> log;
    DependentTask first(&log, 0);
    DependentTask second(&log, 2);
    DependentTask third(&log, 1);
    first.addDependent(&second);
    first.addDependent(&third);
    // Finishing first lowers each dependent's count by one: second goes from 2 to 1, third from 1
    // to 0. The single log entry also shows that third has not run, although nothing holds it back
    // any more.
    first.push(); // no handler: runs at once
    EXPECT_TRUE(first.isDone());
    EXPECT_EQ(log, (std::vector<char const*>{"onDone"}));
    EXPECT_EQ(second.getPendingDependencies(), 1);
    EXPECT_EQ(third.getPendingDependencies(), 0);
}

TEST(HandlerQuit, cancel_option_marks_the_running_task_cancelled)
{
    CTaskManager manager;
    CCpuTaskHandler handler;
    // The body has to reach the task that it is itself passed to, so it goes through a pointer
    // that is filled in before the task is pushed.
    CCpuTask* self = nullptr;
    bool cancelledInside = false;
    CCpuTask task(
        [&] {
            handler.quit(ETHQO_CANCEL);
            cancelledInside = self->testCancel();
        },
        false, handler.getId());
    self = &task;
    EXPECT_FALSE(task.testCancel());
    manager.push(&task);
    EXPECT_FALSE(handler.run(manager, false));
    EXPECT_TRUE(cancelledInside);
    EXPECT_EQ(handler.getQuitOption(), ETHQO_CANCEL);
}

TEST_F(GraphicsQueue, task_destroyed_before_it_ran_leaves_the_queue)
{
    CCpuGraphicsTaskHandler handler;
    std::vector<int> order;
    {
        CCpuGraphicsTask gone(Busy{&order, 1}, false);
        gone.push();
        EXPECT_TRUE(CCpuGraphicsTaskHandler::getTaskManager().hasPendingTask());
    }
    // The destructor has to withdraw the task, or the run below would reach an object that no
    // longer exists.
    EXPECT_FALSE(CCpuGraphicsTaskHandler::getTaskManager().hasPendingTask());
    handler.run(false);
    EXPECT_TRUE(order.empty());
}

} // namespace
