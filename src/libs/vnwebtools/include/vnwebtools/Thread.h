#pragma once
// A named thread that runs a callback with two user values, over the framework thread.
// Started once; a user that needs another run makes a new object. Destroying it waits for the
// callback to return. The framework gives every thread at least 256 KiB of stack, which is what
// a TLS transfer needs, whatever size is asked for here.
#include <atomic>
#include <cstdint>

namespace vnwt {

class VNWTVNFThread;

class Thread {
public:
    using Callback = void (*)(void*, void*);

    enum Priority : int {
        PRIORITY_HIGHEST = 0,
        PRIORITY_HIGH = 1,
        PRIORITY_NORMAL = 2,
        PRIORITY_LOW = 3,
        PRIORITY_LOWEST = 4,
    };

    enum State : int32_t {
        STATE_NEW = 0,
        STATE_READY = 1,
        STATE_STARTED = 2,
        STATE_FAILED = 3,
    };

    Thread(Callback callback, void* user1, void* user2, char const* name);
    ~Thread();
    Thread(Thread const&) = delete;
    Thread& operator=(Thread const&) = delete;

    void Start(Priority priority);
    void Join();
    int32_t GetState() const { return m_state.load(std::memory_order_acquire); }
    char const* GetName() const { return m_name; }

    static void Sleep(unsigned ms);
    // The framework priority that Start passes on for a priority.
    static int FrameworkPriority(Priority priority);
    static void RunStatic(Thread* thread);
    void RunInstance();

private:
    Callback m_callback;
    void* m_user1;
    void* m_user2;
    char* m_name = nullptr;
    std::atomic<int32_t> m_state{STATE_NEW};
    VNWTVNFThread* m_thread = nullptr;
};

} // namespace vnwt
