#include "vnf/app/Globals.h"

#include <atomic>

namespace vnf {

// Read by framework threads (main-thread checks, thread lookups) while main creates and deletes.
static std::atomic<Globals*> gGlobals{nullptr};

Globals::Globals() = default;
Globals::~Globals() = default;

Globals* GetGlobals()
{
    return gGlobals.load(std::memory_order_acquire);
}

Globals* init()
{
    if (!gGlobals)
        gGlobals = new Globals();
    return gGlobals.load(std::memory_order_acquire);
}

void DestroyGlobals()
{
    // Unpublished first: a thread still finishing looks them up and must find none.
    delete gGlobals.exchange(nullptr, std::memory_order_acq_rel);
}

} // namespace vnf
