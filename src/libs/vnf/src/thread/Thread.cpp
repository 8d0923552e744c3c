#include "vnf/thread/Thread.h"

#include "vnf/app/Globals.h"

namespace vnf {

bool Thread::sIsMain()
{
    Globals* g = GetGlobals();
    return g && g->threadMgr.IsMain();
}

} // namespace vnf
