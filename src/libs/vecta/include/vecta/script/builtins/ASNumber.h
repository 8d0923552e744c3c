#pragma once
// Booleans and numbers are plain values, never objects: these are the global conversion
// functions "Boolean" and "Number", the methods of boolean and number values (maps 3 and 2 of
// the built-in methods) and the number-parsing globals.
#include "vecta/script/object/ASFunction.h"

namespace vecta {

struct ASBoolean {
    // toBool of the one argument; false with any other count.
    static void ctor(FunctionCall const& call);
    static void toString(FunctionCall const& call);
    // Leaves the result undefined.
    static void valueOf(FunctionCall const& call);
};

struct ASNumber {
    // toNumber of the one argument; 0 with any other count.
    static void ctor(FunctionCall const& call);
    // Without argument the value's text; with a radix of 2 to 36 the digits of its integer part.
    static void toString(FunctionCall const& call);
    static void valueOf(FunctionCall const& call);
    static void isNaN(FunctionCall const& call);
    // The whole text of a string argument, or NaN.
    static void parseFloat(FunctionCall const& call);
    // Decimal only: a radix argument is reported and not used.
    static void parseInt(FunctionCall const& call);

    // The digits of v in the radix (2 to 36), a minus sign in front of negative values.
    static void formatRadix(std::int32_t v, int radix, String& out);
};

} // namespace vecta
