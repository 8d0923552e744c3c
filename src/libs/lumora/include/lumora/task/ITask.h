#pragma once
// A unit of deferred work, run at once or queued for a task handler. The handlers mask names
// the handlers allowed to take it (0: none, so push runs it on the spot). A task with the
// auto-delete flag is deleted by whoever runs it; any other task must outlive its run, which
// its owner makes sure of with wait().
#include <atomic>
#include <cstdint>
#include <vector>

namespace lumora::task {

class CTaskManager;

class ITask {
public:
    ITask(std::uint32_t handlersMask, bool autoDelete);
    virtual ~ITask();
    ITask(ITask const&) = delete;
    ITask& operator=(ITask const&) = delete;

    virtual void push() = 0;
    // Blocks until the task has run, at most timeoutMs milliseconds (0: no limit). Returns
    // false once the task is done. On time-out a task still queued is withdrawn, so it will
    // not run and may be destroyed, and the result is true; a task already running is waited
    // for to the end.
    virtual bool wait(unsigned int timeoutMs = 0);
    virtual void run() = 0;
    virtual void onDone() {}

    // Marks the task done (after onDone and the dependents) and wakes its waiters.
    void done();
    bool isDone() const { return Done.load(std::memory_order_acquire); }
    void onDependencyDone(ITask* dependency);

    std::uint32_t getHandlersMask() const { return HandlersMask; }
    void setHandlersMask(std::uint32_t mask) { HandlersMask = mask; }
    bool isAutoDelete() const { return AutoDelete; }
    int getPendingDependencies() const { return PendingDependencies.load(); }

    // For handlers: while a handler runs a task on the calling thread, slot names it; done()
    // clears the slot (under the completion lock) before anyone may destroy the task, so
    // visitRunning can reach the running task from another thread without racing its end.
    static void setRunningSlot(std::atomic<ITask*>* slot);
    static void visitRunning(std::atomic<ITask*>& slot, void (*visit)(ITask*));

    // Type bits: the lowest free bit, or 0 when all 32 are taken.
    static std::uint32_t registerTaskType();
    static void unregisterTaskType(std::uint32_t bits);
    static std::atomic<std::uint32_t> UsedMaskID;

protected:
    std::uint32_t HandlersMask;
    std::atomic<int> PendingDependencies{0};
    std::vector<ITask*> Dependents;
    bool AutoDelete;

private:
    friend class CTaskManager;

    std::atomic<bool> Done{false};
    // Set when a handler takes the task from a queue (under the queue's lock).
    std::atomic<bool> Dispatched{false};
    // The manager the task was last pushed to; written by the pushing thread only.
    CTaskManager* Queue = nullptr;
};

} // namespace lumora::task
