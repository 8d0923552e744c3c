#pragma once
// A handle for a piece of network work with a cancel request. Start runs the work on the
// calling thread; a caller that wants it elsewhere hands NetworkThreadRun and the object to
// a thread of its own.
#include <atomic>

class NetworkThread {
public:
    virtual ~NetworkThread() = default;

    virtual void Start();
    virtual void WaitStop() {}
    virtual bool IsActive() { return m_active.load(); }
    virtual void TryToCancel() { m_cancelRequested.store(1); }

    bool IsCancelRequested() const { return m_cancelRequested.load() != 0; }

protected:
    friend void* NetworkThreadRun(void* thread);
    virtual void Run() = 0;

private:
    // Atomic: the cancel request comes from another thread than the one running the work.
    std::atomic<unsigned char> m_active{0};
    std::atomic<unsigned char> m_cancelRequested{0};
};

// Thread entry: runs the work of the NetworkThread it is given.
void* NetworkThreadRun(void* thread);
