#pragma once
// Counts the calling thread's allocations while it lives: it sits on top of the thread's
// custom-allocator stack and lets every request fall through to the heap.
#include "vnf/memory/CustomAllocator.h"

#include <atomic>

namespace vntest {

class AllocationCounter : public CustomAllocator {
public:
    AllocationCounter() { PushCustomAllocator(this); }
    ~AllocationCounter() override
    {
        PopCustomAllocator();
        Unregister();
    }
    void* Alloc(std::size_t) override
    {
        m_count.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    void Free(void*) override {}
    bool Owns(void const*) const override { return false; }
    int Count() const { return m_count.load(std::memory_order_relaxed); }

private:
    std::atomic<int> m_count{0};
};

} // namespace vntest
