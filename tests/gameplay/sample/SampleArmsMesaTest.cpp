// On Mesa, the program plays the sample mission seen through the player's first-person arms: the
// right forearm is drawn in its colour where its joint and hand fall on the screen, in the lower
// part of the view, and is gone from there once the player holds no weapon (the arms hide their
// hands). The same in a match the program hosts, seen by its own player once spawned.
#include "gameplay/sample/SampleMatchHost.h"
#include "gameplay/sample/SampleMesaRun.h"

#include "Arms/FPArms.h"
#include "Characters/Character.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Objects/SceneObject.h"
#include "InGame/Gameplay.h"
#include "World/World.h"
#include "World/WorldScene.h"
#include "vntools/SampleArms.h"

#include "lumora/scene/node/ISceneNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

namespace sample = vntools::sample;

// Screen rectangle (pixels from the top left).
struct Area {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

int ArmsPixels(Area const& a)
{
    int count = 0;
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x) {
            sampletest::Pixel const p = sampletest::MesaPixel(x, y);
            bool near = true;
            for (std::size_t i = 0; i < 3; ++i)
                near = near && std::abs(p[i] - sample::kArmsColour[i]) <= 8;
            count += near ? 1 : 0;
        }
    return count;
}

// What the view shows of the player's right forearm.
struct Forearm {
    std::string missing;  // why nothing was measured
    float jointY = -1, handY = -1;
    Area area;
    int shown = -1, hidden = -1, elsewhere = -1;
};

// With the world playing: where the right forearm's joint and hand fall on the screen, the arms'
// pixels around them and in the upper half of the view, and around them again once the player
// holds no weapon.
Forearm MeasureForearm(sampletest::SampleGame& game)
{
    Forearm f;
    ::Gameplay* gameplay = game.Game();
    World* world = gameplay ? gameplay->GetWorld() : nullptr;
    Character* player = world ? Character::Cast(world->m_player) : nullptr;
    auto* arms = player ? dynamic_cast<FPArms*>(player->m_fpArms) : nullptr;
    CustomSceneManager* scene = world ? world->GetScene().GetSceneManager() : nullptr;
    if (!arms || !arms->GetModelNode() || !scene) {
        f.missing = !world ? "no world" : !arms ? "no arms" : !scene ? "no scene" : "no arms model";
        return f;
    }
    game.Frame();
    if (!sampletest::HasMesaFrame()) {
        f.missing = "no frame";
        return f;
    }
    // Where the right forearm's joint and its hand (the gun hold at its front end) fall on
    // the screen as drawn.
    lumora::scene::ISceneNode* joint = SceneObject::FindNodeByNameInThisLSDBOnly(arms->GetModelNode(), sample::kArmsJoints[1]);
    lumora::scene::ISceneNode* hand = SceneObject::FindNodeByNameInThisLSDBOnly(arms->GetModelNode(), sample::kArmsGunHold);
    if (!joint || !hand) {
        f.missing = "no forearm nodes";
        return f;
    }
    SceneObject::ForceUpdateAbsoluteTransformation(joint);
    SceneObject::ForceUpdateAbsoluteTransformation(hand);
    lumora::core::vector2df const a = scene->GetScreenPosition(joint->getAbsolutePosition(), false);
    lumora::core::vector2df const b = scene->GetScreenPosition(hand->getAbsolutePosition(), false);
    f.jointY = a.Y;
    f.handY = b.Y;
    // The forearm lies between them, as wide as the nearer end draws it: a margin covers it
    // and the overlay's slightly wider view.
    int const margin = 24;
    f.area.x0 = std::clamp(static_cast<int>(std::min(a.X, b.X)) - margin, 0, sampletest::kMesaWidth);
    f.area.x1 = std::clamp(static_cast<int>(std::max(a.X, b.X)) + margin, 0, sampletest::kMesaWidth);
    f.area.y0 = std::clamp(static_cast<int>(std::min(a.Y, b.Y)) - margin, 0, sampletest::kMesaHeight);
    f.area.y1 = std::clamp(static_cast<int>(std::max(a.Y, b.Y)) + margin, 0, sampletest::kMesaHeight);
    f.shown = ArmsPixels(f.area);
    // Nothing of the arms' colour in the upper half of the view.
    f.elsewhere = ArmsPixels({0, 0, sampletest::kMesaWidth, sampletest::kMesaHeight / 2});

    // With no weapon to hold the arms hide their hands.
    std::vector<bool> const unlocked = player->m_unlockedWeapons;
    player->m_unlockedWeapons.assign(unlocked.size(), false);
    game.Frame();
    game.Frame();
    f.hidden = ArmsPixels(f.area);
    player->m_unlockedWeapons = unlocked;
    return f;
}

void ExpectTheForearmLowInTheView(Forearm const& f)
{
    ASSERT_TRUE(f.missing.empty()) << f.missing;
    // Both ends in the lower half of the view, right of its centre.
    EXPECT_GT(f.jointY, sampletest::kMesaHeight / 2.0f);
    EXPECT_GT(f.handY, sampletest::kMesaHeight / 2.0f);
    EXPECT_GT(f.area.x0, sampletest::kMesaWidth / 2 - 24);
    // A forearm 10 units thick seen from a few tens of units away covers a few hundred pixels.
    EXPECT_GT(f.shown, 200) << "the forearm in its colour where it falls (" << f.area.x0 << "," << f.area.y0 << ")-("
                            << f.area.x1 << "," << f.area.y1 << ")";
    EXPECT_EQ(f.elsewhere, 0);
    EXPECT_EQ(f.hidden, 0) << "the arms' colour left with the hands hidden";
}

TEST(SampleArmsMesa, TheRightForearmIsDrawnLowInTheViewAndGoesWithTheHands)
{
    Forearm f;
    sampletest::MesaRun const run =
        sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) { f = MeasureForearm(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ExpectTheForearmLowInTheView(f);
}

// The same in a match the program hosts, once its own player has spawned.
TEST(SampleArmsMesa, InAMatchTheHostsPlayerSeesItsRightForearmLowInTheView)
{
    Forearm f;
    sampletest::MesaRun const run =
        sampletest::RunSampleMatchOnMesa([&](sampletest::SampleGame& game) { f = MeasureForearm(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ExpectTheForearmLowInTheView(f);
}

} // namespace
