#pragma once
// The natives every script object answers (map 0 of the built-in methods) and the global
// "Object" constructor. Names given to them are used as the member table uses names.
#include "vecta/script/object/ASFunction.h"

namespace vecta {

struct ASObjectMethods {
    // A new plain object; arguments are ignored.
    static void ctor(FunctionCall const& call);
    // name, getter, setter: a not enumerated property; true only with exactly three arguments.
    static void addProperty(FunctionCall const& call);
    // symbol name, constructor: true when the target's movie exports the symbol and the
    // constructor is a function.
    static void registerClass(FunctionCall const& call);
    // Own members only: built-in methods, prototype members and clip properties do not count.
    static void hasOwnProperty(FunctionCall const& call);
    static void watch(FunctionCall const& call);
    static void unwatch(FunctionCall const& call);
    // Accepted and ignored: no listener is registered.
    static void addEventListener(FunctionCall const& call);
    // Prints the object's dump; bound by no map, native code may bind it.
    static void dump(FunctionCall const& call);
};

} // namespace vecta
