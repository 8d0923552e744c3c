#include "support/GLTestContext.h"

#include "vnf/app/Globals.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

namespace vntest {

namespace {

// Mesa's driver keeps some blocks for the life of the process, reachable only from its own
// globals. Terminating the last display unloads the driver, and with its globals unmapped the
// leak checker would report those blocks. Keeping the loaded drivers resident keeps them
// reachable (and spares each test loading the driver again).
void KeepGraphicsDriversLoaded()
{
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            const char* name = info->dlpi_name;
            const std::size_t n = name != nullptr ? std::strlen(name) : 0;
            if ((n > 7 && std::strcmp(name + n - 7, "_dri.so") == 0) || std::strstr(name, "libgallium") != nullptr)
                static_cast<std::vector<std::string>*>(out)->push_back(name);
            return 0;
        },
        &drivers);
    // Outside the iteration, which holds the loader's lock.
    for (const std::string& path : drivers)
        dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

class ContextApp : public vnf::App {
public:
    bool OnEvent(vnf::CoreEvent const&) override { return false; }
    bool Init(vnf::CreationSettings& settings) override
    {
        settings.contextFlags = 2;
        settings.colorBits = 32;
        settings.depthBits = 16;
        settings.stencil = 1;
        return vnf::App::Init(settings);
    }
};

} // namespace

GLTestContext::GLTestContext()
{
    vnf::init();
    mApp = new ContextApp;
    mReady = mApp->MyInit();
    if (mReady)
        KeepGraphicsDriversLoaded();
    lumora::SCreationParameters parameters;
    parameters.driverType = 1;
    parameters.windowWidth = 1024;
    parameters.windowHeight = 600;
    mDevice = new lumora::IDevice(parameters);
    mGraphics = std::make_unique<lumora::task::CCpuGraphicsTaskHandler>();
}

GLTestContext::~GLTestContext()
{
    // Tasks still queued hold resources; they run while the context is still there.
    if (mReady)
        mGraphics->run(false);
    mGraphics.reset();
    mDevice.reset();
    delete mApp;
    vnf::DestroyGlobals();
}

} // namespace vntest
