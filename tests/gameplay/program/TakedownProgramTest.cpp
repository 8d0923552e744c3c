// The takedown from behind as the player meets it in the program's window. Walked through the
// second doorway (its checkpoint saved), paused, the program is stopped and opened again and he
// continues the mission from that checkpoint written again to stand him by room a's near wall, behind the post sentry's back and off to its side, facing the way it
// faces. Stepped aside along the wall with the movement stick, the sentry comes into the view
// from its edge; once it is within reach the melee button shows, and turned to face it, one tap
// takes the sentry down: no soldier stands before him then or seconds later, the HUD is back
// with the player unhurt, and turned round he sees the body lying. A plain strike would leave
// it standing (it takes two).
#include "gameplay/program/ProgramRooms.h"
#include "gameplay/program/ProgramSoldier.h"
#include "gameplay/program/ProgramUse.h"
#include "support/ProgramWindow.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleTakedown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vntest::takedown {
namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using programrooms::Crate;
using programuse::FailureShown;
using programuse::FireButtonShown;
using programuse::Hud;

constexpr int kWidth = WindowPicture::kWidth;
constexpr int kHeight = WindowPicture::kHeight;

// Where the continued mission stands him: against the near wall (z 0), his back to it like the sentry's,
// facing +z (heading 0), kAside to the sentry's +x side: out of its sight (behind it) and of
// his reach, the sentry off the view's right.
constexpr std::int32_t kAside = 220;
constexpr std::int32_t kStandX = sample::kPostSentryPosition[0] + kAside;
constexpr std::int32_t kStandZ = static_cast<std::int32_t>(sample::kWallThickness) + 40;
static_assert(kAside * kAside + (sample::kPostSentryPosition[1] - kStandZ) * (sample::kPostSentryPosition[1] - kStandZ) >
                  sample::kPlayerMeleeReach * sample::kPlayerMeleeReach,
              "he stands out of reach of the sentry");
static_assert(sample::kPostSentryPosition[1] - kStandZ < sample::kPlayerMeleeReach, "along the wall he comes within reach");

bool MeleeButtonShown(WindowPicture const& s)
{
    return programuse::SquareShown(s, sample::kHudMeleeButton, sample::kHudMeleeHalfSize, sample::kHudMeleeColour);
}

// The soldiers' colour above the view's middle row (a body standing near; a body on the floor
// before him lies below it), every other pixel, clear of the HUD's top row.
int StandingSoldierPixels(WindowPicture const& s)
{
    int n = 0;
    for (int y = 60; s.Valid() && y < kHeight / 2 - 20; y += 2)
        for (int x = 0; x < kWidth; x += 2)
            n += CloseColour(s.At(x, y), sample::kSoldierColour, 12) ? 1 : 0;
    return n;
}

// The same below the middle row, across the view's middle half (the HUD's sticks and buttons
// lie outside it).
int LyingSoldierPixels(WindowPicture const& s)
{
    int n = 0;
    for (int y = kHeight / 2 + 10; s.Valid() && y < kHeight - 40; y += 2)
        for (int x = kWidth / 4; x < kWidth * 3 / 4; x += 2)
            n += CloseColour(s.At(x, y), sample::kSoldierColour, 12) ? 1 : 0;
    return n;
}

class TakedownProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mWindow.Available())
            GTEST_SKIP() << mWindow.WhyNot();
    }

    // Stepped aside to the right, toward the sentry: held until the sentry shows at the view's
    // edge, then in short steps (each held for its time within one run of xdotool, as a step held
    // until a picture showed the button went on as long as a loaded machine took to read it;
    // longer after one no frame saw) until the melee button shows on two pictures. The last
    // picture is kept in `last`.
    bool StepAsideUntilInReach(WindowPicture& last, bool& sentrySeen)
    {
        int const x = Hud(sample::kHudMoveStick[0]), y = Hud(sample::kHudMoveStick[1]);
        int const reach = Hud(sample::kHudStickReach);
        sentrySeen = programuse::WalkUntil(mWindow, reach / 2, 0, 30s, [](WindowPicture const& s) {
            return programsoldier::SoldierColumn(s) >= 0 || MeleeButtonShown(s);
        });
        std::chrono::milliseconds hold = 150ms;
        for (auto const deadline = Clock::now() + 90s; Clock::now() < deadline;) {
            mWindow.Run(300ms);
            WindowPicture const before = mWindow.Read();
            last = before;
            sentrySeen = sentrySeen || programsoldier::SoldierColumn(before) >= 0;
            if (MeleeButtonShown(before)) {
                mWindow.Run(300ms);
                last = mWindow.Read();
                if (MeleeButtonShown(last))
                    return true;
                continue;
            }
            if (!mWindow.Nudge(x, y, reach / 4, 0, hold, 100ms))
                return false;
            mWindow.Run(150ms);
            WindowPicture const after = mWindow.Read();
            hold = after.Valid() && before.Valid() && !programrooms::ViewMoved(before, after)
                       ? std::min(hold * 2, std::chrono::milliseconds(800))
                       : 150ms;
        }
        return false;
    }

    // Turned (the camera stick nudged that way, a nudge that moved nothing held twice as long
    // the next time) until the sentry stands in the view's middle; whether it came.
    bool TurnToTheSentry()
    {
        int const cx = Hud(sample::kHudCameraStick[0]), cy = Hud(sample::kHudCameraStick[1]);
        int const reach = Hud(sample::kHudStickReach);
        std::chrono::milliseconds hold = 60ms;
        for (auto const deadline = Clock::now() + 60s; Clock::now() < deadline;) {
            mWindow.Run(200ms);
            int const at = programsoldier::SoldierColumn(mWindow.Read());
            if (at < 0)
                return false;
            int const off = at + 8 - kWidth / 2;
            if (std::abs(off) <= 40)
                return true;
            int const dx = std::abs(off) > 150 ? reach / 2 : reach / 4;
            if (!mWindow.Nudge(cx, cy, off < 0 ? -dx : dx, 0, hold, 100ms))
                return false;
            mWindow.Run(150ms);
            if (programsoldier::SoldierColumn(mWindow.Read()) == at)
                hold = std::min(hold * 2, std::chrono::milliseconds(480));
            else
                hold = 60ms;
        }
        return false;
    }

    // The takedown leaves him turned toward where the rig's bone was, which may face away from
    // his victim: turned round (the camera stick nudged right) until a soldier's colour stands
    // in the view's middle half again; whether it did.
    bool TurnRoundToTheBody()
    {
        int const cx = Hud(sample::kHudCameraStick[0]), cy = Hud(sample::kHudCameraStick[1]);
        int const reach = Hud(sample::kHudStickReach);
        std::chrono::milliseconds hold = 150ms;
        for (auto const deadline = Clock::now() + 60s; Clock::now() < deadline;) {
            mWindow.Run(200ms);
            WindowPicture const before = mWindow.Read();
            int const at = programsoldier::SoldierColumn(before);
            if (at >= kWidth / 4 && at + 16 <= kWidth * 3 / 4)
                return true;
            if (!mWindow.Nudge(cx, cy, reach / 2, 0, hold, 100ms))
                return false;
            mWindow.Run(150ms);
            hold = programrooms::ViewMoved(before, mWindow.Read()) ? 150ms : std::min(hold * 2, std::chrono::milliseconds(600));
        }
        return false;
    }

    void TapMelee()
    {
        ASSERT_TRUE(mWindow.Press(Hud(sample::kHudMeleeButton[0]), Hud(sample::kHudMeleeButton[1])));
        mWindow.Run(150ms);
        ASSERT_TRUE(mWindow.Release());
    }

    ProgramWindow mWindow;
};

// Behind the post sentry's back, stepped along the wall until the melee button shows and turned to
// face it, one tap takes it down for good: a second and a half later (the takedown's close-in and
// the rig's clip over) no soldier stands in the view's upper half, nor four seconds after, the
// HUD is back with his health untouched (the sentry never fought him), and turned round to it he
// sees its body on the floor, below the eye's height, none of it standing.
TEST_F(TakedownProgram, BehindThePostSentryOneTapOfTheMeleeButtonTakesItDownForGood)
{
    ASSERT_NO_FATAL_FAILURE(programuse::StartTheMission(mWindow));
    ASSERT_TRUE(mWindow.WaitFor(40s, FireButtonShown)) << "the HUD did not show after the intro\n" << mWindow.ConsoleTail();
    ASSERT_NO_FATAL_FAILURE(programrooms::WalkToTheSecondDoorway(mWindow));
    // Paused, nothing saves over the checkpoint written again.
    ASSERT_NO_FATAL_FAILURE(programuse::PauseTheMission(mWindow));
    ASSERT_TRUE(programrooms::StandHimAtTheCheckPoint(mWindow.HomeFolder(), kStandX, kStandZ, 0)) << "no checkpoint to write again";
    ASSERT_NO_FATAL_FAILURE(programuse::ReopenAndContinue(mWindow));
    ASSERT_TRUE(mWindow.WaitFor(90s, FireButtonShown)) << "no play after Continue\n" << mWindow.ConsoleTail();
    mWindow.Run(500ms);
    WindowPicture const stood = mWindow.Read();
    mWindow.Keep(stood, "takedown-stood");
    EXPECT_FALSE(MeleeButtonShown(stood)) << "the melee button shows out of reach";
    // Room a's red walls about him: Continue stood him where the checkpoint was written to.
    EXPECT_EQ(programrooms::WallRoom(stood.At(kWidth - 20, kHeight / 2 - 40)), 0) << "not in room a";

    WindowPicture inReach;
    bool sentrySeen = false;
    bool const reached = StepAsideUntilInReach(inReach, sentrySeen);
    mWindow.Keep(inReach, "takedown-in-reach");
    ASSERT_TRUE(reached) << "no melee button behind the sentry (the sentry " << (sentrySeen ? "seen" : "never seen") << ")\n"
                         << mWindow.ConsoleTail();
    // Faced squarely, as a player turns to what he strikes.
    bool const faced = TurnToTheSentry();
    WindowPicture const before = mWindow.Read();
    mWindow.Keep(before, "takedown-faced");
    int const column = programsoldier::SoldierColumn(before);
    int const standing = StandingSoldierPixels(before);
    std::printf("faced %d: the sentry's column %d, %d standing pixels, health band %.2f\n", faced ? 1 : 0, column, standing,
                programrooms::HealthBandAlpha(before));
    ASSERT_TRUE(faced) << "the sentry did not come to the view's middle";
    ASSERT_TRUE(MeleeButtonShown(before)) << "no melee button facing the sentry";
    EXPECT_GT(standing, 200) << "the sentry does not stand near him";

    ASSERT_NO_FATAL_FAILURE(TapMelee());
    mWindow.Run(std::chrono::milliseconds(sample::kTakedownWarpMs + sample::kTakedownRigMs + 600));
    WindowPicture const down = mWindow.Read();
    mWindow.Keep(down, "takedown-down");
    mWindow.Run(4000ms);
    WindowPicture const later = mWindow.Read();
    mWindow.Keep(later, "takedown-later");
    int const fallen = StandingSoldierPixels(down), stays = StandingSoldierPixels(later);
    double const bandLater = programrooms::HealthBandAlpha(later);
    std::printf("standing soldier pixels: %d before the tap, %d taken down, %d later; health band %.2f later\n", standing, fallen,
                stays, bandLater);
    EXPECT_LT(fallen, standing / 10) << "the sentry stands in the view";
    EXPECT_LT(stays, standing / 10) << "the sentry stands in the view";
    EXPECT_TRUE(FireButtonShown(later)) << "the HUD is not back after the takedown";
    EXPECT_FALSE(FailureShown(later));
    EXPECT_LT(bandLater, 0.1) << "the sentry fought him";
    // Turned round to it: what the view shows of it lies on the floor, below the eye's height.
    bool const found = TurnRoundToTheBody();
    WindowPicture const body = mWindow.Read();
    mWindow.Keep(body, "takedown-body");
    int const high = StandingSoldierPixels(body), low = LyingSoldierPixels(body);
    std::printf("turned round: found %d, soldier pixels %d above the middle, %d below\n", found ? 1 : 0, high, low);
    ASSERT_TRUE(found) << "no sentry to be seen after the takedown";
    EXPECT_LT(high, standing / 10) << "the sentry still stands";
    EXPECT_GT(low, 0) << "no body on the floor";
    EXPECT_EQ(mWindow.Stop(), 0);
}

} // namespace
} // namespace vntest::takedown
