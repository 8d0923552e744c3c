// Until the game's application class exists the program is the framework driven by this
// minimal application: it opens the window and clears every frame until asked to quit.
#include "vnf/app/App.h"

#include "platform/Screen.h"
#include "platform/Services.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <cstdio>
#include <ctime>

namespace {

int handleTabletEvent(int state);
int TabletKeyBoard(int symbol);

class ClearApp : public vnf::App {
public:
    ClearApp() { GetInputMgr()->SetTabletHooks({&handleTabletEvent, &TabletKeyBoard}); }

    void SetPaused(bool paused) { mPaused = paused; }

    bool OnEvent(vnf::CoreEvent const&) override { return false; }

    bool Init(vnf::CreationSettings& settings) override
    {
        settings.colorBits = 16;
        settings.depthBits = 24;
        settings.stencil = 1;
        settings.antiAlias = 0;
        settings.contextFlags = 3;
        settings.orientation = 1;
        plat::InstallQuitSignals();
        if (!vnf::App::Init(settings))
            return false;
        std::fprintf(stderr, plat::HasWindowSystem()
                                 ? "vexmoor: close the window or press Ctrl-C to stop\n"
                                 : "vexmoor: press Ctrl-C (or send SIGTERM) to stop\n");
        return true;
    }

    void Update() override
    {
        vnf::App::Update();
        if (plat::QuitRequested()) {
            Stop();
            return;
        }
        timespec frame{0, 16 * 1000 * 1000};
        if (mPaused) {
            nanosleep(&frame, nullptr);
            return;
        }
        vnf::PlatformInfo& info = GetPlatformInfos();
        float pulse = static_cast<float>(mFrame++ % 120) / 120.0f;
        glClearColor(0.05f, 0.1f + 0.2f * pulse, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        eglSwapBuffers(info.display, info.surface);
        nanosleep(&frame, nullptr);
    }

private:
    unsigned mFrame = 0;
    bool mPaused = false;
};

// Window states: 0 resumes drawing, 1 pauses it while the window is hidden.
int handleTabletEvent(int state)
{
    auto* app = static_cast<ClearApp*>(vnf::App::GetInstance());
    if (app && (state == 0 || state == 1))
        app->SetPaused(state == 1);
    return 0;
}

// No keyboard buffer yet: key presses are dropped.
int TabletKeyBoard(int)
{
    return 0;
}

} // namespace

vnf::App* NewApp(int, char**)
{
    return new ClearApp();
}
