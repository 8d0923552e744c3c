#pragma once
// The application that the program-sequence tests hand to main through NewApp.
#include "vnf/app/App.h"

#include <functional>
#include <string>
#include <vector>

namespace vntest {

struct MainScript {
    // Called with the settings before the framework's Init runs.
    std::function<void(vnf::CreationSettings&)> configure;
    // Called once per frame after the framework's Update; returns false to stop.
    std::function<bool(vnf::App&, int frame)> frame;
    bool returnNull = false;
    std::vector<std::string> log;
};

// The script the next NewApp call uses.
MainScript& CurrentScript();

} // namespace vntest
