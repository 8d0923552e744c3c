/*
 * Maps an event code to the script member name under which its handler is looked up. The table
 * order must match the codes: code 12 gives onEnterFrame, while a code below 0 or above 26 gives
 * INVALID.
 */
#include "vecta/script/interpreter/EventId.h"

namespace vecta {

char const* EventId::getFunctionName() const
{
    static char const* const kNames[] = {
        "INVALID",      "onPress",      "onRelease",   "onRelease_Outside", "onRoll_Over",
        "onRoll_Out",   "onDrag_Over",  "onDrag_Out",  "onKeyPress",        "onInitialize",
        "onLoad",       "onUnload",     "onEnterFrame", "onMouseDown",      "onMouseUp",
        "onMouseMove",  "onKeyDown",    "onKeyUp",     "onData",            "onConstruct",
        "onSetFocus",   "onKillFocus",  "onLoadComplete", "onLoadError",     "onLoadInit",
        "onLoadProgress", "onLoadStart",
    };
    if (code < 0 || code >= static_cast<int>(sizeof kNames / sizeof kNames[0]))
        return kNames[0];
    return kNames[code];
}

} // namespace vecta
