#pragma once
// The platform half of the application object: platform services, the window, the OpenGL ES
// context, the sandbox folders and the event-domain requests.
#include "vnf/app/App.h"

#include "platform/Screen.h"

namespace vnf {

class App::Impl : public ImplAppBase {
public:
    explicit Impl(App* app) : mApp(app) {}

    bool Init(CreationSettings& settings);
    void Deinit();
    bool CreateGLESContext(CreationSettings const& settings, PlatformInfo& info, int version);

    plat::ScreenWindow* Window() const { return mWindow; }

private:
    App* mApp;
    plat::ScreenContext* mScreenContext = nullptr;
    plat::ScreenWindow* mWindow = nullptr;
    plat::ScreenEvent* mScreenEvent = nullptr;
    bool mServices = false;
};

} // namespace vnf
