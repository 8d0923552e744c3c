/*
 * Implements native and interpreted script functions and the calls that reach them. A caller
 * pushes the arguments last first and passes the stack index of the first; call_method packs this
 * into a FunctionCall, and FunctionCall::arg reads downwards from that index. ASCppFunction
 * forwards to a callback, while ASScriptFunction binds parameters as locals or registers and runs
 * its part of an ActionBuffer. The call_method that returns an ASValue leaves the arguments on the
 * stack for its caller to remove.
 */
#include "vecta/script/object/ASFunction.h"

#include <cstdio>

#include "vecta/display/Character.h"
#include "vecta/display/Root.h"
#include "vecta/script/builtins/ASArray.h"
#include "vecta/script/object/ASMethodMap.h"
#include "vecta/script/Player.h"

namespace vecta {
namespace {

ASValue const& undefinedValue()
{
    static ASValue const s_undefined;
    return s_undefined;
}

bool isPrototypeName(String const& name)
{
    return String::stricmp(name.c_str(), "prototype") == 0;
}

// "call" of script functions: runs the function with argument 0 as this and the rest as its
// arguments.
void functionCall(FunctionCall const& call)
{
    if (call.nargs < 1 || !call.thisPtr)
        return;
    // thisPtr is the function that call was invoked on. It must carry a this reference, which the
    // ASScriptFunction constructor sets; without one nothing runs.
    ASObject* fn = call.thisPtr->getThisReference();
    if (!fn)
        return;
    ASEnvironment env(call.env ? call.env->getPlayer() : nullptr);
    // Argument 0 is left out: for call(obj, 1, 2), nargs is 3 and two values are pushed, with the
    // value 1 on top as the callee's first argument.
    for (int i = call.nargs - 1; i >= 1; --i)
        env.push(call.arg(i));
    ASValue thisValue = call.arg(0).isObject() ? call.arg(0) : ASValue::null();
    ASValue r = call_method(ASValue(fn), &env, thisValue, call.nargs - 1, env.getStackSize() - 1, "call");
    if (call.result)
        *call.result = r;
}

} // namespace

void fillFunctionMethods()
{
    addBuiltinMethod(kBuiltinFunction, "call", functionCall);
}

// An index out of range reads as undefined, so callbacks may fetch an argument before checking
// nargs. With firstArgBottomIndex 7, argument 2 is at index 5.
ASValue const& FunctionCall::arg(int i) const
{
    if (!env || i < 0 || i >= nargs)
        return undefinedValue();
    return env->bottom(firstArgBottomIndex - i);
}

void object_ctor(FunctionCall const& call)
{
    if (call.result) {
        Player* player = call.env ? call.env->getPlayer() : nullptr;
        call.result->setObject(create<ASObject>(player));
    }
}

// ---- ASFunction -------------------------------------------------------------------------------

ASFunction::ASFunction(Player* player) : ASObject(player), mPrototype(create<ASObject>(player))
{
    mText[0] = 0;
}

ASFunction::~ASFunction()
{
    if (mPrototype) {
        ASValue prototype(mPrototype.get_ptr());
        mPrototype = nullptr;
        releaseLater(prototype);
    }
}

char const* ASFunction::toString()
{
    std::snprintf(mText, sizeof mText, "<function %p>", static_cast<void*>(this));
    return mText;
}

// The name prototype matches in any letter case and goes to mPrototype, not to the ordinary
// members. If toObject gives null, getOwnMember reports null afterwards.
bool ASFunction::setMember(String const& name, ASValue const& value)
{
    if (isPrototypeName(name)) {
        mPrototype = value.toObject();
        return true;
    }
    return ASObject::setMember(name, value);
}

bool ASFunction::getOwnMember(String const& name, ASValue* out)
{
    if (isPrototypeName(name)) {
        if (mPrototype)
            out->setObject(mPrototype.get_ptr());
        else
            *out = ASValue::null();
        return true;
    }
    return ASObject::getOwnMember(name, out);
}

// Cuts references to objects whose mark is below the given one: with mark 7, a prototype marked 6
// is dropped and one marked 7 stays.
void ASFunction::clearRefs(int mark)
{
    ASObject::clearRefs(mark);
    if (mPrototype && mPrototype->getMark() < mark)
        mPrototype = nullptr;
}

void ASFunction::markReferences()
{
    ASObject::markReferences();
    if (mPrototype)
        mPrototype->thisAlive();
}

// ---- ASCppFunction ----------------------------------------------------------------------------

ASCppFunction::ASCppFunction(Player* player, Callback callback) : ASFunction(player), mCallback(callback) {}

void ASCppFunction::operator()(FunctionCall const& call)
{
    if (mCallback)
        mCallback(call);
}

// ---- ASScriptFunction -------------------------------------------------------------------------

ASScriptFunction::ASScriptFunction(Player* player, ActionBuffer* buffer, int startPc,
                                   array<WithStackEntry> const& withStack)
    : ASFunction(player), mBuffer(buffer), mWithStack(withStack), mStartPc(startPc)
{
    setThisReference(this);
}

ASScriptFunction::~ASScriptFunction() = default;

// Built-in function methods come before own members, so a script member stored under the name call
// is hidden by the built-in.
bool ASScriptFunction::getOwnMember(String const& name, ASValue* out)
{
    if (get_builtin(kBuiltinFunction, name, out))
        return true;
    return ASFunction::getOwnMember(name, out);
}

void ASScriptFunction::clearRefs(int mark)
{
    ASFunction::clearRefs(mark);
    for (int i = 0; i < mWithStack.size(); ++i) {
        if (mWithStack[i].object && mWithStack[i].object->getMark() < mark)
            mWithStack[i].object = nullptr;
    }
}

void ASScriptFunction::markReferences()
{
    ASFunction::markReferences();
    // With scopes are held strongly: an object reachable only through them stays alive.
    for (int i = 0; i < mWithStack.size(); ++i) {
        if (mWithStack[i].object)
            mWithStack[i].object->thisAlive();
    }
}

void ASScriptFunction::operator()(FunctionCall const& call)
{
    if (!mBuffer)
        return;
    // The body may release the function or its target, so both are held until the return.
    smart_ptr<ASObject> target(mTarget.get_ptr());
    smart_ptr<ASObject> keepSelf(this);

    // Later choices override earlier ones: the caller's environment, then that of the this object,
    // then the target character's if it passes the test below. Arguments are still read from
    // call.env.
    ASEnvironment* env = call.env;
    if (call.thisPtr && call.thisPtr->getEnvironment())
        env = call.thisPtr->getEnvironment();
    ASObject* thisObject = call.thisPtr;
    if (thisObject && thisObject->getThisReference())
        thisObject = thisObject->getThisReference();
    if (!thisObject && env)
        thisObject = env->getTarget();
    if (Character* c = castTo<Character>(target.get_ptr())) {
        if ((c->getDepth() != 0 || (!c->getParent() && c->getId() == -1)) && c->getEnvironment())
            env = c->getEnvironment();
    }
    if (!env)
        return;
    smart_ptr<ASObject> keepThis(thisObject);
    ASValue thisValue = thisObject ? ASValue(thisObject) : ASValue::null();

    // Taken before the first local is added, so that setLocalFrameSize at the end removes this
    // call's locals.
    int frameSize = env->getLocalFrameSize();
    env->addLocal(String(), ASValue());
    int declared = mArgs.size();
    // With 2 declared parameters, 3 passed arguments bind 2 and 1 passed argument binds 1; a
    // parameter without an argument gets no local or register here.
    int bound = call.nargs < declared ? call.nargs : declared;
    if (mIsFunction2) {
        env->pushRegisterFrame(mRegisterCount);
        for (int i = 0; i < bound; ++i) {
            if (mArgs[i].registerIndex != 0) {
                // A register outside the call's own is ignored rather than written.
                if (ASValue* r = env->localRegister(mArgs[i].registerIndex))
                    *r = call.arg(i);
            } else {
                env->addLocal(mArgs[i].name, call.arg(i));
            }
        }
        // Preloads fill registers from 1 in a fixed order: this, arguments, super, root, parent,
        // global. With only this and root requested, this goes to 1 and root to 2. Parameters are
        // bound earlier, so a preload overwrites one that uses the same register.
        int next = 1;
        auto preload = [&](ASValue const& v) {
            if (ASValue* r = env->localRegister(next))
                *r = v;
            ++next;
        };
        if (mFlags & kPreloadThis)
            preload(thisValue);
        if (!(mFlags & kSuppressThis))
            env->addLocal("this", thisValue);
        if (!(mFlags & kSuppressArguments) || (mFlags & kPreloadArguments)) {
            ASArray* args = create<ASArray>(env->getPlayer());
            ASValue argsValue(args);
            for (int i = 0; i < call.nargs && i < ASArray::kMaxLength; ++i)
                args->push(call.arg(i));
            if (mFlags & kPreloadArguments)
                preload(argsValue);
            if (!(mFlags & kSuppressArguments))
                env->addLocal("arguments", argsValue);
        }
        if (mFlags & kPreloadSuper) {
            // Read from the object the caller passed, not from thisObject, which may have been
            // replaced by a this reference or the target.
            ASObject* super = call.thisPtr ? call.thisPtr->getProto() : nullptr;
            preload(super ? ASValue(super) : ASValue());
        }
        if (!(mFlags & kSuppressSuper) && call.thisPtr)
            env->addLocal("super", ASValue(call.thisPtr->getProto()));
        if (mFlags & kPreloadRoot) {
            Player* player = env->getPlayer();
            Root* root = player ? player->getRoot() : nullptr;
            preload(root ? ASValue(root->getRootMovie()) : ASValue());
        }
        if (mFlags & kPreloadParent)
            preload(env->getVariable("_parent", array<WithStackEntry>()));
        if (mFlags & kPreloadGlobal) {
            Player* player = getPlayer();
            preload(player ? ASValue(player->getGlobal()) : ASValue());
        }
    } else {
        for (int i = 0; i < bound; ++i)
            env->addLocal(mArgs[i].name, call.arg(i));
        env->setLocal("this", thisValue);
        if (call.thisPtr)
            env->addLocal("super", ASValue(call.thisPtr->getProto()));
    }

    // Anything the body leaves above this level is discarded; arguments below it stay for the
    // caller to remove.
    int stackSize = env->getStackSize();
    mBuffer->execute(env, mStartPc, mLength, call.result, mWithStack, mIsFunction2);
    env->setStackSize(stackSize);
    env->setLocalFrameSize(frameSize);
    if (mIsFunction2)
        env->popRegisterFrame();
}

// ---- calls ------------------------------------------------------------------------------------

ASValue call_method(ASValue const& function, ASEnvironment* env, ASValue const& thisValue, int nargs,
                    int firstArg, char const* name)
{
    // A value that is not a function yields this default result, so callers need not test first.
    ASValue result;
    ASFunction* fn = function.toFunction();
    if (!fn)
        return result;
    smart_ptr<ASObject> keep(fn);
    FunctionCall call{&result, thisValue.toObject(), thisValue, env, nargs, firstArg, name};
    (*fn)(call);
    return result;
}

// Looks the name up as a variable of env, not as a member of obj, which serves only as this. The
// arguments are also removed here: with a stack of 4 and 2 arguments, the size grows to 6, the
// first argument is at 5, and the stack returns to 4.
String call_method(ASEnvironment* env, ASObject* obj, char const* name, ASValue const* args, int nargs)
{
    if (!env)
        return String();
    for (int i = nargs - 1; i >= 0; --i)
        env->push(args[i]);
    int size = env->getStackSize();
    ASValue f = env->getVariable(String(name ? name : ""), array<WithStackEntry>());
    ASValue r = call_method(f, env, obj ? ASValue(obj) : ASValue::null(), nargs, size - 1, name);
    env->setStackSize(size - nargs);
    return r.toString();
}

} // namespace vecta
