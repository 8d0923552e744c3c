// Built-ins on a playing movie: interval timers fire as the root advances, key events reach
// the Key object, and symbols bound to script classes take their prototype.
#include "../../display/ClipFixture.h"
#include "../BuiltinFixture.h"
#include "vecta/script/builtins/ASKey.h"
#include "vecta/script/object/ASMethodMap.h"
#include "vecta/script/builtins/ASTimer.h"

using namespace vecta;
using namespace swfwriter;

namespace {

// Assembles small movies in memory, plays them and advances the root by chosen amounts of time,
// then reads the script variables on the clip to see what ran. Most tests go through a common
// start routine that defines a counting function, adds the test's own actions and runs the first
// frame. Later advances then drive timers and key events. Two tests build their movies themselves
// because they need a second frame or a particular movie version.
class MovieBuiltinsTest : public vectatest::ClipFixture {
protected:
    void SetUp() override
    {
        // The method map is shared state outside the fixture. It is emptied before setup and again
        // after teardown, so entries do not carry over from one test to the next.
        clearStandardMethodMap();
        ClipFixture::SetUp();
        player->enableScripts();
    }
    void TearDown() override
    {
        ClipFixture::TearDown();
        clearStandardMethodMap();
    }
    // A movie whose first frame defines tick(a, b) (counting calls in "count" and keeping its
    // arguments), runs the actions and stops.
    void start(std::function<void(As2Assembler&)> const& actions)
    {
        // The counter and tick are emitted before the test's own actions, because those look tick
        // up by name when they call setInterval.
        As2Assembler a;
        a.pushString("count").pushInt(0).op(As2Assembler::kSetVariable);
        a.defineFunction("tick", {"a", "b"});
        a.pushString("count").pushString("count").op(As2Assembler::kGetVariable).op(As2Assembler::kIncrement);
        a.op(As2Assembler::kSetVariable);
        a.pushString("first").pushString("a").op(As2Assembler::kGetVariable).op(As2Assembler::kSetVariable);
        a.pushString("second").pushString("b").op(As2Assembler::kGetVariable).op(As2Assembler::kSetVariable);
        a.endFunction();
        actions(a);
        a.op(As2Assembler::kStop);
        play(concat({doAction(a.finish()), showFrame(), endTag()}), 1);
        // Runs the first frame's actions without letting time pass, so a timer created there
        // starts with nothing elapsed. Even a timer with interval 0 has not fired when this
        // returns.
        root->advance(0.0f, false);
    }
    // Pushes setInterval's arguments (the function by name first) and calls it; the timer is
    // stored in the variable when one is named.
    static void setInterval(As2Assembler& a, char const* store, std::vector<PushItem> const& rest)
    {
        // The variable name goes below everything else and is still there when the call has left
        // its result, giving kSetVariable its name and value.
        if (store)
            a.pushString(store);
        // The callee takes its first argument from the top of the stack, so arguments are pushed
        // last to first. For {100, 1, 2} the order is 2, 1, 100, then the function, then the count
        // 4.
        for (auto it = rest.rbegin(); it != rest.rend(); ++it)
            a.push({*it});
        a.pushString("tick").op(As2Assembler::kGetVariable);
        a.pushInt(static_cast<int>(rest.size()) + 1).pushString("setInterval").op(As2Assembler::kCallFunction);
        a.op(store ? As2Assembler::kSetVariable : As2Assembler::kPop);
    }
    ASValue var(char const* name)
    {
        ASValue v;
        // A variable that was not set leaves the value undefined, which some tests rely on.
        clip()->getMember(name, &v);
        return v;
    }
    int count() { return static_cast<int>(var("count").toNumber()); }
};

TEST_F(MovieBuiltinsTest, ATimerFiresOncePerDueAdvanceWithoutCatchingUp)
{
    start([](As2Assembler& a) { setInterval(a, "id", {PushItem::int32(100), PushItem::int32(1), PushItem::int32(2)}); });
    ASSERT_NE(castTo<ASTimer>(var("id").toObject()), nullptr);
    std::vector<int> counts;
    // Steps of 40 ms against an interval of 100 ms: the third step reaches 120 ms and fires, and
    // three more steps are needed for the second call, giving 0, 0, 1, 1, 1, 2.
    for (int i = 0; i < 6; ++i) {
        root->advance(0.04f, false);
        counts.push_back(count());
    }
    EXPECT_EQ(counts, (std::vector<int>{0, 0, 1, 1, 1, 2}));
    EXPECT_EQ(var("first").toNumber(), 1);
    EXPECT_EQ(var("second").toNumber(), 2);
    // A long frame fires once.
    root->advance(1.0f, false);
    // Ten intervals fit into that one second, but the count goes from 2 to 3 only.
    EXPECT_EQ(count(), 3);
}

TEST_F(MovieBuiltinsTest, ZeroFiresEveryAdvanceAndClearStopsIt)
{
    start([](As2Assembler& a) { setInterval(a, "id", {PushItem::int32(0)}); });
    root->advance(0.0f, false);
    root->advance(0.0f, false);
    EXPECT_EQ(count(), 2);
    // tick did run, but no extra arguments were given to setInterval, so its parameter a was
    // undefined.
    EXPECT_TRUE(var("first").isUndefined());
    As2Assembler stop;
    // Two arguments or a non-timer do nothing.
    stop.pushString("id").op(As2Assembler::kGetVariable).pushInt(5).pushInt(2).pushString("clearInterval");
    stop.op(As2Assembler::kCallFunction).op(As2Assembler::kPop);
    stop.callFunction("clearInterval", {PushItem::int32(3)}).op(As2Assembler::kPop);
    clip()->getEnvironment();
    vecta::smart_ptr<ActionBuffer> b1(create<ActionBuffer>());
    Bytes code = stop.finish();
    b1->setBytes(code.data(), static_cast<int>(code.size()));
    // Run in the clip's own environment, so that the name id resolves to the variable the first
    // frame stored.
    b1->execute(clip()->getEnvironment());
    root->advance(0.0f, false);
    // The timer fired once more, which shows that both unsuitable calls left it running.
    EXPECT_EQ(count(), 3);
    As2Assembler clear;
    clear.pushString("id").op(As2Assembler::kGetVariable).pushInt(1).pushString("clearInterval");
    clear.op(As2Assembler::kCallFunction).op(As2Assembler::kPop);
    code = clear.finish();
    vecta::smart_ptr<ActionBuffer> b2(create<ActionBuffer>());
    b2->setBytes(code.data(), static_cast<int>(code.size()));
    b2->execute(clip()->getEnvironment());
    root->advance(0.0f, false);
    // Half a second passes as well, so the unchanged count does not depend on an advance of length
    // zero.
    root->advance(0.5f, false);
    EXPECT_EQ(count(), 3);
}

TEST_F(MovieBuiltinsTest, AForgottenTimerSurvivesCollections)
{
    // The timer's value is popped and not stored, so no script variable refers to it. The
    // collections before and between the calls must still leave it alive.
    start([](As2Assembler& a) { setInterval(a, nullptr, {PushItem::int32(0)}); });
    player->collect();
    root->advance(0.0f, false);
    player->collect();
    root->advance(0.0f, false);
    EXPECT_EQ(count(), 2);
}

TEST_F(MovieBuiltinsTest, AnObjectAndMethodNameGiveTheThisOfEachCall)
{
    start([](As2Assembler& a) {
        // obj = {n: 0}; obj.bump = function () { this.n = this.n + 1; }; setInterval(obj, "bump", 0)
        a.pushString("obj").push({PushItem::string("n"), PushItem::int32(0), PushItem::int32(1)});
        a.op(As2Assembler::kInitObject).op(As2Assembler::kSetVariable);
        a.pushString("obj").op(As2Assembler::kGetVariable).pushString("bump");
        a.defineFunction("", {});
        a.pushString("this").op(As2Assembler::kGetVariable).pushString("n");
        a.pushString("this").op(As2Assembler::kGetVariable).pushString("n").op(As2Assembler::kGetMember);
        a.op(As2Assembler::kIncrement).op(As2Assembler::kSetMember);
        a.endFunction();
        a.op(As2Assembler::kSetMember);
        // Pushed in reverse so that the object is the first argument, the method name the second
        // and the interval 0 the third.
        a.pushInt(0).pushString("bump").pushString("obj").op(As2Assembler::kGetVariable);
        a.pushInt(3).pushString("setInterval").op(As2Assembler::kCallFunction).op(As2Assembler::kPop);
    });
    root->advance(0.0f, false);
    root->advance(0.0f, false);
    ASValue n;
    var("obj").getMember("n", &n);
    // Each advance increments n on obj itself, so 2 shows that both calls ran with obj as their
    // this.
    EXPECT_EQ(n.toNumber(), 2);
}

TEST_F(MovieBuiltinsTest, KeyEventsReachTheKeyObjectFirst)
{
    start([](As2Assembler&) {});
    // Sent to the root and not to the Key object, to cover the path from the movie through the
    // player to the global.
    root->notifyKeyEvent(38, true);
    ASValue k;
    player->getGlobal()->getMember("Key", &k);
    ASKey* key = castTo<ASKey>(k.toObject());
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->isKeyDown(38));
    root->notifyKeyEvent(38, false);
    EXPECT_FALSE(key->isKeyDown(38));
    EXPECT_EQ(key->getLastKeyPressed(), 38);
}

TEST_F(MovieBuiltinsTest, RegisteredClassesGiveTheirPrototypeToPlacedSymbols)
{
    using A = As2Assembler;
    As2Assembler a;
    a.defineFunction("Item", {}).endFunction();
    a.pushString("Item").op(A::kGetVariable).pushString("prototype").op(A::kGetMember);
    a.pushString("hello").pushInt(5).op(A::kSetMember);
    // Only Item is exported by the movie, so the first registration succeeds and stores true in
    // ok, while the second fails and stores false in bad.
    for (char const* symbol : {"Item", "Nope"}) {
        a.pushString(symbol[0] == 'I' ? "ok" : "bad");
        // The class is pushed before the symbol name, which makes the name the first argument. The
        // variable name from the line above stays below until kSetVariable uses it.
        a.pushString("Item").op(A::kGetVariable).pushString(symbol).pushInt(2);
        a.pushString("Object").op(A::kGetVariable).pushString("registerClass").op(A::kCallMethod);
        a.op(A::kSetVariable);
    }
    // A number is no class.
    a.pushString("notClass").pushInt(3).pushString("Item").pushInt(2);
    a.pushString("Object").op(A::kGetVariable).pushString("registerClass").op(A::kCallMethod).op(A::kSetVariable);
    swfwriter::PlaceObject2 place;
    place.characterId = 2;
    place.depth = 1;
    place.name = "kid";
    // The order of the tags matters: the sprite is exported before the script looks up its name,
    // and the class is registered in the first frame, before the second frame places the instance.
    play(concat({defineSprite(2, 1, concat({showFrame(), endTag()})), exportAssets({{2, "Item"}}),
                 doAction(a.finish()), showFrame(), placeObject2(place), showFrame(), endTag()}),
         2);
    root->advance(0.0f, false);
    EXPECT_TRUE(var("ok").toBool());
    EXPECT_FALSE(var("bad").toBool());
    // Undefined would also convert to false, so this makes sure that the call really answered with
    // a boolean.
    EXPECT_TRUE(var("bad").isBool());
    EXPECT_FALSE(var("notClass").toBool());
    EXPECT_TRUE(logged("can't find exported resource 'Nope'\n"));
    // Moves on to the second frame, where the sprite is placed under the name kid.
    step();
    ASValue kid = var("kid");
    ASSERT_NE(kid.toObject(), nullptr);
    ASValue hello;
    kid.toObject()->getMember("hello", &hello);
    // Nothing sets hello on the instance; the 5 is found through Item's prototype.
    EXPECT_EQ(hello.toNumber(), 5);
}

// ASSetPropFlags with three arguments clears every bit first in a version 5 movie only.
TEST_F(MovieBuiltinsTest, PropFlagsFollowTheMovieVersionAndScriptsSeeTheActiveController)
{
    using A = As2Assembler;
    for (int version : {5, 6}) {
        As2Assembler a;
        a.pushString("o").push({PushItem::string("a"), PushItem::int32(1), PushItem::int32(1)});
        a.op(A::kInitObject).op(A::kSetVariable);
        // ASSetPropFlags(o, null, 4, 0): read-only; then ASSetPropFlags(o, null, 1); o.a = 9
        a.pushInt(0).pushInt(4).pushNull().pushString("o").op(A::kGetVariable).pushInt(4);
        a.pushString("ASSetPropFlags").op(A::kCallFunction).op(A::kPop);
        // Without the clear argument, version 5 wipes the 4 before setting 1, so the write of 9
        // goes through. In version 6 the flags combine to 4 | 1 = 5, the member stays read-only
        // and keeps its 1.
        a.pushInt(1).pushNull().pushString("o").op(A::kGetVariable).pushInt(3);
        a.pushString("ASSetPropFlags").op(A::kCallFunction).op(A::kPop);
        a.pushString("o").op(A::kGetVariable).pushString("a").pushInt(9).op(A::kSetMember);
        a.pushString("controller").pushInt(0).pushString("getActiveController").op(A::kCallFunction);
        a.op(A::kSetVariable);
        swfwriter::MovieHeader h;
        h.version = static_cast<std::uint8_t>(version);
        bytes = swfwriter::movie(h, concat({doAction(a.finish()), showFrame(), endTag()}), false);
        movie = load(bytes);
        root = Root::create(player.get_ptr(), movie.get_ptr());
        // Uses the version as the controller number, so each pass expects a different value from
        // the script call.
        root->setActiveController(version);
        root->advance(0.0f, false);
        ASValue o = var("o");
        ASSERT_NE(o.toObject(), nullptr) << version;
        ASValue v;
        o.toObject()->getMember("a", &v);
        EXPECT_EQ(v.toNumber(), version == 5 ? 9 : 1) << version;
        // The written value brings its own (empty) flags; the refused write leaves them.
        EXPECT_EQ(o.toObject()->getMemberValue(0).getFlags(), version == 5 ? 0 : 5) << version;
        EXPECT_EQ(var("controller").toNumber(), version);
    }
}

} // namespace
