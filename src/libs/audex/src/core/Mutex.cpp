/*
 * Wraps a platform mutex allocated on the heap. If the allocation fails, an assertion is logged
 * and locking turns into a no-op.
 */
#include "audex/core/Mutex.h"

#include "audex/core/AudexLog.h"
#include "audex/core/AudexNew.h"

namespace audex {

Mutex::Mutex(bool recursive) : mRecursive(recursive)
{
    mMutex = New<vnf::Mutex>(recursive ? vnf::MUTEX_RECURSIVE : vnf::MUTEX_DEFAULT);
    if (!mMutex)
        LogAssert("Mutex", 27, "Could not allocate VNF mutex, operation will not be mutexed\n");
}

Mutex::Mutex(Mutex const& other) : mRecursive(other.mRecursive)
{
    // A copy gets a fresh, unlocked mutex of the same kind, so the two never exclude each other.
    mMutex = New<vnf::Mutex>(mRecursive ? vnf::MUTEX_RECURSIVE : vnf::MUTEX_DEFAULT);
    if (!mMutex)
        LogAssert("Mutex", 94, "Could not allocate VNF mutex, operation will not be mutexed\n");
}

Mutex::~Mutex() { Delete(mMutex); }

void Mutex::Lock()
{
    if (mMutex)
        mMutex->Lock();
}

void Mutex::Unlock()
{
    if (mMutex)
        mMutex->Unlock();
}

// Reports success when there is no mutex, so callers carry on just as they do after Lock.
bool Mutex::TryLock() { return mMutex ? mMutex->TryLock() : true; }

} // namespace audex
