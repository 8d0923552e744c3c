/*
 * Plays small movies built from tags and compares the script log, the display list and the current
 * frame as they advance. A frame has two sides: its placements change the display list at once,
 * while its actions are queued, so a goto can rebuild the picture and leave the actions for the
 * next step. The tests follow this split through loops, jumps in both directions, jumps made by
 * actions, nested clips and frame calls. The rest check the time accumulator, the steadiness of
 * pooled memory and the root's frame rate, background and display bounds.
 */
#include <gtest/gtest.h>

#include "ClipFixture.h"
#include "vecta/core/GrowableUnitHeap.h"

using namespace vecta;
using namespace swfwriter;
using Log = std::vector<std::string>;

namespace {

class PlaybackTest : public vectatest::ClipFixture {
protected:
    // Four frames: 0 places a shape at depth 1 and says f0; 1 places depth 2 and says f1;
    // 2 places depth 3 and says f2; 3 says f3.
    Root* fourFrames()
    {
        // Placements pile up, one per frame for the first three, so the list of depths shows which
        // frames have been applied without reading the log.
        return play(concat({defineShape(1, {0, 200, 0, 200}), placeObject2(placeAt(1, 1)), say("f0"), showFrame(),
                            placeObject2(placeAt(2, 1)), say("f1"), showFrame(), placeObject2(placeAt(3, 1)),
                            say("f2"), showFrame(), say("f3"), showFrame(), endTag()}),
                    4);
    }
    // Reads the depths in list order, so comparing the result also checks that the list is sorted.
    std::vector<int> depths() const
    {
        std::vector<int> out;
        DisplayList& list = clip()->getDisplayList();
        for (int i = 0; i < list.size(); ++i)
            out.push_back(list.get(i)->getDepth());
        return out;
    }
};

TEST_F(PlaybackTest, FirstAdvanceFiresLoadBeforeFrameZeroActionsAndNoEnterFrame)
{
    fourFrames();
    ASSERT_NE(clip(), nullptr);
    EXPECT_EQ(depths(), (std::vector<int>{1}));
    EXPECT_TRUE(script.log.empty()); // building frame 0 runs nothing yet
    root->advance(0.0f, false);      // the accumulator starts full: the first frame runs
    EXPECT_EQ(script.log, (Log{"root:onLoad", "f0"}));
    EXPECT_EQ(clip()->getCurrentFrame(), 0);
    EXPECT_TRUE(root->isFirstFrameDone());
    for (int i = 0; i < 4; ++i)
        step();
    EXPECT_EQ(script.log, (Log{"root:onLoad", "f0", "f1", "f2", "f3", "f0"}));
    EXPECT_EQ(clip()->getCurrentFrame(), 0);
}

TEST_F(PlaybackTest, InitActionsRunOnceBeforeLoadAndTheFrameActions)
{
    Bytes init = concat({actionPushString("init"), Bytes{0}});
    play(concat({defineSprite(5, 1, concat({showFrame(), endTag()})), doInitAction(5, init), say("frame"),
                 showFrame(), endTag()}),
         2);
    root->advance(0.0f, false);
    EXPECT_EQ(script.log, (Log{"init", "root:onLoad", "frame"}));
    // Two declared frames make the clip loop, so the second of these steps enters frame 0 again.
    step();
    step(); // back on frame 0: init actions do not run again
    EXPECT_EQ(script.log, (Log{"init", "root:onLoad", "frame", "frame"}));
}

TEST_F(PlaybackTest, OneFramePlayingClipNeverRerunsFrameZero)
{
    play(concat({say("once"), showFrame(), endTag()}), 1);
    // A whole second is far more than a frame interval, so it is not lack of time that keeps frame
    // 0 from running again.
    for (int i = 0; i < 5; ++i)
        root->advance(1.0f, false);
    EXPECT_EQ(script.log, (Log{"root:onLoad", "once"}));
    EXPECT_EQ(clip()->getPlayState(), Character::kPlaying);
    // Nothing left to do: the clip drops out of the advance pass.
    EXPECT_FALSE(clip()->getNeedAdvance());
    // Setting the play state asks for an advance again, even when the new state is stopped.
    clip()->setPlayState(Character::kStopped);
    EXPECT_TRUE(clip()->getNeedAdvance());
}

TEST_F(PlaybackTest, LoopKeepsWhatFrameZeroPlacesAndDropsTheRest)
{
    fourFrames();
    root->advance(0.0f, false);
    // The pointer is kept to tell a surviving instance from an equal new one at the same depth.
    Character* first = clip()->getDisplayList().get_character_at_depth(1);
    for (int i = 0; i < 3; ++i)
        step();
    EXPECT_EQ(depths(), (std::vector<int>{1, 2, 3}));
    step(); // back to frame 0
    EXPECT_EQ(clip()->getCurrentFrame(), 0);
    EXPECT_EQ(depths(), (std::vector<int>{1}));
    // Re-placed as a move: the same instance stays.
    EXPECT_EQ(clip()->getDisplayList().get_character_at_depth(1), first);
}

TEST_F(PlaybackTest, GotoBackwardsUndoesFramesInReverseAndSkipsTheirActions)
{
    fourFrames();
    root->advance(0.0f, false);
    for (int i = 0; i < 3; ++i)
        step();
    ASSERT_EQ(clip()->getCurrentFrame(), 3);
    script.log.clear();
    // Going from 3 to 0 takes back depth 3, then depth 2, and leaves depth 1, which frame 0
    // placed.
    EXPECT_TRUE(clip()->gotoFrame(0));
    EXPECT_EQ(depths(), (std::vector<int>{1}));
    EXPECT_EQ(clip()->getPlayState(), Character::kStopped);
    EXPECT_TRUE(script.log.empty()); // the target's actions wait for the next step
    step();
    EXPECT_EQ(script.log, (Log{"f0"}));
    step();
    EXPECT_EQ(clip()->getCurrentFrame(), 0);
}

TEST_F(PlaybackTest, ReplaceKeepsThePlaceAndGoingBackRestoresTheFirstCharacter)
{
    swfwriter::PlaceObject2 first = placeAt(1, 1);
    first.hasMatrix = true;
    first.matrix.translateX = 500;
    // Move together with a character id means replace: the new character takes over depth 1 and,
    // as no matrix is given, inherits the translation of 500.
    swfwriter::PlaceObject2 replace;
    replace.move = true;
    replace.depth = 1;
    replace.characterId = 2;
    play(concat({defineShape(1, {0, 20, 0, 20}), defineShape(2, {0, 40, 0, 40}), placeObject2(first), showFrame(),
                 placeObject2(replace), showFrame(), endTag()}),
         2);
    root->advance(0.0f, false);
    step();
    Character* now = clip()->getDisplayList().get_character_at_depth(1);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->getId(), 2);
    EXPECT_FLOAT_EQ(now->getMatrix().m02, 500.0f);
    EXPECT_EQ(clip()->getDisplayList().size(), 1);
    // Going back has to restore character 1, which is no longer in the list, instead of just
    // removing its replacement.
    EXPECT_TRUE(clip()->gotoFrame(0));
    now = clip()->getDisplayList().get_character_at_depth(1);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->getId(), 1);
    EXPECT_EQ(clip()->getDisplayList().size(), 1);
}

TEST_F(PlaybackTest, GotoForwardsReplaysStateOnlyAndRunsOnlyTheTargetActions)
{
    fourFrames();
    root->advance(0.0f, false);
    script.log.clear();
    // Frames 1 and 2 are passed through for their placements, which is why depths 2 and 3 appear,
    // but their f1 and f2 are dropped.
    EXPECT_TRUE(clip()->gotoFrame(3));
    EXPECT_EQ(depths(), (std::vector<int>{1, 2, 3}));
    step();
    EXPECT_EQ(script.log, (Log{"f3"}));
    EXPECT_EQ(clip()->getCurrentFrame(), 3);
}

TEST_F(PlaybackTest, GotoOutOfRangeOrToTheCurrentFrameStopsAndAnswersFalse)
{
    fourFrames();
    root->advance(0.0f, false);
    // One index below the range, one equal to the frame count, and the current frame itself.
    struct Case {
        int frame;
    } cases[] = {{-1}, {4}, {0}};
    for (Case c : cases) {
        // Playing is set anew for each case, so the stopped state seen below comes from the
        // refused goto.
        clip()->setPlayState(Character::kPlaying);
        EXPECT_FALSE(clip()->gotoFrame(c.frame)) << c.frame;
        EXPECT_EQ(clip()->getPlayState(), Character::kStopped);
        EXPECT_EQ(clip()->getCurrentFrame(), 0);
    }
    EXPECT_TRUE(clip()->gotoFrame(String("3")));
    EXPECT_EQ(clip()->getCurrentFrame(), 2); // script frame numbers are 1-based
}

TEST_F(PlaybackTest, LabelsAreFoundWithoutRegardToCase)
{
    play(concat({showFrame(), frameLabel("Menu"), say("menu"), showFrame(), endTag()}), 2);
    root->advance(0.0f, false);
    EXPECT_EQ(clip()->getFrameIdFromLabel("MENU"), 1);
    EXPECT_FALSE(clip()->gotoLabeledFrame("nowhere"));
    EXPECT_EQ(clip()->getPlayState(), Character::kPlaying); // untouched
    EXPECT_TRUE(clip()->gotoFrame(String("menu")));
    EXPECT_EQ(clip()->getCurrentFrame(), 1);
}

TEST_F(PlaybackTest, ActionsThatGotoAgainRunAtMostTwelvePassesPerStep)
{
    // Each frame's action jumps to the other one: an endless chain of gotos.
    play(concat({actions({actionPushString("a"), actionGotoFrame(1)}), showFrame(),
                 actions({actionPushString("b"), actionGotoFrame(0)}), showFrame(), endTag()}),
         2);
    root->advance(0.0f, false);
    EXPECT_EQ(script.log, (Log{"root:onLoad", "a"}));
    char const* message = "stop recursive loop gotoAndPlay/gotoAndStop (more than 10)";
    EXPECT_EQ(countLogged(message), 0);
    script.log.clear();
    // The first advance ran a alone and left the jump pending. This step alternates b, a, b, a
    // until 12 passes have run, logs the message once and keeps the rest for later; without a
    // limit the chain would not end.
    step();
    EXPECT_EQ(script.log.size(), 12u);
    EXPECT_EQ(countLogged(message), 1);
    script.log.clear();
    step(); // what was left continues in the next step
    EXPECT_EQ(script.log.size(), 12u);
    EXPECT_EQ(countLogged(message), 2);
}

TEST_F(PlaybackTest, GotoInsideActionsCarriesQueuedActionsOver)
{
    // Frame 0 stops and jumps to frame 2; frame 2 says so. Frame 1 never speaks.
    play(concat({actions({actionStop(), actionGotoFrame(2)}), say("after"), showFrame(), say("f1"), showFrame(),
                 say("f2"), showFrame(), endTag()}),
         3);
    root->advance(0.0f, false);
    // "after" was queued with frame 0 and is carried over by the goto.
    step();
    EXPECT_EQ(script.without({"onLoad"}), (Log{"after", "f2"}));
    EXPECT_EQ(clip()->getCurrentFrame(), 2);
    step();
    EXPECT_EQ(clip()->getCurrentFrame(), 2);
}

TEST_F(PlaybackTest, CallRunsAnotherFramesActionsAtOnce)
{
    play(concat({say("f0"), showFrame(), say("f1"), showFrame(), say("f2"), showFrame(), endTag()}), 3);
    root->advance(0.0f, false);
    script.log.clear();
    // Strings and numbers count differently here: "2" is index 2 and logs f2, while 2.0 is the
    // second frame, index 1, and logs f1. Both run inside the call, without a step.
    clip()->callFrameActions(String("2")); // no such label: a 0-based index
    clip()->callFrameActions(2.0);         // a 1-based frame number
    EXPECT_EQ(script.log, (Log{"f2", "f1"}));
    clip()->callFrameActions(String("nowhere"));
    clip()->callFrameActions(9.0);
    EXPECT_TRUE(logged("error: call_frame('nowhere') -- unknown frame\n"));
    EXPECT_TRUE(logged("error: call_frame('9') -- unknown frame\n"));
    EXPECT_EQ(script.log.size(), 2u);
}

TEST_F(PlaybackTest, NestedClipPlaysItsOwnTimelineAfterItsParentsActions)
{
    Bytes spriteBody = concat({say("inner0"), showFrame(), say("inner1"), showFrame(), endTag()});
    swfwriter::PlaceObject2 p = placeAt(1, 5);
    p.name = "kid";
    play(concat({defineSprite(5, 2, spriteBody), placeObject2(p), say("outer"), showFrame(), endTag()}), 1);
    root->advance(0.0f, false);
    // The child's load event and first actions come after the parent's frame actions, so a parent
    // script runs before its new child has had its load event.
    EXPECT_EQ(script.without({"onConstruct"}), (Log{"root:onLoad", "outer", "kid:onLoad", "inner0"}));
    script.log.clear();
    step();
    EXPECT_EQ(script.log, (Log{"inner1"}));
    Character* kid = clip()->getDisplayList().get_character_by_name_i("KID");
    ASSERT_NE(kid, nullptr);
    EXPECT_EQ(kid->getTarget(), "/kid");
    EXPECT_EQ(kid->getRootMovie(), clip());
    EXPECT_EQ(kid->getRoot(), root.get_ptr());
}

TEST_F(PlaybackTest, EnterFrameFiresFromTheSecondStep)
{
    Bytes spriteBody = concat({showFrame(), endTag()});
    swfwriter::PlaceObject2 p = placeAt(1, 5);
    p.name = "kid";
    ClipAction enter;
    enter.flags = 2; // enter frame
    enter.actions = concat({actionPushString("tick"), Bytes{0}});
    p.clipActions = {enter};
    play(concat({defineSprite(5, 1, spriteBody), placeObject2(p), showFrame(), endTag()}), 1);
    root->advance(0.0f, false);
    EXPECT_EQ(script.without({"onConstruct", "onLoad"}), Log{});
    step();
    step();
    EXPECT_EQ(script.without({"onConstruct", "onLoad", "onEnterFrame"}), (Log{"tick", "tick"}));
}

TEST_F(PlaybackTest, AdvanceAccumulatesTimeAndCatchesUpOnlyWhenAsked)
{
    Bytes tags;
    for (int i = 0; i < 30; ++i)
        tags = concat({tags, say("x"), showFrame()});
    play(concat({tags, endTag()}), 30, 25.0f);
    // At 25 frames per second the interval is 0.04 s. The accumulator starts with one interval,
    // which this call uses up.
    root->advance(0.0f, false);
    ASSERT_EQ(script.without({"onLoad"}).size(), 1u);
    EXPECT_NEAR(root->getTimeAccumulator(), 0.0f, 1e-5f);
    // 0.1 s holds two intervals and 0.02 over. Without catching up, one frame runs and the other
    // interval is dropped, leaving 0.02; that and the next 0.02 make exactly one more frame.
    root->advance(0.1f, false);
    EXPECT_EQ(script.without({"onLoad"}).size(), 2u);
    EXPECT_NEAR(root->getTimeAccumulator(), 0.02f, 1e-5f);
    root->advance(0.02f, false); // 0.04: one interval
    EXPECT_EQ(script.without({"onLoad"}).size(), 3u);
    // When asked to catch up, the same 0.1 s runs both frames and leaves 0.02. Adding 0.01 gives
    // 0.03, short of an interval, so nothing runs.
    root->advance(0.1f, true);
    EXPECT_EQ(script.without({"onLoad"}).size(), 5u);
    EXPECT_NEAR(root->getTimeAccumulator(), 0.02f, 1e-5f);
    root->advance(0.01f, false);
    EXPECT_EQ(script.without({"onLoad"}).size(), 5u);
}

TEST_F(PlaybackTest, RunningMovieKeepsItsPooledMemoryFlat)
{
    // Twenty clips that loop over two frames with frame actions, on a looping root.
    swfwriter::PlaceObject2 moved;
    moved.move = true;
    moved.depth = 1;
    moved.hasMatrix = true;
    moved.matrix.translateX = 100;
    Bytes clipBody = concat({placeObject2(placeAt(1, 1)), say("a"), showFrame(), placeObject2(moved), showFrame(),
                             endTag()});
    Bytes tags = concat({defineShape(1, {0, 20, 0, 20}), defineSprite(5, 2, clipBody)});
    for (int i = 0; i < 20; ++i)
        tags = concat({tags, placeObject2(placeAt(i + 1, 5))});
    play(concat({tags, showFrame(), showFrame(), endTag()}), 2);
    // The warm-up loops the movie several times, so that first-time allocations are done before
    // the first reading.
    for (int i = 0; i < 8; ++i)
        step();
    // The peak is read along with the amount in use, so a short-lived rise that is freed again
    // within a step is caught as well.
    auto usage = [] {
        std::vector<int> u;
        for (int c = 0; c < kHeapClassCount; ++c) {
            u.push_back(heapOfClass(c).getUsedHeap());
            u.push_back(heapOfClass(c).getPeak());
        }
        return u;
    };
    script.log.reserve(1000);
    std::vector<int> before = usage();
    for (int i = 0; i < 40; ++i)
        step();
    EXPECT_EQ(usage(), before);
}

TEST_F(PlaybackTest, FrameRateLimits)
{
    play(concat({showFrame(), endTag()}), 1, 25.0f);
    // 0.5 and 121 are refused and leave the 0.04 of the initial 25 fps in place, so they have to
    // come before the accepted limits, 120 and 1.
    struct Case {
        float fps;
        float interval;
    } cases[] = {{0.5f, 0.04f}, {121.0f, 0.04f}, {120.0f, 1.0f / 120.0f}, {1.0f, 1.0f}};
    for (Case c : cases) {
        root->setFrameRate(c.fps);
        EXPECT_FLOAT_EQ(root->getFrameInterval(), c.interval) << c.fps;
    }
    EXPECT_FLOAT_EQ(root->getMovieFPS(), 1.0f);
}

TEST_F(PlaybackTest, BackgroundAlphaIsStoredAsAByte)
{
    play(concat({showFrame(), endTag()}), 1);
    // 0.5 * 255 = 127.5 is rounded up to 128, so reading it back gives 128/255 and not exactly
    // 0.5. Values outside 0 to 1 are clamped, so 7 becomes 255 and -1 becomes 0.
    root->setBackgroundAlpha(0.5f);
    EXPECT_EQ(root->getBackgroundColor().a, 128);
    EXPECT_FLOAT_EQ(root->getBackgroundAlpha(), 128.0f / 255.0f);
    root->setBackgroundAlpha(7.0f);
    EXPECT_EQ(root->getBackgroundColor().a, 255);
    root->setBackgroundAlpha(-1.0f);
    EXPECT_EQ(root->getBackgroundColor().a, 0);
}

TEST_F(PlaybackTest, DisplayBoundsFollowTheScaleMode)
{
    play(concat({showFrame(), endTag()}), 1, 24.0f, {0, 8000, 0, 4000}); // 400 x 200 pixels
    // The movie could be scaled by 800 / 400 = 2 across and 800 / 200 = 4 down. Fit takes 2 and
    // centres the 400 high picture at y = (800 - 400) / 2 = 200; fill takes 4 and centres 1600
    // across at x = -400; exact stretches both ways and reports the larger factor, 4.
    struct Case {
        Root::ScaleMode mode;
        int x, y, w, h;
        float scale;
    } cases[] = {
        {Root::kFit, 0, 200, 800, 400, 2.0f},
        {Root::kFill, -400, 0, 1600, 800, 4.0f},
        {Root::kExact, 0, 0, 800, 800, 4.0f},
    };
    for (Case c : cases) {
        root->setDisplayBounds(0, 0, 800, 800, c.mode);
        int x, y, w, h;
        root->getDisplayBounds(&x, &y, &w, &h);
        EXPECT_EQ(x, c.x) << c.mode;
        EXPECT_EQ(y, c.y) << c.mode;
        EXPECT_EQ(w, c.w) << c.mode;
        EXPECT_EQ(h, c.h) << c.mode;
        EXPECT_FLOAT_EQ(root->getPixelScale(), c.scale) << c.mode;
    }
    // The screen point is taken relative to the bounds and divided by the scale of its axis: 400 /
    // 2 = 200 and (400 - 200) / 2 = 100.
    root->setDisplayBounds(0, 200, 800, 400, Root::kExact);
    Point p(400, 400);
    root->screenToLogical(p);
    EXPECT_FLOAT_EQ(p.x, 200.0f);
    EXPECT_FLOAT_EQ(p.y, 100.0f);
}

TEST_F(PlaybackTest, AnEmptyDisplayKeepsItsBoundsAsGivenInEveryMode)
{
    play(concat({showFrame(), endTag()}), 1, 24.0f, {0, 8000, 0, 4000});
    struct Case {
        int w, h;
    };
    for (Root::ScaleMode mode : {Root::kFit, Root::kFill, Root::kExact}) {
        // A zero in width, height or both leaves no usable ratio between display and movie, so no
        // mode scales or centres these bounds.
        for (Case c : {Case{0, 0}, Case{0, 480}, Case{640, 0}}) {
            root->setDisplayBounds(10, 20, c.w, c.h, mode);
            int x, y, w, h;
            root->getDisplayBounds(&x, &y, &w, &h);
            EXPECT_EQ(x, 10) << mode << " " << c.w << "x" << c.h;
            EXPECT_EQ(y, 20) << mode << " " << c.w << "x" << c.h;
            EXPECT_EQ(w, c.w) << mode << " " << c.w << "x" << c.h;
            EXPECT_EQ(h, c.h) << mode << " " << c.w << "x" << c.h;
        }
    }
}

} // namespace
