// String methods on UTF-8 texts, the text-to-number parsers, and the Array methods and sort.
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../BuiltinFixture.h"
#include "vecta/script/builtins/ASNumber.h"
#include "vecta/script/builtins/ASStringMethods.h"

using namespace vecta;
using namespace swfwriter;

namespace {

// Adds nothing to BuiltinFixture but its own suite name; GoogleTest builds a fresh fixture object
// for each test, so members set by one test don't reach the next.
class StringArrayTest : public vectatest::BuiltinFixture {};

// "é" (two bytes) followed by "a".
char const* const kAccented = "\xC3\xA9" "a";

// Characters and bytes part ways on "é", which takes two bytes: length of kAccented is 3, yet "a"
// is found at character 1, not at byte 2.
TEST_F(StringArrayTest, StringMethodsCountCharactersAndLengthCountsBytes)
{
    // Results are compared as converted text, so the number 3 and the text "3" match the same row.
    struct Case {
        char const* text;
        char const* method;
        std::vector<ASValue> args;
        char const* expect; // converted text of the result; "undefined" for undefined
    };
    // Negative starts differ by method: substr(-2) on "abc" gives the whole text, while slice(-2)
    // counts back from the end and gives "bc". Reversed ends differ too: substring(3, 1) swaps
    // them and gives "bc", but slice(2, 1) gives the empty text. Literals such as "\xC3\xA9" "ab"
    // are split because a and b are hex digits and would otherwise be read into the escape.
    Case cases[] = {
        {kAccented, "length", {}, "3"},
        {kAccented, "charAt", {ASValue(1)}, "a"},
        {kAccented, "charAt", {ASValue(0)}, "\xC3\xA9"},
        {kAccented, "charCodeAt", {ASValue(0)}, "233"},
        {"abc", "charAt", {ASValue(-1)}, "undefined"},
        {"abc", "charAt", {ASValue(3)}, "undefined"},
        {"abc", "charAt", {}, "a"},
        {"abc", "charCodeAt", {ASValue(3)}, "NaN"},
        {"abc", "substr", {ASValue(-2)}, "abc"},
        {"abc", "substr", {ASValue(3)}, "undefined"},
        {"abc", "substr", {}, "undefined"},
        {"abc", "substr", {ASValue(1), ASValue(-4)}, "undefined"},
        {"abcdef", "substr", {ASValue(1), ASValue(2)}, "bc"},
        {"abc", "slice", {ASValue(-2)}, "bc"},
        {"abc", "slice", {ASValue(2), ASValue(1)}, ""},
        {"abcd", "substring", {ASValue(3), ASValue(1)}, "bc"},
        {"abc", "indexOf", {ASValue(""), ASValue(2)}, "2"},
        {"abc", "indexOf", {}, "-1"},
        {"abc", "indexOf", {ASValue("c"), ASValue(99)}, "-1"},
        {"\xC3\xA9" "ab", "indexOf", {ASValue("b")}, "2"},
        {"abcb", "lastIndexOf", {ASValue("b")}, "3"},
        {"abcb", "lastIndexOf", {ASValue("b"), ASValue(4)}, "-1"},
        {"abc", "lastIndexOf", {ASValue("")}, "3"},
        {"ab", "concat", {ASValue(1), ASValue(true)}, "ab1true"},
        {"x", "fromCharCode", {ASValue(72), ASValue(105)}, "Hi"},
        {"x", "fromCharCode", {ASValue(-5)}, ""},
        {"x", "fromCharCode", {ASValue(0x20AC)}, "\xE2\x82\xAC"},
        {"MiXed \xC3\x89", "toLowerCase", {}, "mixed \xC3\x89"},
        {"MiXed", "toUpperCase", {}, "MIXED"},
        {"self", "toString", {}, "self"},
    };
    for (Case const& c : cases) {
        ASValue s(c.text);
        // length is read as a member, while the other rows go through a method call. fromCharCode
        // is called on the text "x", whose content plays no part in the result.
        ASValue r = std::string(c.method) == "length" ? memberOf(s, "length") : callMethod(s, c.method, c.args);
        EXPECT_EQ(r.isUndefined() ? std::string("undefined") : text(r), c.expect) << c.text << "." << c.method;
    }
}

TEST_F(StringArrayTest, MethodsOnAValueWithoutTextWorkOnTheEmptyText)
{
    // The natives are called directly with a number as their this value, so there is no text to
    // work on; the length is then 0 rather than an error.
    EXPECT_EQ(call(ASStringMethods::length, ASValue(5)).toNumber(), 0);
    EXPECT_EQ(text(call(ASStringMethods::toString, ASValue(5))), "");
    // The global String carries no methods.
    EXPECT_TRUE(memberOf(global("String"), "fromCharCode").isUndefined());
    // Called as a plain function, the constructor returns its argument converted to text, and the
    // empty text when there is none.
    EXPECT_EQ(text(invoke(ASStringMethods::ctor, {ASValue(1.5)})), "1.5");
    EXPECT_EQ(text(invoke(ASStringMethods::ctor, {})), "");
}

// An empty piece before the first delimiter is kept, but one after the last is dropped: ",a" gives
// two elements and "a,b," also gives two. With no delimiter, or an empty one, the text falls apart
// into characters.
TEST_F(StringArrayTest, SplitFollowsDelimitersAndLimits)
{
    // The count stands beside the joined text because "" is what both an empty array and an array
    // of one empty text print as. The two rows that split "" differ only in this count: 0 without
    // a limit, 1 with the limit 1.
    struct Case {
        char const* text;
        std::vector<ASValue> args;
        char const* expect;
        int count;
    };
    Case cases[] = {
        {"a,b,", {ASValue(",")}, "a|b", 2},
        {",a", {ASValue(",")}, "|a", 2},
        {"abc", {}, "a|b|c", 3},
        {"abc", {ASValue(","), ASValue(0)}, "", 0},
        {"", {ASValue(",")}, "", 0},
        {"", {ASValue(","), ASValue(1)}, "", 1},
        {"a--b--c", {ASValue("--"), ASValue(2)}, "a|b", 2},
        {kAccented, {ASValue("")}, "\xC3\xA9|a", 2},
    };
    for (Case const& c : cases) {
        ASValue r = callMethod(ASValue(c.text), "split", c.args);
        EXPECT_EQ(texts(r), c.expect) << c.text;
        EXPECT_EQ(castTo<ASArray>(r.toObject())->size(), c.count) << c.text;
    }
}

// Leading spaces are skipped, but anything left after the number makes the parse fail, even a
// single space.
TEST_F(StringArrayTest, TextParsersTakeOnlyWholeTexts)
{
    struct Case {
        char const* text;
        bool ok;
        double value;
    };
    Case cases[] = {
        {"3.5", true, 3.5},  {"  3.5", true, 3.5}, {"3.5 ", false, 0}, {"", false, 0}, {"3,5", false, 0},
        {"-1e3", true, -1000}, {"0x10", true, 16},
    };
    for (Case const& c : cases) {
        double d = 0;
        EXPECT_EQ(ASStringMethods::toNumber(&d, c.text), c.ok) << c.text;
        // The value is compared only after a success, so the test sets no rule for what the output
        // holds after a failure.
        if (c.ok) {
            EXPECT_EQ(d, c.value) << c.text;
        }
    }
    // The int overload keeps the same rules as the double one: a space in front passes, a space
    // behind fails, and a sign without digits is no number.
    int i = 0;
    EXPECT_TRUE(ASStringMethods::toNumber(&i, " 12"));
    EXPECT_EQ(i, 12);
    EXPECT_FALSE(ASStringMethods::toNumber(&i, "12 "));
    EXPECT_FALSE(ASStringMethods::toNumber(&i, "-"));
    // Conversion of a value reports a text that is not wholly a number as NaN, since it has no
    // success flag to return.
    EXPECT_TRUE(std::isnan(ASValue("1 2").toNumber()));
}

// Numbers read and print the same under a locale whose decimal mark is a comma.
TEST_F(StringArrayTest, NumbersIgnoreACommaDecimalLocale)
{
    // With a null locale setlocale only reports the current one. The text it returns may be
    // overwritten by later calls, so it is copied before the locale changes.
    std::string saved = std::setlocale(LC_ALL, nullptr);
    char const* locale = std::setlocale(LC_ALL, "de_DE.UTF-8");
    std::filesystem::path dir;
    if (!locale) {
        // Build the locale for this test when the system has none installed.
        dir = std::filesystem::temp_directory_path() / ("vecta-locale-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::string cmd = "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        // localedef can return a non-zero status and still have written the locale, so an existing
        // output directory counts as success too. LOCPATH makes the C library look there on the
        // second setlocale call.
        if (std::system(cmd.c_str()) == 0 || std::filesystem::exists(dir / "de_DE.UTF-8")) {
            ::setenv("LOCPATH", dir.c_str(), 1);
            locale = std::setlocale(LC_ALL, "de_DE.UTF-8");
        }
    }
    // A failed setlocale leaves the current locale as it was, so this early exit has none to
    // restore.
    if (!locale) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "no comma-decimal locale can be made here";
    }
    // snprintf follows the C locale, so it shows whether the comma is active. Without this check
    // the assertions below could pass under a locale that uses a point.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5"); // the locale is really in force
    double d = 0;
    EXPECT_TRUE(ASStringMethods::toNumber(&d, "3.25"));
    EXPECT_EQ(d, 3.25);
    // The comma is refused even though the locale now calls it the decimal mark; script numbers
    // take a point only.
    EXPECT_FALSE(ASStringMethods::toNumber(&d, "3,25"));
    EXPECT_EQ(invoke(ASNumber::parseFloat, {ASValue("0.5")}).toNumber(), 0.5);
    EXPECT_EQ(text(ASValue(2.5)), "2.5");
    EXPECT_EQ(text(call(ASNumber::toString, ASValue(0.125))), "0.125");
    // The locale belongs to the whole process, so it must be put back before other tests print or
    // parse numbers.
    std::setlocale(LC_ALL, saved.c_str());
    ::unsetenv("LOCPATH");
    // When the system had the locale installed, dir is still an empty path and this call removes
    // nothing.
    std::filesystem::remove_all(dir);
}

// Each row checks two things, what the method returns and what it leaves in the array, because
// some methods change the array in place and others only build a new one.
TEST_F(StringArrayTest, ArrayMethodsTable)
{
    struct Case {
        std::vector<ASValue> items;
        char const* method;
        std::vector<ASValue> args;
        char const* expectResult; // "undefined", a text, or "[...]" for an array's elements
        char const* expectArray;
    };
    // A negative splice start counts from the end, so -1 removes the last of three; a negative
    // count removes nothing. A splice that starts at the length, here 2, does not insert its "x".
    // push and unshift return the new length, and reverse returns undefined. In toString an
    // undefined element leaves an empty place, though texts shows it as "undefined".
    Case cases[] = {
        {{ASValue(1), ASValue(2), ASValue(3), ASValue(4)}, "splice", {ASValue(1), ASValue(2), ASValue("x")}, "[2|3]", "1|x|4"},
        {{ASValue(1), ASValue(2)}, "splice", {ASValue(2), ASValue(0), ASValue("x")}, "[]", "1|2"},
        {{ASValue(1), ASValue(2), ASValue(3)}, "splice", {ASValue(-1)}, "[3]", "1|2"},
        {{ASValue(1), ASValue(2), ASValue(3)}, "splice", {ASValue(0), ASValue(-3)}, "[]", "1|2|3"},
        {{ASValue(1), ASValue(2), ASValue(3)}, "slice", {ASValue(-2)}, "[2|3]", "1|2|3"},
        {{ASValue(1), ASValue(2), ASValue(3)}, "slice", {ASValue(2), ASValue(1)}, "[]", "1|2|3"},
        {{ASValue(1), ASValue(2)}, "push", {ASValue(3), ASValue(4)}, "4", "1|2|3|4"},
        {{ASValue(1), ASValue(2)}, "pop", {}, "2", "1"},
        {{}, "pop", {}, "undefined", ""},
        {{ASValue(1), ASValue(2)}, "shift", {}, "1", "2"},
        {{}, "shift", {}, "undefined", ""},
        {{ASValue(3)}, "unshift", {ASValue(1), ASValue(2)}, "3", "1|2|3"},
        {{ASValue(1), ASValue(2), ASValue(3)}, "reverse", {}, "undefined", "3|2|1"},
        {{ASValue(1), ASValue(2), ASValue(3)}, "join", {}, "1,2,3", "1|2|3"},
        {{ASValue("a"), ASValue("b")}, "join", {ASValue(5)}, "a5b", "a|b"},
        {{ASValue("a"), ASValue(), ASValue("b")}, "toString", {}, "a,,b", "a|undefined|b"},
    };
    for (Case const& c : cases) {
        ASArray* a = newArray({});
        for (auto const& v : c.items)
            a->push(v);
        ASValue av(a);
        ASValue r = callMethod(av, c.method, c.args);
        // The brackets keep an array result apart from a plain text: an empty array reads "[]" and
        // an empty text "".
        std::string got = r.isUndefined() ? "undefined" : (castTo<ASArray>(r.toObject()) ? "[" + texts(r) + "]" : text(r));
        EXPECT_EQ(got, c.expectResult) << c.method;
        EXPECT_EQ(texts(av), c.expectArray) << c.method;
    }
}

TEST_F(StringArrayTest, ConcatAppendsArraysOneLevelDeep)
{
    ASArray* inner = newArray({ASValue(9)});
    ASArray* other = newArray({ASValue(2), ASValue(inner)});
    ASArray* a = newArray({ASValue(1)});
    ASValue r = callMethod(ASValue(a), "concat", {ASValue(7), ASValue(other)});
    auto* out = castTo<ASArray>(r.toObject());
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->size(), 3);
    // Objects are compared by identity: the nested array arrives as the same object, neither
    // copied nor flattened into its element 9.
    EXPECT_EQ(out->at(2).toObject(), inner);
    // The array the method was called on keeps its single element.
    EXPECT_EQ(a->size(), 1);
}

TEST_F(StringArrayTest, IndexNamesAndTheConstructorAreCapped)
{
    ASArray* a = newArray({});
    // A name made of digits is read as a decimal index, leading zeros included, so "007" is index
    // 7. The array grows to 8 elements and the gap is filled with undefined.
    a->setMember("007", ASValue("x"));
    EXPECT_EQ(a->size(), 8);
    EXPECT_TRUE(a->at(0).isUndefined());
    EXPECT_EQ(text(a->at(7)), "x");
    EXPECT_EQ(memberOf(ASValue(a), "LENGTH").toNumber(), 8);
    // The empty name reads the same element as index 0.
    a->setMemberAt(0, ASValue("first"));
    EXPECT_EQ(text(memberOf(ASValue(a), "")), "first");
    // Indexes past the cap are logged and dropped instead of growing the array. The second name
    // does not even fit in 64 bits, so parsing must cope with overflow before the limit is
    // applied.
    a->setMember("2000000000", ASValue(1));
    a->setMember("99999999999999999999", ASValue(1));
    EXPECT_EQ(a->size(), 8);
    EXPECT_TRUE(logged("beyond the limit"));
    // Negative and fractional names are not indexes, so the size stays at 8.
    a->setMember("-1", ASValue(2));
    a->setMember("1.5", ASValue(3));
    EXPECT_EQ(a->size(), 8);

    // One number is taken as a length, while a text, even "3", becomes the only element. A
    // negative length gives an empty array, and two or more arguments become the elements.
    EXPECT_EQ(texts(invoke(ASArray::ctor, {ASValue(3)})), "undefined|undefined|undefined");
    EXPECT_EQ(texts(invoke(ASArray::ctor, {ASValue("3")})), "3");
    EXPECT_EQ(texts(invoke(ASArray::ctor, {ASValue(-2)})), "");
    EXPECT_EQ(texts(invoke(ASArray::ctor, {ASValue(1), ASValue(2)})), "1|2");
    // Infinity is cut to kMaxLength rather than converted to an int as it stands.
    ASValue huge = invoke(ASArray::ctor, {ASValue(INFINITY)});
    EXPECT_EQ(castTo<ASArray>(huge.toObject())->size(), ASArray::kMaxLength);
    // The constructor object carries the sort options.
    EXPECT_EQ(memberOf(global("Array"), "NUMERIC").toNumber(), 16);
    EXPECT_EQ(memberOf(global("Array"), "caseInsensitive").toNumber(), 1);
}

TEST_F(StringArrayTest, SortOptions)
{
    struct Case {
        std::vector<ASValue> items;
        int options;
        char const* expect;
    };
    // Options are bits: 16 compares as numbers, 2 reverses the order and 1 ignores case. Without
    // 16 the elements compare as text, which puts 10 before 9. With 1, "A" and "a" are equal and
    // stay in the order they came in.
    Case cases[] = {
        {{ASValue(3), ASValue(1), ASValue(2)}, 16, "1|2|3"},
        {{ASValue(3), ASValue(1), ASValue(2)}, 16 | 2, "3|2|1"},
        {{ASValue(10), ASValue(9), ASValue(1)}, 0, "1|10|9"},
        {{ASValue("b"), ASValue("A"), ASValue("a")}, 1, "A|a|b"},
        {{ASValue("b"), ASValue("A"), ASValue("a")}, 0, "A|a|b"},
        {{ASValue("b"), ASValue("c"), ASValue("a")}, 2, "c|b|a"},
        {{}, 16, ""},
    };
    for (Case const& c : cases) {
        ASArray* a = newArray({});
        for (auto const& v : c.items)
            a->push(v);
        ASValue r = callMethod(ASValue(a), "sort", {ASValue(c.options)});
        // sort works in place and returns the very array it was called on, not a copy.
        EXPECT_EQ(r.toObject(), a);
        EXPECT_EQ(texts(ASValue(a)), c.expect) << c.options;
    }
}

// Compare functions are script functions: (a, b) -> a - b, or one that answers at random
// and empties the array it sorts.
TEST_F(StringArrayTest, SortWithACompareFunctionOnlyPermutes)
{
    // Both functions are defined in bytecode and reach the test as members once run has executed
    // the code.
    As2Assembler a;
    a.defineFunction("byValue", {"a", "b"});
    a.pushString("a").op(As2Assembler::kGetVariable).pushString("b").op(As2Assembler::kGetVariable);
    a.op(As2Assembler::kSubtract).op(As2Assembler::kReturn);
    a.endFunction();
    a.defineFunction("chaos", {"a", "b"});
    // A method call takes its operands from the stack: the argument count goes in first, then the
    // object, then the method name. The popped element comes back on the stack and is discarded.
    a.pushInt(0).pushString("victim").op(As2Assembler::kGetVariable).pushString("pop").op(As2Assembler::kCallMethod);
    a.op(As2Assembler::kPop);
    // The random number is 0, 1 or 2; subtracting 1 turns it into -1, 0 or 1, so the answers
    // follow no consistent order.
    a.pushInt(3).op(As2Assembler::kRandomNumber).pushInt(1).op(As2Assembler::kSubtract).op(As2Assembler::kReturn);
    a.endFunction();
    run(a);
    ASValue byValue = member("byValue");
    ASValue chaos = member("chaos");
    ASSERT_TRUE(byValue.isFunction());
    ASSERT_TRUE(chaos.isFunction());

    // The value 2 is there twice, so equal elements must both survive the sort.
    ASArray* numbers = newArray({ASValue(5), ASValue(-1), ASValue(30), ASValue(2), ASValue(2), ASValue(11)});
    callMethod(ASValue(numbers), "sort", {byValue});
    EXPECT_EQ(texts(ASValue(numbers)), "-1|2|2|5|11|30");

    // The answers are random, so the sort is repeated to meet many different sequences of them.
    for (int round = 0; round < 20; ++round) {
        ASArray* victim = newArray({});
        for (int i = 0; i < 40; ++i)
            victim->push(ASValue(i));
        // chaos looks its array up by this name, so the member must point to the new array before
        // each sort begins.
        target->setMember("victim", ASValue(victim));
        callMethod(ASValue(victim), "sort", {chaos});
        // The elements are the forty numbers in some order.
        ASSERT_EQ(victim->size(), 40);
        // The numbers 0 to 39 add up to 39 * 40 / 2 = 780. With the size fixed at 40, putting a
        // second copy of one number in place of another would change the sum.
        double sum = 0;
        for (int i = 0; i < victim->size(); ++i)
            sum += victim->at(i).toNumber();
        EXPECT_EQ(sum, 780);
    }
}

TEST_F(StringArrayTest, MethodsOnSomethingElseChangeNothing)
{
    ASObject* o = create<ASObject>(player.get_ptr());
    ASValue ov(o);
    EXPECT_TRUE(call(ASArray::pushMethod, ov, {ASValue(1)}).isUndefined());
    EXPECT_TRUE(call(ASArray::sortMethod, ov, {}).isUndefined());
    EXPECT_TRUE(call(ASArray::length, ov, {}).isUndefined());
    // No member on the plain object means that push stored neither an index nor a length on it.
    EXPECT_EQ(o->getMemberCount(), 0);
}

} // namespace

namespace {

TEST_F(StringArrayTest, AnArrayHoldingItselfPrintsOnce)
{
    ASArray* a = newArray({ASValue(1)});
    // The array now contains itself. Printing leaves the inner occurrence empty, so the result is
    // "1," instead of a recursion without end.
    a->push(ASValue(a));
    ASArray* deep = newArray({ASValue("x")});
    // Each pass wraps the previous array in a new one, 5000 levels around "x". Printing must not
    // recurse through them all; the expected text is empty, so "x" is never reached.
    for (int i = 0; i < 5000; ++i) {
        ASArray* outer = newArray({ASValue(deep)});
        deep = outer;
    }
    EXPECT_STREQ(a->toString(), "1,");
    EXPECT_EQ(text(callMethod(ASValue(a), "join", {ASValue("-")})), "1-");
    EXPECT_STREQ(deep->toString(), "");
}

} // namespace

namespace {

TEST_F(StringArrayTest, EnumerationListsMembersThenIndexes)
{
    ASArray* a = newArray({ASValue("x"), ASValue("y")});
    a->setMember("extra", ASValue(1));
    // Enumeration pushes its names on the environment's stack, so the height is noted first, both
    // to count them and to put it back at the end.
    int before = env->getStackSize();
    a->enumerate(env);
    ASSERT_EQ(env->getStackSize(), before + 3);
    // top(0) is the last value pushed, so reading from top(2) down to top(0) gives the order of
    // listing: the named member, then the indexes 0 and 1.
    EXPECT_EQ(text(env->top(2)), "extra");
    EXPECT_EQ(env->top(1).toNumber(), 0);
    EXPECT_EQ(env->top(0).toNumber(), 1);
    env->setStackSize(before);
}

} // namespace
