/*
 * Drives clips through CharacterHandle, a reference that can outlive its character, and through
 * the front object that loads a movie, updates it and finds clips by name or path. The handle
 * tests build a small movie in memory, advance it so that frame 0 has run, and then act on the
 * clips in its display list. When a clip is removed, a plain handle turns invalid and gives
 * neutral answers, while one set to resolve by path looks the clip up again. The front test
 * follows a movie file from load to unload.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ClipFixture.h"
#include "vecta/display/CharacterHandle.h"
#include "vecta/front/ZirazuZI.h"
#include "vecta/render/Effect.h"

using namespace vecta;
using namespace swfwriter;

namespace {

class HandleTest : public vectatest::ClipFixture {
protected:
    // Kid clips "a" (depth 1) and "b" (depth 2), and a shape; frame 1 removes "b".
    void movieWithKids()
    {
        swfwriter::PlaceObject2 a = placeAt(1, 5);
        a.name = "a";
        swfwriter::PlaceObject2 b = placeAt(2, 5);
        b.name = "b";
        play(concat({defineSprite(5, 1, concat({showFrame(), endTag()})), placeObject2(a), placeObject2(b),
                     showFrame(), removeObject2(2), showFrame(), endTag()}),
             2);
        root->advance(0.0f, false);
    }
    // Looks the clip up afresh and returns a bare pointer, null if the name is gone, so calling it
    // does not keep a clip alive.
    Character* kid(char const* name) const { return clip()->getDisplayList().get_character_by_name_i(name); }
};

TEST_F(HandleTest, HandleOfARemovedCharacterAnswersNeutralValues)
{
    movieWithKids();
    CharacterHandle h(kid("b"));
    ASSERT_TRUE(h.isValid());
    EXPECT_EQ(h.getName(), "b");
    EXPECT_TRUE(h.isSprite());
    step(); // frame 1 removes b, and nothing else holds it
    EXPECT_FALSE(h.isValid());
    EXPECT_EQ(h.getName(), "");
    EXPECT_FALSE(h.gotoAndPlay("x"));
    // Neutral values are not all zero: the matrix is the identity and alpha is 1, while depth and
    // frame are 0 and an unknown label is -1.
    EXPECT_FLOAT_EQ(h.getMatrix().m00, 1.0f);
    EXPECT_FLOAT_EQ(h.getMatrix().m02, 0.0f);
    EXPECT_EQ(h.getDepth(), 0);
    EXPECT_EQ(h.getCurrentFrame(), 0);
    EXPECT_EQ(h.getFrameIdFromLabel("x"), -1);
    EXPECT_FALSE(h.isVisible());
    EXPECT_FALSE(h.isEnabled());
    EXPECT_FLOAT_EQ(h.getAlpha(), 1.0f);
    EXPECT_EQ(h.getEffect().filters.size(), 0);
    EXPECT_EQ(h.getTarget(), "");
    EXPECT_FALSE(h.getParent().isValid());
    array<CharacterHandle> children;
    h.getChildren(children);
    EXPECT_EQ(children.size(), 0);
    // Every setter is a no-op.
    h.setVisible(true);
    h.setPosition(Point(5, 5));
    h.setAlpha(0.5f);
    h.setRotation(10);
    h.play();
    h.swapDepths(3);
    h.removeMovieClip();
    EXPECT_FALSE(h.duplicateMovieClip("c", 4).isValid());
    EXPECT_TRUE(h == static_cast<Character const*>(nullptr));
}

TEST_F(HandleTest, HandlesCompareByTheirCharacter)
{
    movieWithKids();
    CharacterHandle a1(kid("a"));
    CharacterHandle a2;
    a2 = a1;
    CharacterHandle b(kid("b"));
    EXPECT_TRUE(a1 == a2);
    EXPECT_TRUE(a1 != b);
    EXPECT_TRUE(a1 == kid("a"));
    EXPECT_EQ(a1 < b, kid("a") < kid("b"));
    array<CharacterHandle> children;
    CharacterHandle(clip()).getChildren(children);
    ASSERT_EQ(children.size(), 2);
    EXPECT_TRUE(children[0] == a1);
    // The clips sit at timeline depths 1 and 2, below the script range, so the answer is where
    // that range begins: 16384.
    EXPECT_EQ(CharacterHandle(clip()).getHighestDepth(), 16384);
}

TEST_F(HandleTest, RemoveMovieClipDetachesAndEmptiesTheHandle)
{
    movieWithKids();
    CharacterHandle a(kid("a"));
    a.removeMovieClip();
    EXPECT_FALSE(a.isValid());
    EXPECT_EQ(kid("a"), nullptr);
}

TEST_F(HandleTest, SwapDepthsUsesScriptDepths)
{
    movieWithKids();
    CharacterHandle a(kid("a"));
    // Script depth 0 is stored as 0 + 16384, clear of the depths the timeline uses here.
    a.swapDepths(0);
    EXPECT_EQ(a.getDepth(), 16384);
    CharacterHandle b(kid("b"));
    b.swapDepths(0); // a clip stands there: they exchange
    EXPECT_EQ(b.getDepth(), 16384);
    EXPECT_EQ(a.getDepth(), 2);
    // The list is ordered by depth, so a, now at 2, comes before b at 16384.
    EXPECT_EQ(clip()->getDisplayList().get(0), kid("a"));
}

TEST_F(HandleTest, TransformsAndColours)
{
    movieWithKids();
    CharacterHandle a(kid("a"));
    // The setter takes degrees and the getter answers radians: 90 becomes pi / 2, about 1.5708.
    a.setRotation(90);
    EXPECT_NEAR(a.getRotation(), 1.5708f, 1e-4f);
    // A NaN coordinate is stored as 0, which keeps it from spreading through the matrix.
    a.setPosition(Point(100, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FLOAT_EQ(a.getPosition().x, 100.0f);
    EXPECT_FLOAT_EQ(a.getPosition().y, 0.0f);
    EXPECT_NEAR(a.getRotation(), 1.5708f, 1e-4f); // position keeps the rotation
    a.setX(40);
    EXPECT_FLOAT_EQ(a.getWorldPosition().x, 40.0f);
    // The first colour holds the factors and the second the offsets, both as 0xAARRGGBB. Factors
    // are divided by 255, so red 0xFF is 1 and alpha 0x80 is 128/255; offsets stay in byte units,
    // so blue 0x10 is 16.
    a.setCxForm(0x80FF0000u, 0x00000010u);
    vecta::CxForm cx = a.getCxForm();
    EXPECT_FLOAT_EQ(cx.m[0][0], 1.0f);
    EXPECT_FLOAT_EQ(cx.m[1][0], 0.0f);
    EXPECT_FLOAT_EQ(cx.m[2][0], 0.0f);
    EXPECT_FLOAT_EQ(cx.m[3][0], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(cx.m[2][1], 16.0f);
    EXPECT_FLOAT_EQ(cx.m[0][1], 0.0f);
    a.setAlpha(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(a.getAlpha(), 0.0f);
}

TEST_F(HandleTest, ColorFilterChangesOnlyAGlowOrShadowInRange)
{
    movieWithKids();
    CharacterHandle a(kid("a"));
    Effect e;
    Filter glow;
    glow.type = 2;
    glow.data.resize(8);
    e.filters.push_back(glow);
    a.setEffect(e);
    a.setColorFilter(1, 0xAABBCCDDu); // one filter only: nothing
    EXPECT_EQ(a.getEffect().filters[0].data[0], 0);
    // The colour goes into the first four data bytes, lowest byte first: 0xAABBCCDD puts 0xDD in
    // data[0] and 0xAA in data[3].
    a.setColorFilter(0, 0xAABBCCDDu);
    EXPECT_EQ(a.getEffect().filters[0].data[0], 0xDD);
    EXPECT_EQ(a.getEffect().filters[0].data[3], 0xAA);
}

TEST_F(HandleTest, DisplayCallbackSeesTheWorldTransform)
{
    movieWithKids();
    struct Seen {
        int calls = 0;
        float x = 0;
        Character* who = nullptr;
    } seen;
    CharacterHandle a(kid("a"));
    a.setPosition(Point(300, 0));
    vecta::Matrix shift;
    shift.m02 = 1000;
    clip()->setMatrix(shift);
    // The lambda captures nothing and reaches its record through the user pointer. The record is a
    // local, so the callback is cleared again before the test ends.
    a.registerDisplayCallback(
        [](RenderState& state, void* user) {
            auto* s = static_cast<Seen*>(user);
            ++s->calls;
            s->x = state.worldMatrix.m02;
            s->who = state.character;
        },
        &seen);
    root->display();
    EXPECT_EQ(seen.calls, 1);
    // The parent's shift of 1000 plus the clip's own 300 give 1300.
    EXPECT_FLOAT_EQ(seen.x, 1300.0f);
    EXPECT_EQ(seen.who, kid("a"));
    a.registerDisplayCallback(nullptr, nullptr);
    root->display();
    EXPECT_EQ(seen.calls, 1);
}

TEST_F(HandleTest, PlaybackThroughAHandle)
{
    play(concat({defineSprite(5, 3, concat({showFrame(), frameLabel("end"), showFrame(), showFrame(), endTag()})),
                 placeObject2([] {
                     swfwriter::PlaceObject2 p = placeAt(1, 5);
                     p.name = "anim";
                     return p;
                 }()),
                 showFrame(), endTag()}),
         1);
    root->advance(0.0f, false);
    CharacterHandle h(kid("anim"));
    EXPECT_TRUE(h.isPlaying());
    EXPECT_EQ(h.getTotalFrames(), 3);
    // Label lookup ignores case: "END" finds "end", which belongs to the second frame, index 1.
    EXPECT_TRUE(h.gotoAndStop("END"));
    EXPECT_EQ(h.getCurrentFrame(), 1);
    EXPECT_FALSE(h.isPlaying());
    EXPECT_FALSE(h.gotoAndPlay("missing"));
    EXPECT_FALSE(h.isPlaying()); // unchanged
    // A number is a 0-based frame index here, so 2 is the last of the three frames.
    h.gotoAndPlay(2);
    EXPECT_TRUE(h.isPlaying());
    EXPECT_EQ(h.getCurrentFrame(), 2);
}

class FrontTest : public vectatest::ClipFixture {};

TEST_F(FrontTest, LoadUpdateFindAndResolveByPath)
{
    // Frame 0: panel "menu" holding "play_btn"; frame 1: the menu is replaced by a new one.
    Bytes menuBody = concat({placeObject2([] {
                                 swfwriter::PlaceObject2 p = placeAt(1, 6);
                                 p.name = "play_btn";
                                 return p;
                             }()),
                             showFrame(), endTag()});
    swfwriter::PlaceObject2 menu = placeAt(1, 5);
    menu.name = "menu";
    // The same name at another depth keeps the path valid across the frame change, while the depth
    // tells the two clips apart.
    swfwriter::PlaceObject2 menuAgain = placeAt(2, 5);
    menuAgain.name = "menu";
    swfwriter::MovieHeader h;
    h.frameCount = 2;
    Bytes file = swfwriter::movie(h,
                       concat({defineSprite(6, 1, concat({showFrame(), endTag()})), defineSprite(5, 1, menuBody),
                               placeObject2(menu), showFrame(), removeObject2(1), placeObject2(menuAgain), showFrame(),
                               endTag()}),
                       false);
    dir.Write("ui/main.swf", std::string(file.begin(), file.end()));
    ZirazuZI front;
    ASSERT_TRUE(front.load("ui/main.swf"));
    EXPECT_EQ(front.getPlayerObject()->getWorkdir(), "ui/");
    // The viewport starts as the movie's size (550 x 400 pixels).
    EXPECT_EQ(front.getMovieWidth(), 550);
    EXPECT_EQ(front.getViewportWidth(), 550);
    // 1100 / 550 and 800 / 400 both give a scale of 2. Fitting into 1100 x 1100 keeps that scale,
    // since the width is the limit, and the height becomes 400 * 2 = 800.
    front.setViewport(0, 0, 1100, 800);
    EXPECT_EQ(front.getBoundWidth(), 1100);
    EXPECT_FLOAT_EQ(front.getRoot()->getPixelScale(), 2.0f);
    front.setBounds(0, 0, 1100, 1100, Root::kFit);
    EXPECT_EQ(front.getBoundHeight(), 800);
    front.setCullingEnabled(true);
    EXPECT_TRUE(front.getPlayerObject()->isCullingEnabled());
    front.setGarbageCollectorTime(4);
    EXPECT_EQ(front.getRoot()->getGarbageCollectorTime(), 4);
    EXPECT_TRUE(front.getContext() == front.getRoot()->getRootMovie());
    front.update(0, false);
    CharacterHandle button = front.find("menu.play_btn", CharacterHandle());
    ASSERT_TRUE(button.isValid());
    EXPECT_EQ(button.getTarget(), "/menu/play_btn");
    EXPECT_TRUE(front.find("play_btn", CharacterHandle()) == button); // any depth below
    EXPECT_FALSE(front.find("nothing.play_btn", CharacterHandle()).isValid());
    EXPECT_FALSE(front.find("", CharacterHandle()).isValid());

    array<CharacterHandle> found;
    // "btn" matches as part of "play_btn" but not as an exact name. A null pattern accepts the
    // unnamed root clip, the menu and the button, 3 in all, and asking for named clips drops the
    // root.
    EXPECT_EQ(front.findCharacters(found, front.getRootHandle(), "btn", 0), 1);
    EXPECT_EQ(front.findCharacters(found, front.getRootHandle(), "btn", ZirazuZI::kExactName), 0);
    EXPECT_EQ(front.findCharacters(found, front.getRootHandle(), nullptr, 0), 3);
    EXPECT_EQ(front.findCharacters(found, front.getRootHandle(), nullptr, ZirazuZI::kNamedOnly), 2);
    EXPECT_EQ(front.findCharacters(found, CharacterHandle(), nullptr, 0), 0);

    CharacterHandle plain(front.find("menu", CharacterHandle()));
    CharacterHandle byPath;
    // The flag is set before the clip is assigned, so the handle can find whatever clip stands at
    // that path once the first one is gone.
    byPath.setResolveByPath(true);
    byPath = front.find("menu", CharacterHandle()).getCharacter();
    EXPECT_EQ(byPath.getDepth(), 1);
    front.update(1000, false); // frame 1: a new menu at the same path
    EXPECT_FALSE(plain.isValid());
    ASSERT_TRUE(byPath.isValid());
    EXPECT_EQ(byPath.getDepth(), 2); // the new menu (the old one may reuse its address)
    host.lines.clear();
    front.traceHierarchy(CharacterHandle(), 0);
    ASSERT_EQ(host.lines.size(), 4u);
    EXPECT_EQ(host.lines[0].text, "Hierarchy:\n");
    // rfind with position 0 tests for a prefix, because the address that follows can differ
    // between runs. Nesting adds three spaces per level.
    EXPECT_EQ(host.lines[1].text.rfind(" sprite: '' f=1 PLAY @ 0x", 0), 0u);
    EXPECT_EQ(host.lines[2].text.rfind("    sprite: 'menu' f=0 PLAY @ 0x", 0), 0u);
    EXPECT_EQ(host.lines[3].text.rfind("       sprite: 'play_btn' f=0 PLAY @ 0x", 0), 0u);
    // No movie is left to search, so even the handle that resolves by path turns invalid.
    front.unload();
    EXPECT_FALSE(byPath.isValid());
    EXPECT_FALSE(front.load("ui/missing.swf"));
}

} // namespace
