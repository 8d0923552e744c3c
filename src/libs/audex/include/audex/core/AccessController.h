#pragma once
// Readers-writer gate of the engine's object stores. Readers have precedence: a waiting writer
// does not hold off new readers and enters only when no reader holds the gate. Not re-entrant:
// a thread holding any access must not ask the same gate for write access.
#include "vnf/thread/Condition.h"
#include "vnf/thread/Mutex.h"

namespace audex {

class AccessController {
public:
    AccessController();
    ~AccessController() = default;
    AccessController(AccessController const&) = delete;
    AccessController& operator=(AccessController const&) = delete;

    void GetReadAccess();
    void ReleaseReadAccess();
    void GetWriteAccess();
    void ReleaseWriteAccess();

    int GetReaderCount();

private:
    // Waiters block on the condition instead of polling every millisecond; the precedence rule
    // is the same.
    vnf::Mutex mMutex;
    vnf::Condition mChanged;
    int mReaders = 0;
    int mWriter = 0;
};

class ReadAccess {
public:
    explicit ReadAccess(AccessController& g) : mGate(g) { mGate.GetReadAccess(); }
    ~ReadAccess() { mGate.ReleaseReadAccess(); }
    ReadAccess(ReadAccess const&) = delete;
    ReadAccess& operator=(ReadAccess const&) = delete;

private:
    AccessController& mGate;
};

class WriteAccess {
public:
    explicit WriteAccess(AccessController& g) : mGate(g) { mGate.GetWriteAccess(); }
    ~WriteAccess() { mGate.ReleaseWriteAccess(); }
    WriteAccess(WriteAccess const&) = delete;
    WriteAccess& operator=(WriteAccess const&) = delete;

private:
    AccessController& mGate;
};

} // namespace audex
