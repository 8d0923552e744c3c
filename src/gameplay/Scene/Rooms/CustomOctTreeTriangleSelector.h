#pragma once
// Nearest-hit ray queries against a room's level geometry through an oct-tree of triangle ids.
// A node splits its triangles by centroid into the eight octants around their mean centroid;
// an octant becomes a child only when more than k_leafTriangles go to it, the rest stay in the
// node. A query shortens its segment at every accepted hit, so later triangles and children are
// pruned by box. Only getOneTriangle answers: the list queries yield nothing. Queries are not
// reentrant (the segment, best hit and segment cache are members). Main thread only.
//
// Over a room batch a triangle is named by its batch segment and its number in the segment,
// and read from the batch's index and position streams when needed (nothing is copied; room
// batches hold world-space vertices). A hit also tells the collision material of the surface.
// Without a batch the selector holds triangles of its own, named in runs of k_maxIndex.
#include "lumora/scene/batch/CBatchMesh.h"
#include "lumora/scene/collision/ITriangleSelector.h"

#include <boost/intrusive_ptr.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class BatchSegmentGroup;

class CustomOctTreeTriangleSelector : public lumora::scene::ITriangleSelector {
public:
    static constexpr int k_leafTriangles = 16;
    // The index that names no triangle; a segment names at most this many.
    static constexpr std::uint16_t k_noTriangle = 0xFFFF;
    static constexpr std::uint32_t k_maxIndex = k_noTriangle;
    // Equal centroids inside a box that is not flat would split without end.
    static constexpr int k_maxDepth = 24;

    struct TriangleId {
        int m_segment = -1;
        std::uint16_t m_index = k_noTriangle;
    };

    struct SOctTreeNode {
        int m_childCount = 0;
        std::array<std::unique_ptr<SOctTreeNode>, 8> m_children;
        lumora::core::aabbox3df m_box{0, 0, 0, 0, 0, 0};
        std::vector<TriangleId> m_triangles;
    };

    // Over every segment of the groups' trees (a group's own segments, then its children's),
    // each group's tree once. Assigns the collision material of every batch material.
    CustomOctTreeTriangleSelector(boost::intrusive_ptr<lumora::scene::CBatchMesh const> mesh,
                                  std::vector<BatchSegmentGroup const*> const& groups);
    // Triangles of its own, with the collision material of each when given (one per triangle;
    // any other count gives every triangle -1).
    explicit CustomOctTreeTriangleSelector(std::vector<lumora::core::triangle3df> triangles,
                                           std::vector<int> materials = {});
    ~CustomOctTreeTriangleSelector() override;

    int getTriangleCount() const override { return m_triangleCount; }
    void getTriangles(lumora::core::triangle3df*, int, int& outTriangleCount, lumora::core::matrix4 const*) const override
    {
        outTriangleCount = 0;
    }
    void getTriangles(lumora::core::triangle3df*, int, int& outTriangleCount, lumora::core::aabbox3df const&,
                      lumora::core::matrix4 const*) const override
    {
        outTriangleCount = 0;
    }
    void getTriangles(lumora::core::triangle3df*, int, int& outTriangleCount, lumora::core::line3df const&,
                      lumora::core::matrix4 const*) const override
    {
        outTriangleCount = 0;
    }

    // The nearest hit strictly inside the segment: its point and triangle, and with a material
    // pointer the collision material id of the surface hit (-1 when none is known).
    bool getOneTriangle(lumora::core::line3df const& segment, lumora::core::vector3df& point,
                        lumora::core::triangle3df& triangle, int* material = nullptr);
    // The triangle's vertices; a triangle whose indices or vertices fall outside the batch's
    // buffers reads as three zero points, which nothing hits.
    void derefTriangle(lumora::core::triangle3df& out, TriangleId id) const;
    int GetNodeCount() const { return m_nodeCount; }

private:
    // Where the triangles of the last segment read come from.
    struct SSegmentCache {
        int m_segment = -1;
        std::uint32_t m_firstIndex = 0;
        std::uint32_t m_indexEnd = 0; // indices of the segment below this
        std::uint32_t m_step = 0;
        std::uint8_t const* m_indices = nullptr;
        std::uint8_t const* m_positions = nullptr;
        std::uint32_t m_positionStride = 0;
        std::uint32_t m_vertexCount = 0; // vertices readable through m_positions
    };

    void AddSegment(std::uint32_t segment);
    void AddGroup(BatchSegmentGroup const& group);
    void Build(SOctTreeNode& node, int depth);
    void Visit(SOctTreeNode const& node);
    void SetLine(lumora::core::vector3df const& start, lumora::core::vector3df const& end);
    bool LineMeetsBox(lumora::core::aabbox3df const& box) const;
    bool CacheSegment(int segment) const;
    // The three vertex numbers of a batch triangle; false when they lie outside its buffers.
    bool TriangleVertices(TriangleId id, std::uint32_t (&vertices)[3]) const;
    int MaterialAt(TriangleId id, lumora::core::triangle3df const& triangle, lumora::core::vector3df const& p) const;

    boost::intrusive_ptr<lumora::scene::CBatchMesh const> m_mesh;
    std::vector<lumora::core::triangle3df> m_source;
    std::vector<int> m_sourceMaterials;
    std::unique_ptr<SOctTreeNode> m_root;
    int m_triangleCount = 0;
    int m_nodeCount = 0;
    mutable SSegmentCache m_cache;
    lumora::core::vector3df m_lineStart{0.0f, 0.0f, 0.0f};
    lumora::core::vector3df m_lineEnd{1.0f, 1.0f, 1.0f};
    lumora::core::aabbox3df m_lineBox{0, 0, 0, 1, 1, 1};
    lumora::core::vector3df m_lineDirection{0.0f, 0.0f, 0.0f};
    float m_lineLengthSq = 0.0f;
    float m_bestDistanceSq = 0.0f;
    TriangleId m_bestTriangle;
    lumora::core::vector3df* m_outPoint = nullptr;
    lumora::core::triangle3df* m_outTriangle = nullptr;
};
