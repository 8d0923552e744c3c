#pragma once
// A task handler takes tasks from a manager. Each live handler owns one id bit (allocated at
// construction); a task names the handlers that may take it by a mask of those bits. A 33rd
// live handler gets id 0 and can take no task.
#include "vnf/thread/SpinLock.h"

#include <atomic>
#include <cstdint>

namespace lumora::task {

class ITask;

enum E_TASK_HANDLER_QUIT_OPTION : int {
    ETHQO_NONE = 0,
    // Run out the pending tasks, then stop.
    ETHQO_FINISH_PENDING = 1,
    // Stop after the current task.
    ETHQO_STOP = 2,
    // Stop and cancel the current task.
    ETHQO_CANCEL = 3,
};

class ITaskHandler {
public:
    explicit ITaskHandler(std::uint32_t taskType);
    virtual ~ITaskHandler();
    ITaskHandler(ITaskHandler const&) = delete;
    ITaskHandler& operator=(ITaskHandler const&) = delete;

    virtual void setTask(ITask* task) = 0;

    std::uint32_t getId() const { return Id; }
    std::uint32_t getTaskType() const { return TaskType; }
    bool isQuitRequested() const { return QuitRequested.load(std::memory_order_acquire); }

    static std::uint32_t UsedID;
    static vnf::SpinLock UsedIDMutex;

protected:
    void init();
    void unInit();

    std::uint32_t Id = 0;
    std::uint32_t TaskType;
    std::atomic<bool> QuitRequested{false};
};

} // namespace lumora::task
