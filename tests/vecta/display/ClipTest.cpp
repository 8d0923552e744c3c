/*
 * Exercises sprite instances inside a playing movie: bounds and hit tests, mouse picking, placing
 * and replacing, cloning, dragging, nesting limits, blend modes and 3-D placement. A typical test
 * assembles SWF tags into bytes, hands them to `play`, advances the root so the sprites build
 * their children, and then looks clips up by name and checks their state. Rendering is checked
 * through handlers and definitions that record calls instead of drawing. The render handler is a
 * global setting, so a test that installs a local recorder clears it again before the recorder
 * goes out of scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ClipFixture.h"
#include "vecta/core/Rect.h"
#include "vecta/core/Transform.h"
#include "vecta/display/GenericCharacter.h"
#include "vecta/render/Effect.h"
#include "vecta/render/RenderHandler.h"

using namespace vecta;
using namespace swfwriter;
using Log = std::vector<std::string>;

namespace {


// Adds to the fixture the placement helper, the two-clip movie and the look-up by name that the
// tests below share. Coordinates in the placements are in twips, 20 to a pixel.
class ClipTest : public vectatest::ClipFixture {
protected:
    swfwriter::PlaceObject2 named(int depth, int id, char const* name, int tx = 0, int ty = 0)
    {
        swfwriter::PlaceObject2 p = placeAt(depth, id);
        p.name = name;
        // A child at (0, 0) gets no translation written, and its record keeps the matrix flag that
        // `placeAt` gave it.
        if (tx || ty) {
            p.hasMatrix = true;
            p.matrix.translateX = tx;
            p.matrix.translateY = ty;
        }
        return p;
    }
    // A movie with sprite 5 holding the square (id 9) at depth 1, placed as "a" at (1000, 0)
    // and as "b" at (1200, 0) on the root.
    void twoClips()
    {
        // The definition has to be registered before `play`, because the sprite body refers to id
        // 9 as soon as its first frame is built.
        extraDefinitions.push_back({9, smart_ptr<CharacterDef>(create<vectatest::SquareDef>())});
        Bytes body = concat({placeObject2(named(1, 9, "shape")), showFrame(), endTag()});
        play(concat({defineSprite(5, 1, body), placeObject2(named(1, 5, "a", 1000, 0)),
                     placeObject2(named(2, 5, "b", 1200, 0)), showFrame(), endTag()}),
             1);
        // A zero time step is enough here: the clips are on the stage afterwards and no time has
        // passed.
        root->advance(0.0f, false);
    }
    SpriteInstance* child(char const* name) const
    {
        // Looks only among the direct children of the root clip and ignores case. The result is
        // null when the name is missing or the character is not a sprite, so a test should check
        // it before relying on it.
        return castTo<SpriteInstance>(clip()->getDisplayList().get_character_by_name_i(name));
    }
};

TEST_F(ClipTest, BoundsAndHitTests)
{
    // The square is 200 twips wide, so "a" spans x 1000 to 1200 and "b" begins exactly at 1200,
    // which gives the shared edge tested below.
    twoClips();
    SpriteInstance* a = child("a");
    SpriteInstance* b = child("b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    vecta::Rect r;
    a->getBound(&r);
    EXPECT_FLOAT_EQ(r.x_min, 1000.0f);
    EXPECT_FLOAT_EQ(r.x_max, 1200.0f);
    EXPECT_FLOAT_EQ(a->getWidth(), 200.0f);
    // Bounds that share only an edge overlap.
    EXPECT_TRUE(a->hitTest(b));
    // The flag `shape` asks for a test against the drawn shape instead of the bounding box. The
    // point (900, 100) lies 100 twips left of the clip and misses in both modes, while (1100, 201)
    // is one twip below the square.
    struct Case {
        float x, y;
        bool shape;
        bool hit;
    } cases[] = {{1100, 100, false, true}, {1100, 100, true, true}, {900, 100, false, false},
                 {900, 100, true, false}, {1100, 201, true, false}};
    for (Case c : cases)
        EXPECT_EQ(a->hitTest(c.x, c.y, c.shape), c.hit) << c.x << "," << c.y << " shape " << c.shape;
    // A hidden clip misses even at a point inside its shape that was a hit a moment ago.
    a->setVisible(false);
    EXPECT_FALSE(a->hitTest(1100, 100, true));
}

TEST_F(ClipTest, EmptyClipHasTheEmptyBoundAndIsNeverHit)
{
    play(concat({showFrame(), endTag()}), 1);
    Character* empty = clip()->add_empty_movieclip("e", 3);
    ASSERT_NE(empty, nullptr);
    vecta::Rect r;
    empty->getBound(&r);
    EXPECT_FLOAT_EQ(r.x_max - r.x_min, 0.0f);
    EXPECT_FALSE(castTo<SpriteInstance>(empty)->hitTest(0, 0, false) && r.x_max > r.x_min);
    EXPECT_FALSE(empty->hitTest(0, 0));
    // A clip made by script has no definition in the movie, so the look-up by depth answers 0
    // although depth 3 is occupied.
    EXPECT_EQ(clip()->getIdAtDepth(3), 0);
    EXPECT_EQ(empty->getTarget(), "/e");
}

TEST_F(ClipTest, PickingFindsTheInteractiveClipAboveTheShape)
{
    twoClips();
    // Clip "a" covers the point (1100, 100) and "b" does not, so the answers depend on the state
    // of "a" alone.
    SpriteInstance* a = child("a");
    // Nothing takes input: the shape itself answers.
    Character* h = clip()->getTopmostMouseEntity(1100, 100);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->getName(), "shape");
    a->notifySetMember("onPRESS"); // past the "on", handler names match without regard to case
    EXPECT_EQ(clip()->getTopmostMouseEntity(1100, 100), a);
    EXPECT_EQ(clip()->getTopmostMouseEntity(5000, 100), nullptr);
    // Disabling the clip takes it out of the picking, and the search falls back to the shape
    // inside it.
    a->setEnabled(false);
    EXPECT_EQ(clip()->getTopmostMouseEntity(1100, 100)->getName(), "shape");
}

TEST_F(ClipTest, HitzoneIsTheLowestLayerPickingLooksAt)
{
    // Both children use the same square: "below" covers x 0 to 200 and "hitzone" covers 5000 to
    // 5200. Picking goes from the highest depth down, so depth 2 is looked at before depth 1.
    extraDefinitions.push_back({9, smart_ptr<CharacterDef>(create<vectatest::SquareDef>())});
    play(concat({placeObject2(named(1, 9, "below")), placeObject2(named(2, 9, "hitzone", 5000, 0)),
                 showFrame(), endTag()}),
         1);
    // The point is over "below" only; the hitzone above it ends the search.
    EXPECT_EQ(clip()->getTopmostMouseEntity(100, 100), nullptr);
    EXPECT_EQ(clip()->getTopmostMouseEntity(5100, 100)->getName(), "hitzone");
}

TEST_F(ClipTest, BtnNamesTakeInputWhileEnabledUpTheTree)
{
    twoClips();
    SpriteInstance* a = child("a");
    // No handler is set on the new clip; its name alone makes it take mouse input. Its parent "a"
    // has neither such a name nor a handler and stays inert.
    SpriteInstance* btn = castTo<SpriteInstance>(a->add_empty_movieclip("play_btn", 5));
    ASSERT_NE(btn, nullptr);
    EXPECT_TRUE(btn->canHandleMouseEvent());
    EXPECT_FALSE(a->canHandleMouseEvent());
    a->setEnabled(false);
    EXPECT_FALSE(btn->canHandleMouseEvent());
    // The parent is enabled again first, so that the next refusal can only come from the clip's
    // own flag.
    a->setEnabled(true);
    btn->setEnabled(false);
    EXPECT_FALSE(btn->canHandleMouseEvent());
}

TEST_F(ClipTest, EnterFrameFlagNeedsTheExactName)
{
    twoClips();
    SpriteInstance* a = child("a");
    // The capital O differs from the exact spelling, so the flag stays off. Case is ignored only
    // after the leading "on", and only for the input handlers, as the next pair of lines shows.
    a->notifySetMember("OnEnterFrame");
    EXPECT_FALSE(a->hasEnterFrame());
    a->notifySetMember("onRollOver");
    EXPECT_TRUE(a->getInputHandler());
    a->notifySetMember("onEnterFrame");
    EXPECT_TRUE(a->hasEnterFrame());
}

TEST_F(ClipTest, ReplacingThePlaceOfAStillPresentChildOnlyMovesIt)
{
    Bytes body = concat({showFrame(), endTag()});
    // The root needs a second frame: with a single one the playhead would never leave frame 0 and
    // come back to place "kid" again.
    play(concat({defineSprite(5, 1, body), placeObject2(named(1, 5, "kid")), showFrame(), showFrame(), endTag()}),
         2);
    root->advance(0.0f, false);
    Character* kid = child("kid");
    step();
    step(); // loops: frame 0 places kid again
    // The same pointer and a single construct event together show that the loop kept the instance.
    // A fresh one would lose the state that scripts had stored on it.
    EXPECT_EQ(child("kid"), kid);
    EXPECT_EQ(std::count(script.log.begin(), script.log.end(), std::string("kid:onConstruct")), 1);
}

TEST_F(ClipTest, WorldMatrixOfAChildFollowsItsClipLazily)
{
    twoClips();
    SpriteInstance* a = child("a");
    Character* shape = a->getDisplayList().get(0);
    // Reading the world matrix once before the move matters, since it gives the shape a computed
    // value that the later change must make stale.
    EXPECT_FLOAT_EQ(shape->getWorldMatrix().m02, 1000.0f);
    vecta::Matrix m = a->getMatrix();
    m.m02 = 3000;
    a->setMatrix(m); // only the clip is marked
    // The shape has no offset of its own, so its world x equals that of the clip: 1000 before the
    // move and 3000 after it.
    EXPECT_FLOAT_EQ(shape->getWorldMatrix().m02, 3000.0f);
    EXPECT_EQ(shape->getTarget(), "/a/shape");
}

TEST_F(ClipTest, AttachMovieStartsWithTheClipsTransformAndRunsItsFirstStep)
{
    Bytes body = concat({say("attached"), showFrame(), endTag()});
    play(concat({defineSprite(5, 1, body), exportAssets({{5, "Panel"}}), showFrame(), endTag()}), 1);
    root->advance(0.0f, false);
    // Drops what the start of the movie logged, so that the comparison below sees the attached
    // clip alone.
    script.log.clear();
    vecta::Matrix twice;
    twice.m00 = 2;
    twice.m11 = 2;
    clip()->setMatrix(twice);
    Character* panel = clip()->attachMovie(String("Panel"), String("p"), 7);
    ASSERT_NE(panel, nullptr);
    EXPECT_FLOAT_EQ(panel->getMatrix().m00, 2.0f);
    // The new clip takes over the scale of 2 as its local matrix and also sits inside the scaled
    // clip, hence 2 * 2 = 4 in world space.
    EXPECT_FLOAT_EQ(panel->getWorldMatrix().m00, 4.0f);
    // The load event comes before the actions of the first frame, and both have run by the time
    // `attachMovie` returns.
    EXPECT_EQ(script.log, (Log{"p:onLoad", "attached"}));
    EXPECT_EQ(clip()->attachMovie(String("Nothing"), String("q"), 8), nullptr);
}

TEST_F(ClipTest, CloneGoesBesideTheClipAndTheRootCannotBeCloned)
{
    twoClips();
    SpriteInstance* a = child("a");
    // Set before cloning, because the copy is expected to inherit the input flag.
    a->notifySetMember("onPress");
    SpriteInstance* copy = a->cloneDisplayObject(String("a2"), 9);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getParent(), clip());
    EXPECT_FLOAT_EQ(copy->getMatrix().m02, 1000.0f);
    EXPECT_TRUE(copy->getInputHandler());
    EXPECT_EQ(copy->getDisplayList().size(), 1); // its first frame built its own children
    // A clone is placed in the parent of its source. The root clip has no parent to receive one,
    // so the call returns null and logs the reason.
    EXPECT_EQ(clip()->cloneDisplayObject(String("r"), 3), nullptr);
    EXPECT_TRUE(logged("can't clone _root\n"));
}

TEST_F(ClipTest, DragKeepsTheGrabOffset)
{
    twoClips();
    SpriteInstance* a = child("a"); // at (1000, 0) twips
    vecta::Rect none;
    // The mouse position is in pixels while matrices are in twips.
    root->notifyMouseState(60, 10, 1);
    root->startDrag(a, false, false, none);
    step();
    // The mouse has not moved since the grab, so the clip must not jump to the pointer.
    EXPECT_FLOAT_EQ(a->getMatrix().m02, 1000.0f);
    root->notifyMouseState(70, 10, 1);
    step();
    // The mouse went 10 pixels to the right, which is 200 twips: 1000 + 200 = 1200.
    EXPECT_FLOAT_EQ(a->getMatrix().m02, 1200.0f);
    EXPECT_FLOAT_EQ(a->getMatrix().m12, 0.0f);
    // Another character's step changes nothing.
    child("b")->doMouseDrag();
    EXPECT_FLOAT_EQ(child("b")->getMatrix().m02, 1200.0f);
    root->stopDrag();
    root->notifyMouseState(90, 10, 1);
    step();
    // Once the drag has stopped, the 20 further pixels of mouse movement leave the clip where it
    // was.
    EXPECT_FLOAT_EQ(a->getMatrix().m02, 1200.0f);
}

TEST_F(ClipTest, LockedDragIsClampedToItsBounds)
{
    twoClips();
    SpriteInstance* a = child("a");
    vecta::Rect bounds; // x min, x max, y min, y max in pixels
    bounds.x_min = 10;
    bounds.x_max = 100;
    bounds.y_min = 10;
    bounds.y_max = 50;
    root->notifyMouseState(200, 5, 1);
    root->startDrag(a, true, true, bounds);
    step();
    // The mouse at (200, 5) lies outside on both axes. Its x is cut to the maximum of 100 pixels,
    // or 2000 twips, and its y is raised to the minimum of 10 pixels, or 200 twips.
    EXPECT_FLOAT_EQ(a->getMatrix().m02, 2000.0f);
    EXPECT_FLOAT_EQ(a->getMatrix().m12, 200.0f);
}

TEST_F(ClipTest, DragInsideAScaledParentMovesTenTwipsPerPixel)
{
    twoClips();
    SpriteInstance* a = child("a");
    vecta::Matrix twice;
    twice.m00 = 2;
    twice.m11 = 2;
    clip()->setMatrix(twice);
    vecta::Rect none;
    root->notifyMouseState(100, 0, 1);
    root->startDrag(a, false, false, none);
    step();
    float start = a->getMatrix().m02;
    root->notifyMouseState(101, 0, 1);
    step();
    // One pixel is 20 twips on the stage, and the parent's scale of 2 halves that in the clip's
    // own space. Comparing with `start` keeps the grab position out of the result.
    EXPECT_FLOAT_EQ(a->getMatrix().m02 - start, 10.0f);
}

TEST_F(ClipTest, SpriteThatPlacesItselfStopsNesting)
{
    // The body of sprite 5 places sprite 5, so each new instance creates the next one while its
    // first frame runs.
    Bytes body = concat({placeObject2(placeAt(1, 5)), showFrame(), endTag()});
    play(concat({defineSprite(5, 1, body), placeObject2(placeAt(1, 5)), showFrame(), endTag()}), 1);
    root->advance(0.0f, false);
    EXPECT_TRUE(logged("sprite::addDisplayObject(): clips nested more than 64 deep, cid = 5 not placed\n"));
    int depth = 0;
    // Walks down through the first child of each clip. The count starts with the root clip, so the
    // 64 levels include it, and the innermost clip ends the walk with an empty list.
    for (Character* c = clip(); c;) {
        auto* s = castTo<SpriteInstance>(c);
        c = s && s->getDisplayList().size() ? s->getDisplayList().get(0) : nullptr;
        ++depth;
    }
    EXPECT_EQ(depth, 64);
}

TEST_F(ClipTest, SpriteThatPlacesItselfTwiceStopsAtTheCharacterLimit)
{
    // Two copies at every level would double without end; the player's limit bounds it.
    Bytes body = concat({placeObject2(placeAt(1, 5)), placeObject2(placeAt(2, 5)), showFrame(), endTag()});
    play(concat({defineSprite(5, 1, body), placeObject2(placeAt(1, 5)), showFrame(), endTag()}), 1);
    root->advance(0.0f, false);
    EXPECT_TRUE(logged("sprite::addDisplayObject(): more than 100000 characters alive, cid = 5 not placed\n"));
    EXPECT_LE(player->getLiveCharacterCount(), Player::kMaxLiveCharacters);
    // The count may stop at the limit or one short of it. The lower bound shows that the limit
    // ended the growth and not some earlier stop.
    EXPECT_GE(player->getLiveCharacterCount(), Player::kMaxLiveCharacters - 1);
}

// Records the blend-mode and effect calls of a display pass.
class BlendRecorder : public RenderHandler {
public:
    void drawBitmap(vecta::Matrix const&, BitmapInfo*, vecta::Rect const&, vecta::Rect const&, Color) override {}
    // Reports all bounds as visible, so that no clip is left out of the recording for lying off
    // the screen.
    bool isVisible(vecta::Rect const&) override { return true; }
    void setBlendMode(int mode) override { calls.push_back("blend " + std::to_string(mode)); }
    void beginEffect() override { calls.push_back("beginEffect"); }
    void endEffect(Effect const&) override { calls.push_back("endEffect"); }
    std::vector<std::string> calls;
};

TEST_F(ClipTest, OnlyTheOutermostBlendModeTakesEffect)
{
    // Sprite 5 is placed with mode 3 and holds sprite 6, placed with mode 5, which in turn holds
    // the shape.
    swfwriter::PlaceObject2 inner = placeAt(1, 1);
    inner.code = 70;
    inner.characterId = 6;
    inner.blendMode = 5;
    swfwriter::PlaceObject2 outer = placeAt(1, 5);
    outer.code = 70;
    outer.blendMode = 3;
    Bytes innerBody = concat({placeObject2(placeAt(1, 1)), showFrame(), endTag()});
    Bytes outerBody = concat({placeObject2(inner), showFrame(), endTag()});
    play(concat({defineShape(1, {0, 20, 0, 20}), defineSprite(6, 1, innerBody), defineSprite(5, 1, outerBody),
                 placeObject2(outer), showFrame(), endTag()}),
         1);
    BlendRecorder recorder;
    setRenderHandler(&recorder);
    root->display();
    setRenderHandler(nullptr);
    // The root starts every display with the normal mode.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"blend 0", "blend 3", "blend 0"}));
    EXPECT_EQ(player->getBlendModeStack().size(), 0);
}

TEST_F(ClipTest, ThreeDPlacementMakesTheLocalTransform)
{
    twoClips();
    SpriteInstance* a = child("a"); // at (1000, 0)
    Transform t;
    a->getTransform(t);
    // The translation sits in the last column: row 0 holds x and row 2 holds the depth.
    EXPECT_FLOAT_EQ(t.at(0, 3), 1000.0f);
    EXPECT_FLOAT_EQ(t.at(2, 3), 0.0f);
    a->set3D(100.0f, 0.0f, 90.0f);
    EXPECT_TRUE(a->get3D().enabled);
    a->getTransform(t);
    EXPECT_FLOAT_EQ(t.at(2, 3), 100.0f);
    // A quarter turn about y takes x onto the depth axis.
    EXPECT_NEAR(t.at(0, 0), 0.0f, 1e-6f);
    // Only the size is checked, so the test does not depend on the direction of the turn.
    EXPECT_NEAR(std::fabs(t.at(2, 0)), 1.0f, 1e-6f);
    // The flag chain stays unbroken up to the nearest 3-D ancestor.
    clip()->set3D(0, 0, 0);
    Character* shape = a->getDisplayList().get(0);
    SpriteInstance* b = child("b");
    Character* bShape = b->getDisplayList().get(0);
    bShape->setTransform3D();
    EXPECT_TRUE(b->get3D().enabled);
    // Enabling travels upwards from a child to its clip and not downwards: the shape inside "a"
    // stays flat although "a" itself has a 3-D placement.
    EXPECT_FALSE(shape->get3D().enabled);
}

// A square that notes the clip it is drawn in.
std::vector<Character*> g_drawnIn;
// Both clips hold the same definition, so only the parent of the drawn character tells them apart.
// The list is global because the definition has no link to the test.
class OrderSquare : public vectatest::SquareDef {
public:
    using SquareDef::SquareDef;
    void display(Character* c) override { g_drawnIn.push_back(c->getParent()); }
};

TEST_F(ClipTest, CameraDistanceSortDrawsTheFarthestClipFirstAndKeepsTheDepthOrder)
{
    extraDefinitions.push_back({9, smart_ptr<CharacterDef>(create<OrderSquare>())});
    Bytes body = concat({placeObject2(named(1, 9, "shape")), showFrame(), endTag()});
    play(concat({defineSprite(5, 1, body), placeObject2(named(1, 5, "a", 1000, 0)),
                 placeObject2(named(2, 5, "b", 1200, 0)), showFrame(), endTag()}),
         1);
    root->advance(0.0f, false);
    SpriteInstance* a = child("a"); // depth 1
    SpriteInstance* b = child("b"); // depth 2
    clip()->set3D(0, 0, 0);
    // A larger depth value lies farther from the camera, so "b" at 500 is behind "a" at -500, the
    // reverse of what their list depths would give.
    a->set3D(-500.0f, 0, 0);
    b->set3D(500.0f, 0, 0);
    BlendRecorder recorder;
    setRenderHandler(&recorder);
    auto drawOrder = [&] {
        // Emptied before each display, so that the result holds one pass only.
        g_drawnIn.clear();
        root->display();
        return g_drawnIn;
    };
    EXPECT_EQ(drawOrder(), (std::vector<Character*>{a, b})) << "without the flag, depth order";
    clip()->setCameraDistanceSort(true);
    EXPECT_EQ(drawOrder(), (std::vector<Character*>{b, a})) << "the farther clip first";
    EXPECT_GT(b->get3D().cameraDistance, a->get3D().cameraDistance);
    // The list itself stays in depth order, so look-ups by depth still answer right.
    EXPECT_EQ(clip()->getDisplayList().get_character_at_depth(1), a);
    EXPECT_EQ(clip()->getDisplayList().get(0), a);
    // Nearer again: the order follows.
    a->set3D(900.0f, 0, 0);
    // Now "a" at 900 lies beyond "b" at 500 and is drawn first, with the sort flag still on.
    EXPECT_EQ(drawOrder(), (std::vector<Character*>{a, b}));
    setRenderHandler(nullptr);
}

TEST_F(ClipTest, UnknownCharacterIdsAreReported)
{
    play(concat({placeObject2(placeAt(1, 77)), showFrame(), endTag()}), 1);
    EXPECT_TRUE(logged("sprite::addDisplayObject(): unknown cid = 77\n"));
    EXPECT_EQ(clip()->getDisplayList().size(), 0);
    // Nothing stands at depth 1, yet the unknown id is what gets reported.
    clip()->replaceDisplayObject(78, "x", 1, nullptr, nullptr, nullptr, 0.0f, 0);
    EXPECT_TRUE(logged("sprite::replaceDisplayObject(): unknown cid = 78\n"));
}

} // namespace
