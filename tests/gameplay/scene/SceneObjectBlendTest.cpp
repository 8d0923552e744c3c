// Playback through the blend trees over an animation set: the transition weights over a blend
// against the linear fade the test computes, the pose blended from the captured one, mixed
// records at caller-set weights, key interpolation by step size, the background animation under
// the main one, transitions dropped for far objects, and the motion filter.
#include "SceneTestWorld.h"

#include "Scene/Objects/AnimatorTreeSelector.h"
#include "Scene/Objects/SceneAnimationSet.h"

#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/scene/camera/CCameraSceneNode.h"

#include <cmath>

using namespace lumora;
using namespace scenetest;

namespace {

// Checks the poses, weights and times that come out when a SceneObject plays set records through
// its animator trees. The path is: load records, compile the set, make the trees, switch to a
// record, step the time with Update and read Bip01's position. Expected values are worked out from
// two straight moves of 1000 ms, run up to 10 along Z and walk up to 20 along X, so each axis
// shows how much of one animation reached the node. Trees play a compiled set, so compiling comes
// before InitAnimators.
class SceneObjectBlend : public SceneWorld {
protected:
    // "run": Bip01 (0,0,0) -> (0,0,10) over 1000 ms; "walk": Bip01 (0,0,0) -> (20,0,0).
    void SetUp() override
    {
        lsdb::Database run = MovingBip01({0, 0, 10});
        lsdb::Database walk = MovingBip01({20, 0, 0});
        lsdb::Database soldier = Model({Bone("Bip01", {MeshNode("body")})});
        WriteData({{"data/anims/soldier/run.lsdb", lsdb::WriteDatabase(run)},
                   {"data/anims/soldier/walk.lsdb", lsdb::WriteDatabase(walk)},
                   {"data/models/soldier.lsdb", lsdb::WriteDatabase(soldier)}});
        StartEngine();
    }
    void TearDown() override
    {
        camera.reset();
        SceneAnimationSet::ClearAnimationSets();
        SceneWorld::TearDown();
    }

    // A soldier with both animations loaded, the set compiled and trees of that shape.
    std::unique_ptr<SceneObject> Soldier(bool mixed, bool transition)
    {
        auto soldier = std::make_unique<SceneObject>(Id("soldier_lsdb"), false);
        run = soldier->FindAndLoadAnim(Id("run_lsdb"));
        walk = soldier->FindAndLoadAnim(Id("walk_lsdb"));
        // The trees are made over the engine set, so both loads and the compile have to come
        // first; the lengths too are known only once it is compiled.
        SceneAnimationSet::CompileAnimationSets();
        soldier->InitAnimators(mixed, transition);
        // A plain pointer into this object's nodes: use it only while the returned soldier lives.
        bip = soldier->FindNodeByNameInThisLSDBOnly("Bip01");
        return soldier;
    }

    void Camera(float distance)
    {
        // The camera looks at the origin from that far back along Z, so the distance to a soldier
        // left at the origin is the argument itself.
        camera = new scene::CCameraSceneNode(-1, core::vector3df(0, 0, -distance), core::vector3df(0, 0, 0), false);
        camera->setFOV(1.2f);
        manager->getRootSceneNode()->addChild(camera);
        manager->setActiveCamera(camera);
        // No frame is drawn here, so the absolute position is brought up to date by hand before a
        // switch measures the distance to the camera.
        manager->getRootSceneNode()->updateAbsolutePosition(true);
    }

    int run = -1;
    int walk = -1;
    scene::ISceneNode* bip = nullptr;
    boost::intrusive_ptr<scene::CCameraSceneNode> camera;
};

TEST_F(SceneObjectBlend, SetRecordsPlayThroughTheTrees)
{
    auto soldier = Soldier(false, false);
    ASSERT_EQ(run, 3);
    ASSERT_EQ(walk, 4);
    ASSERT_NE(soldier->GetAnimatorTrees(), nullptr);
    EXPECT_EQ(soldier->GetCurrentAnimator(), nullptr) << "nothing switched to";
    // Steps above 33 ms turn key interpolation off, and the pose could then not be compared with
    // the straight line between keys; forcing it keeps the positions exact at any step.
    soldier->ForceInterpolation(true);
    soldier->SwitchAnim(walk, 0, SceneObject::TB_RESET_TIME);
    EXPECT_EQ(soldier->GetCurrentAnimator(), soldier->GetAnimatorTrees()->Tree()->GetAnimator());
    EXPECT_FLOAT_EQ(soldier->GetAnimLength(), 1000.0f);
    soldier->Update(0);
    EXPECT_FALSE(soldier->Update(250));
    EXPECT_NEAR(bip->getPosition().X, 5.0f, 1e-3f);
    EXPECT_TRUE(soldier->Update(800)) << "1050 crossed the length";
    // 250 + 800 = 1050 is past the length, so the pose is that of 50 ms: 20 * 50 / 1000 = 1.
    EXPECT_NEAR(bip->getPosition().X, 1.0f, 1e-3f);
    // Index 1 plays what the trees were last switched to.
    soldier->SwitchAnim(1, 0, SceneObject::TB_KEEP_TIME);
    soldier->SetAnimTime(500.0f);
    EXPECT_TRUE(soldier->Animate());
    EXPECT_NEAR(bip->getPosition().X, 10.0f, 1e-3f);
}

TEST_F(SceneObjectBlend, TransitionWeightsFadeTheNewAnimationInLinearly)
{
    auto soldier = Soldier(false, true);
    AnimatorTreeSelector* trees = soldier->GetAnimatorTrees();
    ASSERT_NE(trees->TransitionBlender(), nullptr);
    soldier->ForceInterpolation(true);
    soldier->SwitchAnim(run, 0, SceneObject::TB_RESET_TIME);
    soldier->Update(0);
    soldier->Update(500);
    ASSERT_NEAR(bip->getPosition().Z, 5.0f, 1e-3f);
    // From run at 500 into walk over 200 ms: steps of 100, 50 and 50.
    constexpr int blend = 200;
    soldier->SwitchAnim(walk, blend, SceneObject::TB_KEEP_TIME);
    EXPECT_TRUE(trees->IsTransition());
    EXPECT_EQ(soldier->GetTransitionTimeLeft(), blend);
    // The blend goes from a still pose, run at 500, not from run still playing, so this vector
    // stays the same at each step.
    const core::vector3df captured(0, 0, 5);
    int left = blend;
    float time = 500.0f;
    for (int step : {100, 50, 50}) {
        SCOPED_TRACE(step);
        soldier->Update(step);
        left -= step;
        time += static_cast<float>(step);
        // At 600, 650 and 700 ms walk stands at 12, 13 and 14. With w = 0.5 and then 0.25 the
        // blend gives X 6 and 9.75 and Z 2.5 and 1.25; the last step ends on plain walk at 14.
        const core::vector3df walking(20.0f * time / 1000.0f, 0, 0);
        auto* blender = trees->TransitionBlender();
        if (left > 0) {
            // Input 0 is the new animation and input 1 the captured pose, whose weight falls with
            // the time left.
            const float w = static_cast<float>(left) / blend;
            EXPECT_FLOAT_EQ(blender->getWeight(0), 1.0f - w);
            EXPECT_FLOAT_EQ(blender->getWeight(1), w);
            EXPECT_EQ(blender->getNonZeroWeightCount(), 2);
            EXPECT_TRUE(trees->IsTransition());
            // The pose: the new animation over the one captured at the switch.
            const core::vector3df expected = walking * (1.0f - w) + captured * w;
            EXPECT_NEAR(bip->getPosition().X, expected.X, 1e-3f);
            EXPECT_NEAR(bip->getPosition().Z, expected.Z, 1e-3f);
        } else {
            // With no time left the captured input weighs nothing and drops out of the count, so
            // the pose is the new animation's alone.
            EXPECT_FLOAT_EQ(blender->getWeight(0), 1.0f);
            EXPECT_FLOAT_EQ(blender->getWeight(1), 0.0f);
            EXPECT_EQ(blender->getNonZeroWeightCount(), 1);
            EXPECT_FALSE(trees->IsTransition()) << "the blend ended";
            EXPECT_EQ(soldier->GetTransitionTimeLeft(), 0);
            EXPECT_NEAR(bip->getPosition().X, walking.X, 1e-3f);
            EXPECT_NEAR(bip->getPosition().Z, 0.0f, 1e-3f);
        }
    }
}

TEST_F(SceneObjectBlend, FarObjectsSwitchWithoutBlendAndNoCameraKeepsIt)
{
    auto soldier = Soldier(false, true);
    // Of the two cases below, 40 is within the limit and keeps its 200 ms; 60 is beyond it and the
    // switch takes effect at once.
    soldier->SetTransitionBlendingMaxDistance(50.0f);
    soldier->SwitchAnim(run, 0, SceneObject::TB_RESET_TIME);
    soldier->SwitchAnim(walk, 200, SceneObject::TB_RESET_TIME);
    EXPECT_EQ(soldier->GetTransitionTimeLeft(), 200) << "no camera: the blend stays";
    struct Case {
        float distance;
        int left;
    } const cases[] = {{40.0f, 200}, {60.0f, 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.distance);
        Camera(c.distance);
        soldier->SwitchAnim(run, 200, SceneObject::TB_RESET_TIME);
        EXPECT_EQ(soldier->GetTransitionTimeLeft(), c.left);
        EXPECT_EQ(soldier->GetAnimatorTrees()->IsTransition(), c.left > 0);
        camera->remove();
    }
}

TEST_F(SceneObjectBlend, MixedRecordsBlendBothAnimationsAtTheSetWeights)
{
    auto soldier = Soldier(true, false);
    const int mixed = soldier->FindMixedAnim(run, walk);
    ASSERT_GE(mixed, 5);
    AnimatorTreeSelector* trees = soldier->GetAnimatorTrees();
    soldier->SwitchAnim(mixed, 0, SceneObject::TB_RESET_TIME);
    EXPECT_TRUE(soldier->IsInMixedAnim());
    EXPECT_EQ(soldier->GetCurrentMasterAnim(), run) << "the mixed record's first component";
    auto* blender = trees->SetBlender();
    ASSERT_NE(blender, nullptr);
    struct Case {
        float w0, w1;
        int nonZero;
    } const cases[] = {{0.25f, 0.75f, 2}, {1.0f, 0.0f, 1}, {0.0f, 1.0f, 1}, {0.5f, 0.5f, 2}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.w0);
        soldier->SetMixedAnimWeight(0, c.w0, c.w1);
        // A zero weight takes an input out of the count: (1, 0) and (0, 1) leave one active input.
        EXPECT_EQ(blender->getNonZeroWeightCount(), c.nonZero);
        // Each case starts again from 400, so the step of 100 lands on 500 whatever the case
        // before did.
        soldier->SetAnimTime(400.0f);
        // A step of a whole frame: mixing keeps interpolation on.
        soldier->Update(100);
        EXPECT_EQ(trees->FirstSet()->getInterpolationMode(), collada::EIM_DEFAULT);
        // run at 500: (0,0,5); walk at 500: (10,0,0).
        EXPECT_NEAR(bip->getPosition().Z, 5.0f * c.w0, 1e-3f);
        EXPECT_NEAR(bip->getPosition().X, 10.0f * c.w1, 1e-3f);
    }
    // Back to a plain record: only the first input counts.
    soldier->SwitchAnim(walk, 0, SceneObject::TB_RESET_TIME);
    EXPECT_FALSE(soldier->IsInMixedAnim());
    // The weights left by the last case were 0.5 each, so the switch itself must have put the
    // second one to zero.
    EXPECT_EQ(blender->getWeight(1), 0.0f);
}

TEST_F(SceneObjectBlend, KeyInterpolationFollowsTheStepSize)
{
    auto soldier = Soldier(false, false);
    soldier->SwitchAnim(walk, 0, SceneObject::TB_RESET_TIME);
    auto* set = soldier->GetAnimatorTrees()->FirstSet();
    struct Case {
        int step;
        bool interpolated;
    } const cases[] = {{0, false}, {1, true}, {33, true}, {34, false}, {-20, true}, {-100, false}, {500, false}};
    // Interpolation is on for steps of 1 to 33 ms and off from 34, with the sign ignored: -20
    // interpolates, -100 does not. A zero step also plays without it.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.step);
        soldier->Update(c.step);
        EXPECT_EQ(set->getInterpolationMode(), c.interpolated ? collada::EIM_DEFAULT : collada::EIM_STEP);
    }
    soldier->ForceInterpolation(true);
    soldier->Update(500);
    EXPECT_EQ(set->getInterpolationMode(), collada::EIM_DEFAULT) << "forced";
}

TEST_F(SceneObjectBlend, TheBackgroundAnimationPlaysUnderTheMainOne)
{
    auto soldier = Soldier(false, false);
    // -1 stands for no background, both before its trees exist and, at the end of the test, after
    // the switch to -1.
    EXPECT_EQ(soldier->GetCurrentBackgroundAnimFrame(), -1);
    soldier->InitBackgroundAnimators(false, false);
    ASSERT_NE(soldier->GetBackgroundAnimatorTrees(), nullptr);
    EXPECT_EQ(soldier->GetCurrentBackgroundMasterAnim(), -1);
    // These trees are not made for mixing, but the master is still read from the record: walk is
    // its first component.
    soldier->SwitchBackgroundAnim(soldier->FindMixedAnim(walk, run), 0);
    EXPECT_EQ(soldier->GetCurrentBackgroundMasterAnim(), walk);
    soldier->SwitchBackgroundAnim(run, 0);
    EXPECT_EQ(soldier->GetCurrentBackgroundAnim(), run);
    EXPECT_EQ(soldier->GetCurrentBackgroundMasterAnim(), run);
    EXPECT_FALSE(soldier->UpdateBackgroundAnim(900));
    EXPECT_TRUE(soldier->UpdateBackgroundAnim(200)) << "1100 crossed the length";
    // The stored time is not wrapped; wrapping is done where the frame or the pose is read.
    EXPECT_FLOAT_EQ(soldier->GetBackgroundAnimTime(), 1100.0f);
    // fmod(1100, 1001) = 99 ms: frame 2 of 33.333 ms.
    EXPECT_EQ(soldier->GetCurrentBackgroundAnimFrame(), 2);

    // Alone, the background poses the model: run at 100 (it wraps).
    EXPECT_TRUE(soldier->Animate());
    EXPECT_NEAR(bip->getPosition().Z, 1.0f, 1e-2f);
    // The main animation's tracks win where both animate.
    soldier->ForceInterpolation(true);
    soldier->SwitchAnim(walk, 0, SceneObject::TB_RESET_TIME);
    soldier->SetAnimTime(500.0f);
    EXPECT_TRUE(soldier->Animate());
    EXPECT_NEAR(bip->getPosition().X, 10.0f, 1e-3f);
    // Run alone would leave Z at 1 here; walk's track sets the whole position, so nothing of the
    // background is added.
    EXPECT_NEAR(bip->getPosition().Z, 0.0f, 1e-3f);
    // TB_BACKGROUND_TIME takes the background's time.
    soldier->SwitchAnim(run, 0, SceneObject::TB_BACKGROUND_TIME);
    EXPECT_FLOAT_EQ(soldier->GetAnimTime(), 1100.0f);
    // Up to index 2 only the index changes.
    soldier->SwitchBackgroundAnim(-1, 0);
    EXPECT_EQ(soldier->GetCurrentBackgroundAnimFrame(), -1);
    EXPECT_FALSE(soldier->UpdateBackgroundAnim(5000));
}

TEST_F(SceneObjectBlend, TheBackgroundBlendsWithItsOwnTransition)
{
    auto soldier = Soldier(false, false);
    soldier->InitBackgroundAnimators(false, true);
    AnimatorTreeSelector* trees = soldier->GetBackgroundAnimatorTrees();
    soldier->SwitchBackgroundAnim(run, 0);
    soldier->SwitchBackgroundAnim(walk, 100);
    EXPECT_TRUE(trees->IsTransition());
    soldier->UpdateBackgroundAnim(25);
    // 25 of 100 ms are gone, so the new animation has 0.25 and the pose it came from the remaining
    // 0.75.
    EXPECT_FLOAT_EQ(trees->TransitionBlender()->getWeight(0), 0.25f);
    EXPECT_FLOAT_EQ(trees->TransitionBlender()->getWeight(1), 0.75f);
    soldier->UpdateBackgroundAnim(75);
    EXPECT_FALSE(trees->IsTransition());
    EXPECT_FLOAT_EQ(trees->TransitionBlender()->getWeight(1), 0.0f);
    EXPECT_EQ(soldier->GetTransitionTimeLeft(), 0) << "the main animation has no blend";
}

TEST_F(SceneObjectBlend, RootMotionFromTheTreesAndTheMotionFilter)
{
    auto soldier = Soldier(false, true);
    soldier->InitMotion("Bip01", false, 0.0f);
    ASSERT_EQ(soldier->GetMotionNode(), bip);
    soldier->ForceInterpolation(true);
    soldier->SwitchAnim(run, 0, SceneObject::TB_RESET_TIME);
    // A zero step poses the first frame and sets the reference the next delta is measured from: 10
    // * 300 / 1000 - 0 = 3.
    soldier->Update(0);
    soldier->Update(300);
    EXPECT_NEAR(soldier->GetMotionDeltaPosition().Z, 3.0f, 1e-3f);
    // Update moves the travel into the delta and leaves the node at its rest place.
    EXPECT_EQ(bip->getPosition(), core::vector3df(0, 0, 0));
    EXPECT_FALSE(soldier->IsMotionFilterApplied());

    // The filter InitMotion compiled keeps the motion node's track ("Bip01-node").
    soldier->SetMotionFilterEnabled(true);
    soldier->Update(100);
    EXPECT_TRUE(soldier->IsMotionFilterApplied());
    EXPECT_NEAR(soldier->GetMotionDeltaPosition().Z, 1.0f, 1e-3f);
    // A filter of another bone leaves it out: the node stays at its rest place.
    char const* other[] = {"Head"};
    // The model has no Head node, so this filter lets none of run's tracks through.
    soldier->CompileFilter(other, 1);
    soldier->SetMotionFilterEnabled(true);
    soldier->SetAnimTime(800.0f);
    // An odd position marks the node, so the zero checked below must have been written by Animate
    // and is not left from before.
    bip->setPosition({1, 2, 3});
    soldier->Animate();
    EXPECT_EQ(bip->getPosition(), core::vector3df(0, 0, 0)) << "the rest position only";
    soldier->SetMotionFilterEnabled(false);
    soldier->Animate();
    // Run at 800 with the filter off. Animate by itself leaves the motion in the node; in the
    // checks around it Update takes it out.
    EXPECT_NEAR(bip->getPosition().Z, 8.0f, 1e-3f);
    char const* motion[] = {"Bip01"};
    soldier->CompileFilter(motion, 1);

    // A switch with a blend starts from the pose before the extraction: the motion goes on
    // without a jump.
    soldier->SetAnimTime(500.0f);
    // The clock was set back from 800 to 500; a zero step takes a new reference there, so the jump
    // does not count as motion.
    soldier->Update(0);
    soldier->SwitchAnim(walk, 200, SceneObject::TB_KEEP_TIME);
    soldier->Update(100);
    EXPECT_EQ(bip->getPosition(), core::vector3df(0, 0, 0)) << "still pinned";
    // At 600 with w = 0.5: walk (12, 0, 0) over the captured run pose (0, 0, 5).
    EXPECT_NEAR(soldier->GetMotionNodePosition().X, 6.0f, 1e-3f);
    EXPECT_NEAR(soldier->GetMotionNodePosition().Z, 2.5f, 1e-3f);
    // The switch re-read the reference at the step's weights: the delta is the blended step
    // alone, (12 - 10) * 0.5 along x.
    EXPECT_NEAR(soldier->GetMotionDeltaPosition().X, 1.0f, 1e-3f);
    EXPECT_NEAR(soldier->GetMotionDeltaPosition().Z, 0.0f, 1e-3f);
}

TEST_F(SceneObjectBlend, ResetToInitialStatePosesTheFirstAnimationsFirstFrame)
{
    auto soldier = Soldier(false, true);
    soldier->ForceInterpolation(true);
    soldier->SwitchAnim(walk, 0, SceneObject::TB_RESET_TIME);
    soldier->Update(0);
    soldier->SwitchAnim(run, 100, SceneObject::TB_RESET_TIME);
    // 600 ms outlasts the blend and puts run at Z 6, so the zeros after the reset are not just
    // what was there.
    soldier->Update(600);
    soldier->ResetToInitialState();
    EXPECT_EQ(soldier->GetCurrentAnim(), -1);
    EXPECT_NEAR(bip->getPosition().X, 0.0f, 1e-3f);
    EXPECT_NEAR(bip->getPosition().Z, 0.0f, 1e-3f);
    EXPECT_FALSE(soldier->GetAnimatorTrees()->IsTransition());
}

TEST_F(SceneObjectBlend, AnAnimationLoadedAfterTheSetCompiledPlaysWhileOthersKeepTheirSet)
{
    // The level's soldier: only "run" loaded when the set compiled, running.
    auto soldier = std::make_unique<SceneObject>(Id("soldier_lsdb"), false);
    // Soldier() does not fit here, since it loads both animations before compiling.
    run = soldier->FindAndLoadAnim(Id("run_lsdb"));
    SceneAnimationSet::CompileAnimationSets();
    soldier->InitAnimators(false, true);
    soldier->ForceInterpolation(true);
    scene::ISceneNode* soldierBip = soldier->FindNodeByNameInThisLSDBOnly("Bip01");
    soldier->SwitchAnim(run, 0, SceneObject::TB_RESET_TIME);
    soldier->Update(0);
    soldier->Update(500);
    ASSERT_NEAR(soldierBip->getPosition().Z, 5.0f, 1e-3f);
    // Holding a reference keeps the first engine set alive and its address its own, so the pointer
    // checks further down mean what they say.
    boost::intrusive_ptr<collada::CAnimationSet> const compiled(soldier->GetAnimatorTrees()->PlayedSet());
    ASSERT_TRUE(compiled);
    int const tracks = compiled->getTrackCount();

    // A recruit spawned later loads "walk": it has its length and plays.
    auto recruit = std::make_unique<SceneObject>(Id("soldier_lsdb"), false);
    walk = recruit->FindAndLoadAnim(Id("walk_lsdb"));
    // The index comes from the folder's records, so loading late does not change it.
    ASSERT_EQ(walk, 4);
    SceneAnimationSet* set = recruit->GetAnimationSet();
    // No compile is called in this test after the load: on a set already compiled, FindAndLoadAnim
    // brings the new file in at once and its length is known.
    EXPECT_FLOAT_EQ(recruit->GetAnimLength(walk), 1000.0f);
    recruit->InitAnimators(false, true);
    recruit->ForceInterpolation(true);
    EXPECT_EQ(recruit->GetAnimatorTrees()->PlayedSet(), set->GetEngineSet());
    scene::ISceneNode* recruitBip = recruit->FindNodeByNameInThisLSDBOnly("Bip01");
    recruit->SwitchAnim(walk, 0, SceneObject::TB_RESET_TIME);
    EXPECT_FLOAT_EQ(recruit->GetAnimLength(), 1000.0f);
    recruit->Update(0);
    recruit->Update(250);
    EXPECT_NEAR(recruitBip->getPosition().X, 5.0f, 1e-3f);

    // What the soldier's players see is unchanged: the same set, libraries and tracks.
    EXPECT_EQ(soldier->GetAnimatorTrees()->PlayedSet(), compiled.get());
    EXPECT_EQ(compiled->getLibraryCount(), 1);
    EXPECT_EQ(compiled->getTrackCount(), tracks);
    soldier->Update(100);
    EXPECT_NEAR(soldierBip->getPosition().Z, 6.0f, 1e-3f) << "still running";

    // The soldier asked for the late animation plays it too, its trees made over the new set;
    // the one it ran keeps its index there.
    soldier->SwitchAnim(walk, 0, SceneObject::TB_RESET_TIME);
    EXPECT_EQ(soldier->GetAnimatorTrees()->PlayedSet(), set->GetEngineSet());
    EXPECT_NE(soldier->GetAnimatorTrees()->TransitionBlender(), nullptr) << "the same shape";
    soldier->Update(0);
    soldier->Update(500);
    EXPECT_NEAR(soldierBip->getPosition().X, 10.0f, 1e-3f);
    // run still holds the index found before the late load; 300 ms gives Z 3, and X returns to 0
    // from walk's 10.
    soldier->SwitchAnim(run, 0, SceneObject::TB_RESET_TIME);
    soldier->Update(0);
    soldier->Update(300);
    EXPECT_NEAR(soldierBip->getPosition().Z, 3.0f, 1e-3f);
    EXPECT_NEAR(soldierBip->getPosition().X, 0.0f, 1e-3f);
}

TEST_F(SceneObjectBlend, TreesMadeAgainForALateAnimationKeepTheirBoneFilter)
{
    auto soldier = std::make_unique<SceneObject>(Id("soldier_lsdb"), false);
    run = soldier->FindAndLoadAnim(Id("run_lsdb"));
    SceneAnimationSet::CompileAnimationSets();
    soldier->InitAnimators(false, false);
    soldier->ForceInterpolation(true);
    scene::ISceneNode* soldierBip = soldier->FindNodeByNameInThisLSDBOnly("Bip01");
    // Only the head's tracks play: Bip01 keeps its rest place.
    char const* head[] = {"Head"};
    soldier->CompileFilter(head, 1);
    soldier->SetMotionFilterEnabled(true);

    auto recruit = std::make_unique<SceneObject>(Id("soldier_lsdb"), false);
    walk = recruit->FindAndLoadAnim(Id("walk_lsdb"));
    soldier->SwitchAnim(walk, 0, SceneObject::TB_RESET_TIME);
    // Stops the test if the trees were not made again, since the filter check below would then say
    // nothing about new trees.
    ASSERT_EQ(soldier->GetAnimatorTrees()->PlayedSet(), soldier->GetAnimationSet()->GetEngineSet());
    soldier->Update(0);
    soldier->Update(500);
    EXPECT_EQ(soldierBip->getPosition(), core::vector3df(0, 0, 0)) << "still filtered";
    soldier->SetMotionFilterEnabled(false);
    soldier->Animate();
    // Animate poses again at the same 500 ms without stepping, so X goes from 0 to 10 by the
    // filter alone.
    EXPECT_NEAR(soldierBip->getPosition().X, 10.0f, 1e-3f) << "the filter off, walk plays";
}

} // namespace
