#include "lumora/scene/manager/SRenderTree.h"

#include "lumora/memory/Pools.h"

#include <new>

namespace lumora::scene {

namespace {

// A record may be wider than one pool cell on 64-bit targets: it takes adjacent cells.
constexpr std::size_t CellsPerRecord =
    (sizeof(SRenderTree) + memory::RenderTreeCellSize - 1) / memory::RenderTreeCellSize;

} // namespace

SRenderTree* SRenderTree::allocate()
{
    void* cells = memory::RenderTreePool().ordered_malloc(CellsPerRecord);
    if (cells == nullptr)
        throw std::bad_alloc();
    return new (cells) SRenderTree();
}

void SRenderTree::release(SRenderTree* tree)
{
    if (tree == nullptr)
        return;
    // Iterative, so deep trees need no deep stack.
    std::vector<SRenderTree*> pending{tree};
    while (!pending.empty()) {
        SRenderTree* record = pending.back();
        pending.pop_back();
        pending.insert(pending.end(), record->Children.begin(), record->Children.end());
        record->~SRenderTree();
        memory::RenderTreePool().ordered_free(record, CellsPerRecord);
    }
}

} // namespace lumora::scene
