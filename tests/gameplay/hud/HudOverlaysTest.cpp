// The overlays' rules: the objective checklist, pickups, the logical box, radio line times, the
// trophy pop-up, ammunition notices and the placement of name tags.
#include "Hud/Layout/HudLogicalBox.h"
#include "Hud/Widgets/HudHintPanel.h"
#include "Hud/Widgets/HudObjectiveChecklist.h"
#include "Hud/Widgets/HudOverlayTimers.h"
#include "Hud/Widgets/HudPickupNotice.h"
#include "Hud/Widgets/HudTagPlacement.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A menu with a fixed number of labels, recording their state.
struct Menu : HudObjectiveChecklist::Labels {
    int count = 0;
    // The maps keep just the last call for a label, and reading a label with [] that was never set
    // inserts false.
    std::map<int, bool> visible, complete;
    std::map<int, int> text;
    explicit Menu(int n) : count(n) {}
    // Labels count from 1, so the id at index 0 of the list belongs to label 1.
    bool Exists(int n) const override { return n >= 1 && n <= count; }
    void SetVisible(int n, bool v) override { visible[n] = v; }
    void SetComplete(int n, bool c) override { complete[n] = c; }
    void SetText(int n, int id) override { text[n] = id; }
};

} // namespace

TEST(HudObjectiveChecklist, LabelsTheMovieLacksAreSkippedAndTheLastMatchWins)
{
    HudObjectiveChecklist list;
    Menu menu(2);
    list.SetMissionObjectives({100, 200, 300}, &menu);
    EXPECT_EQ(list.GetIds().size(), 3u);
    // Comparing the whole map also proves that no text was sent for label 3, which the menu lacks,
    // though its id stays in the list.
    EXPECT_EQ(menu.text, (std::map<int, int>{{1, 100}, {2, 200}}));
    EXPECT_FALSE(menu.visible[1]);
    EXPECT_FALSE(menu.visible[2]);

    // Kept without a menu too.
    HudObjectiveChecklist bare;
    bare.SetMissionObjectives({5}, nullptr);
    EXPECT_EQ(bare.GetIds().size(), 1u);

    // Two labels with one id: the later shows.
    HudObjectiveChecklist shared;
    Menu four(4);
    shared.SetMissionObjectives({100, 200, 100, 400}, &four);
    // The pair holds the id to show and the id to tick. 100 stands at labels 1 and 3, so the later
    // one, 3, appears; 200 stands at label 2, which is ticked.
    EXPECT_EQ(shared.SwitchObjective({100, 200}, &four), 2);
    EXPECT_TRUE(four.visible[3]);
    EXPECT_FALSE(four.visible[1]);
    EXPECT_TRUE(four.complete[2]);

    // Clearing resets the labels but keeps the ids, so the rebuild below needs no new
    // SetMissionObjectives.
    shared.ClearMissionObjectiveDisplay(four);
    EXPECT_FALSE(four.visible[3]);
    EXPECT_FALSE(four.complete[2]);
    EXPECT_EQ(shared.GetIds().size(), 4u);

    // The rebuild takes a list of such pairs: 200 and 400 show labels 2 and 4, and both labels
    // holding 100 end up ticked. The -1 matches no id in this list.
    shared.InitMissionObjectiveDisplay({{200, 100}, {400, -1}}, four);
    EXPECT_TRUE(four.visible[2]);
    EXPECT_TRUE(four.visible[4]);
    EXPECT_TRUE(four.complete[1]);
    EXPECT_TRUE(four.complete[3]);
}

TEST(HudPickupNotice, KindsAndFullness)
{
    // Ammunition type 3 and grenade kind 3 are the full ones here. Pickup kind 3 meets the first
    // and kind 11 the second, which fits grenades being numbered from 8 (11 - 8 = 3).
    auto fullAmmo = [](int type) { return type == 3; };
    auto fullGrenade = [](int kind) { return kind == 3; };
    struct Case {
        int kind;
        bool shown;
        int amount;
    } const cases[] = {{0, true, 30}, {3, true, -1}, {7, true, 30}, {8, false, 0}, {9, true, 30},
                       {10, true, 30}, {11, true, -1}, {12, false, 0}, {-1, false, 0}};
    for (Case const& c : cases) {
        // The pickup offers 30; an amount of -1 in the result replaces it when the player is
        // already full.
        HudPickupNotice::Notice const n = HudPickupNotice::Of(c.kind, 30, fullAmmo, fullGrenade);
        EXPECT_EQ(n.shown, c.shown) << c.kind;
        // For kinds that show nothing the table's amount is a mere filler, so it is not compared.
        if (c.shown) {
            EXPECT_EQ(n.amount, c.amount) << c.kind;
        }
    }
}

TEST(HudLogicalBox, MeasuredOnlyWhenCountedDownOrUnmeasured)
{
    // A count still running asks for a measure even when a size is known, and a size of 0 asks for
    // one even when the count has run out.
    EXPECT_TRUE(HudLogicalBox::ShouldMeasure(2, 1024));
    EXPECT_TRUE(HudLogicalBox::ShouldMeasure(0, 0));
    EXPECT_FALSE(HudLogicalBox::ShouldMeasure(0, 1024));
    // 960 x 640 on 1024 x 600: rx 0.9375 < ry 1.0667, x stretched.
    HUDControl::Vec f = HudLogicalBox::ResizeFactors(1, 1, 960, 640, 1024, 600);
    // The axis with the smaller ratio is scaled up to match the other: 1.0667 / 0.9375 gives about
    // 1.138 for x, while y keeps its 1.
    EXPECT_FLOAT_EQ(f.X, (640.0f / 600.0f) / (960.0f / 1024.0f));
    EXPECT_FLOAT_EQ(f.Y, 1.0f);
    f = HudLogicalBox::ResizeFactors(2, 2, 960, 640, 960, 640);
    EXPECT_EQ(f, HUDControl::Vec(2, 2)) << "equal ratios keep the scale";
    f = HudLogicalBox::ResizeFactors(1, 1, 1024, 768, 1024, 600);
    // Here the x ratio is 1024 / 1024 = 1 and the y ratio 768 / 600 = 1.28, so x becomes 1.28.
    EXPECT_FLOAT_EQ(f.X, (768.0f / 600.0f));
}

TEST(HudDialogTiming, LineTimesGrowWithTheText)
{
    struct Case {
        // Between 10 and 150 bytes the times fit a straight line from 3000 to 11000 ms: 80 bytes
        // is halfway, so 7000. Outside that range the time stays at the nearer end.
        int bytes, ms;
    } const cases[] = {{0, 3000}, {9, 3000}, {10, 3000}, {80, 7000}, {150, 11000}, {151, 11000}, {1000, 11000}};
    for (Case const& c : cases)
        EXPECT_EQ(HudDialogTiming::Duration(c.bytes), c.ms) << c.bytes;
}

TEST(HudTrophyPopup, ASecondTrophyWaitsUntilTheFirstIsGone)
{
    HudTrophyPopup popup;
    // The flag says whether the clip is still on screen. True comes back when the trophy can show
    // at once, false when it has to queue.
    EXPECT_TRUE(popup.Start(4, false));
    // The clip now shows; the second is queued.
    EXPECT_FALSE(popup.Start(7, true));
    EXPECT_EQ(popup.Queued(), 1u);
    // Update returns the next trophy to show, or -1 for none. The time adds up over calls, so 1999
    // + 1 reaches the 2000 ms limit.
    EXPECT_EQ(popup.Update(1999, true), -1);
    EXPECT_EQ(popup.GetState(), HudTrophyPopup::kShown);
    EXPECT_EQ(popup.Update(1, true), -1);
    EXPECT_EQ(popup.GetState(), HudTrophyPopup::kHiding);
    // Hiding but still visible: a new one is queued too, nothing comes out.
    EXPECT_FALSE(popup.Start(9, true));
    EXPECT_EQ(popup.Update(33, true), -1);
    // Gone from the screen: the next comes, one per frame.
    EXPECT_EQ(popup.Update(33, false), 7);
    // Waiting trophies come out in the order they were asked for, 7 before 9.
    EXPECT_EQ(popup.Update(33, false), 9);
    EXPECT_EQ(popup.Update(33, false), -1);
}

TEST(HudAmmoNotices, NoticesWaitForAFreeLabelOneAFrame)
{
    HudAmmoNotices notices;
    // Here the flag means that a label is free, the opposite sense of the trophy's flag: true
    // shows the notice now, false queues it.
    EXPECT_TRUE(notices.Start(1, 30, true));
    EXPECT_FALSE(notices.Start(2, 60, false));
    EXPECT_FALSE(notices.Start(9, 1, false));
    HudAmmoNotices::Notice n;
    EXPECT_FALSE(notices.Update(33, false, n));
    EXPECT_TRUE(notices.Update(33, true, n));
    EXPECT_EQ(n, HudAmmoNotices::Notice(2, 60));
    // Two notices were waiting and a label was free, yet one call took out just one.
    EXPECT_EQ(notices.Queued(), 1u);
    EXPECT_TRUE(notices.Update(33, true, n));
    EXPECT_EQ(n, HudAmmoNotices::Notice(9, 1));
}

TEST(HudTagPlacement, FrontSideAndBehind)
{
    HudTagPlacement const tags({960, 640, 0, 0});
    // In the middle: where it projects, no arrow; kept off the top.
    HudTagPlacement::Place p = tags.Front(480, -50, 0, -10);
    // The height of -50 is raised to 10, which fits a tag reaching 10 above its anchor and so just
    // touching the top edge.
    EXPECT_FLOAT_EQ(p.x, 480);
    EXPECT_FLOAT_EQ(p.y, 10);
    EXPECT_EQ(p.frame, 0);
    // Left edge: frame 10 falling to 0 at 50 pixels inside; right edge 30 rising toward 40.
    EXPECT_EQ(tags.Front(0, 320, 0, 0).frame, 10);
    // Halfway through the 50 pixel band half of the 10 frames are left: 10 * (1 - 25 / 50) = 5.
    EXPECT_EQ(tags.Front(25, 320, 0, 0).frame, 5);
    EXPECT_EQ(tags.Front(50, 320, 0, 0).frame, 0);
    EXPECT_EQ(tags.Front(960, 320, 0, 0).frame, 30);
    EXPECT_EQ(tags.Front(935, 320, 0, 0).frame, 35);
    // 900 is 60 pixels from the right edge, outside the band, so the arrow goes back to frame 0
    // instead of staying at 40.
    EXPECT_EQ(tags.Front(900, 320, 0, 0).frame, 0);
    // Near an edge the tag bends toward the middle height.
    EXPECT_FLOAT_EQ(tags.Front(25, 100, 0, 0).y, 320 + (100 - 320) * 0.5f);

    // Side gets only a horizontal position: below 0 pins the tag to the left edge, past the width
    // to the right one, at middle height.
    EXPECT_EQ(tags.Side(-5).frame, 10);
    EXPECT_FLOAT_EQ(tags.Side(-5).x, 0);
    EXPECT_EQ(tags.Side(1000).frame, 30);
    EXPECT_FLOAT_EQ(tags.Side(1000).y, 320);

    // Right behind: bottom centre, frame 20.
    p = tags.Behind(180);
    EXPECT_FLOAT_EQ(p.x, 480);
    EXPECT_FLOAT_EQ(p.y, 640);
    EXPECT_EQ(p.frame, 20);
    p = tags.Behind(-180);
    EXPECT_FLOAT_EQ(p.x, 480);
    EXPECT_EQ(p.frame, 20);
    // From 90 to 135 degrees the tag slides down the left edge: 10 of those 45 degrees put it at
    // 320 * (1 + 10 / 45), about 391.
    p = tags.Behind(100);
    EXPECT_FLOAT_EQ(p.x, 0);
    EXPECT_FLOAT_EQ(p.y, 320 * (1 + 10.0f / 45));
    EXPECT_EQ(p.frame, 10);
    EXPECT_EQ(tags.Behind(135).frame, 15);
    // Negative angles mirror the positive ones around frame 20: 15 becomes 25, and the left edge
    // becomes the right.
    EXPECT_EQ(tags.Behind(-135).frame, 25);
    EXPECT_FLOAT_EQ(tags.Behind(-100).x, 960);

    // A TV margin of 2 percent keeps the tag off the edges.
    HudTagPlacement const tv({1920, 1080, 38, 21});
    p = tv.Behind(100);
    EXPECT_FLOAT_EQ(p.x, 38);
    p = tv.Behind(180);
    EXPECT_FLOAT_EQ(p.y, 1080 - 21);
}

TEST(HudTagPlacement, AlphaMetresHeadingsAndLockOnMarkers)
{
    EXPECT_FLOAT_EQ(HudTagPlacement::Alpha(1000000), 1.0f);
    // This input lands midway between full and half opacity.
    EXPECT_FLOAT_EQ(HudTagPlacement::Alpha(7250000), 0.75f);
    EXPECT_FLOAT_EQ(HudTagPlacement::Alpha(20000000), 0.5f);
    // Hundredths are rounded to the nearest metre, with a half going up.
    EXPECT_EQ(HudTagPlacement::Metres(149), 1);
    EXPECT_EQ(HudTagPlacement::Metres(150), 2);
    // Headings run from 0 to 360 degrees with screen y pointing down, so a positive y gives 270
    // and a negative one 90.
    EXPECT_FLOAT_EQ(HudTagPlacement::Heading(0, 5), 270);
    EXPECT_FLOAT_EQ(HudTagPlacement::Heading(0, -5), 90);
    EXPECT_FLOAT_EQ(HudTagPlacement::Heading(-3, 0), 180);
    EXPECT_NEAR(HudTagPlacement::Heading(1, -1), 45, 1e-4);
    // Wrap brings an angle into the signed half-turn form that Behind is given above: 270 - 360 =
    // -90 and -200 + 360 = 160.
    EXPECT_FLOAT_EQ(HudTagPlacement::Wrap(270), -90);
    EXPECT_FLOAT_EQ(HudTagPlacement::Wrap(-200), 160);

    // Just the addresses serve, as distinct objects; no GameObject exists behind them, so Set must
    // not look inside.
    static char objects[4];
    auto o = [](int i) { return reinterpret_cast<GameObject const*>(&objects[i]); };
    HudLockOnTags lock;
    EXPECT_EQ(lock.Set(o(0)), 0);
    EXPECT_EQ(lock.Set(o(1)), 1);
    EXPECT_EQ(lock.Set(o(2)), 2);
    EXPECT_EQ(lock.Set(o(3)), -1) << "a fourth waits until one is cleared";
    lock.Clear();
    EXPECT_EQ(lock.Set(o(3)), 0);
}

TEST(HudHintPanel, AHintAskedForInACutsceneShowsForItsFullTimeAfterIt)
{
    HudHintPanel panel;
    // The arguments are whether hints are on and whether a cutscene runs; the result is whether
    // the hint shows now.
    EXPECT_FALSE(panel.ShowHint(true, true));
    EXPECT_TRUE(panel.IsDeferred());
    EXPECT_FALSE(panel.Update(5000, true));
    EXPECT_EQ(panel.GetState(), HudHintPanel::kNeverShown);
    EXPECT_TRUE(panel.Update(33, false)) << "the cutscene ended";
    EXPECT_EQ(panel.GetState(), HudHintPanel::kShown);
    // The 33 ms of the frame that revealed the hint do not count, nor do the 5000 ms of the
    // cutscene: it takes 9999 + 1 from here.
    EXPECT_FALSE(panel.Update(9999, false));
    EXPECT_TRUE(panel.Update(1, false));
    EXPECT_EQ(panel.GetState(), HudHintPanel::kHidden);

    // Hints off: nothing shows.
    HudHintPanel off;
    EXPECT_FALSE(off.ShowHint(false, false));
    EXPECT_EQ(off.GetState(), HudHintPanel::kNeverShown);
}

// A checkpoint reload drops both a hint up and one held back by a cutscene: neither shows after.
TEST(HudHintPanel, ACheckpointReloadDropsTheHintUpAndTheOneHeldBack)
{
    HudHintPanel up;
    ASSERT_TRUE(up.ShowHint(true, false));
    up.DropHint();
    // A hint that was up ends as kHidden, while one still held back stays kNeverShown, as checked
    // below.
    EXPECT_EQ(up.GetState(), HudHintPanel::kHidden);
    EXPECT_FALSE(up.Update(33, false));

    HudHintPanel held;
    ASSERT_FALSE(held.ShowHint(true, true));
    held.DropHint();
    EXPECT_FALSE(held.IsDeferred());
    EXPECT_FALSE(held.Update(33, false)) << "the cutscene's end shows nothing";
    EXPECT_EQ(held.GetState(), HudHintPanel::kNeverShown);
    EXPECT_TRUE(held.ShowHint(true, false)) << "the next hint shows";
}

TEST(HudHintPanel, TheSameObjectiveTextDoesNotReplayItsAnimation)
{
    HudHintPanel panel;
    static char const text[] = "Reach the bridge";
    panel.SetObjectiveText(text);
    // Starting marks the text as played, so a second start returns false until the text changes or
    // is stopped.
    EXPECT_TRUE(panel.StartObjective());
    panel.SetObjectiveText(text);
    EXPECT_FALSE(panel.StartObjective());
    panel.StopObjective();
    panel.SetObjectiveText(text);
    EXPECT_TRUE(panel.StartObjective()) << "stopped, the text counts as new";
}

TEST(HudDialogLine, LinesEndAfterTheirTimeAndACheckpointReloadKeepsThemHidden)
{
    HudDialogLine line;
    // The second argument is the text's length in bytes: 80 gives the 7000 ms of the timing rule
    // above.
    line.Start(12, 80);
    EXPECT_EQ(line.GetDuration(), 7000);
    EXPECT_FALSE(line.Update(6999));
    EXPECT_TRUE(line.Update(1));
    EXPECT_FALSE(line.IsRunning());
    // This does not depend on the line still running: an ended line still allows it, and only
    // Suppress takes it away here.
    EXPECT_TRUE(line.ShowsOnUnpause());
    line.Suppress();
    EXPECT_FALSE(line.ShowsOnUnpause());
    line.Start(13, 5);
    EXPECT_TRUE(line.ShowsOnUnpause()) << "a new line clears the reload's mark";
    // Before a first line there is nothing to bring back.
    HudDialogLine none;
    EXPECT_FALSE(none.ShowsOnUnpause());
}
