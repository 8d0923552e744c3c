#pragma once
// Bump arena: allocation moves a cursor, a single free does nothing, and the whole arena is
// released at once when it is destroyed (only when it allocated its block itself). Requests
// beyond the capacity are refused (null), so callers fall back to the heap instead of running
// past the block. Blocks are 16-byte aligned.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "vnf/memory/CustomAllocator.h"

class ForwardAllocator : public CustomAllocator {
public:
    static constexpr std::size_t kAlignment = 16;

    // An arena of `size` bytes taken from the heap.
    explicit ForwardAllocator(std::size_t size);
    // An arena over the caller's buffer; the buffer is not freed by the arena.
    ForwardAllocator(void* buffer, std::size_t size);
    ~ForwardAllocator() override;

    void* Alloc(std::size_t size) override;
    void Free(void* p) override;
    bool Owns(void const* p) const override;
    void GetBounds(void const*& begin, void const*& end) const override;

    // Bytes between the start of the arena and the cursor (alignment padding included).
    std::size_t GetAllocatedSize() const;
    std::size_t GetRemainingSize() const;
    std::size_t GetCapacity() const { return capacity; }

private:
    bool owned;
    unsigned char* block;   // start of the arena
    std::size_t capacity;   // bytes from block
    std::atomic<std::uintptr_t> cursor; // next free byte
};
