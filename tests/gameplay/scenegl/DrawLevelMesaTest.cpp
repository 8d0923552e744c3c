// A generated level of three rooms in a row, drawn on Mesa by the scene manager's own frame:
// the rooms' geometry is merged into the room batch, the portal walk decides which rooms
// register, and what the player sees is read back. A room behind a closed portal registers
// nothing and leaves no pixel.
#include "gameplay/scene/RoomLevel.h"
#include "support/GLSLRenderer.h"
#include "support/GLTestContext.h"
#include "support/MesaPixels.h"
#include "support/MesaScene.h"

#include "Scene/CustomLumoraFactory.h"
#include "Scene/CustomSceneManager.h"
#include "Scene/ManualBatchSceneNode.h"
#include "Scene/SceneObject.h"
#include "Scene/ScenePortal.h"
#include "Scene/SceneRoom.h"

#include "lumora/core/Init.h"
#include "lumora/os/Timer.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/mesh/CMesh.h"

#include <gtest/gtest.h>

using namespace lumora;
using lumora::core::vector3df;
using namespace roomlevel;

namespace {

char const* const kVertex = R"(attribute vec4 position;
uniform mat4 WorldViewProjection;
void main() { gl_Position = WorldViewProjection * position; }
)";
char const* const kFragment = R"(precision mediump float;
uniform vec4 tint;
void main() { gl_FragColor = vec4(tint.rgb, 1.0); }
)";

class DrawLevelMesa : public ::testing::Test {
protected:
    void SetUp() override
    {
        lumora::init();
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        driver = video::createOpenGLES2Driver(context.Device());
        ASSERT_TRUE(driver);
        manager = new CustomSceneManager(driver, nullptr, nullptr, nullptr, nullptr);
        renderer = testsupport::makeGLSLRenderer(static_cast<video::COpenGLES2Driver&>(*driver), "LevelTint", kVertex,
                                                 kFragment);
        ASSERT_TRUE(renderer);
        tintId = renderer->getParameterID("tint");
        ASSERT_NE(tintId, 0xFFFF);
        root = manager->addSceneNode("empty", nullptr);
    }
    void TearDown() override
    {
        if (manager) {
            manager->setActiveCamera(nullptr);
            manager->clear();
        }
        root.reset();
        manager.reset();
        renderer.reset();
        driver.reset();
        lumora::exit();
    }

    boost::intrusive_ptr<scene::IMesh> TintedCube(float r, float g, float b)
    {
        auto mesh = scene::createCubeMesh(1u << video::EVA_POSITION, driver.get(), 1.0f, video::EBU_STATIC);
        boost::intrusive_ptr<video::CMaterial> material = video::CMaterial::allocate(renderer, nullptr);
        material->setParameter(tintId, 0u, core::vector4d<float>(r, g, b, 1));
        for (std::uint32_t i = 0; i < mesh->getMeshBufferCount(); ++i)
            mesh->setMaterial(i, material, nullptr);
        return mesh;
    }

    boost::intrusive_ptr<scene::ISceneNode> Node(scene::ISceneNode* parent, boost::intrusive_ptr<scene::IMesh> const& mesh,
                                                 std::string const& name, vector3df const& at, vector3df const& scale)
    {
        boost::intrusive_ptr<scene::ISceneNode> node(new scene::CMeshSceneNode(mesh, -1, at, core::quaternion(), scale));
        node->setName(name.c_str());
        parent->addChild(node);
        node->updateAbsolutePosition(true);
        return node;
    }

    // Room of tile i along x: a node with the room's box and no geometry of its own, a dark
    // floor (its collision) and a 100-unit marker of one colour standing at marker (world).
    void Room(std::string const& token, int i, vector3df const& marker, vector3df const& colour)
    {
        boost::intrusive_ptr<scene::CMesh> shell(new scene::CMesh());
        shell->setBoundingBox(core::aabbox3df(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f));
        vector3df const centre = Builder::Centre(i, 0);
        auto room = Node(root.get(), shell, "room_" + token, centre, {kRoomSize, kRoomHeight, kRoomSize});
        Node(room.get(), TintedCube(0.1f, 0.1f, 0.1f), "floor_" + token, {0.0f, -0.5f, 0.0f}, {1.0f, 0.02f, 1.0f});
        vector3df const local((marker.X - centre.X) / kRoomSize, (marker.Y - centre.Y) / kRoomHeight,
                              (marker.Z - centre.Z) / kRoomSize);
        Node(room.get(), TintedCube(colour.X, colour.Y, colour.Z), "marker_" + token, local,
             {100.0f / kRoomSize, 100.0f / kRoomHeight, 100.0f / kRoomSize});
    }

    void Portal(std::string const& a, std::string const& b, int i)
    {
        boost::intrusive_ptr<scene::CMesh> shell(new scene::CMesh());
        shell->setBoundingBox(core::aabbox3df(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f));
        vector3df const c = (Builder::Centre(i, 0, kPortalHeight / 2) + Builder::Centre(i + 1, 0, kPortalHeight / 2)) * 0.5f;
        Node(root.get(), shell, "portal_" + a + "_" + b, c, {10.0f, kPortalHeight, kPortalWidth});
    }

    void BuildLevel()
    {
        Room("r0", 0, {0, 100, 300}, {0, 0, 1});
        Room("r1", 1, red, {1, 0, 0});
        Room("r2", 2, green, {0, 1, 0});
        Portal("r0", "r1", 0);
        Portal("r1", "r2", 1);
        manager->CreateRoomsAndPortalsToExport(root.get(), 100);
    }

    void DrawFrame()
    {
        os::Timer::tick();
        driver->setClearColor(video::SColor(255, 0, 0, 0));
        driver->beginScene();
        driver->clearBuffers(video::COpenGLES2Driver::ECF_COLOR | video::COpenGLES2Driver::ECF_DEPTH);
        manager->update(16.0f, false);
        manager->drawAll();
        driver->endScene();
    }

    ::testing::AssertionResult PixelAt(vector3df const& p, vntest::Pixel want)
    {
        auto const xy = testsupport::ProjectToScreen(*manager->getActiveCamera(), p);
        return vntest::ScreenPixelIs(xy[0], xy[1], want);
    }

    ScenePortal* PortalBetween(SceneRoom* from, SceneRoom* to)
    {
        for (int p = 0; p < from->GetNumPortals(); ++p)
            if (from->GetPortal(p)->GetRoom() == to)
                return from->GetPortal(p);
        return nullptr;
    }

    vector3df const red{1000, 100, -150};
    vector3df const green{2000, 100, 150};
    vntest::GLTestContext context;
    boost::intrusive_ptr<video::IVideoDriver> driver;
    boost::intrusive_ptr<CustomSceneManager> manager;
    boost::intrusive_ptr<video::CMaterialRenderer> renderer;
    boost::intrusive_ptr<scene::ISceneNode> root;
    unsigned short tintId = 0xFFFF;
};

TEST_F(DrawLevelMesa, RoomsSeenThroughPortalsDrawFromTheBatchAndAClosedPortalHidesTheRoomBehind)
{
    BuildLevel();
    manager->CompileBatch(nullptr);
    ASSERT_NE(manager->GetBatchNode(), nullptr);
    EXPECT_GT(manager->GetVBOSize(), 0);
    SceneRoom* r0 = manager->PickRoomByName("room_r0");
    SceneRoom* r1 = manager->PickRoomByName("room_r1");
    SceneRoom* r2 = manager->PickRoomByName("room_r2");
    for (SceneRoom* room : {r0, r1, r2})
        ASSERT_NE(room->GetSegmentGroup(), nullptr) << room->GetName();
    manager->FreeRoomSceneNodes();

    auto camera = Camera(*manager, vector3df(-300, 100, 0), vector3df(3000, 100, 0));
    DrawFrame();
    EXPECT_EQ(manager->GetCameraRoom(), r0);
    EXPECT_EQ(manager->GetRegisteredRoomCount(), 3);
    EXPECT_TRUE(PixelAt(red, {255, 0, 0}));
    EXPECT_TRUE(PixelAt(green, {0, 255, 0}));

    ScenePortal* door = PortalBetween(r1, r2);
    ASSERT_NE(door, nullptr);
    door->Close();
    DrawFrame();
    EXPECT_EQ(manager->GetRegisteredRoomCount(), 2) << "the room behind the closed door is not registered";
    EXPECT_TRUE(PixelAt(red, {255, 0, 0}));
    EXPECT_TRUE(PixelAt(green, {0, 0, 0})) << "the room behind the closed door";

    door->Open();
    // Turned away from the portals: only the camera's own room registers.
    camera->setTarget(vector3df(-3000, 100, 0));
    camera->updateAbsolutePosition(false);
    DrawFrame();
    EXPECT_EQ(manager->GetRegisteredRoomCount(), 1);
}

TEST_F(DrawLevelMesa, WithBatchingOffRoomsDrawThroughTheirOwnNodes)
{
    BuildLevel();
    manager->CompileBatch(nullptr);
    manager->EnableBatching(false);
    auto camera = Camera(*manager, vector3df(-300, 100, 0), vector3df(3000, 100, 0));
    DrawFrame();
    EXPECT_TRUE(PixelAt(red, {255, 0, 0}));
    EXPECT_TRUE(PixelAt(green, {0, 255, 0}));
    PortalBetween(manager->PickRoomByName("room_r0"), manager->PickRoomByName("room_r1"))->Close();
    DrawFrame();
    EXPECT_TRUE(PixelAt(red, {0, 0, 0}));
    EXPECT_TRUE(PixelAt(green, {0, 0, 0}));
}

// The first-person overlay draws after the depth clear: a cube behind a wall still shows.
TEST_F(DrawLevelMesa, OverlayNodesDrawOverTheScene)
{
    BuildLevel();
    manager->InitWorld(nullptr, nullptr);
    auto camera = Camera(*manager, vector3df(-300, 100, 0), vector3df(3000, 100, 0));
    float const fov = camera->getFOV();
    SceneRoom* r0 = manager->PickRoomByName("room_r0");
    Node(r0->GetNode(), TintedCube(0, 0, 1), "wall", {-0.25f, 0.0f, 0.0f}, {0.01f, 1.0f, 1.0f});
    vector3df const at(-200, 100, 0);
    auto cube = Node(manager->GetAlwaysRenderNode(), TintedCube(1, 1, 0), "arms", at, {40, 40, 40});
    DrawFrame();
    EXPECT_TRUE(PixelAt(at, {0, 0, 255})) << "an ordinary node behind the wall is hidden";

    SetupSceneNode(cube.get());
    SceneObject::EnableGameData(cube.get(), SceneObject::k_gameDataOverlay, true);
    DrawFrame();
    EXPECT_TRUE(PixelAt(at, {255, 255, 0}));
    EXPECT_FLOAT_EQ(camera->getFOV(), fov)
        << "the camera has its own field of view back";
}

} // namespace
