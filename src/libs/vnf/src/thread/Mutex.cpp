#include "vnf/thread/Mutex.h"

namespace vnf {

// Zero-initialised before any constructor runs, which is already a usable default mutex.
Mutex AtomicLock(MUTEX_DEFAULT);

Mutex::Mutex(MutexType type)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    if (type == MUTEX_RECURSIVE)
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mMutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(&mMutex);
}

void Mutex::Lock()
{
    pthread_mutex_lock(&mMutex);
}

void Mutex::Unlock()
{
    pthread_mutex_unlock(&mMutex);
}

bool Mutex::TryLock()
{
    return pthread_mutex_trylock(&mMutex) == 0;
}

} // namespace vnf
