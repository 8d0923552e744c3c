/*
 * Runs helper programs with time limits and manages a virtual X server and windows on the current
 * display. Spawn starts each child and WaitBounded reaps it, so RunBounded and ScopedXvfb share
 * one way of ending processes. ScopedXvfb learns its display number through a pipe; a test passes
 * that to ScopedDisplay, after which the window helpers, which open the default display, reach the
 * same server.
 */
#include "support/Xvfb.h"

#include "support/Process.h"

#include <X11/Xlib.h>

#include <csignal>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vntest {

namespace {

using Clock = std::chrono::steady_clock;

// Waits for a child at most `timeout`; kills it when it overruns. Its exit status, or -1.
int WaitBounded(pid_t pid, std::chrono::milliseconds timeout)
{
    auto const deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        // With WNOHANG the call returns 0 while the child still runs. The status is polled before
        // the deadline is tested, so even a zero timeout looks once.
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0)
            return -1;
        if (Clock::now() >= deadline) {
            // SIGKILL cannot be caught, so the blocking wait that follows reaps the child and
            // leaves no zombie.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Starts a program with standard streams on /dev/null; other descriptors stay inherited. It
// ends with the test process.
pid_t Spawn(std::vector<std::string> const& args)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 0 is opened for reading and writing because 1 and 2 become duplicates of it; the
    // open must therefore come first.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, 0, 1);
    posix_spawn_file_actions_adddup2(&actions, 0, 2);
    // SIGTERM lets a server remove its display's lock and socket.
    pid_t const pid = SpawnChild(args, SIGTERM, -1, actions, environ);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

} // namespace

std::string FindProgram(char const* name)
{
    char const* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // Empty entries are skipped. For ":/bin", start 0 gives an empty entry, start 1 gives "/bin",
    // and start 6 is past the size of 5 and ends the loop.
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

int RunBounded(std::vector<std::string> const& args, std::chrono::milliseconds timeout)
{
    pid_t pid = Spawn(args);
    return pid < 0 ? -1 : WaitBounded(pid, timeout);
}

ScopedXvfb::ScopedXvfb(std::string const& program, std::string const& screen)
{
    // A loaded machine (or another server taking the same display number at the same moment)
    // may keep a server from answering in time: it is stopped and started again.
    for (int attempt = 0; attempt < 3 && mDisplay.empty(); ++attempt) {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        // The child inherits the pipe's write end, and its number goes on the command line; the
        // server writes its display number and a newline there once it is ready.
        mPid = Spawn({program, "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                      "-nolisten", "tcp"});
        // Without this close the parent would keep the pipe open itself, and a server that exits
        // early would never show as end of file below.
        close(fds[1]);
        if (mPid < 0) {
            close(fds[0]);
            return;
        }
        std::string text;
        auto const deadline = Clock::now() + std::chrono::seconds(30);
        while (text.find('\n') == std::string::npos && Clock::now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            // A timeout or an interrupted poll goes back to the loop condition, so the deadline is
            // tested about every 100 ms.
            if (poll(&p, 1, 100) <= 0)
                continue;
            char buf[32];
            ssize_t n = read(fds[0], buf, sizeof(buf));
            if (n <= 0)
                break;
            text.append(buf, static_cast<std::size_t>(n));
        }
        close(fds[0]);
        if (text.find('\n') != std::string::npos) {
            // The newline proves that the number is complete: "99\n" becomes ":99".
            mDisplay = ":" + text.substr(0, text.find('\n'));
        } else {
            kill(mPid, SIGTERM);
            WaitBounded(mPid, std::chrono::seconds(5));
            // The process has been reaped, so its id may be reused; -1 keeps the destructor from
            // signalling it.
            mPid = -1;
        }
    }
}

ScopedXvfb::~ScopedXvfb()
{
    // The check matters because kill with -1 would signal every process the user may signal.
    if (mPid > 0) {
        kill(mPid, SIGTERM);
        WaitBounded(mPid, std::chrono::seconds(5));
    }
}

namespace {

// The first top-level window titled `title`, or 0.
Window FindTopLevel(Display* dpy, char const* title)
{
    Window root = DefaultRootWindow(dpy);
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    // Lists only direct children of the root, so a window that a window manager has put inside a
    // frame is not found. Both the list and each fetched name must be freed with XFree.
    if (XQueryTree(dpy, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            if (XFetchName(dpy, children[i], &name) && name) {
                if (std::strcmp(name, title) == 0)
                    found = children[i];
                XFree(name);
            }
        }
        if (children)
            XFree(children);
    }
    return found;
}

} // namespace

bool DestroyWindowTitled(char const* title)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    Window w = FindTopLevel(dpy, title);
    if (w)
        XDestroyWindow(dpy, w);
    // Waits until the server has handled the destroy request, so the window is gone on return.
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return w != 0;
}

bool SendCloseRequest(char const* title)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    Window root = DefaultRootWindow(dpy);
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    bool sent = false;
    if (XQueryTree(dpy, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !sent; ++i) {
            char* name = nullptr;
            if (XFetchName(dpy, children[i], &name) && name) {
                if (std::strcmp(name, title) == 0) {
                    XEvent ev{};
                    ev.xclient.type = ClientMessage;
                    ev.xclient.window = children[i];
                    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
                    ev.xclient.format = 32;
                    ev.xclient.data.l[0] =
                        static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
                    ev.xclient.data.l[1] = CurrentTime;
                    // An empty event mask delivers the event to the client that created the
                    // window, whatever events it selected.
                    sent = XSendEvent(dpy, children[i], False, NoEventMask, &ev) != 0;
                }
                XFree(name);
            }
        }
        if (children)
            XFree(children);
    }
    XFlush(dpy);
    XCloseDisplay(dpy);
    return sent;
}

ScopedDisplay::ScopedDisplay(std::string const& value)
{
    if (char const* old = std::getenv("DISPLAY")) {
        mHad = true;
        mOld = old;
    }
    setenv("DISPLAY", value.c_str(), 1);
}

ScopedDisplay::~ScopedDisplay()
{
    if (mHad)
        setenv("DISPLAY", mOld.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

} // namespace vntest
