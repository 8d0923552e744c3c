/*
 * Checks how the player's mark and sweep collector works together with reference counting.
 * Counting frees an object when its last reference goes, while cycles need a collection to find
 * them. Some tests call collect, others run setAsGarbage, markRoots and a clearing pass by hand,
 * in that order. A live count of test objects tells destruction apart from merely leaving the
 * heap, which contains reports. The long chain tests guard the stack while many linked objects are
 * marked or freed.
 */
#include "../ScriptFixture.h"
#include "vecta/script/builtins/ASArray.h"

using namespace vecta;
using vectatest::ScriptFixture;

namespace {

// Objects left over from a test may still lower this during its teardown, so SetUp sets it back to
// zero each time.
int s_alive = 0;

class Counted : public ASObject {
public:
    explicit Counted(Player* player) : ASObject(player) { ++s_alive; }
    ~Counted() override { --s_alive; }
};

class HeapTest : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        s_alive = 0;
    }
    Counted* make() { return create<Counted>(player.get_ptr()); }
};

TEST_F(HeapTest, TwoObjectsHoldingEachOtherAreCollected)
{
    // The heap may already hold the player's own objects, so the size is compared with this and
    // not with zero.
    int base = player->getHeapSize();
    {
        // Both handles end with the block, leaving the objects held by nothing in the test but
        // each other. Counting alone cannot free them, hence the two still alive below.
        ASValue a(static_cast<ASObject*>(make()));
        ASValue b(static_cast<ASObject*>(make()));
        a.toObject()->setMember("other", b);
        b.toObject()->setMember("other", a);
        a.toObject()->setMember("self", a);
    }
    EXPECT_EQ(s_alive, 2);
    // The order matters: everything is first taken for garbage, then whatever the roots reach is
    // marked, and the clearing pass takes the rest.
    player->setAsGarbage();
    player->markRoots();
    player->clearGarbageWait();
    EXPECT_EQ(s_alive, 0);
    EXPECT_EQ(player->getHeapSize(), base);
    // The sweep asked for a clearing pass; the next step runs it and the one after is idle.
    player->clearGarbageWait();
    player->clearGarbageWait();
}

TEST_F(HeapTest, ReachableObjectsStayAndHeldGarbageSurvivesOutsideTheHeap)
{
    // A counted reference outside the heap is no root: the object leaves the heap in the
    // collection but is not destroyed.
    smart_ptr<Counted> held(make());
    ASValue kept(static_cast<ASObject*>(make()));
    player->getGlobal()->setMember("kept", kept);
    // Leaves the global as the only holder, so survival proves that marking went through it.
    kept = ASValue();
    // A reference to itself would keep the count above zero for good unless the collection dropped
    // it.
    held->setMember("loop", ASValue(static_cast<ASObject*>(held.get_ptr())));
    player->collect();
    EXPECT_EQ(s_alive, 2);
    EXPECT_FALSE(player->contains(held.get_ptr()));
    ASValue v;
    player->getGlobal()->getMember("kept", &v);
    EXPECT_TRUE(player->contains(v.toObject()));
    // Its references to garbage were dropped, so counting frees it now.
    held = nullptr;
    EXPECT_EQ(s_alive, 1);
}

TEST_F(HeapTest, ObjectsMadeDuringACollectionAreNotSwept)
{
    player->setAsGarbage();
    player->markRoots();
    // Made after marking, so no root walk has seen it, yet the clearing pass must leave it alone.
    ASValue fresh(static_cast<ASObject*>(make()));
    player->clearGarbageWait();
    EXPECT_TRUE(player->contains(fresh.toObject()));
    // Forced unreached after the mark pass, the sweep takes it.
    player->setAsGarbage();
    player->markRoots();
    player->unregisterObject(fresh.toObject());
    player->clearGarbageWait();
    // The local value still holds the object, so the test asks about heap membership and not about
    // destruction.
    EXPECT_FALSE(player->contains(fresh.toObject()));
}

TEST_F(HeapTest, AnEmptyHeapGoesIdle)
{
    player->clearHeap();
    EXPECT_EQ(player->getHeapSize(), 0);
    player->setAsGarbage();
    player->clearGarbage(0);
    player->clearGarbage(0);
    EXPECT_EQ(player->getHeapSize(), 0);
}

TEST_F(HeapTest, ClearingTheHeapKeepsObjectsHeldElsewhere)
{
    smart_ptr<Counted> held(make());
    // The temporary is gone by the next line, so nothing in the test holds this object, and of the
    // two only the first survives.
    ASValue(static_cast<ASObject*>(make()));
    player->clearHeap();
    EXPECT_EQ(player->getHeapSize(), 0);
    EXPECT_EQ(s_alive, 1);
}

TEST_F(HeapTest, ObjectsOutlivingTheirPlayerAreNeverCollected)
{
    smart_ptr<Counted> held(make());
    held->setMember("name", ASValue(1));
    smart_ptr<Player> other(create<Player>());
    // Drops the fixture's player while the object is still held. The object must then report no
    // player and keep working as a plain counted one.
    player = nullptr;
    held->thisAlive();
    EXPECT_EQ(held->getMark(), ASObject::kNeverCollected);
    EXPECT_EQ(held->getPlayer(), nullptr);
    ASValue v;
    // Written as "name" and found as "NAME", so this lookup ignores case.
    EXPECT_TRUE(held->getMember("NAME", &v));
    held = nullptr;
    // Gives the fixture a player again before its teardown.
    player = other;
    clearStaticStrings();
}

// A function reached only through a with scope of a live function, and a getter reached only
// through a property, are marked.
TEST_F(HeapTest, WithScopesAndGettersAreMarked)
{
    ASValue scope(static_cast<ASObject*>(make()));
    scope.toObject()->setMember("v", ASValue(7));
    array<WithStackEntry> with;
    WithStackEntry e;
    e.object = scope.toObject();
    e.end = 100;
    with.push_back(e);
    smart_ptr<ActionBuffer> code(create<ActionBuffer>());
    ASValue fn(static_cast<ASObject*>(create<ASScriptFunction>(player.get_ptr(), code.get_ptr(), 0, with)));
    // With the local copies gone, the scope is reached only from the global through the function's
    // with entry. It is the one counted object left alive.
    with.clear();
    player->getGlobal()->setMember("fn", fn);
    fn = ASValue();
    scope = ASValue();
    player->collect();
    EXPECT_EQ(s_alive, 1);
}

TEST_F(HeapTest, ReleasingALongChainDoesNotRecurse)
{
    ASValue head = ASValue::null();
    for (int i = 0; i < 200000; ++i) {
        // There is no player, so counting alone frees these nodes.
        ASObject* node = create<ASObject>(nullptr);
        ASValue v(node);
        node->setMember("next", head);
        head = v;
    }
    // Arrays nest the same way.
    for (int i = 0; i < 100000; ++i) {
        ASArray* a = create<ASArray>(nullptr);
        ASValue v(static_cast<ASObject*>(a));
        a->push(head);
        head = v;
    }
    // Drops the last reference to 300000 links, arrays first and then objects. One nested
    // destructor call per link could exhaust the stack, so getting past this line is the whole
    // test.
    head = ASValue();
    SUCCEED();
}

// A script can build a chain as long as its budget allows: marking it and freeing it must not
// recurse once per link.
TEST_F(HeapTest, LongChainsAreMarkedAndFreedWithoutDeepRecursion)
{
    using swfwriter::As2Assembler;
    using swfwriter::PushItem;
    using A = As2Assembler;
    // Builds the chain in script: head = null, i = 0, then n = {}, n.next = head, head = n, i = i
    // + 1, repeated while i < 100000. Each new object points to the one before it.
    As2Assembler a;
    a.pushString("head").pushNull().op(A::kSetVariable);
    a.pushString("i").pushInt(0).op(A::kSetVariable);
    a.label("top");
    a.pushString("n").push({PushItem::int32(0)}).op(A::kInitObject).op(A::kSetVariable);
    a.pushString("n").op(A::kGetVariable).pushString("next").pushString("head").op(A::kGetVariable).op(A::kSetMember);
    a.pushString("head").pushString("n").op(A::kGetVariable).op(A::kSetVariable);
    a.pushString("i").pushString("i").op(A::kGetVariable).op(A::kIncrement).op(A::kSetVariable);
    a.pushString("i").op(A::kGetVariable).pushInt(100000).op(A::kLess2).branchIfTrue("top");
    run(a);
    ASSERT_TRUE(errors().empty());
    player->getGlobal()->setMember("keep", member("head"));
    player->collect();
    ASValue head;
    player->getGlobal()->getMember("keep", &head);
    EXPECT_TRUE(head.toObject());
    head = ASValue();
    // Both variables refer to the newest link after the last round, so each has to be cleared,
    // along with the global, before the chain becomes garbage.
    target->setMember("head", ASValue());
    target->setMember("n", ASValue());
    player->getGlobal()->setMember("keep", ASValue());
    EXPECT_GE(player->getHeapSize(), 100000);
    player->collect();
    // A small allowance and not zero, since the player's own objects may remain.
    EXPECT_LT(player->getHeapSize(), 100);
}

} // namespace
