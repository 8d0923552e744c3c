// Coronas and picking seen on a real OpenGL ES 2.0 implementation (Mesa on a pbuffer), read
// back: a corona covers the same pixels near and far and is drawn over a nearer wall; the
// pixel a node is drawn on picks that node.
#include "support/GLSLRenderer.h"
#include "support/GLTestContext.h"

#include "lumora/collada/node/CCoronasSceneNode.h"
#include "lumora/core/Init.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/node/CMeshSceneNode.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/collision/ISceneCollisionManager.h"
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
#include "lumora/video/shader/IShaderManager.h"

#include <GLES2/gl2.h>
#include "support/MesaPixels.h"

#include <gtest/gtest.h>

#include <array>
#include <list>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using namespace lumora::scene;

namespace {

// These have to match the size of the context's surface, as the centre pixel, the read-back loops
// and the flip of screen rows are all worked out from them.
constexpr int kWidth = 1024;
constexpr int kHeight = 600;

std::array<int, 3> ReadPixel(int x, int y)
{
    return vntest::ReadGLPixel(x, y);
}

const char* const kVertex = R"(attribute vec4 position;
uniform mat4 WorldViewProjection;
void main() { gl_Position = WorldViewProjection * position; }
)";
// The colour reaches the frame unshaded and with alpha fixed at 1, so the tests can compare pixels
// with exact values.
const char* const kFragment = R"(precision mediump float;
uniform vec4 tint;
void main() { gl_FragColor = vec4(tint.rgb, 1.0); }
)";

// Both tests share a camera at the origin that looks along negative z. They add squares or a
// corona in front of it, draw a frame and read pixels back.
class CoronasMesa : public ::testing::Test {
protected:
    void SetUp() override
    {
        lumora::init();
        // Skipping returns from here without running the test body, yet TearDown still runs, which
        // is why it checks the manager for null.
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        driver = createOpenGLES2Driver(context.Device());
        ASSERT_TRUE(driver);
        manager = new CSceneManager(driver, nullptr, new CSceneGraphCuller(), nullptr, nullptr, nullptr);
        renderer = testsupport::makeGLSLRenderer(*driver, "Flat", kVertex, kFragment);
        ASSERT_TRUE(renderer);
        tintId = renderer->getParameterID("tint");

        // With this target, things in view have a negative z, and a more negative z is further
        // away.
        camera = new CCameraSceneNode(-1, core::vector3df(0, 0, 0), core::vector3df(0, 0, -100), false);
        manager->getRootSceneNode()->addChild(camera);
        manager->setActiveCamera(camera);
    }
    void TearDown() override
    {
        if (manager) {
            manager->setActiveCamera(nullptr);
            manager->clear();
        }
        // The camera is also referenced by the fixture, so clearing the scene alone does not
        // release it. The vertex arrays go only after the scene that draws from them, and the
        // driver goes after both.
        camera.reset();
        manager.reset();
        renderer.reset();
        keep.clear();
        driver.reset();
        lumora::exit();
    }

    // A new material is made on each call, so tinting one object leaves the others alone.
    boost::intrusive_ptr<CMaterial> colour(float r, float g, float b)
    {
        boost::intrusive_ptr<CMaterial> material = CMaterial::allocate(renderer, nullptr);
        material->setParameter(tintId, 0u, core::vector4d<float>(r, g, b, 1));
        return material;
    }

    // A square of side 2 facing the camera, around its node's origin.
    boost::intrusive_ptr<CMeshSceneNode> square(const core::vector3df& at, float size, float r, float g, float b)
    {
        // The size is half the side: 1 gives a square of side 2, and the wall's 2 gives a side of
        // 4. The array is stored in the fixture so that the pointer handed to createBuffer stays
        // valid after this method returns.
        keep.push_back({-size, -size, 0, size, -size, 0, -size, size, 0, size, size, 0});
        boost::intrusive_ptr<IBuffer> buffer = driver->createBuffer(EBT_VERTEX, EBU_STATIC, 48, keep.back().data(), false);
        boost::intrusive_ptr<CVertexStreams> streams = CVertexStreams::allocate(1u << EVA_POSITION);
        SVertexStream* position = streams->getStream(EVA_POSITION);
        position->Buffer = buffer;
        position->ValueType = EVAVT_FLOAT;
        position->ComponentCount = 3;
        position->Stride = 12;
        streams->setVertexCount(4);
        // Without an index buffer, the four corners are drawn in order as a strip of two
        // triangles.
        boost::intrusive_ptr<CMeshBuffer> meshBuffer(new CMeshBuffer(
            streams, CPrimitiveStream(nullptr, 0, 4, 0, 4, static_cast<E_INDEX_TYPE>(255), EPT_TRIANGLE_STRIP)));
        boost::intrusive_ptr<CMesh> mesh(new CMesh());
        mesh->addMeshBuffer(meshBuffer, colour(r, g, b));
        // The box fits the drawn square exactly and has no depth. Picking goes by boxes, so it has
        // to follow the size for a drawn pixel and a pick to agree.
        mesh->setBoundingBox(core::aabbox3df(-size, -size, 0, size, size, 0));
        boost::intrusive_ptr<CMeshSceneNode> node(new CMeshSceneNode(mesh, -1, at, core::quaternion(), core::vector3df(1, 1, 1)));
        // The parent keeps the node in the scene, so a caller that has no further use for it can
        // ignore the result.
        manager->getRootSceneNode()->addChild(node);
        return node;
    }

    void drawFrame()
    {
        driver->setClearColor(SColor(255, 0, 0, 0));
        driver->beginScene();
        // Depth is cleared along with colour, otherwise the wall's depth from one frame would
        // still be there when the next is drawn.
        driver->clearBuffers(COpenGLES2Driver::ECF_COLOR | COpenGLES2Driver::ECF_DEPTH);
        manager->update(16.0f, false);
        manager->drawAll();
        driver->endScene();
    }

    // Lit pixels of one colour channel along the middle row and column.
    std::array<int, 2> extent(int channel)
    {
        // The channel is a byte offset into an RGBA pixel, 0 for red. Values above 128 count as
        // lit, and they are counted wherever they lie, so the result is an object's width and
        // height only if nothing else on the two lines lights that channel.
        std::vector<unsigned char> row(kWidth * 4), column(kHeight * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, kHeight / 2, kWidth, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
        std::array<int, 2> out{0, 0};
        for (int x = 0; x < kWidth; ++x)
            out[0] += row[x * 4 + channel] > 128 ? 1 : 0;
        // The column is read one pixel at a time, whereas the row above comes in a single call.
        for (int y = 0; y < kHeight; ++y) {
            unsigned char p[4] = {};
            glReadPixels(kWidth / 2, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
            out[1] += p[channel] > 128 ? 1 : 0;
        }
        return out;
    }

    // Members are destroyed in reverse order, so the context goes after the driver and the objects
    // that use it.
    vntest::GLTestContext context;
    boost::intrusive_ptr<COpenGLES2Driver> driver;
    boost::intrusive_ptr<CSceneManager> manager;
    boost::intrusive_ptr<CMaterialRenderer> renderer;
    boost::intrusive_ptr<CCameraSceneNode> camera;
    unsigned short tintId = 0xFFFF;
    // One array of corners per square. A list does not move its elements as it grows, so earlier
    // squares are undisturbed by later ones.
    std::list<std::vector<float>> keep;
};

TEST_F(CoronasMesa, OneScreenSizeNearAndFarAndDrawnOverANearerWall)
{
    // Yellow is chosen against the blue wall: only the corona lights the red channel, so extent(0)
    // measures it alone.
    boost::intrusive_ptr<collada::CCoronasSceneNode> corona(new collada::CCoronasSceneNode(
        driver.get(), -1, core::vector3df(0, 0, 0), colour(1, 1, 0), core::dimension2d<float>(0.1f, 0.05f),
        SColor(0xFFFFFFFFu)));
    // The wall is 5 away and reaches 2 to each side, a tangent of 0.4 against the corona's 0.1 and
    // 0.05, so it shows all round the glow.
    manager->getRootSceneNode()->addChild(corona);
    // A blue wall between the camera and the corona, wider than the glow.
    square(core::vector3df(0, 0, -5), 2.0f, 0, 0, 1);

    std::vector<std::array<int, 2>> sizes;
    // Both distances lie behind the wall. An object of fixed world size would look fifty times
    // smaller at 500 than at 10.
    for (const float distance : {10.0f, 500.0f}) {
        corona->setPosition(core::vector3df(0, 0, -distance));
        drawFrame();
        EXPECT_EQ(ReadPixel(kWidth / 2, kHeight / 2), (std::array<int, 3>{255, 255, 0})) << distance;
        // Beside the glow the wall shows.
        EXPECT_EQ(ReadPixel(kWidth / 2 + 100, kHeight / 2), (std::array<int, 3>{0, 0, 255})) << distance;
        sizes.push_back(extent(0));
    }
    // These lower bounds make the next comparisons mean something: two empty measurements would
    // also be equal.
    EXPECT_GT(sizes[0][0], 20);
    EXPECT_GT(sizes[0][1], 10);
    // One pixel of difference is allowed for rounding at the edges.
    EXPECT_NEAR(sizes[1][0], sizes[0][0], 1);
    EXPECT_NEAR(sizes[1][1], sizes[0][1], 1);
    // Half-width 0.1 and half-height 0.05 as tangents: twice as wide as high on screen.
    EXPECT_NEAR(static_cast<float>(sizes[0][0]) / static_cast<float>(sizes[0][1]), 2.0f, 0.1f);

    // A blocking test hides it: the wall shows again.
    corona->setBlockingTest([](const core::line3df&, void*) { return true; }, nullptr);
    // The corona still stands at 500 from the loop's last pass, so the blocking test is the only
    // thing that changed since it was last seen.
    drawFrame();
    EXPECT_EQ(ReadPixel(kWidth / 2, kHeight / 2), (std::array<int, 3>{0, 0, 255}));
}

TEST_F(CoronasMesa, ThePixelANodeIsDrawnOnPicksIt)
{
    boost::intrusive_ptr<CMeshSceneNode> red = square(core::vector3df(3, 1, -20), 1.0f, 1, 0, 0);
    boost::intrusive_ptr<CMeshSceneNode> green = square(core::vector3df(-4, -2, -30), 1.0f, 0, 1, 0);
    // The camera's own box holds every ray it casts: keep it out by id.
    camera->setID(0);
    // Both squares carry the id that is passed to the picks below, so only their position on
    // screen can tell them apart.
    red->setID(1);
    green->setID(1);
    // A frame is drawn before any coordinates are asked for, which brings the camera and the
    // nodes' absolute positions up to date and fills the pixels to compare.
    drawFrame();
    ISceneCollisionManager* collision = manager->getSceneCollisionManager();
    // Each node is paired with the colour channel it lights, 0 for red and 1 for green.
    for (const auto& [node, channel] : {std::pair{red, 0}, std::pair{green, 1}}) {
        // The same point serves both checks, flipped only for the read-back: a Y of 0, the top
        // line, is row 599 there.
        const core::vector2d<int> at = collision->getScreenCoordinatesFrom3DPosition(node->getAbsolutePosition(), nullptr);
        // Screen coordinates run down from the top; the read-back rows run up.
        const std::array<int, 3> pixel = ReadPixel(at.X, kHeight - 1 - at.Y);
        EXPECT_EQ(pixel[channel], 255) << node->getAbsolutePosition().X;
        EXPECT_EQ(collision->getSceneNodeFromScreenCoordinatesBB(at, 1, false), node);
    }
    // The centre ray runs along the z axis, while the red square covers x from 2 to 4 and the
    // green one from -5 to -3. Neither is hit, so the pick has to come back empty.
    EXPECT_FALSE(collision->getSceneNodeFromScreenCoordinatesBB({kWidth / 2, kHeight / 2}, 1, false));
}

} // namespace
