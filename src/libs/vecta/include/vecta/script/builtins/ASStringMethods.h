#pragma once
// The methods of string values (map 4 of the built-in methods), the global "String" and the
// two text-to-number parsers. Positions and counts are in UTF-8 characters except "length"
// and the start offsets of indexOf and lastIndexOf, which count bytes. No method changes the
// string it is called on; the parsers do not depend on the C locale.
#include "vecta/script/object/ASFunction.h"

namespace vecta {

struct ASStringMethods {
    // The whole text as a number (leading white space allowed, nothing may follow).
    static bool toNumber(double* out, char const* text);
    // The same in base 10, saturated to 32 bits.
    static bool toNumber(int* out, char const* text);

    // The converted text of the one argument; the empty string with any other count.
    static void ctor(FunctionCall const& call);

    static void toString(FunctionCall const& call);
    static void fromCharCode(FunctionCall const& call);
    static void charCodeAt(FunctionCall const& call);
    static void concat(FunctionCall const& call);
    static void indexOf(FunctionCall const& call);
    static void lastIndexOf(FunctionCall const& call);
    static void slice(FunctionCall const& call);
    static void split(FunctionCall const& call);
    static void substring(FunctionCall const& call);
    static void substr(FunctionCall const& call);
    static void toLowerCase(FunctionCall const& call);
    static void toUpperCase(FunctionCall const& call);
    static void charAt(FunctionCall const& call);
    static void length(FunctionCall const& call);
};

} // namespace vecta
