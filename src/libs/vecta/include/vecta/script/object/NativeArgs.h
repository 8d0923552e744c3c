#pragma once
// Small readers shared by the natives of the built-in classes: the call's player, numbers
// narrowed to single precision, and native methods added as built-in members.
#include <cmath>
#include <cstdint>

#include "vecta/script/interpreter/ASEnvironment.h"
#include "vecta/script/object/ASFunction.h"
#include "vecta/script/object/ASObject.h"

namespace vecta {

inline Player* callPlayer(FunctionCall const& call)
{
    return call.env ? call.env->getPlayer() : nullptr;
}

// The value as a float; NaN and infinities (also after narrowing) give 0.
inline float finiteFloat(ASValue const& v)
{
    float f = static_cast<float>(v.toNumber());
    return std::isfinite(f) ? f : 0.0f;
}

inline float narrowFloat(ASValue const& v)
{
    return static_cast<float>(v.toNumber());
}

inline void addBuiltinNative(ASObject* object, char const* name, ASCppFunction::Callback callback)
{
    ASValue f;
    f.setASCppFunction(callback);
    object->builtinMember(name, f);
}

inline void setResult(FunctionCall const& call, ASValue const& v)
{
    if (call.result)
        *call.result = v;
}

} // namespace vecta
