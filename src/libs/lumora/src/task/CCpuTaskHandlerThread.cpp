#include "lumora/task/CCpuTaskHandlerThread.h"

#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/task/CCpuTaskHandler.h"
#include "lumora/thread/ThisThread.h"

namespace lumora::task {

CCpuTaskHandlerThread::CCpuTaskHandlerThread(std::shared_ptr<CCpuTaskHandler> handler, int scratchHeapSize)
    : vnf::Thread(StackSize), Handler(std::move(handler)), ScratchHeapSize(scratchHeapSize)
{
}

void CCpuTaskHandlerThread::Run()
{
    // The engine's start handler has normally given this thread its (empty) heap already.
    thread::this_thread::init();
    core::setProcessBufferHeapSize(ScratchHeapSize);
    bool const reserved = thread::this_thread::reserveContext();
    while (Handler->run(true)) {
    }
    Handler->Running.store(false);
    if (reserved)
        thread::this_thread::releaseContext();
}

} // namespace lumora::task
