/*
 * Finds the nearest triangle a line segment strikes, and its collision material, in a batch's
 * geometry or in triangles of its own. The constructors fill the root with triangle ids and Build
 * sorts them into a tree. A query enters through getOneTriangle, which resets the members holding
 * the line, the best hit and the segment cache; Visit then walks the tree, narrowing the line at
 * each hit, and MaterialAt looks up the surface once the winner is known. Batch ids become vertex
 * numbers through TriangleVertices, which relies on one cached segment at a time.
 */
#include "Scene/Rooms/CustomOctTreeTriangleSelector.h"

#include "Scene/Engine/CustomMaterialUserData.h"
#include "Scene/Manager/BatchSegmentGroup.h"

#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/material/CMaterial.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <set>

using lumora::core::aabbox3df;
using lumora::core::triangle3df;
using lumora::core::vector3df;

namespace {

// True only when the box has shrunk to a point on all three axes; a flat floor or wall still has
// extent and can be split.
bool Degenerate(aabbox3df const& b)
{
    return std::fabs(b.MaxEdge.X - b.MinEdge.X) <= 0.000001f && std::fabs(b.MaxEdge.Y - b.MinEdge.Y) <= 0.000001f &&
           std::fabs(b.MaxEdge.Z - b.MinEdge.Z) <= 0.000001f;
}

// The bounds may come in either order and both are included, so a value equal to the mean fits the
// octants on both sides of it.
bool Between(float v, float a, float b)
{
    return v >= std::min(a, b) && v <= std::max(a, b);
}

// Strict, like AllAbove, so a triangle that just touches the limit is not ruled out.
bool AllBelow(float a, float b, float c, float limit)
{
    return a < limit && b < limit && c < limit;
}

bool AllAbove(float a, float b, float c, float limit)
{
    return a > limit && b > limit && c > limit;
}

} // namespace

CustomOctTreeTriangleSelector::CustomOctTreeTriangleSelector(boost::intrusive_ptr<lumora::scene::CBatchMesh const> mesh,
                                                             std::vector<BatchSegmentGroup const*> const& groups)
    : m_mesh(std::move(mesh)), m_root(std::make_unique<SOctTreeNode>())
{
    // The empty root stays in place, and with a triangle count of 0 a query reports no hit.
    if (!m_mesh)
        return;
    for (std::uint32_t b = 0; b < m_mesh->getMeshBufferCount(); ++b)
        if (boost::intrusive_ptr<lumora::video::CMaterial> const material = m_mesh->getMaterial(b))
            CustomMaterialUserData::ConstructCollisionMaterial(material.get());
    // The same group listed twice would put its triangles into the tree twice; only the listed
    // groups are compared, not their descendants.
    std::set<BatchSegmentGroup const*> seen;
    for (BatchSegmentGroup const* group : groups)
        if (group && seen.insert(group).second)
            AddGroup(*group);
    Build(*m_root, 0);
}

CustomOctTreeTriangleSelector::CustomOctTreeTriangleSelector(std::vector<triangle3df> triangles,
                                                             std::vector<int> materials)
    : m_source(std::move(triangles)), m_root(std::make_unique<SOctTreeNode>())
{
    if (materials.size() == m_source.size())
        m_sourceMaterials = std::move(materials);
    m_triangleCount = static_cast<int>(m_source.size());
    m_root->m_triangles.reserve(m_source.size());
    // Numbers run from 0 to 65534 within a run, so none equals k_noTriangle: triangle 70000
    // becomes segment 1, number 4465.
    for (std::size_t i = 0; i < m_source.size(); ++i)
        m_root->m_triangles.push_back(
            {static_cast<int>(i / k_maxIndex), static_cast<std::uint16_t>(i % k_maxIndex)});
    Build(*m_root, 0);
}

CustomOctTreeTriangleSelector::~CustomOctTreeTriangleSelector() = default;

void CustomOctTreeTriangleSelector::AddGroup(BatchSegmentGroup const& group)
{
    for (std::uint32_t segment : group.GetSegments())
        AddSegment(segment);
    for (BatchSegmentGroup const* child : group.GetChildren())
        if (child)
            AddGroup(*child);
}

void CustomOctTreeTriangleSelector::AddSegment(std::uint32_t segment)
{
    std::uint32_t first = 0;
    std::uint32_t end = 0;
    lumora::scene::CBatchMesh::SBatchHandleInfo const* handle = m_mesh->getHandle(segment);
    if (!handle || !m_mesh->getIndexRange(segment, first, end) || end < first)
        return;
    boost::intrusive_ptr<lumora::scene::CMeshBuffer> const buffer = m_mesh->getMeshBuffer(handle->Batch);
    if (!buffer)
        return;
    std::uint32_t const indices = end - first;
    // A list of 12 indices gives 4 triangles and a strip of 12 gives 10; a strip with fewer than 2
    // must not wrap below zero, and other primitive types add nothing.
    std::uint32_t count = 0;
    switch (buffer->getPrimitiveStream().PrimitiveType) {
    case lumora::video::EPT_TRIANGLES:
        count = indices / 3;
        break;
    case lumora::video::EPT_TRIANGLE_STRIP:
    case lumora::video::EPT_TRIANGLE_FAN:
        count = indices >= 2 ? indices - 2 : 0;
        break;
    default:
        break;
    }
    // Numbers are 16-bit: a larger segment keeps the triangles it can name.
    count = std::min(count, k_maxIndex);
    m_triangleCount += static_cast<int>(count);
    for (std::uint32_t i = 0; i < count; ++i)
        m_root->m_triangles.push_back({static_cast<int>(segment), static_cast<std::uint16_t>(i)});
}

// Works out where a segment's indices and positions lie and keeps the result until another segment
// is asked for. The format must be 16-bit indices and float positions with at least three
// components; anything else returns false.
bool CustomOctTreeTriangleSelector::CacheSegment(int segment) const
{
    if (m_cache.m_segment == segment)
        return m_cache.m_indices != nullptr;
    // Recording the segment before the checks caches failures too: m_indices stays null, and the
    // next call for it returns false at once.
    m_cache = SSegmentCache{};
    m_cache.m_segment = segment;
    std::uint32_t const s = static_cast<std::uint32_t>(segment);
    lumora::scene::CBatchMesh::SBatchHandleInfo const* handle = m_mesh->getHandle(s);
    std::uint32_t first = 0;
    std::uint32_t end = 0;
    if (!handle || !m_mesh->getIndexRange(s, first, end))
        return false;
    boost::intrusive_ptr<lumora::scene::CMeshBuffer> const buffer = m_mesh->getMeshBuffer(handle->Batch);
    if (!buffer)
        return false;
    lumora::video::CPrimitiveStream const& primitives = buffer->getPrimitiveStream();
    lumora::video::SVertexStream const* positions = buffer->getVertexStreams()->findStream(lumora::video::EVA_POSITION);
    if (!primitives.IndexBuffer || primitives.IndexType != lumora::video::EIT_16BIT || !positions ||
        !positions->Buffer || positions->ValueType != lumora::video::EVAVT_FLOAT || positions->ComponentCount < 3)
        return false;
    auto const* indexData = static_cast<std::uint8_t const*>(primitives.IndexBuffer->getData());
    auto const* vertexData = static_cast<std::uint8_t const*>(positions->Buffer->getData());
    std::uint32_t const indexBytes = primitives.IndexBuffer->getSize();
    std::uint32_t const vertexBytes = positions->Buffer->getSize();
    // A stride of 0 means packed positions, three floats of 4 bytes each.
    std::uint32_t const stride = positions->Stride != 0 ? positions->Stride : 12u;
    // These bounds also keep the unsigned subtractions below from wrapping.
    if (!indexData || !vertexData || primitives.Offset > indexBytes || positions->Offset + 12u > vertexBytes)
        return false;
    switch (primitives.PrimitiveType) {
    case lumora::video::EPT_TRIANGLES:
        m_cache.m_step = 3;
        break;
    case lumora::video::EPT_TRIANGLE_STRIP:
    case lumora::video::EPT_TRIANGLE_FAN:
        m_cache.m_step = 1;
        break;
    default:
        return false;
    }
    m_cache.m_indices = indexData + primitives.Offset;
    m_cache.m_firstIndex = first;
    // Offset is in bytes while first and end count indices, so the bytes left are halved before
    // the segment's end is clipped to them.
    m_cache.m_indexEnd = std::min(end, (indexBytes - primitives.Offset) / 2u);
    m_cache.m_positions = vertexData + positions->Offset;
    m_cache.m_positionStride = stride;
    // The last vertex needs only its 12 position bytes, not a whole stride: 100 bytes at stride 32
    // hold (100 - 12) / 32 + 1 = 3 vertices.
    m_cache.m_vertexCount = (vertexBytes - positions->Offset - 12u) / stride + 1u;
    return true;
}

bool CustomOctTreeTriangleSelector::TriangleVertices(TriangleId id, std::uint32_t (&vertices)[3]) const
{
    if (!CacheSegment(id.m_segment))
        return false;
    // In a triangle list starting at index 30, triangle 4 begins at 30 + 3 * 4 = 42; in a strip it
    // begins at 34. The sum is 64-bit so that it cannot wrap past the end check.
    std::uint64_t const at = std::uint64_t{m_cache.m_firstIndex} + std::uint64_t{m_cache.m_step} * id.m_index;
    if (at + 3u > m_cache.m_indexEnd)
        return false;
    for (int k = 0; k < 3; ++k) {
        std::uint16_t index;
        // Copied bytewise, because the stream offset need not leave the index aligned.
        std::memcpy(&index, m_cache.m_indices + (at + static_cast<std::uint64_t>(k)) * 2u, 2);
        if (index >= m_cache.m_vertexCount)
            return false;
        vertices[k] = index;
    }
    return true;
}

void CustomOctTreeTriangleSelector::derefTriangle(triangle3df& out, TriangleId id) const
{
    if (!m_mesh) {
        std::size_t const i = static_cast<std::size_t>(id.m_segment) * k_maxIndex + id.m_index;
        out = i < m_source.size() ? m_source[i] : triangle3df();
        return;
    }
    std::uint32_t vertices[3];
    // Three equal points have a zero normal, which Visit rejects as parallel to the line.
    if (!TriangleVertices(id, vertices)) {
        out = triangle3df(vector3df(0.0f), vector3df(0.0f), vector3df(0.0f));
        return;
    }
    vector3df* const points[3] = {&out.pointA, &out.pointB, &out.pointC};
    for (int k = 0; k < 3; ++k) {
        float f[3];
        std::memcpy(f, m_cache.m_positions + std::size_t{vertices[k]} * m_cache.m_positionStride, 12);
        *points[k] = vector3df(f[0], f[1], f[2]);
    }
}

// Gives the material's single collision type, or the id from its collision map when it has one. If
// the texture coordinates cannot be read, it falls back to the single type; -1 means no material
// data.
int CustomOctTreeTriangleSelector::MaterialAt(TriangleId id, triangle3df const& t, vector3df const& p) const
{
    if (!m_mesh) {
        std::size_t const i = static_cast<std::size_t>(id.m_segment) * k_maxIndex + id.m_index;
        // The sign test matters because a default id would otherwise wrap to entry 0: -1 * 65535 +
        // 65535.
        return id.m_segment >= 0 && i < m_sourceMaterials.size() ? m_sourceMaterials[i] : -1;
    }
    lumora::scene::CBatchMesh::SBatchHandleInfo const* handle = m_mesh->getHandle(static_cast<std::uint32_t>(id.m_segment));
    boost::intrusive_ptr<lumora::video::CMaterial> const material = handle ? m_mesh->getMaterial(handle->Batch) : nullptr;
    CustomMaterialUserData const* data = CustomMaterialUserData::Of(material.get());
    if (!data)
        return -1;
    if (!data->m_collisionTexture)
        return data->m_collisionType;
    // The map is read at the hit's texture coordinates, interpolated over the triangle.
    boost::intrusive_ptr<lumora::scene::CMeshBuffer> const buffer = m_mesh->getMeshBuffer(handle->Batch);
    lumora::video::SVertexStream const* uvs =
        buffer ? buffer->getVertexStreams()->findStream(lumora::video::EVA_TEXCOORD0) : nullptr;
    std::uint32_t vertices[3];
    // Visit may have moved the cache on to other segments since the hit, so TriangleVertices loads
    // the hit's segment again if needed.
    if (!uvs || !uvs->Buffer || uvs->ValueType != lumora::video::EVAVT_FLOAT || uvs->ComponentCount < 2 ||
        !uvs->Buffer->getData() || !TriangleVertices(id, vertices))
        return data->m_collisionType;
    std::uint32_t const stride = uvs->Stride != 0 ? uvs->Stride : 8u;
    float uv[3][2];
    for (int k = 0; k < 3; ++k) {
        std::uint64_t const at = uvs->Offset + std::uint64_t{vertices[k]} * stride;
        if (at + 8u > uvs->Buffer->getSize())
            return data->m_collisionType;
        std::memcpy(uv[k], static_cast<std::uint8_t const*>(uvs->Buffer->getData()) + at, 8);
    }
    // Solves p = A + wB * ab + wC * ac by dot products. With A (0,0,0), B (2,0,0), C (0,2,0) and p
    // (1,0.5,0), the denominator is 16, wB is 0.5 and wC is 0.25.
    vector3df const ab = t.pointB - t.pointA;
    vector3df const ac = t.pointC - t.pointA;
    vector3df const ap = p - t.pointA;
    float const abab = ab.dotProduct(ab);
    float const acac = ac.dotProduct(ac);
    float const acab = ac.dotProduct(ab);
    float const denominator = acac * abab - acab * acab;
    // A triangle without area has a zero denominator; both weights then become 0 and corner A's
    // coordinates are used.
    float const wC = denominator != 0.0f ? (ac.dotProduct(ap) * abab - acab * ab.dotProduct(ap)) / denominator : 0.0f;
    float const wB = denominator != 0.0f ? (ab.dotProduct(ap) * acac - acab * ac.dotProduct(ap)) / denominator : 0.0f;
    float const u = uv[0][0] + wC * (uv[2][0] - uv[0][0]) + wB * (uv[1][0] - uv[0][0]);
    float const v = uv[0][1] + wC * (uv[2][1] - uv[0][1]) + wB * (uv[1][1] - uv[0][1]);
    return data->GetCollisionId(u, v);
}

// Computes the node's box from all triangles handed to it before any move to children, so missing
// this box means missing the whole subtree. Children get boxes from their own vertices, which may
// overlap and reach beyond their octant.
void CustomOctTreeTriangleSelector::Build(SOctTreeNode& node, int depth)
{
    ++m_nodeCount;
    if (node.m_triangles.empty())
        return;
    triangle3df t;
    derefTriangle(t, node.m_triangles.front());
    // Starts at a real vertex, since growing the default box would always take in the origin.
    node.m_box.reset(t.pointA);
    vector3df sum(0.0f, 0.0f, 0.0f);
    std::vector<vector3df> centroids;
    centroids.reserve(node.m_triangles.size());
    for (TriangleId id : node.m_triangles) {
        derefTriangle(t, id);
        node.m_box.addInternalPoint(t.pointA);
        node.m_box.addInternalPoint(t.pointB);
        node.m_box.addInternalPoint(t.pointC);
        // Kept in the same order as m_triangles; the split below pairs the two by position.
        centroids.push_back((t.pointA + t.pointB + t.pointC) * 0.33333334f);
        sum += centroids.back();
    }
    if (Degenerate(node.m_box) || static_cast<int>(node.m_triangles.size()) <= k_leafTriangles || depth >= k_maxDepth)
        return;
    // Stays fixed while the loop takes triangles away, so all eight octants meet at the same
    // point.
    vector3df const mean = sum / static_cast<float>(node.m_triangles.size());
    vector3df const& mn = node.m_box.MinEdge;
    vector3df const& mx = node.m_box.MaxEdge;
    vector3df const corners[8] = {{mn.X, mn.Y, mn.Z}, {mn.X, mx.Y, mn.Z}, {mn.X, mn.Y, mx.Z}, {mn.X, mx.Y, mx.Z},
                                  {mx.X, mn.Y, mn.Z}, {mx.X, mx.Y, mn.Z}, {mx.X, mn.Y, mx.Z}, {mx.X, mx.Y, mx.Z}};
    for (vector3df const& corner : corners) {
        std::vector<TriangleId> child;
        std::vector<TriangleId> keep;
        std::vector<vector3df> keepCentroids;
        // Each pass sees only what earlier children left, so a centroid on a boundary ends up in
        // one child at most.
        for (std::size_t k = 0; k < node.m_triangles.size(); ++k) {
            vector3df const& c = centroids[k];
            if (Between(c.X, mean.X, corner.X) && Between(c.Y, mean.Y, corner.Y) && Between(c.Z, mean.Z, corner.Z)) {
                child.push_back(node.m_triangles[k]);
            } else {
                keep.push_back(node.m_triangles[k]);
                keepCentroids.push_back(c);
            }
        }
        // Skipping before the moves leaves the node's list whole. Of 40 triangles falling 20, 17
        // and 3 into octants, two children are built and 3 triangles stay here.
        if (static_cast<int>(child.size()) <= k_leafTriangles)
            continue;
        // Both lists are replaced together, or the next octant would test the wrong centroids.
        node.m_triangles = std::move(keep);
        centroids = std::move(keepCentroids);
        auto built = std::make_unique<SOctTreeNode>();
        built->m_triangles = std::move(child);
        Build(*built, depth + 1);
        // Children are packed from the front, so Visit can stop at m_childCount instead of testing
        // for null.
        node.m_children[static_cast<std::size_t>(node.m_childCount++)] = std::move(built);
    }
}

// Sets the line and everything derived from it; the box, direction and squared length must agree,
// so the line should be changed only through here.
void CustomOctTreeTriangleSelector::SetLine(vector3df const& start, vector3df const& end)
{
    m_lineStart = start;
    m_lineEnd = end;
    m_lineBox.reset(start);
    m_lineBox.addInternalPoint(end);
    vector3df const d = end - start;
    m_lineLengthSq = d.getLengthSQ();
    // A zero-length line keeps the old direction, which does no harm because no hit can be closer
    // than a length of 0.
    if (m_lineLengthSq > 0.0f)
        m_lineDirection = d / std::sqrt(m_lineLengthSq);
}

bool CustomOctTreeTriangleSelector::LineMeetsBox(aabbox3df const& box) const
{
    // The box overlap comes first, and the line test is skipped when it fails.
    return box.intersectsWithBox(m_lineBox) && box.intersectsWithLine(m_lineStart, m_lineEnd);
}

bool CustomOctTreeTriangleSelector::getOneTriangle(lumora::core::line3df const& segment, vector3df& point,
                                                   triangle3df& triangle, int* material)
{
    SetLine(segment.start, segment.end);
    m_bestDistanceSq = FLT_MAX;
    m_bestTriangle = TriangleId{};
    m_outPoint = &point;
    m_outTriangle = &triangle;
    // The cache holds raw pointers into the batch's buffers, so each query looks them up afresh.
    m_cache = SSegmentCache{};
    if (m_root && m_triangleCount > 0 && LineMeetsBox(m_root->m_box))
        Visit(*m_root);
    // On a miss, the caller's point, triangle and material are left unwritten.
    bool const hit = m_bestTriangle.m_index != k_noTriangle;
    // Visit has already written the winning triangle and point through the output pointers, so
    // they can be read here.
    if (hit && material)
        *material = MaterialAt(m_bestTriangle, triangle, point);
    return hit;
}

// Tests the node's own triangles, then its children. The order affects only speed: a later hit
// must be nearer than the best so far.
void CustomOctTreeTriangleSelector::Visit(SOctTreeNode const& node)
{
    triangle3df t;
    for (TriangleId id : node.m_triangles) {
        derefTriangle(t, id);
        vector3df const& lo = m_lineBox.MinEdge;
        vector3df const& hi = m_lineBox.MaxEdge;
        // Drops a triangle lying wholly to one side of the line's box before the costlier plane
        // test.
        if (AllBelow(t.pointA.X, t.pointB.X, t.pointC.X, lo.X) || AllBelow(t.pointA.Y, t.pointB.Y, t.pointC.Y, lo.Y) ||
            AllBelow(t.pointA.Z, t.pointB.Z, t.pointC.Z, lo.Z) || AllAbove(t.pointA.X, t.pointB.X, t.pointC.X, hi.X) ||
            AllAbove(t.pointA.Y, t.pointB.Y, t.pointC.Y, hi.Y) || AllAbove(t.pointA.Z, t.pointB.Z, t.pointC.Z, hi.Z))
            continue;
        vector3df n = (t.pointB - t.pointA).crossProduct(t.pointC - t.pointA);
        // Unit length makes the threshold on d independent of triangle size; a zero normal is left
        // as it is and gives d = 0.
        if (n.getLength() != 0.0f)
            n.normalize();
        float const d = n.dotProduct(m_lineDirection);
        // Rejects lines parallel to the plane before the division by d. Using the absolute value
        // accepts hits from either side.
        if (std::fabs(d) <= 0.000001f)
            continue;
        // Distance along the line to the plane: from (0,5,0) heading (0,-1,0) to the plane y = 1,
        // d is -1 and the result is -(5 - 1) / -1 = 4.
        float const along = -(n.dotProduct(m_lineStart) - n.dotProduct(t.pointA)) / d;
        vector3df const p = m_lineStart + m_lineDirection * along;
        if (!t.isPointInside(p))
            continue;
        float const fromStart = (p - m_lineStart).getLengthSQ();
        // Being nearer to both ends than the line is long puts p strictly between them. On a line
        // of length 10, a point at 4 passes with 16 and 36 against 100, while one at -2 fails with
        // 144 from the far end.
        if (!(fromStart < m_lineLengthSq && (p - m_lineEnd).getLengthSQ() < m_lineLengthSq && fromStart < m_bestDistanceSq))
            continue;
        // The hit becomes the new end of the line, which shrinks the box used for the remaining
        // triangles and children.
        SetLine(m_lineStart, p);
        m_bestDistanceSq = fromStart;
        *m_outTriangle = t;
        *m_outPoint = p;
        m_bestTriangle = id;
    }
    // Each child is tested against the line as shortened so far, including by hits in earlier
    // children.
    for (int c = 0; c < node.m_childCount; ++c) {
        SOctTreeNode const& child = *node.m_children[static_cast<std::size_t>(c)];
        if (LineMeetsBox(child.m_box))
            Visit(child);
    }
}
