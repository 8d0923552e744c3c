// On Mesa, the options' controls apply in play: with the left-handed layout chosen before the
// mission, a finger on the lower left disc turns the view and one on the upper right disc walks
// (the sticks' places swapped), and the look speed chosen is the HUD's camera stick's scale, at
// once when it changes in play too. With the right-handed layout the lower left disc walks.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Data/GameSettings.h"
#include "Hud/Hud.h"
#include "World/World.h"

#include "vntools/SampleHud.h"

#include <gtest/gtest.h>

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
        Character* player = world ? Character::Cast(world->m_player) : nullptr;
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

} // namespace
