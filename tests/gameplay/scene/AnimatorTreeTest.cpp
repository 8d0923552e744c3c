// Animator trees over the engine's animators: the four shapes and their handles, rebuilding only
// on a shape change, selecting a shape's first inputs, interpolation switching, bone filters
// that enable exactly the tracks of the named bones, and the wrapping timeline.
#include "Scene/Objects/AnimatorTreeSelector.h"
#include "Scene/Objects/CustomAnimators.h"

#include "lumora/collada/animation/PlayerFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace animtest;

// Each test builds a small in-memory animation set for nodes under a test root, then gives both to
// an AnimatorTreeSelector and reads the result through its handles. Build has to run first: until
// then the root has no children and the set is null. CreateTrees then makes the tree for a shape,
// and weights, filters and time ranges are changed through the selector. Where motion matters, the
// tree's animator runs with its own cookie and the node's position is read back. The last test
// needs none of this and drives a timeline controller alone.
class AnimatorTree : public AnimationSetTest {
protected:
    // A set of one position track per target node.
    void Build(std::vector<std::string> const& targets)
    {
        // Two keys, at 0 and 100 ms, make the position at t ms simply t/100 of (1, 2, 3), so
        // expected positions can be worked out by hand.
        std::vector<KeyTrack> keys;
        for (std::string const& t : targets)
            keys.push_back(KeyTrack{t, 1, 3, {0, 100}, {{0, 0, 0}, {1, 2, 3}}});
        Set = new CAnimationSet;
        CColladaDatabase db = Open("bones.lsdb", KeyedDatabase(keys, false, 0, 100));
        Set->addAnimationLibrary(db);
        for (std::string const& t : targets)
            Nodes.push_back(Root->add(t));
        // A gtest ASSERT returns from the function it stands in, so Build has to return void.
        ASSERT_TRUE(Set->compile());
    }

    boost::intrusive_ptr<TestRoot> Root{new TestRoot};
    // In the order of the targets given to Build: Nodes[0] belongs to the first name.
    std::vector<boost::intrusive_ptr<UidNode>> Nodes;
    boost::intrusive_ptr<CAnimationSet> Set;
};

// The first two flags go into CreateTrees; the other four say which handles must then be non-null.
// In the table the second set and set blender follow mixed, and the transition blender and
// snapshot follow transition.
struct Shape {
    bool mixed, transition;
    bool second, setBlender, transitionBlender, snapShot;
};

TEST_F(AnimatorTree, EachShapeHasItsHandlesAndBlendersStartOnTheirFirstInput)
{
    Build({"Bip01-Spine"});
    for (Shape s : {Shape{false, false, false, false, false, false}, Shape{true, false, true, true, false, false},
                    Shape{false, true, false, false, true, true}, Shape{true, true, true, true, true, true}}) {
        // A new selector for each shape, so no tree or handle carries over from the previous row.
        AnimatorTreeSelector selector;
        selector.CreateTrees(Root.get(), Set, s.mixed, s.transition);
        SCOPED_TRACE(std::to_string(s.mixed) + std::to_string(s.transition));
        ASSERT_NE(selector.Tree(), nullptr);
        EXPECT_NE(selector.FirstSet(), nullptr);
        EXPECT_EQ(selector.SecondSet() != nullptr, s.second);
        EXPECT_EQ(selector.SetBlender() != nullptr, s.setBlender);
        EXPECT_EQ(selector.TransitionBlender() != nullptr, s.transitionBlender);
        EXPECT_EQ(selector.SnapShot() != nullptr, s.snapShot);
        for (auto* blender : {selector.SetBlender(), selector.TransitionBlender()}) {
            // A shape without this blender gives a null handle, already checked above.
            if (!blender)
                continue;
            EXPECT_EQ(blender->getAnimatorCount(), 2);
            EXPECT_EQ(blender->getWeight(0), 1.0f);
            EXPECT_EQ(blender->getWeight(1), 0.0f);
        }
        EXPECT_NE(selector.Tree()->GetAnimator()->getCookie(), nullptr) << "the root is bound";
    }
}

TEST_F(AnimatorTree, SameShapeKeepsTheTreeAndSelectingLeavesTheFirstSet)
{
    Build({"Bip01-Spine"});
    AnimatorTreeSelector selector;
    selector.CreateTrees(Root.get(), Set, true, true);
    AnimatorTreeNode* const tree = selector.Tree();
    selector.CreateTrees(Root.get(), Set, true, true);
    EXPECT_EQ(selector.Tree(), tree);
    // The weights are moved off their starting 1 and 0, or the reset by SelectTree below could not
    // be seen.
    selector.SetBlender()->setWeight(0, 0.3f);
    selector.SetBlender()->setWeight(1, 0.7f);
    selector.TransitionBlender()->setWeight(1, 0.5f);
    // Selecting only resets the blenders: the tree built for both flags stays, and its handles can
    // still be used.
    selector.SelectTree(false, false, true);
    EXPECT_EQ(selector.SetBlender()->getWeight(0), 1.0f);
    EXPECT_EQ(selector.SetBlender()->getWeight(1), 0.0f);
    EXPECT_EQ(selector.TransitionBlender()->getWeight(1), 0.0f);
    // The request is compared with the flags last selected, not those the tree was built with.
    // Selected was (false, false), so this call matches and the larger tree is kept.
    selector.CreateTrees(Root.get(), Set, false, false);
    EXPECT_EQ(selector.Tree(), tree) << "the selected flags are the tree's: nothing to rebuild";
    // The transition flag now differs from the selected one, which forces a rebuild. Handles taken
    // from the selector before this call must be fetched again.
    selector.CreateTrees(Root.get(), Set, false, true);
    EXPECT_EQ(selector.SetBlender(), nullptr) << "a new shape: the old handles are gone";
    EXPECT_EQ(selector.SecondSet(), nullptr);
    EXPECT_NE(selector.SnapShot(), nullptr);
    selector.EnableInterpolation(false);
    EXPECT_EQ(selector.FirstSet()->getInterpolationMode(), lumora::collada::EIM_STEP);
    selector.EnableInterpolation(true);
    EXPECT_EQ(selector.FirstSet()->getInterpolationMode(), lumora::collada::EIM_DEFAULT);
}

TEST_F(AnimatorTree, BoneFilterEnablesTheNamedBonesTracksOnceEnabled)
{
    // The names are chosen as near misses. "Spine1" and "Spine2x" begin with a wanted bone's name
    // but have no dash right after it, so they must stay off, while "Gun-Spine-Grip" matches in
    // the middle of its name.
    Build({"Bip01-Spine", "Bip01-Spine1-Neck", "Bip01-Head", "Bip01-Spine2x", "Gun-Spine-Grip"});
    AnimatorTreeSelector selector;
    selector.CompileFilter("Spine");
    EXPECT_EQ(selector.Filter(), nullptr) << "no tree, no filter";
    selector.CreateTrees(Root.get(), Set, false, false);
    char const* bones[] = {"Spine", "Head"};
    selector.CompileFilter(bones, 2);
    ASSERT_NE(selector.Filter(), nullptr);
    std::vector<bool> enabled;
    for (int i = 0; i < Set->getTrackCount(); ++i)
        enabled.push_back(selector.Filter()->isEnabled(i));
    // The expectation is worked out from the set's own target names, track by track, so it does
    // not depend on the order in which compile leaves the tracks.
    std::vector<bool> expected;
    for (int i = 0; i < Set->getTrackCount(); ++i) {
        std::string const target = Set->getTargetName(i);
        expected.push_back(target.find("Spine-") != std::string::npos || target.find("Head-") != std::string::npos);
    }
    EXPECT_EQ(enabled, expected);
    auto const& cookie = selector.Tree()->GetAnimator()->getCookie();
    EXPECT_EQ(cookie->getFilter(), nullptr) << "compiled but not enabled";
    // Enabling hands the cookie the very filter object the selector holds; disabling only clears
    // the cookie's pointer.
    selector.EnableFilter(true);
    EXPECT_EQ(cookie->getFilter().get(), selector.Filter());
    selector.EnableFilter(false);
    EXPECT_EQ(cookie->getFilter(), nullptr);
    std::string const longName(70, 'x');
    selector.CompileFilter(longName.c_str());
    for (int i = 0; i < Set->getTrackCount(); ++i)
        EXPECT_FALSE(selector.Filter()->isEnabled(i)) << "a name too long enables nothing";
}

TEST_F(AnimatorTree, MixedTreeBlendsItsTwoSetsOnTheNode)
{
    Build({"Bip01-Spine"});  // position from (0, 0, 0) at 0 ms to (1, 2, 3) at 100 ms
    AnimatorTreeSelector selector;
    selector.CreateTrees(Root.get(), Set, true, false);
    // The second set plays the second half only: a step of 40 places it at 90 ms.
    selector.FirstSet()->getTimelineCtrl()->setRange(0.0f, 100.0f, true);
    selector.SecondSet()->getTimelineCtrl()->setRange(50.0f, 100.0f, true);
    boost::intrusive_ptr<lumora::collada::CAnimationTreeCookie> cookie = selector.Tree()->GetAnimator()->getCookie();
    selector.Tree()->GetAnimator()->animateEx(40.0f, cookie);
    ExpectPosition(*Nodes[0], {0.4f, 0.8f, 1.2f}, "first set only");
    // At 40 ms the first set gives (0.4, 0.8, 1.2) and the second, at 90 ms, (0.9, 1.8, 2.7); half
    // of each adds up to (0.65, 1.3, 1.95). Passing 40 again does not move the first set on, so
    // the value is a time and not an increment.
    selector.SetBlender()->setWeight(0, 0.5f);
    selector.SetBlender()->setWeight(1, 0.5f);
    selector.Tree()->GetAnimator()->animateEx(40.0f, cookie);
    ExpectPosition(*Nodes[0], {0.65f, 1.3f, 1.95f}, "half of each");
    selector.SelectTree(false, false, false);
    selector.Tree()->GetAnimator()->animateEx(40.0f, cookie);
    ExpectPosition(*Nodes[0], {0.4f, 0.8f, 1.2f}, "back to the first set");
}

TEST(CustomTimeline, UpdateWrapsRoundTheRange)
{
    CustomTimelineController timeline;
    timeline.setRange(0.0f, 1000.0f, true);
    // Two whole lengths of 1000 are dropped from 2500, leaving 500.
    timeline.update(2500.0f);
    EXPECT_FLOAT_EQ(timeline.getCurrentTime(), 500.0f);
    timeline.setRange(200.0f, 600.0f, true);
    // The range is 400 long: 1000 leaves 200 after two lengths, and adding the start of 200 gives
    // 400.
    timeline.update(1000.0f);
    EXPECT_FLOAT_EQ(timeline.getCurrentTime(), 400.0f) << "from the range's start";
    timeline.setRange(300.0f, 300.0f, true);
    // A length of zero cannot be divided by, so this range needs its own path.
    timeline.update(1000.0f);
    EXPECT_FLOAT_EQ(timeline.getCurrentTime(), 300.0f) << "an empty range stays at its start";
}

} // namespace
