/*
 * Wraps a framework mutex; when there is none because its allocation failed, Lock and Unlock do
 * nothing and TryLock reports true.
 */
#include "vnwebtools/Mutex.h"

#include "vnf/thread/Mutex.h"
#include "vnwebtools/Memory.h"

namespace vnwt {

Mutex::Mutex() : m_mutex(New<vnf::Mutex>(vnf::MUTEX_DEFAULT)) {}

Mutex::~Mutex()
{
    Delete(m_mutex);
}

void Mutex::Lock()
{
    if (m_mutex)
        m_mutex->Lock();
}

void Mutex::Unlock()
{
    if (m_mutex)
        m_mutex->Unlock();
}

bool Mutex::TryLock()
{
    return m_mutex ? m_mutex->TryLock() : true;
}

} // namespace vnwt
