/*
 * Splits one indexed draw into groups of nearby triangles and turns each group into a vertex and
 * index buffer pair of its own. getTriangleElements reads the draw into a flat triangle list plus
 * one element per triangle, carrying its number and box. Either clustering function then sorts the
 * elements by box centre into lists of triangle numbers. buildClusterSegment takes one such list
 * with the same triangle list and copies out just the vertices it uses. Triangle numbers tie the
 * steps together, so the triangle list must not be reordered between them.
 */
#include "lumora/video/batch/SegmentSplitting.h"

#include "lumora/os/Printer.h"
#include "lumora/video/batch/CKdTree.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "vnf/base/Saturate.h"

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace lumora::video {

namespace {

float axisOf(const core::vector3d<float>& v, int axis)
{
    return axis == 0 ? v.X : axis == 1 ? v.Y : v.Z;
}

// Squared distances sort like true ones and need no square root. All the distance overloads must
// stay squared, or their results could not be compared with each other: centres 3 and 4 apart on
// two axes give 25, not 5.
float squaredDistance(const core::vector3d<float>& a, const core::vector3d<float>& b)
{
    const core::vector3d<float> d = a - b;
    return d.X * d.X + d.Y * d.Y + d.Z * d.Z;
}

} // namespace

// The comparison is strict: with a plane at 5, a centre at 4.9 counts as below it and a centre at
// exactly 5 does not.
bool lessThanPlane(const STriangleElement& e, float value, int axis)
{
    return axisOf(e.Box.getCenter(), axis) < value;
}

float distanceKdTree(const STriangleElement& e, const core::aabbox3d<float>& box)
{
    return squaredDistance(e.Box.getCenter(), box.getCenter());
}

float distanceKdTree(const STriangleElement& a, const STriangleElement& b)
{
    return squaredDistance(a.Box.getCenter(), b.Box.getCenter());
}

// The squared gap to the plane is never more than the squared distance to a centre on its far
// side, so it can serve as a lower bound for the other overloads.
float distanceKdTree(const STriangleElement& e, float value, int axis)
{
    const float d = axisOf(e.Box.getCenter(), axis) - value;
    return d * d;
}

// Stricter than operator==, which looks at the index alone: here the boxes must match too.
bool sameKdElement(const STriangleElement& a, const STriangleElement& b)
{
    return a.Index == b.Index && a.Box == b.Box;
}

bool operator==(const STriangleElement& a, const STriangleElement& b)
{
    return a.Index == b.Index;
}

void kdTreeClustering(SClusterMap& clusters, const std::vector<STriangleElement>& elements,
                      unsigned verticesPerCluster, const core::aabbox3d<float>& box)
{
    // No cluster size, no clusters (the depth below would divide by zero).
    if (verticesPerCluster == 0 || elements.empty())
        return;
    // All triangle corners divided by the corners per cluster give the leaf count, and its bit
    // width gives the depth: 1000 triangles at 300 vertices make 10 leaves, and bit_width(10) is
    // 4. The 3ull keeps the product in 64 bits.
    const std::uint64_t leaves = 3ull * elements.size() / verticesPerCluster;
    CKdTree<STriangleElement> tree(box, static_cast<std::uint32_t>(std::bit_width(leaves)));
    for (const STriangleElement& e : elements)
        tree.add(e);
    // Neighbours to gather around each seed, counted in triangles: 300 vertices give 100.
    const std::uint32_t k = verticesPerCluster / 3;
    unsigned key = 0;
    std::vector<STriangleElement> found;
    while (!tree.empty()) {
        // Copied out of the tree, because the element is still needed after its removal, as search
        // centre and as first member of the cluster. It has to leave the tree before the search,
        // or it could be found as its own nearest neighbour.
        const STriangleElement far = *tree.findFarthest();
        tree.remove(far);
        found.clear();
        tree.findKNearest(k, far, found);
        std::vector<unsigned>& cluster = clusters[key++];
        cluster.reserve(found.size() + 1);
        cluster.push_back(far.Index);
        // Removing what was found keeps a triangle from entering a second cluster. Together with
        // the seed's removal it also shrinks the tree on each pass, which is what ends the loop.
        for (const STriangleElement& e : found) {
            cluster.push_back(e.Index);
            tree.remove(e);
        }
    }
}

void spatialGridClustering(SClusterMap& clusters, const std::vector<STriangleElement>& elements,
                           const core::vector3d<float>& cellSize)
{
    // Cells are keyed by their integer coordinates: a key made of the coordinates' decimal
    // text would put (1, 23, 4) and (12, 3, 4) into one cluster.
    auto cellOf = [](float centre, float size) {
        // Rounding down keeps the cells equally wide around zero: with size 2, centres -1 and 1
        // fall into cells -1 and 0, where a plain cast would put both into 0. A size of 0 gives
        // every triangle coordinate 0, so that axis no longer separates anything.
        return size == 0.0f ? 0 : vnf::SaturateCast<int>(std::floor(centre / size));
    };
    std::map<std::array<int, 3>, std::vector<unsigned>> cells;
    for (const STriangleElement& e : elements) {
        const core::vector3d<float> c = e.Box.getCenter();
        cells[{cellOf(c.X, cellSize.X), cellOf(c.Y, cellSize.Y), cellOf(c.Z, cellSize.Z)}].push_back(e.Index);
    }
    // Numbering goes on after the highest key in the map, so clusters already there survive: if
    // that key is 7, the first new cell gets 8. The ordered map hands out cells by x, then y, then
    // z, which makes the numbering repeatable for the same input.
    unsigned key = clusters.empty() ? 0u : clusters.rbegin()->first + 1u;
    for (auto& [cell, triangles] : cells)
        clusters[key++] = std::move(triangles);
}

// Each false return leaves both vectors empty and the caller's box untouched, since box is written
// only after both buffers have been checked and mapped.
bool getTriangleElements(const CVertexStreams& streams, const CPrimitiveStream& primitives,
                         std::vector<std::uint16_t>& triangles, std::vector<STriangleElement>& elements,
                         core::aabbox3d<float>& box)
{
    triangles.clear();
    elements.clear();
    const IBuffer* indexBuffer = primitives.IndexBuffer.get();
    if (indexBuffer == nullptr || primitives.IndexType != EIT_16BIT ||
        primitives.PrimitiveType < EPT_TRIANGLE_STRIP || primitives.PrimitiveType > EPT_QUADS)
        return false;
    const SVertexStream* position = streams.getStream(EVA_POSITION);
    if (position == streams.getStreamsEnd() || !position->Buffer || position->ValueType != EVAVT_FLOAT ||
        position->ComponentCount < 3) {
        os::Printer::log("Batch split: the draw has no float positions", ELL_ERROR);
        return false;
    }
    const unsigned primitiveCount = getPrimitiveCount(primitives.PrimitiveType, primitives.IndexCount);
    const unsigned triangleCount = getTriangleCount(primitives.PrimitiveType, primitives.IndexCount);
    const std::uint64_t used = getIndexCount(primitives.PrimitiveType, primitiveCount);
    // The end of the index range is summed in 64 bits, at 2 bytes an index, so a large offset
    // cannot wrap around and pass the check.
    if (triangleCount == 0 || primitives.Offset + used * 2u > indexBuffer->getSize()) {
        os::Printer::log("Batch split: the draw's indices lie outside their buffer", ELL_ERROR);
        return false;
    }
    const auto* indices = static_cast<const unsigned char*>(indexBuffer->map(EBRMA_READ));
    if (indices == nullptr)
        return false;
    // Strips, fans and quads become a list first, so only the draw's own indices are read.
    triangles.resize(std::size_t{triangleCount} * 3u);
    unpackTriangles(primitives.PrimitiveType, 0, primitiveCount, EIT_16BIT, indices + primitives.Offset,
                    triangles.data(), 6, 0);
    indexBuffer->unmap();

    std::uint16_t highest = 0;
    for (std::uint16_t i : triangles)
        highest = std::max(highest, i);
    const IBuffer& vertices = *position->Buffer;
    // Checking the highest index covers all the others. The last vertex needs only the 12 bytes of
    // its three floats, not a full stride: offset 0, stride 32 and highest index 99 need 99 * 32 +
    // 12 = 3180 bytes.
    if (position->Offset + std::uint64_t{highest} * position->Stride + 12u > vertices.getSize()) {
        os::Printer::log("Batch split: an index points past the draw's positions", ELL_ERROR);
        triangles.clear();
        return false;
    }
    const auto* data = static_cast<const unsigned char*>(vertices.map(EBRMA_READ));
    if (data == nullptr) {
        triangles.clear();
        return false;
    }
    // The box starts inside out, so the first point added replaces both edges.
    box = core::aabbox3d<float>(FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX);
    elements.resize(triangleCount);
    for (unsigned t = 0; t < triangleCount; ++t) {
        STriangleElement& e = elements[t];
        e.Index = t;
        e.Box = core::aabbox3d<float>(FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX);
        for (unsigned corner = 0; corner < 3; ++corner) {
            float p[3];
            // Copied bytewise because offset and stride need not leave the floats aligned.
            std::memcpy(p, data + position->Offset + std::size_t{triangles[3 * t + corner]} * position->Stride, sizeof p);
            e.Box.addInternalPoint(core::vector3d<float>(p[0], p[1], p[2]));
        }
        box.addInternalPoint(e.Box.MinEdge);
        box.addInternalPoint(e.Box.MaxEdge);
    }
    vertices.unmap();
    return true;
}

// True when all buffered streams share one buffer and one stride and, counted from the lowest
// offset, fit into a single stride. Offsets 16 and 28 with sizes 12 and 8 span 28 + 8 - 16 = 20
// bytes, which fits a stride of 24, so a vertex can be copied as one block from minOffset. Streams
// without a buffer are ignored, and if no stream has one the answer is false.
bool isVertexStreamHomolaced(const CVertexStreams& streams, std::uint32_t& minOffset)
{
    minOffset = 0;
    const SVertexStream* first = nullptr;
    const SVertexStream* last = nullptr;
    for (const SVertexStream* s = streams.getStreamsBegin(); s != streams.getStreamsEnd(); ++s) {
        if (!s->Buffer)
            continue;
        if (first == nullptr) {
            first = last = s;
            minOffset = s->Offset;
            continue;
        }
        // One vertex must also be one block of one buffer.
        if (s->Stride != first->Stride || s->Buffer != first->Buffer) {
            minOffset = 0;
            return false;
        }
        minOffset = std::min(minOffset, s->Offset);
        if (s->Offset > last->Offset)
            last = s;
    }
    if (first == nullptr)
        return false;
    return std::uint64_t{last->Offset} + last->getElementSize() - minOffset <= first->Stride;
}

// Copies the cluster's vertices into new buffers, renumbered in order of first use: triangles (7,
// 9, 4) and (4, 9, 8) become (0, 1, 2) and (2, 1, 3), with four vertices stored. Use segment only
// after a true result, because a failed map is reported after its Streams have been replaced.
bool buildClusterSegment(IVideoDriver& driver, const CVertexStreams& streams, const std::vector<std::uint16_t>& triangles,
                         const std::vector<unsigned>& cluster, SClusterSegment& segment)
{
    std::uint32_t minOffset = 0;
    const bool interleaved = isVertexStreamHomolaced(streams, minOffset);
    const SVertexStream* begin = streams.getStreamsBegin();
    const SVertexStream* end = streams.getStreamsEnd();
    std::uint32_t vertexSize = 0;
    std::uint16_t highest = 0;
    for (unsigned t : cluster) {
        // The 64-bit product keeps a huge triangle number from wrapping back into range.
        if (3ull * t + 2 >= triangles.size())
            return false;
        for (unsigned c = 0; c < 3; ++c)
            highest = std::max(highest, triangles[3 * t + c]);
    }
    for (const SVertexStream* s = begin; s != end; ++s) {
        if (!s->Buffer)
            continue;
        if (interleaved) {
            vertexSize = s->Stride;
            // An interleaved vertex is copied as a full stride, padding included, so the last one
            // needs a whole stride inside the buffer.
            if (minOffset + std::uint64_t{highest} * s->Stride + vertexSize > s->Buffer->getSize())
                return false;
        } else {
            vertexSize += s->getElementSize();
            if (s->Offset + std::uint64_t{highest} * s->Stride + s->getElementSize() > s->Buffer->getSize())
                return false;
        }
    }
    // The vertex size is stored as a 16-bit stride below.
    if (vertexSize == 0 || vertexSize > 0xFFFF)
        return false;

    const std::size_t triangleCount = cluster.size();
    if (triangleCount == 0 || std::uint64_t{triangleCount} * 3u * vertexSize > 0x7FFFFFFFu)
        return false;
    // Sized for the worst case of three new vertices per triangle; shared vertices leave the tail
    // unused. The arrays go to the buffers unfilled and are written further down through these
    // pointers.
    auto* vertexData = new unsigned char[triangleCount * 3u * vertexSize];
    auto* indexData = new unsigned char[triangleCount * 6u];
    boost::intrusive_ptr<IBuffer> vertexBuffer =
        driver.createBuffer(EBT_VERTEX, EBU_NONE, static_cast<unsigned>(triangleCount * 3u * vertexSize), vertexData, true);
    boost::intrusive_ptr<IBuffer> indexBuffer =
        driver.createBuffer(EBT_INDEX, EBU_NONE, static_cast<unsigned>(triangleCount * 6u), indexData, true);
    if (!vertexBuffer || !indexBuffer)
        return false;

    segment.Streams = streams.clone();
    std::uint32_t packed = 0;
    for (SVertexStream* s = segment.Streams->getStreamsBegin(); s != segment.Streams->getStreamsEnd(); ++s) {
        if (!s->Buffer)
            continue;
        if (interleaved) {
            // With minOffset 16, offsets 16 and 28 become 0 and 12; the stride stays as it was.
            s->Offset -= minOffset;
        } else {
            // Packs in stream order, which the copy loop below must follow: sizes 12, 4 and 8 get
            // offsets 0, 12 and 16 in a 24-byte vertex.
            s->Offset = packed;
            packed += s->getElementSize();
            s->Stride = static_cast<std::uint16_t>(vertexSize);
        }
        s->Buffer = vertexBuffer;
    }

    // Each source buffer is mapped once for the cluster.
    std::vector<const unsigned char*> sources;
    // Holds one entry per stream, null where there is no buffer or the map failed. Streams that
    // share a buffer each map it, and the unmap loop mirrors this call for call.
    for (const SVertexStream* s = begin; s != end; ++s)
        sources.push_back(s->Buffer ? static_cast<const unsigned char*>(static_cast<const IBuffer&>(*s->Buffer).map(EBRMA_READ))
                                    : nullptr);
    std::size_t firstBuffered = 0;
    while (firstBuffered + 1 < sources.size() && !begin[firstBuffered].Buffer)
        ++firstBuffered;
    std::unordered_map<std::uint16_t, std::uint16_t> remap;
    std::uint32_t next = 0;
    unsigned char* cursor = vertexData;
    unsigned char* out = indexData;
    bool complete = true;
    for (unsigned t : cluster) {
        for (unsigned c = 0; c < 3; ++c) {
            const std::uint16_t old = triangles[3 * t + c];
            // Old indices have 16 bits, so at most 65536 of them differ and the highest new
            // number, 65535, still fits the cast.
            auto [it, added] = remap.try_emplace(old, static_cast<std::uint16_t>(next));
            if (added) {
                if (interleaved) {
                    // Interleaved streams share one buffer: the first buffered stream's.
                    const unsigned char* from = sources[firstBuffered];
                    if (from != nullptr)
                        std::memcpy(cursor, from + minOffset + std::size_t{old} * begin[firstBuffered].Stride, vertexSize);
                    else
                        complete = false;
                    cursor += vertexSize;
                } else {
                    for (std::size_t i = 0; i < sources.size(); ++i) {
                        const SVertexStream& s = begin[i];
                        if (!s.Buffer)
                            continue;
                        const unsigned size = s.getElementSize();
                        if (sources[i] != nullptr)
                            std::memcpy(cursor, sources[i] + s.Offset + std::size_t{old} * s.Stride, size);
                        else
                            complete = false;
                        cursor += size;
                    }
                }
                ++next;
            }
            std::memcpy(out, &it->second, 2);
            out += 2;
        }
    }
    // Comes before the failure return, so successful maps are undone in either case.
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (sources[i] != nullptr)
            begin[i].Buffer->unmap();
    if (!complete)
        return false;
    segment.Streams->setVertexCount(next);
    segment.Primitives = CPrimitiveStream(indexBuffer, 0, static_cast<std::uint32_t>(triangleCount * 3u), 0, next,
                                          EIT_16BIT, EPT_TRIANGLES);
    return true;
}

} // namespace lumora::video
