#pragma once
// A per-thread variable, registered at process start by a static object. Every framework thread
// gets its own copy of the default value when it starts (ThreadMgr::OnStartThread) and loses
// it when it ends; a thread that ends without the framework's exit step has its copy freed by
// the platform key's destructor.
#include <atomic>
#include <pthread.h>

namespace vnf {

class TlsNode {
public:
    // onThreadEnd receives the value of a thread that ends without the exit step and must
    // free it with std::free; null means std::free alone.
    TlsNode(void const* defaultValue, unsigned size, void (*onThreadEnd)(void*) = nullptr);
    TlsNode(TlsNode const&) = delete;
    TlsNode& operator=(TlsNode const&) = delete;

    static TlsNode* GetHead();
    TlsNode* GetNext() const { return mNext; }

    // Creates the platform key when it does not exist yet.
    void CreateKey();
    // The calling thread's value, or null.
    void* GetValue() const;
    // The calling thread's value, made from the default when it has none. Null when the
    // memory or the key cannot be had.
    void* GetOrCreateValue();
    // Frees the calling thread's value and forgets it.
    void FreeValue();

    unsigned GetSize() const { return mSize; }

private:
    TlsNode* mNext = nullptr;
    void const* mDefault;
    unsigned mSize;
    void (*mOnThreadEnd)(void*);
    pthread_key_t mKey{};
    // Set once, after mKey is made; readers need no lock.
    std::atomic<bool> mHasKey{false};
};

} // namespace vnf
