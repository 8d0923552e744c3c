// The in-game state draws the level through the post-effect stack on Mesa: an orange block in
// front of the camera shows orange while the player is well, and grey once the player's health
// falls to a tenth (read back from the screen).
#include "gameplay/effects/PostEffectsWorld.h"
#include "gameplay/scene/RoomLevel.h"
#include "gameplay/world/LevelFolder.h"
#include "PlayedLevel.h"
#include "support/GameplayStateHost.h"
#include "support/GLSLRenderer.h"
#include "support/GLTestContext.h"
#include "support/MesaPixels.h"

#include "Characters/Character.h"
#include "Effects/EffectParam.h"
#include "Level/ScreenEffects.h"
#include "World/Gameplay.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "lumora/os/Timer.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/node/CMeshSceneNode.h"
#include "lumora/video/mesh/CMesh.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/mesh/GeometryCreator.h"

#include <optional>

using namespace lumora;

namespace {

constexpr int W = testsupport::kMesaScreenWidth;
constexpr int H = testsupport::kMesaScreenHeight;

boost::intrusive_ptr<video::IVideoDriver> MakeGL(IDevice* device)
{
    return video::createOpenGLES2Driver(device);
}

// The game's scene layer as far as the world asks it for the scene manager.
class ManagerScene : public WorldScene {
public:
    explicit ManagerScene(CustomSceneManager& manager) : m_manager(manager) {}
    CustomSceneManager* GetRoomScene() const override { return &m_manager; }

private:
    CustomSceneManager& m_manager;
};

class PlayedLevelMesa : public effectstest::PostEffectsWorld {
protected:
    void SetUp() override
    {
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        StartEffects(&MakeGL);
        // The stack has read its materials: the level's data takes over the file table.
        FileManager::Destroy();
        folder.emplace();
        ASSERT_TRUE(folder->Written());
        Character::RegisterObjectMaker();
        gameplay = std::make_unique<Gameplay>(gametest::Machine(), gametest::Record(),
                                              std::make_unique<ManagerScene>(*manager));
        ASSERT_TRUE(gametest::PlayLevel(*gameplay, folder->DescriptorId()));
        ASSERT_NE(Character::Cast(gameplay->GetWorld()->m_player), nullptr);

        auto& gles = static_cast<video::COpenGLES2Driver&>(*driver);
        renderer = testsupport::makeGLSLRenderer(gles, "BlockTint",
                                                 "attribute vec4 position;\n"
                                                 "uniform mat4 WorldViewProjection;\n"
                                                 "void main() { gl_Position = WorldViewProjection * position; }\n",
                                                 "precision mediump float;\n"
                                                 "void main() { gl_FragColor = vec4(1.0, 0.5, 0.0, 1.0); }\n");
        ASSERT_TRUE(renderer);
        // One room holding the camera and, straight ahead of it, an orange block.
        rooms = manager->addSceneNode("empty", nullptr);
        boost::intrusive_ptr<scene::CMesh> shell(new scene::CMesh());
        shell->setBoundingBox(core::aabbox3df(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f));
        boost::intrusive_ptr<scene::ISceneNode> room(new scene::CMeshSceneNode(
            shell, -1, roomlevel::Builder::Centre(0, 0), core::quaternion(),
            {roomlevel::kRoomSize, roomlevel::kRoomHeight, roomlevel::kRoomSize}));
        room->setName("room_a");
        rooms->addChild(room);
        // Its floor (the room's collision) in the room's scaled space: the bottom face.
        boost::intrusive_ptr<scene::ISceneNode> floor(new scene::CMeshSceneNode(
            Tinted(scene::createCubeMesh(1u << video::EVA_POSITION, driver.get(), 1.0f, video::EBU_STATIC)), -1,
            {0.0f, -0.5f, 0.0f}, core::quaternion(), {1.0f, 0.02f, 1.0f}));
        floor->setName("floor_a");
        room->addChild(floor);
        room->updateAbsolutePosition(true);
        manager->CreateRoomsAndPortalsToExport(rooms.get(), 100);
        ASSERT_EQ(manager->GetRoomCount(), 1);
        camera = roomlevel::Camera(*manager, {0, 150, -400}, {0, 150, 0});
        block = new scene::CMeshSceneNode(
            Tinted(scene::createCubeMesh(1u << video::EVA_POSITION, driver.get(), 200.0f, video::EBU_STATIC)), -1,
            {0, 150, 0});
        manager->GetAlwaysRenderNode()->addChild(block);
        block->updateAbsolutePosition(true);
    }
    void TearDown() override
    {
        gameplay.reset();
        GameObjectManager::RegisterObjectMaker(GameObject::kTypeCharacter, nullptr);
        folder.reset();
        // The nodes and rooms go before the scene manager that culls them.
        if (block)
            block->remove();
        if (camera)
            camera->remove();
        if (manager) {
            manager->setActiveCamera(nullptr);
            manager->clear();
        }
        block.reset();
        camera.reset();
        rooms.reset();
        renderer.reset();
        PostEffectsWorld::TearDown();
    }
    boost::intrusive_ptr<scene::IMesh> Tinted(boost::intrusive_ptr<scene::IMesh> mesh)
    {
        boost::intrusive_ptr<video::CMaterial> material = video::CMaterial::allocate(renderer, nullptr);
        for (std::uint32_t i = 0; i < mesh->getMeshBufferCount(); ++i)
            mesh->setMaterial(i, material, nullptr);
        return mesh;
    }
    // One frame as the application draws it: the scene's frame, then the state's 3D pass.
    vntest::Pixel Frame()
    {
        os::Timer::tick();
        driver->setClearColor(video::SColor(255, 0, 0, 0));
        driver->beginScene();
        driver->clearBuffers(video::COpenGLES2Driver::ECF_COLOR | video::COpenGLES2Driver::ECF_DEPTH);
        manager->update(16.0f, false);
        gameplay->Draw3D(0);
        driver->endScene();

        return vntest::ReadScreenPixel(W / 2, H / 2);
    }

    vntest::GLTestContext context;
    std::optional<gametest::LevelFolder> folder;
    std::unique_ptr<Gameplay> gameplay;
    boost::intrusive_ptr<scene::CCameraSceneNode> camera;
    boost::intrusive_ptr<scene::ISceneNode> block;
    boost::intrusive_ptr<scene::ISceneNode> rooms;
    boost::intrusive_ptr<video::CMaterialRenderer> renderer;
};

TEST_F(PlayedLevelMesa, ThePlayersLowHealthGreysTheDrawnLevel)
{
    EXPECT_EQ(PostEffects::s_instance, effects.get());
    gameplay->GetScreenEffects().m_options = {false, false, true};
    gameplay->Update(33);
    vntest::Pixel const well = Frame();
    EXPECT_NEAR(well[0], 255, 2);
    EXPECT_NEAR(well[1], 128, 2);
    EXPECT_NEAR(well[2], 0, 2);

    Character& player = *Character::Cast(gameplay->GetWorld()->m_player);
    player.SetCurrentHealth(player.GetFullHealth() * 0.1f);
    gameplay->Update(33);
    EXPECT_TRUE(effects->IsEffectActive(PostEffects::Desaturate));
    // Nearly full desaturation (the player's health regenerates a little during the step): each
    // channel moves toward the block's luminance by the effect's scale.
    float const scale = effects->EffectAs<PostEffects::EffectParamDesaturate>(PostEffects::Desaturate).scale;
    EXPECT_GT(scale, 0.9f);
    vntest::Pixel const hurt = Frame();
    float const grey = 0.299f * 255 + 0.587f * 128 + 0.114f * 0;
    float const want[3] = {255 + (grey - 255) * scale, 128 + (grey - 128) * scale, 0 + (grey - 0) * scale};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(hurt[c], want[c], 3.0f) << "channel " << c;
    EXPECT_LT(hurt[0] - hurt[2], 20) << "grey, not orange";

    // Health back: the colour comes back.
    player.SetCurrentHealth(player.GetFullHealth());
    gameplay->Update(33);
    vntest::Pixel const healed = Frame();
    EXPECT_NEAR(healed[0], 255, 2);
    EXPECT_NEAR(healed[1], 128, 2);
}

} // namespace
