#include "vnf/app/Globals.h"

namespace vnf {

static Globals* gGlobals = nullptr;

Globals::Globals() = default;
Globals::~Globals() = default;

Globals* GetGlobals()
{
    return gGlobals;
}

Globals* init()
{
    if (!gGlobals)
        gGlobals = new Globals();
    return gGlobals;
}

void DestroyGlobals()
{
    delete gGlobals;
    gGlobals = nullptr;
}

} // namespace vnf
