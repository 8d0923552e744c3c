// A character's body points on its real model: the head, feet and knees are where the model's
// bones are, placed and turned with the character; a model without the bones keeps the points
// of the character's box, and the player's head is the eye of the active camera.
#include "../scene/RoomLevel.h"
#include "../scene/SceneTestWorld.h"
#include "CharacterFixture.h"
#include "Core/MathConstants.h"

#include "gameplay/scene/GameSceneWorld.h"

#include "Scene/Objects/SceneObject.h"

#include "lumora/scene/camera/CCameraSceneNode.h"

#include <cmath>

namespace {

namespace lsdb = vntools::lsdb;
using lumora::core::vector3df;

using scenetest::Near;
using scenetest::Placed;

// A child's position is relative to its parent, so the right foot at (0, -40, 8) under a calf at
// (-15, 50, 0) ends up at (-15, 10, 8) in the model.
lsdb::Node Bone(std::string const& name, float x, float y, float z, std::vector<lsdb::Node> children = {})
{
    return scenetest::NodeAt(name, x, y, z, std::move(children));
}

class CharacterBodyPoints : public scenetest::SceneWorld {
protected:
    // The model files have to be on disk before the engine starts, and the game is started last
    // because it is handed the scene manager.
    void SetUp() override
    {
        // A soldier: the head bone 160 up (the head point is 10 along its x axis), calves 50
        // up and feet 10 up, 15 to each side.
        lsdb::Node head = Bone("Bip01_Head", 0, 160, 5);
        lsdb::Database soldier = scenetest::Model({scenetest::Node(
            "Bip01", {head, Bone("Bip01_Spine1", 0, 100, 0, {Bone("Bip01_Neck", 0, 50, 0)}),
                      Bone("Bip01_R_Calf", -15, 50, 0, {Bone("Bip01_R_Foot", 0, -40, 8)}),
                      Bone("Bip01_L_Calf", 15, 50, 0, {Bone("Bip01_L_Foot", 0, -40, 8)}), scenetest::MeshNode("body")})});
        // The crate has a mesh but no Bip01 bones, so a character loaded with it has to fall back
        // on its box.
        lsdb::Database crate = scenetest::Model({scenetest::Node("crate", {scenetest::MeshNode("box")})});
        WriteData({{"data/models/soldier.lsdb", lsdb::WriteDatabase(soldier)},
                   {"data/models/crate.lsdb", lsdb::WriteDatabase(crate)}});
        StartEngine();
        game.Start(*manager);
    }
    // The game goes before the scene world it was started on.
    void TearDown() override
    {
        game.Stop();
        SceneWorld::TearDown();
    }

    // Adds a character to the game's objects and returns a plain pointer, which the tests use but
    // do not delete. The mesh id has to be set before Load, which takes the record over and leaves
    // r empty.
    Character* Make(char const* model, std::uint32_t flags = Character::CF_VULNERABLE)
    {
        std::unique_ptr<Structs::Character> r = CharacterRecord("soldier", flags, 100);
        r->meshId = Id(model);
        auto* c = new Character(GameObject::kTypeCharacter, nullptr, game.world.get(), &context);
        c->Load(std::move(r));
        game.objects->Add(c, false);
        return c;
    }
    // The yaw is kept in three places, and all three are set with the position before the 3D
    // object is synchronized; with one left out, the model and the character could face different
    // ways.
    static void Place(Character& c, vector3df const& at, float yaw)
    {
        c.SetPosition(at);
        c.m_rotation.Y = yaw;
        c.SetModelYaw(yaw);
        c.SetDisplayYaw(yaw);
        c.Synchronize3dObject();
    }

    CharacterContext context;
    scenetest::GameSceneWorld game;
};

TEST_F(CharacterBodyPoints, HeadFeetAndKneesAreTheModelsBonesWhereverTheCharacterStands)
{
    Character* c = Make("soldier_lsdb");
    ASSERT_NE(c->Get3DObject(), nullptr);
    ASSERT_TRUE(c->HasHeadBone());
    struct Case {
        // The first case shows the bare bone offsets; the other two move and turn the character at
        // once, one with a negative yaw, so an offset that is added without being turned fails.
        vector3df at;
        float yaw;
    } const cases[] = {{{0, 0, 0}, 0.0f}, {{300, 20, -40}, kPi / 2}, {{-50, 0, 75}, -0.6f}};
    for (Case const& k : cases) {
        SCOPED_TRACE(k.yaw);
        Place(*c, k.at, k.yaw);
        // The model's root is checked first, so a badly placed model stops the test here and does
        // not show up as five wrong bones.
        vector3df const model = c->Get3DObject()->GetNodeAbsolute(LevelSceneObject::kRootNode).getTranslation();
        ASSERT_TRUE(Near(model, k.at)) << "the model stands where the character does";
        EXPECT_TRUE(Near(c->GetHeadPosition(), Placed(k.at, k.yaw, {10, 160, 5})));
        // The right side comes first in both calls and lies at negative x. The same two vectors
        // serve for the knees, where a stale foot position would show by its height, 10 instead of
        // 50.
        vector3df right, left;
        ASSERT_TRUE(c->GetFeetPositions(right, left));
        EXPECT_TRUE(Near(right, Placed(k.at, k.yaw, {-15, 10, 8})));
        EXPECT_TRUE(Near(left, Placed(k.at, k.yaw, {15, 10, 8})));
        ASSERT_TRUE(c->GetKneesPositions(right, left));
        EXPECT_TRUE(Near(right, Placed(k.at, k.yaw, {-15, 50, 0})));
        EXPECT_TRUE(Near(left, Placed(k.at, k.yaw, {15, 50, 0})));
    }
}

TEST_F(CharacterBodyPoints, TheSpineBendsByHalfThePitchOnTopOfItsPoseAndComesBack)
{
    Character* c = Make("soldier_lsdb");
    ASSERT_TRUE(c->HasSpineBone());
    Place(*c, {0, 0, 0}, 0.0f);
    auto* model = dynamic_cast<SceneLevelObject*>(c->Get3DObject());
    ASSERT_NE(model, nullptr);
    lumora::scene::ISceneNode* spine = model->NodeOf(model->FindNode("Bip01_Spine1"));
    lumora::scene::ISceneNode* neck = model->NodeOf(model->FindNode("Bip01_Neck"));
    ASSERT_NE(spine, nullptr);
    ASSERT_NE(neck, nullptr);
    // The animated pose of the spine: a quarter turn about the vertical.
    lumora::core::quaternion const pose(0.0f, kPi / 2, 0.0f);
    // Set by hand, as no animation runs here. A turned pose, unlike an identity one, shows whether
    // the bend is added to it or replaces it.
    spine->setRotation(pose);
    vector3df const upright = model->GetNodeAbsolute(model->FindNode("Bip01_Neck")).getTranslation();

    // The target 45 degrees up: one long step takes the whole pitch.
    GameObject target(GameObject::kTypeCharacter, nullptr, game.world.get());
    // 100 up over 100 ahead of a character at the origin is a pitch of atan(1), or kPi / 4.
    target.m_position = vector3df(0, 100, 100);
    c->SetShootTarget(&target);
    c->UpdateUpperBody(1000);
    EXPECT_NEAR(c->GetUpperBodyPitch(), kPi / 4, 1e-5f);
    // Half of kPi / 4 is kPi / 8, applied with a minus sign about both y and z. The order of the
    // factors matters, as quaternion products do not commute.
    lumora::core::quaternion const want = pose * lumora::core::quaternion(0.0f, -kPi / 8, -kPi / 8);
    lumora::core::quaternion const got = spine->getRotation();
    // q and -q are the same rotation, so the absolute value of the dot product is compared with 1
    // and not the components one by one.
    EXPECT_NEAR(std::fabs(got.dotProduct(want)), 1.0f, 1e-5f) << "the pose, bent by half the pitch twice";
    vector3df const bent = model->GetNodeAbsolute(model->FindNode("Bip01_Neck")).getTranslation();
    // The neck sits 50 from the spine, so a tilt of kPi / 8 moves it by about 2 * 50 * sin(kPi /
    // 16), or 19.5, well over the limit.
    EXPECT_GT((bent - upright).getLength(), 5.0f) << "the upper body leans";

    // The comparison is exact, so the very pose has to come back; turning the bend back by
    // arithmetic could leave rounding errors that pile up over many switches.
    c->RestoreUpperBodyBeforeSwitchAnim();
    EXPECT_EQ(spine->getRotation(), pose) << "an animation switch starts from the animated pose";

    // Aiming level: the pitch eases back to nothing and the spine keeps its pose.
    target.m_position = vector3df(0, 0, 100);
    c->UpdateUpperBody(1000);
    EXPECT_NEAR(c->GetUpperBodyPitch(), 0.0f, 1e-6f);
    c->RestoreUpperBodyBeforeSwitchAnim();
    EXPECT_EQ(spine->getRotation(), pose);
    // The target is a local object and dies before the character does, so the pointer to it is
    // taken back first.
    c->SetShootTarget(nullptr);
}

TEST_F(CharacterBodyPoints, AModelWithoutBonesKeepsTheBoxPointsAndLeavesFeetUntouched)
{
    Character* c = Make("crate_lsdb");
    ASSERT_NE(c->Get3DObject(), nullptr);
    EXPECT_FALSE(c->HasHeadBone());
    Place(*c, {100, 0, 100}, 0.3f);
    EXPECT_TRUE(Near(c->GetHeadPosition(), c->GetTorsoPosition() + vector3df(0, 40, 0)));
    // Recognizable start values, so a failed call that writes zeros or half a result is caught
    // below.
    vector3df right(1, 2, 3), left(4, 5, 6);
    EXPECT_FALSE(c->GetFeetPositions(right, left));
    EXPECT_FALSE(c->GetKneesPositions(right, left));
    EXPECT_EQ(right, vector3df(1, 2, 3));
    EXPECT_EQ(left, vector3df(4, 5, 6));
}

TEST_F(CharacterBodyPoints, ThePlayersHeadIsTheActiveCamerasEye)
{
    Character* c = Make("soldier_lsdb", Character::CF_MAIN | Character::CF_VULNERABLE);
    Place(*c, {0, 0, 0}, 0.0f);
    // The eye is set a little off the head bone at (10, 160, 5), so the two checks below can tell
    // which of them was answered.
    boost::intrusive_ptr<lumora::scene::CCameraSceneNode> camera = roomlevel::Camera(*manager, {7, 155, 3}, {7, 155, 1000});
    game.world->SetRoomScene(manager.get());
    EXPECT_TRUE(Near(c->GetHeadPosition(), {10, 160, 5})) << "without an arms rig, the head bone";
    GameObject rig(GameObject::kTypeFPArms, c, game.world.get());
    c->SetFPArms(&rig);
    EXPECT_TRUE(Near(c->GetHeadPosition(), {7, 155, 3}));
    // The rig is a local object that the character outlives, so the character has to let go of it
    // here.
    c->SetFPArms(nullptr);
    game.world->SetRoomScene(nullptr);
    camera->remove();
}

// The world's scene weighs a character's model by its distance from the active camera as the
// model's detail levels do (what decides whether a hit soldier is seen bleeding); behind the
// camera it is not seen at all.
TEST_F(CharacterBodyPoints, TheWorldSceneWeighsTheModelByItsDetailDistance)
{
    Character* c = Make("soldier_lsdb");
    Place(*c, {0, 0, 0}, 0.0f);
    auto* model = dynamic_cast<SceneLevelObject*>(c->Get3DObject());
    ASSERT_NE(model, nullptr);
    WorldScene const& scene = game.world->GetScene();
    // Starting from 0 makes the first distance prove itself positive.
    float previous = 0.0f;
    for (float distance : {300.0f, 1500.0f, 2500.0f}) {
        SCOPED_TRACE(distance);
        boost::intrusive_ptr<lumora::scene::CCameraSceneNode> camera =
            roomlevel::Camera(*manager, {0, 0, -distance}, {0, 0, 0});
        float const d = scene.GetDistanceSQForLOD(*model);
        EXPECT_FLOAT_EQ(d, model->Object().GetDistanceSQForLOD());
        EXPECT_GT(d, previous) << "farther off, larger";
        previous = d;
        // Removed before the next round puts in its own camera, so two of them do not compete for
        // being the active one.
        camera->remove();
    }
    // From z = -300 looking toward -1000, the model at the origin is at the camera's back. The -1
    // cannot be mistaken for a squared distance.
    boost::intrusive_ptr<lumora::scene::CCameraSceneNode> away = roomlevel::Camera(*manager, {0, 0, -300}, {0, 0, -1000});
    EXPECT_EQ(scene.GetDistanceSQForLOD(*model), -1.0f) << "behind the camera";
    away->remove();
}

} // namespace

namespace {

TEST_F(CharacterBodyPoints, TheLegsAnimationReachesTheRealModel)
{
    Character* c = Make("soldier_lsdb");
    auto* model = dynamic_cast<SceneLevelObject*>(c->Get3DObject());
    ASSERT_NE(model, nullptr);
    model->SwitchBackgroundAnim(5, 132);
    EXPECT_EQ(model->Object().GetCurrentBackgroundAnim(), 5);
    // Two steps of 40.5 make 81; cut to whole numbers at each step they would make 80.
    model->UpdateBackgroundAnim(40.5f);
    model->UpdateBackgroundAnim(40.5f);
    EXPECT_EQ(model->Object().GetBackgroundAnimTime(), 81.0f) << "the fractions add up";
    // -1 stands for no background animation.
    model->SwitchBackgroundAnim(-1, 0);
    EXPECT_EQ(model->Object().GetCurrentBackgroundAnim(), -1);
}

}  // namespace
