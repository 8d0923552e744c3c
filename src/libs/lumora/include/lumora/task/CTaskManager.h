#pragma once
// One first-in, first-out task queue. Tasks are pushed from any thread and dispatched to the
// handlers whose id is in their mask, so push, pop and dispatch are serialised by a lock; a
// blocking dispatch sleeps until a task is pushed or the handler is asked to quit.
#include "vnf/thread/Condition.h"
#include "vnf/thread/Mutex.h"

#include <list>

namespace lumora::task {

class ITask;
class ITaskHandler;

class CTaskManager {
public:
    CTaskManager();
    ~CTaskManager();
    CTaskManager(CTaskManager const&) = delete;
    CTaskManager& operator=(CTaskManager const&) = delete;

    void push(ITask* task);
    // Removes the task if it is still queued; true when it was.
    bool pop(ITask* task);
    bool hasPendingTask() const;
    int getPendingTaskCount() const;
    bool keepRunning(ITaskHandler* handler) const;
    void quit();
    // Wakes blocking dispatches so that they see a quit request.
    void stop(ITaskHandler* handler);
    // Hands the oldest task the handler may take to it (setTask); false when there is none.
    bool dispatchTask(ITaskHandler* handler, bool block);

private:
    mutable vnf::Mutex Lock;
    vnf::Condition Pushed;
    std::list<ITask*> Tasks;
    int PendingCount = 0;
    bool KeepRunning = true;
};

} // namespace lumora::task
