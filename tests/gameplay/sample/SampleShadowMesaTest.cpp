// On Mesa, the blob shadow under the objective's guard: brought in front of the player, the
// guard stands on a dark round patch of floor, the sample's shadow texture blended over the floor's
// colour by its alpha, as wide as the game makes it from the guard's box; the floor in the
// square's corners, outside the texture's circle, and beside the patch keeps its colour.
#include "gameplay/sample/SampleMesaRun.h"

#include "Characters/Character.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

namespace sample = vntools::sample;
using lumora::core::vector3df;
using sampletest::Pixel;
using sampletest::PixelText;

struct ShadowSeen {
    std::string why;
    Pixel inside{-1, -1, -1}, corner{-1, -1, -1}, beside{-1, -1, -1};
};

TEST(SampleShadowMesa, TheGuardStandsOnItsBlobShadow)
{
    ShadowSeen seen;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
        CustomSceneManager* scene = world ? world->GetRoomScene() : nullptr;
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        Character* guard =
            world ? Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kObjectiveTarget)) : nullptr;
        if (!scene || !player || !guard) {
            seen.why = !scene ? "no scene" : !player ? "no player" : "no guard";
            return;
        }
        // The guard 400 units in front of the player, who faces +x, for a few frames.
        guard->SetPosition({player->GetPosition().X + 400.0f, guard->GetPosition().Y, player->GetPosition().Z});
        guard->InitRoom();
        for (int i = 0; i < 4; ++i)
            game.Frame();
        if (!sampletest::HasMesaFrame()) {
            seen.why = "no frame";
            return;
        }
        // The shadow's square as the game lays it: centred under the guard, its edge the mean of
        // the box's width and height.
        lumora::core::aabbox3df box;
        guard->GetBoundingVolume(box);
        float const half = ((box.MaxEdge.X - box.MinEdge.X) + (box.MaxEdge.Y - box.MinEdge.Y)) * 0.25f;
        vector3df const at = guard->GetPosition();
        auto pixel = [&](vector3df const& p) {
            lumora::core::vector2d<int> s;
            bool const onScreen = scene->GetScreenPosition(p, s, false) && s.X >= 0 && s.Y >= 0 &&
                                  s.X < sampletest::kMesaWidth && s.Y < sampletest::kMesaHeight;
            return onScreen ? sampletest::MesaPixel(s.X, s.Y) : Pixel{-1, -1, -1};
        };
        // On the player's side of the guard's feet, inside the texture's circle; in the square's
        // corner, outside the circle; and past the square's near edge.
        float const floorY = 0.0f;  // room a's floor, where the player stands
        seen.inside = pixel({at.X - 0.7f * half, floorY + 3.0f, at.Z});
        seen.corner = pixel({at.X - 0.85f * half, floorY + 3.0f, at.Z - 0.85f * half});
        seen.beside = pixel({at.X - 1.6f * half, floorY, at.Z});
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(seen.why.empty()) << seen.why;

    std::array<std::uint8_t, 3> shaded{};
    float const keep = 1.0f - static_cast<float>(sample::kShadowAlpha) / 255.0f;
    for (std::size_t i = 0; i < 3; ++i)
        shaded[i] = static_cast<std::uint8_t>(static_cast<float>(sample::kFloorColour[i]) * keep +
                                              static_cast<float>(sample::kShadowColour[i]) * (1.0f - keep) + 0.5f);
    EXPECT_TRUE(sampletest::NearColour(seen.beside, sample::kFloorColour)) << PixelText(seen.beside);
    EXPECT_TRUE(sampletest::NearColour(seen.corner, sample::kFloorColour)) << "the square's corner: " << PixelText(seen.corner);
    EXPECT_TRUE(sampletest::NearColour(seen.inside, shaded)) << PixelText(seen.inside) << " against "
                                                             << PixelText({shaded[0], shaded[1], shaded[2]});
}

} // namespace
