// On Mesa, the sprint's blur gives way to a fast turn's: the sprint's blur towards the view's
// middle runs only alone, so while the player sprints a turn of more than 0.021 radians in a step
// draws the view with the turn's blur alone, each pixel the mean of the plain frame at it and
// shifted either way by 0.019 times the turn, not blurred towards the middle as well; the
// sprint's blur stays switched on and shows again once the turn stops.
#include "gameplay/sample/SampleFrameMatch.h"
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Core/AngleFunctions.h"
#include "Effects/EffectParam.h"
#include "Effects/PostEffects.h"
#include "InGame/Gameplay.h"
#include "Level/ScreenEffects.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "World/World.h"

#include "vntools/SampleHud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace sprintturnmesa {
namespace {

namespace sample = vntools::sample;

struct Seen {
    std::string why;
    bool sprinting = false, sprintBlurOn = false;
    bool sprintBlurKept = false;   // still switched on over the turn's frame
    int effectDuring = -2;         // the timed effect of the turn's frame
    bool sprintShownAfter = false; // the sprint's blur drawn once the turn stopped
    float turn = 0;                // the camera's yaw change over the turn's step (radians)
    float offsetX = 0, offsetY = 0;
    float sprintScale = 0;
    lumora::core::vector2d<float> sprintCentre;
    float rayIn = 0, rayOut = 0;
    std::vector<unsigned char> turned, plain;
};

Seen WatchSprintAndTurn(sampletest::SampleGame& game)
{
    Seen s;
    ::Gameplay* gameplay = game.Game();
    World* world = gameplay ? gameplay->GetWorld() : nullptr;
    Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    CustomSceneManager const* scene = world ? world->GetRoomScene() : nullptr;
    PostEffects* stack = PostEffects::s_instance;
    if (!player || !scene || !stack || !sampletest::HasMesaFrame()) {
        s.why = !player ? "no player" : !scene ? "no scene" : !stack ? "no post effects" : "no frame";
        return s;
    }
    // A finger on the sprint stick, the movement stick pushed ahead.
    sampletest::Fingers fingers(game);
    fingers.Frames(4);
    sampletest::SprintAhead(fingers);
    fingers.Frames(12);
    s.sprinting = player->IsSprinting();
    s.sprintBlurOn = stack->IsEffectActive(PostEffects::RadialCircleBlur);
    ScreenEffects& effects = gameplay->GetScreenEffects();

    // Aside and back in two steps: the second is drawn facing as before, after a turn back.
    auto yaw = [&] { return std::atan2(scene->GetCameraDirection().X, scene->GetCameraDirection().Z); };
    lumora::core::vector3df const facing = player->GetRotation();
    player->SetRotation({facing.X, facing.Y + 0.3f, facing.Z});
    game.Frame();
    float const aside = yaw();
    player->SetRotation(facing);
    game.Frame();
    s.turn = std::fabs(GetAngleDeltaRad(aside, yaw()));
    s.effectDuring = effects.Current();
    s.sprintBlurKept = stack->IsEffectActive(PostEffects::RadialCircleBlur);
    auto const& motion = stack->EffectAs<PostEffects::EffectParamMotionBlur>(PostEffects::MotionBlur);
    s.offsetX = motion.blurOffsetX;
    s.offsetY = motion.blurOffsetY;
    auto const& sprint = stack->EffectAs<PostEffects::EffectParamRadialCircleBlur>(PostEffects::RadialCircleBlur);
    s.sprintScale = sprint.scale;
    s.sprintCentre = sprint.center;
    s.rayIn = sprint.circleRayIn;
    s.rayOut = sprint.circleRayOut;
    s.turned = sampletest::MesaFrame();
    sampletest::KeepMesaShot("sprint_turned");

    // The plain frame: a step of no time, where the player stands, both blurs off.
    game.frameMs = 0;
    effects.m_options.motionBlur = effects.m_options.sprintEffect = false;
    effects.StopPostEffect(true);
    stack->DesactivateEffect(PostEffects::RadialCircleBlur);
    game.Frame();
    s.plain = sampletest::MesaFrame();

    // Sprinting on without turning: the turn's blur is over and the sprint's is back.
    effects.m_options.motionBlur = effects.m_options.sprintEffect = true;
    game.frameMs = sampletest::SampleGame::kFrameMs;
    fingers.Frames(2);
    s.sprintShownAfter = player->IsSprinting() && effects.Current() == ScreenEffects::kNone &&
                         stack->IsEffectActive(PostEffects::RadialCircleBlur);
    return s;
}

TEST(SampleSprintTurnMesa, AFastTurnWhileSprintingShowsTheTurnsBlurAloneAndTheSprintsAfterIt)
{
    Seen s;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) { s = WatchSprintAndTurn(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_TRUE(s.sprinting) << "the sprint stick did not sprint";
    ASSERT_TRUE(s.sprintBlurOn) << "no blur while sprinting";
    EXPECT_NEAR(s.turn, 0.3f, 0.01f);
    ASSERT_EQ(s.effectDuring, ScreenEffects::kMotionBlur);
    EXPECT_TRUE(s.sprintBlurKept) << "the turn switched the sprint's blur off";
    EXPECT_NEAR(std::fabs(s.offsetX), 0.019f * s.turn, 1e-4f);
    ASSERT_LT(s.sprintScale, 0.0f);
    EXPECT_TRUE(s.sprintShownAfter) << "the sprint's blur did not come back after the turn";
    std::size_t const size = static_cast<std::size_t>(sampletest::kMesaWidth * sampletest::kMesaHeight * 4);
    ASSERT_EQ(s.turned.size(), size);
    ASSERT_EQ(s.plain.size(), size);

    // Each pixel of the turn's frame as the turn's blur gives it from the plain frame; and where
    // the sprint's blur on top would have changed that by more than the frame's dither, counted.
    int const w = sampletest::kMesaWidth, h = sampletest::kMesaHeight;
    int compared = 0, matched = 0, sprintWouldShow = 0, worst = 0;
    std::string first;
    // Areas of the view clear of the controls and the arms (left, top, right, bottom, from the
    // top left): the ceiling's edge on the back wall and the doorway's top, the crate at the right,
    // the floor's edge left of the doorway.
    constexpr int kClear[][4] = {{240, 150, 600, 280}, {880, 250, 1024, 520}, {280, 380, 375, 470}};
    // An effect's second coordinate runs down the screen: in the frame's rows it steps the other way.
    auto plainAt = [&](float u, float v, int k) {
        return sampletest::FilteredAt(s.plain, u * static_cast<float>(w) - 0.5f, v * static_cast<float>(h) - 0.5f, k);
    };
    for (auto const& part : kClear)
        for (int top = part[1]; top < part[3]; ++top)
            for (int x = part[0]; x < part[2]; ++x) {
                int const y = h - 1 - top;
                float const u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
                float const v = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
                float const r = std::hypot(u - s.sprintCentre.X, (1.0f - v) - s.sprintCentre.Y);
                float const t = std::clamp((r - s.rayIn) / (s.rayOut - s.rayIn), 0.0f, 1.0f);
                float const ring = t * t * (3.0f - 2.0f * t);
                float const du = (u - s.sprintCentre.X) * s.sprintScale, dv = ((1.0f - v) - s.sprintCentre.Y) * s.sprintScale;
                int d = 0, apart = 0;
                for (int k = 0; k < 3; ++k) {
                    float const turned = (plainAt(u - s.offsetX, v + s.offsetY, k) + plainAt(u, v, k) +
                                          plainAt(u + s.offsetX, v - s.offsetY, k)) / 3.0f;
                    // The sprint's blur of the turn's: four samples of it stepping towards the middle.
                    float radial = 0;
                    for (int step = 0; step < 4; ++step) {
                        float const su = u + static_cast<float>(step) * du, sv = v - static_cast<float>(step) * dv;
                        radial += 0.25f * (plainAt(su - s.offsetX, sv + s.offsetY, k) + plainAt(su, sv, k) +
                                           plainAt(su + s.offsetX, sv - s.offsetY, k)) / 3.0f;
                    }
                    float const both = turned + ring * (radial - turned);
                    apart = std::max(apart, static_cast<int>(std::lround(std::fabs(both - turned))));
                    d = std::max(d, static_cast<int>(std::lround(std::fabs(turned - sampletest::FilteredAt(s.turned, static_cast<float>(x), static_cast<float>(y), k)))));
                }
                ++compared;
                sprintWouldShow += apart > 24 ? 1 : 0;
                // Within the frame's dither: it keeps five bits of red and blue.
                if (d <= 9)
                    ++matched;
                else if (first.empty())
                    first = std::to_string(x) + ", " + std::to_string(top) + " by " + std::to_string(d);
                worst = std::max(worst, d);
            }
    ASSERT_GT(compared, 50000);
    ASSERT_GT(sprintWouldShow, 100) << "the parts compared do not tell the two blurs apart";
    EXPECT_EQ(matched, compared) << matched << " of " << compared << " as the turn's blur alone gives them, the worst off by " << worst
                                 << ", the first at " << first;
}

} // namespace
} // namespace sprintturnmesa
