// On Mesa, the mission's sun as the player meets it: the level descriptor names a sun glow, the
// world loads it with its "sunGlow" and "lensFlare" nodes and keeps its root at the camera every
// frame. The rooms are roofed: the ray from the eye to the sun meets room a's ceiling, the world
// keeps that ceiling triangle as what hides the sun, the glow stays at nothing and neither the
// glow's nor the flare's colour is drawn.
#include "gameplay/sample/SampleMesaRun.h"

#include "Level/WorldEnvironment.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "World/World.h"

#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/node/ISceneNode.h"

#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

namespace sample = vntools::sample;
using lumora::core::vector3df;

struct SunSeen {
    std::string why;
    bool loaded = false, glowNode = false, flareNode = false;
    vector3df eye, root, sun;
    bool rootVisible = true;
    float target = -1, visibility = -1, strength = -1;
    vector3df occluder[3];
    int glowPixels = -1, flarePixels = -1;
};

int SunPixelsOf(sample::Colour c)
{
    int n = 0;
    for (int y = 0; y < sampletest::kMesaHeight; y += 2)
        for (int x = 0; x < sampletest::kMesaWidth; x += 2)
            n += sampletest::NearColour(sampletest::MesaPixel(x, y), c, 4) ? 1 : 0;
    return n;
}

// Twice the signed area of (a, b, p) seen from above.
float SunSide(vector3df const& a, vector3df const& b, vector3df const& p)
{
    return (b.X - a.X) * (p.Z - a.Z) - (b.Z - a.Z) * (p.X - a.X);
}

TEST(SampleSunMesa, TheLevelsSunRidesTheCameraAndRoomAsCeilingHidesIt)
{
    SunSeen seen;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
        CustomSceneManager* scene = world ? world->GetRoomScene() : nullptr;
        WorldEnvironment* environment = world ? world->GetEnvironment() : nullptr;
        if (!scene || !environment) {
            seen.why = !scene ? "no game scene" : "no environment";
            return;
        }
        // More than two occlusion tests: the first finds the ceiling, the next keep it.
        for (int i = 0; i < 3 * 8; ++i)
            game.Frame();
        seen.loaded = world->GetSunGlow() != nullptr;
        lumora::scene::ISceneNode* glow = world->GetSunGlowNode();
        seen.glowNode = glow && std::string(glow->getName()) == "sunGlow";
        seen.flareNode = environment->m_lensFlareNode && std::string(environment->m_lensFlareNode->getName()) == "lensFlare";
        auto const camera = scene->getActiveCamera();
        if (!camera || !environment->m_sunRoot || !glow || !sampletest::HasMesaFrame()) {
            seen.why = !camera ? "no camera" : !glow ? "no sun glow" : !environment->m_sunRoot ? "no sun root" : "no frame";
            return;
        }
        seen.eye = camera->getAbsolutePosition();
        seen.root = environment->m_sunRoot->getAbsolutePosition();
        seen.sun = glow->getAbsolutePosition();
        seen.rootVisible = environment->m_sunRoot->isVisible();
        seen.target = environment->m_sun.target;
        seen.visibility = environment->m_sun.visibility;
        seen.strength = environment->Strength();
        for (int k = 0; k < 3; ++k)
            seen.occluder[k] = environment->m_sun.occluder[k];
        seen.glowPixels = SunPixelsOf(sample::kSunGlowColour);
        seen.flarePixels = SunPixelsOf(sample::kLensFlareColour);
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(seen.why.empty()) << seen.why;
    EXPECT_TRUE(seen.loaded) << "the level's sun glow was not loaded";
    EXPECT_TRUE(seen.glowNode);
    EXPECT_TRUE(seen.flareNode);

    // The root stands at the eye; the glow at its place from there, turned by the level's angle
    // the other way round about the vertical (the engine turns x toward -z).
    EXPECT_LT(seen.root.getDistanceFrom(seen.eye), 0.5f);
    float const a = -static_cast<float>(sample::kSunGlowAngle) * std::numbers::pi_v<float> / 180.0f;
    auto const& p = sample::kSunGlowPlace;
    vector3df const turned(p[0] * std::cos(a) - p[2] * std::sin(a), p[1], p[0] * std::sin(a) + p[2] * std::cos(a));
    EXPECT_LT(seen.sun.getDistanceFrom(seen.eye + turned), 1.0f)
        << seen.sun.X << " " << seen.sun.Y << " " << seen.sun.Z << " against " << (seen.eye + turned).X << " "
        << (seen.eye + turned).Y << " " << (seen.eye + turned).Z;

    // The ray to the sun leaves room a through its ceiling: the hiding triangle lies in the
    // ceiling's plane and holds the point where the ray crosses it.
    vector3df const u = (seen.sun - seen.eye).normalize();
    ASSERT_GT(u.Y, 0.0f);
    vector3df const cross = seen.eye + u * ((sample::kRoomHeight - seen.eye.Y) / u.Y);
    ASSERT_LT(cross.X, sample::kRoomSize) << "the ray should cross room a's ceiling";
    for (vector3df const& corner : seen.occluder)
        EXPECT_NEAR(corner.Y, sample::kRoomHeight, 0.5f);
    float const s0 = SunSide(seen.occluder[0], seen.occluder[1], cross), s1 = SunSide(seen.occluder[1], seen.occluder[2], cross),
                s2 = SunSide(seen.occluder[2], seen.occluder[0], cross);
    EXPECT_TRUE((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0))
        << "the ceiling point " << cross.X << " " << cross.Z << " is outside the kept triangle";

    // Hidden: nothing to ease toward, no strength, the root not drawn, neither colour on screen.
    EXPECT_EQ(seen.target, 0.0f);
    EXPECT_EQ(seen.visibility, 0.0f);
    EXPECT_EQ(seen.strength, 0.0f);
    EXPECT_FALSE(seen.rootVisible);
    EXPECT_EQ(seen.glowPixels, 0);
    EXPECT_EQ(seen.flarePixels, 0);
}

} // namespace
