// Room a's ledge as a player meets it in the program's window: turned from the start towards the
// lower corner and walked off the ledge, he stands below it; turned back towards the post
// sentry, he sees it above him on the upper floor (its feet at his eye's height, the view's
// middle row). Having heard him come down, the sentry comes after him: its way drops over the
// ledge, and it is seen below, on his floor (its body reaching well under the view's middle).
// The player can only jump down facing the drop, so the sentry is behind him as he lands.
#include "gameplay/program/ProgramRooms.h"
#include "gameplay/program/ProgramSoldier.h"
#include "gameplay/program/ProgramUse.h"
#include "support/ProgramWindow.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace vntest::ledge {
namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using programrooms::HudPx;

constexpr int kWidth = WindowPicture::kWidth;
constexpr int kHeight = WindowPicture::kHeight;

// The column (16 pixels wide) with most of the lower floor's colour in the view's lower half;
// -1 when none has more than 20 such pixels.
int LowerFloorColumn(WindowPicture const& s)
{
    int best = -1, most = 20;
    for (int x0 = 0; s.Valid() && x0 + 16 <= kWidth; x0 += 16) {
        int n = 0;
        for (int y = kHeight / 2; y < kHeight - 60; y += 2)
            for (int x = x0; x < x0 + 16; x += 2)
                n += CloseColour(s.At(x, y), sample::kLowerFloorColour, 10) ? 1 : 0;
        if (n > most) {
            most = n;
            best = x0;
        }
    }
    return best;
}

// The lowest row with the soldiers' colour about a soldier's column (-1 for none): on the player's
// floor a soldier's feet lie a full eye's height under the view's middle row, on the floor above
// the ledge at it.
int SoldierLowestRow(WindowPicture const& s, int column)
{
    int lowest = -1;
    for (int y = 40; s.Valid() && column >= 0 && y < kHeight - 40; ++y)
        for (int x = std::max(column - 48, 0); x < std::min(column + 64, kWidth); x += 2)
            if (CloseColour(s.At(x, y), sample::kSoldierColour, 10))
                lowest = y;
    return lowest;
}

class LedgeProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mWindow.Available())
            GTEST_SKIP() << mWindow.WhyNot();
    }

    // A stick pushed by (dx, dy) and held for `hold`, or until a picture read meanwhile shows what
    // `until` asks; every picture is looked at.
    void Drag(std::array<int, 2> const& stick, int dx, int dy, std::chrono::milliseconds hold,
              std::function<void(WindowPicture const&)> const& look,
              std::function<bool(WindowPicture const&)> const& until = nullptr)
    {
        int const x = HudPx(stick[0]), y = HudPx(stick[1]);
        ASSERT_TRUE(mWindow.Press(x, y));
        mWindow.Run(100ms);
        ASSERT_TRUE(mWindow.MoveTo(x + dx, y + dy));
        for (auto const end = Clock::now() + hold; Clock::now() < end;) {
            WindowPicture const s = mWindow.Read();
            look(s);
            if (until && until(s))
                break;
            mWindow.Run(10ms);
        }
        ASSERT_TRUE(mWindow.Release());
        mWindow.Run(150ms);
        look(mWindow.Read());
    }

    // Turned until the column `target` finds stands under the crosshair; a turn that moved nothing
    // is held twice as long the next time. While it finds none the view turns right, the stick
    // held until a picture shows the column: on a loaded machine a picture's reading takes
    // longer than a short push, and pushes with readings between them came round too slowly
    // for what they look for.
    bool TurnTo(std::function<int(WindowPicture const&)> const& target, std::chrono::seconds limit,
                std::function<void(WindowPicture const&)> const& look = [](WindowPicture const&) {})
    {
        std::chrono::milliseconds hold = 60ms;
        for (auto const deadline = Clock::now() + limit; Clock::now() < deadline;) {
            WindowPicture const s = mWindow.Read();
            if (!s.Valid())
                continue;
            look(s);
            int const at = target(s);
            int const off = at < 0 ? kWidth : at + 8 - kWidth / 2;
            std::printf("turn: at %d, off %d, hold %d ms, %.1f s left\n", at, off, static_cast<int>(hold.count()),
                        std::chrono::duration<double>(deadline - Clock::now()).count());
            if (std::abs(off) <= 24)
                return true;
            int const reach = HudPx(sample::kHudStickReach);
            if (at < 0) {
                Drag(sample::kHudCameraStick, reach / 2, 0, 4000ms, look, [&target](WindowPicture const& p) { return target(p) >= 0; });
                continue;
            }
            int const dx = std::abs(off) > 150 ? reach : std::abs(off) > 50 ? reach / 2 : reach / 4;
            Drag(sample::kHudCameraStick, off < 0 ? -dx : dx, 0, hold, look);
            if (target(mWindow.Read()) == at)
                hold = std::min(hold * 2, std::chrono::milliseconds(480));
        }
        return false;
    }

    ProgramWindow mWindow;
};

TEST_F(LedgeProgram, ThePostSentryComesDownTheLedgeAfterThePlayer)
{
    ASSERT_NO_FATAL_FAILURE(programuse::StartTheMission(mWindow));
    ASSERT_TRUE(mWindow.WaitFor(40s, programuse::FireButtonShown)) << "the HUD did not show\n" << mWindow.ConsoleTail();

    int above = -1, below = -1, sightings = 0, lastLowest = -100;
    // Only pictures of the play itself count: the HUD's fire button shows (not a death's view).
    auto const look = [&](WindowPicture const& s) {
        if (!programuse::FireButtonShown(s))
            return;
        int const column = programsoldier::SoldierColumn(s);
        int const lowest = SoldierLowestRow(s, column);
        if (lowest < 0)
            return;
        // What it saw, while it changes: a failure's output tells where the sentry stood.
        if (sightings < 40 && std::abs(lowest - lastLowest) > 10) {
            ++sightings;
            lastLowest = lowest;
            std::printf("seen: column %d, lowest row %d\n", column, lowest);
        }
        if (above < 0 && lowest > kHeight / 2 - 40 && lowest < kHeight / 2 + 30) {
            above = lowest;
            std::printf("above: %d\n", lowest);
            mWindow.Keep(s, "sentry-above");
        }
        if (above >= 0 && below < 0 && lowest > kHeight / 2 + 100) {
            below = lowest;
            mWindow.Keep(s, "sentry-below");
        }
    };
    // The turn back after the drop may take a loaded machine longer than the sentry stands above
    // the ledge: seen on his floor first, it was missed, and the level is started again for
    // another drop.
    bool missed = false;
    for (int attempt = 0; attempt < 3 && (attempt == 0 || missed); ++attempt) {
        if (attempt > 0) {
            std::printf("the sentry was first seen on his floor: the level again\n");
            ASSERT_NO_FATAL_FAILURE(programuse::RestartFromThePauseMenu(mWindow));
            ASSERT_TRUE(mWindow.WaitFor(60s, programuse::FireButtonShown)) << "the HUD did not show after the restart\n"
                                                                           << mWindow.ConsoleTail();
            above = below = -1;
            sightings = 0;
            lastLowest = -100;
        }
        // The lower corner ahead, then the walk off the ledge: on past the first sight of the
        // lower floor, so that he drops.
        ASSERT_TRUE(TurnTo(LowerFloorColumn, 90s)) << "the view never came round to the lower floor";
        mWindow.Show("ledge-ahead");
        int const x = HudPx(sample::kHudMoveStick[0]), y = HudPx(sample::kHudMoveStick[1]);
        ASSERT_TRUE(mWindow.Press(x, y));
        mWindow.Run(100ms);
        auto const walkStart = Clock::now();
        ASSERT_TRUE(mWindow.MoveTo(x, y - HudPx(sample::kHudStickReach + 20)));
        mWindow.Run(2500ms);
        ASSERT_TRUE(mWindow.Release());
        std::printf("walk: %.1f s\n", std::chrono::duration<double>(Clock::now() - walkStart).count());
        mWindow.Run(300ms);
        mWindow.Show("ledge-below");

        // Back towards the sentry: above him on the upper floor, then, coming after him, below.
        missed = false;
        ASSERT_TRUE(TurnTo(programsoldier::SoldierColumn, 40s, look) || above >= 0) << "the view never came round to the sentry";
        for (auto const deadline = Clock::now() + 40s; Clock::now() < deadline && below < 0;) {
            WindowPicture const s = mWindow.Read();
            look(s);
            int const column = programsoldier::SoldierColumn(s);
            // On his floor before it was seen above: its stand above the ledge was missed.
            if (above < 0 && programuse::FireButtonShown(s) && SoldierLowestRow(s, column) > kHeight / 2 + 100) {
                missed = true;
                break;
            }
            if (column < 0 || std::abs(column + 8 - kWidth / 2) > kWidth / 4)
                TurnTo(programsoldier::SoldierColumn, 10s, look);
            mWindow.Run(20ms);
        }
    }
    std::printf("sentry's lowest row above %d, below %d (middle %d)\n", above, below, kHeight / 2);
    mWindow.Show("sentry-last");
    EXPECT_GE(above, 0) << "the sentry was never seen above the ledge\n" << mWindow.ConsoleTail();
    EXPECT_GE(below, 0) << "the sentry was never seen below the ledge\n" << mWindow.ConsoleTail();
}

} // namespace
} // namespace vntest::ledge
