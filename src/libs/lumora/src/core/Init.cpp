#include "lumora/core/Init.h"

#include "lumora/os/Printer.h"
#include "lumora/thread/ThisThread.h"
#include "vnf/app/Globals.h"
#include "vnf/thread/Thread.h"

#include <atomic>

namespace lumora {

namespace {

std::atomic<int> InitializationCount{0};

// The framework globals whose thread manager holds our handlers.
vnf::Globals* HandlersRegisteredWith = nullptr;

void threadStart(void* data)
{
    thread::this_thread::init(data);
}

void threadExit(void* data)
{
    thread::this_thread::uninit(data);
}

void registerThreadHandlers()
{
    // Every framework thread sets up and tears down its engine state. Registered once per
    // framework: the handler slots are few, and init/exit may cycle (a device recreated).
    // Without the framework there are no framework threads to set up.
    vnf::Globals* globals = vnf::GetGlobals();
    if (!globals || globals == HandlersRegisteredWith)
        return;
    if (vnf::Thread::AddStartExitHandlers(&threadStart, &threadExit, nullptr) < 0) {
        os::Printer::log("No thread handler slot left for the engine's per-thread state", ELL_ERROR);
        return;
    }
    HandlersRegisteredWith = globals;
}

} // namespace

std::vector<InitStep>& getInitializationSteps()
{
    static std::vector<InitStep> steps;
    return steps;
}

int registerInitStep(InitStep step)
{
    std::vector<InitStep>& steps = getInitializationSteps();
    steps.push_back(step);
    return static_cast<int>(steps.size());
}

bool init()
{
    int const before = InitializationCount.load();
    if (before == 0) {
        thread::this_thread::init();
        registerThreadHandlers();
        for (InitStep step : getInitializationSteps())
            step(true);
    }
    InitializationCount.fetch_add(1);
    return before == 0;
}

bool exit()
{
    int const before = InitializationCount.fetch_sub(1);
    if (before == 1) {
        std::vector<InitStep>& steps = getInitializationSteps();
        for (auto it = steps.rbegin(); it != steps.rend(); ++it)
            (*it)(false);
    }
    return before - 1 == 0;
}

} // namespace lumora
