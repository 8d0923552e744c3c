#pragma once
// Level records and objects are made by the thousand while a level loads and mostly go away
// together when it unloads. While a LoadArenaScope is open on a thread, their blocks are cut
// from large chunks instead of one heap block each; at other times they come from the heap.
// Each block carries a header naming its chunk (none for a heap block), so delete is right for
// either kind. A chunk goes back to the heap when its last block is freed and no scope cuts from
// it any more, so blocks may outlive the load that made them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace level {

void* LoadArenaAllocate(std::size_t size);
void LoadArenaFree(void* block) noexcept;

// The lists of a level's records: cut from the arena with the records, not one heap block each.
template <class T>
struct LoadArenaAllocator {
    using value_type = T;
    LoadArenaAllocator() = default;
    template <class U>
    LoadArenaAllocator(LoadArenaAllocator<U> const&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        if (n > SIZE_MAX / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(LoadArenaAllocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { LoadArenaFree(p); }
    friend bool operator==(LoadArenaAllocator, LoadArenaAllocator) { return true; }
};

template <class T>
using ArenaVector = std::vector<T, LoadArenaAllocator<T>>;

// Equal to a list of the heap when the elements are, in order.
template <class T, class U>
bool operator==(ArenaVector<T> const& a, std::vector<U> const& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](T const& x, U const& y) { return x == y; });
}

// Opens the thread's arena for its lifetime (scopes nest; the outermost one closes it).
class LoadArenaScope {
public:
    LoadArenaScope();
    ~LoadArenaScope();
    LoadArenaScope(LoadArenaScope const&) = delete;
    LoadArenaScope& operator=(LoadArenaScope const&) = delete;
};

} // namespace level

