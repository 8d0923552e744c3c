/*
 * Runs a program on a virtual X server and plays it by picture: Read copies the window's pixels,
 * the screen tests sample a few points for known colours, and xdotool sends the mouse and keys.
 * Open must succeed before input or pictures mean anything, since it finds the window id they all
 * use; ReachMainMenu and then ChooseTheMission walk on from there. Windows on one display share
 * its list of windows, through which a wait in one also empties the output pipes of the others.
 * Waits poll pictures until a deadline and keep the last one when they fail.
 */
#include "support/ProgramWindow.h"

#include "vntools/LsdbDefaultEffects.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleOnline.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace vntest {

namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The X library's own handler ends the process on an error, as when the program has gone (its
// crash taking its window): the test would stop without its message, leaving its X server
// behind. Reads count the errors instead and give no picture.
int gXErrors = 0;
// Xlib ignores the value returned here and the failed request simply yields nothing, so Read must
// look at the count before it trusts a picture.
int CountXError(Display*, XErrorEvent*)
{
    ++gXErrors;
    return 0;
}

} // namespace

// Each channel is compared by itself and the tolerance is included: with 20, a 250 matches 230 but
// not 229.
bool CloseColour(std::array<std::uint8_t, 3> const& a, std::array<std::uint8_t, 3> const& b, int tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > tolerance)
            return false;
    return true;
}

// The stage is scaled by height and centred: 960 becomes 960 * 600 / 640 = 900, leaving a margin
// of (1024 - 900) / 2 = 62. Stage 330 is then 62 + 309 = 371. Multiplying before dividing keeps
// the integer arithmetic from losing the scale.
int WindowPicture::X(int stageX)
{
    return (kWidth - sample::kMenuStageWidth * kHeight / sample::kMenuStageHeight) / 2 +
           stageX * kHeight / sample::kMenuStageHeight;
}

int WindowPicture::Y(int stageY)
{
    return stageY * kHeight / sample::kMenuStageHeight;
}

// Looks at two points, 10 stage units in from each end at half height: for kPlayButton (340, 255)
// and (620, 255). At() does not check its index, so the picture must be Valid() first, as WaitFor
// and TapUntil make sure.
bool WindowPicture::HasButton(int const (&r)[4]) const
{
    int const y = Y((r[1] + r[3]) / 2);
    return CloseColour(At(X(r[0] + 10), y), sample::kMenuButtonColour, 20) &&
           CloseColour(At(X(r[2] - 10), y), sample::kMenuButtonColour, 20);
}

// Scans column by column and leaves a column at its first white pixel, so `first` and `last` are
// the outermost columns that hold any.
std::pair<int, int> WindowPicture::TextSpan(int x0, int y0, int x1, int y1) const
{
    int first = -1, last = -1;
    for (int x = X(x0); x < X(x1); ++x)
        for (int y = Y(y0); y < Y(y1); ++y)
            if (CloseColour(At(x, y), {255, 255, 255}, 60)) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    // Undoes X(), rounding down twice: stage 330 is window 371, which comes back as 309 * 640 /
    // 600 = 329. Callers should allow a pixel or so. The -1 for no text passes through unchanged.
    auto back = [](int x) { return x < 0 ? -1 : (x - X(0)) * sample::kMenuStageHeight / kHeight; };
    return {back(first), back(last)};
}

bool MainMenuShown(WindowPicture const& s)
{
    return s.HasButton(kPlayButton) && s.HasButton(kOptionsButton) && s.HasButton(kMultiplayerButton);
}

bool MissionListShown(WindowPicture const& s)
{
    return s.HasButton(kPlayButton) && !s.HasButton(kOptionsButton) && !s.HasButton(kMultiplayerButton);
}

// Looser than MissionListShown: the list of missions passes here too, so this tells the screen
// only to a caller that knows where it came from.
bool MultiplayerShown(WindowPicture const& s)
{
    return s.HasButton(kPlayButton) && !s.HasButton(kOptionsButton);
}

// The main menu also has buttons in the first two places, so the "Flags" box decides; it is
// sampled just inside its top left and bottom right corners.
bool LocalMatchShown(WindowPicture const& s)
{
    // "Flags" is a box of the panel's colour outside the panel.
    int const* const r = sample::kFlagsButton;
    return s.HasButton(kPlayButton) && s.HasButton(kOptionsButton) &&
           CloseColour(s.At(WindowPicture::X(r[0] + 8), WindowPicture::Y(r[1] + 6)), sample::kMenuPanelColour, 12) &&
           CloseColour(s.At(WindowPicture::X(r[2] - 8), WindowPicture::Y(r[3] - 6)), sample::kMenuPanelColour, 12);
}

bool OnlineLoginShown(WindowPicture const& s)
{
    return s.HasButton(sample::kLoginButton) && CloseColour(s.At(WindowPicture::X(210), WindowPicture::Y(100)), sample::kMenuPanelColour, 12);
}

// mDisplay is set last and is what Available() tests, so every early return leaves the display
// unavailable with its reason in mWhyNot.
ProgramDisplay::ProgramDisplay(std::string const& screen)
{
    mXvfb = FindProgram("Xvfb");
    mXdotool = FindProgram("xdotool");
    if (mXvfb.empty() || mXdotool.empty()) {
        mWhyNot = "Xvfb or xdotool is not installed";
        return;
    }
    mServer = std::make_unique<ScopedXvfb>(mXvfb, screen);
    if (mServer->Display().empty()) {
        mWhyNot = "Xvfb did not start";
        return;
    }
    mDisplay = std::make_unique<ScopedDisplay>(mServer->Display());
}

// Members go in reverse order, so mDisplay is gone before the server it names.
ProgramDisplay::~ProgramDisplay() = default;

// mShared is taken from mOwnDisplay, which must therefore stay declared before it in the class.
ProgramWindow::ProgramWindow()
    : mOwnDisplay(std::make_unique<ProgramDisplay>())
    , mShared(mOwnDisplay.get())
{
    mShared->mWindows.push_back(this);
}

ProgramWindow::ProgramWindow(ProgramDisplay& display)
    : mShared(&display)
{
    mShared->mWindows.push_back(this);
}

// The program is stopped first, then the window leaves the list: Run and Open follow the pointers
// in it, and a shared display lives on after this window.
ProgramWindow::~ProgramWindow()
{
    Stop();
    auto& windows = mShared->mWindows;
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

int ProgramWindow::Stop()
{
    if (!mProgram)
        return -1;
    mProgram->Signal(SIGTERM);
    // Its exit checks the whole heap for leaks, which two loaded cores may stretch well past
    // half a minute.
    int const status = mProgram->Wait(120s);
    if (status != 0) {
        std::string const out = mProgram->Output();
        std::printf("the program's exit status %d; its output ends:\n%s\n", status,
                    out.substr(out.size() > 3000 ? out.size() - 3000 : 0).c_str());
    }
    mProgram.reset();
    // Without an id Read gives an empty picture, and a later window given the same number is not
    // taken for one already claimed.
    mWindow = 0;
    return status;
}

bool ProgramWindow::Open(std::string const& program, std::map<std::string, std::string> const& environment)
{
    if (!Available())
        return false;
    mWindow = 0;
    std::string const data = mRoot.Path() + "/app/native/data";
    // Only the first Open writes the data, so a program opened again finds what the earlier run
    // left in the sandbox.
    if (!mDataWritten) {
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(HomeFolder());
        std::string error;
        if (!vntools::lsdb::WriteDefaultEffects(data) || !sample::WriteSampleData(data, &error)) {
            mWhyNot = "sample data: " + error;
            return false;
        }
        mDataWritten = true;
    }
    ProcessOptions options;
    options.set["HOME"] = HomeFolder();
    options.set["XDG_CONFIG_HOME"] = mRoot.Path() + "/config";
    // Nothing paces the program's frames on the virtual display: unlimited, each copy draws
    // hundreds a second and takes every core, starving the other copy of a match and the
    // suites running beside it. A test may set its own rate.
    options.set["VN_FRAME_CAP"] = std::to_string(kFrameCap);
    // Applied last, so the test's own values replace the defaults above, HOME and VN_FRAME_CAP
    // included.
    for (auto const& [name, value] : environment)
        options.set[name] = value;
    mProgram = std::make_unique<RunningProgram>(std::vector<std::string>{program}, options);
    // The newline in the text waited for makes sure the whole line has arrived, not just its
    // start.
    if (!mProgram->Started() || !mProgram->WaitForOutput("to stop\n", 60s)) {
        mWhyNot = "the program did not start: " + mProgram->Output().substr(0, 2000);
        return false;
    }
    // The program's window is the one titled so that no other window of the display has.
    auto const deadline = Clock::now() + 30s;
    while (Clock::now() < deadline && !mWindow) {
        // xdotool prints one window id a line. An id held by any window of the display is passed
        // over, which is how a second program's window is told from the first's; the search
        // repeats because the window may appear some time after the program's line.
        FILE* pipe = popen((mShared->mXdotool + " search --name Vexmoor 2>/dev/null").c_str(), "r");
        char line[64];
        while (pipe && std::fgets(line, sizeof line, pipe)) {
            unsigned long const found = std::stoul(line);
            auto const& windows = mShared->mWindows;
            if (std::none_of(windows.begin(), windows.end(), [found](ProgramWindow* w) { return w->mWindow == found; }))
                mWindow = found;
        }
        if (pipe)
            pclose(pipe);
        Run(100ms);
    }
    if (!mWindow)
        mWhyNot = "no window titled Vexmoor";
    return mWindow != 0;
}

void ProgramWindow::Drain()
{
    // All the program has written so far, at once.
    if (mProgram)
        mProgram->ReadAvailable();
}

// Empties the pipes of all the display's programs, not only this one's: the other side of a match
// would otherwise block on a full pipe while the test waits here. It sleeps in 20 ms steps, so it
// may overrun slightly.
void ProgramWindow::Run(std::chrono::milliseconds time)
{
    auto const end = Clock::now() + time;
    while (Clock::now() < end) {
        for (ProgramWindow* w : mShared->mWindows)
            w->Drain();
        std::this_thread::sleep_for(20ms);
    }
}

// The whole command is repeated after a failure, so it suits only input that may be given twice;
// Key and Type go round it for that reason. With the default limit it can take 3 * 30 s and three
// pauses of half a second, about 91.5 s, before it gives up.
bool ProgramWindow::Xdotool(std::vector<std::string> const& args, std::chrono::seconds limit)
{
    std::vector<std::string> command = {mShared->mXdotool};
    command.insert(command.end(), args.begin(), args.end());
    constexpr int kTries = 3;
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        int const status = RunBounded(command, limit);
        if (status == 0)
            return true;
        std::printf("xdotool %s: %s (try %d of %d)\n", args.front().c_str(),
                    status < 0 ? "no exit in time" : ("exit status " + std::to_string(status)).c_str(), attempt, kTries);
        Run(500ms);
    }
    return false;
}

bool ProgramWindow::Place(int x, int y)
{
    return Xdotool({"windowmove", std::to_string(mWindow), std::to_string(x), std::to_string(y)});
}

// Leaves the button down: a Release, or a PressElsewhere, which lifts it first, must follow.
bool ProgramWindow::Press(int x, int y)
{
    return Xdotool({"mousemove", "--window", std::to_string(mWindow), std::to_string(x), std::to_string(y), "mousedown", "1"});
}

bool ProgramWindow::MoveTo(int x, int y)
{
    return Xdotool({"mousemove", "--window", std::to_string(mWindow), std::to_string(x), std::to_string(y)});
}

bool ProgramWindow::Release()
{
    return Xdotool({"mouseup", "1"});
}

bool ProgramWindow::PressElsewhere(int x, int y)
{
    return Xdotool({"mouseup", "1", "mousemove", "--window", std::to_string(mWindow), std::to_string(x), std::to_string(y), "mousedown", "1"});
}

bool ProgramWindow::Nudge(int x, int y, int dx, int dy, std::chrono::milliseconds hold, std::chrono::milliseconds settle)
{
    // Dividing by 1000.0 keeps the fraction xdotool's sleep needs: 80 ms becomes "0.080000", where
    // integer division would give 0.
    auto const seconds = [](std::chrono::milliseconds t) { return std::to_string(t.count() / 1000.0); };
    std::string const w = std::to_string(mWindow);
    return Xdotool({"mousemove", "--window", w, std::to_string(x), std::to_string(y), "mousedown", "1", "sleep", seconds(settle),
                    "mousemove", "--window", w, std::to_string(x + dx), std::to_string(y + dy), "sleep", seconds(hold), "mouseup", "1"});
}

bool ProgramWindow::Tap(int x, int y)
{
    bool const down = Press(WindowPicture::X(x), WindowPicture::Y(y));
    Run(150ms);
    // Released even when the press failed, so that the button cannot stay down into the next tap.
    // The 150 ms before it span about four frames at the cap of 30 a second.
    bool const up = Release();
    Run(100ms);
    return down && up;
}

bool ProgramWindow::TapUntil(int x, int y, std::function<bool(WindowPicture const&)> const& before,
                             std::function<bool(WindowPicture const&)> const& after, std::chrono::seconds limit,
                             std::chrono::seconds retry)
{
    int taps = 0;
    auto last = Clock::now();
    WindowPicture s;
    for (auto const deadline = Clock::now() + limit; Clock::now() < deadline;) {
        s = Read();
        if (s.Valid() && after(s))
            return true;
        // The first tap goes out as soon as `before` shows, later ones only after `retry`. With
        // the defaults of 120 s and 45 s that makes taps at about 0, 45 and 90 s, three at most.
        if (s.Valid() && before(s) && (taps == 0 || Clock::now() - last > retry)) {
            Tap(x, y);
            last = Clock::now();
            ++taps;
        }
        Run(250ms);
    }
    std::printf("tapped %d, %d %d times; what was to follow never showed\n", x, y, taps);
    Keep(s);
    return false;
}

bool ProgramWindow::ChooseTheMission()
{
    if (!TapInUntil(kPlayButton, MainMenuShown, MissionListShown)) {
        mWhyNot = "Play did not show the list of missions";
        return false;
    }
    // HasButton looks at row 480 for this rectangle, which also lies within the main menu's
    // Multiplayer (420 to 490). The test therefore means Start only after the list of missions has
    // been seen, as the step above ensures.
    int const start[4] = {330, 440, 630, 520};
    // "Three Rooms" stands where Play stood, so the same rectangle is tapped; MissionListShown as
    // `before` keeps a repeated tap off any other screen.
    if (!TapInUntil(kPlayButton, MissionListShown, [&start](WindowPicture const& s) { return s.HasButton(start); }, 120s, 45s)) {
        mWhyNot = "the mission did not load, or its loading screen never offered Start";
        return false;
    }
    return true;
}

// A failure is only printed, so a caller learns whether the key worked from the pictures that
// follow.
void ProgramWindow::Key(char const* name)
{
    // Once: a key pressed twice may undo itself (the menu key pauses and resumes).
    if (int const status = RunBounded({mShared->mXdotool, "key", "--window", std::to_string(mWindow), name}, 30s); status != 0)
        std::printf("xdotool key %s: status %d\n", name, status);
    Run(100ms);
}

// At 80 ms a character, 20 characters take about 1.6 s; a text of some 750 would reach the 60 s
// bound.
void ProgramWindow::Type(std::string const& text)
{
    std::string const w = std::to_string(mWindow);
    // Typed once: a second try would type the text twice.
    RunBounded({mShared->mXdotool, "type", "--window", w, "--delay", "80", text}, 60s);
    // Gives the program time to take in the last characters before Return ends the entry.
    Run(300ms);
    RunBounded({mShared->mXdotool, "key", "--window", w, "Return"}, 30s);
}

// Opens a fresh connection each time and returns a picture of size 0 by 0, which Valid() refuses,
// when anything fails. The error handler and its count belong to the whole process, so two threads
// must not read at once.
WindowPicture ProgramWindow::Read() const
{
    WindowPicture shot;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return shot;
    gXErrors = 0;
    auto const previous = XSetErrorHandler(&CountXError);
    // Raised first when the display is shared: its windows may overlap.
    if (mWindow && mShared->mWindows.size() > 1) {
        XRaiseWindow(dpy, mWindow);
        // Requests are buffered; the sync brings back an error from the raise before the count is
        // tested below.
        XSync(dpy, False);
    }
    XWindowAttributes attributes{};
    if (mWindow && gXErrors == 0 && XGetWindowAttributes(dpy, mWindow, &attributes) && gXErrors == 0) {
        // X refuses an image of a window that is partly off the screen, and that error empties the
        // picture. On the default 1100 x 640 screen a 1024 x 600 window's corner may thus lie no
        // further than (76, 40).
        XImage* image = XGetImage(dpy, mWindow, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (image) {
            shot.width = attributes.width;
            shot.height = attributes.height;
            shot.rgb.resize(static_cast<std::size_t>(shot.width * shot.height));
            // Xvfb's 24-bit screens hold a pixel in 32 bits, blue first: read straight from its
            // rows, which costs a loaded machine far less time between a picture and the next
            // than a call a pixel.
            bool const direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
                                image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
            for (int y = 0; y < shot.height; ++y) {
                auto const* row = reinterpret_cast<unsigned char const*>(image->data) + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
                for (int x = 0; x < shot.width; ++x) {
                    auto& px = shot.rgb[static_cast<std::size_t>(y * shot.width + x)];
                    if (direct) {
                        // The bytes lie blue, green, red, unused, so red is the third. Rows are
                        // stepped by bytes_per_line above because they may be padded.
                        px = {row[4 * x + 2], row[4 * x + 1], row[4 * x]};
                    } else {
                        unsigned long const p = XGetPixel(image, x, y);
                        px = {static_cast<std::uint8_t>((p >> 16) & 0xFF), static_cast<std::uint8_t>((p >> 8) & 0xFF),
                              static_cast<std::uint8_t>(p & 0xFF)};
                    }
                }
            }
            XDestroyImage(image);
        }
    }
    // Errors still on their way must arrive while CountXError is in place; after the next line the
    // earlier handler would get them.
    XSync(dpy, False);
    XSetErrorHandler(previous);
    XCloseDisplay(dpy);
    // One error discards the whole picture, even if the pixels were already copied.
    if (gXErrors != 0)
        shot = {};
    return shot;
}

bool ProgramWindow::ReachMainMenu()
{
    // The title button is sampled at row 460, which the main menu's Multiplayer covers too, so the
    // main menu has to be ruled out by name.
    auto const title = [](WindowPicture const& s) { return s.HasButton(kTitleButton) && !MainMenuShown(s); };
    if (!WaitFor(60s, title)) {
        mWhyNot = "the title screen did not show";
        return false;
    }
    // The point is the centre of kTitleButton. On the main menu it would press Multiplayer, which
    // `title` as the condition for a further tap prevents.
    if (!TapUntil(480, 460, title, MainMenuShown)) {
        mWhyNot = "the main menu did not show";
        return false;
    }
    return true;
}

// `shows` is asked only about pictures of the full window size, so it may sample points freely. A
// picture is taken about four times a second, and none at all when the limit is zero.
bool ProgramWindow::WaitFor(std::chrono::seconds limit, std::function<bool(WindowPicture const&)> const& shows)
{
    auto const deadline = Clock::now() + limit;
    WindowPicture s;
    while (Clock::now() < deadline) {
        s = Read();
        if (s.Valid() && shows(s))
            return true;
        Run(250ms);
    }
    Keep(s, {});
    return false;
}

void ProgramWindow::Show(char const* name)
{
    if (std::getenv("VN_TEST_SHOTS"))
        Keep(Read(), name);
}

void ProgramWindow::Keep(WindowPicture const& s, std::string name)
{
    // A binary PPM: a text header with the size and the highest channel value, then three bytes a
    // pixel in rows from the top.
    std::string ppm = "P6\n" + std::to_string(s.width) + " " + std::to_string(s.height) + "\n255\n";
    for (auto const& px : s.rgb)
        ppm.append(reinterpret_cast<char const*>(px.data()), 3);
    if (name.empty()) {
        // Numbered within the running test, whose name it carries: a suite's tests share the
        // folder, and each test's display counts from 1 again.
        testing::TestInfo const* test = testing::UnitTest::GetInstance()->current_test_info();
        // There is no current test outside a running one, and the name then goes without its
        // prefix.
        std::string const prefix = test ? std::string(test->test_suite_name()) + "." + test->name() + "-" : std::string();
        name = prefix + "program-shot" + std::to_string(++mShared->mShots);
        // Names of parameterised tests contain slashes, which would be taken for folders in the
        // path.
        std::replace(name.begin(), name.end(), '/', '_');
    }
    name += ".ppm";
    std::string path;
    if (char const* folder = std::getenv("VN_TEST_SHOTS")) {
        path = std::string(folder) + "/" + name;
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(ppm.data(), 1, ppm.size(), f);
            std::fclose(f);
        }
    } else {
        path = mShotDir.Write(name, ppm);
    }
    std::printf("the window as last seen: %s\n", path.c_str());
}

std::string ProgramWindow::ConsoleTail() const
{
    std::string text;
    if (FILE* f = std::fopen((HomeFolder() + "/consoleOutput.txt").c_str(), "rb")) {
        char chunk[4096];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            text.append(chunk, n);
        std::fclose(f);
    }
    std::string const out = mProgram ? mProgram->Output() : std::string();
    // The output goes after the log and is cut to 3000 characters first, so the final cut to 6000
    // falls on the log: a log of 10000 and an output of 5000 leave the last 3000 of each.
    text += out.size() > 3000 ? out.substr(out.size() - 3000) : out;
    return text.size() > 6000 ? text.substr(text.size() - 6000) : text;
}

} // namespace vntest
