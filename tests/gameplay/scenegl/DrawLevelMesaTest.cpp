// A generated level of three rooms in a row, drawn on Mesa by the scene manager's own frame:
// the rooms' geometry is merged into the room batch, the portal walk decides which rooms
// register, and what the player sees is read back. A room behind a closed portal registers
// nothing and leaves no pixel.
#include "gameplay/scenegl/LevelMesa.h"

#include "Scene/Engine/CustomLumoraFactory.h"
#include "Scene/Engine/CustomMaterialUserData.h"
#include "Scene/Manager/ManualBatchSceneNode.h"
#include "Scene/Objects/SceneObject.h"
#include "Scene/Rooms/ScenePortal.h"
#include "Scene/Rooms/SceneRoom.h"

#include "lumora/os/Timer.h"
#include "lumora/video/mesh/CMesh.h"
#include "lumora/video/texture/ITexture.h"

#include <algorithm>

using namespace lumora;
using lumora::core::vector3df;
using namespace roomlevel;

namespace {

class DrawLevelMesa : public LevelMesa {
protected:
    void SetUp() override
    {
        LevelMesa::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        root = manager->addSceneNode("empty", nullptr);
    }
    void TearDown() override
    {
        floor.reset();
        root.reset();
        LevelMesa::TearDown();
    }

    // A unit cube in one colour.
    boost::intrusive_ptr<scene::IMesh> Cube(float r, float g, float b) { return TintedCube(1.0f, r, g, b); }

    // Room of tile i along x: a node with the room's box and no geometry of its own, a dark
    // floor (its collision) and a 100-unit marker of one colour standing at marker (world).
    void Room(std::string const& token, int i, vector3df const& marker, vector3df const& colour)
    {
        boost::intrusive_ptr<scene::CMesh> shell(new scene::CMesh());
        shell->setBoundingBox(core::aabbox3df(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f));
        vector3df const centre = Builder::Centre(i, 0);
        auto room = Node(root.get(), shell, "room_" + token, centre, {kRoomSize, kRoomHeight, kRoomSize});
        if (!floor)
            floor = Cube(0.1f, 0.1f, 0.1f);
        Node(room.get(), floor, "floor_" + token, {0.0f, -0.5f, 0.0f}, {1.0f, 0.02f, 1.0f});
        vector3df const local((marker.X - centre.X) / kRoomSize, (marker.Y - centre.Y) / kRoomHeight,
                              (marker.Z - centre.Z) / kRoomSize);
        Node(room.get(), Cube(colour.X, colour.Y, colour.Z), "marker_" + token, local,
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

    ScenePortal* PortalBetween(SceneRoom* from, SceneRoom* to)
    {
        for (int p = 0; p < from->GetNumPortals(); ++p)
            if (from->GetPortal(p)->GetRoom() == to)
                return from->GetPortal(p);
        return nullptr;
    }

    vector3df const red{1000, 100, -150};
    vector3df const green{2000, 100, 150};
    boost::intrusive_ptr<scene::ISceneNode> root;
    // Every floor is one mesh in one material, as a level shares its materials.
    boost::intrusive_ptr<scene::IMesh> floor;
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
    // From the far room looking back through both portals, the first room's marker shows.
    vector3df const blue(0, 100, 300);
    camera->setPosition(vector3df(2300, 100, 0));
    camera->setTarget(vector3df(-1000, 100, 200));
    camera->updateAbsolutePosition(false);
    manager->ResetCameraRoom();
    DrawFrame();
    EXPECT_EQ(manager->GetCameraRoom(), r2);
    EXPECT_EQ(manager->GetRegisteredRoomCount(), 3);
    EXPECT_TRUE(PixelAt(blue, {0, 0, 255}));

    // Turned away from the portals: only the camera's own room registers.
    camera->setTarget(vector3df(5000, 100, 0));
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
    Node(r0->GetNode(), Cube(0, 0, 1), "wall", {-0.25f, 0.0f, 0.0f}, {0.01f, 1.0f, 1.0f});
    vector3df const at(-200, 100, 0);
    auto cube = Node(manager->GetAlwaysRenderNode(), Cube(1, 1, 0), "arms", at, {40, 40, 40});
    DrawFrame();
    EXPECT_TRUE(PixelAt(at, {0, 0, 255})) << "an ordinary node behind the wall is hidden";

    SetupSceneNode(cube.get());
    SceneObject::EnableGameData(cube.get(), SceneObject::k_gameDataOverlay, true);
    DrawFrame();
    EXPECT_TRUE(PixelAt(at, {255, 255, 0}));
    EXPECT_FLOAT_EQ(camera->getFOV(), fov)
        << "the camera has its own field of view back";
}

// The frame's GL calls in the order the draw pass makes them: the solid pass in the near depth
// range, the transparent pass there too, the depth clear, then the overlay over the whole range,
// and the frame leaves the far range set. The batch draws every room of the level in one call
// per batch, where drawing node by node takes one per node.
TEST_F(DrawLevelMesa, TheDrawPassKeepsItsOrderAndDepthRangesAndTheBatchSavesDrawCalls)
{
    BuildLevel();
    auto pillar = Cube(0.5f, 0.5f, 0.5f);
    for (int i = 0; i < manager->GetNumRooms(); ++i)
        for (int k = 0; k < 10; ++k)
            Node(manager->GetRoom(i)->GetNode(), pillar, "pillar", {0.4f, 0.0f, -0.45f + 0.1f * float(k)},
                 {0.02f, 0.5f, 0.02f});
    manager->InitWorld(nullptr, nullptr);
    manager->CompileBatch(nullptr);
    Camera(*manager, vector3df(-300, 100, 0), vector3df(3000, 100, 0));
    auto arms = Node(manager->GetAlwaysRenderNode(), Cube(1, 1, 0), "arms", {-200, 100, 0}, {40, 40, 40});
    SetupSceneNode(arms.get());
    SceneObject::EnableGameData(arms.get(), SceneObject::k_gameDataOverlay, true);
    DrawFrame();
    recorder.Clear();
    DrawFrame();
    std::vector<std::string> order;
    int batchedDraws = 0;
    for (std::string const& call : recorder.calls) {
        if (call.rfind("glDepthRangef", 0) == 0 || call.rfind("glClear(", 0) == 0)
            order.push_back(call);
        if (call.rfind("glDrawElements", 0) == 0)
            ++batchedDraws;
    }
    // The frame's own colour and depth clear, solid, sky, transparent, the overlay's depth clear;
    // no stencil test runs in this level, so every depth clear takes the stencil along.
    std::vector<std::string> const expected = {"glClear(17664)",        "glDepthRangef(0, 0.9)", "glDepthRangef(0.9, 0.99)",
                                               "glDepthRangef(0, 0.9)", "glClear(1280)",         "glDepthRangef(0, 1)",
                                               "glDepthRangef(0.99, 1)"};
    EXPECT_EQ(order, expected);

    manager->EnableBatching(false);
    recorder.Clear();
    DrawFrame();
    int const nodeDraws = recorder.Count("glDrawElements");
    // Three floors, three markers, thirty pillars and the overlay cube.
    EXPECT_EQ(nodeDraws, 37);
    // The thirty pillars share one draw; at worst the floors, the three markers and the overlay
    // keep one each (which equal materials merge depends on the sort).
    EXPECT_LE(batchedDraws, 8);
    EXPECT_LE(batchedDraws * 4, nodeDraws);
}

// A room whose "hall" node holds two levels of detail, l0_ and l2_, and whose own "l0_" child
// is no level (levels are looked for one step further down).
TEST_F(DrawLevelMesa, RoomsClaimTheirBatchGroupsWithLevelsOfDetail)
{
    Room("a", 0, {0, 100, 300}, {0, 0, 1});
    scene::ISceneNode* room = root->getSceneNodeFromName("room_a").get();
    auto hall = manager->addSceneNode("empty", room);
    hall->setName("hall");
    auto near = Node(hall.get(), Cube(1, 0, 0), "l0_near", {0, 0, 0}, {0.1f, 0.1f, 0.1f});
    auto far = Node(hall.get(), Cube(0, 1, 0), "l2_far", {0.2f, 0, 0}, {0.1f, 0.1f, 0.1f});
    auto direct = Node(room, Cube(1, 1, 1), "l0_direct", {-0.2f, 0, 0}, {0.1f, 0.1f, 0.1f});
    manager->CreateRooms(root.get());
    ASSERT_EQ(manager->GetNumRooms(), 1);
    manager->CompileBatch(nullptr);
    ManualBatchSceneNode* batch = manager->GetBatchNode();
    ASSERT_NE(batch, nullptr);
    EXPECT_TRUE(batch->IsCompiled());
    BatchSegmentGroup* group = manager->GetRoom(0)->GetSegmentGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetChildren().size(), 1u);
    auto* lod = dynamic_cast<BatchSegmentGroupLOD*>(group->GetChildren()[0]);
    ASSERT_NE(lod, nullptr);
    ASSERT_EQ(lod->GetChildren().size(), 3u);
    EXPECT_EQ(lod->GetChildren()[0], batch->GetSegmentGroup(near.get()));
    EXPECT_EQ(lod->GetChildren()[1], nullptr);
    EXPECT_EQ(lod->GetChildren()[2], batch->GetSegmentGroup(far.get()));
    EXPECT_EQ(batch->GetSegmentGroup(direct.get()), nullptr) << "an unclaimed group is dropped";
    // The room's own segments: the room box, its floor and the direct child; not the levels'.
    std::vector<std::uint32_t> const& own = group->GetSegments();
    EXPECT_FALSE(own.empty());
    for (std::uint32_t s : lod->GetChildren()[0]->GetSegments())
        EXPECT_EQ(std::count(own.begin(), own.end(), s), 0);
    EXPECT_TRUE(group->HasBox());
    EXPECT_TRUE(group->GetBox().isPointInside(vector3df(0, 150, 0)));
    // Every segment the room shows has its corners.
    for (std::uint32_t s : own)
        EXPECT_NE(batch->GetSegmentCorners(s), nullptr);
}

// Geometry lit by the sun: its colour is the game's sun factor, which thermal vision turns off
// for the heat look; the room batch's materials get the parameter like any node's.
TEST_F(DrawLevelMesa, ThermalVisionSwitchesTheLook)
{
    auto sunlit = testsupport::makeGLSLRenderer(static_cast<video::COpenGLES2Driver&>(*driver), "Sunlit", R"(attribute vec4 position;
uniform mat4 WorldViewProjection;
void main() { gl_Position = WorldViewProjection * position; }
)",
                                                R"(precision mediump float;
uniform vec3 sunFactorA;
void main() { gl_FragColor = vec4(sunFactorA, 1.0); }
)");
    ASSERT_TRUE(sunlit);
    BuildLevel();
    auto mesh = scene::createCubeMesh(1u << video::EVA_POSITION, driver.get(), 1.0f, video::EBU_STATIC);
    boost::intrusive_ptr<video::CMaterial> material = video::CMaterial::allocate(sunlit, nullptr);
    for (std::uint32_t i = 0; i < mesh->getMeshBufferCount(); ++i)
        mesh->setMaterial(i, material, nullptr);
    vector3df const at(1000, 100, 150);
    Node(manager->PickRoomByName("room_r1")->GetNode(), mesh, "sunlit", {0.0f, (100.0f - 150.0f) / kRoomHeight, 0.15f},
         {0.1f, 100.0f / kRoomHeight, 0.1f});
    manager->CompileBatch(nullptr);
    manager->FreeRoomSceneNodes();
    Camera(*manager, vector3df(-300, 100, 0), vector3df(3000, 100, 0));
    float const kept[3] = {SceneObject::c_sunFactor[0], SceneObject::c_sunFactor[1], SceneObject::c_sunFactor[2]};
    SceneObject::c_sunFactor[0] = 1.0f;
    SceneObject::c_sunFactor[1] = 0.5f;
    SceneObject::c_sunFactor[2] = 0.0f;
    DrawFrame();
    EXPECT_TRUE(PixelAt(at, {255, 128, 0}));
    manager->EnableThermalVision(true);
    DrawFrame();
    EXPECT_TRUE(PixelAt(at, {0, 0, 0}));
    EXPECT_FLOAT_EQ(manager->getAmbientLight().r, 0.3f) << "the heat look's ambient level";
    manager->EnableThermalVision(false);
    DrawFrame();
    EXPECT_TRUE(PixelAt(at, {255, 128, 0}));
    for (int i = 0; i < 3; ++i)
        SceneObject::c_sunFactor[i] = kept[i];
}

// Start-up builds the normalisation cube map: each texel is the direction through it.
TEST_F(DrawLevelMesa, TheNormalCubeMapHoldsTheDirectionOfEachTexel)
{
    manager->Init();
    video::ITexture* cube = manager->GetNormalCubeTexture();
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->getFaceCount(), 6u);
    auto const* plusZ = static_cast<std::uint8_t const*>(cube->getDataInternal(4, 0));
    ASSERT_NE(plusZ, nullptr);
    // Row 0, column 0 of +z: (-1, 1, 1) normalised, as red, green, blue bytes.
    EXPECT_EQ(plusZ[0], 53);
    EXPECT_EQ(plusZ[1], 201);
    EXPECT_EQ(plusZ[2], 201);
    EXPECT_EQ(plusZ[3], 255);
    auto const* minusX = static_cast<std::uint8_t const*>(cube->getDataInternal(1, 0));
    ASSERT_NE(minusX, nullptr);
    // The middle of -x points along -x.
    std::size_t const middle = (32 * cube->getPitch(0)) + 32 * 4;
    EXPECT_LE(minusX[middle], 3);
}

} // namespace
