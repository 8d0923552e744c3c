/*
 * Brings up the framework globals, an application, a device and a graphics task handler in that
 * order, and takes them down in reverse.
 */
#include "support/GLTestContext.h"

#include "vnf/app/Globals.h"

namespace vntest {

namespace {

class ContextApp : public vnf::App {
public:
    bool OnEvent(vnf::CoreEvent const&) override { return false; }
    bool Init(vnf::CreationSettings& settings) override
    {
        // The settings must be filled in before the base Init receives them.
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
    // A failure is only remembered here; the device and the handler are still made, and tests ask
    // Ready().
    mReady = mApp->MyInit();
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
