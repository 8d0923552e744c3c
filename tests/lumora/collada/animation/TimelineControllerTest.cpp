/*
 * Checks how a timeline controller steps, wraps or clamps its time, and when it calls the clip-end
 * callback. A table of steps drives most of the arithmetic, with a counting callback recording
 * what the controller looks like from inside the call. The later tests attach a clip library from
 * a small in-memory database, after which the range comes from the selected clip instead of
 * setRange. Refused clips, an empty library and a damaged one are covered too.
 */
#include "AnimationFixture.h"
#include "support/CaseName.h"

#include "lumora/collada/animation/CTimelineController.h"

#include <gtest/gtest.h>

using namespace animtest;

namespace {

struct Calls {
    int count = 0;
    float timeSeen = -1.0f;
    bool endReachedSeen = false;
};

// Runs inside update(), so it records the controller's state at the moment of the call. The cast
// relies on being registered only on CTimelineController objects.
void countCall(scene::ITimelineController* controller, void* userData)
{
    auto* calls = static_cast<Calls*>(userData);
    ++calls->count;
    calls->timeSeen = controller->getCurrentTime();
    calls->endReachedSeen = static_cast<CTimelineController*>(controller)->isEndReached();
}

struct StepCase {
    const char* name;
    float start, end;
    bool loop;
    float scale;
    float time;
    std::vector<float> steps;
    float expectedTime;
    int expectedCalls;
};

// Fields are positional: start, end, loop, scale, start time, steps, expected time, expected
// calls. A looping 950 + 2100 = 3050 passes the end three times, yet lands on 50 with one call. A
// clamped time calls once: the second step of 100 from 1000 stays silent. Landing exactly on the
// end, 900 + 100, is no overshoot, while a zero step from 1200 still wraps to 200.
const StepCase kStepCases[] = {
    {"LoopWrapsOnce", 0, 1000, true, 1, 950, {100}, 50, 1},
    {"LoopLongStepCallsOnce", 0, 1000, true, 1, 950, {2100}, 50, 1},
    {"ClampCallsOnFirstReachOnly", 0, 1000, false, 1, 950, {100, 100}, 1000, 1},
    {"BackwardsWrapsAtStart", 0, 1000, true, -1, 50, {100}, 950, 1},
    {"BackwardsClampsAtStart", 0, 1000, false, -1, 50, {100}, 0, 1},
    {"ZeroRangeGoesToOtherBound", 500, 500, true, 1, 500, {10}, 500, 1},
    {"ZeroStepInsideDoesNothing", 0, 1000, true, 1, 500, {0}, 500, 0},
    {"ZeroStepBeyondEndWraps", 0, 1000, true, 1, 1200, {0}, 200, 1},
    {"ScaleZeroFreezes", 0, 1000, true, 0, 300, {100, 5000}, 300, 0},
    {"ScaleTwoDoublesSteps", 0, 1000, true, 2, 100, {100, 100}, 500, 0},
    {"EndExactlyIsNoOvershoot", 0, 1000, false, 1, 900, {100}, 1000, 0},
};

class TimelineStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(TimelineStep, TimeAndCallbacksFollowTheRange)
{
    const StepCase& c = GetParam();
    boost::intrusive_ptr<CTimelineController> tl(new CTimelineController);
    Calls calls;
    tl->setClipEndCallback(countCall, &calls);
    tl->setRange(c.start, c.end, false);
    tl->setLoop(c.loop);
    tl->setScale(c.scale);
    // Set after the range, so the first update starts from the case's own time, even one outside
    // the range such as 1200.
    tl->jumpTo(c.time);
    float before = c.time;
    for (float step : c.steps) {
        const int callsBefore = calls.count;
        tl->update(step);
        // A callback sees the time of before the step.
        if (calls.count != callsBefore) {
            EXPECT_EQ(calls.timeSeen, before);
        }
        before = tl->getCurrentTime();
    }
    EXPECT_FLOAT_EQ(tl->getCurrentTime(), c.expectedTime);
    EXPECT_EQ(calls.count, c.expectedCalls);
    // The last step is the scaled size without sign, not the distance moved: scale -1 and step 100
    // give 100, and the wrapped 2100 stays 2100.
    EXPECT_FLOAT_EQ(tl->getLastStep(), std::fabs(c.steps.back() * c.scale));
}

INSTANTIATE_TEST_SUITE_P(Cases, TimelineStep, ::testing::ValuesIn(kStepCases),
                         [](const auto& info) { return vntest::CaseName(info.param.name); });

// The end counts as reached only when passed: from 950, 50 lands on 1000 and is false, 51 is true.
// With a negative scale the start is the bound, so 951 is needed.
TEST(TimelineController, WillReachClipEndAnswersWithoutMoving)
{
    boost::intrusive_ptr<CTimelineController> tl(new CTimelineController);
    tl->setRange(0, 1000, true);
    tl->jumpTo(950);
    EXPECT_FALSE(tl->willReachClipEnd(50));
    EXPECT_TRUE(tl->willReachClipEnd(51));
    tl->setScale(-1);
    EXPECT_FALSE(tl->willReachClipEnd(950));
    EXPECT_TRUE(tl->willReachClipEnd(951));
    EXPECT_EQ(tl->getCurrentTime(), 950);
}

TEST(TimelineController, NonLoopingCallbackSeesEndReachedAndJumpRearmsIt)
{
    boost::intrusive_ptr<CTimelineController> tl(new CTimelineController);
    Calls calls;
    tl->setClipEndCallback(countCall, &calls);
    tl->setRange(0, 1000, true);
    tl->setLoop(false);
    // Overshoots the end, and the flag is already set when the callback runs, although the time it
    // sees is still the old one.
    tl->update(1500);
    EXPECT_EQ(calls.count, 1);
    EXPECT_TRUE(calls.endReachedSeen);
    // Jumping clears the end flag; without that, the clamped 900 + 200 would not call back a
    // second time.
    tl->jumpTo(900);
    EXPECT_FALSE(tl->isEndReached());
    tl->update(200);
    EXPECT_EQ(calls.count, 2);
    EXPECT_EQ(tl->getCurrentTime(), 1000);
}

// "Walk" appears twice on purpose, to show which one a lookup by name returns.
vntools::lsdb::Database clipDatabase()
{
    vntools::lsdb::Database d;
    d.Clips = {{"Walk", 0, 1000}, {"Run", 1000, 1600}, {"Walk", 2000, 2500}};
    return d;
}

TEST(TimelineController, ClipLibrarySelectsRangesByIndexAndName)
{
    LoadedDatabase db(clipDatabase());
    ASSERT_TRUE(db.Ok);
    boost::intrusive_ptr<CTimelineController> tl(new CTimelineController);
    tl->jumpTo(123);
    // Attaching selects clip 0 and moves the time from 123 to that clip's start.
    tl->setAnimationClips(&db.Image, &db.Image.root()->Clips);
    EXPECT_EQ(tl->getClipCount(), 3);
    EXPECT_EQ(tl->getCurrentClipIndex(), 0);
    EXPECT_EQ(tl->getRangeStart(), 0);
    EXPECT_EQ(tl->getRangeEnd(), 1000);
    EXPECT_EQ(tl->getCurrentTime(), 0);

    // Names ignore case; the first of two equal names wins.
    EXPECT_EQ(tl->getClipIndex("RUN"), 1);
    EXPECT_EQ(tl->getClipIndex("walk"), 0);
    EXPECT_TRUE(tl->setClip("run"));
    EXPECT_EQ(tl->getCurrentClipIndex(), 1);
    EXPECT_EQ(tl->getRangeStart(), 1000);
    EXPECT_EQ(tl->getRangeEnd(), 1600);
    EXPECT_EQ(tl->getCurrentTime(), 1000);
    EXPECT_STREQ(tl->getClipName(1), "Run");
    EXPECT_EQ(tl->getClipLength(1), 600);
    EXPECT_EQ(tl->getCurrentClipLength(), 600);

    // With a library the range stays the clip's.
    tl->setRange(5, 6, true);
    EXPECT_EQ(tl->getRangeStart(), 1000);
    EXPECT_EQ(tl->getRangeEnd(), 1600);
    EXPECT_EQ(tl->getCurrentTime(), 1000);
}

// byName picks which setClip overload is called; the other of index and text is then unused.
struct BadClip {
    const char* name;
    bool byName;
    int index;
    const char* text;
    const char* message;
};

class TimelineBadClip : public ::testing::TestWithParam<BadClip> {};

TEST_P(TimelineBadClip, IsRefusedWithOneLineAndChangesNothing)
{
    const BadClip& c = GetParam();
    LoadedDatabase db(clipDatabase());
    ASSERT_TRUE(db.Ok);
    boost::intrusive_ptr<CTimelineController> tl(new CTimelineController);
    tl->setAnimationClips(&db.Image, &db.Image.root()->Clips);
    ASSERT_TRUE(tl->setClip(1));
    // Moves off the clip's start, to 1100, so a refused call that rewound the time would show.
    tl->update(100);
    // Opened after the setup, so the single error counted comes from the refused call.
    lsdbtest::LogCapture log;
    EXPECT_FALSE(c.byName ? tl->setClip(c.text) : tl->setClip(c.index));
    EXPECT_EQ(log->at(ELL_ERROR).size(), 1u);
    EXPECT_TRUE(log->has(ELL_ERROR, c.message));
    EXPECT_EQ(tl->getCurrentClipIndex(), 1);
    EXPECT_EQ(tl->getRangeStart(), 1000);
    EXPECT_EQ(tl->getRangeEnd(), 1600);
    EXPECT_EQ(tl->getCurrentTime(), 1100);
}

const BadClip kBadClips[] = {
    {"UnknownName", true, 0, "jump", "Unknown animation clip: jump"},
    {"IndexPastEnd", false, 3, nullptr, "out of range"},
    {"NegativeIndex", false, -1, nullptr, "out of range"},
};

INSTANTIATE_TEST_SUITE_P(Cases, TimelineBadClip, ::testing::ValuesIn(kBadClips),
                         [](const auto& info) { return vntest::CaseName(info.param.name); });

// With no library any name maps to index 0 and any index has the range's length, 700 - 200 = 500.
// setClip(3) succeeds but only rewinds the time from 400 to 200.
TEST(TimelineController, WithoutLibraryClipsAreTheRange)
{
    boost::intrusive_ptr<CTimelineController> tl(new CTimelineController);
    tl->setRange(200, 700, false);
    tl->jumpTo(400);
    EXPECT_STREQ(tl->getClipName(0), "");
    EXPECT_EQ(tl->getClipCount(), 0);
    EXPECT_EQ(tl->getClipIndex("anything"), 0);
    EXPECT_TRUE(tl->setClip(3));
    EXPECT_EQ(tl->getCurrentClipIndex(), 0);
    EXPECT_EQ(tl->getRangeStart(), 200);
    EXPECT_EQ(tl->getRangeEnd(), 700);
    EXPECT_EQ(tl->getCurrentTime(), 200);
    EXPECT_EQ(tl->getClipLength(7), 500);
}

// An attached library without clips still blocks setRange, and an unknown name gives -1 with an
// error, not the 0 returned without a library. The time stays at 0.5.
TEST(TimelineController, EmptyLibraryGivesUnitRangeAndStaysAttached)
{
    LoadedDatabase db(vntools::lsdb::Database{});
    ASSERT_TRUE(db.Ok);
    boost::intrusive_ptr<CTimelineController> tl(new CTimelineController);
    tl->jumpTo(0.5f);
    tl->setAnimationClips(&db.Image, &db.Image.root()->Clips);
    EXPECT_TRUE(tl->hasAnimationClips());
    EXPECT_EQ(tl->getRangeStart(), 0);
    EXPECT_EQ(tl->getRangeEnd(), 1);
    EXPECT_EQ(tl->getCurrentTime(), 0.5f);
    tl->setRange(0, 900, false);
    EXPECT_EQ(tl->getRangeEnd(), 1);
    lsdbtest::LogCapture log;
    EXPECT_EQ(tl->getClipIndex("Walk"), -1);
    EXPECT_TRUE(log->has(ELL_ERROR, "Unknown animation clip: Walk"));
    // Detaching lets the range be set again.
    tl->setAnimationClips(nullptr, nullptr);
    tl->setRange(0, 900, false);
    EXPECT_EQ(tl->getRangeEnd(), 900);
}

TEST(TimelineController, LibraryOutsideTheImageAttachesEmpty)
{
    LoadedDatabase db(clipDatabase());
    ASSERT_TRUE(db.Ok);
    res::vector<SAnimationClip> broken = db.Image.root()->Clips;
    // Changes a copy, so the image keeps its three clips; the claimed 1048576 clips cannot fit in
    // it. The controller logs an error and behaves as with an empty library, range end 1.
    broken.Count = 1 << 20;
    lsdbtest::LogCapture log;
    boost::intrusive_ptr<CTimelineController> tl(new CTimelineController);
    tl->setAnimationClips(&db.Image, &broken);
    EXPECT_TRUE(log->has(ELL_ERROR, "outside"));
    EXPECT_EQ(tl->getClipCount(), 0);
    EXPECT_EQ(tl->getRangeEnd(), 1);
}

} // namespace
