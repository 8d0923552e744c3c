// Copies of the program on one private X display, each with its own sandbox of the sample data,
// driven as players do with the mouse: two play a local match (Multiplayer, "Local Wi-Fi", Host
// on one; Join, "First host" on the other), the match lobby and its Start, then play; one plays
// the mission to its end and goes on to the multiplayer menus. The windows are read back and
// checked at each step. Every wait is bounded; the programs are stopped by the test.
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include "vntools/LsdbDefaultEffects.h"
#include "vntools/SampleHud.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleOnline.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <chrono>
#include <system_error>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vntest {
namespace {

namespace fs = std::filesystem;
namespace sample = vntools::sample;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1024;
constexpr int kHeight = 600;
constexpr char kTitle[] = "Vexmoor";

// A UDP port on the loopback address that nothing holds at the moment.
int FreeUdpPort()
{
    int const fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

// A window's pixels as the X server holds them.
struct Shot {
    int width = 0, height = 0;
    std::vector<std::array<std::uint8_t, 3>> rgb;
    std::array<std::uint8_t, 3> At(int x, int y) const { return rgb[static_cast<std::size_t>(y * width + x)]; }
    bool Valid() const { return width == kWidth && height == kHeight; }
};

Shot Grab(unsigned long window)
{
    Shot shot;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return shot;
    XRaiseWindow(dpy, window);
    XSync(dpy, False);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(dpy, window, &attributes)) {
        XImage* image = XGetImage(dpy, window, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (image) {
            shot.width = attributes.width;
            shot.height = attributes.height;
            shot.rgb.resize(static_cast<std::size_t>(shot.width * shot.height));
            for (int y = 0; y < shot.height; ++y)
                for (int x = 0; x < shot.width; ++x) {
                    unsigned long const p = XGetPixel(image, x, y);
                    shot.rgb[static_cast<std::size_t>(y * shot.width + x)] = {
                        static_cast<std::uint8_t>((p >> 16) & 0xFF), static_cast<std::uint8_t>((p >> 8) & 0xFF),
                        static_cast<std::uint8_t>(p & 0xFF)};
                }
            XDestroyImage(image);
        }
    }
    XCloseDisplay(dpy);
    return shot;
}

bool Near(std::array<std::uint8_t, 3> const& a, std::array<std::uint8_t, 3> const& b, int tolerance = 12)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > tolerance)
            return false;
    return true;
}

// The share of pixels of a rectangle that are not black.
double LitShare(Shot const& s, int x0, int y0, int x1, int y1)
{
    int lit = 0, all = 0;
    for (int y = y0; y < y1; y += 4)
        for (int x = x0; x < x1; x += 4) {
            auto const p = s.At(x, y);
            lit += (p[0] + p[1] + p[2]) > 24 ? 1 : 0;
            ++all;
        }
    return all ? double(lit) / all : 0.0;
}

// The menus' stage (960 x 640) fitted into the window, centred.
int StageX(int x)
{
    return (kWidth - sample::kMenuStageWidth * kHeight / sample::kMenuStageHeight) / 2 +
           x * kHeight / sample::kMenuStageHeight;
}
int StageY(int y)
{
    return y * kHeight / sample::kMenuStageHeight;
}

// A screen's button: its colour near both ends, clear of its centred label.
bool ShowsButton(Shot const& s, int x0, int y0, int x1, int y1)
{
    int const y = StageY((y0 + y1) / 2);
    return Near(s.At(StageX(x0 + 10), y), sample::kMenuButtonColour, 20) &&
           Near(s.At(StageX(x1 - 10), y), sample::kMenuButtonColour, 20);
}

// In play: no lobby, the view over the whole window.
bool Playing(Shot const& s)
{
    return !ShowsButton(s, 330, 300, 630, 370) && LitShare(s, 0, 0, kWidth / 2, kHeight) > 0.9 &&
           LitShare(s, kWidth / 2, 0, kWidth, kHeight) > 0.9;
}

// The HUD's crosshair at the window's centre.
bool Crosshair(Shot const& s)
{
    for (int y = kHeight / 2 - 6; y <= kHeight / 2 + 6; ++y)
        for (int x = kWidth / 2 - 6; x <= kWidth / 2 + 6; ++x)
            if (Near(s.At(x, y), {255, 255, 255}, 30))
                return true;
    return false;
}

// The other player's figure in a view: the box of the soldier's flat colour.
struct Figure {
    bool seen = false;
    int x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
    int CentreX() const { return (x0 + x1) / 2; }
    int Height() const { return y1 - y0 + 1; }
};
Figure See(Shot const& s)
{
    Figure f;
    if (!s.Valid())
        return f;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (Near(s.At(x, y), sample::kSoldierColour, 4)) {
                f.seen = true;
                f.x0 = std::min(f.x0, x);
                f.x1 = std::max(f.x1, x);
                f.y0 = std::min(f.y0, y);
                f.y1 = std::max(f.y1, y);
            }
    return f;
}

// The match's results: the stats screen's panel and its Leave button.
bool ResultsShown(Shot const& s)
{
    return ShowsButton(s, 330, 440, 630, 510) && Near(s.At(StageX(210), StageY(100)), sample::kMenuPanelColour);
}

// How wide the lobby's line of players is drawn (window pixels; 0 when empty): the span of its
// white text.
int PlayersLineWidth(Shot const& s)
{
    int x0 = kWidth, x1 = -1;
    for (int y = StageY(sample::kLobbyPlayersY0); y < StageY(sample::kLobbyPlayersY0 + 32); ++y)
        for (int x = StageX(sample::kLobbyPlayersX0); x < StageX(sample::kLobbyPlayersX0 + sample::kLobbyPlayersWidth); ++x)
            if (Near(s.At(x, y), {255, 255, 255}, 60)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
            }
    return x1 < x0 ? 0 : x1 - x0 + 1;
}

// The results' line of top players is drawn: white text across the middle of its row.
bool TopPlayersDrawn(Shot const& s)
{
    int lit = 0;
    for (int y = StageY(180); y < StageY(212); ++y)
        for (int x = StageX(220); x < StageX(740); ++x)
            lit += Near(s.At(x, y), {255, 255, 255}, 60) ? 1 : 0;
    return lit > 20;
}

// The waiting screen's line that says the join failed is drawn: white text in its row (where
// the lobby has its Start button and the list its search), on the screen's own panel (no box
// over it).
bool JoinFailedShown(Shot const& s)
{
    if (ShowsButton(s, 330, 300, 630, 370) || ShowsButton(s, 330, 320, 630, 390) ||
        !Near(s.At(StageX(290), StageY(540)), sample::kMenuPanelColour))
        return false;
    int lit = 0;
    for (int y = StageY(sample::kJoinFailedY0); y < StageY(sample::kJoinFailedY0 + 32); ++y)
        for (int x = StageX(sample::kJoinFailedX0); x < StageX(sample::kJoinFailedX0 + sample::kJoinFailedWidth); ++x)
            lit += Near(s.At(x, y), {255, 255, 255}, 60) ? 1 : 0;
    return lit > 20;
}

// The list of hosts: "First host" and "Search again".
bool HostListShown(Shot const& s)
{
    return ShowsButton(s, 330, 220, 630, 290) && ShowsButton(s, 330, 320, 630, 390);
}

// A HUD position (HUD units) in the window's pixels.
int HudPixel(int units)
{
    return units * kHeight / sample::kMenuStageHeight;
}

// The magazine's bar under the rounds: shorter than a quarter of its panel, a reload is due.
bool MagazineLow(Shot const& s)
{
    int const x0 = HudPixel(sample::kHudAmmoPanel[0] - sample::kHudAmmoHalfWidth);
    int const x1 = HudPixel(sample::kHudAmmoPanel[0] + sample::kHudAmmoHalfWidth);
    int longest = 0;
    for (int y = HudPixel(sample::kHudAmmoPanel[1]);
         y < std::min(kHeight, HudPixel(sample::kHudAmmoPanel[1] + sample::kHudAmmoHalfHeight)); ++y) {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            n += Near(s.At(x, y), sample::kHudMagazineColour, 30) ? 1 : 0;
        longest = std::max(longest, n);
    }
    return longest < (x1 - x0) / 4;
}

// One copy of the program in a sandbox of its own.
struct Player {
    TempDir root;
    std::unique_ptr<RunningProgram> program;
    unsigned long window = 0;

    bool Start(int port)
    {
        std::string const data = root.Path() + "/app/native/data";
        fs::create_directories(data);
        fs::create_directories(root.Path() + "/data");
        std::string error;
        if (!vntools::lsdb::WriteDefaultEffects(data) || !sample::WriteSampleData(data, &error)) {
            ADD_FAILURE() << "sample data: " << error;
            return false;
        }
        ProcessOptions options;
        options.set["HOME"] = root.Path() + "/data";
        options.set["VN_MATCH_PORT"] = std::to_string(port);
        program = std::make_unique<RunningProgram>(std::vector<std::string>{VN_PROGRAM}, options);
        return program->Started() && program->WaitForOutput("to stop\n", 60s);
    }
    // Reads what the program wrote, so that it never waits on a full pipe.
    void Drain() { program->WaitForOutput("\x01", 1ms); }
};

// The top-level windows titled kTitle.
std::vector<unsigned long> Windows(std::string const& xdotool)
{
    std::vector<unsigned long> out;
    FILE* pipe = popen((xdotool + " search --name " + kTitle + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return out;
    char line[64];
    while (std::fgets(line, sizeof line, pipe))
        out.push_back(std::stoul(line));
    pclose(pipe);
    return out;
}

class MatchProgram : public testing::Test {
protected:
    void SetUp() override
    {
        mXvfb = FindProgram("Xvfb");
        mXdotool = FindProgram("xdotool");
        if (mXvfb.empty() || mXdotool.empty())
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        // Both windows side by side.
        mServer = std::make_unique<ScopedXvfb>(mXvfb, "2100x640x24");
        if (mServer->Display().empty())
            GTEST_SKIP() << "Xvfb did not start";
        mDisplay = std::make_unique<ScopedDisplay>(mServer->Display());
    }

    // Waits `time` while both programs run.
    void Run(std::chrono::milliseconds time)
    {
        auto const end = Clock::now() + time;
        while (Clock::now() < end) {
            for (Player* p : {&mHost, &mGuest})
                if (p->program)
                    p->Drain();
            std::this_thread::sleep_for(20ms);
        }
    }

    // Starts a player and finds its window (the one not yet known), moved to x.
    bool Open(Player& p, int port, int x)
    {
        if (!p.Start(port))
            return false;
        auto const deadline = Clock::now() + 30s;
        while (Clock::now() < deadline) {
            for (unsigned long w : Windows(mXdotool))
                if (w != mHost.window && w != mGuest.window)
                    p.window = w;
            if (p.window)
                break;
            Run(100ms);
        }
        if (!p.window)
            return false;
        return RunBounded({mXdotool, "windowmove", std::to_string(p.window), std::to_string(x), "0"}, 10s) == 0;
    }

    void PlayTheMissionThenMultiplayer();

    // Both players' programs, side by side.
    void OpenBoth()
    {
        int const port = mPort = FreeUdpPort();
        ASSERT_GT(port, 0);
        ASSERT_TRUE(Open(mHost, port, 0)) << (mHost.program ? mHost.program->Output().substr(0, 2000) : "");
        ASSERT_TRUE(Open(mGuest, port, 1060)) << (mGuest.program ? mGuest.program->Output().substr(0, 2000) : "");
    }

    // From the title screen through Multiplayer and "Local Wi-Fi" to Host on the first and
    // Join, "First host" on the second, to the match lobby on both.
    void ReachTheLobby()
    {
        ASSERT_NO_FATAL_FAILURE(ReachTheLocalMatchScreen());
        ASSERT_NO_FATAL_FAILURE(HostAndJoin());
    }
    // From the local match screen on both: Host on the first; Join and "First host" on the
    // second, to the match lobby on both.
    void HostAndJoin()
    {
        Tap(mHost, 480, 255);
        Tap(mGuest, 480, 355);
        // A guest that picks the first host before the host has answered its search waits on
        // "Joining" with nobody to join (a loaded machine is slow to answer): like a player, it
        // goes back and picks again.
        bool guestIn = false;
        for (int attempt = 0; attempt < 4 && !guestIn; ++attempt) {
            Run(2000ms);
            Tap(mGuest, 480, 255);
            guestIn = WaitFor(mGuest, 20s, LobbyShown);
            if (!guestIn)
                Tap(mGuest, (vntools::sample::kBackButtonX0 + vntools::sample::kBackButtonX1) / 2,
                    (vntools::sample::kBackButtonY0 + vntools::sample::kBackButtonY1) / 2);
        }

        // The match lobby on both, over the whole stage: its Start button and its panel from
        // corner to corner.
        ASSERT_TRUE(WaitFor(mHost, 60s, LobbyShown)) << "the host shows no match lobby";
        ASSERT_TRUE(guestIn) << "the guest shows no match lobby";
    }
    // Both from the title screen through Multiplayer and "Local Wi-Fi" to Host and Join.
    // The host is at the multiplayer menu already when hostAtTitle is false.
    void ReachTheLocalMatchScreen(bool hostAtTitle = true)
    {
        std::vector<Player*> atTitle = {&mGuest};
        if (hostAtTitle)
            atTitle.insert(atTitle.begin(), &mHost);
        // The title screen's "Tap to start", then the main menu's Multiplayer.
        auto titleShown = [](Shot const& s) { return ShowsButton(s, 330, 420, 630, 500); };
        for (Player* p : atTitle) {
            ASSERT_TRUE(WaitFor(*p, 60s, titleShown)) << "the title screen did not show";
            Tap(*p, 480, 460);
        }
        Run(1500ms);
        for (Player* p : atTitle)
            Tap(*p, 480, 455);
        Run(1500ms);
        // "Local Wi-Fi" on both.
        auto localShown = [](Shot const& s) { return ShowsButton(s, 330, 220, 630, 290); };
        for (Player* p : {&mHost, &mGuest}) {
            ASSERT_TRUE(WaitFor(*p, 20s, localShown)) << "the multiplayer screen did not show";
            Tap(*p, 480, 255);
        }
        // Host on the first, Join and "First host" on the second.
        auto hostOrJoin = [](Shot const& s) { return ShowsButton(s, 330, 220, 630, 290) && ShowsButton(s, 330, 320, 630, 390); };
        for (Player* p : {&mHost, &mGuest})
            ASSERT_TRUE(WaitFor(*p, 30s, hostOrJoin)) << "the local match screen did not show";
        Run(500ms);
    }
    static bool LobbyShown(Shot const& s)
    {
        return ShowsButton(s, 330, 300, 630, 370) && Near(s.At(StageX(20), StageY(20)), sample::kMenuPanelColour) &&
               Near(s.At(StageX(940), StageY(620)), sample::kMenuPanelColour);
    }

    // A finger put down on a HUD control (HUD units), moved by (dx, dy) pixels, held a while.
    void Hold(Player const& p, std::array<int, 2> const& at, int dx, int dy, std::chrono::milliseconds time)
    {
        std::string const w = std::to_string(p.window);
        int const x = HudPixel(at[0]), y = HudPixel(at[1]);
        EXPECT_EQ(RunBounded({mXdotool, "mousemove", "--window", w, std::to_string(x), std::to_string(y), "mousedown", "1"}, 10s), 0);
        Run(80ms);
        EXPECT_EQ(RunBounded({mXdotool, "mousemove", "--window", w, std::to_string(x + dx), std::to_string(y + dy)}, 10s), 0);
        Run(time);
        EXPECT_EQ(RunBounded({mXdotool, "mouseup", "1"}, 10s), 0);
        Run(80ms);
    }

    // The shooter turns until the other player stands under its crosshair and fires, until its
    // window shows the results screen or the time is up.
    bool ShootUntilResults(Player const& shooter, std::chrono::seconds limit)
    {
        // The stick turns the view the faster the farther it is pushed: pixels of turn per
        // pixel of push in one hold, learnt on the way.
        double gain = 4.0;
        int reloads = 0;
        Shot s;
        for (auto const deadline = Clock::now() + limit; Clock::now() < deadline;) {
            s = Grab(shooter.window);
            if (ResultsShown(s))
                return true;
            if (s.Valid() && MagazineLow(s)) {
                // The match's first seconds refuse hits, and a loaded machine stretches them
                // over the magazine: a tap on the ammunition panel reloads it, and no shot
                // (which would cut the reload short) until its bar is back.
                Hold(shooter, sample::kHudAmmoPanel, 0, 0, 100ms);
                ++reloads;
                bool refilled = false;
                for (auto const reloadEnd = Clock::now() + 20s; Clock::now() < reloadEnd && !refilled;) {
                    Run(250ms);
                    s = Grab(shooter.window);
                    refilled = s.Valid() && (!MagazineLow(s) || ResultsShown(s));
                }
                if (!refilled) {
                    ADD_FAILURE() << "reload " << reloads << " never filled the magazine";
                    Keep(s);
                    return false;
                }
                continue;
            }
            Figure const f = See(s);
            int const off = f.seen ? f.CentreX() - kWidth / 2 : 200;
            // Fire while the crosshair is on the figure or close by: the weapon's spread takes
            // some shots onto it (the stick's dead zone allows no finer aim).
            if (f.seen && f.x0 - 6 <= kWidth / 2 && kWidth / 2 <= f.x1 + 6) {
                Hold(shooter, sample::kHudFireButton, 0, 0, 300ms);
                continue;
            }
            // The stick does nothing within its dead zone.
            int const push = std::clamp(static_cast<int>(std::lround(std::abs(off) / gain)), 20, 30);
            int const step = off > 0 ? push : -push;
            Hold(shooter, sample::kHudCameraStick, step, 0, 60ms);
            Run(100ms);
            Figure const after = See(Grab(shooter.window));
            if (f.seen && after.seen && after.CentreX() != f.CentreX())
                gain = std::clamp(std::abs(f.CentreX() - after.CentreX()) / double(std::abs(step)), 0.5, 40.0);
        }
        Keep(s);
        Keep(Grab(&shooter == &mHost ? mGuest.window : mHost.window));
        return false;
    }

    // A tap at a point of the menus' stage.
    void Tap(Player const& p, int x, int y)
    {
        std::string const w = std::to_string(p.window);
        EXPECT_EQ(RunBounded({mXdotool, "mousemove", "--window", w, std::to_string(StageX(x)), std::to_string(StageY(y)),
                              "mousedown", "1"},
                             10s),
                  0);
        Run(150ms);
        EXPECT_EQ(RunBounded({mXdotool, "mouseup", "1"}, 10s), 0);
        Run(100ms);
    }

    // Waits until the window shows what `shows` asks (true), at most `limit`. The last picture
    // is kept in the test's folder when it never does.
    bool WaitFor(Player const& p, std::chrono::seconds limit, std::function<bool(Shot const&)> const& shows)
    {
        auto const deadline = Clock::now() + limit;
        Shot s;
        while (Clock::now() < deadline) {
            s = Grab(p.window);
            if (s.Valid() && shows(s))
                return true;
            Run(250ms);
        }
        Keep(s);
        return false;
    }
    // Keeps a picture in the test's folder and says where.
    void Keep(Shot const& s)
    {
        std::string ppm = "P6\n" + std::to_string(s.width) + " " + std::to_string(s.height) + "\n255\n";
        for (auto const& px : s.rgb)
            ppm.append(reinterpret_cast<char const*>(px.data()), 3);
        // VN_TEST_SHOTS names a folder that outlives the test.
        std::string const name = "match-shot" + std::to_string(++mShotCount) + ".ppm";
        std::string path;
        if (char const* folder = std::getenv("VN_TEST_SHOTS")) {
            path = std::string(folder) + "/" + name;
            if (FILE* f = std::fopen(path.c_str(), "wb")) {
                std::fwrite(ppm.data(), 1, ppm.size(), f);
                std::fclose(f);
            }
        } else {
            path = mShots.Write(name, ppm);
        }
        std::printf("the window as last seen: %s\n", path.c_str());
    }
    TempDir mShots;
    int mShotCount = 0;

    std::string mXvfb, mXdotool;
    std::unique_ptr<ScopedXvfb> mServer;
    std::unique_ptr<ScopedDisplay> mDisplay;
    Player mHost, mGuest;
    int mPort = 0;
};

TEST_F(MatchProgram, HostAndJoinThroughTheMenusThenPlayFullWindowWithTheHud)
{
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    ASSERT_NO_FATAL_FAILURE(ReachTheLobby());

    // The host starts the match: the lobby goes, each view fills its window and the HUD's
    // crosshair is drawn at its centre.
    Tap(mHost, 480, 335);
    EXPECT_TRUE(WaitFor(mHost, 30s, Playing)) << "the host's view does not fill its window";
    EXPECT_TRUE(WaitFor(mGuest, 30s, Playing)) << "the guest's view does not fill its window";
    EXPECT_TRUE(WaitFor(mHost, 10s, Crosshair)) << "the host's HUD is not drawn";
    EXPECT_TRUE(WaitFor(mGuest, 10s, Crosshair)) << "the guest's HUD is not drawn";

    for (Player* p : {&mHost, &mGuest}) {
        p->program->Signal(SIGTERM);
        EXPECT_EQ(p->program->Wait(30s), 0);
    }
}

// The menu's 3-D scene in the window's margins beside the stage (the stage's own background
// is a flat colour).
bool ShowsMenuScene(Shot const& s)
{
    return LitShare(s, 0, 0, StageX(0) - 2, kHeight) > 0.9 && LitShare(s, StageX(960) + 2, 0, kWidth, kHeight) > 0.9;
}

TEST_F(MatchProgram, AfterTheMissionTheMainMenuKeepsItsSceneAndLeadsToMultiplayer)
{
    ASSERT_NO_FATAL_FAILURE(PlayTheMissionThenMultiplayer());
    mHost.program->Signal(SIGTERM);
    EXPECT_EQ(mHost.program->Wait(30s), 0);
}

// The first player alone plays the mission to its debriefing, Continue, Multiplayer: the
// multiplayer menu shows.
void MatchProgram::PlayTheMissionThenMultiplayer()
{
    mPort = FreeUdpPort();
    ASSERT_TRUE(Open(mHost, mPort, 0)) << (mHost.program ? mHost.program->Output().substr(0, 2000) : "");
    ASSERT_TRUE(WaitFor(mHost, 60s, [](Shot const& s) { return ShowsButton(s, 330, 420, 630, 500); }));
    Tap(mHost, 480, 460);
    ASSERT_TRUE(WaitFor(mHost, 20s, [](Shot const& s) { return ShowsButton(s, 330, 220, 630, 290) && ShowsMenuScene(s); }))
        << "the main menu did not show over its scene";
    // Play, "Three Rooms", and the loading screen's Start once the level is loaded.
    Tap(mHost, 480, 255);
    Run(1500ms);
    Tap(mHost, 480, 255);
    ASSERT_TRUE(WaitFor(mHost, 60s, [](Shot const& s) { return ShowsButton(s, 330, 440, 630, 520); }))
        << "the mission did not load";
    {
        // The loading screen's panel stands over the mission's briefing picture, whose two
        // halves show left and right of it.
        Shot const loading = Grab(mHost.window);
        ASSERT_TRUE(loading.Valid());
        int const y = StageY((sample::kLoadingPanel[1] + sample::kLoadingPanel[3]) / 2);
        auto const left = loading.At(StageX(sample::kLoadingPanel[0] / 2), y);
        auto const right = loading.At(StageX((sample::kLoadingPanel[2] + sample::kMenuStageWidth) / 2), y);
        bool const briefing = Near(left, sample::kBriefingLeftColour) && Near(right, sample::kBriefingRightColour);
        if (!briefing)
            Keep(loading);
        EXPECT_TRUE(briefing) << int(left[0]) << " " << int(left[1]) << " " << int(left[2]) << " | " << int(right[0])
                              << " " << int(right[1]) << " " << int(right[2]);
    }
    Tap(mHost, 480, 480);
    Run(2000ms);
    // HUD units to the window's pixels.
    auto hud = [](int units) { return units * kHeight / sample::kMenuStageHeight; };
    std::string const w = std::to_string(mHost.window);
    // A drag on a stick from its centre by (dx, dy) pixels, held for a time.
    auto drag = [&](std::array<int, 2> const& stick, int dx, int dy, std::chrono::milliseconds hold) {
        int const x = hud(stick[0]), y = hud(stick[1]);
        ASSERT_EQ(RunBounded({mXdotool, "mousemove", "--window", w, std::to_string(x), std::to_string(y), "mousedown", "1"}, 10s), 0);
        Run(100ms);
        ASSERT_EQ(RunBounded({mXdotool, "mousemove", "--window", w, std::to_string(x + dx), std::to_string(y + dy)}, 10s), 0);
        Run(hold);
        ASSERT_EQ(RunBounded({mXdotool, "mouseup", "1"}, 10s), 0);
        Run(100ms);
    };
    // The guard is out of sight from the start: the movement stick pushed up walks the player
    // into the second room, whose green walls then fill both edges of the view.
    auto greenAt = [](Shot const& s, int x) {
        auto const p = s.At(x, kHeight / 2);
        return p[1] > p[0] + 50 && p[1] > p[2] + 50;
    };
    bool inRoomB = false;
    Shot last;
    for (auto const deadline = Clock::now() + 90s; Clock::now() < deadline && !inRoomB;) {
        drag(sample::kHudMoveStick, 0, -hud(sample::kHudStickReach + 20), 400ms);
        last = Grab(mHost.window);
        inRoomB = last.Valid() && greenAt(last, 4) && greenAt(last, kWidth - 5);
    }
    if (!inRoomB)
        Keep(last);
    ASSERT_TRUE(inRoomB) << "the walk did not reach the second room";
    // There the view turns to the guard (to the left, along the near wall, when it is not yet
    // in view) until it stands under the crosshair, and the fire button shoots until the
    // debriefing's Continue shows: the guard's walk and the turns take game time, which a loaded
    // machine stretches, so all of it runs to a deadline.
    int const fireX = hud(sample::kHudFireButton[0]);
    int const fireY = hud(sample::kHudFireButton[1]);
    auto debriefing = [](Shot const& s) { return ShowsButton(s, 330, 440, 630, 520); };
    // Where the nearest soldier stands in the view: the middle of its colour around the 16-pixel
    // column with most of it (a far soldier covers fewer); x -1 when none is in view.
    struct Spot {
        int x = -1, y = -1;
    };
    auto soldierAt = [](Shot const& s) {
        auto count = [&s](int x0, int x1, double* sx, double* sy) {
            int n = 0;
            for (int y = 60; y < kHeight - 60; y += 2)
                for (int x = std::max(0, x0); x < std::min(kWidth, x1); ++x)
                    if (Near(s.At(x, y), sample::kSoldierColour, 10)) {
                        ++n;
                        if (sx) {
                            *sx += x;
                            *sy += y;
                        }
                    }
            return n;
        };
        int best = -1, most = 20;
        for (int x0 = 0; x0 + 16 <= kWidth; x0 += 16)
            if (int const n = count(x0, x0 + 16, nullptr, nullptr); n > most) {
                most = n;
                best = x0;
            }
        Spot spot;
        if (best < 0)
            return spot;
        double sx = 0, sy = 0;
        int const n = count(best - 40, best + 56, &sx, &sy);
        spot.x = static_cast<int>(sx / n);
        spot.y = static_cast<int>(sy / n);
        return spot;
    };
    // With no soldier in view the view's middle tells whether it looks up at the ceiling (1: to
    // be tilted down) or down at the floor (-1).
    auto pitchOff = [](Shot const& s) {
        auto const p = s.At(kWidth / 2, kHeight / 2 + 20);
        return Near(p, sample::kCeilingColour, 12) ? 1 : Near(p, sample::kFloorColour, 12) ? -1 : 0;
    };
    int const reach = hud(sample::kHudStickReach);
    bool ended = false;
    for (auto const deadline = Clock::now() + 150s; Clock::now() < deadline && !ended;) {
        last = Grab(mHost.window);
        ended = last.Valid() && debriefing(last);
        if (ended || !last.Valid())
            continue;
        if (MagazineLow(last)) {
            // A tap on the ammunition panel reloads; it takes its time.
            ASSERT_EQ(RunBounded({mXdotool, "mousemove", "--window", w, std::to_string(hud(sample::kHudAmmoPanel[0])),
                                  std::to_string(hud(sample::kHudAmmoPanel[1])), "mousedown", "1"},
                                 10s),
                      0);
            Run(600ms);
            ASSERT_EQ(RunBounded({mXdotool, "mouseup", "1"}, 10s), 0);
            // A shot would cut the reload short: none until the bar is back (game time runs
            // slower than the clock on a loaded machine).
            for (auto const reloadEnd = Clock::now() + 20s; Clock::now() < reloadEnd;) {
                Run(250ms);
                last = Grab(mHost.window);
                if (last.Valid() && !MagazineLow(last))
                    break;
            }
            continue;
        }
        // Turned the short way in small steps (a step turns less than a screen's width), and
        // tilted back to level: a finger's press is never quite on the stick's centre.
        Spot const at = soldierAt(last);
        int const off = at.x < 0 ? -kWidth : at.x - kWidth / 2;
        int const tilt = at.x < 0 ? 40 * pitchOff(last) : at.y - kHeight / 2;
        if (std::abs(off) > 5 || std::abs(tilt) > 30) {
            int const px = std::abs(off) <= 5 ? 0 : (std::abs(off) > 100 ? reach / 2 : reach / 4) * (off < 0 ? -1 : 1);
            int const py = std::abs(tilt) <= 30 ? 0 : reach / 4 * (tilt < 0 ? -1 : 1);
            drag(sample::kHudCameraStick, px, py, 60ms);
            continue;
        }
        ASSERT_EQ(RunBounded({mXdotool, "mousemove", "--window", w, std::to_string(fireX), std::to_string(fireY),
                              "mousedown", "1"},
                             10s),
                  0);
        Run(150ms);
        ASSERT_EQ(RunBounded({mXdotool, "mouseup", "1"}, 10s), 0);
        Run(100ms);
    }
    if (!ended)
        Keep(last);
    ASSERT_TRUE(ended) << "the mission did not end";
    // Continue: the campaign's only mission is over, so its credits show first (their Back and
    // nothing else), then the title screen, whose "Tap to start" brings the main menu again with
    // its scene behind it, and Multiplayer leads on.
    Tap(mHost, 480, 480);
    // Back keeps to the window's bottom left corner (stage units from the window's left edge).
    int const backY = StageY((sample::kBackButtonY0 + sample::kBackButtonY1) / 2);
    auto const back = [&hud, backY](Shot const& s) {
        return Near(s.At(hud(sample::kBackButtonX0 + 10), backY), sample::kMenuButtonColour, 20) &&
               Near(s.At(hud(sample::kBackButtonX1 - 10), backY), sample::kMenuButtonColour, 20);
    };
    ASSERT_TRUE(WaitFor(mHost, 30s, [&back](Shot const& s) {
        return back(s) && !ShowsButton(s, 330, 220, 630, 290) && !ShowsButton(s, 330, 420, 630, 490);
    })) << "the campaign's end showed no credits";
    ASSERT_EQ(RunBounded({mXdotool, "mousemove", "--window", w, std::to_string(hud((sample::kBackButtonX0 + sample::kBackButtonX1) / 2)),
                          std::to_string(backY), "mousedown", "1"},
                         10s),
              0);
    Run(150ms);
    ASSERT_EQ(RunBounded({mXdotool, "mouseup", "1"}, 10s), 0);
    ASSERT_TRUE(WaitFor(mHost, 20s, [&back](Shot const& s) {
        return ShowsButton(s, 330, 420, 630, 500) && !back(s) && !ShowsButton(s, 330, 220, 630, 290);
    })) << "the credits' Back did not lead to the title screen";
    Tap(mHost, 480, 460);
    ASSERT_TRUE(WaitFor(mHost, 30s, [](Shot const& s) { return ShowsButton(s, 330, 420, 630, 490) && ShowsMenuScene(s); }))
        << "the main menu came back without its scene";
    // "Local Wi-Fi" where Play was, nothing where Options was.
    auto const multiplayerMenu = [](Shot const& s) {
        return ShowsButton(s, 330, 220, 630, 290) && !ShowsButton(s, 330, 320, 630, 390);
    };
    // On a loaded machine the menu's buttons may not take a tap yet when it is first drawn: tap
    // again while the main menu still stands there, as a player would.
    bool reached = false;
    for (int attempt = 0; attempt < 4 && !reached; ++attempt) {
        Shot const before = Grab(mHost.window);
        if (attempt > 0 && !(ShowsButton(before, 330, 420, 630, 490) && ShowsButton(before, 330, 320, 630, 390)))
            break;
        Tap(mHost, 480, 455);
        reached = WaitFor(mHost, 10s, multiplayerMenu);
    }
    EXPECT_TRUE(reached || WaitFor(mHost, 10s, multiplayerMenu)) << "Multiplayer did not lead to the multiplayer menu";
}

// A match played to its end from the menus, twice from the same two programs: its own suite,
// for its own time.
class MatchToItsEnd : public MatchProgram {
protected:
    void PlayUntilTheShotEndsIt(Player& shooter);
    void PlayFromTheLobby(Player& shooter);
    // Leave on both results screens, until both show their local match menus.
    void LeaveTheResults();
    void TearDown() override
    {
        // With VN_CONSOLE=1 each program's console log is kept beside the pictures.
        if (char const* folder = std::getenv("VN_TEST_SHOTS"))
            for (Player* p : {&mHost, &mGuest}) {
                std::error_code ignored;
                fs::copy_file(p->root.Path() + "/data/consoleOutput.txt",
                              std::string(folder) + (p == &mHost ? "/host.log" : "/guest.log"),
                              fs::copy_options::overwrite_existing, ignored);
            }
    }
    void StopBoth()
    {
        for (Player* p : {&mHost, &mGuest}) {
            p->program->Signal(SIGTERM);
            EXPECT_EQ(p->program->Wait(30s), 0);
        }
    }
};

// A match from the menus in which the shooter fires at the other player until it ends (one
// kill is the sample's score limit); both then show the results.
void MatchToItsEnd::PlayUntilTheShotEndsIt(Player& shooter)
{
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    ASSERT_NO_FATAL_FAILURE(ReachTheLobby());
    ASSERT_NO_FATAL_FAILURE(PlayFromTheLobby(shooter));
}

// From the lobby on both: the host's Start, then the shooter fires until both show the results.
void MatchToItsEnd::PlayFromTheLobby(Player& shooter)
{
    Tap(mHost, 480, 335);
    ASSERT_TRUE(WaitFor(mHost, 30s, Playing)) << "the host's view does not fill its window";
    ASSERT_TRUE(WaitFor(mGuest, 30s, Playing)) << "the guest's view does not fill its window";
    // The players spawn facing each other; the shooter turns to the other and fires.
    ASSERT_TRUE(ShootUntilResults(shooter, 150s)) << "the shots never ended the match";
    Player& other = &shooter == &mHost ? mGuest : mHost;
    ASSERT_TRUE(WaitFor(other, 30s, ResultsShown)) << "the other player shows no results";
    // The top players' names and points on both.
    EXPECT_TRUE(WaitFor(mHost, 10s, TopPlayersDrawn)) << "the host's results name no top players";
    EXPECT_TRUE(WaitFor(mGuest, 10s, TopPlayersDrawn)) << "the guest's results name no top players";
}

// The guest's shots travel to the host, which decides them and counts the kill.
TEST_F(MatchToItsEnd, TheGuestShootsTheHostAndTheResultsShowOnBoth)
{
    PlayUntilTheShotEndsIt(mGuest);
    StopBoth();
}

// The host's own shots are decided where they are fired, and count there.
TEST_F(MatchToItsEnd, TheHostShootsTheGuestAndTheResultsShowOnBoth)
{
    PlayUntilTheShotEndsIt(mHost);
    StopBoth();
}

// Leave on the results screen: both programs are back in their local match menus, drawn (Host
// and Join: both played in the match).
TEST_F(MatchToItsEnd, LeavingTheResultsLeadsBothBackToTheMenus)
{
    ASSERT_NO_FATAL_FAILURE(PlayUntilTheShotEndsIt(mGuest));
    LeaveTheResults();
    StopBoth();
}

void MatchToItsEnd::LeaveTheResults()
{
    for (Player* p : {&mHost, &mGuest})
        Tap(*p, 480, 475);
    auto hostOrJoin = [](Shot const& s) { return ShowsButton(s, 330, 220, 630, 290) && ShowsButton(s, 330, 320, 630, 390); };
    EXPECT_TRUE(WaitFor(mHost, 60s, hostOrJoin)) << "the host is not back in the local match menu";
    // The guest may hear that the host has gone before its own Leave is through: the match's
    // message box says so, and its OK leaves too.
    int const* ok = sample::kBoxOkButton;
    bool boxSeen = false;
    bool back = WaitFor(mGuest, 60s, [&](Shot const& s) {
        boxSeen = boxSeen || ShowsButton(s, ok[0], ok[1], ok[2], ok[3]);
        return hostOrJoin(s) || boxSeen;
    });
    if (back && boxSeen) {
        Tap(mGuest, (ok[0] + ok[2]) / 2, (ok[1] + ok[3]) / 2);
        back = WaitFor(mGuest, 60s, hostOrJoin);
    }
    EXPECT_TRUE(back) << "the guest is not back in the local match menu";
}

// After the results' Leave both play a second match from their menus, as the first: full
// window, the HUD, the results with their top players.
// Matches and missions in a row from the same programs: each its own suite, for its own time.
class MatchAfterMatch : public MatchToItsEnd {};
class MatchAfterMission : public MatchToItsEnd {};

TEST_F(MatchAfterMatch, ASecondMatchFromTheSameProgramsPlaysLikeTheFirst)
{
    ASSERT_NO_FATAL_FAILURE(PlayUntilTheShotEndsIt(mGuest));
    ASSERT_NO_FATAL_FAILURE(LeaveTheResults());
    ASSERT_NO_FATAL_FAILURE(HostAndJoin());
    Tap(mHost, 480, 335);
    for (Player* p : {&mHost, &mGuest}) {
        char const* who = p == &mHost ? "host" : "guest";
        ASSERT_TRUE(WaitFor(*p, 30s, Playing)) << "the " << who << "'s view does not fill its window again";
        EXPECT_TRUE(WaitFor(*p, 10s, Crosshair)) << "the " << who << "'s HUD is not drawn again";
    }
    ASSERT_TRUE(ShootUntilResults(mHost, 150s)) << "the shots never ended the second match";
    ASSERT_TRUE(WaitFor(mGuest, 30s, ResultsShown)) << "the guest shows no results of the second match";
    EXPECT_TRUE(WaitFor(mHost, 10s, TopPlayersDrawn)) << "the host's second results name no top players";
    EXPECT_TRUE(WaitFor(mGuest, 10s, TopPlayersDrawn)) << "the guest's second results name no top players";
    StopBoth();
}

// The first program plays the mission to its debriefing and goes on to Multiplayer; a second
// program joins its match, which plays to its results on both.
TEST_F(MatchAfterMission, AMissionToItsDebriefingThenAMatchToItsResults)
{
    ASSERT_NO_FATAL_FAILURE(PlayTheMissionThenMultiplayer());
    ASSERT_TRUE(Open(mGuest, mPort, 1060)) << (mGuest.program ? mGuest.program->Output().substr(0, 2000) : "");
    ASSERT_NO_FATAL_FAILURE(ReachTheLocalMatchScreen(false));
    ASSERT_NO_FATAL_FAILURE(HostAndJoin());
    Tap(mHost, 480, 335);
    for (Player* p : {&mHost, &mGuest}) {
        char const* who = p == &mHost ? "host" : "guest";
        ASSERT_TRUE(WaitFor(*p, 30s, Playing)) << "the " << who << "'s view does not fill its window";
        EXPECT_TRUE(WaitFor(*p, 10s, Crosshair)) << "the " << who << "'s HUD is not drawn";
    }
    ASSERT_TRUE(ShootUntilResults(mGuest, 150s)) << "the shots never ended the match";
    ASSERT_TRUE(WaitFor(mHost, 30s, ResultsShown)) << "the host shows no results";
    EXPECT_TRUE(WaitFor(mHost, 10s, TopPlayersDrawn)) << "the host's results name no top players";
    EXPECT_TRUE(WaitFor(mGuest, 10s, TopPlayersDrawn)) << "the guest's results name no top players";
    StopBoth();
}

// The host's lobby lists its players: the host alone, then the guest with it as it joins, the
// host alone again once the guest has left.
TEST_F(MatchToItsEnd, TheHostsLobbyListsThePlayersAsTheyComeAndGo)
{
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    ASSERT_NO_FATAL_FAILURE(ReachTheLocalMatchScreen());
    Tap(mHost, 480, 255);
    ASSERT_TRUE(WaitFor(mHost, 60s, LobbyShown)) << "the host shows no match lobby";
    int alone = 0;
    ASSERT_TRUE(WaitFor(mHost, 20s, [&alone](Shot const& s) { return (alone = PlayersLineWidth(s)) > 0; }))
        << "the lobby lists no player";
    Tap(mGuest, 480, 355);
    Run(2000ms);
    Tap(mGuest, 480, 255);
    ASSERT_TRUE(WaitFor(mGuest, 60s, LobbyShown)) << "the guest shows no match lobby";
    int both = 0;
    EXPECT_TRUE(WaitFor(mHost, 30s, [&](Shot const& s) { return (both = PlayersLineWidth(s)) > alone + 20; }))
        << "the host's lobby did not list the guest (line " << alone << " then " << both << " pixels wide)";
    Tap(mGuest, 480, 455);
    EXPECT_TRUE(WaitFor(mHost, 30s, [&](Shot const& s) {
        int const w = PlayersLineWidth(s);
        return w > 0 && std::abs(w - alone) <= 4;
    })) << "the host's lobby still lists the guest who left";
    StopBoth();
}

// A player who leaves the lobby is back in the list of hosts, and can join again from there.
TEST_F(MatchToItsEnd, TheGuestLeavesTheLobbyForTheListOfHosts)
{
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    ASSERT_NO_FATAL_FAILURE(ReachTheLobby());
    Tap(mGuest, 480, 455);
    auto hostList = [](Shot const& s) { return ShowsButton(s, 330, 220, 630, 290) && ShowsButton(s, 330, 320, 630, 390); };
    ASSERT_TRUE(WaitFor(mGuest, 30s, hostList)) << "leaving the lobby did not lead back to the hosts";
    // "First host" again, once the list has heard the host: back in its lobby.
    Run(2000ms);
    Tap(mGuest, 480, 255);
    EXPECT_TRUE(WaitFor(mGuest, 60s, LobbyShown)) << "picking the host again did not lead back into its lobby";
    StopBoth();
}

// Joining from the list of hosts when nobody is there to join, when the host goes away, and
// when the host starts after the list was opened: a suite of its own, for its own time.
class MatchJoining : public MatchToItsEnd {
protected:
    void TapBack(Player const& p)
    {
        Tap(p, (sample::kBackButtonX0 + sample::kBackButtonX1) / 2, (sample::kBackButtonY0 + sample::kBackButtonY1) / 2);
    }
};

// "First host" picked before any host answered: the waiting screen says the join failed (not
// "Joining" for ever), and Back returns to the list of hosts.
TEST_F(MatchJoining, APickWithNoHostEndsOnTheFailureScreenAndBackReturnsToTheList)
{
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    ASSERT_NO_FATAL_FAILURE(ReachTheLocalMatchScreen());
    // Nobody hosts: the host's program stays on its local match screen.
    Tap(mGuest, 480, 355);
    ASSERT_TRUE(WaitFor(mGuest, 20s, HostListShown)) << "Join did not show the list of hosts";
    Tap(mGuest, 480, 255);
    ASSERT_TRUE(WaitFor(mGuest, 20s, JoinFailedShown)) << "the waiting screen never said the join failed";
    TapBack(mGuest);
    EXPECT_TRUE(WaitFor(mGuest, 20s, [](Shot const& s) { return HostListShown(s) && !JoinFailedShown(s); }))
        << "Back did not return to the list of hosts";
    StopBoth();
}

// A message box's OK.
bool NoticeShown(Shot const& s)
{
    return ShowsButton(s, sample::kBoxOkButton[0], sample::kBoxOkButton[1], sample::kBoxOkButton[2], sample::kBoxOkButton[3]);
}

// The host the guest picked is gone by the time it is asked: once the link gives the silent
// host up, the guest hears that the host closed the room and, past its OK, the waiting screen
// says the join failed; Back returns to the list.
TEST_F(MatchJoining, AHostThatWentAwayEndsOnTheFailureScreen)
{
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    ASSERT_NO_FATAL_FAILURE(ReachTheLocalMatchScreen());
    Tap(mHost, 480, 255);
    ASSERT_TRUE(WaitFor(mHost, 60s, LobbyShown)) << "the host shows no match lobby";
    Tap(mGuest, 480, 355);
    ASSERT_TRUE(WaitFor(mGuest, 20s, HostListShown)) << "Join did not show the list of hosts";
    // The list hears the host, then the host's program ends without a word.
    Run(3000ms);
    mHost.program->Signal(SIGKILL);
    mHost.program->Wait(30s);
    Tap(mGuest, 480, 255);
    ASSERT_TRUE(WaitFor(mGuest, 60s, NoticeShown)) << "the guest was not told that the host went away";
    EXPECT_FALSE(LobbyShown(Grab(mGuest.window)));
    Tap(mGuest, (sample::kBoxOkButton[0] + sample::kBoxOkButton[2]) / 2, (sample::kBoxOkButton[1] + sample::kBoxOkButton[3]) / 2);
    ASSERT_TRUE(WaitFor(mGuest, 20s, JoinFailedShown)) << "past the notice, the guest still waits for a host that is gone";
    TapBack(mGuest);
    EXPECT_TRUE(WaitFor(mGuest, 20s, HostListShown)) << "Back did not return to the list of hosts";
    mGuest.program->Signal(SIGTERM);
    EXPECT_EQ(mGuest.program->Wait(30s), 0);
}

// The list of hosts opened before the host starts keeps asking: the host appears in it, and one
// pick joins its lobby (no second search from the list being shown again).
TEST_F(MatchJoining, AHostThatStartsAfterTheListOpenedAppearsAndIsJoined)
{
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    ASSERT_NO_FATAL_FAILURE(ReachTheLocalMatchScreen());
    Tap(mGuest, 480, 355);
    ASSERT_TRUE(WaitFor(mGuest, 20s, HostListShown)) << "Join did not show the list of hosts";
    // The list's own search went out to nobody.
    Run(3000ms);
    Tap(mHost, 480, 255);
    ASSERT_TRUE(WaitFor(mHost, 60s, LobbyShown)) << "the host shows no match lobby";
    // A few of the list's broadcasts reach the host now.
    Run(3000ms);
    Tap(mGuest, 480, 255);
    EXPECT_TRUE(WaitFor(mGuest, 60s, LobbyShown)) << "the host that started later was not joined from the open list";
    EXPECT_FALSE(JoinFailedShown(Grab(mGuest.window)));
    StopBoth();
}

} // namespace
} // namespace vntest
