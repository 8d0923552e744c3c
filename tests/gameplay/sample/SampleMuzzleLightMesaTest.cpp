// On Mesa, the rifle's muzzle light: the crate of levels of detail set before the player at the
// height of his eyes, he fires one shot past it. The frame of the flash has the game's point
// light at the rifle's muzzle, in the rifle's light colour, and the crate's body drawn brighter
// by it, each point by the light's colour times its nearness to the light (a crate further off
// takes less); the frames before the shot and after the flash show the body's flat colour.
#include "gameplay/sample/SampleMissionInPlay.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Effects/LightManager.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Objects/SceneObject.h"
#include "Weapons/Weapon.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "lumora/scene/camera/ICameraSceneNode.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

namespace sample = vntools::sample;
using lumora::core::vector3df;
using sampletest::Pixel;

// Points of the crate's face toward the player, up and aside from its middle (units), clear of
// the sparks at the view's centre, the arms below it and the HUD's sticks.
struct FacePoint {
    float up, aside;
};
constexpr FacePoint kFacePoints[] = {{25, 25}, {25, -25}, {32, 0}, {15, -30}, {30, 30}};

// The frame keeps five bits of red and blue and six of green, dithered: a colour lands within a
// step of five bits of its value.
constexpr int kFrameTolerance = 9;

struct PointSeen {
    vector3df at;
    bool onScreen = false;
    Pixel before{-1, -1, -1}, lit{-1, -1, -1}, after{-1, -1, -1};
};

struct LightSeen {
    std::string why;
    bool fired = false, lightOn = false, lightAfter = true;
    vector3df light, muzzle, intensity;
    std::vector<PointSeen> points;
};

// The crate's face `gap` beyond the muzzle, its middle at the eye's height, and one shot.
LightSeen FireBesideTheCrate(sampletest::SampleGame& game, float gap)
{
    LightSeen s;
    sampletest::MissionInPlay const m = sampletest::FindMissionInPlay(game);
    World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
    auto* weapon = m.player ? dynamic_cast<Weapon*>(m.player->GetCurrentWeapon()) : nullptr;
    CustomSceneManager* scene = world ? world->GetRoomScene() : nullptr;
    LightManager* lights = scene ? scene->GetLightManager() : nullptr;
    GameObject* crate = world ? world->GetGameObjectManager()->GetGameObjectByName(sample::kLodCrateName) : nullptr;
    if (!weapon || !scene || !lights || !crate || !weapon->GetMuzzleNode() || !sampletest::HasMesaFrame()) {
        s.why = !weapon ? "no weapon" : !scene ? "no scene" : !lights ? "no light manager" : !crate ? "no crate"
              : !weapon->GetMuzzleNode() ? "no muzzle" : "no frame";
        return s;
    }
    vector3df const eye = scene->getActiveCamera()->getAbsolutePosition();
    vector3df ahead = scene->getActiveCamera()->getTarget() - eye;
    ahead.Y = 0;
    ahead.normalize();
    vector3df const side(-ahead.Z, 0.0f, ahead.X);
    float const half = sample::kLodCrateSize / 2;
    SceneObject::ForceUpdateAbsoluteTransformation(weapon->GetMuzzleNode());
    float const muzzleAhead = (weapon->GetMuzzleNode()->getAbsolutePosition() - eye).dotProduct(ahead);
    vector3df const middle = eye + ahead * (muzzleAhead + gap + half);
    crate->SetPosition({middle.X, middle.Y - half, middle.Z});
    crate->InitRoom();
    crate->SetVisible(true);
    for (int i = 0; i < 4; ++i)
        game.Frame();
    for (FacePoint const& f : kFacePoints) {
        PointSeen p;
        p.at = middle - ahead * half + vector3df(0.0f, f.up, 0.0f) + side * f.aside;
        s.points.push_back(p);
    }
    auto read = [&](Pixel PointSeen::*member) {
        for (PointSeen& p : s.points) {
            lumora::core::vector2d<int> at;
            p.onScreen = scene->GetScreenPosition(p.at, at, false) && at.X >= 0 && at.Y >= 0 && at.X < sampletest::kMesaWidth &&
                         at.Y < sampletest::kMesaHeight;
            p.*member = p.onScreen ? sampletest::MesaPixel(at.X, at.Y) : Pixel{-1, -1, -1};
        }
    };
    read(&PointSeen::before);
    // One shot: the finger on the fire button until the rifle fires. The lights a frame
    // registered light what it draws.
    int const rounds = weapon->GetAmmo();
    sampletest::Fingers fingers(game);
    sampletest::ScreenPoint const fire = sampletest::HudOnScreen(static_cast<float>(sample::kHudFireButton[0]),
                                                                 static_cast<float>(sample::kHudFireButton[1]));
    std::uint32_t const finger = fingers.Down(fire);
    for (int frame = 0; frame < 10 && !s.lightOn; ++frame) {
        game.Frame();
        PointLightInfo const light = lights->GetDominantLight(middle);
        if (!light.IsEmpty() && weapon->IsMuzzleLightOn()) {
            s.lightOn = true;
            s.light = light.GetPosition();
            s.intensity = light.GetIntensity();
            s.muzzle = weapon->GetMuzzleNode()->getAbsolutePosition();
            read(&PointSeen::lit);
            sampletest::KeepMesaShot("muzzle_light_" + std::to_string(static_cast<int>(gap)));
        }
    }
    fingers.Up(finger, fire);
    s.fired = weapon->GetAmmo() < rounds;
    // Past the flash and the sparks of the shot.
    for (int ms = 0; ms < sample::kImpactMs + 200; ms += sampletest::SampleGame::kFrameMs)
        game.Frame();
    s.lightAfter = !lights->GetDominantLight(middle).IsEmpty();
    read(&PointSeen::after);
    return s;
}

class SampleMuzzleLightMesa : public ::testing::TestWithParam<float> {};

TEST_P(SampleMuzzleLightMesa, TheShotsFlashLightsTheCrateBesideTheMuzzleByItsNearness)
{
    LightSeen s;
    sampletest::MesaRun const run =
        sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) { s = FireBesideTheCrate(game, GetParam()); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.why.empty()) << s.why;
    EXPECT_TRUE(s.fired);
    ASSERT_TRUE(s.lightOn) << "no point light in the frames of the shot";
    EXPECT_FALSE(s.lightAfter) << "the light goes with the flash";
    // The light stands at the muzzle, in the rifle's colour.
    EXPECT_LT((s.light - s.muzzle).getLength(), 1.0f);
    std::array<float, 3> const intensity = {s.intensity.X, s.intensity.Y, s.intensity.Z};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(intensity[i], sample::kMuzzleLightColour[i] / 255.0f, 1e-3f);

    sample::Colour const body = sample::kLodCrateColour;
    for (PointSeen const& p : s.points) {
        ASSERT_TRUE(p.onScreen) << p.at.X << ", " << p.at.Y << ", " << p.at.Z;
        EXPECT_TRUE(sampletest::NearColour(p.before, body, kFrameTolerance)) << "before: " << sampletest::PixelText(p.before);
        EXPECT_TRUE(sampletest::NearColour(p.after, body, kFrameTolerance)) << "after: " << sampletest::PixelText(p.after);
        float const nearness = std::clamp(1.0f - (p.at - s.light).getLength() / sample::kMuzzleLightReach, 0.0f, 1.0f);
        EXPECT_GT(nearness, 0.05f);
        sample::Colour lit{};
        for (std::size_t i = 0; i < 3; ++i)
            lit[i] = static_cast<std::uint8_t>(
                std::lround(std::min(255.0f, static_cast<float>(body[i]) * (1.0f + intensity[i] * nearness))));
        EXPECT_TRUE(sampletest::NearColour(p.lit, lit, kFrameTolerance))
            << "nearness " << nearness << ": " << sampletest::PixelText(p.lit) << " against "
            << sampletest::PixelText({lit[0], lit[1], lit[2]});
    }
}

// The crate's face just and well beyond the muzzle: the light's nearness falls with it.
INSTANTIATE_TEST_SUITE_P(GapFromTheMuzzle, SampleMuzzleLightMesa, ::testing::Values(30.0f, 150.0f));

} // namespace
