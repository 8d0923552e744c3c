// Rooms drawn on Mesa as the portal walk decides: a room seen through open portals is drawn, and
// once the portal in front of it closes the room behind it is not drawn any more while the room
// in front still is; the scene manager's screen projection lands on what was drawn.
#include "gameplay/scenegl/LevelMesa.h"

#include "Scene/Rooms/SceneRoom.h"
#include "Scene/Rooms/ScenePortal.h"

#include <set>

using namespace lumora;
using lumora::core::vector3df;
using namespace roomlevel;

namespace {

class RoomsMesa : public LevelMesa {
protected:
    void SetUp() override
    {
        LevelMesa::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The markers hang under the node drawn whenever the camera is in a room.
        manager->InitWorld(nullptr, nullptr);
    }
    void TearDown() override
    {
        markers.clear();
        LevelMesa::TearDown();
    }

    // A cube of one colour standing in a room: drawn only when the walk reaches the room.
    void Marker(SceneRoom* room, vector3df const& at, float r, float g, float b)
    {
        boost::intrusive_ptr<scene::ISceneNode> node(new scene::CMeshSceneNode(TintedCube(100.0f, r, g, b), -1, at));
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
    for (int i = 0; i < manager->GetNumRooms(); ++i) {
        SceneRoom* room = manager->GetRoom(i);
        room->GetNode()->setVisible(false);
        for (int p = 0; p < room->GetNumPortals(); ++p)
            room->GetPortal(p)->GetNode()->setVisible(false);
    }
    SceneRoom* r0 = manager->PickRoomByName("room_r0");
    SceneRoom* r1 = manager->PickRoomByName("room_r1");
    SceneRoom* r2 = manager->PickRoomByName("room_r2");
    // Above and below the camera's height: a read-back that mirrors the row misses them.
    vector3df const red(1000, 250, -150);
    vector3df const green(2000, -50, 150);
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
        EXPECT_TRUE(vntest::ScreenPixelIs(screen.X, screen.Y, colour));
    }
}

} // namespace
