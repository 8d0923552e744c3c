/*
 * Wraps a Runnable, which the task owns and deletes, as work for the handler queues. push() queues
 * the task, and a handler later calls run(), which marks it done. Graphics tasks have a queue of
 * their own.
 */
#include "lumora/task/CCpuTask.h"

#include "lumora/task/CCpuTaskHandler.h"
#include "lumora/task/CTaskManager.h"

namespace lumora::task {

std::uint32_t CCpuTask::TaskType = ITask::registerTaskType();
std::uint32_t CCpuGraphicsTask::TaskType = ITask::registerTaskType();

std::uint32_t CCpuTask::cpuHandlersMask()
{
    return CCpuTaskHandler::HandlersMask.load();
}

std::uint32_t CCpuTask::graphicsHandlersMask()
{
    return CCpuGraphicsTaskHandler::HandlersMask.load();
}

CCpuTask::~CCpuTask()
{
    delete Runnable;
}

void CCpuTask::run()
{
    Runnable->run();
    done();
}

void CCpuTask::push()
{
    if (HandlersMask != 0) {
        CCpuTaskHandler::getTaskManager().push(this);
        return;
    }
    // Read before running, since a waiter may destroy a task without auto-delete once run() has
    // marked it done.
    bool const autoDelete = AutoDelete;
    run();
    if (autoDelete)
        delete this;
}

void CCpuGraphicsTask::push()
{
    CCpuGraphicsTaskHandler::getTaskManager().push(this);
}

bool CCpuGraphicsTask::wait(unsigned int timeoutMs)
{
    if (!isDone()) {
        if (CCpuGraphicsTaskHandler* handler = CCpuGraphicsTaskHandler::getHandlerRunOnThisThread()) {
            // Nobody else runs this queue: run it here, oldest first, until this task has run.
            CTaskManager& manager = CCpuGraphicsTaskHandler::getTaskManager();
            while (!isDone() && handler->step(manager, false).dispatched) {
            }
        }
    }
    // The timeout starts counting only here, so time spent running queued tasks above is not part
    // of it.
    return ITask::wait(timeoutMs);
}

} // namespace lumora::task
