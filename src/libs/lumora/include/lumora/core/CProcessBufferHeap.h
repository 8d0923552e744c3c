#pragma once
// The per-thread scratch heap: one block used like a stack for short-lived working buffers.
// Releasing the topmost buffer gives its space back at once; a release deeper down is merged
// with its free neighbours and given back when everything above it has gone. A request that
// does not fit goes to the general engine heap (unless excess is disabled).
//
// Layout: the block is a run of 16-byte units after an 8-byte guard slot holding 0. Each
// buffer is a run of n units: an 8-byte header, the payload, an 8-byte footer; header and
// footer hold n while allocated and -n once free. Runs start 8 bytes past a 16-byte boundary,
// so every payload is 16-byte aligned (what operator new guarantees here, and what SSE data
// needs). A request of s bytes takes ceil(s / 16) + 1 units.
//
// Invariants: the run just below top is allocated (free runs on top are dropped at once) and
// two free runs are never adjacent. A buffer must be released on the thread that allocated it.
#include "lumora/core/ILogger.h"

#include <cstdint>

namespace lumora::core {

class CProcessBufferHeap {
public:
    static constexpr int UnitBytes = 16;

    explicit CProcessBufferHeap(int size);
    ~CProcessBufferHeap();
    CProcessBufferHeap(CProcessBufferHeap const&) = delete;
    CProcessBufferHeap& operator=(CProcessBufferHeap const&) = delete;

    // A payload of at least size bytes; a general-heap array when it does not fit and excess
    // is enabled; otherwise (or for a negative size) null.
    void* alloc(int size)
    {
        // Fast path, inline: a bump of top.
        if (size >= 0 && block) {
            std::int64_t const units = unitsForRequest(size);
            if (end - top >= units * 2)
                return push(units);
        }
        return allocSlow(size);
    }

    // Null is ignored; a pointer outside the block is taken for a general-heap array.
    void release(void* p)
    {
        // Fast path, inline: the topmost buffer goes, with the free run beneath it if any.
        auto const addr = reinterpret_cast<std::uintptr_t>(p);
        if (addr > reinterpret_cast<std::uintptr_t>(begin) && addr < reinterpret_cast<std::uintptr_t>(top)) {
            std::int64_t* h = static_cast<std::int64_t*>(p) - 1;
            std::int64_t const n = h[0];
            // Compared as a distance: a header read from payload data may hold any value,
            // and h + n * 2 could then point anywhere.
            auto const distance = static_cast<std::uint64_t>(top - h);
            if (n > 0 && distance == static_cast<std::uint64_t>(n) * 2u && top[-1] == n) {
                top = h;
                if (top[-1] < 0)
                    top += top[-1] * 2;
                return;
            }
        }
        releaseSlow(p);
    }

    // 0 done (or already that size), 1 refused (buffers are allocated and force is false),
    // 2 the block could not be allocated (the heap is then left without a block).
    int setSize(int size, bool force);
    // Logs every allocated buffer as address and payload bytes; returns how many there are.
    int dump(ILogger* logger, E_LOG_LEVEL level) const;

    // Bytes a single allocation can still get without leaving the block; -16 when full.
    int getAvailableMemory() const;
    int getSize() const;
    bool isEmpty() const { return top == begin; }
    bool isInside(void const* p) const;

    void setExcessEnabled(bool enabled) { excessEnabled = enabled; }
    bool isExcessEnabled() const { return excessEnabled; }

private:
    // Header and footer unit included.
    static std::int64_t unitsForRequest(int size)
    {
        return (static_cast<std::int64_t>(size) + UnitBytes - 1) / UnitBytes + 1;
    }
    // Takes a run of that many units at top; the caller has checked that it fits.
    void* push(std::int64_t units)
    {
        top[0] = units;
        top[units * 2 - 1] = units;
        void* payload = top + 1;
        top += units * 2;
        return payload;
    }
    void* allocSlow(int size);
    void releaseSlow(void* p);

    // Slots are 8 bytes; a unit is two slots.
    std::int64_t* block = nullptr;
    std::int64_t* begin = nullptr;
    std::int64_t* end = nullptr;
    std::int64_t* top = nullptr;
    int defaultSize;
    bool excessEnabled = true;
};

// The calling thread's heap (null when the engine has not set up this thread).
CProcessBufferHeap* getProcessBufferHeap();
// Without a heap, buffers come from the general heap.
void* allocProcessBuffer(int size);
void releaseProcessBuffer(void* p);
int getProcessBufferHeapAvailableMemory();
int getProcessBufferHeapSize();
// 0 done, 1 refused, 2 failed (see CProcessBufferHeap::setSize); without a heap, 2.
int setProcessBufferHeapSize(int size);
void setProcessBufferHeapExcessEnabled(bool enabled);
bool isProcessBufferHeapExcessEnabled();
int dumpProcessBufferAllocations(ILogger* logger, E_LOG_LEVEL level);
// The engine init step: the initialising thread's heap gets its working size at start and is
// given up at shut-down.
void processBufferHeapInit(bool starting);

// The main thread's scratch heap size.
constexpr int MainThreadProcessBufferHeapSize = 0x21800;

// Lets the calling thread's scratch requests overflow to the general heap for the life of a
// scope, then puts the previous setting back.
class SScopedProcessBufferExcess {
public:
    SScopedProcessBufferExcess() : previous(isProcessBufferHeapExcessEnabled())
    {
        setProcessBufferHeapExcessEnabled(true);
    }
    ~SScopedProcessBufferExcess() { setProcessBufferHeapExcessEnabled(previous); }
    SScopedProcessBufferExcess(SScopedProcessBufferExcess const&) = delete;
    SScopedProcessBufferExcess& operator=(SScopedProcessBufferExcess const&) = delete;

private:
    bool previous;
};

// Holds a buffer from allocProcessBuffer and releases it when it goes.
template <class T>
class SScopedProcessArray {
public:
    SScopedProcessArray() : ptr(nullptr) {}
    // A count whose byte size does not fit an int gives no buffer.
    explicit SScopedProcessArray(int count)
        : ptr(count < 0 || static_cast<std::uint64_t>(count) * sizeof(T) > 0x7FFFFFFFu
                  ? nullptr
                  : static_cast<T*>(allocProcessBuffer(static_cast<int>(count * sizeof(T)))))
    {
    }
    ~SScopedProcessArray()
    {
        if (ptr)
            releaseProcessBuffer(ptr);
        ptr = nullptr;
    }
    SScopedProcessArray(SScopedProcessArray const&) = delete;
    SScopedProcessArray& operator=(SScopedProcessArray const&) = delete;

    T* get() const { return ptr; }
    T& operator[](int i) const { return ptr[i]; }
    // Takes a buffer from allocProcessBuffer (or null), releasing the one held before.
    void reset(T* p)
    {
        if (ptr && ptr != p)
            releaseProcessBuffer(ptr);
        ptr = p;
    }

private:
    T* ptr;
};

} // namespace lumora::core
