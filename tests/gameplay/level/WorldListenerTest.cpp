// Positioned sounds are heard from the camera: each world frame puts the sound listener where the
// active camera is, facing along the negated second row of its transformation, with its up.
#include "Sound/SoundManager.h"
#include "World/World.h"
#include "gameplay/scene/SceneTestWorld.h"

#include "lumora/scene/camera/CCameraSceneNode.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vec3 = lumora::core::vector3df;

struct ListenerSounds : SoundManager {
    void SetListenerPos(vector3d const& p, vector3d const& f, vector3d const& u) override
    {
        ++calls;
        position = p;
        facing = f;
        up = u;
    }
    int calls = 0;
    vec3 position, facing, up;
};

class WorldListener : public scenetest::SceneWorld {};

void ExpectNear(vec3 const& a, vec3 const& b, char const* what)
{
    EXPECT_NEAR(a.X, b.X, 1e-4f) << what;
    EXPECT_NEAR(a.Y, b.Y, 1e-4f) << what;
    EXPECT_NEAR(a.Z, b.Z, 1e-4f) << what;
}

TEST_F(WorldListener, EachFrameTheListenerFollowsTheActiveCamera)
{
    StartEngine();
    ListenerSounds sounds;
    SoundManager::s_instance = &sounds;
    boost::intrusive_ptr<lumora::scene::CCameraSceneNode> camera(
        new lumora::scene::CCameraSceneNode(0, vec3(300, 100, -50), vec3(1000, 100, -50)));
    manager->getRootSceneNode()->addChild(camera);
    manager->setActiveCamera(camera);
    // A quarter turn about z: the transformation's second row becomes (-1, 0, 0).
    camera->setRotation(lumora::core::quaternion(0.0f, 0.0f, 1.5707963f));
    camera->setUpVector(vec3(0, 3, 0));
    camera->updateAbsolutePosition(false);

    WorldScene scene;
    World world(scene);
    world.Update(33);
    EXPECT_EQ(sounds.calls, 0) << "without a scene there is no camera to hear from";
    world.SetRoomScene(manager.get());
    world.Update(33);
    ASSERT_EQ(sounds.calls, 1);
    ExpectNear(sounds.position, vec3(300, 100, -50), "where the camera is");
    float const* m = camera->getAbsoluteTransformation().pointer();
    ExpectNear(sounds.facing, vec3(-m[4], -m[5], -m[6]), "the negated second row");
    ExpectNear(sounds.facing, vec3(1, 0, 0), "the negated second row, turned");
    ExpectNear(sounds.up, vec3(0, 1, 0), "the camera's up, normalised");

    // The camera moves: the next frame's listener with it.
    camera->setPosition(vec3(-20, 40, 700));
    camera->updateAbsolutePosition(false);
    world.Update(33);
    EXPECT_EQ(sounds.calls, 2);
    ExpectNear(sounds.position, vec3(-20, 40, 700), "the camera moved");

    SoundManager::s_instance = nullptr;
    camera->remove();
}

} // namespace
