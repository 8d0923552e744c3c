// The mission's second room as the player meets it in the program's window: the objective's lime
// marker stands over the guard to be taken out while he stands, and goes once he is down.
#include "gameplay/program/ProgramHudText.h"
#include "gameplay/program/ProgramRooms.h"
#include "gameplay/program/ProgramSoldier.h"
#include "support/ProgramWindow.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <utility>

namespace vntest::objective {
namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = WindowPicture::kWidth;
constexpr int kHeight = WindowPicture::kHeight;
int const kStart[4] = {330, 440, 630, 520};

int Hud(int units)
{
    return programrooms::HudPx(units);
}

bool FireButtonShown(WindowPicture const& s)
{
    return s.Valid() && CloseColour(s.At(Hud(sample::kHudFireButton[0]), Hud(sample::kHudFireButton[1])), sample::kHudFireColour, 14);
}

// Pixels of a colour, and their middle.
struct Patch {
    int pixels = 0, x = -1, y = -1;
};

Patch Find(WindowPicture const& s, std::array<std::uint8_t, 3> colour, int tolerance, int x0, int y0, int x1, int y1)
{
    Patch p;
    long sx = 0, sy = 0;
    for (int y = std::max(y0, 0); s.Valid() && y < std::min(y1, kHeight); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, kWidth); ++x)
            if (CloseColour(s.At(x, y), colour, tolerance)) {
                ++p.pixels;
                sx += x;
                sy += y;
            }
    if (p.pixels > 0) {
        p.x = static_cast<int>(sx / p.pixels);
        p.y = static_cast<int>(sy / p.pixels);
    }
    return p;
}

// The objective's marker: its lime square anywhere in the window.
Patch Marker(WindowPicture const& s)
{
    return Find(s, sample::kHudObjectiveMarkerColour, 12, 0, 0, kWidth, kHeight);
}

int MarkerSide()
{
    return Hud(sample::kHudObjectiveMarkerSize);
}

// The nearest soldier: the middle column of its colour about the column with most of it, its
// top row (the first with a few of its pixels) and how many of its pixels (every other row)
// stand there; x -1 when none is in view.
struct Soldier {
    int x = -1, top = -1, pixels = 0;
};

Soldier NearestSoldier(WindowPicture const& s)
{
    Soldier at;
    int const column = programsoldier::SoldierColumn(s);
    if (column < 0)
        return at;
    long sx = 0;
    at.top = kHeight;
    for (int y = 0; y < kHeight; y += 2) {
        int row = 0;
        for (int x = std::max(0, column - 40); x < std::min(kWidth, column + 56); ++x)
            if (CloseColour(s.At(x, y), sample::kSoldierColour, 10)) {
                ++row;
                sx += x;
            }
        at.pixels += row;
        // Where two walls' colours blend at an edge a pixel or two may pass for his.
        if (row >= 6)
            at.top = std::min(at.top, y);
    }
    at.x = static_cast<int>(sx / at.pixels);
    return at;
}

// The objective's target's health bar: its green along the bar's middle row.
int TargetHealthBar(WindowPicture const& s)
{
    int n = 0;
    int const y = Hud(sample::kHudHealthBar[1]);
    for (int x = Hud(sample::kHudHealthBar[0]) - 2; s.Valid() && x < Hud(sample::kHudHealthBar[0] + sample::kHudHealthBarLength) + 2; ++x)
        n += CloseColour(s.At(x, y), sample::kHudHealthColour, 20) ? 1 : 0;
    return n;
}

class ObjectiveProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mWindow.Available())
            GTEST_SKIP() << mWindow.WhyNot();
    }

    // The mission played once its intro has gone, the player walked ahead into the second room.
    void WalkIntoTheSecondRoom()
    {
        ASSERT_TRUE(mWindow.Open(VN_PROGRAM, {})) << mWindow.WhyNot();
        ASSERT_TRUE(mWindow.ReachMainMenu()) << mWindow.WhyNot();
        ASSERT_TRUE(mWindow.ChooseTheMission()) << mWindow.WhyNot() << "\n" << mWindow.ConsoleTail();
        mWindow.TapIn(kStart);
        ASSERT_TRUE(mWindow.WaitFor(60s, FireButtonShown)) << "the HUD did not show after the intro\n" << mWindow.ConsoleTail();
        mWindow.Run(500ms);
        WindowPicture last;
        bool const inRoomB = programrooms::WalkAheadInto(mWindow, 1, last);
        if (!inRoomB)
            mWindow.Keep(last);
        ASSERT_TRUE(inRoomB) << "the walk did not reach the second room\n" << mWindow.ConsoleTail();
    }

    // A finger on a point of the HUD pushed by (dx, dy) window pixels and held.
    void Drag(std::array<int, 2> const& at, int dx, int dy, std::chrono::milliseconds hold)
    {
        int const x = Hud(at[0]), y = Hud(at[1]);
        ASSERT_TRUE(mWindow.Press(x, y));
        mWindow.Run(100ms);
        if (dx != 0 || dy != 0)
            ASSERT_TRUE(mWindow.MoveTo(x + dx, y + dy));
        mWindow.Run(hold);
        ASSERT_TRUE(mWindow.Release());
        mWindow.Run(100ms);
    }

    ProgramWindow mWindow;
};

// In the second room the view turns to the guard and shoots him down. While he stands in the
// view the marker stands over him, at his head; once his health bar has emptied, no picture
// shows it.
TEST_F(ObjectiveProgram, TheMarkerStandsOverTheGuardUntilHeIsDown)
{
    ASSERT_NO_FATAL_FAILURE(WalkIntoTheSecondRoom());
    int const reach = Hud(sample::kHudStickReach);
    int const side = MarkerSide();
    // A soldier covering less than this is the sentry beyond the far doorway.
    constexpr int kGuardNear = 600;
    int marked = 0, unmarked = 0, misplaced = 0;
    bool seen = false, dead = false;
    WindowPicture markedPicture, misplacedPicture;
    for (auto const deadline = Clock::now() + 240s; Clock::now() < deadline && !dead;) {
        WindowPicture const s = mWindow.Read();
        if (!FireButtonShown(s)) {
            mWindow.Run(100ms);
            continue;
        }
        Soldier const at = NearestSoldier(s);
        int const health = TargetHealthBar(s);
        seen = seen || health > 20;
        if (seen && health == 0) {
            mWindow.Run(100ms);
            dead = FireButtonShown(mWindow.Read()) && TargetHealthBar(mWindow.Read()) == 0;
            continue;
        }
        if (at.pixels > kGuardNear && health > 0) {
            Patch const m = Marker(s);
            if (m.pixels > side * side / 2) {
                ++marked;
                markedPicture = s;
                if (std::abs(m.x - at.x) > 40 || m.y < at.top - 2 * side || m.y > at.top + 4 * side) {
                    ++misplaced;
                    misplacedPicture = s;
                }
            } else {
                ++unmarked;
            }
        }
        // A magazine spent: the panel's tap reloads, which takes its time.
        if (std::pair<int, int> const ammo = programhudtext::AmmoShown(s); ammo.first == 0) {
            ASSERT_NO_FATAL_FAILURE(Drag(sample::kHudAmmoPanel, 0, 0, 200ms));
            mWindow.Run(2000ms);
            continue;
        }
        // Turned the short way (to the left along the near wall with none in view), then fired.
        int const off = at.pixels > kGuardNear ? at.x - kWidth / 2 : -kWidth;
        if (std::abs(off) > 8) {
            int const px = (std::abs(off) > 100 ? reach / 2 : reach / 4) * (off < 0 ? -1 : 1);
            ASSERT_NO_FATAL_FAILURE(Drag(sample::kHudCameraStick, px, 0, 60ms));
            continue;
        }
        ASSERT_NO_FATAL_FAILURE(Drag(sample::kHudFireButton, 0, 0, 150ms));
    }
    if (markedPicture.Valid())
        mWindow.Keep(markedPicture, "objective-marked");
    if (misplacedPicture.Valid())
        mWindow.Keep(misplacedPicture, "objective-marker-misplaced");
    ASSERT_TRUE(seen) << "the guard's health bar never showed\n" << mWindow.ConsoleTail();
    ASSERT_TRUE(dead) << "the guard was not brought down\n" << mWindow.ConsoleTail();
    EXPECT_GT(marked, 0) << "no marker over the guard in " << unmarked << " pictures of him";
    EXPECT_LE(unmarked, marked / 4 + 2) << "the guard stood unmarked in " << unmarked << " of " << marked + unmarked << " pictures";
    EXPECT_EQ(misplaced, 0) << "the marker stood away from the guard's head in " << misplaced << " of " << marked << " pictures";
    // Down, until the mission's end takes the HUD away: no marker.
    int after = 0, markedAfter = 0;
    for (auto const end = Clock::now() + 2s; Clock::now() < end;) {
        WindowPicture const s = mWindow.Read();
        if (FireButtonShown(s)) {
            ++after;
            if (Marker(s).pixels > side) {
                ++markedAfter;
                mWindow.Keep(s, "objective-marker-after");
            }
        }
        mWindow.Run(100ms);
    }
    EXPECT_GT(after, 0) << "no picture of the HUD after the guard fell";
    EXPECT_EQ(markedAfter, 0) << "the marker stayed in " << markedAfter << " of " << after << " pictures after the guard fell";
    EXPECT_EQ(mWindow.Stop(), 0);
}

} // namespace
} // namespace vntest::objective
