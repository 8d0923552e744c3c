#pragma once
// Base of the facade, requests and connections. The count is only a count: Drop never deletes;
// whoever owns the registry asks CanDelete and deletes. The count is atomic because a transfer
// thread gives back its request reference while the owner may give back its own.
#include <atomic>
#include <cstdint>

namespace vnwt {

class NonCopyable {
public:
    NonCopyable() = default;
    virtual ~NonCopyable() = default;
    NonCopyable(NonCopyable const&) = delete;
    NonCopyable& operator=(NonCopyable const&) = delete;
};

class Managed : public NonCopyable {
public:
    virtual bool CanDelete() = 0;
    virtual int32_t Grab() { return m_refCount.fetch_add(1, std::memory_order_acq_rel) + 1; }
    // Lowers the count only while it is above 0; returns the resulting count.
    virtual int32_t Drop()
    {
        int32_t count = m_refCount.load(std::memory_order_acquire);
        while (count > 0) {
            if (m_refCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel))
                return count - 1;
        }
        return count;
    }
    int32_t GetReferenceCount() const { return m_refCount.load(std::memory_order_acquire); }

protected:
    std::atomic<int32_t> m_refCount{0};
};

} // namespace vnwt
