#pragma once
// The web tools' lock: a plain, non-recursive framework mutex (a thread that locks it twice
// waits for itself).
#include "vnwebtools/Managed.h"

namespace vnf {
class Mutex;
}

namespace vnwt {

class Mutex : public NonCopyable {
public:
    Mutex();
    ~Mutex() override;

    void Lock();
    void Unlock();
    // True when acquired without waiting (and when there is no framework mutex).
    bool TryLock();
    bool IsValid() const { return m_mutex != nullptr; }

private:
    vnf::Mutex* m_mutex;
};

class MutexLock {
public:
    explicit MutexLock(Mutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
    ~MutexLock() { m_mutex.Unlock(); }
    MutexLock(MutexLock const&) = delete;
    MutexLock& operator=(MutexLock const&) = delete;

private:
    Mutex& m_mutex;
};

} // namespace vnwt
