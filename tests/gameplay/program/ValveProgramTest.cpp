// The valve in the mission's first room as a player reaches it in the program's window: turned
// to it and walking up to it, the HUD's use button shows; a tap on it starts the cutscene, whose
// quick-time event puts up the drag slider (its indigo track, its rose knob in the middle). A
// drag the wrong way (left) answers nothing: the knob stays and the event runs on. A drag to the
// right then carries the knob along the track and answers it: the cutscene ends, the HUD comes
// back and the radio speaks. Left alone until the event's time runs out, the cutscene leaves him
// facing away from the valve; turned back to it, he uses it again.
#include "gameplay/program/ProgramFrames.h"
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
#include <string>
#include <utility>

namespace vntest::valve {
namespace {

namespace sample = vntools::sample;
using programuse::CutsceneBarShare;
using programuse::CutsceneBarShown;
using programuse::FireButtonShown;
using programuse::Hud;
using programuse::PixelsNear;
using programuse::RadioShown;
using programuse::UseButtonShown;
using namespace std::chrono_literals;

constexpr int kWidth = WindowPicture::kWidth;
constexpr int kHeight = WindowPicture::kHeight;









// Where the event puts the slider: its point in percent of the 960 x 640 reference.
std::array<int, 2> SliderPoint()
{
    return {Hud(sample::kValveQtePoint[0] * 960 / 100), Hud(sample::kValveQtePoint[1] * 640 / 100)};
}

// The knob's rose about the slider's row: its pixels and their mean column.
struct Knob {
    int pixels = 0, x = 0;
};

Knob FindKnob(WindowPicture const& s)
{
    Knob k;
    long sum = 0;
    int const y0 = SliderPoint()[1] - Hud(sample::kHudDragKnobHalfSize) - 8, y1 = SliderPoint()[1] + Hud(sample::kHudDragKnobHalfSize) + 8;
    for (int y = std::max(y0, 0); s.Valid() && y < std::min(y1, kHeight); ++y)
        for (int x = 0; x < kWidth; ++x)
            if (CloseColour(s.At(x, y), sample::kHudDragKnobColour, 16)) {
                ++k.pixels;
                sum += x;
            }
    if (k.pixels > 0)
        k.x = static_cast<int>(sum / k.pixels);
    return k;
}

bool SliderShown(WindowPicture const& s)
{
    int const half = Hud(sample::kHudDragRange);
    auto const [x, y] = SliderPoint();
    return FindKnob(s).pixels > Hud(sample::kHudDragKnobHalfSize) * Hud(sample::kHudDragKnobHalfSize) * 2 &&
           PixelsNear(s, sample::kHudDragTrackColour, 12, x - half, y - 8, x + half, y + 8) > half * 8;
}

using programframes::FrameCount;

// Frames enough for the game's time to pass `ms`: frames start at least a frame's share of a
// second apart (the cap), and each steps the world by the time since the last.
constexpr long FramesFor(int ms)
{
    return static_cast<long>(ms) * ProgramWindow::kFrameCap / 1000 + 2;
}

// The valve's colour in the view: its pixels and their mean column.
struct Seen {
    int pixels = 0, x = 0;
};

Seen ValveSeen(WindowPicture const& s)
{
    Seen seen;
    long sum = 0;
    for (int y = 0; s.Valid() && y < kHeight; y += 2)
        for (int x = 0; x < kWidth; x += 2)
            if (CloseColour(s.At(x, y), sample::kValveColour, 16)) {
                ++seen.pixels;
                sum += x;
            }
    if (seen.pixels > 0)
        seen.x = static_cast<int>(sum / seen.pixels);
    return seen;
}

class ValveProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mWindow.Available())
            GTEST_SKIP() << mWindow.WhyNot();
    }

    // A finger on a stick, pushed by (dx, dy) window pixels and held.
    void Push(std::array<int, 2> const& stick, int dx, int dy, std::chrono::milliseconds hold)
    {
        int const x = Hud(stick[0]), y = Hud(stick[1]);
        ASSERT_TRUE(mWindow.Press(x, y));
        mWindow.Run(100ms);
        ASSERT_TRUE(mWindow.MoveTo(x + dx, y + dy));
        mWindow.Run(hold);
        ASSERT_TRUE(mWindow.Release());
        mWindow.Run(150ms);
    }

    // The view turned left by the camera stick until the valve stands in the middle (seen on
    // two pictures); pushes that left the view as it was are held longer. Whether it came.
    bool TurnToValve()
    {
        using Clock = std::chrono::steady_clock;
        std::chrono::milliseconds hold = 60ms;
        for (auto const deadline = Clock::now() + 90s; Clock::now() < deadline;) {
            Seen const seen = ValveSeen(mWindow.Read());
            int const off = seen.pixels > 0 ? seen.x - kWidth / 2 : -kWidth / 2;
            if (seen.pixels > 0 && std::abs(off) < 40) {
                mWindow.Run(300ms);
                Seen const again = ValveSeen(mWindow.Read());
                if (again.pixels > 0 && std::abs(again.x - kWidth / 2) < 40)
                    return true;
                continue;
            }
            int const push = std::clamp(std::abs(off) / 8, 12, 40) * (off > 0 ? 1 : -1);
            Push(sample::kHudCameraStick, push, 0, hold);
            Seen const after = ValveSeen(mWindow.Read());
            if (after.pixels > 0 && after.x == seen.x)
                hold = std::min(hold * 2, std::chrono::milliseconds(480));
        }
        return false;
    }

    // Pictures read until one shows what `shows` asks, while the program has begun fewer than
    // `frames` frames since `from` (a picture is read after the count, so it shows a frame at
    // most one short of it); a program that draws no more is given up on after `backstop`.
    bool WaitFrames(long from, long frames, std::chrono::seconds backstop, std::function<bool(WindowPicture const&)> const& shows)
    {
        auto const deadline = std::chrono::steady_clock::now() + backstop;
        while (std::chrono::steady_clock::now() < deadline) {
            long const begun = mFrames.Count();
            WindowPicture const s = mWindow.Read();
            if (s.Valid() && shows(s))
                return true;
            if (begun - from >= frames) {
                mTrail += "  (" + std::to_string(begun - from) + " frames without it)\n";
                return false;
            }
            mWindow.Run(100ms);
        }
        mTrail += "  (the program drew no more: " + std::to_string(mFrames.Count() - from) + " frames)\n";
        return false;
    }

    // Until the program has begun `n` more frames (a program that draws no more is given up on
    // after half a minute).
    void RunFrames(long n)
    {
        long const from = mFrames.Count();
        for (auto const deadline = std::chrono::steady_clock::now() + 30s;
             mFrames.Count() - from < n && std::chrono::steady_clock::now() < deadline;)
            mWindow.Run(20ms);
    }

    // The use button tapped until the cutscene's slider is up; the picture that showed it
    // settled in `shown` (one a few frames after the first that showed it, which may catch it
    // coming in). A tap the game did not take (the HUD's buttons still there a second of its
    // time later) is tried again, held longer: a loaded machine's frames come so far apart that
    // a short tap's press and lift reach the game in one frame. Every wait is counted in the
    // game's frames, not the clock's time, which a loaded machine stretches far beyond the
    // game's. `tapped` is when the tap that was taken began: the event's time runs from no
    // earlier.
    bool UseUntilSlider(WindowPicture& shown, std::chrono::steady_clock::time_point& tapped)
    {
        auto const up = [&](WindowPicture const& s) {
            Note(s, tapped);
            if (!CutsceneBarShown(s) || !SliderShown(s))
                return false;
            shown = s;
            return true;
        };
        auto const cutscene = [&](WindowPicture const& s) { return up(s) || (!UseButtonShown(s) && !FireButtonShown(s)); };
        long press = 3;
        for (int attempt = 0; attempt < 3; ++attempt, press *= 2) {
            auto const waited = std::chrono::steady_clock::now();
            if (!WaitFrames(mFrames.Count(), FramesFor(3000), 60s, [&](WindowPicture const& s) {
                    Note(s, waited);
                    return UseButtonShown(s);
                })) {
                mTrail += "  (no use button for another tap)\n";
                return false;
            }
            tapped = std::chrono::steady_clock::now();
            long const at = mFrames.Count();
            mTrail += "tap " + std::to_string(attempt + 1) + " at frame " + std::to_string(at) + ", held " + std::to_string(press) + " frames:\n";
            mLastNote.clear();
            if (!mWindow.Press(Hud(sample::kHudUseButton[0]), Hud(sample::kHudUseButton[1])))
                return false;
            RunFrames(press);
            if (!mWindow.Release())
                return false;
            long const lifted = mFrames.Count();
            mTrail += "  lifted at frame " + std::to_string(lifted) + "\n";
            if (!WaitFrames(lifted, FramesFor(1000), 120s, cutscene))
                continue;
            // Taken: the event's slider comes at its time in the clip, after its appearing.
            if (!WaitFrames(at, FramesFor(sample::kValveQteStartMs + 1000), 120s, up))
                return false;
            long const first = mFrames.Count();
            mTrail += "  slider up by frame " + std::to_string(first) + "\n";
            RunFrames(4);
            return WaitFrames(mFrames.Count(), FramesFor(1000), 60s, up);
        }
        return false;
    }

    // What a picture shows, and when from `since`, added to mTrail when it differs from the
    // last one noted: a failure names the pictures it was judged on.
    void Note(WindowPicture const& s, std::chrono::steady_clock::time_point since)
    {
        Knob const k = FindKnob(s);
        int const half = Hud(sample::kHudDragRange);
        auto const [x, y] = SliderPoint();
        char line[200];
        std::snprintf(line, sizeof line, "bar %.2f skip %d knob %d at %d track %d use %d fire %d slider %d",
                      CutsceneBarShare(s), s.HasButton(sample::kCutsceneSkipButton) ? 1 : 0, k.pixels, k.x,
                      PixelsNear(s, sample::kHudDragTrackColour, 12, x - half, y - 8, x + half, y + 8), UseButtonShown(s) ? 1 : 0,
                      FireButtonShown(s) ? 1 : 0, SliderShown(s) ? 1 : 0);
        if (line == mLastNote)
            return;
        mLastNote = line;
        auto const ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
        mTrail += "  " + std::to_string(ms) + " ms, frame " + std::to_string(mFrames.Count()) + ": " + line + "\n";
    }

    // A finger from the knob dragged by dx window pixels in two moves, then lifted; the picture
    // halfway along or at the end of the drag, while held, in `seen`: the first a few frames
    // after the move that `settled` takes within a few seconds, else the last. Few moves: on a
    // loaded machine each one is a run of xdotool that takes long to start, and a drag of many
    // outlasts the event's time.
    void DragKnob(int from, int dx, WindowPicture& seen, bool halfway, std::function<bool(WindowPicture const&)> const& settled)
    {
        int const y = SliderPoint()[1];
        auto const look = [&] {
            RunFrames(3);
            mWindow.WaitFor(3s, [&](WindowPicture const& s) {
                seen = s;
                return settled(s);
            });
        };
        ASSERT_TRUE(mWindow.Press(from, y));
        mWindow.Run(80ms);
        ASSERT_TRUE(mWindow.MoveTo(from + dx / 2, y));
        if (halfway)
            look();
        else
            mWindow.Run(30ms);
        ASSERT_TRUE(mWindow.MoveTo(from + dx, y));
        if (!halfway)
            look();
        else
            mWindow.Run(100ms);
        ASSERT_TRUE(mWindow.Release());
        mWindow.Run(50ms);
    }

    ProgramWindow mWindow;
    FrameCount mFrames;
    std::string mTrail, mLastNote;
};

TEST_F(ValveProgram, ADragToTheRightOfTheSliderAnswersTheValvesEventAndOneToTheLeftDoesNot)
{
    ASSERT_NO_FATAL_FAILURE(programuse::StartTheMission(mWindow, {{"VN_CONSOLE", "1"}}));
    mFrames.Follow(mWindow.HomeFolder() + "/consoleOutput.txt");
    ASSERT_TRUE(mWindow.WaitFor(60s, FireButtonShown)) << "the HUD did not show after the intro\n" << mWindow.ConsoleTail();
    EXPECT_FALSE(UseButtonShown(mWindow.Read())) << "a use button at the start";

    // The valve stands ahead on the left, at the view's edge or just beyond it.
    ASSERT_TRUE(TurnToValve()) << "the view never came round to the valve";
    mWindow.Show("valve-ahead");

    // Walked straight up to it until the use button shows on two pictures.
    bool inReach = false;
    ASSERT_NO_FATAL_FAILURE(programuse::WalkUpUntilUseShows(mWindow, inReach));
    mWindow.Show("valve-use");
    ASSERT_TRUE(inReach) << "walking up to the valve showed no use button\n" << mWindow.ConsoleTail();

    // The use button starts the cutscene with the slider, its knob in the middle of the track.
    int const travel = Hud(sample::kHudDragRange);
    WindowPicture slider;
    std::chrono::steady_clock::time_point tapped;
    ASSERT_TRUE(UseUntilSlider(slider, tapped)) << "the use button put up no drag slider; the pictures after each tap:\n"
                                                 << mTrail << mWindow.ConsoleTail();
    // Whether the event's time may have run out: it runs from no earlier than the tap.
    auto const outOfTime = [&tapped] {
        return std::chrono::steady_clock::now() - tapped > std::chrono::milliseconds(sample::kValveQteEndMs);
    };
    mWindow.Keep(slider, "valve-slider");
    EXPECT_FALSE(FireButtonShown(slider)) << "the HUD's controls stayed over the cutscene";
    Knob const middle = FindKnob(slider);
    EXPECT_NEAR(middle.x, SliderPoint()[0], 10) << "the knob is not in the middle of the track at the event's point";

    // Dragged to the left, past the threshold: the knob stays (the event allows the right only)
    // and the event is not answered.
    WindowPicture wrongWay;
    ASSERT_NO_FATAL_FAILURE(DragKnob(middle.x, -travel * 3 / 2, wrongWay, false, [](WindowPicture const&) { return true; }));
    mWindow.Keep(wrongWay, "valve-wrong-way");
    EXPECT_NEAR(FindKnob(wrongWay).x, middle.x, 10) << "the knob followed a drag the event does not allow";
    EXPECT_TRUE(CutsceneBarShown(wrongWay) && SliderShown(wrongWay))
        << "a drag the wrong way ended the event" << (outOfTime() ? " (or its time ran out before the drag: a slow machine)" : "");

    // Then to the right: the knob follows the finger, and past the threshold the event is answered.
    // Halfway the finger is 3/4 of the range to the right: the knob as far along the track.
    auto const along = [&](WindowPicture const& s) { return std::abs(FindKnob(s).x - middle.x - travel * 3 / 4) <= 12; };
    WindowPicture halfway;
    ASSERT_NO_FATAL_FAILURE(DragKnob(middle.x, travel * 3 / 2, halfway, true, along));
    mWindow.Keep(halfway, "valve-dragged");
    EXPECT_NEAR(FindKnob(halfway).x - middle.x, travel * 3 / 4, 12) << "the knob did not follow the drag";
    bool const answered = mWindow.WaitFor(15s, [](WindowPicture const& s) {
        return !CutsceneBarShown(s) && !SliderShown(s) && FireButtonShown(s) && RadioShown(s);
    });
    mWindow.Show("valve-answered");
    EXPECT_TRUE(answered) << "the drag to the right did not end the cutscene with the radio's line"
                          << (outOfTime() ? " (the event's time may have run out: a slow machine)" : "") << "\n" << mWindow.ConsoleTail();
}

// Left alone, the event's time runs out: the cutscene ends with the retry hint and leaves the
// player where its view ended, looking out over the room with the valve behind him, so no use
// button shows. Turned round to the valve, he has the use button again, and its tap starts the
// cutscene and its slider again.
TEST_F(ValveProgram, WhenTheEventsTimeRunsOutThePlayerTurnedBackToTheValveUsesItAgain)
{
    ASSERT_NO_FATAL_FAILURE(programuse::StartTheMission(mWindow, {{"VN_CONSOLE", "1"}}));
    mFrames.Follow(mWindow.HomeFolder() + "/consoleOutput.txt");
    ASSERT_TRUE(mWindow.WaitFor(60s, FireButtonShown)) << "the HUD did not show after the intro\n" << mWindow.ConsoleTail();
    ASSERT_TRUE(TurnToValve()) << "the view never came round to the valve";
    bool inReach = false;
    ASSERT_NO_FATAL_FAILURE(programuse::WalkUpUntilUseShows(mWindow, inReach));
    ASSERT_TRUE(inReach) << "walking up to the valve showed no use button\n" << mWindow.ConsoleTail();
    WindowPicture slider;
    std::chrono::steady_clock::time_point tapped;
    ASSERT_TRUE(UseUntilSlider(slider, tapped)) << "the use button put up no drag slider\n" << mWindow.ConsoleTail();

    // Not answered: the cutscene ends by itself, the hint up, the HUD back.
    bool const over = mWindow.WaitFor(60s, [](WindowPicture const& s) {
        return !CutsceneBarShown(s) && !SliderShown(s) && FireButtonShown(s) && programuse::HintShown(s);
    });
    mWindow.Show("valve-timed-out");
    ASSERT_TRUE(over) << "the event's time ran out with no retry hint and the HUD back\n" << mWindow.ConsoleTail();
    WindowPicture const away = mWindow.Read();
    EXPECT_FALSE(UseButtonShown(away)) << "a use button with the valve behind him";
    EXPECT_LT(ValveSeen(away).pixels, 20) << "the cutscene left him facing the valve";
    EXPECT_FALSE(RadioShown(away)) << "the radio spoke for an event not answered";

    // Turned round where he stands, the use button is back and starts the cutscene again.
    ASSERT_TRUE(TurnToValve()) << "the view never came round to the valve again";
    bool const useAgain = mWindow.WaitFor(15s, UseButtonShown);
    mWindow.Show("valve-use-again");
    ASSERT_TRUE(useAgain) << "facing the valve again showed no use button\n" << mWindow.ConsoleTail();
    WindowPicture again;
    ASSERT_TRUE(UseUntilSlider(again, tapped)) << "the second use put up no drag slider\n" << mWindow.ConsoleTail();
    mWindow.Keep(again, "valve-slider-again");
    EXPECT_NEAR(FindKnob(again).x, SliderPoint()[0], 10) << "the knob is not in the middle of the track again";
    EXPECT_EQ(mWindow.Stop(), 0);
}

} // namespace
} // namespace vntest::valve
