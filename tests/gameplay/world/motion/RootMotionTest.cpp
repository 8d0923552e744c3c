// Objects moved by their animation's root motion: a state that plays an animation moves its
// object by the model's motion of that update, turned by the object's yaw, and adds the model's
// turn to the yaw; humans keep to walkable tiles and slide along their edges; remote copies
// and models without a motion node stay where they are; a model stands at its motion node's
// height on the floor.
#include "gameplay/ai/pathing/AsciiGrid.h"
#include "Core/MathConstants.h"

#include "World/Objects/GameObject.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "World/Objects/GameObjectManager.h"
#include "World/States/GameObjectState.h"
#include "World/World.h"
#include "World/WorldScene.h"

#include "Data/FileManager.h"
#include "gameplay/data/GameDataFolder.h"
#include "gameplay/world/AnimatedModel.h"
#include "vntools/StateMachineFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

namespace gd = vntools::gamedata;
using vec3 = GameObject::vec3;

// A model whose motion node moves by a set step at every update that advances its time.
class WalkingModel : public gametest::AnimatedModel {
public:
    using AnimatedModel::AnimatedModel;
    bool Update(int dt) override
    {
        advanced = dt > 0;
        return AnimatedModel::Update(dt);
    }
    bool HasMotionNode() const override { return motionNode; }
    vec3 GetMotionDeltaPosition() const override { return advanced ? step : vec3(); }
    float GetMotionDeltaHeading() const override { return advanced ? turn : 0.0f; }
    vec3 GetMotionNodePosition() const override { return rest; }
    bool advanced = false;
    bool motionNode = true;
    vec3 step{0, 0, 10};
    float turn = 0.0f;
    vec3 rest;
};

class WalkingScene : public WorldScene {
public:
    std::unique_ptr<LevelSceneObject> Add3DObject(int meshId) override { return std::make_unique<WalkingModel>(meshId); }
};

struct RootMotion : ::testing::Test {
    // Ground everywhere but a wall in column 3 (x 300 to 400); tiles of 100 from the origin.
    void SetUp() override
    {
        std::vector<std::unique_ptr<PathFindingGrid>> grids;
        grids.push_back(MakeAsciiGrid({"...#..", "...#..", "......"}, 100, 0.0f, 50.0f).grid);
        world.SetPathFindingGrids(std::move(grids), 30);
        world.SetStepHeight(30);
        std::vector<gd::File> files = {{{"data/sm/walker.sm", "machine_walker"}, Machine()},
                                       {{"data/anims/walker_walk.bin", "walker_walk_lsdb"}, "x"}};
        ASSERT_TRUE(folder.WriteGameData(files));
        ASSERT_TRUE(FileManager::Init());
        machine = FileManager::s_mgr->_GetId("machine_walker");
    }
    // One state that loops the walk.
    static std::string Machine()
    {
        gd::ObjectStateFields walk;
        walk.anim = "walk";
        return gd::StateMachineFile({gd::ObjectState(9, {}, walk)});
    }
    GameObject* Add(int type, vec3 position, float yaw, bool player = false)
    {
        auto r = std::make_unique<Structs::Character>();
        r->params[23] = player ? 1 : 0;  // character flags: the player
        r->name = "walker";
        r->type = type;
        r->animPrefix = "walker_";
        r->meshId = 5;
        r->stateMachineIds = {machine};
        auto* o = new GameObject(type, nullptr, &world);
        o->Load(std::move(r));
        manager.Add(o, false);
        o->m_position = position;
        o->m_rotation.Y = yaw;
        // A character's animations resolve once it is set up.
        o->ResolveStateAnims();
        return o;
    }
    static WalkingModel& Model(GameObject* o) { return static_cast<WalkingModel&>(*o->Get3DObject()); }

    gametest::GameDataFolder folder;
    WalkingScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
    int machine = -1;
};

TEST_F(RootMotion, TheModelsStepMovesTheObjectTheWayItFacesAndItsTurnTurnsIt)
{
    struct Case {
        float yaw;
        vec3 moved;  // by a forward step of 10
    } const cases[] = {
        {0.0f, {0, 0, 10}},
        {kPi / 2, {-10, 0, 0}},  // a heading of h faces (-sin h, 0, cos h)
        {-kPi / 2, {10, 0, 0}},
        {kPi, {0, 0, -10}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.yaw);
        GameObject* crate = Add(0, {150, 0, 150}, c.yaw);
        ASSERT_NE(crate->Get3DObject(), nullptr);
        crate->Update(33);
        ASSERT_TRUE(crate->Get3DObject()->HasAnimSet()) << "the state plays its walk";
        vec3 const moved = crate->m_position - vec3(150, 0, 150);
        EXPECT_NEAR(moved.X, c.moved.X, 1e-3f);
        EXPECT_NEAR(moved.Z, c.moved.Z, 1e-3f);
        EXPECT_NEAR(crate->m_rotation.Y, c.yaw, 1e-6f);
    }
    GameObject* turning = Add(0, {150, 0, 150}, 0.0f);
    Model(turning).turn = 0.25f;
    Model(turning).step = {0, 0, 0};
    turning->Update(33);
    turning->Update(33);
    EXPECT_NEAR(turning->m_rotation.Y, 0.5f, 1e-6f);
    EXPECT_EQ(turning->m_position, vec3(150, 0, 150));
    // The object's motion scale stretches the step.
    GameObject* scaled = Add(0, {150, 0, 150}, 0.0f);
    scaled->Update(33);
    scaled->m_motionScale = 2.5f;
    scaled->Update(33);
    EXPECT_NEAR(scaled->m_position.Z, 150.0f + 10.0f + 25.0f, 1e-3f);
}

TEST_F(RootMotion, AWalkingHumanStopsAtTheWallAndSlidesAlongIt)
{
    // Facing +x, 40 units a step, from x 250: one step to 290 is free, the next is into the wall.
    GameObject* man = Add(GameObject::kTypeCharacter, {250, 0, 150}, -kPi / 2);
    Model(man).step = {0, 0, 40};
    man->Update(33);
    ASSERT_TRUE(man->Get3DObject()->HasAnimSet());
    ASSERT_NE(man->GetStateMachine(), nullptr);
    EXPECT_NEAR(man->m_position.X, 290.0f, 1e-3f);
    EXPECT_FALSE(man->m_blockedByWall);
    man->Update(33);
    EXPECT_NEAR(man->m_position.X, 298.0f, 1e-3f) << "two units short of the wall's tile";
    EXPECT_TRUE(man->m_blockedByWall);
    // Walking on along the wall frees it again.
    man->m_rotation.Y = 0.0f;
    man->Update(33);
    EXPECT_NEAR(man->m_position.Z, 190.0f, 1e-3f);
    EXPECT_FALSE(man->m_blockedByWall);
}

TEST_F(RootMotion, InAMatchThePlayerKeepsOffTheGridsWalls)
{
    // From x 250 toward the wall at 300, 30 a step: to 280, 20 short of it.
    for (bool match : {false, true}) {
        SCOPED_TRACE(match);
        world.SetMultiplayer(match);
        GameObject* player = Add(GameObject::kTypeCharacter, {250, 0, 150}, -kPi / 2, true);
        ASSERT_TRUE(player->IsMainCharacter());
        Model(player).step = {0, 0, 30};
        player->InitFloor();
        player->Update(33);
        // In a match it stays 25 from the wall's tile.
        EXPECT_NEAR(player->m_position.X, match ? 275.0f : 280.0f, 1e-3f);
    }
}

TEST_F(RootMotion, RemoteCopiesAndModelsWithoutAMotionNodeStayPut)
{
    GameObject* copy = Add(0, {150, 0, 150}, 0.0f);
    copy->m_flags |= GameObject::NETWORK_OBJECT;
    copy->Update(33);
    EXPECT_EQ(copy->m_position, vec3(150, 0, 150)) << "its master places it";
    GameObject* vehicle = Add(0, {150, 0, 150}, 0.0f);
    vehicle->m_flags |= GameObject::NETWORK_OBJECT;
    vehicle->m_metatype = 12;
    vehicle->Update(33);
    EXPECT_NEAR(vehicle->m_position.Z, 160.0f, 1e-3f) << "metatype 12 moves itself";
    GameObject* still = Add(0, {150, 0, 150}, 0.0f);
    Model(still).motionNode = false;
    still->Update(33);
    EXPECT_EQ(still->m_position, vec3(150, 0, 150));
}

TEST_F(RootMotion, AModelStandsAtItsMotionNodesHeightOnTheFloor)
{
    GameObject* man = Add(GameObject::kTypeCharacter, {150, 80, 150}, 0.0f);
    Model(man).rest = {0, 12, 0};
    man->m_flags |= GameObject::SNAP_TO_FLOOR;
    man->InitFloor();
    ASSERT_TRUE(man->SnapOnFloor(false));
    EXPECT_EQ(man->m_position.Y, 12.0f);
}

// A machine's states and those of the sub-machines they lead to, however deep, find their
// animations on the object's model.
TEST_F(RootMotion, StatesOfNestedSubMachinesFindTheirAnimations)
{
    gd::ObjectStateFields walk;
    walk.anim = "walk";
    auto state = [&walk](int subAutomat) {
        gd::MachineState s = gd::ObjectState(9, {}, walk);
        s.subAutomat = subAutomat;
        return s;
    };
    // The first leads to the second (-3 of a chain of three), the second to the third (-2), the
    // third back to the second.
    std::vector<gd::File> files = {{{"data/sm/walker.sm", "machine_walker"}, Machine()},
                                   {{"data/anims/walker_walk.bin", "walker_walk_lsdb"}, "x"},
                                   {{"data/sm/first.sm", "machine_first"}, gd::StateMachineFile({state(-3)})},
                                   {{"data/sm/second.sm", "machine_second"}, gd::StateMachineFile({state(-2)})},
                                   {{"data/sm/third.sm", "machine_third"}, gd::StateMachineFile({state(-3)})}};
    ASSERT_TRUE(folder.WriteGameData(files));
    FileManager::Destroy();  // the table of the fixture's files is read again with these
    ASSERT_TRUE(FileManager::Init());
    auto r = std::make_unique<Structs::GameObjectBasic>();
    r->name = "walker";
    r->animPrefix = "walker_";
    r->meshId = 5;
    for (char const* name : {"machine_first", "machine_second", "machine_third"})
        r->stateMachineIds.push_back(FileManager::s_mgr->_GetId(name));
    auto* o = new GameObject(GameObject::kTypeObject, nullptr, &world);
    o->Load(std::move(r));
    manager.Add(o, false);
    StateAutomat* first = o->GetStateMachine();
    ASSERT_NE(first, nullptr) << StateAutomat::LastError();
    StateAutomat* second = first->FindSubAutomat(-3);
    ASSERT_NE(second, nullptr);
    StateAutomat* third = second->FindSubAutomat(-2);
    ASSERT_NE(third, nullptr);
    ASSERT_NE(third, second);
    int const walkAnim = Model(o).FindAnim(FileManager::s_mgr->_GetId("walker_walk_lsdb"));
    ASSERT_GE(walkAnim, 0);
    int depth = 0;
    for (StateAutomat* machine : {first, second, third}) {
        SCOPED_TRACE(depth++);
        float w = 0, w2 = 0;
        EXPECT_EQ(o->GetStateAnim(*static_cast<GameObjectState*>(machine->GetState(0)), w, w2), walkAnim);
    }
}

} // namespace
