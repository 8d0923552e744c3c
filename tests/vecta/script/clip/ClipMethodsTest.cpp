// Movie clip methods and drawing on a generated clip tree: depths, frame jumps, swaps, making
// clips, hit tests, bounds, points, dragging, and what drawing calls leave on the canvas.
#include <cmath>
#include <limits>

#include "../../display/ClipFixture.h"
#include "../NativeCalls.h"
#include "swfwriter/As2Assembler.h"
#include "vecta/render/Canvas.h"
#include "vecta/script/builtins/ASColorTransform.h"
#include "vecta/script/builtins/ASMatrix.h"
#include "vecta/script/clip/ASSprite.h"
#include "vecta/script/builtins/ASTransform.h"
#include "vecta/script/interpreter/ActionBuffer.h"
#include "vecta/text/EditTextCharacter.h"

using namespace vecta;
using namespace swfwriter;
using vectatest::callMember;
using vectatest::callNative;
using vectatest::numberMember;

namespace {

// The native callback is a plain function without state of its own, so its runs are counted here.
// The counter outlives a test and must be reset before use.
int g_frameScriptRuns = 0;

void frameScript(FunctionCall const&)
{
    ++g_frameScriptRuns;
}

// Builds a small clip tree with tree(), then calls script methods on its clips by name through
// call(). Tests must run tree() first, because it sets the environment that call() hands on.
class ClipMethodsTest : public vectatest::ClipFixture {
protected:
    // The kept values are released before the base class tears down. Left to the destructor, they
    // would outlive that step, since members are destroyed only after TearDown.
    void TearDown() override
    {
        kept.clear();
        ClipFixture::TearDown();
    }
    // An offset of 0 leaves the matrix out of the placement altogether; otherwise the matrix holds
    // only a horizontal move, in twips.
    static swfwriter::PlaceObject2 named(std::uint16_t depth, std::uint16_t id, char const* name, int tx)
    {
        swfwriter::PlaceObject2 p;
        p.characterId = id;
        p.depth = depth;
        p.name = name;
        p.hasMatrix = tx != 0;
        p.matrix.translateX = tx;
        return p;
    }
    // Sprite 5 (three frames, the second labelled "intro") holds the 200-twip square; the root
    // places it as "a" at x 1000 (depth 1) and "b" at x 1200 (depth 2) and exports it.
    void tree()
    {
        // The sprite body refers to character 9, so its definition is registered before the movie
        // is played.
        extraDefinitions.push_back({9, smart_ptr<CharacterDef>(create<vectatest::SquareDef>())});
        // A label belongs to the frame that the next showFrame closes, so "intro" names the second
        // frame, index 1.
        Bytes body = concat({placeObject2(named(1, 9, "shape", 0)), showFrame(), frameLabel("intro"), showFrame(),
                             showFrame(), endTag()});
        play(concat({defineSprite(5, 3, body), exportAssets({{5, "kidSymbol"}}), placeObject2(named(1, 5, "a", 1000)),
                     placeObject2(named(2, 5, "b", 1200)), showFrame(), endTag()}),
             1);
        // The environment is fetched from the root clip only after the movie has been played and
        // advanced by zero time.
        root->advance(0.0f, false);
        env = clip()->getEnvironment();
    }
    // Gives null both when no child has the name and when the child is not a sprite, so tests can
    // use it to check that a clip is gone.
    SpriteInstance* child(char const* name) const
    {
        return castTo<SpriteInstance>(clip()->getDisplayList().get_character_by_name_i(name));
    }
    // A copy of each result stays in kept until TearDown, in addition to the one returned to the
    // test.
    ASValue call(ASObject* self, char const* name, std::vector<ASValue> const& args = {})
    {
        ASValue r = callMember(env, self, name, args);
        kept.push_back(r);
        return r;
    }
    // A clip has a canvas only once something was drawn on it; until then this gives null. The
    // canvas itself is the definition behind the character that shows it.
    Canvas* canvasOf(SpriteInstance* c)
    {
        Character* shown = c->getCanvasCharacter();
        return shown ? castTo<Canvas>(shown->getCharacterDef()) : nullptr;
    }
    ASEnvironment* env = nullptr;
    std::vector<ASValue> kept;
};

TEST_F(ClipMethodsTest, DepthsAreShiftedBy16384)
{
    tree();
    SpriteInstance* a = child("a");
    ASSERT_TRUE(a);
    // Script depth is the display list depth minus 16384, so the child at depth 1 reports -16383.
    EXPECT_EQ(call(a, "getDepth").toNumber(), -16383);
    EXPECT_EQ(call(clip(), "getNextHighestDepth").toNumber(), 0) << "timeline children sit below 16384";
    ASValue m = call(clip(), "createEmptyMovieClip", {ASValue("m"), ASValue(0)});
    ASSERT_TRUE(castTo<SpriteInstance>(m.toObject()));
    EXPECT_EQ(call(m.toObject(), "getDepth").toNumber(), 0);
    EXPECT_EQ(call(m.toObject(), "getNextHighestDepth").toNumber(), 0);
    // The new clip sits at script depth 0, so the next one free above it is 1. The new clip itself
    // has no children and still answers 0.
    EXPECT_EQ(call(clip(), "getNextHighestDepth").toNumber(), 1);
    EXPECT_EQ(call(clip(), "getInstanceAtDepth", {ASValue(0)}).toObject(), m.toObject());
    EXPECT_EQ(call(clip(), "getInstanceAtDepth", {ASValue(-16383)}).toObject(), a);
    EXPECT_TRUE(call(clip(), "getInstanceAtDepth", {ASValue(7)}).isNull());
    EXPECT_TRUE(call(clip(), "getInstanceAtDepth").isNull());
    // 60000 + 16384 = 76384, which is more than the 65535 that 16 bits can hold, so the lookup
    // must give null and not wrap round to another depth.
    EXPECT_TRUE(call(clip(), "getInstanceAtDepth", {ASValue(60000)}).isNull()) << "past the 16-bit depths";
    EXPECT_TRUE(call(clip(), "createEmptyMovieClip", {ASValue("n")}).isUndefined());
    EXPECT_TRUE(logged("createEmptyMovieClip needs 2 args\n"));
}

TEST_F(ClipMethodsTest, FrameJumpsTakeNumbersTextsAndLabels)
{
    tree();
    SpriteInstance* a = child("a");
    struct Case {
        ASValue frame;
        int expect;
    };
    // Script frames count from 1 and getCurrentFrame from 0, so both 3 and "3" land on index 2. A
    // text that is no number is looked up as a label. true counts as frame 1, and NaN ends at the
    // first frame.
    Case const cases[] = {
        {ASValue("3"), 2}, {ASValue(3), 2}, {ASValue("intro"), 1}, {ASValue(true), 0},
        {ASValue(std::numeric_limits<double>::quiet_NaN()), 0},
    };
    int index = 0;
    for (Case const& c : cases) {
        // Every case starts from the first frame, so a jump that failed could not pass on the
        // position left by the case before.
        a->gotoFrame(0);
        call(a, "gotoAndStop", {c.frame});
        EXPECT_EQ(a->getCurrentFrame(), c.expect) << "case " << index++;
    }
    // This must come before the call without arguments, which logs an error on purpose.
    EXPECT_EQ(host.errorCount(), 0);
    call(a, "gotoAndStop");
    EXPECT_TRUE(logged("error: sprite_goto_and_stop needs one arg\n"));
    a->gotoFrame(0);
    call(a, "gotoAndPlay", {ASValue("intro")});
    EXPECT_EQ(a->getPlayState(), Character::kPlaying);
    // From the last of the three frames nextFrame goes nowhere: it neither wraps to the start nor
    // sets the clip playing.
    call(a, "gotoAndStop", {ASValue(3)});
    call(a, "nextFrame");
    EXPECT_EQ(a->getCurrentFrame(), 2);
    EXPECT_EQ(a->getPlayState(), Character::kStopped);
    // prevFrame at the first frame likewise stays where it is.
    a->gotoFrame(0);
    call(a, "prevFrame");
    EXPECT_EQ(a->getCurrentFrame(), 0);
    call(a, "nextFrame");
    EXPECT_EQ(a->getCurrentFrame(), 1);
    call(a, "play");
    EXPECT_EQ(a->getPlayState(), Character::kPlaying);
    call(a, "stop");
    EXPECT_EQ(a->getPlayState(), Character::kStopped);
}

TEST_F(ClipMethodsTest, SwapDepths)
{
    tree();
    SpriteInstance* a = child("a");
    SpriteInstance* b = child("b");
    // A number is a script depth, so 5 becomes 5 + 16384 = 16389. Asking for the depth the clip
    // already has changes nothing.
    call(a, "swapDepths", {ASValue(5)});
    EXPECT_EQ(a->getDepth(), 16389);
    call(a, "swapDepths", {ASValue(5)});
    EXPECT_EQ(a->getDepth(), 16389);
    // Given a clip, the two exchange depths: a takes 2 from b, and b gets 16389.
    call(a, "swapDepths", {ASValue(b)});
    EXPECT_EQ(a->getDepth(), 2);
    EXPECT_EQ(b->getDepth(), 16389);
    // The display list must agree with the clips' own depth values, so the lookup by depth is
    // checked as well.
    EXPECT_EQ(clip()->getDisplayList().get_character_at_depth(2), a);
    // The root cannot change depth, and each kind of bad argument below has its own message: an
    // unusable text, no argument at all, and null.
    call(clip(), "swapDepths", {ASValue(1)});
    EXPECT_TRUE(logged("can't do _root.swapDepths\n"));
    call(a, "swapDepths", {ASValue("x")});
    EXPECT_TRUE(logged("swapDepths has received invalid arg\n"));
    call(a, "swapDepths");
    EXPECT_TRUE(logged("swapDepths needs one arg\n"));
    call(a, "swapDepths", {ASValue::null()});
    EXPECT_TRUE(logged("It is impossible to swap NULL character\n"));
}

TEST_F(ClipMethodsTest, AttachDuplicateAndCreate)
{
    tree();
    // Members of this object are copied to the new clip, which is how score reaches both the
    // attached and the duplicated clip.
    ASObject* init = create<ASObject>(player.get_ptr());
    ASValue hold(init);
    init->setMember("score", ASValue(7));
    ASValue c = call(clip(), "attachMovie", {ASValue("kidSymbol"), ASValue("c"), ASValue(3), hold});
    ASSERT_TRUE(castTo<SpriteInstance>(c.toObject()));
    EXPECT_EQ(numberMember(c.toObject(), "score"), 7);
    EXPECT_EQ(castTo<Character>(c.toObject())->getDepth(), 16387);
    // The two failures return different values: an unknown symbol gives null, too few arguments
    // give undefined.
    EXPECT_TRUE(call(clip(), "attachMovie", {ASValue("nothing"), ASValue("x"), ASValue(4), hold}).isNull());
    EXPECT_TRUE(call(clip(), "attachMovie", {ASValue("kidSymbol"), ASValue("x")}).isUndefined());
    EXPECT_TRUE(logged("attachMovie needs 3 or 4 args\n"));

    // The copy is made at script depth 3, where "c" already sits. A depth holds one character, so
    // "c" goes.
    ASValue d = call(child("a"), "duplicateMovieClip", {ASValue("d"), ASValue(3), hold});
    ASSERT_TRUE(castTo<SpriteInstance>(d.toObject()));
    EXPECT_EQ(child("c"), nullptr) << "the copy replaced the child at its depth";
    EXPECT_EQ(numberMember(d.toObject(), "score"), 7);
    EXPECT_TRUE(call(clip(), "duplicateMovieClip", {ASValue("r"), ASValue(4)}).isNull());
    EXPECT_TRUE(logged("can't clone _root\n"));

    // After name and depth come x, y, width and height in pixels. At 20 twips to the pixel, x 10
    // becomes 200, y 20 becomes 400 and width 100 gives a right edge of 2000.
    ASValue t = call(clip(), "createTextField",
                     {ASValue("t"), ASValue(9), ASValue(10), ASValue(20), ASValue(100), ASValue(50)});
    auto* field = castTo<EditTextCharacter>(t.toObject());
    ASSERT_TRUE(field);
    EXPECT_EQ(field->getMatrix().m02, 200.0f);
    EXPECT_EQ(field->getMatrix().m12, 400.0f);
    EXPECT_EQ(field->getDepth(), 16393);
    EXPECT_EQ(field->getDefinition()->getBounds().x_max, 2000.0f);
    EXPECT_TRUE(call(clip(), "createTextField", {ASValue("t"), ASValue(9)}).isNull());
    EXPECT_TRUE(logged("createTextField: the number of arguments must be 6\n"));

    // A clip placed by the timeline, at a depth below 16384, can be removed by script as well.
    call(child("a"), "removeMovieClip");
    EXPECT_EQ(child("a"), nullptr);
}

TEST_F(ClipMethodsTest, HitTestsBoundsAndPoints)
{
    tree();
    SpriteInstance* a = child("a");
    // In pixels a covers 50 to 60 and b starts at 1200 / 20 = 60, so they share only an edge.
    EXPECT_TRUE(call(a, "hitTest", {ASValue(child("b"))}).toBool()) << "touching edges count";
    // Point coordinates are pixels on the stage: 55 lies within 50 to 60, and 5 within the height
    // of 10.
    EXPECT_TRUE(call(a, "hitTest", {ASValue(55), ASValue(5)}).toBool());
    EXPECT_TRUE(call(a, "hitTest", {ASValue(55), ASValue(5), ASValue(true), ASValue(1)}).toBool());
    EXPECT_FALSE(call(a, "hitTest", {ASValue("55"), ASValue(5)}).toBool()) << "a text is no coordinate";
    EXPECT_FALSE(call(a, "hitTest").toBool());
    EXPECT_TRUE(logged("hitTest() wrong parameters\n"));
    // A single text is taken as the path of a target clip, so an unknown one is logged and gives
    // false.
    EXPECT_FALSE(call(a, "hitTest", {ASValue("nowhere")}).toBool());
    EXPECT_TRUE(logged("hitTest: can't find target\n"));

    // Without an argument the bounds are in the clip's own space, 0 to 10 pixels. Given the root
    // they include the clip's offset of 50.
    ASValue own = call(a, "getBounds");
    EXPECT_EQ(numberMember(own.toObject(), "xMin"), 0);
    EXPECT_EQ(numberMember(own.toObject(), "xMax"), 10);
    ASValue inRoot = call(a, "getBounds", {ASValue(clip())});
    EXPECT_EQ(numberMember(inRoot.toObject(), "xMin"), 50);
    EXPECT_EQ(numberMember(inRoot.toObject(), "yMax"), 10);

    ASObject* p = create<ASObject>(player.get_ptr());
    ASValue hold(p);
    p->setMember("x", ASValue(1));
    // The point object is changed in place, not returned: x goes from 1 to 1 + 50 = 51, and
    // globalToLocal below takes the 50 off again.
    call(a, "localToGlobal", {hold});
    EXPECT_EQ(numberMember(p, "x"), 51);
    ASValue y;
    EXPECT_TRUE(p->getMember("y", &y)) << "a missing y reads as 0 and is written back";
    EXPECT_EQ(y.toNumber(), 0);
    call(a, "globalToLocal", {hold});
    EXPECT_EQ(numberMember(p, "x"), 1);
}

TEST_F(ClipMethodsTest, DraggingAndBytes)
{
    tree();
    SpriteInstance* a = child("a");
    // Only the lock flag and the left bound are given. The missing bounds fall back to 9999 pixels
    // either way, which is 199980 twips.
    call(a, "startDrag", {ASValue(true), ASValue(0)});
    // The drag state is kept on the root, not on the dragged clip, so there is one target for the
    // whole movie.
    Character::DragState const& drag = root->getDragState();
    EXPECT_EQ(drag.target, a);
    EXPECT_TRUE(drag.lockCentre);
    EXPECT_TRUE(drag.bounded);
    EXPECT_EQ(drag.xMin, 0.0f);
    EXPECT_EQ(drag.yMin, -199980.0f);
    EXPECT_EQ(drag.xMax, 199980.0f);
    call(child("b"), "stopDrag");
    EXPECT_EQ(root->getDragState().target, a) << "only the dragged clip stops its drag";
    call(a, "stopDrag");
    EXPECT_EQ(root->getDragState().target, nullptr);

    // The root reports the size of the whole movie in bytes, while a nested clip, which was not
    // loaded by itself, reports 0.
    EXPECT_EQ(call(clip(), "getBytesTotal").toNumber(), static_cast<double>(bytes.size()));
    EXPECT_EQ(call(clip(), "getBytesLoaded").toNumber(), static_cast<double>(bytes.size()));
    EXPECT_EQ(call(a, "getBytesTotal").toNumber(), 0);
}

TEST_F(ClipMethodsTest, FrameScriptsRunAfterTheirFrame)
{
    tree();
    SpriteInstance* a = child("a");
    g_frameScriptRuns = 0;
    ASValue fn;
    fn.setASCppFunction(frameScript);
    // addFrameScript counts frames from 0, unlike gotoAndStop, which counts from 1. That is why
    // the script added for 1 further down runs after gotoAndStop(2).
    call(a, "addFrameScript", {ASValue(0), fn});
    a->doActions();
    EXPECT_EQ(g_frameScriptRuns, 1) << "a script for the current frame runs at the next step";
    // The second step stays on the same frame, and a script runs once per arrival, so the count
    // does not move.
    a->doActions();
    EXPECT_EQ(g_frameScriptRuns, 1);
    call(a, "addFrameScript", {ASValue(1), fn});
    // The clip has frames 0 to 2, so 3 and -1 both fall outside and must be ignored.
    call(a, "addFrameScript", {ASValue(3), fn});
    call(a, "addFrameScript", {ASValue(-1), fn});
    call(a, "gotoAndStop", {ASValue(2)});
    a->doActions();
    EXPECT_EQ(g_frameScriptRuns, 2);
    call(a, "gotoAndStop", {ASValue(3)});
    a->doActions();
    EXPECT_EQ(g_frameScriptRuns, 2) << "past the frame count nothing was attached";
    // With a frame but no function there is nothing to run, so the count stays at 2.
    call(a, "addFrameScript", {ASValue(2)});
    a->doActions();
    EXPECT_EQ(g_frameScriptRuns, 2);
}

TEST_F(ClipMethodsTest, TheTransformPropertyShowsAndSetsTheClip)
{
    tree();
    SpriteInstance* a = child("a");
    ASValue first;
    ASSERT_TRUE(a->getMember("transform", &first));
    // t points to the clip's Transform object; it is compared with a later read at the end of the
    // test.
    auto* t = castTo<ASTransform>(first.toObject());
    ASSERT_TRUE(t);
    ASValue m;
    t->getMember("matrix", &m);
    EXPECT_EQ(castTo<ASMatrix>(m.toObject())->getMatrix().m02, 1000.0f);
    ASValue z;
    EXPECT_FALSE(t->getMember("_z", &z)) << "no 3-D values on a flat clip";

    ASValue ct = callNative(env, ASColorTransform::ctor, nullptr, {ASValue(0.5)});
    // The matrix is edited in place, and only the Transform's copy changes. Setting colorTransform
    // reaches the clip at once but doesn't carry the edited matrix along, so the clip stays at
    // 1000.
    castTo<ASMatrix>(m.toObject())->getMatrix().m02 = 40;
    t->setMember("colorTransform", ct);
    EXPECT_EQ(a->getCxForm().m[0][0], 0.5f);
    EXPECT_EQ(a->getMatrix().m02, 1000.0f) << "a changed member matrix waits for its assignment";
    // Assigning the Transform back to the clip applies its matrix, and the clip moves to 40.
    a->setMember("transform", first);
    EXPECT_EQ(a->getMatrix().m02, 40.0f);
    // A value that is not a Transform is ignored and leaves the matrix alone.
    a->setMember("transform", ASValue(5));
    EXPECT_EQ(a->getMatrix().m02, 40.0f);
    ASValue again;
    a->getMember("transform", &again);
    EXPECT_EQ(again.toObject(), t) << "one Transform per clip, refreshed on each read";
}

TEST_F(ClipMethodsTest, AScriptCallsAClipMethodByName)
{
    tree();
    // Scripts are switched on before the buffer runs, as this test executes bytecode instead of
    // calling the natives directly.
    player->enableScripts();
    swfwriter::As2Assembler code;
    // Arguments are pushed last first: depth 3, then the name "made", then the count 2. The object
    // comes after them, looked up through "_root".
    code.push({PushItem::int32(3), PushItem::string("made"), PushItem::int32(2), PushItem::string("_root")});
    // The odd capitals are deliberate: the method is found without regard to case.
    code.op(As2Assembler::kGetVariable).pushString("CREATEemptyMovieClip").op(As2Assembler::kCallMethod);
    code.op(As2Assembler::kPop);
    Bytes bytesOfCode = code.finish();
    smart_ptr<ActionBuffer> buffer(create<ActionBuffer>());
    buffer->setBytes(bytesOfCode.data(), static_cast<int>(bytesOfCode.size()));
    buffer->execute(env);
    SpriteInstance* made = child("made");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getDepth(), 16387);
}

TEST_F(ClipMethodsTest, AScriptTintsAClipThroughANewColor)
{
    tree();
    player->enableScripts();
    swfwriter::As2Assembler code;
    // c = new Color(a); c.setRGB(0xFF8000);
    code.pushString("c").pushString("a").op(As2Assembler::kGetVariable);
    code.push({PushItem::int32(1), PushItem::string("Color")}).op(As2Assembler::kNewObject);
    code.op(As2Assembler::kSetVariable);
    code.push({PushItem::int32(0xFF8000), PushItem::int32(1), PushItem::string("c")}).op(As2Assembler::kGetVariable);
    code.pushString("setRGB").op(As2Assembler::kCallMethod).op(As2Assembler::kPop);
    Bytes bytesOfCode = code.finish();
    smart_ptr<ActionBuffer> buffer(create<ActionBuffer>());
    buffer->setBytes(bytesOfCode.data(), static_cast<int>(bytesOfCode.size()));
    buffer->execute(env);
    // setRGB replaces the colour outright: the multiplier in column 0 becomes 0, and the offset in
    // column 1 takes the channel, 0xFF = 255 for red and 0x80 = 128 for green.
    vecta::CxForm const& cx = child("a")->getCxForm();
    EXPECT_EQ(cx.m[0][1], 255.0f);
    EXPECT_EQ(cx.m[1][1], 128.0f);
    EXPECT_EQ(cx.m[0][0], 0.0f);
}

TEST_F(ClipMethodsTest, DrawingConvertsColoursAlphaAndUnits)
{
    tree();
    SpriteInstance* a = child("a");
    struct Fill {
        std::vector<ASValue> args;
        Color expect;
    };
    // Alpha is a percentage, clamped to 0 to 100 and rounded down: 50 gives 127.5, stored as 127.
    // Only the low 24 bits of the colour count, so 0x1FF0000 is the same red as 0xFF0000.
    Fill const fills[] = {
        {{}, Color(0, 0, 0, 255)},
        {{ASValue(0xFF0000)}, Color(255, 0, 0, 255)},
        {{ASValue(0xFF0000), ASValue(50)}, Color(255, 0, 0, 127)},
        {{ASValue(0x00FF00), ASValue(150)}, Color(0, 255, 0, 255)},
        {{ASValue(0x0000FF), ASValue(-5)}, Color(0, 0, 255, 0)},
        {{ASValue(0x1FF0000)}, Color(255, 0, 0, 255)},
    };
    for (Fill const& f : fills) {
        call(a, "beginFill", f.args);
        Canvas* canvas = canvasOf(a);
        ASSERT_TRUE(canvas);
        // Each beginFill appends a style, so the newest is the last one.
        Color const& c = canvas->fillStyles[canvas->fillStyles.size() - 1].color;
        EXPECT_EQ(c.r, f.expect.r);
        EXPECT_EQ(c.g, f.expect.g);
        EXPECT_EQ(c.b, f.expect.b);
        EXPECT_EQ(c.a, f.expect.a);
    }
    struct Line {
        std::vector<ASValue> args;
        float width;
        Color expect;
    };
    // Widths are pixels clamped to 0 to 255 and stored in twips: 300 becomes 255 * 20 = 5100, and
    // -2 becomes 0.
    Line const lines[] = {
        {{ASValue(1)}, 20, Color(0, 0, 0, 255)},
        {{ASValue(300)}, 5100, Color(0, 0, 0, 255)},
        {{ASValue(-2)}, 0, Color(0, 0, 0, 255)},
        {{ASValue(2), ASValue(0x123456), ASValue(100)}, 40, Color(0x12, 0x34, 0x56, 255)},
        {{ASValue(2), ASValue(0x123456), ASValue(50)}, 40, Color(0x12, 0x34, 0x56, 127)},
    };
    for (Line const& l : lines) {
        call(a, "lineStyle", l.args);
        Canvas* canvas = canvasOf(a);
        LineStyle const& s = canvas->lineStyles[canvas->lineStyles.size() - 1];
        EXPECT_EQ(s.width, l.width);
        EXPECT_EQ(s.color.r, l.expect.r);
        EXPECT_EQ(s.color.b, l.expect.b);
        EXPECT_EQ(s.color.a, l.expect.a);
        // currentLine counts from 1, so after a style is appended it equals the number of styles.
        // This leaves 0 free to mean no line, which is what lineStyle without arguments sets.
        EXPECT_EQ(canvas->currentLine, canvas->lineStyles.size());
    }
    call(a, "lineStyle");
    EXPECT_EQ(canvasOf(a)->currentLine, 0);
}

TEST_F(ClipMethodsTest, CanvasTakesTheNextDepthAndClearDropsIt)
{
    tree();
    ASValue m = call(clip(), "createEmptyMovieClip", {ASValue("m"), ASValue(0)});
    auto* drawn = castTo<SpriteInstance>(m.toObject());
    EXPECT_EQ(call(drawn, "getNextHighestDepth").toNumber(), 0);
    // One argument is too few for a move, yet the canvas is created and takes script depth 0, so
    // the next free depth rises to 1.
    call(drawn, "moveTo", {ASValue(1)});
    ASSERT_TRUE(canvasOf(drawn)) << "even an ignored call makes the canvas";
    EXPECT_EQ(call(drawn, "getNextHighestDepth").toNumber(), 1);
    Canvas* canvas = canvasOf(drawn);
    int paths = canvas->paths.size();
    call(drawn, "moveTo", {ASValue(10), ASValue(10)});
    // The pen is already at (10, 10), so only the first of these two moves adds a path.
    call(drawn, "moveTo", {ASValue(10), ASValue(10)});
    EXPECT_EQ(canvas->paths.size(), paths + 1) << "a move to the pen starts no path";
    EXPECT_EQ(canvas->penX, 200.0f);
    call(drawn, "beginFill", {ASValue(0xFF0000)});
    call(drawn, "lineTo", {ASValue(20), ASValue(10)});
    // The first pair is the control point and the second the end point, so the pen stops at y 20,
    // which is 400 twips.
    call(drawn, "curveTo", {ASValue(20), ASValue(20), ASValue(10), ASValue(20)});
    EXPECT_EQ(canvas->penY, 400.0f);
    call(drawn, "endFill");
    // currentFill uses 0 for no fill, in the same way as currentLine.
    EXPECT_EQ(canvas->currentFill, 0);

    // clear takes the canvas off the display list entirely rather than emptying it. The next
    // drawing call makes a new one, so the canvas has to be fetched again.
    call(drawn, "clear");
    EXPECT_EQ(drawn->getCanvasCharacter(), nullptr);
    EXPECT_EQ(drawn->getDisplayList().size(), 0);
    call(drawn, "lineTo", {ASValue(5), ASValue(5)});
    Canvas* fresh = canvasOf(drawn);
    ASSERT_TRUE(fresh);
    // No style carries over from the fills drawn before clear.
    EXPECT_EQ(fresh->fillStyles.size(), 0);
    EXPECT_EQ(fresh->lineStyles.size(), 0);
}

} // namespace
