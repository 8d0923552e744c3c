/*
 * Checks how a base animator steps its timeline, what it tells its events manager about each step,
 * and what it answers by default. A table-driven test makes one updateTime call on a stub animator
 * and compares the intervals that reach a recording events manager, along with the final time. A
 * later test runs ten steps against a real event track read from a built database and notes in
 * which step each event fired. The tests set the timeline's range before attaching it, and attach
 * the events manager before the steps whose events they check.
 */
#include "AnimationFixture.h"
#include "support/CaseName.h"

#include "lumora/collada/animation/CAnimationSet.h"
#include "lumora/collada/animation/CEventsManager.h"
#include "lumora/collada/animation/CTimelineController.h"
#include "lumora/collada/animation/ISceneNodeAnimator.h"

#include <gtest/gtest.h>

#include <array>

using namespace animtest;

namespace {

// The least an animator must say; it evaluates nothing.
class QuietAnimator : public collada::ISceneNodeAnimator {
public:
    boost::intrusive_ptr<CAnimationSet>& getAnimationSet() override { return Set; }
    void animateEx(float timeMs, boost::intrusive_ptr<CAnimationTreeCookie>&) override { Animated = timeMs; }
    void computeAnimationValues(float, boost::intrusive_ptr<CAnimationTreeCookie>&, void*, int, int) override {}
    void applyAnimationValues(float, boost::intrusive_ptr<CAnimationTreeCookie>&) override {}
    int getTargetCount() const override { return 0; }
    const char* getTargetID(int) const override { return nullptr; }
    int getTrackType(int) const override { return 0; }
    void getAnimationValue(int, float, void*) override {}
    // Passes through to the inherited setLength, so a test can choose the value that getLength
    // reports.
    void setAnimationLength(float ms) { setLength(ms); }

    boost::intrusive_ptr<CAnimationSet> Set;
    // The tests never pass -1 as a time, so the 42 seen in DefaultsAreNeutral shows that
    // animateNode ended in animateEx with the same time.
    float Animated = -1.0f;
};

using Sweep = std::array<float, 4>;

class RecordingEvents : public IEventsManager {
public:
    // Padded with zeros to fit the same Sweep type. The step test wants this list empty:
    // updateTime has to report through the overload that also carries the range.
    void onUpdate(float from, float to) override { TwoArgument.push_back({from, to, 0, 0}); }
    void onUpdate(float from, float to, float start, float end) override { Sweeps.push_back({from, to, start, end}); }
    int getEventTimeFromEventName(const char*) const override { return -1; }

    std::vector<Sweep> Sweeps;
    std::vector<Sweep> TwoArgument;
};

// A controller whose step moves its range, as the synchronised blender's does.
class GrowingTimeline : public CTimelineController {
public:
    void update(float dtMs) override
    {
        // The range doubles inside the step itself. A caller that reads the bounds before update
        // sees an end of 1000, and one that reads them afterwards sees 2000.
        setRange(0, 2000, false);
        CTimelineController::update(dtMs);
    }
};

// The timeline is placed at `time` and moved once by `step`. Each expected sweep holds from, to,
// range start and range end, in the order of the four-argument onUpdate.
struct StepCase {
    const char* name;
    bool growing;
    float time;
    float step;
    std::vector<Sweep> expected;
    float expectedTime;
};

// With the range 0 to 1000, 900 + 300 passes the end by 200, so the interval splits into 900 to
// 1000 and 0 to 200. In the growing case 1200 fits the new range and stays the final time, yet two
// sweeps are still expected.
const StepCase kSteps[] = {
    {"InsideTheRangeOneSweep", false, 100, 300, {{100, 400, 0, 1000}}, 400},
    {"WrapTwoSweeps", false, 900, 300, {{900, 1000, 0, 1000}, {0, 200, 0, 1000}}, 200},
    // The first sweep uses the range before the step, the second the range after it.
    {"BoundsReadAfterTheStep", true, 900, 300, {{900, 1000, 0, 1000}, {0, 1200, 0, 2000}}, 1200},
};

class AnimatorStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(AnimatorStep, SweepsTheIntervalPlayed)
{
    const StepCase& c = GetParam();
    boost::intrusive_ptr<QuietAnimator> animator(new QuietAnimator);
    boost::intrusive_ptr<CTimelineController> tl(c.growing ? new GrowingTimeline : new CTimelineController);
    tl->setRange(0, 1000, false);
    // The jump comes before the recorder is attached, so the recorder holds only what updateTime
    // reports.
    tl->jumpTo(c.time);
    animator->setTimelineCtrl(tl);
    boost::intrusive_ptr<RecordingEvents> events(new RecordingEvents);
    animator->setEventsManager(events);
    animator->updateTime(c.step);
    EXPECT_EQ(events->Sweeps, c.expected);
    EXPECT_TRUE(events->TwoArgument.empty());
    EXPECT_FLOAT_EQ(tl->getCurrentTime(), c.expectedTime);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnimatorStep, ::testing::ValuesIn(kSteps),
                         [](const auto& info) { return vntest::CaseName(info.param.name); });

TEST(AnimatorBase, WithoutEventsOnlyTheTimelineMoves)
{
    boost::intrusive_ptr<QuietAnimator> animator(new QuietAnimator);
    animator->updateTime(10.0f); // no timeline: nothing to do
    boost::intrusive_ptr<CTimelineController> tl(new CTimelineController);
    tl->setRange(0, 1000, true);
    animator->setTimelineCtrl(tl);
    animator->updateTime(250.0f);
    EXPECT_EQ(tl->getCurrentTime(), 250.0f);
    EXPECT_FALSE(animator->getEventsManager());
}

TEST(AnimatorBase, DefaultsAreNeutral)
{
    boost::intrusive_ptr<QuietAnimator> animator(new QuietAnimator);
    EXPECT_FALSE(animator->clone());
    EXPECT_EQ(animator->getMaxStackedAnimator(), 0);
    EXPECT_EQ(animator->getLength(), 0.0f);
    animator->setAnimationLength(1500.0f);
    EXPECT_EQ(animator->getLength(), 1500.0f);
    EXPECT_EQ(animator->getInterpolationMode(), EIM_DEFAULT);
    EXPECT_EQ(animator->getEventsCallback(), &FxEchoNotHandledEvents);
    EXPECT_EQ(animator->getAnimationTrackEx(0), nullptr);
    EXPECT_EQ(animator->getBindURI(0), nullptr);
    EXPECT_FALSE(animator->isTrackEnabled(0));
    EXPECT_EQ(animator->setTarget("x", nullptr), 0);
    EXPECT_FALSE(animator->getCookie());
    animator->animateNode(nullptr, 42.0f);
    EXPECT_EQ(animator->Animated, 42.0f);

    // The null pointer is only there to pick the overload by its type. The returned list ends with
    // a null entry, which the last check relies on.
    const char* const* names = getStringsInternal(static_cast<E_INTERPOLATION_MODE*>(nullptr));
    EXPECT_STREQ(names[0], "Default");
    EXPECT_STREQ(names[1], "Step");
    EXPECT_STREQ(names[2], "Linear");
    EXPECT_EQ(names[3], nullptr);
}

// A looping timeline over a real event track: each key fires once per lap, wraps included.
TEST(AnimatorBase, EventsFireOncePerCrossingAlsoOnWrap)
{
    vntools::lsdb::Database d;
    vntools::lsdb::EventTable e;
    e.KeyTimeEncoding = EKT_MILLISECONDS_S32;
    e.TimeCount = 2;
    // 999 lies just before the end of the range, so the wrapping step 4 (900 to 1000, then 0 to
    // 200) crosses both keys.
    e.Times = Bytes<std::int32_t>({0, 999});
    e.Names = {{"lap"}, {"late"}};
    d.Events = e;
    LoadedDatabase db(d);
    ASSERT_TRUE(db.Ok);

    boost::intrusive_ptr<QuietAnimator> animator(new QuietAnimator);
    boost::intrusive_ptr<CTimelineController> tl(new CTimelineController);
    tl->setRange(0, 1000, true);
    animator->setTimelineCtrl(tl);
    boost::intrusive_ptr<CEventsManager> events(new CEventsManager(db.Image, db.Image.get(db.Image.root()->Events)));
    animator->setEventsManager(events);
    std::vector<std::pair<std::string, float>> fired;
    animator->setEventsCallback(
        [](const STriggeredEvent& event, void* user) {
            // `user` is the address of `fired`, which has to outlive every updateTime call below.
            static_cast<std::vector<std::pair<std::string, float>>*>(user)->emplace_back(event.name, event.elapsed);
        },
        &fired);
    // Steps of 300 ms: 0 is crossed in steps 1, 4 and 7 (wraps), 999 in steps 4, 7 and 10.
    std::vector<int> lapSteps, lateSteps;
    for (int step = 1; step <= 10; ++step) {
        // Events beyond this size were fired by the current step, which ties each one to its step
        // number.
        const std::size_t before = fired.size();
        animator->updateTime(300.0f);
        for (std::size_t i = before; i < fired.size(); ++i)
            (fired[i].first == "lap" ? lapSteps : lateSteps).push_back(step);
    }
    EXPECT_EQ(lapSteps, (std::vector<int>{1, 4, 7}));
    // Step 10 goes from 700 to exactly 1000: it crosses 999 but does not yet count as a new
    // crossing of 0.
    EXPECT_EQ(lateSteps, (std::vector<int>{4, 7, 10}));
}

} // namespace
