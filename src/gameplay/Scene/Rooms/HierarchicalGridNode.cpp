/*
 * Builds, queries, saves and reloads a quad tree over a byte grid. CreateQuad and CreateNode call
 * each other to cut a block of cells into quadrants; ReadQuad and Read rebuild the same tree from
 * a stream. Export writes the layout those two expect: a quad writes the kind byte ahead of each
 * child, so no node writes its own, and a caller has to know what kind the root is.
 */
#include "Scene/Rooms/HierarchicalGridNode.h"

#include "Data/DataStream.h"

namespace {

// No level needs more nesting: each level halves a 16-bit extent.
constexpr int k_maxDepth = 32;

} // namespace

// cells must hold width * height bytes, row after row, because Get indexes it without checking its
// size. Both extents are narrowed to 16 bits, the width Export writes.
HierarchicalGridNode_Grid::HierarchicalGridNode_Grid(int width, int height, std::vector<std::uint8_t> cells)
    : m_width(static_cast<std::int16_t>(width)), m_height(static_cast<std::int16_t>(height)), m_cells(std::move(cells))
{
}

std::uint8_t HierarchicalGridNode_Grid::Get(int i, int j) const
{
    // Quad nodes pass coordinates down without a range check, so those outside the tree are caught
    // here.
    if (i < 0 || j < 0 || i >= m_width || j >= m_height)
        return k_empty;
    return m_cells[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * static_cast<std::size_t>(m_width)];
}

void HierarchicalGridNode_Grid::Export(DataStream& out) const
{
    out.WriteShort(m_width);
    out.WriteShort(m_height);
    out.Write(m_cells.data(), static_cast<int>(m_cells.size()));
}

void HierarchicalGridNode_Grid::ForEachCell(void (*visit)(std::uint8_t, void*), void* context) const
{
    for (std::uint8_t c : m_cells)
        visit(c, context);
}

HierarchicalGridNode_Quad::HierarchicalGridNode_Quad(int splitI, int splitJ)
    : m_splitI(static_cast<std::int16_t>(splitI)), m_splitJ(static_cast<std::int16_t>(splitJ))
{
}

std::uint8_t HierarchicalGridNode_Quad::Get(int i, int j) const
{
    // Bit 0 of k picks the far half in i, bit 1 the far half in j. With splits 8 and 8, cell (10,
    // 3) gives k = 1 and is asked of that child as (2, 3).
    int k = 0;
    if (i >= m_splitI) {
        k += 1;
        i -= m_splitI;
    }
    if (j >= m_splitJ) {
        k += 2;
        j -= m_splitJ;
    }
    HierarchicalGridNode const* child = m_children[static_cast<std::size_t>(k)].get();
    return child ? child->Get(i, j) : k_empty;
}

void HierarchicalGridNode_Quad::Export(DataStream& out) const
{
    out.WriteShort(m_splitI);
    out.WriteShort(m_splitJ);
    for (auto const& child : m_children) {
        if (!child) {
            out.WriteByte(k_none);
            continue;
        }
        out.WriteByte(child->GetType());
        child->Export(out);
    }
}

void HierarchicalGridNode_Quad::ForEachCell(void (*visit)(std::uint8_t, void*), void* context) const
{
    for (auto const& child : m_children)
        if (child)
            child->ForEachCell(visit, context);
}

std::unique_ptr<HierarchicalGridNode> HierarchicalGridNode_Quad::CreateNode(std::uint8_t const* cells, int stride, int w, int h)
{
    if (w <= 0 || h <= 0)
        return nullptr;
    int empty = 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (cells[static_cast<std::size_t>(j) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(i)] == k_empty)
                ++empty;
    // Tested before the flat case, or a small block without any filled cell would be stored as a
    // grid.
    if (empty == w * h)
        return nullptr;
    // This also ends the recursion: a block of 72 cells or fewer is either wholly empty or has at
    // most 71 empty cells, so it never reaches CreateQuad.
    if (empty < k_flatBelowEmpty) {
        std::vector<std::uint8_t> copy(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                copy[static_cast<std::size_t>(j * w + i)] = cells[static_cast<std::size_t>(j) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(i)];
        return std::make_unique<HierarchicalGridNode_Grid>(w, h, std::move(copy));
    }
    return CreateQuad(cells, stride, w, h);
}

std::unique_ptr<HierarchicalGridNode_Quad> HierarchicalGridNode_Quad::CreateQuad(std::uint8_t const* cells, int stride, int w, int h)
{
    int const si = w / 2;
    int const sj = h / 2;
    auto quad = std::make_unique<HierarchicalGridNode_Quad>(si, sj);
    // The far half takes the odd cell: w = 17 gives 8 and 9. A width of 1 gives 0 and 1, and
    // CreateNode answers null for the half without cells.
    int const widths[2] = {si, w - si};
    int const heights[2] = {sj, h - sj};
    for (int k = 0; k < 4; ++k) {
        int const ci = k & 1;
        int const cj = k >> 1;
        std::uint8_t const* origin = cells + static_cast<std::size_t>(cj * sj) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(ci * si);
        quad->SetChild(k, CreateNode(origin, stride, widths[ci], heights[cj]));
    }
    return quad;
}

std::unique_ptr<HierarchicalGridNode_Quad> HierarchicalGridNode_Quad::ReadQuad(DataStream& in, int depth)
{
    if (depth > k_maxDepth)
        return nullptr;
    int const si = in.ReadShort();
    int const sj = in.ReadShort();
    if (in.Failed())
        return nullptr;
    auto quad = std::make_unique<HierarchicalGridNode_Quad>(si, sj);
    for (int k = 0; k < 4; ++k) {
        int const kind = in.ReadUnsignedByte();
        if (in.Failed())
            return nullptr;
        if (kind == k_none)
            continue;
        std::unique_ptr<HierarchicalGridNode> child = Read(in, kind, depth + 1);
        // One damaged descendant discards the whole tree; a partial one is never returned.
        if (!child)
            return nullptr;
        quad->SetChild(k, std::move(child));
    }
    return quad;
}

std::unique_ptr<HierarchicalGridNode> HierarchicalGridNode::Read(DataStream& in, int kind, int depth)
{
    if (kind == k_quad)
        return HierarchicalGridNode_Quad::ReadQuad(in, depth);
    if (kind != k_grid)
        return nullptr;
    int const w = in.ReadShort();
    int const h = in.ReadShort();
    if (in.Failed() || w < 0 || h < 0)
        return nullptr;
    std::int64_t const count = std::int64_t{w} * h;
    // Checked before the allocation, since a damaged header could claim 32767 x 32767 cells, about
    // a gigabyte. A negative Remaining turns this check off, and the byte count returned by Read
    // then decides.
    std::int64_t const left = in.Remaining();
    if (left >= 0 && count > left)
        return nullptr;
    std::vector<std::uint8_t> cells(static_cast<std::size_t>(count));
    if (count > 0 && in.Read(cells.data(), static_cast<int>(count)) != static_cast<int>(count))
        return nullptr;
    return std::make_unique<HierarchicalGridNode_Grid>(w, h, std::move(cells));
}
