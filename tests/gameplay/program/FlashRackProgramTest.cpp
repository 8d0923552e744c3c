// The flash grenade rack as a player meets it in the program's window: walked from the start
// through the first doorway and across the second room, he comes by the rack, which swaps his grenades for its two
// flash grenades: the grenade button shows with "2" under it. A tap on it throws one along his
// view; as it goes off before him the view turns toward white, and it is plain again once the
// flash is over, with "1" under the button. The guard may shoot him down meanwhile, blinded as he
// is: he retries.
#include "gameplay/program/ProgramFrames.h"
#include "gameplay/program/ProgramHudText.h"
#include "gameplay/program/ProgramRooms.h"
#include "gameplay/program/ProgramUse.h"
#include "gameplay/program/ProgramWalk.h"
#include "support/ProgramWindow.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace vntest::flashrack {
namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using programuse::Hud;

// Where the walk from the start goes, within the rack's reach: 90 units short of it toward the
// room's middle, so that the line there runs through the first doorway clear of its far side
// (z 655 where the rooms meet), of the mounted gun's zone and of the cache's.
constexpr std::array<double, 2> kByTheFlashRack = {sample::kFlashRackPosition[0], sample::kFlashRackPosition[1] - 90};
static_assert(sample::kFlashRackReach > 90);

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

// The wall ahead in a column of the view clear of the HUD: the rows where it meets the ceiling
// and the floor (the longest run of the second room's wall colour between the health bar and
// the HUD's lower controls, each edge only where the ceiling's or the floor's colour meets it);
// -1 for an edge not seen. How tall it stands tells how far off it is, whatever his view's
// pitch; where its foot stands, the pitch.
struct WallAhead {
    int top = -1, foot = -1;
    int Span() const { return top >= 0 && foot >= 0 ? foot - top : -1; }
};
// Columns of the wall ahead clear of the reticle, on the same face of it.
constexpr int kWallColumns[] = {485, 450, 420}, kWallRows[2] = {50, 440};

// The floor where the grenade is thrown: along a row below the crosshair, from it to the right.
// A side wall standing there takes the grenade, which bounces away out of his sight and goes
// off unseen.
constexpr int kThrowRow = 330, kThrowColumns[2] = {512, 544};
bool FloorWhereItIsThrown(WindowPicture const& s)
{
    for (int x = kThrowColumns[0]; x <= kThrowColumns[1]; x += 8)
        if (!CloseColour(s.At(x, kThrowRow), sample::kFloorColour, 12))
            return false;
    return true;
}

WallAhead WallAheadOf(WindowPicture const& s, int column)
{
    WallAhead w;
    if (!s.Valid())
        return w;
    auto const wall = sample::WallColour(1);
    int longest = 0, from = -1;
    for (int y = kWallRows[0]; y <= kWallRows[1]; ++y) {
        bool const on = y < kWallRows[1] && CloseColour(s.At(column, y), wall, 12);
        if (on && from < 0)
            from = y;
        if (!on && from >= 0) {
            if (y - from > longest) {
                longest = y - from;
                w = {from, y};
            }
            from = -1;
        }
    }
    // The rows between may blend the two colours.
    auto const meets = [&s, column](int from, int step, std::array<std::uint8_t, 3> colour) {
        for (int k = 0; k < 3; ++k)
            if (int const y = from + k * step; y >= 0 && y < WindowPicture::kHeight && CloseColour(s.At(column, y), colour, 12))
                return true;
        return false;
    };
    if (w.top >= 0 && !meets(w.top - 1, -1, sample::kCeilingColour))
        w.top = -1;
    if (w.foot >= 0 && !meets(w.foot, 1, sample::kFloorColour))
        w.foot = -1;
    return w;
}

// Back from the wall until it stands at most this tall in the view, pixels: far enough that the
// grenade thrown at the floor goes off well before him.
constexpr int kThrowWallSpan = 190;
// The view lowered until the wall's foot stands this much higher, pixels.
constexpr int kLowered[2] = {80, 130};

struct Seen {
    double from, at;          // seconds since the tap when the reading began and ended
    double gameFrom, gameAt;  // the game's time of the last frame drawn then, seconds since the tap
    double brightness;        // of the view's parts clear of the HUD
};

// How much game time before the last frame drawn as a reading began the frame it shows may have
// been drawn, seconds: the one before it, a frame's longest step earlier.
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

// Each picture of the flash against the curve at the game's time its frame was drawn: it went off
// after the last plain picture and by the first whitened one, and it lasts 5 s.
CurveJudged JudgeAgainstTheCurve(WindowPicture const& plain, std::vector<Seen> const& seen, double plainBrightness)
{
    CurveJudged j;
    double before = 0.0, gameBefore = 0.0, gameStart = -1.0;
    for (Seen const& s : seen) {
        if (s.brightness > plainBrightness + 0.1 * (255.0 - plainBrightness)) {
            j.start = s.at;
            gameStart = s.gameAt;
            break;
        }
        before = s.from;
        gameBefore = s.gameFrom;
    }
    std::printf("the flash went off %.2f to %.2f s after the tap (%.2f to %.2f s of game time)\n", before, j.start, gameBefore,
                gameStart);
    if (j.start < 0.0)
        return j;
    for (Seen const& s : seen) {
        // A picture read back may show a frame drawn a little before the reading began.
        double const early = std::max(0.0, s.gameFrom - gameStart - kFrameLag), late = s.gameAt - gameBefore;
        if (s.at < j.start)
            continue;
        if (late >= 4.9) {
            std::printf("  %.2f s after the tap, %.2f of game time (%.2f to %.2f s into the flash): brightness %.1f, maybe over\n",
                        s.at, s.gameAt, early, late, s.brightness);
            continue;
        }
        double const want = CurveBrightness(plain, early, late);
        std::printf("  %.2f s after the tap, %.2f of game time (%.2f to %.2f s into the flash): brightness %.1f, the curve's "
                    "at least %.1f\n",
                    s.at, s.gameAt, early, late, s.brightness, want);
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

    // Killed: Retry, and he stands at the start again. False when out of lives, or it never came.
    bool Retry(char const* where)
    {
        if (mLives == 0)
            return false;
        --mLives;
        std::printf("killed %s: Retry\n", where);
        mWindow.Show("flash-rack-killed");
        programuse::TapRetry(mWindow);
        return !::testing::Test::HasFatalFailure() && StandAtTheStart();
    }

    // A walk that never came to the rack, or an aim a loaded machine's slow frames did not take:
    // the mission restarted from the pause menu, and he stands at its start again.
    bool Restart(char const* what)
    {
        if (mLives == 0)
            return false;
        --mLives;
        std::printf("%s: Restart\n", what);
        programuse::RestartFromThePauseMenu(mWindow);
        return !::testing::Test::HasFatalFailure() && StandAtTheStart();
    }

    // Once the new level's HUD shows, the intro gone, and still does a second later (the HUD of
    // the level he left may show a moment before the reload, and the loading screen may offer its
    // Start); false when it never came, or he was killed again meanwhile.
    bool StandAtTheStart()
    {
        auto const startOffered = [](WindowPicture const& s) { return s.HasButton(programuse::kMissionStart); };
        auto const standing = [](WindowPicture const& s) {
            return programuse::FireButtonShown(s) && !programuse::IntroPanelShown(s);
        };
        for (auto const end = Clock::now() + 180s; Clock::now() < end;) {
            if (!mWindow.WaitFor(120s, [&](WindowPicture const& s) {
                    return standing(s) || startOffered(s) || programuse::FailureShown(s);
                }))
                return false;
            if (programuse::FailureShown(mWindow.Read()))
                return false;
            if (startOffered(mWindow.Read()) && !mWindow.TapInUntil(programuse::kMissionStart, startOffered, standing))
                return false;
            mWindow.Run(1000ms);
            if (standing(mWindow.Read()))
                return true;
        }
        return false;
    }

    // From the start straight through the first doorway and across the second room into the
    // rack's reach until the grenade button shows: the flash rack swapped his grenades. Killed
    // on the way, he retries; a walk that never came to it restarts the mission.
    bool TakeTheFlashGrenades()
    {
        std::array<double, 2> const start = {sample::kPlayerStart[0], sample::kPlayerStart[2]};
        for (;;) {
            if (programwalk::WalkTheLine(mWindow, mGameTime, start, kByTheFlashRack, GrenadeButtonShown))
                return true;
            mWindow.Show("flash-rack-missed");
            if (Died() ? !Retry("on the way to the flash rack") : !Restart("the walk missed the flash rack"))
                return false;
        }
    }

    // Back from the wall ahead until it stands low enough in the view, then the view lowered
    // until its foot stands higher by the asked amount: the grenade is thrown at the floor
    // before him, where it goes off in his sight. Each judged on pictures, so that a loaded
    // machine's long frames walk or turn him no farther. False with `why` when a picture never
    // showed it.
    bool AimAtTheFloor(std::string& why)
    {
        int const half = Hud(sample::kHudStickReach) / 2;
        // Judged in the first column that shows the wall whole (a soldier or a shot's trace may
        // stand before one).
        auto const span = [](WindowPicture const& s) {
            for (int column : kWallColumns)
                if (int const n = WallAheadOf(s, column).Span(); n > 0)
                    return n;
            return -1;
        };
        auto const farEnough = [&span](WindowPicture const& s) {
            int const n = span(s);
            return n > 0 && n <= kThrowWallSpan;
        };
        if (!farEnough(mWindow.Read()) && !WalkUntil(0, half, 20s, farEnough)) {
            why = "the step back never showed the wall " + std::to_string(kThrowWallSpan) + " px tall or less";
            return false;
        }
        mWindow.Run(300ms);
        WindowPicture const stood = mWindow.Read();
        std::array<int, std::size(kWallColumns)> level{};
        for (std::size_t c = 0; c < level.size(); ++c)
            level[c] = WallAheadOf(stood, kWallColumns[c]).foot;
        std::printf("stepped back: the wall ahead %d px tall, its foot at rows %d, %d, %d\n", span(stood), level[0], level[1], level[2]);
        // How much higher the wall's foot stands than after the step back, in the first column
        // that shows it in both; kUnseen when none does.
        constexpr int kUnseen = -100000;
        auto const raised = [&level](WindowPicture const& s) {
            for (std::size_t c = 0; c < level.size(); ++c)
                if (int const foot = WallAheadOf(s, kWallColumns[c]).foot; level[c] >= 0 && foot >= 0)
                    return level[c] - foot;
            return kUnseen;
        };
        if (raised(stood) != 0) {
            why = "after the step back no picture showed the wall's foot";
            return false;
        }
        int const x = Hud(sample::kHudCameraStick[0]), y = Hud(sample::kHudCameraStick[1]);
        // Each push held for as long as the last one's turn says the rest takes.
        std::chrono::milliseconds hold = 60ms;
        int lowered = 0, unseen = 0;
        bool down = true, back = false;
        for (int push = 0; push < 20; ++push) {
            if (lowered >= kLowered[0] && lowered <= kLowered[1]) {
                // A side wall at the right of the crosshair: turned left, a little at a time,
                // until the floor shows there.
                for (int turn = 0; turn < 6; ++turn) {
                    if (FloorWhereItIsThrown(mWindow.Read()))
                        return true;
                    std::printf("  a side wall where the grenade would be thrown: turned left\n");
                    if (!mWindow.Nudge(x, y, -Hud(sample::kHudStickReach) / 4, 0, 120ms, 100ms)) {
                        why = "the camera stick did not take the push";
                        return false;
                    }
                    mWindow.Run(300ms);
                }
                why = "a side wall stands where the grenade would be thrown";
                return FloorWhereItIsThrown(mWindow.Read());
            }
            // Down while short of the band, up again past it (or once the foot has gone out of
            // the view's top).
            int const reach = Hud(sample::kHudStickReach) / 4;
            down = unseen > 0 ? back : lowered < kLowered[0];
            if (!mWindow.Nudge(x, y, 0, down ? reach : -reach, hold, 100ms)) {
                why = "the camera stick did not take the push";
                return false;
            }
            mWindow.Run(300ms);
            WindowPicture const lowering = mWindow.Read();
            int const now = raised(lowering);
            if (now == kUnseen) {
                // Turned too far, or something before the wall: back a little, a few times.
                mWindow.Keep(lowering, "flash-rack-aim-lost");
                if (unseen++ == 0)
                    back = !down;
                if (unseen == 3) {
                    why = "the lowered view showed the wall's foot no longer";
                    return false;
                }
                hold = std::max(hold / 2, std::chrono::milliseconds(30));
                continue;
            }
            unseen = 0;
            int const turned = std::abs(now - lowered);
            lowered = now;
            std::printf("  the view lowered: the wall's foot %d px higher after a push of %d ms\n", lowered,
                        static_cast<int>(hold.count()));
            // A push the program drew no frame in is held longer.
            int const rest = std::abs((kLowered[0] + kLowered[1]) / 2 - lowered);
            hold = turned == 0 ? std::min(hold * 2, std::chrono::milliseconds(250))
                               : std::chrono::milliseconds(std::clamp<long long>(hold.count() * rest / turned, 30, 250));
        }
        why = "the view was not lowered by " + std::to_string(kLowered[0]) + " to " + std::to_string(kLowered[1]) +
              " px (" + std::to_string(lowered) + ")";
        return lowered >= kLowered[0] && lowered <= kLowered[1];
    }

    // What a throw showed: the view before it, each picture while the flash lasted and the one
    // after, the count under the button then; killed before it was over, the failure screen
    // showed instead.
    struct Throw {
        bool killed = false;
        WindowPicture before;
        double plain = -1.0, brightest = -1.0, after = -1.0;
        std::vector<Seen> seen;
        std::string count;
    };

    // The throw: the view before, then its brightest while the flash lasts, then plain again.
    void ThrowOne(Throw& t)
    {
        t.before = mWindow.Read();
        t.plain = ViewBrightness(t.before);
        ASSERT_GE(t.plain, 0.0);
        double const plain = t.plain;
        // A finger on the button held a few frames, as a tap is.
        auto const tapped = Clock::now();
        double const gameTapped = mGameTime.Last();
        ASSERT_TRUE(mWindow.Press(Hud(sample::kHudGrenadeButton[0]), Hud(sample::kHudGrenadeButton[1])));
        mWindow.Run(300ms);
        ASSERT_TRUE(mWindow.Release());
        t.brightest = plain;
        // Read on through the whole flash, 5 s from the first whitened picture, one picture
        // straight after another: the time between the last plain one and the first whitened
        // one is how little is known of when the flash went off, which takes as much from the
        // stretch where a picture is surely late in the flash and surely not past it.
        double whitened = -1.0;
        WindowPicture brightest;
        // The game's time, which the flash runs by, may fall behind the clock.
        for (auto const end = Clock::now() + 30s; Clock::now() < end && (whitened < 0.0 || t.seen.back().gameAt < whitened + 5.5);) {
            double const gameFrom = mGameTime.Last() - gameTapped;
            double const from = std::chrono::duration<double>(Clock::now() - tapped).count();
            WindowPicture const s = mWindow.Read();
            // The HUD's own flash whitens its controls too: any picture counts.
            double const b = ViewBrightness(s);
            t.seen.push_back({from, std::chrono::duration<double>(Clock::now() - tapped).count(), gameFrom, mGameTime.Last() - gameTapped, b});
            if (whitened < 0.0 && b > plain + 0.1 * (255.0 - plain))
                whitened = t.seen.back().gameAt;
            if (b > t.brightest) {
                t.brightest = b;
                brightest = s;
            }
            if (programuse::FailureShown(s))
                break;
            mWindow.Drain();
        }
        if (brightest.Valid())
            mWindow.Keep(brightest, "flash-whitened");
        if (whitened < 0.0) {
            WindowPicture const s = mWindow.Read();
            std::printf("the throw never flashed: the count under the grenade button \"%s\" before the tap, \"%s\" now; "
                        "the button %s; game time %.2f s\n",
                        GrenadeCount(t.before).c_str(), GrenadeCount(s).c_str(), GrenadeButtonShown(s) ? "shown" : "gone",
                        mGameTime.Last());
            mWindow.Keep(t.before, "flash-never-before");
            mWindow.Keep(s, "flash-never");
        }
        mWindow.WaitFor(20s, [&](WindowPicture const& s) {
            t.after = ViewBrightness(s);
            return programuse::FailureShown(s) ||
                   (programuse::FireButtonShown(s) && t.after >= 0.0 && t.after < plain + 0.1 * (255.0 - plain));
        });
        mWindow.Show("flash-over");
        if ((t.killed = programuse::FailureShown(mWindow.Read()) || Died()))
            return;
        mWindow.WaitFor(10s, [&](WindowPicture const& s) { return (t.count = GrenadeCount(s)) == "1"; });
        t.killed = t.count != "1" && Died();
    }

    // From the start to the rack, the aim and the throw, with the program drawing at most
    // `frameCap` frames a second (0: the harness' rate); each picture of the flash judged at its
    // game time.
    void TakeAimAndThrow(int frameCap)
    {
        std::map<std::string, std::string> environment = {{"VN_GAME_TIME_LOG", mGameTime.Path()}};
        if (frameCap > 0)
            environment["VN_FRAME_CAP"] = std::to_string(frameCap);
        ASSERT_NO_FATAL_FAILURE(programuse::StartTheMission(mWindow, environment));
        ASSERT_TRUE(mWindow.WaitFor(60s, programuse::FireButtonShown)) << "the HUD did not show\n" << mWindow.ConsoleTail();
        EXPECT_FALSE(GrenadeButtonShown(mWindow.Read())) << "a grenade button before the rack";
        Throw t;
        for (;;) {
            ASSERT_TRUE(TakeTheFlashGrenades()) << "the walk across the second room never showed the grenade button\n"
                                                << mWindow.ConsoleTail();
            mWindow.Run(300ms);
            std::string count;
            mWindow.WaitFor(10s, [&](WindowPicture const& s) { return (count = GrenadeCount(s)) == "2"; });
            mWindow.Show("flash-rack-taken");
            EXPECT_EQ(count, "2") << "the count under the grenade button";
            std::string why;
            bool const aimed = AimAtTheFloor(why);
            mWindow.Show("flash-rack-aim");
            if (!aimed) {
                std::printf("%s\n", why.c_str());
                if (Died())
                    ASSERT_TRUE(Retry("while he aimed")) << "out of lives, or Retry did not bring the level back\n" << mWindow.ConsoleTail();
                else
                    ASSERT_TRUE(Restart("the aim did not come")) << why << "; out of lives, or the restart did not bring the level back\n"
                                                                 << mWindow.ConsoleTail();
                continue;
            }
            t = Throw{};
            ASSERT_NO_FATAL_FAILURE(ThrowOne(t));
            if (!t.killed)
                break;
            // Blinded, he is the guard's to shoot.
            ASSERT_TRUE(Retry("as the flash went off")) << "out of lives, or Retry did not bring the level back\n"
                                                         << mWindow.ConsoleTail();
        }
        double const plain = t.plain;
        CurveJudged const j = JudgeAgainstTheCurve(t.before, t.seen, plain);
        std::printf("view brightness %.1f before the throw, %.1f at its brightest\n", plain, t.brightest);
        EXPECT_GE(t.brightest, plain + 0.35 * (255.0 - plain)) << "the view did not whiten (" << plain << " to " << t.brightest << ")";
        // Each picture as white as the flash's curve gives it at its own time, the late ones too.
        ASSERT_GE(j.start, 0.0) << "no picture whiter than the plain view";
        EXPECT_GT(j.judged, 10) << "too few pictures of the flash";
        EXPECT_GT(j.late, 3) << "too few pictures of the flash's whitest part";
        EXPECT_EQ(j.below, 0) << j.below << " of " << j.judged << " pictures darker than the flash's curve, the first at " << j.first;
        EXPECT_LT(t.after, plain + 0.1 * (255.0 - plain)) << "the view stayed white";
        EXPECT_EQ(t.count, "1") << "the count after the throw";
        EXPECT_EQ(mWindow.Stop(), 0);
    }

    ProgramWindow mWindow;
    programframes::GameTime mGameTime{mWindow.Root() + "/frames.log"};
    // The retries left: at a slow machine's frame rate the aim gives the guard the longer.
    int mLives = 6;
};

TEST_F(FlashRackProgram, TheRacksFlashGrenadeThrownBeforeHimWhitensHisViewForAWhile)
{
    TakeAimAndThrow(0);
}

// A slow machine's few frames a second, each stepping the world at most 100 ms: the walk still
// comes to the rack, and the flash still follows its curve in the game's time.
TEST_F(FlashRackProgram, TakenAndThrownAtFiveFramesASecond)
{
    TakeAimAndThrow(5);
}

} // namespace
} // namespace vntest::flashrack
