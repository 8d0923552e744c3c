// The game's scene layer under a level: a floor collision scene has a floor per static mesh (at
// most the floor map's limit; the world sizes its path-finding grids by them), and the frame's
// start forgets the point lights of the last frame.
#include "../scene/SceneTestWorld.h"

#include "Effects/LightManager.h"
#include "Scene/Rooms/PhysicalMap.h"
#include "gameplay/scene/GameSceneWorld.h"

#include <string>
#include <vector>

namespace {

namespace lsdb = vntools::lsdb;

class LevelSceneLayer : public scenetest::SceneWorld {
protected:
    void SetUp() override
    {
        auto floors = [](int count) {
            std::vector<lsdb::Node> slabs;
            for (int i = 0; i < count; ++i)
                slabs.push_back(scenetest::MeshNode("slab" + std::to_string(i), 10.0f * static_cast<float>(i)));
            return lsdb::WriteDatabase(scenetest::Model({scenetest::Node("floors", slabs)}));
        };
        WriteData({{"data/models/one.lsdb", floors(1)},
                   {"data/models/three.lsdb", floors(3)},
                   {"data/models/nine.lsdb", floors(9)}});
        StartEngine();
        game.Start(*manager);
    }
    void TearDown() override
    {
        game.Stop();
        SceneWorld::TearDown();
    }

    scenetest::GameSceneWorld game;
};

TEST_F(LevelSceneLayer, AFloorSceneHasAFloorPerStaticMeshUpToTheMapsLimit)
{
    struct Case {
        char const* name;
        int floors;
    } const cases[] = {{"one_lsdb", 1}, {"three_lsdb", 3}, {"nine_lsdb", PhysicalMap::k_maxFloors}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        std::unique_ptr<LevelSceneObject> map = game.scene->CreatePhysicalMap(Id(c.name), error);
        ASSERT_NE(map, nullptr) << error;
        EXPECT_EQ(map->GetNumFloors(), c.floors);
    }
    std::string error;
    EXPECT_EQ(game.scene->CreatePhysicalMap(Id("missing_lsdb"), error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST_F(LevelSceneLayer, TheFramesStartForgetsTheLastFramesPointLights)
{
    // The program's start gives the scene manager its lights.
    manager->Init();
    LightManager* lights = manager->GetLightManager();
    ASSERT_NE(lights, nullptr);
    lights->RegisterPointLight(lumora::core::vector3df(0, 100, 0), lumora::core::vector3df(1, 1, 1));
    lights->RegisterPointLight(lumora::core::vector3df(50, 100, 0), lumora::core::vector3df(1, 0, 0));
    ASSERT_EQ(lights->GetPointLightCount(), 2u);
    game.scene->UnregisterAllLights();
    EXPECT_EQ(lights->GetPointLightCount(), 0u);
}

} // namespace
