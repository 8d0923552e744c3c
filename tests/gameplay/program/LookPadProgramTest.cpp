// The look pad above the crosshair as a player uses it in the program's window: a finger swiped
// across it towards the console, which stands at the view's edge from the start, turns the view
// so that the console comes towards the middle; held still, the view stands; the pad's finger
// mark is drawn under the finger while it is down and goes once it is lifted.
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

namespace vntest::lookpad {
namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;
using programuse::FireButtonShown;
using programuse::Hud;
using programuse::PixelsNear;

constexpr int kWidth = WindowPicture::kWidth;
constexpr int kHeight = WindowPicture::kHeight;

// The finger mark's aqua about a window point, and anywhere on the pad.
int MarkAt(WindowPicture const& s, int x, int y)
{
    int const r = Hud(sample::kHudLookPadFingerRadius) + 4;
    return PixelsNear(s, sample::kHudLookPadFingerColour, 16, x - r, y - r, x + r, y + r);
}

int MarkOnPad(WindowPicture const& s)
{
    auto const& p = sample::kHudLookPad;
    return PixelsNear(s, sample::kHudLookPadFingerColour, 16, Hud(p[0]), Hud(p[1]), Hud(p[2]), Hud(p[3]));
}

// The mark's centre on the pad within 2 pixels of a window point: the program has taken the
// finger's moves up to there, and its smoothing of them has reached it.
bool MarkCentredAt(WindowPicture const& s, int x, int y)
{
    auto const& p = sample::kHudLookPad;
    long sx = 0, sy = 0, n = 0;
    for (int py = Hud(p[1]); s.Valid() && py < Hud(p[3]); ++py)
        for (int px = Hud(p[0]); px < Hud(p[2]); ++px)
            if (CloseColour(s.At(px, py), sample::kHudLookPadFingerColour, 16)) {
                sx += px;
                sy += py;
                ++n;
            }
    return n > 0 && std::abs(sx / n - x) <= 2 && std::abs(sy / n - y) <= 2;
}

// The console's colour in the view: its pixels and their mean column.
struct Seen {
    int pixels = 0, x = 0;
};

Seen ConsoleSeen(WindowPicture const& s)
{
    Seen seen;
    long sum = 0;
    for (int y = 0; s.Valid() && y < kHeight; y += 2)
        for (int x = 0; x < kWidth; x += 2)
            if (CloseColour(s.At(x, y), sample::kConsoleColour, 16)) {
                ++seen.pixels;
                sum += x;
            }
    if (seen.pixels > 0)
        seen.x = static_cast<int>(sum / seen.pixels);
    return seen;
}

class LookPadProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mWindow.Available())
            GTEST_SKIP() << mWindow.WhyNot();
    }

    ProgramWindow mWindow;
};

TEST_F(LookPadProgram, ASwipeOnThePadTurnsTheViewTowardsTheConsoleAndItsMarkFollowsTheFinger)
{
    ASSERT_NO_FATAL_FAILURE(programuse::StartTheMission(mWindow));
    ASSERT_TRUE(mWindow.WaitFor(60s, FireButtonShown)) << "the HUD did not show after the intro\n" << mWindow.ConsoleTail();
    // Settled: the console where it stands from the start, on two pictures.
    ASSERT_TRUE(mWindow.WaitFor(20s, [this](WindowPicture const& s) {
        Seen const a = ConsoleSeen(s);
        mWindow.Run(300ms);
        Seen const b = ConsoleSeen(mWindow.Read());
        return a.pixels > 50 && b.pixels > 50 && std::abs(a.x - b.x) < 3;
    })) << "the console is not in the view from the start";
    EXPECT_EQ(MarkOnPad(mWindow.Read()), 0) << "a finger mark on the pad before a finger is on it";

    // Swiped a short way across the pad towards the console's side, in steps a few frames apart.
    // A loaded machine's long frames may leave a swipe's steps in too few frames to show: a
    // swipe that left the console where it was is tried again.
    auto const& pad = sample::kHudLookPad;
    int const y = Hud((pad[1] + pad[3]) / 2);
    Seen before, after, still, later;
    int direction = 0, markHeld = 0;
    bool turned = false, centred = false;
    for (int attempt = 0; attempt < 4 && !turned; ++attempt) {
        before = ConsoleSeen(mWindow.Read());
        ASSERT_GT(before.pixels, 0) << "the console went out of the view";
        direction = before.x > kWidth / 2 ? 1 : -1;
        int x = Hud(direction > 0 ? pad[0] + 40 : pad[2] - 40);
        ASSERT_TRUE(mWindow.Press(x, y));
        mWindow.Run(100ms);
        for (int step = 0; step < 6; ++step) {
            x += direction * Hud(10);
            ASSERT_TRUE(mWindow.MoveTo(x, y));
            mWindow.Run(60ms);
        }
        // Held still where it stopped: the mark under it, the view standing. A loaded machine's
        // program takes the last steps frames later, turning on meanwhile: the view is read
        // from the first picture whose mark stands centred on the finger's last point.
        mWindow.Run(400ms);
        WindowPicture held = mWindow.Read();
        int waited = 0;
        for (auto const end = std::chrono::steady_clock::now() + 10s;
             !MarkCentredAt(held, x, y) && std::chrono::steady_clock::now() < end; ++waited) {
            mWindow.Run(50ms);
            held = mWindow.Read();
        }
        centred = MarkCentredAt(held, x, y);
        std::printf("attempt %d: the mark %s the finger's last point %d pictures later\n", attempt,
                    centred ? "reached" : "had not reached", waited);
        markHeld = MarkAt(held, x, y);
        after = ConsoleSeen(held);
        mWindow.Run(500ms);
        still = ConsoleSeen(mWindow.Read());
        mWindow.Run(1000ms);
        later = ConsoleSeen(mWindow.Read());
        if (attempt == 0)
            mWindow.Keep(held, "look-pad-held");
        ASSERT_TRUE(mWindow.Release());
        mWindow.Run(300ms);
        turned = after.pixels > 0 && (after.x - before.x) * direction < -10;
    }
    ASSERT_TRUE(turned) << "the swipe did not turn the view: the console from " << before.x << " to " << after.x;
    // The view turned towards the console: it came towards the middle without going past it far.
    EXPECT_LT(std::abs(after.x - kWidth / 2), std::abs(before.x - kWidth / 2) + 4);
    EXPECT_GT(markHeld, Hud(sample::kHudLookPadFingerRadius) * Hud(sample::kHudLookPadFingerRadius))
        << "no finger mark under the finger";
    EXPECT_TRUE(centred) << "the finger mark never came to the finger's last point";
    EXPECT_GT(still.pixels, 0);
    EXPECT_GT(later.pixels, 0);
    EXPECT_LT(std::abs(still.x - after.x), 4) << "the view kept turning under a finger held still";
    EXPECT_LT(std::abs(later.x - after.x), 4) << "the view turned on later under a finger held still";
    // Lifted, the mark goes.
    EXPECT_TRUE(mWindow.WaitFor(5s, [](WindowPicture const& s) { return MarkOnPad(s) == 0; }))
        << "the finger mark stayed after the finger was lifted";
    mWindow.Show("look-pad-lifted");
    EXPECT_EQ(mWindow.Stop(), 0);
}

} // namespace
} // namespace vntest::lookpad
