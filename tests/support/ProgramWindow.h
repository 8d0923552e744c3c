#pragma once
// The real program in a window of a private X server, driven as a player would: started on a
// sandbox of the sample data, its 1024 x 600 window found by title, read back from the X
// server, tapped with the mouse and typed at with xdotool. The menus' 960 x 640 stage is fitted
// into the window, centred; coordinates given to Tap are the stage's, to Press the window's.
// Several programs may share one X server (a ProgramDisplay), each window placed where the test
// wants it. Every wait is bounded; the program is stopped when the object goes. Skips
// (Available false) without Xvfb or xdotool.
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vntest {

// The window's pixels as the X server holds them.
struct WindowPicture {
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 600;
    int width = 0, height = 0;
    std::vector<std::array<std::uint8_t, 3>> rgb;
    std::array<std::uint8_t, 3> At(int x, int y) const { return rgb[static_cast<std::size_t>(y * width + x)]; }
    bool Valid() const { return width == kWidth && height == kHeight; }

    // The stage's point in the window.
    static int X(int stageX);
    static int Y(int stageY);
    // A button of the stage (left, top, right, bottom) drawn in the sample's button colour near
    // both ends, clear of its centred label.
    bool HasButton(int const (&r)[4]) const;
    // The first and last columns (stage pixels) with white text in a rectangle of the stage;
    // {-1, -1} when there is none.
    std::pair<int, int> TextSpan(int x0, int y0, int x1, int y1) const;
    bool HasText(int x0, int y0, int x1, int y1) const { return TextSpan(x0, y0, x1, y1).first >= 0; }
};

bool CloseColour(std::array<std::uint8_t, 3> const& a, std::array<std::uint8_t, 3> const& b, int tolerance);

// The sample's title button and the main menu's buttons (stage rectangles).
inline constexpr int kTitleButton[4] = {330, 420, 630, 500};
inline constexpr int kPlayButton[4] = {330, 220, 630, 290};
inline constexpr int kOptionsButton[4] = {330, 320, 630, 390};
inline constexpr int kMultiplayerButton[4] = {330, 420, 630, 490};

// The main menu (Play, Options and Multiplayer) and the list of missions ("Three Rooms" where
// Play is, and nothing under it).
bool MainMenuShown(WindowPicture const& s);
bool MissionListShown(WindowPicture const& s);
// The multiplayer screen ("Local Wi-Fi" where the main menu has Play, and no button as wide as
// Options under it) and the local match screen (Host and Join, with "Flags" beside them).
bool MultiplayerShown(WindowPicture const& s);
bool LocalMatchShown(WindowPicture const& s);
// The online login: its "Log in" on its panel, wider than the menus' (whose buttons stand where
// "Log in" is).
bool OnlineLoginShown(WindowPicture const& s);

class ProgramWindow;

// A private X server that the windows of several programs share; it outlives its windows.
class ProgramDisplay {
public:
    // `screen` is Xvfb's "WxHxD", wide enough for the windows side by side.
    explicit ProgramDisplay(std::string const& screen = "1100x640x24");
    ~ProgramDisplay();
    ProgramDisplay(ProgramDisplay const&) = delete;
    ProgramDisplay& operator=(ProgramDisplay const&) = delete;

    bool Available() const { return mDisplay != nullptr; }
    std::string const& WhyNot() const { return mWhyNot; }

private:
    friend class ProgramWindow;

    std::string mXvfb, mXdotool, mWhyNot;
    std::unique_ptr<ScopedXvfb> mServer;
    std::unique_ptr<ScopedDisplay> mDisplay;
    // Every window on the display: a new program's window is the one none of them has, and
    // each of them reads its program's output while another waits.
    std::vector<ProgramWindow*> mWindows;
    int mShots = 0;
};

class ProgramWindow {
public:
    // The most frames a second the program draws under a test (VN_FRAME_CAP), as on a device.
    static constexpr int kFrameCap = 30;

    // Starts an X server of its own; the program waits for Open.
    ProgramWindow();
    // On a shared X server, which must outlive the window.
    explicit ProgramWindow(ProgramDisplay& display);
    ~ProgramWindow();
    ProgramWindow(ProgramWindow const&) = delete;
    ProgramWindow& operator=(ProgramWindow const&) = delete;

    bool Available() const { return mShared->Available(); }
    std::string const& WhyNot() const { return mWhyNot.empty() ? mShared->WhyNot() : mWhyNot; }
    // The sandbox's root ("<root>/app/native/data" the data, "<root>/data" the home).
    std::string const& Root() const { return mRoot.Path(); }
    std::string HomeFolder() const { return mRoot.Path() + "/data"; }

    // Writes the sample data (once) and starts the program with these environment settings;
    // true once its window is there.
    bool Open(std::string const& program, std::map<std::string, std::string> const& environment);
    // From the opened program's title screen, a tap, to the main menu (Play, Options and
    // Multiplayer); false, with WhyNot() naming the screen that did not show in time.
    bool ReachMainMenu();
    // Stops the program (SIGTERM) and returns its exit status.
    int Stop();
    RunningProgram* Program() { return mProgram.get(); }

    // The window's top left corner moved to (x, y) of the screen.
    bool Place(int x, int y);

    // A tap at a point of the stage; false when xdotool failed.
    bool Tap(int x, int y);
    bool TapIn(int const (&r)[4]) { return Tap((r[0] + r[2]) / 2, (r[1] + r[3]) / 2); }
    // Taps a point of the stage on a frame that shows `before`, until a frame shows `after`
    // (at most `limit`): again only while `before` still shows `retry` after the last tap (a
    // tap the program took before it drew the screen), never on another screen, whose button
    // there would be another's. The retry waits long: a program busy loading the next screen
    // draws nothing, and its window goes on showing the last. False, the last picture kept,
    // when `after` never showed.
    bool TapUntil(int x, int y, std::function<bool(WindowPicture const&)> const& before,
                  std::function<bool(WindowPicture const&)> const& after, std::chrono::seconds limit = std::chrono::seconds(120),
                  std::chrono::seconds retry = std::chrono::seconds(45));
    bool TapInUntil(int const (&r)[4], std::function<bool(WindowPicture const&)> const& before,
                    std::function<bool(WindowPicture const&)> const& after, std::chrono::seconds limit = std::chrono::seconds(120),
                    std::chrono::seconds retry = std::chrono::seconds(45))
    {
        return TapUntil((r[0] + r[2]) / 2, (r[1] + r[3]) / 2, before, after, limit, retry);
    }
    // From the main menu, Play and "Three Rooms": true once the mission's loading screen
    // offers its Start (WhyNot() names the screen that did not come).
    bool ChooseTheMission();
    // A finger put down at a point of the window (its pixels), moved there while down, lifted.
    bool Press(int x, int y);
    bool MoveTo(int x, int y);
    bool Release();
    // The finger lifted and put down at another point of the window, in one run of xdotool.
    bool PressElsewhere(int x, int y);
    // A finger put down at a point of the window, moved by (dx, dy) after `settle`, held there
    // for `hold` and lifted, all in one run of xdotool: on a loaded machine starting each run
    // takes far longer than the hold, and a drag made of three runs would be held as long as
    // the last one took to start. The program may draw no frame during so short a hold: a
    // caller that sees no effect holds longer.
    bool Nudge(int x, int y, int dx, int dy, std::chrono::milliseconds hold,
               std::chrono::milliseconds settle = std::chrono::milliseconds(80));
    // A key by its X name ("Escape", "Return").
    void Key(char const* name);
    // Keys typed into the window, then Return.
    void Type(std::string const& text);
    // Waits `time` while the programs of the display run, reading what they write.
    void Run(std::chrono::milliseconds time);
    WindowPicture Read() const;
    // Until the window shows what `shows` asks, at most `limit`; the last picture is kept (and
    // named on standard output) when it never does.
    bool WaitFor(std::chrono::seconds limit, std::function<bool(WindowPicture const&)> const& shows);
    // The window as it is now kept as `name`.ppm in VN_TEST_SHOTS when that is set.
    void Show(char const* name);
    // A picture kept (and named on standard output): as `name`.ppm, or numbered when no name.
    void Keep(WindowPicture const& picture, std::string name = {});
    // The end of the program's console log, for a failure's message.
    std::string ConsoleTail() const;
    // Reads what the program wrote, so that it never waits on a full pipe: for a caller that
    // reads pictures one after another without waiting between them.
    void Drain();

private:
    // Runs xdotool with these arguments; true once it succeeded. A loaded machine may starve
    // it (or the X server it talks to) past its bound: it is run again, a few times, each
    // failure named on standard output.
    bool Xdotool(std::vector<std::string> const& args, std::chrono::seconds limit = std::chrono::seconds(30));

    TempDir mRoot, mShotDir;
    std::unique_ptr<ProgramDisplay> mOwnDisplay;
    ProgramDisplay* mShared = nullptr;
    std::string mWhyNot;
    std::unique_ptr<RunningProgram> mProgram;
    unsigned long mWindow = 0;
    bool mDataWritten = false;
};

} // namespace vntest
