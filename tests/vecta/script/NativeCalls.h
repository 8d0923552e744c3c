#pragma once
// Calling natives and script methods from tests the way the interpreter does: the arguments
// pushed last first on an environment's stack, the result read back.
#include <vector>

#include "vecta/script/interpreter/ASEnvironment.h"
#include "vecta/script/object/ASFunction.h"

namespace vectatest {

inline vecta::ASValue callNative(vecta::ASEnvironment* env, vecta::ASCppFunction::Callback f, vecta::ASObject* self,
                                 std::vector<vecta::ASValue> const& args = {})
{
    int base = env->getStackSize();
    for (int i = static_cast<int>(args.size()) - 1; i >= 0; --i)
        env->push(args[static_cast<std::size_t>(i)]);
    vecta::ASValue result;
    vecta::ASValue thisValue(self);
    vecta::FunctionCall call{&result, self, thisValue, env, static_cast<int>(args.size()), env->getStackSize() - 1,
                             "test"};
    f(call);
    env->setStackSize(base);
    return result;
}

// Calls the member of that name, found through the object's member lookup.
inline vecta::ASValue callMember(vecta::ASEnvironment* env, vecta::ASObject* self, char const* name,
                                 std::vector<vecta::ASValue> const& args = {})
{
    vecta::ASValue fn;
    if (!self->getMember(name, &fn))
        return vecta::ASValue();
    int base = env->getStackSize();
    for (int i = static_cast<int>(args.size()) - 1; i >= 0; --i)
        env->push(args[static_cast<std::size_t>(i)]);
    vecta::ASValue r = vecta::call_method(fn, env, vecta::ASValue(self), static_cast<int>(args.size()),
                                          env->getStackSize() - 1, name);
    env->setStackSize(base);
    return r;
}

inline double numberMember(vecta::ASObject* o, char const* name)
{
    vecta::ASValue v;
    o->getMember(name, &v);
    return v.toNumber();
}

} // namespace vectatest
