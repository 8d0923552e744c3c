#include "platform/Screen.h"

#include "platform/Events.h"
#include "platform/Services.h"

#include <EGL/eglext.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#ifndef EGL_PLATFORM_X11_KHR
#define EGL_PLATFORM_X11_KHR 0x31D5
#endif
#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

namespace plat {

struct ScreenContext {
    int windows = 0;
};

struct ScreenWindow {
    ScreenContext* context = nullptr;
    std::map<int, std::vector<int>> properties;
    std::string group;
    std::string title;
    int buffers = 0;
    Window xwindow = 0;
};

struct ScreenEvent {
    int type = 0;
};

namespace {

std::atomic<int> gLiveWindows{0};
std::atomic<int> gLiveContexts{0};

// One connection to the X server for the process, opened on first need. A failed attempt is
// not repeated until DISPLAY names another server.
std::mutex gXMutex;
Display* gXDisplay = nullptr;
Atom gDeleteAtom = 0;
std::string gXTried;
bool gXThreadsInit = false;
// Why there is no window system, for the start-up line.
std::string gHeadlessReason = "DISPLAY is not set";
// The X windows of live screen windows; one destroyed by another client is forgotten here.
std::map<Window, ScreenWindow*> gXWindows;

// Xlib's default handler exits the process on any protocol error, e.g. a request on a window
// another client has just destroyed. Report it and carry on; DestroyNotify ends the run.
int OnXError(Display* dpy, XErrorEvent* error)
{
    char text[128] = {};
    XGetErrorText(dpy, error->error_code, text, sizeof(text));
    std::fprintf(stderr, "vexmoor: X error ignored: %s (request %d)\n", text,
                 static_cast<int>(error->request_code));
    return 0;
}

Display* XDisplayOrNull()
{
    std::lock_guard<std::mutex> lock(gXMutex);
    if (gXDisplay)
        return gXDisplay;
    char const* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        gHeadlessReason = "DISPLAY is not set";
        return nullptr;
    }
    if (gXTried == name)
        return nullptr;
    gXTried = name;
    if (!gXThreadsInit) {
        XInitThreads();
        gXThreadsInit = true;
    }
    gXDisplay = XOpenDisplay(name);
    if (gXDisplay) {
        gDeleteAtom = XInternAtom(gXDisplay, "WM_DELETE_WINDOW", False);
        XSetErrorHandler(&OnXError);
    } else {
        gHeadlessReason = "X display \"" + gXTried + "\" could not be opened";
        std::fprintf(stderr, "vexmoor: warning: cannot open X display \"%s\"; rendering headless\n",
                     gXTried.c_str());
    }
    return gXDisplay;
}

void WindowSize(ScreenWindow* w, int& width, int& height)
{
    width = 1024;
    height = 600;
    auto it = w->properties.find(kPropertySize);
    if (it != w->properties.end() && it->second.size() >= 2 && it->second[0] > 0 &&
        it->second[1] > 0) {
        width = it->second[0];
        height = it->second[1];
    }
}

bool EnsureXWindow(ScreenWindow* w)
{
    if (w->xwindow)
        return true;
    Display* dpy = XDisplayOrNull();
    if (!dpy)
        return false;
    int width, height;
    WindowSize(w, width, height);
    int screen = DefaultScreen(dpy);
    XSetWindowAttributes attrs{};
    attrs.event_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                       KeyReleaseMask | StructureNotifyMask | FocusChangeMask;
    attrs.background_pixel = BlackPixel(dpy, screen);
    w->xwindow = XCreateWindow(dpy, RootWindow(dpy, screen), 0, 0, width, height, 0,
                               CopyFromParent, InputOutput, CopyFromParent,
                               CWEventMask | CWBackPixel, &attrs);
    if (!w->xwindow)
        return false;
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    XSetWMNormalHints(dpy, w->xwindow, &hints);
    std::string const& title = !w->title.empty() ? w->title : w->group;
    XStoreName(dpy, w->xwindow, title.empty() ? "vexmoor" : title.c_str());
    XSetWMProtocols(dpy, w->xwindow, &gDeleteAtom, 1);
    XMapWindow(dpy, w->xwindow);
    XFlush(dpy);
    std::lock_guard<std::mutex> lock(gXMutex);
    gXWindows[w->xwindow] = w;
    return true;
}

} // namespace

int CreateContext(ScreenContext** out)
{
    if (!out)
        return -1;
    *out = new ScreenContext();
    ++gLiveContexts;
    return 0;
}

int DestroyContext(ScreenContext* context)
{
    if (!context)
        return -1;
    delete context;
    --gLiveContexts;
    return 0;
}

int CreateWindow(ScreenWindow** out, ScreenContext* context)
{
    if (!out || !context)
        return -1;
    *out = new ScreenWindow();
    (*out)->context = context;
    ++context->windows;
    ++gLiveWindows;
    return 0;
}

int CreateWindowGroup(ScreenWindow* window, char const* name)
{
    if (!window || !name)
        return -1;
    window->group = name;
    return 0;
}

int SetWindowTitle(ScreenWindow* window, char const* title)
{
    if (!window || !title)
        return -1;
    window->title = title;
    return 0;
}

int SetWindowProperty(ScreenWindow* window, int property, int const* values, int count)
{
    if (!window || !values || count <= 0)
        return -1;
    window->properties[property].assign(values, values + count);
    return 0;
}

int GetWindowProperty(ScreenWindow* window, int property, int* values, int count)
{
    if (!window || !values)
        return -1;
    auto it = window->properties.find(property);
    if (it == window->properties.end())
        return -1;
    for (int i = 0; i < count && i < static_cast<int>(it->second.size()); ++i)
        values[i] = it->second[i];
    return 0;
}

int CreateWindowBuffers(ScreenWindow* window, int count)
{
    if (!window || count < 1 || count > 2)
        return -1;
    window->buffers = count;
    if (HasWindowSystem())
        EnsureXWindow(window);
    return 0;
}

int GetWindowBufferCount(ScreenWindow* window)
{
    return window ? window->buffers : 0;
}

char const* GetWindowGroup(ScreenWindow* window)
{
    return window ? window->group.c_str() : "";
}

int DestroyWindow(ScreenWindow* window)
{
    if (!window)
        return -1;
    {
        std::lock_guard<std::mutex> lock(gXMutex);
        if (window->xwindow)
            gXWindows.erase(window->xwindow);
        if (window->xwindow && gXDisplay) {
            XDestroyWindow(gXDisplay, window->xwindow);
            XFlush(gXDisplay);
        }
    }
    if (window->context)
        --window->context->windows;
    delete window;
    --gLiveWindows;
    return 0;
}

int CreateEvent(ScreenEvent** out)
{
    if (!out)
        return -1;
    *out = new ScreenEvent();
    return 0;
}

int DestroyEvent(ScreenEvent* event)
{
    if (!event)
        return -1;
    delete event;
    return 0;
}

int LiveWindowCount()
{
    return gLiveWindows;
}

int LiveContextCount()
{
    return gLiveContexts;
}

bool HasWindowSystem()
{
    return XDisplayOrNull() != nullptr;
}

std::string WindowSystemName()
{
    std::lock_guard<std::mutex> lock(gXMutex);
    return gXDisplay ? DisplayString(gXDisplay) : "";
}

std::string HeadlessReason()
{
    std::lock_guard<std::mutex> lock(gXMutex);
    return gXDisplay ? "" : gHeadlessReason;
}

EGLDisplay GetEGLDisplay()
{
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (Display* dpy = XDisplayOrNull()) {
        if (getPlatformDisplay)
            return getPlatformDisplay(EGL_PLATFORM_X11_KHR, dpy, nullptr);
        return eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(dpy));
    }
    if (!getPlatformDisplay)
        return EGL_NO_DISPLAY;
    return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

namespace {

// Names of the loaded graphics driver modules (Mesa's "<name>_dri.so" megadriver, or its
// gallium library in newer releases).
int CollectDriverModule(dl_phdr_info* info, size_t, void* data)
{
    std::string const name = info->dlpi_name ? info->dlpi_name : "";
    if (name.find("_dri.so") != std::string::npos || name.find("libgallium") != std::string::npos)
        static_cast<std::vector<std::string>*>(data)->push_back(name);
    return 0;
}

} // namespace

void KeepGraphicsDriversLoaded()
{
    std::vector<std::string> modules;
    dl_iterate_phdr(CollectDriverModule, &modules);
    // Outside the iteration, which holds the loader's lock. A reference that is never dropped,
    // on a module already loaded: it only marks the module resident.
    for (std::string const& module : modules)
        dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

EGLBoolean InitializeEGL(EGLDisplay display, EGLint* major, EGLint* minor)
{
    if (eglInitialize(display, major, minor) != EGL_TRUE)
        return EGL_FALSE;
    KeepGraphicsDriversLoaded();
    return EGL_TRUE;
}

EGLint GetSurfaceTypeBit()
{
    return HasWindowSystem() ? EGL_WINDOW_BIT : EGL_PBUFFER_BIT;
}

EGLSurface CreateEGLSurface(EGLDisplay display, EGLConfig config, ScreenWindow* window)
{
    if (!window)
        return EGL_NO_SURFACE;
    if (HasWindowSystem()) {
        if (!EnsureXWindow(window))
            return EGL_NO_SURFACE;
        return eglCreateWindowSurface(display, config,
                                      static_cast<EGLNativeWindowType>(window->xwindow), nullptr);
    }
    int width, height;
    WindowSize(window, width, height);
    EGLint const attrs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    return eglCreatePbufferSurface(display, config, attrs);
}

void CloseWindowSystem()
{
    std::lock_guard<std::mutex> lock(gXMutex);
    if (gXDisplay)
        XCloseDisplay(gXDisplay);
    gXDisplay = nullptr;
    gDeleteAtom = 0;
    gXTried.clear();
    gXWindows.clear();
}

int PumpWindowEvents()
{
    Display* dpy = nullptr;
    Atom deleteAtom = 0;
    {
        std::lock_guard<std::mutex> lock(gXMutex);
        dpy = gXDisplay;
        deleteAtom = gDeleteAtom;
    }
    if (!dpy)
        return 0;
    int handled = 0;
    while (XPending(dpy) > 0) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        ++handled;
        switch (ev.type) {
        case ClientMessage:
            if (static_cast<Atom>(ev.xclient.data.l[0]) == deleteAtom)
                RequestQuit();
            break;
        // Another client destroyed the window: nothing is left to draw into, so quit as if
        // it had been closed. Our own DestroyWindow forgets the window first.
        case DestroyNotify: {
            std::lock_guard<std::mutex> lock(gXMutex);
            auto it = gXWindows.find(ev.xdestroywindow.window);
            if (it != gXWindows.end()) {
                it->second->xwindow = 0;
                gXWindows.erase(it);
                std::fprintf(stderr, "vexmoor: the window was destroyed; stopping\n");
                RequestQuit();
            }
            break;
        }
        // The left button is the one finger of a touch screen: touch 0.
        case ButtonPress:
            if (ev.xbutton.button == Button1)
                PushEvent(ScreenTouchEvent(kScreenEventMtouchTouch, 0, ev.xbutton.x, ev.xbutton.y));
            break;
        case MotionNotify:
            if (ev.xmotion.state & Button1Mask)
                PushEvent(ScreenTouchEvent(kScreenEventMtouchMove, 0, ev.xmotion.x, ev.xmotion.y));
            break;
        case ButtonRelease:
            if (ev.xbutton.button == Button1)
                PushEvent(
                    ScreenTouchEvent(kScreenEventMtouchRelease, 0, ev.xbutton.x, ev.xbutton.y));
            break;
        case KeyPress:
        case KeyRelease: {
            char text[8];
            KeySym sym = NoSymbol;
            XLookupString(&ev.xkey, text, sizeof(text), &sym, nullptr);
            if (sym != NoSymbol)
                PushEvent(ScreenKeyEvent(static_cast<int>(sym), ev.type == KeyPress));
            break;
        }
        default:
            break;
        }
    }
    return handled;
}

} // namespace plat

#if defined(__SANITIZE_ADDRESS__)
// Mesa's software driver loads LLVM, whose thread-locals live in blocks the C library takes from
// malloc. AddressSanitizer's leak checker records each such block; when one starts 16 bytes past
// a page boundary it takes the 16 bytes before it (the allocator's own header) for a size and a
// start, and its tracer faults scanning that range at exit ("Tracer caught signal 11"): one start
// in 256, the same one every run of a program. The blocks stay reachable without that record,
// through the thread's block table, which is heap memory the checker scans. Weak: a program
// that sets its own defaults keeps them.
extern "C" __attribute__((weak)) char const* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
#endif
