/*
 * A lock with shared readers and one writer, built on a mutex and a condition. The mutex guards
 * the two counts and is free again while access is held, so long reads can overlap.
 */
#include "audex/core/AccessController.h"

namespace audex {

AccessController::AccessController() : mChanged(mMutex) {}

void AccessController::GetReadAccess()
{
    mMutex.Lock();
    while (mWriter != 0)
        mChanged.Wait(0);
    ++mReaders;
    mMutex.Unlock();
}

void AccessController::ReleaseReadAccess()
{
    mMutex.Lock();
    --mReaders;
    if (mReaders == 0)
        mChanged.Broadcast();
    mMutex.Unlock();
}

void AccessController::GetWriteAccess()
{
    mMutex.Lock();
    while (mWriter != 0 || mReaders != 0)
        mChanged.Wait(0);
    mWriter = 1;
    mMutex.Unlock();
}

void AccessController::ReleaseWriteAccess()
{
    mMutex.Lock();
    --mWriter;
    // Waiting readers and writers share one condition, so all are woken.
    mChanged.Broadcast();
    mMutex.Unlock();
}

int AccessController::GetReaderCount()
{
    mMutex.Lock();
    int n = mReaders;
    mMutex.Unlock();
    return n;
}

} // namespace audex
