#pragma once
// The room map's tile grid: a quad tree whose leaves are flat byte grids, so that large empty
// areas cost nothing. A cell holds a list index of the room map or k_empty. Coordinates are
// relative to the node; a coordinate outside a node answers k_empty (a damaged file may give a
// leaf smaller than its quadrant).
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class DataStream;

class HierarchicalGridNode {
public:
    static constexpr std::uint8_t k_empty = 255;
    enum Kind { k_none = 0, k_grid = 1, k_quad = 2 };

    virtual ~HierarchicalGridNode() = default;
    virtual int GetType() const = 0;
    virtual std::uint8_t Get(int i, int j) const = 0;
    virtual void Export(DataStream& out) const = 0;
    // Calls visit with every stored cell (for validation after loading).
    virtual void ForEachCell(void (*visit)(std::uint8_t cell, void* context), void* context) const = 0;

    // One node of the kind given, read from the stream; null (and a failed read) when the record
    // is damaged. depth bounds the nesting a file may claim.
    static std::unique_ptr<HierarchicalGridNode> Read(DataStream& in, int kind, int depth);
};

class HierarchicalGridNode_Grid : public HierarchicalGridNode {
public:
    HierarchicalGridNode_Grid(int width, int height, std::vector<std::uint8_t> cells);
    int GetType() const override { return k_grid; }
    std::uint8_t Get(int i, int j) const override;
    void Export(DataStream& out) const override;
    void ForEachCell(void (*visit)(std::uint8_t, void*), void* context) const override;

private:
    std::int16_t m_width;
    std::int16_t m_height;
    std::vector<std::uint8_t> m_cells;
};

class HierarchicalGridNode_Quad : public HierarchicalGridNode {
public:
    // Blocks with fewer empty cells than this are stored flat.
    static constexpr int k_flatBelowEmpty = 72;

    HierarchicalGridNode_Quad(int splitI, int splitJ);
    int GetType() const override { return k_quad; }
    std::uint8_t Get(int i, int j) const override;
    void Export(DataStream& out) const override;
    void ForEachCell(void (*visit)(std::uint8_t, void*), void* context) const override;

    void SetChild(int k, std::unique_ptr<HierarchicalGridNode> child) { m_children[static_cast<std::size_t>(k)] = std::move(child); }

    // The node for a w x h block of cells (row stride given): null when it holds no room, a flat
    // leaf when nearly full, otherwise a quad node over its quadrants.
    static std::unique_ptr<HierarchicalGridNode> CreateNode(std::uint8_t const* cells, int stride, int w, int h);
    // Always a quad node split at the block's middle, children made by CreateNode.
    static std::unique_ptr<HierarchicalGridNode_Quad> CreateQuad(std::uint8_t const* cells, int stride, int w, int h);
    // The reader's layout of a quad node: split I, split J, four kind-tagged children.
    static std::unique_ptr<HierarchicalGridNode_Quad> ReadQuad(DataStream& in, int depth);

private:
    std::int16_t m_splitI;
    std::int16_t m_splitJ;
    std::array<std::unique_ptr<HierarchicalGridNode>, 4> m_children;
};
