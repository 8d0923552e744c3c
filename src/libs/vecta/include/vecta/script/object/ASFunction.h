#pragma once
// Callable script values. A native function wraps a callback of the engine or the game; a
// script function runs a range of the action buffer it was defined in, sharing its bytes.
// Both are called through a FunctionCall whose arguments lie on an environment's stack:
// argument i at firstArgBottomIndex - i, so callers push the last argument first.
#include <cstdint>

#include "vecta/core/Array.h"
#include "vecta/core/RefCounted.h"
#include "vecta/script/interpreter/ASEnvironment.h"
#include "vecta/script/object/ASObject.h"
#include "vecta/script/interpreter/ActionBuffer.h"

namespace vecta {

struct FunctionCall {
    ASValue* result;
    ASObject* thisPtr;
    ASValue const& thisValue;
    ASEnvironment* env;
    int nargs;
    int firstArgBottomIndex;
    char const* name;

    // Missing arguments read as undefined.
    ASValue const& arg(int i) const;
};

class ASFunction : public ASObject {
public:
    static constexpr int kClassId = 4;

    explicit ASFunction(Player* player);
    ~ASFunction() override;

    bool is(int classId) const override { return classId == kClassId || classId == ASObject::kClassId; }
    char const* toString() override;
    char const* typeOf() const override { return "function"; }
    bool setMember(String const& name, ASValue const& value) override;
    bool getOwnMember(String const& name, ASValue* out) override;
    void clearRefs(int mark) override;
    void markReferences() override;

    virtual void operator()(FunctionCall const& call) = 0;
    ASObject* getPrototype() const { return mPrototype.get_ptr(); }

private:
    smart_ptr<ASObject> mPrototype;
    char mText[32];
};

class ASCppFunction : public ASFunction {
public:
    static constexpr int kClassId = 5;
    using Callback = void (*)(FunctionCall const&);

    ASCppFunction(Player* player, Callback callback);
    bool is(int classId) const override { return classId == kClassId || ASFunction::is(classId); }
    void operator()(FunctionCall const& call) override;
    Callback getCallback() const { return mCallback; }

private:
    Callback mCallback;
};

class ASScriptFunction : public ASFunction {
public:
    static constexpr int kClassId = 6;

    struct ArgSpec {
        int registerIndex = 0;
        String name;
    };

    ASScriptFunction(Player* player, ActionBuffer* buffer, int startPc, array<WithStackEntry> const& withStack);
    ~ASScriptFunction() override;

    bool is(int classId) const override { return classId == kClassId || ASFunction::is(classId); }
    bool getOwnMember(String const& name, ASValue* out) override;
    void clearRefs(int mark) override;
    void markReferences() override;
    void operator()(FunctionCall const& call) override;

    ActionBuffer* getBuffer() const { return mBuffer.get_ptr(); }
    int getStartPc() const { return mStartPc; }
    int getLength() const { return mLength; }
    void setLength(int length) { mLength = length; }
    array<ArgSpec>& getArgs() { return mArgs; }
    void setFunction2(int registerCount, int flags)
    {
        mIsFunction2 = true;
        mRegisterCount = registerCount;
        mFlags = flags;
    }
    bool isFunction2() const { return mIsFunction2; }
    int getRegisterCount() const { return mRegisterCount; }
    int getFlags() const { return mFlags; }
    void setTarget(ASObject* target) { mTarget = target; }

    enum Flags {
        kPreloadThis = 0x001, kSuppressThis = 0x002, kPreloadArguments = 0x004, kSuppressArguments = 0x008,
        kPreloadSuper = 0x010, kSuppressSuper = 0x020, kPreloadRoot = 0x040, kPreloadParent = 0x080,
        kPreloadGlobal = 0x100,
    };

private:
    smart_ptr<ActionBuffer> mBuffer;
    array<WithStackEntry> mWithStack;
    int mStartPc;
    int mLength = 0;
    array<ArgSpec> mArgs;
    bool mIsFunction2 = false;
    int mRegisterCount = 0;
    int mFlags = 0;
    weak_ptr<ASObject> mTarget;
};

// Calls a function value; undefined when the value is no function.
ASValue call_method(ASValue const& function, ASEnvironment* env, ASValue const& thisValue, int nargs,
                    int firstArg, char const* name);
// Calls a method by name (a path may name it) from native code; the text of a string result,
// else the empty text.
String call_method(ASEnvironment* env, ASObject* obj, char const* name, ASValue const* args, int nargs);

// The constructor every object counts as an instance of at the end of its chain.
void object_ctor(FunctionCall const& call);

} // namespace vecta
