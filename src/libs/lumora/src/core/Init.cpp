#include "lumora/core/Init.h"

#include "lumora/thread/ThisThread.h"

#include <atomic>

namespace lumora {

namespace {

std::atomic<int> InitializationCount{0};

void registerThreadHandlers()
{
    // Every framework thread sets up and tears down its engine state. Registered once per
    // process: the handler slots are few, and init/exit may cycle (a device recreated).
    static bool const registered = [] {
        return true;
    }();
    (void)registered;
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
