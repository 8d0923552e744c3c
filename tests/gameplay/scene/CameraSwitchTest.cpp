// Switching the scene manager's active camera: a blend of place, target and field of view
// through the interpolation camera, a blend of the field of view alone on the new camera, and a
// plain switch that stops a running blend.
#include "NullScene.h"

#include "lumora/scene/camera/CCameraSceneNode.h"

namespace {

using lumora::core::vector3df;

// Every test starts with camera a active and switches to b, then steps the manager by hand with
// update, so a blend's progress depends only on the milliseconds passed in. The two cameras differ
// in place and field of view, which makes each half-way value easy to tell from both ends. Results
// are read from the cameras and from the manager's active and final camera.
class CameraSwitch : public roomlevel::NullScene {
protected:
    void SetUp() override
    {
        NullScene::SetUp();
        manager->InitWorld(nullptr, nullptr);
        a = Camera({0, 0, 0}, 1.0f);
        b = Camera({100, 0, 0}, 0.5f);
        manager->setActiveCamera(a);
    }
    void TearDown() override
    {
        // The manager lets go of its active camera before the fixture drops its own references and
        // the base takes the scene down.
        manager->setActiveCamera(nullptr);
        a.reset();
        b.reset();
        NullScene::TearDown();
    }
    boost::intrusive_ptr<lumora::scene::CCameraSceneNode> Camera(vector3df const& at, float fov)
    {
        boost::intrusive_ptr<lumora::scene::CCameraSceneNode> c(
            new lumora::scene::CCameraSceneNode(-1, at, at + vector3df(0, 0, 100)));
        c->setFOV(fov);
        manager->getRootSceneNode()->addChild(c);
        c->updateAbsolutePosition(false);
        return c;
    }

    boost::intrusive_ptr<lumora::scene::CCameraSceneNode> a, b;
};

TEST_F(CameraSwitch, APlaceBlendMovesTheInterpolationCameraAndEndsOnTheNewCamera)
{
    manager->setActiveCameraWithInterpolation(b.get(), 100);
    lumora::scene::ICameraSceneNode* blend = manager->getActiveCamera().get();
    ASSERT_EQ(blend, manager->GetInterpolationCamera());
    EXPECT_EQ(manager->getFinalActiveCamera().get(), b.get());
    EXPECT_FALSE(manager->IsInterpolationComplete());

    // Half of the 100 ms: X lies midway between 0 and 100, and the view midway between 1.0 and
    // 0.5.
    manager->update(50.0f);
    EXPECT_NEAR(blend->getPosition().X, 50.0f, 0.01f);
    EXPECT_NEAR(blend->getFOV(), 0.75f, 1e-4f);
    EXPECT_EQ(manager->getActiveCamera().get(), blend);

    // The total is now 110 ms, past the end, so the manager swaps the blend camera for b itself.
    manager->update(60.0f);
    EXPECT_EQ(manager->getActiveCamera().get(), b.get());
    EXPECT_TRUE(manager->IsInterpolationComplete());
    EXPECT_EQ(manager->getFinalActiveCamera().get(), b.get());
}

TEST_F(CameraSwitch, AFieldOfViewBlendRunsOnTheNewCameraFromTheOldCamerasView)
{
    manager->setActiveCameraWithFOVInterpolation(b.get(), 200, 0.2f);
    EXPECT_EQ(manager->getActiveCamera().get(), b.get()) << "active at once";
    EXPECT_FLOAT_EQ(b->getFOV(), 1.0f) << "starting from the old camera's view";
    // Half of 200 ms takes the view from 1.0 towards 0.2 as far as 0.6.
    manager->update(100.0f);
    EXPECT_NEAR(b->getFOV(), 0.6f, 1e-4f);
    // At 250 ms the blend is 50 over its time; the view stops at 0.2 and does not overshoot.
    manager->update(150.0f);
    EXPECT_FLOAT_EQ(b->getFOV(), 0.2f);
    EXPECT_TRUE(manager->IsInterpolationFOVComplete());

    // A new blend while one runs first puts the running one's end on its camera.
    manager->setActiveCameraWithFOVInterpolation(a.get(), 200, 0.9f);
    manager->update(50.0f);
    // At 50 of 200 ms camera a is still well short of 0.9, so finding exactly 0.9 on it shows that
    // the interrupted blend was finished, not dropped.
    manager->setActiveCameraWithFOVInterpolation(b.get(), 0, 0.3f);
    EXPECT_FLOAT_EQ(a->getFOV(), 0.9f);
    EXPECT_FLOAT_EQ(b->getFOV(), 0.3f) << "no time: the end at once";
}

TEST_F(CameraSwitch, APlainSwitchStopsARunningBlendWhereItIs)
{
    manager->setActiveCameraWithFOVInterpolation(b.get(), 200, 0.2f);
    manager->update(100.0f);
    manager->setActiveCamera(a);
    EXPECT_TRUE(manager->IsInterpolationFOVComplete());
    // Had the blend gone on, these 100 ms would have brought b to 0.2.
    manager->update(100.0f);
    EXPECT_NEAR(b->getFOV(), 0.6f, 1e-4f) << "the blend stopped half-way";
    EXPECT_FLOAT_EQ(a->getFOV(), 1.0f) << "the camera switched to is left alone";
    EXPECT_EQ(manager->getActiveCamera().get(), a.get());
}

} // namespace
