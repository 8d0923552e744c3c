// The synchronized blender on generated databases: a walk clip whose x follows its time and a
// run clip whose y follows its time, so a node's position tells the phase each player was
// sampled at. The cycle's length, the phase kept across weight changes, wrapping, a single
// active player, animator counts, a zero-length cycle, and what the blender releases when it
// goes.
#include "PlayerFixture.h"
#include "lumora/collada/animation/CAnimationTrackHandlers.h"
#include "lumora/collada/animation/CSceneNodeAnimatorSynchronizedBlender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace animtest {
namespace {

// x = 10 + time over 0 .. 1400 ms (clip "cycle" 0 .. 1000, clip "tail" 1000 .. 1400).
const KeyTrack kWalk{"n", 1, 3, {0, 1400}, {{10, 0, 0}, {1410, 0, 0}}};
// y = 20 + time over 0 .. 600 ms.
const KeyTrack kRun{"n", 1, 3, {0, 600}, {{0, 20, 0}, {0, 620, 0}}};

class SynchronizedBlender : public AnimationSetTest {
protected:
    void SetUp() override
    {
        Db walk = KeyedDatabase({kWalk}, false, 0, 1400);
        walk.Clips = {{"cycle", 0, 1000}, {"tail", 1000, 1400}};
        Set = new CAnimationSet;
        Set->addAnimationLibrary(Open("walk.lsdb", walk));
        Set->addAnimationLibrary(Open("run.lsdb", KeyedDatabase({kRun}, false, 0, 600)));
        ASSERT_TRUE(Set->compile());
        ASSERT_EQ(Set->getTrackCount(), 1);
        Node = Root->add("n");
        Blender = new CSceneNodeAnimatorSynchronizedBlender(Set);
        Blender->setAnimatorCount(2);
        Blender->setCurrentAnimation(0, 0, 0);
        Blender->setCurrentAnimation(1, 1, 0);
    }

    CSynchronizedBlenderTimelineController& Timeline()
    {
        return *static_cast<CSynchronizedBlenderTimelineController*>(Blender->getTimelineCtrl().get());
    }
    void Step(float ms) { Blender->animateNode(Root.get(), ms); }
    // Walk sampled at walkMs and run at runMs, blended with normalised weights.
    static std::vector<float> Blend(float a, float walkMs, float b, float runMs)
    {
        const std::vector<float> w = Expected(kWalk, walkMs);
        const std::vector<float> r = Expected(kRun, runMs);
        return {a * w[0] + b * r[0], a * w[1] + b * r[1], 0};
    }

    boost::intrusive_ptr<TestRoot> Root{new TestRoot};
    boost::intrusive_ptr<UidNode> Node;
    boost::intrusive_ptr<CAnimationSet> Set;
    boost::intrusive_ptr<CSceneNodeAnimatorSynchronizedBlender> Blender;
};

// 1000 ms walk and 600 ms run at 0.5 each: an 800 ms cycle, 40 ms steps advance the phase by
// 0.05 and both clips are sampled 5 % further in. New weights 0.25 and 0.75 make a 700 ms
// cycle from the same phase; a step past the end wraps.
TEST_F(SynchronizedBlender, PlayersFollowOnePhaseThatSurvivesNewWeights)
{
    ASSERT_NE(dynamic_cast<CSynchronizedBlenderTimelineController*>(Blender->getTimelineCtrl().get()), nullptr);
    Blender->setWeight(0, 0.5f);
    Blender->setWeight(1, 0.5f);
    EXPECT_FLOAT_EQ(Blender->getAnimationLength(), 800);
    Root->addAnimator(Blender);
    for (int i = 1; i <= 5; ++i) {
        Step(40);
        const float phase = 0.05f * static_cast<float>(i);
        EXPECT_NEAR(Timeline().getPhase(), phase, 1e-6f);
        ExpectPosition(*Node, Blend(0.5f, 1000 * phase, 0.5f, 600 * phase), "half and half");
    }
    Blender->setWeight(0, 0.25f);
    Blender->setWeight(1, 0.75f);
    EXPECT_FLOAT_EQ(Blender->getAnimationLength(), 700);
    Step(35);
    EXPECT_NEAR(Timeline().getPhase(), 0.3f, 1e-6f);
    EXPECT_NEAR(Timeline().getRangeEnd(), 700, 1e-4f);
    ExpectPosition(*Node, Blend(0.25f, 300, 0.75f, 180), "a quarter and three quarters");
    // 0.3 + 0.8 of the cycle wraps to 0.1.
    Step(560);
    EXPECT_NEAR(Timeline().getPhase(), 0.1f, 1e-5f);
    ExpectPosition(*Node, Blend(0.25f, 100, 0.75f, 60), "wrapped");

    // Weights moving to 0 and 1 keep the phase for a 600 ms cycle.
    Blender->setWeight(0, 0);
    Blender->setWeight(1, 1);
    EXPECT_FLOAT_EQ(Blender->getAnimationLength(), 600);
    Timeline().update(0);
    EXPECT_NEAR(Timeline().getPhase(), 0.1f, 1e-5f);
    EXPECT_NEAR(Timeline().getCurrentTime(), 60, 1e-3f);
}

// Compute writes the blend into the caller's slot and leaves the other slot alone.
TEST_F(SynchronizedBlender, ComputeFillsTheCallersSlot)
{
    Blender->setWeight(0, 1);
    Blender->setWeight(1, 3);
    Root->addAnimator(Blender);
    boost::intrusive_ptr<CAnimationTreeCookie> cookie = Blender->getCookie();
    ASSERT_TRUE(cookie);
    cookie->compile();
    EXPECT_EQ(Blender->getMaxStackedAnimator(), 2);
    // Slot 1 of 2, and the players' two slots after it.
    std::vector<float> block(3 * 4, -7.0f);
    Blender->computeAnimationValues(150, cookie, block.data(), 1, 2);
    const float phase = 150.0f / 2800.0f; // cycle of 1 x 1000 + 3 x 600 ms
    const std::vector<float> want = Blend(0.25f, 1000 * phase, 0.75f, 600 * phase);
    for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_EQ(block[c], -7.0f) << "slot 0";
        EXPECT_NEAR(block[3 + c], want[c], 1e-3f) << "slot 1 component " << c;
    }
    ExpectPosition(*Node, {0, 0, 0}, "compute applies nothing");
}

// With a handler for the track, the blend goes to the handler and the node is left alone.
TEST_F(SynchronizedBlender, HandlerGetsTheBlendInsteadOfTheNode)
{
    Blender->setWeight(0, 0.5f);
    Blender->setWeight(1, 0.5f);
    Root->addAnimator(Blender);
    boost::intrusive_ptr<CAnimationTreeCookie> cookie = Blender->getCookie();
    boost::intrusive_ptr<CAnimationTrackHandlers> handlers(new CAnimationTrackHandlers(cookie));
    std::vector<std::vector<float>> seen;
    handlers->setHandler(0, [](const IAnimationTrackEx*, void*, const CApplicatorInfo*, SAnimationTrackHandlingType,
                               const void* value, void* user) {
        std::vector<float> v(3);
        std::memcpy(v.data(), value, sizeof(float) * 3);
        static_cast<std::vector<std::vector<float>>*>(user)->push_back(v);
    });
    handlers->setUserValue(&seen);
    cookie->setTrackHandlers(handlers);
    Step(80);
    ASSERT_EQ(seen.size(), 1u);
    const std::vector<float> want = Blend(0.5f, 100, 0.5f, 60);
    for (std::size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(seen[0][c], want[c], 1e-4f) << "component " << c;
    ExpectPosition(*Node, {0, 0, 0}, "handled: left alone");
}

// A handler of motion sees what each player moved over the step. A step across the cycle's end
// starts the players' interval at their clip start, not at the phase before the step.
TEST_F(SynchronizedBlender, StepAcrossTheCycleEndMeasuresFromTheClipStart)
{
    Blender->setWeight(0, 0.5f);
    Blender->setWeight(1, 0.5f);
    Root->addAnimator(Blender);
    boost::intrusive_ptr<CAnimationTreeCookie> cookie = Blender->getCookie();
    boost::intrusive_ptr<CAnimationTrackHandlers> handlers(new CAnimationTrackHandlers(cookie));
    std::vector<std::vector<float>> seen;
    const SAnimationTrackHandlingType motion = 1 | 1 << 2 | 1 << 4;
    handlers->setHandler(
        0,
        [](const IAnimationTrackEx*, void*, const CApplicatorInfo*, SAnimationTrackHandlingType, const void* value,
           void* user) {
            std::vector<float> v(3);
            std::memcpy(v.data(), value, sizeof(float) * 3);
            static_cast<std::vector<std::vector<float>>*>(user)->push_back(v);
        },
        motion);
    handlers->setUserValue(&seen);
    cookie->setTrackHandlers(handlers);
    Step(200);
    Step(560);
    Step(80);
    ASSERT_EQ(seen.size(), 3u);
    // Phases 0 to 0.25, 0.25 to 0.95, then 0 to 0.05 after the wrap: the walk moves x by
    // 1000 x the span, the run y by 600 x the span, each weighted a half.
    const float spans[3] = {0.25f, 0.7f, 0.05f};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(seen[i][0], 500 * spans[i], 1e-3f);
        EXPECT_NEAR(seen[i][1], 300 * spans[i], 1e-3f);
        EXPECT_NEAR(seen[i][2], 0, 1e-5f);
    }
    EXPECT_NEAR(Timeline().getPhase(), 0.05f, 1e-5f);
}

// One active player plays on its own timeline; the cycle stays where it was.
TEST_F(SynchronizedBlender, SingleActivePlayerRunsOnItsOwnTimeline)
{
    Blender->setWeight(0, 0.5f);
    Blender->setWeight(1, 0.5f);
    Root->addAnimator(Blender);
    Step(200);
    EXPECT_NEAR(Timeline().getPhase(), 0.25f, 1e-6f);
    Blender->setWeight(1, 0);
    Step(40);
    Step(40);
    EXPECT_NEAR(Timeline().getPhase(), 0.25f, 1e-6f);
    EXPECT_FLOAT_EQ(Blender->getAnimator(0)->getTimelineCtrl()->getCurrentTime(), 80);
    ExpectPosition(*Node, Expected(kWalk, 80), "the walk alone at its own time");
}

// The clip chosen for a player sets its share of the cycle and the span its phase maps to.
TEST_F(SynchronizedBlender, ChosenClipSetsLengthAndSampledSpan)
{
    Blender->setCurrentAnimation(0, 0, 1);
    int animation = -1;
    int clip = -1;
    Blender->getCurrentAnimation(0, animation, clip);
    EXPECT_EQ(animation, 0);
    EXPECT_EQ(clip, 1);
    EXPECT_EQ(Blender->getCurrentAnimation(1), 1);
    EXPECT_EQ(Blender->getCurrentAnimationClip(1), 0);
    EXPECT_FLOAT_EQ(Blender->getAnimationLength(), 0) << "all weights 0";
    Blender->setWeight(0, 0.5f);
    Blender->setWeight(1, 0.5f);
    EXPECT_FLOAT_EQ(Blender->getAnimationLength(), 0.5f * 400 + 0.5f * 600);
    Blender->setCurrentAnimation(0, 0, 0);
    EXPECT_FLOAT_EQ(Blender->getAnimationLength(), 800);
    Blender->setCurrentAnimation(0, 0, 1);
    Root->addAnimator(Blender);
    Step(250);
    // Half-way: the tail clip at 1000 + 200, the run at 300.
    ExpectPosition(*Node, Blend(0.5f, 1200, 0.5f, 300), "half-way through the tail clip");
}

// Weights whose clip shares cancel leave a cycle of length 0: the phase is 0, not 0 / 0, and
// both players are sampled at their clip start.
TEST_F(SynchronizedBlender, ZeroLengthCycleGivesPhaseZero)
{
    Blender->setWeight(0, 0.6f);
    Blender->setWeight(1, -1);
    EXPECT_FLOAT_EQ(Blender->getAnimationLength(), 0);
    Root->addAnimator(Blender);
    for (int i = 0; i < 3; ++i) {
        Step(40);
        EXPECT_EQ(Timeline().getPhase(), 0.0f);
        EXPECT_EQ(Timeline().getCurrentTime(), 0.0f);
        // Normal blending over a sum of -0.4: -1.5 x walk + 2.5 x run, both at 0.
        ExpectPosition(*Node, Blend(-1.5f, 0, 2.5f, 0), "at the clip starts");
    }
}

// Growing keeps the players there are and adds one at weight 0; shrinking drops the last
// players with their share of the cycle.
TEST_F(SynchronizedBlender, AnimatorCountGrowsAndShrinks)
{
    Blender->setAnimatorCount(3);
    Blender->setCurrentAnimation(2, 1, 0);
    Blender->setWeight(0, 1);
    Blender->setWeight(1, 1);
    Blender->setWeight(2, 0.5f);
    EXPECT_FLOAT_EQ(Blender->getAnimationLength(), 1000 + 600 + 300);
    const boost::intrusive_ptr<CSceneNodeAnimatorSet> kept[3] = {Blender->getAnimator(0), Blender->getAnimator(1),
                                                                  Blender->getAnimator(2)};
    Blender->setAnimatorCount(4);
    ASSERT_EQ(Blender->getAnimatorCount(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Blender->getAnimator(i), kept[i]);
    EXPECT_EQ(Blender->getWeight(3), 0.0f);
    EXPECT_EQ(Blender->getNonZeroWeightCount(), 3);
    EXPECT_EQ(Blender->getAnimator(3)->getAnimationSet(), Set);
    EXPECT_EQ(Blender->getMaxStackedAnimator(), 4);
    // A player at weight 0 changes nothing, whatever its clip.
    Blender->setCurrentAnimation(3, 0, 1);
    EXPECT_FLOAT_EQ(Blender->getAnimationLength(), 1900);
    Blender->setAnimatorCount(2);
    EXPECT_EQ(Blender->getAnimatorCount(), 2);
    EXPECT_EQ(Blender->getNonZeroWeightCount(), 2);
    EXPECT_EQ(Blender->getWeights().size(), 2u);
    EXPECT_FLOAT_EQ(Blender->getAnimationLength(), 1600);
    EXPECT_EQ(kept[2]->getReferenceCount(), 1) << "the dropped player is ours alone";
    EXPECT_EQ(Blender->getTargetCount(), 1);
    EXPECT_STREQ(Blender->getTargetID(0), "n");
    EXPECT_EQ(Blender->getTrackType(0), 1);
}

// The blender releases its players and set when it goes; a player held elsewhere lives on
// with one reference less, and a timeline held elsewhere steps on without reaching it.
TEST_F(SynchronizedBlender, TeardownReleasesWhatItOwnsAndCutsTheTimelineLoose)
{
    Blender->setWeight(0, 0.5f);
    Blender->setWeight(1, 0.5f);
    Root->addAnimator(Blender);
    Step(400);
    const boost::intrusive_ptr<CSceneNodeAnimatorSet> held = Blender->getAnimator(1);
    EXPECT_EQ(held->getReferenceCount(), 2);
    const int setRefs = Set->getReferenceCount();
    boost::intrusive_ptr<scene::ITimelineController> timeline = Blender->getTimelineCtrl();
    Root->removeAnimators();
    Blender = nullptr;
    EXPECT_EQ(held->getReferenceCount(), 1);
    EXPECT_LT(Set->getReferenceCount(), setRefs);
    auto* sync = static_cast<CSynchronizedBlenderTimelineController*>(timeline.get());
    EXPECT_EQ(sync->getBlender(), nullptr);
    EXPECT_FALSE(timeline->willReachClipEnd(40));
    timeline->update(40);
    EXPECT_FLOAT_EQ(timeline->getCurrentTime(), 440) << "a plain timeline over the last range";
    EXPECT_FLOAT_EQ(timeline->getRangeEnd(), 800);

    // Nothing to release but the base's.
    boost::intrusive_ptr<CSceneNodeAnimatorSynchronizedBlender> empty(new CSceneNodeAnimatorSynchronizedBlender(nullptr));
    EXPECT_FALSE(empty->getAnimationSet());
    EXPECT_EQ(empty->getTargetCount(), 0);
    EXPECT_EQ(empty->getTargetID(0), nullptr);
    empty = nullptr;
}

} // namespace
} // namespace animtest
