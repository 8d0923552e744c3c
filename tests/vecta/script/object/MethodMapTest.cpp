// The built-in method maps, game natives, the global object and the standard member tables.
#include "../BuiltinFixture.h"
#include "vecta/script/builtins/ASGlobal.h"
#include "vecta/script/object/ASObjectMethods.h"
#include "vecta/script/object/StandardMember.h"

using namespace vecta;
using namespace swfwriter;

namespace {

class MethodMapTest : public vectatest::BuiltinFixture {};

// The natives are plain functions with no state of their own, so they report through these
// statics. A test that looks at the count sets it to 0 first.
int s_nativeCalls = 0;
double s_nativeArg = 0;

void gameNativeA(FunctionCall const& call)
{
    ++s_nativeCalls;
    s_nativeArg = call.arg(0).toNumber();
    call.result->setString("from A");
}

// Answers another text than gameNativeA, so the result tells which of the two functions a name
// leads to.
void gameNativeB(FunctionCall const& call)
{
    call.result->setString("from B");
}

TEST_F(MethodMapTest, EveryKindAnswersItsMethodsInAnyCase)
{
    struct Case {
        BuiltinObject kind;
        char const* name;
    };
    Case cases[] = {
        {kBuiltinObject, "WATCH"},  {kBuiltinObject, "addProperty"}, {kBuiltinNumber, "toString"},
        {kBuiltinBoolean, "valueOf"}, {kBuiltinString, "CHARAT"},    {kBuiltinString, "fromCharCode"},
        {kBuiltinArray, "PUSH"},    {kBuiltinArray, "splice"},
    };
    for (Case const& c : cases) {
        // A fresh value for each case, so a function left from the case before cannot make the
        // check pass.
        ASValue v;
        EXPECT_TRUE(get_builtin(c.kind, c.name, &v)) << c.name;
        EXPECT_TRUE(v.isFunction()) << c.name;
    }
    // Each kind has its own map: push belongs to arrays and is not found for numbers.
    EXPECT_FALSE(get_builtin(kBuiltinNumber, "push", nullptr));
    EXPECT_FALSE(get_builtin(kBuiltinObject, "nothing", nullptr));
    // A null out only answers whether the name exists.
    EXPECT_TRUE(get_builtin(kBuiltinArray, "length", nullptr));
    ASValue length;
    ASSERT_TRUE(get_builtin(kBuiltinString, "length", &length));
    // length is held as a property, not as a function, because scripts read it without calling it.
    EXPECT_TRUE(length.isProperty());
    // The exact counts make a method added to a map, or lost from it, show up here. Game natives
    // are looked up in the Object map as well, so 6 is expected only while none is registered.
    EXPECT_EQ(getBuiltinCount(kBuiltinObject), 6);
    EXPECT_EQ(getBuiltinCount(kBuiltinString), 14);
    EXPECT_EQ(getBuiltinCount(kBuiltinArray), 12);
}

// The built-in map is asked before the object's own members, so reading watch gives the method and
// not the stored 5. hasOwnProperty looks at the stored members and still finds it, in another case
// too.
TEST_F(MethodMapTest, BuiltinMethodsHideMembersOfTheSameName)
{
    ASObject* o = create<ASObject>(player.get_ptr());
    ASValue ov(o);
    o->setMember("watch", ASValue(5));
    ASValue v;
    ASSERT_TRUE(o->getMember("watch", &v));
    EXPECT_TRUE(v.isFunction());
    // The stored member is still there, only hidden.
    EXPECT_TRUE(call(ASObjectMethods::hasOwnProperty, ov, {ASValue("WATCH")}).toBool());
}

TEST_F(MethodMapTest, RegisteredNativesKeepTheirFirstNameAndTheLastFunction)
{
    registerNativeFunction("gameNative", gameNativeA);
    int before = getBuiltinCount(kBuiltinObject);
    // The same name in other capitals replaces the function of the first entry instead of adding a
    // second one, so the count stays and the call answers "from B".
    registerNativeFunction("GAMENATIVE", gameNativeB);
    EXPECT_EQ(getBuiltinCount(kBuiltinObject), before);
    ASValue f;
    ASSERT_TRUE(get_builtin(kBuiltinObject, "gamenative", &f));
    EXPECT_EQ(text(call_method(f, env, ASValue::null(), 0, 0, "x")), "from B");
}

TEST_F(MethodMapTest, AScriptCallsAGameNativeByItsBareName)
{
    registerNativeFunction("gameNative", gameNativeA);
    s_nativeCalls = 0;
    As2Assembler a;
    // "answer" is pushed before the call, so the result lands above it and SetVariable finds name
    // and value in the right order.
    a.pushString("answer").callFunction("gameNative", {PushItem::int32(42)}).op(As2Assembler::kSetVariable);
    run(a);
    EXPECT_EQ(s_nativeCalls, 1);
    EXPECT_EQ(s_nativeArg, 42);
    EXPECT_EQ(text(member("answer")), "from A");
    // A native named like a global hides it, and a member stored under its name cannot be read.
    registerNativeFunction("trace", gameNativeB);
    EXPECT_EQ(text(call_method(global("trace"), env, ASValue::null(), 0, 0, "x")), "from B");
    // The store does not replace the native: the bare name still reads as a function and not as 1.
    target->setMember("gameNative", ASValue(1));
    EXPECT_TRUE(member("gameNative").isFunction());
}

TEST_F(MethodMapTest, ScriptsReachMethodsOfStringsNumbersArraysAndFunctions)
{
    As2Assembler a;
    using A = As2Assembler;
    // upper = "abc".toUpperCase(); len = "h\xC3\xA9".length; hex = (255).toString(16)
    a.pushString("upper").pushInt(0).pushString("abc").pushString("toUpperCase").op(A::kCallMethod);
    a.op(A::kSetVariable);
    // The length counts bytes: one for h and two for the accented letter in UTF-8, which makes 3.
    a.pushString("len").pushString("h\xC3\xA9").pushString("length").op(A::kGetMember).op(A::kSetVariable);
    // The argument 16 is the base. 255 is 15 * 16 + 15, written with capital digits as FF.
    a.pushString("hex").pushInt(16).pushInt(1).pushInt(255).pushString("toString").op(A::kCallMethod);
    a.op(A::kSetVariable);
    // list = [3, 1, 2]; list.SORT(); count = list.length; joined = list.join("-")
    a.pushString("list").push({PushItem::int32(2), PushItem::int32(1), PushItem::int32(3), PushItem::int32(3)});
    // InitArray takes the count from the top and then the elements from the first on. They are
    // therefore pushed backwards, 2, 1, 3, with the count 3 last.
    a.op(A::kInitArray).op(A::kSetVariable);
    // The result of SORT is popped, so the order 1-2-3 seen later through join proves that the
    // list itself was sorted.
    a.pushInt(0).pushString("list").op(A::kGetVariable).pushString("SORT").op(A::kCallMethod).op(A::kPop);
    a.pushString("count").pushString("list").op(A::kGetVariable).pushString("length").op(A::kGetMember);
    a.op(A::kSetVariable);
    a.pushString("joined").pushString("-").pushInt(1).pushString("list").op(A::kGetVariable).pushString("join");
    a.op(A::kCallMethod).op(A::kSetVariable);
    // function twice(x) { return x * 2 } ; called = twice.call(null, 21)
    a.defineFunction("twice", {"x"}).pushString("x").op(A::kGetVariable).pushInt(2).op(A::kMultiply);
    a.op(A::kReturn).endFunction();
    // The first argument of call becomes the this object, here null, and the rest go to the
    // function. The count is therefore 2 although twice takes only x, and 21 * 2 gives 42.
    a.pushString("called").pushInt(21).pushNull().pushInt(2).pushString("twice").op(A::kGetVariable);
    a.pushString("call").op(A::kCallMethod).op(A::kSetVariable);
    run(a);
    EXPECT_EQ(text(member("upper")), "ABC");
    EXPECT_EQ(member("len").toNumber(), 3);
    EXPECT_EQ(text(member("hex")), "FF");
    EXPECT_EQ(member("count").toNumber(), 3);
    EXPECT_EQ(text(member("joined")), "1-2-3");
    EXPECT_EQ(member("called").toNumber(), 42);
}

TEST_F(MethodMapTest, ClearingDropsNativesAndTheNextStartFillsTheMapsAgain)
{
    registerNativeFunction("gameNative", gameNativeA);
    clearStandardMethodMap();
    EXPECT_FALSE(isStandardMethodMapFilled());
    // Filling the maps again brings back the standard methods but not the game's natives, so a
    // game has to register its own once more after a clear.
    standardMethodMapInit();
    EXPECT_TRUE(get_builtin(kBuiltinObject, "watch", nullptr));
    EXPECT_FALSE(get_builtin(kBuiltinObject, "gameNative", nullptr));
}

TEST_F(MethodMapTest, GlobalObjectHoldsTheClassesNotEnumerated)
{
    ASObject* g = player->getGlobal();
    EXPECT_EQ(text(global("$version")), "vecta");
    ASValue m1 = global("Math"), m2 = global("MATH"), m3 = global("math");
    // Math must exist first, or the comparisons below could pass with three null objects.
    ASSERT_NE(m1.toObject(), nullptr);
    EXPECT_EQ(m1.toObject(), m2.toObject());
    EXPECT_EQ(m1.toObject(), m3.toObject());
    for (char const* name : {"trace", "Object", "Array", "String", "Number", "Boolean", "Date", "ASSetPropFlags",
                             "LocalConnection", "Key", "AsBroadcaster", "setInterval", "clearInterval",
                             "getVersion", "parseFloat", "parseInt", "isNaN", "getActiveController"})
        EXPECT_FALSE(global(name).isUndefined()) << name;
    // enumerate pushes the names of visible members onto the stack. An unchanged stack size means
    // that the global object shows none of its classes to a loop over its members.
    int before = env->getStackSize();
    g->enumerate(env);
    EXPECT_EQ(env->getStackSize(), before);
    // A second player has its own class objects but reaches the same natives.
    smart_ptr<Player> other(create<Player>());
    ASValue otherMath;
    other->getGlobal()->getMember("Math", &otherMath);
    // Class objects are made for each player, so a change to Math in one movie does not reach the
    // other player.
    EXPECT_NE(otherMath.toObject(), m1.toObject());
    // The native is registered after the second player was created and is still found through it,
    // so natives are looked up when asked for and not copied into a global object at its start.
    registerNativeFunction("gameNative", gameNativeA);
    ASValue f;
    EXPECT_TRUE(other->getGlobal()->getMember("gameNative", &f));
}

// Names are matched in any case, and two names may share an id, as _ZROTATION and _rotation do
// with 10. A name outside the table, such as _level1 or the empty text, answers -1.
TEST_F(MethodMapTest, StandardMembersHaveTheirIds)
{
    struct Case {
        char const* name;
        int id;
    };
    Case cases[] = {
        {"_x", 0},           {"_ZROTATION", 10}, {"_rotation", 10}, {"_level0", 37}, {"_level1", -1},
        {".", 35},           {"..", 36},         {"", -1},          {"stage", 39},   {"_cameraDistanceSort", 50},
        {"htmltext", 23},    {"_ymouse", 20},
    };
    for (Case const& c : cases)
        EXPECT_EQ(getStandardMember(c.name), c.id) << c.name;
    EXPECT_EQ(getStandardMemberCount(), 52);
    // Clearing the table is no end state: the next lookup fills it again, so _fov still finds its
    // id.
    clearStandardPropertyMap();
    EXPECT_EQ(getStandardMember("_fov"), 49);
}

TEST_F(MethodMapTest, PropertyNumbersNameMembersAndBadNumbersAreReported)
{
    ASObject* o = create<ASObject>(player.get_ptr());
    ASValue ov(o);
    // A property number is only another way to write a name: storing under 19 makes the member "@@
    // mystery", which can be read by name or by number.
    setProperty(o, 19, ASValue(7));
    ASValue v;
    ASSERT_TRUE(o->getMember("@@ mystery", &v));
    EXPECT_EQ(v.toNumber(), 7);
    EXPECT_EQ(getProperty(o, 19).toNumber(), 7);
    // Property numbers and standard member ids are two separate numberings. 20 is _xmouse here but
    // the id of _ymouse in the table above, so the two must not be mixed.
    EXPECT_STREQ(getPropertyName(20), "_xmouse");
    // A number outside the table, too high or negative, answers undefined and writes an error with
    // the number. Storing through a bad number has its own message.
    EXPECT_TRUE(getProperty(o, 22).isUndefined());
    EXPECT_TRUE(logged("error: invalid property query, property number 22\n"));
    EXPECT_TRUE(getProperty(o, -1).isUndefined());
    EXPECT_TRUE(logged("error: invalid property query, property number -1\n"));
    setProperty(o, 22, ASValue(1));
    EXPECT_TRUE(logged("error: invalid setProperty, property number 22\n"));
    // Clip properties go through the clip's own lookup.
    setProperty(target.get_ptr(), 0, ASValue(12));
    EXPECT_EQ(getProperty(target.get_ptr(), 0).toNumber(), 12);
}

} // namespace
