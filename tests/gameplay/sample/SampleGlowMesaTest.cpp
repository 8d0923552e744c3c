// On Mesa, the shining lamp fitting of room a: its record's shine flag has the game draw it a
// second time adding a grey of 63 to every channel, so it shows its colour plus 63; with its
// shine switched off it shows its flat colour, and switched on again the glow is back.
#include "gameplay/sample/SampleMesaRun.h"

#include "Scene/Manager/CustomSceneManager.h"
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "World/WorldScene.h"

#include "lumora/scene/camera/ICameraSceneNode.h"

#include "vntools/SampleLights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace sample = vntools::sample;
using lumora::core::vector3df;
using sampletest::Pixel;

// The frame keeps five bits of red and blue and six of green, dithered.
constexpr int kFrameTolerance = 9;

// Points of the fitting's face toward the player, up and aside from its middle (units), off the
// crosshair's lines.
constexpr float kFacePoints[][2] = {{6, 6}, {-6, 6}, {6, -6}, {-6, -6}};

struct GlowSeen {
    std::string why;
    std::vector<Pixel> shining, plain, again;
};

GlowSeen WatchTheLamp(sampletest::SampleGame& game)
{
    GlowSeen s;
    World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
    CustomSceneManager* scene = world ? world->GetRoomScene() : nullptr;
    GameObject* lamp = world ? world->GetGameObjectManager()->GetGameObjectByName(sample::kLampGlowName) : nullptr;
    LevelSceneObject* model = lamp ? lamp->Get3DObject() : nullptr;
    if (!scene || !model || !sampletest::HasMesaFrame()) {
        s.why = !scene ? "no scene" : !lamp ? "no lamp" : !model ? "no lamp model" : "no frame";
        return s;
    }
    // The fitting 250 units ahead of the eye, its middle at the eye's height.
    vector3df const eye = scene->getActiveCamera()->getAbsolutePosition();
    vector3df ahead = scene->getActiveCamera()->getTarget() - eye;
    ahead.Y = 0;
    ahead.normalize();
    vector3df const side(-ahead.Z, 0.0f, ahead.X);
    float const half = sample::kLampGlowSize / 2;
    vector3df const middle = eye + ahead * (250.0f + half);
    lamp->SetPosition({middle.X, middle.Y - half, middle.Z});
    lamp->InitRoom();
    lamp->SetVisible(true);
    auto read = [&](std::vector<Pixel>& into) {
        for (int i = 0; i < 3; ++i)
            game.Frame();
        for (auto const& f : kFacePoints) {
            lumora::core::vector2d<int> at;
            vector3df const p = middle - ahead * half + vector3df(0.0f, f[0], 0.0f) + side * f[1];
            bool const on = scene->GetScreenPosition(p, at, false) && at.X >= 0 && at.Y >= 0 && at.X < sampletest::kMesaWidth &&
                            at.Y < sampletest::kMesaHeight;
            into.push_back(on ? sampletest::MesaPixel(at.X, at.Y) : Pixel{-1, -1, -1});
        }
    };
    read(s.shining);
    sampletest::KeepMesaShot("lamp_shining");
    model->EnableGlow(false, false);
    read(s.plain);
    model->EnableGlow(true, false);
    read(s.again);
    return s;
}

TEST(SampleGlowMesa, TheShiningLampIsDrawnItsColourPlusTheGlowsGreyAndPlainWithoutIt)
{
    GlowSeen s;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) { s = WatchTheLamp(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.why.empty()) << s.why;
    sample::Colour glowing{};
    for (std::size_t i = 0; i < 3; ++i)
        glowing[i] = static_cast<std::uint8_t>(std::min(255, sample::kLampGlowColour[i] + sample::kGlowAdded));
    ASSERT_EQ(s.shining.size(), std::size(kFacePoints));
    for (std::size_t k = 0; k < s.shining.size(); ++k) {
        EXPECT_TRUE(sampletest::NearColour(s.shining[k], glowing, kFrameTolerance)) << sampletest::PixelText(s.shining[k]);
        EXPECT_TRUE(sampletest::NearColour(s.plain[k], sample::kLampGlowColour, kFrameTolerance))
            << "without its shine: " << sampletest::PixelText(s.plain[k]);
        EXPECT_TRUE(sampletest::NearColour(s.again[k], glowing, kFrameTolerance)) << "shining again: " << sampletest::PixelText(s.again[k]);
    }
}

} // namespace
