#pragma once
// Nearest-hit ray queries against a room's level geometry through an oct-tree of triangle ids.
// A node splits its triangles by centroid into the eight octants around their mean centroid;
// an octant becomes a child only when more than k_leafTriangles go to it, the rest stay in the
// node. A query shortens its segment at every accepted hit, so later triangles and children are
// pruned by box. Only getOneTriangle answers: the list queries yield nothing. Queries are not
// reentrant (the segment and best hit are members). Main thread only.
//
// The triangles are read through derefTriangle from the geometry the selector was given.
#include "lumora/scene/collision/ITriangleSelector.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CustomOctTreeTriangleSelector : public lumora::scene::ITriangleSelector {
public:
    static constexpr int k_leafTriangles = 16;

    using TriangleId = std::int32_t;

    struct SOctTreeNode {
        int m_childCount = 0;
        std::array<std::unique_ptr<SOctTreeNode>, 8> m_children;
        lumora::core::aabbox3df m_box{0, 0, 0, 0, 0, 0};
        std::vector<TriangleId> m_triangles;
    };

    explicit CustomOctTreeTriangleSelector(std::vector<lumora::core::triangle3df> triangles);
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

    // The nearest hit strictly inside the segment: its point and triangle.
    bool getOneTriangle(lumora::core::line3df const& segment, lumora::core::vector3df& point, lumora::core::triangle3df& triangle);
    void derefTriangle(lumora::core::triangle3df& out, TriangleId id) const { out = m_source[static_cast<std::size_t>(id)]; }
    int GetNodeCount() const { return m_nodeCount; }
    SOctTreeNode const* GetRoot() const { return m_root.get(); }

private:
    void Build(SOctTreeNode& node);
    void Visit(SOctTreeNode const& node);
    void SetLine(lumora::core::vector3df const& start, lumora::core::vector3df const& end);
    bool LineMeetsBox(lumora::core::aabbox3df const& box) const;

    std::vector<lumora::core::triangle3df> m_source;
    std::unique_ptr<SOctTreeNode> m_root;
    int m_triangleCount = 0;
    int m_nodeCount = 0;
    lumora::core::vector3df m_lineStart{0.0f, 0.0f, 0.0f};
    lumora::core::vector3df m_lineEnd{1.0f, 1.0f, 1.0f};
    lumora::core::aabbox3df m_lineBox{0, 0, 0, 1, 1, 1};
    lumora::core::vector3df m_lineDirection{0.0f, 0.0f, 0.0f};
    float m_lineLengthSq = 0.0f;
    float m_bestDistanceSq = 0.0f;
    TriangleId m_bestTriangle = -1;
    lumora::core::vector3df* m_outPoint = nullptr;
    lumora::core::triangle3df* m_outTriangle = nullptr;
};
