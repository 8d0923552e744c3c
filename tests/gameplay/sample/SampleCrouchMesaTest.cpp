// On Mesa, the mission's player crouches and stands with the HUD's crouch button: the view
// drops and comes back (less of the ceiling in sight while crouched). Running with a finger on
// the sprint stick and the movement stick pushed, that finger moved onto the crouch button
// slides him on along the floor, and he ends the slide crouched.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "World/World.h"

#include "lumora/scene/camera/ICameraSceneNode.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

namespace sample = vntools::sample;

// Ceiling pixels in the upper third of the frame.
int CeilingPixels()
{
    int n = 0;
    for (int y = 0; y < sampletest::kMesaHeight / 3; ++y)
        for (int x = 0; x < sampletest::kMesaWidth; x += 2)
            n += sampletest::NearColour(sampletest::MesaPixel(x, y), sample::kCeilingColour, 6) ? 1 : 0;
    return n;
}

struct CrouchSeen {
    std::string why;
    float eyeStanding = 0, eyeCrouched = 0, eyeBack = 0;
    int ceilingStanding = -1, ceilingCrouched = -1, ceilingBack = -1;
    bool crouched = false, stoodUp = false;
    bool sprinting = false, slid = false, crouchedAfterSlide = false, slidingAfter = true;
    float sprintX = 0, slideStartX = 0, slideEndX = 0;
    int slideFrames = 0;
};

TEST(SampleCrouchMesa, TheCrouchButtonLowersTheViewAndACrouchWhileSprintingSlidesThePlayerOn)
{
    CrouchSeen seen;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        World* world = game.Game()->GetWorld();
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        CustomSceneManager* scene = world ? world->GetRoomScene() : nullptr;
        if (!player || !scene || !sampletest::HasMesaFrame()) {
            seen.why = !player ? "no player" : !scene ? "no scene" : "no frame";
            return;
        }
        auto hud = [](std::array<int, 2> p, int dx, int dy) {
            return sampletest::HudOnScreen(static_cast<float>(p[0] + dx), static_cast<float>(p[1] + dy));
        };
        auto eye = [scene] {
            auto const camera = scene->getActiveCamera();
            return camera ? camera->getAbsolutePosition().Y : 0.0f;
        };
        sampletest::Fingers fingers(game);
        fingers.Frames(4);
        seen.eyeStanding = eye();
        seen.ceilingStanding = CeilingPixels();

        // A tap on the crouch button: down; another: up again.
        fingers.Tap(hud(sample::kHudCrouchButton, 0, 0));
        fingers.Frames(12);
        seen.crouched = player->IsCrouched();
        seen.eyeCrouched = eye();
        seen.ceilingCrouched = CeilingPixels();
        fingers.Tap(hud(sample::kHudCrouchButton, 0, 0));
        fingers.Frames(12);
        seen.stoodUp = !player->IsCrouched();
        seen.eyeBack = eye();
        seen.ceilingBack = CeilingPixels();

        // A finger on the sprint stick, the movement stick pushed ahead: the player sprints.
        sampletest::SprintFingers const sprint = sampletest::SprintAhead(fingers);
        fingers.Frames(20);
        seen.sprinting = player->IsSprinting();
        seen.sprintX = player->GetPosition().X;
        // The sprinting finger moves to the crouch button: a slide, which ends crouched.
        fingers.Up(sprint.sprint, sprint.sprintAt);
        std::uint32_t const crouch = fingers.Down(hud(sample::kHudCrouchButton, 0, 0));
        fingers.Frames(3);
        fingers.Up(crouch, hud(sample::kHudCrouchButton, 0, 0));
        seen.slideStartX = player->GetPosition().X;
        for (int i = 0; i < 120 && (!seen.slid || player->IsSliding()); ++i) {
            fingers.Frames(1);
            if (player->IsSliding()) {
                seen.slid = true;
                ++seen.slideFrames;
            }
        }
        fingers.Frames(2);
        seen.slideEndX = player->GetPosition().X;
        seen.slidingAfter = player->IsSliding();
        seen.crouchedAfterSlide = player->IsCrouched();
        fingers.Up(sprint.thumb, sprint.thumbAt);
        fingers.Frames(2);
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(seen.why.empty()) << seen.why;

    EXPECT_TRUE(seen.crouched) << "the crouch button did not crouch the player";
    EXPECT_NEAR(seen.eyeStanding - seen.eyeCrouched, 50.0f, 5.0f) << seen.eyeStanding << " then " << seen.eyeCrouched;
    EXPECT_LT(seen.ceilingCrouched, seen.ceilingStanding * 95 / 100) << seen.ceilingStanding << " then " << seen.ceilingCrouched;
    EXPECT_TRUE(seen.stoodUp);
    EXPECT_NEAR(seen.eyeBack, seen.eyeStanding, 1.0f);
    EXPECT_NEAR(seen.ceilingBack, seen.ceilingStanding, seen.ceilingStanding / 50 + 2);

    EXPECT_TRUE(seen.sprinting) << "the sprint stick did not sprint";
    EXPECT_TRUE(seen.slid) << "no slide";
    EXPECT_GT(seen.slideFrames, 10);
    EXPECT_GT(seen.slideEndX - seen.slideStartX, 100.0f) << seen.slideStartX << " to " << seen.slideEndX;
    EXPECT_FALSE(seen.slidingAfter);
    EXPECT_TRUE(seen.crouchedAfterSlide) << "the slide ends crouched";
}

} // namespace
