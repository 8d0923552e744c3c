// On Mesa, the crate of three levels of detail: put on the player's line of sight at a near, a
// middle and a far distance, it shows the level its distance from the camera falls in, and only
// that one. The frame draws exactly the level's triangles more than the same frame without the
// crate (156, 60, 12), the near level's crossbars show across the middle of the crate, the middle
// level's battens only at its sides, and the far one is the plain body's colour alone.
#include "gameplay/sample/SampleMesaRun.h"

#include "Scene/Manager/CustomSceneManager.h"
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "World/WorldScene.h"

#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/node/ISceneNode.h"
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

struct LevelSeen {
    float distance = 0;  // from the camera to the crate's origin, as the levels weigh it
    int level = -2;
    int shownPrimitives = -1, hiddenPrimitives = -1;
    bool steady = false;  // two frames with the crate agreed on their count
    int body = 0, middleBattens = 0, sideBattens = 0;
};

struct LodSeen {
    std::string why;
    std::vector<LevelSeen> levels;
};

// The level of a distance as the crate's record gives them.
int ExpectedLevel(float distance)
{
    int level = 0;
    for (int k = 0; k < sample::kLodCrateLevels; ++k)
        if (distance >= sample::kLodCrateDistances[static_cast<std::size_t>(k)])
            level = k;
    return level;
}

int Triangles(int level)
{
    return 12 * sample::kLodCrateBoxes[static_cast<std::size_t>(level)];
}

// The distances tried as the levels weigh them (the camera's distance scaled by the scene's
// detail factor and its field of view), each well inside its level's band.
constexpr float kDistances[] = {600.0f, 2000.0f, 4000.0f};

// How much further than the camera's distance the levels take an object to be.
float DistanceScale(CustomSceneManager const& scene, float fov)
{
    return std::sqrt(scene.GetLODFactor() * std::clamp(1.0f - (1.0f - fov) * 1.2f, 0.0f, 1.0f));
}

TEST(SampleLodMesa, TheCrateShowsTheLevelOfItsDistanceWithThatLevelsTriangles)
{
    LodSeen seen;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
        CustomSceneManager* scene = world ? world->GetRoomScene() : nullptr;
        GameObject* crate = world ? world->GetGameObjectManager()->GetGameObjectByName(sample::kLodCrateName) : nullptr;
        LevelSceneObject* model = crate ? crate->Get3DObject() : nullptr;
        lumora::scene::ISceneNode* root = model ? model->GetSceneNode() : nullptr;
        lumora::video::IVideoDriver* driver = scene ? scene->getVideoDriver() : nullptr;
        if (!scene || !root || !driver || !world->GetPlayer()) {
            seen.why = !scene ? "no scene" : !crate ? "no crate" : !root ? "no crate model" : !driver ? "no driver" : "no player";
            return;
        }
        if (!sampletest::HasMesaFrame()) {
            seen.why = "no frame";
            return;
        }
        float const floorY = world->GetPlayer()->GetPosition().Y;
        for (float const weighed : kDistances) {
            auto const camera = scene->getActiveCamera();
            float const scale = DistanceScale(*scene, camera->getFOV());
            float const d = weighed / scale;
            vector3df const eye = camera->getAbsolutePosition();
            vector3df ahead = camera->getTarget() - eye;
            ahead.Y = 0;
            ahead.normalize();
            vector3df const at(eye.X + ahead.X * d, floorY, eye.Z + ahead.Z * d);
            crate->SetPosition(at);
            crate->InitRoom();
            crate->SetVisible(true);  // drawn where it now stands
            LevelSeen s;
            s.distance = (at - eye).getLength() * scale;
            // The frame with the crate and without it, until two frames with it agree (a guard
            // walking in or out of the view changes the count).
            for (int attempt = 0; attempt < 6 && !s.steady; ++attempt) {
                crate->SetVisible(true);
                for (int i = 0; i < 3; ++i)
                    game.Frame();
                int const first = static_cast<int>(driver->getPrimitiveCountDrawn(0));
                crate->SetVisible(false);
                game.Frame();
                s.hiddenPrimitives = static_cast<int>(driver->getPrimitiveCountDrawn(0));
                crate->SetVisible(true);
                game.Frame();
                s.shownPrimitives = static_cast<int>(driver->getPrimitiveCountDrawn(0));
                s.steady = first == s.shownPrimitives;
            }
            s.level = model->GetLOD();
            sampletest::KeepMesaShot("lod_level_" + std::to_string(seen.levels.size()));
            // The crate's box on the screen, battens and all.
            float const h = sample::kLodCrateSize / 2 + sample::kLodCrateBatten;
            int x0 = sampletest::kMesaWidth, y0 = sampletest::kMesaHeight, x1 = -1, y1 = -1;
            for (float const dx : {-h, h})
                for (float const dy : {-sample::kLodCrateBatten, sample::kLodCrateSize + sample::kLodCrateBatten})
                    for (float const dz : {-h, h}) {
                        lumora::core::vector2d<int> p;
                        if (!scene->GetScreenPosition(at + vector3df(dx, dy, dz), p, false))
                            continue;
                        x0 = std::min(x0, p.X), y0 = std::min(y0, p.Y), x1 = std::max(x1, p.X), y1 = std::max(y1, p.Y);
                    }
            x0 = std::max(x0, 0), y0 = std::max(y0, 0);
            x1 = std::min(x1, sampletest::kMesaWidth - 1), y1 = std::min(y1, sampletest::kMesaHeight - 1);
            int const third = (x1 - x0) / 3;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    sampletest::Pixel const p = sampletest::MesaPixel(x, y);
                    s.body += sampletest::NearColour(p, sample::kLodCrateColour, 6) ? 1 : 0;
                    if (sampletest::NearColour(p, sample::kLodCrateBattenColour, 6))
                        ++(x > x0 + third && x < x1 - third ? s.middleBattens : s.sideBattens);
                }
            seen.levels.push_back(s);
        }
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(seen.why.empty()) << seen.why;
    ASSERT_EQ(seen.levels.size(), std::size(kDistances));
    for (std::size_t i = 0; i < seen.levels.size(); ++i) {
        LevelSeen const& s = seen.levels[i];
        int const level = ExpectedLevel(s.distance);
        EXPECT_EQ(level, static_cast<int>(i)) << "the distances tried fall one in each level's band";
        EXPECT_EQ(s.level, level) << "at " << s.distance << " units";
        EXPECT_TRUE(s.steady) << "at " << s.distance << " units";
        EXPECT_EQ(s.shownPrimitives - s.hiddenPrimitives, Triangles(level))
            << "at " << s.distance << " units: " << s.shownPrimitives << " with the crate, " << s.hiddenPrimitives << " without";
        EXPECT_GT(s.body, 40) << "at " << s.distance << " units";
        if (level == 0) {
            EXPECT_GT(s.middleBattens, 20) << "the near level's crossbars";
        } else {
            EXPECT_EQ(s.middleBattens, 0) << "at " << s.distance << " units, level " << level;
        }
        if (level == 1) {
            EXPECT_GT(s.sideBattens, 5) << "the middle level's uprights";
        }
        if (level == 2) {
            EXPECT_EQ(s.sideBattens, 0) << "the far level has no battens";
        }
    }
}

} // namespace
