// Scripts in generated movies, run by the script engine on real clips.
#include <fstream>
#include <functional>

#include "../display/ClipFixture.h"
#include "ScriptFixture.h"
#include "vecta/display/ButtonCharacterInstance.h"
#include "vecta/display/CharacterHandle.h"
#include "vecta/script/object/ASFunction.h"

using namespace vecta;
using namespace swfwriter;

namespace {

// The movies are built from assembled stack code, so the order of the pushes matters when a test
// is changed. A variable's name is pushed before the code that computes its value, and
// kSetVariable then takes the value from the top and the name below it. kSetMember takes the
// value, the member's name and the object in the same way. Results are left in variables of the
// root, which rootMember() reads once the movie has run.
class MovieScriptTest : public vectatest::ClipFixture {
protected:
    void SetUp() override
    {
        ClipFixture::SetUp();
        // Scripts are switched on here, before a test plays its movie, because the first frame's
        // actions already have to run.
        player->enableScripts();
    }
    // A movie whose root places a two-frame clip "kid" and runs the actions on frame 0.
    Root* withKid(As2Assembler const& frame0, std::vector<Bytes> moreFrames = {})
    {
        swfwriter::PlaceObject2 place;
        place.characterId = 2;
        place.depth = 1;
        place.name = "kid";
        // The kid is placed ahead of the actions in the same frame, so the script can find it by
        // name. Its two frames are labelled "one" (index 0) and "two" (index 1).
        Bytes tags = concat({defineSprite(2, 2, concat({frameLabel("one"), showFrame(), frameLabel("two"), showFrame(), endTag()})),
                             placeObject2(place), doAction(frame0.finish()), showFrame()});
        // Each extra entry becomes a frame of its own, so the frame count passed to play() is one
        // more than the number of entries.
        for (Bytes const& f : moreFrames)
            tags = concat({tags, f, showFrame()});
        tags = concat({tags, endTag()});
        Root* r = play(tags, static_cast<std::uint16_t>(1 + moreFrames.size()));
        // No time passes in this advance, yet the tests read the results of frame 0's actions as
        // soon as withKid() returns.
        root->advance(0.0f, false);
        return r;
    }
    // Looked up afresh at each call, since a script may have replaced or removed the clip; it
    // answers null when no sprite of that name is displayed.
    SpriteInstance* kid() { return castTo<SpriteInstance>(clip()->getDisplayList().get_character_by_name("kid")); }
    ASValue rootMember(char const* name)
    {
        // Stays undefined when the root has no such member, which some tests check for.
        ASValue v;
        clip()->getMember(name, &v);
        return v;
    }
};

TEST_F(MovieScriptTest, TimelineActionsSteerTheTargetClip)
{
    As2Assembler a;
    a.op(As2Assembler::kStop);
    // Between the two target changes, stop and the frame jump act on the kid instead of the root.
    a.setTarget("kid").op(As2Assembler::kStop).gotoFrame(1).setTarget("");
    // "frame" waits at the bottom of the stack while kGetProperty uses up the target and the
    // property number above it; the result then lands on top of the name, as kSetVariable needs.
    a.pushString("frame").push({PushItem::string("kid"), PushItem::int32(4)}).op(As2Assembler::kGetProperty);
    a.op(As2Assembler::kSetVariable);
    a.push({PushItem::string("kid"), PushItem::int32(0), PushItem::int32(10)}).op(As2Assembler::kSetProperty);
    a.pushString("missing").pushInt(4).op(As2Assembler::kGetProperty);
    a.pushString("count").op(As2Assembler::kSetVariable);
    withKid(a);
    ASSERT_NE(kid(), nullptr);
    EXPECT_EQ(clip()->getPlayState(), Character::kStopped);
    EXPECT_EQ(kid()->getPlayState(), Character::kStopped);
    EXPECT_EQ(kid()->getCurrentFrame(), 1);
    // The script's property counts frames from one and getCurrentFrame() from zero, so the same
    // frame reads 2 here and 1 above.
    EXPECT_EQ(rootMember("frame").toNumber(), 2);
    // The script set 10 pixels; the matrix holds twentieths of a pixel, so 10 * 20 = 200.
    EXPECT_EQ(kid()->getMatrix().m02, 200.0f);
    EXPECT_TRUE(rootMember("count").isUndefined());
}

TEST_F(MovieScriptTest, GotoFrame2TakesLabelsTextsAndNumbers)
{
    struct Case {
        PushItem frame;
        bool play;
        int expectFrame;
        Character::PlayState expectState;
    };
    // The text "1" and the number 1 both lead to index 1, the same frame as the label "two". An
    // unknown label and a boolean are ignored as a whole: the kid stays on frame 0 and goes on
    // playing, although those cases ask for a stop.
    Case cases[] = {
        {PushItem::string("two"), true, 1, Character::kPlaying},
        {PushItem::string("1"), false, 1, Character::kStopped},
        {PushItem::int32(1), false, 1, Character::kStopped},
        {PushItem::string("nowhere"), false, 0, Character::kPlaying},
        {PushItem::boolean(true), false, 0, Character::kPlaying},
    };
    // Each case plays a new movie, so the kid starts again from frame 0 and playing.
    for (Case const& c : cases) {
        As2Assembler a;
        a.setTarget("kid").push({c.frame}).gotoFrame2(c.play, c.play ? 0 : -1);
        withKid(a);
        ASSERT_NE(kid(), nullptr);
        EXPECT_EQ(kid()->getCurrentFrame(), c.expectFrame);
        EXPECT_EQ(kid()->getPlayState(), c.expectState);
    }
}

TEST_F(MovieScriptTest, TargetPathsAndStandardNames)
{
    As2Assembler a;
    // The variable is written through a dotted path and read back below through the slash and
    // colon form, so both must reach the same member of the kid.
    a.pushString("kid.v").pushInt(3).op(As2Assembler::kSetVariable);
    a.pushString("viaSlash").pushString("/kid:v").op(As2Assembler::kGetVariable).op(As2Assembler::kSetVariable);
    // Leaves the kid's _parent and then _root on the stack; kEquals2 turns the two into one
    // boolean, stored under the name pushed first.
    a.pushString("parentIsRoot").pushString("kid").op(As2Assembler::kGetVariable).pushString("_parent");
    a.op(As2Assembler::kGetMember).pushString("_root").op(As2Assembler::kGetVariable).op(As2Assembler::kEquals2);
    a.op(As2Assembler::kSetVariable);
    a.pushString("name").pushString("kid").op(As2Assembler::kGetVariable).pushString("_name");
    a.op(As2Assembler::kGetMember).op(As2Assembler::kSetVariable);
    withKid(a);
    ASValue v;
    kid()->getMember("v", &v);
    EXPECT_EQ(v.toNumber(), 3);
    EXPECT_EQ(rootMember("viaSlash").toNumber(), 3);
    EXPECT_TRUE(rootMember("parentIsRoot").toBool());
    EXPECT_STREQ(rootMember("name").toCStr(), "kid");
}

TEST_F(MovieScriptTest, ClipsAreTypedAsMovieClips)
{
    As2Assembler a;
    a.pushString("kidType").pushString("kid").op(As2Assembler::kGetVariable).op(As2Assembler::kTypeOf);
    a.op(As2Assembler::kSetVariable);
    a.pushString("rootType").pushString("_root").op(As2Assembler::kGetVariable).op(As2Assembler::kTypeOf);
    a.op(As2Assembler::kSetVariable);
    withKid(a);
    EXPECT_STREQ(rootMember("kidType").toCStr(), "movieclip");
    EXPECT_STREQ(rootMember("rootType").toCStr(), "movieclip");
}

// Shared by the tests that register menuNative; each sets it to zero before it starts.
int s_nativeCalls = 0;
void menuNative(FunctionCall const& call)
{
    ++s_nativeCalls;
    // The argument is handed back as the result, so one stored text shows both that the argument
    // arrived and that the script received the return value.
    call.result->setString(call.arg(0).toCStr());
}

// A clip's release handler calls a game native; the game then calls a script method.
TEST_F(MovieScriptTest, HandlersCallNativesAndTheGameCallsScripts)
{
    s_nativeCalls = 0;
    player->getGlobal()->setMember("selectItem", ASValue(static_cast<ASObject*>(create<ASCppFunction>(nullptr, menuNative))));
    As2Assembler a;
    // The clip and the member's name are pushed first; the function defined next becomes the value
    // on top, and kSetMember after endFunction() ties the three together.
    a.pushString("kid").op(As2Assembler::kGetVariable).pushString("onRelease");
    a.defineFunction("", {});
    // Pushed before the call so that it lies under the native's result, ready for kSetVariable.
    a.pushString("picked");
    a.callFunction("selectItem", {PushItem::string("play")});
    a.op(As2Assembler::kSetVariable);
    a.endFunction();
    a.op(As2Assembler::kSetMember);
    a.pushString("kid").op(As2Assembler::kGetVariable).pushString("refresh");
    a.defineFunction("", {});
    a.pushString("refreshed").pushBool(true).op(As2Assembler::kSetVariable);
    a.endFunction();
    a.op(As2Assembler::kSetMember);
    withKid(a);
    EventId release;
    release.code = EventId::kRelease;
    // The event goes straight to the clip, with no pointer position or hit test involved.
    kid()->onEvent(release);
    EXPECT_EQ(s_nativeCalls, 1);
    // Bare names in a function body resolve on the timeline that defined it.
    EXPECT_STREQ(rootMember("picked").toCStr(), "play");
    EXPECT_TRUE(kid()->invokeMethod("refresh"));
    EXPECT_TRUE(rootMember("refreshed").toBool());
}

// A menu button whose release action calls a game native with a text.
TEST_F(MovieScriptTest, AButtonsReleaseActionCallsAGameNative)
{
    s_nativeCalls = 0;
    player->getGlobal()->setMember("selectItem", ASValue(static_cast<ASObject*>(create<ASCppFunction>(nullptr, menuNative))));
    auto* square = create<vectatest::SquareDef>();
    // The button's record refers to character 9, which no tag of this movie defines, so the
    // fixture is given its definition directly. This must happen before play().
    extraDefinitions.push_back({9, smart_ptr<CharacterDef>(square)});
    ButtonRecord record;
    record.flags = 0x0F;
    record.characterId = 9;
    As2Assembler release;
    release.pushString("chosen").callFunction("selectItem", {PushItem::string("options")}).op(As2Assembler::kSetVariable);
    swfwriter::PlaceObject2 p = placeAt(1, 10);
    p.name = "b";
    play(concat({defineButton(10, {record}, release.finish()), placeObject2(p), showFrame(), endTag()}), 1);
    root->advance(0.0f, false);
    auto* button = static_cast<button_character_instance*>(clip()->getDisplayList().get_character_by_name_i("b"));
    ASSERT_NE(button, nullptr);
    EventId e;
    // Both events go to the button in the order a click has them. The count of 1 below shows that
    // the action ran once over the pair, not once for each.
    e.code = EventId::kPress;
    button->handleEvent(e);
    e.code = EventId::kRelease;
    button->handleEvent(e);
    EXPECT_EQ(s_nativeCalls, 1);
    EXPECT_STREQ(rootMember("chosen").toCStr(), "options");
}

TEST_F(MovieScriptTest, EnterFrameHandlersRunEachFrame)
{
    As2Assembler a;
    a.pushString("n").pushInt(0).op(As2Assembler::kSetVariable);
    a.pushString("onEnterFrame");
    a.defineFunction("", {});
    // The name is pushed twice: the upper one is used up in reading the variable, the lower one is
    // kept for the store. With n at 0 the stack goes from "n", "n" to "n", 0 to "n", 1.
    a.pushString("n").pushString("n").op(As2Assembler::kGetVariable).op(As2Assembler::kIncrement);
    a.op(As2Assembler::kSetVariable);
    a.endFunction();
    a.op(As2Assembler::kSetVariable);
    a.op(As2Assembler::kStop);
    withKid(a);
    // Three steps give exactly 3, so the zero-time advance in withKid() did not run the handler,
    // and the stopped timeline does not keep it from running.
    for (int i = 0; i < 3; ++i)
        step();
    EXPECT_EQ(rootMember("n").toNumber(), 3);
}

TEST_F(MovieScriptTest, UnloadingAClipRemovesIt)
{
    As2Assembler a;
    a.op(As2Assembler::kStop);
    a.getUrl("", "kid");
    withKid(a);
    // The clip is already gone when withKid() returns; no further step is needed.
    EXPECT_EQ(kid(), nullptr);
}

TEST_F(MovieScriptTest, MoviesLoadIntoClipsFromTheMoviesFolder)
{
    As2Assembler child;
    child.pushString("loaded").pushBool(true).op(As2Assembler::kSetVariable).op(As2Assembler::kStop);
    Bytes childMovie = actionMovie(child.finish());
    {
        // The stream is closed at the end of this block, so the file is complete on disk before
        // the movie asks for it.
        std::ofstream out(dir / "child.swf", std::ios::binary);
        out.write(reinterpret_cast<char const*>(childMovie.data()), static_cast<std::streamsize>(childMovie.size()));
    }
    As2Assembler a;
    a.op(As2Assembler::kStop);
    // Only this first load succeeds. The two after it aim at the same clip and must leave the
    // loaded movie in place: one path leads out of the movies folder, the other names an image
    // that cannot be decoded here.
    a.getUrl("child.swf", "kid");
    a.getUrl("../child.swf", "kid");
    a.getUrl("picture.jpg", "kid");
    withKid(a);
    SpriteInstance* loaded = kid();
    ASSERT_NE(loaded, nullptr);
    // The new clip takes over the old one's place: the same depth, and the same name, since kid()
    // finds it.
    EXPECT_EQ(loaded->getDepth(), 1);
    // The loaded movie's first frame needs a step of its own before its actions have set the
    // variable.
    step();
    ASValue v;
    loaded->getMember("loaded", &v);
    EXPECT_TRUE(v.toBool());
    // Matched as parts of the logged lines, so the text around them may change.
    std::vector<std::string> expected = {"refusing to load '../child.swf'", "not linked to jpeglib"};
    for (auto const& text : expected) {
        bool found = false;
        for (auto const& l : host.lines)
            found = found || l.text.find(text) != std::string::npos;
        EXPECT_TRUE(found) << text;
    }
}

// A movie loaded into the root takes the root's place: the old movie's clips are gone and the
// new one plays from its first frame. An image cannot take the root's place.
TEST_F(MovieScriptTest, AMovieLoadedIntoTheRootReplacesIt)
{
    As2Assembler child;
    child.pushString("loaded").pushBool(true).op(As2Assembler::kSetVariable).op(As2Assembler::kStop);
    Bytes childMovie = actionMovie(child.finish());
    {
        std::ofstream out(dir / "child.swf", std::ios::binary);
        out.write(reinterpret_cast<char const*>(childMovie.data()), static_cast<std::streamsize>(childMovie.size()));
    }
    As2Assembler a;
    a.op(As2Assembler::kStop);
    // The image comes first, so the root must still be able to take the movie loaded after it.
    a.getUrl("picture.png", "");
    a.getUrl("child.swf", "_root");
    withKid(a);
    EXPECT_TRUE(logged("character can't replace _root\n"));
    ASSERT_NE(clip(), nullptr);
    // Neither the root nor its clip belongs to the test's own movie any longer, while the Root
    // object that the player holds is still the same one.
    EXPECT_NE(clip()->getMovieDefinition(), movie.get_ptr());
    EXPECT_NE(root->getMovieDefinition(), movie.get_ptr());
    EXPECT_EQ(clip()->getDisplayList().get_character_by_name("kid"), nullptr);
    EXPECT_EQ(player->getRoot(), root.get_ptr());
    step();
    EXPECT_TRUE(rootMember("loaded").toBool());
    step();
    // The image's message is the only error; loading the movie and playing it for two steps added
    // none.
    EXPECT_EQ(host.errorCount(), 1);
}

TEST_F(MovieScriptTest, HandlesLoadMoviesIntoTheirCharacter)
{
    As2Assembler child;
    child.pushString("loaded").pushBool(true).op(As2Assembler::kSetVariable).op(As2Assembler::kStop);
    Bytes childMovie = actionMovie(child.finish());
    {
        std::ofstream out(dir / "child.swf", std::ios::binary);
        out.write(reinterpret_cast<char const*>(childMovie.data()), static_cast<std::streamsize>(childMovie.size()));
    }
    As2Assembler a;
    a.op(As2Assembler::kStop);
    withKid(a);
    SpriteInstance* before = kid();
    ASSERT_NE(before, nullptr);
    // The same load as a script's, but started by the game through a handle. After it, the old
    // pointer serves only for comparing addresses and must not be followed.
    CharacterHandle(before).loadMovie("child.swf");
    SpriteInstance* loaded = kid();
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, before);
    EXPECT_EQ(loaded->getDepth(), 1);
    step();
    ASValue v;
    loaded->getMember("loaded", &v);
    EXPECT_TRUE(v.toBool());
    CharacterHandle().loadMovie("child.swf"); // an empty handle loads nothing
    EXPECT_EQ(host.errorCount(), 0);
}

TEST_F(MovieScriptTest, DragsStartWithTheirConstraint)
{
    As2Assembler a;
    a.op(As2Assembler::kStop);
    // The target lies on top, with the two flags below it. The first flag says whether a rectangle
    // was pushed before them: here it is true, with xMin 1, yMin 2, xMax 3 and yMax 4.
    a.push({PushItem::int32(1), PushItem::int32(2), PushItem::int32(3), PushItem::int32(4), PushItem::boolean(true),
            PushItem::boolean(false), PushItem::string("kid")});
    a.op(As2Assembler::kStartDrag);
    // With the first flag false there is no rectangle, so just three values are pushed. The
    // unknown target is logged, and the drag started above stays in force.
    a.push({PushItem::boolean(false), PushItem::boolean(false), PushItem::string("nobody")}).op(As2Assembler::kStartDrag);
    withKid(a);
    Character::DragState state;
    ASSERT_TRUE(clip()->getDragState(&state));
    EXPECT_EQ(state.target, kid());
    EXPECT_TRUE(state.bounded);
    EXPECT_EQ(state.xMin, 1.0f);
    EXPECT_EQ(state.yMin, 2.0f);
    EXPECT_EQ(state.xMax, 3.0f);
    EXPECT_EQ(state.yMax, 4.0f);
    // Seven values and then three went in; an empty stack shows that each call took exactly its
    // own, including the one that failed.
    EXPECT_EQ(clip()->getEnvironment()->getStackSize(), 0);
    bool logged = false;
    for (auto const& l : host.lines)
        logged = logged || l.text.find("startDrag of invalid target 'nobody'") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(MovieScriptTest, TheStageAnswersTheMovieSize)
{
    using A = As2Assembler;
    As2Assembler a;
    // The object and its member are spelt in different cases here and on the next line, and both
    // must still be found.
    a.pushString("w").pushString("Stage").op(A::kGetVariable).pushString("WIDTH").op(A::kGetMember).op(A::kSetVariable);
    a.pushString("h").pushString("stage").op(A::kGetVariable).pushString("height").op(A::kGetMember).op(A::kSetVariable);
    // The write must not show when the member is read back: the variable foo ends up undefined.
    a.pushString("Stage").op(A::kGetVariable).pushString("foo").pushInt(3).op(A::kSetMember);
    a.pushString("foo").pushString("Stage").op(A::kGetVariable).pushString("foo").op(A::kGetMember).op(A::kSetVariable);
    // The enumerated names are deliberately left on the stack for the checks below. There are four
    // entries, counted from the top: "foo" is entry 0 and "width" entry 2, so foo is listed
    // although reading it gives undefined.
    a.pushString("Stage").op(A::kEnumerate);
    a.op(A::kStop);
    withKid(a);
    EXPECT_EQ(rootMember("w").toNumber(), 550);
    EXPECT_EQ(rootMember("h").toNumber(), 400);
    EXPECT_TRUE(rootMember("foo").isUndefined());
    ASEnvironment* env = clip()->getEnvironment();
    ASSERT_EQ(env->getStackSize(), 4);
    EXPECT_STREQ(env->top(0).toCStr(), "foo");
    EXPECT_STREQ(env->top(2).toCStr(), "width");
    EXPECT_TRUE(player->getStage()->is(21));
    EXPECT_FALSE(player->getStage()->is(1));
}

// A removed clip that holds itself and an object holding it is freed by a collection.
TEST_F(MovieScriptTest, RemovedClipsInCyclesAreFreed)
{
    using A = As2Assembler;
    As2Assembler a;
    a.op(A::kStop);
    // The first cycle: the clip's member "me" is the clip itself.
    a.pushString("kid").op(A::kGetVariable).pushString("me").pushString("kid").op(A::kGetVariable).op(A::kSetMember);
    // The 0 is the number of name and value pairs, so this makes an empty object. Its "owner" is
    // set to the kid below, which closes the second cycle.
    a.pushString("kid").op(A::kGetVariable).pushString("box").push({PushItem::int32(0)}).op(A::kInitObject);
    a.op(A::kSetMember);
    a.pushString("kid.box").op(A::kGetVariable).pushString("owner").pushString("kid").op(A::kGetVariable);
    a.op(A::kSetMember);
    withKid(a);
    // A weak pointer, so that watching the clip does not keep it alive.
    weak_ptr<Character> removed(kid());
    ASSERT_TRUE(removed.get_ptr());
    // Still displayed: a collection keeps everything.
    player->collect();
    ASSERT_TRUE(removed.get_ptr());
    ASValue box;
    removed->getMember("box", &box);
    EXPECT_TRUE(box.toObject());
    // The local value holds the box, and the box holds the clip; it is emptied so that the test's
    // own reference cannot keep the pair alive later.
    box = ASValue();
    As2Assembler remove;
    // The removal is assembled apart from the movie and run on the root clip's environment, at a
    // moment the test chooses, after the first collection has been checked.
    remove.pushString("kid").op(A::kRemoveSprite);
    clip()->getEnvironment()->setStackSize(0);
    smart_ptr<ActionBuffer> code(create<ActionBuffer>());
    Bytes bytes = remove.finish();
    code->setBytes(bytes.data(), static_cast<int>(bytes.size()));
    code->execute(clip()->getEnvironment());
    EXPECT_EQ(kid(), nullptr);
    ASSERT_TRUE(removed.get_ptr()); // the cycle holds it
    player->collect();
    EXPECT_EQ(removed.get_ptr(), nullptr);
}

// A clip a script keeps in a global outlives its movie's root: it then answers no root, and
// letting it go unloads it (and the clips it shows) without reaching the dead root.
TEST_F(MovieScriptTest, ClipsKeptByScriptsOutliveTheirRoot)
{
    using A = As2Assembler;
    // When the root clip is kept, the kid lives on as a clip it displays; when the kid is kept, it
    // has to survive by itself.
    for (char const* kept : {"_root", "kid"}) {
        SCOPED_TRACE(kept);
        As2Assembler a;
        a.op(A::kStop);
        a.pushString("_global").op(A::kGetVariable).pushString("keep").pushString(kept).op(A::kGetVariable);
        a.op(A::kSetMember);
        withKid(a);
        weak_ptr<Character> rootClip(clip());
        weak_ptr<Character> child(kid());
        weak_ptr<Character> survivor(std::string(kept) == "kid" ? child : rootClip);
        ASSERT_TRUE(survivor.get_ptr());
        // The test's own references to the root and the movie go first, leaving the script's
        // global as what keeps the survivor alive.
        root = nullptr;
        movie = nullptr;
        ASSERT_TRUE(survivor.get_ptr());
        EXPECT_EQ(survivor->getRoot(), nullptr);
        if (Character* c = child.get_ptr()) {
            EXPECT_EQ(c->getRoot(), nullptr);
        }
        // Overwriting the global drops the script's reference. The collection then has to free the
        // survivor and, in the "_root" case, the kid displayed under it.
        player->getGlobal()->setMember("keep", ASValue());
        player->collect();
        EXPECT_EQ(survivor.get_ptr(), nullptr);
        EXPECT_EQ(child.get_ptr(), nullptr);
    }
}

int s_ticks = 0;
void tick(FunctionCall const&)
{
    ++s_ticks;
}

// Every frame builds two objects that hold each other and drops the previous pair: the
// collector keeps the heap flat.
TEST_F(MovieScriptTest, CyclesBuiltEachFrameAreCollected)
{
    As2Assembler a;
    // Storing a new object under the same name drops the old one, but the previous pair still
    // refer to each other, so counting references alone would never free them.
    a.pushString("a").push({PushItem::int32(0)}).op(As2Assembler::kInitObject).op(As2Assembler::kSetVariable);
    a.pushString("b").push({PushItem::int32(0)}).op(As2Assembler::kInitObject).op(As2Assembler::kSetVariable);
    a.pushString("a").op(As2Assembler::kGetVariable).pushString("other").pushString("b");
    a.op(As2Assembler::kGetVariable).op(As2Assembler::kSetMember);
    a.pushString("b").op(As2Assembler::kGetVariable).pushString("other").pushString("a");
    a.op(As2Assembler::kGetVariable).op(As2Assembler::kSetMember);
    a.defineFunction("", {}).endFunction(); // a function holds its prototype, which names it
    a.op(As2Assembler::kPop);
    // Counts the runs of frame 0; without it a flat heap could just mean that the script had
    // stopped running.
    a.callFunction("tick", {}).op(As2Assembler::kPop);
    s_ticks = 0;
    player->getGlobal()->setMember("tick", ASValue(static_cast<ASObject*>(create<ASCppFunction>(nullptr, tick))));
    // A second frame makes the playhead leave frame 0 and return, which runs its actions again.
    // Frame 0 therefore comes up every other step: 10000 steps give about 5000 runs, and at least
    // 4999 are asked for.
    Bytes again = doAction(As2Assembler().finish());
    withKid(a, {again});
    int highest = 0;
    int atThousand = 0;
    for (int i = 0; i < 10000; ++i) {
        step();
        highest = std::max(highest, player->getHeapSize());
        if (i == 1000)
            atThousand = player->getHeapSize();
    }
    // Two seconds of frames between mark passes, five objects each frame.
    EXPECT_LT(highest, 2 * 24 * 5 * 2 + 50);
    // Allows 2 * 24 * 5 * 2 = 480 objects above the count taken early in the run. Without
    // collection, about 5000 runs of five objects would leave some 25000.
    EXPECT_LE(player->getHeapSize(), atThousand + 2 * 24 * 5 * 2);
    // The latest pair is still held by the root's variables, so the collector must not have taken
    // it.
    EXPECT_NE(rootMember("a").toObject(), nullptr);
    EXPECT_GE(s_ticks, 4999);
}

} // namespace

// Fills the list it is given and answers 1, the index of "two". The script uses that answer as its
// index, so the final text depends on both the changed list and the return value.
void fillList(FunctionCall const& call)
{
    if (ASObject* list = call.arg(0).toObject()) {
        list->setMember("0", ASValue("one"));
        list->setMember("1", ASValue("two"));
    }
    if (call.result)
        call.result->setDouble(1);
}

// A screen clip holds a method for its content clip, which calls it as this._parent.refresh()
// from a method of its own, itself called by a button's handler: the method runs with the
// screen as this, on the screen's timeline, with its own locals, and leaves the caller's
// locals as they were.
TEST_F(MovieScriptTest, AMethodOfTheParentCalledFromAChildsMethodSeesTheParent)
{
    using A = As2Assembler;
    player->getGlobal()->setMember("fillList", ASValue(static_cast<ASObject*>(create<ASCppFunction>(nullptr, fillList))));
    // var list = new Array(); var p = fillList(list);
    // this.content.line = list[p] + "/" + this._name; here = "screen"
    auto body = [](A& a) {
        // Expects an assembler that is already inside an open function, and closes it itself. The
        // 0 is the number of constructor arguments, pushed below the class name.
        a.pushString("list").pushInt(0).pushString("Array").op(A::kNewObject).op(A::kDefineLocal);
        // The call is spelt out by hand: the argument, the argument count 1, then the function's
        // name. p becomes 1.
        a.pushString("p").pushString("list").op(A::kGetVariable).pushInt(1).pushString("fillList");
        a.op(A::kCallFunction).op(A::kDefineLocal);
        a.pushString("this").op(A::kGetVariable).pushString("content").op(A::kGetMember).pushString("line");
        // list[p] is "two"; adding "/" and the clip's own name gives "two/screen".
        a.pushString("list").op(A::kGetVariable).pushString("p").op(A::kGetVariable).op(A::kGetMember);
        a.pushString("/").op(A::kAdd2);
        a.pushString("this").op(A::kGetVariable).pushString("_name").op(A::kGetMember).op(A::kAdd2);
        a.op(A::kSetMember);
        a.pushString("here").pushString("screen").op(A::kSetVariable);
        a.endFunction();
    };
    struct Case {
        char const* how;
        std::function<void(A&)> define;
    };
    // The same body is defined in four ways: by name, as a member of this, and twice as a function
    // with registers. The last also preloads this and the parent into registers, yet the body
    // still reads this by its name, which must go on working.
    std::vector<Case> const cases = {
        {"function refresh()", [&](A& a) { body(a.defineFunction("refresh", {})); }},
        {"this.refresh = function()",
         [&](A& a) {
             a.pushString("this").op(A::kGetVariable).pushString("refresh");
             body(a.defineFunction("", {}));
             a.op(A::kSetMember);
         }},
        {"function2 refresh()", [&](A& a) { body(a.defineFunction2("refresh", 2, 0, {})); }},
        {"function2 refresh() with this and the parent preloaded",
         [&](A& a) { body(a.defineFunction2("refresh", 3, kPreloadThis | kPreloadParent, {})); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.how);
        // Lines logged by an earlier case are dropped, so the error check at the end concerns this
        // case alone.
        host.lines.clear();
        // button: function on_clicked() { this._parent.go(); }
        A button;
        button.defineFunction("on_clicked", {});
        // A method call takes the argument count first, then the object, then the method's name on
        // top; here there are no arguments.
        button.pushInt(0).pushString("this").op(A::kGetVariable).pushString("_parent").op(A::kGetMember);
        button.pushString("go").op(A::kCallMethod).op(A::kPop);
        button.endFunction();
        // content: this.go = function() { var list = "mine"; var p = 5; this._parent.refresh(); kept = list + p; }
        A content;
        content.pushString("this").op(A::kGetVariable).pushString("go").defineFunction("", {});
        // These locals have the same names as those in refresh() on purpose. If the two calls
        // shared a scope, list would come back as the array and p as 1, and kept would not be
        // "mine5".
        content.pushString("list").pushString("mine").op(A::kDefineLocal);
        content.pushString("p").pushInt(5).op(A::kDefineLocal);
        content.pushInt(0).pushString("this").op(A::kGetVariable).pushString("_parent").op(A::kGetMember);
        content.pushString("refresh").op(A::kCallMethod).op(A::kPop);
        content.pushString("kept").pushString("list").op(A::kGetVariable).pushString("p").op(A::kGetVariable);
        content.op(A::kAdd2).op(A::kSetVariable);
        content.endFunction().op(A::kSetMember);
        A screen;
        c.define(screen);
        auto place = [](std::uint16_t id, char const* name) {
            swfwriter::PlaceObject2 p;
            p.characterId = id;
            p.depth = 1;
            p.name = name;
            return placeObject2(p);
        };
        // The clips are defined from the inside out: the button (4) goes into the content (2), and
        // that into the screen (3). Within each, the child is placed before the actions that
        // define the methods.
        Bytes tags = concat({defineSprite(4, 1, concat({doAction(button.finish()), showFrame(), endTag()})),
                             defineSprite(2, 1, concat({place(4, "btn"), doAction(content.finish()), showFrame(), endTag()})),
                             defineSprite(3, 1, concat({place(2, "content"), doAction(screen.finish()), showFrame(), endTag()})),
                             place(3, "screen"), showFrame(), endTag()});
        play(tags, 1);
        root->advance(0.0f, false);
        auto* screenClip = castTo<SpriteInstance>(clip()->getDisplayList().get_character_by_name("screen"));
        ASSERT_NE(screenClip, nullptr);
        auto* contentClip = castTo<SpriteInstance>(screenClip->getDisplayList().get_character_by_name("content"));
        ASSERT_NE(contentClip, nullptr);
        Character* buttonClip = contentClip->getDisplayList().get_character_by_name("btn");
        ASSERT_NE(buttonClip, nullptr);
        // Starts the whole chain: on_clicked() on the button calls go() on the content, which
        // calls refresh() on the screen.
        EXPECT_TRUE(buttonClip->invokeMethod("on_clicked"));
        ASValue v;
        contentClip->getMember("line", &v);
        EXPECT_STREQ(vectatest::ScriptFixture::text(v).c_str(), "two/screen");
        // A bare name set inside refresh() must land on the screen's timeline, not on that of the
        // content clip which called it.
        EXPECT_TRUE(screenClip->getMember("here", &v));
        EXPECT_STREQ(vectatest::ScriptFixture::text(v).c_str(), "screen");
        contentClip->getMember("kept", &v);
        EXPECT_STREQ(vectatest::ScriptFixture::text(v).c_str(), "mine5");
        EXPECT_EQ(host.errorCount(), 0);
    }
}
