// Copies of the program on one private X display, each with its own sandbox of the sample data,
// driven as players do with the mouse: two play a local match (Multiplayer, "Local Wi-Fi", Host
// on one; Join, "First host" on the other), the match lobby and its Start, then play; one plays
// the mission to its end and goes on to the multiplayer menus. The windows are read back and
// checked at each step. Every wait is bounded; the programs are stopped by the test.
#include "gameplay/program/ProgramFrames.h"
#include "gameplay/program/ProgramHudText.h"
#include "gameplay/program/ProgramMenus.h"
#include "gameplay/program/ProgramProfile.h"
#include "gameplay/program/ProgramSoldier.h"
#include "gameplay/program/ProgramSound.h"
#include "App/Application.h"
#include "Profiles/Experience.h"
#include "support/FreePort.h"
#include "support/OnlineServers.h"
#include "support/ProgramWindow.h"

#include "vntools/PixelFont.h"
#include "vntools/PlayerService.h"
#include "vntools/SampleArms.h"
#include "vntools/SampleCareer.h"
#include "vntools/SampleHud.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleOnline.h"
#include "vntools/SampleResults.h"
#include "vntools/SampleStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <chrono>
#include <system_error>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vntest {
namespace {

namespace fs = std::filesystem;
namespace sample = vntools::sample;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = WindowPicture::kWidth;
constexpr int kHeight = WindowPicture::kHeight;

bool Near(std::array<std::uint8_t, 3> const& a, std::array<std::uint8_t, 3> const& b, int tolerance = 12)
{
    return CloseColour(a, b, tolerance);
}

// The share of pixels of a rectangle that are not black.
double LitShare(WindowPicture const& s, int x0, int y0, int x1, int y1)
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

// In play: no lobby, the view over the whole window.
bool Playing(WindowPicture const& s)
{
    return !s.HasButton({330, 300, 630, 370}) && LitShare(s, 0, 0, kWidth / 2, kHeight) > 0.9 &&
           LitShare(s, kWidth / 2, 0, kWidth, kHeight) > 0.9;
}

// The HUD's crosshair at the window's centre.
bool Crosshair(WindowPicture const& s)
{
    for (int y = kHeight / 2 - 6; y <= kHeight / 2 + 6; ++y)
        for (int x = kWidth / 2 - 6; x <= kWidth / 2 + 6; ++x)
            if (Near(s.At(x, y), {255, 255, 255}, 30))
                return true;
    return false;
}

// Rows over which the view's top edge (the ceiling against what stands below it) passes from
// one colour to the next, the middle of the columns about the view's middle that show one; -1
// with too few. A sharp view steps in a row; a blurred one mixes the two over several.
int CeilingEdgeRows(WindowPicture const& s)
{
    std::vector<int> rows;
    for (int x = kWidth * 3 / 10; x < kWidth * 7 / 10; x += 6) {
        int y = kHeight / 8;
        if (!Near(s.At(x, y), sample::kCeilingColour, 12))
            continue;
        while (y < kHeight * 6 / 10 && Near(s.At(x, y), sample::kCeilingColour, 12))
            ++y;
        if (y + 10 >= kHeight * 6 / 10)
            continue;
        auto const below = s.At(x, y + 10);
        int end = y;
        while (end < y + 10 && !Near(s.At(x, end), below, 12))
            ++end;
        // Something else below the edge (a control, another edge): not this one.
        if (end == y + 10 || Near(below, sample::kCeilingColour, 24))
            continue;
        rows.push_back(end - y);
    }
    if (rows.size() < 10)
        return -1;
    std::sort(rows.begin(), rows.end());
    return rows[rows.size() / 2];
}

// The other player's figure in a view: the box of the soldier's flat colour.
struct Figure {
    bool seen = false;
    int x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
    int CentreX() const { return (x0 + x1) / 2; }
    int Height() const { return y1 - y0 + 1; }
};
Figure See(WindowPicture const& s)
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

// The other player's figure once two pictures in a row agree on it: a loaded machine's window
// may still show a frame from before the last step.
Figure SteadyFigure(ProgramWindow& p)
{
    Figure last = See(p.Read());
    for (auto const end = Clock::now() + 3s; Clock::now() < end;) {
        p.Run(150ms);
        Figure const next = See(p.Read());
        if (next.seen == last.seen && next.x0 == last.x0 && next.y0 == last.y0 && next.x1 == last.x1 && next.y1 == last.y1)
            break;
        last = next;
    }
    return last;
}

// The match's results: the stats screen's panel and its Leave button.
bool ResultsShown(WindowPicture const& s)
{
    return s.HasButton({330, 440, 630, 510}) && Near(s.At(WindowPicture::X(210), WindowPicture::Y(100)), sample::kMenuPanelColour);
}

// How wide the lobby's line of players is drawn (window pixels; 0 when empty): the span of its
// white text.
int PlayersLineWidth(WindowPicture const& s)
{
    int x0 = kWidth, x1 = -1;
    for (int y = WindowPicture::Y(sample::kLobbyPlayersY0); y < WindowPicture::Y(sample::kLobbyPlayersY0 + 32); ++y)
        for (int x = WindowPicture::X(sample::kLobbyPlayersX0); x < WindowPicture::X(sample::kLobbyPlayersX0 + sample::kLobbyPlayersWidth); ++x)
            if (Near(s.At(x, y), {255, 255, 255}, 60)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
            }
    return x1 < x0 ? 0 : x1 - x0 + 1;
}

// The results' line of top players is drawn: white text across the middle of its row.
bool TopPlayersDrawn(WindowPicture const& s)
{
    int lit = 0;
    for (int y = WindowPicture::Y(180); y < WindowPicture::Y(212); ++y)
        for (int x = WindowPicture::X(220); x < WindowPicture::X(740); ++x)
            lit += Near(s.At(x, y), {255, 255, 255}, 60) ? 1 : 0;
    return lit > 20;
}

// The waiting screen's line that says the join failed is drawn: white text in its row (where
// the lobby has its Start button and the list its search), on the screen's own panel (no box
// over it).
bool JoinFailedShown(WindowPicture const& s)
{
    if (s.HasButton({330, 300, 630, 370}) || s.HasButton({330, 320, 630, 390}) ||
        !Near(s.At(WindowPicture::X(290), WindowPicture::Y(540)), sample::kMenuPanelColour))
        return false;
    int lit = 0;
    for (int y = WindowPicture::Y(sample::kJoinFailedY0); y < WindowPicture::Y(sample::kJoinFailedY0 + 32); ++y)
        for (int x = WindowPicture::X(sample::kJoinFailedX0); x < WindowPicture::X(sample::kJoinFailedX0 + sample::kJoinFailedWidth); ++x)
            lit += Near(s.At(x, y), {255, 255, 255}, 60) ? 1 : 0;
    return lit > 20;
}

// The list of hosts: "First host" and "Search again" (where the local match screen has Host
// and Join, but not its mode buttons).
bool HostListShown(WindowPicture const& s)
{
    return s.HasButton({330, 220, 630, 290}) && s.HasButton({330, 320, 630, 390}) && !LocalMatchShown(s);
}

// A timed match's warm-up lasts ten seconds of the game's time, and the game steps a frame by
// a tenth of a second at most: on a loaded machine, whose frames come late, it lasts longer on
// the clock. Waited out for as long as frames over a second apart would make it.
constexpr auto kWarmUpWait = 120s;
// A match's results show five seconds of the game's time after its end: waited for alike.
constexpr auto kResultsWait = 60s;

// A HUD position (HUD units) in the window's pixels.
int HudPixel(int units)
{
    return units * kHeight / sample::kMenuStageHeight;
}

// The magazine's bar under the rounds: its longest row of amber pixels.
int MagazineBar(WindowPicture const& s)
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
    return longest;
}

// Shorter than a quarter of its panel, a reload is due.
bool MagazineLow(WindowPicture const& s)
{
    return MagazineBar(s) < (HudPixel(sample::kHudAmmoPanel[0] + sample::kHudAmmoHalfWidth) -
                             HudPixel(sample::kHudAmmoPanel[0] - sample::kHudAmmoHalfWidth)) /
                                4;
}

// The objective target's health bar: its green pixels along the bar's middle row.
int TargetHealthBar(WindowPicture const& s)
{
    int n = 0;
    int const y = HudPixel(sample::kHudHealthBar[1]);
    for (int x = HudPixel(sample::kHudHealthBar[0]) - 2; x < HudPixel(sample::kHudHealthBar[0] + sample::kHudHealthBarLength) + 2; ++x)
        n += Near(s.At(x, y), sample::kHudHealthColour, 20) ? 1 : 0;
    return n;
}

// The frames a program has begun, as a figure that moments and halfway points share.
class FrameTrace {
public:
    explicit FrameTrace(std::string path) : mCount(std::move(path)) {}
    double Count() { return static_cast<double>(mCount.Count()); }

private:
    programframes::FrameCount mCount;
};

// A moment of a program's play: the clock's time and the frames it had begun.
struct PlayMoment {
    Clock::time_point at{};
    double frames = 0.0;
};

// Between two moments, the one halfway.
PlayMoment Halfway(PlayMoment const& a, PlayMoment const& b)
{
    return {a.at + (b.at - a.at) / 2, (a.frames + b.frames) / 2.0};
}

// The game's time from one moment to another: the clock's, but no more than the longest step
// the game takes for each frame between them (a loaded machine's late frames step the world by
// no more, so its world runs slower than the clock).
double GameMs(PlayMoment const& from, PlayMoment const& to)
{
    double const clock = std::chrono::duration<double, std::milli>(to.at - from.at).count();
    return std::min(clock, (to.frames - from.frames) * Application::kFrameStepLimit);
}

// The perk button drawn at its place: its colour inside its square's corners.
bool PerkButtonShown(WindowPicture const& s)
{
    int const h = sample::kHudPerkHalfSize - 4;
    for (int dy : {-h, h})
        for (int dx : {-h, h})
            if (!Near(s.At(HudPixel(sample::kHudPerkButton[0] + dx), HudPixel(sample::kHudPerkButton[1] + dy)),
                      sample::kHudPerkColour, 14))
                return false;
    return true;
}

// The walk stick's knob drawn at its place: a timed match's warm-up hides it while the controls
// are off.
bool WalkStickShown(WindowPicture const& s)
{
    auto const p = s.At(HudPixel(sample::kHudMoveStick[0]), HudPixel(sample::kHudMoveStick[1]));
    return p[0] > 140 && p[1] > 140;
}

// The white text on the HUD's message line (HUD units wide; 0 when it is empty).
int MessageLineWidth(WindowPicture const& s)
{
    auto const [first, last] = s.TextSpan(sample::kHudMessageLine[0], sample::kHudMessageLine[1],
                                          sample::kHudMessageLine[0] + sample::kHudMessageWidth,
                                          sample::kHudMessageLine[1] + sample::kHudMessageHeight);
    return first < 0 ? 0 : last - first + 1;
}

// How wide a line of the sample's pixel font is drawn on the HUD's message line (HUD units,
// from its first lit column to its last): each glyph advances its width and a column; at the
// line's height a font pixel is that height over the em's pixels; and the line stretches across
// a window wider than the HUD's own shape by the ratio of the two.
double MessageTextWidth(std::string const& text)
{
    vntools::fonts::PixelFont const font = vntools::fonts::SamplePixelFont();
    int columns = 0;
    for (char const c : text)
        for (vntools::fonts::PixelGlyph const& g : font.glyphs)
            if (g.code == static_cast<char32_t>(static_cast<unsigned char>(c))) {
                int width = g.width;
                for (std::string const& row : g.rows)
                    width = std::max(width, static_cast<int>(row.size()));
                columns += width + 1;
                break;
            }
    double const stretch = (double(kWidth) / kHeight) / (double(sample::kMenuStageWidth) / sample::kMenuStageHeight);
    return (columns - 1) * double(sample::kHudMessageHeight) / font.emPixels * stretch;
}

class MatchProgram : public testing::Test {
protected:
    void SetUp() override
    {
        if (!mDisplay.Available())
            GTEST_SKIP() << mDisplay.WhyNot();
    }

    // Waits `time` while both programs run.
    void Run(std::chrono::milliseconds time) { mHost.Run(time); }

    // Starts a player's program on the match port, its window moved to x.
    bool Open(ProgramWindow& p, int port, int x)
    {
        return p.Open(VN_PROGRAM, {{"VN_MATCH_PORT", std::to_string(port)}}) && p.Place(x, 0);
    }

    void PlayTheMissionThenMultiplayer();

    // Both players' programs, side by side.
    void OpenBoth()
    {
        int const port = mPort = vntest::FreeLoopbackUdpPort();
        ASSERT_GT(port, 0);
        ASSERT_TRUE(Open(mHost, port, 0)) << mHost.WhyNot();
        ASSERT_TRUE(Open(mGuest, port, 1060)) << mGuest.WhyNot();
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
        ASSERT_TRUE(TapUntil(mHost, 480, 255, LocalMatchShown, [](WindowPicture const& s) { return !LocalMatchShown(s); }, 120s, 45s))
            << "Host did not leave the local match screen";
        ASSERT_TRUE(TapUntil(mGuest, 480, 355, LocalMatchShown, HostListShown)) << "Join did not show the list of hosts";
        // A guest that picks the first host before the host has answered its search waits on
        // "Joining" with nobody to join (a loaded machine is slow to answer): like a player, it
        // goes back and picks again.
        bool guestIn = false;
        for (int attempt = 0; attempt < 4 && !guestIn; ++attempt) {
            Run(2000ms);
            if (HostListShown(mGuest.Read()))
                Tap(mGuest, 480, 255);
            guestIn = mGuest.WaitFor(30s, LobbyShown);
            if (!guestIn && !HostListShown(mGuest.Read())) {
                Tap(mGuest, (vntools::sample::kBackButtonX0 + vntools::sample::kBackButtonX1) / 2,
                    (vntools::sample::kBackButtonY0 + vntools::sample::kBackButtonY1) / 2);
                mGuest.WaitFor(20s, HostListShown);
            }
        }

        // The match lobby on both, over the whole stage: its Start button and its panel from
        // corner to corner.
        ASSERT_TRUE(mHost.WaitFor(60s, LobbyShown)) << "the host shows no match lobby";
        ASSERT_TRUE(guestIn) << "the guest shows no match lobby";
    }
    // The host's Start in the lobby.
    void StartTheMatch()
    {
        ASSERT_TRUE(TapUntil(mHost, 480, 335, LobbyShown, [](WindowPicture const& s) { return !LobbyShown(s); }, 120s, 45s))
            << "the lobby's Start did not start the match";
    }
    // The host's Start tapped in the lobby; both views fill their windows and both warm-ups
    // end (the perk button drawn with the loadout).
    void StartAndWaitOutTheWarmUp()
    {
        Tap(mHost, 480, 335);
        ASSERT_TRUE(mHost.WaitFor(30s, Playing)) << "the host's view does not fill its window";
        ASSERT_TRUE(mGuest.WaitFor(30s, Playing)) << "the guest's view does not fill its window";
        for (ProgramWindow* p : {&mHost, &mGuest})
            ASSERT_TRUE(p->WaitFor(kWarmUpWait, PerkButtonShown)) << Whose(*p) << " warm-up never ended";
    }
    // The match over: `last` (the window not yet seen ending) shows its results, and both name
    // their top players with their points.
    void ResultsWithTopPlayersOnBoth(ProgramWindow& last, char const* results = "results")
    {
        ASSERT_TRUE(last.WaitFor(kResultsWait, ResultsShown)) << (&last == &mHost ? "the host" : "the guest") << " shows no " << results;
        for (ProgramWindow* p : {&mHost, &mGuest})
            EXPECT_TRUE(p->WaitFor(10s, TopPlayersDrawn)) << Whose(*p) << " " << results << " name no top players";
    }
    char const* Whose(ProgramWindow const& p) const { return &p == &mHost ? "the host's" : "the guest's"; }
    bool TapUntil(ProgramWindow& p, int x, int y, std::function<bool(WindowPicture const&)> const& before,
                  std::function<bool(WindowPicture const&)> const& after, std::chrono::seconds limit = 120s,
                  std::chrono::seconds retry = 45s)
    {
        return p.TapUntil(x, y, before, after, limit, retry);
    }
    // Both from the title screen through Multiplayer and "Local Wi-Fi" to Host and Join.
    // The host is at the multiplayer menu already when hostAtTitle is false.
    void ReachTheLocalMatchScreen(bool hostAtTitle = true)
    {
        std::vector<ProgramWindow*> atTitle = {&mGuest};
        if (hostAtTitle)
            atTitle.insert(atTitle.begin(), &mHost);
        // The title screen's "Tap to start", then the main menu's Multiplayer.
        auto titleShown = [](WindowPicture const& s) { return s.HasButton({330, 420, 630, 500}) && !MainMenuShown(s); };
        for (ProgramWindow* p : atTitle) {
            ASSERT_TRUE(p->WaitFor(60s, titleShown)) << "the title screen did not show";
            ASSERT_TRUE(TapUntil(*p, 480, 460, titleShown, MainMenuShown)) << "the main menu did not show";
        }
        for (ProgramWindow* p : atTitle)
            ASSERT_TRUE(TapUntil(*p, 480, 455, MainMenuShown, MultiplayerShown)) << "the multiplayer screen did not show";
        // "Local Wi-Fi" on both, to Host and Join.
        for (ProgramWindow* p : {&mHost, &mGuest})
            ASSERT_TRUE(TapUntil(*p, 480, 255, MultiplayerShown, LocalMatchShown)) << "the local match screen did not show";
        Run(500ms);
    }
    static bool LobbyShown(WindowPicture const& s)
    {
        return s.HasButton({330, 300, 630, 370}) && Near(s.At(WindowPicture::X(20), WindowPicture::Y(20)), sample::kMenuPanelColour) &&
               Near(s.At(WindowPicture::X(940), WindowPicture::Y(620)), sample::kMenuPanelColour);
    }

    // A finger put down on a HUD control (HUD units), moved by (dx, dy) pixels, held a while.
    void Hold(ProgramWindow& p, std::array<int, 2> const& at, int dx, int dy, std::chrono::milliseconds time)
    {
        int const x = HudPixel(at[0]), y = HudPixel(at[1]);
        EXPECT_TRUE(p.Press(x, y));
        Run(80ms);
        EXPECT_TRUE(p.MoveTo(x + dx, y + dy));
        Run(time);
        EXPECT_TRUE(p.Release());
        Run(80ms);
    }

    // The shooter turns until the other player stands under its crosshair and fires, until its
    // window shows the results screen or the time is up.
    bool ShootUntilResults(ProgramWindow& shooter, std::chrono::seconds limit)
    {
        return ShootUntil(shooter, limit, [] { return false; });
    }
    // The same until `done` holds (asked between shots) or the results show.
    bool ShootUntil(ProgramWindow& shooter, std::chrono::seconds limit, std::function<bool()> const& done)
    {
        // The stick turns the view the faster the farther it is pushed: pixels of turn per
        // pixel of push in one hold, learnt on the way.
        double gain = 4.0;
        int reloads = 0;
        WindowPicture s;
        for (auto const deadline = Clock::now() + limit; Clock::now() < deadline;) {
            s = shooter.Read();
            if (ResultsShown(s) || done())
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
                    s = shooter.Read();
                    refilled = s.Valid() && (!MagazineLow(s) || ResultsShown(s));
                }
                if (!refilled) {
                    ADD_FAILURE() << "reload " << reloads << " never filled the magazine";
                    shooter.Keep(s);
                    return false;
                }
                continue;
            }
            Figure const f = See(s);
            int const off = f.seen ? f.CentreX() - kWidth / 2 : 200;
            bool const facing = f.seen && f.x0 - 6 <= kWidth / 2 && kWidth / 2 <= f.x1 + 6;
            // Each burst's recoil lifts the view: while the crosshair is over the figure's head
            // or under its hips, the stick tilts it back to the upper body first.
            if (facing && (kHeight / 2 < f.y0 + f.Height() / 8 || kHeight / 2 > f.y0 + f.Height() * 2 / 3)) {
                int const tilt = f.y0 + f.Height() / 3 - kHeight / 2;
                Hold(shooter, sample::kHudCameraStick, 0, tilt > 0 ? 22 : -22, 60ms);
                Run(100ms);
                continue;
            }
            // Fire while the crosshair is on the figure or close by: the weapon's spread takes
            // some shots onto it (the stick's dead zone allows no finer aim).
            if (facing) {
                Hold(shooter, sample::kHudFireButton, 0, 0, 300ms);
                continue;
            }
            // The stick does nothing within its dead zone.
            int const push = std::clamp(static_cast<int>(std::lround(std::abs(off) / gain)), 20, 30);
            int const step = off > 0 ? push : -push;
            Hold(shooter, sample::kHudCameraStick, step, 0, 60ms);
            Run(100ms);
            Figure const after = See(shooter.Read());
            if (f.seen && after.seen && after.CentreX() != f.CentreX())
                gain = std::clamp(std::abs(f.CentreX() - after.CentreX()) / double(std::abs(step)), 0.5, 40.0);
        }
        shooter.Keep(s);
        ProgramWindow& other = &shooter == &mHost ? mGuest : mHost;
        other.Keep(other.Read());
        return false;
    }

    // A tap at a point of the menus' stage.
    void Tap(ProgramWindow& p, int x, int y) { EXPECT_TRUE(p.Tap(x, y)); }

    // Both windows side by side on one display.
    ProgramDisplay mDisplay{"3150x640x24"};
    ProgramWindow mHost{mDisplay}, mGuest{mDisplay};
    int mPort = 0;
};

TEST_F(MatchProgram, HostAndJoinThroughTheMenusThenPlayFullWindowWithTheHud)
{
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    ASSERT_NO_FATAL_FAILURE(ReachTheLobby());

    // The host starts the match: the lobby goes, each view fills its window and the HUD's
    // crosshair is drawn at its centre.
    ASSERT_NO_FATAL_FAILURE(StartTheMatch());
    EXPECT_TRUE(mHost.WaitFor(90s, Playing)) << "the host's view does not fill its window";
    EXPECT_TRUE(mGuest.WaitFor(90s, Playing)) << "the guest's view does not fill its window";
    EXPECT_TRUE(mHost.WaitFor(10s, Crosshair)) << "the host's HUD is not drawn";
    EXPECT_TRUE(mGuest.WaitFor(10s, Crosshair)) << "the guest's HUD is not drawn";
    // Each player has his loadout: the HUD shows his perk button (the match's warm-up, which
    // hides it, over).
    EXPECT_TRUE(mHost.WaitFor(kWarmUpWait, PerkButtonShown)) << "the host's HUD shows no perk button";
    EXPECT_TRUE(mGuest.WaitFor(kWarmUpWait, PerkButtonShown)) << "the guest's HUD shows no perk button";

    for (ProgramWindow* p : {&mHost, &mGuest})
        EXPECT_EQ(p->Stop(), 0);
}

// The HUD's clock: which pixels of its box show its white text (every pixel of the box).
std::vector<bool> ClockText(WindowPicture const& s)
{
    std::vector<bool> text;
    if (!s.Valid())
        return text;
    for (int y = HudPixel(sample::kHudTimer[1]); y < HudPixel(sample::kHudTimer[1] + sample::kHudTimerHeight); ++y)
        for (int x = HudPixel(sample::kHudTimer[0]); x < HudPixel(sample::kHudTimer[0] + sample::kHudTimerWidth); ++x)
            text.push_back(Near(s.At(x, y), {255, 255, 255}, 60));
    return text;
}
int Lit(std::vector<bool> const& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), true));
}

// The sample's match is timed: through its warm-up (the walk stick hidden) the HUD's clock
// shows one unchanging text, the match's length; once play starts it counts down, its text
// changing from one second to the next.
TEST_F(MatchProgram, TheHudsClockShowsTheMatchsLengthThroughTheWarmUpThenCountsDown)
{
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    ASSERT_NO_FATAL_FAILURE(ReachTheLobby());
    ASSERT_NO_FATAL_FAILURE(StartTheMatch());
    ASSERT_TRUE(mHost.WaitFor(90s, Playing)) << "the host's view does not fill its window";
    ASSERT_TRUE(mGuest.WaitFor(90s, Playing)) << "the guest's view does not fill its window";

    // The warm-up's pictures: the clock's text in each is the same.
    std::vector<bool> warmUp;
    int warmUpPictures = 0, differing = 0;
    for (auto const end = Clock::now() + 30s; Clock::now() < end;) {
        WindowPicture const s = mHost.Read();
        if (!s.Valid() || !Playing(s))
            continue;
        if (WalkStickShown(s))
            break;
        std::vector<bool> const text = ClockText(s);
        if (warmUp.empty())
            warmUp = text;
        differing += text != warmUp ? 1 : 0;
        ++warmUpPictures;
        Run(300ms);
    }
    ASSERT_GT(warmUpPictures, 0) << "no warm-up seen";
    EXPECT_GT(Lit(warmUp), 20) << "the clock shows nothing through the warm-up";
    EXPECT_EQ(differing, 0) << "the clock changed in " << differing << " of " << warmUpPictures << " warm-up pictures";
    ASSERT_TRUE(mHost.WaitFor(kWarmUpWait, WalkStickShown)) << "the warm-up did not end";

    // In play: the text changes, and changes again a second and more later.
    std::vector<bool> first;
    ASSERT_TRUE(mHost.WaitFor(10s, [&](WindowPicture const& s) {
        first = ClockText(s);
        return Lit(first) > 20 && first != warmUp;
    })) << "the clock does not count down once the match plays\n" << mHost.ConsoleTail();
    Run(1200ms);
    EXPECT_TRUE(mHost.WaitFor(10s, [&](WindowPicture const& s) {
        std::vector<bool> const text = ClockText(s);
        return Lit(text) > 20 && text != first && text != warmUp;
    })) << "the clock stopped";
    for (ProgramWindow* p : {&mHost, &mGuest})
        EXPECT_EQ(p->Stop(), 0);
}

// The menu's 3-D scene in the window's margins beside the stage (the stage's own background
// is a flat colour).
bool ShowsMenuScene(WindowPicture const& s)
{
    return LitShare(s, 0, 0, WindowPicture::X(0) - 2, kHeight) > 0.9 && LitShare(s, WindowPicture::X(960) + 2, 0, kWidth, kHeight) > 0.9;
}

// How many pixels of a view show a gadget (every other pixel, every other row).
int GadgetPixels(WindowPicture const& s)
{
    int n = 0;
    if (!s.Valid())
        return 0;
    for (int y = 0; y < kHeight; y += 2)
        for (int x = 0; x < kWidth; x += 2)
            n += Near(s.At(x, y), sample::kImpactColour, 12) ? 1 : 0;
    return n;
}

// The host's player, of the rank that unlocks the claymore's perk, buys it in the armory's perks
// and puts it into his preset; in the match a tap on the perk button puts the claymore down at
// his feet, which his view, turned down, then shows.
TEST_F(MatchProgram, AClaymoreBoughtAndEquippedInTheArmoryIsPutDownByThePerkButton)
{
    constexpr int kClaymore = 0;
    int const unlocks = programprofile::FirstUnlockRank(kClaymore);
    int const row = programprofile::PerkRowOf(kClaymore);
    ASSERT_GT(unlocks, 1);
    ASSERT_LT(row, sample::kPerkRows);
    ASSERT_TRUE(programprofile::WriteSaveOfRank(mHost.HomeFolder(), unlocks));

    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    ASSERT_TRUE(mHost.ReachMainMenu()) << mHost.WhyNot();
    mHost.TapIn(kMultiplayerButton);
    ASSERT_TRUE(mHost.WaitFor(30s, [](WindowPicture const& s) { return s.HasButton(sample::kStoreButton); }));
    mHost.TapIn(sample::kStoreButton);
    ASSERT_TRUE(mHost.WaitFor(30s, [](WindowPicture const& s) { return s.HasButton(sample::kArmoryButton); }));
    mHost.TapIn(sample::kArmoryButton);
    ASSERT_TRUE(mHost.WaitFor(20s, [](WindowPicture const& s) { return s.HasButton(sample::kPerksButton); }));
    mHost.TapIn(sample::kPerksButton);
    std::array<int, 4> const r = sample::PerkRow(row);
    int const rect[4] = {r[0], r[1], r[2], r[3]};
    ASSERT_TRUE(mHost.WaitFor(20s, [&](WindowPicture const& s) { return s.HasButton(rect); }));
    mHost.Run(500ms);
    mHost.TapIn(rect);
    mHost.Run(1000ms);
    mHost.Show("match-claymore-equipped");
    // Back to the multiplayer screen.
    for (int i = 0; i < 4 && !mHost.Read().HasButton(sample::kStoreButton); ++i) {
        mHost.Key("Escape");
        mHost.WaitFor(5s, [](WindowPicture const& s) { return s.HasButton(sample::kStoreButton); });
    }
    ASSERT_TRUE(mHost.Read().HasButton(sample::kStoreButton)) << "the back key did not leave the store";

    ASSERT_NO_FATAL_FAILURE(ReachTheLocalMatchScreen(false));
    ASSERT_NO_FATAL_FAILURE(HostAndJoin());
    ASSERT_NO_FATAL_FAILURE(StartTheMatch());
    ASSERT_TRUE(mHost.WaitFor(90s, Playing)) << "the host's view does not fill its window";
    ASSERT_TRUE(mGuest.WaitFor(90s, Playing)) << "the guest's view does not fill its window";
    // The warm-up hides the perk button.
    ASSERT_TRUE(mHost.WaitFor(kWarmUpWait, PerkButtonShown)) << "the host's HUD shows no perk button\n" << mHost.ConsoleTail();
    // The view turned down to the feet.
    Hold(mHost, sample::kHudCameraStick, 0, 60, 1500ms);
    Run(500ms);
    mHost.Show("match-claymore-before");
    int const before = GadgetPixels(mHost.Read());
    Hold(mHost, sample::kHudPerkButton, 0, 0, 100ms);
    int after = 0;
    mHost.WaitFor(10s, [&](WindowPicture const& s) { return (after = GadgetPixels(s)) > before + 40; });
    mHost.Show("match-claymore-after");
    EXPECT_GT(after, before + 40) << "the host's view shows no claymore at his feet (" << before << " before)";
    for (ProgramWindow* p : {&mHost, &mGuest})
        EXPECT_EQ(p->Stop(), 0);
}

// The health overlay's red along the bottom and top rows of a view: the share of their pixels
// whose red stands well above their green and blue (the match's walls and floor are grey).
double RedEdgeShare(WindowPicture const& s)
{
    if (!s.Valid())
        return 0.0;
    int red = 0, all = 0;
    for (int y : {1, kHeight - 2})
        for (int x = 0; x < kWidth; x += 2) {
            auto const p = s.At(x, y);
            red += p[0] > p[1] + 30 && p[0] > p[2] + 30 ? 1 : 0;
            ++all;
        }
    return double(red) / all;
}

// The guest's player, of the rank that unlocks the explosive charge and with it in his saved
// preset, walks up to the host's and taps the perk button: the charge is put down at his feet,
// harming no one. He steps back and taps again: it goes off, and the host's player, standing
// near it, is hurt (his view's health overlay), not killed (his controls stay).
TEST_F(MatchProgram, TheGuestsChargeSetOffByTheSecondTapHurtsTheHostStandingNearIt)
{
    constexpr int kExplosive = 1;
    ASSERT_EQ(SkillsMP::GetCategory(kExplosive), 0);
    ASSERT_LT(sample::kExplosiveDamage, sample::kCharacterHealth) << "the host would be killed, not hurt";
    int const unlocks = programprofile::FirstUnlockRank(kExplosive);
    ASSERT_GT(unlocks, 0);
    vntools::profiles::ProfileValues profile;
    profile.xp = profile.lifetimeXp = RanksMP::xpForRank[unlocks - 1];
    vntools::profiles::PresetValues preset;
    preset.perks = 1 << kExplosive;
    profile.presets = {preset};
    ASSERT_TRUE(programprofile::WriteSaveWithProfile(mGuest.HomeFolder(), profile));

    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    ASSERT_NO_FATAL_FAILURE(ReachTheLobby());
    ASSERT_NO_FATAL_FAILURE(StartTheMatch());
    ASSERT_TRUE(mHost.WaitFor(90s, Playing)) << "the host's view does not fill its window";
    ASSERT_TRUE(mGuest.WaitFor(90s, Playing)) << "the guest's view does not fill its window";
    for (ProgramWindow* p : {&mHost, &mGuest})
        ASSERT_TRUE(p->WaitFor(kWarmUpWait, WalkStickShown)) << Whose(*p) << " controls did not come back after the warm-up";
    ASSERT_TRUE(mGuest.WaitFor(10s, PerkButtonShown)) << "the guest's HUD shows no perk button\n" << mGuest.ConsoleTail();

    // The guest walks towards the host (the spawn points face the other end) until the host's
    // figure stands tall in his view.
    Figure near;
    for (auto const end = Clock::now() + 60s; Clock::now() < end;) {
        near = See(mGuest.Read());
        if (near.seen && near.Height() > kHeight * 3 / 5)
            break;
        Hold(mGuest, sample::kHudMoveStick, 0, -60, 300ms);
    }
    mGuest.Show("match-charge-near");
    ASSERT_TRUE(near.seen && near.Height() > kHeight * 3 / 5) << "the guest did not come near the host (figure " << near.Height() << " high)";
    double const edgeBefore = RedEdgeShare(mHost.Read());
    mHost.Show("match-charge-host-before");

    // Placed by a tap.
    Hold(mGuest, sample::kHudPerkButton, 0, 0, 100ms);
    Run(1500ms);
    // A few steps back, then the second tap. Not as far as his side's gun, which would mount
    // him: he may have spawned beside the host, with the gun close behind. Short steps, each
    // held within one run of xdotool (a loaded machine stretches a hold made of several), until
    // the host's figure stands a quarter farther off: its top a fifth nearer the view's middle
    // row (tall as it is, its feet are under the view), as the picture after the step shows it.
    auto const rise = [](Figure const& f) { return f.seen ? kHeight / 2 - f.y0 : 0; };
    int const riseNear = rise(SteadyFigure(mGuest));
    ASSERT_GT(riseNear, 0) << "the host's figure does not stand over the guest's view's middle";
    int riseBack = riseNear, steps = 0;
    for (auto const end = Clock::now() + 60s; Clock::now() < end && riseBack > riseNear * 4 / 5; ++steps) {
        ASSERT_TRUE(mGuest.Nudge(HudPixel(sample::kHudMoveStick[0]), HudPixel(sample::kHudMoveStick[1]), 0, 60, 200ms));
        riseBack = rise(SteadyFigure(mGuest));
    }
    mGuest.Show("match-charge-placed");
    WindowPicture const placed = mGuest.Read();
    ASSERT_TRUE(WalkStickShown(placed) && PerkButtonShown(placed))
        << "the guest is no longer on foot (" << steps << " steps back, the host's figure " << riseNear << " then " << riseBack
        << " pixels over the view's middle)\n" << mGuest.ConsoleTail();
    EXPECT_LE(riseBack, riseNear * 4 / 5) << "the guest did not step back";
    EXPECT_LT(RedEdgeShare(mHost.Read()), edgeBefore + 0.1) << "the host was hurt before the charge went off";
    Hold(mGuest, sample::kHudPerkButton, 0, 0, 100ms);

    double edgeAfter = 0.0;
    bool const hurt = mHost.WaitFor(15s, [&](WindowPicture const& s) { return (edgeAfter = RedEdgeShare(s)) > edgeBefore + 0.3; });
    mHost.Show("match-charge-host-hurt");
    mGuest.Show("match-charge-set-off");
    EXPECT_TRUE(hurt) << "the host's view shows no health overlay (red share " << edgeBefore << " before, " << edgeAfter << " after)\n"
                      << mHost.ConsoleTail();
    EXPECT_TRUE(WalkStickShown(mHost.Read())) << "the host was killed";
    for (ProgramWindow* p : {&mHost, &mGuest})
        EXPECT_EQ(p->Stop(), 0);
}

// The armory's attachments for sale and fitted, and what they change in a match: a suite of its
// own, for its own time.
class MatchArmory : public MatchProgram {
protected:
    // From the main menu, Multiplayer, Store, Armory and Attachments, until the panel lists the
    // row and its state.
    void OpenTheAttachments(int row)
    {
        ASSERT_TRUE(mHost.ReachMainMenu()) << mHost.WhyNot();
        mHost.TapIn(kMultiplayerButton);
        ASSERT_TRUE(mHost.WaitFor(30s, [](WindowPicture const& s) { return s.HasButton(sample::kStoreButton); }));
        mHost.TapIn(sample::kStoreButton);
        ASSERT_TRUE(mHost.WaitFor(30s, [](WindowPicture const& s) { return s.HasButton(sample::kArmoryButton); }));
        // The armory's panel: "Add credits" on the store stands where its Attachments does.
        auto const panel = [](WindowPicture const& s) {
            return s.HasButton(sample::kArmoryKindButton) && s.HasButton(sample::kPerksButton) && s.HasButton(sample::kAttachButton);
        };
        ASSERT_TRUE(mHost.TapInUntil(sample::kArmoryButton, [](WindowPicture const& s) { return s.HasButton(sample::kArmoryButton); },
                                     panel, 60s, 20s))
            << "the armory shows no Attachments\n" << mHost.ConsoleTail();
        std::array<int, 4> const r = sample::AttachRow(row);
        int const rect[4] = {r[0], r[1], r[2], r[3]};
        ASSERT_TRUE(mHost.TapInUntil(sample::kAttachButton, panel,
                                     [&](WindowPicture const& s) { return s.HasButton(rect) && Width(s, sample::AttachState(row)) > 0; },
                                     60s, 20s))
            << "the attachments panel lists no row " << row << "\n" << mHost.ConsoleTail();
    }
    // Back from the store's panels to the multiplayer screen.
    void LeaveTheStore()
    {
        for (int i = 0; i < 5 && !mHost.Read().HasButton(sample::kStoreButton); ++i) {
            mHost.Key("Escape");
            mHost.WaitFor(5s, [](WindowPicture const& s) { return s.HasButton(sample::kStoreButton); });
        }
        ASSERT_TRUE(mHost.Read().HasButton(sample::kStoreButton)) << "the back key did not leave the store";
    }
    // The width of the text in a box of the stage, -1 when it has none.
    static int Width(WindowPicture const& s, std::array<int, 4> const& b)
    {
        auto const [first, last] = s.TextSpan(b[0], b[1], b[2], b[3]);
        return first < 0 ? -1 : last - first;
    }
    // The magazine and reserve the host's HUD shows, once two pictures in a row agree on them.
    std::pair<int, int> SteadyAmmo(std::chrono::seconds limit, std::function<bool(std::pair<int, int>)> const& wanted)
    {
        std::pair<int, int> last{-1, -1}, seen{-1, -1};
        mHost.WaitFor(limit, [&](WindowPicture const& s) {
            std::pair<int, int> const now = programhudtext::AmmoShown(s);
            bool const steady = now == last && now.first >= 0 && wanted(now);
            last = now;
            if (steady)
                seen = now;
            return steady;
        });
        return seen.first >= 0 ? seen : last;
    }
};

// Whether the player starts from a saved game the test wrote or from none, the game's fresh profile
// with its starting credits.
struct ArmorySave {
    char const* name;
    bool written;
};

class MatchArmoryBuy : public MatchArmory, public testing::WithParamInterface<ArmorySave> {};

// A player of the first rank buys the drum magazine in the armory's attachments, for the rifle the
// panel lists, which fits it: its row says so. In the match his rifle's magazine is half as
// large again: after the warm-up the HUD's line reads 45 rounds over a full bar; a burst counts
// down from there, the bar as much shorter as a magazine of 45 gives it, and a reload fills it to
// 45 again from the reserve.
TEST_P(MatchArmoryBuy, ADrumMagazineBoughtAndFittedInTheArmoryHolds45RoundsInTheMatch)
{
    int const weapon = sample::kRifleWeaponId, drum = sample::kDrumMagazineAttachment;
    ASSERT_TRUE(AttachmentsMP::IsAttachmentCompatibleWithWeapon(drum, weapon));
    int const row = programprofile::AttachmentRowOf(drum, weapon);
    ASSERT_LT(row, sample::kAttachRows);
    int const magazine = sample::kRifleMagazine * sample::kDrumMagazinePercent / 100;
    ASSERT_EQ(magazine, 45);

    // A player of the first rank with the writer's credits, or a new player with the game's.
    if (GetParam().written)
        ASSERT_TRUE(programprofile::WriteSaveWithProfile(mHost.HomeFolder(), {}));
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    ASSERT_NO_FATAL_FAILURE(OpenTheAttachments(row));
    mHost.Show("armory-drum-for-sale");
    WindowPicture const before = mHost.Read();
    int const stateBefore = Width(before, sample::AttachState(row));
    std::array<int, 4> const r = sample::AttachRow(row);
    int const rect[4] = {r[0], r[1], r[2], r[3]};
    // "For sale" becomes "Fitted"; the other rows stay for sale.
    auto const fitted = [&](WindowPicture const& s) {
        int const state = Width(s, sample::AttachState(row));
        return state > 0 && state < stateBefore;
    };
    ASSERT_TRUE(mHost.TapInUntil(rect, [&](WindowPicture const& s) { return s.HasButton(rect); }, fitted, 60s, 20s))
        << "the drum's row did not change (" << stateBefore << " wide)\n" << mHost.ConsoleTail();
    for (int other = 0; other < sample::kAttachRows; ++other)
        if (other != row && Width(before, sample::AttachState(other)) > 0)
            EXPECT_EQ(Width(mHost.Read(), sample::AttachState(other)), Width(before, sample::AttachState(other))) << "row " << other;
    mHost.Show("armory-drum-fitted");
    ASSERT_NO_FATAL_FAILURE(LeaveTheStore());

    ASSERT_NO_FATAL_FAILURE(ReachTheLocalMatchScreen(false));
    ASSERT_NO_FATAL_FAILURE(HostAndJoin());
    ASSERT_NO_FATAL_FAILURE(StartTheMatch());
    ASSERT_TRUE(mHost.WaitFor(90s, Playing)) << "the host's view does not fill its window";
    ASSERT_TRUE(mGuest.WaitFor(90s, Playing)) << "the guest's view does not fill its window";
    ASSERT_TRUE(mHost.WaitFor(kWarmUpWait, WalkStickShown)) << "the host's controls did not come back after the warm-up";

    // A tap on the panel reloads, until the HUD reads a full drum.
    auto const reload = [&] {
        std::pair<int, int> shown{-1, -1};
        for (int attempt = 0; attempt < 3 && shown.first != magazine; ++attempt) {
            Hold(mHost, sample::kHudAmmoPanel, 0, 0, 100ms);
            shown = SteadyAmmo(20s, [&](std::pair<int, int> a) { return a.first == magazine; });
        }
        return shown;
    };
    std::pair<int, int> start = SteadyAmmo(30s, [](std::pair<int, int> a) { return a.first > 0 && a.second > 0; });
    mHost.Show("match-drum-start");
    // A first life begun before the drum went on holds the rifle's own rounds.
    if (start.first == sample::kRifleMagazine)
        start = reload();
    ASSERT_EQ(start.first, magazine) << "the HUD reads \"" << programhudtext::AmmoLine(mHost.Read()) << "\"";
    int const fullBar = MagazineBar(mHost.Read());
    ASSERT_GT(fullBar, 0);

    // Turned down to his feet, clear of the other player, a short burst: the count goes on from
    // 45, and the bar is as much shorter as a magazine of 45 gives it.
    Hold(mHost, sample::kHudCameraStick, 0, 60, 1500ms);
    Hold(mHost, sample::kHudFireButton, 0, 0, 100ms);
    std::pair<int, int> const fired = SteadyAmmo(20s, [&](std::pair<int, int> a) { return a.first > 0 && a.first < magazine; });
    mHost.Show("match-drum-fired");
    ASSERT_GT(fired.first, sample::kRifleMagazine) << "the HUD reads \"" << programhudtext::AmmoLine(mHost.Read()) << "\"";
    ASSERT_LT(fired.first, magazine);
    EXPECT_EQ(fired.second, start.second) << "shots taken from the reserve";
    EXPECT_NEAR(double(MagazineBar(mHost.Read())) / fullBar, double(fired.first) / magazine, 0.03)
        << fired.first << " of " << magazine << " left";

    // Reloaded: 45 again, the rounds fired taken from the reserve.
    std::pair<int, int> const full = reload();
    mHost.Show("match-drum-reloaded");
    EXPECT_EQ(full.first, magazine) << "the HUD reads \"" << programhudtext::AmmoLine(mHost.Read()) << "\"";
    EXPECT_EQ(full.second, fired.second - (magazine - fired.first));
    for (ProgramWindow* p : {&mHost, &mGuest})
        EXPECT_EQ(p->Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Profiles, MatchArmoryBuy,
                         testing::Values(ArmorySave{"WrittenSave", true}, ArmorySave{"NoSave", false}),
                         [](testing::TestParamInfo<ArmorySave> const& info) { return std::string(info.param.name); });

TEST_F(MatchProgram, AfterTheMissionTheMainMenuKeepsItsSceneAndLeadsToMultiplayer)
{
    ASSERT_NO_FATAL_FAILURE(PlayTheMissionThenMultiplayer());
    EXPECT_EQ(mHost.Stop(), 0);
}

// The first player alone plays the mission and the second section to the debriefing,
// Continue, Multiplayer: the multiplayer menu shows.
void MatchProgram::PlayTheMissionThenMultiplayer()
{
    mPort = vntest::FreeLoopbackUdpPort();
    // Its sound is heard from a file: the player's side calls out the soldiers it sees.
    std::string const sound = mHost.Root() + "/sound.raw";
    // Its console log counts its frames, by which the reloads are timed in the game's time.
    ASSERT_TRUE(mHost.Open(VN_PROGRAM, {{"VN_MATCH_PORT", std::to_string(mPort)}, {"VN_SOUND_CAPTURE", sound}, {"VN_CONSOLE", "1"}}) &&
                mHost.Place(0, 0))
        << mHost.WhyNot();
    FrameTrace frames(mHost.HomeFolder() + "/consoleOutput.txt");
    ASSERT_TRUE(mHost.ReachMainMenu()) << mHost.WhyNot();
    ASSERT_TRUE(mHost.WaitFor(20s, [](WindowPicture const& s) { return MainMenuShown(s) && ShowsMenuScene(s); }))
        << "the main menu did not show over its scene";
    // Play, "Three Rooms", and the loading screen's Start, which shows once the level is loaded
    // (the game then plays the screen's "ShowNextButton") with its button's line saying so.
    ASSERT_TRUE(mHost.ChooseTheMission()) << mHost.WhyNot();
    EXPECT_TRUE(mHost.Read().HasText(sample::kLoadingPanel[0] + 40, 390, sample::kLoadingPanel[2] - 40, 422))
        << "the loading screen's button line is empty";
    {
        // The loading screen's panel stands over the mission's briefing picture, whose two
        // halves show left and right of it.
        WindowPicture const loading = mHost.Read();
        ASSERT_TRUE(loading.Valid());
        int const y = WindowPicture::Y((sample::kLoadingPanel[1] + sample::kLoadingPanel[3]) / 2);
        auto const left = loading.At(WindowPicture::X(sample::kLoadingPanel[0] / 2), y);
        auto const right = loading.At(WindowPicture::X((sample::kLoadingPanel[2] + sample::kMenuStageWidth) / 2), y);
        bool const briefing = Near(left, sample::kBriefingLeftColour) && Near(right, sample::kBriefingRightColour);
        if (!briefing)
            mHost.Keep(loading);
        EXPECT_TRUE(briefing) << int(left[0]) << " " << int(left[1]) << " " << int(left[2]) << " | " << int(right[0])
                              << " " << int(right[1]) << " " << int(right[2]);
    }
    Tap(mHost, 480, 480);
    Run(2000ms);
    // HUD units to the window's pixels.
    auto hud = [](int units) { return units * kHeight / sample::kMenuStageHeight; };
    // A drag on a stick from its centre by (dx, dy) pixels, held for a time.
    auto drag = [&](std::array<int, 2> const& stick, int dx, int dy, std::chrono::milliseconds hold) {
        int const x = hud(stick[0]), y = hud(stick[1]);
        ASSERT_TRUE(mHost.Press(x, y));
        Run(100ms);
        ASSERT_TRUE(mHost.MoveTo(x + dx, y + dy));
        Run(hold);
        ASSERT_TRUE(mHost.Release());
        Run(100ms);
    };
    // The guard is out of sight from the start: the movement stick pushed up walks the player
    // into the second room, whose green walls then fill both edges of the view.
    auto greenAt = [](WindowPicture const& s, int x) {
        auto const p = s.At(x, kHeight / 2);
        return p[1] > p[0] + 50 && p[1] > p[2] + 50;
    };
    WindowPicture last;
    // Again after a Retry in the mission, which starts it afresh.
    auto const walkIntoRoomB = [&] {
        bool inRoomB = false;
        for (auto const deadline = Clock::now() + 90s; Clock::now() < deadline && !inRoomB;) {
            drag(sample::kHudMoveStick, 0, -hud(sample::kHudStickReach + 20), 400ms);
            last = mHost.Read();
            inRoomB = last.Valid() && greenAt(last, 4) && greenAt(last, kWidth - 5);
        }
        if (!inRoomB)
            mHost.Keep(last);
        return inRoomB;
    };
    ASSERT_TRUE(walkIntoRoomB()) << "the walk did not reach the second room";
    // There the view turns to the guard (to the left, along the near wall, when it is not yet
    // in view) until it stands under the crosshair, and the fire button shoots until the
    // debriefing's Continue shows: the guard's walk and the turns take game time, which a loaded
    // machine stretches, so all of it runs to a deadline.
    int const fireX = hud(sample::kHudFireButton[0]);
    int const fireY = hud(sample::kHudFireButton[1]);
    auto debriefing = [](WindowPicture const& s) { return s.HasButton({330, 440, 630, 520}); };
    // Where the nearest soldier stands in the view: the middle of its colour around the 16-pixel
    // column with most of it (a far soldier covers fewer); x -1 when none is in view.
    struct Spot {
        int x = -1, y = -1;
        int pixels = 0;  // of the soldier's colour about it, every other row
    };
    auto soldierAt = [](WindowPicture const& s) {
        Spot spot;
        int const best = programsoldier::SoldierColumn(s);
        if (best < 0)
            return spot;
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = 60; y < kHeight - 60; y += 2)
            for (int x = std::max(0, best - 40); x < std::min(kWidth, best + 56); ++x)
                if (Near(s.At(x, y), sample::kSoldierColour, 10)) {
                    ++n;
                    sx += x;
                    sy += y;
                }
        spot.x = static_cast<int>(sx / n);
        spot.y = static_cast<int>(sy / n);
        spot.pixels = n;
        return spot;
    };
    // In the first section the guard walks the second room with the player: a soldier that
    // covers less stands beyond it (the sentry in the third room, seen through the doorway), and
    // the view turns on, as with none in view. About 2,300 at the far end of the guard's walk;
    // the sentry some 600.
    constexpr int kGuardNearPixels = 1200;
    // With no soldier in view the view's middle tells whether it looks up at the ceiling (1: to
    // be tilted down) or down at the floor (-1).
    auto pitchOff = [](WindowPicture const& s) {
        auto const p = s.At(kWidth / 2, kHeight / 2 + 20);
        return Near(p, sample::kCeilingColour, 12) ? 1 : Near(p, sample::kFloorColour, 12) ? -1 : 0;
    };
    int const reach = hud(sample::kHudStickReach);
    // The mission's end goes on to the chapter's second section, with no debriefing between:
    // its checkpoint screen while it loads, then the player back in the first room, whose red
    // walls fill both edges of the view, and its guard ahead; its end is the debriefing.
    auto redAt = [](WindowPicture const& s, int x) {
        auto const p = s.At(x, kHeight / 2);
        return p[0] > p[1] + 50 && p[0] > p[2] + 50;
    };
    auto checkpointScreen = [](WindowPicture const& s) {
        return Near(s.At(WindowPicture::X(290), WindowPicture::Y(270)), sample::kMenuPanelColour, 12) &&
               Near(s.At(WindowPicture::X(670), WindowPicture::Y(370)), sample::kMenuPanelColour, 12);
    };
    bool sectionScreen = false, inSecondSection = false, debriefedEarly = false;
    int firstSectionRows = -2;  // over which the section's first picture's top edge passes
    // Pictures of the section past its first, and those the checkpoint screen it loaded under
    // still stood in.
    int sectionPictures = 0, checkpointInSection = 0;
    bool sharpAfterWake = false;
    bool ended = false;
    // The second section's slow motion, seen as a reload's time: a few at the world's own speed
    // once the section plays (the magazine spent in part; the quickest is the one a load
    // stretched least), one started as soon as the guard's health bar empties, while the world
    // runs at half speed; and the time from his death to the section's end. A reload is timed in
    // the game's time, from its tap (halfway through xdotool's press) to halfway between the
    // last picture that showed it running and the first that showed it over (however long a
    // loaded machine takes to read one).
    struct Reload {
        PlayMoment start, running;  // running: as the last picture that showed it so was read
        bool active = false, done = false, cut = false;  // cut: the section ended first
        bool counted = false;
        int taps = 0;
        double ms = -1;      // the game's time
        double clockMs = -1;  // the clock's
    } own, slowed;
    constexpr std::size_t kOwnReloads = 3;
    std::vector<double> ownMs, ownClockMs;  // the ones done at the world's own speed
    int fullBar = -1;
    bool guardSeen = false, guardDead = false, slowedPending = false;
    PlayMoment guardDied;
    // As the last picture that showed the guard's bar was read: he fell, and the world slowed,
    // no sooner.
    PlayMoment guardAlive;
    // The slow motion lasts about twice a reload on the clock: a slowed reload starts within
    // this of the death or measures the world's own speed in part.
    constexpr auto kSlowedStartWithin = 700ms;
    double deathToEndMs = -1, deathToEndClockMs = -1;
    // A reload that has not ended in this long is given up (measured as cut), so that the
    // fight goes on.
    constexpr auto kReloadGiveUp = 15s;
    // `read` and `readDone`: as the picture's read began and ended.
    auto const reloadStep = [&](Reload& r, WindowPicture const& s, PlayMoment const& read, PlayMoment const& readDone) {
        if (!r.active || r.done)
            return;
        bool const givenUp = Clock::now() - r.start.at > kReloadGiveUp;
        if (MagazineBar(s) >= fullBar - 2 || debriefing(s) || givenUp) {
            PlayMoment const end = Halfway(r.running, readDone);
            r.ms = GameMs(r.start, end);
            r.clockMs = std::chrono::duration<double, std::milli>(end.at - r.start.at).count();
            r.cut = debriefing(s) || givenUp;
            r.done = true;
        } else {
            r.running = read;
        }
    };
    // The HUD in play: its fire button's amber at the button's centre.
    auto const hudShown = [&](WindowPicture const& s) {
        return Near(s.At(fireX, fireY), sample::kHudFireColour, 14) && MagazineBar(s) > 0;
    };
    auto const startReload = [&](Reload& r) {
        // The press reaches the program while xdotool runs.
        PlayMoment const pressing{Clock::now(), frames.Count()};
        ASSERT_TRUE(mHost.Press(hud(sample::kHudAmmoPanel[0]), hud(sample::kHudAmmoPanel[1])));
        r.start = r.running = Halfway(pressing, PlayMoment{Clock::now(), frames.Count()});
        r.active = true;
        ++r.taps;
        Run(150ms);
        ASSERT_TRUE(mHost.Release());
    };
    // The slowed reload's tap as soon as a picture shows the guard's bar empty, from the fire
    // button still held (in one run of xdotool) or from no finger down; the picture that confirms
    // his death is read while the tap is held, before the finger lifts (on a loaded machine each
    // run of xdotool and each read is a good part of the slow motion). One that shows him
    // standing after all leaves that reload uncounted, and the fight waits for its end.
    auto const tapSlowed = [&](bool fromFire) {
        int const x = hud(sample::kHudAmmoPanel[0]), y = hud(sample::kHudAmmoPanel[1]);
        PlayMoment const pressing{Clock::now(), frames.Count()};
        EXPECT_TRUE(fromFire ? mHost.PressElsewhere(x, y) : mHost.Press(x, y));
        slowed.start = slowed.running = Halfway(pressing, PlayMoment{Clock::now(), frames.Count()});
        slowed.active = true;
        ++slowed.taps;
        std::printf("the slowed reload tapped %.0f ms after the last picture with the guard standing%s\n",
                    GameMs(guardAlive, slowed.start), fromFire ? ", from the fire button" : "");
        Run(150ms);
        WindowPicture const again = mHost.Read();
        if (again.Valid() && hudShown(again) && TargetHealthBar(again) == 0 && !guardDead) {
            guardDead = true;
            guardDied = PlayMoment{Clock::now(), frames.Count()};
        }
        EXPECT_TRUE(mHost.Release());
        if (again.Valid() && hudShown(again) && TargetHealthBar(again) > 0) {
            std::printf("the guard's bar read empty once: the reload tapped then is not counted\n");
            slowed = Reload{};
            for (auto const reloadEnd = Clock::now() + kReloadGiveUp; Clock::now() < reloadEnd;) {
                Run(250ms);
                WindowPicture const s = mHost.Read();
                if (!s.Valid() || MagazineBar(s) >= fullBar - 2 || debriefing(s))
                    break;
            }
        }
    };
    // A shot's last rounds may still be on their way to the guard as it ends: true when his bar
    // empties within a few frames after it, each picture that shows it the last known with him
    // standing.
    auto const guardFallsSoon = [&] {
        double const from = frames.Count();
        for (auto const end = Clock::now() + 5s; Clock::now() < end && frames.Count() < from + 6;) {
            PlayMoment const reading{Clock::now(), frames.Count()};
            WindowPicture const s = mHost.Read();
            if (!s.Valid() || !Near(s.At(fireX, fireY), sample::kHudFireColour, 14))
                continue;
            if (TargetHealthBar(s) == 0)
                return true;
            guardAlive = reading;
        }
        return false;
    };
    // Killed, the failure screen with its Retry (whose panel stands where the checkpoint
    // screen's does): a machine so loaded that the test reads a picture in seconds gives the
    // guards the time. Retry then, as a player would, a few times at most; the checkpoint
    // screen the level reloads under is neither the section's start nor one standing over it.
    static constexpr int kRetry[4] = {330, 280, 630, 350};
    auto const failed = [](WindowPicture const& s) { return s.Valid() && s.HasButton(kRetry); };
    int retries = 0, missionRetries = 0, sectionRetries = 0;  // the last two: by where he was killed
    bool reloading = false, rewalk = false;
    // Two sections, each a guard to find and shoot: a loaded machine plays the game's time at
    // a fraction of the clock's, and the turns and shots take game time.
    for (auto const deadline = Clock::now() + 420s; Clock::now() < deadline && !ended;) {
        PlayMoment const read{Clock::now(), frames.Count()};
        last = mHost.Read();
        PlayMoment const readDone{Clock::now(), frames.Count()};
        if (failed(last) && retries < 3) {
            ++retries;
            std::printf("killed %s: Retry\n", inSecondSection ? "in the second section" : "in the mission");
            ++(sectionScreen ? sectionRetries : missionRetries);
            EXPECT_TRUE(mHost.TapInUntil(kRetry, failed, [&failed](WindowPicture const& s) { return s.Valid() && !failed(s); }))
                << "Retry did not take the failure away";
            reloading = true;
            rewalk = !sectionScreen;
            continue;
        }
        // Reloaded once the HUD is back.
        bool const wasReloading = reloading;
        reloading = reloading && !(last.Valid() && hudShown(last));
        if (wasReloading && !reloading && rewalk) {
            rewalk = false;
            ASSERT_TRUE(walkIntoRoomB()) << "after the Retry the walk did not reach the second room";
            continue;
        }
        ended = last.Valid() && debriefing(last);
        if (last.Valid() && !inSecondSection) {
            debriefedEarly = debriefedEarly || ended;
            sectionScreen = sectionScreen || (checkpointScreen(last) && !failed(last) && !reloading);
            // After the checkpoint screen: in the second room, the doorway back into the first
            // fills the view's edges with its red when he turns to it.
            inSecondSection = sectionScreen && redAt(last, 4) && redAt(last, kWidth - 5);
            fullBar = std::max(fullBar, MagazineBar(last));
        }
        // The section starts as the player wakes up: its first pictures blurred (the view's top
        // edge spread over rows; the blur's offset swings as it fades, so the widest of a
        // second and a half's), taken before he turns (a fast turn blurs too); later ones sharp.
        if (inSecondSection && last.Valid() && !ended) {
            if (firstSectionRows == -2) {
                WindowPicture widest = last;
                firstSectionRows = CeilingEdgeRows(last);
                for (auto const until = Clock::now() + 1500ms; Clock::now() < until;) {
                    Run(100ms);
                    WindowPicture const again = mHost.Read();
                    int const rows = again.Valid() ? CeilingEdgeRows(again) : -1;
                    if (rows > firstSectionRows) {
                        firstSectionRows = rows;
                        widest = again;
                    }
                }
                if (std::getenv("VN_TEST_SHOTS"))
                    mHost.Keep(widest, "section-wake-up");
            }
            int const rows = CeilingEdgeRows(last);
            sharpAfterWake = sharpAfterWake || (rows >= 0 && rows <= 1);
        }
        if (inSecondSection && last.Valid()) {
            if (sectionPictures++ > 0 && !ended && checkpointScreen(last) && !reloading)
                ++checkpointInSection;
            reloadStep(own, last, read, readDone);
            // Another, while the guard stands: no shot falls while one runs, so none is cut by
            // his death.
            if (own.done && !own.cut && !own.counted && !guardDead) {
                own.counted = true;
                ownMs.push_back(own.ms);
                ownClockMs.push_back(own.clockMs);
                if (ownMs.size() < kOwnReloads)
                    own = Reload{};
            }
            reloadStep(slowed, last, read, readDone);
            if (ended && guardDead) {
                deathToEndMs = GameMs(guardDied, readDone);
                deathToEndClockMs = std::chrono::duration<double, std::milli>(readDone.at - guardDied.at).count();
            }
        }
        if (ended || !last.Valid())
            continue;
        if (inSecondSection && hudShown(last)) {
            int const health = TargetHealthBar(last);
            guardSeen = guardSeen || health > 20;
            if (health > 0 && !guardDead)
                guardAlive = read;
            bool const barEmptied = guardSeen && !guardDead && health == 0;
            if (barEmptied && !ownMs.empty() && !slowed.active && !(own.active && !own.done) && MagazineBar(last) < fullBar - 2) {
                ASSERT_NO_FATAL_FAILURE(tapSlowed(false));
                continue;
            }
            WindowPicture const again = barEmptied ? mHost.Read() : WindowPicture{};
            if (again.Valid() && hudShown(again) && TargetHealthBar(again) == 0) {
                guardDead = true;
                guardDied = PlayMoment{Clock::now(), frames.Count()};
                slowedPending = !ownMs.empty() && !slowed.active;
                std::printf("the guard's death confirmed %.0f ms after his last picture standing%s (the magazine's bar %d of %d, "
                            "%s reload running; %zu at the world's speed)\n",
                            GameMs(guardAlive, guardDied), slowed.active ? "" : ", the slowed reload not yet tapped", MagazineBar(last),
                            fullBar, own.active && !own.done ? "a" : "no", ownMs.size());
            }
            // Dead, the guard is shot at no more: the slowed reload runs to the section's end
            // (which a guard still standing, his bar misread, would not bring: the fight then
            // goes on). It starts at once, or as soon as it can: after a reload still running
            // at his death, after one shot when his last came just after a reload filled the
            // magazine (a full one takes none); never so late that the slow motion would end
            // before it.
            if (guardDead && Clock::now() - guardDied.at < 20s) {
                if (slowedPending && !slowed.active) {
                    if (Clock::now() - guardDied.at > kSlowedStartWithin) {
                        slowedPending = false;
                    } else if (own.active && !own.done) {
                    } else if (MagazineBar(last) >= fullBar - 2) {
                        // The shot is watched while it is held, and the tap made from it as soon
                        // as a round is spent.
                        slowedPending = false;
                        ASSERT_TRUE(mHost.Press(fireX, fireY));
                        Run(150ms);
                        for (int n = 0; n < 6 && !slowed.active; ++n) {
                            WindowPicture const held = mHost.Read();
                            if (held.Valid() && MagazineBar(held) > 0 && MagazineBar(held) < fullBar - 2)
                                ASSERT_NO_FATAL_FAILURE(tapSlowed(true));
                        }
                        if (!slowed.active)
                            ASSERT_TRUE(mHost.Release());
                        continue;
                    } else {
                        slowedPending = false;
                        ASSERT_NO_FATAL_FAILURE(startReload(slowed));
                    }
                }
                Run(50ms);
                continue;
            }
            // The reload at the world's own speed, before the guard is hit for the last time:
            // from the first picture of the section with the magazine spent in part, and none
            // other until it ends.
            if (!own.active && guardSeen && fullBar > 0 && MagazineBar(last) < fullBar - 2) {
                // Not when the last shot's rounds, still on their way, bring him down.
                if (guardFallsSoon()) {
                    if (!ownMs.empty())
                        ASSERT_NO_FATAL_FAILURE(tapSlowed(false));
                    continue;
                }
                ASSERT_NO_FATAL_FAILURE(startReload(own));
                continue;
            }
            if (own.active && !own.done) {
                // A tap a loaded machine did not take (the bar as it was long after): tapped again.
                if (Clock::now() - own.start.at > 5s && own.taps < 3)
                    ASSERT_NO_FATAL_FAILURE(startReload(own));
                Run(50ms);
                continue;
            }
        }
        if (MagazineLow(last)) {
            // Once his own reloads are measured, the last shot's rounds may still be on their
            // way to the guard: a few frames pass, his bar watched, before this reload, which
            // would stand between his death and the slowed one (its magazine then full).
            if (inSecondSection && guardSeen && !guardDead && !ownMs.empty() && !slowed.active && guardFallsSoon()) {
                ASSERT_NO_FATAL_FAILURE(tapSlowed(false));
                continue;
            }
            // A tap on the ammunition panel reloads; it takes its time.
            ASSERT_TRUE(mHost.Press(hud(sample::kHudAmmoPanel[0]), hud(sample::kHudAmmoPanel[1])));
            Run(600ms);
            ASSERT_TRUE(mHost.Release());
            // A shot would cut the reload short: none until the bar is back (game time runs
            // slower than the clock on a loaded machine).
            for (auto const reloadEnd = Clock::now() + 20s; Clock::now() < reloadEnd;) {
                Run(250ms);
                last = mHost.Read();
                if (last.Valid() && !MagazineLow(last))
                    break;
            }
            continue;
        }
        // Turned the short way in small steps (a step turns less than a screen's width), and
        // tilted back to level: a finger's press is never quite on the stick's centre.
        Spot at = soldierAt(last);
        if (!sectionScreen && at.pixels < kGuardNearPixels)
            at = Spot{};
        int const off = at.x < 0 ? -kWidth : at.x - kWidth / 2;
        int const tilt = at.x < 0 ? 40 * pitchOff(last) : at.y - kHeight / 2;
        if (std::abs(off) > 5 || std::abs(tilt) > 30) {
            int const px = std::abs(off) <= 5 ? 0 : (std::abs(off) > 100 ? reach / 2 : reach / 4) * (off < 0 ? -1 : 1);
            int const py = std::abs(tilt) <= 30 ? 0 : reach / 4 * (tilt < 0 ? -1 : 1);
            drag(sample::kHudCameraStick, px, py, 60ms);
            continue;
        }
        // Standing on the picture the shot is aimed by, the guard falls no sooner than it.
        bool const aimedAtHim = inSecondSection && !guardDead && hudShown(last) && TargetHealthBar(last) > 0;
        if (aimedAtHim)
            guardAlive = PlayMoment{Clock::now(), frames.Count()};
        ASSERT_TRUE(mHost.Press(fireX, fireY));
        Run(150ms);
        // Once his own reloads are measured, the shot is watched while it is held, a few
        // pictures long: each that shows his bar is the last known with him standing, and the
        // slowed reload is tapped as soon as one shows it empty (his bar is the objective's,
        // shown wherever the crosshair is). A shot let go between pictures would put a run of
        // xdotool and a read between his last picture standing and the tap.
        if (aimedAtHim && !ownMs.empty() && !slowed.active && !(own.active && !own.done)) {
            bool tapped = false;
            for (int n = 0; n < 4 && !tapped; ++n) {
                PlayMoment const reading{Clock::now(), frames.Count()};
                WindowPicture const held = mHost.Read();
                // (The fire button held is drawn pressed.)
                if (!held.Valid() || MagazineBar(held) == 0 || MagazineLow(held))
                    break;
                if (TargetHealthBar(held) > 0) {
                    guardAlive = reading;
                    continue;
                }
                if (MagazineBar(held) >= fullBar - 2)
                    break;
                ASSERT_NO_FATAL_FAILURE(tapSlowed(true));
                tapped = true;
            }
            if (tapped)
                continue;
        }
        ASSERT_TRUE(mHost.Release());
        Run(100ms);
    }
    if (!ended)
        mHost.Keep(last);
    ASSERT_FALSE(debriefedEarly) << "the debriefing came after the first section";
    EXPECT_TRUE(sectionScreen) << "no checkpoint screen after the first section";
    EXPECT_TRUE(inSecondSection) << "the second section did not start in the first room";
    EXPECT_GE(firstSectionRows, 2) << "the second section did not start with the view blurred";
    EXPECT_GT(sectionPictures, 10);
    EXPECT_EQ(checkpointInSection, 0) << "the checkpoint screen stood over " << checkpointInSection << " of the section's "
                                      << sectionPictures << " pictures";
    EXPECT_TRUE(sharpAfterWake) << "the view stayed blurred after the wake-up";
    ASSERT_TRUE(ended) << "the campaign's last section did not end (the guard's bar " << (guardSeen ? "seen" : "unseen")
                       << (guardDead ? ", emptied" : "") << "; reloads " << ::testing::PrintToString(ownMs) << " and " << slowed.ms << " ms, full bar "
                       << fullBar << ")";
    {
        // The guard's fall slows the world to kSectionSlowPercent of its speed for kSectionSlowMs
        // of its time: in the game's time the section ends that time stretched after his death,
        // and a reload started then takes as much longer than one at the world's speed (or is
        // cut by the section's end no sooner). The times are the game's, which a loaded
        // machine's late frames hold back from the clock's.
        double const stretch = 100.0 / sample::kSectionSlowPercent;
        ASSERT_TRUE(guardDead) << "the guard's health bar never emptied";
        ASSERT_FALSE(ownMs.empty()) << "no reload at the world's own speed";
        // The middle one of those at the world's speed (the lower of a middle two): a moment's
        // stall of the test's reads stretches one, not the measure.
        std::vector<double> sorted = ownMs;
        std::sort(sorted.begin(), sorted.end());
        double const ownMsMid = sorted[(sorted.size() - 1) / 2];
        ASSERT_TRUE(slowed.done) << "no reload after the guard's death (reloads " << ::testing::PrintToString(ownMs) << " ms before it)";
        // The death is seen a step of the fight late (a shot, a turn), a few hundred ms.
        std::string const times = "reloads " + ::testing::PrintToString(ownMs) + " ms (on the clock " +
                                  ::testing::PrintToString(ownClockMs) + ") and in the slow motion " + std::to_string(slowed.ms) +
                                  " ms (" + std::to_string(slowed.clockMs) + ")" + (slowed.cut ? " cut by the section's end" : "");
        EXPECT_GE(deathToEndMs, 0.75 * stretch * sample::kSectionSlowMs)
            << "the section ended without slow motion: " << deathToEndMs << " ms after the death (" << deathToEndClockMs << " on the clock)";
        // The slow motion's part of the reload: from its tap (after the last picture with the
        // guard standing, by no more than this) to the slow motion's end at the latest, the
        // rest at the world's speed. A reload that a loaded machine's late reads started well
        // into the slow motion is expected to take that much less long.
        double const startedAfter = GameMs(guardAlive, slowed.start);
        double const slowPart = std::min(std::max(0.0, stretch * sample::kSectionSlowMs - startedAfter), stretch * ownMsMid);
        double const expected = ownMsMid + slowPart * (1.0 - 1.0 / stretch);
        // Started so late that a reload at the world's speed would pass too, it tells nothing.
        EXPECT_GE(0.75 * expected, 1.05 * ownMsMid)
            << "the reload started " << startedAfter << " ms into the slow motion at the latest, too late to tell: " << times;
        EXPECT_GE(slowed.ms, 0.75 * expected) << "the reload was not slowed (" << expected << " ms expected, started "
                                              << startedAfter << " ms into the slow motion at the latest): " << times;
        // Frames late by more than the game's step, yet not each of them, still stretch the
        // game's time as measured: at most twice the stretch of the slowest at the world's speed.
        if (!slowed.cut)
            EXPECT_LE(slowed.ms, 2.0 * stretch * sorted.back()) << times;
        std::printf("reload %.0f ms at the world's speed (of %zu), %.0f ms in the slow motion%s, started %.0f ms into it at the "
                    "latest; the end %.0f ms after the death (the game's time; %s; the end %.0f ms on the clock)\n",
                    ownMsMid, ownMs.size(), slowed.ms, slowed.cut ? " (cut)" : "", startedAfter, deathToEndMs, times.c_str(),
                    deathToEndClockMs);
    }
    {
        // The guards seen on the way were called out: a spotted line's tone (each computed from
        // its sound file) heard at least once, and no more often than there are soldiers (three
        // in the mission, one in the second section), each time one was played afresh after a
        // Retry.
        namespace ps = programsound;
        char const* const files[] = {"spotted_front", "spotted_left", "spotted_right", "spotted_elsewhere", "spotted_rocket"};
        std::vector<std::int16_t> const s = ps::Captured(sound);
        int lines = 0;
        for (char const* f : files) {
            double const hz = ps::FileTone(std::string("data/sounds/") + f + ".wav");
            ASSERT_GT(hz, 0.0) << f;
            std::size_t last = 0;
            bool any = false;
            for (std::size_t at = 0; at + ps::kWindow <= s.size() / 2; at += ps::kWindow / 2) {
                if (!sampletest::ToneHeard(s, at, ps::kWindow, hz, {0.83, 0.9, 1.1, 1.2}))
                    continue;
                lines += !any || at - last > ps::kRate ? 1 : 0;
                any = true;
                last = at;
            }
        }
        EXPECT_GE(lines, 1) << "no soldier was called out";
        EXPECT_LE(lines, 3 * (1 + missionRetries) + 1 + sectionRetries)
            << "a soldier called out more than once (Retry " << missionRetries << " times in the mission, " << sectionRetries
            << " in the second section)";
    }
    {
        // The debriefing's Continue where the in-game movie lays it out, its label in its text.
        static std::vector<sample::MenuScreen> const screens = sample::InGameScreens();
        sample::MenuScreen const& debriefing = programmenus::Screen(screens, "menu_DEBRIEFING");
        Run(300ms);
        WindowPicture const s = mHost.Read();
        std::string const wrong = programmenus::Misaligned(s, debriefing);
        std::string const misread = programmenus::Misread(s, programmenus::LabelsOf(debriefing, {"btn_continue"}), "en");
        if (!wrong.empty() || !misread.empty())
            mHost.Keep(s, "debriefing-misaligned");
        mHost.Show("debriefing");
        EXPECT_EQ(wrong, "");
        EXPECT_EQ(misread, "");
        EXPECT_TRUE(s.HasText(sample::kDebriefingTimeX0, sample::kDebriefingTimeY0 + 2,
                              sample::kDebriefingTimeX0 + sample::kDebriefingTimeWidth, sample::kDebriefingTimeY0 + 28))
            << "the debriefing shows no play time";
    }
    // Continue: the campaign's last section is over, so its credits show first (their Back and
    // nothing else), then the title screen, whose "Tap to start" brings the main menu again with
    // its scene behind it, and Multiplayer leads on.
    Tap(mHost, 480, 480);
    // Back keeps to the window's bottom left corner (stage units from the window's left edge).
    int const backY = WindowPicture::Y((sample::kBackButtonY0 + sample::kBackButtonY1) / 2);
    auto const back = [&hud, backY](WindowPicture const& s) {
        return Near(s.At(hud(sample::kBackButtonX0 + 10), backY), sample::kMenuButtonColour, 20) &&
               Near(s.At(hud(sample::kBackButtonX1 - 10), backY), sample::kMenuButtonColour, 20);
    };
    ASSERT_TRUE(mHost.WaitFor(30s, [&back](WindowPicture const& s) {
        return back(s) && !s.HasButton({330, 220, 630, 290}) && !s.HasButton({330, 420, 630, 490});
    })) << "the campaign's end showed no credits";
    ASSERT_TRUE(mHost.Press(hud((sample::kBackButtonX0 + sample::kBackButtonX1) / 2), backY));
    Run(150ms);
    ASSERT_TRUE(mHost.Release());
    ASSERT_TRUE(mHost.WaitFor(20s, [&back](WindowPicture const& s) {
        return s.HasButton({330, 420, 630, 500}) && !back(s) && !s.HasButton({330, 220, 630, 290});
    })) << "the credits' Back did not lead to the title screen";
    Tap(mHost, 480, 460);
    ASSERT_TRUE(mHost.WaitFor(30s, [](WindowPicture const& s) { return s.HasButton({330, 420, 630, 490}) && ShowsMenuScene(s); }))
        << "the main menu came back without its scene";
    // "Local Wi-Fi" where Play was, nothing where Options was.
    auto const multiplayerMenu = [](WindowPicture const& s) {
        return s.HasButton({330, 220, 630, 290}) && !s.HasButton({330, 320, 630, 390});
    };
    // On a loaded machine the menu's buttons may not take a tap yet when it is first drawn: tap
    // again while the main menu still stands there, as a player would.
    bool reached = false;
    for (int attempt = 0; attempt < 4 && !reached; ++attempt) {
        WindowPicture const before = mHost.Read();
        if (attempt > 0 && !(before.HasButton({330, 420, 630, 490}) && before.HasButton({330, 320, 630, 390})))
            break;
        Tap(mHost, 480, 455);
        reached = mHost.WaitFor(10s, multiplayerMenu);
    }
    EXPECT_TRUE(reached || mHost.WaitFor(10s, multiplayerMenu)) << "Multiplayer did not lead to the multiplayer menu";
}

// A match played to its end from the menus, twice from the same two programs: its own suite,
// for its own time.
class MatchToItsEnd : public MatchProgram {
protected:
    void PlayUntilTheShotEndsIt(ProgramWindow& shooter);
    void PlayFromTheLobby(ProgramWindow& shooter);
    // Leave on both results screens, until both show their local match menus.
    void LeaveTheResults();
    void TearDown() override
    {
        // With VN_CONSOLE=1 each program's console log is kept beside the pictures.
        if (char const* folder = std::getenv("VN_TEST_SHOTS"))
            for (ProgramWindow* p : {&mHost, &mGuest}) {
                std::error_code ignored;
                fs::copy_file(p->HomeFolder() + "/consoleOutput.txt",
                              std::string(folder) + (p == &mHost ? "/host.log" : "/guest.log"),
                              fs::copy_options::overwrite_existing, ignored);
            }
    }
    void StopBoth()
    {
        for (ProgramWindow* p : {&mHost, &mGuest})
            EXPECT_EQ(p->Stop(), 0);
    }

    // The armory a dead player is shown, with its Play where the lobby has its Start, on a
    // panel that leaves the stage's corners free.
    static bool ArmoryShown(WindowPicture const& s)
    {
        return s.HasButton({330, 300, 630, 370}) && !Near(s.At(WindowPicture::X(20), WindowPicture::Y(20)), sample::kMenuPanelColour);
    }
};

// A match from the menus in which the shooter fires at the other player until it ends (one
// kill is the sample's score limit); both then show the results.
void MatchToItsEnd::PlayUntilTheShotEndsIt(ProgramWindow& shooter)
{
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    ASSERT_NO_FATAL_FAILURE(ReachTheLobby());
    ASSERT_NO_FATAL_FAILURE(PlayFromTheLobby(shooter));
}

// From the lobby on both: the host's Start, then the shooter fires until both show the results.
void MatchToItsEnd::PlayFromTheLobby(ProgramWindow& shooter)
{
    ASSERT_NO_FATAL_FAILURE(StartTheMatch());
    ASSERT_TRUE(mHost.WaitFor(90s, Playing)) << "the host's view does not fill its window";
    ASSERT_TRUE(mGuest.WaitFor(90s, Playing)) << "the guest's view does not fill its window";
    // The players spawn facing each other; the shooter turns to the other and fires.
    ASSERT_TRUE(ShootUntilResults(shooter, 150s)) << "the shots never ended the match";
    ASSERT_NO_FATAL_FAILURE(ResultsWithTopPlayersOnBoth(&shooter == &mHost ? mGuest : mHost));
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
    for (ProgramWindow* p : {&mHost, &mGuest})
        Tap(*p, 480, 475);
    auto hostOrJoin = [](WindowPicture const& s) { return s.HasButton({330, 220, 630, 290}) && s.HasButton({330, 320, 630, 390}); };
    EXPECT_TRUE(mHost.WaitFor(60s, hostOrJoin)) << "the host is not back in the local match menu";
    // The guest may hear that the host has gone before its own Leave is through: the match's
    // message box says so, and its OK leaves too.
    int const* ok = sample::kBoxOkButton;
    bool boxSeen = false;
    bool back = mGuest.WaitFor(60s, [&](WindowPicture const& s) {
        boxSeen = boxSeen || s.HasButton({ok[0], ok[1], ok[2], ok[3]});
        return hostOrJoin(s) || boxSeen;
    });
    if (back && boxSeen) {
        Tap(mGuest, (ok[0] + ok[2]) / 2, (ok[1] + ok[3]) / 2);
        back = mGuest.WaitFor(60s, hostOrJoin);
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
    ASSERT_NO_FATAL_FAILURE(StartTheMatch());
    for (ProgramWindow* p : {&mHost, &mGuest}) {
        char const* who = p == &mHost ? "host" : "guest";
        ASSERT_TRUE(p->WaitFor(90s, Playing)) << "the " << who << "'s view does not fill its window again";
        EXPECT_TRUE(p->WaitFor(10s, Crosshair)) << "the " << who << "'s HUD is not drawn again";
    }
    ASSERT_TRUE(ShootUntilResults(mHost, 150s)) << "the shots never ended the second match";
    ASSERT_NO_FATAL_FAILURE(ResultsWithTopPlayersOnBoth(mGuest, "second results"));
    StopBoth();
}

// The first program plays the mission to its debriefing and goes on to Multiplayer; a second
// program joins its match, which plays to its results on both.
TEST_F(MatchAfterMission, AMissionToItsDebriefingThenAMatchToItsResults)
{
    ASSERT_NO_FATAL_FAILURE(PlayTheMissionThenMultiplayer());
    ASSERT_TRUE(Open(mGuest, mPort, 1060)) << mGuest.WhyNot();
    ASSERT_NO_FATAL_FAILURE(ReachTheLocalMatchScreen(false));
    ASSERT_NO_FATAL_FAILURE(HostAndJoin());
    ASSERT_NO_FATAL_FAILURE(StartTheMatch());
    for (ProgramWindow* p : {&mHost, &mGuest}) {
        char const* who = p == &mHost ? "host" : "guest";
        ASSERT_TRUE(p->WaitFor(90s, Playing)) << "the " << who << "'s view does not fill its window";
        EXPECT_TRUE(p->WaitFor(10s, Crosshair)) << "the " << who << "'s HUD is not drawn";
    }
    ASSERT_TRUE(ShootUntilResults(mGuest, 150s)) << "the shots never ended the match";
    ASSERT_NO_FATAL_FAILURE(ResultsWithTopPlayersOnBoth(mHost));
    StopBoth();
}

// The sample's match runs out its two minutes with nobody scoring: level at 0:00, it plays on
// in sudden death, as both players' message lines say ("Sudden death: the next point wins"),
// with no results on either; the guest's kill then decides it and both show the results. A
// suite of its own, for its two minutes.
class MatchSuddenDeath : public MatchToItsEnd {};

TEST_F(MatchSuddenDeath, ALevelMatchPlaysOnAtItsEndUntilTheNextKillDecidesIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    ASSERT_NO_FATAL_FAILURE(ReachTheLobby());
    ASSERT_NO_FATAL_FAILURE(StartAndWaitOutTheWarmUp());
    ASSERT_FALSE(ResultsShown(mHost.Read()));
    // The match's clock runs on the game's time, which a loaded machine stretches.
    double const wide = MessageTextWidth(sample::kSuddenDeathText);
    auto const told = [wide](WindowPicture const& s) { return std::abs(MessageLineWidth(s) - wide) <= 6; };
    bool guestTold = false;
    auto const hostTold = [&](WindowPicture const& s) {
        guestTold = guestTold || told(mGuest.Read());
        return told(s) || ResultsShown(s);
    };
    ASSERT_TRUE(mHost.WaitFor(std::chrono::seconds(sample::kMatchTimeLimit * 60 * 4), hostTold))
        << "the host's line never told of the sudden death";
    mHost.Show("match-sudden-death");
    ASSERT_FALSE(ResultsShown(mHost.Read())) << "the level match ended at its time";
    EXPECT_TRUE(guestTold || mGuest.WaitFor(10s, told)) << "the guest's line never told of the sudden death";
    // It plays on: a few seconds later neither shows the results.
    Run(3000ms);
    for (ProgramWindow* p : {&mHost, &mGuest})
        EXPECT_FALSE(ResultsShown(p->Read())) << Whose(*p) << " window shows the results of a level match";
    ASSERT_TRUE(ShootUntilResults(mGuest, 150s)) << "the kill in sudden death never ended the match";
    ASSERT_NO_FATAL_FAILURE(ResultsWithTopPlayersOnBoth(mHost));
    StopBoth();
}

// The host's lobby lists its players: the host alone, then the guest with it as it joins (and
// the guest's lobby both), the host alone again once the guest has left.
TEST_F(MatchToItsEnd, TheHostsLobbyListsThePlayersAsTheyComeAndGo)
{
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    ASSERT_NO_FATAL_FAILURE(ReachTheLocalMatchScreen());
    Tap(mHost, 480, 255);
    ASSERT_TRUE(mHost.WaitFor(60s, LobbyShown)) << "the host shows no match lobby";
    int alone = 0;
    ASSERT_TRUE(mHost.WaitFor(20s, [&alone](WindowPicture const& s) { return (alone = PlayersLineWidth(s)) > 0; }))
        << "the lobby lists no player";
    Tap(mGuest, 480, 355);
    Run(2000ms);
    Tap(mGuest, 480, 255);
    ASSERT_TRUE(mGuest.WaitFor(60s, LobbyShown)) << "the guest shows no match lobby";
    int both = 0;
    EXPECT_TRUE(mHost.WaitFor(30s, [&](WindowPicture const& s) { return (both = PlayersLineWidth(s)) > alone + 20; }))
        << "the host's lobby did not list the guest (line " << alone << " then " << both << " pixels wide)";
    // The guest's own lobby lists the host beside him, whichever came first: his lobby or the
    // host's list naming both.
    int guests = 0;
    EXPECT_TRUE(mGuest.WaitFor(30s, [&](WindowPicture const& s) { return (guests = PlayersLineWidth(s)) > alone + 20; }))
        << "the guest's lobby did not list the host (line " << guests << " pixels wide)\n" << mGuest.ConsoleTail();
    Tap(mGuest, 480, 455);
    EXPECT_TRUE(mHost.WaitFor(30s, [&](WindowPicture const& s) {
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
    auto hostList = [](WindowPicture const& s) { return s.HasButton({330, 220, 630, 290}) && s.HasButton({330, 320, 630, 390}); };
    ASSERT_TRUE(mGuest.WaitFor(30s, hostList)) << "leaving the lobby did not lead back to the hosts";
    // "First host" again, once the list has heard the host: back in its lobby.
    Run(2000ms);
    Tap(mGuest, 480, 255);
    EXPECT_TRUE(mGuest.WaitFor(60s, LobbyShown)) << "picking the host again did not lead back into its lobby";
    StopBoth();
}

// A host whose saved profile stands one point short of a rank that brings a weapon wins the
// match with his kill: his results list what the rank brings, a row a line, as the sample's
// font draws them; the guest, who reached no rank, has no line. A suite of its own, for its own
// time.
class MatchRankUp : public MatchToItsEnd {
protected:
    // The first rank past 1 that brings a weapon, with what it brings as the results list it:
    // grenades, weapons, attachments, then perks.
    static std::pair<int, std::vector<std::string>> RankBringingAWeapon()
    {
        auto const format = [](std::string text, std::vector<std::string> const& values) {
            for (std::string const& v : values)
                if (std::size_t const at = text.find("%s"); at != std::string::npos)
                    text.replace(at, 2, v);
            return text;
        };
        for (int rank = 2; rank <= RanksMP::kRankCount; ++rank) {
            // Copies: the cached record moves on the next call.
            RanksMP::Rank const before = *RanksMP::GetUnlockedItemsForRank(rank - 1);
            RanksMP::Rank const after = *RanksMP::GetUnlockedItemsForRank(rank);
            if (after.weapons == before.weapons)
                continue;
            std::vector<std::string> rows;
            for (int g = 0; g < sample::kGrenadeTypes; ++g)
                if ((after.grenades ^ before.grenades) >> g & 1u)
                    rows.push_back(format(sample::kUnlockedGrenadeText,
                                          {std::to_string(after.grenadeCounts[g] - before.grenadeCounts[g]), sample::kGrenadeNames[g]}));
            for (int w = 0; w < sample::kWeaponNameCount; ++w)
                if ((after.weapons ^ before.weapons) >> w & 1u)
                    rows.push_back(format(sample::kUnlockedWeaponText, {sample::kWeaponNames[w]}));
            for (int a = 0; a < sample::kAttachmentCount; ++a)
                if ((after.attachments ^ before.attachments) >> a & 1u)
                    rows.push_back(format(sample::kUnlockedAttachmentText, {sample::kAttachmentNames[a]}));
            for (int k = 0; k < sample::kPerkCount; ++k)
                if ((after.skills ^ before.skills) >> k & 1u)
                    rows.push_back(format(sample::kUnlockedPerkText, {sample::kPerkNames[k]}));
            return {rank, rows};
        }
        return {0, {}};
    }
    // The results' line of that row in the stage's box.
    static std::array<int, 4> UnlockLine(int row)
    {
        int const y0 = sample::kResultsUnlockY0 + row * sample::kResultsUnlockStep;
        return {sample::kResultsUnlockX0, y0, sample::kResultsUnlockX0 + sample::kResultsUnlockWidth, y0 + sample::kMenuLabelHeight + 8};
    }
    // The line read back in the given letters, its spaces left out and "o" and "c" read as ":"
    // (the reader does not tell the three apart at the label's size).
    static std::string LineRead(WindowPicture const& s, int row, std::u32string const& letters)
    {
        std::array<int, 4> const b = UnlockLine(row);
        std::string const text = programhudtext::ReadText(s, WindowPicture::X(b[0]), WindowPicture::Y(b[1]), WindowPicture::X(b[2]),
                                                          WindowPicture::Y(b[3]), letters);
        return AsRead(text);
    }
    static std::string AsRead(std::string const& text)
    {
        std::string out;
        for (char c : text)
            if (c != ' ')
                out += c == 'o' || c == 'c' ? ':' : c;
        return out;
    }
    // How wide the line is drawn (stage pixels; 0 when nothing is).
    static double LineWidth(WindowPicture const& s, int row)
    {
        std::array<int, 4> const b = UnlockLine(row);
        auto const [first, last] = s.TextSpan(b[0], b[1], b[2], b[3]);
        return first < 0 ? 0 : last - first + 1;
    }
};

TEST_F(MatchRankUp, TheWinnersResultsListWhatTheRankHisRewardReachedBrings)
{
    auto const [rank, rows] = RankBringingAWeapon();
    ASSERT_GT(rank, 1) << "no rank brings a weapon";
    ASSERT_FALSE(rows.empty());
    ASSERT_LE(rows.size(), std::size_t(sample::kResultsUnlockLines));
    // One point short of the rank; the guest starts as a new player.
    ASSERT_TRUE(programprofile::WriteSaveWithXp(mHost.HomeFolder(), RanksMP::xpForRank[rank - 1] - 1));
    ASSERT_NO_FATAL_FAILURE(PlayUntilTheShotEndsIt(mHost));

    std::u32string letters;
    for (std::string const& row : rows)
        for (char32_t c : programmenus::Decode(row))
            if (c != U' ' && letters.find(c) == std::u32string::npos)
                letters += c;
    // The reward comes as the screen shows: the first line, once drawn and steady.
    WindowPicture results;
    double last = -1;
    bool const drawn = mHost.WaitFor(20s, [&](WindowPicture const& s) {
        double const w = ResultsShown(s) ? LineWidth(s, 0) : 0;
        bool const steady = w > 0 && w == last;
        last = w;
        results = s;
        return steady;
    });
    std::string faults;
    for (int i = 0; i < sample::kResultsUnlockLines; ++i) {
        std::string const want = std::size_t(i) < rows.size() ? rows[std::size_t(i)] : "";
        if (want.empty()) {
            if (LineWidth(results, i) > 0)
                faults += " line " + std::to_string(i) + " is drawn without a row;";
            continue;
        }
        if (std::string const read = LineRead(results, i, letters); read != AsRead(want))
            faults += " \"" + want + "\" read \"" + read + "\";";
        if (std::abs(LineWidth(results, i) - programmenus::LabelWidth(want)) > programmenus::kWidthTolerance)
            faults += " \"" + want + "\" drawn " + std::to_string(LineWidth(results, i)) + " wide;";
    }
    if (!drawn || !faults.empty())
        mHost.Keep(results, "rank-up-results");
    EXPECT_TRUE(drawn) << "the host's results list nothing the rank brings";
    EXPECT_EQ(faults, "");

    // The guest's results: no rank reached, no line.
    WindowPicture const guest = mGuest.Read();
    EXPECT_TRUE(ResultsShown(guest));
    for (int i = 0; i < sample::kResultsUnlockLines; ++i)
        EXPECT_EQ(LineWidth(guest, i), 0) << "the guest's line " << i;
    StopBoth();
}

// Joining from the list of hosts when nobody is there to join, when the host goes away, and
// when the host starts after the list was opened: a suite of its own, for its own time.
class MatchJoining : public MatchToItsEnd {
protected:
    void TapBack(ProgramWindow& p)
    {
        Tap(p, (sample::kBackButtonX0 + sample::kBackButtonX1) / 2, (sample::kBackButtonY0 + sample::kBackButtonY1) / 2);
    }
    // The host hosts and the guest's list of hosts hears him; then the host's program ends
    // without a word.
    void HostListedThenGone()
    {
        ASSERT_NO_FATAL_FAILURE(OpenBoth());
        ASSERT_NO_FATAL_FAILURE(ReachTheLocalMatchScreen());
        Tap(mHost, 480, 255);
        ASSERT_TRUE(mHost.WaitFor(60s, LobbyShown)) << "the host shows no match lobby";
        Tap(mGuest, 480, 355);
        ASSERT_TRUE(mGuest.WaitFor(20s, HostListShown)) << "Join did not show the list of hosts";
        Run(3000ms);
        mHost.Program()->Signal(SIGKILL);
        mHost.Program()->Wait(30s);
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
    ASSERT_TRUE(mGuest.WaitFor(20s, HostListShown)) << "Join did not show the list of hosts";
    Tap(mGuest, 480, 255);
    ASSERT_TRUE(mGuest.WaitFor(20s, JoinFailedShown)) << "the waiting screen never said the join failed";
    TapBack(mGuest);
    EXPECT_TRUE(mGuest.WaitFor(20s, [](WindowPicture const& s) { return HostListShown(s) && !JoinFailedShown(s); }))
        << "Back did not return to the list of hosts";
    StopBoth();
}

// A message box's OK.
bool NoticeShown(WindowPicture const& s)
{
    return s.HasButton({sample::kBoxOkButton[0], sample::kBoxOkButton[1], sample::kBoxOkButton[2], sample::kBoxOkButton[3]});
}

// The host the guest picked is gone by the time it is asked: once the link gives the silent
// host up, the guest hears that the host closed the room and, past its OK, the waiting screen
// says the join failed; Back returns to the list.
TEST_F(MatchJoining, AHostThatWentAwayEndsOnTheFailureScreen)
{
    ASSERT_NO_FATAL_FAILURE(HostListedThenGone());
    Tap(mGuest, 480, 255);
    ASSERT_TRUE(mGuest.WaitFor(60s, NoticeShown)) << "the guest was not told that the host went away";
    EXPECT_FALSE(LobbyShown(mGuest.Read()));
    Tap(mGuest, (sample::kBoxOkButton[0] + sample::kBoxOkButton[2]) / 2, (sample::kBoxOkButton[1] + sample::kBoxOkButton[3]) / 2);
    ASSERT_TRUE(mGuest.WaitFor(20s, JoinFailedShown)) << "past the notice, the guest still waits for a host that is gone";
    TapBack(mGuest);
    EXPECT_TRUE(mGuest.WaitFor(20s, HostListShown)) << "Back did not return to the list of hosts";
    EXPECT_EQ(mGuest.Stop(), 0);
}

// "Search again" asks anew and drops the hosts that answered none since the last search: a host
// gone away is dropped by two searches at once (not a few seconds later), so the pick finds
// nobody and the waiting screen says so, with no wait on the gone host and no notice of it.
TEST_F(MatchJoining, SearchAgainDropsAHostThatWentAwaySoThePickFailsAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(HostListedThenGone());
    // The first search keeps the host, who answered the list's last broadcasts; the second, with
    // no answer between, drops him.
    for (int search = 0; search < 2; ++search) {
        Tap(mGuest, 480, 355);
        Run(700ms);
    }
    ASSERT_TRUE(HostListShown(mGuest.Read())) << "Search again left the list of hosts";
    Tap(mGuest, 480, 255);
    bool noticed = false;
    bool const failed = mGuest.WaitFor(20s, [&noticed](WindowPicture const& s) {
        noticed = noticed || NoticeShown(s);
        return JoinFailedShown(s);
    });
    mGuest.Show("match-search-again-failed");
    EXPECT_TRUE(failed) << "the pick after the searches did not say the join failed\n" << mGuest.ConsoleTail();
    EXPECT_FALSE(noticed) << "the pick went to the host that was gone";
    TapBack(mGuest);
    EXPECT_TRUE(mGuest.WaitFor(20s, HostListShown)) << "Back did not return to the list of hosts";
    EXPECT_EQ(mGuest.Stop(), 0);
}

// The list of hosts opened before the host starts keeps asking: the host appears in it, and one
// pick joins its lobby (no second search from the list being shown again).
TEST_F(MatchJoining, AHostThatStartsAfterTheListOpenedAppearsAndIsJoined)
{
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    ASSERT_NO_FATAL_FAILURE(ReachTheLocalMatchScreen());
    Tap(mGuest, 480, 355);
    ASSERT_TRUE(mGuest.WaitFor(20s, HostListShown)) << "Join did not show the list of hosts";
    // The list's own search went out to nobody.
    Run(3000ms);
    Tap(mHost, 480, 255);
    ASSERT_TRUE(mHost.WaitFor(60s, LobbyShown)) << "the host shows no match lobby";
    // A few of the list's broadcasts reach the host now.
    Run(3000ms);
    Tap(mGuest, 480, 255);
    EXPECT_TRUE(mGuest.WaitFor(60s, LobbyShown)) << "the host that started later was not joined from the open list";
    EXPECT_FALSE(JoinFailedShown(mGuest.Read()));
    StopBoth();
}

// The long match: the host's player kills the guest's seven times, each time the armory's Play,
// which the guest's death brings up, bringing him back; the streak earns the host the deployed turret, which a tap on the
// kill-chain button puts down in front of him: both windows show it. A suite of its own, for
// its own time.
class MatchTurret : public MatchToItsEnd {
protected:
    static constexpr int kKillsForTheTurret = 7;

    // Both programs from their title screens: "Long match" on the host, then Host and Join as
    // always, and the host's Start: both in play.
    void PlayALongMatch()
    {
        ASSERT_NO_FATAL_FAILURE(OpenBoth());
        ASSERT_NO_FATAL_FAILURE(ReachTheLocalMatchScreen());
        Tap(mHost, (sample::kLongMatchButton[0] + sample::kLongMatchButton[2]) / 2,
            (sample::kLongMatchButton[1] + sample::kLongMatchButton[3]) / 2);
        Run(500ms);
        ASSERT_NO_FATAL_FAILURE(HostAndJoin());
        ASSERT_NO_FATAL_FAILURE(StartTheMatch());
        ASSERT_TRUE(mHost.WaitFor(90s, Playing)) << "the host's view does not fill its window";
        ASSERT_TRUE(mGuest.WaitFor(90s, Playing)) << "the guest's view does not fill its window";
    }

    // How many pixels of a view show the deployed turret (every other pixel, every other row).
    static int TurretPixels(WindowPicture const& s)
    {
        int n = 0;
        if (!s.Valid())
            return 0;
        for (int y = 0; y < kHeight; y += 2)
            for (int x = 0; x < kWidth; x += 2)
                n += Near(s.At(x, y), sample::kDeployedTurretColour, 12) ? 1 : 0;
        return n;
    }
    static constexpr int kTurretSeen = 40;
};

TEST_F(MatchTurret, SevenKillsEarnTheTurretWhichATapDeploysInBothViews)
{
    ASSERT_NO_FATAL_FAILURE(PlayALongMatch());
    EXPECT_EQ(TurretPixels(mHost.Read()), 0) << "a turret before any was earned";

    // Seven kills, the guest back by his own tap after each; one kill does not end this match.
    for (int kill = 1; kill <= kKillsForTheTurret; ++kill) {
        ASSERT_TRUE(ShootUntil(mHost, 150s, [this] { return ArmoryShown(mGuest.Read()); }))
            << "kill " << kill << " never came";
        ASSERT_FALSE(ResultsShown(mHost.Read())) << "kill " << kill << " ended the long match";
        ASSERT_TRUE(mGuest.WaitFor(5s, ArmoryShown));
        // Play again should a loaded machine have taken the tap before it drew the armory.
        ASSERT_TRUE(TapUntil(mGuest, 480, 335, ArmoryShown, Playing, 90s, 20s)) << "the guest did not come back after kill " << kill;
        EXPECT_TRUE(mGuest.WaitFor(10s, Crosshair)) << "the guest's HUD is not drawn again after kill " << kill;
    }

    // The kill-chain button: a tap uses the chain it shows (the satellite scan and the airstrike
    // were earned on the way); the turret stands in front of the host.
    int seenByHost = 0;
    for (int tap = 0; tap < 4 && seenByHost < kTurretSeen; ++tap) {
        Hold(mHost, sample::kHudKillChainButton, 0, 0, 100ms);
        mHost.WaitFor(5s, [&seenByHost](WindowPicture const& s) { return (seenByHost = TurretPixels(s)) >= kTurretSeen; });
    }
    if (seenByHost < kTurretSeen)
        mHost.Keep(mHost.Read());
    EXPECT_GE(seenByHost, kTurretSeen) << "the host's view shows no turret";

    // The guest turns until he sees it too (back by Play should its fire have killed him).
    int seenByGuest = 0;
    bool killedByTheTurret = false;
    for (int turn = 0; turn < 80 && seenByGuest < kTurretSeen; ++turn) {
        WindowPicture const s = mGuest.Read();
        if (ArmoryShown(s)) {
            killedByTheTurret = true;
            TapUntil(mGuest, 480, 335, ArmoryShown, Playing, 90s, 20s);
            continue;
        }
        seenByGuest = TurretPixels(s);
        if (seenByGuest < kTurretSeen)
            Hold(mGuest, sample::kHudCameraStick, 30, 0, 60ms);
    }
    if (seenByGuest < kTurretSeen)
        mGuest.Keep(mGuest.Read());
    EXPECT_GE(seenByGuest, kTurretSeen) << "the guest's view shows no turret";

    // The host holds his fire; the turret fires at the guest until he is dead.
    killedByTheTurret = killedByTheTurret || mGuest.WaitFor(60s, ArmoryShown);
    EXPECT_TRUE(killedByTheTurret) << "the turret never killed the guest";
    StopBoth();
}

// A kill streak bought in a match of two: the host, shot by the guest, sees his armory, whose
// "Military support" lists the kill streaks with a Buy on each he can afford; a tap on the first
// one's buys it: its Buy goes (he holds one now), the others' stay, the line under the rows says
// it was bought; Back and Play take him back into the match.
TEST_F(MatchTurret, AShotPlayerBuysAKillStreakFromHisArmory)
{
    ASSERT_NO_FATAL_FAILURE(PlayALongMatch());
    auto const started = Clock::now();
    ASSERT_TRUE(ShootUntil(mGuest, 150s, [this] { return ArmoryShown(mHost.Read()); })) << "the host was never shot";
    ASSERT_TRUE(mHost.WaitFor(5s, ArmoryShown));
    // Kill streaks are sold once the match has played 5 s after its 10 s warm-up.
    if (Clock::now() < started + 20s)
        Run(std::chrono::duration_cast<std::chrono::milliseconds>(started + 20s - Clock::now()));

    auto buy = [](int streak) {
        std::array<int, 4> const r = sample::MilitarySupportBuyButton(streak);
        return [r](WindowPicture const& s) { return s.HasButton({r[0], r[1], r[2], r[3]}); };
    };
    auto const result = [](WindowPicture const& s) {
        return s.HasText(sample::kMilitarySupportPanel[0] + 20, sample::kMilitarySupportResultY,
                         sample::kMilitarySupportPanel[2] - 20, sample::kMilitarySupportResultY + 32);
    };
    Tap(mHost, (sample::kMilitarySupportButton[0] + sample::kMilitarySupportButton[2]) / 2,
        (sample::kMilitarySupportButton[1] + sample::kMilitarySupportButton[3]) / 2);
    ASSERT_TRUE(mHost.WaitFor(20s, [&](WindowPicture const& s) { return buy(0)(s) && !result(s); }))
        << "military support offers no Buy for the first kill streak in a match of two";
    mHost.Show("match-military-support");
    std::array<int, 4> const first = sample::MilitarySupportBuyButton(0);
    Tap(mHost, (first[0] + first[2]) / 2, (first[1] + first[3]) / 2);
    EXPECT_TRUE(mHost.WaitFor(20s, [&](WindowPicture const& s) { return !buy(0)(s) && buy(1)(s) && result(s); }))
        << "the first kill streak's Buy stays, or nothing says it was bought";
    mHost.Show("match-military-support-bought");

    // Back to the armory (its corner of the window, as on every screen), and Play.
    int const backY = WindowPicture::Y((sample::kBackButtonY0 + sample::kBackButtonY1) / 2);
    EXPECT_TRUE(mHost.Press(HudPixel((sample::kBackButtonX0 + sample::kBackButtonX1) / 2), backY));
    Run(150ms);
    EXPECT_TRUE(mHost.Release());
    ASSERT_TRUE(mHost.WaitFor(20s, ArmoryShown)) << "Back did not lead to the armory";
    ASSERT_TRUE(TapUntil(mHost, 480, 335, ArmoryShown, Playing, 90s, 20s)) << "the host did not come back";
    // Back in play his HUD is drawn again, the kill chain he bought on its button.
    auto const killChainShown = [](WindowPicture const& s) {
        int const c[2] = {sample::kHudKillChainButton[0], sample::kHudKillChainButton[1]};
        int const h = sample::kHudKillChainHalfSize - 8;
        for (auto const& p : {std::array<int, 2>{-h, -h}, {h, -h}, {-h, h}, {h, h}})
            if (!Near(s.At(HudPixel(c[0] + p[0]), HudPixel(c[1] + p[1])), sample::kHudKillChainColour, 14))
                return false;
        return true;
    };
    bool const hudBack = mHost.WaitFor(20s, [&](WindowPicture const& s) {
        return Crosshair(s) && WalkStickShown(s) && killChainShown(s);
    });
    WindowPicture const back = mHost.Read();
    if (!hudBack)
        mHost.Keep(back);
    EXPECT_TRUE(hudBack) << "after Play the host's HUD is not drawn (crosshair " << Crosshair(back) << ", stick "
                         << WalkStickShown(back) << ", kill chain " << killChainShown(back) << ")";
    StopBoth();
}

// Between lives the back key leaves "Military support" for the armory it was opened from, and
// the armory's Play takes the player back into the match.
TEST_F(MatchTurret, TheBackKeyLeavesMilitarySupportForTheArmory)
{
    ASSERT_NO_FATAL_FAILURE(PlayALongMatch());
    auto const started = Clock::now();
    ASSERT_TRUE(ShootUntil(mGuest, 150s, [this] { return ArmoryShown(mHost.Read()); })) << "the host was never shot";
    ASSERT_TRUE(mHost.WaitFor(5s, ArmoryShown));
    if (Clock::now() < started + 20s)
        Run(std::chrono::duration_cast<std::chrono::milliseconds>(started + 20s - Clock::now()));
    std::array<int, 4> const r = sample::MilitarySupportBuyButton(0);
    auto const support = [r](WindowPicture const& s) { return !ArmoryShown(s) && s.HasButton({r[0], r[1], r[2], r[3]}); };
    ASSERT_TRUE(mHost.TapInUntil(sample::kMilitarySupportButton, ArmoryShown, support))
        << "the armory's Military support did not open\n" << mHost.ConsoleTail();
    // The key again should the first press fall before the screen takes keys.
    bool back = false;
    for (int attempt = 0; attempt < 3 && !back; ++attempt) {
        mHost.Key("Escape");
        back = mHost.WaitFor(10s, ArmoryShown);
    }
    mHost.Show("match-military-support-escaped");
    ASSERT_TRUE(back) << "the back key did not leave Military support for the armory\n" << mHost.ConsoleTail();
    EXPECT_FALSE(support(mHost.Read()));
    EXPECT_TRUE(TapUntil(mHost, 480, 335, ArmoryShown, Playing, 90s, 20s)) << "the host did not come back";
    StopBoth();
}

// The match's mounted guns: the host walks back from where he spawned into the nearer gun's
// zone and mounts it. The HUD's turret display tells the ammunition panel "turretMode", and the
// panel's script hides its count and bar while the panel itself stays; the exit button shows.
// Its tap lets him go, and the count and bar come back. A suite of its own, for its own time.
class MatchMountedGun : public MatchToItsEnd {
protected:
    // Pixels of a colour in a HUD box around a centre (half sizes in HUD units).
    static int PixelsIn(WindowPicture const& s, std::array<int, 2> const& centre, int halfWidth, int halfHeight,
                        std::array<std::uint8_t, 3> const& colour, int tolerance)
    {
        int n = 0;
        if (!s.Valid())
            return 0;
        for (int y = std::max(0, HudPixel(centre[1] - halfHeight)); y < std::min(kHeight, HudPixel(centre[1] + halfHeight)); ++y)
            for (int x = std::max(0, HudPixel(centre[0] - halfWidth)); x < std::min(kWidth, HudPixel(centre[0] + halfWidth)); ++x)
                n += Near(s.At(x, y), colour, tolerance) ? 1 : 0;
        return n;
    }
    // The ammunition panel's white count and amber bar.
    static int AmmoShown(WindowPicture const& s)
    {
        return PixelsIn(s, sample::kHudAmmoPanel, sample::kHudAmmoHalfWidth, sample::kHudAmmoHalfHeight, {255, 255, 255}, 30) +
               PixelsIn(s, sample::kHudAmmoPanel, sample::kHudAmmoHalfWidth, sample::kHudAmmoHalfHeight, sample::kHudMagazineColour, 30);
    }
    // The panel's own dark ground.
    static int PanelShown(WindowPicture const& s)
    {
        return PixelsIn(s, sample::kHudAmmoPanel, sample::kHudAmmoHalfWidth, sample::kHudAmmoHalfHeight, sample::kHudPanelColour, 8);
    }
    static int ExitShown(WindowPicture const& s)
    {
        int const half = sample::kHudExitTurretHalfSize;
        return PixelsIn(s, sample::kHudExitTurretButton, half, half, sample::kHudExitTurretColour, 12);
    }
    static bool Counted(WindowPicture const& s) { return AmmoShown(s) > 100; }
    static bool Mounted(WindowPicture const& s)
    {
        int const exitSide = HudPixel(2 * sample::kHudExitTurretHalfSize);
        return s.Valid() && AmmoShown(s) < 10 && ExitShown(s) > exitSide * exitSide / 2;
    }
};

TEST_F(MatchMountedGun, OnTheGunThePanelHidesItsRoundsAndTheExitButtonBringsThemBack)
{
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    ASSERT_NO_FATAL_FAILURE(ReachTheLobby());
    ASSERT_NO_FATAL_FAILURE(StartTheMatch());
    ASSERT_TRUE(mHost.WaitFor(90s, Playing)) << "the host's view does not fill its window";
    ASSERT_TRUE(mGuest.WaitFor(90s, Playing)) << "the guest's view does not fill its window";
    // The match opens with its warm-up, which holds the walk stick back.
    ASSERT_TRUE(mHost.WaitFor(kWarmUpWait, WalkStickShown)) << "the host's controls did not come back after the warm-up";
    WindowPicture s = mHost.Read();
    ASSERT_TRUE(Counted(s)) << "the rifle's rounds are not counted (" << AmmoShown(s) << " pixels)";
    int const panel = PanelShown(s);
    ASSERT_GT(panel, 1000) << "the ammunition panel is not drawn";
    EXPECT_EQ(ExitShown(s), 0) << "an exit button before any gun was mounted";

    // Backwards, the stick pulled down, until he stands at the gun.
    bool mounted = false;
    for (auto const deadline = Clock::now() + 60s; Clock::now() < deadline && !mounted;) {
        Hold(mHost, sample::kHudMoveStick, 0, HudPixel(sample::kHudStickReach + 20), 400ms);
        mounted = Mounted(mHost.Read());
    }
    s = mHost.Read();
    if (!mounted)
        mHost.Keep(s);
    ASSERT_TRUE(mounted) << "the walk back mounted no gun (rounds " << AmmoShown(s) << ", exit " << ExitShown(s) << " pixels)";
    mHost.Show("match-mounted-gun");
    // The panel stays where it was: only its count and bar gave way.
    EXPECT_GT(PanelShown(s), panel / 2) << "the panel itself went";

    Hold(mHost, sample::kHudExitTurretButton, 0, 0, 100ms);
    EXPECT_TRUE(mHost.WaitFor(10s, [](WindowPicture const& p) { return Counted(p) && ExitShown(p) == 0; }))
        << "leaving the gun did not bring the rounds back";
    StopBoth();
}

// Capture the flag from the menus: the host picks "Flags" before Host, the guest joins. The
// host's player, steered by what his window shows of the flags (the level's line through the
// rooms, its mounted guns' zones passed on one side), walks into the enemy flag's zone and
// takes it (it is no longer drawn for him: the flag he then turns to is his own, far off),
// walks back and scores it at his own base: one capture is the sample's score limit, so both
// show the results before the time limit. A suite of its own, for its own time.
class MatchFlags : public MatchToItsEnd {
protected:
    // The flag-coloured pixels of a window (a pole and its cloth, unlit).
    struct Blob {
        int pixels = 0, x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
        // The pole's middle: the pixels under the cloth, which stands out to one side.
        double poleX = 0.0;
        double CentreX() const { return poleX; }
        int Height() const { return y1 - y0 + 1; }
    };
    static Blob FlagIn(WindowPicture const& s, int x0 = 0, int y0 = 0, int x1 = kWidth, int y1 = kHeight)
    {
        Blob b;
        if (!s.Valid())
            return b;
        for (int y = std::max(0, y0); y < std::min(kHeight, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(kWidth, x1); ++x)
                if (Near(s.At(x, y), sample::kMatchFlagColour, 10)) {
                    ++b.pixels;
                    b.x0 = std::min(b.x0, x);
                    b.x1 = std::max(b.x1, x);
                    b.y0 = std::min(b.y0, y);
                    b.y1 = std::max(b.y1, y);
                }
        if (b.pixels == 0)
            return b;
        long sum = 0, n = 0;
        for (int y = b.y0 + b.Height() / 2; y <= b.y1; ++y)
            for (int x = b.x0; x <= b.x1; ++x)
                if (Near(s.At(x, y), sample::kMatchFlagColour, 10)) {
                    sum += x;
                    ++n;
                }
        b.poleX = n ? double(sum) / double(n) : (b.x0 + b.x1) / 2.0;
        return b;
    }
    // How far (level units) the flag stands to the side of the view's line: its pole's height
    // in pixels gives the scale at its distance.
    static double SideOffset(Blob const& b)
    {
        return b.Height() > 2 ? (b.CentreX() - kWidth / 2.0) * sample::kMatchFlagHeight / b.Height() : 0.0;
    }
    // One step of the walk stick (push in its reach's share, -1 to 1).
    void Step(double side, double ahead, std::chrono::milliseconds time)
    {
        int const reach = HudPixel(sample::kHudStickReach);
        Hold(mHost, sample::kHudMoveStick, static_cast<int>(side * reach), static_cast<int>(-ahead * reach), time);
    }
    static bool SameBlob(Blob const& a, Blob const& b)
    {
        return a.pixels == b.pixels && a.x0 == b.x0 && a.x1 == b.x1 && a.y0 == b.y0 && a.y1 == b.y1;
    }
    // The flag as a frame drawn after the last step shows it: a loaded machine draws a few
    // frames a second and the window may still show the one from before the step (`before`).
    // Once the flag has moved (or a while has passed), read until it stands still.
    Blob FlagAfterStep(Blob const& before)
    {
        Blob b = FlagIn(mHost.Read());
        // With no flag in sight before, one shown or not tells nothing of the step: a short wait.
        auto const moved = before.pixels > 0 ? 2000ms : 400ms;
        for (auto const end = Clock::now() + moved; Clock::now() < end && SameBlob(b, before);) {
            Run(100ms);
            b = FlagIn(mHost.Read());
        }
        for (auto const end = Clock::now() + 2s; Clock::now() < end;) {
            Run(150ms);
            Blob const next = FlagIn(mHost.Read());
            if (SameBlob(next, b))
                break;
            b = next;
        }
        return b;
    }
    // Off the gun's seat should the walk have come into a gun's zone after all.
    void OffTheGun()
    {
        if (MatchMountedGunLike(mHost.Read()))
            Hold(mHost, sample::kHudExitTurretButton, 0, 0, 100ms);
    }
    static bool MatchMountedGunLike(WindowPicture const& s)
    {
        int n = 0;
        int const half = sample::kHudExitTurretHalfSize;
        if (!s.Valid())
            return false;
        for (int y = HudPixel(sample::kHudExitTurretButton[1] - half); y < HudPixel(sample::kHudExitTurretButton[1] + half); ++y)
            for (int x = HudPixel(sample::kHudExitTurretButton[0] - half); x < HudPixel(sample::kHudExitTurretButton[0] + half); ++x)
                n += Near(s.At(x, y), sample::kHudExitTurretColour, 12) ? 1 : 0;
        int const side = HudPixel(2 * half);
        return n > side * side / 2;
    }
    // Sideways until the flag ahead stands `want` units (either side) off the view's line.
    bool SideStep(double want, std::chrono::seconds limit, bool away)
    {
        Blob b = FlagIn(mHost.Read());
        // Back onto the line: a step that went past it is followed by shorter ones (a loaded
        // machine's frames make each step go farther than the stick's time asks).
        double push = 1.0, lastOff = 0.0;
        for (auto const deadline = Clock::now() + limit; Clock::now() < deadline;) {
            // Hidden (the other player may stand on the line): aside to the right first.
            if (b.pixels == 0) {
                if (!away)
                    break;
                Step(1.0, 0.0, 100ms);
                ++mAsideSteps;
                mAsideDirection = 1.0;
                b = FlagAfterStep(b);
                continue;
            }
            double const off = SideOffset(b);
            if (away ? std::abs(off) >= want : std::abs(off) <= want)
                return true;
            // Away: keep to the side it already is on (right when ahead); back: towards it.
            double const dir = away ? (off > 0 ? -1.0 : 1.0) : (off > 0 ? 1.0 : -1.0);
            if (!away && lastOff != 0.0 && (off > 0) != (lastOff > 0))
                push = std::max(0.35, push / 2.0);
            lastOff = off;
            Step(away ? dir : dir * push, 0.0, 100ms);
            if (away) {
                ++mAsideSteps;
                mAsideDirection = dir;
            }
            b = FlagAfterStep(b);
        }
        mHost.Keep(mHost.Read());
        return false;
    }
    // Ahead, the view's heading kept, until the flag's pole stands `tall` pixels or more; true
    // when it got there. The finger stays on the walk stick (steps would spend the match's
    // short time standing between them) and leans it as each new frame asks, to keep the flag
    // `beside` units off the view's line on the side it is on: a heading a little off the
    // level's line would otherwise take him into the openings' walls over the rooms' length.
    bool WalkTo(int tall, double beside, std::chrono::seconds limit)
    {
        int const reach = HudPixel(sample::kHudStickReach);
        int const x = HudPixel(sample::kHudMoveStick[0]), y = HudPixel(sample::kHudMoveStick[1]);
        bool down = false, reached = false;
        double lean = 0.0;
        auto lift = [&] {
            if (!down)
                return;
            EXPECT_TRUE(mHost.Release());
            down = false;
        };
        WindowPicture s;
        for (auto const deadline = Clock::now() + limit; Clock::now() < deadline && !reached;) {
            s = mHost.Read();
            if (!s.Valid())
                continue;
            if (ResultsShown(s))
                break;
            if (mWatchTheGuest)
                WatchTheGuest();
            if (mStopWalk && mStopWalk())
                break;
            // Off the gun's seat should the walk have come into a gun's zone after all.
            if (MatchMountedGunLike(s)) {
                lift();
                Hold(mHost, sample::kHudExitTurretButton, 0, 0, 100ms);
                continue;
            }
            Blob const b = FlagIn(s);
            if (b.pixels > 0 && b.Height() >= tall) {
                reached = true;
                break;
            }
            double want = lean;
            if (b.pixels > 0 && b.Height() > 2) {
                double const off = SideOffset(b);
                double const error = off - (off < 0 ? -beside : beside);
                want = std::abs(error) > 20.0 ? std::clamp(error / 100.0, -0.5, 0.5) : 0.0;
            }
            if (!down) {
                EXPECT_TRUE(mHost.Press(x, y));
                Run(80ms);
                EXPECT_TRUE(mHost.MoveTo(x + static_cast<int>(want * reach), y - reach));
                down = true;
                lean = want;
            } else if (std::abs(want - lean) > 0.05) {
                EXPECT_TRUE(mHost.MoveTo(x + static_cast<int>(want * reach), y - reach));
                lean = want;
            }
            Run(100ms);
        }
        lift();
        Run(300ms);
        if (!reached)
            mHost.Keep(s);
        return reached;
    }
    // What the guest's window shows of the host carrying the flag, now and then during the
    // host's walk: the host's soldier and the flag's colour over his head (his own base's flag,
    // farther off and shorter than the eye is high, is drawn below the horizon, under any head).
    void WatchTheGuest()
    {
        if (Clock::now() < mNextGuestLook)
            return;
        mNextGuestLook = Clock::now() + 800ms;
        WindowPicture const s = mGuest.Read();
        if (!s.Valid())
            return;
        ++mGuestLooks;
        Figure const f = See(s);
        if (!f.seen || f.Height() < 16) {
            if (mGuestSawTheHost == 0)
                mGuestLast = s;
            return;
        }
        ++mGuestSawTheHost;
        int const h = f.Height();
        Blob const over = FlagIn(s, f.x0 - h / 2, f.y0 - h, f.x1 + h / 2, f.y0);
        if (over.pixels < 8)
            return;
        if (mGuestSawTheFlag++ == 0)
            mGuest.Keep(s, "match-flag-carried-seen-by-the-guest");
    }
    void StartTheFlagsMatch();
    void TakeTheEnemyFlag(Blob& far, double& outSide);
    void TurnForHome(double outSide, Blob& home);
    long long SincePlayed() const
    {
        return static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - mPlayed).count());
    }
    Clock::time_point mPlayed{};
    // The walk ends early once this holds (asked between its frames).
    std::function<bool()> mStopWalk;
    // The tallest of the flags a view shows: pixels of the flag's colour grouped by the columns
    // they stand in (a gap of a few columns parts two flags).
    static Blob NearestFlagIn(WindowPicture const& s)
    {
        Blob best;
        if (!s.Valid())
            return best;
        std::vector<int> top(kWidth, kHeight), bottom(kWidth, -1);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (Near(s.At(x, y), sample::kMatchFlagColour, 10)) {
                    top[x] = std::min(top[x], y);
                    bottom[x] = std::max(bottom[x], y);
                }
        for (int x = 0; x < kWidth;) {
            if (bottom[x] < 0) {
                ++x;
                continue;
            }
            int end = x, gap = 0;
            for (int c = x; c < kWidth && gap <= 4; ++c)
                if (bottom[c] >= 0) {
                    end = c;
                    gap = 0;
                } else {
                    ++gap;
                }
            Blob const b = FlagIn(s, x, 0, end + 1, kHeight);
            if (b.Height() > best.Height() || best.pixels == 0)
                best = b;
            x = end + 1;
        }
        return best;
    }
    // The guest onto the flag lying nearest ahead of him, until `done` holds: he turns until
    // its pole stands in the middle of his view, and only when a later frame shows it there too
    // walks a stretch ahead (shorter as it looms larger), then aims again. Once it is too near
    // to be seen (under his view) he goes on in short steps; lost from sight while still far,
    // he turns round for it. False when the time ran out first.
    bool WalkOntoTheFlag(ProgramWindow& p, std::function<bool()> const& done, std::chrono::seconds limit)
    {
        int const reach = HudPixel(sample::kHudStickReach);
        int lastHeight = 0, blindSteps = 0;
        for (auto const deadline = Clock::now() + limit; Clock::now() < deadline;) {
            if (done())
                return true;
            Blob const b = NearestFlagIn(p.Read());
            if (b.pixels == 0 || b.Height() < lastHeight / 2) {
                if (lastHeight > kHeight / 4 && blindSteps < 6) {
                    ++blindSteps;
                    Hold(p, sample::kHudMoveStick, 0, -reach, 300ms);
                } else {
                    lastHeight = 0;
                    LookHold(p, 30, 200ms);
                }
                Run(300ms);
                continue;
            }
            blindSteps = 0;
            double const off = b.CentreX() - kWidth / 2.0;
            if (std::abs(off) > 5.0) {
                int const push = std::abs(off) < 60.0 ? 20 : 30;
                LookHold(p, off > 0 ? push : -push, 60ms);
                Run(300ms);
                continue;
            }
            Run(300ms);
            Blob const again = NearestFlagIn(p.Read());
            if (again.pixels == 0 || std::abs(again.CentreX() - kWidth / 2.0) > 5.0)
                continue;
            lastHeight = again.Height();
            Hold(p, sample::kHudMoveStick, 0, -reach, again.Height() > kHeight / 4 ? 300ms : 700ms);
            Run(300ms);
        }
        return done();
    }
    bool mWatchTheGuest = false;
    Clock::time_point mNextGuestLook{};
    int mGuestLooks = 0, mGuestSawTheHost = 0, mGuestSawTheFlag = 0;
    WindowPicture mGuestLast;
    // The steps aside of the way to the enemy flag, stepped again on the way back.
    int mAsideSteps = 0;
    double mAsideDirection = 1.0;
    // On to the flag ahead in short steps until it is under the view, a little farther into
    // its zone, and there a while: the wall behind it would stop him past the zone.
    void IntoTheZone()
    {
        Blob b = FlagIn(mHost.Read());
        for (auto const deadline = Clock::now() + 60s; Clock::now() < deadline && b.pixels > 0;) {
            Step(0.0, 1.0, 200ms);
            b = FlagAfterStep(b);
        }
        Step(0.0, 1.0, 200ms);
        Step(0.0, 1.0, 200ms);
        Run(2000ms);
    }
    // The look stick's centre falls between two rows of pixels, three quarters of the way down
    // from the one above: a drag along either row tilts the view as it turns, by the row's
    // offset over the drag's length (up on the row above, a third as much down on the one
    // below), and a few turns round on one row tip it to the ceiling, the flags out of the view.
    // Each drag goes along one row, the rows taken in the share that sets their tilts against
    // each other (three below to one above), per window: its view's tilt is its own.
    int LookRow(ProgramWindow& p)
    {
        double& drift = &p == &mHost ? mHostLookDrift : mGuestLookDrift;
        double const centre = sample::kHudCameraStick[1] * double(kHeight) / sample::kMenuStageHeight;
        int const above = static_cast<int>(std::floor(centre));
        int const y = std::abs(drift + above - centre) < std::abs(drift + above + 1 - centre) ? above : above + 1;
        drift += y - centre;
        return y;
    }
    // The look stick pushed `dx` pixels aside for a time, on one row.
    void LookHold(ProgramWindow& p, int dx, std::chrono::milliseconds time)
    {
        int const x = HudPixel(sample::kHudCameraStick[0]), y = LookRow(p);
        EXPECT_TRUE(p.Press(x, y));
        Run(80ms);
        EXPECT_TRUE(p.MoveTo(x + dx, y));
        Run(time);
        EXPECT_TRUE(p.Release());
        Run(80ms);
    }
    // Round to the right until `seen` holds for a picture (that picture), or the time is up.
    // Each frame drawn with the stick pushed turns the view by the same angle: held while slow
    // pictures are read, the turn takes the flag past between two of them. The finger is held
    // on one row for a stretch (every frame of the stretch sees that row, so the rows' shares
    // hold however the frames fall), and let go for each read where pictures come slowly: the
    // view then turns only in short steps, standing still while it is read.
    WindowPicture LookRound(ProgramWindow& p, std::function<bool(WindowPicture const&)> const& seen, Clock::time_point deadline)
    {
        int const x = HudPixel(sample::kHudCameraStick[0]);
        WindowPicture s;
        while (Clock::now() < deadline) {
            int const y = LookRow(p);
            EXPECT_TRUE(p.Press(x, y));
            Run(80ms);
            EXPECT_TRUE(p.MoveTo(x + 22, y));
            bool done = false;
            if (mSlowPictures) {
                Run(300ms);
            } else {
                for (auto const end = Clock::now() + 600ms; Clock::now() < end && !done;) {
                    Run(40ms);
                    auto const asked = Clock::now();
                    s = p.Read();
                    mSlowPictures = Clock::now() - asked > 250ms;
                    done = seen(s) || mSlowPictures;
                }
            }
            EXPECT_TRUE(p.Release());
            Run(80ms);
            auto const asked = Clock::now();
            s = p.Read();
            mSlowPictures = Clock::now() - asked > 250ms;
            if (seen(s))
                return s;
        }
        return s;
    }
    double mHostLookDrift = 0.0, mGuestLookDrift = 0.0;
    bool mSlowPictures = false;
    // Turns the view until a flag stands within a few pixels of its centre, or `side` units to
    // the side of the view's line (right when positive).
    bool TurnToAFlag(std::chrono::seconds limit, double side = 0.0)
    {
        WindowPicture s = mHost.Read();
        Blob b = FlagIn(s);
        for (auto const deadline = Clock::now() + limit; Clock::now() < deadline;) {
            double const want = b.Height() > 2 ? side * b.Height() / sample::kMatchFlagHeight : 0.0;
            double const off = b.pixels ? b.CentreX() - kWidth / 2.0 - want : 400.0;
            if (b.pixels && std::abs(off) <= 6.0)
                return true;
            if (!b.pixels) {
                // None in sight: round to the right until a picture shows one.
                b = FlagIn(LookRound(mHost, [](WindowPicture const& w) { return FlagIn(w).pixels > 0; }, deadline));
                continue;
            }
            int const push = std::abs(off) < 60.0 ? 20 : 30;
            LookHold(mHost, off > 0 ? push : -push, 60ms);
            b = FlagAfterStep(b);
        }
        mHost.Keep(mHost.Read());
        return false;
    }
};

// "Flags" before Host: the match the host hosts is capture the flag; both in play, the warm-up
// over.
void MatchFlags::StartTheFlagsMatch()
{
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    ASSERT_NO_FATAL_FAILURE(ReachTheLocalMatchScreen());
    EXPECT_TRUE(mHost.TapIn(sample::kFlagsButton));
    Run(500ms);
    ASSERT_NO_FATAL_FAILURE(HostAndJoin());
    ASSERT_NO_FATAL_FAILURE(StartTheMatch());
    ASSERT_TRUE(mHost.WaitFor(90s, Playing)) << "the host's view does not fill its window";
    ASSERT_TRUE(mGuest.WaitFor(90s, Playing)) << "the guest's view does not fill its window";
    ASSERT_TRUE(mHost.WaitFor(kWarmUpWait, WalkStickShown)) << "the host's controls did not come back after the warm-up";
    mPlayed = Clock::now();
}

// The enemy's flag stands ahead at the level's far end, on his line (behind the guest, who
// stands on it too): off the line by more than a gun's zone's half, less than an opening's,
// then ahead, and into its zone. `far` is the flag as he first saw it, `outSide` how far aside
// of the level's line he walked (his heading is along it from the spawn).
void MatchFlags::TakeTheEnemyFlag(Blob& far, double& outSide)
{
    ASSERT_TRUE(SideStep(130.0, 40s, true)) << "could not step aside of the flag's line";
    WindowPicture s = mHost.Read();
    far = FlagIn(s);
    if (far.pixels == 0)
        mHost.Keep(s);
    ASSERT_GT(far.pixels, 0) << "no flag ahead of the host (capture the flag shows its flags)";
    outSide = SideOffset(far);
    ASSERT_TRUE(WalkTo(far.Height() * 3, std::abs(outSide), 240s)) << "the walk did not reach the enemy flag";
    ASSERT_TRUE(SideStep(15.0, 90s, false)) << "could not step back on the flag's line";
    IntoTheZone();
    mHost.Show("match-flag-taken");
    std::printf("the enemy flag taken %lld s into play\n", SincePlayed());
}

// Back: aside of the line as far as on the way out, then round to his own flag at the level's
// other end (the enemy's, taken, is not drawn for him) until it stands as far aside as the
// enemy's did on the way out, on the other side: his heading is then along the line again and
// the walk home keeps him aside of it, clear of the openings' walls and the guns' zones. Turned
// straight at the flag from aside of the line, a walk that keeps the flag at a fixed side ends
// in a wall or a gun's zone; a walk back held for a time goes as far as the load lets it.
// `home` is his own flag as he then sees it.
void MatchFlags::TurnForHome(double outSide, Blob& home)
{
    int const aside = mAsideSteps;
    for (int i = 0; i < aside; ++i)
        Step(mAsideDirection, 0.0, 100ms);
    Run(300ms);
    ASSERT_TRUE(TurnToAFlag(90s)) << "the host's own flag did not come into view";
    ASSERT_TRUE(TurnToAFlag(60s, -outSide)) << "could not turn his own flag " << -outSide << " units aside";
    home = FlagIn(mHost.Read());
    mHost.Show("match-flag-home-in-sight");
    std::printf("his own flag in sight %lld s into play, %.0f units aside\n", SincePlayed(), SideOffset(home));
}

TEST_F(MatchFlags, TheHostTakesTheEnemyFlagAtItsZoneAndScoresItAtHisOwnBase)
{
    ASSERT_NO_FATAL_FAILURE(StartTheFlagsMatch());
    Blob far, home;
    double outSide = 0.0;
    ASSERT_NO_FATAL_FAILURE(TakeTheEnemyFlag(far, outSide));
    ASSERT_NO_FATAL_FAILURE(TurnForHome(outSide, home));
    // The guest, facing the host's base from his spawn, sees the host come into view and walk
    // away from him with the flag on his back.
    mWatchTheGuest = true;
    // As near to it as he came to the enemy's (the flags are alike).
    ASSERT_TRUE(WalkTo(far.Height() * 3, std::abs(SideOffset(home)), 300s)) << "the walk did not reach the host's own base";
    mWatchTheGuest = false;
    if (mGuestSawTheHost < 2 && mGuestLast.Valid())
        mGuest.Keep(mGuestLast, "match-flag-guest-without-the-host");
    ASSERT_GE(mGuestSawTheHost, 2) << "the guest's window did not show the host walking home (" << mGuestLooks << " looks)";
    EXPECT_GE(mGuestSawTheFlag, 2) << "the guest's window showed the host " << mGuestSawTheHost
                                   << " times, with the flag he carries over his head " << mGuestSawTheFlag << " times";
    // Back onto its line; should the flag be out of sight (the walk, stretched by a loaded
    // machine, took him up to the wall beside it), he looks round for it first: it is the only
    // flag drawn for him now, and ahead of him once found.
    bool onTheLine = SideStep(15.0, 90s, false);
    if (!onTheLine && FlagIn(mHost.Read()).pixels == 0) {
        std::printf("his own flag out of sight at his base: turning round to it\n");
        onTheLine = TurnToAFlag(60s) && SideStep(15.0, 30s, false);
    }
    ASSERT_TRUE(onTheLine) << "could not step back on his own flag's line";
    // The match still runs as he stands at his base (its time has not run out) ...
    ASSERT_FALSE(ResultsShown(mHost.Read())) << "the match ran out its time before he reached his base";
    std::printf("at his base %lld s into play\n", SincePlayed());
    IntoTheZone();
    // ... and one capture ends it at its score limit, long before its two minutes. The match's
    // clock runs on the game's time, which a loaded machine stretches: the time the window
    // showed it running is no measure of it.
    EXPECT_TRUE(mHost.WaitFor(kResultsWait, ResultsShown)) << "the capture at his base did not end the match";
    EXPECT_TRUE(mGuest.WaitFor(kResultsWait, ResultsShown)) << "the guest shows no results";
    StopBoth();
}

// The carrier shot: the host takes the enemy flag and heads home past the guest, who, once he
// sees him ahead, shoots him down. The guest's line names the carrier's kill among his rewards
// ("Carrier killed +50 XP", after the kill's own "First blood +150 XP"), and once the host is
// back in play at his spawn the flag stands on the floor where he fell, ahead of the guest,
// nearer than the host first saw it across the level. The guest walks over it and it goes home:
// the host's line says the enemy returned it, and it no longer stands where it fell.
TEST_F(MatchFlags, TheCarrierShotDropsTheFlagWhereHeFell)
{
    ASSERT_NO_FATAL_FAILURE(StartTheFlagsMatch());
    Blob far, home;
    double outSide = 0.0;
    ASSERT_NO_FATAL_FAILURE(TakeTheEnemyFlag(far, outSide));
    ASSERT_NO_FATAL_FAILURE(TurnForHome(outSide, home));
    // Homewards until the guest sees him ahead: just past him, in the middle room, clear of the
    // guns' zones.
    mStopWalk = [this] {
        Figure const f = See(mGuest.Read());
        return f.seen && f.Height() >= 16;
    };
    WalkTo(far.Height() * 3, std::abs(SideOffset(home)), 300s);
    mStopWalk = nullptr;
    WindowPicture seen = mGuest.Read();
    if (!See(seen).seen)
        mGuest.Keep(seen);
    ASSERT_TRUE(See(seen).seen) << "the host walked home without the guest seeing him";
    ASSERT_FALSE(ResultsShown(mHost.Read())) << "the host scored before the guest saw him";
    std::printf("the guest sees the host %lld s into play\n", SincePlayed());

    // The guest's line names his reward for the carrier ("Carrier killed +50 XP"), after the
    // kill's own ("First blood +150 XP"): it is watched from the shots on.
    auto const rewardText = [](int action) {
        Experience::Award const award = Experience::GetExperienceForAction(action);
        for (sample::RewardText const& t : sample::kRewardTexts)
            if (t.index == award.textId % 65536)
                return std::string(t.en) + " +" + std::to_string(award.xp) + " XP";
        return std::string("(no text for action ") + std::to_string(action) + ")";
    };
    constexpr int kCarrierKilled = 15, kFirstBlood = 8;
    double const carrierWide = MessageTextWidth(rewardText(kCarrierKilled));
    ASSERT_GT(std::abs(carrierWide - MessageTextWidth(rewardText(kFirstBlood))), 12.0)
        << "\"" << rewardText(kCarrierKilled) << "\" and \"" << rewardText(kFirstBlood) << "\" are drawn alike wide";
    auto const reward = [carrierWide](WindowPicture const& g) { return std::abs(MessageLineWidth(g) - carrierWide) <= 6; };
    bool rewarded = false;
    ASSERT_TRUE(ShootUntil(mGuest, 150s, [&] {
        rewarded = rewarded || reward(mGuest.Read());
        return ArmoryShown(mHost.Read());
    })) << "the guest never shot the host";
    mGuest.Show("match-flag-carrier-shot-guest");
    rewarded = rewarded || mGuest.WaitFor(15s, reward);
    mGuest.Show("match-flag-carrier-killed-guest");
    EXPECT_TRUE(rewarded) << "the guest's line never said \"" << rewardText(kCarrierKilled) << "\"";
    ASSERT_FALSE(ResultsShown(mGuest.Read())) << "the kill ended the flags match";
    ASSERT_TRUE(TapUntil(mHost, 480, 335, ArmoryShown, Playing, 90s, 20s)) << "the host did not come back";

    // Where it fell, ahead of the guest: the nearest flag in his view, taller than the enemy's
    // was in the host's first sight of it across the level.
    Blob dropped;
    mGuest.WaitFor(10s, [&](WindowPicture const& s) { return (dropped = NearestFlagIn(s)).Height() > far.Height(); });
    if (dropped.Height() <= far.Height())
        mGuest.Keep(mGuest.Read());
    ASSERT_GT(dropped.Height(), far.Height()) << "no flag stands near the guest where the host fell";
    mGuest.Show("match-flag-dropped-guest");
    EXPECT_FALSE(ResultsShown(mHost.Read())) << "the match ended before the flag was seen where it fell";

    // The guest walks over it: it goes home to his base, and the host's line says so ("The
    // enemy returned their flag").
    double const returnedWide = MessageTextWidth(sample::kFlagEventText[sample::kFlagReturned][1]);
    bool told = false;
    ASSERT_TRUE(WalkOntoTheFlag(mGuest, [&] { return told = told || std::abs(MessageLineWidth(mHost.Read()) - returnedWide) <= 6; },
                                150s))
        << "the guest's walk over the flag never had the host's line say \"" << sample::kFlagEventText[sample::kFlagReturned][1] << "\""
        << (ResultsShown(mHost.Read()) ? " (the match ran out its time first)" : "");
    mHost.Show("match-flag-returned-host");
    // Where it lay, nothing: a step back, then round on the spot until both flags have come
    // into his view, each standing far off at its base (the level's length away, about as tall
    // as the enemy's was from the host's spawn), none near him.
    Hold(mGuest, sample::kHudMoveStick, 0, HudPixel(sample::kHudStickReach), 1000ms);
    Run(500ms);
    std::vector<int> sightings;  // the tallest each flag that came into view stood
    WindowPicture tallest;
    {
        bool inView = false;
        // On the look stick's rows kept level; every picture the turn reads is looked at, and it
        // ends once both flags have been seen.
        auto const look = [&](WindowPicture const& s) {
            Blob const b = NearestFlagIn(s);
            if (b.pixels > 0 && !inView)
                sightings.push_back(0);
            inView = b.pixels > 0;
            if (inView && b.Height() > sightings.back()) {
                sightings.back() = b.Height();
                tallest = s;
            }
            return sightings.size() >= 2 && !inView;
        };
        LookRound(mGuest, look, Clock::now() + 60s);
    }
    ASSERT_GE(sightings.size(), 2u) << "turning round, the guest saw " << sightings.size() << " flags";
    int const nearest = *std::max_element(sightings.begin(), sightings.end());
    if (nearest >= far.Height() * 3)
        mGuest.Keep(tallest);
    EXPECT_LT(nearest, far.Height() * 3) << "a flag still stands near the guest where the host fell (" << nearest
                                         << " pixels tall, the far flag " << far.Height() << ")";
    mGuest.Show("match-flag-returned-guest");
    EXPECT_FALSE(ResultsShown(mHost.Read())) << "the return ended the match";
    StopBoth();
}

// King of the hill from the menus: "Hill" on the host's local match screen, then Host and Join.
// The crown (a flag like the teams', the only one drawn in this mode) stands at the level's end
// behind the first team's spawn points; the host, who spawns at any point, turns to it, walks
// to it (aside of the level's line, clear of the guns' zones and of the other player) and takes
// it; carrying it five seconds scores his point, the sample's score limit, and both show the
// results. A suite of its own, for its own time.
//
// The host moves in steps, each judged on a picture he drew after it ended: a loaded machine
// draws a few frames a second, and a push held while its pictures are read carries him on
// between two of them. A push held for a time moves him in each frame that takes it by that
// frame's step of the game's time, which is at most the game's longest step: however the
// frames fall, no farther than the hold and one such step at the push's speed, and each step is
// sized by that bound. The walk's bounds count steps and the game's time, not the clock's.
class MatchHill : public MatchFlags {
protected:
    // Both programs; the host's console log counts its frames.
    void OpenCounted()
    {
        mPort = vntest::FreeLoopbackUdpPort();
        ASSERT_GT(mPort, 0);
        ASSERT_TRUE(mHost.Open(VN_PROGRAM, {{"VN_MATCH_PORT", std::to_string(mPort)}, {"VN_CONSOLE", "1"}}) && mHost.Place(0, 0))
            << mHost.WhyNot();
        mFrames = std::make_unique<FrameTrace>(mHost.HomeFolder() + "/consoleOutput.txt");
        ASSERT_TRUE(Open(mGuest, mPort, 1060)) << mGuest.WhyNot();
    }
    PlayMoment Now() { return {Clock::now(), mFrames->Count()}; }
    // The host's window once it shows a frame begun after the last input ended: the first frame
    // begun after it took it, and the next one begins once that one is shown.
    WindowPicture Settled()
    {
        double const from = mFrames->Count();
        for (auto const end = Clock::now() + 60s; Clock::now() < end && mFrames->Count() < from + 2;)
            Run(20ms);
        return mHost.Read();
    }
    // The most a push moves the host in a millisecond of the game's time: the match's run (the
    // stick all the way out) and walk (halfway out: the walk's speed, about halved), each with a
    // quarter more for a perk's speed.
    static constexpr double kRunMost = 0.4722 * 1.25, kWalkMost = 0.25 * 0.5 * 1.25;
    static constexpr double kShortestHold = 60.0, kLongestHold = 1500.0;
    // One push of the walk stick towards (side, ahead) that carries the host no farther than
    // `allowance` units (the shortest hold's walk, some 25, at the least), and the picture
    // after it. Each step is printed with what that picture shows.
    WindowPicture StepWithin(double side, double ahead, double allowance, char const* what)
    {
        double const length = std::hypot(side, ahead);
        double const frameStep = Application::kFrameStepLimit;
        bool const run = allowance >= kRunMost * (kShortestHold + frameStep);
        double const push = run ? 1.0 : 0.5, most = run ? kRunMost : kWalkMost;
        double const hold = std::clamp(allowance / most - frameStep, kShortestHold, kLongestHold);
        int const reach = HudPixel(sample::kHudStickReach);
        int const dx = static_cast<int>(std::lround(side / length * push * reach));
        int const dy = static_cast<int>(std::lround(-ahead / length * push * reach));
        PlayMoment const before = Now();
        EXPECT_TRUE(mHost.Nudge(HudPixel(sample::kHudMoveStick[0]), HudPixel(sample::kHudMoveStick[1]), dx, dy,
                                std::chrono::milliseconds(static_cast<int>(hold))));
        PlayMoment const after = Now();
        ++mSteps;
        WindowPicture const s = Settled();
        Blob const b = FlagIn(s);
        std::printf("%s, step %d: push (%d, %d) held %.0f ms, for %.0f units at most (%.0f frames in %.0f ms); then the crown %d "
                    "pixels tall, %.0f units off the view's line%s\n",
                    what, mSteps, dx, dy, hold, allowance, after.frames - before.frames,
                    std::chrono::duration<double, std::milli>(after.at - before.at).count(), b.pixels ? b.Height() : 0,
                    b.pixels ? SideOffset(b) : 0.0, b.pixels == 0 ? " (out of sight)" : b.y1 >= kHeight - 2 ? " (under the view)" : "");
        std::fflush(stdout);
        return s;
    }
    // Where the host stands across the crown's line: its units right of it, seen in the view's
    // frame (the crown then shows that far to the left).
    static double Across(Blob const& b) { return -SideOffset(b); }
    // What stops the walk: the results, the host's death; the gun's seat, left at once.
    bool Stopped(WindowPicture const& s, char const* what)
    {
        if (ResultsShown(s)) {
            std::printf("%s: the match ended\n", what);
            return true;
        }
        if (ArmoryShown(s)) {
            std::printf("%s: the host died\n", what);
            return true;
        }
        if (MatchMountedGunLike(s)) {
            std::printf("%s: the host was taken by a gun\n", what);
            ++mOnTheGun;
            Hold(mHost, sample::kHudExitTurretButton, 0, 0, 100ms);
        }
        return false;
    }
    // Sideways, the view's heading kept, until he stands `from` to `to` units right of the
    // crown's line (negative: left); false when the steps ran out, the crown went out of sight
    // or the walk was stopped.
    bool SideStepInto(double from, double to, int steps, char const* what)
    {
        WindowPicture s = Settled();
        for (int i = 0; i < steps; ++i) {
            if (Stopped(s, what))
                break;
            Blob const b = FlagIn(s);
            if (b.pixels == 0 || b.Height() <= 2)
                break;
            double const at = Across(b);
            if (at >= from && at <= to)
                return true;
            // Short of the far end of the stretch, whatever the frames do.
            s = at < from ? StepWithin(1.0, 0.0, 0.8 * (to - at), what) : StepWithin(-1.0, 0.0, 0.8 * (at - from), what);
        }
        mHost.Keep(s);
        return false;
    }
    // Ahead towards the crown until its pole stands `tall` pixels or more, or its foot goes
    // under the view, keeping `beside` units right of its line (left when negative); `near` is
    // the least the crown can then be away (units), by which each step stays short of it.
    bool WalkTowards(int tall, double beside, double near, int steps)
    {
        WindowPicture s = Settled();
        for (int i = 0; i < steps; ++i) {
            if (Stopped(s, "walk"))
                break;
            Blob const b = FlagIn(s);
            if (b.pixels == 0 || b.Height() <= 2)
                break;
            if (b.Height() >= tall || b.y1 >= kHeight - 2)
                return true;
            // The pole's height gives the distance: at least `near` times tall over its height.
            double const left = near * (double(tall) / b.Height() - 1.0);
            double const allowance = std::max(40.0, 0.6 * left);
            double const error = beside - Across(b);
            s = StepWithin(std::clamp(error / allowance, -0.5, 0.5), 1.0, allowance, "walk");
        }
        mHost.Keep(s);
        return false;
    }
    // On along the crown's line until it is under the view, and a little farther into its zone.
    bool IntoTheCrownsZone(int steps)
    {
        WindowPicture s = Settled();
        int past = 0;
        for (int i = 0; i < steps && past < 2; ++i) {
            if (Stopped(s, "into the zone"))
                return false;
            Blob const b = FlagIn(s);
            past += b.pixels == 0 ? 1 : 0;
            double const side = b.pixels ? std::clamp(-Across(b) / 80.0, -0.3, 0.3) : 0.0;
            s = StepWithin(side, 1.0, 80.0, "into the zone");
        }
        return past >= 2;
    }
    // Until `shows` holds for the host's window, at most `gameMs` of the game's time (and ten
    // minutes on the clock).
    bool WaitInGameTime(double gameMs, std::function<bool(WindowPicture const&)> const& shows)
    {
        PlayMoment const start = Now();
        WindowPicture s;
        for (auto const end = Clock::now() + 600s; Clock::now() < end;) {
            s = mHost.Read();
            if (s.Valid() && shows(s))
                return true;
            if (GameMs(start, Now()) > gameMs)
                break;
            Run(250ms);
        }
        mHost.Keep(s);
        return false;
    }
    std::unique_ptr<FrameTrace> mFrames;
    int mSteps = 0, mOnTheGun = 0;
};

TEST_F(MatchHill, TheHostTakesTheCrownAndCarriesItToTheResults)
{
    ASSERT_NO_FATAL_FAILURE(OpenCounted());
    ASSERT_NO_FATAL_FAILURE(ReachTheLocalMatchScreen());
    EXPECT_TRUE(mHost.TapIn(sample::kHillButton));
    Run(500ms);
    ASSERT_NO_FATAL_FAILURE(HostAndJoin());
    ASSERT_NO_FATAL_FAILURE(StartTheMatch());
    ASSERT_TRUE(mHost.WaitFor(90s, Playing)) << "the host's view does not fill its window";
    ASSERT_TRUE(mGuest.WaitFor(90s, Playing)) << "the guest's view does not fill its window";
    ASSERT_TRUE(mHost.WaitFor(kWarmUpWait, WalkStickShown)) << "the host's controls did not come back after the warm-up";
    // The guest may stand on the line between him and the crown, hiding it at the one heading
    // that shows it: then the guest steps aside, and the host looks round again. The host keeps
    // to the level's line, along which his view then looks.
    bool found = TurnToAFlag(90s);
    for (int tries = 0; !found && tries < 3; ++tries) {
        std::printf("no crown in a round: the guest steps aside\n");
        EXPECT_TRUE(mGuest.Nudge(HudPixel(sample::kHudMoveStick[0]), HudPixel(sample::kHudMoveStick[1]),
                                 HudPixel(sample::kHudStickReach), 0, 300ms));
        found = TurnToAFlag(90s);
    }
    ASSERT_TRUE(found) << "the crown did not come into view";
    // Aside of the line by half an opening's width over the gun's zone: between the zone's
    // edge and the opening's, away from the guest where he stands ahead.
    double const lane = (sample::kMatchTurretZoneSize / 2.0 + (sample::kPortalFar - sample::kPortalNear) / 2.0) / 2.0;
    double dir = 1.0;
    {
        WindowPicture const ahead = Settled();
        Figure const guest = See(ahead);
        Blob const crown = FlagIn(ahead);
        if (guest.seen && crown.pixels > 0)
            dir = guest.CentreX() < crown.CentreX() ? 1.0 : -1.0;
    }
    ASSERT_TRUE(SideStepInto(dir > 0 ? lane - 15.0 : -lane - 15.0, dir > 0 ? lane + 15.0 : -lane + 15.0, 40, "aside"))
        << "could not step aside of the crown's line";
    WindowPicture s = Settled();
    Blob const far = FlagIn(s);
    if (far.pixels == 0)
        mHost.Keep(s);
    ASSERT_GT(far.pixels, 0) << "no crown ahead of the host";
    // He spawned no nearer than the nearest spawn point to it.
    double const near = (sample::kMatchSpawnX[0][1] - sample::kMatchFlagX[0] - 50) / 3.0;
    ASSERT_TRUE(WalkTowards(far.Height() * 3, dir * lane, near, 150))
        << "the walk did not reach the crown" << (ResultsShown(mHost.Read()) ? " (the match ended first)" : "");
    ASSERT_TRUE(SideStepInto(-15.0, 15.0, 40, "back")) << "could not step back on the crown's line";
    ASSERT_FALSE(ResultsShown(mHost.Read())) << "the match ended before he reached the crown";
    EXPECT_TRUE(IntoTheCrownsZone(40)) << "the crown never went under the host's view";
    mHost.Show("match-hill-crown-taken");
    EXPECT_EQ(mOnTheGun, 0) << "the walk came into a gun's zone";
    EXPECT_TRUE(WaitInGameTime(60000.0, ResultsShown)) << "carrying the crown did not end the match";
    EXPECT_TRUE(mGuest.WaitFor(kResultsWait, ResultsShown)) << "the guest shows no results";
    StopBoth();
}

// The match's name tags: the other player, in view, is labelled by a tag over him that shows
// his rank's icon (the tag's "setHUDPlayerIcon"). A suite of its own, for its own time.
class MatchNameTags : public MatchToItsEnd {
protected:
    // The icon's pixels in a view, and the middle of them.
    struct Icon {
        int pixels = 0, x = -1, y = -1;
    };
    static Icon IconIn(WindowPicture const& s)
    {
        Icon icon;
        if (!s.Valid())
            return icon;
        long sx = 0, sy = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (Near(s.At(x, y), sample::kHudPlayerIconColour, 12)) {
                    ++icon.pixels;
                    sx += x;
                    sy += y;
                }
        if (icon.pixels > 0) {
            icon.x = static_cast<int>(sx / icon.pixels);
            icon.y = static_cast<int>(sy / icon.pixels);
        }
        return icon;
    }
};

TEST_F(MatchNameTags, TheOtherPlayerInViewCarriesATagWithHisRankIcon)
{
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    ASSERT_NO_FATAL_FAILURE(ReachTheLobby());
    ASSERT_NO_FATAL_FAILURE(StartTheMatch());
    ASSERT_TRUE(mHost.WaitFor(90s, Playing)) << "the host's view does not fill its window";
    ASSERT_TRUE(mGuest.WaitFor(90s, Playing)) << "the guest's view does not fill its window";

    // The host turns until the guest stands ahead of him; his tag then shows over him.
    int const iconSide = HudPixel(sample::kHudPlayerIconSize);
    int const iconSeen = iconSide * iconSide / 2;
    Icon icon;
    Figure figure;
    WindowPicture s;
    for (auto const deadline = Clock::now() + 90s; Clock::now() < deadline;) {
        s = mHost.Read();
        icon = IconIn(s);
        figure = See(s);
        if (icon.pixels >= iconSeen && figure.seen)
            break;
        int const off = figure.seen ? figure.CentreX() - kWidth / 2 : 200;
        if (std::abs(off) > 120)
            Hold(mHost, sample::kHudCameraStick, off > 0 ? 25 : -25, 0, 60ms);
        else
            Run(300ms);
    }
    if (icon.pixels < iconSeen)
        mHost.Keep(s);
    ASSERT_TRUE(figure.seen) << "the host never saw the guest";
    ASSERT_GE(icon.pixels, iconSeen) << "no rank icon over the guest (" << icon.pixels << " pixels)";
    mHost.Show("match-name-tag");
    // A square of its size, over the guest's head and beside it.
    EXPECT_LE(icon.pixels, 2 * iconSide * iconSide);
    EXPECT_LT(icon.y, figure.y0 + figure.Height() / 4) << "the tag is not over the guest";
    EXPECT_LT(std::abs(icon.x - figure.CentreX()), 120) << "the tag is not by the guest";
    StopBoth();
}

// The host's weapons are the match's: his data gives the rifle a magazine of kHostMagazine
// rounds (the guest's the sample's kRifleMagazine), and the host sends the guest his numbers as
// the guest joins. The guest's rifle then holds kHostMagazine: a few shots leave its bar low.
// A suite of its own, for its own time.
class MatchWeaponSettings : public MatchToItsEnd {
protected:
    static constexpr int kHostMagazine = 5;
};

TEST_F(MatchWeaponSettings, TheGuestsRifleTakesTheHostsMagazineSize)
{
    static_assert(kHostMagazine * 4 < sample::kRifleMagazine, "a tap or two must leave the guest's own magazine full");
    int const port = mPort = vntest::FreeLoopbackUdpPort();
    ASSERT_GT(port, 0);
    // The host's program once with the sample's data (its sandbox written), then again on the
    // same sandbox with its own rifle.
    ASSERT_TRUE(Open(mHost, port, 0)) << mHost.WhyNot();
    ASSERT_TRUE(mHost.WaitFor(60s, [](WindowPicture const& s) { return s.HasButton({330, 420, 630, 500}); }))
        << "the title screen did not show";
    EXPECT_EQ(mHost.Stop(), 0);
    std::string error;
    ASSERT_TRUE(sample::WriteSampleData(mHost.Root() + "/app/native/data", &error, kHostMagazine)) << error;
    ASSERT_TRUE(Open(mHost, port, 0)) << mHost.WhyNot();
    ASSERT_TRUE(Open(mGuest, port, 1060)) << mGuest.WhyNot();
    ASSERT_NO_FATAL_FAILURE(ReachTheLobby());
    ASSERT_NO_FATAL_FAILURE(StartTheMatch());
    ASSERT_TRUE(mHost.WaitFor(90s, Playing)) << "the host's view does not fill its window";
    ASSERT_TRUE(mGuest.WaitFor(90s, Playing)) << "the guest's view does not fill its window";
    ASSERT_TRUE(mGuest.WaitFor(10s, [](WindowPicture const& s) { return !MagazineLow(s); }))
        << "the guest's magazine is not full at the start";
    // The match opens with its warm-up, whose fire button fires nothing.
    ASSERT_TRUE(mGuest.WaitFor(kWarmUpWait, WalkStickShown)) << "the guest's controls did not come back after the warm-up";

    // The guest fires a round at a time; his magazine runs low within the host's size.
    int shots = 0;
    bool low = false;
    WindowPicture last;
    for (; shots < 2 * kHostMagazine && !low; ++shots) {
        Hold(mGuest, sample::kHudFireButton, 0, 0, 100ms);
        Run(400ms);
        last = mGuest.Read();
        low = last.Valid() && MagazineLow(last);
    }
    if (!low)
        mGuest.Keep(last);
    EXPECT_TRUE(low) << "the guest's rifle still holds its own magazine after " << shots << " taps";
    StopBoth();
}

// The grenade thrown ahead leaves his hand, at the front of his forearm ahead of his feet, on the
// first frame its throw's clip has passed its release, and flies at 1,900 units a second from the
// next. Its fuse is counted from when he took it; its blast comes on the frame after the fuse is
// seen out, where the grenade has flown a frame further: at the program's longest frames (a tenth
// of a second) 190 units a frame. The blast kills (a soldier's health of its damage, which falls
// to nothing from half its reach out) within kLethal of where it goes off. The thrower walks until
// the other stands between kNearest and kFarthest, facing him, and the aim is checked again on a
// later frame before it counts: near enough that he need not back into the mounted gun's zone
// behind his spawn point.
namespace grenadeaim {
constexpr double kHandAhead = sample::kArmsLeftForearm[2] + sample::kArmsForearmLength;
constexpr double GoesOff(int frameMs)
{
    auto const onFrame = [frameMs](int ms) { return (ms + frameMs - 1) / frameMs * frameMs; };
    int const flying = onFrame(sample::kGrenadeFuseMs) + frameMs - onFrame(sample::kArmsThrowReleaseMs);
    return kHandAhead + 1900.0 * flying / 1000.0;
}
constexpr double kLethal =
    (sample::kGrenadeBlastRadius + 90.0) * (1.0 - 0.5 * sample::kCharacterHealth / double(sample::kGrenadeDamage));
constexpr double kNearest = sample::kGrenadeAimNearest, kFarthest = sample::kGrenadeAimFarthest;
static_assert(
    [] {
        for (int frameMs : {10, 16, 25, 33, 40, 50, 60, 75, 90, 100})
            if (!(GoesOff(frameMs) - kLethal + 100.0 < kNearest && GoesOff(frameMs) + kLethal - 100.0 > kFarthest))
                return false;
        return true;
    }(),
    "at every frame length the blast reaches the whole aiming range with 100 units to spare");
} // namespace grenadeaim

// Grenades in a match of two from the menus: the thrower, once the warm-up is over and his HUD
// shows the grenade button, turns until the other player stands under his crosshair and taps
// the button. His rank's grenade flies across the middle room and goes off by the other player,
// whose death is the kill that ends the match (one kill is the sample's score limit): both show
// the results with their top players. A suite of its own, for its own time.
class MatchGrenade : public MatchToItsEnd {
protected:
    // The grenade button drawn at its place: its colour inside its square's corners.
    static bool GrenadeButtonShown(WindowPicture const& s)
    {
        int const h = sample::kHudGrenadeHalfSize - 4;
        for (int dy : {-h, h})
            for (int dx : {-h, h})
                if (!Near(s.At(HudPixel(sample::kHudGrenadeButton[0] + dx), HudPixel(sample::kHudGrenadeButton[1] + dy)),
                          sample::kHudGrenadeColour, 14))
                    return false;
        return true;
    }
    // The grenade button's press: long enough for a loaded machine, whose frames can take more
    // than a tenth of a second, to see the finger down on a frame before it lifts.
    static constexpr std::chrono::milliseconds kGrenadeTap{300};
    // From the lobby into the match: both have their loadouts, the warm-up over, and the
    // grenade button is drawn on both.
    void StartWithGrenades()
    {
        ASSERT_NO_FATAL_FAILURE(StartAndWaitOutTheWarmUp());
        for (ProgramWindow* p : {&mHost, &mGuest})
            ASSERT_TRUE(p->WaitFor(10s, GrenadeButtonShown)) << Whose(*p) << " HUD shows no grenade button";
    }

    // Turns the player with the camera stick until the other's figure stands under the
    // crosshair; false when the time is up first.
    bool Face(ProgramWindow& p, std::chrono::seconds limit)
    {
        double gain = 4.0;
        WindowPicture s;
        for (auto const deadline = Clock::now() + limit; Clock::now() < deadline;) {
            s = p.Read();
            Figure const f = See(s);
            int const off = f.seen ? f.CentreX() - kWidth / 2 : 200;
            if (f.seen && std::abs(off) <= 6)
                return true;
            int const push = std::clamp(static_cast<int>(std::lround(std::abs(off) / gain)), 20, 30);
            int const step = off > 0 ? push : -push;
            Hold(p, sample::kHudCameraStick, step, 0, 60ms);
            Run(100ms);
            Figure const after = See(p.Read());
            if (f.seen && after.seen && after.CentreX() != f.CentreX())
                gain = std::clamp(std::abs(f.CentreX() - after.CentreX()) / double(std::abs(step)), 0.5, 40.0);
        }
        p.Keep(s);
        return false;
    }

    // How far the other player stands (level units), from his figure's height in the view: the
    // soldier is 180 units tall and the view's vertical field 0.8 radians. 0 while his feet are
    // out of the view (he stands too close to tell).
    static double DistanceOf(Figure const& f)
    {
        if (!f.seen || f.y1 >= kHeight - 2 || f.Height() < 4)
            return 0.0;
        double const focal = (kHeight / 2.0) / std::tan(0.4);
        return focal * 180.0 / f.Height();
    }
    static constexpr double kNearest = grenadeaim::kNearest, kFarthest = grenadeaim::kFarthest;
    bool AimFromThrowingDistance(ProgramWindow& p, std::chrono::seconds limit)
    {
        int const reach = HudPixel(sample::kHudStickReach);
        WindowPicture s;
        for (auto const deadline = Clock::now() + limit; Clock::now() < deadline;) {
            auto const left = std::chrono::duration_cast<std::chrono::seconds>(deadline - Clock::now());
            if (!Face(p, std::max(left, std::chrono::seconds(1))))
                return false;
            Run(300ms);
            s = p.Read();
            Figure const f = See(s);
            if (!f.seen || std::abs(f.CentreX() - kWidth / 2) > 6)
                continue;
            double const d = DistanceOf(f);
            if (d > 0.0 && d >= kNearest && d <= kFarthest)
                return true;
            // Closer than that (or too close to tell): back; farther: ahead. Short steps, the
            // walk checked on the next picture.
            bool const back = d < kNearest;
            Hold(p, sample::kHudMoveStick, 0, back ? reach : -reach, 250ms);
            Run(300ms);
        }
        p.Keep(s);
        return false;
    }

    void ThrowAtTheOther(ProgramWindow& thrower)
    {
        ASSERT_NO_FATAL_FAILURE(OpenBoth());
        ASSERT_NO_FATAL_FAILURE(ReachTheLobby());
        ASSERT_NO_FATAL_FAILURE(StartWithGrenades());
        ProgramWindow& other = &thrower == &mHost ? mGuest : mHost;
        ASSERT_FALSE(ResultsShown(other.Read()));
        // The grenade goes off by the other player: his death ends the match on both. A tap
        // a loaded machine did not take leaves the grenade in hand: aimed again, thrown again.
        bool ended = false;
        for (int attempt = 0; attempt < 3 && !ended; ++attempt) {
            ASSERT_TRUE(AimFromThrowingDistance(thrower, 90s)) << "the thrower never faced the other player from a grenade's throw";
            thrower.Show("match-grenade-aimed");
            Hold(thrower, sample::kHudGrenadeButton, 0, 0, kGrenadeTap);
            ended = thrower.WaitFor(20s, ResultsShown);
        }
        if (!ended)
            other.Keep(other.Read());
        ASSERT_TRUE(ended) << "the grenade did not end the match";
        ASSERT_NO_FATAL_FAILURE(ResultsWithTopPlayersOnBoth(other));
    }
};

// The host decides his own grenade's blast where it goes off.
TEST_F(MatchGrenade, TheHostsGrenadeKillsTheGuestAndTheResultsShowOnBoth)
{
    ThrowAtTheOther(mHost);
    StopBoth();
}

// The guest's throw travels to the host, whose copy of the grenade decides the blast.
TEST_F(MatchGrenade, TheGuestsGrenadeKillsTheHostAndTheResultsShowOnBoth)
{
    ThrowAtTheOther(mGuest);
    StopBoth();
}

// One grenade that kills both players: the thrower walks up to the other player, looks up at
// the ceiling and throws. One kill is the match's score limit, so the guest's death alone would
// end it; the thrower's own death in the same blast takes that point back, and the host decides
// the end only after the blast's kills are all counted. Both see their armories (dead, no
// results), both come back by Play, and the match goes on. A suite of its own, for its own time.
class MatchBlast : public MatchGrenade {
protected:
    // From the title screens to the blast that kills the thrower and the other player, and
    // both back in the match.
    void BothDieInOneBlast(ProgramWindow& thrower);

    // Ahead towards the other player, turning back to him whenever he drifts off the
    // crosshair, until his figure is as wide as it is when the bodies touch, or stops growing
    // near that; true when he got there.
    bool WalkUpTo(ProgramWindow& p, std::chrono::seconds limit)
    {
        int const reach = HudPixel(sample::kHudStickReach);
        int widest = 0, stalled = 0;
        for (auto const deadline = Clock::now() + limit; Clock::now() < deadline;) {
            Figure const f = See(p.Read());
            int const width = f.seen ? f.x1 - f.x0 + 1 : 0;
            if (width >= kCloseWidth)
                return true;
            // Turned back to him once the crosshair is off his middle half, for as long as the
            // walk has left: a loaded machine turns slowly.
            if (!f.seen || kWidth / 2 < f.x0 + width / 4 || kWidth / 2 > f.x1 - width / 4) {
                auto const left = std::chrono::duration_cast<std::chrono::seconds>(deadline - Clock::now());
                if (!Face(p, std::max(left, std::chrono::seconds(1))))
                    return false;
                continue;
            }
            // Steps of hardly any growth, seen on later frames: as near as the bodies let him.
            stalled = width <= widest + 2 ? stalled + 1 : 0;
            widest = std::max(widest, width);
            if (stalled >= 5 && widest >= kCloseWidth * 3 / 4)
                return true;
            Hold(p, sample::kHudMoveStick, 0, -reach, 300ms);
            Run(200ms);
        }
        p.Keep(p.Read());
        return false;
    }
    // The other player's figure this wide (pixels) stands within a body's reach: touching, it
    // spans 450 to 490.
    static constexpr int kCloseWidth = 400;

    // The view turned up: its upper middle shows the ceiling, and its middle and its foot the
    // ceiling or the other player's body, which stands up in front of it when the two touch (a
    // level view shows the floor at its foot).
    static bool LooksAtTheCeiling(WindowPicture const& s)
    {
        auto const above = [&s](int x, int y) {
            return Near(s.At(x, y), sample::kCeilingColour, 12) || Near(s.At(x, y), sample::kSoldierColour, 12);
        };
        return s.Valid() && Near(s.At(kWidth / 2, kHeight / 4), sample::kCeilingColour, 12) && above(kWidth / 2, kHeight / 2 + 20) &&
               above(kWidth / 4, kHeight - 12) && above(kWidth / 2 + 80, kHeight - 12);
    }
};

void MatchBlast::BothDieInOneBlast(ProgramWindow& thrower)
{
    ProgramWindow& other = &thrower == &mHost ? mGuest : mHost;
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    ASSERT_NO_FATAL_FAILURE(ReachTheLobby());
    ASSERT_NO_FATAL_FAILURE(StartWithGrenades());
    ASSERT_TRUE(WalkUpTo(thrower, 180s)) << "the thrower never came up to the other player";
    thrower.Show("match-blast-close");
    // The view up at the ceiling, as far as it goes: the grenade comes off it and down again
    // between them (thrown at the floor it would bounce high over their heads). The pitch
    // stops at its limit, so holds beyond it change nothing; held until the window shows the
    // ceiling (a loaded machine draws few frames in a hold, each turning the view a little, or
    // loses a press), then once more, and the ceiling seen again on a later frame.
    bool up = false;
    for (auto const deadline = Clock::now() + 90s; Clock::now() < deadline && !up;) {
        Hold(thrower, sample::kHudCameraStick, 0, -HudPixel(sample::kHudStickReach), 1000ms);
        Run(200ms);
        up = LooksAtTheCeiling(thrower.Read());
    }
    Hold(thrower, sample::kHudCameraStick, 0, -HudPixel(sample::kHudStickReach), 1000ms);
    Run(200ms);
    if (!up)
        thrower.Keep(thrower.Read());
    ASSERT_TRUE(up && thrower.WaitFor(10s, LooksAtTheCeiling)) << "the thrower's view never turned up to the ceiling";
    thrower.Show("match-blast-aimed");
    ASSERT_FALSE(ResultsShown(thrower.Read()));
    Hold(thrower, sample::kHudGrenadeButton, 0, 0, kGrenadeTap);

    // Both die in the blast: each sees his armory, neither the results.
    bool throwerDown = false, otherDown = false, ended = false;
    for (auto const deadline = Clock::now() + 30s; Clock::now() < deadline && !(throwerDown && otherDown) && !ended;) {
        WindowPicture const t = thrower.Read(), o = other.Read();
        throwerDown = throwerDown || ArmoryShown(t);
        otherDown = otherDown || ArmoryShown(o);
        ended = ResultsShown(t) || ResultsShown(o);
        Run(100ms);
    }
    if (!(throwerDown && otherDown) || ended) {
        mHost.Keep(mHost.Read());
        mGuest.Keep(mGuest.Read());
    }
    ASSERT_FALSE(ended) << "the blast ended the match (thrower dead " << throwerDown << ", other dead " << otherDown << ")";
    ASSERT_TRUE(otherDown) << "the grenade did not kill the other player";
    ASSERT_TRUE(throwerDown) << "the grenade did not kill its thrower";
    thrower.Show("match-blast-thrower-dead");
    other.Show("match-blast-other-dead");

    // Both come back by their armories' Play and play on: no results on either.
    for (ProgramWindow* p : {&mHost, &mGuest}) {
        bool back = false;
        for (int attempt = 0; attempt < 4 && !back; ++attempt) {
            if (ArmoryShown(p->Read()))
                Tap(*p, 480, 335);
            back = p->WaitFor(15s, [](WindowPicture const& s) { return Playing(s) && Crosshair(s); });
        }
        ASSERT_TRUE(back) << (p == &mHost ? "the host" : "the guest") << " did not come back into the match";
    }
    for (auto const until = Clock::now() + 5s; Clock::now() < until;) {
        ASSERT_FALSE(ResultsShown(mHost.Read()) || ResultsShown(mGuest.Read())) << "the match ended after both came back";
        Run(250ms);
    }
}

// The host decides his own grenade's blast where it goes off.
TEST_F(MatchBlast, TheHostsGrenadeKillingBothLetsTheMatchGoOn)
{
    BothDieInOneBlast(mHost);
    StopBoth();
}

// The guest's throw travels to the host, whose copy of the grenade flies in the room it is put in
// (off its ceiling), decides the blast and counts both its deaths.
TEST_F(MatchBlast, TheGuestsGrenadeKillingBothLetsTheMatchGoOn)
{
    BothDieInOneBlast(mGuest);
    StopBoth();
}

// The HUD-layout editor in a match of two: the host's menu key opens the match's own menu while
// the guest plays on, its "HUD layout" and Edit the editor; the fire button dragged there and
// saved is where the host's HUD draws it on Resume. The match goes on for both all the while: the
// guest's clock counts down behind the host's menus, and once the host is back the guest's shots
// end it with the results on both. A suite of its own, for its own time.
class MatchHudLayout : public MatchToItsEnd {
protected:
    static constexpr int kResume[4] = {330, 200, 630, 270};
    static constexpr int kLeave[4] = {330, 400, 630, 470};
    static constexpr int kBack[4] = {sample::kBackButtonX0, sample::kBackButtonY0, sample::kBackButtonX1, sample::kBackButtonY1};
    // Where the host drags the fire button: left of its place and higher, clear of the other
    // controls and of the editor's bar.
    static constexpr std::array<int, 2> kMovedFire = {560, 430};

    static bool MatchMenuShown(WindowPicture const& s)
    {
        return s.HasButton(kResume) && s.HasButton(kLeave) && s.HasButton(sample::kPauseHudLayoutButton);
    }
    // The fire button's amber near the centre given and its four corners.
    static bool FireAt(WindowPicture const& s, std::array<int, 2> const& c)
    {
        if (!s.Valid())
            return false;
        int const h = sample::kHudFireHalfSize - 8;
        for (auto const& p : {std::array<int, 2>{0, 0}, {-h, -h}, {h, -h}, {-h, h}, {h, h}})
            if (!Near(s.At(HudPixel(c[0] + p[0]), HudPixel(c[1] + p[1])), sample::kHudFireColour, 14))
                return false;
        return true;
    }
    // The editor's bar: Save while editing, Back outside, never both.
    static bool EditorBarShown(WindowPicture const& s, bool editing)
    {
        return s.HasButton(sample::kHudLayoutEditButton) && s.HasButton(sample::kHudLayoutResetButton) &&
               s.HasButton(sample::kHudLayoutSaveButton) == editing && s.HasButton(kBack) == !editing;
    }
    // The layout files the program wrote under its sandbox.
    static int LayoutFiles(std::string const& root)
    {
        int n = 0;
        for (auto const& e : fs::recursive_directory_iterator(root))
            n += e.path().filename().string().rfind("CustomHud", 0) == 0 ? 1 : 0;
        return n;
    }
    // The guest plays on: in his view, no menu, no results.
    void GuestPlaysOn(char const* when)
    {
        WindowPicture const g = mGuest.Read();
        EXPECT_TRUE(Playing(g) && !MatchMenuShown(g) && !ResultsShown(g)) << "the guest's match stopped " << when;
    }
};

TEST_F(MatchHudLayout, TheHostMovesTheFireButtonFromTheMatchMenuWhileTheGuestPlaysOn)
{
    std::array<int, 2> const home = sample::kHudFireButton;
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    ASSERT_NO_FATAL_FAILURE(ReachTheLobby());
    ASSERT_NO_FATAL_FAILURE(StartAndWaitOutTheWarmUp());
    ASSERT_TRUE(mHost.WaitFor(10s, [&](WindowPicture const& s) { return FireAt(s, home) && !FireAt(s, kMovedFire); }));
    std::vector<bool> const guestClock = ClockText(mGuest.Read());

    // The menu key opens the match's menu on the host only; asked again should a loaded machine
    // miss it.
    bool menu = false;
    for (int attempt = 0; attempt < 4 && !menu; ++attempt) {
        mHost.Key("Pause");
        menu = mHost.WaitFor(10s, MatchMenuShown);
    }
    ASSERT_TRUE(menu) << "the menu key did not open the match's menu\n" << mHost.ConsoleTail();
    mHost.Show("match-hud-layout-menu");
    GuestPlaysOn("when the host opened his menu");

    // "HUD layout", then Edit: the HUD over the match.
    mHost.TapIn(sample::kPauseHudLayoutButton);
    ASSERT_TRUE(mHost.WaitFor(10s, [](WindowPicture const& s) { return EditorBarShown(s, false); })) << "no editor's bar";
    mHost.TapIn(sample::kHudLayoutEditButton);
    ASSERT_TRUE(mHost.WaitFor(10s, [&](WindowPicture const& s) { return EditorBarShown(s, true) && FireAt(s, home); }))
        << "Edit did not show the HUD with Save in place of Back";
    // The finger takes the fire button at its centre and carries it across in steps.
    ASSERT_TRUE(mHost.Press(HudPixel(home[0]), HudPixel(home[1])));
    Run(200ms);
    int const steps = 8;
    for (int i = 1; i <= steps; ++i) {
        ASSERT_TRUE(mHost.MoveTo(HudPixel(home[0] + (kMovedFire[0] - home[0]) * i / steps),
                                 HudPixel(home[1] + (kMovedFire[1] - home[1]) * i / steps)));
        Run(100ms);
    }
    Run(200ms);
    ASSERT_TRUE(mHost.Release());
    ASSERT_TRUE(mHost.WaitFor(10s, [&](WindowPicture const& s) { return FireAt(s, kMovedFire) && !FireAt(s, home); }))
        << "the drag did not move the fire button";
    mHost.Show("match-hud-layout-dragged");
    GuestPlaysOn("while the host edited his HUD");

    // Save, Back to the match's menu, Resume: the host plays on with the button where he put it.
    mHost.TapIn(sample::kHudLayoutSaveButton);
    ASSERT_TRUE(mHost.WaitFor(10s, [](WindowPicture const& s) { return EditorBarShown(s, false); })) << "Save did not leave the editor";
    EXPECT_EQ(LayoutFiles(mHost.Root()), 1) << "Save wrote no layout";
    mHost.TapIn(kBack);
    ASSERT_TRUE(mHost.WaitFor(10s, MatchMenuShown)) << "Back did not return to the match's menu";
    mHost.TapIn(kResume);
    ASSERT_TRUE(mHost.WaitFor(20s, [&](WindowPicture const& s) {
        return !MatchMenuShown(s) && Playing(s) && Crosshair(s) && FireAt(s, kMovedFire) && !FireAt(s, home);
    })) << "the host's match went on without the fire button where he put it";
    mHost.Show("match-hud-layout-resumed");
    GuestPlaysOn("after the host resumed");
    EXPECT_NE(ClockText(mGuest.Read()), guestClock) << "the guest's clock stood still behind the host's menus";

    // The match goes on to its end: the guest's shot at the host ends it on both.
    ASSERT_TRUE(ShootUntilResults(mGuest, 150s)) << "the guest's shots never ended the match";
    ASSERT_TRUE(mHost.WaitFor(kResultsWait, ResultsShown)) << "the host shows no results";
    StopBoth();
}

// A sabotage match from the menus: "Sabotage" on the host's local match screen, then Host and
// Join. Both HUDs show the two devices' slots full; the first team's player, who spawns facing
// the devices, turns to the standing one and shoots it: its slot empties as its health goes, in
// both windows. A suite of its own, for its own time.
class MatchSabotage : public MatchToItsEnd {
protected:
    // How many pixels of a device's slot on the HUD are filled (every pixel of its bar).
    static int SlotFill(WindowPicture const& s, int slot)
    {
        if (!s.Valid())
            return -1;
        int n = 0;
        int const x0 = sample::kHudSabotageBars[0] + slot * (sample::kHudSabotageBarLength + sample::kHudSabotageBarGap);
        for (int x = HudPixel(x0); x < HudPixel(x0 + sample::kHudSabotageBarLength); ++x)
            n += Near(s.At(x, HudPixel(sample::kHudSabotageBars[1])), sample::kHudSabotageColour, 20) ? 1 : 0;
        return n;
    }
    static int FullSlot() { return HudPixel(sample::kHudSabotageBarLength) - 2; }
    static bool BothSlotsFull(WindowPicture const& s)
    {
        return SlotFill(s, 0) >= FullSlot() && SlotFill(s, 1) >= FullSlot() && SlotFill(s, 2) == 0 && SlotFill(s, 3) == 0;
    }
    // The devices' crate in a view: the box of its colour.
    static Figure SeeDevice(WindowPicture const& s)
    {
        Figure f;
        if (!s.Valid())
            return f;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (Near(s.At(x, y), sample::kSabotageDeviceColour, 6) && y > HudPixel(sample::kHudSabotageBars[1] + 20)) {
                    f.seen = true;
                    f.x0 = std::min(f.x0, x);
                    f.x1 = std::max(f.x1, x);
                    f.y0 = std::min(f.y0, y);
                    f.y1 = std::max(f.y1, y);
                }
        return f;
    }
    // Which view shows the crate, the same on two pictures of each window in a row; false when
    // none or both still do once the time is up.
    bool AttackerFound(bool& host, bool& guest, std::chrono::seconds limit)
    {
        for (auto const deadline = Clock::now() + limit; Clock::now() < deadline;) {
            host = SeeDevice(mHost.Read()).seen;
            guest = SeeDevice(mGuest.Read()).seen;
            Run(300ms);
            if (host != guest && SeeDevice(mHost.Read()).seen == host && SeeDevice(mGuest.Read()).seen == guest)
                return true;
        }
        mHost.Keep(mHost.Read());
        mGuest.Keep(mGuest.Read());
        return false;
    }
    // From both title screens: "Sabotage" on the host's local match screen, then Host and Join
    // and the warm-up waited out. Both HUDs show the two devices' slots full, and the attacker
    // is the player whose view shows the crate: he spawned facing the devices (on two pictures
    // in a row, should one of them be a frame from before the spawn).
    void StartTheSabotage()
    {
        ASSERT_NO_FATAL_FAILURE(OpenBoth());
        ASSERT_NO_FATAL_FAILURE(ReachTheLocalMatchScreen());
        EXPECT_TRUE(mHost.TapIn(sample::kSabotageButton));
        Run(500ms);
        ASSERT_NO_FATAL_FAILURE(HostAndJoin());
        ASSERT_NO_FATAL_FAILURE(StartAndWaitOutTheWarmUp());
        for (ProgramWindow* p : {&mHost, &mGuest}) {
            bool const full = p->WaitFor(10s, BothSlotsFull);
            if (!full)
                p->Keep(p->Read());
            EXPECT_TRUE(full) << Whose(*p) << " HUD shows no two full device slots";
        }
        bool hostAttacks = false, guestAttacks = false;
        ASSERT_TRUE(AttackerFound(hostAttacks, guestAttacks, 30s)) << "the crate is in both views or in neither";
        mAttacker = hostAttacks ? &mHost : &mGuest;
        mDefender = hostAttacks ? &mGuest : &mHost;
    }
    ProgramWindow* mAttacker = nullptr;
    ProgramWindow* mDefender = nullptr;

    // The crates a view shows, left to right: its colour's pixels grouped by the columns they
    // stand in (a gap of a few columns parts two crates).
    static std::vector<Figure> SeeDevices(WindowPicture const& s)
    {
        std::vector<Figure> found;
        Figure const all = SeeDevice(s);
        if (!all.seen)
            return found;
        std::vector<bool> lit(kWidth, false);
        int const below = HudPixel(sample::kHudSabotageBars[1] + 20);
        for (int y = std::max(all.y0, below); y <= all.y1; ++y)
            for (int x = all.x0; x <= all.x1; ++x)
                if (Near(s.At(x, y), sample::kSabotageDeviceColour, 6))
                    lit[static_cast<std::size_t>(x)] = true;
        for (int x = all.x0; x <= all.x1;) {
            if (!lit[static_cast<std::size_t>(x)]) {
                ++x;
                continue;
            }
            int end = x;
            for (int c = x, gap = 0; c <= all.x1 && gap <= 4; ++c) {
                gap = lit[static_cast<std::size_t>(c)] ? 0 : gap + 1;
                if (gap == 0)
                    end = c;
            }
            Figure f;
            for (int y = std::max(all.y0, below); y <= all.y1; ++y)
                for (int c = x; c <= end; ++c)
                    if (Near(s.At(c, y), sample::kSabotageDeviceColour, 6)) {
                        f.seen = true;
                        f.x0 = std::min(f.x0, c);
                        f.x1 = std::max(f.x1, c);
                        f.y0 = std::min(f.y0, y);
                        f.y1 = std::max(f.y1, y);
                    }
            found.push_back(f);
            x = end + 1;
        }
        return found;
    }
    // Turns the view with the camera stick until the crate stands under the crosshair, then
    // fires a burst, reloading when the magazine runs low; until `done` holds or the time is up.
    // With two crates in view, `side` picks the left one (-1) or the right one (1); 0 aims at
    // all the crate's colour.
    bool ShootTheDevice(ProgramWindow& p, std::chrono::seconds limit, std::function<bool()> const& done, int side = 0)
    {
        WindowPicture s;
        for (auto const deadline = Clock::now() + limit; Clock::now() < deadline;) {
            if (done())
                return true;
            s = p.Read();
            if (s.Valid() && !ResultsShown(s) && MagazineLow(s)) {
                Hold(p, sample::kHudAmmoPanel, 0, 0, 100ms);
                p.WaitFor(20s, [](WindowPicture const& r) { return !MagazineLow(r) || ResultsShown(r); });
                continue;
            }
            Figure f = SeeDevice(s);
            if (side != 0) {
                std::vector<Figure> const crates = SeeDevices(s);
                if (!crates.empty())
                    f = side < 0 ? crates.front() : crates.back();
            }
            if (!f.seen) {
                Hold(p, sample::kHudCameraStick, 30, 0, 60ms);
                continue;
            }
            int const dx = f.CentreX() - kWidth / 2, dy = (f.y0 + f.y1) / 2 - kHeight / 2;
            if (std::abs(dx) > std::max(4, (f.x1 - f.x0) / 3)) {
                Hold(p, sample::kHudCameraStick, dx > 0 ? 20 : -20, 0, 50ms);
                continue;
            }
            if (std::abs(dy) > std::max(4, (f.y1 - f.y0) / 3)) {
                Hold(p, sample::kHudCameraStick, 0, dy > 0 ? 20 : -20, 50ms);
                continue;
            }
            Hold(p, sample::kHudFireButton, 0, 0, 400ms);
        }
        p.Keep(s);
        return false;
    }
};

TEST_F(MatchSabotage, TheHostsSabotageButtonStartsASabotageMatchWhoseDeviceSlotsFollowTheShots)
{
    ASSERT_NO_FATAL_FAILURE(StartTheSabotage());
    ProgramWindow& attacker = *mAttacker;
    ProgramWindow& other = *mDefender;
    int const full = SlotFill(attacker.Read(), 0);
    attacker.Show("match-sabotage-start");
    ASSERT_TRUE(ShootTheDevice(attacker, 120s, [&] { return SlotFill(attacker.Read(), 0) < full - 2; }))
        << "the shots never lowered the device's slot";
    attacker.Show("match-sabotage-shot");
    EXPECT_TRUE(other.WaitFor(20s, [&](WindowPicture const& s) { return SlotFill(s, 0) < full - 2; }))
        << "the other player's slot does not follow the device's health";
    EXPECT_GE(SlotFill(attacker.Read(), 1), FullSlot()) << "the second device's slot moved";
    StopBoth();
}

// The attackers' objective: the first device shot down (its slot empties on both HUDs) and the
// host puts up the second, whose slot stays full until its crate, in the attacker's view, is
// shot down too. That wins the match for the first team, the attacker's: both message lines
// announce it ("Team one wins the match", whichever player attacks, not the second team's text)
// and both windows then show the results, long before the match's time is up.
TEST_F(MatchSabotage, TheAttackerShootsBothDevicesDownAndBothWindowsAnnounceTheFirstTeamsWin)
{
    ASSERT_NO_FATAL_FAILURE(StartTheSabotage());
    ProgramWindow& attacker = *mAttacker;
    ProgramWindow& other = *mDefender;
    // Empty on the HUD: the results (which have no HUD) are no empty slot.
    auto const slotEmpty = [](int slot) {
        return [slot](WindowPicture const& s) { return s.Valid() && !ResultsShown(s) && SlotFill(s, slot) == 0; };
    };
    ASSERT_TRUE(ShootTheDevice(attacker, 240s, [&] { return slotEmpty(0)(attacker.Read()); }))
        << "the shots never destroyed the first device";
    attacker.Show("match-sabotage-first-down");
    for (ProgramWindow* p : {&attacker, &other}) {
        bool const next = p->WaitFor(20s, [&](WindowPicture const& s) { return slotEmpty(0)(s) && SlotFill(s, 1) >= FullSlot(); });
        if (!next)
            p->Keep(p->Read());
        EXPECT_TRUE(next) << Whose(*p) << " HUD does not show the first device gone and the second whole";
    }
    ASSERT_FALSE(ResultsShown(attacker.Read())) << "the first device ended the match";

    // The fallen crate stays where it fell, under the crosshair; the second stands beside it:
    // the attacker turns to it and shoots it down, and the match ends with it.
    WindowPicture const fallen = attacker.Read();
    std::vector<Figure> const crates = SeeDevices(fallen);
    int side = 1;
    if (crates.size() == 2)
        side = std::abs(crates.front().CentreX() - kWidth / 2) < std::abs(crates.back().CentreX() - kWidth / 2) ? 1 : -1;
    std::printf("%zu crates in the attacker's view, the second to the %s\n", crates.size(), side > 0 ? "right" : "left");
    std::string const win = sample::kTeamWinText[0];
    double const wide = MessageTextWidth(win);
    ASSERT_GT(std::abs(MessageTextWidth(sample::kTeamWinText[1]) - wide), 12.0) << "the two teams' wins are drawn alike wide";
    auto const announced = [wide](WindowPicture const& s) { return std::abs(MessageLineWidth(s) - wide) <= 6; };
    bool seenByAttacker = false;
    ASSERT_TRUE(ShootTheDevice(attacker, 240s, [&] {
        WindowPicture const s = attacker.Read();
        seenByAttacker = seenByAttacker || announced(s);
        return seenByAttacker || ResultsShown(s) || slotEmpty(1)(s);
    }, side)) << "the shots never destroyed the second device";
    attacker.Show("match-sabotage-second-down");
    for (ProgramWindow* p : {&attacker, &other}) {
        WindowPicture last;
        bool const told = (p == &attacker && seenByAttacker) || p->WaitFor(20s, [&](WindowPicture const& s) {
            last = s;
            return announced(s);
        });
        if (!told)
            p->Keep(last);
        EXPECT_TRUE(told) << Whose(*p) << " message line does not say \"" << win << "\" (" << wide << " units; the line drew "
                          << MessageLineWidth(last) << ", \"" << sample::kTeamWinText[1] << "\" is "
                          << MessageTextWidth(sample::kTeamWinText[1]) << ")";
    }
    other.Show("match-sabotage-won-defender");
    ASSERT_NO_FATAL_FAILURE(ResultsWithTopPlayersOnBoth(other));
    StopBoth();
}

// "Team match" after "Sabotage" on the local screen: Host saves the team deathmatch again, and
// neither HUD shows the devices' slots nor either view the devices.
TEST_F(MatchSabotage, TheTeamMatchButtonAfterSabotageHostsATeamDeathmatchAgain)
{
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    ASSERT_NO_FATAL_FAILURE(ReachTheLocalMatchScreen());
    Tap(mHost, (sample::kSabotageButton[0] + sample::kSabotageButton[2]) / 2, (sample::kSabotageButton[1] + sample::kSabotageButton[3]) / 2);
    Run(500ms);
    Tap(mHost, (sample::kTeamMatchButton[0] + sample::kTeamMatchButton[2]) / 2,
        (sample::kTeamMatchButton[1] + sample::kTeamMatchButton[3]) / 2);
    Run(500ms);
    ASSERT_NO_FATAL_FAILURE(HostAndJoin());
    ASSERT_NO_FATAL_FAILURE(StartAndWaitOutTheWarmUp());
    Run(1000ms);
    for (ProgramWindow* p : {&mHost, &mGuest}) {
        WindowPicture const s = p->Read();
        char const* const who = p == &mHost ? "the host's" : "the guest's";
        EXPECT_EQ(SlotFill(s, 0), 0) << who << " HUD shows a device's slot";
        EXPECT_EQ(SlotFill(s, 1), 0) << who << " HUD shows a device's slot";
        EXPECT_FALSE(SeeDevice(s).seen) << who << " view shows a device";
        if (HasFailure())
            p->Keep(s);
    }
    StopBoth();
}

// A bomb match from the menus: "Bomb" on the host's local match screen, then Host and Join. The
// guest attacks: he starts by the bomb, which is his at once, walks ahead into the site and
// plants it there, his HUD's gauge filling as he does; then the host, who defends, walks ahead
// into the site and defuses it, his gauge filling in turn, and his team's point ends the match
// on both. A suite of its own, for its own time.
class MatchBomb : public MatchToItsEnd {
protected:
    // The share (0 to 1) of the HUD's action gauge that is filled, along its middle row; -1
    // when the gauge is not drawn (its back and fill do not span it).
    static double GaugeFill(WindowPicture const& s)
    {
        if (!s.Valid())
            return -1.0;
        int const y = HudPixel(sample::kHudActionBar[1]);
        int const x0 = HudPixel(sample::kHudActionBar[0]) + 1, x1 = HudPixel(sample::kHudActionBar[0] + sample::kHudActionBarLength) - 1;
        int fill = 0, back = 0;
        for (int x = x0; x < x1; ++x) {
            fill += Near(s.At(x, y), sample::kHudActionBarColour, 20) ? 1 : 0;
            back += Near(s.At(x, y), sample::kHudActionBarBackColour, 12) ? 1 : 0;
        }
        return fill + back >= (x1 - x0) * 9 / 10 ? double(fill) / double(x1 - x0) : -1.0;
    }
    static bool GaugeShown(WindowPicture const& s) { return GaugeFill(s) >= 0.0; }
    // The planted bomb's clock drawn under the gauge: its back and fill span most of its middle
    // row (the other player's name tag, drawn over his head, may stand in front of a part).
    static bool BombClockShown(WindowPicture const& s)
    {
        if (!s.Valid())
            return false;
        int const y = HudPixel(sample::kHudBombClock[1]);
        int const x0 = HudPixel(sample::kHudBombClock[0]) + 1, x1 = HudPixel(sample::kHudBombClock[0] + sample::kHudActionBarLength) - 1;
        int n = 0;
        for (int x = x0; x < x1; ++x)
            n += Near(s.At(x, y), sample::kHudBombClockColour, 20) || Near(s.At(x, y), sample::kHudActionBarBackColour, 12) ? 1 : 0;
        return n >= (x1 - x0) * 2 / 3;
    }
    // The HUD's mark that this player carries the bomb: its square's colour across most of it.
    static bool BombMarkShown(WindowPicture const& s)
    {
        if (!s.Valid())
            return false;
        int const h = sample::kHudBombMarkHalfSize - 2;
        int n = 0, all = 0;
        for (int y = HudPixel(sample::kHudBombMark[1] - h); y < HudPixel(sample::kHudBombMark[1] + h); ++y)
            for (int x = HudPixel(sample::kHudBombMark[0] - h); x < HudPixel(sample::kHudBombMark[0] + h); ++x, ++all)
                n += Near(s.At(x, y), sample::kHudBombMarkColour, 16) ? 1 : 0;
        return all > 0 && n >= all * 8 / 10;
    }
    // Ahead on the walk stick, the finger kept on it, until a picture shows the gauge: the
    // finger lifts at once (a loaded machine's late frames would take him on and out of the
    // zone), and a later picture must show it too, else the walk goes on; false when the time
    // ran out first.
    bool WalkUntilTheGaugeShows(ProgramWindow& p, std::chrono::seconds limit)
    {
        int const x = HudPixel(sample::kHudMoveStick[0]), y = HudPixel(sample::kHudMoveStick[1]);
        bool down = false, seen = false;
        WindowPicture s;
        for (auto const deadline = Clock::now() + limit; Clock::now() < deadline && !seen;) {
            s = p.Read();
            if (GaugeShown(s)) {
                if (down) {
                    EXPECT_TRUE(p.Release());
                }
                down = false;
                Run(300ms);
                seen = GaugeShown(p.Read());
                continue;
            }
            if (!down) {
                EXPECT_TRUE(p.Press(x, y));
                Run(80ms);
                EXPECT_TRUE(p.MoveTo(x, y - HudPixel(sample::kHudStickReach) / 2));
                down = true;
            }
            Run(100ms);
        }
        if (down) {
            EXPECT_TRUE(p.Release());
        }
        if (!seen)
            p.Keep(s);
        return seen;
    }
    // The gauge goes on filling: a later picture shows more of it than `from`, until it shows
    // at least `share`; false when it stopped, hid or the time ran out.
    bool GaugeFillsTo(ProgramWindow& p, double share, std::chrono::seconds limit)
    {
        double last = GaugeFill(p.Read());
        int rises = 0;
        for (auto const deadline = Clock::now() + limit; Clock::now() < deadline;) {
            Run(300ms);
            double const now = GaugeFill(p.Read());
            if (now < 0.0)
                break;
            rises += now > last ? 1 : 0;
            last = std::max(last, now);
            if (last >= share && rises >= 2)
                return true;
        }
        p.Keep(p.Read());
        return false;
    }
};

TEST_F(MatchBomb, TheGuestPlantsTheBombInTheSiteAndTheHostDefusesItForTheResults)
{
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    ASSERT_NO_FATAL_FAILURE(ReachTheLocalMatchScreen());
    EXPECT_TRUE(mHost.TapIn(sample::kBombButton));
    Run(500ms);
    ASSERT_NO_FATAL_FAILURE(HostAndJoin());
    ASSERT_NO_FATAL_FAILURE(StartAndWaitOutTheWarmUp());
    EXPECT_FALSE(GaugeShown(mHost.Read())) << "the host's gauge shows before anyone plants";
    EXPECT_FALSE(BombClockShown(mHost.Read())) << "the host's HUD shows a bomb clock before the plant";

    // The guest: the bomb is his where he starts, as his HUD's mark says once the host agrees
    // (his device takes it at once and gives it back should the host's word be no: the mark must
    // stay a while). Then ahead into the site, where the plant starts.
    bool carries = false;
    for (auto const deadline = Clock::now() + 60s; Clock::now() < deadline && !carries;) {
        if (!mGuest.WaitFor(30s, BombMarkShown))
            break;
        Run(1500ms);
        carries = BombMarkShown(mGuest.Read());
    }
    if (!carries)
        mGuest.Keep(mGuest.Read());
    ASSERT_TRUE(carries) << "the guest's HUD never marked the bomb his";
    EXPECT_FALSE(BombMarkShown(mHost.Read())) << "the host's HUD marks the guest's bomb his";
    // Where he starts, short of the site, the bomb his does not start the plant.
    EXPECT_FALSE(GaugeShown(mGuest.Read())) << "the guest's plant started before he walked";
    ASSERT_TRUE(WalkUntilTheGaugeShows(mGuest, 60s)) << "the guest's walk into the site started no plant";
    mGuest.Show("match-bomb-planting");
    EXPECT_FALSE(GaugeShown(mHost.Read())) << "the host's gauge shows the guest's plant";
    ASSERT_TRUE(GaugeFillsTo(mGuest, 0.5, 60s)) << "the guest's plant gauge did not fill";
    // Planted: his gauge goes, and the bomb is no longer his.
    ASSERT_TRUE(mGuest.WaitFor(60s, [](WindowPicture const& s) { return !GaugeShown(s); })) << "the plant never ended";
    EXPECT_TRUE(mGuest.WaitFor(10s, [](WindowPicture const& s) { return !BombMarkShown(s); })) << "the planted bomb is still marked his";
    EXPECT_FALSE(ResultsShown(mGuest.Read())) << "the plant ended the match";
    // The planted bomb's clock runs on both HUDs.
    for (ProgramWindow* p : {&mHost, &mGuest})
        EXPECT_TRUE(p->WaitFor(20s, BombClockShown)) << Whose(*p) << " HUD shows no clock of the planted bomb";

    // The host: ahead into the site, where the planted bomb lies; the defuse starts.
    ASSERT_TRUE(WalkUntilTheGaugeShows(mHost, 60s)) << "the host's walk into the site started no defuse";
    mHost.Show("match-bomb-defusing");
    ASSERT_TRUE(GaugeFillsTo(mHost, 0.5, 60s)) << "the host's defuse gauge did not fill";
    // Defused: the defenders' point is the match's score limit.
    EXPECT_TRUE(mHost.WaitFor(60s, ResultsShown)) << "the defuse did not end the match";
    EXPECT_TRUE(mGuest.WaitFor(kResultsWait, ResultsShown)) << "the guest shows no results";
    StopBoth();
}

// A conquest match from the menus: "Conquest" on the host's local match screen, then Host and
// Join. The host walks ahead onto the hill in the middle room; alone there he takes it, his
// HUD's gauge filling as he does, and holding it scores his team's point, which ends the match on
// both. A suite of its own, for its own time.
class MatchConquest : public MatchBomb {};

TEST_F(MatchConquest, TheHostTakesTheHillAloneAndHoldsItToTheResults)
{
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    ASSERT_NO_FATAL_FAILURE(ReachTheLocalMatchScreen());
    EXPECT_TRUE(mHost.TapIn(sample::kConquestButton));
    Run(500ms);
    ASSERT_NO_FATAL_FAILURE(HostAndJoin());
    ASSERT_NO_FATAL_FAILURE(StartAndWaitOutTheWarmUp());
    EXPECT_FALSE(GaugeShown(mHost.Read())) << "the host's gauge shows before he is on the hill";
    ASSERT_TRUE(WalkUntilTheGaugeShows(mHost, 60s)) << "the host's walk onto the hill started no capture";
    mHost.Show("match-conquest-capturing");
    EXPECT_FALSE(GaugeShown(mGuest.Read())) << "the guest's gauge shows the host's capture";
    ASSERT_TRUE(GaugeFillsTo(mHost, 0.5, 60s)) << "the host's capture gauge did not fill";
    // Taken: the gauge goes, and the hill held scores.
    ASSERT_TRUE(mHost.WaitFor(60s, [](WindowPicture const& s) { return !GaugeShown(s) || ResultsShown(s); })) << "the hill was never taken";
    EXPECT_TRUE(mHost.WaitFor(60s, ResultsShown)) << "holding the hill did not end the match";
    EXPECT_TRUE(mGuest.WaitFor(kResultsWait, ResultsShown)) << "the guest shows no results";
    StopBoth();
}

// An online match from the menus: the project's player service and lobby server on loopback
// ports the system gives, two accounts, ann and bob, each logged in on a program of its own.
class OnlineMatch : public MatchProgram {
protected:
    void SetUp() override
    {
        MatchProgram::SetUp();
        if (IsSkipped())
            return;
        mMatchPort = vntest::FreeLoopbackUdpPort();
        ASSERT_GT(mMatchPort, 0);
        mLobby = std::make_unique<LobbyThread>(static_cast<std::uint16_t>(mMatchPort));
        ASSERT_TRUE(mLobby->Listening());
        mService = MakePlayerService(mRoot.Path() + "/players.db", mLobby->Port());
        ASSERT_TRUE(mService->Listening());
        for (std::string const name : {"ann", "bob", "carl"})
            ASSERT_TRUE(RegisterAccount(*mService, name));
        mLobby->NameAccountsAt(mService.get());
        mService->Start();
    }
    void TearDown() override
    {
        for (ProgramWindow* p : {&mHost, &mGuest})
            p->Stop();
        if (mLobby)
            mLobby->NameAccountsAt(nullptr);
        mService.reset();
        mLobby.reset();
    }
    // The program's online services and its usage events both at the player service.
    bool OpenOnline(ProgramWindow& p, int x)
    {
        std::string const service = "127.0.0.1:" + std::to_string(mService->Port());
        return p.Open(VN_PROGRAM, {{"VN_PLAYER_SERVICE", service}, {"VN_TRACKING_SERVICE", service}}) && p.Place(x, 0);
    }
    // The match summaries posted so far: result (21333 won, 21334 lost), kills and deaths.
    struct Summary {
        int result, kills, deaths;
        bool operator==(Summary const&) const = default;
    };
    std::vector<Summary> PostedSummaries() const
    {
        std::regex const entry(R"(events\[(\d+)\]\[data\]\[match_result\]=(\d+)&events\[\1\]\[data\]\[kill_count\]=(\d+))"
                               R"(&events\[\1\]\[data\]\[death_count\]=(\d+))");
        std::vector<Summary> found;
        for (std::string const& form : mService->TrackingPosts())
            for (std::sregex_iterator i(form.begin(), form.end(), entry), end; i != end; ++i)
                found.push_back({std::stoi((*i)[2]), std::stoi((*i)[3]), std::stoi((*i)[4])});
        return found;
    }
    // From the title screen through Multiplayer, Online and the login to the rooms screen.
    void LogInAndOpenTheRooms(ProgramWindow& p, std::string const& name)
    {
        ASSERT_TRUE(p.ReachMainMenu()) << p.WhyNot();
        auto const online = [](WindowPicture const& s) { return MultiplayerShown(s) && s.HasButton(sample::kOnlineButton); };
        ASSERT_TRUE(p.TapInUntil(kMultiplayerButton, MainMenuShown, online)) << "the multiplayer screen shows no Online";
        ASSERT_TRUE(p.TapInUntil(sample::kOnlineButton, online, OnlineLoginShown)) << "Online did not lead to the login";
        std::string why;
        ASSERT_TRUE(TypeLoginAndLogIn(p, name, name + "pw7", why)) << name << ": " << why;
        auto const profile = [](WindowPicture const& s) { return s.HasButton(sample::kRoomsButton) && !s.HasButton(sample::kLoginButton); };
        // The login's requests take many frames; a loaded machine draws few a second.
        if (!p.WaitFor(150s, profile)) {
            p.Show((name + "-login-without-profile").c_str());
            FAIL() << name << "'s login did not show the profile\n" << p.ConsoleTail();
        }
        ASSERT_TRUE(p.TapInUntil(sample::kRoomsButton, profile, RoomsShown)) << name << "'s rooms screen did not show";
    }
    static bool RoomsShown(WindowPicture const& s)
    {
        return !s.HasButton(sample::kRoomsButton) && s.HasButton(sample::kHostRoomButton);
    }

    // ann hosts a room, bob joins it, ann starts its match: both play full window with the HUD.
    // With a third program, carl logs in there too and joins the room after bob, before the
    // start, and plays as well.
    void PlayTheRoomsMatch(ProgramWindow* third = nullptr);
    // The first room on the rooms screen's list tapped, its detail shown, Join tapped.
    void JoinTheListedRoom(ProgramWindow& p)
    {
        int const rowX = sample::kRoomColumnX0[0] + sample::kRoomColumnWidth / 2;
        int const rowY = sample::kListRowY0 + sample::kOnlineLineHeight / 2;
        ASSERT_TRUE(p.WaitFor(90s, [](WindowPicture const& s) {
            return s.HasText(sample::kRoomColumnX0[0], sample::kListRowY0 + 4, sample::kRoomColumnX0[0] + sample::kRoomColumnWidth,
                             sample::kListRowY0 + sample::kOnlineLineHeight);
        })) << "the rooms screen does not list ann's room";
        ASSERT_TRUE(p.Tap(rowX, rowY));
        ASSERT_TRUE(p.WaitFor(20s, [](WindowPicture const& s) {
            return s.HasText(sample::kRoomDetailX0, sample::kRoomDetailY + 4, sample::kRoomDetailX1,
                             sample::kRoomDetailY + sample::kOnlineLineHeight);
        })) << "a tap on ann's room shows no detail";
        ASSERT_TRUE(p.TapIn(sample::kJoinRoomButton));
    }

    TempDir mRoot;
    int mMatchPort = 0;
    std::unique_ptr<LobbyThread> mLobby;
    std::unique_ptr<vntools::PlayerService> mService;
};

void OnlineMatch::PlayTheRoomsMatch(ProgramWindow* third)
{
    ASSERT_TRUE(OpenOnline(mHost, 0)) << mHost.WhyNot();
    ASSERT_TRUE(OpenOnline(mGuest, 1060)) << mGuest.WhyNot();
    if (third)
        ASSERT_TRUE(OpenOnline(*third, 2120)) << third->WhyNot();
    ASSERT_NO_FATAL_FAILURE(LogInAndOpenTheRooms(mHost, "ann"));
    ASSERT_NO_FATAL_FAILURE(LogInAndOpenTheRooms(mGuest, "bob"));
    if (third)
        ASSERT_NO_FATAL_FAILURE(LogInAndOpenTheRooms(*third, "carl"));

    // Host: ann's room opens and her program waits for a player (no match lobby yet).
    // Tapped again should the rooms screen stay (a tap the loaded program did not take).
    ASSERT_TRUE(mHost.TapInUntil(sample::kHostRoomButton, RoomsShown,
                                 [](WindowPicture const& s) { return !s.HasButton(sample::kHostRoomButton); }))
        << "Host did not leave ann's rooms screen";
    for (auto const until = Clock::now() + 60s; mLobby->Names().empty() && Clock::now() < until;)
        Run(100ms);
    ASSERT_EQ(mLobby->Names(), std::vector<std::string>{"ann"}) << mHost.ConsoleTail();
    Run(3000ms);
    EXPECT_FALSE(LobbyShown(mHost.Read())) << "the host went to the match with nobody in her room";
    mHost.Show("online-match-host-waiting");

    // bob's list shows her room; a tap chooses it and Join joins it.
    ASSERT_NO_FATAL_FAILURE(JoinTheListedRoom(mGuest));

    // Both in the match's lobby, over the whole stage, the players' line naming both.
    ASSERT_TRUE(mHost.WaitFor(90s, LobbyShown)) << "the host shows no match lobby\n" << mHost.ConsoleTail();
    ASSERT_TRUE(mGuest.WaitFor(90s, LobbyShown)) << "the guest shows no match lobby\n" << mGuest.ConsoleTail();
    // "ann   bob": two names and the gap between them.
    for (auto [p, who] : {std::pair<ProgramWindow*, char const*>{&mHost, "host"}, {&mGuest, "guest"}})
        EXPECT_TRUE(p->WaitFor(30s, [](WindowPicture const& s) { return PlayersLineWidth(s) > 60; }))
            << "the " << who << "'s match lobby does not list both players (" << PlayersLineWidth(p->Read()) << " px)\n"
            << p->ConsoleTail();
    mHost.Show("online-match-lobby-host");
    mGuest.Show("online-match-lobby-guest");

    // carl joins the room its match already holds: his program goes to the same match lobby,
    // whose players' line grows by his name on all three.
    if (third) {
        int const two = PlayersLineWidth(mHost.Read());
        ASSERT_NO_FATAL_FAILURE(JoinTheListedRoom(*third));
        ASSERT_TRUE(third->WaitFor(90s, LobbyShown)) << "carl shows no match lobby\n" << third->ConsoleTail();
        for (ProgramWindow* p : {&mHost, &mGuest, third})
            EXPECT_TRUE(p->WaitFor(30s, [two](WindowPicture const& s) { return PlayersLineWidth(s) > two + 20; }))
                << (p == &mHost ? "ann's" : p == &mGuest ? "bob's" : "carl's") << " match lobby does not list all three players ("
                << PlayersLineWidth(p->Read()) << " px, "
                << two << " px for two)";
        third->Show("online-match-lobby-third");
    }

    // ann starts the match; all play full window with the HUD.
    ASSERT_NO_FATAL_FAILURE(StartTheMatch());
    ASSERT_TRUE(mHost.WaitFor(90s, Playing)) << "the host's view does not fill its window";
    ASSERT_TRUE(mGuest.WaitFor(90s, Playing)) << "the guest's view does not fill its window";
    EXPECT_TRUE(mHost.WaitFor(10s, Crosshair)) << "the host's HUD is not drawn";
    EXPECT_TRUE(mGuest.WaitFor(10s, Crosshair)) << "the guest's HUD is not drawn";
    mHost.Show("online-match-play-host");
    mGuest.Show("online-match-play-guest");
    if (third) {
        ASSERT_TRUE(third->WaitFor(90s, Playing)) << "carl's view does not fill its window";
        EXPECT_TRUE(third->WaitFor(10s, Crosshair)) << "carl's HUD is not drawn";
        third->Show("online-match-play-third");
    }
}

// ann hosts a room from the rooms screen and waits; bob finds it listed and joins. The room
// goes to its match, which ann's program hosts at the address the lobby announces: both load
// the match level into its lobby, listing both players. ann starts it, both play full window
// with the HUD, one shoots the other (the sample's online match ends at one kill) and both show
// the results; each program posts its match summary to the tracking endpoint; Leave takes both
// out of the match. The parameter: ann shoots (else bob).
class OnlineMatchShooter : public OnlineMatch, public testing::WithParamInterface<bool> {};

TEST_P(OnlineMatchShooter, AHostedRoomIsJoinedStartedAndPlayedToItsResults)
{
    ASSERT_NO_FATAL_FAILURE(PlayTheRoomsMatch());

    bool const annShoots = GetParam();
    ProgramWindow& shooter = annShoots ? mHost : mGuest;
    ProgramWindow& target = annShoots ? mGuest : mHost;
    ASSERT_TRUE(ShootUntilResults(shooter, 150s)) << "the shots never ended the match";
    ASSERT_NO_FATAL_FAILURE(ResultsWithTopPlayersOnBoth(target));
    mHost.Show("online-match-results-host");
    mGuest.Show("online-match-results-guest");

    // The summaries: won (21333) or lost (21334), kills, deaths. ann's program decides every
    // hit, so her kill or her death is in hers. bob's device learns of the kill or death from
    // her states, which may come after the match's end: then it waits for his next summary.
    constexpr int kWon = 21333, kLost = 21334;
    Summary const ann = annShoots ? Summary{kWon, 1, 0} : Summary{kLost, 0, 1};
    std::vector<Summary> summaries;
    for (auto const until = Clock::now() + 30s; summaries.size() < 2 && Clock::now() < until; Run(250ms))
        summaries = PostedSummaries();
    ASSERT_EQ(summaries.size(), 2u);
    if (summaries[1] == ann)
        std::swap(summaries[0], summaries[1]);
    EXPECT_EQ(summaries[0], ann) << "ann's summary does not carry her " << (annShoots ? "kill" : "death");
    Summary const bob = summaries[1];
    EXPECT_EQ(bob.result, annShoots ? kLost : kWon);
    EXPECT_LE(bob.kills + bob.deaths, 1);
    EXPECT_EQ(annShoots ? bob.kills : bob.deaths, 0);
    if (HasFailure())
        for (std::string const& form : mService->TrackingPosts())
            ADD_FAILURE() << "posted: " << form;

    // Leave: both out of the match, their programs still running.
    for (ProgramWindow* p : {&mHost, &mGuest})
        Tap(*p, 480, 475);
    for (ProgramWindow* p : {&mHost, &mGuest})
        EXPECT_TRUE(p->WaitFor(60s, [](WindowPicture const& s) { return !ResultsShown(s) && !Playing(s); }))
            << "Leave did not take the player out of the match";
    mHost.Show("online-match-left-host");
    mGuest.Show("online-match-left-guest");
    for (ProgramWindow* p : {&mHost, &mGuest}) {
        p->Program()->Signal(SIGTERM);
        int const status = p->Program()->Wait(30s);
        std::string const out = p->Program()->Output();
        EXPECT_EQ(status, 0) << out.substr(out.size() > 8000 ? out.size() - 8000 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Online, OnlineMatchShooter, testing::Bool(),
                         [](testing::TestParamInfo<bool> const& info) { return info.param ? "AnnShoots" : "BobShoots"; });

// ann's program, the room's master and the match's host, quits in the middle of play. The lobby
// server makes bob, the one left in the room, its master; his program, its match still on
// screen, writes on the HUD's message line that he hosts now.
TEST_F(OnlineMatch, WhenTheHostsProgramQuitsTheOneLeftIsToldHeHostsNow)
{
    ASSERT_NO_FATAL_FAILURE(PlayTheRoomsMatch());
    // Nobody shoots: the line stays empty through the warm-up.
    ASSERT_TRUE(mGuest.WaitFor(kWarmUpWait, WalkStickShown)) << "the guest's controls did not come back after the warm-up";
    WindowPicture const before = mGuest.Read();
    ASSERT_TRUE(before.Valid());
    EXPECT_EQ(MessageLineWidth(before), 0) << "the message line shows something before the host leaves";

    mHost.Program()->Signal(SIGTERM);
    EXPECT_EQ(mHost.Program()->Wait(30s), 0) << mHost.ConsoleTail();

    // The line says he hosts now, as wide as that text is drawn: not another player's name as
    // the new host (the lobby knowing him by another name than his own).
    std::string const hostsNow = sample::kMatchFirstTableTexts[6].en;
    static_assert(sample::kMatchFirstTableTexts[6].index == 17, "the text of this device hosting");
    double const wide = MessageTextWidth(hostsNow);
    WindowPicture after;
    bool const told = mGuest.WaitFor(20s, [&after](WindowPicture const& s) {
        after = s;
        return MessageLineWidth(s) > 0;
    });
    if (told) {
        // The whole line drawn, not its first frame.
        Run(500ms);
        after = mGuest.Read();
    }
    int const drawn = MessageLineWidth(after);
    if (!told || std::abs(drawn - wide) > 6)
        mGuest.Keep(after);
    ASSERT_TRUE(told) << "bob's HUD says nothing after the host left\n" << mGuest.ConsoleTail();
    EXPECT_NEAR(drawn, wide, 6) << "bob's message line is not \"" << hostsNow << "\" ("
                                << MessageTextWidth("2 is the new host") << " px for \"2 is the new host\")";
    EXPECT_TRUE(Crosshair(after)) << "bob's match is no longer on screen";
    mGuest.Show("online-match-host-left-guest");
}

// Three in ann's room, bob joined before carl. ann's program, the match's host, quits in the
// middle of play: the lobby server makes bob, the first of the two left, the room's master. His
// message line says he hosts now; carl's names bob as the new host, each as wide as the sample's
// font draws that text (not carl told he hosts, nor another name, nor the format unfilled).
class OnlineMatchOfThree : public OnlineMatch {
protected:
    void TearDown() override
    {
        mThird.Stop();
        OnlineMatch::TearDown();
    }
    ProgramWindow mThird{mDisplay};
};

TEST_F(OnlineMatchOfThree, WhenTheHostsProgramQuitsTheNewHostIsToldSoAndTheOtherIsToldHisName)
{
    ASSERT_NO_FATAL_FAILURE(PlayTheRoomsMatch(&mThird));
    for (ProgramWindow* p : {&mGuest, &mThird}) {
        ASSERT_TRUE(p->WaitFor(kWarmUpWait, WalkStickShown)) << "the controls did not come back after the warm-up";
        EXPECT_EQ(MessageLineWidth(p->Read()), 0) << "the message line shows something before the host leaves";
    }

    mHost.Program()->Signal(SIGTERM);
    EXPECT_EQ(mHost.Program()->Wait(30s), 0) << mHost.ConsoleTail();

    std::string const hostsNow = sample::kMatchFirstTableTexts[6].en;
    static_assert(sample::kMatchFirstTableTexts[6].index == 17, "the text of this device hosting");
    std::string newHost = sample::kMatchFirstTableTexts[5].en;
    static_assert(sample::kMatchFirstTableTexts[5].index == 16, "the text naming the new host");
    newHost.replace(newHost.find("%s"), 2, "bob");
    struct Told {
        ProgramWindow* window;
        std::string text;
        char const* name;
    };
    Told const table[] = {{&mGuest, hostsNow, "online-match-three-host-left-bob"},
                          {&mThird, newHost, "online-match-three-host-left-carl"}};
    for (Told const& t : table) {
        SCOPED_TRACE(t.text);
        double const wide = MessageTextWidth(t.text);
        WindowPicture after;
        bool const told = t.window->WaitFor(30s, [&after](WindowPicture const& s) {
            after = s;
            return MessageLineWidth(s) > 0;
        });
        if (told) {
            // The whole line drawn, not its first frame.
            Run(500ms);
            after = t.window->Read();
        }
        int const drawn = MessageLineWidth(after);
        if (!told || std::abs(drawn - wide) > 6)
            t.window->Keep(after, t.name);
        else
            t.window->Show(t.name);
        ASSERT_TRUE(told) << "the HUD says nothing after the host left\n" << t.window->ConsoleTail();
        EXPECT_NEAR(drawn, wide, 6) << "the message line is not \"" << t.text << "\" (" << MessageTextWidth(hostsNow)
                                    << " px for \"" << hostsNow << "\", " << MessageTextWidth(newHost) << " px for \""
                                    << newHost << "\")";
    }
    EXPECT_TRUE(mGuest.WaitFor(5s, Crosshair)) << "bob's match is no longer on screen";
}

// bob's program quits instead: ann stays the room's master, so no change of host is told, and
// her line stays empty while her match goes on.
TEST_F(OnlineMatch, WhenTheGuestsProgramQuitsTheHostIsToldOfNoNewHost)
{
    ASSERT_NO_FATAL_FAILURE(PlayTheRoomsMatch());
    ASSERT_TRUE(mHost.WaitFor(kWarmUpWait, WalkStickShown)) << "the host's controls did not come back after the warm-up";
    mGuest.Program()->Signal(SIGTERM);
    EXPECT_EQ(mGuest.Program()->Wait(30s), 0) << mGuest.ConsoleTail();
    // The lobby's push comes at once; the line is watched well beyond it.
    for (auto const until = Clock::now() + 6s; Clock::now() < until; Run(250ms)) {
        WindowPicture const s = mHost.Read();
        ASSERT_TRUE(s.Valid());
        if (MessageLineWidth(s) > 0)
            mHost.Keep(s);
        ASSERT_EQ(MessageLineWidth(s), 0) << "ann's message line shows something after bob left";
    }
    EXPECT_TRUE(mHost.WaitFor(5s, Crosshair)) << "ann's match is no longer on screen";
}

// The kill feed's line: the columns (HUD units) from the first to the last pixel of its text,
// white or in a name's colour; 0 when it is empty.
int KillLineWidth(WindowPicture const& s)
{
    if (!s.Valid())
        return 0;
    auto colour = [](char const* hex) {
        unsigned long const v = std::strtoul(hex + 1, nullptr, 16);
        return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                                           static_cast<std::uint8_t>(v)};
    };
    std::array<std::uint8_t, 3> const inks[] = {{255, 255, 255}, colour(sample::kOwnNameColour),
                                                colour(sample::kMateNameColour), colour(sample::kOtherNameColour)};
    int first = -1, last = -1;
    int const x0 = WindowPicture::X(sample::kHudKillLine[0]), x1 = WindowPicture::X(sample::kHudKillLine[0] + sample::kHudMessageWidth);
    int const y0 = WindowPicture::Y(sample::kHudKillLine[1]), y1 = WindowPicture::Y(sample::kHudKillLine[1] + sample::kHudMessageHeight);
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y)
            if (std::any_of(std::begin(inks), std::end(inks), [&](auto const& ink) { return Near(s.At(x, y), ink, 30); })) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return first < 0 ? 0 : (last - first) * sample::kMenuStageHeight / kHeight + 1;
}

class MatchKillFeed : public MatchTurret {
protected:
    // Until the window's kill line shows the text, as wide as `wide` within a few units; the
    // last width seen.
    // The picture that showed it is kept as `name`.
    int WaitForKillLine(ProgramWindow& p, double wide, std::chrono::seconds limit, char const* name)
    {
        int drawn = 0;
        WindowPicture last;
        p.WaitFor(limit, [&](WindowPicture const& s) {
            last = s;
            drawn = KillLineWidth(s);
            return std::abs(drawn - wide) <= 6;
        });
        p.Keep(last, name);
        return drawn;
    }
};

// The host shoots the guest in a long match (one kill does not end it): both windows show the
// kill on the kill feed's line, the killer's name, " > " and the victim's, as wide as the
// sample's font draws that text; the reward the host earns with it does not hide it.
TEST_F(MatchKillFeed, AKillIsShownOnTheKillFeedInBothWindows)
{
    ASSERT_NO_FATAL_FAILURE(PlayALongMatch());
    for (ProgramWindow* p : {&mHost, &mGuest})
        ASSERT_TRUE(p->WaitFor(kWarmUpWait, WalkStickShown)) << "the controls did not come back after the warm-up";
    EXPECT_EQ(KillLineWidth(mHost.Read()), 0) << "the host's kill line shows something before any kill";
    EXPECT_EQ(KillLineWidth(mGuest.Read()), 0) << "the guest's kill line shows something before any kill";

    // Both players have the sample's default name in a fresh sandbox.
    std::string const text = std::string(sample::kMatchDefaultName) + " > " + sample::kMatchDefaultName;
    double const wide = MessageTextWidth(text);
    int hostSeen = 0;
    ASSERT_TRUE(ShootUntil(mHost, 150s, [&] {
        hostSeen = KillLineWidth(mHost.Read());
        return hostSeen > 0 || ArmoryShown(mGuest.Read());
    })) << "the kill never came";
    int const host = WaitForKillLine(mHost, wide, 10s, "match-kill-feed-host");
    // The guest, dead, is shown his armory over the line; Play takes him back to it.
    if (mGuest.WaitFor(10s, ArmoryShown))
        Tap(mGuest, 480, 335);
    int const guest = WaitForKillLine(mGuest, wide, 10s, "match-kill-feed-guest");
    EXPECT_NEAR(host, wide, 6) << "the host's kill line is not \"" << text << "\"";
    EXPECT_NEAR(guest, wide, 6) << "the guest's kill line is not \"" << text << "\"";
    StopBoth();
}


// The airstrike in a long match of two: the guest shoots the host, who buys the airstrike in his
// armory's military support, comes back and calls it by the kill-chain button. The plane comes
// for the guest, standing where he spawned (under his side's waypoint), and crosses his view;
// its blast kills him. Both windows show the kill on the kill feed, the guest sees his armory
// and the host, its caller, lives on.
class MatchAirstrike : public MatchKillFeed {
protected:
    // The score line's two figures, told apart by their width: the sample font's "0" is drawn
    // five cells wide, its "1" three. +1 when the first is a 0 and the second a 1, -1 the other
    // way round, 0 when both are alike; 2 when the line is not "figure - figure".
    static int ScoreOrder(WindowPicture const& s)
    {
        if (!s.Valid())
            return 2;
        int const x0 = WindowPicture::X(sample::kHudScoreLine[0] - 60), x1 = WindowPicture::X(sample::kHudScoreLine[0] + sample::kHudScoreWidth + 60);
        int const y0 = WindowPicture::Y(sample::kHudScoreLine[1]), y1 = WindowPicture::Y(sample::kHudScoreLine[1] + sample::kHudScoreHeight + 4);
        // The runs of columns with white ink, a blank column or two within a glyph allowed.
        std::vector<std::pair<int, int>> runs;
        for (int x = x0; x < x1; ++x) {
            bool lit = false;
            for (int y = y0; y < y1 && !lit; ++y)
                lit = Near(s.At(x, y), {255, 255, 255}, 30);
            if (!lit)
                continue;
            if (!runs.empty() && x - runs.back().second <= 3)
                runs.back().second = x;
            else
                runs.push_back({x, x});
        }
        if (runs.size() != 3)
            return 2;
        int const a = runs.front().second - runs.front().first + 1, b = runs.back().second - runs.back().first + 1;
        return a > b + 3 ? 1 : b > a + 3 ? -1 : std::abs(a - b) <= 2 ? 0 : 2;
    }
    // How many pixels of a view show the airstrike's plane (every other pixel, every other row).
    static int PlanePixels(WindowPicture const& s)
    {
        int n = 0;
        if (!s.Valid())
            return 0;
        for (int y = 0; y < kHeight; y += 2)
            for (int x = 0; x < kWidth; x += 2)
                n += Near(s.At(x, y), sample::kAirstrikePlaneColour, 12) ? 1 : 0;
        return n;
    }
    static constexpr int kPlaneSeen = 30;

    // The host, shot by the guest, buys the airstrike in his armory and plays again with it on
    // his kill-chain button.
    void HostBuysTheAirstrike()
    {
        auto const started = Clock::now();
        ASSERT_TRUE(ShootUntil(mGuest, 150s, [this] { return ArmoryShown(mHost.Read()); })) << "the host was never shot";
        ASSERT_TRUE(mHost.WaitFor(5s, ArmoryShown));
        // Kill streaks are sold once the match has played 5 s after its 10 s warm-up.
        if (Clock::now() < started + 20s)
            Run(std::chrono::duration_cast<std::chrono::milliseconds>(started + 20s - Clock::now()));
        constexpr int kAirstrikeStreak = 1;
        std::array<int, 4> const r = sample::MilitarySupportBuyButton(kAirstrikeStreak);
        auto const buy = [r](WindowPicture const& s) { return s.HasButton({r[0], r[1], r[2], r[3]}); };
        auto const result = [](WindowPicture const& s) {
            return s.HasText(sample::kMilitarySupportPanel[0] + 20, sample::kMilitarySupportResultY,
                             sample::kMilitarySupportPanel[2] - 20, sample::kMilitarySupportResultY + 32);
        };
        // A tap the loaded program missed is tapped again while its screen stays.
        ASSERT_TRUE(mHost.TapInUntil(sample::kMilitarySupportButton, ArmoryShown,
                                     [&](WindowPicture const& s) { return buy(s) && !result(s); }, 60s, 20s))
            << "military support offers no Buy for the airstrike";
        ASSERT_TRUE(mHost.TapUntil((r[0] + r[2]) / 2, (r[1] + r[3]) / 2, buy,
                                   [&](WindowPicture const& s) { return !buy(s) && result(s); }, 60s, 20s))
            << "the airstrike's Buy stays, or nothing says it was bought";
        int const backY = WindowPicture::Y((sample::kBackButtonY0 + sample::kBackButtonY1) / 2);
        bool back = false;
        for (int press = 0; press < 3 && !back; ++press) {
            if (press > 0 && !result(mHost.Read()))
                break;
            EXPECT_TRUE(mHost.Press(HudPixel((sample::kBackButtonX0 + sample::kBackButtonX1) / 2), backY));
            Run(150ms);
            EXPECT_TRUE(mHost.Release());
            back = mHost.WaitFor(20s, ArmoryShown);
        }
        ASSERT_TRUE(back || mHost.WaitFor(20s, ArmoryShown)) << "Back did not lead to the armory";
        ASSERT_TRUE(TapUntil(mHost, 480, 335, ArmoryShown, [](WindowPicture const& s) { return Playing(s) && Crosshair(s); }, 120s,
                             30s))
            << "the host did not come back";
    }
};

TEST_F(MatchAirstrike, TheHostsAirstrikeCrossesTheGuestsViewAndItsBlastKillsHimInBothWindows)
{
    ASSERT_NO_FATAL_FAILURE(PlayALongMatch());
    ASSERT_NO_FATAL_FAILURE(HostBuysTheAirstrike());
    ASSERT_FALSE(ArmoryShown(mGuest.Read())) << "the guest died before the airstrike";
    // The host's death has left both kill lines, and no plane is drawn yet.
    for (ProgramWindow* p : {&mHost, &mGuest})
        EXPECT_TRUE(p->WaitFor(20s, [](WindowPicture const& s) { return KillLineWidth(s) == 0; }))
            << Whose(*p) << " kill line stays";
    EXPECT_LT(PlanePixels(mGuest.Read()), kPlaneSeen) << "the plane's colour is in the guest's view before the call";
    // The score so far, the guest's kill: one of the two figures a 1, the other a 0.
    for (ProgramWindow* p : {&mHost, &mGuest})
        EXPECT_TRUE(p->WaitFor(20s, [](WindowPicture const& s) { return std::abs(ScoreOrder(s)) == 1; }))
            << Whose(*p) << " score line is not 1 - 0";

    // The kill-chain button calls it; the guest's window is read as often as it can be while
    // the plane comes (it crosses his room in a quarter of a second), until he is dead.
    std::string const text = std::string(sample::kMatchDefaultName) + " > " + sample::kMatchDefaultName;
    double const wide = MessageTextWidth(text);
    int planeFrames = 0, planeMost = 0, guestLine = 0, hostLine = 0;
    bool guestDown = false, hostDown = false;
    WindowPicture mostPlane;
    for (int call = 0; call < 3 && !guestDown; ++call) {
        Hold(mHost, sample::kHudKillChainButton, 0, 0, 100ms);
        for (auto const deadline = Clock::now() + 20s; Clock::now() < deadline && !guestDown;) {
            WindowPicture const g = mGuest.Read();
            int const plane = PlanePixels(g);
            if (plane >= kPlaneSeen)
                ++planeFrames;
            if (plane > planeMost) {
                planeMost = plane;
                mostPlane = g;
            }
            guestDown = ArmoryShown(g);
            if (std::abs(KillLineWidth(g) - wide) <= 6)
                guestLine = KillLineWidth(g);
            Run(10ms);
        }
    }
    if (planeMost > 0)
        mGuest.Keep(mostPlane, "match-airstrike-plane-guest");
    ASSERT_TRUE(guestDown) << "the airstrike did not kill the guest (the plane was seen in " << planeFrames << " of his frames)";
    EXPECT_GE(planeFrames, 1) << "the plane never crossed the guest's view (at most " << planeMost << " pixels)";

    // The kill on both kill feeds: the host's now; the guest's behind his armory, so he plays
    // again to see it if he has not yet.
    hostLine = WaitForKillLine(mHost, wide, 10s, "match-airstrike-kill-feed-host");
    hostDown = ArmoryShown(mHost.Read());
    if (std::abs(guestLine - wide) > 6) {
        if (mGuest.WaitFor(10s, ArmoryShown))
            Tap(mGuest, 480, 335);
        guestLine = WaitForKillLine(mGuest, wide, 10s, "match-airstrike-kill-feed-guest");
    }
    EXPECT_NEAR(hostLine, wide, 6) << "the host's kill line is not \"" << text << "\"";
    EXPECT_NEAR(guestLine, wide, 6) << "the guest's kill line is not \"" << text << "\"";
    EXPECT_FALSE(hostDown) << "the airstrike killed its caller";
    // The kill is the host's point: 1 - 1 on both.
    for (ProgramWindow* p : {&mHost, &mGuest}) {
        if (ArmoryShown(p->Read()))
            Tap(*p, 480, 335);
        EXPECT_TRUE(p->WaitFor(20s, [](WindowPicture const& s) { return ScoreOrder(s) == 0; })) << Whose(*p) << " score line is not 1 - 1";
    }
    EXPECT_FALSE(ResultsShown(mHost.Read()) || ResultsShown(mGuest.Read())) << "one kill ended the long match";
    StopBoth();
}

} // namespace
} // namespace vntest
