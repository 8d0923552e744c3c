/*
 * Checks script objects from the outside: storing and finding members, flags, getters, watches,
 * target paths, prototypes, dumping and casts between object classes. Most tests make their
 * objects through the fixture, which holds a reference to each until TearDown, then store members
 * and read them back into an ASValue. Native functions used as getter or watch handler see only
 * their FunctionCall, so the watch handler reports through a static pointer that its test sets
 * first. Member names are compared without regard to case throughout, while the key that was
 * stored first stays the visible one.
 */
#include "../ScriptFixture.h"
#include "vecta/script/object/ASMethodMap.h"

using namespace vecta;
using vectatest::ScriptFixture;

namespace {

class ObjectTest : public ScriptFixture {
protected:
    // The value in held keeps the object alive until the test ends, also when no other object
    // refers to it.
    ASObject* object()
    {
        ASObject* o = create<ASObject>(player.get_ptr());
        held.push_back(ASValue(o));
        return o;
    }
    // enumerate leaves the names on the script stack. They are popped down to the former depth, so
    // older entries stay untouched, and each is put in front because the last name pushed comes
    // off first; the result is in the order of enumeration.
    static std::vector<std::string> names(ASObject* o, ASEnvironment* env)
    {
        int before = env->getStackSize();
        o->enumerate(env);
        std::vector<std::string> out;
        while (env->getStackSize() > before)
            out.insert(out.begin(), env->pop().toCStr());
        return out;
    }
    std::vector<ASValue> held;
    void TearDown() override
    {
        held.clear();
        ScriptFixture::TearDown();
    }
};

TEST_F(ObjectTest, MembersAreFoundInAnyCaseAndKeepTheirFirstKey)
{
    ASObject* o = object();
    o->setMember("Foo", ASValue(1));
    // This finds the member Foo and replaces only its value. The count stays 1 and the key keeps
    // its first spelling.
    o->setMember("foo", ASValue(2));
    ASValue v;
    ASSERT_TRUE(o->getMember("FOO", &v));
    EXPECT_EQ(v.toNumber(), 2);
    EXPECT_EQ(o->getMemberCount(), 1);
    EXPECT_STREQ(o->getMemberName(0).c_str(), "Foo");
}

// Interned names find members by their address once they have found them by text: every form
// of a name, interned or not, in any case, reaches the one member, and names that only share
// a hash stay apart.
TEST_F(ObjectTest, InternedAndPlainNamesFindTheSameMembers)
{
    ASObject* o = object();
    String const* upper = player->getConstString("Score");
    String const* lower = player->getConstString("score");
    o->setMember(*upper, ASValue(1));
    o->setMember("other", ASValue(2));
    // The first round finds the member by text, the second may use the addresses remembered from
    // the first. Both have to give the same answers.
    for (int round = 0; round < 2; ++round) {
        for (String const* name : {upper, lower, player->getConstString("SCORE")}) {
            ASValue v;
            ASSERT_TRUE(o->getMember(*name, &v)) << name->c_str();
            EXPECT_EQ(v.toNumber(), 1) << name->c_str();
        }
        ASValue v;
        ASSERT_TRUE(o->getMember(String("sCoRe"), &v));
        EXPECT_EQ(v.toNumber(), 1);
        ASSERT_TRUE(o->getMember(*player->getConstString("OTHER"), &v));
        EXPECT_EQ(v.toNumber(), 2);
        // A longer name that begins like a stored one is still a miss, in both rounds.
        EXPECT_FALSE(o->getMember(*player->getConstString("scores"), &v));
    }
    // Writing through the other interned spelling must change the one member and not add a second,
    // so the list of names still shows only Score and other.
    o->setMember(*lower, ASValue(3));
    ASValue v;
    ASSERT_TRUE(o->getMember(*upper, &v));
    EXPECT_EQ(v.toNumber(), 3);
    EXPECT_EQ(names(o, env), (std::vector<std::string>{"Score", "other"}));
}

// The quick test of built-in names never hides one: every method of the Object map is still
// found, also one registered after the maps were filled.
TEST_F(ObjectTest, BuiltinNamesAreFoundThroughTheQuickTest)
{
    ASObject* o = object();
    for (char const* name : {"watch", "UNWATCH", "addProperty", "hasOwnProperty", "registerClass", "addEventListener"}) {
        ASValue v;
        EXPECT_TRUE(o->getMember(*player->getConstString(name), &v)) << name;
        EXPECT_TRUE(v.isFunction()) << name;
    }
    ASValue v;
    // The lookup fails once before the method exists. That miss must not be remembered, or the
    // name would stay hidden after it is registered.
    EXPECT_FALSE(o->getMember("NativeRegisteredLater", &v));
    addBuiltinMethod(kBuiltinObject, "NativeRegisteredLater", [](FunctionCall const&) {});
    EXPECT_TRUE(o->getMember("nativeregisteredlater", &v));
    EXPECT_TRUE(v.isFunction());
}

TEST_F(ObjectTest, FlagsHideAndProtectMembers)
{
    ASObject* o = object();
    o->builtinMember("hidden", ASValue(1));
    o->setMember("shown", ASValue(2));
    EXPECT_EQ(names(o, env), std::vector<std::string>{"shown"});
    // An ordinary store drops the hiding that builtinMember gave the member. It is enumerated from
    // now on and keeps its place before shown.
    o->setMember("hidden", ASValue(5));
    EXPECT_EQ(names(o, env), (std::vector<std::string>{"hidden", "shown"}));

    ASValue locked(7);
    // The flag travels with the value into the member. The later store of 8 is then ignored
    // without an error and the member stays 7.
    locked.setFlags(ASValue::kReadOnly);
    o->setMember("locked", locked);
    o->setMember("locked", ASValue(8));
    ASValue v;
    o->getMember("locked", &v);
    EXPECT_EQ(v.toNumber(), 7);
}

void countThis(FunctionCall const& call)
{
    ASValue n;
    if (call.thisPtr)
        call.thisPtr->getMember("n", &n);
    call.result->setDouble(n.toNumber() * 10);
}

TEST_F(ObjectTest, GetterOnAPrototypeSeesTheInstance)
{
    ASObject* proto = object();
    ASValue getter(static_cast<ASObject*>(create<ASCppFunction>(player.get_ptr(), countThis)));
    // The second value is the setter and is left undefined, so the property has only a getter.
    smart_ptr<ASProperty> prop(create<ASProperty>(getter, ASValue()));
    ASValue p;
    p.setProperty(prop.get_ptr());
    proto->setMember("tenfold", p);
    ASObject* instance = object();
    instance->setProto(proto);
    instance->setMember("n", ASValue(3));
    ASValue bound;
    ASSERT_TRUE(instance->getMember("tenfold", &bound));
    // n exists only on the instance, so 3 * 10 = 30 shows that the getter ran with the instance as
    // this and not with the prototype it was found on. Reading through a copy checks that the link
    // to the instance is not lost on the way.
    ASValue read = bound;
    EXPECT_EQ(read.toNumber(), 30);
}

struct WatchLog {
    std::vector<std::string> calls;
};
// Points at the log of the running test and has to be set before a watched member changes.
WatchLog* s_watchLog = nullptr;

void recordWatch(FunctionCall const& call)
{
    s_watchLog->calls.push_back(std::string(call.arg(0).toCStr()) + "|" + ScriptFixture::text(call.arg(1)) + "|" +
                                ScriptFixture::text(call.arg(2)) + "|" + ScriptFixture::text(call.arg(3)));
    // The handler answers 999 so that the test can show the answer is not stored.
    call.result->setInt(999);
}

TEST_F(ObjectTest, WatchesSeeOldAndNewValuesButDoNotChangeTheStore)
{
    WatchLog log;
    s_watchLog = &log;
    ASObject* o = object();
    // A watch without a function is refused.
    EXPECT_FALSE(o->watch("x", nullptr, ASValue()));
    // The handler is held only by the watch: a collection must not take it.
    ASSERT_TRUE(o->watch("x", create<ASCppFunction>(player.get_ptr(), recordWatch), ASValue("data")));
    // As a member of the global object, o is reachable during the collection, while the handler is
    // reachable only through the watch on o.
    player->getGlobal()->setMember("o", ASValue(o));
    player->collect();
    o->setMember("X", ASValue(1));
    o->setMember("x", ASValue(2));
    // The watch set on x also fires for X. The handler gets the name as the store wrote it, then
    // the old value, the new value and the data given to watch.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"X|undefined|1|data", "x|1|2|data"}));
    ASValue v;
    o->getMember("x", &v);
    EXPECT_EQ(v.toNumber(), 2);
    // unwatch tells whether there was a watch to remove: true here, false the second time. The
    // store between them is no longer logged.
    EXPECT_TRUE(o->unwatch("X"));
    o->setMember("x", ASValue(3));
    EXPECT_EQ(log.calls.size(), 2u);
    EXPECT_FALSE(o->unwatch("x"));
}

TEST_F(ObjectTest, TargetPathsWalkMembers)
{
    ASObject* a = object();
    ASObject* b = object();
    a->setMember("b", ASValue(b));
    ASObject* dotted = object();
    // A member whose own name contains dots. The full text is matched before it is split into
    // steps, so "b..c" finds this object and does not start from b.
    a->setMember("b..c", ASValue(dotted));
    // An empty path is the object itself, and a slash at the end changes nothing. A step that is
    // missing answers null.
    EXPECT_EQ(a->findTarget(""), a);
    EXPECT_EQ(a->findTarget("b"), b);
    EXPECT_EQ(a->findTarget("b/"), b);
    EXPECT_EQ(a->findTarget("b.missing"), nullptr);
    EXPECT_EQ(a->findTarget("b..c"), dotted);
    EXPECT_EQ(a->findTarget("nothing"), nullptr);
    ASObject* top = object();
    top->setMember("a", ASValue(a));
    EXPECT_EQ(top->findTarget("a/b"), b);
    EXPECT_EQ(top->findTarget("a.b"), b);
    EXPECT_EQ(top->findTarget(ASValue(5)), nullptr);
}

TEST_F(ObjectTest, CreateProtoCopiesThePrototypeWithoutOverwriting)
{
    smart_ptr<ActionBuffer> code(create<ActionBuffer>());
    // A single zero byte is the end action, which gives the function an empty body.
    std::uint8_t end = 0;
    code->setBytes(&end, 1);
    array<WithStackEntry> none;
    ASScriptFunction* ctor = create<ASScriptFunction>(player.get_ptr(), code.get_ptr(), 0, none);
    ASValue ctorValue(static_cast<ASObject*>(ctor));
    ASValue protoValue;
    ctor->getMember("PROTOTYPE", &protoValue);
    protoValue.toObject()->setMember("x", ASValue(2));
    protoValue.toObject()->setMember("y", ASValue(3));

    ASObject* o = object();
    o->setMember("x", ASValue(1));
    // The object already has x, so it keeps 1 and does not take the prototype's 2. It has no y and
    // gets 3.
    o->createProto(ctorValue);
    ASValue x, y;
    o->getMember("x", &x);
    o->getMember("y", &y);
    EXPECT_EQ(x.toNumber(), 1);
    EXPECT_EQ(y.toNumber(), 3);
    EXPECT_TRUE(o->isInstanceOf(ctor));
    // This function object is new and made nobody's prototype, yet the objects count as its
    // instances. The check therefore cannot rest on the address of the function object;
    // object_ctor stands for the base of them all.
    smart_ptr<ASCppFunction> objectCtor(create<ASCppFunction>(player.get_ptr(), object_ctor));
    EXPECT_TRUE(o->isInstanceOf(objectCtor.get_ptr()));
    EXPECT_TRUE(object()->isInstanceOf(objectCtor.get_ptr()));
    EXPECT_FALSE(object()->isInstanceOf(ctor));
}

TEST_F(ObjectTest, DumpListsMembersThenThePrototypeDeeper)
{
    ASObject* proto = object();
    proto->setMember("inherited", ASValue("yes"));
    ASObject* o = object();
    o->setProto(proto);
    o->setMember("n", ASValue(5));
    o->setMember("s", ASValue("text"));
    o->setMember("f", ASValue(static_cast<ASObject*>(create<ASCppFunction>(player.get_ptr(), object_ctor))));
    testing::internal::CaptureStdout();
    o->dump();
    std::string out = testing::internal::GetCapturedStdout();
    // The dump leaves the value of a number blank, prints texts as they are and shows a function
    // by class and address. Members of the prototype follow with two more spaces of indent.
    EXPECT_NE(out.find("  n: \n"), std::string::npos) << out;
    EXPECT_NE(out.find("  s: text\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  f: <ASCppFunction 0x"), std::string::npos) << out;
    EXPECT_NE(out.find("    inherited: yes\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("0x0x"), std::string::npos) << out;
}

TEST_F(ObjectTest, ClassIdsAnswerTheirBases)
{
    array<WithStackEntry> none;
    smart_ptr<ActionBuffer> code(create<ActionBuffer>());
    ASValue script(static_cast<ASObject*>(create<ASScriptFunction>(player.get_ptr(), code.get_ptr(), 0, none)));
    ASValue native(static_cast<ASObject*>(create<ASCppFunction>(player.get_ptr(), object_ctor)));
    ASObject* s = script.toObject();
    ASObject* n = native.toObject();
    EXPECT_NE(castTo<ASFunction>(s), nullptr);
    EXPECT_NE(castTo<ASScriptFunction>(s), nullptr);
    EXPECT_EQ(castTo<ASCppFunction>(s), nullptr);
    EXPECT_NE(castTo<ASCppFunction>(n), nullptr);
    // castTo answers null when the object is not of the asked class or derived from it, so callers
    // can use it as a test. A script function passes as ASFunction but not as ASCppFunction.
    EXPECT_EQ(castTo<Character>(n), nullptr);
    EXPECT_EQ(castTo<ASObject>(target.get_ptr()), target.get_ptr());
    EXPECT_STREQ(script.typeOf(), "function");
    ASValue p1, p2;
    s->getMember("prototype", &p1);
    s->getMember("Prototype", &p2);
    // Reading the prototype twice gives the same object, so members added to it after one read are
    // seen by the next.
    EXPECT_EQ(p1.toObject(), p2.toObject());
    // A function's prototype can only be an object: after storing the number 5 it reads as null.
    s->setMember("prototype", ASValue(5));
    s->getMember("prototype", &p1);
    EXPECT_TRUE(p1.isNull());
}

} // namespace
