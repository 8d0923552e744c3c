/*
 * Brings the application up and down on the platform: it derives and checks the sandbox folders
 * from HOME, picks an EGL configuration, and creates the window, surface and OpenGL ES context.
 * Impl::Init runs these steps in that order and Impl::Deinit releases the results, also after an
 * Init that stopped half-way. PlatformInfo carries the EGL handles between the two and to the App
 * methods near the end, which lend shared contexts to other threads under poolLock.
 */
#include "AppImpl.h"

#include "vnf/app/Context.h"
#include "vnf/app/Globals.h"
#include "vnf/console/Console.h"
#include "vnf/thread/Thread.h"

#include "platform/Services.h"


#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace vnf {

// Both stay empty until Impl::Init has a graphics context; a failed start leaves them untouched.
char m_appPath[1024];
char m_savePath[1024];

namespace {

// The window has this size whatever the settings ask for; Impl::Init writes it back into the
// settings.
constexpr int kWindowWidth = 1024;
constexpr int kWindowHeight = 600;
constexpr char kWindowGroup[] = "screenGroupVexmoor3";
constexpr char kWindowTitle[] = "Vexmoor";

// A failed query reads as 0, so the configuration then fails the surface and renderable bit tests
// in SelectEGLConfig.
EGLint Attrib(EGLDisplay display, EGLConfig config, EGLint name)
{
    EGLint v = 0;
    if (!eglGetConfigAttrib(display, config, name, &v))
        return 0;
    return v;
}

// For failures before a surface or context exists. The display stays recorded, so a later Deinit
// terminates it once more, which EGL permits.
void FailDisplay(PlatformInfo& info, EGLDisplay display)
{
    info.display = display;
    info.surface = EGL_NO_SURFACE;
    info.context = EGL_NO_CONTEXT;
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglTerminate(display);
    eglReleaseThread();
}

} // namespace

// Level 0 asks for no multisampling, 1 for 2 samples, and any other value for 4.
EGLint RequestedSamples(int antiAlias)
{
    return antiAlias == 0 ? 0 : antiAlias == 1 ? 2 : 4;
}

// Returns an index into configs, or -1 when none qualifies or the list is empty. The first
// configuration with exactly the wanted colour bits wins at once; failing that, the smallest
// larger sum wins, and the earlier entry on a tie. For colorBits 24 and sums 32, 16, 24 the loop
// first remembers index 0, passes over 16 and returns index 2; without the last entry it returns
// 0. A shallower configuration is not accepted.
int SelectEGLConfig(CreationSettings const& settings, int version, EGLint surfaceBit,
                    std::vector<EGLConfigAttribs> const& configs)
{
    EGLint const minSamples = RequestedSamples(settings.antiAlias);
    int best = -1;
    int bestSum = 0;
    for (std::size_t i = 0; i < configs.size(); ++i) {
        EGLConfigAttribs const& c = configs[i];
        if (!(c.surfaceType & surfaceBit))
            continue;
        if (version == 2 && !(c.renderableType & EGL_OPENGL_ES2_BIT))
            continue;
        if (version == 1 && !(c.renderableType & EGL_OPENGL_ES_BIT))
            continue;
        if (c.depth < settings.depthBits)
            continue;
        // Any non-zero number of stencil bits will do.
        if (settings.stencil && c.stencil == 0)
            continue;
        if (c.samples < minSamples)
            continue;
        // EGL treats requested colour sizes as minimums and lists deeper configurations first, so
        // its first answer to a 5-6-5 request may well be 8-8-8. Comparing the sum, alpha
        // included, finds the exact depth.
        int sum = c.red + c.green + c.blue + c.alpha;
        if (sum == settings.colorBits)
            return static_cast<int>(i);
        // Some drivers offer no configuration of the exact colour depth: remember the
        // closest deeper one in case none matches exactly.
        if (sum > settings.colorBits && (best < 0 || sum < bestSum)) {
            best = static_cast<int>(i);
            bestSum = sum;
        }
    }
    return best;
}

// Returns null when EGL offers nothing or SelectEGLConfig rejects all of it. The attributes are
// read into plain structures first, so the selection itself makes no EGL calls.
EGLConfig ChooseEGLConfig(CreationSettings const& settings, EGLDisplay display,
                          EGLint const* attributes, int version)
{
    EGLint n = 0;
    // With a null array EGL only reports how many configurations match; the second call fetches
    // them.
    if (!eglChooseConfig(display, attributes, nullptr, 0, &n) || n <= 0) {
        Console::Println("Error in eglGetConfigs");
        return nullptr;
    }
    std::vector<EGLConfig> configs(static_cast<std::size_t>(n));
    if (!eglChooseConfig(display, attributes, configs.data(), n, &n) || n <= 0) {
        Console::Println("Error in eglGetConfigs");
        return nullptr;
    }
    // The second call may deliver fewer than were counted; the unused tail must go before the loop
    // queries it.
    configs.resize(static_cast<std::size_t>(n));
    std::vector<EGLConfigAttribs> attribs;
    attribs.reserve(configs.size());
    for (EGLConfig c : configs) {
        EGLConfigAttribs a;
        a.surfaceType = Attrib(display, c, EGL_SURFACE_TYPE);
        a.renderableType = Attrib(display, c, EGL_RENDERABLE_TYPE);
        a.red = Attrib(display, c, EGL_RED_SIZE);
        a.green = Attrib(display, c, EGL_GREEN_SIZE);
        a.blue = Attrib(display, c, EGL_BLUE_SIZE);
        a.alpha = Attrib(display, c, EGL_ALPHA_SIZE);
        a.depth = Attrib(display, c, EGL_DEPTH_SIZE);
        a.stencil = Attrib(display, c, EGL_STENCIL_SIZE);
        a.samples = Attrib(display, c, EGL_SAMPLES);
        attribs.push_back(a);
    }
    int i = SelectEGLConfig(settings, version, plat::GetSurfaceTypeBit(), attribs);
    // attribs was filled in the order of configs, so the index fits both.
    return i < 0 ? nullptr : configs[static_cast<std::size_t>(i)];
}

// Only 16-bit buffers need the alpha size: 1 gives RGBA5551, 4 gives RGBA4444 and anything else,
// such as 0, RGB565. Buffer sizes other than 16, 24 and 32 fall to kFormatByte, and so does a
// failed size query, which arrives as 0.
int ChooseScreenFormat(EGLint bufferSize, EGLint alphaSize)
{
    switch (bufferSize) {
    case 24: return plat::kFormatRGB888;
    case 32: return plat::kFormatRGBA8888;
    case 16:
        switch (alphaSize) {
        case 1: return plat::kFormatRGBA5551;
        case 4: return plat::kFormatRGBA4444;
        default: return plat::kFormatRGB565;
        }
    default: return plat::kFormatByte;
    }
}

int ChooseScreenFormat(EGLDisplay display, EGLConfig config)
{
    return ChooseScreenFormat(Attrib(display, config, EGL_BUFFER_SIZE),
                              Attrib(display, config, EGL_ALPHA_SIZE));
}

// Turns HOME "/srv/box/data" into "/srv/box/app/native/data" and "/srv/box/data/": the length is
// 13, the tail 5, so the first 8 characters are the root. On false both outputs hold empty
// strings, provided their sizes are not 0.
bool SandboxPathsFromHome(char const* home, char* appPath, std::size_t appSize, char* savePath,
                          std::size_t saveSize)
{
    static constexpr char kHomeTail[] = "/data";
    static constexpr char kDataTail[] = "/app/native/data";
    static constexpr char kSaveTail[] = "/data/";
    if (appSize)
        appPath[0] = '\0';
    if (saveSize)
        savePath[0] = '\0';
    if (!home)
        return false;
    std::size_t len = std::strlen(home);
    std::size_t tail = sizeof(kHomeTail) - 1;
    // The root is HOME less its trailing "/data"; anything else would put the folders
    // outside the sandbox.
    if (len <= tail || std::strcmp(home + len - tail, kHomeTail) != 0)
        return false;
    std::size_t root = len - tail;
    // sizeof counts the terminator, which the copies below rely on to end both strings. With
    // 1024-byte buffers the data path sets the limit: 17 bytes of tail leave 1007 for the root.
    if (root + sizeof(kDataTail) > appSize || root + sizeof(kSaveTail) > saveSize)
        return false;
    std::memcpy(appPath, home, root);
    std::memcpy(appPath + root, kDataTail, sizeof(kDataTail));
    std::memcpy(savePath, home, root);
    std::memcpy(savePath + root, kSaveTail, sizeof(kSaveTail));
    return true;
}

// Returns the first problem found, or an empty string when the folders can be used. The paths must
// not be null, so it runs only after SandboxPathsFromHome has succeeded.
std::string SandboxProblem(char const* home, char const* appPath, char const* savePath)
{
    auto quoted = [](char const* path) { return std::string("\"") + path + "\""; };
    struct stat st{};
    if (stat(home, &st) != 0)
        return "HOME " + quoted(home) + " does not exist";
    if (!S_ISDIR(st.st_mode))
        return "HOME " + quoted(home) + " is not a folder";
    if (stat(appPath, &st) != 0 || !S_ISDIR(st.st_mode))
        return "the data folder " + quoted(appPath) + " is missing";
    // On a folder X_OK means permission to reach the entries inside, which opening a file there
    // needs in addition to reading or writing.
    if (access(appPath, R_OK | X_OK) != 0)
        return "the data folder " + quoted(appPath) + " is not readable";
    if (stat(savePath, &st) != 0 || !S_ISDIR(st.st_mode))
        return "the save folder " + quoted(savePath) + " is missing";
    if (access(savePath, W_OK | X_OK) != 0)
        return "the save folder " + quoted(savePath) + " is not writable";
    return {};
}

bool App::Impl::Init(CreationSettings& settings)
{
    // The folders come first so that a bad HOME fails before anything is created.
    char appPath[sizeof(m_appPath)];
    // Local copies of the same size as the globals, so the whole-array memcpy further down stays
    // within both.
    char savePath[sizeof(m_savePath)];
    char const* home = std::getenv("HOME");
    if (!SandboxPathsFromHome(home, appPath, sizeof(appPath), savePath, sizeof(savePath))) {
        std::fprintf(stderr,
                     "HOME must name the sandbox's data folder, <root>/data with a root of at "
                     "most %zu characters, not \"%s\"\n",
                     sizeof(m_appPath) - 17, home ? home : "");
        return false;
    }
    // A sandbox that cannot be used stops start-up with one line rather than a run that
    // silently loses its data or saves.
    std::string const problem = SandboxProblem(home, appPath, savePath);
    if (!problem.empty()) {
        std::fprintf(stderr,
                     "vexmoor: cannot start: %s (HOME must be <root>/data of a sandbox that also "
                     "has <root>/app/native/data; scripts/run.sh lays one out)\n",
                     problem.c_str());
        return false;
    }

    plat::Initialize();
    // Tells Deinit that Initialize needs its Shutdown. From here on a failed return leaves the
    // clean-up to Deinit, which the App destructor calls.
    mServices = true;
    plat::CreateContext(&mScreenContext);

    PlatformInfo& info = mApp->platformInfo;
    bool made = false;
    // Bit 2 allows version 2 and bit 1 allows version 1. With both set, version 1 is tried only
    // after version 2 failed; with neither, start-up fails.
    if (settings.contextFlags & 2)
        made = CreateGLESContext(settings, info, 2);
    if (!made && (settings.contextFlags & 1))
        made = CreateGLESContext(settings, info, 1);
    if (!made)
        return false;
    plat::KeepGraphicsDriversLoaded();
    if (plat::HasWindowSystem())
        std::fprintf(stderr, "vexmoor: drawing into a %d x %d X11 window on display %s\n",
                     kWindowWidth, kWindowHeight, plat::WindowSystemName().c_str());
    else
        std::fprintf(stderr, "vexmoor: running headless into a %d x %d EGL pbuffer (%s)\n",
                     kWindowWidth, kWindowHeight, plat::HeadlessReason().c_str());

    std::memcpy(m_appPath, appPath, sizeof(m_appPath));
    std::memcpy(m_savePath, savePath, sizeof(m_savePath));
    mApp->fs.SetHomeDir(m_appPath);
    mApp->fs.SetTempDir(m_appPath);
    mApp->fs.SetDataDir(m_appPath);

    plat::CreateEvent(&mScreenEvent);
    plat::RequestEvents(plat::kDomainScreen);
    plat::RequestEvents(plat::kDomainVirtualKeyboard);
    plat::RequestEvents(plat::kDomainOrientation);
    plat::RequestEvents(plat::kDomainNavigator);

    settings.width = kWindowWidth;
    settings.height = kWindowHeight;
    mApp->appSettings.width = kWindowWidth;
    mApp->appSettings.height = kWindowHeight;
    mApp->appSettings.scale = 1.0f;
    // 15 sets bits 1, 2, 4 and 8, which include the orientations 2, 4 and 8 that the coordinate
    // conversions handle. App::Init reads the result through the same reference.
    if (settings.supportedOrientations == 0)
        settings.supportedOrientations = 15;
    return true;
}

// On success info and mWindow hold the new objects. On failure what was made is destroyed and the
// display terminated, so Init can call again with another version, which initializes EGL afresh.
bool App::Impl::CreateGLESContext(CreationSettings const& settings, PlatformInfo& info,
                                  int version)
{
    EGLDisplay display = plat::GetEGLDisplay();
    if (display == EGL_NO_DISPLAY) {
        info.display = EGL_NO_DISPLAY;
        info.surface = EGL_NO_SURFACE;
        info.context = EGL_NO_CONTEXT;
        eglReleaseThread();
        return false;
    }
    if (plat::InitializeEGL(display) != EGL_TRUE) {
        FailDisplay(info, display);
        return false;
    }
    // Above 16 colour bits the request is for 8 bits per channel, otherwise 5-6-5. Alpha is
    // requested only above 24: 24 gives 8-8-8-0 and 32 gives 8-8-8-8. These are minimums;
    // SelectEGLConfig settles the exact depth.
    bool const deep = settings.colorBits > 16;
    EGLint const configAttribs[] = {
        EGL_SURFACE_TYPE, plat::GetSurfaceTypeBit(),
        EGL_RENDERABLE_TYPE, version == 1 ? EGL_OPENGL_ES_BIT : EGL_OPENGL_ES2_BIT,
        EGL_DEPTH_SIZE, settings.depthBits,
        EGL_RED_SIZE, deep ? 8 : 5,
        EGL_GREEN_SIZE, deep ? 8 : 6,
        EGL_BLUE_SIZE, deep ? 8 : 5,
        EGL_ALPHA_SIZE, settings.colorBits <= 24 ? 0 : 8,
        EGL_SAMPLES, RequestedSamples(settings.antiAlias),
        EGL_NONE,
    };
    // Points at a local array, so it must be null again before this function returns; the same
    // holds for contextAttributes.
    info.configAttributes = configAttribs;
    EGLConfig config = ChooseEGLConfig(settings, display, configAttribs, version);
    if (!config) {
        info.configAttributes = nullptr;
        FailDisplay(info, display);
        return false;
    }
    EGLint const contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, version, EGL_NONE};
    info.contextAttributes = contextAttribs;
    eglBindAPI(EGL_OPENGL_ES_API);
    // A failed context does not return here. The window and surface are still made, and the one
    // test after eglMakeCurrent sends all failures through the same clean-up.
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);

    plat::ScreenWindow* window = nullptr;
    plat::CreateWindow(&window, mScreenContext);
    plat::CreateWindowGroup(window, kWindowGroup);
    // The window system shows the game's name, not the group's.
    plat::SetWindowTitle(window, kWindowTitle);
    // Taken from the configuration found, not from the settings: a 16-bit request that ended with
    // a 32-bit configuration needs a 32-bit window format.
    int const format = ChooseScreenFormat(display, config);
    int const usage = version == 2 ? 0x228 : 0x218;
    int const size[2] = {kWindowWidth, kWindowHeight};
    int const position[2] = {0, 0};
    int const transparency = 4;
    int const swapInterval = settings.vsync;
    int const sensitivity = 1;
    plat::SetWindowProperty(window, plat::kPropertyFormat, &format, 1);
    plat::SetWindowProperty(window, plat::kPropertyUsage, &usage, 1);
    plat::SetWindowProperty(window, plat::kPropertySize, size, 2);
    plat::SetWindowProperty(window, plat::kPropertyPosition, position, 2);
    plat::SetWindowProperty(window, plat::kPropertyTransparency, &transparency, 1);
    plat::SetWindowProperty(window, plat::kPropertySwapInterval, &swapInterval, 1);
    plat::SetWindowProperty(window, plat::kPropertySensitivity, &sensitivity, 1);
    plat::CreateWindowBuffers(window, settings.singleBuffer ? 1 : 2);
    info.window = window;
    info.reserved2 = 0;

    EGLSurface surface = plat::CreateEGLSurface(display, config, window);
    EGLBoolean current = EGL_FALSE;
    // current keeps EGL_FALSE when either object is missing, so nothing incomplete is bound.
    if (surface != EGL_NO_SURFACE && context != EGL_NO_CONTEXT)
        current = eglMakeCurrent(display, surface, surface, context);
    info.configAttributes = nullptr;
    info.contextAttributes = nullptr;
    if (current == EGL_TRUE) {
        info.display = display;
        info.config = config;
        info.surface = surface;
        info.context = context;
        // Deinit destroys the window through mWindow alone; info.window is a second reference that
        // is merely reset.
        mWindow = window;
        // The interval applies to the surface bound to the current context, so this has to follow
        // eglMakeCurrent.
        eglSwapInterval(display, settings.vsync);
        return true;
    }

    info.display = display;
    info.surface = EGL_NO_SURFACE;
    info.context = EGL_NO_CONTEXT;
    info.window = nullptr;
    // EGL postpones destroying a surface or context that is still current, so both are unbound
    // first. The surface goes before the window it draws into.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface != EGL_NO_SURFACE)
        eglDestroySurface(display, surface);
    plat::DestroyWindow(window);
    if (context != EGL_NO_CONTEXT)
        eglDestroyContext(display, context);
    eglTerminate(display);
    eglReleaseThread();
    return false;
}

// Handles are tested before release and reset afterwards, so this copes with a partial Init, and a
// second call finds none left to release.
void App::Impl::Deinit()
{
    plat::StopEvents(plat::kDomainScreen);
    PlatformInfo& info = mApp->platformInfo;
    if (info.display != EGL_NO_DISPLAY) {
        eglMakeCurrent(info.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (info.surface != EGL_NO_SURFACE) {
            eglDestroySurface(info.display, info.surface);
            // Nesting this under the surface test loses no context, because CreateGLESContext
            // records both or neither.
            if (info.context != EGL_NO_CONTEXT)
                eglDestroyContext(info.display, info.context);
        }
        eglTerminate(info.display);
        eglReleaseThread();
    }
    if (mScreenEvent) {
        plat::DestroyEvent(mScreenEvent);
        mScreenEvent = nullptr;
    }
    if (mWindow) {
        plat::DestroyWindow(mWindow);
        mWindow = nullptr;
    }
    // HasContext and ReserveContext read these fields on the main thread, so stale handles must
    // not remain.
    info.display = EGL_NO_DISPLAY;
    info.surface = EGL_NO_SURFACE;
    info.context = EGL_NO_CONTEXT;
    info.config = nullptr;
    info.window = nullptr;
    if (mScreenContext) {
        plat::DestroyContext(mScreenContext);
        mScreenContext = nullptr;
    }
    // Last, since the calls above still use the platform services that Init started first.
    if (mServices) {
        plat::Shutdown();
        mServices = false;
    }
}

// The main thread is judged by the recorded context, even if it is not bound at the moment; other
// threads are judged by what EGL has current for them.
bool App::HasContext()
{
    LockGuard<SpinLock> guard(poolLock);
    if (Thread::sIsMain())
        return platformInfo.context != EGL_NO_CONTEXT;
    return eglGetCurrentContext() != EGL_NO_CONTEXT;
}

// Binds the next free shared context to the calling thread. Slots below reservedContexts are lent
// out and the free ones follow, so the counter is also the index of the next candidate. False when
// the thread already has a context, the limit is reached, the slot is empty or EGL refuses.
bool App::ReserveContext()
{
    LockGuard<SpinLock> guard(poolLock);
    bool has = Thread::sIsMain() ? platformInfo.context != EGL_NO_CONTEXT
                                 : eglGetCurrentContext() != EGL_NO_CONTEXT;
    int limit = creationSettings.sharedContexts;
    if (limit > PlatformInfo::kSharedContextCapacity)
        limit = PlatformInfo::kSharedContextCapacity;
    if (has || reservedContexts >= limit)
        return false;
    EGLContext c = platformInfo.sharedContexts[reservedContexts];
    if (c == EGL_NO_CONTEXT ||
        !eglMakeCurrent(platformInfo.display, platformInfo.surface, platformInfo.surface, c))
        return false;
    // Counted only after the binding worked, so a refusal leaves the slot free.
    ++reservedContexts;
    return true;
}

bool App::ReleaseContext()
{
    LockGuard<SpinLock> guard(poolLock);
    EGLContext c = Thread::sIsMain() ? platformInfo.context : eglGetCurrentContext();
    // The main context does not belong to the pool and cannot be given back here.
    if (c == EGL_NO_CONTEXT || c == platformInfo.context)
        return false;
    if (!eglMakeCurrent(platformInfo.display, platformInfo.surface, platformInfo.surface,
                        EGL_NO_CONTEXT))
        return false;
    // Swaps the returned context with the last lent one to keep the lent slots together. With A,
    // B, C all lent, returning A lowers the count to 2 and leaves C, B, A, so A is the next to be
    // lent.
    for (int i = 0; i < reservedContexts; ++i) {
        if (platformInfo.sharedContexts[i] == c) {
            --reservedContexts;
            platformInfo.sharedContexts[i] = platformInfo.sharedContexts[reservedContexts];
            platformInfo.sharedContexts[reservedContexts] = c;
            break;
        }
    }
    return true;
}

void App::SetAsMainThread()
{
    // A context can be current in only one thread, so the thread that had this one must have
    // released it before.
    eglMakeCurrent(platformInfo.display, platformInfo.surface, platformInfo.surface,
                   platformInfo.context);
    if (Globals* g = GetGlobals())
        g->threadMgr.SetMainThread(pthread_self());
}

// out needs room for 16 bytes, the most that language can hold with its terminator. On failure it
// receives "en" and the platform's non-zero code is returned, so out is usable in both cases.
int GetDeviceLanguage(char* out)
{
    char language[16];
    char country[16];
    // The services are started just for this query, so it does not depend on Impl::Init having
    // run.
    plat::Initialize();
    int r = plat::GetLocale(language, sizeof(language), country, sizeof(country));
    plat::Shutdown();
    if (r != 0) {
        std::memcpy(out, "en", 3);
        return r;
    }
    std::memcpy(out, language, std::strlen(language) + 1);
    return 0;
}

} // namespace vnf
