// On Mesa, the look pad above the crosshair: a finger swiped across it turns the view the way the
// camera stick pushed that way does, by the finger's speed (held still on the pad, the view
// stops), further with the options' look speed up, and the pad's aqua finger mark stands under
// the finger while it is down and goes when it is lifted.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Data/GameSettings.h"
#include "World/World.h"

#include "vntools/SampleHud.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>

namespace lookpad {

namespace sample = vntools::sample;
using sampletest::ScreenPoint;

ScreenPoint Hud(float x, float y)
{
    return sampletest::HudOnScreen(x, y);
}

// The finger mark's pixels in a square about a HUD point.
int MarkPixels(float x, float y)
{
    int const r = sample::kHudLookPadFingerRadius + 4;
    return sampletest::HudBoxPixels({int(x) - r, int(y) - r, int(x) + r, int(y) + r}, sample::kHudLookPadFingerColour, 14);
}

int MarkPixelsOnPad()
{
    return sampletest::HudBoxPixels(sample::kHudLookPad, sample::kHudLookPadFingerColour, 14);
}

struct Swipe {
    float stickTurn = 0;       // the camera stick pushed that way
    float swipeTurn = 0;       // the swipe across the pad
    float stillTurn = 0;       // the finger then held still on the pad
    int markBefore = -1, markUnderFinger = -1, markAfter = -1;
};

struct Seen {
    std::string why;
    Swipe right, left;
    Swipe slowest, fastest;  // rightwards at the least and the most look speed
};

float Turned(float from, float to)
{
    float d = to - from;
    while (d > 3.14159265f)
        d -= 6.2831853f;
    while (d < -3.14159265f)
        d += 6.2831853f;
    return d;
}

Swipe SwipeAcross(sampletest::SampleGame& game, Character& player, int direction)
{
    Swipe s;
    sampletest::Fingers fingers(game);
    auto const [x0, y0, x1, y1] = sample::kHudLookPad;
    float const midY = static_cast<float>(y0 + y1) / 2.0f;
    fingers.Frames(4);
    s.markBefore = MarkPixelsOnPad();

    // The camera stick pushed that way for a few frames.
    float yaw = player.GetRotation().Y;
    ScreenPoint const stick = Hud(float(sample::kHudCameraStick[0]), float(sample::kHudCameraStick[1]));
    std::uint32_t const thumb = fingers.Down(stick);
    fingers.Frames(1);
    ScreenPoint const pushed = Hud(float(sample::kHudCameraStick[0] + direction * sample::kHudStickReach / 2),
                                   float(sample::kHudCameraStick[1]));
    fingers.Move(thumb, pushed);
    fingers.Frames(8);
    fingers.Up(thumb, pushed);
    fingers.Frames(6);
    s.stickTurn = Turned(yaw, player.GetRotation().Y);

    // A swipe from one end of the pad towards the other, 6 HUD units a frame.
    float x = direction > 0 ? static_cast<float>(x0 + 30) : static_cast<float>(x1 - 30);
    yaw = player.GetRotation().Y;
    std::uint32_t const finger = fingers.Down(Hud(x, midY));
    fingers.Frames(2);
    for (int i = 0; i < 24; ++i) {
        x += 6.0f * static_cast<float>(direction);
        fingers.Move(finger, Hud(x, midY));
        fingers.Frames(1);
    }
    s.markUnderFinger = MarkPixels(x, midY);
    s.swipeTurn = Turned(yaw, player.GetRotation().Y);

    // Held still where it stopped: once the pad's frames of movement have run out, no turn.
    fingers.Frames(sample::kHudLookPadHistory + 3);
    yaw = player.GetRotation().Y;
    fingers.Frames(10);
    s.stillTurn = Turned(yaw, player.GetRotation().Y);
    fingers.Up(finger, Hud(x, midY));
    fingers.Frames(4);
    s.markAfter = MarkPixelsOnPad();
    return s;
}

TEST(SampleLookPadMesa, ASwipeOnThePadTurnsTheViewAsTheStickDoesWhileTheFingerMarkFollowsIt)
{
    Seen seen;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        if (!player || !sampletest::HasMesaFrame()) {
            seen.why = !player ? "no player" : "no frame";
            return;
        }
        seen.right = SwipeAcross(game, *player, 1);
        seen.left = SwipeAcross(game, *player, -1);
        GameSettings* settings = GameSettings::GetInstance();
        if (!settings) {
            seen.why = "no settings";
            return;
        }
        // The options' look speed moved in play.
        settings->SetCameraSpeed(0.0f);
        seen.slowest = SwipeAcross(game, *player, 1);
        settings->SetCameraSpeed(1.0f);
        seen.fastest = SwipeAcross(game, *player, 1);
    }, true);
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(seen.why.empty()) << seen.why;

    int const disc = sample::kHudLookPadFingerRadius * sample::kHudLookPadFingerRadius * 3 * 600 * 600 / (640 * 640);
    for (auto const& [name, s] : {std::pair<char const*, Swipe const&>{"right", seen.right}, {"left", seen.left}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(s.markBefore, 0) << "a finger mark on the pad with no finger on it";
        EXPECT_GT(s.markUnderFinger, disc / 2) << "no finger mark under the finger";
        EXPECT_EQ(s.markAfter, 0) << "the finger mark stayed after the finger was lifted";
        ASSERT_GT(std::fabs(s.stickTurn), 0.01f) << "the camera stick did not turn the view";
        // The same way as the stick, by a turn that shows.
        EXPECT_GT(s.swipeTurn * s.stickTurn, 0.0f) << "swiped " << s.swipeTurn << ", stick " << s.stickTurn;
        EXPECT_GT(std::fabs(s.swipeTurn), 0.05f);
        // A finger held still turns nothing.
        EXPECT_LT(std::fabs(s.stillTurn), std::fabs(s.swipeTurn) * 0.02f) << "still " << s.stillTurn;
    }
    // The pad's sensitivity runs from its least to its most with the look speed: the same swipe
    // turns the view further at the most.
    EXPECT_GT(seen.slowest.swipeTurn, 0.0f);
    EXPECT_GT(seen.fastest.swipeTurn, 2.0f * seen.slowest.swipeTurn)
        << "slowest " << seen.slowest.swipeTurn << ", fastest " << seen.fastest.swipeTurn;
}

// A finger slid off the pad past an edge: the finger mark stops on that edge, level with the
// finger, and shows nowhere near the finger itself.
TEST(SampleLookPadMesa, AFingerSlidOffThePadLeavesItsMarkOnTheEdge)
{
    auto const [x0, y0, x1, y1] = sample::kHudLookPad;
    float const midX = static_cast<float>(x0 + x1) / 2.0f, midY = static_cast<float>(y0 + y1) / 2.0f;
    float const halfWidth = static_cast<float>(x1 - x0) / 2, halfHeight = static_cast<float>(y1 - y0) / 2;
    struct Case {
        char const* edge;
        std::array<float, 2> step;  // HUD units a frame
        std::array<float, 2> edgePoint;
    } const cases[] = {
        {"right", {8, 0}, {static_cast<float>(x1), midY}},
        {"top", {0, -8}, {midX, static_cast<float>(y0)}},
    };
    struct Seen {
        int atEdge = -1, atFinger = -1, onPadBefore = -1;
        std::array<float, 2> finger{};
    };
    std::array<Seen, std::size(cases)> seen{};
    std::string why;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        if (!sampletest::HasMesaFrame()) {
            why = "no frame";
            return;
        }
        sampletest::Fingers fingers(game);
        fingers.Frames(4);
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            Case const& c = cases[k];
            Seen& s = seen[k];
            std::array<float, 2> at = {midX, midY};
            std::uint32_t const finger = fingers.Down(Hud(at[0], at[1]));
            fingers.Frames(2);
            s.onPadBefore = MarkPixels(at[0], at[1]);
            // Out past the edge by 80 units.
            float const travel = (c.step[0] != 0 ? halfWidth : halfHeight) + 80;
            for (int i = 0; static_cast<float>(i) * 8.0f < travel; ++i) {
                at = {at[0] + c.step[0], at[1] + c.step[1]};
                fingers.Move(finger, Hud(at[0], at[1]));
                fingers.Frames(1);
            }
            fingers.Frames(2);
            s.finger = at;
            s.atEdge = MarkPixels(c.edgePoint[0], c.edgePoint[1]);
            s.atFinger = MarkPixels(at[0], at[1]);
            fingers.Up(finger, Hud(at[0], at[1]));
            fingers.Frames(4);
        }
    }, true);
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(why.empty()) << why;
    int const disc = sample::kHudLookPadFingerRadius * sample::kHudLookPadFingerRadius * 3 * 600 * 600 / (640 * 640);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].edge);
        EXPECT_GT(seen[k].onPadBefore, disc / 2) << "no finger mark under the finger on the pad";
        // The half of the disc inside the pad at the least.
        EXPECT_GT(seen[k].atEdge, disc / 4) << "the mark is not on the edge";
        EXPECT_EQ(seen[k].atFinger, 0) << "the mark followed the finger off the pad to " << seen[k].finger[0] << ","
                                       << seen[k].finger[1];
    }
}

} // namespace lookpad
