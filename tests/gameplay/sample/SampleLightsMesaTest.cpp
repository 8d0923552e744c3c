// On Mesa, the sample level's light as the player sees it from the start: the level's
// irradiance file is loaded (the light the game finds at the crate in room a is the file's) and
// its light scene's lamp is drawn with every room. The crate's faces are shaded by both: its
// top, turned to the light from above, in the crate's full colour; the side facing the lamp by
// the ambient and the lamp; the side facing away from the lamp by the ambient alone; each
// within a few steps of what the light's coefficients and the lamp give for its normal.
#include "gameplay/sample/SampleMesaRun.h"

#include "Effects/IrradianceManager.h"
#include "Effects/IrradiancePoint.h"
#include "Effects/IrradianceShaderHelper.h"
#include "Effects/LightManager.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "World/World.h"

#include "vntools/SampleLights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

namespace sample = vntools::sample;
using lumora::core::vector3df;
using sampletest::Pixel;
using sampletest::PixelText;

// The crate's colour in the light the level's coefficients give a face of that normal at that
// place, with the lamp's where the face turns to it.
Pixel Lit(vector3df const& normal, vector3df const& at)
{
    std::array<float, 33> const coefficients = sample::SampleIrradiancePoint();
    IrradiancePoint point;
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < 9; ++i)
            point.SetChannelCoefficient(channel, i, coefficients[static_cast<std::size_t>(9 * channel + i)]);
    vector3df light;
    IrradianceShaderHelper::EvalDiffuse(point, normal, light);
    vector3df const lamp(sample::kLampPosition[0], sample::kLampPosition[1], sample::kLampPosition[2]);
    float const facing = std::max(0.0f, normal.dotProduct((lamp - at).normalize()));
    float const l[3] = {light.X + facing * sample::kLampColour[0] / 255.0f, light.Y + facing * sample::kLampColour[1] / 255.0f,
                        light.Z + facing * sample::kLampColour[2] / 255.0f};
    Pixel p;
    for (std::size_t i = 0; i < 3; ++i)
        p[i] = static_cast<int>(std::lround(std::clamp(sample::kCrateColour[i] * l[i], 0.0f, 255.0f)));
    return p;
}

bool Near(Pixel a, Pixel b)
{
    for (std::size_t i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 6)
            return false;
    return true;
}

struct Face {
    char const* name;
    vector3df normal;
    vector3df centre;  // in the world
};

TEST(SampleLightsMesa, TheCrateIsLitFromAboveByTheIrradianceAndOnOneSideByTheLamp)
{
    auto const& b = sample::kCrateBox;
    vector3df const mid((b[0] + b[3]) / 2, (b[1] + b[4]) / 2, (b[2] + b[5]) / 2);
    // The faces the player sees from the start (x 200, z 500, eyes above the crate).
    std::vector<Face> const faces = {{"top", {0, 1, 0}, {mid.X, b[4], mid.Z}},
                                     {"side facing the player and the lamp", {-1, 0, 0}, {b[0], mid.Y, mid.Z}},
                                     {"side facing the player's line", {0, 0, -1}, {mid.X, mid.Y, b[2]}}};
    std::vector<Pixel> seen;
    bool fileLight = false;
    std::string missing;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
        CustomSceneManager* scene = world ? world->GetRoomScene() : nullptr;
        LightManager* lights = world ? world->GetLightManager() : nullptr;
        if (!scene || !lights || !sampletest::HasMesaFrame()) {
            missing = !scene ? "no game scene" : !lights ? "no light manager" : "no frame";
            return;
        }
        IrradiancePoint const at = lights->GetIrradianceManager().GetPoint(mid);
        std::array<float, 33> const file = sample::SampleIrradiancePoint();
        fileLight = true;
        for (int channel = 0; channel < 3; ++channel)
            for (int i = 0; i < 9; ++i)
                fileLight = fileLight && std::fabs(at.GetCoefficient(channel, i) - file[static_cast<std::size_t>(9 * channel + i)]) < 1e-4f;
        for (Face const& f : faces) {
            lumora::core::vector2d<int> p;
            // A little inside the face, off its edges.
            bool const onScreen = scene->GetScreenPosition(f.centre - f.normal * 0.5f, p, false) && p.X >= 0 &&
                                  p.Y >= 0 && p.X < sampletest::kMesaWidth && p.Y < sampletest::kMesaHeight;
            seen.push_back(onScreen ? sampletest::MesaPixel(p.X, p.Y) : Pixel{-1, -1, -1});
        }
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(seen.size(), faces.size()) << missing;
    EXPECT_TRUE(fileLight) << "the light at the crate is the level file's, not the default";

    Pixel const top = Lit(faces[0].normal, faces[0].centre), lamp = Lit(faces[1].normal, faces[1].centre),
                unlit = Lit(faces[2].normal, faces[2].centre);
    // The light from above makes the top nearly the crate's colour, the lamp adds to the side it
    // faces, the side away from both has the ambient only (under half the top).
    EXPECT_TRUE(Near(top, {sample::kCrateColour[0], sample::kCrateColour[1], sample::kCrateColour[2]})) << PixelText(top);
    EXPECT_LT(unlit[0] * 2, top[0]);
    EXPECT_GT(lamp[0], unlit[0] + 60);
    for (std::size_t i = 0; i < faces.size(); ++i) {
        SCOPED_TRACE(faces[i].name);
        Pixel const expected = Lit(faces[i].normal, faces[i].centre);
        EXPECT_TRUE(Near(seen[i], expected)) << PixelText(seen[i]) << " against " << PixelText(expected);
    }
}

} // namespace
