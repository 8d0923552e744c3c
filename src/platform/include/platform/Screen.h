#pragma once
// Stand-in for the tablet's window system. A window is a real X11 window when DISPLAY names a
// reachable server; otherwise it is a record of its properties and EGL draws into a pbuffer of
// the window's size on Mesa's surfaceless platform.
#include <EGL/egl.h>

#include <string>

namespace plat {

struct ScreenContext;
struct ScreenWindow;
struct ScreenEvent;

enum WindowProperty {
    kPropertyFormat = 14,
    kPropertyPosition = 35,
    kPropertySize = 40,
    kPropertySwapInterval = 45,
    kPropertyTransparency = 46,
    kPropertyUsage = 48,
    kPropertySensitivity = 57,
};

enum ScreenFormat {
    kFormatByte = 1,
    kFormatRGBA4444 = 2,
    kFormatRGBA5551 = 4,
    kFormatRGB565 = 6,
    kFormatRGB888 = 7,
    kFormatRGBA8888 = 8,
};

// All return 0 on success and -1 on failure.
int CreateContext(ScreenContext** out);
int DestroyContext(ScreenContext* context);
int CreateWindow(ScreenWindow** out, ScreenContext* context);
int CreateWindowGroup(ScreenWindow* window, char const* name);
// The title a window system shows (the group's name when none is set); set before the buffers.
int SetWindowTitle(ScreenWindow* window, char const* title);
int SetWindowProperty(ScreenWindow* window, int property, int const* values, int count);
// Fills up to count values; -1 when the property was never set.
int GetWindowProperty(ScreenWindow* window, int property, int* values, int count);
int CreateWindowBuffers(ScreenWindow* window, int count);
int GetWindowBufferCount(ScreenWindow* window);
char const* GetWindowGroup(ScreenWindow* window);
int DestroyWindow(ScreenWindow* window);
int CreateEvent(ScreenEvent** out);
int DestroyEvent(ScreenEvent* event);

// Counts of live objects, for tests that check tear-down.
int LiveWindowCount();
int LiveContextCount();

// True when windows are real X11 windows. The first call with a DISPLAY that cannot be opened
// warns on standard error before falling back to headless drawing.
bool HasWindowSystem();
// The X display windows open on, or empty when headless.
std::string WindowSystemName();
// Why drawing is headless ("DISPLAY is not set", or the display that could not be opened);
// empty when there is a window system.
std::string HeadlessReason();
// The EGL display of the platform: X11 when there is a window system, else surfaceless Mesa.
EGLDisplay GetEGLDisplay();
// eglInitialize on the display, keeping the graphics driver it loads for the rest of the process:
// Mesa unloads its driver at the last eglTerminate, and the driver's one-time initialisation then
// leaves an allocation nothing can reach (a leak report at exit) and a reload on the next start.
EGLBoolean InitializeEGL(EGLDisplay display, EGLint* major = nullptr, EGLint* minor = nullptr);
// Marks the graphics driver modules loaded so far resident for the rest of the process.
void KeepGraphicsDriversLoaded();
// The surface kind configurations must support: EGL_WINDOW_BIT or EGL_PBUFFER_BIT.
EGLint GetSurfaceTypeBit();
// The drawable for a window: a window surface on X11, a pbuffer of the window's size otherwise.
EGLSurface CreateEGLSurface(EGLDisplay display, EGLConfig config, ScreenWindow* window);

// Moves pending window-system input into the platform event queue (Events.h); closing the
// window, or its destruction by another client, requests a quit. Returns the number of window-system events handled.
int PumpWindowEvents();
// Closes the connection to the window system, if open, so that a later window may open a new
// one (for tests that start and stop their own X server). Destroy the windows first.
void CloseWindowSystem();

} // namespace plat
