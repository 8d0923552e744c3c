// Playback of a model's own animation: loops, clamps and negative times; the cutscene, entered
// and left; root motion taken out of the animation as per-update deltas, with the heading.
#include "SceneTestWorld.h"

#include "lumora/collada/root/CRootSceneNode.h"

#include <cmath>

using namespace lumora;
using namespace scenetest;

namespace {

// The motion is 10 units in 1000 ms, so the expected Z in these tests is the time divided by 100:
// 250 ms gives 2.5.
class SceneObjectPlayback : public SceneWorld {
protected:
    // "walker": node Bip01 moves from the origin to (0, 0, 10) over 1000 ms.
    void SetUp() override
    {
        lsdb::Database walker = Model({Node("Bip01", {MeshNode("body")})});
        AddTranslation(walker, "Bip01", {0, 0, 0}, {0, 0, 10}, 1000);
        // The rock gets no track, so asking for its animation on load finds nothing.
        lsdb::Database still = Model({MeshNode("rock")});
        // "dancer": Bip01 holds Spine, which moves like the walker's Bip01.
        lsdb::Database dancer = Model({Node("Bip01", {Node("Spine", {MeshNode("body")})})});
        // The track is on Spine and Bip01 stays still, so another model can hang under Bip01
        // without being moved by the animation.
        AddTranslation(dancer, "Spine", {0, 0, 0}, {0, 0, 10}, 1000);
        WriteData({{"data/models/walker.lsdb", lsdb::WriteDatabase(walker)},
                   {"data/models/rock.lsdb", lsdb::WriteDatabase(still)},
                   {"data/models/dancer.lsdb", lsdb::WriteDatabase(dancer)}});
        StartEngine();
    }
};

TEST_F(SceneObjectPlayback, AModelsOwnAnimationIsIndexZero)
{
    // The second argument asks for the file's own animation: the same walker file gives one
    // animation with true and none with false.
    SceneObject walker(Id("walker_lsdb"), true);
    SceneObject noAnimation(Id("walker_lsdb"), false);
    SceneObject rock(Id("rock_lsdb"), true);
    EXPECT_EQ(walker.GetNumAnims(), 1);
    EXPECT_EQ(noAnimation.GetNumAnims(), 0);
    EXPECT_EQ(rock.GetNumAnims(), 0) << "a file without animation";
    EXPECT_EQ(walker.FindAnim(-1), -1);
    EXPECT_EQ(walker.FindAnim(Id("walker_lsdb")), 0);
    // Indices 1 and 2 have names although GetNumAnims counts one; 2 is also what GetCurrentAnim
    // returns during a cutscene.
    EXPECT_STREQ(walker.GetAnimName(1), "&");
    EXPECT_STREQ(walker.GetAnimName(2), "cutscene");
    EXPECT_EQ(walker.GetCurrentAnim(), -1);
    EXPECT_EQ(walker.GetAnimLength(), 0.0f) << "nothing plays yet";
    walker.SwitchAnim(0, 0, SceneObject::TB_RESET_TIME);
    EXPECT_FLOAT_EQ(walker.GetAnimLength(), 1000.0f);
    walker.SetTransitionBlendingMaxDistance(10.0f);
    // The distance is kept squared, so 10 reads back as 100. The rock, where none was set, still
    // holds -1.
    EXPECT_FLOAT_EQ(walker.GetTransitionBlendingMaxDistanceSQ(), 100.0f);
    EXPECT_FLOAT_EQ(rock.GetTransitionBlendingMaxDistanceSQ(), -1.0f);
}

TEST_F(SceneObjectPlayback, LoopsClampsAndNegativeTimes)
{
    SceneObject walker(Id("walker_lsdb"), true);
    scene::ISceneNode* bip = walker.FindNodeByNameInThisLSDBOnly("Bip01");
    ASSERT_NE(bip, nullptr);
    walker.SwitchAnim(0, 0, SceneObject::TB_RESET_TIME);
    // start and step go in; looped is what Update returns and time is what GetAnimTime gives
    // afterwards. A looping time is stored unwrapped: 900 + 200 stays 1100, and the loop is seen
    // because time / 1000 goes from 0 to 1. From 500 to -500 both quotients truncate to 0, so no
    // loop is reported. Without looping the time is held between 0 and 999, one below the length.
    struct Case {
        const char* what;
        bool loop;
        float start;
        int step;
        bool looped;
        float time;
    } const cases[] = {
        {"900 + 200 loops", true, 900, 200, true, 1100},
        {"500 - 1000: both quotients 0", true, 500, -1000, false, -500},
        {"1500 - 1000 loops back", true, 1500, -1000, true, 500},
        {"0 + 0", true, 0, 0, false, 0},
        {"clamped below the end", false, 990, 50, false, 999},
        {"clamped at 0 going back", false, 100, -300, false, 0},
        {"not looping at 0 by 0", false, 0, 0, false, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // Switching with a time reset also turns looping back on, so the settings of the previous
        // case do not leak. Looping is set next, then the time, because turning looping off can
        // change the time.
        walker.SwitchAnim(0, 0, SceneObject::TB_RESET_TIME);
        walker.SetAnimLoopEnabled(c.loop);
        walker.SetAnimTime(c.start);
        EXPECT_EQ(walker.Update(c.step), c.looped);
        EXPECT_FLOAT_EQ(walker.GetAnimTime(), c.time);
        // True for the 990 + 50 case, which ends at 999. A looping animation past its length, such
        // as 1100, is not finished.
        EXPECT_EQ(walker.IsAnimFinished(), !c.loop && c.time >= 999.0f);
    }
    // The pose follows the time; a negative time plays from the end: -100 plays 900.
    walker.SwitchAnim(0, 0, SceneObject::TB_RESET_TIME);
    // 1000 - 100 = 900 ms, where the node stands at Z = 9.
    walker.SetAnimTime(-100.0f);
    ASSERT_TRUE(walker.Animate());
    EXPECT_NEAR(bip->getPosition().Z, 9.0f, 1e-3f);
    walker.SetAnimTime(250.0f);
    walker.Animate();
    EXPECT_NEAR(bip->getPosition().Z, 2.5f, 1e-3f);
    walker.EnableAnimate(false);
    EXPECT_FALSE(walker.Animate());
}

TEST_F(SceneObjectPlayback, SwitchingOffLoopingKeepsTheTimeInsideTheAnimation)
{
    SceneObject walker(Id("walker_lsdb"), true);
    walker.SwitchAnim(0, 0, SceneObject::TB_RESET_TIME);
    // Looping allows a time past the end. Turning it off folds the time into the length: 2300 - 2
    // * 1000 = 300.
    walker.SetAnimTime(2300.0f);
    walker.SetAnimLoopEnabled(false);
    EXPECT_FLOAT_EQ(walker.GetAnimTime(), 300.0f);
    // With looping off the setter still stores 2300 as given. TB_KEEP_TIME preserves both that
    // time and the looping setting, while TB_RESET_TIME below puts back 0 and looping.
    walker.SetAnimTime(2300.0f);
    walker.SwitchAnim(0, 0, SceneObject::TB_KEEP_TIME);
    EXPECT_FLOAT_EQ(walker.GetAnimTime(), 2300.0f);
    EXPECT_FALSE(walker.IsLooping());
    walker.SwitchAnim(0, 0, SceneObject::TB_RESET_TIME);
    EXPECT_TRUE(walker.IsLooping());
    EXPECT_FLOAT_EQ(walker.GetAnimTime(), 0.0f);
}

TEST_F(SceneObjectPlayback, RootMotionBecomesDeltasAndTheNodeStaysAtTheOrigin)
{
    SceneObject walker(Id("walker_lsdb"), true);
    walker.InitMotion("Bip01", false, 0.0f);
    scene::ISceneNode* bip = walker.GetMotionNode();
    ASSERT_NE(bip, nullptr);
    walker.SwitchAnim(0, 0, SceneObject::TB_RESET_TIME);
    walker.SetAnimLoopEnabled(false);
    // A step of 0 records the pose at time 0 as the starting point, so the next delta is measured
    // from there.
    walker.Update(0);
    EXPECT_FALSE(walker.Update(500));
    EXPECT_NEAR(walker.GetMotionDeltaPosition().Z, 5.0f, 1e-3f);
    EXPECT_EQ(bip->getPosition(), core::vector3df(0, 0, 0)) << "pinned at the origin";
    walker.Update(250);
    EXPECT_NEAR(walker.GetMotionDeltaPosition().Z, 2.5f, 1e-3f);
    // The pinned node no longer shows where the animation has it; this stored position does: 750
    // ms gives 7.5.
    EXPECT_NEAR(walker.GetMotionNodePosition().Z, 7.5f, 1e-3f);

    // Without accumulation the deltas stay and the node is still pinned.
    walker.UpdateMotion(false);
    EXPECT_NEAR(walker.GetMotionDeltaPosition().Z, 2.5f, 1e-3f);
    EXPECT_EQ(bip->getPosition(), core::vector3df(0, 0, 0));

    // A wrap is not movement: the looping step over the end keeps the previous delta.
    walker.SwitchAnim(0, 0, SceneObject::TB_RESET_TIME);
    walker.Update(0);
    walker.Update(900);
    EXPECT_NEAR(walker.GetMotionDeltaPosition().Z, 9.0f, 1e-3f);
    // 900 + 200 = 1100 plays the pose of 100 ms, Z = 1. Taken as movement that would be 1 - 9 =
    // -8, a jump backwards, so the 9 from the step before stays.
    EXPECT_TRUE(walker.Update(200));
    EXPECT_NEAR(walker.GetMotionDeltaPosition().Z, 9.0f, 1e-3f);
}

TEST_F(SceneObjectPlayback, WithTheHeadingTheDeltaTurnsIntoTheObjectsFrame)
{
    SceneObject walker(Id("walker_lsdb"), true);
    walker.InitMotion("Bip01", true, 0.0f);
    scene::ISceneNode* bip = walker.GetMotionNode();
    ASSERT_NE(bip, nullptr);
    walker.SwitchAnim(0, 0, SceneObject::TB_RESET_TIME);
    walker.SetAnimLoopEnabled(false);
    walker.Update(0);
    // A last heading of pi/2 turns a raw (0, 0, 10) into (10, 0, 0).
    walker.SetMotionNodeRotation(1.5707964f);
    // These two setters replace the last recorded heading and position; the node is then posed by
    // hand as an animation would leave it, and UpdateMotion works on the difference.
    walker.SetMotionNodePosition({0, 0, 0});
    bip->setPosition({0, 0, 10});
    // A heading is the opposite of the quaternion's angle about y: -pi/2 here is heading pi/2. It
    // equals the recorded one, so the heading delta below is 0.
    bip->setRotation(core::quaternion(0.0f, std::sin(-1.5707964f / 2), 0.0f, std::cos(-1.5707964f / 2)));
    walker.UpdateMotion(true);
    EXPECT_NEAR(walker.GetMotionDeltaPosition().X, 10.0f, 1e-3f);
    EXPECT_NEAR(walker.GetMotionDeltaPosition().Z, 0.0f, 1e-3f);
    EXPECT_NEAR(walker.GetMotionDeltaHeading(), 0.0f, 1e-5f);
    // The node's heading is taken out with its movement.
    EXPECT_NEAR(bip->getRotation().Y, 0.0f, 1e-5f);
    // W is compared without its sign because a quaternion and its negative are the same rotation.
    EXPECT_NEAR(std::fabs(bip->getRotation().W), 1.0f, 1e-5f);

    // From 3.1 to -3.1 the heading turns by about +0.083, not -6.2.
    walker.SetMotionNodeRotation(3.1f);
    // The update above took the rotation out of the node, so it is set anew. An angle of 3.1 is a
    // heading of -3.1; the raw difference of -6.2 is brought into range by adding 2 pi, which
    // gives about 0.083.
    bip->setRotation(core::quaternion(0.0f, std::sin(3.1f / 2), 0.0f, std::cos(3.1f / 2)));
    walker.UpdateMotion(true);
    EXPECT_NEAR(walker.GetMotionDeltaHeading(), 2.0f * 3.14159265f - 6.2f, 1e-3f);
}

TEST_F(SceneObjectPlayback, AMissingMotionNodeChangesOnlyTheHeadingSettings)
{
    SceneObject walker(Id("walker_lsdb"), true);
    // The name matches no node, so there is no motion node. Update must still run without one and
    // leave the delta at zero.
    walker.InitMotion("NoSuchNode", true, 0.5f);
    EXPECT_EQ(walker.GetMotionNode(), nullptr);
    walker.SwitchAnim(0, 0, SceneObject::TB_RESET_TIME);
    EXPECT_FALSE(walker.Update(100));
    EXPECT_EQ(walker.GetMotionDeltaPosition(), core::vector3df(0, 0, 0));
}

TEST_F(SceneObjectPlayback, ACutsceneCopiesTheOtherModelsPoseAndLeavingItKeepsThePlace)
{
    SceneObject director(Id("dancer_lsdb"), true);
    // Loaded without its own animation, so a pose found on the actor's Spine can only come from
    // the director.
    SceneObject actor(Id("dancer_lsdb"), false);
    scene::ISceneNode* actorSpine = actor.FindNodeByNameInThisLSDBOnly("Spine");
    scene::ISceneNode* cutscene = director.FindNodeByNameInThisLSDBOnly("Bip01");
    ASSERT_TRUE(actorSpine && cutscene);
    // The cutscene plays in the director's skeleton; the actor hangs under its Bip01 and
    // copies the pose of what hangs beside it.
    director.GetRootNode()->setPosition({50, 0, 0});
    // The director has to be animated before the actor copies from it: 400 ms puts its Spine at Z
    // = 4.
    director.SwitchAnim(0, 0, SceneObject::TB_RESET_TIME);
    director.SetAnimTime(400.0f);
    director.Animate();
    // The overload that takes a node enters the cutscene: it hangs the actor's root under that
    // node and makes 2 the current animation.
    actor.SwitchAnim(cutscene);
    EXPECT_EQ(actor.GetCurrentAnim(), 2);
    EXPECT_EQ(actor.GetRootNode()->getParent(), cutscene);
    EXPECT_TRUE(actor.Animate());
    EXPECT_NEAR(actorSpine->getPosition().Z, 4.0f, 1e-3f) << "the director's bone pose";
    EXPECT_FLOAT_EQ(actor.GetDistanceSQForLOD(), -1.0f) << "no detail levels in a cutscene";

    // Leaving with a blend time: no blend, the model stays where the cutscene put it.
    actor.SwitchAnim(-1, 200, SceneObject::TB_RESET_TIME);
    EXPECT_EQ(actor.GetRootNode()->getParent(), manager->getRootSceneNode());
    // The parent has just changed, so the absolute transformation is recomputed before it is read.
    actor.GetRootNode()->updateAbsolutePosition(false);
    EXPECT_FLOAT_EQ(actor.GetRootNode()->getAbsoluteTransformation().getTranslation().X, 50.0f);

    // Back to the state after load.
    actor.ResetToInitialState();
    EXPECT_EQ(actor.GetCurrentAnim(), -1);
    EXPECT_EQ(actor.GetRootNode()->getParent(), manager->getRootSceneNode());
}

} // namespace

#include "Scene/Objects/CustomAnimators.h"
#include "Scene/Engine/CustomColladaFactory.h"

namespace {

TEST_F(SceneObjectPlayback, WithAStaticFilterNameTheOwnAnimationPlaysThroughTheFilterAnimator)
{
    // The filter name is state of the shared factory and takes effect while a model is loaded, so
    // it is set before the constructor runs. It is reset right after, or the plain model below
    // would get the filter too.
    CustomColladaFactory::factory.setAnimatorStaticFilter("Bip01");
    SceneObject filtered(Id("walker_lsdb"), true);
    CustomColladaFactory::factory.resetAnimatorStaticFilter();
    SceneObject plain(Id("walker_lsdb"), true);
    filtered.SwitchAnim(0, 0, SceneObject::TB_RESET_TIME);
    plain.SwitchAnim(0, 0, SceneObject::TB_RESET_TIME);
    EXPECT_NE(dynamic_cast<CustomSceneNodeAnimatorStaticFilter*>(filtered.GetCurrentAnimator()), nullptr);
    EXPECT_EQ(dynamic_cast<CustomSceneNodeAnimatorStaticFilter*>(plain.GetCurrentAnimator()), nullptr);
    filtered.SetAnimTime(500.0f);
    ASSERT_TRUE(filtered.Animate());
    // The filter names Bip01, and its track still plays: 500 ms gives Z = 5.
    EXPECT_NEAR(filtered.FindNodeByNameInThisLSDBOnly("Bip01")->getPosition().Z, 5.0f, 1e-3f);
}

} // namespace

// Two nodes animated by one file: each follows its own track. Key data is kept per time range:
// a second segment over the same range would never be read, and the second track would play the
// first one's keys.
class SceneObjectTwoTracks : public SceneWorld {
protected:
    void SetUp() override
    {
        lsdb::Database pair = Model({Node("left", {MeshNode("a")}), Node("right", {MeshNode("b")})});
        // The tracks move along different axes and by different amounts, so a node that played the
        // other's keys would show it at once: at 500 ms left is at Z = 5 and right at X = 10.
        AddTranslation(pair, "left", {0, 0, 0}, {0, 0, 10}, 1000);
        AddTranslation(pair, "right", {0, 0, 0}, {20, 0, 0}, 1000);
        // A failure here ends SetUp before data is written, and the test body is then not run.
        ASSERT_EQ(pair.Segments.size(), 1u) << "one time range, one segment";
        WriteData({{"data/models/pair.lsdb", lsdb::WriteDatabase(pair)}});
        StartEngine();
    }
};

TEST_F(SceneObjectTwoTracks, EveryNodeAnimationOfADatabasePlays)
{
    SceneObject model(Id("pair_lsdb"), true);
    scene::ISceneNode* left = model.FindNodeByNameInThisLSDBOnly("left");
    scene::ISceneNode* right = model.FindNodeByNameInThisLSDBOnly("right");
    ASSERT_TRUE(left && right);
    model.SwitchAnim(0, 0, SceneObject::TB_RESET_TIME);
    // Looping is off, and the step of 500 ms stays well inside the 1000 ms, so neither a wrap nor
    // the clamp affects the positions checked.
    model.SetAnimLoopEnabled(false);
    model.Update(500);
    EXPECT_NEAR(left->getPosition().Z, 5.0f, 0.01f);
    EXPECT_NEAR(left->getPosition().X, 0.0f, 0.01f);
    EXPECT_NEAR(right->getPosition().X, 10.0f, 0.01f) << "the second track plays its own keys";
    EXPECT_NEAR(right->getPosition().Z, 0.0f, 0.01f);
}
