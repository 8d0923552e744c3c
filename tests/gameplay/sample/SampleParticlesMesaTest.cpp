// On Mesa, the program plays the sample mission and the particle systems reach the player: a
// press of the drawn fire button shows the rifle's muzzle flash (its sprites in their colour
// where the muzzle falls on the screen) for the frame or two after the shot and never before
// or once it has passed; and the bullet strikes sparks off the wall it hits, in their colour
// around where the hit falls on the screen, gone again once the impact has left play.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Objects/SceneObject.h"
#include "Weapons/Weapon.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "World/WorldScene.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include "lumora/scene/node/ISceneNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

namespace sample = vntools::sample;
using sampletest::ScreenPoint;

// Pixels of a colour inside a square of half side `reach` around p (the whole screen when
// reach is negative).
int EffectPixels(sample::Colour c, ScreenPoint p, int reach)
{
    int const x0 = reach < 0 ? 0 : std::max(0, p.x - reach), x1 = reach < 0 ? sampletest::kMesaWidth : std::min(sampletest::kMesaWidth, p.x + reach);
    int const y0 = reach < 0 ? 0 : std::max(0, p.y - reach), y1 = reach < 0 ? sampletest::kMesaHeight : std::min(sampletest::kMesaHeight, p.y + reach);
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            count += sampletest::NearColour(sampletest::MesaPixel(x, y), c, 10) ? 1 : 0;
    return count;
}

struct ShotEffects {
    std::string missing;
    int flashBefore = -1;         // flash pixels anywhere before the shot
    int flashAtMuzzle = -1;       // most flash pixels around the muzzle in a frame after it
    int flashElsewhere = -1;      // and away from it in that frame
    int flashAfter = -1;          // anywhere once the flash has passed
    int roundsFired = -1;
    int sparksBefore = -1;        // spark pixels anywhere before the shot
    int sparksAtHit = -1;         // most spark pixels around the hit in a frame after it
    int sparksAfter = -1;         // anywhere once the impact has left play
    int impactsInPlay = -1;       // impacts in play just after the shot
    int impactsLater = -1;        // and once they have had their time
};

int ImpactCount(World& world)
{
    int n = 0;
    GameObjectManager* objects = world.GetGameObjectManager();
    for (GameObject* o = objects ? objects->Head() : nullptr; o; o = o->m_next)
        n += o->m_metatype == sample::kImpactMetatype && !o->IsUnspawned() ? 1 : 0;
    return n;
}

ShotEffects FireOneShot(sampletest::SampleGame& game)
{
    ShotEffects s;
    ::Gameplay* gameplay = game.Game();
    World* world = gameplay ? gameplay->GetWorld() : nullptr;
    Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    auto* weapon = player ? dynamic_cast<Weapon*>(player->GetCurrentWeapon()) : nullptr;
    CustomSceneManager* scene = world ? world->GetScene().GetSceneManager() : nullptr;
    if (!weapon || !scene || !weapon->GetMuzzleNode()) {
        s.missing = !weapon ? "no weapon" : !scene ? "no scene" : "the rifle has no muzzle node";
        return s;
    }
    game.Frame();
    // Nothing of either colour anywhere before the shot.
    s.flashBefore = EffectPixels(sample::kMuzzleFlashColour, {}, -1);
    s.sparksBefore = EffectPixels(sample::kImpactColour, {}, -1);
    int const rounds = weapon->GetAmmo();
    sampletest::Fingers fingers(game);
    ScreenPoint const fire = sampletest::HudOnScreen(static_cast<float>(sample::kHudFireButton[0]),
                                                     static_cast<float>(sample::kHudFireButton[1]));
    // The hit lies where the reticle aims, the view's centre, on the far wall.
    ScreenPoint const hit = {sampletest::kMesaWidth / 2, sampletest::kMesaHeight / 2};
    auto look = [&] {
        SceneObject::ForceUpdateAbsoluteTransformation(weapon->GetMuzzleNode());
        lumora::core::vector2df const m = scene->GetScreenPosition(weapon->GetMuzzleNode()->getAbsolutePosition(), false);
        ScreenPoint const muzzle = {static_cast<int>(std::lround(m.X)), static_cast<int>(std::lround(m.Y))};
        // The arms and what they hold are drawn in a slightly wider view than the scene's
        // camera projects: the flash lies a little below where the muzzle projects.
        int const near = EffectPixels(sample::kMuzzleFlashColour, muzzle, 64);
        if (near > s.flashAtMuzzle) {
            s.flashAtMuzzle = near;
            s.flashElsewhere = EffectPixels(sample::kMuzzleFlashColour, {}, -1) - near;
        }
        s.sparksAtHit = std::max(s.sparksAtHit, EffectPixels(sample::kImpactColour, hit, 60));
    };
    // One shot: the finger on the button until the rifle fires, then off it.
    std::uint32_t const finger = fingers.Down(fire);
    for (int frame = 0; frame < 10 && weapon->GetAmmo() == rounds; ++frame) {
        game.Frame();
        look();
    }
    fingers.Up(finger, fire);
    s.roundsFired = rounds - weapon->GetAmmo();
    s.impactsInPlay = ImpactCount(*world);
    for (int frame = 0; frame < 4; ++frame) {
        game.Frame();
        look();
    }
    // The flash lasts 33 ms, the sparks their impact's time.
    for (int ms = 0; ms < sample::kImpactMs + 200; ms += sampletest::SampleGame::kFrameMs)
        game.Frame();
    s.flashAfter = EffectPixels(sample::kMuzzleFlashColour, {}, -1);
    s.sparksAfter = EffectPixels(sample::kImpactColour, {}, -1);
    s.impactsLater = ImpactCount(*world);
    return s;
}

TEST(SampleParticlesMesa, AShotShowsTheMuzzleFlashAtTheMuzzleAndSparksWhereItHitsAndNeitherOtherwise)
{
    ShotEffects s;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) { s = FireOneShot(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.missing.empty()) << s.missing;
    EXPECT_EQ(s.roundsFired, 1);
    EXPECT_EQ(s.flashBefore, 0) << "a flash before any shot";
    // A few sprites of 6 units a few tens of units from the eye cover well over a hundred pixels.
    EXPECT_GT(s.flashAtMuzzle, 100) << "no flash at the muzzle after the shot";
    EXPECT_EQ(s.flashElsewhere, 0) << "the flash's colour away from the muzzle";
    EXPECT_EQ(s.flashAfter, 0) << "the flash outlived its frame";
    EXPECT_EQ(s.sparksBefore, 0);
    EXPECT_EQ(s.impactsInPlay, 1) << "the bullet left no impact on the wall";
    EXPECT_GT(s.sparksAtHit, 10) << "no sparks where the bullet hit";
    EXPECT_EQ(s.impactsLater, 0) << "the impact stayed in play";
    EXPECT_EQ(s.sparksAfter, 0) << "the sparks outlived their impact";
}

} // namespace
