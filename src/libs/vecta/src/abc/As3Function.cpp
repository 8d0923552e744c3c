/*
 * Holds an ActionScript 3 method and runs its bytecode. read takes the signature when the block's
 * method list is parsed, and read_body adds the code later, when the bodies are reached. A call
 * prepares the locals, the operand stack and the scope chain, then execute steps through the code,
 * resolving names and constants through the block's pools. No handled instruction jumps, so the
 * position only moves forward and a run ends at returnvoid, at the end of the code, at an
 * unhandled opcode or at a cut-off operand.
 */
#include "vecta/abc/As3Function.h"

#include "AbcCursor.h"
#include "Avm2Opcodes.h"
#include "vecta/abc/Disasm.h"
#include "vecta/core/Allocator.h"
#include "vecta/core/Log.h"
#include "vecta/script/interpreter/ASEnvironment.h"
#include "vecta/script/Player.h"

namespace vecta {

as_3_function::as_3_function(abc_def* block, int methodIndex, Player* player)
    : ASFunction(player), mBlock(block), mMethodIndex(methodIndex)
{
    // The function base already gives it an empty "prototype" of the same player.
    setThisReference(this);
}

as_3_function::~as_3_function() = default;

bool as_3_function::read(AbcCursor& in)
{
    int params = in.count(1);
    mReturnType = in.u30();
    for (int i = 0; i < params && !in.failed(); ++i)
        mParamTypes.push_back(in.u30());
    mName = in.u30();
    mFlags = in.u8();
    if (mFlags & kHasOptional) {
        // Each optional value is a pool index followed by a kind byte, hence the minimum of 2
        // bytes.
        int n = in.count(2);
        for (int i = 0; i < n && !in.failed(); ++i) {
            option_detail option;
            option.value = in.u30();
            option.kind = in.u8();
            mOptions.push_back(option);
        }
    }
    if (mFlags & kHasParamNames) {
        // Parameter names have no count of their own, one index per parameter; they are skipped so
        // that the cursor lands on the next record.
        for (int i = 0; i < params && !in.failed(); ++i)
            in.u30();
    }
    return !in.failed();
}

bool as_3_function::read_body(AbcCursor& in)
{
    mMaxStack = in.u30();
    mLocalCount = in.u30();
    mInitScopeDepth = in.u30();
    mMaxScopeDepth = in.u30();
    int length = in.count(1);
    unsigned char const* code = in.take(length);
    mCode = code ? MemBuf(code, length) : MemBuf();
    // Emptied first, as the traits are below, so that a second body for the same method replaces
    // the first instead of adding to it.
    mExceptions.clear();
    // An exception record has five variable-length fields, so it takes at least 5 bytes.
    int n = in.count(5);
    for (int i = 0; i < n && !in.failed(); ++i) {
        smart_ptr<except_info> e(create<except_info>());
        if (!e->read(in))
            return false;
        mExceptions.push_back(e);
    }
    mTraits.clear();
    mHasBody = traits_info::readList(in, mTraits);
    return mHasBody;
}

} // namespace vecta

namespace vecta {

namespace {

// Locals beyond this are not made: registers past the locals read as undefined anyway.
constexpr int kMaxLocals = 4096;

// Popping an empty stack gives a default value instead of failing, so code that pops too much
// keeps running.
ASValue pop(array<ASValue>& stack)
{
    if (stack.size() == 0)
        return ASValue();
    ASValue v = stack.back();
    stack.resize(stack.size() - 1);
    return v;
}

// The top scope entry that answers the name; null when none does.
ASValue const* findScope(array<ASValue>& scopes, String const& name)
{
    // Searches from the innermost scope outwards. The result points into the array, so it must be
    // used before scopes changes.
    for (int i = scopes.size() - 1; i >= 0; --i) {
        ASValue found;
        if (scopes[i].getMember(name, &found))
            return &scopes[i];
    }
    return nullptr;
}

} // namespace

void as_3_function::operator()(FunctionCall const& call)
{
    ASEnvironment* env = call.env;
    // The receiver's own environment, if it has one, takes precedence over the caller's.
    if (call.thisPtr) {
        if (ASEnvironment* own = call.thisPtr->getEnvironment())
            env = own;
    }
    ASObject* target = env ? env->getTargetObject() : nullptr;
    // "this" is the receiver's this reference if set, otherwise the receiver itself, and without a
    // receiver the target of the environment.
    ASObject* self = target;
    if (call.thisPtr) {
        ASObject* referenced = call.thisPtr->getThisReference();
        self = referenced ? referenced : call.thisPtr;
    }

    // A count read past the u30 range reads as negative: it is as malformed as a huge one.
    int localCount = mLocalCount >= 0 && mLocalCount < kMaxLocals ? mLocalCount : kMaxLocals;
    array<ASValue> locals;
    // One slot more than the count, so that local 0 exists for the receiver even when the count is
    // 0.
    locals.resize(localCount + 1);
    locals[0].setObject(self);
    array<ASValue> stack;
    array<ASValue> scopes;
    ASObject* global = getGlobal();
    // The global object lies at the bottom and flash.Events above it, so a name found in both
    // resolves to the event one. The second entry is pushed even when the lookup fails and then
    // holds an empty value.
    scopes.push_back(ASValue(global));
    ASValue events;
    ASValue flash;
    if (global && global->getMember("flash", &flash) && flash.toObject())
        flash.getMember("Events", &events);
    scopes.push_back(events);
    execute(locals, stack, scopes, call.result);
}

void as_3_function::execute(array<ASValue>& locals, array<ASValue>& stack, array<ASValue>& scopes, ASValue* result)
{
    // Held for the whole run, because names are used by reference from the block's pools, also
    // across nested calls.
    smart_ptr<abc_def> block(getBlock());
    if (!block)
        return;
    unsigned char const* code = mCode.data();
    int length = mCode.size();
    int ip = 0;
    bool truncated = false;
    // Reads one operand at ip. When the code ends inside it, the flag is raised, ip moves to the
    // end and the returned 0 is only a filler, so callers test the flag before they push or call.
    auto u30 = [&]() {
        int v = 0;
        int used = readVU30(v, code + ip, code + length);
        if (used == 0) {
            truncated = true;
            ip = length;
            return 0;
        }
        ip += used;
        return v;
    };
    while (ip < length) {
        int op = code[ip++];
        switch (op) {
        case avm2::kPushByte:
            if (ip >= length) {
                truncated = true;
                break;
            }
            // The byte is signed: 0xFF pushes -1.
            stack.push_back(ASValue(static_cast<double>(static_cast<std::int8_t>(code[ip++]))));
            break;
        case avm2::kPushString: {
            int index = u30();
            if (!truncated)
                stack.push_back(ASValue(block->getString(index)));
            break;
        }
        case avm2::kPushInt: {
            int index = u30();
            if (!truncated)
                stack.push_back(ASValue(static_cast<double>(block->getInt(index))));
            break;
        }
        case avm2::kPushDouble: {
            int index = u30();
            if (!truncated)
                stack.push_back(ASValue(block->getDouble(index)));
            break;
        }
        case avm2::kPushScope:
            scopes.push_back(pop(stack));
            break;
        case avm2::kReturnVoid:
            if (result)
                result->setUndefined();
            return;
        case avm2::kConstructSuper: { // the base constructors are the engine's own
            int count = u30();
            // The loop runs count + 1 times to remove the receiver as well: a count of 2 takes
            // three values off the stack.
            for (int i = 0; i <= count && stack.size() > 0; ++i)
                pop(stack);
            break;
        }
        case avm2::kCallPropVoid: {
            String const& name = block->getMultinameName(u30());
            // Both operands are decoded before the test, since the one flag covers either of them.
            int count = u30();
            if (truncated)
                break;
            array<ASValue> args;
            for (int i = 0; i < count && stack.size() > 0; ++i)
                args.push_back(pop(stack)); // args[0] is the last argument
            ASValue receiver = pop(stack);
            ASValue method;
            ASObject* object = receiver.toObject();
            // The arguments and the receiver are already off the stack, so skipping an unknown
            // method leaves it balanced.
            if (!object || !object->getMember(name, &method))
                break;
            // The called method may drop other references to the receiver, so one is kept until
            // the call is over.
            smart_ptr<ASObject> keep(object);
            Player* player = getPlayer();
            ASEnvironment* env = player ? create<ASEnvironment>(player) : nullptr;
            if (env) {
                // Pushing in popped order puts the first argument on top: for f(1, 2) args is {2,
                // 1}, and 1 ends at index getStackSize() - 1, which is passed below as the start.
                for (int i = 0; i < args.size(); ++i)
                    env->push(args[i]);
            }
            call_method(method, env, receiver, args.size(), env ? env->getStackSize() - 1 : 0, "???");
            if (env)
                destroy(env);
            break;
        }
        case avm2::kFindPropStrict:
        case avm2::kFindProperty: {
            String const& name = block->getMultinameName(u30());
            if (truncated)
                break;
            ASValue const* scope = findScope(scopes, name);
            ASValue found;
            // A name that no scope answers pushes a value with a null object, so the stack keeps
            // the depth that the following instructions expect.
            found.setObject(scope ? scope->toObject() : nullptr);
            stack.push_back(found);
            break;
        }
        case avm2::kGetLex: {
            String const& name = block->getMultinameName(u30());
            if (truncated)
                break;
            ASValue value;
            if (ASValue const* scope = findScope(scopes, name))
                scope->getMember(name, &value);
            stack.push_back(value);
            break;
        }
        case avm2::kGetProperty: {
            String const& name = block->getMultinameName(u30());
            if (truncated)
                break;
            // The result replaces the top entry in place, so an empty stack first gets an entry to
            // replace.
            if (stack.size() == 0)
                stack.push_back(ASValue());
            smart_ptr<ASObject> object(stack.back().toObject());
            ASValue value;
            if (object)
                object->getMember(name, &value);
            stack.back() = value;
            break;
        }
        case avm2::kInitProperty: {
            String const& name = block->getMultinameName(u30());
            if (truncated)
                break;
            // The value lies above its receiver, so it has to be popped first.
            ASValue value = pop(stack);
            ASValue receiver = pop(stack);
            if (ASObject* object = receiver.toObject())
                object->setMember(name, value);
            break;
        }
        case avm2::kGetLocal0:
        case avm2::kGetLocal1:
        case avm2::kGetLocal2:
        case avm2::kGetLocal3: {
            // The four opcodes are consecutive, so the difference is the register: 0xD2 - 0xD0 =
            // 2.
            int reg = op - avm2::kGetLocal0;
            stack.push_back(reg < locals.size() ? locals[reg] : ASValue());
            break;
        }
        default:
            // The operand length of an unhandled opcode is not known here, so the next instruction
            // cannot be found and the run stops.
            logMsg("TODO opcode 0x%02X\n", op);
            return;
        }
        // The breaks above leave only the switch; this is where a cut-off operand ends the
        // function.
        if (truncated) {
            logError("as_3_function: code ends inside opcode 0x%02X\n", op);
            return;
        }
    }
}

} // namespace vecta
