// The player's arms rig drawn on Mesa by the scene manager's frame through the rig's own camera:
// the hands draw over the level in their own depth range (even where the level is nearer), are
// gone when there is nothing to hold, a camera shake turns the view the level is seen through,
// and aiming down the sights narrows the view through the rig's weapon camera over the weapon's
// blend time.
#include "Core/MathConstants.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "gameplay/characters/CharacterFixture.h"
#include "gameplay/scenegl/LevelMesa.h"

#include "Arms/FPArms.h"
#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Scene/Engine/CustomLumoraFactory.h"
#include "Scene/Objects/SceneObject.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "World/WorldScene.h"
#include "Weapons/Weapon.h"

#include "lumora/os/Timer.h"
#include "lumora/scene/node/CEmptySceneNode.h"
#include "lumora/scene/node/CMeshSceneNode.h"
#include "lumora/video/mesh/CMesh.h"

#include <cmath>

using namespace lumora;
using lumora::core::vector3df;
using namespace roomlevel;

namespace {

// A stand-in for the weapon the player holds: the arms only ask whether one is unlocked.
struct HeldGun : GameObject {
    explicit HeldGun(World* world) : GameObject(kTypeWeapon, nullptr, world) {}
};

class ArmsMesa : public LevelMesa {
protected:
    void SetUp() override
    {
        LevelMesa::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        BuildLevel();
        BuildRig();
    }
    void TearDown() override
    {
        if (manager)
            manager->setActiveCamera(nullptr);
        rigModel.reset();
        camera.reset();
        weaponCamera.reset();
        hands.reset();
        LevelMesa::TearDown();
    }

    // One room: a blue back wall across the view and a red marker standing in the line of sight.
    void BuildLevel()
    {
        auto root = manager->addSceneNode("empty", nullptr);
        boost::intrusive_ptr<scene::CMesh> shell(new scene::CMesh());
        shell->setBoundingBox(core::aabbox3df(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f));
        vector3df const centre(0, kRoomHeight / 2, 0);
        auto room = Node(root.get(), shell, "room_r0", centre, {kRoomSize, kRoomHeight, kRoomSize});
        auto local = [&](vector3df const& p) {
            return vector3df(p.X / kRoomSize, (p.Y - centre.Y) / kRoomHeight, p.Z / kRoomSize);
        };
        Node(room.get(), TintedCube(1.0f, 0, 0, 1), "wall", local(wall), {0.01f, 1.0f, 1.0f});
        Node(room.get(), TintedCube(1.0f, 1, 0, 0), "marker", local(marker),
             {80.0f / kRoomSize, 80.0f / kRoomHeight, 80.0f / kRoomSize});
        manager->CreateRoomsAndPortalsToExport(root.get(), 100);
        manager->InitWorld(nullptr, nullptr);
    }

    // The arms model as the rig names its nodes, drawn in the overlay, with its camera at the
    // eye looking along +x; the hands are a yellow block further away than the marker.
    void BuildRig()
    {
        rigModel = new scene::CEmptySceneNode();
        rigModel->setName("fp_arms_model");
        rigModel->setPosition(eye);
        manager->GetAlwaysRenderNode()->addChild(rigModel);
        boost::intrusive_ptr<scene::ISceneNode> cutscene(new scene::CEmptySceneNode());
        cutscene->setName("FPSCamCutscene");
        rigModel->addChild(cutscene);
        camera = new scene::CCameraSceneNode(-1, vector3df(0, 0, 0), vector3df(0, 0, 100));
        camera->setFOV(1.2f);
        camera->setAspectRatio(float(testsupport::kMesaScreenWidth) / float(testsupport::kMesaScreenHeight));
        camera->setFarValue(CustomSceneManager::k_farClip);
        // The camera looks down its +z: turn that onto +x.
        for (float yaw : {kPi / 2, -kPi / 2}) {
            camera->setRotation(core::quaternion(0.0f, yaw, 0.0f));
            camera->updateAbsolutePosition(false);
            if (camera->getAbsoluteTransformation().pointer()[8] > 0.5f)
                break;
        }
        cutscene->addChild(camera);
        // The sight camera of weapons without their own.
        boost::intrusive_ptr<scene::ISceneNode> sight(new scene::CEmptySceneNode());
        sight->setName("FPSCamWeapon");
        rigModel->addChild(sight);
        weaponCamera = new scene::CCameraSceneNode(-1, vector3df(0, 0, 0), vector3df(0, 0, 100));
        weaponCamera->setAspectRatio(camera->getAspectRatio());
        sight->addChild(weaponCamera);
        SetupSceneNode(sight.get());
        SetupSceneNode(weaponCamera.get());
        hands = Node(rigModel.get(), TintedCube(1.0f, 1, 1, 0), "fp_hands", handsAt - eye, {120, 120, 120});
        rigModel->updateAbsolutePosition(true);
        for (scene::ISceneNode* n : {rigModel.get(), cutscene.get(), static_cast<scene::ISceneNode*>(camera.get()), hands.get()})
            SetupSceneNode(n);
        SceneObject::EnableGameData(rigModel.get(), SceneObject::k_gameDataOverlay, true);
        manager->setActiveCamera(camera);

        player = new Character(GameObject::kTypeCharacter, nullptr, &world, &context);
        player->Load(CharacterRecord("player", Character::CF_MAIN, 100));
        objects.Add(player, false);
        rig = new FPArms(GameObject::kTypeFPArms, player, &world, &context);
        objects.Add(rig, false);
        player->SetFPArms(rig);
        rig->BindScene(rigModel.get(), manager.get());
    }

    void Hold(bool on)
    {
        player->SetWeapons({&gun});
        CharacterInventory(*player).SetUnlockFlags({on});
        player->SetCurrentWeaponIndex(0);
    }

    // The pixel a world point falls on through the rig's camera (the projection counts rows from
    // the bottom, the read-back from the top).
    ::testing::AssertionResult Seen(vector3df const& p, vntest::Pixel want)
    {
        auto const xy = testsupport::ProjectToScreen(*camera, p);
        return vntest::ScreenPixelIs(xy[0], testsupport::kMesaScreenHeight - 1 - xy[1], want);
    }

    vector3df const eye{-400, 100, 0};
    vector3df const marker{-100, 100, 0};
    vector3df const handsAt{0, 100, 0};
    vector3df const wall{300, 150, 0};
    boost::intrusive_ptr<scene::ISceneNode> rigModel, hands;
    boost::intrusive_ptr<scene::CCameraSceneNode> camera, weaponCamera;

    CharacterContext context;
    WorldScene scene;
    World world{scene};
    GameObjectManager& objects = world.CreateGameObjectManager();
    HeldGun gun{&world};
    Character* player = nullptr;
    FPArms* rig = nullptr;
};

TEST_F(ArmsMesa, HandsDrawOverTheLevelInTheirOwnDepthRangeWhileTheyHoldSomething)
{
    Hold(true);
    rig->Update(16);
    ASSERT_EQ(manager->getActiveCamera().get(), camera.get());
    ASSERT_TRUE(rig->HasCameraFocus());
    EXPECT_TRUE(hands->isVisible());
    DrawFrame();
    // The marker stands nearer than the hands on the same line of sight; the hands still show.
    EXPECT_TRUE(Seen(marker, {255, 255, 0}));
    EXPECT_TRUE(Seen(vector3df(300, 250, 400), {0, 0, 255})) << "the wall around them";
    EXPECT_TRUE(Seen(vector3df(300, 20, -400), {0, 0, 255}));

    Hold(false);
    rig->Update(16);
    EXPECT_FALSE(hands->isVisible());
    DrawFrame();
    EXPECT_TRUE(Seen(marker, {255, 0, 0})) << "empty handed: the level shows";
}

TEST_F(ArmsMesa, AShakeTurnsTheViewTheLevelIsSeenThrough)
{
    Hold(false);
    rig->Update(16);
    DrawFrame();
    auto const centre = testsupport::ProjectToScreen(*camera, marker);
    ASSERT_TRUE(Seen(marker, {255, 0, 0}));

    ASSERT_TRUE(rig->Shake(2, 0.5f));  // 500 ms, 15 degrees
    rig->Update(100);
    DrawFrame();
    auto const shaken = testsupport::ProjectToScreen(*camera, marker);
    float const moved = std::hypot(float(shaken[0] - centre[0]), float(shaken[1] - centre[1]));
    EXPECT_GT(moved, 50.0f) << "the marker moved on the screen";
    EXPECT_TRUE(Seen(marker, {255, 0, 0})) << "and is drawn where the turned camera sees it";
    EXPECT_TRUE(vntest::ScreenPixelIs(centre[0], testsupport::kMesaScreenHeight - 1 - centre[1], {0, 0, 255}))
        << "the wall is behind the old place";

    for (int t = 0; t < 500; t += 16)
        rig->Update(16);
    DrawFrame();
    auto const settled = testsupport::ProjectToScreen(*camera, marker);
    EXPECT_NEAR(settled[0], centre[0], 1);
    EXPECT_NEAR(settled[1], centre[1], 1);
    EXPECT_TRUE(Seen(marker, {255, 0, 0})) << "the view settles back";
}

// Columns of the screen's middle row that show the red marker or the yellow hands: the width
// of what stands on the line of sight.
int WidthOnTheLineOfSight()
{
    int n = 0;
    for (int x = 0; x < testsupport::kMesaScreenWidth; x += 2) {
        vntest::Pixel const p = vntest::ReadScreenPixel(x, testsupport::kMesaScreenHeight / 2);
        n += p[0] > 200 && p[2] < 50;
    }
    return 2 * n;
}

TEST_F(ArmsMesa, AimingDownTheSightsNarrowsTheViewOverTheBlendAndLeavingRestoresIt)
{
    auto* rifle = new Weapon(GameObject::kTypeWeapon, player, &world, &context);
    objects.Add(rifle, false);
    rifle->m_ironSightFov = 0.4f;
    rifle->m_animBlendIronSight = 100;  // 160 ms with the sight's extra 60
    player->SetWeapons({rifle});
    CharacterInventory(*player).SetUnlockFlags({true});
    player->SetCurrentWeaponIndex(0);
    rifle->BindScene(nullptr, manager.get());
    ASSERT_EQ(rifle->GetCamera(), weaponCamera.get()) << "a weapon without a camera looks through the rig's";
    rig->Update(16);
    DrawFrame();
    int const hip = WidthOnTheLineOfSight();
    ASSERT_GT(hip, 20);

    player->EnterIronSight(-1);
    EXPECT_TRUE(player->IsInIronSight());
    EXPECT_EQ(manager->getActiveCamera().get(), weaponCamera.get());
    EXPECT_TRUE(rifle->HasCameraFocus());
    EXPECT_TRUE(manager->IsWeaponCameraActive());
    // Half-way (5 frames of 16 ms of 160) the field of view is 0.8, at the end 0.4: what stands
    // ahead widens by tan(0.6)/tan(0.4), then by tan(0.6)/tan(0.2).
    for (int i = 0; i < 5; ++i)
        DrawFrame();
    EXPECT_NEAR(weaponCamera->getFOV(), 0.8f, 1e-3f);
    EXPECT_NEAR(double(WidthOnTheLineOfSight()) / hip, std::tan(0.6) / std::tan(0.4), 0.12);
    for (int i = 0; i < 6; ++i)
        DrawFrame();
    EXPECT_TRUE(manager->IsInterpolationFOVComplete());
    EXPECT_FLOAT_EQ(weaponCamera->getFOV(), 0.4f);
    EXPECT_NEAR(double(WidthOnTheLineOfSight()) / hip, std::tan(0.6) / std::tan(0.2), 0.25);

    player->ExitIronSight(0);
    EXPECT_FALSE(player->IsInIronSight());
    EXPECT_EQ(manager->getActiveCamera().get(), camera.get());
    EXPECT_FALSE(manager->IsWeaponCameraActive());
    DrawFrame();
    EXPECT_NEAR(WidthOnTheLineOfSight(), hip, 4) << "back to the hip view at once";
}

} // namespace
