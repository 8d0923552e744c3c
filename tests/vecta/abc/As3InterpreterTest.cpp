// ActionScript 3 methods: the call set-up (this, locals, the scope stack), each supported
// instruction, the message for the others, and safety on short stacks, bad indexes and code
// that ends inside an instruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/VectaHost.h"
#include "swfwriter/AbcWriter.h"
#include "vecta/abc/AbcDef.h"
#include "vecta/abc/As3Function.h"
#include "vecta/display/Character.h"
#include "vecta/script/interpreter/ASEnvironment.h"
#include "vecta/script/object/ASFunction.h"
#include "vecta/script/object/ASMethodMap.h"
#include "vecta/script/Player.h"

using namespace vecta;
using namespace swfwriter;

namespace {

// Kept at file level because recordCall is registered as a plain function and has no fixture to
// write to; SetUp empties it for each test.
std::vector<std::string> s_calls;

// Turns a call into one line: the argument count, the arguments as text in call order, then the
// kind of receiver. Arguments 1 and "text" on the clip give "2: 1 text on character"; a null this
// adds no ending.
void recordCall(FunctionCall const& call)
{
    std::string line = std::to_string(call.nargs) + ":";
    for (int i = 0; i < call.nargs; ++i) {
        String text;
        line += std::string(" ") + call.arg(i).toString(text).c_str();
    }
    if (call.thisPtr)
        line += call.thisPtr->is(Character::kClassId) ? " on character" : " on object";
    s_calls.push_back(line);
}

// Runs bytecode in two ways: call goes through a FunctionCall and so through the method's own
// frame set-up, while execute hands the interpreter arrays that a test can inspect afterwards.
class As3InterpreterTest : public vectatest::VectaTest {
protected:
    void SetUp() override
    {
        VectaTest::SetUp();
        s_calls.clear();
        player = create<Player>();
        target = create<Character>(player.get_ptr(), nullptr, -1);
        env = create<ASEnvironment>(player.get_ptr());
        env->setTarget(target.get_ptr());
        // Names used by the code: multiname i + 1 names names[i].
        for (char const* n : {"x", "missing", "Math", "record", "addFrameScript", "frame1", "MouseEvent"})
            b.addQName("", n);
        // AVM2 constant pools count from 1, so -5 is int 1 and 2.5 is double 1 in the code of the
        // tests.
        b.ints = {-5};
        b.doubles = {2.5};
        // kText is this string's index. A new name in the loop above takes a string slot too, so
        // kText has to move with it.
        b.addString("text");
    }
    void TearDown() override
    {
        // The block, env and target go before the player they were created with, and env is a raw
        // pointer that needs its own destroy. The method map belongs to no single player, so names
        // a test registered are cleared separately.
        block = nullptr;
        destroy(env);
        target = nullptr;
        player = nullptr;
        clearStandardMethodMap();
        VectaTest::TearDown();
    }
    // The first four index the multinames, kText the string pool, so they fit different
    // instructions: pushstring takes kText, the property instructions take the others.
    static constexpr std::uint32_t kX = 1, kMissing = 2, kMath = 3, kRecord = 4, kText = 9;

    // A block whose method 0 has the code; answers the method.
    as_3_function* method(Bytes const& code, std::uint32_t localCount = 1)
    {
        // Working on a copy leaves b without methods, so the new method gets index 0 however often
        // a test calls this.
        AbcBlock copy = b;
        copy.methods.push_back(AbcMethod{});
        AbcBody body;
        body.localCount = localCount;
        body.code = code;
        copy.bodies.push_back(body);
        // Replacing the block lets go of the previous one, which owns its methods: a method from
        // an earlier call is then gone unless a smart_ptr holds it.
        block = create<abc_def>(player.get_ptr());
        Bytes bytes = writeAbc(copy);
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and so does
        // not compile here.
        EXPECT_TRUE(block->read(bytes.data(), static_cast<int>(bytes.size()), player.get_ptr()));
        return block->getMethod(0);
    }
    // Calls the method with this (the target when null) and the arguments.
    ASValue call(as_3_function* m, ASObject* self = nullptr, std::vector<ASValue> const& args = {},
                 ASValue result = ASValue())
    {
        // Pushed last to first, so the first argument ends on top, where the index getStackSize()
        // - 1 points. With {1, 2} on an empty stack, 2 lies at 0 and 1 at 1, and the call gets
        // index 1.
        for (int i = static_cast<int>(args.size()) - 1; i >= 0; --i)
            env->push(args[static_cast<std::size_t>(i)]);
        ASValue thisValue(self);
        FunctionCall fc{&result, self, thisValue, env, static_cast<int>(args.size()), env->getStackSize() - 1, "f"};
        (*m)(fc);
        // The arguments are still on the stack after the call; the caller drops them, which keeps
        // env balanced for the next one.
        env->drop(static_cast<int>(args.size()));
        // The caller chooses the starting value, so a test can tell a method that wrote undefined
        // from one that left the result alone.
        return result;
    }
    struct Run {
        array<ASValue> locals, stack, scopes;
        ASValue result;
    };
    // Runs the code over explicit state: this in local 0, the global object as the only scope.
    Run execute(Bytes const& code, ASValue result = ASValue())
    {
        Run r;
        // Fixed at two whatever the body's local count says: local 1 exists but is unset, and
        // local 3 lies outside the array.
        r.locals.resize(2);
        r.locals[0].setObject(target.get_ptr());
        r.scopes.push_back(ASValue(player->getGlobal()));
        r.result = result;
        method(code)->execute(r.locals, r.stack, r.scopes, &r.result);
        return r;
    }
    bool logged(std::string const& text) const
    {
        for (auto const& l : host.lines) {
            if (l.text == text)
                return true;
        }
        return false;
    }

    AbcBlock b;
    smart_ptr<Player> player;
    smart_ptr<Character> target;
    // Owned by the fixture without a smart pointer: created in SetUp, destroyed in TearDown.
    ASEnvironment* env = nullptr;
    smart_ptr<abc_def> block;
};

TEST_F(As3InterpreterTest, ScopeSetUpAndReturn)
{
    // getlocal_0 pushes this and pushscope moves it to the scopes, so the stack ends empty and the
    // target sits at scope 1, above the global object. returnvoid replaces the 7 with undefined.
    Run r = execute(As3Code().op(0xD0).op(0x30).op(0x47).bytes(), ASValue(7));
    EXPECT_EQ(r.stack.size(), 0);
    ASSERT_EQ(r.scopes.size(), 2);
    EXPECT_EQ(r.scopes[1].toObject(), target.get_ptr());
    EXPECT_TRUE(r.result.isUndefined());

    // Through a call: the global object and the flash events entry come first.
    as_3_function* m = method(As3Code().op(0xD0).op(0x30).op(0x47).bytes());
    EXPECT_TRUE(call(m, nullptr, {}, ASValue(7)).isUndefined());
    EXPECT_EQ(host.lines.size(), 0u);
}

TEST_F(As3InterpreterTest, ConstructorBodyRunsToItsEnd)
{
    as_3_function* m = method(As3Code().op(0xD0).op(0x30).op(0xD0).op(0x49).u30(0).op(0x47).bytes());
    // Starting from 1, an undefined result shows that returnvoid was reached: a stop at
    // constructsuper would have left the 1 in place.
    EXPECT_TRUE(call(m, target.get_ptr(), {}, ASValue(1)).isUndefined());
    EXPECT_EQ(host.lines.size(), 0u);
}

TEST_F(As3InterpreterTest, PushesAndProperties)
{
    As3Code code;
    code.op(0x24).u8(0xFF).op(0x2D).u30(1).op(0x2F).u30(1).op(0x2C).u30(kText);
    code.op(0xD0).op(0x2C).u30(kText).op(0x68).u30(kX); // this.x = "text"
    // Each of the three reads swaps its object for one value, and the initproperty before them
    // takes both its operands, so the four pushed constants and three results make a stack of 7.
    code.op(0xD0).op(0x66).u30(kX).op(0xD0).op(0x66).u30(kMissing).op(0x24).u8(3).op(0x66).u30(kX);
    Run r = execute(code.bytes());
    ASSERT_EQ(r.stack.size(), 7);
    EXPECT_EQ(r.stack[0].toNumber(), -1.0);
    EXPECT_EQ(r.stack[1].toNumber(), -5.0);
    EXPECT_EQ(r.stack[2].toNumber(), 2.5);
    EXPECT_STREQ(r.stack[3].toCStr(), "text");
    EXPECT_STREQ(r.stack[4].toCStr(), "text");
    EXPECT_TRUE(r.stack[5].isUndefined()); // a member the object lacks
    EXPECT_TRUE(r.stack[6].isUndefined()); // a property of a number
    ASValue x;
    ASSERT_TRUE(target->getMember("x", &x));
    EXPECT_STREQ(x.toCStr(), "text");
}

TEST_F(As3InterpreterTest, FindingScopes)
{
    As3Code code;
    // 0x5D and 0x5E push the scope object that has the name, while 0x60 pushes the value itself. A
    // missing name gives null from 0x5D and undefined from 0x60, and the code goes on, hence five
    // results.
    code.op(0xD0).op(0x30).op(0x5D).u30(kX).op(0x5E).u30(kMath).op(0x5D).u30(kMissing).op(0x60).u30(kMissing);
    code.op(0x60).u30(kMath);
    target->setMember("x", ASValue(4));
    Run r = execute(code.bytes());
    ASSERT_EQ(r.stack.size(), 5);
    EXPECT_EQ(r.stack[0].toObject(), target.get_ptr());
    EXPECT_EQ(r.stack[1].toObject(), player->getGlobal());
    EXPECT_TRUE(r.stack[2].isNull());
    EXPECT_TRUE(r.stack[3].isUndefined());
    ASValue math;
    player->getGlobal()->getMember("Math", &math);
    EXPECT_EQ(r.stack[4].toObject(), math.toObject());
}

TEST_F(As3InterpreterTest, CallPropVoidCallsWithArgumentsInOrder)
{
    registerNativeFunction("record", recordCall);
    As3Code code;
    // The receiver is pushed first, then the arguments; the last operand is the argument count.
    // This call takes three values off the stack and the next one two, so nothing is left.
    code.op(0xD0).op(0x24).u8(1).op(0x2C).u30(kText).op(0x4F).u30(kRecord).u30(2);
    // A receiver without the member: its operands are popped and nothing is called.
    code.op(0x24).u8(9).op(0x24).u8(1).op(0x4F).u30(kMissing).u30(1);
    code.op(0x47);
    Run r = execute(code.bytes());
    ASSERT_EQ(s_calls.size(), 1u);
    EXPECT_EQ(s_calls[0], "2: 1 text on character");
    EXPECT_EQ(r.stack.size(), 0);
}

TEST_F(As3InterpreterTest, LocalsAndArguments)
{
    As3Code code;
    code.op(0xD0).op(0xD1).op(0xD2).op(0xD3).op(0x2C).u30(kText).op(0x68).u30(kX).op(0x47);
    // getlocal_0 is this, 1 to 3 stay undefined even with arguments; initproperty on the
    // undefined local 3 does nothing.
    as_3_function* m = method(code.bytes(), 2);
    EXPECT_TRUE(call(m, target.get_ptr(), {ASValue(1), ASValue(2)}).isUndefined());
    EXPECT_EQ(host.lines.size(), 0u);
    // Local 1 is unset and local 3 is past the two that execute provides. Each read still pushes
    // one value, which keeps the stack depth right for the instructions after it.
    Run r = execute(As3Code().op(0xD1).op(0xD3).bytes());
    ASSERT_EQ(r.stack.size(), 2);
    EXPECT_TRUE(r.stack[0].isUndefined());
    EXPECT_TRUE(r.stack[1].isUndefined());
}

TEST_F(As3InterpreterTest, UnsupportedOpcodesStopWithAMessage)
{
    as_3_function* m = method(As3Code().op(0x20).op(0xD0).bytes());
    // The run ends at 0x20 without touching the result, so the 3 survives.
    EXPECT_EQ(call(m, nullptr, {}, ASValue(3)).toNumber(), 3.0);
    EXPECT_TRUE(logged("TODO opcode 0x20\n"));
    // An empty body leaves the result as given.
    m = method({});
    EXPECT_EQ(call(m, nullptr, {}, ASValue(4)).toNumber(), 4.0);
}

TEST_F(As3InterpreterTest, ShortStacksBadIndexesAndCutCodeAreSafe)
{
    struct Case {
        char const* what;
        Bytes code;
    };
    std::vector<Case> const cases = {
        {"pushscope on empty", As3Code().op(0x30).bytes()},
        {"initproperty on empty", As3Code().op(0x68).u30(kX).bytes()},
        {"getproperty on empty", As3Code().op(0x66).u30(kX).bytes()},
        {"constructsuper past the stack", As3Code().op(0x49).u30(1000).bytes()},
        {"callpropvoid past the stack", As3Code().op(0x4F).u30(kRecord).u30(0x3FFFFFFF).bytes()},
        {"indexes out of range",
         As3Code().op(0x2C).u30(999).op(0x2D).u30(999).op(0x2F).u30(0x7FFFFFF).op(0x5D).u30(999).op(0x60).u30(999).bytes()},
        {"pushbyte cut", As3Code().op(0x24).bytes()},
        {"u30 cut", As3Code().op(0x2C).u8(0x80).bytes()},
        {"callpropvoid cut", As3Code().op(0x4F).u30(kRecord).bytes()},
    };
    for (Case const& c : cases) {
        Run r = execute(c.code, ASValue(5));
        // The main check is that execute returns at all. The bound comes from the longest case,
        // whose five instructions push at most one value each.
        EXPECT_LE(r.stack.size(), 5) << c.what;
    }
    // A huge local count does not make a huge frame.
    for (std::uint32_t count : {0x3FFFFFFFu, 0xFAFAFAFAu, 0xFFFFFFFFu}) {
        // Read as signed 32-bit numbers, the last two counts are negative (0xFFFFFFFF is -1) and
        // the first is large and positive, so a limit has to hold for both.
        as_3_function* m = method(As3Code().op(0xD3).op(0x47).bytes(), count);
        EXPECT_TRUE(call(m).isUndefined()) << count;
    }
}

TEST_F(As3InterpreterTest, MethodObjects)
{
    as_3_function* m = method(As3Code().op(0x47).bytes());
    EXPECT_TRUE(m->is(as_3_function::kClassId));
    EXPECT_TRUE(m->is(ASFunction::kClassId));
    EXPECT_TRUE(m->is(ASObject::kClassId));
    EXPECT_FALSE(m->is(ASScriptFunction::kClassId));
    EXPECT_EQ(m->getThisReference(), m);
    ASValue proto;
    ASSERT_TRUE(m->getMember("prototype", &proto));
    EXPECT_NE(proto.toObject(), nullptr);
    // The block owns its methods; they only refer back to it.
    smart_ptr<as_3_function> kept(m);
    // kept has to take its reference before this line, as the block's own reference goes with it.
    // The surviving method then answers null for its block rather than a stale pointer.
    block = nullptr;
    EXPECT_EQ(kept->getBlock(), nullptr);
    // Without its block the method runs no code: its returnvoid would have turned the 2 into
    // undefined.
    EXPECT_TRUE(call(kept.get_ptr(), nullptr, {}, ASValue(2)).toNumber() == 2.0);
}

} // namespace
