/*
 * Builds the application object, runs its main loop and converts positions between device and
 * screen coordinates. Window, graphics and folder work goes to the Impl object, which the
 * constructor creates and the destructor deletes; MyInit starts the thread manager first and the
 * Impl after it. Run repeats Update until running is cleared. The constructor also stores the
 * object in mInstance, gAppImpl and the framework's globals, and the free profiler functions at
 * the end reach it through those globals.
 */
#include "vnf/app/App.h"

#include "vnf/app/Globals.h"
#include "vnf/io/FileStream.h"
#include "vnf/thread/Thread.h"

#include "AppImpl.h"
#include "input/ScreenCoord.h"

#include <pthread.h>

namespace vnf {

std::atomic<App*> App::mInstance{nullptr};
ImplAppBase* gAppImpl = nullptr;
std::atomic<bool> gEnableProfilerScopes{false};

namespace {

// A zero divisor gives 0, so a 0 x 0 window or a zero scale yields coordinate 0 instead of
// infinity or NaN.
float SafeDiv(float a, float b)
{
    return b != 0.0f ? a / b : 0.0f;
}

} // namespace

App::App(CreationFlag)
{
    enabled = true;
    impl = new Impl(this);
    gAppImpl = impl;
    if (Globals* g = GetGlobals())
        g->app = this;
    mInstance = this;
    eventMgr.AddEventReceiver(this, 200, {});
}

App::~App()
{
    eventMgr.RemoveEventReceiver(this);
    // Deinit works through impl, so it has to come before the delete. The shared pointers below
    // are cleared only while they still name this object, which leaves a newer App's registration
    // alone.
    App::Deinit();
    if (gAppImpl == impl)
        gAppImpl = nullptr;
    delete impl;
    impl = nullptr;
    if (Globals* g = GetGlobals(); g && g->app == this)
        g->app = nullptr;
    if (mInstance == this)
        mInstance = nullptr;
}

void App::SetCreationSettings(CreationSettings& settings)
{
    creationSettings = settings;
}

void App::SetPlatformInfos(PlatformInfo& info)
{
    platformInfo = info;
}

bool App::MyInit()
{
    // ReserveContext tries slot 0 first and gives up when it holds no context.
    platformInfo.sharedContexts[0] = EGL_NO_CONTEXT;
    if (Globals* g = GetGlobals())
        g->threadMgr.Init();
    if (!Init(creationSettings))
        return false;
    Thread::OnStart();
    return true;
}

bool App::Init(CreationSettings& settings)
{
    appSettings.scale = settings.scale;
    bool ok = static_cast<Impl*>(impl)->Init(settings);
    // Impl::Init turns a mask of 0 into 15, so after a successful start there is a mask to apply
    // here.
    if (ok && settings.supportedOrientations != 0)
        SetSupportedOrientations(settings.supportedOrientations);
    return ok;
}

void App::Deinit()
{
    if (impl)
        static_cast<Impl*>(impl)->Deinit();
    if (Globals* g = GetGlobals())
        g->threadMgr.DeInit();
}

void App::Run()
{
    running = true;
    // The test comes last: Update runs at least once, and clearing running inside it still lets
    // that pass finish.
    do {
        Update();
    } while (running);
}

void App::Destroy()
{
    // The object must come from new, and the caller may not touch it afterwards.
    delete this;
}

void App::Update()
{
    // Repeated in each pass, so the thread that drives the loop is the one recorded as main.
    if (Globals* g = GetGlobals())
        g->threadMgr.SetMainThread(pthread_self());
    inputMgr.UpdateFrame();
    FileStream::DispatchDoneReads();
    GetInstance()->GetEventMgr()->DispatchEvents();
}

bool App::IsExternalDisplaySupport()
{
    return true;
}

bool App::QueryInfo(char const*, char*, unsigned int&)
{
    return false;
}

void App::BeginProfilerEvent(char const*) {}
void App::EndProfilerEvent() {}

void App::EnableProfilerEvents(bool on)
{
    gEnableProfilerScopes = on;
}

bool App::IsProfilerEventsEnabled()
{
    return gEnableProfilerScopes;
}

bool App::SetOrientation(int o)
{
    if (!IsOrientationSupported(o))
        return false;
    orientation = o;
    return true;
}

char const* App::GetDeviceName()
{
    return impl->GetDeviceName();
}

void App::GetWindowSize(int& w, int& h, int)
{
    // The window's real size is known through the application settings; this query has
    // always answered 0 x 0 here and the engine's resize check relies on that.
    w = 0;
    h = 0;
}

void App::GetScreenSize(int& w, int& h, bool raw)
{
    GetWindowSize(w, h, 0);
    // Orientations 4 and 8 are quarter turns, so width and height change places; raw keeps the
    // device's order.
    if (!raw && (orientation == 4 || orientation == 8)) {
        int t = w;
        w = h;
        h = t;
    }
}

Point<short> App::ConvertPosDeviceToScreen(Point<short> p)
{
    int W, H;
    GetWindowSize(W, H, 0);
    float s = appSettings.scale;
    int x = static_cast<int>(ToScreenCoord(s * p.x));
    int y = static_cast<int>(ToScreenCoord(s * p.y));
    // The turn follows the scaling. With scale 1, a 0 x 0 window and orientation 4, device (100,
    // 50) becomes screen (50, -100).
    switch (orientation) {
    case 4: return {static_cast<short>(y), static_cast<short>(W - x)};
    case 8: return {static_cast<short>(H - y), static_cast<short>(x)};
    case 2: return {static_cast<short>(W - x), static_cast<short>(H - y)};
    default: return {static_cast<short>(x), static_cast<short>(y)};
    }
}

Point<short> App::ConvertPosScreenToDevice(Point<short> p)
{
    int W, H;
    GetWindowSize(W, H, 0);
    float s = appSettings.scale;
    int x = ToScreenCoord(SafeDiv(p.x, s));
    int y = ToScreenCoord(SafeDiv(p.y, s));
    int ws = ToScreenCoord(SafeDiv(static_cast<float>(W), s));
    int hs = ToScreenCoord(SafeDiv(static_cast<float>(H), s));
    // Reverses ConvertPosDeviceToScreen, with the window size divided by the scale as well: in the
    // same example (50, -100) goes back to (100, 50).
    switch (orientation) {
    case 4: return {static_cast<short>(ws - y), static_cast<short>(x)};
    case 8: return {static_cast<short>(y), static_cast<short>(hs - x)};
    case 2: return {static_cast<short>(ws - x), static_cast<short>(hs - y)};
    default: return {static_cast<short>(x), static_cast<short>(y)};
    }
}

Point<float> App::ConvertPosScreenToNormalizedDevice(Point<short> p)
{
    int W, H;
    GetWindowSize(W, H, 0);
    float s = appSettings.scale;
    Point<short> d = ConvertPosScreenToDevice(p);
    int ws = ToScreenCoord(SafeDiv(static_cast<float>(W), s));
    int hs = ToScreenCoord(SafeDiv(static_cast<float>(H), s));
    return {SafeDiv(d.x, static_cast<float>(ws)), SafeDiv(d.y, static_cast<float>(hs))};
}

Point<short> App::ConvertPosNormalizedDeviceToScreen(Point<float> p)
{
    int W, H;
    GetWindowSize(W, H, 0);
    return ConvertPosDeviceToScreen({ToScreenCoord(p.x * W), ToScreenCoord(p.y * H)});
}

Point<float> App::ConvertPosScreenToNormalizedScreen(Point<short> p)
{
    int w, h;
    GetScreenSize(w, h, false);
    return {SafeDiv(p.x, static_cast<float>(w)), SafeDiv(p.y, static_cast<float>(h))};
}

Point<short> App::ConvertPosNormalizedScreenToScreen(Point<float> p)
{
    int w, h;
    GetScreenSize(w, h, false);
    return {ToScreenCoord(p.x * w), ToScreenCoord(p.y * h)};
}

void App::Present(int display)
{
    impl->Present(display);
}

void BeginProfilerEvent(char const* name)
{
    Globals* g = GetGlobals();
    if (g && g->app)
        g->app->BeginProfilerEvent(name);
}

void EndProfilerEvent()
{
    Globals* g = GetGlobals();
    if (g && g->app)
        g->app->EndProfilerEvent();
}

} // namespace vnf
