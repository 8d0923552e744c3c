#pragma once
// The global math object: a plain object with eight constants and eighteen functions, reached
// as Math, math, Math.PI ... since member names ignore case.
#include "vecta/script/object/ASFunction.h"

namespace vecta {

struct ASMath {
    static ASObject* mathInit(Player* player);
    // The random source of "random" (the library's shared generator by default); tests may
    // replace it, null restores it.
    using RandomSource = std::uint32_t (*)();
    static void setRandomSource(RandomSource source);
};

} // namespace vecta
