// Rooms drawn on Mesa as the portal walk decides: a room seen through open portals is drawn, and
// once the portal in front of it closes the room behind it is not drawn any more while the room
// in front still is; the scene manager's screen projection lands on what was drawn.
#include "gameplay/scene/RoomLevel.h"
#include "support/GLSLRenderer.h"
#include "support/GLTestContext.h"
#include "support/MesaPixels.h"
#include "support/MesaScene.h"

#include "Scene/CustomSceneManager.h"
#include "Scene/SceneRoom.h"
#include "Scene/ScenePortal.h"

#include "lumora/core/Init.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/mesh/IMesh.h"

#include <gtest/gtest.h>

#include <set>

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

class RoomsMesa : public ::testing::Test {
protected:
    void SetUp() override
    {
        lumora::init();
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        driver = video::createOpenGLES2Driver(context.Device());
        ASSERT_TRUE(driver);
        manager = new CustomSceneManager(driver, nullptr, nullptr, nullptr, nullptr);
        // The markers hang under the node drawn whenever the camera is in a room.
        manager->InitWorld(nullptr, nullptr);
        renderer = testsupport::makeGLSLRenderer(static_cast<video::COpenGLES2Driver&>(*driver), "RoomTint", kVertex, kFragment);
        ASSERT_TRUE(renderer);
        tintId = renderer->getParameterID("tint");
        ASSERT_NE(tintId, 0xFFFF);
    }
    void TearDown() override
    {
        markers.clear();
        if (manager) {
            manager->setActiveCamera(nullptr);
            manager->clear();
        }
        manager.reset();
        renderer.reset();
        driver.reset();
        lumora::exit();
    }

    // A cube of one colour standing in a room: drawn only when the walk reaches the room.
    void Marker(SceneRoom* room, vector3df const& at, float r, float g, float b)
    {
        auto mesh = scene::createCubeMesh(1u << video::EVA_POSITION, driver.get(), 100.0f, video::EBU_STATIC);
        boost::intrusive_ptr<video::CMaterial> material = video::CMaterial::allocate(renderer, nullptr);
        material->setParameter(tintId, 0u, core::vector4d<float>(r, g, b, 1));
        for (std::uint32_t i = 0; i < mesh->getMeshBufferCount(); ++i)
            mesh->setMaterial(i, material, nullptr);
        boost::intrusive_ptr<scene::ISceneNode> node(new scene::CMeshSceneNode(mesh, -1, at));
        manager->GetAlwaysRenderNode()->addChild(node);
        markers.push_back({room, node});
    }

    // The frame as a player sees it: the rooms the walk collects are drawn, the others are not.
    void DrawFrame(SceneRoom* cameraRoom)
    {
        std::set<SceneRoom*> seen;
        for (SCollectedRoom const& e : manager->CollectVisibleRooms(cameraRoom))
            seen.insert(e.room);
        for (auto const& [room, node] : markers)
            node->setVisible(seen.count(room) != 0);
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

    vntest::GLTestContext context;
    boost::intrusive_ptr<video::IVideoDriver> driver;
    boost::intrusive_ptr<CustomSceneManager> manager;
    boost::intrusive_ptr<video::CMaterialRenderer> renderer;
    unsigned short tintId = 0xFFFF;
    std::vector<std::pair<SceneRoom*, boost::intrusive_ptr<scene::ISceneNode>>> markers;
};

TEST_F(RoomsMesa, ARoomBehindAClosedPortalIsNotDrawn)
{
    Builder level{*manager};
    level.Room("r0", 0, 0);
    level.Room("r1", 1, 0);
    level.Room("r2", 2, 0);
    level.Portal("r0", "r1", 0, 0, 1, 0);
    level.Portal("r1", "r2", 1, 0, 1, 0);
    manager->CreateRoomsAndPortalsToExport(level.root.get(), 100);
    // The rooms' own boxes and portals stay out of the picture: the markers show the rooms.
    for (int i = 0; i < manager->GetRoomCount(); ++i) {
        SceneRoom* room = manager->GetRoom(i);
        room->GetNode()->setVisible(false);
        for (int p = 0; p < room->GetNumPortals(); ++p)
            room->GetPortal(p)->GetNode()->setVisible(false);
    }
    SceneRoom* r0 = manager->PickRoomByName("room_r0");
    SceneRoom* r1 = manager->PickRoomByName("room_r1");
    SceneRoom* r2 = manager->PickRoomByName("room_r2");
    vector3df const red(1000, 100, -150);
    vector3df const green(2000, 100, 150);
    Marker(r1, red, 1, 0, 0);
    Marker(r2, green, 0, 1, 0);
    auto camera = Camera(*manager, vector3df(-300, 100, 0), vector3df(3000, 100, 0));
    camera->setAspectRatio(float(testsupport::kMesaScreenWidth) / float(testsupport::kMesaScreenHeight));
    camera->recalculateMatrices();

    DrawFrame(r0);
    EXPECT_TRUE(PixelAt(red, {255, 0, 0}));
    EXPECT_TRUE(PixelAt(green, {0, 255, 0}));

    ScenePortal* door = nullptr;
    for (int p = 0; p < r1->GetNumPortals(); ++p)
        if (r1->GetPortal(p)->GetRoom() == r2)
            door = r1->GetPortal(p);
    ASSERT_NE(door, nullptr);
    door->Close();
    DrawFrame(r0);
    EXPECT_TRUE(PixelAt(red, {255, 0, 0}));
    EXPECT_TRUE(PixelAt(green, {0, 0, 0})) << "the room behind the closed door";

    door->Open();
    DrawFrame(r0);
    EXPECT_TRUE(PixelAt(green, {0, 255, 0}));
    // The scene manager's own projection lands on the drawn markers (its rows count from the top).
    for (auto const& [at, colour] : {std::pair{red, vntest::Pixel{255, 0, 0}}, std::pair{green, vntest::Pixel{0, 255, 0}}}) {
        core::vector2d<int> screen;
        ASSERT_TRUE(manager->GetScreenPosition(at, screen, false));
        EXPECT_TRUE(vntest::ScreenPixelIs(screen.X, testsupport::kMesaScreenHeight - 1 - screen.Y, colour));
    }
}

} // namespace
