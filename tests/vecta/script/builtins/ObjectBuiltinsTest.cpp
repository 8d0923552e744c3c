// Object, Boolean and Number natives and the global functions.
#include <cmath>

#include "../BuiltinFixture.h"
#include "vecta/script/builtins/ASGlobal.h"
#include "vecta/script/builtins/ASNumber.h"
#include "vecta/script/object/ASObjectMethods.h"
#include "vecta/script/builtins/ASTimer.h"

using namespace vecta;
using namespace swfwriter;

namespace {

// Calls the natives behind Object, Boolean, Number and the global functions directly, mostly
// without running any bytecode. Each test picks the this value and the arguments, then checks the
// answer, the members of the object involved or the lines written to the host's log. Two small
// native functions serve as script callables, and one of them records its calls in file-level
// variables.
class ObjectBuiltinsTest : public vectatest::BuiltinFixture {};

// A native is a bare function without captured state, so it reports through these two variables. A
// test has to reset the counter before it uses it.
int s_setterCalls = 0;
double s_setterValue = 0;

void countingSetter(FunctionCall const& call)
{
    ++s_setterCalls;
    s_setterValue = call.arg(0).toNumber();
}

// Used where a test needs some value that counts as a function and does not care what it does.
void noop(FunctionCall const&) {}

TEST_F(ObjectBuiltinsTest, AddPropertyWithoutAGetterReadsUndefinedAndStillSets)
{
    ASObject* o = create<ASObject>(player.get_ptr());
    ASValue ov(o);
    ASValue setter;
    setter.setASCppFunction(countingSetter);
    // The getter argument is the number 3, which is no function. The property is still added, with
    // nothing to call when it is read.
    EXPECT_TRUE(call(ASObjectMethods::addProperty, ov, {ASValue("size"), ASValue(3), setter}).toBool());
    ASValue v;
    ASSERT_TRUE(o->getMember("size", &v));
    ASValue current;
    // getMember hands back the property itself; this second step performs the read, which is
    // undefined for lack of a getter.
    v.getProperty(&current);
    EXPECT_TRUE(current.isUndefined());
    s_setterCalls = 0;
    // The differently spelled name must find the existing property and call its setter, not create
    // a plain member beside it.
    o->setMember("SIZE", ASValue(9));
    EXPECT_EQ(s_setterCalls, 1);
    EXPECT_EQ(s_setterValue, 9);
    // Not enumerated.
    int before = env->getStackSize();
    // Enumeration puts the names it finds on the environment's stack, so an unchanged stack size
    // means that the property was passed over.
    o->enumerate(env);
    EXPECT_EQ(env->getStackSize(), before);
}

TEST_F(ObjectBuiltinsTest, WrongArgumentCountsAnswerFalseAndChangeNothing)
{
    ASObject* o = create<ASObject>(player.get_ptr());
    ASValue ov(o);
    // Exactly three arguments are required, so two and four are both turned down, and the member
    // count below confirms that no member was left behind.
    EXPECT_FALSE(call(ASObjectMethods::addProperty, ov, {ASValue("a"), ASValue()}).toBool());
    EXPECT_FALSE(call(ASObjectMethods::addProperty, ov, {ASValue("a"), ASValue(), ASValue(), ASValue()}).toBool());
    EXPECT_EQ(o->getMemberCount(), 0);
    EXPECT_FALSE(call(ASObjectMethods::hasOwnProperty, ov, {}).toBool());
    EXPECT_FALSE(call(ASObjectMethods::unwatch, ov, {ASValue("a"), ASValue("b")}).toBool());
    EXPECT_FALSE(call(ASObjectMethods::watch, ov, {ASValue("a")}).toBool());
    // Without an object nothing is done.
    EXPECT_FALSE(call(ASObjectMethods::hasOwnProperty, ASValue::null(), {ASValue("a")}).toBool());
    EXPECT_FALSE(call(ASObjectMethods::addProperty, ASValue::null(), {ASValue("a"), ASValue(), ASValue()}).toBool());
    EXPECT_TRUE(call(ASObjectMethods::addEventListener, ov, {ASValue("x")}).isUndefined());
}

TEST_F(ObjectBuiltinsTest, HasOwnPropertyCountsOwnMembersInAnyCase)
{
    ASObject* o = create<ASObject>(player.get_ptr());
    ASValue ov(o);
    o->setMember("Score", ASValue(1));
    EXPECT_TRUE(call(ASObjectMethods::hasOwnProperty, ov, {ASValue("score")}).toBool());
    EXPECT_TRUE(call(ASObjectMethods::hasOwnProperty, ov, {ASValue("SCORE")}).toBool());
    // watch is a native method of objects, not one of this object's own members.
    EXPECT_FALSE(call(ASObjectMethods::hasOwnProperty, ov, {ASValue("watch")}).toBool());
    EXPECT_FALSE(call(ASObjectMethods::hasOwnProperty, ov, {ASValue(1)}).toBool());
}

TEST_F(ObjectBuiltinsTest, WatchNeedsAFunctionAndPassesUndefinedUserData)
{
    ASObject* o = create<ASObject>(player.get_ptr());
    ASValue ov(o);
    // The second argument must be callable; a number makes the call answer false.
    EXPECT_FALSE(call(ASObjectMethods::watch, ov, {ASValue("a"), ASValue(1)}).toBool());
    ASValue fn;
    fn.setASCppFunction(noop);
    EXPECT_TRUE(call(ASObjectMethods::watch, ov, {ASValue("a"), fn}).toBool());
    // Unwatching ignores case as well: A removes the watch placed on a.
    EXPECT_TRUE(call(ASObjectMethods::unwatch, ov, {ASValue("A")}).toBool());
}

TEST_F(ObjectBuiltinsTest, ObjectConstructorIgnoresItsArguments)
{
    ASValue o = invoke(ASObjectMethods::ctor, {ASValue(1), ASValue("x")});
    ASSERT_NE(o.toObject(), nullptr);
    // The number and the string passed in must not turn into members of the new object.
    EXPECT_EQ(o.toObject()->getMemberCount(), 0);
    EXPECT_EQ(o.toObject()->getPlayer(), player.get_ptr());
}

TEST_F(ObjectBuiltinsTest, RegisterClassOfAnUnexportedNameIsReported)
{
    ASValue fn;
    fn.setASCppFunction(noop);
    // The fixture's target is no movie: nothing to look in.
    EXPECT_FALSE(invoke(ASObjectMethods::registerClass, {ASValue("Missing"), fn}).toBool());
    EXPECT_FALSE(invoke(ASObjectMethods::registerClass, {ASValue("Missing")}).toBool());
}

TEST_F(ObjectBuiltinsTest, BooleanAndNumberConversions)
{
    double nan = std::nan("");
    EXPECT_FALSE(invoke(ASBoolean::ctor, {}).toBool());
    // Any text with characters in it is true, even "0"; it is not converted to a number first.
    EXPECT_TRUE(invoke(ASBoolean::ctor, {ASValue("0")}).toBool());
    EXPECT_TRUE(invoke(ASBoolean::ctor, {ASValue(1)}).isBool());
    // Two arguments give false although the first is true, since the conversion accepts exactly
    // one.
    EXPECT_FALSE(invoke(ASBoolean::ctor, {ASValue(1), ASValue(1)}).toBool());
    EXPECT_EQ(invoke(ASNumber::ctor, {}).toNumber(), 0);
    // The whole text has to be a number; a numeric beginning such as 12 is not enough.
    EXPECT_TRUE(std::isnan(invoke(ASNumber::ctor, {ASValue("12px")}).toNumber()));
    EXPECT_EQ(invoke(ASNumber::ctor, {ASValue(true)}).toNumber(), 1);
    // NaN is true as a boolean.
    EXPECT_EQ(text(call(ASBoolean::toString, ASValue(nan))), "true");
    EXPECT_EQ(text(call(ASBoolean::toString, ASValue(0))), "false");
    EXPECT_EQ(text(call(ASBoolean::toString, ASValue(true))), "true");
    // valueOf gives undefined for a bare boolean or number, unlike toString, which converts bare
    // values directly.
    EXPECT_TRUE(call(ASBoolean::valueOf, ASValue(true)).isUndefined());
    EXPECT_TRUE(call(ASNumber::valueOf, ASValue(3)).isUndefined());
}

TEST_F(ObjectBuiltinsTest, NumberToStringWithAndWithoutRadix)
{
    struct Case {
        double value;
        std::vector<ASValue> args;
        char const* expect;
    };
    // With a radix the value is first cut to a 32-bit integer: 2.9 becomes 2, NaN becomes 0 and
    // 1e300 stops at 2147483647. Digits above 9 are capital letters, so 255 = 15 * 16 + 15 prints
    // as FF. A radix of 1 or 37 gives an empty string. The row with -2147483648 matters because
    // its positive counterpart does not fit in 32 bits.
    Case cases[] = {
        {255, {ASValue(16)}, "FF"},    {35, {ASValue(36)}, "Z"},      {32, {ASValue(36)}, "W"},
        {10, {ASValue(2)}, "1010"},    {0, {ASValue(7)}, "0"},        {2.9, {ASValue(10)}, "2"},
        {5, {ASValue(1)}, ""},         {5, {ASValue(37)}, ""},        {0.5, {}, "0.5"},
        {std::nan(""), {}, "NaN"},     {std::nan(""), {ASValue(16)}, "0"}, {-255, {ASValue(16)}, "-FF"},
        {-2147483648.0, {ASValue(2)}, "-10000000000000000000000000000000"},
        {1e300, {ASValue(10)}, "2147483647"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(text(call(ASNumber::toString, ASValue(c.value), c.args)), c.expect) << c.value;
    // Reached through the number's own lookup.
    EXPECT_EQ(text(callMethod(ASValue(255), "TOSTRING", {ASValue(16)})), "FF");
}

TEST_F(ObjectBuiltinsTest, NumberParsingGlobals)
{
    EXPECT_TRUE(invoke(ASNumber::isNaN, {}).toBool());
    EXPECT_TRUE(invoke(ASNumber::isNaN, {ASValue("abc")}).toBool());
    EXPECT_FALSE(invoke(ASNumber::isNaN, {ASValue("12")}).toBool());
    EXPECT_EQ(invoke(ASNumber::parseFloat, {ASValue("3.5")}).toNumber(), 3.5);
    EXPECT_TRUE(std::isnan(invoke(ASNumber::parseFloat, {ASValue("3.5px")}).toNumber()));
    // Only strings are parsed: a value that is already a number gives NaN, and parseInt treats 42
    // the same way below.
    EXPECT_TRUE(std::isnan(invoke(ASNumber::parseFloat, {ASValue(3.5)}).toNumber()));
    EXPECT_EQ(invoke(ASNumber::parseInt, {ASValue("42")}).toNumber(), 42);
    // Leading space is accepted, but a fraction or a hexadecimal prefix makes the whole text NaN.
    EXPECT_EQ(invoke(ASNumber::parseInt, {ASValue(" -42")}).toNumber(), -42);
    EXPECT_TRUE(std::isnan(invoke(ASNumber::parseInt, {ASValue("4.5")}).toNumber()));
    EXPECT_TRUE(std::isnan(invoke(ASNumber::parseInt, {ASValue("0x10")}).toNumber()));
    EXPECT_TRUE(std::isnan(invoke(ASNumber::parseInt, {ASValue(42)}).toNumber()));
    // A value too large for 32 bits stops at the largest integer instead of wrapping round.
    EXPECT_EQ(invoke(ASNumber::parseInt, {ASValue("99999999999")}).toNumber(), 2147483647);
    EXPECT_FALSE(logged("parseInt: radix"));
    // The radix is logged and ignored: reading 42 in base 16 would give 66.
    EXPECT_EQ(invoke(ASNumber::parseInt, {ASValue("42"), ASValue(16)}).toNumber(), 42);
    EXPECT_TRUE(logged("parseInt: radix is not yet supported\n"));
}

TEST_F(ObjectBuiltinsTest, TraceLogsTheConvertedText)
{
    invoke(ASGlobal::trace, {});
    invoke(ASGlobal::trace, {ASValue(1.5), ASValue("ignored")});
    ASObject* o = create<ASObject>(player.get_ptr());
    ASValue ov(o);
    invoke(ASGlobal::trace, {ov});
    // The checks below count back from the end, so other log lines may come first. Fewer than
    // three lines would make the unsigned subtraction wrap, hence an ASSERT.
    ASSERT_GE(host.lines.size(), 3u);
    EXPECT_EQ(host.lines[host.lines.size() - 3].text, "undefined\n");
    EXPECT_EQ(host.lines[host.lines.size() - 2].text, "1.5\n");
    EXPECT_EQ(host.lines[host.lines.size() - 1].text, "[object Object]\n");
    EXPECT_EQ(text(invoke(ASGlobal::getVersion, {})), "UNKNOWN");
    EXPECT_EQ(invoke(ASGlobal::getActiveController, {}).toNumber(), 0);
}

TEST_F(ObjectBuiltinsTest, SetIntervalWithoutAFunctionOrIntervalGivesNull)
{
    ASValue fn;
    fn.setASCppFunction(noop);
    EXPECT_TRUE(invoke(ASGlobal::setInterval, {fn}).isNull());
    EXPECT_TRUE(invoke(ASGlobal::setInterval, {ASValue(3)}).isNull());
    ASObject* o = create<ASObject>(player.get_ptr());
    ASValue ov(o);
    // The member exists but holds a number, so the object and name form finds no function to call.
    o->setMember("tick", ASValue(1));
    EXPECT_TRUE(invoke(ASGlobal::setInterval, {ov, ASValue("tick"), ASValue(100)}).isNull());
    ASValue t = invoke(ASGlobal::setInterval, {fn, ASValue(100)});
    ASSERT_NE(castTo<ASTimer>(t.toObject()), nullptr);
    // The script passes milliseconds and the timer keeps seconds, so 100 becomes 0.1.
    EXPECT_FLOAT_EQ(castTo<ASTimer>(t.toObject())->getInterval(), 0.1f);
    invoke(ASGlobal::clearInterval, {t});
    // A number is no timer, so the call has nothing to clear and must simply return.
    invoke(ASGlobal::clearInterval, {ASValue(1)});
}

TEST_F(ObjectBuiltinsTest, SetPropFlagsChangesOwnMembers)
{
    struct Case {
        std::vector<char const*> names; // empty: null names
        double set;
        double clear;                   // NaN: only three arguments
        std::uint8_t before;
        std::uint8_t expectA;
        std::uint8_t expectC;
    };
    // NaN marks the row that leaves the clear argument out altogether; a 0 would still be passed
    // as a fourth argument.
    double three = std::nan("");
    // Clear bits are removed and set bits added. In the second row, set and clear are both 0,
    // which acts like setting 1, so 4 becomes 5. In the fourth row, clearing 4 from 4 leaves 0. In
    // the fifth, nothing is cleared, so 7 with 2 added stays 7.
    Case cases[] = {
        {{}, 1, 0, 0, 1, 1},                 // hide everything
        {{}, 0, 0, 4, 5, 5},                 // 0 and 0 hide everything too
        {{"a", "b"}, 4, 0, 0, 4, 0},         // named members only
        {{}, 0, 4, 4, 0, 0},                 // read-only members become writable
        {{}, 2, three, 7, 7, 7},             // three arguments outside a version 5 movie clear nothing
        {{"A"}, 1, 0, 0, 1, 0},              // names ignore case
    };
    for (Case const& c : cases) {
        ASObject* o = create<ASObject>(player.get_ptr());
        ASValue ov(o);
        for (char const* n : {"a", "b", "c"}) {
            o->setMember(n, ASValue(1));
        }
        // Flags are applied after the members have been created, because some rows use 4, which
        // makes a member read-only.
        for (int i = 0; i < o->getMemberCount(); ++i)
            o->setMemberFlags(i, c.before);
        ASValue names = ASValue::null();
        if (!c.names.empty()) {
            ASObject* list = create<ASObject>(player.get_ptr());
            names = ASValue(list);
            int i = 0;
            // The list is a plain object with the keys 0, 1 and so on, each holding a member name.
            for (char const* n : c.names)
                list->setMember(std::to_string(i++).c_str(), ASValue(n));
            // An entry that is not a string must be skipped without disturbing the names around
            // it.
            list->setMember("notAName", ASValue(3));
        }
        std::vector<ASValue> args = {ov, names, ASValue(c.set)};
        if (!std::isnan(c.clear))
            args.push_back(ASValue(c.clear));
        invoke(ASGlobal::ASSetPropFlags, args);
        // Members keep the order they were created in, so index 0 is a and index 2 is c. No row
        // names c, so it changes only when the names are null.
        EXPECT_EQ(o->getMemberValue(0).getFlags(), c.expectA) << c.set << " " << c.clear;
        EXPECT_EQ(o->getMemberValue(2).getFlags(), c.expectC) << c.set << " " << c.clear;
    }
    invoke(ASGlobal::ASSetPropFlags, {ASValue::null(), ASValue(), ASValue(1)});
    EXPECT_TRUE(logged("error: assetpropflags for NULL object\n"));
}

} // namespace
