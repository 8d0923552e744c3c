/*
 * Runs small pieces of bytecode through the interpreter and checks what they leave on the stack,
 * in the members of the target and in the log. Most scripts are put together with the assembler;
 * those that need damaged or exact records are written as bytes. The run call hands back the
 * buffer, which some tests execute again to see what the first pass changed in it. Values are read
 * from the top, index 0 being the last one pushed, so tests that run several scripts empty the
 * stack in between. The groups go from literals and operators through control flow, functions and
 * limits to objects and calls into the host.
 */
#include <cmath>
#include <limits>

#include "../ScriptFixture.h"
#include "vecta/swf/SoundHandler.h"

using namespace vecta;
using swfwriter::As2Assembler;
using swfwriter::Bytes;
using swfwriter::PushItem;
using vectatest::ScriptFixture;

namespace {

class InterpreterTest : public ScriptFixture {};

double const kNaN = std::numeric_limits<double>::quiet_NaN();

TEST_F(InterpreterTest, PushItemsOfEveryType)
{
    As2Assembler a;
    a.constantPool({"pooled"});
    // One record carries all eight items. The last, constant(0), needs the pool declared just
    // before. As the items are pushed in order, the first ends up deepest, at top(7).
    a.push({PushItem::string("text"), PushItem::floating(1.5f), PushItem::null(), PushItem::undefined(),
            PushItem::boolean(true), PushItem::number64(-2.25), PushItem::int32(-7), PushItem::constant(0)});
    run(a);
    ASSERT_EQ(depth(), 8);
    EXPECT_STREQ(top(7).toCStr(), "text");
    EXPECT_EQ(top(6).toNumber(), 1.5);
    EXPECT_TRUE(top(5).isNull());
    EXPECT_TRUE(top(4).isUndefined());
    EXPECT_TRUE(top(3).toBool());
    EXPECT_EQ(top(2).toNumber(), -2.25);
    EXPECT_EQ(top(1).toNumber(), -7);
    EXPECT_STREQ(top(0).toCStr(), "pooled");
}

TEST_F(InterpreterTest, DoublesHaveTheirHighWordFirst)
{
    // The bits of 1.0 are 0x3FF00000 00000000. Each half is little-endian, but the high half comes
    // first, so 00 00 F0 3F precedes the four zeros; read as an ordinary little-endian double this
    // would be a different number.
    Bytes code = {0x96, 0x09, 0x00, 0x06, 0x00, 0x00, 0xF0, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00};
    run(code);
    EXPECT_EQ(top().toNumber(), 1.0);
}

TEST_F(InterpreterTest, StringLiteralsAreRewrittenOnce)
{
    As2Assembler a;
    a.push({PushItem::string("abc"), PushItem::string("x"), PushItem::string("")});
    // The first addition joins "x" and the empty text, the second puts "abc" in front.
    a.op(As2Assembler::kStringAdd);
    a.op(As2Assembler::kStringAdd);
    ActionBuffer* buffer = run(a);
    EXPECT_STREQ(top().toCStr(), "abcx");
    // The run has changed its own code: a literal's type byte 0 becomes 10, followed by a two-byte
    // index into the literals. "x" with type and terminator fills three bytes, just enough for
    // that; the empty literal has two and stays as it was.
    std::uint8_t const* b = buffer->data();
    // push record: 96 len len | 0A 00 00 'c' 00 | 0A 01 00 | 00 00
    EXPECT_EQ(b[3], 10);
    EXPECT_EQ(b[4], 0);
    EXPECT_EQ(b[5], 0);
    EXPECT_EQ(b[8], 10);
    EXPECT_EQ(b[9], 1);
    EXPECT_EQ(b[10], 0);
    EXPECT_EQ(b[11], 0); // the empty literal keeps its type
    EXPECT_EQ(buffer->getLiteralCount(), 2);
    env->setStackSize(0);
    // The second pass meets the rewritten bytes. It must give the same text and add no further
    // literals.
    buffer->execute(env);
    EXPECT_STREQ(top().toCStr(), "abcx");
    EXPECT_EQ(buffer->getLiteralCount(), 2);
}

// A buffer run by a second player after the first has gone pushes that player's strings.
TEST_F(InterpreterTest, DictionariesFollowThePlayerThatRuns)
{
    As2Assembler a;
    a.constantPool({"pooled"}).pushConstant(0).pushString("literal");
    ActionBuffer* buffer = run(a);
    smart_ptr<Player> second(create<Player>());
    {
        // The inner block ends this environment while its player is still there.
        ASEnvironment other(second.get_ptr());
        buffer->execute(&other);
        ASSERT_EQ(other.getStackSize(), 2);
        // Addresses are compared, not texts: the pushed value must refer to the string held by the
        // player that is running, or it could outlive its owner.
        EXPECT_EQ(&other.top(1).toString(), second->getConstString("pooled"));
        EXPECT_EQ(&other.top(0).toString(), second->getConstString("literal"));
    }
    env->setStackSize(0);
    // Back with the first player the strings must be switched once more, not left pointing at
    // those of the second.
    buffer->execute(env);
    EXPECT_STREQ(top(1).toCStr(), "pooled");
    EXPECT_STREQ(top(0).toCStr(), "literal");
    EXPECT_EQ(&top(0).toString(), player->getConstString("literal"));
}

TEST_F(InterpreterTest, PoolsLoadOnceAndBadIndexesPushZero)
{
    As2Assembler a;
    a.constantPool({"a", "b", "c"});
    // The pool has three entries, so index 5 is out of bounds: it logs and pushes 0, which keeps
    // the stack depth as the script expects.
    a.pushConstant(5);
    // A second pool in the same buffer is ignored, hence index 2 still finds "c".
    a.constantPool({"other"});
    a.pushConstant(2);
    ActionBuffer* buffer = run(a);
    EXPECT_STREQ(top().toCStr(), "c");
    EXPECT_EQ(top(1).toNumber(), 0);
    EXPECT_TRUE(logged("dict_lookup(5) is out of bounds"));
    EXPECT_TRUE(logged("decl_dict was already processed"));
    int errorsBefore = static_cast<int>(errors().size());
    env->setStackSize(0);
    // Two more messages are expected: one for index 5 and one for the second pool.
    buffer->execute(env);
    // The first pool again is silent; the second one still complains.
    EXPECT_EQ(static_cast<int>(errors().size()), errorsBefore + 2);
}

TEST_F(InterpreterTest, AnUnterminatedPoolStringIsInvalid)
{
    // The pool record is 6 bytes long and announces two strings, but "bc" reaches the end of the
    // record without a terminator. The first entry stays usable, the second becomes "<invalid>",
    // and the push record that follows is still read.
    Bytes code = {0x88, 0x06, 0x00, 0x02, 0x00, 'a', 0x00, 'b', 'c', 0x96, 0x04, 0x00, 0x08, 0x00, 0x08, 0x01, 0x00};
    run(code);
    EXPECT_STREQ(top(1).toCStr(), "a");
    EXPECT_STREQ(top(0).toCStr(), "<invalid>");
    EXPECT_TRUE(logged("action buffer dict length exceeded"));
}

TEST_F(InterpreterTest, GlobalRegistersAndTheirBounds)
{
    As2Assembler a;
    // Storing leaves the value on the stack, which is why one value serves two stores and a pop is
    // needed afterwards. Register 3 is the last of the global ones; storing to 4 is dropped, and
    // pushing 4 gives undefined.
    a.pushInt(9).storeRegister(3).storeRegister(4).op(As2Assembler::kPop);
    a.pushRegister(3).pushRegister(4);
    run(a);
    EXPECT_EQ(top(1).toNumber(), 9);
    EXPECT_TRUE(top(0).isUndefined());
    EXPECT_TRUE(logged("push register[4] -- register out of bounds!"));
    EXPECT_TRUE(logged("store_register[4] -- register out of bounds!"));
}

TEST_F(InterpreterTest, SkippedCodesAndTodoCodes)
{
    // Codes from 0x80 up carry a length, and the bytes it covers must be skipped even when the
    // code is unknown: the two zeros after 0x8F would otherwise end the run before the final push
    // of true.
    Bytes code = {0x01, 0x56, 0x7F, 0x80, 0x01, 0x00, 0xFF, 0x8F, 0x02, 0x00, 0x00, 0x00,
                  0x08, 0x96, 0x02, 0x00, 0x05, 0x01, 0x00};
    run(code);
    ASSERT_EQ(depth(), 1);
    EXPECT_TRUE(top().toBool());
    EXPECT_TRUE(logged("todo opcode: 08"));
}

// Operators: the expected result as its converted text, for (S1, S0) pushed in that order.
TEST_F(InterpreterTest, OperatorEdgeCases)
{
    struct Case {
        PushItem a;
        PushItem b;
        std::uint8_t code;
        char const* result;
    };
    using P = PushItem;
    // Addition with 0x47 joins texts as soon as one side is a string, and 0x21 counts a number as
    // "". Division by zero gives infinity, the remainder undefined. Shift counts wrap at 256, not
    // at 32: 1 shifted by 32 is 0, by 256 it is 1 again, and -8 shifted right by 40 leaves just
    // the sign, -1. For 0x65 a left operand of -1 comes out as 0, while 4294967295 keeps its bits
    // and reads as -1.
    Case cases[] = {
        {P::string("2"), P::string("3"), 0x0A, "5"},
        {P::string("2"), P::string("3"), 0x47, "23"},
        {P::int32(2), P::boolean(true), 0x47, "3"},
        {P::string("a"), P::int32(1), 0x47, "a1"},
        {P::string("a"), P::int32(1), 0x21, "a"},
        {P::int32(1), P::int32(0), 0x0D, "inf"},
        {P::int32(-1), P::int32(0), 0x0D, "-inf"},
        {P::int32(5), P::int32(0), 0x3F, "undefined"},
        {P::int32(-5), P::int32(3), 0x3F, "-2"},
        // Only S1's kind decides: a string S1 compares texts, and a number S0 counts as "".
        {P::string("10"), P::int32(9), 0x48, "false"},
        {P::string("10"), P::string("9"), 0x48, "true"},
        {P::string("b"), P::int32(9), 0x67, "true"},
        {P::int32(9), P::string("10"), 0x48, "true"},
        {P::int32(1), P::string("1"), 0x66, "true"},
        {P::int32(1), P::int32(32), 0x63, "0"},
        {P::int32(1), P::int32(31), 0x63, "-2147483648"},
        {P::int32(1), P::int32(256), 0x63, "1"},
        {P::int32(-8), P::int32(40), 0x64, "-1"},
        {P::int32(-1), P::int32(0), 0x65, "0"},
        {P::number64(4294967295.0), P::int32(0), 0x65, "-1"},
        {P::int32(6), P::int32(3), 0x60, "2"},
        {P::int32(6), P::int32(3), 0x61, "7"},
        {P::int32(6), P::int32(3), 0x62, "5"},
        {P::string("a"), P::string("b"), 0x29, "true"},
        {P::string("b"), P::string("a"), 0x68, "true"},
        {P::string("a"), P::string("a"), 0x13, "true"},
        {P::number64(kNaN), P::int32(1), 0x0F, "false"},
        {P::boolean(false), P::undefined(), 0x10, "false"},
        {P::boolean(false), P::int32(2), 0x11, "true"},
    };
    for (Case const& c : cases) {
        // Leftovers of the row before would upset the depth check, which wants one result for two
        // operands.
        env->setStackSize(0);
        As2Assembler a;
        a.push({c.a, c.b}).op(c.code);
        run(a);
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << int(c.code) << " expecting " << c.result);
        ASSERT_EQ(depth(), 1);
        // Comparing the converted text lets one column of the table hold numbers, booleans,
        // infinities and undefined.
        EXPECT_EQ(text(top()), c.result);
    }
}

TEST_F(InterpreterTest, UnaryOperatorEdgeCases)
{
    struct Case {
        PushItem a;
        std::uint8_t code;
        char const* result;
    };
    using P = PushItem;
    // 0x18 rounds down (-1.5 gives -2), turns NaN into 0 and stops at 2147483647. The two bytes C3
    // A9 are one UTF-8 character, so the length is 1, yet the character code comes from the first
    // byte alone: 195 - 256 = -61. A number has length 0 but is converted for its code, 7 giving
    // 55. Making a character keeps the low byte: 321 - 256 = 65 is "A", and 256 becomes 0, an
    // empty text.
    Case cases[] = {
        {P::number64(-1.5), 0x18, "-2"},
        {P::number64(kNaN), 0x18, "0"},
        {P::number64(1e12), 0x18, "2147483647"},
        {P::string("\xC3\xA9"), 0x14, "1"},
        {P::string("\xC3\xA9"), 0x32, "-61"},
        {P::int32(12345), 0x14, "0"},
        {P::int32(7), 0x32, "55"},
        {P::int32(321), 0x33, "A"},
        {P::int32(256), 0x33, ""},
        {P::int32(0), 0x30, "0"},
        {P::number64(kNaN), 0x12, "false"},
        {P::string("x"), 0x44, "string"},
        {P::null(), 0x44, "null"},
        {P::int32(4), 0x50, "5"},
        {P::int32(4), 0x51, "3"},
        {P::string("12"), 0x4A, "12"},
        {P::boolean(true), 0x4B, "true"},
    };
    for (Case const& c : cases) {
        env->setStackSize(0);
        As2Assembler a;
        a.push({c.a}).op(c.code);
        run(a);
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << int(c.code) << " expecting " << c.result);
        ASSERT_EQ(depth(), 1);
        EXPECT_EQ(text(top()), c.result);
    }
}

TEST_F(InterpreterTest, SubstringCountsBytesFromOne)
{
    struct Case {
        int index;
        int count;
        char const* result;
    };
    // Position 2 with count 3 gives "bcd", as counting begins at 1. Position 0 is treated like 1,
    // a count past the end is cut, and a negative count or a start beyond the text gives "".
    Case cases[] = {{2, 3, "bcd"}, {0, 2, "ab"}, {10, 2, ""}, {2, 100, "bcdef"}, {2, -5, ""}};
    for (Case const& c : cases) {
        env->setStackSize(0);
        As2Assembler a;
        a.push({PushItem::string("abcdef"), PushItem::int32(c.index), PushItem::int32(c.count)}).op(0x15);
        run(a);
        ASSERT_EQ(depth(), 1);
        EXPECT_STREQ(top().toCStr(), c.result) << c.index << " " << c.count;
    }
}

TEST_F(InterpreterTest, JumpsAndBranches)
{
    // i = 0; while (i < 5) i++; -- counted with a backward jump.
    As2Assembler a;
    a.pushString("i").pushInt(0).op(As2Assembler::kSetVariable);
    a.label("loop");
    // The loop condition is negated, because the branch leaves the loop: it is taken once i < 5 no
    // longer holds.
    a.pushString("i").op(As2Assembler::kGetVariable).pushInt(5).op(As2Assembler::kLess2).op(As2Assembler::kNot);
    a.branchIfTrue("done");
    // The name is pushed twice, once as the place to store and once to read the old value.
    a.pushString("i").pushString("i").op(As2Assembler::kGetVariable).op(As2Assembler::kIncrement);
    a.op(As2Assembler::kSetVariable);
    a.jump("loop");
    a.label("done");
    a.jump("next"); // offset 0
    a.label("next");
    run(a);
    EXPECT_EQ(member("i").toNumber(), 5);
    // An empty stack shows that every turn of the loop consumed what it pushed.
    EXPECT_EQ(depth(), 0);
    EXPECT_TRUE(errors().empty());
}

TEST_F(InterpreterTest, ABranchPastTheRangeEndsItWithAMessage)
{
    // The branch ends at byte 10 and its offset is 1, so it lands on byte 11, exactly the end of
    // the code. That is an ordinary way to finish and logs nothing.
    Bytes toStop = {0x96, 0x02, 0x00, 0x05, 0x01, 0x9D, 0x02, 0x00, 0x01, 0x00, 0x00};
    run(toStop);
    EXPECT_TRUE(errors().empty());
    // Here the offset is 16, which leads to byte 26 of a 12-byte buffer. The run ends there too,
    // but with a message.
    Bytes past = {0x96, 0x02, 0x00, 0x05, 0x01, 0x9D, 0x02, 0x00, 0x10, 0x00, 0x06, 0x00};
    run(past);
    EXPECT_TRUE(logged("branch to offset"));
}

TEST_F(InterpreterTest, WithScopesEndTogether)
{
    // The values keep both objects referenced for the length of the test.
    ASValue outer(create<ASObject>(player.get_ptr()));
    ASValue inner(create<ASObject>(player.get_ptr()));
    outer.toObject()->setMember("a", ASValue("outer"));
    inner.toObject()->setMember("a", ASValue("inner"));
    player->getGlobal()->setMember("outer", outer);
    player->getGlobal()->setMember("inner", inner);
    As2Assembler a;
    a.pushString("outer").op(As2Assembler::kGetVariable).with();
    a.pushString("inner").op(As2Assembler::kGetVariable).with();
    a.pushString("seen").pushString("a").op(As2Assembler::kGetVariable).op(As2Assembler::kSetVariable);
    // Both blocks end at the same byte, so one step has to close both scopes. If just the inner
    // one were closed, the read below would find "outer" where undefined is expected.
    a.endWith().endWith();
    a.pushString("after").pushString("a").op(As2Assembler::kGetVariable).op(As2Assembler::kSetVariable);
    run(a);
    // The assignment to "seen" is not a member of the scopes, so it lands on the target.
    EXPECT_STREQ(member("seen").toCStr(), "inner");
    EXPECT_TRUE(member("after").isUndefined());
}

TEST_F(InterpreterTest, NinthWithIsIgnored)
{
    As2Assembler a;
    for (int i = 0; i < 9; ++i) {
        a.push({PushItem::int32(0), PushItem::string("Object")}).op(As2Assembler::kNewObject);
        // Setting a member consumes the object, so it is duplicated first and the copy is left for
        // the with block. Each object records its own depth, from 1 to 9.
        a.op(As2Assembler::kPushDuplicate).pushString("depth").pushInt(i + 1).op(As2Assembler::kSetMember);
        a.with();
    }
    // The innermost scope in force answers. 8 and not 9 shows that the ninth block was left out
    // while its body still ran.
    a.pushString("seen").pushString("depth").op(As2Assembler::kGetVariable).op(As2Assembler::kSetVariable);
    for (int i = 0; i < 9; ++i)
        a.endWith();
    // The scripts create their objects with new Object, so the constructor has to be in the global
    // object before the run.
    player->getGlobal()->setMember("Object", ASValue(static_cast<ASObject*>(create<ASCppFunction>(player.get_ptr(), object_ctor))));
    run(a);
    EXPECT_EQ(member("seen").toNumber(), 8);
}

TEST_F(InterpreterTest, ScriptsDefineAndCallFunctions)
{
    As2Assembler a;
    a.defineFunction("add", {"x", "y"});
    a.pushString("x").op(As2Assembler::kGetVariable).pushString("y").op(As2Assembler::kGetVariable);
    a.op(As2Assembler::kAdd2).op(As2Assembler::kReturn);
    a.endFunction();
    // The name goes on the stack before the call, so that it lies under the result when the
    // variable is set.
    a.pushString("r");
    a.callFunction("add", {PushItem::int32(10), PushItem::int32(20)});
    a.op(As2Assembler::kSetVariable);
    // A literal, stored and called as a method of an object.
    a.pushString("o").push({PushItem::int32(0)}).op(As2Assembler::kInitObject).op(As2Assembler::kSetVariable);
    // Object, member name and function literal are pushed in that order for the set-member step;
    // an unnamed function stays on the stack as a value.
    a.pushString("o").op(As2Assembler::kGetVariable).pushString("twice");
    a.defineFunction("", {"v"});
    a.pushString("v").op(As2Assembler::kGetVariable).pushInt(2).op(As2Assembler::kMultiply).op(As2Assembler::kReturn);
    a.endFunction();
    a.op(As2Assembler::kSetMember);
    // A method call wants its arguments lowest, then their count, the object and the method name.
    // Here o.twice(21) gives 42.
    a.pushString("m").push({PushItem::int32(21), PushItem::int32(1), PushItem::string("o")});
    a.op(As2Assembler::kGetVariable).pushString("twice").op(As2Assembler::kCallMethod);
    a.op(As2Assembler::kSetVariable);
    run(a);
    EXPECT_EQ(member("r").toNumber(), 30);
    EXPECT_EQ(member("m").toNumber(), 42);
    EXPECT_EQ(depth(), 0);
    EXPECT_TRUE(errors().empty());
}

TEST_F(InterpreterTest, RedefiningAFunctionKeepsTheFirstObject)
{
    As2Assembler a;
    a.defineFunction("f", {}).endFunction();
    a.defineFunction("", {}).endFunction();
    ActionBuffer* buffer = run(a);
    // The stack is emptied before the second pass, so the literal function is saved as a value
    // along with f.
    ASValue first = member("f");
    ASValue literal = top();
    env->setStackSize(0);
    buffer->execute(env);
    // A named definition that runs again finds f in place and leaves it, so references to it stay
    // valid. A literal makes a new object each time it is evaluated.
    EXPECT_EQ(member("f").toObject(), first.toObject());
    EXPECT_NE(top().toObject(), literal.toObject());
}

TEST_F(InterpreterTest, ConstructorsAndPrototypes)
{
    As2Assembler a;
    // function Point(x) { this.x = x; }  Point.prototype.twice = function() { return this.x * 2; }
    a.defineFunction("Point", {"x"});
    // The first "x" is the member name, the second is read as a variable to give the value.
    a.pushString("this").op(As2Assembler::kGetVariable).pushString("x").pushString("x");
    a.op(As2Assembler::kGetVariable).op(As2Assembler::kSetMember);
    a.endFunction();
    a.pushString("Point").op(As2Assembler::kGetVariable).pushString("prototype").op(As2Assembler::kGetMember);
    a.pushString("twice");
    a.defineFunction("", {});
    a.pushString("this").op(As2Assembler::kGetVariable).pushString("x").op(As2Assembler::kGetMember);
    a.pushInt(2).op(As2Assembler::kMultiply).op(As2Assembler::kReturn);
    a.endFunction();
    a.op(As2Assembler::kSetMember);
    // Pushes the name p for the later assignment, then the argument 4, the count 1 and the class
    // name for the creation.
    a.pushString("p").push({PushItem::int32(4), PushItem::int32(1), PushItem::string("Point")});
    a.op(As2Assembler::kNewObject).op(As2Assembler::kSetVariable);
    // The method is not on the object itself; it is found through the prototype and runs with p as
    // this, so 4 * 2 gives 8.
    a.pushString("t").push({PushItem::int32(0), PushItem::string("p")}).op(As2Assembler::kGetVariable);
    a.pushString("twice").op(As2Assembler::kCallMethod).op(As2Assembler::kSetVariable);
    a.pushString("isPoint").pushString("p").op(As2Assembler::kGetVariable).pushString("Point");
    a.op(As2Assembler::kGetVariable).op(As2Assembler::kInstanceOf).op(As2Assembler::kSetVariable);
    // An unknown class still leaves one value, undefined, so code that would store the result
    // stays in step.
    a.push({PushItem::int32(0), PushItem::string("Missing")}).op(As2Assembler::kNewObject);
    run(a);
    EXPECT_EQ(member("t").toNumber(), 8);
    EXPECT_TRUE(member("isPoint").toBool());
    EXPECT_TRUE(top().isUndefined());
    EXPECT_TRUE(logged("can't create object with unknown class 'Missing'"));
}

TEST_F(InterpreterTest, MissingMethodsAndNonFunctionsLogAndLeaveUndefined)
{
    As2Assembler a;
    a.push({PushItem::int32(0)}).op(As2Assembler::kInitObject);
    a.pushString("missing").op(As2Assembler::kCallMethod);
    // An empty method name means calling the value itself, here the number 5, which is not a
    // function.
    a.push({PushItem::int32(0), PushItem::int32(5), PushItem::string("")}).op(As2Assembler::kCallMethod);
    a.callFunction("nothing", {PushItem::int32(1)});
    run(a);
    // Three failed calls leave three values: arguments, counts and names are consumed even when
    // nothing could be called.
    EXPECT_EQ(depth(), 3);
    EXPECT_TRUE(top(0).isUndefined());
    EXPECT_TRUE(top(1).isUndefined());
    EXPECT_TRUE(logged("can't find method missing"));
    EXPECT_TRUE(logged("call_method can't call constructor"));
    EXPECT_TRUE(logged("'nothing' is not a function"));
}

// DefineFunction2 flags put this, arguments, super, _root, _parent and _global into registers
// 1, 2, ... in that order, one per set flag.
TEST_F(InterpreterTest, Function2FlagsFillRegistersInOrder)
{
    using namespace swfwriter;
    struct Case {
        int flags;
        int reg;
        char const* expect; // "this", "args", "global", "undefined"
    };
    // Registers are filled without gaps: with this, arguments and _root set, arguments lands in
    // register 2, but alone it lands in register 1. A flag that is not set takes no register, and
    // with none set register 1 stays undefined.
    Case cases[] = {
        {kPreloadThis | kPreloadArguments | kPreloadRoot, 1, "this"},
        {kPreloadThis | kPreloadArguments | kPreloadRoot, 2, "args"},
        {kPreloadArguments, 1, "args"},
        {kPreloadGlobal, 1, "global"},
        {kPreloadThis | kPreloadGlobal, 2, "global"},
        {kPreloadSuper | kPreloadGlobal, 2, "global"},
        {0, 1, "undefined"},
    };
    for (Case const& c : cases) {
        env->setStackSize(0);
        As2Assembler a;
        // The parameter sits in register 6, out of the way of the low registers that the flags
        // fill.
        a.defineFunction2("f", 6, c.flags, {{6, "p"}});
        a.pushRegister(c.reg).op(As2Assembler::kReturn);
        a.endFunction();
        a.callFunction("f", {PushItem::int32(7), PushItem::int32(8)});
        run(a);
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " register " << c.reg);
        ASSERT_EQ(depth(), 1);
        std::string e = c.expect;
        if (e == "this")
            EXPECT_EQ(top().toObject(), target.get_ptr());
        else if (e == "global")
            EXPECT_EQ(top().toObject(), player->getGlobal());
        else if (e == "args")
            EXPECT_EQ(text(top()), "7,8");
        else
            EXPECT_TRUE(top().isUndefined());
    }
}

TEST_F(InterpreterTest, Function2ParametersGoToRegistersOrLocals)
{
    As2Assembler a;
    // Register 0 for a parameter means a local variable by name, so a is read from register 1 and
    // b as a variable: 10 - 3 = 7.
    a.defineFunction2("f", 2, swfwriter::kSuppressArguments, {{1, "a"}, {0, "b"}});
    a.pushRegister(1).pushString("b").op(As2Assembler::kGetVariable).op(As2Assembler::kSubtract);
    a.op(As2Assembler::kReturn);
    a.endFunction();
    a.callFunction("f", {PushItem::int32(10), PushItem::int32(3)});
    // Register 9 is outside the call's own: reads undefined, writes nothing.
    a.defineFunction2("g", 1, 0, {{9, "x"}});
    a.pushRegister(9).op(As2Assembler::kReturn);
    a.endFunction();
    a.callFunction("g", {PushItem::int32(1)});
    run(a);
    EXPECT_EQ(top(1).toNumber(), 7);
    EXPECT_TRUE(top(0).isUndefined());
    // After the calls no locals and no register frames may be left behind, whether or not the
    // parameters fitted.
    EXPECT_EQ(env->getLocalFrameSize(), 0);
    EXPECT_TRUE(env->localRegisters().empty());
}

TEST_F(InterpreterTest, CallsRestoreTheCallersFrame)
{
    env->addLocal("x", ASValue("caller"));
    As2Assembler a;
    a.defineFunction("f", {});
    // The local is declared in the callee's own frame, so the caller's x must survive it.
    a.pushString("x").pushString("callee").op(As2Assembler::kDefineLocal);
    // The return drops these three values. The call leaves just its undefined result, which the
    // pop after it removes, so the final depth is 1.
    a.pushInt(1).pushInt(2).pushInt(3); // left on the stack
    a.endFunction();
    a.callFunction("f", {}).op(As2Assembler::kPop);
    a.pushString("x").op(As2Assembler::kGetVariable);
    run(a);
    EXPECT_EQ(depth(), 1);
    EXPECT_STREQ(top().toCStr(), "caller");
}

TEST_F(InterpreterTest, DeepRecursionStopsAtTheLimit)
{
    As2Assembler a;
    a.defineFunction("down", {});
    // The function calls itself without a condition, so the depth limit is what ends it.
    a.callFunction("down", {}).op(As2Assembler::kReturn);
    a.endFunction();
    a.callFunction("down", {});
    run(a);
    EXPECT_TRUE(logged("nested deeper than"));
    // All levels unwind after the limit is hit, and the outermost call still leaves exactly one
    // result.
    EXPECT_EQ(depth(), 1);
}

TEST_F(InterpreterTest, EndlessLoopsStopAtTheBudget)
{
    // A small budget brings the end quickly; the loop below has no exit of its own.
    ActionLimits::setBudget(10000);
    As2Assembler a;
    a.label("top").jump("top");
    run(a);
    EXPECT_TRUE(logged("ran past its budget"));
    // The next run starts with a fresh budget.
    As2Assembler b;
    b.pushInt(1);
    run(b);
    EXPECT_EQ(top().toNumber(), 1);
}

TEST_F(InterpreterTest, TextsThatDoubleEachStepStopAtTheLimit)
{
    As2Assembler a;
    // One character is enough to start with: the text doubles each turn, so twenty turns already
    // make 1048576 characters.
    a.pushString("s").pushString("x").op(As2Assembler::kSetVariable);
    a.label("top");
    a.pushString("s").pushString("s").op(As2Assembler::kGetVariable).pushString("s").op(As2Assembler::kGetVariable);
    a.op(As2Assembler::kAdd2).op(As2Assembler::kSetVariable);
    a.jump("top");
    run(a);
    EXPECT_TRUE(logged("grew past"));
    // The limit is checked before the longer text is stored, so the variable holds a text within
    // the bound.
    EXPECT_LE(member("s").toString().length(), ActionLimits::kMaxStringLength);
}

TEST_F(InterpreterTest, BuiltTextsAreSharedByTheirCopies)
{
    As2Assembler a;
    // The text is made by joining, so it is no literal of the buffer and no entry of a pool.
    a.pushString("s").pushString("ab").pushString("cd").op(As2Assembler::kAdd2).op(As2Assembler::kSetVariable);
    a.pushString("s").op(As2Assembler::kGetVariable).op(As2Assembler::kPushDuplicate);
    run(a);
    ASSERT_EQ(depth(), 2);
    EXPECT_STREQ(top(0).toCStr(), "abcd");
    // The same address means that copying a value shares its text instead of duplicating it; the
    // next check holds the stored member to the same rule.
    EXPECT_EQ(&top(0).toString(), &top(1).toString());
    EXPECT_EQ(&member("s").toString(), &top(0).toString());
    EXPECT_STREQ(top(0).typeOf(), "string");
}

TEST_F(InterpreterTest, LongMemberNamesAreRefused)
{
    // One character over the limit. The member is not stored under a shortened name; the write is
    // refused and logged.
    std::string name(ASObject::kMaxNameLength + 1, 'n');
    target->setMember(name.c_str(), ASValue(1));
    EXPECT_TRUE(member(name.c_str()).isUndefined());
    EXPECT_TRUE(logged("is refused"));
}

TEST_F(InterpreterTest, AStackThatGrowsWithoutEndStopsTheRun)
{
    As2Assembler a;
    a.pushString("s").pushString("x").op(As2Assembler::kSetVariable);
    // Each turn reads s and leaves the value on the stack, with nothing to take it off.
    a.label("top").pushString("s").op(As2Assembler::kGetVariable).jump("top");
    run(a);
    EXPECT_TRUE(logged("more than 100000 values"));
    // One value above the limit is allowed for, as the message speaks of more than 100000 values.
    EXPECT_LE(depth(), ActionLimits::kMaxStackSize + 1);
}

TEST_F(InterpreterTest, CutRecordsAndUnderflowEndSafely)
{
    std::vector<Bytes> cases = {
        {0x96, 0x09, 0x00, 0x06, 0x00},              // a length past the end
        {0x96, 0x03, 0x00, 0x06, 0x00, 0x00, 0x00},  // a double cut inside the record
        {0x99, 0x01, 0x00, 0x00},                    // a jump without its offset
        {0x99, 0x02, 0x00, 0x00, 0x80, 0x00},        // a jump before the start
        {0x3D, 0x52, 0x4F, 0x15, 0x23, 0x27, 0x40, 0x53, 0x43, 0x42, 0x00}, // underflow everywhere
        {0x9B, 0x05, 0x00, 'f', 0x00, 0x05, 0x00, 0x00}, // a function header cut short
        {0x96, 0x03, 0x00, 0x0A, 0x05, 0x00, 0x00},  // a literal index the engine never wrote
        {0x96, 0x05, 0x00, 0x07, 0xFF, 0xFF, 0xFF, 0x7F, 0x42, 0x00}, // a huge array count
    };
    // The results are not compared; the test is passed when all the runs come back. Clearing the
    // stack makes the underflow row begin with an empty one.
    for (Bytes const& code : cases) {
        env->setStackSize(0);
        run(code);
    }
    SUCCEED();
}

TEST_F(InterpreterTest, DeleteAndMembers)
{
    As2Assembler a;
    // An object literal takes name and value pairs followed by the number of pairs.
    a.pushString("o").push({PushItem::string("x"), PushItem::int32(1), PushItem::int32(1)});
    a.op(As2Assembler::kInitObject).op(As2Assembler::kSetVariable);
    a.pushString("o").op(As2Assembler::kGetVariable).pushString("x").op(As2Assembler::kDelete);
    a.pushString("o").op(As2Assembler::kGetVariable).pushString("nope").op(As2Assembler::kDelete);
    // Delete takes an object and a member name, Delete2 just a name that it looks up itself. Both
    // leave true when something was removed and false otherwise, so four results lie on the stack,
    // the first at top(3).
    a.pushString("o").op(As2Assembler::kDelete2);
    a.pushString("nothing").op(As2Assembler::kDelete2);
    run(a);
    EXPECT_TRUE(top(3).toBool());
    EXPECT_FALSE(top(2).toBool());
    EXPECT_TRUE(top(1).toBool());
    EXPECT_FALSE(top(0).toBool());
    EXPECT_TRUE(member("o").isUndefined());
}

TEST_F(InterpreterTest, ArraysReadByNumberAndResolveMisses)
{
    As2Assembler a;
    // The last number is the count. Elements are taken from the top down, so the value pushed just
    // before it, 1, becomes element 0 and the array reads 1, 2, 3.
    a.push({PushItem::int32(3), PushItem::int32(2), PushItem::int32(1), PushItem::int32(3)});
    a.op(As2Assembler::kInitArray);
    a.op(As2Assembler::kPushDuplicate).pushInt(1).op(As2Assembler::kGetMember);
    // The swap brings the spare copy of the array above the element just read, so that its length
    // can be fetched too.
    a.op(As2Assembler::kStackSwap).pushString("length").op(As2Assembler::kGetMember);
    run(a);
    EXPECT_EQ(top(1).toNumber(), 2);
    EXPECT_EQ(top(0).toNumber(), 3);

    env->setStackSize(0);
    As2Assembler r;
    r.push({PushItem::int32(0)}).op(As2Assembler::kInitObject);
    // The copy is for setting __resolve; the original stays below for the read of the missing
    // member.
    r.op(As2Assembler::kPushDuplicate).pushString("__resolve");
    r.defineFunction("", {"n"});
    r.pushString("got ").pushString("n").op(As2Assembler::kGetVariable).op(As2Assembler::kAdd2);
    r.op(As2Assembler::kReturn);
    r.endFunction();
    r.op(As2Assembler::kSetMember);
    // The object has no such member, so __resolve is called with the name and its result stands in
    // for the value.
    r.pushString("missing").op(As2Assembler::kGetMember);
    run(r);
    EXPECT_STREQ(top().toCStr(), "got missing");
}

TEST_F(InterpreterTest, ExtendsLinksPrototypesAndIgnoresNonObjects)
{
    As2Assembler a;
    a.defineFunction("Base", {}).endFunction();
    a.defineFunction("Sub", {}).endFunction();
    // The subclass is pushed first and its base second.
    a.pushString("Sub").op(As2Assembler::kGetVariable).pushString("Base").op(As2Assembler::kGetVariable);
    a.op(As2Assembler::kExtends);
    // Two numbers cannot be linked. They are ignored but still taken off the stack, or the depth
    // below would be 3.
    a.pushInt(1).pushInt(2).op(As2Assembler::kExtends);
    a.pushString("s").push({PushItem::int32(0), PushItem::string("Sub")}).op(As2Assembler::kNewObject);
    a.op(As2Assembler::kSetVariable);
    a.pushString("s").op(As2Assembler::kGetVariable).pushString("Base").op(As2Assembler::kGetVariable);
    a.op(As2Assembler::kInstanceOf);
    run(a);
    EXPECT_EQ(depth(), 1);
    EXPECT_TRUE(top().toBool());
}

// function A() {}  function B() {}  B.prototype = new A();  x = new A();  y = new B();
// then each row: value instanceof constructor.
TEST_F(InterpreterTest, InstanceOfFollowsScriptConstructorsAndBuiltIns)
{
    As2Assembler a;
    // A and B are made with the two kinds of function definition, so the checks cover both.
    a.defineFunction2("A", 1, 0, {}).endFunction();
    a.defineFunction("B", {}).endFunction();
    a.pushString("B").op(As2Assembler::kGetVariable).pushString("prototype");
    a.push({PushItem::int32(0), PushItem::string("A")}).op(As2Assembler::kNewObject).op(As2Assembler::kSetMember);
    a.pushString("x").push({PushItem::int32(0), PushItem::string("A")}).op(As2Assembler::kNewObject);
    a.op(As2Assembler::kSetVariable);
    a.pushString("y").push({PushItem::int32(0), PushItem::string("B")}).op(As2Assembler::kNewObject);
    a.op(As2Assembler::kSetVariable);
    struct Case {
        PushItem value;
        bool variable;
        char const* ctor;
        bool expected;
    };
    // The rows fall into two halves: variables holding script objects, then plain values, where
    // the number 5 counts as a Number and an Object but not as a String. Undefined is an instance
    // of nothing, not even of Object.
    Case const cases[] = {
        {PushItem::string("x"), true, "A", true},
        {PushItem::string("x"), true, "Object", true},
        {PushItem::string("x"), true, "B", false},
        {PushItem::string("y"), true, "B", true},
        {PushItem::string("y"), true, "A", true},
        {PushItem::string("y"), true, "Object", false}, // its prototype records A, ending the chain
        {PushItem::string("y"), true, "Number", false},
        {PushItem::int32(5), false, "Number", true},
        {PushItem::int32(5), false, "Object", true},
        {PushItem::int32(5), false, "String", false},
        {PushItem::string("s"), false, "String", true},
        {PushItem::string("s"), false, "Number", false},
        {PushItem::boolean(true), false, "Boolean", true},
        {PushItem::boolean(true), false, "Object", true},
        {PushItem::boolean(true), false, "A", false},
        {PushItem::undefined(), false, "Object", false},
    };
    // All rows go into one script and each leaves one result, so the answers pile up in order.
    for (Case const& c : cases) {
        a.push({c.value});
        // Rows marked as variables pushed a name, which must be read before the test; the others
        // use the pushed value itself.
        if (c.variable)
            a.op(As2Assembler::kGetVariable);
        a.pushString(c.ctor).op(As2Assembler::kGetVariable).op(As2Assembler::kInstanceOf);
    }
    run(a);
    int const n = static_cast<int>(sizeof cases / sizeof cases[0]);
    ASSERT_EQ(depth(), n);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i);
        // The first row lies deepest, at top(n - 1), and the last at top(0).
        EXPECT_EQ(top(n - 1 - i).toBool(), cases[i].expected);
    }
}

TEST_F(InterpreterTest, EnumerationPushesNamesAfterANull)
{
    As2Assembler a;
    a.pushString("o").push({PushItem::string("a"), PushItem::int32(1), PushItem::string("b"), PushItem::int32(2),
                            PushItem::int32(2)});
    a.op(As2Assembler::kInitObject).op(As2Assembler::kSetVariable);
    a.pushString("o").op(As2Assembler::kEnumerate);
    run(a);
    ASSERT_EQ(depth(), 3);
    // The null lies under the names, so a script that pops in a loop gets "a", then "b", and then
    // null as the sign to stop.
    EXPECT_TRUE(top(2).isNull());
    EXPECT_STREQ(top(1).toCStr(), "b");
    EXPECT_STREQ(top(0).toCStr(), "a");
}

// The data pointer is the one given along with the handler; here it is the test's vector, which
// has to exist for as long as commands can arrive.
void recordCommand(void* data, char const* command, char const* args)
{
    static_cast<std::vector<std::string>*>(data)->push_back(std::string(command) + "(" + args + ")");
}

TEST_F(InterpreterTest, FSCommandsReachTheHost)
{
    std::vector<std::string> commands;
    player->setFSCommandHandler(recordCommand, &commands);
    As2Assembler a;
    // The prefix is matched with case and cut off, so "quit" arrives while the all-lower-case form
    // on the next line does not reach the handler.
    a.getUrl("FSCommand:quit", "1");
    a.getUrl("fscommand:lower", "2");
    // This form takes address and target from the stack; the number 1 reaches the handler as the
    // text "1".
    a.pushString("FSCommand:pause").pushInt(1).getUrl2(0);
    a.pushString("x").op(As2Assembler::kTrace);
    run(a);
    EXPECT_EQ(commands, (std::vector<std::string>{"quit(1)", "pause(1)"}));
    EXPECT_EQ(depth(), 0);
    EXPECT_TRUE(logged("x\n"));
}

// Counts the calls that stop all sounds and leaves the rest of the interface without effect; -1 is
// returned in place of a sound handle.
class StopCounter : public SoundHandler {
public:
    int stops = 0;
    int createSound(void const*, int, int, int, int, bool) override { return -1; }
    void appendSound(int, void const*, int) override {}
    void playSound(int, int) override {}
    void stopSound(int) override {}
    void deleteSound(int) override {}
    bool isActive() override { return true; }
    void stopAllSounds() override { ++stops; }
};

TEST_F(InterpreterTest, StopSoundsReachesTheSoundHandler)
{
    As2Assembler a;
    a.op(As2Assembler::kStopSounds);
    // The first run has had no handler set by this test and must get through; the count of 1 below
    // comes from the second run alone.
    run(a);
    StopCounter sound;
    set_sound_handler(&sound);
    run(a);
    // The handler is a local object, so it is taken out before it goes out of scope.
    set_sound_handler(nullptr);
    EXPECT_EQ(sound.stops, 1);
}

// A native reads its arguments from the call and writes its answer through the result pointer; the
// added 100 shows that the value went through it.
void gameNative(FunctionCall const& call)
{
    call.result->setDouble(call.arg(0).toNumber() + 100);
}

TEST_F(InterpreterTest, ScriptsCallGameNativesAndTheGameCallsScripts)
{
    // Created without a player, as a game might register a function.
    player->getGlobal()->setMember("native", ASValue(static_cast<ASObject*>(create<ASCppFunction>(nullptr, gameNative))));
    As2Assembler a;
    a.pushString("r");
    a.callFunction("native", {PushItem::int32(5)});
    a.op(As2Assembler::kSetVariable);
    a.defineFunction("greet", {"who"});
    a.pushString("hello ").pushString("who").op(As2Assembler::kGetVariable).op(As2Assembler::kAdd2);
    a.op(As2Assembler::kReturn);
    a.endFunction();
    // Returns a number on purpose, for the check of call_method below.
    a.defineFunction("number", {}).pushInt(5).op(As2Assembler::kReturn).endFunction();
    run(a);
    EXPECT_EQ(member("r").toNumber(), 105);
    ASValue arg("you");
    int before = depth();
    // The game gets the result as text, and just a string result comes through: the 5 from the
    // second function gives "".
    EXPECT_STREQ(call_method(env, target.get_ptr(), "greet", &arg, 1).c_str(), "hello you");
    EXPECT_STREQ(call_method(env, target.get_ptr(), "number", nullptr, 0).c_str(), "");
    // Calls from outside must leave the stack as deep as they found it.
    EXPECT_EQ(depth(), before);
}

TEST_F(InterpreterTest, FunctionCallRunsWithAGivenThis)
{
    As2Assembler a;
    a.defineFunction("f", {"a", "b"});
    a.pushString("this").op(As2Assembler::kGetVariable).pushString("k").op(As2Assembler::kGetMember);
    a.pushString("a").op(As2Assembler::kGetVariable).op(As2Assembler::kAdd2);
    a.pushString("b").op(As2Assembler::kGetVariable).op(As2Assembler::kAdd2);
    a.op(As2Assembler::kReturn);
    a.endFunction();
    a.pushString("o").push({PushItem::string("k"), PushItem::int32(100), PushItem::int32(1)});
    a.op(As2Assembler::kInitObject).op(As2Assembler::kSetVariable);
    // Arguments go on in reverse, so 2 is b, 1 is a, and the object pushed last is the first
    // argument, which becomes this.
    a.push({PushItem::int32(2), PushItem::int32(1), PushItem::string("o")}).op(As2Assembler::kGetVariable);
    // The count is 3 because the object for this is counted along with the two real arguments. The
    // method "call" is then looked up on the function f.
    a.push({PushItem::int32(3), PushItem::string("f")}).op(As2Assembler::kGetVariable);
    a.pushString("call").op(As2Assembler::kCallMethod);
    run(a);
    // o.k is 100, and with a = 1 and b = 2 the sum is 103.
    EXPECT_EQ(top().toNumber(), 103);
}

} // namespace
