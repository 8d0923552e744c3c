#include "lumora/task/ITask.h"

#include "lumora/task/CTaskManager.h"
#include "vnf/thread/Condition.h"
#include "vnf/thread/Mutex.h"

#include <chrono>

namespace lumora::task {

namespace {

// Completion is rare next to everything else a frame does: one lock and one condition serve
// the waiters of every task.
vnf::Mutex& doneLock()
{
    static vnf::Mutex* lock = new vnf::Mutex;
    return *lock;
}

vnf::Condition& doneCondition()
{
    static vnf::Condition* condition = new vnf::Condition(doneLock());
    return *condition;
}

thread_local std::atomic<ITask*>* RunningSlot = nullptr;

} // namespace

std::atomic<std::uint32_t> ITask::UsedMaskID{0};

void ITask::setRunningSlot(std::atomic<ITask*>* slot)
{
    RunningSlot = slot;
}

void ITask::visitRunning(std::atomic<ITask*>& slot, void (*visit)(ITask*))
{
    vnf::LockGuard<vnf::Mutex> guard(doneLock());
    if (ITask* task = slot.load())
        visit(task);
}

ITask::ITask(std::uint32_t handlersMask, bool autoDelete) : HandlersMask(handlersMask), AutoDelete(autoDelete) {}

ITask::~ITask()
{
    // A task destroyed before it ran must not stay behind in a queue as a dangling pointer.
    if (Queue && !isDone())
        Queue->pop(this);
}

void ITask::done()
{
    onDone();
    for (ITask* dependent : Dependents)
        dependent->onDependencyDone(this);
    // The last touch of this task by the thread that ran it: a waiter may destroy it as soon
    // as it sees the flag.
    vnf::LockGuard<vnf::Mutex> guard(doneLock());
    if (RunningSlot) {
        ITask* self = this;
        RunningSlot->compare_exchange_strong(self, nullptr);
    }
    Done.store(true, std::memory_order_release);
    doneCondition().Broadcast();
}

void ITask::onDependencyDone(ITask*)
{
    PendingDependencies.fetch_sub(1);
}

bool ITask::wait(unsigned int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    auto const deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool timedOut = false;
    {
        vnf::LockGuard<vnf::Mutex> guard(doneLock());
        while (!isDone()) {
            if (timeoutMs == 0) {
                doneCondition().Wait(0);
                continue;
            }
            auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                timedOut = true;
                break;
            }
            doneCondition().Wait(static_cast<unsigned>(left));
        }
    }
    if (!timedOut)
        return false;
    // Withdraw the task so that it never runs after its owner gave up on it. A task already
    // handed to a handler is running and is waited for, or it would run on a destroyed object.
    if (Queue && Queue->pop(this))
        return true;
    if (!Dispatched.load(std::memory_order_acquire))
        return !isDone();
    vnf::LockGuard<vnf::Mutex> guard(doneLock());
    while (!isDone())
        doneCondition().Wait(0);
    return false;
}

std::uint32_t ITask::registerTaskType()
{
    std::uint32_t used = UsedMaskID.load();
    for (;;) {
        if (used == ~0u)
            return 0;
        std::uint32_t const bit = ~used & (used + 1); // lowest clear bit
        if (UsedMaskID.compare_exchange_weak(used, used | bit))
            return bit;
    }
}

void ITask::unregisterTaskType(std::uint32_t bits)
{
    UsedMaskID.fetch_and(~bits);
}

} // namespace lumora::task
