// Math with an injected random source, Date under a fixed time zone and clock, the Key object.
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "../BuiltinFixture.h"
#include "vecta/script/builtins/ASDate.h"
#include "vecta/script/builtins/ASKey.h"
#include "vecta/script/builtins/ASMath.h"
#include "vecta/script/object/ASObjectMethods.h"

using namespace vecta;
using namespace swfwriter;

namespace {

// Checks the Math, Date and Key globals with their outside inputs under control. Random numbers
// and the clock come from plain functions installed for a test, the time zone comes from a scoped
// environment variable, and key presses are handed to the player directly. Expected values can
// therefore be exact. The installed sources are static state shared between tests, which is why
// teardown puts the defaults back.
class MathDateKeyTest : public vectatest::BuiltinFixture {
protected:
    void TearDown() override
    {
        // Null restores the built-in source. Done here and not at the end of a test body, because
        // a failed ASSERT leaves the body early.
        ASMath::setRandomSource(nullptr);
        ASDate::setTimeSource(nullptr);
        BuiltinFixture::TearDown();
    }
    ASValue math(char const* name, std::vector<ASValue> const& args)
    {
        return callMethod(global("Math"), name, args);
    }
};

// Kept at file scope because the random source is a bare function without arguments; a test sets
// this before it asks for a number.
std::uint32_t s_random = 0;
std::uint32_t fixedRandom()
{
    return s_random;
}

// 2012-12-01 07:08:09 UTC, a Saturday.
std::uint64_t fixedTime()
{
    // The source counts seconds while Date reports milliseconds, so getTime is expected to be this
    // value times 1000.
    return 1354345689u;
}

TEST_F(MathDateKeyTest, MathFunctionsTable)
{
    double nan = std::nan("");
    struct Case {
        char const* name;
        std::vector<ASValue> args;
        double expect;
    };
    // Halves round upwards, so -2.5 gives -2 and 2.5 gives 3. With NaN the order matters for min:
    // whenever the comparison fails the second argument is the result, so (1, NaN) gives NaN and
    // (NaN, 1) gives 1. Arguments after the second are ignored, which is why (3, 1, 0) gives 1 and
    // not 0. A missing argument makes sin return NaN.
    Case cases[] = {
        {"round", {ASValue(-2.5)}, -2},    {"round", {ASValue(2.5)}, 3},        {"round", {ASValue(-0.4)}, 0},
        {"min", {ASValue(1), ASValue(nan)}, nan}, {"min", {ASValue(nan), ASValue(1)}, 1},
        {"min", {ASValue(3), ASValue(1), ASValue(0)}, 1}, {"max", {ASValue(3), ASValue(7), ASValue(9)}, 7},
        {"atan2", {ASValue(1), ASValue(0)}, M_PI / 2},    {"pow", {ASValue(2), ASValue(10)}, 1024},
        {"abs", {ASValue(-3)}, 3},        {"floor", {ASValue(-1.5)}, -2},      {"ceil", {ASValue(1.2)}, 2},
        {"sqrt", {ASValue(16)}, 4},       {"exp", {ASValue(0)}, 1},            {"log", {ASValue(1)}, 0},
        {"cos", {ASValue(0)}, 1},         {"sin", {}, nan},                    {"tan", {ASValue(0)}, 0},
        {"acos", {ASValue(1)}, 0},        {"asin", {ASValue(0)}, 0},           {"atan", {ASValue(0)}, 0},
    };
    for (Case const& c : cases) {
        double got = math(c.name, c.args).toNumber();
        // NaN is not equal even to itself, so those rows need their own check.
        if (std::isnan(c.expect))
            EXPECT_TRUE(std::isnan(got)) << c.name;
        else
            EXPECT_DOUBLE_EQ(got, c.expect) << c.name;
    }
    // Global names and their members are found regardless of case, so both spellings must reach
    // the same constant.
    EXPECT_EQ(memberOf(global("Math"), "PI").toNumber(), memberOf(global("math"), "pi").toNumber());
    EXPECT_DOUBLE_EQ(memberOf(global("Math"), "SQRT2").toNumber(), std::sqrt(2.0));
}

TEST_F(MathDateKeyTest, RandomCoversZeroToOneWithBothEnds)
{
    ASMath::setRandomSource(fixedRandom);
    // The largest 32-bit value must give exactly 1.0, so the divisor has to be 4294967295.
    // Dividing by 4294967296 would stay just below 1.
    s_random = 4294967295u;
    EXPECT_EQ(math("random", {}).toNumber(), 1.0);
    s_random = 0;
    EXPECT_EQ(math("random", {}).toNumber(), 0.0);
    ASMath::setRandomSource(nullptr);
    // Real random values cannot be predicted, so only the range is checked, with both ends
    // allowed.
    for (int i = 0; i < 100; ++i) {
        double r = math("random", {}).toNumber();
        EXPECT_TRUE(r >= 0.0 && r <= 1.0);
    }
}

// Switches the process's time zone for one scope. The destructor also runs when a failed ASSERT
// returns early, so later tests do not inherit the zone.
class ZoneGuard {
public:
    explicit ZoneGuard(char const* zone)
    {
        // The text is copied at once, since the pointer from getenv may no longer be valid after
        // setenv. The tzset call makes the C library take up the new zone.
        if (char const* old = std::getenv("TZ")) {
            mHad = true;
            mOld = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneGuard()
    {
        if (mHad)
            ::setenv("TZ", mOld.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Tells an unset variable from one set to an empty string, because the first has to be unset
    // again and the second written back.
    bool mHad = false;
    std::string mOld;
};

TEST_F(MathDateKeyTest, DateGettersUnderUtc)
{
    ZoneGuard zone("UTC");
    ASDate::setTimeSource(fixedTime);
    ASValue d = invoke(ASDate::ctor, {});
    ASSERT_NE(castTo<ASDate>(d.toObject()), nullptr);
    struct Case {
        char const* name;
        double expect;
    };
    // Months count from 0, so December is 11; days of the week count from Sunday as 0, so Saturday
    // is 6; getYear counts from 1900, so 2012 gives 112.
    Case cases[] = {
        {"getDate", 1},   {"getDay", 6},     {"getFullYear", 2012}, {"getHours", 7},       {"getMilliseconds", 0},
        {"getMinutes", 8}, {"getMonth", 11}, {"getSeconds", 9},     {"getTime", 1354345689000.0}, {"getYear", 112},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(callMethod(d, c.name).toNumber(), c.expect) << c.name;
        // The getters are members of the date itself.
        EXPECT_TRUE(call(ASObjectMethods::hasOwnProperty, d, {ASValue(c.name)}).toBool()) << c.name;
    }
    // Checked before the next constructor call, so that the message found afterwards must come
    // from the extra arguments.
    EXPECT_FALSE(logged("Additional parameters"));
    // The arguments are reported once and otherwise ignored: the date still takes its time from
    // the clock.
    ASValue withArgs = invoke(ASDate::ctor, {ASValue(2001), ASValue(3)});
    EXPECT_EQ(callMethod(withArgs, "getTime").toNumber(), 1354345689000.0);
    EXPECT_EQ(errors().size(), 1u);
    EXPECT_TRUE(logged("Additional parameters are not supported yet\n"));
    // A getter on something that is no date leaves the result undefined.
    ASValue getter = memberOf(d, "getFullYear");
    ASObject* o = create<ASObject>(player.get_ptr());
    ASValue ov(o);
    EXPECT_TRUE(call_method(getter, env, ov, 0, 0, "x").isUndefined());
}

TEST_F(MathDateKeyTest, DateLocalFieldsFollowTheZone)
{
    ZoneGuard zone("Asia/Tokyo");
    ASDate::setTimeSource(fixedTime);
    ASValue d = invoke(ASDate::ctor, {});
    // Nine hours ahead of UTC.
    EXPECT_EQ(callMethod(d, "getHours").toNumber(), 16);
    // The zone shifts only the calendar fields, here 7 + 9 = 16 hours; the count of milliseconds
    // stays the same.
    EXPECT_EQ(callMethod(d, "getTime").toNumber(), 1354345689000.0);
    EXPECT_EQ(callMethod(d, "getFullYear").toNumber() - callMethod(d, "getYear").toNumber(), 1900);
}

TEST_F(MathDateKeyTest, KeyPressAndReleaseReachListenersOnce)
{
    As2Assembler a;
    // listener.onKeyDown counts the presses in this.downs; onKeyUp counts releases in this.ups
    // and removes the listener.
    auto countInThis = [&a](char const* name) {
        a.pushString("this").op(As2Assembler::kGetVariable).pushString(name);
        a.pushString("this").op(As2Assembler::kGetVariable).pushString(name).op(As2Assembler::kGetMember);
        a.op(As2Assembler::kIncrement).op(As2Assembler::kSetMember);
    };
    // kInitObject takes its pair count from the top of the stack, so the 2 goes last, after two
    // name and value pairs. Both counters need a numeric start for the increment.
    a.pushString("listener").push({PushItem::string("downs"), PushItem::int32(0), PushItem::string("ups"),
                                   PushItem::int32(0), PushItem::int32(2)});
    a.op(As2Assembler::kInitObject).op(As2Assembler::kSetVariable);
    a.pushString("listener").op(As2Assembler::kGetVariable).pushString("onKeyDown");
    a.defineFunction("", {});
    countInThis("downs");
    a.endFunction();
    a.op(As2Assembler::kSetMember);
    a.pushString("listener").op(As2Assembler::kGetVariable).pushString("onKeyUp");
    a.defineFunction("", {});
    countInThis("ups");
    // For a method call the arguments go first, then their count, the object and the method name
    // on top. The pop drops the unused result, so the handler leaves the stack as it found it.
    a.pushString("this").op(As2Assembler::kGetVariable).pushInt(1).pushString("Key").op(As2Assembler::kGetVariable);
    a.pushString("removeListener").op(As2Assembler::kCallMethod).op(As2Assembler::kPop);
    a.endFunction();
    a.op(As2Assembler::kSetMember);
    // Added twice: still one listener.
    for (int i = 0; i < 2; ++i) {
        a.pushString("listener").op(As2Assembler::kGetVariable).pushInt(1).pushString("Key").op(As2Assembler::kGetVariable);
        a.pushString("addListener").op(As2Assembler::kCallMethod).op(As2Assembler::kPop);
    }
    run(a);
    ASKey* key = castTo<ASKey>(global("Key").toObject());
    ASSERT_NE(key, nullptr);
    // The listener lives in the target's variables; the key object holds it weakly.
    ASValue listener = member("listener");
    auto count = [&](char const* name) { return memberOf(listener, name).toNumber(); };
    // Although the listener was added twice, one press must raise the count by one only.
    player->notifyKeyObject(65, true);
    EXPECT_EQ(count("downs"), 1);
    EXPECT_TRUE(key->isKeyDown(65));
    EXPECT_EQ(text(callMethod(global("Key"), "getAscii")), "A");
    // The release runs onKeyUp, which removes the listener while the event is still being
    // delivered, so the listener list has to withstand changes during delivery.
    player->notifyKeyObject(65, false);
    EXPECT_EQ(count("ups"), 1);
    // The last key is remembered after its release, while isDown already reports false.
    EXPECT_EQ(callMethod(global("Key"), "getCode").toNumber(), 65);
    EXPECT_FALSE(callMethod(global("Key"), "isDown", {ASValue(65)}).toBool());
    // Removed inside its own handler: no further events.
    player->notifyKeyObject(66, true);
    // The count would be 2 if the listener were still registered.
    EXPECT_EQ(count("downs"), 1);
}

TEST_F(MathDateKeyTest, KeyCodesOutsideTheTableAreIgnored)
{
    ASValue k = global("Key");
    ASKey* key = castTo<ASKey>(k.toObject());
    ASSERT_NE(key, nullptr);
    // Asked before the first key press, so there is no last key to turn into a character.
    EXPECT_TRUE(callMethod(k, "getAscii").isUndefined());
    // 222 is the highest code accepted. The three calls that follow lie outside the table and must
    // change neither a key's state nor the last key pressed, which stays 222.
    key->setKeyDown(222);
    EXPECT_TRUE(key->isKeyDown(222));
    key->setKeyDown(223);
    key->setKeyDown(321);
    key->setKeyDown(-1);
    EXPECT_EQ(key->getLastKeyPressed(), 222);
    EXPECT_FALSE(key->isKeyDown(223));
    EXPECT_FALSE(key->isKeyDown(-5));
    key->setKeyDown(37);
    // The fraction is cut off, so 37.9 asks about key 37, which was just pressed.
    EXPECT_TRUE(callMethod(k, "isDown", {ASValue(37.9)}).toBool());
    // The key is held down at this point, so a false result shows that isToggled does not simply
    // repeat isDown.
    EXPECT_FALSE(callMethod(k, "isToggled", {ASValue(37)}).toBool());
    EXPECT_TRUE(callMethod(k, "isDown").isUndefined());
    EXPECT_TRUE(logged("key_is_down needs one argument (the key code)\n"));
    callMethod(k, "addListener");
    EXPECT_TRUE(logged("key_add_listener needs one argument (the listener object)\n"));
    // A number is an argument but not an object, so it gets a different message from the call
    // without arguments.
    callMethod(k, "addListener", {ASValue(3)});
    EXPECT_TRUE(logged("key_add_listener passed a NULL object; ignored\n"));
    callMethod(k, "removeListener");
    EXPECT_TRUE(logged("key_remove_listener needs one argument (the listener object)\n"));
    EXPECT_EQ(memberOf(k, "PGDN").toNumber(), 33);
    EXPECT_EQ(memberOf(k, "space").toNumber(), 32);
}

} // namespace
