#include "lumora/task/CCpuTaskHandler.h"

#include "lumora/os/Timer.h"
#include "lumora/task/CCpuTask.h"
#include "lumora/task/CCpuTaskHandlerThread.h"
#include "lumora/task/CTaskManager.h"
#include "vnf/app/App.h"

namespace lumora::task {

std::atomic<std::uint32_t> CCpuTaskHandler::HandlersMask{0};
int CCpuTaskHandler::ThreadsCount = 0;
CCpuTaskHandlerThread* CCpuTaskHandler::Threads[CCpuTaskHandler::MaxThreads] = {};

std::atomic<std::uint32_t> CCpuGraphicsTaskHandler::HandlersMask{0};
std::atomic<std::uint32_t> CCpuGraphicsTaskHandler::TimeSlice{1000};
std::atomic<CCpuGraphicsTaskHandler*> CCpuGraphicsTaskHandler::Active{nullptr};
std::atomic<std::thread::id> CCpuGraphicsTaskHandler::ActiveThread{};

CCpuTaskHandler::CCpuTaskHandler() : CCpuTaskHandler(CCpuTask::TaskType) {}

CCpuTaskHandler::CCpuTaskHandler(std::uint32_t taskType) : ITaskHandler(taskType)
{
    HandlersMask.fetch_or(Id);
}

CCpuTaskHandler::~CCpuTaskHandler()
{
    HandlersMask.fetch_and(~Id);
}

// The queues are never destroyed: a worker or a late push during process exit must still find
// them, and tasks left in them stay reachable.
CTaskManager& CCpuTaskHandler::getTaskManager()
{
    static CTaskManager& manager = *new CTaskManager;
    return manager;
}

namespace {
// The task dispatchTask just handed to the calling thread. CurrentTask alone cannot say: a
// thread with the context may step a worker's handler while the worker steps it too.
thread_local ITask* HandedTask = nullptr;
} // namespace

void CCpuTaskHandler::setTask(ITask* task)
{
    HandedTask = task;
    CurrentTask.store(task);
}

bool CCpuTaskHandler::run(bool block)
{
    return run(getTaskManager(), block);
}

bool CCpuTaskHandler::run(CTaskManager& manager, bool block)
{
    return step(manager, block).goOn;
}

CCpuTaskHandler::StepResult CCpuTaskHandler::step(CTaskManager& manager, bool block)
{
    bool const dispatched = manager.dispatchTask(this, block);
    if (dispatched) {
        ITask* task = HandedTask;
        HandedTask = nullptr;
        // Read before running: a task without auto-delete may be destroyed by its waiter as
        // soon as it is done.
        bool const autoDelete = task->isAutoDelete();
        ITask::setRunningSlot(&CurrentTask);
        task->run(); // done() clears CurrentTask
        ITask::setRunningSlot(nullptr);
        // Only our own task leaves the slot: the other stepping thread may have put its own.
        ITask* ours = task;
        CurrentTask.compare_exchange_strong(ours, nullptr);
        if (autoDelete)
            delete task;
    }
    // The request before its option: quit() stores the option first, so a worker that sees the
    // request also sees what it asks. Read the other way round, a quit landing in between left
    // the worker with no option and the request, and it stopped with tasks still queued.
    bool const quitting = isQuitRequested();
    bool goOn;
    switch (QuitOption.load()) {
    case ETHQO_FINISH_PENDING:
        goOn = manager.hasPendingTask() && manager.keepRunning(this);
        break;
    case ETHQO_STOP:
    case ETHQO_CANCEL:
        goOn = false;
        break;
    default:
        goOn = manager.keepRunning(this) && !quitting;
        break;
    }
    return {dispatched, goOn};
}

void CCpuTaskHandler::quit(E_TASK_HANDLER_QUIT_OPTION option)
{
    QuitOption.store(option);
    QuitRequested.store(true, std::memory_order_release);
    getTaskManager().stop(this);
    if (option == ETHQO_CANCEL) {
        ITask::visitRunning(CurrentTask, [](ITask* task) {
            if (auto* cpuTask = dynamic_cast<CCpuTask*>(task))
                cpuTask->cancel();
        });
    }
}

void CCpuTaskHandler::join()
{
    // A thread with the rendering context helps out first, so that a worker waiting on a task
    // that needs the context is not left waiting.
    vnf::App* app = vnf::App::GetInstance();
    if (app && app->HasContext()) {
        while (Running.load() && run(false)) {
        }
    }
    if (Thread)
        Thread->Join();
}

void CCpuTaskHandler::init(int threadCount, int scratchHeapSize)
{
    if (threadCount < 0)
        threadCount = 0;
    if (threadCount > MaxThreads)
        threadCount = MaxThreads;
    // Fewer: the surplus workers finish what is queued, then stop.
    for (int i = ThreadsCount - 1; i >= threadCount; --i) {
        CCpuTaskHandlerThread* thread = Threads[i];
        thread->getHandler()->quit(ETHQO_FINISH_PENDING);
    }
    for (int i = ThreadsCount - 1; i >= threadCount; --i) {
        CCpuTaskHandlerThread* thread = Threads[i];
        thread->getHandler()->join();
        delete thread; // drops the thread's share of its handler
        Threads[i] = nullptr;
    }
    // More: new workers at normal priority.
    for (int i = ThreadsCount; i < threadCount; ++i) {
        auto handler = std::make_shared<CCpuTaskHandler>();
        auto* thread = new CCpuTaskHandlerThread(handler, scratchHeapSize);
        handler->Thread = thread;
        handler->Running.store(true);
        Threads[i] = thread;
        if (!thread->Start(vnf::Thread::PRIORITY_NORM))
            handler->Running.store(false);
    }
    ThreadsCount = threadCount;
}

CCpuGraphicsTaskHandler::CCpuGraphicsTaskHandler() : CCpuTaskHandler(CCpuGraphicsTask::TaskType)
{
    CCpuTaskHandler::HandlersMask.fetch_and(~Id);
    HandlersMask.fetch_or(Id);
    ActiveThread.store(std::this_thread::get_id());
    Active.store(this);
}

CCpuGraphicsTaskHandler::~CCpuGraphicsTaskHandler()
{
    HandlersMask.fetch_and(~Id);
    CCpuGraphicsTaskHandler* self = this;
    if (Active.compare_exchange_strong(self, nullptr))
        ActiveThread.store(std::thread::id{});
}

CTaskManager& CCpuGraphicsTaskHandler::getTaskManager()
{
    static CTaskManager& manager = *new CTaskManager;
    return manager;
}

CCpuGraphicsTaskHandler* CCpuGraphicsTaskHandler::getHandlerRunOnThisThread()
{
    // Only the running thread itself dereferences the handler, and it is the one that would
    // destroy it.
    if (ActiveThread.load() != std::this_thread::get_id())
        return nullptr;
    return Active.load();
}

bool CCpuGraphicsTaskHandler::run(bool)
{
    ActiveThread.store(std::this_thread::get_id());
    Active.store(this);
    CTaskManager& manager = getTaskManager();
    std::uint64_t const start = os::Timer::getMicroSeconds();
    bool result = false;
    for (;;) {
        StepResult const r = step(manager, false);
        result |= r.goOn;
        // Stop when nothing this handler may take is left, or the slice is used up.
        if (!r.dispatched || !manager.hasPendingTask())
            break;
        if (os::Timer::getMicroSeconds() >= start + TimeSlice.load())
            break;
    }
    return result;
}

} // namespace lumora::task
