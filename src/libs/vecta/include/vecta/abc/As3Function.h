#pragma once
// A method of an ActionScript 3 block: its method info and body as read from the block, and
// the interpreter of the small instruction subset that constructors and frame code use (push
// constants and scopes, look names up, read and initialise properties, call a method for its
// effect, return). Any other instruction ends the method with a log message.
#include <cstdint>

#include "vecta/abc/AbcDef.h"
#include "vecta/core/MemBuf.h"
#include "vecta/script/object/ASFunction.h"

namespace vecta {

class as_3_function : public ASFunction {
public:
    static constexpr int kClassId = 7;
    enum Flags { kHasOptional = 0x08, kHasParamNames = 0x80 };

    as_3_function(abc_def* block, int methodIndex, Player* player);
    ~as_3_function() override;

    bool is(int classId) const override { return classId == kClassId || ASFunction::is(classId); }
    void operator()(FunctionCall const& call) override;

    // The method info; the body after its method index.
    bool read(AbcCursor& in);
    bool read_body(AbcCursor& in);

    void execute(array<ASValue>& locals, array<ASValue>& stack, array<ASValue>& scopes, ASValue* result);

    // Null once the block is gone: the block owns its methods, so they only refer back to it.
    abc_def* getBlock() const { return mBlock.get_ptr(); }
    int getMethodIndex() const { return mMethodIndex; }
    int getName() const { return mName; }
    int getReturnType() const { return mReturnType; }
    array<int> const& getParamTypes() const { return mParamTypes; }
    std::uint8_t getFlags() const { return mFlags; }
    array<option_detail> const& getOptions() const { return mOptions; }
    int getMaxStack() const { return mMaxStack; }
    int getLocalCount() const { return mLocalCount; }
    int getInitScopeDepth() const { return mInitScopeDepth; }
    int getMaxScopeDepth() const { return mMaxScopeDepth; }
    MemBuf const& getCode() const { return mCode; }
    void setCode(MemBuf const& code) { mCode = code; }
    void setLocalCount(int count) { mLocalCount = count; }
    array<smart_ptr<except_info>> const& getExceptions() const { return mExceptions; }
    traits_list const& getTraits() const { return mTraits; }
    bool hasBody() const { return mHasBody; }

private:
    weak_ptr<abc_def> mBlock;
    int mMethodIndex;
    int mReturnType = 0;
    array<int> mParamTypes;
    int mName = 0;
    std::uint8_t mFlags = 0;
    array<option_detail> mOptions;
    int mMaxStack = 0;
    int mLocalCount = 0;
    int mInitScopeDepth = 0;
    int mMaxScopeDepth = 0;
    MemBuf mCode;
    array<smart_ptr<except_info>> mExceptions;
    traits_list mTraits;
    bool mHasBody = false;
};

} // namespace vecta
