/*
 * Checks how ASValue converts, compares, copies and parses, with objects, functions and permanent
 * strings created through the fixture's player. Most tests walk a table of inputs and expected
 * outputs, and a trace or a streamed operand names the row that fails. The property test instead
 * counts getter calls in a counter at namespace scope, so there the order of reads and copies is
 * itself under test.
 */
#include <cmath>
#include <limits>

#include "../ScriptFixture.h"
#include "vecta/script/object/ASValue.h"

using namespace vecta;
using vectatest::ScriptFixture;

namespace {

class ValueTest : public ScriptFixture {};

double const kNaN = std::numeric_limits<double>::quiet_NaN();
double const kInf = std::numeric_limits<double>::infinity();

// Conversions of every kind: text, number (NaN written as a NaN), truth and type.
TEST_F(ValueTest, ConversionsFollowTheTable)
{
    ASObject* plain = create<ASObject>(player.get_ptr());
    struct Case {
        ASValue value;
        char const* text;
        double number;
        bool truth;
        char const* type;
    };
    // Leading blanks are accepted in number texts but trailing ones are not: " 12" gives 12, "12 "
    // gives NaN. A string is true when it has characters, so "0" and "false" are both true. A NaN
    // number is true as well, and only zero is a false number.
    Case cases[] = {
        {ASValue(), "undefined", kNaN, false, "undefined"},
        {ASValue::null(), "null", kNaN, false, "null"},
        {ASValue(true), "true", 1, true, "boolean"},
        {ASValue(false), "false", 0, false, "boolean"},
        {ASValue(0.1), "0.1", 0.1, true, "number"},
        {ASValue(100), "100", 100, true, "number"},
        {ASValue(1.0 / 3.0), "0.33333333333333", 1.0 / 3.0, true, "number"},
        {ASValue(1e21), "1e+21", 1e21, true, "number"},
        {ASValue(kNaN), "NaN", kNaN, true, "number"},
        {ASValue(kInf), "inf", kInf, true, "number"},
        {ASValue(-kInf), "-inf", -kInf, true, "number"},
        {ASValue(0.0), "0", 0, false, "number"},
        {ASValue("12"), "12", 12, true, "string"},
        {ASValue(" 12"), " 12", 12, true, "string"},
        {ASValue("12 "), "12 ", kNaN, true, "string"},
        {ASValue("12abc"), "12abc", kNaN, true, "string"},
        {ASValue(""), "", kNaN, false, "string"},
        {ASValue("0"), "0", 0, true, "string"},
        {ASValue("false"), "false", kNaN, true, "string"},
        {ASValue("0x10"), "0x10", 16, true, "string"},
        {ASValue(plain), "[object Object]", kNaN, true, "object"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(text(c.value), c.text);
        // NaN is unequal even to itself, so EXPECT_EQ would fail on a correct result; such rows
        // need isnan.
        if (std::isnan(c.number))
            EXPECT_TRUE(std::isnan(c.value.toNumber()));
        else
            EXPECT_EQ(c.value.toNumber(), c.number);
        EXPECT_EQ(c.value.toBool(), c.truth);
        EXPECT_STREQ(c.value.typeOf(), c.type);
    }
}

// Rows are the left operand, columns the right: undefined, null, true, 1, 2, "1", "a", "A", NaN, obj.
TEST_F(ValueTest, EqualityFollowsTheMatrix)
{
    ASObject* o = create<ASObject>(player.get_ptr());
    ASValue values[] = {ASValue(), ASValue::null(), ASValue(true), ASValue(1), ASValue(2),
                        ASValue("1"), ASValue("a"), ASValue("A"), ASValue(kNaN), ASValue(o)};
    // The matrix is not symmetric, because the left operand picks the rule. Row true, column 2
    // holds 1, while row 2, column true holds 0. Swapping the operands inside operator== would
    // therefore change results.
    char const* rows[] = {
        // u  n  t  1  2  "1" a  A  N  o
        "1100000000", // undefined
        "1100000000", // null
        "0011110010", // true: against a number compares truth, so 2 and even NaN are equal
        "0011010000", // 1
        "0000100000", // 2: the number row converts true to 1
        "0011010000", // "1"
        "0000001000", // "a"
        "0000000100", // "A"
        "0000000000", // NaN
        "0000000001", // object
    };
    // The bound 10 has to match the entries in values and the length of each row string; a new
    // value needs a new row and a new column.
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 10; ++c) {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
            EXPECT_EQ(values[r] == values[c], rows[r][c] == '1');
        }
    }
}

TEST_F(ValueTest, SaturatingConversionsAreTabled)
{
    struct Case {
        double in;
        std::int32_t signedOut;
        std::uint32_t unsignedOut;
    };
    // Fractions are cut toward zero, so 3.9 gives 3 and -0.5 gives 0. The input 2147483648 is one
    // past the signed maximum and sticks there, yet still fits the unsigned result. The signed
    // minimum is written as a subtraction because 2147483648 does not fit an int literal.
    Case cases[] = {
        {kNaN, 0, 0u},          {1e12, 2147483647, 4294967295u}, {-1e12, -2147483647 - 1, 0u},
        {kInf, 2147483647, 4294967295u}, {-kInf, -2147483647 - 1, 0u}, {-0.5, 0, 0u},
        {2147483648.0, 2147483647, 2147483648u}, {-1.0, -1, 0u},   {4294967295.0, 2147483647, 4294967295u},
        {3.9, 3, 3u},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(toInt32Sat(c.in), c.signedOut) << c.in;
        EXPECT_EQ(toUInt32Sat(c.in), c.unsignedOut) << c.in;
    }
}

TEST_F(ValueTest, OwnedStringsAreCopiedAndPermanentOnesShared)
{
    ASValue a;
    a.setString("abc");
    // The address is kept to show that a second setString refills the same String object instead
    // of making a new one. A reference taken earlier thus sees the new text "de".
    String const* owned = &a.toString();
    a.setString("de");
    EXPECT_EQ(&a.toString(), owned);
    EXPECT_STREQ(a.toCStr(), "de");

    ASValue b = a;
    EXPECT_NE(&b.toString(), &a.toString());
    // This string belongs to the player, so values built from it keep its address through copies,
    // unlike the owned string above, which gets a new object for each copy.
    String const* permanent = player->getConstString("shared");
    ASValue c(*permanent);
    ASValue d = c;
    EXPECT_EQ(&d.toString(), permanent);
    EXPECT_EQ(d.getKind(), ASValue::kSharedString);
}

TEST_F(ValueTest, FlagsTravelAndUndefinedClearsThem)
{
    ASValue src(5);
    src.setFlags(ASValue::kReadOnly | ASValue::kDontEnum);
    ASValue dst;
    dst = src;
    EXPECT_EQ(dst.getFlags(), src.getFlags());
    // Assigning undefined resets the flags to 0 instead of leaving the read-only and enumeration
    // bits behind, so flags have to be set after the value they protect.
    dst = ASValue();
    EXPECT_EQ(dst.getFlags(), 0);
    EXPECT_TRUE(dst.isUndefined());
}

TEST_F(ValueTest, NonStringsGiveTheEmptyStringText)
{
    // toCStr does not format other kinds: 12345 gives an empty text here, although the conversion
    // table expects "100" for the number 100 through text().
    EXPECT_STREQ(ASValue(12345).toCStr(), "");
    EXPECT_STREQ(ASValue(true).toCStr(), "");
    ASValue released("text");
    released.dropRefs();
    // A released value never keeps a string kind without its string.
    EXPECT_TRUE(released.isUndefined());
    EXPECT_STREQ(released.toCStr(), "");
}

// A getter is a plain function without state of its own, so the count has to live outside it; the
// test sets it to 0 before relying on it.
int s_getterCalls = 0;

void countingGetter(FunctionCall const& call)
{
    ++s_getterCalls;
    call.result->setInt(42);
}

void silentGetter(FunctionCall const&) {}

// A bound property runs its getter once when copied; an unbound one shares the property.
TEST_F(ValueTest, PropertiesRunTheirGetterWhenCopied)
{
    s_getterCalls = 0;
    ASValue getter(static_cast<ASObject*>(create<ASCppFunction>(player.get_ptr(), countingGetter)));
    smart_ptr<ASProperty> prop(create<ASProperty>(getter, ASValue()));
    ASObject* o = create<ASObject>(player.get_ptr());
    ASValue keep(o);
    ASValue stored;
    stored.setProperty(prop.get_ptr());
    o->setMember("answer", stored);

    ASValue bound;
    // getMember returns the property bound to its object without running the getter, as the count
    // of 0 proves. Copying that bound value is what makes the call and turns the result into the
    // number 42.
    ASSERT_TRUE(o->getMember("answer", &bound));
    EXPECT_EQ(s_getterCalls, 0);
    ASValue copy = bound;
    EXPECT_EQ(s_getterCalls, 1);
    EXPECT_TRUE(copy.isNumber());
    EXPECT_EQ(copy.toNumber(), 42);

    // The value in stored was never read through an object, so copying it keeps the same property
    // pointer and leaves the count at 1.
    ASValue unbound = stored;
    EXPECT_TRUE(unbound.isProperty());
    EXPECT_EQ(unbound.toProperty(), prop.get_ptr());
    EXPECT_EQ(s_getterCalls, 1);

    // A getter that writes nothing leaves a valid undefined.
    ASValue silent(static_cast<ASObject*>(create<ASCppFunction>(player.get_ptr(), silentGetter)));
    smart_ptr<ASProperty> quiet(create<ASProperty>(silent, ASValue()));
    ASValue q;
    q.setProperty(quiet.get_ptr());
    o->setMember("quiet", q);
    ASValue read;
    o->getMember("quiet", &read);
    ASValue copied = read;
    EXPECT_TRUE(copied.isUndefined());
    EXPECT_EQ(text(copied), "undefined");
}

TEST_F(ValueTest, WideTextsBecomeUtf8)
{
    // The three characters need one, two and three bytes in UTF-8: 0x48 stays 48, 0xE9 becomes C3
    // A9 and 0x20AC becomes E2 82 AC. The closing 0 marks the end, as no length is passed.
    std::uint16_t utf16[] = {0x48, 0xE9, 0x20AC, 0};
    std::uint32_t utf32[] = {0x48, 0xE9, 0x20AC, 0};
    EXPECT_STREQ(ASValue(utf16).toCStr(), "H\xC3\xA9\xE2\x82\xAC");
    EXPECT_STREQ(ASValue(utf32).toCStr(), "H\xC3\xA9\xE2\x82\xAC");
}

// Texts read as the C library's strtod reads them, and only when the whole text is used.
TEST_F(ValueTest, TextsParseAsStrtodDoes)
{
    struct Case {
        char const* text;
        bool ok;
        double value;
    };
    // Hexadecimal texts may carry a fraction and a binary exponent: "0x1p4" is 1 times 2 to the
    // 4th, 16, and "0x.8" is 8/16, 0.5. A bare "0x" fails because only its 0 is a number, which
    // leaves the x unused.
    Case const cases[] = {
        {"0x1F", true, 31},  {"0X10", true, 16},  {" -0x10", true, -16}, {"+0x8", true, 8},
        {"0x1p4", true, 16}, {"0x.8", true, 0.5}, {"0x", false, 0},      {"0xG", false, 0},
        {"0x-5", false, 0},  {"0x1F ", false, 0}, {"1e3", true, 1000},   {"-2.5", true, -2.5},
        {".5", true, 0.5},   {"inf", true, kInf}, {"-Infinity", true, -kInf}, {"+-1", false, 0},
        {"", false, 0},      {"  ", false, 0},    {"1.5.2", false, 0},   {"\t7", true, 7},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        double d = -1;
        EXPECT_EQ(parseNumber(c.text, &d), c.ok);
        if (c.ok) {
            EXPECT_EQ(d, c.value);
        }
    }
    double nan = 0;
    EXPECT_TRUE(parseNumber("nan", &nan));
    EXPECT_TRUE(std::isnan(nan));
    EXPECT_EQ(ASValue("0x10").toNumber() * 1, 16);
}

TEST_F(ValueTest, PrimitivesAreInstancesOfObjectOnly)
{
    // The function wrapping object_ctor is the one primitives count as instances of; one wrapping
    // another native function is refused. Undefined is an instance of neither, not even of the
    // first.
    smart_ptr<ASCppFunction> object(create<ASCppFunction>(player.get_ptr(), object_ctor));
    smart_ptr<ASCppFunction> other(create<ASCppFunction>(player.get_ptr(), silentGetter));
    EXPECT_TRUE(ASValue(5).isInstanceOf(object.get_ptr()));
    EXPECT_TRUE(ASValue("s").isInstanceOf(object.get_ptr()));
    EXPECT_FALSE(ASValue(5).isInstanceOf(other.get_ptr()));
    EXPECT_FALSE(ASValue().isInstanceOf(object.get_ptr()));
}

} // namespace
