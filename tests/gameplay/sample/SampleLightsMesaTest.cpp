// On Mesa, the sample level's light as the player sees it from the start: the level's
// irradiance file is loaded (the light the game finds at the crate in room a is the file's) and
// its light scene's lamp is drawn with every room. The crate's faces are shaded by both: its
// top, turned to the light from above, in the crate's full colour; the side facing the lamp by
// the ambient and the lamp; the side facing away from the lamp by the ambient alone; each
// within a few steps of what the light's coefficients and the lamp give for its normal.
#include "gameplay/sample/SampleMesaRun.h"

#include "Characters/Character.h"
#include "Effects/IrradianceManager.h"
#include "Effects/IrradiancePoint.h"
#include "Effects/IrradianceShaderHelper.h"
#include "Effects/LightManager.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "World/WorldScene.h"

#include "vntools/SampleLights.h"
#include "vntools/SampleMission.h"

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

// On Mesa, a soldier's heat in thermal vision: soldier_b, put in room a before the player's
// start, wears his own flat colour in the normal view. In thermal vision
// (the view's brightness as grey) his hot model's lit skin is handed the hot light and he glows
// white, well above the greys of the room around him; with his heat taken away he shows only the
// grey of his own colour; thermal vision off, his colour is back.
namespace sampleheat {

namespace sample = vntools::sample;

// In room a, 400 units ahead of the start.
constexpr float kInViewX = 600.0f, kInViewZ = 500.0f;
// Pixels this far from any other colour are clear of the thermal blur's reach.
constexpr int kInside = 6;
// The frame keeps five bits of red and blue.
constexpr int kDither = 9;

// The thermal grey of a colour: its brightness, as the view computes it.
int GreyOf(float r, float g, float b)
{
    return static_cast<int>(std::lround(0.299f * r + 0.587f * g + 0.114f * b));
}

// A colour lit by `light`, each channel at most full.
int LitGrey(sample::Colour c, float light)
{
    auto ch = [&](int i) { return std::min(255.0f, static_cast<float>(c[static_cast<std::size_t>(i)]) * light); };
    return GreyOf(ch(0), ch(1), ch(2));
}

bool IsSoldier(sampletest::Pixel p)
{
    return sampletest::NearColour(p, sample::kSoldierColour, 6);
}

int GreyValue(sampletest::Pixel p)
{
    bool const grey = std::abs(p[0] - p[1]) <= kDither && std::abs(p[1] - p[2]) <= kDither;
    return grey ? p[1] : -1;
}

struct Point {
    int x, y;
};

struct Seen {
    std::string missing;
    std::vector<Point> body;   // the soldier's inner pixels in the normal view
    std::vector<Point> around; // the room beside him
    std::vector<sampletest::Pixel> normalAround;
    std::vector<sampletest::Pixel> hot, hotAround, cold, back;
    bool lightThermal = false;
};

std::vector<sampletest::Pixel> Read(std::vector<Point> const& points)
{
    std::vector<sampletest::Pixel> out;
    for (Point const& p : points)
        out.push_back(sampletest::MesaPixel(p.x, p.y));
    return out;
}

TEST(SampleHeatMesa, InThermalVisionAHotSoldierGlowsWhiteOverTheRoomAndWithoutHeatShowsTheGreyOfHisColour)
{
    Seen s;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
        auto* soldier = world ? Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kObjectiveTarget))
                              : nullptr;
        CustomSceneManager* scene = world ? world->GetRoomScene() : nullptr;
        LevelSceneObject* model = soldier ? soldier->Get3DObject() : nullptr;
        if (!soldier || !scene || !model || !sampletest::HasMesaFrame()) {
            s.missing = !soldier ? "no soldier_b" : !scene ? "no room scene" : !model ? "no soldier model" : "no frame";
            return;
        }
        soldier->SetPosition({kInViewX, 0.0f, kInViewZ});
        soldier->UpdateFloor(false);
        for (int i = 0; i < 3; ++i)
            game.Frame();
        GameObject::ScreenRect const rect = soldier->CalculateScreenBoundingBox();
        if (!rect.valid) {
            s.missing = "the soldier is off screen";
            return;
        }
        int const x0 = static_cast<int>(rect.minX), x1 = static_cast<int>(rect.maxX);
        int const y0 = static_cast<int>(rect.minY), y1 = static_cast<int>(rect.maxY);
        auto soldierAround = [&](int x, int y) {
            for (int dy = -kInside; dy <= kInside; ++dy)
                for (int dx = -kInside; dx <= kInside; ++dx)
                    if (!IsSoldier(sampletest::MesaPixel(x + dx, y + dy)))
                        return false;
            return true;
        };
        for (int y = std::max(y0, kInside); y < std::min(y1, sampletest::kMesaHeight - kInside); y += 2)
            for (int x = std::max(x0, kInside); x < std::min(x1, sampletest::kMesaWidth - kInside); x += 2)
                if (soldierAround(x, y))
                    s.body.push_back({x, y});
        // The room either side of him, clear of his box and its blur.
        int const gap = 3 * kInside, width = std::max(20, x1 - x0);
        for (int y = std::max(y0, 0); y < std::min(y1, sampletest::kMesaHeight); y += 3)
            for (int side : {-1, 1})
                for (int k = 0; k < width; k += 3) {
                    int const x = side < 0 ? x0 - gap - k : x1 + gap + k;
                    if (x >= 0 && x < sampletest::kMesaWidth)
                        s.around.push_back({x, y});
                }
        s.normalAround = Read(s.around);

        scene->EnableThermalVision(true);
        s.lightThermal = scene->GetLightManager() && scene->GetLightManager()->m_thermalVision;
        for (int i = 0; i < 3; ++i)
            game.Frame();
        s.hot = Read(s.body);
        s.hotAround = Read(s.around);
        sampletest::KeepMesaShot("heat_soldier_hot");
        model->EnableHeat(false);
        for (int i = 0; i < 3; ++i)
            game.Frame();
        s.cold = Read(s.body);
        model->EnableHeat(true);
        scene->EnableThermalVision(false);
        for (int i = 0; i < 3; ++i)
            game.Frame();
        s.back = Read(s.body);
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.missing.empty()) << s.missing;
    ASSERT_GT(s.body.size(), 100u) << "too little of the soldier is seen";
    ASSERT_GT(s.around.size(), 100u);
    EXPECT_TRUE(s.lightThermal) << "the light manager was not told of thermal vision";
    EXPECT_EQ(sample::kSoldierHeatLight, LightManager::k_hotAmbientLevel);

    int const hotGrey = LitGrey(sample::kSoldierColour, sample::kSoldierHeatLight);
    int const ownGrey = LitGrey(sample::kSoldierColour, 1.0f);
    ASSERT_GT(hotGrey - ownGrey, 100) << "the sample's heat would not show";
    // Each view's share of the soldier's inner pixels that are as computed.
    struct Case {
        char const* view;
        std::vector<sampletest::Pixel> const* pixels;
        int grey;  // -1: the soldier's own colour
    };
    Case const cases[] = {{"thermal, hot", &s.hot, hotGrey}, {"thermal, no heat", &s.cold, ownGrey}, {"normal again", &s.back, -1}};
    for (Case const& c : cases) {
        std::size_t as = 0;
        std::string first;
        for (sampletest::Pixel const& p : *c.pixels) {
            bool const ok = c.grey < 0 ? IsSoldier(p) : std::abs(GreyValue(p) - c.grey) <= kDither;
            as += ok ? 1 : 0;
            if (!ok && first.empty())
                first = sampletest::PixelText(p);
        }
        EXPECT_GE(as * 100, c.pixels->size() * 95)
            << c.view << ": " << as << " of " << c.pixels->size() << " as computed (" << c.grey << "), the first off " << first;
    }
    // The room around him keeps the greys of its colours, all well below his glow.
    int brightest = 0;
    std::size_t matched = 0, counted = 0;
    for (std::size_t i = 0; i < s.around.size(); ++i) {
        int const grey = GreyValue(s.hotAround[i]);
        if (grey < 0)
            continue;  // the HUD, drawn in its colours over the view
        ++counted;
        brightest = std::max(brightest, grey);
        sampletest::Pixel const n = s.normalAround[i];
        matched += std::abs(grey - GreyOf(float(n[0]), float(n[1]), float(n[2]))) <= 2 * kDither ? 1 : 0;
    }
    ASSERT_GT(counted * 2, s.around.size()) << "the room beside him is not grey";
    EXPECT_LT(brightest, hotGrey - 60) << "the room is as bright as the hot soldier";
    EXPECT_GE(matched * 100, counted * 90) << matched << " of " << counted << " room pixels as the grey of their colour";
}

} // namespace sampleheat
