/*
 * Counts references under the object's mutex; reaching zero deletes nothing here, and extra
 * releases stop at zero.
 */
#include "audex/core/Handlable.h"

namespace audex {

void Handlable::Retain()
{
    MutexLock lock(mutex);
    ++refCount;
}

void Handlable::Release()
{
    MutexLock lock(mutex);
    if (refCount > 0)
        --refCount;
}

int32_t Handlable::GetRefCount()
{
    MutexLock lock(mutex);
    return refCount;
}

} // namespace audex
