// The weapon rack as a player meets it in the program's window: walked from the start through the
// first doorway and across the second room straight at the rack by the wall on his left, he sees
// its two buttons come up about the screen's middle, the carbine's yellow and the launcher's orange; the ammunition panel still
// shows his rifle's rounds. A tap on the first puts the carbine in his hands, loaded from the
// rack's rounds ("20 / 30"), and the button turns the rifle's blue; a second tap gives him his
// rifle back with its rounds.
// The guard by the rack may shoot him down on the way or at it: he retries, or, a walk that never
// came to it, restarts the mission.
#include "gameplay/program/ProgramFrames.h"
#include "gameplay/program/ProgramHudText.h"
#include "gameplay/program/ProgramUse.h"
#include "gameplay/program/ProgramWalk.h"
#include "support/ProgramWindow.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace vntest::weaponrack {
namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;
using programuse::Hud;

// The rack's two buttons: about the window's middle, 80 pixels apart, 220 pixels from its top.
constexpr int kButtonSpacing = 80;
constexpr int kButtonX = WindowPicture::kWidth / 2 - kButtonSpacing / 2, kButtonY = 220;
constexpr int kRocketsButtonX = kButtonX + kButtonSpacing;

// Whether a button shows weapon icon `icon` by its face's colour, at two points clear of its
// label.
bool ButtonShows(WindowPicture const& s, int icon, int x = kButtonX)
{
    auto const colour = sample::kHudWeaponRackIconColours[static_cast<std::size_t>(icon)];
    int const off = Hud(sample::kHudWeaponRackHalfSize - 8);
    return s.Valid() && CloseColour(s.At(x - off, kButtonY + off), colour, 14) && CloseColour(s.At(x + off, kButtonY - off), colour, 14);
}

// The ammunition panel's "magazine / reserve", without its spaces.
std::string Rounds(WindowPicture const& s)
{
    if (!s.Valid())
        return {};
    int const x = sample::kHudAmmoPanel[0], y = sample::kHudAmmoPanel[1] - sample::kHudAmmoHalfHeight;
    std::string text = programhudtext::ReadText(s, Hud(x - sample::kHudAmmoHalfWidth) + 2, Hud(y),
                                                Hud(x + sample::kHudAmmoHalfWidth) - 2, Hud(y + 28), U"0123456789/");
    std::erase(text, ' ');
    return text;
}

class WeaponRackProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mWindow.Available())
            GTEST_SKIP() << mWindow.WhyNot();
    }

    bool Died() { return programuse::Died(mWindow); }

    // From the mission's start straight at the rack, along the line through the first doorway
    // and on across the second room, until its button shows the carbine.
    bool ComeToTheRack()
    {
        std::array<double, 2> const start = {sample::kPlayerStart[0], sample::kPlayerStart[2]};
        std::array<double, 2> const rack = {sample::kWeaponRackPosition[0], sample::kWeaponRackPosition[1]};
        if (programwalk::WalkTheLine(mWindow, mGameTime, start, rack,
                                     [](WindowPicture const& s) { return ButtonShows(s, sample::kCarbineIconFrame); }))
            return true;
        mWindow.Show("weapon-rack-missed");
        return false;
    }

    // A finger on the button held a few frames, as a tap is, until a picture shows `done`: a
    // tap a loaded machine did not take is tapped again, up to three times.
    bool TapTheButtonUntil(std::function<bool(WindowPicture const&)> const& done)
    {
        for (int tap = 0; tap < 3; ++tap) {
            if (tap > 0)
                std::printf("the tap on the rack's button did not take: again\n");
            if (!mWindow.Press(kButtonX, kButtonY))
                return false;
            mWindow.Run(300ms);
            if (!mWindow.Release())
                return false;
            if (mWindow.WaitFor(5s, done))
                return true;
            if (!programuse::FireButtonShown(mWindow.Read()))
                return false;
        }
        return false;
    }

    struct Visit {
        bool reached = false, rockets = false, swapped = false, back = false;
        std::string rifle, rounds;
    };

    // Up to the rack, a tap for the carbine and a second one for the rifle: what each showed.
    Visit TheTwoTaps()
    {
        Visit v;
        if (!(v.reached = ComeToTheRack()))
            return v;
        mWindow.Run(500ms);
        // Still his rifle's rounds: nothing is exchanged before a tap.
        mWindow.WaitFor(5s, [&](WindowPicture const& s) {
            v.rifle = Rounds(s);
            return ButtonShows(s, sample::kCarbineIconFrame) && v.rifle.find('/') != std::string::npos;
        });
        v.rockets = ButtonShows(mWindow.Read(), sample::kLauncherIconFrame, kRocketsButtonX);
        mWindow.Show("weapon-rack-button");
        std::printf("rounds before the tap: %s\n", v.rifle.c_str());
        std::string const carbine = std::to_string(sample::kCarbineMagazine) + "/" +
                                    std::to_string(sample::kWeaponRackRounds - sample::kCarbineMagazine);
        v.swapped = TapTheButtonUntil([&](WindowPicture const& s) {
            v.rounds = Rounds(s);
            return v.rounds == carbine && ButtonShows(s, sample::kRifleIconFrame);
        });
        mWindow.Show("weapon-rack-carbine");
        if (!v.swapped)
            return v;
        v.back = TapTheButtonUntil([&](WindowPicture const& s) {
            v.rounds = Rounds(s);
            return v.rounds == v.rifle && ButtonShows(s, sample::kCarbineIconFrame);
        });
        mWindow.Show("weapon-rack-rifle-again");
        return v;
    }

    // From the start to the rack, and its two taps, with the program drawing at most `frameCap`
    // frames a second (0: the harness' rate).
    void ExchangeAndBack(int frameCap)
    {
        std::map<std::string, std::string> environment = {{"VN_GAME_TIME_LOG", mGameTime.Path()}};
        if (frameCap > 0)
            environment["VN_FRAME_CAP"] = std::to_string(frameCap);
        ASSERT_NO_FATAL_FAILURE(programuse::StartTheMission(mWindow, environment));
        ASSERT_TRUE(mWindow.WaitFor(60s, programuse::FireButtonShown)) << "the HUD did not show\n" << mWindow.ConsoleTail();
        WindowPicture const start = mWindow.Read();
        EXPECT_FALSE(ButtonShows(start, sample::kCarbineIconFrame)) << "a rack button before the rack";
        Visit v;
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (attempt > 0) {
                if (Died()) {
                    std::printf("killed on the way to the weapon rack or at it: Retry\n");
                    ASSERT_NO_FATAL_FAILURE(programuse::TapRetry(mWindow));
                } else {
                    std::printf("the walk missed the weapon rack: Restart\n");
                    ASSERT_NO_FATAL_FAILURE(programuse::RestartFromThePauseMenu(mWindow));
                }
                if (!mWindow.WaitFor(60s, programuse::FireButtonShown))
                    continue;
            }
            v = TheTwoTaps();
            if (v.back)
                break;
        }
        ASSERT_TRUE(v.reached) << "the walk across the second room never showed the rack's button\n" << mWindow.ConsoleTail();
        ASSERT_NE(v.rifle.find('/'), std::string::npos) << "the ammunition panel reads \"" << v.rifle << "\"";
        std::string const carbine = std::to_string(sample::kCarbineMagazine) + "/" +
                                    std::to_string(sample::kWeaponRackRounds - sample::kCarbineMagazine);
        EXPECT_NE(v.rifle, carbine) << "the carbine's rounds before the tap";
        EXPECT_TRUE(v.rockets) << "the rack's second button does not show the launcher";
        ASSERT_TRUE(v.swapped) << "after the tap the panel reads \"" << v.rounds << "\" and the button "
                               << (ButtonShows(mWindow.Read(), sample::kRifleIconFrame) ? "shows" : "does not show") << " the rifle";
        EXPECT_TRUE(v.back) << "after the second tap the panel reads \"" << v.rounds << "\", not \"" << v.rifle << "\"";
        EXPECT_EQ(mWindow.Stop(), 0);
    }

    ProgramWindow mWindow;
    programframes::GameTime mGameTime{mWindow.Root() + "/frames.log"};
};

TEST_F(WeaponRackProgram, ItsButtonExchangesHisRifleForTheCarbineAndBack)
{
    ExchangeAndBack(0);
}

// A slow machine's few frames a second, each stepping the world at most 100 ms: the walk still
// comes to the rack, and the taps still take.
TEST_F(WeaponRackProgram, ReachedAndUsedAtFiveFramesASecond)
{
    ExchangeAndBack(5);
}

} // namespace
} // namespace vntest::weaponrack
