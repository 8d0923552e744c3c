// A level's turret as the player sees it: the turret object loads its model through the game's
// scene layer, and its aim turns the model's master node, so the barrel is drawn where the gun
// points. Drawn on Mesa and read back.
#include "FlatModels.h"
#include "gameplay/vehicles/VehicleFixture.h"
#include "support/GLTestContext.h"
#include "support/MesaPixels.h"

#include "Scene/Objects/SceneAnimationSet.h"
#include "gameplay/scene/GameSceneWorld.h"

#include "lumora/scene/camera/CCameraSceneNode.h"

#include <cmath>

namespace {

using lumora::core::vector3df;
namespace lsdb = vntools::lsdb;

class LevelObjectsMesa : public scenetest::SceneWorld {
protected:
    void SetUp() override
    {
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        // The barrel's end: a 40-unit green square 100 units ahead of the master node, which
        // stands 20 units up.
        lsdb::Node barrel = scenetest::MeshNode("barrel");
        barrel.Scale[0] = barrel.Scale[1] = 20.0f;
        lsdb::Node tip = scenetest::Node("barrel_tip", {barrel});
        tip.Position[2] = 100.0f;
        lsdb::Node master = scenetest::Node("MasterTurret", {tip});
        master.Position[1] = 20.0f;
        auto files = flatmodels::Shaders();
        files.push_back({"data/models/turret.lsdb", lsdb::WriteDatabase(scenetest::Model(
                                                        {scenetest::Node("turret", {master})}, {flatmodels::Green()}))});
        WriteData(WithDefaultEffects(files));
        StartEngine(&flatmodels::MakeGL);
        camera = new lumora::scene::CCameraSceneNode(0, vector3df(0, 20, 400), vector3df(0, 20, 0));
        camera->setAspectRatio(float(testsupport::kMesaScreenWidth) / float(testsupport::kMesaScreenHeight));
        manager->getRootSceneNode()->addChild(camera);
        manager->setActiveCamera(camera);
        game.Start(*manager);
    }
    void TearDown() override
    {
        game.Stop();
        camera.reset();
        SceneWorld::TearDown();
    }

    void Draw()
    {
        driver->beginScene();
        driver->setClearColor(lumora::video::SColor(255, 0, 0, 0));
        driver->clearBuffers(lumora::video::COpenGLES2Driver::ECF_COLOR | lumora::video::COpenGLES2Driver::ECF_DEPTH);
        manager->update(16.0f, false);
        manager->drawAll();
        driver->endScene();
    }

    ::testing::AssertionResult DrawnAt(vector3df const& at, bool drawn)
    {
        lumora::core::vector2d<int> screen;
        if (!manager->GetScreenPosition(at, screen, false))
            return ::testing::AssertionFailure() << "off screen";
        // Both count rows from the top.
        return vntest::ScreenPixelIs(screen.X, screen.Y, drawn ? vntest::Pixel{0, 255, 0} : vntest::Pixel{0, 0, 0});
    }

    vntest::GLTestContext context;
    boost::intrusive_ptr<lumora::scene::CCameraSceneNode> camera;
    CharacterContext characters;
    scenetest::GameSceneWorld game;
};

TEST_F(LevelObjectsMesa, TheTurretsBarrelIsDrawnWhereItsAimTurnedTheMasterNode)
{
    auto* player = new Character(GameObject::kTypeCharacter, nullptr, game.world.get(), &characters);
    player->Load(CharacterRecord("player", Character::CF_MAIN, 100));
    game.objects->Add(player, false);
    game.world->SetPlayer(player);
    auto* gun = new Turret(GameObject::kTypeTurret, player, game.world.get(), &characters);
    gun->Load(ReadTurretRecord({30, 60, 20, 50, 100, 100}, Id("turret_lsdb")));
    game.objects->Add(gun, false);
    ASSERT_TRUE(gun->m_hasMasterNode);
    gun->SetPosition({0, 0, 0});
    gun->SetVisible(true);

    // The barrel's end in the world for a yaw of the gun: a heading of h faces (-sin h, 0, cos h).
    auto tip = [](float yaw) { return vector3df(-100.0f * std::sin(yaw), 20.0f, 100.0f * std::cos(yaw)); };
    float const aims[] = {0.0f, 0.8f, -0.8f};
    for (float yaw : aims) {
        SCOPED_TRACE(yaw);
        gun->ResetTurretRotation();
        gun->RotateTurret({0.0f, yaw, 0.0f});
        gun->Update(16);
        gun->Synchronize3dObject();
        Draw();
        EXPECT_TRUE(DrawnAt(tip(yaw), true)) << "the barrel where the gun points";
        for (float other : aims) {
            if (other != yaw) {
                EXPECT_TRUE(DrawnAt(tip(other), false)) << "nothing where it pointed before";
            }
        }
    }
}

} // namespace
