#pragma once
// A level's world on the game's scene layer, over a scene manager the test started: level
// objects made in it load their models as the layer's scene objects.
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Objects/SceneAnimationSet.h"
#include "InGame/GameWorldScene.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include <memory>

namespace scenetest {

struct GameSceneWorld {
    void Start(CustomSceneManager& manager)
    {
        scene = std::make_unique<GameWorldScene>(manager);
        world = std::make_unique<World>(*scene);
        objects = &world->CreateGameObjectManager();
    }
    // Before the scene manager goes: the objects and their models, then the level's scene.
    void Stop()
    {
        world.reset();
        if (scene)
            scene->Clear();
        scene.reset();
        SceneAnimationSet::ClearAnimationSets();
    }

    std::unique_ptr<GameWorldScene> scene;
    std::unique_ptr<World> world;
    GameObjectManager* objects = nullptr;
};

} // namespace scenetest
