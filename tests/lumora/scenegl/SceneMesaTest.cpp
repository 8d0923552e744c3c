// A scene drawn by the scene manager on a real OpenGL ES 2.0 implementation (Mesa on a
// pbuffer), read back: a camera, a light and three meshes (a hand-made square, a cube and a
// sphere from the geometry creator), each where its projection says;
// turning the camera culls the meshes behind it and draws the one now in front.
#include "support/GLSLRenderer.h"
#include "support/GLTestContext.h"

#include "lumora/core/Init.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/special/CLightSceneNode.h"
#include "lumora/scene/node/CMeshSceneNode.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/culling/CSceneGraphCuller.h"
#include "lumora/video/driver/CPrimitiveStream.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/gles2/CGLSLShader.h"
#include "lumora/video/gles2/CGLSLShaderCode.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/mesh/CMesh.h"
#include "lumora/video/mesh/CMeshBuffer.h"
#include "lumora/video/mesh/GeometryCreator.h"
#include "lumora/video/shader/IShaderManager.h"

#include <GLES2/gl2.h>
#include "support/MesaPixels.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <list>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using namespace lumora::scene;

namespace {

using Pixel = std::array<int, 3>;

::testing::AssertionResult PixelIs(int x, int y, Pixel expected, int tolerance = 3)
{
    return vntest::GLPixelIs(x, y, expected, tolerance);
}

// The colour of the material times the first dynamic light's diffuse colour.
const char* const kVertex = R"(attribute vec4 position;
uniform mat4 WorldViewProjection;
void main() { gl_Position = WorldViewProjection * position; }
)";
// The test sets only tint; Light0 has to arrive from the scene's light node. Full blue under a
// half-blue light gives 1.0 * 0.5, about 128 of 255.
const char* const kFragment = R"(precision mediump float;
struct SLight { vec4 Position; vec4 DiffuseColor; };
uniform SLight Light0;
uniform vec4 tint;
void main() { gl_FragColor = vec4(tint.rgb * Light0.DiffuseColor.rgb, 1.0); }
)";

// Holds the driver, the scene manager and one renderer shared by the meshes. A test builds nodes
// with square, painted and place, draws a frame, then finds the pixels to check with project,
// which needs an active camera.
class SceneMesa : public ::testing::Test {
protected:
    void SetUp() override
    {
        lumora::init();
        // A skip or a failed assertion leaves SetUp early, yet TearDown still runs, so the
        // pointers set below may be null there.
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        driver = createOpenGLES2Driver(context.Device());
        ASSERT_TRUE(driver);
        manager = new CSceneManager(driver, nullptr, new CSceneGraphCuller(), nullptr, nullptr, nullptr);

        renderer = testsupport::makeGLSLRenderer(*driver, "SceneLit", kVertex, kFragment);
        ASSERT_TRUE(renderer);
        tintId = renderer->getParameterID("tint");
        ASSERT_NE(tintId, 0xFFFF);
    }
    void TearDown() override
    {
        if (manager) {
            // The camera and the nodes go first, then the renderer and the vertex arrays, so that
            // they are released while the driver still exists; exit pairs with the init in SetUp.
            manager->setActiveCamera(nullptr);
            manager->clear();
        }
        manager.reset();
        renderer.reset();
        keep.clear();
        driver.reset();
        lumora::exit();
    }

    // A square of side 2 facing -Z, around its node's origin, in one colour.
    boost::intrusive_ptr<IMesh> square(float r, float g, float b)
    {
        // Four corners of three floats in strip order, the lower two and then the upper two. The
        // array goes into keep so that the pointer handed to createBuffer stays valid until
        // TearDown.
        keep.push_back({-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0});
        // 4 vertices * 3 floats * 4 bytes = 48 bytes; the stride of 12 and the vertex count of 4
        // below must agree with it.
        boost::intrusive_ptr<IBuffer> buffer =
            driver->createBuffer(EBT_VERTEX, EBU_STATIC, 48, keep.back().data(), false);
        boost::intrusive_ptr<CVertexStreams> streams = CVertexStreams::allocate(1u << EVA_POSITION);
        SVertexStream* position = streams->getStream(EVA_POSITION);
        position->Buffer = buffer;
        position->Offset = 0;
        position->ValueType = EVAVT_FLOAT;
        position->ComponentCount = 3;
        position->Stride = 12;
        streams->setVertexCount(4);
        // There is no index buffer: the four vertices are drawn in order as a strip, which makes
        // two triangles.
        boost::intrusive_ptr<CMeshBuffer> meshBuffer(new CMeshBuffer(
            streams, CPrimitiveStream(nullptr, 0, 4, 0, 4, static_cast<E_INDEX_TYPE>(255), EPT_TRIANGLE_STRIP)));
        boost::intrusive_ptr<CMaterial> material = CMaterial::allocate(renderer, nullptr);
        material->setParameter(tintId, 0u, core::vector4d<float>(r, g, b, 1));
        boost::intrusive_ptr<CMesh> mesh(new CMesh());
        mesh->addMeshBuffer(meshBuffer, material);
        // The box repeats the extent of the corners by hand, flat in z, so a change of the
        // square's size has to be made in both places.
        mesh->setBoundingBox(core::aabbox3df(-1, -1, 0, 1, 1, 0));
        return mesh;
    }

    // The geometry creator's shapes in one colour.
    boost::intrusive_ptr<IMesh> painted(const boost::intrusive_ptr<IMesh>& mesh, float r, float g, float b)
    {
        // A gtest ASSERT cannot be used in a function that returns a value, so a failed creation
        // is recorded here and the null mesh is handed back.
        EXPECT_TRUE(mesh);
        if (!mesh)
            return mesh;
        boost::intrusive_ptr<CMaterial> material = CMaterial::allocate(renderer, nullptr);
        material->setParameter(tintId, 0u, core::vector4d<float>(r, g, b, 1));
        for (std::uint32_t i = 0; i < mesh->getMeshBufferCount(); ++i)
            mesh->setMaterial(i, material, nullptr);
        return mesh;
    }

    boost::intrusive_ptr<CMeshSceneNode> place(const boost::intrusive_ptr<IMesh>& mesh, core::vector3df at)
    {
        boost::intrusive_ptr<CMeshSceneNode> node(
            new CMeshSceneNode(mesh, -1, at, core::quaternion(), core::vector3df(1, 1, 1)));
        manager->getRootSceneNode()->addChild(node);
        return node;
    }

    // The window pixel a world point lands on through the active camera.
    std::array<int, 2> project(const core::vector3df& p) const
    {
        // The matrices are brought up to date by a frame, so call this after drawFrame, not
        // straight after moving the camera.
        const ICameraSceneNode& camera = *manager->getActiveCamera();
        core::matrix4 vp = camera.getProjectionMatrix();
        vp *= camera.getViewMatrix();
        const float* m = vp.pointer();
        // The matrix is stored by columns, with the translation in elements 12 to 14; z is not
        // needed for a pixel.
        const float x = m[0] * p.X + m[4] * p.Y + m[8] * p.Z + m[12];
        const float y = m[1] * p.X + m[5] * p.Y + m[9] * p.Z + m[13];
        const float w = m[3] * p.X + m[7] * p.Y + m[11] * p.Z + m[15];
        // Dividing by w gives -1 to 1 for visible points, scaled here to the 1024 x 600 window
        // with y counted upwards. A point on the view axis has x = y = 0 and lands on (512, 300).
        // A point behind the camera has a negative w and gives no usable pixel.
        return {static_cast<int>((x / w + 1.0f) * 0.5f * 1024.0f), static_cast<int>((y / w + 1.0f) * 0.5f * 600.0f)};
    }

    void drawFrame()
    {
        driver->setClearColor(SColor(255, 0, 0, 0));
        driver->beginScene();
        // Depth is cleared with the colour, or the second frame would be tested against the depths
        // the first one left.
        driver->clearBuffers(COpenGLES2Driver::ECF_COLOR | COpenGLES2Driver::ECF_DEPTH);
        manager->update(16.0f, false);
        manager->drawAll();
        driver->endScene();
    }

    vntest::GLTestContext context;
    boost::intrusive_ptr<COpenGLES2Driver> driver;
    boost::intrusive_ptr<CSceneManager> manager;
    boost::intrusive_ptr<CMaterialRenderer> renderer;
    unsigned short tintId = 0xFFFF;
    std::list<std::vector<float>> keep;
};

TEST_F(SceneMesa, CameraLightAndMeshesDrawWhereTheyStandAndTurningCullsWhatIsBehind)
{
    boost::intrusive_ptr<CCameraSceneNode> camera(
        new CCameraSceneNode(-1, core::vector3df(0, 0, -10), core::vector3df(0, 0, 0), false));
    manager->getRootSceneNode()->addChild(camera);
    manager->setActiveCamera(camera);
    // A white light; half-strength blue would show through the light's colour if it were lost.
    boost::intrusive_ptr<CLightSceneNode> light(
        new CLightSceneNode(-1, core::vector3df(0, 5, -5), SColorf(1.0f, 1.0f, 0.5f, 1.0f), 100.0f));
    manager->getRootSceneNode()->addChild(light);

    // Seen from z = -10 towards the origin, red and green are 10 units ahead and blue is 20 units
    // behind.
    const core::vector3df redAt(-3, 0, 0), greenAt(3, 1, 0), blueAt(0, 0, -30);
    place(square(1, 0, 0), redAt);
    place(painted(createCubeMesh(1u << EVA_POSITION, driver.get(), 2.0f, EBU_STATIC), 0, 1, 0), greenAt);
    place(painted(createSphereMesh(1u << EVA_POSITION, driver.get(), 1.5f, 16, 16, EBU_STATIC), 0, 0, 1), blueAt);

    drawFrame();
    const auto red = project(redAt);
    const auto green = project(greenAt);
    EXPECT_TRUE(PixelIs(red[0], red[1], {255, 0, 0}));
    EXPECT_TRUE(PixelIs(green[0], green[1], {0, 255, 0}));
    EXPECT_TRUE(PixelIs(512, 300, {0, 0, 0})) << "nothing between them";
    EXPECT_TRUE(PixelIs(red[0], red[1] + 60, {0, 0, 0})) << "above the red square";
    // World +X is screen left for a right-handed camera looking down +Z.
    EXPECT_GT(red[0], green[0]);
    EXPECT_EQ(manager->getCulledCount(), 1u) << "the blue square behind the camera";

    // Turn round: the blue square is ahead now (lit at half blue), the others behind.
    camera->setTarget(core::vector3df(0, 0, -100));
    drawFrame();
    // Blue is projected only now, through the turned camera; red and green keep their pixels of
    // the first frame, which must have gone black. Blue stands on the view axis, 20 units ahead,
    // so it lands on the centre that was black before.
    const auto blue = project(blueAt);
    EXPECT_TRUE(PixelIs(blue[0], blue[1], {0, 0, 128}, 4));
    EXPECT_TRUE(PixelIs(red[0], red[1], {0, 0, 0}));
    EXPECT_TRUE(PixelIs(green[0], green[1], {0, 0, 0}));
    // The count is per frame: a running total would be 1 + 2 = 3.
    EXPECT_EQ(manager->getCulledCount(), 2u);
}

} // namespace
