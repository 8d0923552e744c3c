#pragma once
// A CPU worker: a framework thread that runs its handler's blocking steps on the CPU queue
// until told to quit. It gives itself a scratch heap of the size it was made with and borrows
// a rendering context when one is free.
#include "vnf/thread/Thread.h"

#include <memory>

namespace lumora::task {

class CCpuTaskHandler;

class CCpuTaskHandlerThread : public vnf::Thread {
public:
    static constexpr unsigned StackSize = 16384;

    CCpuTaskHandlerThread(std::shared_ptr<CCpuTaskHandler> handler, int scratchHeapSize);

    void Run() override;

    CCpuTaskHandler* getHandler() const { return Handler.get(); }

private:
    std::shared_ptr<CCpuTaskHandler> Handler;
    int ScratchHeapSize;
};

} // namespace lumora::task
