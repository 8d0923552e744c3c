/*
 * Reads the triangle lists of a mesh into one array and hands out copies of all of them, or of
 * those near a box or crossed by a line. Unless the node's transformation was baked in at
 * construction, box and line queries are moved into mesh space by its inverse, and results are
 * moved out again. beginQuery must run before setQueryBox or setQueryLine, and both before
 * triangles are tested. These const methods write shared query fields, so two such queries on one
 * selector must not overlap.
 */
#include "lumora/scene/collision/CTriangleSelector.h"

#include "lumora/scene/node/ISceneNode.h"
#include "lumora/video/mesh/IMesh.h"
#include "lumora/video/mesh/VertexReading.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace lumora::scene {

namespace {

constexpr float kFloatMax = std::numeric_limits<float>::max();

// Turned inside out, with the minimum above the maximum, so it encloses nothing.
const core::aabbox3df kEmptyBox(kFloatMax, kFloatMax, kFloatMax, -kFloatMax, -kFloatMax, -kFloatMax);

template <class Reader>
void createTriangles(CTriangleSelector::TriangleArray& triangles, const Reader& reader, const unsigned char* indices,
                     std::size_t indexBytes, const video::CPrimitiveStream& primitives)
{
    const std::uint32_t count = primitives.IndexCount;
    core::triangle3df t;
    // The count is unsigned, so count - 3 would wrap to a huge number for fewer than three;
    // testing count first prevents that. A count of 7 gives triangles at 0 and 3, and the leftover
    // index is ignored.
    for (std::uint32_t i = 0; count >= 3 && i <= count - 3; i += 3) {
        std::uint32_t v[3] = {i, i + 1, i + 2};
        if (indices != nullptr) {
            bool ok = true;
            // Each entry starts as a position in the index list and is replaced by the vertex
            // number found there. A failed read ends the loop but keeps the triangles already
            // made.
            for (std::uint32_t& index : v)
                ok = ok && video::readIndex(indices, indexBytes, primitives.Offset, primitives.IndexType, index, index);
            if (!ok)
                break;
        }
        // A triangle naming a vertex outside the buffer is dropped, not read.
        if (reader.read(v[0], t.pointA) && reader.read(v[1], t.pointB) && reader.read(v[2], t.pointC))
            triangles.push_back(t);
    }
}

} // namespace

CTriangleSelector::CTriangleSelector(const boost::intrusive_ptr<const IMesh>& mesh, const ISceneNode* node,
                                     bool bakeTransformation)
    : CTriangleSelector(node, bakeTransformation)
{
    if (mesh)
        readMesh(*mesh);
    // Moves the stored triangles once. Later movement of the node then has no effect on them, as
    // liveTransformation returns null for a baked selector.
    if (node != nullptr && bakeTransformation) {
        const core::matrix4& m = node->getAbsoluteTransformation();
        for (core::triangle3df& t : Triangles) {
            m.transformVect(t.pointA);
            m.transformVect(t.pointB);
            m.transformVect(t.pointC);
        }
    }
}

CTriangleSelector::CTriangleSelector(const ISceneNode* node, bool bakeTransformation)
    : SceneNode(node), BakedTransformation(bakeTransformation), QueryBox(kEmptyBox)
{
}

CTriangleSelector::CTriangleSelector(const core::aabbox3df&, const ISceneNode* node, bool bakeTransformation)
    : CTriangleSelector(node, bakeTransformation)
{
}

void CTriangleSelector::readMesh(const IMesh& mesh)
{
    // Counts room for the whole mesh first, so that the array need not grow while it is filled.
    // Buffers skipped below are counted too, which makes this an upper limit.
    std::size_t total = 0;
    for (std::uint32_t b = 0; b < mesh.getMeshBufferCount(); ++b) {
        const boost::intrusive_ptr<CMeshBuffer> buffer = mesh.getMeshBuffer(b);
        if (buffer)
            total += buffer->getPrimitiveStream().IndexCount / 3;
    }
    Triangles.reserve(total);

    for (std::uint32_t b = 0; b < mesh.getMeshBufferCount(); ++b) {
        const boost::intrusive_ptr<CMeshBuffer> buffer = mesh.getMeshBuffer(b);
        if (!buffer || !buffer->getVertexStreams())
            continue;
        const video::CPrimitiveStream& primitives = buffer->getPrimitiveStream();
        if (primitives.PrimitiveType != video::EPT_TRIANGLES)
            continue;
        const video::CVertexStreams& streams = *buffer->getVertexStreams();
        const video::SVertexStream* stream = streams.getStream(video::EVA_POSITION);
        // A buffer without vertex positions has no triangles to give.
        if (stream == streams.getStreamsEnd() || !stream->Buffer)
            continue;
        if (stream->ComponentCount < 2 || stream->ComponentCount > 4 || stream->ValueType >= video::EVAVT_COUNT)
            continue;

        const video::IBuffer* indexBuffer = primitives.IndexBuffer.get();
        const unsigned char* indices = nullptr;
        if (indexBuffer != nullptr) {
            indices = static_cast<const unsigned char*>(indexBuffer->map(video::EBRMA_READ));
            // Indices that cannot be read give no triangles rather than the unindexed reading.
            if (indices == nullptr)
                continue;
        }
        const video::IBuffer& vertexBuffer = *stream->Buffer;
        const auto* vertices = static_cast<const unsigned char*>(vertexBuffer.map(video::EBRMA_READ));
        if (vertices != nullptr) {
            const std::size_t vbytes = vertexBuffer.getSize();
            const std::size_t ibytes = indexBuffer != nullptr ? indexBuffer->getSize() : 0;
            video::withAttributeReader(vertices, vbytes, *stream, [&](const auto& reader) {
                createTriangles(Triangles, reader, indices, ibytes, primitives);
            });
            vertexBuffer.unmap();
        }
        // Stands outside the vertex branch so that mapped indices are released even when the
        // vertices could not be mapped.
        if (indices != nullptr)
            indexBuffer->unmap();
    }
}

// Null means that queries need no node matrix: there is no node, its transformation is baked in,
// or it is the identity.
const core::matrix4* CTriangleSelector::liveTransformation() const
{
    if (SceneNode == nullptr || BakedTransformation)
        return nullptr;
    const core::matrix4& m = SceneNode->getAbsoluteTransformation();
    return m.isIdentity() ? nullptr : &m;
}

// Stores where results go and how they are moved, and resets the count. False means there is no
// room for even one triangle, and the callers then report 0.
bool CTriangleSelector::beginQuery(core::triangle3df* triangles, int arraySize, const core::matrix4* transform) const
{
    QueryOutput = triangles;
    QueryOutputSize = arraySize;
    QueryOutputCount = 0;
    if (transform != nullptr)
        QueryTransform = *transform;
    else
        QueryTransform.makeIdentity();
    // The node's matrix is the right-hand factor, so it acts before the caller's transform.
    if (const core::matrix4* node = liveTransformation())
        QueryTransform.setbyproduct(QueryTransform, *node);
    return triangles != nullptr && arraySize > 0;
}

// The box is given in the space the node places its triangles in, before the caller's transform is
// applied. Under a rotation the new box is larger than the query, so triangles somewhat outside
// the caller's box can be returned, and exact tests are left to the caller. A matrix without an
// inverse returns false and ends the query with no results.
bool CTriangleSelector::setQueryBox(const core::aabbox3df& box) const
{
    QueryBox = box;
    const core::matrix4* node = liveTransformation();
    if (node == nullptr)
        return true;
    core::matrix4 inverse(core::matrix4::EM4CONST_NOTHING);
    if (!node->getInverse(inverse))
        return false;
    // All eight corners: under a rotation the two extreme corners alone give a box that misses
    // part of the query.
    core::vector3df corners[8];
    box.getEdges(corners);
    inverse.transformVect(corners[0]);
    QueryBox.reset(corners[0]);
    for (int i = 1; i < 8; ++i) {
        inverse.transformVect(corners[i]);
        QueryBox.addInternalPoint(corners[i]);
    }
    return true;
}

bool CTriangleSelector::setQueryLine(const core::line3df& line) const
{
    // The ends are moved first; length, direction and box are then taken from the moved line, so
    // that they share the triangles' space.
    QueryLine = line;
    if (const core::matrix4* node = liveTransformation()) {
        core::matrix4 inverse(core::matrix4::EM4CONST_NOTHING);
        if (!node->getInverse(inverse))
            return false;
        inverse.transformVect(QueryLine.start);
        inverse.transformVect(QueryLine.end);
    }
    QueryLineLengthSQ = QueryLine.start.getDistanceFromSQ(QueryLine.end);
    QueryDirection = QueryLine.end - QueryLine.start;
    QueryDirection.normalize();
    QueryBox.reset(QueryLine.start);
    QueryBox.addInternalPoint(QueryLine.end);
    return true;
}

// Finds where the line meets the triangle's plane, then checks that this point is in the triangle
// and between the line's ends. A line almost parallel to the plane is refused before the division,
// and a point exactly on an end does not count. Either face may be crossed.
bool CTriangleSelector::isCrossedByQueryLine(const core::triangle3df& triangle) const
{
    core::vector3df normal = triangle.getNormal();
    normal.normalize();
    const float d = normal.dotProduct(QueryDirection);
    if (d <= 1e-6f && d >= -1e-6f)
        return false;
    const float t = -(normal.dotProduct(QueryLine.start) - normal.dotProduct(triangle.pointA)) / d;
    const core::vector3df p = QueryLine.start + QueryDirection * t;
    if (!triangle.isPointInside(p))
        return false;
    return p.getDistanceFromSQ(QueryLine.start) < QueryLineLengthSQ
        && p.getDistanceFromSQ(QueryLine.end) < QueryLineLengthSQ;
}

void CTriangleSelector::getTriangles(core::triangle3df* triangles, int arraySize, int& outTriangleCount,
                                     const core::matrix4* transform) const
{
    outTriangleCount = 0;
    if (triangles == nullptr || arraySize <= 0)
        return;
    // No query fields: this query may run while a box or line query's results are being used.
    core::matrix4 m = transform != nullptr ? *transform : core::matrix4();
    if (const core::matrix4* node = liveTransformation())
        m.setbyproduct(m, *node);
    // A smaller array gets the first triangles in stored order, with no sign that others were left
    // out except the count.
    const int n = arraySize < getTriangleCount() ? arraySize : getTriangleCount();
    for (int i = 0; i < n; ++i) {
        const core::triangle3df& t = Triangles[static_cast<std::size_t>(i)];
        // The flag saves three matrix products per triangle when nothing moves.
        if (m.getDefinitelyIdentityMatrix()) {
            triangles[i] = t;
        } else {
            m.transformVect(triangles[i].pointA, t.pointA);
            m.transformVect(triangles[i].pointB, t.pointB);
            m.transformVect(triangles[i].pointC, t.pointC);
        }
    }
    outTriangleCount = n;
}

void CTriangleSelector::getTriangles(core::triangle3df* triangles, int arraySize, int& outTriangleCount,
                                     const core::aabbox3df& box, const core::matrix4* transform) const
{
    outTriangleCount = 0;
    if (!beginQuery(triangles, arraySize, transform) || !setQueryBox(box))
        return;
    for (const core::triangle3df& t : Triangles) {
        // A true result from writeTriangle ends the scan. It has to come after the test, since
        // calling it stores the triangle.
        if (!isOutsideQueryBox(t) && writeTriangle(t))
            break;
    }
    outTriangleCount = QueryOutputCount;
}

void CTriangleSelector::getTriangles(core::triangle3df* triangles, int arraySize, int& outTriangleCount,
                                     const core::line3df& line, const core::matrix4* transform) const
{
    outTriangleCount = 0;
    if (!beginQuery(triangles, arraySize, transform) || !setQueryLine(line))
        return;
    for (const core::triangle3df& t : Triangles) {
        // The box test comes first as a quick way to drop most triangles far from the line before
        // the plane is worked out.
        if (!isOutsideQueryBox(t) && isCrossedByQueryLine(t) && writeTriangle(t))
            break;
    }
    outTriangleCount = QueryOutputCount;
}

} // namespace lumora::scene
