// A model played through its blend trees, drawn on Mesa and read back: halfway through a
// transition the model is drawn where the blend of the captured pose and the new animation puts
// it, not at either end; once the blend is over it is drawn where the new animation alone puts it.
#include "FlatModels.h"
#include "support/GLTestContext.h"
#include "support/MesaPixels.h"

#include "Scene/Objects/SceneAnimationSet.h"

#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/scene/camera/CCameraSceneNode.h"

using namespace lumora;
using namespace scenetest;

namespace {

class SceneObjectBlendMesa : public SceneWorld {
protected:
    void SetUp() override
    {
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        auto files = flatmodels::Shaders();
        // "run" moves Bip01 to (0, 0, 10), "walk" to (20, 0, 0); the soldier's quad hangs on it.
        files.push_back({"data/anims/soldier/run.lsdb", lsdb::WriteDatabase(MovingBip01({0, 0, 10}))});
        files.push_back({"data/anims/soldier/walk.lsdb", lsdb::WriteDatabase(MovingBip01({20, 0, 0}))});
        files.push_back({"data/models/soldier.lsdb",
                         lsdb::WriteDatabase(Model({Bone("Bip01", {MeshNode("body")})}, {flatmodels::Green()}))});
        WriteData(WithDefaultEffects(files));
        StartEngine(&flatmodels::MakeGL);
        // Above the model's height: it is drawn below the middle row.
        camera = new scene::CCameraSceneNode(0, core::vector3df(7, 5, 40), core::vector3df(7, 5, 0));
        camera->setAspectRatio(float(testsupport::kMesaScreenWidth) / float(testsupport::kMesaScreenHeight));
        manager->getRootSceneNode()->addChild(camera);
        manager->setActiveCamera(camera);
    }

    void TearDown() override
    {
        camera.reset();
        SceneAnimationSet::ClearAnimationSets();
        SceneWorld::TearDown();
    }

    void Draw()
    {
        driver->beginScene();
        driver->setClearColor(video::SColor(255, 0, 0, 0));
        driver->clearBuffers(video::COpenGLES2Driver::ECF_COLOR | video::COpenGLES2Driver::ECF_DEPTH);
        manager->update(16.0f, false);
        manager->drawAll();
        driver->endScene();
    }

    // Whether the quad centred on that world point is drawn there.
    ::testing::AssertionResult DrawnAt(core::vector3df const& at, bool drawn)
    {
        core::vector2d<int> screen;
        if (!manager->GetScreenPosition(at, screen, false))
            return ::testing::AssertionFailure() << "off screen";
        return vntest::ScreenPixelIs(screen.X, screen.Y, drawn ? vntest::Pixel{0, 255, 0} : vntest::Pixel{0, 0, 0});
    }

    vntest::GLTestContext context;
    boost::intrusive_ptr<scene::CCameraSceneNode> camera;
};

TEST_F(SceneObjectBlendMesa, HalfwayThroughATransitionTheModelIsDrawnAtTheBlendedPose)
{
    SceneObject soldier(Id("soldier_lsdb"), false);
    ASSERT_TRUE(soldier.IsLoaded());
    const int run = soldier.FindAndLoadAnim(Id("run_lsdb"));
    const int walk = soldier.FindAndLoadAnim(Id("walk_lsdb"));
    SceneAnimationSet::CompileAnimationSets();
    soldier.InitAnimators(false, true);
    soldier.ForceInterpolation(true);
    soldier.SwitchAnim(run, 0, SceneObject::TB_RESET_TIME);
    soldier.Update(0);
    soldier.Update(500);
    Draw();
    const core::vector3df captured(0, 0, 5);
    EXPECT_TRUE(DrawnAt(captured, true)) << "run at 500";

    // Into walk over 200 ms: after 100 ms the weights are (0.5, 0.5).
    soldier.SwitchAnim(walk, 200, SceneObject::TB_KEEP_TIME);
    soldier.Update(100);
    Draw();
    const core::vector3df walkAt600(12, 0, 0);
    const core::vector3df blended = walkAt600 * 0.5f + captured * 0.5f;
    EXPECT_TRUE(DrawnAt(blended, true)) << "halfway";
    EXPECT_TRUE(DrawnAt(walkAt600, false));
    EXPECT_TRUE(DrawnAt(captured, false));

    soldier.Update(100);
    Draw();
    EXPECT_TRUE(DrawnAt({14, 0, 0}, true)) << "walk alone at 700";
    EXPECT_TRUE(DrawnAt(blended, false));
}

} // namespace
