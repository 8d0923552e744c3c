#include "Scene/Rooms/CustomOctTreeTriangleSelector.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using lumora::core::aabbox3df;
using lumora::core::triangle3df;
using lumora::core::vector3df;

namespace {

bool Degenerate(aabbox3df const& b)
{
    return std::fabs(b.MaxEdge.X - b.MinEdge.X) <= 0.000001f && std::fabs(b.MaxEdge.Y - b.MinEdge.Y) <= 0.000001f &&
           std::fabs(b.MaxEdge.Z - b.MinEdge.Z) <= 0.000001f;
}

bool Between(float v, float a, float b)
{
    return v >= std::min(a, b) && v <= std::max(a, b);
}

bool AllBelow(float a, float b, float c, float limit)
{
    return a < limit && b < limit && c < limit;
}

bool AllAbove(float a, float b, float c, float limit)
{
    return a > limit && b > limit && c > limit;
}

} // namespace

CustomOctTreeTriangleSelector::CustomOctTreeTriangleSelector(std::vector<triangle3df> triangles)
    : m_source(std::move(triangles)), m_root(std::make_unique<SOctTreeNode>())
{
    m_triangleCount = static_cast<int>(m_source.size());
    m_root->m_triangles.reserve(m_source.size());
    for (int i = 0; i < m_triangleCount; ++i)
        m_root->m_triangles.push_back(i);
    Build(*m_root);
}

CustomOctTreeTriangleSelector::~CustomOctTreeTriangleSelector() = default;

void CustomOctTreeTriangleSelector::Build(SOctTreeNode& node)
{
    ++m_nodeCount;
    if (node.m_triangles.empty())
        return;
    triangle3df t;
    derefTriangle(t, node.m_triangles.front());
    node.m_box.reset(t.pointA);
    vector3df sum(0.0f, 0.0f, 0.0f);
    std::vector<vector3df> centroids;
    centroids.reserve(node.m_triangles.size());
    for (TriangleId id : node.m_triangles) {
        derefTriangle(t, id);
        node.m_box.addInternalPoint(t.pointA);
        node.m_box.addInternalPoint(t.pointB);
        node.m_box.addInternalPoint(t.pointC);
        centroids.push_back((t.pointA + t.pointB + t.pointC) * 0.33333334f);
        sum += centroids.back();
    }
    if (Degenerate(node.m_box) || static_cast<int>(node.m_triangles.size()) <= k_leafTriangles)
        return;
    vector3df const mean = sum / static_cast<float>(node.m_triangles.size());
    vector3df const& mn = node.m_box.MinEdge;
    vector3df const& mx = node.m_box.MaxEdge;
    vector3df const corners[8] = {{mn.X, mn.Y, mn.Z}, {mn.X, mx.Y, mn.Z}, {mn.X, mn.Y, mx.Z}, {mn.X, mx.Y, mx.Z},
                                  {mx.X, mn.Y, mn.Z}, {mx.X, mx.Y, mn.Z}, {mx.X, mn.Y, mx.Z}, {mx.X, mx.Y, mx.Z}};
    for (vector3df const& corner : corners) {
        std::vector<TriangleId> child;
        std::vector<TriangleId> keep;
        std::vector<vector3df> keepCentroids;
        for (std::size_t k = 0; k < node.m_triangles.size(); ++k) {
            vector3df const& c = centroids[k];
            if (Between(c.X, mean.X, corner.X) && Between(c.Y, mean.Y, corner.Y) && Between(c.Z, mean.Z, corner.Z)) {
                child.push_back(node.m_triangles[k]);
            } else {
                keep.push_back(node.m_triangles[k]);
                keepCentroids.push_back(c);
            }
        }
        if (static_cast<int>(child.size()) <= k_leafTriangles)
            continue;
        node.m_triangles = std::move(keep);
        centroids = std::move(keepCentroids);
        auto built = std::make_unique<SOctTreeNode>();
        built->m_triangles = std::move(child);
        Build(*built);
        node.m_children[static_cast<std::size_t>(node.m_childCount++)] = std::move(built);
    }
}

void CustomOctTreeTriangleSelector::SetLine(vector3df const& start, vector3df const& end)
{
    m_lineStart = start;
    m_lineEnd = end;
    m_lineBox.reset(start);
    m_lineBox.addInternalPoint(end);
    vector3df const d = end - start;
    m_lineLengthSq = d.getLengthSQ();
    if (m_lineLengthSq > 0.0f)
        m_lineDirection = d / std::sqrt(m_lineLengthSq);
}

bool CustomOctTreeTriangleSelector::LineMeetsBox(aabbox3df const& box) const
{
    return box.intersectsWithBox(m_lineBox) && box.intersectsWithLine(m_lineStart, m_lineEnd);
}

bool CustomOctTreeTriangleSelector::getOneTriangle(lumora::core::line3df const& segment, vector3df& point, triangle3df& triangle)
{
    SetLine(segment.start, segment.end);
    m_bestDistanceSq = FLT_MAX;
    m_bestTriangle = -1;
    m_outPoint = &point;
    m_outTriangle = &triangle;
    if (m_root && m_triangleCount > 0 && LineMeetsBox(m_root->m_box))
        Visit(*m_root);
    return m_bestTriangle >= 0;
}

void CustomOctTreeTriangleSelector::Visit(SOctTreeNode const& node)
{
    triangle3df t;
    for (TriangleId id : node.m_triangles) {
        derefTriangle(t, id);
        vector3df const& lo = m_lineBox.MinEdge;
        vector3df const& hi = m_lineBox.MaxEdge;
        if (AllBelow(t.pointA.X, t.pointB.X, t.pointC.X, lo.X) || AllBelow(t.pointA.Y, t.pointB.Y, t.pointC.Y, lo.Y) ||
            AllBelow(t.pointA.Z, t.pointB.Z, t.pointC.Z, lo.Z) || AllAbove(t.pointA.X, t.pointB.X, t.pointC.X, hi.X) ||
            AllAbove(t.pointA.Y, t.pointB.Y, t.pointC.Y, hi.Y) || AllAbove(t.pointA.Z, t.pointB.Z, t.pointC.Z, hi.Z))
            continue;
        vector3df n = (t.pointB - t.pointA).crossProduct(t.pointC - t.pointA);
        if (n.getLength() != 0.0f)
            n.normalize();
        float const d = n.dotProduct(m_lineDirection);
        if (std::fabs(d) <= 0.000001f)
            continue;
        float const along = -(n.dotProduct(m_lineStart) - n.dotProduct(t.pointA)) / d;
        vector3df const p = m_lineStart + m_lineDirection * along;
        if (!t.isPointInside(p))
            continue;
        float const fromStart = (p - m_lineStart).getLengthSQ();
        if (!(fromStart < m_lineLengthSq && (p - m_lineEnd).getLengthSQ() < m_lineLengthSq && fromStart < m_bestDistanceSq))
            continue;
        SetLine(m_lineStart, p);
        m_bestDistanceSq = fromStart;
        *m_outTriangle = t;
        *m_outPoint = p;
        m_bestTriangle = id;
    }
    for (int c = 0; c < node.m_childCount; ++c) {
        SOctTreeNode const& child = *node.m_children[static_cast<std::size_t>(c)];
        if (LineMeetsBox(child.m_box))
            Visit(child);
    }
}
