#pragma once
// A private virtual X server for tests that need a real window system. Every wait is bounded;
// DISPLAY is changed only inside the test process.
#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vntest {

// The full path of a program on PATH, or empty.
std::string FindProgram(char const* name);

// Runs a program with its output discarded; its exit status, or -1 when it could not run or
// was killed for overrunning `timeout`.
int RunBounded(std::vector<std::string> const& args, std::chrono::milliseconds timeout);

// An Xvfb on a display number it chooses itself (-displayfd), stopped on destruction.
// Display() is empty when it did not start.
class ScopedXvfb {
public:
    // `screen` is Xvfb's "WxHxD" of screen 0.
    explicit ScopedXvfb(std::string const& program, std::string const& screen = "1280x800x24");
    ~ScopedXvfb();
    ScopedXvfb(ScopedXvfb const&) = delete;
    ScopedXvfb& operator=(ScopedXvfb const&) = delete;
    std::string const& Display() const { return mDisplay; }

private:
    pid_t mPid = -1;
    std::string mDisplay;
};

// Sets DISPLAY for this process only, and puts the old value back.
class ScopedDisplay {
public:
    explicit ScopedDisplay(std::string const& value);
    ~ScopedDisplay();

private:
    bool mHad = false;
    std::string mOld;
};

// Asks the top-level window titled `title` on the current DISPLAY to close, as a window
// manager does when its close button is pressed. False when no such window exists.
bool SendCloseRequest(char const* title);

// Destroys the top-level window titled `title` on the current DISPLAY from a connection of its
// own, as another client may. False when no such window exists.
bool DestroyWindowTitled(char const* title);

} // namespace vntest
