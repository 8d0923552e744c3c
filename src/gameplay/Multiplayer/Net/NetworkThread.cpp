/*
 * Runs the work on the calling thread, through Start or through the thread entry, which returns
 * null either way.
 */
#include "Multiplayer/Net/NetworkThread.h"

void NetworkThread::Start()
{
    m_active.store(1);
    Run();
}

void* NetworkThreadRun(void* thread)
{
    if (thread != nullptr)
        static_cast<NetworkThread*>(thread)->Run();
    return nullptr;
}
