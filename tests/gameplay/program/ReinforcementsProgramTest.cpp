// Room c's reinforcements as the player meets them in the program's window. Room c's soldiers
// shoot him dead past the second doorway, whose checkpoint is saved, on his way to the warden's
// crate (or the warden's alarm fails the mission); that saved game written again stands him a
// step short of the zone in the room's near corner, facing the end wall, where Retry puts him. Standing there, no soldier shows ahead;
// stepping on into the zone, the first reinforcement shows at once at the point by the end
// wall, ahead of him.
#include "gameplay/program/ProgramRooms.h"
#include "gameplay/program/ProgramUse.h"
#include "Level/CheckPointRecord.h"
#include "support/ProgramWindow.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleReinforcements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vntest::reinforcements {
namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using programuse::FailureShown;
using programuse::FireButtonShown;
using programuse::Hud;

constexpr int kWidth = WindowPicture::kWidth;
constexpr int kHeight = WindowPicture::kHeight;

// Where the retry stands him: this far short of the zone on the line from it into the room.
constexpr int kShortBy = 50;
constexpr int kShortX = sample::kReinforcementZonePosition[0] - sample::kReinforcementZoneSize / 2 - kShortBy;
constexpr int kShortZ = sample::kReinforcementZonePosition[1];

// The saved checkpoint written again with the player standing short of the zone, facing +x
// (the heading's quarter turn back, radians x 100): the point ahead of him, a little aside.
bool StandHimShortOfTheZone(std::string const& home)
{
    return programrooms::StandHimAtTheCheckPoint(home, kShortX, kShortZ, -157);
}

// The soldiers' colour in the view, between the HUD's bars and its sticks (every other pixel),
// and the middle column of it (-1 for none).
struct SoldierSeen {
    int pixels = 0, column = -1;
};
SoldierSeen SoldierInView(WindowPicture const& s)
{
    SoldierSeen seen;
    long sum = 0;
    for (int y = kHeight / 6; s.Valid() && y < kHeight * 2 / 3; y += 2)
        for (int x = 0; x < kWidth; x += 2)
            if (CloseColour(s.At(x, y), sample::kSoldierColour, 10)) {
                ++seen.pixels;
                sum += x;
            }
    if (seen.pixels > 0)
        seen.column = static_cast<int>(sum / seen.pixels);
    return seen;
}

// In play: the HUD's controls, the level's intro gone.
bool Playing(WindowPicture const& s)
{
    return FireButtonShown(s) && !programuse::IntroPanelShown(s);
}

// A soldier at the point, seen from the zone's edge some 200 units away, covers far more.
constexpr int kSeenPixels = 300;
constexpr int kNonePixels = 30;

class ReinforcementsProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mWindow.Available())
            GTEST_SKIP() << mWindow.WhyNot();
    }

    // Dead, the failure shows; with the checkpoint written again, Retry stands him short of the
    // zone, play back.
    void RetryShortOfTheZone()
    {
        ASSERT_TRUE(mWindow.WaitFor(30s, FailureShown)) << "the failure did not show\n" << mWindow.ConsoleTail();
        ASSERT_TRUE(StandHimShortOfTheZone(mWindow.HomeFolder())) << "no checkpoint to write again";
        ASSERT_NO_FATAL_FAILURE(programuse::TapRetry(mWindow));
        ASSERT_TRUE(mWindow.WaitFor(90s, Playing)) << "no play after the retry\n" << mWindow.ConsoleTail();
    }

    ProgramWindow mWindow;
};

// What one attempt saw: the most soldier pixels while he stood short of the zone, the steps he
// took before the reinforcement showed (-1: it never did), and where it showed.
struct Attempt {
    bool inRoomC = false;  // room c's walls at the view's edges as play came back
    int mostWhileShort = 0;
    int steps = -1;
    SoldierSeen seen;
    bool died = false;
};

TEST_F(ReinforcementsProgram, SteppingIntoTheCornerZoneBringsTheFirstReinforcementAtTheEndWall)
{
    ASSERT_NO_FATAL_FAILURE(programuse::StartTheMission(mWindow));
    ASSERT_TRUE(mWindow.WaitFor(40s, FireButtonShown)) << "the HUD did not show after the intro\n" << mWindow.ConsoleTail();
    ASSERT_NO_FATAL_FAILURE(programrooms::WalkToTheSecondDoorway(mWindow));
    ASSERT_NO_FATAL_FAILURE(programrooms::WalkToTheCrateUntilDead(mWindow, FailureShown));
    int const x = Hud(sample::kHudMoveStick[0]), y = Hud(sample::kHudMoveStick[1]);
    int const reach = Hud(sample::kHudStickReach + 20);
    Attempt a;
    // A death on the way (room c's soldiers fire on him) retries.
    for (int attempt = 0; attempt < 3 && a.steps < 0; ++attempt) {
        ASSERT_NO_FATAL_FAILURE(RetryShortOfTheZone());
        mWindow.Show("reinforcements-short");
        a = Attempt{};
        a.inRoomC = programrooms::EdgesOfRoom(mWindow.Read(), 2);
        // Short of the zone for two seconds: nothing ahead.
        for (auto const end = Clock::now() + 2s; Clock::now() < end && !a.died;) {
            WindowPicture const s = mWindow.Read();
            a.died = FailureShown(s);
            a.mostWhileShort = std::max(a.mostWhileShort, SoldierInView(s).pixels);
            mWindow.Run(100ms);
        }
        // Then on in short steps, each judged by the picture after it, until the reinforcement
        // shows on two pictures in a row. A step the loaded machine did not take is held longer.
        std::chrono::milliseconds hold = 250ms;
        for (int step = 0; step < 16 && !a.died && a.steps < 0; ++step) {
            WindowPicture const before = mWindow.Read();
            ASSERT_TRUE(mWindow.Nudge(x, y, 0, -reach * 3 / 4, hold));
            mWindow.Run(150ms);
            WindowPicture const after = mWindow.Read();
            a.died = FailureShown(after);
            SoldierSeen const seen = SoldierInView(after);
            if (!a.died && seen.pixels > kSeenPixels) {
                mWindow.Run(100ms);
                SoldierSeen const again = SoldierInView(mWindow.Read());
                if (again.pixels > kSeenPixels) {
                    a.steps = step + 1;
                    a.seen = again;
                }
            }
            hold = after.Valid() && before.Valid() && after.rgb == before.rgb ? std::min(hold * 2, 1200ms) : 250ms;
        }
        std::printf("attempt %d: %s; at most %d soldier pixels short of the zone; %s after %d steps (%d pixels about column %d)%s\n",
                    attempt, a.inRoomC ? "in room c" : "not in room c", a.mostWhileShort, a.steps > 0 ? "seen" : "not seen", a.steps, a.seen.pixels, a.seen.column,
                    a.died ? ", he died" : "");
        if (a.steps < 0 && !a.died)
            break;  // alive and nothing came: no retry hides that
        if (a.steps < 0)
            ASSERT_TRUE(mWindow.WaitFor(30s, FailureShown));
    }
    mWindow.Show("reinforcements-seen");
    EXPECT_TRUE(a.inRoomC) << "the retry did not stand him in room c";
    ASSERT_GT(a.steps, 0) << "no reinforcement showed as he stepped into the zone\n" << mWindow.ConsoleTail();
    EXPECT_LT(a.mostWhileShort, kNonePixels) << "a soldier stood ahead before he stepped in";
    // Ahead of him and to his right, where the point stands: some 15 degrees off his line to the
    // room's side.
    EXPECT_GT(a.seen.column, kWidth / 2);
    EXPECT_LT(a.seen.column, kWidth * 7 / 8);
    EXPECT_EQ(mWindow.Stop(), 0);
}

} // namespace
} // namespace vntest::reinforcements
