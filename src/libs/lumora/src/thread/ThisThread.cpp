#include "lumora/thread/ThisThread.h"

#include "lumora/core/CProcessBufferHeap.h"
#include "vnf/app/App.h"

namespace lumora::thread::this_thread {

thread_local core::CProcessBufferHeap* Pbh = nullptr;
thread_local void* CreationState = nullptr;
thread_local std::uint16_t ExistingRenderer = 0xFFFF;

namespace {
// A thread that set up engine state but never ran its exit handler (one the framework did not
// start) still gives its heap back when it ends.
struct HeapReaper {
    ~HeapReaper() { uninit(); }
};
thread_local HeapReaper Reaper;
} // namespace

void init(void*)
{
    (void)&Reaper; // constructs this thread's reaper
    if (!Pbh)
        Pbh = new core::CProcessBufferHeap(0);
}

void uninit(void*)
{
    delete Pbh;
    Pbh = nullptr;
}

bool reserveContext()
{
    vnf::App* app = vnf::App::GetInstance();
    return app && app->ReserveContext();
}

void releaseContext()
{
    if (vnf::App* app = vnf::App::GetInstance())
        app->ReleaseContext();
}

} // namespace lumora::thread::this_thread
