/*
 * Feeds touches into a tracker and checks the points it reports. The touch calls, and OnEvent for
 * framework events, only queue; points change when update is called, and its argument is the
 * current time in milliseconds, not the length of a frame. Positions go in as render target pixels
 * and come out in logical screen units. A released point stays listed for a while but inactive, so
 * getTouchPoint gives null where getTouchPointInfo still finds it.
 */
#include "Hud/Input/TouchScreenBase.h"

#include "vnf/events/CoreEvent.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using V = lumora::core::vector2d<float>;

// A tracker whose render target is twice the logical screen, as on a high-density display.
class Tracker : public TouchScreenBase {
public:
    void updateVnf() override {}
    // Tests that want positions unscaled set these to the logical 1024 by 600.
    int targetW = 2048;
    int targetH = 1200;

protected:
    void GetRenderTargetSize(int& w, int& h) const override
    {
        w = targetW;
        h = targetH;
    }
    void GetLogicalScreenSize(int& w, int& h) const override
    {
        w = 1024;
        h = 600;
    }
};

} // namespace

TEST(TouchScreen, PositionsAreScaledFromTheRenderTargetToTheLogicalScreen)
{
    // Each position is multiplied by logical size over target size: 200 * 1024 / 2048 = 100 and
    // 600 * 600 / 1200 = 300. The last case scales up: 10 * 1024 / 512 = 20.
    struct Case {
        int targetW, targetH;
        V in, out;
    } const cases[] = {
        {2048, 1200, {200, 600}, {100, 300}},
        {1024, 600, {200, 600}, {200, 600}},
        {512, 300, {10, 30}, {20, 60}},
    };
    for (Case const& c : cases) {
        Tracker t;
        t.targetW = c.targetW;
        t.targetH = c.targetH;
        t.touchBegan(c.in, 1);
        t.update(10);
        ASSERT_NE(t.getTouchPoint(1), nullptr);
        EXPECT_EQ(*t.getTouchPoint(1), c.out) << c.targetW;
    }
}

TEST(TouchScreen, FrameworkTouchEventsAreQueuedAndConsumed)
{
    Tracker t;
    vnf::TouchPadEvent e;
    e.type = vnf::IET_TOUCHPAD_BEGAN;
    e.touchId = 3;
    e.position = {400, 100};
    EXPECT_TRUE(t.OnEvent(e));
    e.type = vnf::IET_TOUCHPAD_MOVED;
    EXPECT_TRUE(t.OnEvent(e));
    e.type = vnf::IET_TOUCHPAD_ENDED;
    EXPECT_TRUE(t.OnEvent(e));
    vnf::CoreEvent key;
    key.type = vnf::IET_KEY_PRESSED;
    EXPECT_FALSE(t.OnEvent(key));
    EXPECT_EQ(t.QueuedEventCount(), 3);
    t.update(0);
    // The release is already queued too, but a point pressed in this update stays active until the
    // next one.
    ASSERT_NE(t.getTouchPoint(3), nullptr);
    EXPECT_EQ(*t.getTouchPoint(3), V(200, 50));
}

// What the tracker shows frame by frame for queued event sequences: which points are active,
// which are listed, and what waits in the queue.
TEST(TouchScreen, TrackingTable)
{
    struct Event {
        int frame;
        int kind;  // 0 began, 1 ended, 2 moved, 3 cancelled
        int id;
        V at;
    };
    struct Seen {
        int frame;
        int id;
        bool listed;
        bool active;
    };
    struct Case {
        char const* name;
        std::vector<Event> events;
        std::vector<Seen> seen;
    } const cases[] = {
        {"press and release in one frame: active for exactly one frame",
         {{0, 0, 1, {100, 100}}, {0, 1, 1, {100, 100}}},
         {{0, 1, true, true}, {1, 1, true, false}, {2, 1, true, false}}},
        {"release then press of another finger: the press waits a frame",
         {{0, 0, 1, {10, 10}}, {1, 1, 1, {10, 10}}, {1, 0, 2, {50, 50}}},
         {{1, 1, true, false}, {1, 2, false, false}, {2, 2, true, true}}},
        {"two fingers down together both land in the same frame",
         {{0, 0, 1, {10, 10}}, {0, 0, 2, {50, 50}}},
         {{0, 1, true, true}, {0, 2, true, true}}},
        {"moves and ends of unknown touches are ignored",
         {{0, 2, 9, {10, 10}}, {0, 1, 9, {10, 10}}},
         {{0, 9, false, false}}},
        {"a finger leaving the screen (cancelled) stays listed inactive",
         {{0, 0, 4, {10, 10}}, {1, 3, 4, {10, 10}}},
         {{0, 4, true, true}, {1, 4, true, false}}},
        {"a released point is erased more than 300 ms after its release",
         {{0, 0, 5, {10, 10}}, {1, 1, 5, {10, 10}}},
         {{10, 5, true, false}, {11, 5, false, false}}},
    };
    for (Case const& c : cases) {
        Tracker t;
        t.targetW = 1024;
        t.targetH = 600;
        int lastFrame = 0;
        // The run ends with the last frame that has an expectation; an event placed after it would
        // not be fed.
        for (Seen const& s : c.seen)
            lastFrame = std::max(lastFrame, s.frame);
        for (int frame = 0; frame <= lastFrame; ++frame) {
            for (Event const& e : c.events) {
                if (e.frame != frame)
                    continue;
                if (e.kind == 0)
                    t.touchBegan(e.at, e.id);
                else if (e.kind == 1)
                    t.touchEnded(e.at, e.id);
                else if (e.kind == 2)
                    t.touchMoved(e.at, e.id);
                else
                    t.touchCancelled(e.at, e.id);
            }
            // Frames are 33 ms apart. In the last case the release lands at 33 ms: frame 10 is at
            // 330, 297 ms later, and the point is kept; frame 11 is at 363, 330 ms later, and it
            // is gone.
            t.update(frame * 33);
            for (Seen const& s : c.seen) {
                if (s.frame != frame)
                    continue;
                TouchScreenBase::_TouchPointInfo const* info = t.getTouchPointInfo(s.id);
                EXPECT_EQ(info != nullptr, s.listed) << c.name << ", frame " << frame << ", id " << s.id;
                EXPECT_EQ(t.getTouchPoint(s.id) != nullptr, s.active) << c.name << ", frame " << frame;
                // An unlisted id has no info to read, and a failed EXPECT_EQ above does not stop
                // the test.
                if (info) {
                    EXPECT_EQ(info->active, s.active) << c.name << ", frame " << frame;
                }
            }
        }
    }
}

TEST(TouchScreen, CancelledPointReportsOffScreenPosition)
{
    Tracker t;
    t.targetW = 1024;
    t.targetH = 600;
    t.touchBegan({10, 20}, 1);
    t.update(0);
    t.touchCancelled({10, 20}, 1);
    t.update(33);
    ASSERT_NE(t.getTouchPointInfo(1), nullptr);
    EXPECT_EQ(t.getTouchPointInfo(1)->position, V(-100, -100));
    // The jump from (10, 20) to (-100, -100) must not show up as finger movement.
    EXPECT_EQ(t.getTouchDisplacement(1), V(0, 0));
}

TEST(TouchScreen, MovesAreSmoothedOver75MillisecondsOfFrameTime)
{
    Tracker t;
    t.targetW = 1024;
    t.targetH = 600;
    t.touchBegan({0, 0}, 1);
    t.update(0);
    EXPECT_TRUE(t.getTouchPointInfo(1)->firstTouch);
    t.touchMoved({90, 30}, 1);
    // Frames of 25 ms: a third of the way, half of the rest, then all of it.
    struct Step {
        int time;
        V position;
        V displacement;
    } const steps[] = {
        {25, {30, 10}, {30, 10}},
        {50, {60, 20}, {30, 10}},
        {75, {90, 30}, {30, 10}},
        {100, {90, 30}, {0, 0}},
    };
    // Each step covers the frame time over the time left: 90 * 25/75 = 30, then 60 * 25/50 = 30
    // more, then the last 30 * 25/25. Displacement is the change since the previous update, hence
    // 0 at 100.
    for (Step const& s : steps) {
        t.update(s.time);
        EXPECT_EQ(*t.getTouchPoint(1), s.position) << s.time;
        EXPECT_EQ(t.getTouchDisplacement(1), s.displacement) << s.time;
    }
    // A move to where the point already is only refreshes its time.
    t.touchMoved({90, 30}, 1);
    t.update(125);
    EXPECT_EQ(t.getTouchPointInfo(1)->smoothingTimeLeft, 0);
    EXPECT_EQ(t.getTouchPointInfo(1)->lastChangeTime, 125);
    // A long frame lands on the target at once.
    t.touchMoved({0, 0}, 1);
    // 175 ms have passed since the update at 125, more than the whole 75 ms of smoothing.
    t.update(300);
    EXPECT_EQ(*t.getTouchPoint(1), V(0, 0));
}

TEST(TouchScreen, TheQueueHolds256EventsAndRefusesMore)
{
    Tracker t;
    // Touch 1 was never pressed: queueing does not check the id, so these moves fill the queue
    // without making a point.
    for (int i = 0; i < TouchScreenBase::kQueueSize; ++i)
        EXPECT_TRUE(t.touchMoved({1, 1}, 1));
    EXPECT_FALSE(t.touchBegan({1, 1}, 2));
    EXPECT_EQ(t.QueuedEventCount(), 256);
    // One update empties even a full queue. The refused press is lost, not postponed, so touch 2
    // has no point until it is pressed again.
    t.update(0);
    EXPECT_EQ(t.QueuedEventCount(), 0);
    EXPECT_EQ(t.getTouchPointInfo(2), nullptr);
    EXPECT_TRUE(t.touchBegan({1, 1}, 2));
}

TEST(TouchScreen, ResetDropsQueuedEventsAndPoints)
{
    Tracker t;
    t.touchBegan({1, 1}, 1);
    t.update(0);
    // Point 1 is tracked and press 2 still waits, so Reset has both to drop; the later update
    // shows that the press does not come back.
    t.touchBegan({1, 1}, 2);
    t.Reset();
    EXPECT_EQ(t.QueuedEventCount(), 0);
    EXPECT_EQ(t.GetTouchListSize(), 0);
    t.update(10);
    EXPECT_EQ(t.GetTouchListSize(), 0);
}

TEST(TouchScreen, RotatedScreenMirrorsPositions)
{
    Tracker t;
    t.targetW = 1024;
    t.targetH = 600;
    t.SetRotated(true);
    t.touchBegan({24, 100}, 1);
    t.update(0);
    // Both axes are mirrored within the logical screen: 1024 - 24 = 1000 and 600 - 100 = 500.
    EXPECT_EQ(*t.getTouchPoint(1), V(1000, 500));
}

TEST(TouchScreen, CleanUpIsSafeAcrossClockWrap)
{
    Tracker t;
    t.update(INT32_MAX - 100);
    t.touchBegan({1, 1}, 1);
    t.update(INT32_MAX - 50);
    t.touchEnded({1, 1}, 1);
    t.update(INT32_MAX - 40);
    t.update(INT32_MIN + 100);  // 141 ms after the release
    EXPECT_NE(t.getTouchPointInfo(1), nullptr);
    // 341 ms after the release, past the 300 ms limit. The age has to come from a difference that
    // wraps, as the raw time is now negative and compares as earlier than the release.
    t.update(INT32_MIN + 300);
    EXPECT_EQ(t.getTouchPointInfo(1), nullptr);
}
