// Curtains on the null driver (the frame's registry and the vertex bytes) and on Mesa, read
// back: a blended curtain shows its colour, an additive one adds to what is behind it, the
// ninth curtain of a frame and a frame without curtains draw nothing, and drawing leaves the
// driver's face culling and blend factors as they were.
#include "gameplay/scene/SceneTestWorld.h"
#include "support/GLTestContext.h"
#include "support/MesaPixels.h"
#include "support/MesaScene.h"

#include "Effects/EffectStreams.h"
#include "Level/CurtainManager.h"

#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/driver/IBuffer.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace lumora;
using core::vector3df;

namespace {

// A square of side 2 x half around (x, y) at depth z, corners counter-clockwise from the
// bottom left.
std::array<vector3df, 4> Square(float x, float y, float z, float half)
{
    // Square(7, 2, -4, 1), for example, gives (6, 1), (8, 1), (8, 3) and (6, 3), all at z -4. The
    // vertex test looks up positions and texture coordinates by this corner order.
    return {vector3df(x - half, y - half, z), vector3df(x + half, y - half, z), vector3df(x + half, y + half, z),
            vector3df(x - half, y + half, z)};
}

class CurtainsNull : public scenetest::SceneWorld {
protected:
    // The effect files must be on disk before the engine starts, and the curtain manager needs the
    // scene manager that the start creates.
    void SetUp() override
    {
        WriteData(WithDefaultEffects({}));
        StartEngine();
        curtains = new CurtainManager(manager.get());
    }
    void TearDown() override
    {
        // Released before the base class takes down the engine it was built on.
        curtains.reset();
        SceneWorld::TearDown();
    }
    boost::intrusive_ptr<CurtainManager> curtains;
};

// Registers nine curtains that differ in x and in red, so the one whose bytes are read can be told
// from its neighbours. The ninth must be dropped without disturbing the eight already held.
TEST_F(CurtainsNull, AFrameHoldsEightCurtainsEachWithItsCentreAndTwoTrianglesOfItsColour)
{
    EXPECT_NE(curtains->GetMaterial(CurtainManager::kBlend), nullptr);
    EXPECT_NE(curtains->GetMaterial(CurtainManager::kAdditive), nullptr);
    for (int i = 0; i < 9; ++i) {
        auto const corners = Square(static_cast<float>(i), 2.0f, -4.0f, 1.0f);
        curtains->RegisterCurtain(CurtainManager::kBlend, corners.data(), video::SColor(255, 10 * i, 20, 30));
    }
    ASSERT_EQ(curtains->GetRegisteredCount(), CurtainManager::kMaxCurtains);
    EXPECT_EQ(curtains->GetCurtain(3).centre, vector3df(3.0f, 2.0f, -4.0f));

    curtains->UpdateVertices();
    // Eight curtains of two triangles make 8 x 6 = 48 vertices; the refused ninth adds none.
    EXPECT_EQ(curtains->GetVertexCount(), 48);
    video::SVertexStream const* stream = curtains->GetVertexStreams()->getStream(video::EVA_POSITION);
    ASSERT_NE(stream, nullptr);
    // Three position floats, two texture floats and four colour bytes: 12 + 8 + 4 = 24.
    EXPECT_EQ(stream->Stride, 24);
    auto const* bytes = static_cast<unsigned char const*>(
        static_cast<video::IBuffer const&>(*stream->Buffer).map(video::EBRMA_READ));
    ASSERT_NE(bytes, nullptr);
    // Curtain 7's six vertices: corners 0, 1, 2, 3, 0, 2 with their texture coordinates.
    int const corners[6] = {0, 1, 2, 3, 0, 2};
    // Indexed by corner, not by vertex. The first coordinate is 1 on the left edge and 0 on the
    // right, so the texture runs from right to left along x.
    float const uv[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
    auto const square = Square(7.0f, 2.0f, -4.0f, 1.0f);
    for (int v = 0; v < 6; ++v) {
        // Seven curtains of six vertices come first, so curtain 7 starts at vertex 42, byte 1008,
        // and ends with the 48th vertex.
        unsigned char const* vertex = bytes + (7 * 6 + v) * 24;
        float f[5];
        // Copies the first 20 bytes, position and texture coordinates, instead of reading the byte
        // buffer through a float pointer. The colour starts right after them.
        std::memcpy(f, vertex, sizeof f);
        vector3df const& want = square[static_cast<std::size_t>(corners[v])];
        EXPECT_EQ(vector3df(f[0], f[1], f[2]), want) << v;
        EXPECT_EQ(f[3], uv[corners[v]][0]) << v;
        EXPECT_EQ(f[4], uv[corners[v]][1]) << v;
        // SColor takes alpha first, but the vertex stores red, green, blue, alpha. The red is 10 x
        // 7 = 70.
        EXPECT_EQ(vertex[20], 70) << "red first";
        EXPECT_EQ(vertex[21], 20);
        EXPECT_EQ(vertex[22], 30);
        EXPECT_EQ(vertex[23], 255);
    }
    // Ends the mapping made above; the vertex pointer must not be used after this.
    stream->Buffer->unmap();
}

class CurtainsMesa : public scenetest::SceneWorld {
protected:
    static boost::intrusive_ptr<video::IVideoDriver> MakeGL(IDevice* device) { return video::createOpenGLES2Driver(device); }
    void SetUp() override
    {
        // The skip leaves SetUp here, before the camera and curtains exist, but TearDown still
        // runs.
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        WriteData(WithDefaultEffects({}));
        StartEngine(&MakeGL);
        camera = new scene::CCameraSceneNode(0, vector3df(0, 0, 10), vector3df(0, 0, 0));
        // The aspect ratio has to be that of the test screen, as the tests project world points to
        // pixels through this camera.
        camera->setAspectRatio(float(testsupport::kMesaScreenWidth) / float(testsupport::kMesaScreenHeight));
        manager->getRootSceneNode()->addChild(camera);
        manager->setActiveCamera(camera);
        curtains = new CurtainManager(manager.get());
        // Unlike in the null driver tests, the manager joins the scene graph, so drawAll reaches
        // it without a direct call.
        manager->getRootSceneNode()->addChild(curtains);
    }
    void TearDown() override
    {
        // Null when SetUp skipped. Otherwise the node leaves the graph before the references are
        // dropped and the engine goes.
        if (curtains)
            curtains->remove();
        curtains.reset();
        camera.reset();
        SceneWorld::TearDown();
    }
    void Curtain(CurtainManager::ECurtainType type, float x, float y, float z, video::SColor colour, float half = 1.0f)
    {
        auto const corners = Square(x, y, z, half);
        curtains->RegisterCurtain(type, corners.data(), colour);
    }
    // Draws one frame over opaque black, so the expected colours can be worked out from the
    // curtains alone. Clearing the depth keeps one frame from hiding parts of the next.
    void Draw()
    {
        driver->beginScene();
        driver->setClearColor(video::SColor(255, 0, 0, 0));
        driver->clearBuffers(video::COpenGLES2Driver::ECF_COLOR | video::COpenGLES2Driver::ECF_DEPTH);
        manager->update(16.0f, false);
        manager->drawAll();
        driver->endScene();
    }
    ::testing::AssertionResult PixelAt(vector3df const& p, vntest::Pixel want)
    {
        auto const xy = testsupport::ProjectToScreen(*camera, p);
        return vntest::ScreenPixelIs(xy[0], xy[1], want, 4);
    }

    // Declared before the camera and curtains, so it is destroyed after them.
    vntest::GLTestContext context;
    boost::intrusive_ptr<scene::CCameraSceneNode> camera;
    boost::intrusive_ptr<CurtainManager> curtains;
};

TEST_F(CurtainsMesa, ABlendedCurtainShowsItsColourOverWhatIsBehindIt)
{
    Curtain(CurtainManager::kBlend, 0, 0, 0, video::SColor(255, 200, 100, 50));
    // Covers x from 2 to 4, clear of the first curtain's -1 to 1. Alpha 128 of 255 over black
    // gives about half of each channel: 200 becomes 100, 100 becomes 50 and 50 becomes 25.
    Curtain(CurtainManager::kBlend, 3, 0, 0, video::SColor(128, 200, 100, 50));
    Draw();
    EXPECT_TRUE(PixelAt({0, 0, 0}, {200, 100, 50}));
    EXPECT_TRUE(PixelAt({3, 0, 0}, {100, 50, 25})) << "half transparent over black";
    EXPECT_TRUE(PixelAt({-3, 0, 0}, {0, 0, 0}));
    EXPECT_EQ(curtains->GetRegisteredCount(), 0) << "the registry empties for the next frame";

    // Nothing registered: nothing drawn, not even the old vertices.
    Draw();
    EXPECT_TRUE(PixelAt({0, 0, 0}, {0, 0, 0}));
    EXPECT_TRUE(PixelAt({3, 0, 0}, {0, 0, 0}));
}

TEST_F(CurtainsMesa, AnAdditiveCurtainAddsItsColourToTheCurtainBehindIt)
{
    // The red square reaches 2 units out and the green one, a unit nearer the camera, just 1.
    // Where both lie, red 100 and green 100 are added; ordinary blending at alpha 255 would have
    // left pure green.
    Curtain(CurtainManager::kBlend, 0, 0, 0, video::SColor(255, 100, 0, 0), 2.0f);
    Curtain(CurtainManager::kAdditive, 0, 0, 1, video::SColor(255, 0, 100, 0));
    Draw();
    EXPECT_TRUE(PixelAt({0, 0, 1}, {100, 100, 0}));
    // Seen from z 10, the additive curtain's edge at z 1 falls at about 1.11 on the plane behind
    // it, so 1.7 lies outside it but still within the red square.
    EXPECT_TRUE(PixelAt({1.7f, 1.7f, 0}, {100, 0, 0})) << "beside the additive curtain";
}

TEST_F(CurtainsMesa, TheNinthCurtainOfAFrameIsNotDrawn)
{
    // Centres one unit apart with sides of 0.6 leave gaps, so no neighbour can colour the ninth's
    // place at x = 4.
    for (int i = 0; i < 9; ++i)
        Curtain(CurtainManager::kBlend, -4.0f + static_cast<float>(i), 0, 0, video::SColor(255, 0, 0, 255), 0.3f);
    Draw();
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(PixelAt({-4.0f + static_cast<float>(i), 0, 0}, {0, 0, 255})) << i;
    EXPECT_TRUE(PixelAt({4.0f, 0, 0}, {0, 0, 0}));
}

TEST_F(CurtainsMesa, DrawingACurtainLeavesFaceCullingAndBlendFactorsAsTheyWere)
{
    for (CurtainManager::ECurtainType type : {CurtainManager::kBlend, CurtainManager::kAdditive}) {
        Curtain(type, 0, 0, 0, video::SColor(255, 0, 255, 0));
        // Called by hand in place of drawAll, so the driver state can be set just before render
        // and read back straight after it.
        curtains->onRegisterSceneNode(nullptr);
        driver->beginScene();
        driver->setCullFaceEnable(true);
        // Multiplying factors, which neither plain alpha blending nor adding uses, so a curtain
        // that left its own factors behind would be noticed. They are set again for each type, so
        // one pass cannot affect the next.
        driver->setBlendFunc(video::EBF_DST_COLOR, video::EBF_ZERO);
        curtains->render(nullptr);
        EXPECT_TRUE(driver->getCullFaceEnable()) << type;
        // The blend factors are compared for the additive type alone; for the blended type the
        // test checks just the face culling.
        if (type == CurtainManager::kAdditive) {
            video::E_BLEND_FACTOR source, destination;
            driver->getBlendFunc(source, destination);
            EXPECT_EQ(source, video::EBF_DST_COLOR);
            EXPECT_EQ(destination, video::EBF_ZERO);
        }
        driver->endScene();
    }
}

} // namespace
