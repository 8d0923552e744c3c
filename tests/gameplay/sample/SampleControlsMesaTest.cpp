// On Mesa, the options' controls apply in play: with the left-handed layout chosen before the
// mission, a finger on the lower left disc turns the view and one on the upper right disc walks
// (the sticks' places swapped), and the look speed chosen is the HUD's camera stick's scale, at
// once when it changes in play too. With the right-handed layout the lower left disc walks.
// The inverted look chosen in the options turns the view the other way for the same drag.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Data/GameSettings.h"
#include "Hud/Hud.h"
#include "World/World.h"

#include "vntools/SampleHud.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace {

namespace sample = vntools::sample;

struct Drags {
    std::string why;
    float scale = -1, scaleLater = -1;
    float lowerLeftTurn = 0, lowerLeftWalk = 0;    // what a drag on the lower left disc did
    float upperRightTurn = 0, upperRightWalk = 0;  // and one on the upper right disc
};

// A finger on a disc's centre, pushed up (towards the top of the screen) for a few frames.
void Push(sampletest::SampleGame& game, Character& player, std::array<int, 2> disc, float& turn, float& walk)
{
    sampletest::Fingers fingers(game);
    auto at = [](std::array<int, 2> p, int dx, int dy) {
        return sampletest::HudOnScreen(static_cast<float>(p[0] + dx), static_cast<float>(p[1] + dy));
    };
    float const yaw = player.GetRotation().Y;
    auto const place = player.GetPosition();
    std::uint32_t const finger = fingers.Down(at(disc, 0, 0));
    fingers.Frames(1);
    // Up and to the right: a walk forward, or a turn.
    fingers.Move(finger, at(disc, sample::kHudStickReach / 2, -sample::kHudStickReach));
    fingers.Frames(10);
    fingers.Up(finger, at(disc, sample::kHudStickReach / 2, -sample::kHudStickReach));
    fingers.Frames(4);
    turn = std::fabs(player.GetRotation().Y - yaw);
    walk = player.GetPosition().getDistanceFrom(place);
}

Drags PlayWith(bool leftHanded, int lookSpeed)
{
    Drags d;
    bool const ready = sampletest::RunSampleProgram(false, &sampletest::CaptureMesaFrame, [&](sampletest::SampleGame& game) {
        GameSettings* settings = GameSettings::GetInstance();
        if (!settings) {
            d.why = "no settings";
            return;
        }
        // As the options set them before the mission (speeds in whole hundredths, which the
        // settings keep truncated).
        if (settings->m_leftHanded != leftHanded)
            settings->ToggleLeftHandedMode();
        settings->SetCameraSpeed(static_cast<float>(lookSpeed) / 100.0f);
        if (!game.PlayFirstMission(d.why))
            return;
        for (int i = 0; i < 12; ++i)
            game.Frame();
        ::Gameplay* gameplay = game.Game();
        auto* hud = gameplay ? dynamic_cast<Hud*>(gameplay->GetHud()) : nullptr;
        World* world = gameplay ? gameplay->GetWorld() : nullptr;
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        if (!hud || !player) {
            d.why = !hud ? "no HUD" : "no player";
            return;
        }
        d.scale = hud->GetThumbstickCameraSensitivityScale();
        Push(game, *player, sample::kHudMoveStick, d.lowerLeftTurn, d.lowerLeftWalk);
        Push(game, *player, sample::kHudCameraStick, d.upperRightTurn, d.upperRightWalk);
        // Changed in play (the pause menu's options), the speed applies at once.
        settings->SetCameraSpeed(0.25f);
        d.scaleLater = hud->GetThumbstickCameraSensitivityScale();
    });
    if (!ready)
        d.why = "no OpenGL ES 2 context";
    return d;
}

TEST(SampleControlsMesa, TheLeftHandedLayoutSwapsTheSticksAndTheLookSpeedScalesTheCameraStick)
{
    Drags const left = PlayWith(true, 75);
    if (left.why == "no OpenGL ES 2 context")
        GTEST_SKIP() << left.why;
    ASSERT_TRUE(left.why.empty()) << left.why;
    EXPECT_FLOAT_EQ(left.scale, 0.75f);
    EXPECT_FLOAT_EQ(left.scaleLater, 0.25f);
    // Left-handed: the lower left disc turns the view and leaves the player where he was; the
    // upper right one walks him.
    EXPECT_GT(left.lowerLeftTurn, 0.05f);
    EXPECT_LT(left.lowerLeftWalk, 5.0f);
    EXPECT_GT(left.upperRightWalk, 20.0f);
    EXPECT_LT(left.upperRightTurn, 0.01f);

    Drags const right = PlayWith(false, 50);
    ASSERT_TRUE(right.why.empty()) << right.why;
    EXPECT_FLOAT_EQ(right.scale, 0.5f);
    EXPECT_GT(right.lowerLeftWalk, 20.0f);
    EXPECT_LT(right.lowerLeftTurn, 0.01f);
    EXPECT_GT(right.upperRightTurn, 0.05f);
}

// What one drag up on the camera stick did to the view, with the inverted look on or off.
struct Tilt {
    std::string why;
    float pitchBefore = 0, pitchAfter = 0;
    int ceiling = 0, floor = 0;  // pixels of each colour in the frame after the drag
};

Tilt TiltWith(bool inverted)
{
    Tilt t;
    bool const ready = sampletest::RunSampleProgram(false, &sampletest::CaptureMesaFrame, [&](sampletest::SampleGame& game) {
        GameSettings* settings = GameSettings::GetInstance();
        if (!settings) {
            t.why = "no settings";
            return;
        }
        // As the options' button sets it before the mission.
        if (settings->m_invertedYAxis != inverted)
            settings->ToggleInvertedYAxis();
        if (!game.PlayFirstMission(t.why))
            return;
        for (int i = 0; i < 12; ++i)
            game.Frame();
        ::Gameplay* gameplay = game.Game();
        auto* hud = gameplay ? dynamic_cast<Hud*>(gameplay->GetHud()) : nullptr;
        if (!hud) {
            t.why = "no HUD";
            return;
        }
        t.pitchBefore = hud->m_cameraPitch;
        sampletest::Fingers fingers(game);
        auto at = [](std::array<int, 2> p, int dy) {
            return sampletest::HudOnScreen(static_cast<float>(p[0]), static_cast<float>(p[1] + dy));
        };
        std::uint32_t const finger = fingers.Down(at(sample::kHudCameraStick, 0));
        fingers.Frames(1);
        // Straight up, the stick's full reach, held for sixteen frames.
        fingers.Move(finger, at(sample::kHudCameraStick, -sample::kHudStickReach));
        fingers.Frames(16);
        fingers.Up(finger, at(sample::kHudCameraStick, -sample::kHudStickReach));
        fingers.Frames(2);
        t.pitchAfter = hud->m_cameraPitch;
        for (int y = 0; y < sampletest::kMesaHeight; y += 4)
            for (int x = 0; x < sampletest::kMesaWidth; x += 4) {
                sampletest::Pixel const p = sampletest::MesaPixel(x, y);
                t.ceiling += sampletest::NearColour(p, sample::kCeilingColour, 12) ? 1 : 0;
                t.floor += sampletest::NearColour(p, sample::kFloorColour, 12) ? 1 : 0;
            }
    });
    if (!ready)
        t.why = "no OpenGL ES 2 context";
    return t;
}

TEST(SampleControlsMesa, TheInvertedLookTurnsTheViewTheOtherWayForTheSameDrag)
{
    Tilt const plain = TiltWith(false);
    if (plain.why == "no OpenGL ES 2 context")
        GTEST_SKIP() << plain.why;
    ASSERT_TRUE(plain.why.empty()) << plain.why;
    Tilt const inverted = TiltWith(true);
    ASSERT_TRUE(inverted.why.empty()) << inverted.why;
    EXPECT_FLOAT_EQ(plain.pitchBefore, inverted.pitchBefore) << "both start from the same view";
    float const up = plain.pitchAfter - plain.pitchBefore;
    float const down = inverted.pitchAfter - inverted.pitchBefore;
    EXPECT_GT(std::fabs(up), 0.5f) << "the drag tilts the view";
    EXPECT_GT(std::fabs(down), 0.5f);
    EXPECT_LT(up * down, 0.0f) << "the same drag tilts the other way: " << up << " and " << down;
    // On the screen: one drag leaves the view on the ceiling, the other on the floor.
    bool const plainUp = plain.ceiling > plain.floor;
    EXPECT_NE(plainUp, inverted.ceiling > inverted.floor)
        << "ceiling/floor pixels: " << plain.ceiling << "/" << plain.floor << " and " << inverted.ceiling << "/"
        << inverted.floor;
    EXPECT_TRUE(plainUp) << "a drag up looks up unless the look is inverted";
}

} // namespace
