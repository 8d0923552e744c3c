#pragma once
// A generated level played by the in-game state on Mesa, drawn through the post-effect stack
// as the application draws it: one room holding the camera (at (0, 150, -400), looking along +z)
// and an orange block straight ahead of it. Tests may add effect databases and make their
// materials before the level's data takes over the file table.
#include "gameplay/effects/PostEffectsWorld.h"
#include "gameplay/scene/RoomLevel.h"
#include "gameplay/world/LevelFolder.h"
#include "PlayedLevel.h"
#include "support/GameplayStateHost.h"
#include "support/GLSLRenderer.h"
#include "support/GLTestContext.h"
#include "support/MesaPixels.h"

#include "Characters/Character.h"
#include "InGame/Gameplay.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "lumora/os/Timer.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/node/CMeshSceneNode.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/mesh/CMesh.h"
#include "lumora/video/mesh/GeometryCreator.h"

#include <optional>

namespace gametest {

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
    static constexpr int W = testsupport::kMesaScreenWidth;
    static constexpr int H = testsupport::kMesaScreenHeight;

    static boost::intrusive_ptr<lumora::video::IVideoDriver> MakeGL(lumora::IDevice* device)
    {
        return lumora::video::createOpenGLES2Driver(device);
    }
    // Effect databases and shaders besides the post effects'.
    virtual std::vector<std::pair<std::string, std::string>> ExtraFiles() const { return {}; }
    // Runs while those files can still be read.
    virtual void BeforeLevel() {}
    // The world's settings the level is played with.
    virtual WorldSettings Settings() const { return {}; }

    void SetUp() override
    {
        using namespace lumora;
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        StartEffects(&MakeGL, ExtraFiles());
        BeforeLevel();
        if (HasFatalFailure())
            return;
        // The stack has read its materials: the level's data takes over the file table.
        FileManager::Destroy();
        folder.emplace();
        ASSERT_TRUE(folder->Written());
        Character::RegisterObjectMaker();
        gameplay = std::make_unique<Gameplay>(gametest::Machine(), gametest::Record(),
                                              std::make_unique<ManagerScene>(*manager), Settings());
        ASSERT_TRUE(gametest::PlayLevel(*gameplay, folder->DescriptorId()));
        ASSERT_NE(Character::Cast(gameplay->GetWorld()->GetPlayer()), nullptr);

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
        ASSERT_EQ(manager->GetNumRooms(), 1);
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
    boost::intrusive_ptr<lumora::scene::IMesh> Tinted(boost::intrusive_ptr<lumora::scene::IMesh> mesh,
                                                      boost::intrusive_ptr<lumora::video::CMaterialRenderer> tint = nullptr)
    {
        boost::intrusive_ptr<lumora::video::CMaterial> material =
            lumora::video::CMaterial::allocate(tint ? tint : renderer, nullptr);
        for (std::uint32_t i = 0; i < mesh->getMeshBufferCount(); ++i)
            mesh->setMaterial(i, material, nullptr);
        return mesh;
    }
    // One frame as the application draws it: the scene's frame, then the state's 3D pass.
    vntest::Pixel Frame()
    {
        using namespace lumora;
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
    boost::intrusive_ptr<lumora::scene::CCameraSceneNode> camera;
    boost::intrusive_ptr<lumora::scene::ISceneNode> block;
    boost::intrusive_ptr<lumora::scene::ISceneNode> rooms;
    boost::intrusive_ptr<lumora::video::CMaterialRenderer> renderer;
};

} // namespace gametest
