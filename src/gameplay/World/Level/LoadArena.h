#pragma once
// Level records and objects are made by the thousand while a level loads and mostly go away
// together when it unloads. While a LoadArenaScope is open on a thread, their blocks are cut
// from large chunks instead of one heap block each; at other times they come from the heap.
// Each block carries a header naming its chunk (none for a heap block), so delete is right for
// either kind. A chunk goes back to the heap when its last block is freed and no scope cuts from
// it any more, so blocks may outlive the load that made them.
#include <cstddef>

namespace level {

void* LoadArenaAllocate(std::size_t size);
void LoadArenaFree(void* block) noexcept;

// Opens the thread's arena for its lifetime (scopes nest; the outermost one closes it).
class LoadArenaScope {
public:
    LoadArenaScope();
    ~LoadArenaScope();
    LoadArenaScope(LoadArenaScope const&) = delete;
    LoadArenaScope& operator=(LoadArenaScope const&) = delete;
};

} // namespace level

