// The valve in the mission's first room as a player reaches it in the program's window: turned
// to it and walking up to it, the HUD's use button shows; a tap on it starts the cutscene, whose
// quick-time event puts up the drag slider (its indigo track, its rose knob in the middle). A
// drag the wrong way (left) answers nothing: the knob stays and the event runs on. A drag to the
// right then carries the knob along the track and answers it: the cutscene ends, the HUD comes
// back and the radio speaks. Left alone until the event's time runs out, the cutscene leaves him
// facing away from the valve; turned back to it, he uses it again.
#include "gameplay/program/ProgramUse.h"
#include "support/ProgramWindow.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>

namespace vntest::valve {
namespace {

namespace sample = vntools::sample;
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

    // The use button tapped until the cutscene's slider is up (a tap the game did not take is
    // tried again, held longer: a loaded machine's frames come so far apart that a short tap's
    // press and lift reach the game in one frame); the picture that showed the slider settled in
    // `shown`: one a moment after the first that showed it (which may catch it coming in), and
    // waited for, not read once (a loaded machine may not draw it again at once, and while the
    // cutscene runs no use button comes for another try). `tapped` is when the tap that was
    // taken began: the event's time runs from no earlier.
    bool UseUntilSlider(WindowPicture& shown, std::chrono::steady_clock::time_point& tapped)
    {
        auto const up = [&shown](WindowPicture const& s) {
            if (!CutsceneBarShown(s) || !SliderShown(s))
                return false;
            shown = s;
            return true;
        };
        std::chrono::milliseconds press = 120ms;
        for (int attempt = 0; attempt < 3; ++attempt, press *= 3) {
            if (!mWindow.WaitFor(20s, UseButtonShown))
                return false;
            tapped = std::chrono::steady_clock::now();
            if (!mWindow.Press(Hud(sample::kHudUseButton[0]), Hud(sample::kHudUseButton[1])))
                return false;
            mWindow.Run(press);
            if (!mWindow.Release())
                return false;
            if (!mWindow.WaitFor(15s, up))
                continue;
            mWindow.Run(300ms);
            return mWindow.WaitFor(10s, up);
        }
        return false;
    }

    // A finger from the knob dragged by dx window pixels in two moves, then lifted; the picture
    // halfway along or at the end of the drag, while held, in `seen`: the first within a few
    // seconds that `settled` takes (a loaded machine may not have drawn the move yet), else the
    // last. Few moves: on a loaded machine each one is a run of xdotool that takes long to
    // start, and a drag of many outlasts the event's time.
    void DragKnob(int from, int dx, WindowPicture& seen, bool halfway, std::function<bool(WindowPicture const&)> const& settled)
    {
        int const y = SliderPoint()[1];
        auto const look = [&] {
            mWindow.Run(150ms);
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
};

TEST_F(ValveProgram, ADragToTheRightOfTheSliderAnswersTheValvesEventAndOneToTheLeftDoesNot)
{
    ASSERT_NO_FATAL_FAILURE(programuse::StartTheMission(mWindow));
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
    ASSERT_TRUE(UseUntilSlider(slider, tapped)) << "the use button put up no drag slider\n" << mWindow.ConsoleTail();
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
    ASSERT_NO_FATAL_FAILURE(programuse::StartTheMission(mWindow));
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
