// On Mesa, room c's pipe of three levels of detail in the room's own geometry: seen from a near,
// a middle and a far place, the room batch draws the level its distance from the camera falls
// in, and only that one: the frame draws exactly that level's triangles less the near level's
// than the same frame with every distance weighed as none (the near level shown).
#include "gameplay/sample/SampleMesaRun.h"

#include "Characters/Character.h"
#include "Core/AngleFunctions.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "World/World.h"

#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/video/driver/IVideoDriver.h"

#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

namespace sample = vntools::sample;
using lumora::core::vector3df;

// The distances from which the room's levels show, as the game weighs them (its own bands).
constexpr float kRoomLodBands[] = {0.0f, 450.0f, 675.0f};

int RoomLodLevel(float weighed)
{
    int level = 0;
    for (int k = 0; k < sample::kRoomLodLevels; ++k)
        if (weighed >= kRoomLodBands[k])
            level = k;
    return level;
}

int RoomLodTriangles(int level)
{
    return 12 * sample::kRoomLodBoxes[static_cast<std::size_t>(level)];
}

struct RoomLevelSeen {
    float weighed = -1;  // the camera's distance to the pipe's middle as the levels weigh it
    int drawn = -1, nearest = -1;  // the frame's triangles, and with the near level shown
    bool steady = false;           // two frames from the place agreed on their count
};

// Distances as the levels weigh them, each well inside its band.
constexpr float kRoomLodTried[] = {300.0f, 560.0f, 1000.0f};

TEST(SampleRoomLodMesa, ThePipeInRoomCDrawsTheLevelOfItsDistanceWithThatLevelsTriangles)
{
    std::string why;
    std::vector<RoomLevelSeen> seen;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
        CustomSceneManager* scene = world ? world->GetRoomScene() : nullptr;
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        lumora::video::IVideoDriver* driver = scene ? scene->getVideoDriver() : nullptr;
        if (!scene || !player || !driver || !sampletest::HasMesaFrame()) {
            why = !scene ? "no scene" : !player ? "no player" : !driver ? "no driver" : "no frame";
            return;
        }
        auto const& b = sample::kRoomLodBox;
        vector3df const middle((b[0] + b[3]) / 2, (b[1] + b[4]) / 2, (b[2] + b[5]) / 2);
        // Towards the room's middle from the pipe, along the floor.
        vector3df away(sample::kRoomSize * 2.5f - middle.X, 0, sample::kRoomSize * 0.5f - middle.Z);
        away.normalize();
        float const floorY = player->GetPosition().Y;
        float const factor = scene->GetLODFactor();
        for (float const tried : kRoomLodTried) {
            auto weigh = [&] {
                auto const camera = scene->getActiveCamera();
                float const k = std::clamp(1.0f - (1.0f - camera->getFOV()) * 1.2f, 0.0f, 1.0f);
                return (middle - camera->getAbsolutePosition()).getLength() * std::sqrt(k * factor);
            };
            // Stood back from the pipe by the distance that weighs as tried, facing it.
            float const scale = weigh() / (middle - scene->getActiveCamera()->getAbsolutePosition()).getLength();
            float const d = tried / scale;
            vector3df const at(middle.X + away.X * d, floorY, middle.Z + away.Z * d);
            RoomLevelSeen s;
            for (int attempt = 0; attempt < 6 && !s.steady; ++attempt) {
                game.frameMs = sampletest::SampleGame::kFrameMs;
                player->SetPosition(at);
                player->InitRoom();
                // The camera's room is looked up afresh from where it now stands.
                scene->ResetCameraRoom();
                vector3df const r = player->GetRotation();
                player->SetRotation({r.X, YawTo(at, middle), r.Z});
                for (int i = 0; i < 3; ++i)
                    game.Frame();
                // Steps of no time: the view stands still while it is drawn three times.
                game.frameMs = 0;
                game.Frame();
                int const first = static_cast<int>(driver->getPrimitiveCountDrawn(0));
                s.weighed = weigh();
                world->SetLodFactor(0.0f);
                game.Frame();
                s.nearest = static_cast<int>(driver->getPrimitiveCountDrawn(0));
                world->SetLodFactor(factor);
                game.Frame();
                s.drawn = static_cast<int>(driver->getPrimitiveCountDrawn(0));
                s.steady = first == s.drawn;
            }
            sampletest::KeepMesaShot("room_lod_level_" + std::to_string(seen.size()));
            seen.push_back(s);
        }
        game.frameMs = sampletest::SampleGame::kFrameMs;
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(why.empty()) << why;
    ASSERT_EQ(seen.size(), std::size(kRoomLodTried));
    std::vector<int> levels;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        RoomLevelSeen const& s = seen[i];
        SCOPED_TRACE("weighed " + std::to_string(s.weighed));
        EXPECT_TRUE(s.steady);
        EXPECT_NEAR(s.weighed, kRoomLodTried[i], 30.0f) << "the place stood at";
        int const level = RoomLodLevel(s.weighed);
        levels.push_back(level);
        EXPECT_EQ(s.drawn - s.nearest, RoomLodTriangles(level) - RoomLodTriangles(0))
            << s.drawn << " triangles drawn, " << s.nearest << " with the near level";
    }
    // One place in each band: every level is seen.
    EXPECT_EQ(levels, (std::vector<int>{0, 1, 2}));
}

} // namespace
