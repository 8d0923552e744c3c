/*
 * Runs a callback with two user pointers on a framework thread. The state goes from ready to
 * started and back to ready when the callback returns, so the same object can be started again;
 * failed means the thread could not be created or started.
 */
#include "vnwebtools/Thread.h"

#include <cstring>

#include "vnf/thread/Thread.h"
#include "vnwebtools/Memory.h"

namespace vnwt {

class VNWTVNFThread : public vnf::Thread4k {
public:
    explicit VNWTVNFThread(vnwt::Thread* owner) : m_owner(owner) {}
    void Run() override { vnwt::Thread::RunStatic(m_owner); }

private:
    vnwt::Thread* m_owner;
};

Thread::Thread(Callback callback, void* user1, void* user2, char const* name)
    : m_callback(callback), m_user1(user1), m_user2(user2)
{
    // The name is copied, so the caller's string need not outlive the call.
    if (name) {
        std::size_t length = std::strlen(name);
        m_name = static_cast<char*>(VnwtAlloc(length + 1, MEMHINT_WEBTOOLS, __FILE__, __func__, __LINE__));
        if (m_name)
            std::memcpy(m_name, name, length + 1);
    }
    m_thread = New<VNWTVNFThread>(this);
    m_state.store(m_thread ? STATE_READY : STATE_FAILED, std::memory_order_release);
}

Thread::~Thread()
{
    // Waits for the callback, since the running thread still uses this object.
    Join();
    Delete(m_thread);
    VnwtFree(m_name);
}

int Thread::FrameworkPriority(Priority priority)
{
    switch (priority) {
    case PRIORITY_HIGHEST:
    case PRIORITY_HIGH:
        return vnf::Thread::PRIORITY_MAX;
    case PRIORITY_LOW:
    case PRIORITY_LOWEST:
        return vnf::Thread::PRIORITY_MIN;
    default:
        return vnf::Thread::PRIORITY_NORM;
    }
}

void Thread::Start(Priority priority)
{
    if (!m_thread || GetState() != STATE_READY)
        return;
    // Stored before the start: a short callback may finish first, and a later store would
    // overwrite its STATE_READY for good.
    m_state.store(STATE_STARTED, std::memory_order_release);
    if (!m_thread->Start(FrameworkPriority(priority)))
        m_state.store(STATE_FAILED, std::memory_order_release);
}

void Thread::Join()
{
    if (m_thread)
        m_thread->Join();
}

void Thread::Sleep(unsigned ms)
{
    vnf::Thread::Sleep(ms);
}

void Thread::RunStatic(Thread* thread)
{
    if (thread)
        thread->RunInstance();
}

void Thread::RunInstance()
{
    if (m_callback)
        m_callback(m_user1, m_user2);
    m_state.store(STATE_READY, std::memory_order_release);
}

} // namespace vnwt
