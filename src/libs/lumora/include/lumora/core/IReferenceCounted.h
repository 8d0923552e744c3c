#pragma once
// Intrusive reference counting for the engine's polymorphic objects. A new object starts at 0;
// holders grab() and drop() (or hold it through boost::intrusive_ptr). The drop that brings the
// count back to 0 calls onDelete() while the object is still complete, then deletes it.
//
// The count is atomic: engine objects (textures, buffers, streams) are handed between the main
// thread and worker threads, and a lost update would free a live object.
#include <atomic>

namespace lumora {

class IReferenceCounted {
public:
    IReferenceCounted() noexcept : ReferenceCounter(0) {}
    // A copy is a new object: it does not inherit the holders of its source.
    IReferenceCounted(IReferenceCounted const&) noexcept : ReferenceCounter(0) {}
    IReferenceCounted& operator=(IReferenceCounted const&) noexcept { return *this; }
    virtual ~IReferenceCounted() = default;

    void grab() const noexcept { ReferenceCounter.fetch_add(1, std::memory_order_relaxed); }
    // n references (n > 0) in one locked operation, for a holder that hands them out one by one
    // and gives back what is left with dropMany().
    void grabMany(int n) const noexcept { ReferenceCounter.fetch_add(n, std::memory_order_relaxed); }
    // The first reference of an object still at 0 that no other thread can reach yet: a plain
    // store, not a locked add. Whoever hands the object on publishes it as any new object.
    void grabFirst() const noexcept { ReferenceCounter.store(1, std::memory_order_relaxed); }

    // Returns true when this call destroyed the object.
    bool drop() const { return dropAndCount() == 0; }

    // Takes one reference away and answers how many are left (0: the object is gone). For
    // classes whose release does more depending on the count that remains.
    int dropAndCount() const { return dropMany(1); }

    // Takes n references (n > 0) away in one operation; answers what dropAndCount() does.
    int dropMany(int n) const
    {
        const int left = ReferenceCounter.fetch_sub(n, std::memory_order_acq_rel) - n;
        if (left != 0)
            return left;
        IReferenceCounted* self = const_cast<IReferenceCounted*>(this);
        self->onDelete();
        delete self;
        return 0;
    }

    int getReferenceCount() const noexcept { return ReferenceCounter.load(std::memory_order_relaxed); }

protected:
    // Runs before the destructor of the last release; derived classes release what they must
    // while every part of the object is still alive.
    virtual void onDelete() {}

private:
    mutable std::atomic<int> ReferenceCounter;
};

inline void intrusive_ptr_add_ref(IReferenceCounted const* p) noexcept { p->grab(); }
inline void intrusive_ptr_release(IReferenceCounted const* p) { p->drop(); }

} // namespace lumora
