#pragma once
// Tasks that own their work (an IRunnable). A CPU task may be taken only by live CPU handlers;
// none is started in this program, so its mask is 0 and push runs it at once. A graphics task
// always waits in the graphics queue for the graphics handler, which runs on the main thread
// (the one with the rendering context).
#include "lumora/task/IRunnable.h"
#include "lumora/task/ITask.h"

#include <atomic>
#include <cstdint>

namespace lumora::task {

class CCpuTaskHandler;
class CCpuGraphicsTaskHandler;

class CCpuTask : public ITask {
public:
    // The mask is the requested one limited to the live CPU handlers.
    template <class F>
    CCpuTask(F const& function, bool autoDelete, std::uint32_t handlersMask = ~0u)
        : ITask(handlersMask & cpuHandlersMask(), autoDelete), Runnable(new SFunction<F>(function))
    {
    }
    ~CCpuTask() override;

    void push() override;
    void run() override;
    virtual void cancel() { Canceled.store(true, std::memory_order_relaxed); }
    virtual bool testCancel() const { return Canceled.load(std::memory_order_relaxed); }

    IRunnable* getRunnable() const { return Runnable; }

    static std::uint32_t TaskType;

protected:
    struct GraphicsMask {};
    template <class F>
    CCpuTask(F const& function, bool autoDelete, GraphicsMask)
        : ITask(graphicsHandlersMask(), autoDelete), Runnable(new SFunction<F>(function))
    {
    }

private:
    static std::uint32_t cpuHandlersMask();
    static std::uint32_t graphicsHandlersMask();

    IRunnable* Runnable;
    std::atomic<bool> Canceled{false};
};

class CCpuGraphicsTask : public CCpuTask {
public:
    // Made for the graphics handlers alive now.
    template <class F>
    CCpuGraphicsTask(F const& function, bool autoDelete) : CCpuTask(function, autoDelete, GraphicsMask{})
    {
    }

    void push() override;
    // On the thread that runs the graphics queue, waiting runs the queue (in order) until this
    // task has run, since nobody else would.
    bool wait(unsigned int timeoutMs = 0) override;

    static std::uint32_t TaskType;
};

} // namespace lumora::task
