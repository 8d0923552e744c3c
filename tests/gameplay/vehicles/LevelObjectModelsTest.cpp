// Level objects on the game's scene layer: models written as scene databases load as the objects'
// 3D objects, whose dummies, transforms, animations and set-up reach the engine's nodes. A
// weapon binds its muzzle and plays its shoot animation on its real model, a turret's body turns
// by its master node, a vehicle reads its wheel dummies and tilts its body node.
#include "../arms/ArmsFixture.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "../scene/RoomLevel.h"
#include "../scene/SceneTestWorld.h"
#include "Core/MathConstants.h"
#include "VehicleFixture.h"

#include "Scene/Objects/LODSelector.h"
#include "Scene/Objects/SceneAnimationSet.h"
#include "Scene/Rooms/PhysicalMap.h"
#include "Characters/Combat/CharacterAnimEvents.h"
#include "Weapons/WeaponAttachment.h"
#include "World/States/ScriptInstructionSet.h"
#include "gameplay/scene/GameSceneWorld.h"

#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/scene/camera/CCameraSceneNode.h"

#include <cmath>
#include <functional>
#include <vector>

namespace {

namespace lsdb = vntools::lsdb;
using lumora::core::vector3df;
using scenetest::MeshNode;
using scenetest::Model;

constexpr std::uint32_t kAnimators = 0x80000;

using scenetest::Near;
using scenetest::Placed;

lsdb::Node Dummy(std::string const& name, float x, float y, float z, std::vector<lsdb::Node> children = {})
{
    return scenetest::NodeAt(name, x, y, z, std::move(children));
}

class LevelObjectModels : public scenetest::SceneWorld {
protected:
    void SetUp() override
    {
        // The rifle: a stock that recoils 5 units in its 300 ms shoot animation, a muzzle flash
        // 50 units ahead.
        lsdb::Database gun = Model({scenetest::Node(
            "gun", {scenetest::Bone("stock", {MeshNode("wood")}), Dummy("muzzle_flash", 0, 0, 50, {MeshNode("flash")})})});
        lsdb::Database shoot = Model({scenetest::Bone("stock")});
        scenetest::AddTranslation(shoot, "stock-node", {0, 0, 0}, {0, 0, -5}, 300);
        lsdb::Database idle = Model({scenetest::Bone("stock")});
        scenetest::AddTranslation(idle, "stock-node", {0, 0, 0}, {0, 1, 0}, 600);
        // The mounted gun: its barrel tip 100 units ahead of the master node.
        lsdb::Database turret = Model({scenetest::Node(
            "turret", {Dummy("MasterTurret", 0, 20, 0, {Dummy("barrel_tip", 0, 0, 100, {MeshNode("barrel")})})})});
        // The truck: a body node and two front wheels 120 units ahead, 80 apart.
        lsdb::Database truck = Model({scenetest::Node(
            "truck", {Dummy("DummyBody", 0, 50, 0, {MeshNode("cab")}), Dummy("Dummy_Wheel_FP", -40, -10, 120),
                      Dummy("Dummy_Wheel_FD", 40, -10, 120)})});
        // The first-person arms: the camera's up node, the spine and the hand holding the gun.
        lsdb::Database arms = Model({scenetest::Node(
            "arms", {Dummy("UpVector", 0, 100, 0), Dummy("Bip01_Spine", 0, 50, 0, {Dummy("HandGunHold", 10, 0, 30)})})});
        // A soldier (no arms rig): a hand on each side.
        lsdb::Database soldier = Model({scenetest::Node(
            "soldier", {Dummy("HandGunHold", 30, 120, 20), Dummy("HandLeftGunHold", -30, 120, 20)})});
        // A swinging sign with an animation of its own.
        lsdb::Database sign = Model({scenetest::Node("sign", {MeshNode("board")})});
        // A scoped rifle of two detail levels with a red dot on its sight.
        lsdb::Database scope = Model({scenetest::Node("l0_fine", {MeshNode("fine")}),
                                      scenetest::Node("l1_coarse", {MeshNode("coarse")}),
                                      Dummy("red_dot_a", 0, 5, 20)});
        // A rifle whose iron sight sits on the scope mount, with a camera dummy for a scope; and
        // the scope that mounts there.
        lsdb::Database mounted = Model({scenetest::Node(
            "rifle", {Dummy("att_scope", 0, 10, 0, {MeshNode("iron_sight")}), Dummy("attCam", 0, 12, -5)})});
        lsdb::Database scopePart = Model({MeshNode("lens")});
        // A cutscene rig carrying both skeletons' roots, 100 units apart.
        lsdb::Database rig = Model({scenetest::Node("rig", {Dummy("Bip01", 0, 0, 0), Dummy("Bip02", 100, 0, 0)})});
        scenetest::AddTranslation(sign, "sign", {0, 0, 0}, {10, 0, 0}, 1000);
        WriteData({{"data/models/gun.lsdb", lsdb::WriteDatabase(gun)},
                   {"data/anims/m4/m4shoot.lsdb", lsdb::WriteDatabase(shoot)},
                   {"data/anims/m4/m4idle.lsdb", lsdb::WriteDatabase(idle)},
                   {"data/models/turret.lsdb", lsdb::WriteDatabase(turret)},
                   {"data/models/truck.lsdb", lsdb::WriteDatabase(truck)},
                   {"data/models/sign.lsdb", lsdb::WriteDatabase(sign)},
                   {"data/models/rig.lsdb", lsdb::WriteDatabase(rig)},
                   {"data/models/scope.lsdb", lsdb::WriteDatabase(scope)},
                   {"data/models/mounted.lsdb", lsdb::WriteDatabase(mounted)},
                   {"data/models/scopepart.lsdb", lsdb::WriteDatabase(scopePart)},
                   {"data/models/arms.lsdb", lsdb::WriteDatabase(arms)},
                   {"data/models/soldier.lsdb", lsdb::WriteDatabase(soldier)},
                   {"data/models/crate.lsdb", lsdb::WriteDatabase(Model({scenetest::Node("l0_fine", {MeshNode("fine")}),
                                                                          scenetest::Node("l1_coarse", {MeshNode("coarse")})}))}});
        StartEngine();
        game.Start(*manager);
    }
    void TearDown() override
    {
        game.Stop();
        SceneWorld::TearDown();
    }

    Character* Player()
    {
        auto* c = new Character(GameObject::kTypeCharacter, nullptr, game.world.get(), &context);
        c->Load(CharacterRecord("player", Character::CF_MAIN | Character::CF_VULNERABLE, 100));
        game.objects->Add(c, false);
        game.world->SetPlayer(c);
        return c;
    }
    // The player's rifle on the gun model, with animators so that its set's records play.
    Weapon* Rifle(Character* owner)
    {
        gd::ObjectRecord r = gd::WeaponRecord("M4", Weapon::CLASS_ASSAULT, 3);
        r.head.meshId = Id("gun_lsdb");
        r.head.flags |= static_cast<std::int32_t>(kAnimators | GameObject::VISIBLE);
        auto* w = new Weapon(GameObject::kTypeWeapon, owner, game.world.get(), &context);
        w->Load(ReadWeaponRecord(r));
        game.objects->Add(w, false);
        owner->SetWeapons({w});
        CharacterInventory(*owner).SetUnlockFlags({true});
        owner->SetCurrentWeaponIndex(0);
        return w;
    }
    // The owner's only weapon, a visible rifle on the model, initialised.
    Weapon* HeldRifle(Character* owner, char const* model)
    {
        gd::ObjectRecord r = gd::WeaponRecord("M4", Weapon::CLASS_ASSAULT, 3);
        r.head.meshId = Id(model);
        r.head.flags |= static_cast<std::int32_t>(GameObject::VISIBLE);
        auto* w = new Weapon(GameObject::kTypeWeapon, owner, game.world.get(), &context);
        w->Load(ReadWeaponRecord(r));
        game.objects->Add(w, false);
        owner->SetWeapons({w});
        w->Initialize();
        return w;
    }
    static SceneLevelObject& Real(GameObject const& o)
    {
        auto* model = dynamic_cast<SceneLevelObject*>(o.Get3DObject());
        EXPECT_NE(model, nullptr) << "the object's model is the scene layer's";
        return *model;
    }

    CharacterContext context;
    scenetest::GameSceneWorld game;
};

TEST_F(LevelObjectModels, DummiesAnswerAsTheStandInWouldOverTheRealNodes)
{
    std::unique_ptr<LevelSceneObject> real = game.scene->Add3DObject(Id("gun_lsdb"));
    ASSERT_TRUE(real);
    ASSERT_NE(real->GetSceneNode(), nullptr);
    LevelSceneObject standIn(Id("gun_lsdb"));
    LevelSceneObject::matrix4 muzzle;
    muzzle.setTranslation({0, 0, 50});
    standIn.SetNode("muzzle_flash", muzzle);

    EXPECT_EQ(real->FindNode(nullptr), LevelSceneObject::kRootNode);
    EXPECT_EQ(real->FindNode(""), LevelSceneObject::kRootNode);
    EXPECT_EQ(real->FindNode("no_such_dummy"), -1);
    EXPECT_FALSE(real->HasNode("no_such_dummy"));
    EXPECT_TRUE(real->HasNode("muzzle_flash"));
    int const node = real->FindNode("muzzle_flash");
    ASSERT_GT(node, LevelSceneObject::kRootNode);
    EXPECT_EQ(real->FindNode("muzzle_flash"), node) << "a dummy keeps its index";
    EXPECT_TRUE(Near(real->GetNodeRelative(node).getTranslation(), {0, 0, 50}));
    // By the start of a name, as a rider names a vehicle's seat; the same dummy either way.
    EXPECT_EQ(real->FindNodeByPrefix("muzzle"), node);
    EXPECT_EQ(real->FindNodeByPrefix("muzzle_flash"), node);
    EXPECT_EQ(real->FindNodeByPrefix("no_such"), -1);
    EXPECT_EQ(real->FindNodeByPrefix(""), LevelSceneObject::kRootNode);
    EXPECT_EQ(standIn.FindNodeByPrefix("muzzle"), standIn.FindNode("muzzle_flash"));
    EXPECT_EQ(standIn.FindNodeByPrefix("flash"), -1) << "the end of a name is no start";

    struct Case {
        vector3df at;
        float yaw;
    } const cases[] = {{{0, 0, 0}, 0.0f}, {{100, 20, -30}, kPi / 2}, {{-5, 0, 7}, 0.7f}, {{0, 0, 0}, -2.5f}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.yaw);
        LevelSceneObject::Place place;
        place.position[0] = c.at.X, place.position[1] = c.at.Y, place.position[2] = c.at.Z;
        place.rotation[1] = c.yaw;
        real->SetPlace(place);
        standIn.SetPlace(place);
        vector3df const want = Placed(c.at, c.yaw, {0, 0, 50});
        EXPECT_TRUE(Near(standIn.GetNodeAbsolute(standIn.FindNode("muzzle_flash")).getTranslation(), want));
        EXPECT_TRUE(Near(real->GetNodeAbsolute(node).getTranslation(), want));
        EXPECT_TRUE(Near(real->GetNodeAbsolute(LevelSceneObject::kRootNode).getTranslation(), c.at));
        // The node's forward axis turns with the root, as the attachment rotation reads it.
        LevelSceneObject::matrix4 const m = real->GetNodeAbsolute(node), s = standIn.GetNodeAbsolute(1);
        for (int i : {8, 9, 10})
            EXPECT_NEAR(m[i], s[i], 1e-4f) << i;
    }

    // A turn from the rest rotation, and back.
    real->SetNodeTurn(node, lumora::core::quaternion(0.0f, -kPi / 2, 0.0f));
    auto* flash = static_cast<SceneLevelObject&>(*real).NodeOf(node);
    ASSERT_NE(flash, nullptr);
    EXPECT_STREQ(flash->getName(), "muzzle_flash");
    EXPECT_NEAR(std::fabs(flash->getRotation().Y), std::sin(kPi / 4), 1e-4f);
    real->SetNodeTurn(node, {});
    EXPECT_NEAR(flash->getRotation().W, 1.0f, 1e-6f);
}

TEST_F(LevelObjectModels, AModelsOwnAnimationPlaysOnItsNodes)
{
    std::unique_ptr<LevelSceneObject> sign = game.scene->Add3DObject(Id("sign_lsdb"));
    ASSERT_TRUE(sign);
    ASSERT_EQ(sign->GetNumAnims(), 1);
    EXPECT_EQ(sign->GetAnimResId(0), Id("sign_lsdb"));
    EXPECT_EQ(sign->GetAnimLength(0), 1000);
    EXPECT_EQ(sign->FindAnim(Id("sign_lsdb")), 0);
    auto* board = static_cast<SceneLevelObject&>(*sign).Object().FindNodeByNameInThisLSDBOnly("sign");
    ASSERT_NE(board, nullptr);
    sign->SwitchAnim(0, 0);
    EXPECT_FALSE(sign->Update(250));
    EXPECT_NEAR(board->getPosition().X, 2.5f, 0.01f);
    EXPECT_TRUE(sign->Update(1000)) << "wrapped";
    EXPECT_NEAR(board->getPosition().X, 2.5f, 0.01f);
    sign->SetAnimLoopEnabled(false);
    sign->Update(5000);
    EXPECT_TRUE(sign->IsAnimFinished());
    EXPECT_NEAR(board->getPosition().X, 10.0f, 0.05f) << "held at its end";
}

TEST_F(LevelObjectModels, ACutsceneNodeCarriesTheModelWhilePlayingAndLetsGoWhereItLeftIt)
{
    // The sign's own animation moves its "sign" node 10 units along x: the cutscene node.
    std::unique_ptr<LevelSceneObject> cutscene = game.scene->Add3DObject(Id("sign_lsdb"));
    std::unique_ptr<LevelSceneObject> actor = game.scene->Add3DObject(Id("gun_lsdb"));
    ASSERT_TRUE(cutscene && actor);
    int const node = cutscene->FindNode("sign");
    ASSERT_GT(node, LevelSceneObject::kRootNode);
    cutscene->SwitchAnim(0, 0);
    actor->SwitchAnimToNode(cutscene.get(), node);
    EXPECT_EQ(actor->GetCurrentAnim(), LevelSceneObject::kCutsceneAnim);
    auto& cutsceneModel = static_cast<SceneLevelObject&>(*cutscene);
    EXPECT_EQ(actor->GetSceneNode()->getParent(), cutsceneModel.NodeOf(node)) << "hung under the cutscene node";
    for (int i = 0; i < 25; ++i) {
        cutscene->Update(20);
        actor->Update(20);
    }
    int const muzzle = actor->FindNode("muzzle_flash");
    EXPECT_TRUE(Near(actor->GetNodeAbsolute(muzzle).getTranslation(), {5, 0, 50}, 0.1f)) << "carried halfway";
    actor->SwitchAnim(-1, 0);
    EXPECT_NE(actor->GetSceneNode()->getParent(), cutsceneModel.NodeOf(node)) << "let go";
    EXPECT_TRUE(Near(actor->GetNodeAbsolute(muzzle).getTranslation(), {5, 0, 50}, 0.1f)) << "where the cutscene left it";
}

// The game places a model playing a cutscene where the node stands and turned as it is; the
// node carries the model already, so for a turned cutscene object the model is neither moved
// nor turned a second time: its nodes stand and face as the cutscene node's tree has them.
TEST_F(LevelObjectModels, AModelOnATurnedCutsceneNodeTakesTheNodesPlaceOnce)
{
    for (float const heading : {1.57079632679f, 3.14159265359f}) {
        SCOPED_TRACE(testing::Message() << "cutscene object turned by " << heading << " radians");
        std::unique_ptr<LevelSceneObject> cutscene = game.scene->Add3DObject(Id("sign_lsdb"));
        std::unique_ptr<LevelSceneObject> actor = game.scene->Add3DObject(Id("gun_lsdb"));
        ASSERT_TRUE(cutscene && actor);
        LevelSceneObject::Place turned;
        turned.position[0] = 300.0f;
        turned.position[2] = -200.0f;
        turned.rotation[1] = heading;
        cutscene->SetPlace(turned);
        int const node = cutscene->FindNode("sign");
        int const muzzle = actor->FindNode("muzzle_flash");
        ASSERT_GT(node, LevelSceneObject::kRootNode);
        actor->SwitchAnimToNode(cutscene.get(), node);
        actor->Update(0);
        LevelSceneObject::matrix4 const carrier = cutscene->GetNodeAbsolute(node);
        LevelSceneObject::Place there;
        there.position[0] = carrier[12];
        there.position[1] = carrier[13];
        there.position[2] = carrier[14];
        there.rotation[1] = std::atan2(carrier[2], carrier[0]);
        actor->SetPlace(there);
        LevelSceneObject::matrix4 const expected = carrier * actor->GetNodeRelative(muzzle);
        LevelSceneObject::matrix4 const got = actor->GetNodeAbsolute(muzzle);
        EXPECT_TRUE(Near(got.getTranslation(), expected.getTranslation(), 0.1f)) << "moved twice";
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[8 + i], expected[8 + i], 1e-3f) << "its forward axis turned twice";
    }
}

TEST_F(LevelObjectModels, SetUpReachesTheNodes)
{
    std::unique_ptr<LevelSceneObject> gun = game.scene->Add3DObject(Id("gun_lsdb"));
    ASSERT_TRUE(gun);
    auto* root = gun->GetSceneNode();
    gun->EnableGlow(true, false);
    EXPECT_NE(SceneObject::GetGameData(root) & SceneObject::k_gameDataGlow, 0u);
    gun->EnableGameData(64);
    EXPECT_NE(SceneObject::GetGameData(root) & 64u, 0u);
    gun->SetLighting(false);
    EXPECT_FALSE(gun->m_lighting);
    gun->InitLOD(true, {100.0f, 200.0f});
    gun->UpdateLOD();
    EXPECT_EQ(gun->GetSetup().lodUpdates, 1);
    EXPECT_FALSE(gun->HasSegmentGroup());
}

TEST_F(LevelObjectModels, TheRecordsDetailDistancesChooseTheLevelShown)
{
    gd::ObjectRecord r;
    r.head.name = "crate";
    r.head.meshId = Id("crate_lsdb");
    r.head.flags = static_cast<std::int32_t>(GameObject::VISIBLE);
    r.head.lodDistances = {0.0, 200.0};
    auto* crate = new GameObject(0, nullptr, game.world.get());
    crate->Load(ReadRecordAs<Structs::GameObjectBasic>(r));
    game.objects->Add(crate, false);
    SceneObject const& model = Real(*crate).Object();
    ASSERT_NE(model.GetLODSelector(), nullptr);
    boost::intrusive_ptr<lumora::scene::CCameraSceneNode> camera(
        new lumora::scene::CCameraSceneNode(-1, vector3df(0, 0, -150), vector3df(0, 0, 0), false));
    camera->setFOV(1.2f);  // wide enough for the field-of-view factor to be 1
    manager->getRootSceneNode()->addChild(camera);
    manager->setActiveCamera(camera);
    struct Case {
        float distance;
        int level;
    } const cases[] = {{150.0f, 0}, {199.0f, 0}, {201.0f, 1}, {1000.0f, 1}, {20.0f, 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.distance);
        camera->setPosition({0, 0, -c.distance});
        manager->getRootSceneNode()->updateAbsolutePosition(true);
        crate->Update(16);
        EXPECT_EQ(model.GetCurrentLOD(), c.level);
    }
    manager->setActiveCamera(nullptr);
    camera->remove();
}

TEST_F(LevelObjectModels, TheWeaponBindsItsMuzzleAndShootsFromItsRealNode)
{
    Character* player = Player();
    Weapon* rifle = Rifle(player);
    SceneLevelObject& model = Real(*rifle);
    ASSERT_NE(rifle->GetMuzzleNode(), nullptr) << "bound when the model came";
    rifle->Initialize();
    ASSERT_NE(rifle->GetMuzzleNode(), nullptr) << "and again once the level's objects are in place";
    EXPECT_STREQ(rifle->GetMuzzleNode()->getName(), "muzzle_flash");
    EXPECT_EQ(rifle->GetModelNode(), model.GetSceneNode());

    rifle->SetPosition({300, 40, -20});
    rifle->SetRotation({0, kPi / 2, 0});
    rifle->Synchronize3dObject();
    vector3df const want = Placed({300, 40, -20}, kPi / 2, {0, 0, 50});
    EXPECT_TRUE(Near(rifle->ComputeBulletOrigin(), want));
    EXPECT_TRUE(Near(model.GetNodeAbsolute(model.FindNode("muzzle_flash")).getTranslation(), want));

    // A lost model is driven no more; the model given back is bound again.
    rifle->On3dObjectLost();
    EXPECT_EQ(rifle->GetModelNode(), nullptr);
    EXPECT_EQ(rifle->GetMuzzleNode(), nullptr);
    EXPECT_TRUE(Near(rifle->ComputeBulletOrigin(), {300, 40, -20})) << "bullets leave from the weapon's place";
    rifle->On3dObjectChanged();
    EXPECT_EQ(rifle->GetModelNode(), model.GetSceneNode());
    EXPECT_TRUE(Near(rifle->ComputeBulletOrigin(), want));
}

TEST_F(LevelObjectModels, AHumansShotEventPlaysTheShootAnimationOnTheRealWeapon)
{
    Character* player = Player();
    Weapon* rifle = Rifle(player);
    ASSERT_EQ(rifle->ShootAnims().Count(), 1) << "\"m4shoot\" of the weapon's animation folder";
    EXPECT_EQ(rifle->GetShootAnimLength(), 1) << "lengths are known once the level's sets compiled";
    // The world's load: the sets compile, then the objects initialise (and build their trees).
    SceneAnimationSet::CompileAnimationSets();
    EXPECT_EQ(rifle->GetShootAnimLength(), 300);
    rifle->Initialize();
    EXPECT_FALSE(rifle->IsInShootAnim());

    CharacterAnimEvents::Instance().WeaponShootAnim(*player);
    EXPECT_TRUE(rifle->IsInShootAnim());
    SceneLevelObject& model = Real(*rifle);
    EXPECT_FALSE(model.IsAnimLooping()) << "a shot plays once";
    auto* stock = model.Object().FindNodeByNameInThisLSDBOnly("stock");
    ASSERT_NE(stock, nullptr);
    // Frames shorter than an exported frame: the keys are interpolated.
    for (int i = 0; i < 15; ++i)
        rifle->Update(10);
    EXPECT_NEAR(stock->getPosition().Z, -2.5f, 0.05f) << "the stock recoils halfway";
    for (int i = 0; i < 40; ++i)
        rifle->Update(10);
    EXPECT_NEAR(stock->getPosition().Z, -5.0f, 0.05f) << "and stays back at the end";

    // Idle again: the idle animation, not the shot's.
    rifle->SwitchToDefaultAnim();
    EXPECT_FALSE(rifle->IsInShootAnim());
    EXPECT_GE(model.GetCurrentAnim(), 3) << "a record of the set: m4idle";
}

TEST_F(LevelObjectModels, TheArmsRigBindsItsModelsNodesAndTheRifleHangsInItsHand)
{
    Character* player = Player();
    Weapon* rifle = Rifle(player);
    gd::ObjectRecord record = ArmsRecord(40, 140, 80, 200, 90, 1000);
    record.head.meshId = Id("arms_lsdb");
    auto* rig = new FPArms(GameObject::kTypeFPArms, player, game.world.get(), &context);
    rig->Load(ReadRecord(record));
    game.objects->Add(rig, false);
    player->SetFPArms(rig);
    rig->Initialize();
    SceneLevelObject& model = Real(*rig);
    ASSERT_EQ(rig->GetModelNode(), model.GetSceneNode());
    ASSERT_NE(rig->GetCameraUpNode(), nullptr);
    EXPECT_STREQ(rig->GetCameraUpNode()->getName(), "UpVector");

    // Without a camera of their own the arms hold the view: the rifle hangs in their hand.
    rifle->Initialize();
    ASSERT_TRUE(rifle->AttachToOwner("HandGunHold"));
    EXPECT_STREQ(rifle->GetModelNode()->getParent()->getName(), "HandGunHold");
    rig->SetPosition({100, 0, 0});
    rig->Synchronize3dObject();
    rifle->Synchronize3dObject();
    int const hand = model.FindNode("HandGunHold");
    EXPECT_TRUE(Near(rifle->ComputeBulletOrigin(),
                     model.GetNodeAbsolute(hand).getTranslation() + vector3df(0, 0, 50)))
        << "the muzzle 50 units ahead of the hand";
}

TEST_F(LevelObjectModels, ASoldiersRifleHangsInItsOwnHandAndSwitchesHands)
{
    auto* soldier = new Character(GameObject::kTypeCharacter, nullptr, game.world.get(), &context);
    std::unique_ptr<Structs::Character> record = CharacterRecord("soldier", Character::CF_VULNERABLE, 100);
    record->meshId = Id("soldier_lsdb");
    soldier->Load(std::move(record));
    game.objects->Add(soldier, false);
    SceneLevelObject& body = Real(*soldier);
    Weapon* rifle = Rifle(soldier);
    rifle->Initialize();
    soldier->SetPosition({200, 0, 0});
    soldier->Synchronize3dObject();

    // Without arms the soldier's own model holds the rifle: its muzzle 50 units ahead of the hand.
    ASSERT_TRUE(rifle->AttachToOwner("HandGunHold"));
    soldier->SetRightHand(true);
    auto muzzleAt = [&](char const* hand) {
        rifle->Synchronize3dObject();
        return body.GetNodeAbsolute(body.FindNode(hand)).getTranslation() + vector3df(0, 0, 50);
    };
    EXPECT_STREQ(rifle->GetModelNode()->getParent()->getName(), "HandGunHold");
    EXPECT_TRUE(Near(rifle->ComputeBulletOrigin(), muzzleAt("HandGunHold")));
    EXPECT_NEAR(rifle->ComputeBulletOrigin().X, 230.0f, 0.01f);

    // The level's script moves it to the left hand and back; asking for the hand it is in does
    // nothing.
    struct Step {
        int arg;
        char const* hand;
        bool right;
    } const steps[] = {{0, "HandLeftGunHold", false}, {0, "HandLeftGunHold", false}, {1, "HandGunHold", true}};
    for (Step const& step : steps) {
        soldier->ProcessScriptInstruction(432, step.arg);
        EXPECT_STREQ(rifle->GetModelNode()->getParent()->getName(), step.hand) << step.arg;
        EXPECT_EQ(soldier->IsRightHand(), step.right);
        EXPECT_TRUE(Near(rifle->ComputeBulletOrigin(), muzzleAt(step.hand))) << step.hand;
    }
}

TEST_F(LevelObjectModels, ACharacterWithTheAlternateBoneFollowsBip02InACutsceneUntilTheScriptClearsIt)
{
    gd::ObjectRecord r;
    r.head.name = "rig";
    r.head.meshId = Id("rig_lsdb");
    r.head.flags = static_cast<std::int32_t>(GameObject::VISIBLE);
    auto* rig = new GameObject(0, nullptr, game.world.get());
    rig->Load(ReadRecordAs<Structs::GameObjectBasic>(r));
    game.objects->Add(rig, false);
    auto character = [&](char const* name, std::uint32_t flags) {
        auto* c = new Character(GameObject::kTypeCharacter, nullptr, game.world.get(), &context);
        std::unique_ptr<Structs::Character> record = CharacterRecord(name, flags, 100);
        record->meshId = Id("soldier_lsdb");
        c->Load(std::move(record));
        game.objects->Add(c, false);
        c->m_attachNodeName = "Bip01";
        c->m_target = rig;
        return c;
    };
    Character* player = character("player", Character::CF_MAIN | Character::CF_VULNERABLE);
    game.world->SetPlayer(player);
    Character* soldier = character("soldier", Character::CF_VULNERABLE);
    LevelSceneObject const& rigModel = *rig->Get3DObject();
    ASSERT_GT(rigModel.FindNode("Bip02"), LevelSceneObject::kRootNode);

    // The cutscene animation follows the record's node, or "Bip02" with the switch on.
    auto followed = [&](Character* c) {
        c->SwitchAnim(LevelSceneObject::kCutsceneAnim, 0);
        EXPECT_EQ(c->m_attachObject, rig);
        int const node = c->m_attachNode;
        c->SwitchAnim(-1, 0);
        return node;
    };
    struct Step {
        bool alternate;
        char const* node;
    } const steps[] = {{false, "Bip01"}, {true, "Bip02"}, {false, "Bip01"}};
    for (Step const& step : steps) {
        player->SetAlternateBone(step.alternate);
        EXPECT_EQ(followed(player), rigModel.FindNode(step.node)) << step.node;
    }

    // The level script clears the player's switch, whoever runs it; others keep theirs.
    player->SetAlternateBone(true);
    soldier->SetAlternateBone(true);
    ScriptInstructionSet::Run(*rig, 395, 0);
    EXPECT_EQ(followed(player), rigModel.FindNode("Bip01"));
    EXPECT_EQ(followed(soldier), rigModel.FindNode("Bip02"));
    EXPECT_STREQ(rig->GetCutsceneNodeName(), "") << "only characters have the switch";
    rig->SetAlternateBone(true);
    EXPECT_STREQ(rig->GetCutsceneNodeName(), "");
}

TEST_F(LevelObjectModels, ThePlayersWeaponShowsItsFineModelOnceTheZoomIntoTheSightPassesItsSwitch)
{
    Character* player = Player();
    Weapon* rifle = Rifle(player);
    // A rifle model of two detail levels: the fine one and the coarse one.
    gd::ObjectRecord r = gd::WeaponRecord("M4", Weapon::CLASS_ASSAULT, 3);
    r.head.meshId = Id("crate_lsdb");
    auto* detailed = new Weapon(GameObject::kTypeWeapon, player, game.world.get(), &context);
    detailed->Load(ReadWeaponRecord(r));
    game.objects->Add(detailed, false);
    player->SetWeapons({detailed});
    detailed->Initialize();
    EXPECT_EQ(detailed->GetLOD(), 1) << "the coarse model from the hip";
    EXPECT_EQ(rifle->GetLOD(), -1) << "a model of one level has none to choose";

    // No zoom runs (its progress stands at 1): a switch point below it is passed, one at its end
    // never is.
    struct Step {
        bool ironSight;
        float inSwitch, outSwitch;
        int lod;
    } const steps[] = {{true, 1.0f, 0.6f, 1}, {true, 0.3f, 0.6f, 0}, {false, 0.3f, 1.0f, 0}, {false, 0.3f, 0.6f, 1}};
    for (Step const& step : steps) {
        player->SetIronSightState(step.ironSight);
        detailed->m_lodSwitchIronSight = step.inSwitch;
        detailed->m_lodSwitchHip = step.outSwitch;
        detailed->UpdateSights(16);
        EXPECT_EQ(detailed->GetLOD(), step.lod) << step.ironSight << " " << step.inSwitch << " " << step.outSwitch;
    }

    // Another owner's weapon is left to its distance.
    player->SetCharacterFlag(static_cast<std::uint32_t>(Character::CF_MAIN), false);
    detailed->SelectLOD(0);
    EXPECT_EQ(detailed->GetLOD(), -1);
    player->SetCharacterFlag(Character::CF_MAIN, true);
    EXPECT_EQ(detailed->GetLOD(), 1) << "unchanged";
}

// A change of sight made at once shows the player's weapon at the sight's detail level at once;
// one that blends leaves the level to the zoom. (No first-person view here: no blend runs, and a
// default blend time is not taken.)
TEST_F(LevelObjectModels, AnInstantSightChangeSelectsTheWeaponsDetailLevelAtOnce)
{
    Character* player = Player();
    Weapon* rifle = HeldRifle(player, "crate_lsdb");
    player->SetCurrentWeaponIndex(0);
    ASSERT_EQ(rifle->GetLOD(), 1);
    struct Case {
        bool enter;
        int ms;
        int lodBefore, lodAfter;
    } const cases[] = {
        {true, 0, 1, 0}, {true, 1, 1, 0}, {true, -1, 1, 0}, {true, 200, 1, 1},
        {false, 0, 0, 1}, {false, 1, 0, 1}, {false, -1, 0, 1}, {false, 200, 0, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.enter ? "enter " : "exit ") << c.ms);
        player->SetIronSightState(!c.enter);
        rifle->SelectLOD(c.lodBefore);
        ASSERT_EQ(rifle->GetLOD(), c.lodBefore);
        if (c.enter)
            player->EnterIronSight(c.ms);
        else
            player->ExitIronSight(c.ms);
        EXPECT_EQ(player->IsInIronSight(), c.enter);
        EXPECT_EQ(rifle->GetLOD(), c.lodAfter);
    }
}

TEST_F(LevelObjectModels, TheFineModelAndTheRedDotFollowTheZoomWhileItRuns)
{
    Character* player = Player();
    Weapon* rifle = HeldRifle(player, "scope_lsdb");
    ASSERT_EQ(rifle->GetLOD(), 1);
    lumora::scene::ISceneNode* dot = rifle->GetRedDotNode();
    ASSERT_NE(dot, nullptr);
    rifle->m_lodSwitchIronSight = 0.5f;
    rifle->m_lodSwitchHip = 0.75f;
    auto camera = [&](float fov) {
        boost::intrusive_ptr<lumora::scene::CCameraSceneNode> c(
            new lumora::scene::CCameraSceneNode(-1, vector3df(0, 0, -150), vector3df(0, 0, 0), false));
        c->setFOV(fov);
        manager->getRootSceneNode()->addChild(c);
        return c;
    };
    auto hip = camera(1.2f);
    auto sight = camera(1.2f);
    manager->setActiveCamera(hip);

    // The zoom runs over 200 ms in frames of 16 ms: the scene advances it, then the weapon reads
    // it. Into the sight the fine model comes once it passes half; the dot stays on.
    struct Frame {
        int lod;
        bool dot;
    };
    auto run = [&](char const* way, std::vector<Frame> const& frames) {
        for (std::size_t i = 0; i < frames.size(); ++i) {
            manager->update(16.0f, false);
            rifle->UpdateSights(16);
            float const progress = std::min(1.0f, 0.016f * static_cast<float>(i + 1) / 0.2f);
            EXPECT_NEAR(manager->GetFovProgress(), progress, 1e-4f) << way << " frame " << i;
            EXPECT_EQ(rifle->GetLOD(), frames[i].lod) << way << " frame " << i;
            EXPECT_EQ(dot->isVisible(), frames[i].dot) << way << " frame " << i;
        }
    };
    player->SetIronSightState(true);
    manager->setActiveCameraWithFOVInterpolation(sight.get(), 200, 0.4f);
    // Progress 0.08 a frame: above 0.5 from the seventh frame.
    run("in", {{1, true}, {1, true}, {1, true}, {1, true}, {1, true}, {1, true}, {0, true}, {0, true}, {0, true},
               {0, true}, {0, true}, {0, true}, {0, true}, {0, true}});
    EXPECT_FLOAT_EQ(sight->getFOV(), 0.4f);

    // Out of the sight: the dot is hidden while the zoom out runs, the coarse model comes once it
    // passes three quarters (the tenth frame).
    player->SetIronSightState(false);
    manager->setActiveCameraWithFOVInterpolation(hip.get(), 200, 1.2f);
    run("out", {{0, false}, {0, false}, {0, false}, {0, false}, {0, false}, {0, false}, {0, false}, {0, false},
                {0, false}, {1, false}, {1, false}, {1, false}, {1, true}, {1, true}});
    EXPECT_FLOAT_EQ(hip->getFOV(), 1.2f);

    // While the player toggles the sight the dot stays on through a blend; once the toggle is
    // done the running blend hides it again.
    manager->setActiveCameraWithFOVInterpolation(sight.get(), 200, 0.4f);
    for (bool const toggling : {true, false}) {
        player->Context().ironSightToggle = toggling;
        manager->update(16.0f, false);
        rifle->UpdateSights(16);
        EXPECT_LT(manager->GetFovProgress(), 1.0f) << "the blend runs";
        EXPECT_EQ(dot->isVisible(), toggling);
    }
    manager->setActiveCamera(nullptr);
    hip->remove();
    sight->remove();
}

TEST_F(LevelObjectModels, AMountedScopeReplacesThePartUnderItsDummyAndGivesTheSightCamerasPlace)
{
    Character* player = Player();
    Weapon* rifle = HeldRifle(player, "mounted_lsdb");
    SceneLevelObject& model = Real(*rifle);
    auto* iron = model.Object().FindNodeByNameInThisLSDBOnly("iron_sight");
    auto* camera = model.Object().FindNodeByNameInThisLSDBOnly("attCam");
    ASSERT_TRUE(iron && camera);
    EXPECT_EQ(rifle->GetAttachCamNode(), nullptr) << "nothing mounted";

    gd::ObjectRecord p;
    p.head.name = "scope";
    p.head.meshId = Id("scopepart_lsdb");
    p.head.flags = static_cast<std::int32_t>(GameObject::VISIBLE);
    p.head.attachNodeName = "att_scope";
    auto* part = new WeaponAttachment(GameObject::kTypeWeaponAttachment, rifle, game.world.get());
    part->Load(ReadRecordAs<Structs::GameObjectBasic>(p));
    game.objects->Add(part, false);
    ASSERT_NE(part->Get3DObject(), nullptr);

    // Mounted: the iron sight gives way, the scope hangs on the mount, the camera dummy serves.
    ASSERT_TRUE(rifle->AddAttachment(part));
    EXPECT_FALSE(iron->isVisible());
    EXPECT_TRUE(part->IsAttached());
    EXPECT_EQ(part->m_attachObject, rifle);
    EXPECT_EQ(part->m_attachNode, model.FindNode("att_scope"));
    EXPECT_EQ(rifle->GetAttachCamNode(), camera);
    rifle->SetPosition({300, 0, 40});
    rifle->UpdateAttachmentPos();
    EXPECT_TRUE(Near(part->GetPosition(), {300, 0, 40})) << "the part goes where the weapon is";

    // Taken off: the iron sight is back, the scope hangs nowhere, no camera dummy.
    rifle->RemoveAttachment(part);
    EXPECT_TRUE(iron->isVisible());
    EXPECT_FALSE(part->IsAttached());
    EXPECT_EQ(rifle->GetAttachCamNode(), nullptr);
    EXPECT_EQ(rifle->GetAttachment(0), nullptr);
}

TEST_F(LevelObjectModels, TheTurretsBodyTurnsByItsMasterNode)
{
    Character* player = Player();
    auto* gun = new Turret(GameObject::kTypeTurret, player, game.world.get(), &context);
    gun->Load(ReadTurretRecord({30, 60, 20, 50, 100, 100}, Id("turret_lsdb")));
    game.objects->Add(gun, false);
    ASSERT_TRUE(gun->m_hasMasterNode);
    SceneLevelObject& model = Real(*gun);
    int const tip = model.FindNode("barrel_tip");
    ASSERT_GT(tip, LevelSceneObject::kRootNode);

    struct Case {
        float yaw, pitch;
    } const cases[] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {-0.8f, 0.0f}, {0.0f, 0.2f}, {0.0f, -0.3f}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.yaw);
        gun->ResetTurretRotation();
        gun->RotateTurret({c.pitch, c.yaw, 0.0f});
        gun->Update(16);
        gun->Synchronize3dObject();
        vector3df const tipAt = model.GetNodeAbsolute(tip).getTranslation();
        // The barrel turns about the master node, 20 units up: by the yaw, and up by the pitch.
        float const flat = 100.0f * std::cos(c.pitch);
        vector3df const want(-flat * std::sin(c.yaw), 20.0f + 100.0f * std::sin(c.pitch), flat * std::cos(c.yaw));
        EXPECT_TRUE(Near(tipAt, want, 0.05f));
    }
}

TEST_F(LevelObjectModels, TheVehicleReadsItsWheelsAndTiltsItsBodyNode)
{
    auto* truck = new Vehicle(GameObject::kTypeVehicle, nullptr, game.world.get(), &context);
    truck->Load(ReadVehicleRecord({{1, 50}, {5, 100}, {20, 10}, {25, 100}}, Id("truck_lsdb")));
    game.objects->Add(truck, false);
    ASSERT_TRUE(truck->m_hasWheels);
    EXPECT_TRUE(Near(truck->m_wheelA, {-40, -10, 120}));
    EXPECT_TRUE(Near(truck->m_wheelB, {40, -10, 120}));
    ASSERT_TRUE(truck->m_hasBodyNode);

    SceneLevelObject& model = Real(*truck);
    auto* body = model.NodeOf(model.FindNode("DummyBody"));
    ASSERT_NE(body, nullptr);
    truck->m_bodyRotation = GameObject::vec3(-0.2f, 0.0f, 0.1f);
    truck->Synchronize3dObject();
    lumora::core::quaternion const want(-0.2f, 0.0f, 0.1f);
    lumora::core::quaternion const got = body->getRotation();
    EXPECT_NEAR(std::fabs(got.dotProduct(want)), 1.0f, 1e-5f) << "the body node tilts by the springs";

    // The drift swings the drawn truck about the middle of its real front wheels.
    truck->SetPosition({0, 0, 0});
    truck->SetRotation({0, 0, 0});
    truck->m_drift.maxAngle = 0.5f;
    truck->m_drift.position = 1.0f;
    truck->Synchronize3dObject();
    vector3df const pivot(0, -10, 120);
    LevelSceneObject::Place const& place = model.GetPlace();
    vector3df const drawnPivot =
        Placed({place.position[0], place.position[1], place.position[2]}, place.rotation[1], pivot);
    EXPECT_TRUE(Near(drawnPivot, pivot, 0.05f)) << "the wheels' middle stays where it was";
    EXPECT_NEAR(model.GetPlace().rotation[1], 0.5f, 1e-5f);
}

TEST_F(LevelObjectModels, TheTruckFollowsTheFloorUnderTheMiddleOfItsRealWheels)
{
    // The ground's top at 5; a raised slab's top at 55 from z = 100 on.
    roomlevel::Builder level{*manager};
    level.Box(level.root.get(), "ground", {0, 0, 0}, {2000, 10, 2000});
    level.Box(level.root.get(), "slab", {0, 30, 500}, {2000, 50, 800});
    PhysicalMap map(level.root.get(), manager.get());
    game.world->SetFloorMap(&map);
    auto* truck = new Vehicle(GameObject::kTypeVehicle, nullptr, game.world.get(), &context);
    truck->Load(ReadVehicleRecord({{1, 50}, {5, 100}, {25, 100}}, Id("truck_lsdb")));
    game.objects->Add(truck, false);
    truck->m_flags |= GameObject::SNAP_TO_FLOOR;

    struct Case {
        float yaw;
        float pitch, roll;  // the floor 120 units ahead, where the wheels' middle is
    } const cases[] = {
        {0.0f, std::atan2(50.0f, 120.0f), 0.0f},  // facing +z: the wheels are over the slab
        {kPi / 2, 0.0f, 0.0f},                    // facing -x: flat ground
        {kPi, 0.0f, 0.0f},                        // facing -z: flat ground
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.yaw);
        truck->SetPosition({0, 5, 0});
        truck->SetRotation({0, c.yaw, 0});
        truck->InitFloor();
        ASSERT_TRUE(truck->IsStandingOnFloor());
        truck->UpdateTerrain();
        EXPECT_NEAR(truck->GetRotation().X, c.pitch * std::cos(c.yaw), 1e-3f);
        EXPECT_NEAR(truck->GetRotation().Z, c.pitch * std::sin(c.yaw), 1e-3f);
    }
    game.world->SetFloorMap(nullptr);
}

} // namespace

#include "../scene/FakeParticles.h"

#include "Weapons/Rocket.h"

namespace {

// A rocket leaving play hands its model's smoke to the scene manager, which shows the last
// particles on its own; respawned, the rocket owns its smoke again.
TEST_F(LevelObjectModels, AnUnspawnedRocketsSmokeFadesOnItsOwnUntilTheRocketReturns)
{
    gd::ObjectRecord r;
    r.head.type = GameObject::kTypeRocket;
    r.head.name = "rocket";
    r.head.meshId = Id("crate_lsdb");
    r.ints = {{1, 0}, {2, 1000}};
    auto* rocket = new Rocket(GameObject::kTypeRocket, nullptr, game.world.get(), &context);
    rocket->Load(ReadRecordAs<Structs::Rocket>(r));
    game.objects->Add(rocket, false);
    SceneObject& model = Real(*rocket).Object();
    boost::intrusive_ptr<FakeParticles> smoke(new FakeParticles);
    model.GetRootNode()->addChild(smoke);
    model.GetRootNode()->addParticleSystem(smoke.get());

    struct Step {
        char const* what;
        std::function<void()> act;
        int liveParticles;
        std::size_t orphans;
    };
    std::vector<Step> const steps = {
        {"in flight", [&] { rocket->Respawn(); }, 3, 0},
        {"gone: its smoke is handed over", [&] { rocket->Unspawn(false); }, 3, 1},
        {"gone again: handed over once", [&] { rocket->Unspawn(false); }, 3, 1},
        {"back: taken again", [&] { rocket->Respawn(); }, 3, 0},
        {"gone without live smoke: nothing to show", [&] { rocket->Unspawn(false); }, 0, 0},
    };
    for (Step const& step : steps) {
        smoke->live = step.liveParticles;
        step.act();
        EXPECT_EQ(manager->GetOrphanParticleSystemCount(), step.orphans) << step.what;
    }
    // Seen by a camera, the hidden rocket's smoke is still drawn, emitting nothing.
    boost::intrusive_ptr<lumora::scene::CCameraSceneNode> camera(
        new lumora::scene::CCameraSceneNode(-1, vector3df(0, 0, -150), vector3df(0, 0, 0), false));
    manager->getRootSceneNode()->addChild(camera);
    manager->setActiveCamera(camera);
    manager->getRootSceneNode()->updateAbsolutePosition(true);
    rocket->Respawn();
    smoke->live = 2;
    rocket->Unspawn(false);
    EXPECT_FALSE(model.GetRootNode()->isVisible(nullptr)) << "the model of a rocket out of play is hidden";
    manager->ManuallyRegisterOrphanParticleSystemSceneNode(manager->GetCameraFrustum());
    EXPECT_EQ(smoke->seenBirthRates, std::vector<float>{0.0f}) << "drawn without emitting";
    EXPECT_FLOAT_EQ(smoke->birthRate, 5.0f);
    smoke->live = 0;
    manager->ManuallyRegisterOrphanParticleSystemSceneNode(manager->GetCameraFrustum());
    EXPECT_EQ(manager->GetOrphanParticleSystemCount(), 0u) << "it leaves once its particles are gone";
    manager->setActiveCamera(nullptr);
    camera->remove();
}

} // namespace
