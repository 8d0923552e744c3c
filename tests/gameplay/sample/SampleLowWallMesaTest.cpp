// On Mesa, the player takes cover behind room b's low wall: walking into the cover zone behind it
// he crouches by himself and the view drops behind the wall (the wall fills the lower frame and
// a ray from across the room to his eye meets the wall); the crouch button stands him up to look
// over it (the eye clear of the wall again, still in cover) and down again; walking back out of
// the zone he leaves the cover and stands.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Core/MathConstants.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "World/Zones/CoverZone.h"

#include "lumora/scene/camera/ICameraSceneNode.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleLowWall.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace sample = vntools::sample;
using vec3 = lumora::core::vector3df;

// The low wall's pixels in the frame's lower half.
int LowWallPixels()
{
    int n = 0;
    for (int y = sampletest::kMesaHeight / 2; y < sampletest::kMesaHeight; y += 2)
        for (int x = 0; x < sampletest::kMesaWidth; x += 2)
            n += sampletest::NearColour(sampletest::MesaPixel(x, y), sample::kLowerFloorColour, 6) ? 1 : 0;
    return n;
}

struct CoverLook {
    float eye = 0;
    int wall = -1;
    bool crouched = false, inCover = false, blocked = false;
};

struct CoverSeen {
    std::string why;
    CoverLook before, down, up, downAgain, out;
    int walkFrames = 0;
};

TEST(SampleLowWallMesa, ThePlayerTakesCoverBehindTheLowWallLooksOverItStandingAndLeavesItWalkingOut)
{
    CoverSeen seen;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        World* world = game.Game()->GetWorld();
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        CustomSceneManager* scene = world ? world->GetRoomScene() : nullptr;
        auto* zone = world && world->GetGameObjectManager()
                         ? dynamic_cast<CoverZone*>(world->GetGameObjectManager()->GetGameObjectByName(sample::kLowWallCoverName))
                         : nullptr;
        if (!player || !scene || !zone || !sampletest::HasMesaFrame()) {
            seen.why = !player ? "no player" : !scene ? "no scene" : !zone ? "no cover zone" : "no frame";
            return;
        }
        sampletest::Fingers fingers(game);
        // Along the cover's tile, within the room's floor plan.
        float const z = static_cast<float>(sample::kLowWallCoverPosition[1]) + 30.0f;
        auto look = [&] {
            CoverLook l;
            auto const camera = scene->getActiveCamera();
            l.eye = camera ? camera->getAbsolutePosition().Y : 0.0f;
            l.wall = LowWallPixels();
            l.crouched = player->IsCrouched();
            l.inCover = player->GetCover() == zone;
            // A ray from across the room, at a standing man's chest, to the eye.
            vec3 const from(1900.0f, 120.0f, z);
            vec3 const eye = camera ? camera->getAbsolutePosition() : vec3();
            auto const hit = world->CollideRay(nullptr, from, eye - from, nullptr, nullptr, true);
            l.blocked = hit.m_distance > 0.0f && hit.m_distance < (eye - from).getLength() - 1.0f;
            return l;
        };
        // Through the doorway into room b (a frame on each side, so that his room follows him),
        // then a tile short of the cover along the room's near wall, facing the wall (+x).
        for (float const doorway : {900.0f, 1100.0f}) {
            player->SetPosition(vec3(doorway, player->GetPosition().Y, 500.0f));
            player->UpdateFloor(false);
            game.Frame();
        }
        player->SetPosition(vec3(static_cast<float>(sample::kLowWallCoverPosition[0]) - 100.0f, player->GetPosition().Y, z));
        player->m_rotation.Y = -kPi / 2.0f;
        player->UpdateFloor(false);
        fingers.Frames(20);
        seen.before = look();

        // Pushed ahead on the movement stick until he is in the zone.
        auto const stick = sampletest::HudOnScreen(float(sample::kHudMoveStick[0]), float(sample::kHudMoveStick[1]));
        auto const ahead = sampletest::HudOnScreen(float(sample::kHudMoveStick[0]),
                                                   float(sample::kHudMoveStick[1] - sample::kHudStickReach / 2));
        std::uint32_t const thumb = fingers.Down(stick);
        fingers.Frames(1);
        fingers.Move(thumb, ahead);
        for (; seen.walkFrames < 90 && player->GetCover() != zone; ++seen.walkFrames)
            fingers.Frames(1);
        fingers.Up(thumb, ahead);
        fingers.Frames(20);
        seen.down = look();

        auto const crouchButton = sampletest::HudOnScreen(float(sample::kHudCrouchButton[0]), float(sample::kHudCrouchButton[1]));
        fingers.Tap(crouchButton);
        fingers.Frames(12);
        seen.up = look();
        fingers.Tap(crouchButton);
        fingers.Frames(12);
        seen.downAgain = look();

        // Back out of the zone (the stick pulled back).
        auto const back = sampletest::HudOnScreen(float(sample::kHudMoveStick[0]),
                                                  float(sample::kHudMoveStick[1] + sample::kHudStickReach / 2));
        std::uint32_t const again = fingers.Down(stick);
        fingers.Frames(1);
        fingers.Move(again, back);
        for (int i = 0; i < 90 && player->GetCover() == zone; ++i)
            fingers.Frames(1);
        fingers.Frames(5);
        fingers.Up(again, back);
        fingers.Frames(20);
        seen.out = look();
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(seen.why.empty()) << seen.why;

    EXPECT_FALSE(seen.before.inCover);
    EXPECT_FALSE(seen.before.crouched);
    EXPECT_FALSE(seen.before.blocked) << "the standing player's eye is seen over the wall";

    EXPECT_TRUE(seen.down.inCover) << "not in cover after " << seen.walkFrames << " frames";
    EXPECT_TRUE(seen.down.crouched) << "in cover the player crouches";
    EXPECT_NEAR(seen.before.eye - seen.down.eye, 50.0f, 5.0f) << seen.before.eye << " then " << seen.down.eye;
    EXPECT_GT(seen.down.wall, seen.before.wall * 3 / 2) << seen.before.wall << " then " << seen.down.wall;
    EXPECT_TRUE(seen.down.blocked) << "the crouched player's eye is behind the wall";

    EXPECT_TRUE(seen.up.inCover) << "standing up keeps the cover";
    EXPECT_FALSE(seen.up.crouched);
    EXPECT_NEAR(seen.up.eye, seen.before.eye, 5.0f);
    EXPECT_LT(seen.up.wall, seen.down.wall * 2 / 3) << seen.down.wall << " then " << seen.up.wall;
    EXPECT_FALSE(seen.up.blocked) << "standing he looks over the wall";

    EXPECT_TRUE(seen.downAgain.inCover);
    EXPECT_TRUE(seen.downAgain.crouched);
    EXPECT_TRUE(seen.downAgain.blocked);

    EXPECT_FALSE(seen.out.inCover) << "walked out, he left the cover";
    EXPECT_FALSE(seen.out.crouched) << "out of cover he stands";
    EXPECT_NEAR(seen.out.eye, seen.before.eye, 5.0f);
}

} // namespace
