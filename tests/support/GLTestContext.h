#pragma once
// A real OpenGL ES 2.0 context for tests, made the way the program makes it: a sandbox HOME,
// the framework globals and an application object whose initialisation creates the window
// (a pbuffer without DISPLAY) and the context, current on this thread, which is the main
// thread. A graphics task handler lives as long as the object, so graphics tasks queued by
// other threads run when the test calls RunGraphicsTasks (the device's per-frame run).
#include "support/TempDir.h"

#include "lumora/device/IDevice.h"
#include "lumora/task/CCpuTaskHandler.h"
#include "vnf/app/App.h"

#include <boost/intrusive_ptr.hpp>

#include <memory>

namespace vntest {

class GLTestContext {
public:
    GLTestContext();
    ~GLTestContext();
    GLTestContext(GLTestContext const&) = delete;
    GLTestContext& operator=(GLTestContext const&) = delete;

    bool Ready() const { return mReady; }
    vnf::App* App() const { return mApp; }
    // An engine device with the window's size (1024 x 600).
    lumora::IDevice* Device() const { return mDevice.get(); }
    void RunGraphicsTasks() { mGraphics->run(false); }

private:
    ScopedSandboxHome mHome;
    vnf::App* mApp = nullptr;
    bool mReady = false;
    boost::intrusive_ptr<lumora::IDevice> mDevice;
    std::unique_ptr<lumora::task::CCpuGraphicsTaskHandler> mGraphics;
};

} // namespace vntest

#define VNTEST_REQUIRE_GL(context)                                                                                     \
    if (!(context).Ready())                                                                                            \
    GTEST_SKIP() << "no OpenGL ES 2 context on this machine"
