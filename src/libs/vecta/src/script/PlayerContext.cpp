/*
 * Keeps one process-wide context pointer, null until set, without taking ownership of it.
 */
#include "vecta/script/PlayerContext.h"

namespace vecta {
namespace {
PlayerContext* s_defaultContext = nullptr;
}

PlayerContext* getDefaultContext()
{
    return s_defaultContext;
}

void setDefaultContext(PlayerContext* context)
{
    s_defaultContext = context;
}

} // namespace vecta
