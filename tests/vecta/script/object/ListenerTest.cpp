// Listener lists, AsBroadcaster and local connections between the movies of two players.
#include "../../display/ClipFixture.h"
#include "../ScriptFixture.h"
#include "vecta/script/object/ASListener.h"
#include "vecta/script/object/Listener.h"
#include "vecta/script/PlayerContext.h"

#include <list>

using namespace vecta;
using namespace swfwriter;

namespace {

// The objects a test makes stay in held until TearDown, which empties it before the base fixture
// goes, because those objects were created for that fixture's player.
class ListenerTest : public vectatest::ScriptFixture {
protected:
    // The Listener list does not keep its objects alive, so each new object also goes into held.
    // Without that reference a listener could vanish from the list in the middle of a test.
    ASObject* make()
    {
        ASObject* o = create<ASObject>(player.get_ptr());
        held.push_back(ASValue(o));
        return o;
    }
    void TearDown() override
    {
        held.clear();
        ScriptFixture::TearDown();
    }
    std::vector<ASValue> held;
};

// Removing a listener empties its slot without moving the others. Here a, b becomes empty, b, and
// the next add puts c into slot 0, so b is still at index 1.
TEST_F(ListenerTest, SlotsKeepTheirPlaces)
{
    Listener list;
    ASObject* a = make();
    ASObject* b = make();
    ASObject* c = make();
    list.add(a);
    // A second add of the same object is ignored: three adds leave a size of 2.
    list.add(a);
    list.add(b);
    EXPECT_EQ(list.size(), 2);
    list.remove(a);
    list.add(c);
    EXPECT_EQ(list[0], c);
    EXPECT_EQ(list[1], b);
    // An index past the end or below zero answers null.
    EXPECT_EQ(list[2], nullptr);
    EXPECT_EQ(list[-1], nullptr);
    // A text index is turned into a number first. "1" picks b, while "foo" is no number and counts
    // as 0, which picks c.
    EXPECT_EQ(list[String("1")], b);
    EXPECT_EQ(list[String("foo")], c);

    Listener gaps;
    ASObject* d = make();
    gaps.add(a);
    gaps.add(d);
    gaps.add(b);
    gaps.add(c);
    // The slots a, d, b, c become a, empty, b, empty. The new listener goes into the last gap,
    // giving a, empty, b, e, and indexing skips the gap that is left, so index 1 is b and index 2
    // is e. Filling the first gap would give a, e, b instead.
    gaps.remove(d);
    gaps.remove(c);
    ASObject* e = make();
    gaps.add(e); // fills the last empty slot
    EXPECT_EQ(gaps[0], a);
    EXPECT_EQ(gaps[1], b);
    EXPECT_EQ(gaps[2], e);
}

TEST_F(ListenerTest, DeadListenersAreDropped)
{
    Listener list;
    ASObject* kept = make();
    {
        // This smart pointer is the object's only owner, so the end of the block destroys it while
        // the list still has an entry for it. The list must then count and index only what lives:
        // the size falls from 2 to 1 and kept moves to index 0.
        smart_ptr<ASObject> gone(create<ASObject>(nullptr));
        list.add(gone.get_ptr());
        list.add(kept);
        EXPECT_EQ(list.size(), 2);
    }
    EXPECT_EQ(list.size(), 1);
    EXPECT_EQ(list[0], kept);
    list.alive();
}

class BroadcastTest : public vectatest::ClipFixture {
protected:
    void SetUp() override
    {
        ClipFixture::SetUp();
        player->enableScripts();
    }
    // A missing member comes back as undefined, since the result of getMember is ignored and v
    // keeps its first state.
    ASValue rootMember(char const* name)
    {
        ASValue v;
        clip()->getMember(name, &v);
        return v;
    }
    // The actions stand before the ShowFrame tag of the single frame. The advance takes zero
    // seconds, so the root gets its turn without time moving on.
    void runOnce(As2Assembler const& a)
    {
        play(concat({doAction(a.finish()), showFrame(), endTag()}), 1);
        root->advance(0.0f, false);
    }
};

// log += tag + x; the first listener broadcasts again while the outer broadcast runs.
TEST_F(BroadcastTest, NestedBroadcastsRunAfterTheOuterOne)
{
    using A = As2Assembler;
    As2Assembler a;
    a.pushString("log").pushString("").op(A::kSetVariable);
    // InitObject takes the number of name and value pairs from the stack, so a count of 0 makes an
    // empty object.
    a.pushString("b").push({PushItem::int32(0)}).op(A::kInitObject).op(A::kSetVariable);
    // CallMethod wants the method name on top, below it the object, then the argument count, then
    // the arguments with the first one uppermost. This is AsBroadcaster.initialize(b), and Pop
    // drops its result so that the stack stays level.
    a.pushString("b").op(A::kGetVariable).push({PushItem::int32(1), PushItem::string("AsBroadcaster")});
    a.op(A::kGetVariable).pushString("initialize").op(A::kCallMethod).op(A::kPop);
    for (int i = 1; i <= 2; ++i) {
        std::string name = "l" + std::to_string(i);
        a.pushString(name).push({PushItem::int32(0)}).op(A::kInitObject).op(A::kSetVariable);
        a.pushString(name).op(A::kGetVariable).pushString("m");
        a.defineFunction("", {"x"});
        // SetVariable takes the value from the top and the name below it. That is why "log" is
        // pushed twice, once as the name to store to and once to read the old text.
        a.pushString("log").pushString("log").op(A::kGetVariable).pushString(std::to_string(i)).op(A::kAdd2);
        a.pushString("x").op(A::kGetVariable).op(A::kAdd2).op(A::kSetVariable);
        if (i == 1) {
            // Only message "a" makes the first listener broadcast again. Without this test its own
            // "b" would set off another broadcast each time, without end.
            a.pushString("x").op(A::kGetVariable).pushString("a").op(A::kEquals2).op(A::kNot).branchIfTrue("skip");
            // Arguments go on the stack last one first, so this reads b.broadcastMessage("m",
            // "b").
            a.push({PushItem::string("b"), PushItem::string("m"), PushItem::int32(2), PushItem::string("b")});
            a.op(A::kGetVariable).pushString("broadcastMessage").op(A::kCallMethod).op(A::kPop);
            a.label("skip");
        }
        a.endFunction();
        a.op(A::kSetMember);
        a.pushString(name).op(A::kGetVariable).push({PushItem::int32(1), PushItem::string("b")});
        a.op(A::kGetVariable).pushString("addListener").op(A::kCallMethod).op(A::kPop);
    }
    a.push({PushItem::string("a"), PushItem::string("m"), PushItem::int32(2), PushItem::string("b")});
    a.op(A::kGetVariable).pushString("broadcastMessage").op(A::kCallMethod).op(A::kPop);
    a.pushString("count").pushString("b._listeners.length").op(A::kGetVariable).op(A::kSetVariable);
    runOnce(a);
    // The first listener logs 1a and asks for "b", but the second still gets "a" before that
    // message goes out, which gives 1a, 2a, 1b, 2b. A nested broadcast run at once would log
    // 1a1b2b2a.
    EXPECT_STREQ(rootMember("log").toCStr(), "1a2a1b2b");
    EXPECT_EQ(rootMember("count").toNumber(), 2);
}

// Both calls must leave things as they are: the first passes the number 5 in place of an object,
// the second passes o twice, which is one argument too many.
TEST_F(BroadcastTest, InitializeWantsOneObject)
{
    using A = As2Assembler;
    As2Assembler a;
    a.push({PushItem::int32(5), PushItem::int32(1), PushItem::string("AsBroadcaster")}).op(A::kGetVariable);
    a.pushString("initialize").op(A::kCallMethod).op(A::kPop);
    a.pushString("o").push({PushItem::int32(0)}).op(A::kInitObject).op(A::kSetVariable);
    a.pushString("o").op(A::kGetVariable).pushString("o").op(A::kGetVariable);
    a.push({PushItem::int32(2), PushItem::string("AsBroadcaster")}).op(A::kGetVariable);
    a.pushString("initialize").op(A::kCallMethod).op(A::kPop);
    runOnce(a);
    ASValue o = rootMember("o");
    ASValue listeners;
    // The object has to exist first, or the missing _listeners below would prove nothing.
    ASSERT_TRUE(o.toObject());
    EXPECT_FALSE(o.toObject()->getMember("_listeners", &listeners));
}

// Two players of one context: a message sent by one movie reaches the other's connection on
// its next advance; names of connections are case-sensitive, methods are not.
class LocalConnectionTest : public vectatest::MovieFixture {
protected:
    // Members are released in reverse order, so the root goes before its definition and the player
    // goes last. The bytes stay with the movie because its file is opened on their memory.
    struct Movie {
        smart_ptr<Player> player;
        smart_ptr<MovieDefImpl> definition;
        smart_ptr<Root> root;
        Bytes bytes;
    };
    void SetUp() override
    {
        MovieFixture::SetUp();
        context = create<PlayerContext>();
    }
    // The players were created on the context, so the movies are dropped before it, and both
    // before the base fixture.
    void TearDown() override
    {
        movies.clear();
        context = nullptr;
        MovieFixture::TearDown();
    }
    // Builds a movie of two frames, each with its own actions, and gives it a new player on the
    // shared context. Nothing is advanced here; the test decides with step when each movie runs.
    Movie& start(As2Assembler const& frame0, As2Assembler const& frame1)
    {
        movies.emplace_back();
        Movie& m = movies.back();
        m.player = create<Player>(context.get_ptr());
        m.player->enableScripts();
        MovieHeader h;
        h.frameCount = 2;
        m.bytes = movie(h, concat({doAction(frame0.finish()), showFrame(), doAction(frame1.finish()), showFrame(), endTag()}),
                        false);
        m.definition = create<MovieDefImpl>(m.player.get_ptr());
        auto* file = create<File>(File::memory_buffer, static_cast<int>(m.bytes.size()), m.bytes.data());
        EXPECT_TRUE(m.definition->read(file));
        m.root = Root::create(m.player.get_ptr(), m.definition.get_ptr());
        return m;
    }
    // Advancing by exactly one frame interval makes one step one frame, so a test can tell on
    // which advance a message arrives.
    static void step(Movie& m) { m.root->advance(m.root->getFrameInterval(), false); }
    static ASValue member(Movie& m, char const* name)
    {
        ASValue v;
        m.root->getRootMovie()->getMember(name, &v);
        return v;
    }
    smart_ptr<PlayerContext> context;
    // A list keeps its elements in place when it grows. The reference that start returns for the
    // receiver is still used after the sender is added, which a vector could not promise.
    std::list<Movie> movies;
};

TEST_F(LocalConnectionTest, MessagesReachAnotherPlayersMovie)
{
    using A = As2Assembler;
    As2Assembler hud;
    hud.pushString("lc").push({PushItem::int32(0), PushItem::string("LocalConnection")}).op(A::kNewObject);
    hud.op(A::kSetVariable);
    hud.push({PushItem::string("hud"), PushItem::int32(1), PushItem::string("lc")}).op(A::kGetVariable);
    hud.pushString("connect").op(A::kCallMethod).op(A::kPop);
    hud.pushString("lc").op(A::kGetVariable).pushString("onData");
    // The handler stores n + s + typeof o in got and counts its calls, so one text shows how each
    // kind of argument arrived.
    hud.defineFunction("", {"n", "s", "o"});
    hud.pushString("got").pushString("n").op(A::kGetVariable).pushString("s").op(A::kGetVariable).op(A::kAdd2);
    hud.pushString("o").op(A::kGetVariable).op(A::kTypeOf).op(A::kAdd2).op(A::kSetVariable);
    hud.pushString("calls").pushString("calls").op(A::kGetVariable).op(A::kIncrement).op(A::kSetVariable);
    hud.endFunction();
    hud.op(A::kSetMember);
    hud.pushString("calls").pushInt(0).op(A::kSetVariable);
    // Stop holds the movie on this frame. Later steps then do not run the script again, which
    // would set calls back to 0.
    hud.op(A::kStop);

    As2Assembler menu;
    menu.pushString("out").push({PushItem::int32(0), PushItem::string("LocalConnection")}).op(A::kNewObject);
    menu.op(A::kSetVariable);
    // The empty object is pushed first because it is the last argument: the call is
    // out.send("hud", "ONDATA", 1, "a", {}), with a count of 5 that takes in the connection and
    // method names.
    menu.push({PushItem::int32(0)}).op(A::kInitObject);
    menu.push({PushItem::string("a"), PushItem::int32(1), PushItem::string("ONDATA"), PushItem::string("hud"),
               PushItem::int32(5), PushItem::string("out")});
    menu.op(A::kGetVariable).pushString("send").op(A::kCallMethod).op(A::kPop);
    // A connection name in another case reaches nobody.
    menu.push({PushItem::int32(2), PushItem::string("onData"), PushItem::string("HUD"), PushItem::int32(3),
               PushItem::string("out")});
    menu.op(A::kGetVariable).pushString("send").op(A::kCallMethod).op(A::kPop);
    menu.op(A::kStop);

    // The receiver runs first so that its connection is open under "hud" before the other movie
    // sends.
    Movie& receiver = start(hud, As2Assembler());
    step(receiver);
    Movie& sender = start(menu, As2Assembler());
    step(sender);
    // Sending only queues the message. The handler waits for the receiver's own advance, so calls
    // is still 0 after the sender's step.
    EXPECT_EQ(member(receiver, "calls").toNumber(), 0);
    step(receiver);
    // The number and the text arrive, the object does not: 1, "a" and the type name "undefined"
    // join to 1aundefined. A count of 1 also shows that the message to "HUD" was not delivered.
    EXPECT_STREQ(member(receiver, "got").toCStr(), "1aundefined");
    EXPECT_EQ(member(receiver, "calls").toNumber(), 1);
    // The sender's player goes; the copy the receiver keeps owns its texts.
    movies.pop_back();
    // A further step must not deliver the same message again, even with its sender gone.
    step(receiver);
    EXPECT_EQ(member(receiver, "calls").toNumber(), 1);
}

TEST_F(LocalConnectionTest, AHandlerSendingToItselfWaitsForTheNextAdvance)
{
    using A = As2Assembler;
    As2Assembler self;
    self.pushString("lc").push({PushItem::int32(0), PushItem::string("LocalConnection")}).op(A::kNewObject);
    self.op(A::kSetVariable);
    self.push({PushItem::string("me"), PushItem::int32(1), PushItem::string("lc")}).op(A::kGetVariable);
    self.pushString("connect").op(A::kCallMethod).op(A::kPop);
    self.pushString("lc").op(A::kGetVariable).pushString("again");
    self.defineFunction("", {});
    self.pushString("calls").pushString("calls").op(A::kGetVariable).op(A::kIncrement).op(A::kSetVariable);
    // The handler ends by sending "again" to its own connection, so each delivery leaves exactly
    // one new message waiting.
    self.push({PushItem::string("again"), PushItem::string("me"), PushItem::int32(2), PushItem::string("lc")});
    self.op(A::kGetVariable).pushString("send").op(A::kCallMethod).op(A::kPop);
    self.endFunction();
    self.op(A::kSetMember);
    self.pushString("calls").pushInt(0).op(A::kSetVariable);
    self.push({PushItem::string("again"), PushItem::string("me"), PushItem::int32(2), PushItem::string("lc")});
    self.op(A::kGetVariable).pushString("send").op(A::kCallMethod).op(A::kPop);
    self.op(A::kStop);
    Movie& m = start(self, As2Assembler());
    step(m);
    EXPECT_EQ(member(m, "calls").toNumber(), 0);
    // The first step ran the frame script, which sent one message. From then on each step delivers
    // one and queues the next, so calls equals i. If messages sent during delivery went out in the
    // same advance, that step would not end.
    for (int i = 1; i <= 3; ++i) {
        step(m);
        EXPECT_EQ(member(m, "calls").toNumber(), i);
    }
}

} // namespace
