#pragma once
// The global functions and the global object. fillGlobalObject adds the built-in classes and
// functions to a player's global object, not enumerated; a class plugs in with one line of its
// table (a native constructor, or an init function that builds its class object).
#include "vecta/script/object/ASFunction.h"

namespace vecta {

struct ASGlobal {
    static void trace(FunctionCall const& call);
    // function, interval, extras... or object, method name, interval, extras...: a timer or null.
    static void setInterval(FunctionCall const& call);
    static void clearInterval(FunctionCall const& call);
    static void getVersion(FunctionCall const& call);
    static void getActiveController(FunctionCall const& call);
    // object, names, flags to set, flags to clear: changes the attribute bits of own members.
    static void ASSetPropFlags(FunctionCall const& call);
};

void fillGlobalObject(Player* player, ASObject* global);

} // namespace vecta
