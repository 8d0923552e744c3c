// Objects attached to a dummy of another object's model follow it as it moves and as its
// animation moves the dummy; they let go when detached, unspawned or when the other object goes.
// Objects flagged to face the camera turn toward it each update.
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "World/WorldScene.h"

#include "Data/FileManager.h"
#include "gameplay/data/GameDataFolder.h"
#include "vntools/GameData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using G = GameObject;
using vec3 = G::vec3;
using matrix4 = LevelSceneObject::matrix4;

constexpr float kHalfPi = 1.57079632679f;

// Every model has a "hand" dummy 10 units to the side of its root and 50 up.
class DummyScene : public WorldScene {
public:
    std::unique_ptr<LevelSceneObject> Add3DObject(int meshId) override
    {
        auto model = std::make_unique<LevelSceneObject>(meshId);
        model->SetNode("hand", Translation({10.0f, 50.0f, 0.0f}));
        return model;
    }
    static matrix4 Translation(vec3 const& t)
    {
        matrix4 m;
        m.setTranslation(t);
        return m;
    }
};

struct Attachment : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(folder.WriteGameData({{{"data/props/truck.bin", "truck"}, "m"}}));
        ASSERT_TRUE(FileManager::Init());
        mesh = FileManager::s_mgr->_GetId("truck");
    }
    G* Add(char const* name, int meshId)
    {
        auto r = std::make_unique<Structs::GameObjectBasic>();
        r->name = name;
        r->meshId = meshId;
        r->flags = G::ACTIVE | G::VISIBLE;
        auto* o = new G(G::kTypeObject, nullptr, &world);
        o->Load(std::move(r));
        manager.Add(o, false);
        return o;
    }
    // The parent moved and its model placed there.
    static void Move(G* o, vec3 const& position, float yaw)
    {
        o->SetPosition(position);
        o->m_rotation.Y = yaw;
        o->Synchronize3dObject();
    }
    // Where the hand of a model at position turned by yaw lies (yaw 0 faces +z, x to the side).
    static vec3 Hand(vec3 const& position, float yaw, vec3 const& local = {10.0f, 50.0f, 0.0f})
    {
        float const c = std::cos(yaw), s = std::sin(yaw);
        return position + vec3(local.X * c - local.Z * s, local.Y, local.X * s + local.Z * c);
    }
    static void ExpectNear(vec3 const& a, vec3 const& b, char const* what)
    {
        EXPECT_NEAR(a.X, b.X, 1e-3f) << what;
        EXPECT_NEAR(a.Y, b.Y, 1e-3f) << what;
        EXPECT_NEAR(a.Z, b.Z, 1e-3f) << what;
    }

    gametest::GameDataFolder folder;
    DummyScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
    int mesh = -1;
};

} // namespace

TEST_F(Attachment, AnAttachedObjectFollowsTheDummyOfAMovingParent)
{
    G* truck = Add("truck", mesh);
    G* crate = Add("crate", -1);
    ASSERT_NE(truck->Get3DObject(), nullptr);
    EXPECT_FALSE(crate->AttachToObject(truck, "nope")) << "a missing dummy";
    EXPECT_FALSE(crate->IsAttached());
    ASSERT_TRUE(crate->AttachToObject(truck, "hand"));
    EXPECT_TRUE(crate->IsAttached());

    struct Step {
        vec3 position;
        float yaw;
    };
    for (Step const step : {Step{{0, 0, 0}, 0.0f}, Step{{100, 0, 200}, 0.5f}, Step{{-40, 12, 7}, -2.0f},
                            Step{{300, 0, -300}, 3.0f}}) {
        Move(truck, step.position, step.yaw);
        crate->Update(16);
        ExpectNear(crate->GetPosition(), Hand(step.position, step.yaw), "the hand's place");
        EXPECT_NEAR(crate->m_rotation.Y, step.yaw, 1e-4f);
        EXPECT_NEAR(crate->m_rotation.X, 0.0f, 1e-4f) << "a level dummy does not tilt it";
    }

    // The animation tilts the hand up by 0.3 about z (its x axis rises) and moves it.
    float const p = 0.3f;
    matrix4 tilted = DummyScene::Translation({0.0f, 80.0f, 20.0f});
    tilted[0] = std::cos(p);
    tilted[1] = std::sin(p);
    tilted[4] = -std::sin(p);
    tilted[5] = std::cos(p);
    truck->Get3DObject()->SetNode("hand", tilted);
    Move(truck, {50, 0, 50}, 0.0f);
    crate->Update(16);
    ExpectNear(crate->GetPosition(), Hand({50, 0, 50}, 0.0f, {0.0f, 80.0f, 20.0f}), "the moved hand");
    EXPECT_NEAR(crate->m_rotation.X, p, 1e-4f) << "pitch spread over x and z by the yaw (0)";
    EXPECT_NEAR(crate->m_rotation.Z, 0.0f, 1e-4f);
}

TEST_F(Attachment, DetachingUnspawningAndDeletingTheParentLetGo)
{
    G* truck = Add("truck", mesh);
    G* crate = Add("crate", -1);
    ASSERT_TRUE(crate->AttachToObject(truck, nullptr)) << "no name: the root";
    Move(truck, {10, 0, 10}, 0.0f);
    crate->Update(16);
    ExpectNear(crate->GetPosition(), {10, 0, 10}, "at the root");

    crate->AttachToNode(nullptr, 0);
    EXPECT_FALSE(crate->IsAttached()) << "attaching to nothing only detaches";
    Move(truck, {90, 0, 90}, 0.0f);
    crate->Update(16);
    ExpectNear(crate->GetPosition(), {10, 0, 10}, "a detached object stays");

    ASSERT_TRUE(crate->AttachToObject(truck, "hand"));
    ASSERT_TRUE(crate->AttachToObject(truck, "hand")) << "again: detached, then attached";
    EXPECT_TRUE(crate->IsAttached());
    crate->Unspawn(false);
    EXPECT_FALSE(crate->IsAttached());

    ASSERT_TRUE(crate->AttachToObject(truck, "hand"));
    manager.Remove(truck);
    delete truck;
    EXPECT_FALSE(crate->IsAttached()) << "the parent's going lets go of it";
    crate->Update(16);
}

TEST_F(Attachment, TheAttachmentRotationIsTheDummysForwardAxis)
{
    G* truck = Add("truck", mesh);
    G* gun = Add("gun", -1);
    ASSERT_TRUE(gun->AttachToObject(truck, "hand"));
    Move(truck, {0, 0, 0}, 0.5f);
    vec3 const r = gun->ComputeAttachmentRotation();
    // The forward axis (0, 0, -1) of a dummy turned by 0.5 points at (sin 0.5, 0, -cos 0.5).
    EXPECT_NEAR(r.Y, std::atan2(-std::cos(0.5f), std::sin(0.5f)), 1e-4f);
    EXPECT_NEAR(r.X, 0.0f, 1e-4f);
    EXPECT_NEAR(r.Z, 0.0f, 1e-4f);
}

TEST_F(Attachment, AnObjectFacingTheCameraTurnsItsFrontToIt)
{
    G* sign = Add("sign", -1);
    sign->m_flags |= G::FACE_CAMERA;
    sign->SetPosition({100, 0, 100});
    scene.SetActiveCamera(true);
    for (vec3 const camera : {vec3(100, 0, 500), vec3(500, 0, 100), vec3(100, 0, -300), vec3(-300, 30, 100),
                              vec3(200, 0, 200)}) {
        scene.m_cameraPosition = camera;
        sign->Update(16);
        vec3 toCamera = camera - sign->GetPosition();
        toCamera.Y = 0;
        toCamera.normalize();
        vec3 const front = sign->GetDirection();
        EXPECT_NEAR(front.dotProduct(toCamera), 1.0f, 1e-4f) << camera.X << "," << camera.Z;
    }
    scene.SetActiveCamera(false);
    float const yaw = sign->m_rotation.Y;
    scene.m_cameraPosition = {0, 0, 0};
    sign->Update(16);
    EXPECT_EQ(sign->m_rotation.Y, yaw) << "without an active camera nothing turns";
}

TEST_F(Attachment, ACutsceneAnimationFollowsTheTargetsNodeAndLeavingItKeepsItsPlace)
{
    G* rig = Add("rig", mesh);
    G* actor = Add("actor", mesh);
    actor->m_attachNodeName = "hand";
    actor->m_target = rig;
    actor->SwitchAnim(LevelSceneObject::kCutsceneAnim, 0);
    EXPECT_EQ(actor->Get3DObject()->GetCurrentAnim(), LevelSceneObject::kCutsceneAnim);
    EXPECT_TRUE(actor->IsAttached()) << "it plays the node of the rig";
    Move(rig, {200, 0, 0}, 1.0f);
    actor->Update(16);
    ExpectNear(actor->GetPosition(), Hand({200, 0, 0}, 1.0f), "the node's place");

    actor->SwitchAnim(0, 0);
    EXPECT_FALSE(actor->IsAttached()) << "leaving the cutscene animation";
    EXPECT_EQ(actor->Get3DObject()->GetCurrentAnim(), 0);
    Move(rig, {0, 0, 0}, 0.0f);
    actor->Update(16);
    ExpectNear(actor->GetPosition(), Hand({200, 0, 0}, 1.0f), "where the cutscene left it");
    EXPECT_NEAR(actor->m_rotation.Y, 1.0f, 1e-4f) << "facing where the cutscene left it";
}

TEST_F(Attachment, ASkeletonOfTheHidingMetatypeHidesTheSceneForThreeFrames)
{
    G* actor = Add("actor", mesh);
    actor->m_metatype = 106;
    actor->SwitchAnim(0, 0);
    EXPECT_EQ(world.GetHiddenFrames(), 0) << "without a skeleton";
    actor->Get3DObject()->SetNode("Bip01", DummyScene::Translation({0, 0, 0}));
    actor->SwitchAnim(0, 0);
    EXPECT_EQ(world.GetHiddenFrames(), 3);
    world.SetHiddenFrames(5);
    actor->SwitchAnim(0, 0);
    EXPECT_EQ(world.GetHiddenFrames(), 5) << "raised, never lowered";
}

TEST_F(Attachment, WarpsToATargetsNodeLandOnTheNamedDummy)
{
    struct Case {
        int opcode;
        char const* node;  // the attach node name of the object that moves
        bool lands;        // on the truck's hand (else it stays where it was)
    };
    Case const cases[] = {
        {200, "hand", true},
        {200, "nope", false},  // the truck's model has no such dummy
        {201, "hand", true},   // the player moves
        {199, "hand", true},   // the target moves onto its own target
        {199, "", false},      // a target without a node name stays
    };
    for (Case const& c : cases) {
        G* truck = Add("truck", mesh);
        G* crate = Add("crate", -1);
        G* player = Add("player", -1);
        G* lever = Add("lever", -1);
        world.SetPlayer(player);
        Move(truck, {500, 0, 0}, kHalfPi);
        vec3 const start(-40, 0, 7);
        G* mover = c.opcode == 200 ? crate : c.opcode == 201 ? player : lever;
        mover->SetPosition(start);
        mover->m_attachNodeName = c.node;
        if (c.opcode == 199) {
            crate->m_target = lever;
            lever->m_target = truck;
        } else {
            crate->m_target = truck;
        }
        crate->ProcessScriptInstruction(c.opcode, 0);
        ExpectNear(mover->GetPosition(), c.lands ? Hand({500, 0, 0}, kHalfPi) : start, c.node);
        EXPECT_EQ(mover->m_rotation.Y, 0.0f) << "a warp to a node keeps the facing";
        manager.Clear();
        world.SetPlayer(nullptr);
    }
}

// A follower naming a node of the followed model rides on that node (one whose name starts with
// it): it is put there, takes its heading, and goes with it as the model moves and as the node
// moves in the model. Without such a node it keeps its place beside the model's root.
TEST_F(Attachment, AFollowerRidesTheNodeItNames)
{
    struct Case {
        char const* node;  // the follower's attach node name
        bool onNode;       // it rides the truck's hand
    };
    Case const cases[] = {
        {"hand", true},
        {"ha", true},     // a node whose name starts with it
        {"nope", false},  // no such node: the root
        {"", false},
    };
    struct Step {
        vec3 position;
        float yaw;
    };
    Step const steps[] = {{{100, 0, 200}, 0.5f}, {{-40, 12, 7}, -2.0f}, {{300, 0, -300}, 3.0f}};
    for (Case const& c : cases) {
        G* truck = Add("truck", mesh);
        G* rider = Add("rider", mesh);
        Move(truck, {500, 0, 0}, kHalfPi);
        vec3 const start(480, 0, 30);
        rider->SetPosition(start);
        rider->m_rotation.Y = 0.25f;
        rider->m_attachNodeName = c.node;
        rider->SetFollowObject(truck, 0);
        ExpectNear(rider->GetPosition(), c.onNode ? Hand({500, 0, 0}, kHalfPi) : start, c.node);
        EXPECT_NEAR(rider->m_rotation.Y, c.onNode ? kHalfPi : 0.25f, 1e-4f) << c.node << ": the node's heading";
        // Beside the root: the start's offset, in the truck's frame.
        vec3 const offset = start - vec3(500, 0, 0);
        vec3 const local(offset.Z, offset.Y, -offset.X);  // turned back by a quarter turn
        for (Step const& step : steps) {
            Move(truck, step.position, step.yaw);
            world.UpdateFollowers();
            ExpectNear(rider->GetPosition(), c.onNode ? Hand(step.position, step.yaw) : Hand(step.position, step.yaw, local),
                       c.node);
            // Its model is drawn there this frame.
            LevelSceneObject::Place const& drawn = rider->Get3DObject()->GetPlace();
            ExpectNear({drawn.position[0], drawn.position[1], drawn.position[2]}, rider->GetPosition(), "the rider's model");
        }
        // The node moves in the model (an animation): the rider on it goes along.
        truck->Get3DObject()->SetNode("hand", DummyScene::Translation({0.0f, 80.0f, 20.0f}));
        Move(truck, {50, 0, 50}, 0.0f);
        world.UpdateFollowers();
        ExpectNear(rider->GetPosition(), Hand({50, 0, 50}, 0.0f, c.onNode ? vec3(0.0f, 80.0f, 20.0f) : local), c.node);
        rider->SetFollowObject(nullptr, 0);
        EXPECT_EQ(rider->m_followNode, -1) << c.node;
        manager.Clear();
    }
}

TEST_F(Attachment, InitialisingPutsTheModelBackInItsLoadedPose)
{
    G* truck = Add("truck", mesh);
    ASSERT_NE(truck->Get3DObject(), nullptr);
    truck->Get3DObject()->SwitchAnim(0, 0);
    truck->Get3DObject()->Update(40);
    truck->Initialize();
    EXPECT_EQ(truck->Get3DObject()->GetCurrentAnim(), -1) << "no animation left playing";
    EXPECT_EQ(truck->Get3DObject()->GetAnimTime(), 0);

    // An unspawned object's model waits for its respawn.
    truck->Get3DObject()->SwitchAnim(0, 0);
    truck->m_status |= G::UNSPAWNED;
    truck->Initialize();
    EXPECT_EQ(truck->Get3DObject()->GetCurrentAnim(), 0);
    truck->Respawn();
    ASSERT_NE(truck->Get3DObject(), nullptr);
    EXPECT_EQ(truck->Get3DObject()->GetCurrentAnim(), -1);
}
