// The flash grenade rack as a player meets it in the program's window: walked into the second
// room and on across it toward its far corner, he comes by the rack, which swaps his grenades for its two
// flash grenades: the grenade button shows with "2" under it. A tap on it throws one along his
// view; as it goes off before him the view turns toward white, and it is plain again once the
// flash is over, with "1" under the button.
#include "gameplay/program/ProgramHudText.h"
#include "gameplay/program/ProgramRooms.h"
#include "gameplay/program/ProgramUse.h"
#include "support/ProgramWindow.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace vntest::flashrack {
namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using programuse::Hud;

// Regions of the view clear of the HUD (left, top, right, bottom, window pixels).
constexpr int kViewParts[][4] = {{150, 60, 740, 140}, {280, 240, 375, 370}, {420, 340, 600, 450}, {880, 250, 1024, 470}};

// The mean brightness (0 to 255) of the view's parts clear of the HUD; -1 for no picture.
double ViewBrightness(WindowPicture const& s)
{
    if (!s.Valid())
        return -1.0;
    double sum = 0.0;
    long n = 0;
    for (auto const& part : kViewParts)
        for (int y = part[1]; y < part[3]; y += 2)
            for (int x = part[0]; x < part[2]; x += 2) {
                auto const p = s.At(x, y);
                sum += (p[0] + p[1] + p[2]) / 3.0;
                ++n;
            }
    return n ? sum / static_cast<double>(n) : -1.0;
}

bool GrenadeButtonShown(WindowPicture const& s)
{
    int const h = sample::kHudGrenadeHalfSize - 6;
    return s.Valid() && CloseColour(s.At(Hud(sample::kHudGrenadeButton[0] - h), Hud(sample::kHudGrenadeButton[1] - h)),
                                    sample::kHudGrenadeColour, 14) &&
           CloseColour(s.At(Hud(sample::kHudGrenadeButton[0] + h), Hud(sample::kHudGrenadeButton[1] + h)),
                       sample::kHudGrenadeColour, 14);
}

// The count under the grenade button, as text.
std::string GrenadeCount(WindowPicture const& s)
{
    if (!s.Valid())
        return {};
    return programhudtext::ReadText(s, Hud(sample::kHudGrenadeCount[0]) - 4, Hud(sample::kHudGrenadeCount[1]) - 4,
                                    Hud(sample::kHudGrenadeCount[0] + sample::kHudGrenadeCountWidth) + 4,
                                    Hud(sample::kHudGrenadeCount[1] + sample::kHudGrenadeCountHeight) + 4, U"0123456789");
}

struct Seen {
    double from, at;    // seconds since the tap when the reading began and ended
    double brightness;  // of the view's parts clear of the HUD
};

// How long before a reading began the frame it shows may have been drawn, seconds.
constexpr double kFrameLag = 0.1;

// The least brightness the flash leaves the view at a picture between `early` and `late` seconds
// after it went off: the view mixed toward white by 2t/5 - 1 (below zero it darkens), under the
// HUD's white cover, which holds while he is blind and then fades by 10 of 255 each 33.3 ms frame.
double CurveBrightness(WindowPicture const& plain, double early, double late)
{
    double const mix = 2.0 * early / 5.0 - 1.0;
    double const cover = std::clamp(1.0 - late / 0.85, 0.0, 1.0);
    double sum = 0.0;
    long n = 0;
    for (auto const& part : kViewParts)
        for (int y = part[1]; y < part[3]; y += 2)
            for (int x = part[0]; x < part[2]; x += 2) {
                auto const p = plain.At(x, y);
                double const c = (p[0] + p[1] + p[2]) / 3.0;
                double const v = std::clamp(c + mix * (255.0 - c), 0.0, 255.0);
                sum += v + cover * (255.0 - v);
                ++n;
            }
    return n ? sum / static_cast<double>(n) : -1.0;
}

struct CurveJudged {
    double start = -1.0;  // the first picture whiter than the plain view, seconds after the tap
    int judged = 0, below = 0, late = 0;  // late: judged where the mix is past 0.35
    std::string first;    // the first picture below the curve
};

// Each picture of the flash against the curve at its own time: it went off after the last plain
// picture and by the first whitened one, and it lasts 5 s.
CurveJudged JudgeAgainstTheCurve(WindowPicture const& plain, std::vector<Seen> const& seen, double plainBrightness)
{
    CurveJudged j;
    double before = 0.0;
    for (Seen const& s : seen) {
        if (s.brightness > plainBrightness + 0.1 * (255.0 - plainBrightness)) {
            j.start = s.at;
            break;
        }
        before = s.from;
    }
    std::printf("the flash went off %.2f to %.2f s after the tap\n", before, j.start);
    if (j.start < 0.0)
        return j;
    for (Seen const& s : seen) {
        // A picture read back may show a frame drawn a little before the reading began.
        double const early = std::max(0.0, s.from - j.start - kFrameLag), late = s.at - before;
        if (s.at < j.start)
            continue;
        if (late >= 4.9) {
            std::printf("  %.2f s after the tap (%.2f to %.2f s into the flash): brightness %.1f, maybe over\n", s.at, early,
                        late, s.brightness);
            continue;
        }
        double const want = CurveBrightness(plain, early, late);
        std::printf("  %.2f s after the tap (%.2f to %.2f s into the flash): brightness %.1f, the curve's at least %.1f\n",
                    s.at, early, late, s.brightness, want);
        ++j.judged;
        if (2.0 * early / 5.0 - 1.0 >= 0.35)
            ++j.late;
        // The frame keeps five bits of red and blue, dithered.
        if (s.brightness < want - 8.0 && j.below++ == 0)
            j.first = std::to_string(early) + " s into the flash: " + std::to_string(s.brightness) + " against " +
                      std::to_string(want);
    }
    return j;
}

class FlashRackProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mWindow.Available())
            GTEST_SKIP() << mWindow.WhyNot();
    }

    bool WalkUntil(int dx, int dy, std::chrono::seconds limit, std::function<bool(WindowPicture const&)> const& there)
    {
        return programuse::WalkUntil(mWindow, dx, dy, limit, there);
    }
    bool Died() { return programuse::Died(mWindow); }

    // Into the second room, then on across it toward its far right corner until the grenade
    // button shows: the flash rack swapped his grenades. Killed on the way, he retries.
    bool TakeTheFlashGrenades()
    {
        int const full = Hud(sample::kHudStickReach + 20);
        for (int life = 0; life < 5; ++life) {
            if (life > 0) {
                std::printf("killed on the way to the flash rack: Retry\n");
                programuse::TapRetry(mWindow);
            }
            if (!mWindow.WaitFor(60s, programuse::FireButtonShown))
                continue;
            WindowPicture last;
            if (!programrooms::WalkAheadInto(mWindow, 1, last)) {
                mWindow.Keep(last, "flash-rack-not-in-room-b");
                if (Died())
                    continue;
                return false;
            }
            // On at 30 degrees to the right of the room's length: by the rack ahead, clear of the
            // mounted gun by the far wall's near end and of the cache.
            if (WalkUntil(full / 2, -full * 87 / 100, 25s, GrenadeButtonShown))
                return true;
            mWindow.Show("flash-rack-missed");
            if (!Died())
                return false;
        }
        return false;
    }

    ProgramWindow mWindow;
};

TEST_F(FlashRackProgram, TheRacksFlashGrenadeThrownBeforeHimWhitensHisViewForAWhile)
{
    ASSERT_NO_FATAL_FAILURE(programuse::StartTheMission(mWindow));
    ASSERT_TRUE(mWindow.WaitFor(60s, programuse::FireButtonShown)) << "the HUD did not show\n" << mWindow.ConsoleTail();
    EXPECT_FALSE(GrenadeButtonShown(mWindow.Read())) << "a grenade button before the rack";
    ASSERT_TRUE(TakeTheFlashGrenades()) << "the walk across the second room never showed the grenade button\n" << mWindow.ConsoleTail();
    mWindow.Run(300ms);
    std::string count;
    mWindow.WaitFor(10s, [&](WindowPicture const& s) { return (count = GrenadeCount(s)) == "2"; });
    mWindow.Show("flash-rack-taken");
    EXPECT_EQ(count, "2") << "the count under the grenade button";

    // A few steps back from the wall ahead, and the view lowered a little: the grenade is thrown
    // at the floor before him, where it goes off in his sight.
    {
        int const x = Hud(sample::kHudMoveStick[0]), y = Hud(sample::kHudMoveStick[1]);
        ASSERT_TRUE(mWindow.Press(x, y));
        mWindow.Run(100ms);
        ASSERT_TRUE(mWindow.MoveTo(x, y + Hud(sample::kHudStickReach + 20)));
        mWindow.Run(1500ms);
        ASSERT_TRUE(mWindow.Release());
        mWindow.Run(300ms);
        ASSERT_TRUE(mWindow.Nudge(Hud(sample::kHudCameraStick[0]), Hud(sample::kHudCameraStick[1]), 0,
                                  Hud(sample::kHudStickReach) / 2, 150ms, 100ms));
        mWindow.Run(500ms);
    }
    mWindow.Show("flash-rack-aim");
    // The throw: the view before, then its brightest while the flash lasts, then plain again.
    WindowPicture const before = mWindow.Read();
    double const plain = ViewBrightness(before);
    ASSERT_GE(plain, 0.0);
    // A finger on the button held a few frames, as a tap is.
    auto const tapped = Clock::now();
    ASSERT_TRUE(mWindow.Press(Hud(sample::kHudGrenadeButton[0]), Hud(sample::kHudGrenadeButton[1])));
    mWindow.Run(300ms);
    ASSERT_TRUE(mWindow.Release());
    double brightest = plain;
    auto const whiteEnough = [plain](double b) { return b >= plain + 0.35 * (255.0 - plain); };
    // Each picture's time since the tap and its brightness, for the curve below.
    std::vector<Seen> seen;
    // Read on through the whole flash, 5 s from the first whitened picture.
    double whitened = -1.0;
    for (auto const end = Clock::now() + 15s; Clock::now() < end && (whitened < 0.0 || seen.back().at < whitened + 5.5);) {
        double const from = std::chrono::duration<double>(Clock::now() - tapped).count();
        WindowPicture const s = mWindow.Read();
        // The HUD's own flash whitens its controls too: any picture counts.
        double const b = ViewBrightness(s);
        seen.push_back({from, std::chrono::duration<double>(Clock::now() - tapped).count(), b});
        if (whitened < 0.0 && b > plain + 0.1 * (255.0 - plain))
            whitened = seen.back().at;
        if (b > brightest) {
            brightest = b;
            mWindow.Keep(s, "flash-whitened");
        }
        mWindow.Run(50ms);
    }
    CurveJudged const j = JudgeAgainstTheCurve(before, seen, plain);
    std::printf("view brightness %.1f before the throw, %.1f at its brightest\n", plain, brightest);
    EXPECT_TRUE(whiteEnough(brightest)) << "the view did not whiten (" << plain << " to " << brightest << ")";
    // Each picture as white as the flash's curve gives it at its own time, the late ones too.
    ASSERT_GE(j.start, 0.0) << "no picture whiter than the plain view";
    EXPECT_GT(j.judged, 10) << "too few pictures of the flash";
    EXPECT_GT(j.late, 3) << "too few pictures of the flash's whitest part";
    EXPECT_EQ(j.below, 0) << j.below << " of " << j.judged << " pictures darker than the flash's curve, the first at " << j.first;
    double after = -1.0;
    mWindow.WaitFor(20s, [&](WindowPicture const& s) {
        after = ViewBrightness(s);
        return programuse::FireButtonShown(s) && after >= 0.0 && after < plain + 0.1 * (255.0 - plain);
    });
    mWindow.Show("flash-over");
    EXPECT_LT(after, plain + 0.1 * (255.0 - plain)) << "the view stayed white";
    mWindow.WaitFor(10s, [&](WindowPicture const& s) { return (count = GrenadeCount(s)) == "1"; });
    EXPECT_EQ(count, "1") << "the count after the throw";
    EXPECT_EQ(mWindow.Stop(), 0);
}

} // namespace
} // namespace vntest::flashrack
