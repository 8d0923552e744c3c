/*
 * Checks what the animator and timeline base classes do on their own, using two stubs that fill in
 * the required overrides with fixed answers. An animator passes clip calls on to the timeline
 * controller it holds, and without one it reports failure or -1. The tests therefore run the same
 * calls with and without a controller, then check the controller's reference count and the
 * timeline's default time, scale and range.
 */
#include "lumora/scene/node/NodeTestSupport.h"

#include "lumora/scene/animator/ISceneNodeAnimator.h"
#include "lumora/scene/animator/ITimelineController.h"

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::scene;
using namespace nodetest;

namespace {

class BareAnimator : public ISceneNodeAnimator {
public:
    using ISceneNodeAnimator::animateNode;
    // This override hides the base overloads of the same name, hence the using-declaration above.
    // Without it, animateNode(node, 1) would convert the 1 to float and pick this void version,
    // whose result can't be tested.
    void animateNode(ISceneNode*, float) override {}
    boost::intrusive_ptr<ISceneNodeAnimator> clone() const override { return new BareAnimator(); }
};

class BareTimeline : public ITimelineController {
public:
    bool setClip(int index) override
    {
        // The index is stored before it is judged, so a negative one is refused but still ends up
        // in Clip.
        Clip = index;
        return index >= 0;
    }
    // Selecting by name leaves Clip as it was. The name must not be null, because a std::string is
    // built from it.
    bool setClip(const char* name) override { return std::string(name) == "walk"; }
    int getClipIndex(const char* name) const override { return std::string(name) == "walk" ? 2 : -1; }
    int getClipCount() const override { return 3; }
    float getClipStart(int) const override { return 0.0f; }
    float getClipEnd(int) const override { return 0.0f; }
    float getClipLength(int) const override { return 0.0f; }
    float getCurrentClipStart() const override { return 0.0f; }
    float getCurrentClipEnd() const override { return 0.0f; }
    float getCurrentClipLength() const override { return 0.0f; }
    int getCurrentClipIndex() const override { return Clip; }
    const char* getClipName(int) const override { return ""; }
    void setLoop(bool) override {}
    void setRange(float, float, bool) override {}

    int Clip = -1;
};

TEST(Animator, BareAnimatorIgnoresTimeEventsAndBinding)
{
    boost::intrusive_ptr<BareAnimator> animator(new BareAnimator());
    auto node = makeNode("n");
    animator->updateTime(1.0f);
    // The int argument picks the overload with a result; the float call before it is only run.
    EXPECT_FALSE(animator->updateTime(1));
    EXPECT_FALSE(animator->animateNode(node.get(), 1));
    EXPECT_FALSE(animator->isEventReceiverEnabled());
    EXPECT_FALSE(animator->OnEvent(vnf::CoreEvent{}));
    EXPECT_TRUE(animator->enabled);
    animator->onBind(node.get());
    animator->onUnbind(node.get());
    EXPECT_EQ(animator->getLength(), 0.0f);
    EXPECT_FALSE(animator->computeAnimationValues(0));
    EXPECT_FALSE(animator->applyAnimationValues(0));
    EXPECT_FALSE(animator->getTimelineCtrl());
}

TEST(Animator, ClipCallsWithoutControllerAnswerNothing)
{
    boost::intrusive_ptr<BareAnimator> animator(new BareAnimator());
    EXPECT_FALSE(animator->setAnimationClip(1));
    EXPECT_FALSE(animator->setAnimationClip("walk"));
    EXPECT_EQ(animator->getAnimationClipIndex("walk"), -1);
}

TEST(Animator, ClipCallsGoToTheController)
{
    boost::intrusive_ptr<BareAnimator> animator(new BareAnimator());
    boost::intrusive_ptr<BareTimeline> timeline(new BareTimeline());
    animator->setTimelineCtrl(timeline);
    EXPECT_TRUE(animator->setAnimationClip(1));
    EXPECT_EQ(timeline->Clip, 1);
    EXPECT_TRUE(animator->setAnimationClip("walk"));
    EXPECT_EQ(animator->getAnimationClipIndex("walk"), 2);
}

// Setting the same controller again must not release the last reference before taking the new one,
// or the animator would be left with a destroyed object.
TEST(Animator, ReplacingTheControllerWithItselfKeepsItAlive)
{
    boost::intrusive_ptr<BareAnimator> animator(new BareAnimator());
    animator->setTimelineCtrl(new BareTimeline());
    // A count of 1 means the animator is the sole owner and the getter hands out no extra
    // reference.
    ASSERT_EQ(animator->getTimelineCtrl()->getReferenceCount(), 1);
    animator->setTimelineCtrl(animator->getTimelineCtrl());
    ASSERT_TRUE(animator->getTimelineCtrl());
    EXPECT_EQ(animator->getTimelineCtrl()->getReferenceCount(), 1);
    EXPECT_EQ(animator->getTimelineCtrl()->getClipCount(), 3);
}

TEST(Animator, TimelineBaseDefaults)
{
    boost::intrusive_ptr<BareTimeline> timeline(new BareTimeline());
    EXPECT_EQ(timeline->getCurrentTime(), 0.0f);
    EXPECT_FALSE(timeline->getLoop());
    timeline->setScale(3.0f);
    // The base ignores setScale and stays at 1, whereas jumpTo does move the current time.
    EXPECT_EQ(timeline->getScale(), 1.0f);
    timeline->jumpTo(2.5f);
    EXPECT_EQ(timeline->getCurrentTime(), 2.5f);
    EXPECT_FALSE(timeline->willReachClipEnd(100.0f));
    EXPECT_EQ(timeline->getRangeStart(), 0.0f);
    EXPECT_EQ(timeline->getRangeEnd(), 0.0f);
}

} // namespace
