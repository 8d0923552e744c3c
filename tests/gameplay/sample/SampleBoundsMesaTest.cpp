// On Mesa, a drawn character's bounding volume is its model's box: soldier_b, put in room b
// where the player's start sees him through the opening, stands in a box as tall as its body (180 units from its feet) and about as
// wide, and the screen box the HUD aims with (its corners projected) covers the soldier's
// pixels, where a stand-in box around its feet would sink half into the floor.
#include "gameplay/sample/SampleMesaRun.h"

#include "Characters/Character.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

namespace sample = vntools::sample;

// In room b, in the middle of the opening's width.
constexpr float kInViewX = 1300.0f, kInViewZ = 500.0f;

bool IsSoldier(sampletest::Pixel p)
{
    for (std::size_t i = 0; i < 3; ++i)
        if (std::abs(p[i] - sample::kSoldierColour[i]) > 6)
            return false;
    return true;
}

TEST(SampleBoundsMesa, ADrawnSoldiersBoxIsItsBodyAndItsScreenBoxCoversItsPixels)
{
    lumora::core::aabbox3df box;
    lumora::core::vector3df place;
    GameObject::ScreenRect rect;
    int inside = 0, soldierInside = 0;
    std::string missing;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
        auto* soldier = world ? Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kObjectiveTarget))
                              : nullptr;
        if (!soldier || !sampletest::HasMesaFrame()) {
            missing = !soldier ? "no soldier_b" : "no frame";
            return;
        }
        // His own place is behind the wall beside the opening, which hides him.
        soldier->SetPosition({kInViewX, 0.0f, kInViewZ});
        soldier->UpdateFloor(false);
        for (int i = 0; i < 3; ++i)
            game.Frame();
        soldier->GetBoundingVolume(box);
        place = soldier->GetPosition();
        rect = soldier->CalculateScreenBoundingBox();
        if (!rect.valid)
            return;
        for (int y = static_cast<int>(rect.minY) + 1; y < static_cast<int>(rect.maxY); ++y)
            for (int x = static_cast<int>(rect.minX) + 1; x < static_cast<int>(rect.maxX); ++x) {
                ++inside;
                soldierInside += IsSoldier(sampletest::MesaPixel(x, y)) ? 1 : 0;
            }
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(missing.empty()) << missing;
    // The body: from the feet up 180 (its chest bobs a few units), 50 by 30 across, around its
    // place.
    EXPECT_NEAR(box.MinEdge.Y, place.Y, 2.0f);
    EXPECT_NEAR(box.MaxEdge.Y - place.Y, 180.0f, 6.0f);
    float const wide = std::max(box.MaxEdge.X - box.MinEdge.X, box.MaxEdge.Z - box.MinEdge.Z);
    float const narrow = std::min(box.MaxEdge.X - box.MinEdge.X, box.MaxEdge.Z - box.MinEdge.Z);
    EXPECT_NEAR(wide, 50.0f, 6.0f);
    EXPECT_NEAR(narrow, 30.0f, 6.0f);
    EXPECT_NEAR((box.MinEdge.X + box.MaxEdge.X) / 2, place.X, 15.0f);
    EXPECT_NEAR((box.MinEdge.Z + box.MaxEdge.Z) / 2, place.Z, 15.0f);
    // Seen through the opening, the screen box is mostly soldier.
    ASSERT_TRUE(rect.valid);
    ASSERT_GT(inside, 0);
    EXPECT_GT(soldierInside * 2, inside) << soldierInside << " of " << inside;
}

} // namespace
