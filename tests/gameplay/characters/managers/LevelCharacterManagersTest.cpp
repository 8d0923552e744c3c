// The characters' spawn budget as a level's manager: it sees the frame's camera before it
// decides which enemies the player cannot see.
#include "gameplay/scene/SceneTestWorld.h"

#include "Characters/Managers/LevelCharacterManagers.h"
#include "World/World.h"

#include "lumora/scene/camera/CCameraSceneNode.h"

#include <gtest/gtest.h>

namespace {

class LevelCharacters : public scenetest::SceneWorld {};

TEST_F(LevelCharacters, TheBudgetFollowsTheScenesCamera)
{
    StartEngine();
    // Scene, world and managers are declared in this order because each refers to the one before,
    // so they are destroyed in reverse.
    WorldScene scene;
    World world(scene);
    LevelCharacterManagers managers(world, false);
    // This first update runs before the world has a room scene; it must leave the camera at the
    // origin without failing.
    managers.Update(16);
    EXPECT_EQ(managers.GetCharacterManager().m_cameraPosition, lumora::core::vector3df(0, 0, 0)) << "no scene, no camera";

    boost::intrusive_ptr<lumora::scene::CCameraSceneNode> camera(
        new lumora::scene::CCameraSceneNode(0, lumora::core::vector3df(10, 20, 30), lumora::core::vector3df(40, 20, 30)));
    manager->getRootSceneNode()->addChild(camera);
    manager->setActiveCamera(camera);
    // No frame is drawn here, so the absolute position has to be worked out by hand; the manager
    // would otherwise see a place that is not up to date.
    camera->updateAbsolutePosition(false);
    world.SetRoomScene(manager.get());
    // Once the scene is set, one update is enough to take over both the position and the target of
    // the active camera.
    managers.Update(16);
    EXPECT_EQ(managers.GetCharacterManager().m_cameraPosition, lumora::core::vector3df(10, 20, 30));
    EXPECT_EQ(managers.GetCharacterManager().m_cameraTarget, lumora::core::vector3df(40, 20, 30));
    camera->remove();
}

} // namespace
