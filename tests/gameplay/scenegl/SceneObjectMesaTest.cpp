// Scene objects drawn on Mesa and read back: a model drawn again with the glow overlay adds the
// glow colour, with the heat overlay turns white, and after the pop the model draws with its
// own material again; the fog and lighting switches move the game's four-technique materials.
#include "gameplay/scene/SceneTestWorld.h"
#include "support/GLTestContext.h"
#include "support/MesaPixels.h"

#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/node/IMeshSceneNode.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/mesh/IMesh.h"

#include <array>

using namespace lumora;
using namespace scenetest;

namespace {

// The pixel at (x, y), rows counted from the bottom as glReadPixels counts them.
::testing::AssertionResult PixelIs(int x, int y, vntest::Pixel want)
{
    // Rows are flipped because the helper counts them from the top: with y = 10 the row asked for
    // is the screen height minus 11, and y = 0 maps to the last row.
    return vntest::ScreenPixelIs(x, testsupport::kMesaScreenHeight - 1 - y, want);
}

char const* const FlatVertex = R"(attribute vec4 position;
uniform mat4 WorldViewProjection;
void main() { gl_Position = WorldViewProjection * position; }
)";
// A constant colour makes the read-back independent of light, normals and textures. Its channels,
// 100, 50 and 25, are low enough that adding 63 to each stays below 255, so a glow shows as an
// exact sum and is not clamped.
char const* const FlatFragment = R"(precision mediump float;
void main() { gl_FragColor = vec4(100.0 / 255.0, 50.0 / 255.0, 25.0 / 255.0, 1.0); }
)";

// `count` techniques drawing the flat colour; the first technique's pass adds (one, one) when
// additive.
lsdb::Effect Flat(std::string const& id, int count, bool additive)
{
    // Every technique draws the same colour, so tests that switch techniques read the index from
    // the material and not from pixels. Only technique 0 can be additive; the later ones keep the
    // default blend state.
    lsdb::Effect e;
    e.Id = id;
    for (int t = 0; t < count; ++t) {
        lsdb::Pass pass;
        pass.VertexProgram = std::string("flat.vert");
        pass.FragmentProgram = std::string("flat.frag");
        if (additive && t == 0)
            pass.States.BlendFactors = 0x11;
        e.Profiles[1].Techniques.push_back(lsdb::Technique{"t" + std::to_string(t), {pass}});
    }
    return e;
}

boost::intrusive_ptr<video::IVideoDriver> MakeGL(IDevice* device)
{
    return video::createOpenGLES2Driver(device);
}

// Each test gets its own engine, data files and camera. GoogleTest still runs TearDown after a
// skipped SetUp, so the camera may be null there.
class SceneObjectMesa : public SceneWorld {
protected:
    void SetUp() override
    {
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        // The models differ in what the technique switches look at: "four" has four plain
        // techniques, "three" has one too few, and "add" has four with an additive first pass.
        // "crate" has a single technique and serves the overlay tests.
        WriteData(WithDefaultEffects({{"data/shaders/flat.vert", FlatVertex},
                   {"data/shaders/flat.frag", FlatFragment},
                   {"data/models/crate.lsdb", lsdb::WriteDatabase(Model({MeshNode("crate")}, {Flat("Flat", 1, false)}))},
                   {"data/models/four.lsdb", lsdb::WriteDatabase(Model({MeshNode("m")}, {Flat("Four", 4, false)}))},
                   {"data/models/three.lsdb", lsdb::WriteDatabase(Model({MeshNode("m")}, {Flat("Three", 3, false)}))},
                   {"data/models/add.lsdb", lsdb::WriteDatabase(Model({MeshNode("m")}, {Flat("Add", 4, true)}))}}));
        StartEngine(&MakeGL);
        camera = new scene::CCameraSceneNode(0, core::vector3df(0, 0, 10), core::vector3df(0, 0, 0));
        camera->setAspectRatio(float(testsupport::kMesaScreenWidth) / float(testsupport::kMesaScreenHeight));
        manager->getRootSceneNode()->addChild(camera);
        manager->setActiveCamera(camera);
    }

    void TearDown() override
    {
        // The camera lives in the manager's tree and goes before it.
        camera.reset();
        SceneWorld::TearDown();
    }

    // Without the clear, the colour and depth of the previous draw stay in the buffers, so an
    // overlay is added to the picture already there. An overlay check therefore depends on the
    // draw that came before it.
    void Draw(bool clear)
    {
        driver->beginScene();
        if (clear) {
            driver->setClearColor(video::SColor(255, 0, 0, 0));
            driver->clearBuffers(video::COpenGLES2Driver::ECF_COLOR | video::COpenGLES2Driver::ECF_DEPTH);
        }
        manager->update(16.0f, false);
        manager->drawAll();
        driver->endScene();
    }

    // The context is created with the fixture, before SetUp asks whether it is ready, and it
    // outlives TearDown, so the scene is released while the context still exists.
    vntest::GLTestContext context;
    boost::intrusive_ptr<scene::CCameraSceneNode> camera;
};

TEST_F(SceneObjectMesa, GlowAndHeatOverlaysAddTheirColourAndThePopRestoresTheModel)
{
    SceneObject crate(Id("crate_lsdb"), false);
    ASSERT_TRUE(crate.IsLoaded());
    auto* node = dynamic_cast<scene::IMeshSceneNode*>(crate.GetMeshNode());
    ASSERT_NE(node, nullptr);
    scene::IMesh* mesh = node->getMesh().get();
    // This reference keeps the model's material alive while an overlay material takes its place in
    // the mesh, so the pointer comparisons after each pop are meaningful.
    boost::intrusive_ptr<video::CMaterial> own = mesh->getMaterial(0);
    ASSERT_TRUE(own);
    const auto ownMap = mesh->getMaterialVertexAttributeMap(0);
    // A known technique is set before the first push so that the check after the pop can tell
    // whether the overlay left it changed.
    own->getState().Technique = 0;
    // The camera looks at the model's centre from +Z.
    const std::array<int, 2> centre{testsupport::kMesaScreenWidth / 2, testsupport::kMesaScreenHeight / 2};

    Draw(true);
    EXPECT_TRUE(PixelIs(centre[0], centre[1], {100, 50, 25})) << "the model's own colour";
    EXPECT_TRUE(PixelIs(10, 10, {0, 0, 0}));

    SceneObject::PushGlowEffect(node);
    EXPECT_NE(mesh->getMaterial(0), own);
    // Drawn over the model's own picture without a clear: 100 + 63, 50 + 63 and 25 + 63 give 163,
    // 113 and 88.
    Draw(false);
    EXPECT_TRUE(PixelIs(centre[0], centre[1], {163, 113, 88})) << "the default glow adds 63";
    EXPECT_TRUE(PixelIs(10, 10, {0, 0, 0})) << "only the model glows";
    SceneObject::PopGlowEffect(node);
    EXPECT_EQ(mesh->getMaterial(0), own);
    EXPECT_EQ(mesh->getMaterialVertexAttributeMap(0), ownMap);
    EXPECT_EQ(own->getState().Technique, 0);
    Draw(true);
    EXPECT_TRUE(PixelIs(centre[0], centre[1], {100, 50, 25})) << "restored after the pop";

    SceneObject::SetGlowColor(video::SColor(0, 0, 0, 0));
    SceneObject::PushGlowEffect(node);
    Draw(false);
    SceneObject::PopGlowEffect(node);
    EXPECT_TRUE(PixelIs(centre[0], centre[1], {100, 50, 25})) << "a black glow adds nothing";
    // The black glow left 100, 50, 25 in the buffer, so this one adds up from there to 110, 150,
    // 25. A clear or another visible overlay in between would change the sum.
    SceneObject::SetGlowColor(video::SColor(255, 10, 100, 0));
    SceneObject::PushGlowEffect(node);
    Draw(false);
    SceneObject::PopGlowEffect(node);
    EXPECT_TRUE(PixelIs(centre[0], centre[1], {110, 150, 25})) << "the glow colour is the one set";
    // The glow colour is static, shared by all scene objects, so the value of 63 per channel is
    // put back for whatever runs afterwards.
    SceneObject::SetGlowColor(video::SColor(63, 63, 63, 63));

    SceneObject::PushHeatEffect(node);
    Draw(false);
    EXPECT_TRUE(PixelIs(centre[0], centre[1], {255, 255, 255})) << "hot: white";
    SceneObject::PopHeatEffect(node);
    EXPECT_EQ(mesh->getMaterial(0), own);
    Draw(true);
    EXPECT_TRUE(PixelIs(centre[0], centre[1], {100, 50, 25}));
}

// A first push and pop use the overlay, then a second object of the same model is destroyed before
// the next frame. The glow on the surviving object must still add exactly 63 per channel.
TEST_F(SceneObjectMesa, DestroyingAnObjectBetweenFramesRebuildsTheOverlay)
{
    SceneObject crate(Id("crate_lsdb"), false);
    auto* node = dynamic_cast<scene::IMeshSceneNode*>(crate.GetMeshNode());
    ASSERT_NE(node, nullptr);
    // The camera looks at the model's centre from +Z.
    const std::array<int, 2> centre{testsupport::kMesaScreenWidth / 2, testsupport::kMesaScreenHeight / 2};
    SceneObject::PushGlowEffect(node);
    SceneObject::PopGlowEffect(node);
    {
        // The inner scope ends this object's life before the draw; it is hidden and never appears
        // in a picture.
        SceneObject other(Id("crate_lsdb"), false);
        other.GetRootNode()->setVisible(false);
    }
    Draw(true);
    SceneObject::PushGlowEffect(node);
    Draw(false);
    SceneObject::PopGlowEffect(node);
    EXPECT_TRUE(PixelIs(centre[0], centre[1], {163, 113, 88}));
    SceneObject::PopGlowEffect(node); // a pop without its push changes nothing
    EXPECT_TRUE(node->getMesh()->getMaterial(0));
}

TEST_F(SceneObjectMesa, FogAndLightingSwitchOnlyFourTechniqueMaterials)
{
    SceneObject four(Id("four_lsdb"), false);
    SceneObject three(Id("three_lsdb"), false);
    SceneObject additive(Id("add_lsdb"), false);
    // Returns -1 when there is no mesh node or material, which keeps a missing material apart from
    // technique 0.
    auto technique = [](SceneObject const& o) -> int {
        boost::intrusive_ptr<video::CMaterial> m = o.GetMeshNode() ? o.GetMeshNode()->getMaterial(0) : nullptr;
        return m ? m->getState().Technique : -1;
    };
    for (SceneObject* o : {&four, &three, &additive})
        ASSERT_NE(technique(*o), -1);
    ASSERT_EQ(four.GetMeshNode()->getMaterial(0)->getMaterialRenderer()->getTechniqueCount(), 4);
    // Each row holds the techniques expected after its step, and the steps build on one another,
    // so their order matters. For the four-technique model fog adds 1 and lighting adds 2: 0, 1,
    // 3, 2, 0. The additive model ignores fog but follows lighting, and the three-technique model
    // stays at 0.
    struct Step {
        const char* what;
        void (*apply)(scene::ISceneNode*);
        int four, three, additive;
    } const steps[] = {
        {"fog on", [](scene::ISceneNode* n) { SceneObject::EnableFog(n, true); }, 1, 0, 0},
        {"lighting on", [](scene::ISceneNode* n) { SceneObject::EnableLighting(n); }, 3, 0, 2},
        {"fog off", [](scene::ISceneNode* n) { SceneObject::EnableFog(n, false); }, 2, 0, 2},
        {"lighting off", [](scene::ISceneNode* n) { SceneObject::DisableLighting(n); }, 0, 0, 0},
    };
    for (Step const& s : steps) {
        SCOPED_TRACE(s.what);
        for (SceneObject* o : {&four, &three, &additive})
            s.apply(o->GetRootNode());
        EXPECT_EQ(technique(four), s.four);
        EXPECT_EQ(technique(three), s.three);
        EXPECT_EQ(technique(additive), s.additive);
    }

    // The depth switch is checked on the renderer's passes, in all three techniques and not just
    // the current one, and it reaches this model although fog and lighting leave it alone.
    video::CMaterialRenderer& renderer = *three.GetMeshNode()->getMaterial(0)->getMaterialRenderer();
    SceneObject::EnableDepthTest(three.GetRootNode(), false);
    for (unsigned char t = 0; t < 3; ++t)
        EXPECT_FALSE(renderer.getRenderPass(t, 0).RenderState.getDepthTestEnable());
    SceneObject::EnableDepthTest(three.GetRootNode(), true);
    for (unsigned char t = 0; t < 3; ++t)
        EXPECT_TRUE(renderer.getRenderPass(t, 0).RenderState.getDepthTestEnable());
}

} // namespace
