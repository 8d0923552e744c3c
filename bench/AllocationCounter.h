#pragma once
// Counts the allocations made while it is pushed on the calling thread's custom-allocator
// stack; every request falls through to the heap.
#include "vnf/memory/CustomAllocator.h"

#include <cstddef>

namespace vnbench {

class AllocationCounter : public CustomAllocator {
public:
    ~AllocationCounter() override { Unregister(); }
    void* Alloc(std::size_t) override
    {
        ++count;
        return nullptr;
    }
    void Free(void*) override {}
    bool Owns(void const*) const override { return false; }
    long count = 0;
};

} // namespace vnbench
