/*
 * Keeps pushed tasks in order under one lock and hands them to handlers. dispatchTask() gives a
 * handler the oldest task it may take, sleeping if asked to block, while pop() withdraws a task
 * nobody has taken. After quit() nothing more is dispatched, even if tasks remain queued.
 */
#include "lumora/task/CTaskManager.h"

#include "lumora/task/ITask.h"
#include "lumora/task/ITaskHandler.h"

#include <algorithm>

namespace lumora::task {

CTaskManager::CTaskManager() : Pushed(Lock) {}

CTaskManager::~CTaskManager() = default;

void CTaskManager::push(ITask* task)
{
    task->Queue = this;
    vnf::LockGuard<vnf::Mutex> guard(Lock);
    task->Dispatched.store(false, std::memory_order_relaxed);
    Tasks.push_back(task);
    ++PendingCount;
    // Wakes all sleepers, because a single woken handler might not match the task's mask.
    Pushed.Broadcast();
}

bool CTaskManager::pop(ITask* task)
{
    vnf::LockGuard<vnf::Mutex> guard(Lock);
    auto it = std::find(Tasks.begin(), Tasks.end(), task);
    if (it == Tasks.end())
        return false;
    Tasks.erase(it);
    --PendingCount;
    return true;
}

bool CTaskManager::hasPendingTask() const
{
    vnf::LockGuard<vnf::Mutex> guard(Lock);
    return PendingCount > 0;
}

int CTaskManager::getPendingTaskCount() const
{
    vnf::LockGuard<vnf::Mutex> guard(Lock);
    return PendingCount;
}

bool CTaskManager::keepRunning(ITaskHandler*) const
{
    vnf::LockGuard<vnf::Mutex> guard(Lock);
    return KeepRunning;
}

void CTaskManager::quit()
{
    vnf::LockGuard<vnf::Mutex> guard(Lock);
    KeepRunning = false;
    Pushed.Broadcast();
}

void CTaskManager::stop(ITaskHandler*)
{
    // dispatchTask() checks for a quit request under this lock, so a request made before this call
    // cannot slip between that check and the sleep.
    vnf::LockGuard<vnf::Mutex> guard(Lock);
    Pushed.Broadcast();
}

bool CTaskManager::dispatchTask(ITaskHandler* handler, bool block)
{
    std::uint32_t const id = handler->getId();
    vnf::LockGuard<vnf::Mutex> guard(Lock);
    for (;;) {
        if (!KeepRunning)
            return false;
        // A task with mask 6 suits handler id 2 (6 & 2 = 2), but id 1 gives 0 and skips it.
        auto it = std::find_if(Tasks.begin(), Tasks.end(),
                               [id](ITask* t) { return (t->getHandlersMask() & id) != 0; });
        if (it != Tasks.end()) {
            ITask* task = *it;
            // Set under the lock that covers the erase, so a waiter whose pop() fails sees that
            // the task was taken.
            task->Dispatched.store(true, std::memory_order_release);
            Tasks.erase(it);
            --PendingCount;
            handler->setTask(task);
            return true;
        }
        // A worker sleeps until something is pushed or it is asked to quit.
        if (!block || handler->isQuitRequested())
            return false;
        Pushed.Wait(0);
    }
}

} // namespace lumora::task
