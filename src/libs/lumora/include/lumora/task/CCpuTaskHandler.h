#pragma once
// The handler that runs CPU tasks, and the graphics handler that runs the graphics queue on
// the main thread once a frame within a time slice.
#include "lumora/task/ITaskHandler.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace lumora::task {

class CTaskManager;
class CCpuTaskHandlerThread;

class CCpuTaskHandler : public ITaskHandler {
public:
    CCpuTaskHandler();
    explicit CCpuTaskHandler(std::uint32_t taskType);
    ~CCpuTaskHandler() override;

    void setTask(ITask* task) override;
    // One step on the CPU queue; true while a worker should go on.
    virtual bool run(bool block);
    virtual void quit(E_TASK_HANDLER_QUIT_OPTION option);
    virtual void join();

    // One step on the given queue: take a task, run it, delete it when it asks for that.
    bool run(CTaskManager& manager, bool block);

    // Whether a task was handed over, and whether a worker should go on.
    struct StepResult {
        bool dispatched;
        bool goOn;
    };
    StepResult step(CTaskManager& manager, bool block);

    E_TASK_HANDLER_QUIT_OPTION getQuitOption() const { return QuitOption.load(); }
    bool isRunning() const { return Running.load(); }

    // Starts or stops CPU worker threads (at most 16), each with a scratch heap of the given
    // size. Nothing in the program calls it.
    static void init(int threadCount, int scratchHeapSize);

    static CTaskManager& getTaskManager();

    static std::atomic<std::uint32_t> HandlersMask;
    static int ThreadsCount;
    static constexpr int MaxThreads = 16;
    static CCpuTaskHandlerThread* Threads[MaxThreads];

protected:
    std::atomic<ITask*> CurrentTask{nullptr};
    std::atomic<E_TASK_HANDLER_QUIT_OPTION> QuitOption{ETHQO_NONE};

private:
    friend class CCpuTaskHandlerThread;

    std::atomic<bool> Running{false};
    CCpuTaskHandlerThread* Thread = nullptr;
};

class CCpuGraphicsTaskHandler : public CCpuTaskHandler {
public:
    CCpuGraphicsTaskHandler();
    ~CCpuGraphicsTaskHandler() override;

    // Runs graphics tasks until the queue holds none for this handler or TimeSlice
    // microseconds have passed; at least one task runs, so a long task may overrun the slice.
    // The engine device calls it once a frame on the main thread.
    bool run(bool block) override;

    static CTaskManager& getTaskManager();
    // The live graphics handler whose queue the calling thread runs, or null.
    static CCpuGraphicsTaskHandler* getHandlerRunOnThisThread();

    static std::atomic<std::uint32_t> HandlersMask;
    static std::atomic<std::uint32_t> TimeSlice;

private:
    static std::atomic<CCpuGraphicsTaskHandler*> Active;
    static std::atomic<std::thread::id> ActiveThread;
};

} // namespace lumora::task
