// The grenade destination marker as the player sees it, drawn on Mesa and read back: the world
// takes its near and far markers from their pools hidden at the player's feet, the one placed
// shows where it lies (the other stays hidden), and putting them away leaves nothing drawn.
#include "FlatModels.h"
#include "gameplay/scene/GameSceneWorld.h"
#include "support/GLTestContext.h"
#include "support/MesaPixels.h"

#include "Level/WorldQueries.h"
#include "World/Objects/GameObject.h"

#include "lumora/scene/camera/CCameraSceneNode.h"

#include <functional>
#include <memory>

namespace {

using lumora::core::vector3df;
namespace lsdb = vntools::lsdb;

class GrenadeMarkerMesa : public scenetest::SceneWorld {
protected:
    void SetUp() override
    {
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        // The marker: a green square of 40 units facing the camera.
        lsdb::Node disc = scenetest::MeshNode("disc");
        disc.Scale[0] = disc.Scale[1] = 20.0f;
        auto files = flatmodels::Shaders();
        files.push_back({"data/models/marker.lsdb", lsdb::WriteDatabase(scenetest::Model({disc}, {flatmodels::Green()}))});
        WriteData(WithDefaultEffects(files));
        StartEngine(&flatmodels::MakeGL);
        camera = new lumora::scene::CCameraSceneNode(0, vector3df(0, 0, 600), vector3df(0, 0, 0));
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

    // A pooled object of the level: unspawned until the world takes it.
    GameObject* Pooled(int metatype, int mesh)
    {
        auto r = std::make_unique<Structs::GameObjectBasic>();
        r->name = "marker";
        r->metatype = metatype;
        r->meshId = mesh;
        r->flags = static_cast<std::int32_t>(GameObject::VISIBLE);
        auto* o = new GameObject(GameObject::kTypeObject, nullptr, game.world.get());
        o->Load(std::move(r));
        o->m_metatype = metatype;
        o->m_status |= GameObject::POOLED;
        game.objects->Add(o, false);
        o->Unspawn(false);
        return o;
    }

    // A frame: the objects' models follow them, then the scene is drawn.
    void Draw()
    {
        for (GameObject* o = game.objects->Head(); o; o = o->m_next)
            o->Synchronize3dObject();
        flatmodels::DrawFrame(*driver, *manager);
    }

    ::testing::AssertionResult Green(vector3df const& at, bool drawn)
    {
        lumora::core::vector2d<int> screen;
        if (!manager->GetScreenPosition(at, screen, false))
            return ::testing::AssertionFailure() << "off screen";
        // Both count rows from the top.
        return vntest::ScreenPixelIs(screen.X, screen.Y, drawn ? vntest::Pixel{0, 255, 0} : vntest::Pixel{0, 0, 0});
    }

    vntest::GLTestContext context;
    boost::intrusive_ptr<lumora::scene::CCameraSceneNode> camera;
    scenetest::GameSceneWorld game;
};

TEST_F(GrenadeMarkerMesa, TheMarkerIsDrawnWhereItIsPlacedAndNowhereWhilePooledHiddenOrPutAway)
{
    World& world = *game.world;
    int const mesh = Id("marker_lsdb");
    ASSERT_GE(mesh, 0);
    GameObject* nearMarker = Pooled(WorldQueries::kGrenadeDestNear, mesh);
    GameObject* farMarker = Pooled(WorldQueries::kGrenadeDestFar, mesh);
    auto* player = new GameObject(GameObject::kTypeObject, nullptr, &world);
    game.objects->Add(player, false);
    world.SetPlayer(player);

    vector3df const feet(-150, 0, 0), landing(150, 60, 0), far(0, -120, 0);
    player->SetPosition(feet);
    struct Step {
        char const* what;
        std::function<void()> act;
        bool atFeet, atLanding, atFar;
    } const steps[] = {
        {"pooled", [] {}, false, false, false},
        {"taken: hidden at the player's feet", [&] { world.ActivateGrenadeDest(true); }, false, false, false},
        {"placed near (as the finger's ray places it)",
         [&] {
             nearMarker->SetPosition(landing);
             nearMarker->SetVisible(true);
         },
         false, true, false},
        {"the far one instead",
         [&] {
             nearMarker->SetVisible(false);
             farMarker->SetPosition(far);
             farMarker->SetVisible(true);
             world.GetGrenadeMarker().shown = farMarker;
         },
         false, false, true},
        {"put away", [&] { world.ActivateGrenadeDest(false); }, false, false, false},
    };
    for (Step const& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        Draw();
        EXPECT_TRUE(Green(feet, s.atFeet));
        EXPECT_TRUE(Green(landing, s.atLanding));
        EXPECT_TRUE(Green(far, s.atFar));
    }
    EXPECT_TRUE(nearMarker->IsUnspawned());
    EXPECT_TRUE(farMarker->IsUnspawned());
    EXPECT_EQ(world.GetGrenadeMarker().shown, nullptr);
}

} // namespace
