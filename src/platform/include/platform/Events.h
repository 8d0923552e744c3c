#pragma once
// Stand-in for the tablet's platform event loop: one process-wide queue of screen, navigator,
// virtual-keyboard and orientation events. Tests feed it with PushEvent; the X11 window feeds
// it when there is one (the left mouse button as touch 0: press, move while held, release;
// keys as keyboard screen events). Closing the window requests a quit (Services.h).
#include "platform/Services.h"

namespace plat {

// Screen event types and the properties the framework reads.
enum ScreenEventType {
    kScreenEventKeyboard = 7,
    kScreenEventMtouchTouch = 100,
    kScreenEventMtouchMove = 101,
    kScreenEventMtouchRelease = 102,
};

enum ScreenEventProperty {
    kEventPropertyKeyFlags = 25,
    kEventPropertyKeySym = 28,
    kEventPropertyPosition = 41,
    kEventPropertyType = 47,
    kEventPropertyTouchId = 73,
};

enum KeyFlags {
    kKeyDown = 0x1,
    kKeyRepeat = 0x2,
    kKeySymValid = 0x40,
};

// Key symbols of the desktop keyboard's keys that stand in for the tablet's hardware keys (the
// window's symbols are X11 key symbols).
enum DesktopKeySym {
    kKeySymPause = 0xFF13,
    kKeySymEscape = 0xFF1B,
};

// Navigator event codes and window states.
enum NavigatorCode {
    kNavigatorExit = 2,
    kNavigatorWindowState = 3,
    kNavigatorSwipeDown = 4,
};

enum WindowState {
    kWindowFullscreen = 0,
    kWindowThumbnail = 1,
    kWindowInvisible = 2,
};

// Virtual-keyboard and orientation codes; `value` carries the keyboard height or the angle.
enum VirtualKeyboardCode {
    kVirtualKeyboardVisible = 1,
    kVirtualKeyboardHidden = 2,
};

enum OrientationCode {
    kOrientationInfo = 1,
};

struct Event {
    int domain = 0; // EventDomain
    int code = 0;   // navigator, virtual-keyboard or orientation code
    // Screen events.
    int screenType = 0;
    int keyFlags = 0;
    int keySym = 0;
    int touchId = 0;
    int position[2] = {0, 0};
    // Navigator window state; virtual-keyboard height or orientation angle.
    int windowState = 0;
    int value = 0;
};

Event ScreenKeyEvent(int keySym, bool down);
Event ScreenTouchEvent(int screenType, int touchId, int x, int y);
Event NavigatorWindowStateEvent(int state);
Event NavigatorEvent(int code);
Event VirtualKeyboardEvent(int code, int height);
Event OrientationEvent(int angle);

// Appends an event; any thread.
void PushEvent(Event const& event);
// Takes the oldest event into `out`. Pending window-system input is queued first. A
// `timeoutMs` of 0 never waits; a positive one waits at most that long. False when none came.
bool GetEvent(Event* out, int timeoutMs);
// Drops every queued event.
void ClearEvents();
int PendingEventCount();

// Reads a screen event property into `values` (up to `count`). 0 on success, -1 for a property
// the event does not carry.
int GetScreenEventProperty(Event const& event, int property, int* values, int count);

} // namespace plat
