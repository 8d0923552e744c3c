// The sample's soldiers walk by their animation: the soldier's model in the played mission has
// its motion node, its walk animation moves that node forward, and the soldier moves instead of
// the model, the way its body faces, on the level's own floor grid, until a wall stops it.
#include "Core/MathConstants.h"
#include "gameplay/sample/SampleMissionFixture.h"

#include "Characters/Character.h"
#include "Scene/Objects/SceneAnimationSet.h"
#include "Scene/Objects/SceneObject.h"
#include "InGame/GameWorldScene.h"
#include "World/Objects/GameObjectManager.h"
#include "World/States/GameObjectState.h"

#include "lumora/scene/node/ISceneNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

namespace sample = vntools::sample;
using sampletest::SampleMission;

// The game's frame.
constexpr int kFrame = 33;
constexpr float kStride = kFrame * sample::kWalkSpeed / 1000.0f;

class SoldierWalk : public SampleMission {
protected:
    // The mission played a few frames; soldier_b and its model.
    void Play()
    {
        World* world = StartFirstMission();
        ASSERT_NE(world, nullptr);
        soldier = dynamic_cast<Character*>(world->GetGameObjectManager()->GetGameObjectByName(sample::kSoldierNames[0]));
        ASSERT_NE(soldier, nullptr);
        model = dynamic_cast<SceneLevelObject*>(soldier->Get3DObject());
        ASSERT_NE(model, nullptr) << "the soldier's model is a scene object";
    }
    // The model set to play the soldier's walk from its animation folder.
    int Walk()
    {
        sample::SampleData const data = sample::MakeSampleData();
        SceneObject& object = model->Object();
        int const walk = object.FindAndLoadAnim(data.Id("soldier_walk_lsdb"));
        SceneAnimationSet::CompileAnimationSets();
        if (!object.GetAnimatorTrees())
            object.InitAnimators(false, false);
        object.SwitchAnim(walk, 0, SceneObject::TB_RESET_TIME);
        object.Update(0);
        return walk;
    }
    // One step of dt: the model's animation, then the soldier moved by it.
    void Step(int dt)
    {
        model->Object().Update(dt);
        soldier->MoveFromAnimationMotion(dt);
    }

    Character* soldier = nullptr;
    SceneLevelObject* model = nullptr;
};

TEST_F(SoldierWalk, TheSoldiersMachineAndModelAreSetUpForRootMotion)
{
    Play();
    ASSERT_NE(soldier->GetStateMachine(), nullptr) << "the soldier has its machine";
    int const type = soldier->GetStateMachine()->GetCurrentStateType();
    EXPECT_TRUE(type == GameObjectState::kIdle || type == GameObjectState::kMove) << type;
    EXPECT_EQ(model->GetSetup().motionNode, "hip");
    ASSERT_TRUE(model->HasMotionNode()) << "the model has the hip";
    EXPECT_EQ(model->Object().GetMotionNode()->getName(), std::string("hip"));
    EXPECT_NE(model->Object().FindNodeByNameInThisLSDBOnly("Bip01_Head"), nullptr) << "a human's head bone";
    // Idle, the hip rests at the origin: the soldier stands on the floor.
    EXPECT_EQ(model->GetMotionNodePosition(), lumora::core::vector3df(0, 0, 0));
}

TEST_F(SoldierWalk, TheWalkMovesTheSoldierTheWayItsBodyFacesAndNotItsModel)
{
    Play();
    ASSERT_GE(Walk(), 3) << "the walk is a record of the soldier's animation set";
    // Facing +x in room b, away from the walls.
    soldier->SetPosition({1300, soldier->GetPosition().Y, 500});
    soldier->SetModelYaw(soldier->m_rotation.Y = -kPi / 2);
    lumora::core::vector3df const start = soldier->GetPosition();
    for (int i = 0; i < 12; ++i)
        Step(kFrame);
    // 12 frames of a 150 units a second walk.
    lumora::core::vector3df const moved = soldier->GetPosition() - start;
    EXPECT_NEAR(moved.X, 12 * kStride, 0.5f);
    EXPECT_NEAR(moved.Z, 0.0f, 0.5f);
    // The model's hip is pinned: the model walks on the spot under the soldier.
    EXPECT_NEAR(model->Object().GetMotionNode()->getPosition().getLength(), 0.0f, 1e-4f);
    EXPECT_NEAR(model->GetMotionDeltaPosition().Z, kStride, 0.1f);
    // Turned to +z: the same walk goes that way.
    soldier->SetModelYaw(soldier->m_rotation.Y = 0.0f);
    lumora::core::vector3df const turned = soldier->GetPosition();
    Step(kFrame);
    EXPECT_NEAR(soldier->GetPosition().Z - turned.Z, kStride, 0.1f);
    EXPECT_NEAR(soldier->GetPosition().X - turned.X, 0.0f, 0.5f);
}

TEST_F(SoldierWalk, AWallOfTheLevelStopsTheWalk)
{
    Play();
    Walk();
    // Toward the far wall of room b (z 1000), clear of the portals: the grid's last row holds.
    soldier->SetPosition({1500, soldier->GetPosition().Y, 800});
    soldier->SetModelYaw(soldier->m_rotation.Y = 0.0f);
    for (int i = 0; i < 100; ++i)
        Step(kFrame);
    EXPECT_TRUE(soldier->m_blockedByWall);
    EXPECT_LT(soldier->GetPosition().Z, sample::kRoomSize) << "still inside the room";
    EXPECT_GT(soldier->GetPosition().Z, 900.0f) << "walked up to the wall";
    EXPECT_NEAR(soldier->GetPosition().X, 1500.0f, 0.5f);
}

} // namespace
