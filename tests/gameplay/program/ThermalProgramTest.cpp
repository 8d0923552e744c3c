// Thermal vision as the player sees it in the program's window: flying the gunship from the
// first room's far corner, the view turned to the guard seen through the doorway into the second
// room shows him white over the darker greys of the rooms; once the section ends he wears his own
// colour again, and so do the rooms. Quit from the thermal view, the mission played again starts
// in the sight of its first start; so does the level the pause menu's Restart starts over.
#include "gameplay/program/ProgramFrames.h"
#include "gameplay/program/ProgramRooms.h"
#include "gameplay/program/ProgramSoldier.h"
#include "gameplay/program/ProgramUse.h"
#include "support/ProgramWindow.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleLights.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vntest::thermal {
namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;
using programuse::Hud;
// The intro over the level: most of its panel's corners.
constexpr auto& IntroShown = programuse::IntroPanelShown;

constexpr int kWidth = WindowPicture::kWidth;
constexpr int kHeight = WindowPicture::kHeight;

using Rgb = std::array<std::uint8_t, 3>;

// The gunship's weapon selector: its three slots each in the panel's colour or the mark's.
using programuse::GunshipShown;

// The white of a hot soldier in thermal vision: the grey of his colour under the hot light.
int HotGrey()
{
    auto ch = [](int i) { return std::min(255.0f, sample::kSoldierColour[static_cast<std::size_t>(i)] * sample::kSoldierHeatLight); };
    return static_cast<int>(std::lround(0.299f * ch(0) + 0.587f * ch(1) + 0.114f * ch(2)));
}

// A grey's value, or -1 for a colour (the frame keeps five bits of red and blue).
int GreyValue(Rgb const& p)
{
    return std::abs(int(p[0]) - int(p[1])) <= 9 && std::abs(int(p[1]) - int(p[2])) <= 9 ? p[1] : -1;
}

// The view's rows between the gunship's zoom and its selector, clear of the HUD's texts.
constexpr int kViewTop = 240, kViewBottom = 500;

struct Hot {
    int x = -1, pixels = 0;
};

// The 16-pixel column with most of the hot white in the view (clear of the crosshair); x -1
// when none has more than 40 such pixels (every second row).
Hot HotColumn(WindowPicture const& s)
{
    Hot best;
    best.pixels = 40;
    int const hot = HotGrey();
    for (int x0 = 0; s.Valid() && x0 + 16 <= kWidth; x0 += 16) {
        if (std::abs(x0 + 8 - kWidth / 2) < 32)
            continue;
        int n = 0;
        for (int y = kViewTop; y < kViewBottom; y += 2)
            for (int x = x0; x < x0 + 16; ++x)
                n += std::abs(GreyValue(s.At(x, y)) - hot) <= 12 ? 1 : 0;
        if (n > best.pixels)
            best = {x0, n};
    }
    if (best.x < 0)
        best.pixels = 0;
    return best;
}

class ThermalProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mWindow.Available())
            GTEST_SKIP() << mWindow.WhyNot();
    }

    // From the title screen to the mission played, its intro gone.
    void StartTheMission()
    {
        ASSERT_NO_FATAL_FAILURE(programuse::StartTheMission(mWindow, {{"VN_CONSOLE", "1"}}));
        mFrames.Follow(mWindow.HomeFolder() + "/consoleOutput.txt");
        ASSERT_TRUE(mWindow.WaitFor(60s, [](WindowPicture const& s) { return !IntroShown(s) && programuse::FireButtonShown(s); }))
            << "the HUD did not show after the intro\n" << mWindow.ConsoleTail();
    }

    // The walk into the first room's far corner, until the gunship's display shows.
    void FlyTheGunship()
    {
        bool flying = false;
        ASSERT_NO_FATAL_FAILURE(programrooms::WalkToTheGunship(mWindow, GunshipShown, flying));
        if (!flying)
            mWindow.Show("gunship-not-reached");
        ASSERT_TRUE(flying) << "the walk to the far corner did not reach the gunship\n" << mWindow.ConsoleTail();
    }

    void ExpectTheFirstSightAfter(char const* how, std::function<void()> const& leave);

    // Until the program has begun `n` more frames (at most ten seconds).
    void RunFrames(long n)
    {
        long const from = mFrames.Count();
        for (auto const end = std::chrono::steady_clock::now() + 10s; mFrames.Count() - from < n && std::chrono::steady_clock::now() < end;)
            mWindow.Run(20ms);
    }

    ProgramWindow mWindow;
    programframes::FrameCount mFrames;
};

TEST_F(ThermalProgram, FromTheGunshipTheGuardShowsWhiteOverTheDarkerRoomsAndInHisOwnColourAfter)
{
    ASSERT_NO_FATAL_FAILURE(StartTheMission());
    ASSERT_NO_FATAL_FAILURE(FlyTheGunship());
    // The guard stands at the view's edge: the camera stick turns the view a little at a time
    // towards his white until he stands clear of the edges on two pictures. Each turn is one
    // run of xdotool, held as long as asked (a loaded machine holds a drag of three runs as long
    // as the last took to start, turning him past the other edge). Each turn is judged by the
    // pictures after it, read until his column has moved and stands (a loaded program may draw
    // its next frame late: a picture read too soon shows him where he was), and the next is held
    // as long as the last measured turn says it takes to bring him halfway from his edge to the
    // middle. A turn no frame saw is held twice as long; one that carried him out past the other
    // edge is held half as long back. The section is short: bounded by turns and pictures, and
    // every picture's time and column is printed on a failure.
    int const cx = Hud(sample::kHudCameraStick[0]), cy = Hud(sample::kHudCameraStick[1]);
    auto const inView = [](Hot const& h) { return h.x >= 0 && std::abs(h.x + 8 - kWidth / 2) < kWidth / 3; };
    using Clock = std::chrono::steady_clock;
    auto const flown = Clock::now();
    std::string trace;
    auto const note = [&](char const* what, WindowPicture const& p) {
        trace += "\n  " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - flown).count()) + " ms " +
                 what + ": column " + std::to_string(HotColumn(p).x) + (GunshipShown(p) ? "" : ", no gunship");
    };
    int side = -1;
    double rate = 0.6; // pixels his column moves a millisecond of a turn
    std::chrono::milliseconds hold = 100ms;
    std::optional<WindowPicture> seen;
    WindowPicture s = mWindow.Read();
    note("first picture", s);
    bool lost = false;   // the last turn carried him out of view
    bool unseen = false; // the last turn, with him out of view, brought him no nearer
    for (int step = 0; step < 40 && !seen; ++step) {
        Hot const h = HotColumn(s);
        if (inView(h)) {
            mWindow.Run(200ms);
            WindowPicture again = mWindow.Read();
            note("again", again);
            if (inView(HotColumn(again)) && GunshipShown(again))
                seen = std::move(again);
            else
                s = std::move(again);
            continue;
        }
        if (h.x >= 0) {
            side = h.x < kWidth / 2 ? -1 : 1;
            int const target = side < 0 ? kWidth / 4 : kWidth * 3 / 4;
            hold = std::chrono::milliseconds(std::clamp(static_cast<int>(std::abs(target - h.x) / rate), 40, 600));
        } else if (lost) {
            // Out past the edge he was turned towards: back, half as long.
            side = -side;
            hold = std::max(40ms, hold / 2);
        } else if (unseen) {
            // At most a third of the view's width a turn: he cannot be carried across it.
            hold = std::min(hold * 2, std::chrono::milliseconds(400));
        }
        trace += "\n  turn " + std::to_string(side * 30) + " held " + std::to_string(hold.count()) + " ms";
        ASSERT_TRUE(mWindow.Nudge(cx, cy, side * 30, 0, hold));
        // The pictures after the turn: until his column has left where it was and stands (within
        // its sway) on two of them in a row (a frame drawn during the hold shows the turn half
        // done); a few while he is looked for.
        // The section's time runs while pictures are read, which a loaded machine makes slow: the
        // first is read once the program has drawn a frame begun after the turn's end, and while
        // he is out of view one that does not show him ends the turn's look.
        RunFrames(2);
        int column = -1, stood = 0;
        for (int picture = 0; picture < (h.x >= 0 || column >= 0 ? 8 : 1) && stood < 1; ++picture) {
            s = mWindow.Read();
            int const again = HotColumn(s).x;
            note("after", s);
            // The gunship's view sways a column either way by itself.
            stood = again != h.x && again >= 0 && column >= 0 && std::abs(again - column) <= 16 ? stood + 1 : 0;
            column = again;
            if (stood < 1)
                mWindow.Run(50ms);
        }
        lost = h.x >= 0 && column < 0;
        unseen = h.x < 0 && column < 0;
        if (h.x >= 0 && column >= 0) {
            int const moved = (column - h.x) * (side < 0 ? 1 : -1);
            if (moved > 0)
                rate = moved / double(hold.count());
            else
                rate /= 2;
        }
    }
    // Each picture's time after the gunship showed and his column there; each turn and its hold.
    std::printf("the turn to the guard:%s\n", trace.c_str());
    if (!seen)
        mWindow.Show("thermal-no-guard");
    ASSERT_TRUE(seen) << "no soldier came into the gunship's view in thermal white (the turns above)\n" << mWindow.ConsoleTail();
    mWindow.Show("thermal-guard");

    // His figure: the bright pixels about his column whose neighbours a few pixels to either side
    // are bright too (clear of the blur at his outline), all of the hot white.
    s = *seen;
    int const hot = HotGrey(), x0 = HotColumn(s).x;
    std::size_t inner = 0, white = 0;
    int top = kHeight, bottom = -1, left = kWidth, right = -1;
    auto const bright = [&s](int x, int y) { return x >= 0 && x < kWidth && GreyValue(s.At(x, y)) >= 200; };
    for (int y = kViewTop; y < kViewBottom; ++y)
        for (int x = std::max(0, x0 - 32); x < std::min(kWidth, x0 + 48); ++x) {
            if (!bright(x, y) || !bright(x - 3, y) || !bright(x + 3, y) || !bright(x, y - 3) || !bright(x, y + 3))
                continue;
            ++inner;
            white += std::abs(GreyValue(s.At(x, y)) - hot) <= 12 ? 1 : 0;
            top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
        }
    ASSERT_GT(inner, 100u) << "too little of the soldier is seen";
    EXPECT_GE(white * 100, inner * 95) << white << " of his " << inner << " inner pixels at the hot white " << hot;
    // The rooms either side of him, in his rows and clear of his outline, in darker greys.
    std::size_t beside = 0, grey = 0, darker = 0;
    for (int y = top; y <= bottom; y += 2)
        for (int k = 12; k < 60; k += 2)
            for (int x : {left - k, right + k}) {
                if (x < 0 || x >= kWidth)
                    continue;
                ++beside;
                int const g = GreyValue(s.At(x, y));
                grey += g >= 0 ? 1 : 0;
                darker += g >= 0 && g < hot - 60 ? 1 : 0;
            }
    ASSERT_GT(beside, 50u);
    EXPECT_GE(grey * 100, beside * 90) << grey << " of " << beside << " pixels beside him grey: the view is not thermal";
    EXPECT_GE(darker * 100, beside * 90) << darker << " of " << beside << " pixels beside him well below his white";

    // The section over, the walking display back: no hot white anywhere in the view, the soldier
    // in his own colour where he stood and the rooms beside him in theirs.
    bool normal = false;
    auto const back = [&](WindowPicture const& p) {
        if (GunshipShown(p) || !programuse::FireButtonShown(p) || HotColumn(p).x >= 0)
            return false;
        int const column = programsoldier::SoldierColumn(p);
        if (column < 0 || std::abs(column - x0) > 96)
            return false;
        int coloured = 0, counted = 0;
        for (int y = top; y <= bottom; y += 4)
            for (int x : {left - 40, right + 40})
                if (x >= 0 && x < kWidth) {
                    ++counted;
                    coloured += GreyValue(p.At(x, y)) < 0 ? 1 : 0;
                }
        normal = coloured * 2 > counted;
        return true;
    };
    EXPECT_TRUE(mWindow.WaitFor(60s, back)) << "the soldier's own colour did not come back after the gunship\n" << mWindow.ConsoleTail();
    mWindow.Show("thermal-after");
    EXPECT_TRUE(normal) << "the rooms beside him stayed grey after the gunship";
}

// The view left of the crosshair, where no HUD control stands, every few pixels.
std::vector<Rgb> ViewBand(WindowPicture const& s)
{
    std::vector<Rgb> out;
    for (int y = Hud(260); s.Valid() && y < Hud(300); y += 3)
        for (int x = Hud(280); x < Hud(380); x += 3)
            out.push_back(s.At(x, y));
    return out;
}

// The lit crate ahead of the start on the right (its colour shaded by the level's light), every
// few pixels, clear of the HUD's buttons.
std::vector<Rgb> CrateBand(WindowPicture const& s)
{
    std::vector<Rgb> out;
    for (int y = 350; s.Valid() && y < 410; y += 3)
        for (int x = 860; x < 940; x += 3)
            out.push_back(s.At(x, y));
    return out;
}

// The share in percent of the band's pixels each channel within a few steps of the other's.
int SameShare(std::vector<Rgb> const& a, std::vector<Rgb> const& b)
{
    std::size_t const n = std::min(a.size(), b.size());
    int same = 0;
    for (std::size_t i = 0; i < n; ++i)
        same += CloseColour(a[i], b[i], 12) ? 1 : 0;
    return n ? static_cast<int>(100 * same / static_cast<int>(n)) : 0;
}

using programuse::PauseMenuShown;

// The mission started, its sight at the start read (the room's wall and the lit crate), the
// gunship flown in thermal vision; then `leave` takes the player out of the level and into its
// play again: the level looks as it did at its first start.
void ThermalProgram::ExpectTheFirstSightAfter(char const* how, std::function<void()> const& leave)
{
    ASSERT_NO_FATAL_FAILURE(StartTheMission());
    mWindow.Run(1s);
    WindowPicture const start = mWindow.Read();
    auto const first = ViewBand(start), crate = CrateBand(start);
    ASSERT_LT(std::count_if(first.begin(), first.end(), [](Rgb const& p) { return GreyValue(p) >= 0; }) * 2,
              static_cast<long>(first.size()))
        << "the room looks grey at the start";
    ASSERT_GT(std::count_if(crate.begin(), crate.end(), [](Rgb const& p) { return CloseColour(p, sample::kCrateColour, 60); }) * 10,
              static_cast<long>(crate.size()) * 9)
        << "the crate is not where the start shows it";
    ASSERT_NO_FATAL_FAILURE(FlyTheGunship());
    auto const thermal = ViewBand(mWindow.Read());
    ASSERT_GT(std::count_if(thermal.begin(), thermal.end(), [](Rgb const& p) { return GreyValue(p) >= 0; }) * 10,
              static_cast<long>(thermal.size()) * 9)
        << "the gunship's view is not thermal";
    ASSERT_NO_FATAL_FAILURE(leave());
    // Play again: the HUD, the intro gone. A Start tap a loaded machine did not take leaves the
    // loading screen offering it: tapped again (twice at most) when it still shows after as long
    // as a busy program may go on showing the screen it left.
    using Clock = std::chrono::steady_clock;
    bool played = false;
    int taps = 0;
    std::optional<Clock::time_point> offered;
    WindowPicture last;
    for (auto const end = Clock::now() + 150s; Clock::now() < end && !played;) {
        last = mWindow.Read();
        played = last.Valid() && !IntroShown(last) && programuse::FireButtonShown(last);
        if (played)
            break;
        if (!last.HasButton(programuse::kMissionStart))
            offered.reset();
        else if (!offered)
            offered = Clock::now();
        else if (Clock::now() - *offered > 45s && taps < 2) {
            mWindow.TapIn(programuse::kMissionStart);
            ++taps;
            offered = Clock::now();
        }
        mWindow.Run(250ms);
    }
    if (!played)
        mWindow.Keep(last);
    ASSERT_TRUE(played) << "no play " << how << " (Start tapped again " << taps << " times)\n" << mWindow.ConsoleTail();
    mWindow.Run(1s);
    WindowPicture const again = mWindow.Read();
    mWindow.Show("thermal-played-again");
    EXPECT_FALSE(GunshipShown(again)) << "the gunship's display came back " << how;
    EXPECT_GT(SameShare(first, ViewBand(again)), 90) << "the room does not look as it did at the first start " << how;
    EXPECT_GT(SameShare(crate, CrateBand(again)), 90) << "the crate is not lit as it was at the first start " << how;
}

// Quit to the main menu from the gunship's thermal view (the back key pauses, and on the pause
// menu quits), the mission chosen and played again.
TEST_F(ThermalProgram, QuitFromTheGunshipsThermalViewTheMissionPlayedAgainStartsInNormalSight)
{
    ExpectTheFirstSightAfter("after the mission was chosen again", [this] {
        bool paused = false;
        for (int attempt = 0; attempt < 4 && !paused; ++attempt) {
            mWindow.Key("Escape");
            paused = mWindow.WaitFor(10s, PauseMenuShown);
        }
        ASSERT_TRUE(paused) << "the back key did not pause the gunship's section\n" << mWindow.ConsoleTail();
        mWindow.Key("Escape");
        ASSERT_TRUE(mWindow.WaitFor(30s, MainMenuShown)) << "the pause menu did not quit to the main menu\n" << mWindow.ConsoleTail();
        ASSERT_NO_FATAL_FAILURE(programuse::StartTheMissionFromTheMainMenu(mWindow));
    });
}

// The pause menu's Restart taken in the gunship's thermal view: the level loads again and its
// Start is taken.
TEST_F(ThermalProgram, RestartedFromTheGunshipsThermalViewTheLevelStartsInNormalSight)
{
    ExpectTheFirstSightAfter("after the restart", [this] { ASSERT_NO_FATAL_FAILURE(programuse::RestartFromThePauseMenu(mWindow)); });
}

} // namespace
} // namespace vntest::thermal
