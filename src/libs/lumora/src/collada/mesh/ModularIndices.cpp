/*
 * Joins the triangles of several module parts into one index list over their vertices laid end to
 * end. For each part, combineModuleIndices has partTriangles unroll the primitives into triangles
 * numbered from the part's own first vertex, then shifts those numbers by the vertices of the
 * parts before it. The total vertex count decides at the end between 16-bit and 32-bit output. One
 * unreadable part makes the whole result empty.
 */
#include "lumora/collada/mesh/ModularIndices.h"

#include "lumora/os/Printer.h"
#include "lumora/video/driver/IBuffer.h"

#include <cstring>

namespace lumora::collada {

namespace {

// The part's triangles as vertex numbers relative to its first vertex; false when unreadable or
// out of its range.
bool partTriangles(const video::CPrimitiveStream& p, std::vector<std::uint32_t>& out)
{
    out.clear();
    if (p.VertexEnd < p.VertexStart)
        return false;
    const std::uint32_t range = p.VertexEnd - p.VertexStart;
    const unsigned triangles = video::getTriangleCount(p.PrimitiveType, p.IndexCount);
    if (triangles == 0)
        return true;
    if (!p.IndexBuffer) {
        // A run of vertices: vertex k of the run is VertexStart + k.
        std::vector<std::uint16_t> tri(std::size_t(triangles) * 3);
        // The triangles are unpacked into 16-bit numbers, which can name at most 65536 vertices.
        if (p.IndexCount > 0x10000u)
            return false;
        p.unpackTriangles(triangles * 3, tri.data(), 6);
        for (std::uint16_t i : tri) {
            if (i >= range)
                return false;
            out.push_back(i);
        }
        return true;
    }
    const unsigned size = p.IndexType == video::EIT_8BIT ? 1u : p.IndexType == video::EIT_16BIT ? 2u : 4u;
    const video::IBuffer& buffer = *p.IndexBuffer;
    // Done in 64 bits, so a large offset or count cannot wrap and slip under the buffer's size.
    if (std::uint64_t(p.Offset) + std::uint64_t(p.IndexCount) * size > buffer.getSize())
        return false;
    const auto* base = static_cast<const std::uint8_t*>(buffer.map(video::EBRMA_READ));
    if (base == nullptr)
        return false;
    std::vector<std::uint32_t> indices(p.IndexCount);
    for (std::uint32_t k = 0; k < p.IndexCount; ++k) {
        const std::uint8_t* at = base + p.Offset + std::size_t(k) * size;
        std::uint32_t v = 0;
        std::memcpy(&v, at, size);
        indices[k] = v;
    }
    // The indices are already copied, so the early returns below need no unmap.
    buffer.unmap();
    // Triangles as the primitive type lays them out.
    auto take = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        for (std::uint32_t v : {a, b, c}) {
            if (v < p.VertexStart || v >= p.VertexEnd)
                return false;
            out.push_back(v - p.VertexStart);
        }
        return true;
    };
    const std::uint32_t n = p.IndexCount;
    switch (p.PrimitiveType) {
    case video::EPT_TRIANGLES:
        for (std::uint32_t k = 0; k + 2 < n; k += 3)
            if (!take(indices[k], indices[k + 1], indices[k + 2]))
                return false;
        break;
    case video::EPT_TRIANGLE_STRIP:
        for (std::uint32_t k = 0; k + 2 < n; ++k) {
            const bool odd = (k & 1) != 0;
            // Odd triangles swap their first two corners to keep the winding of the strip: indices
            // 0 1 2 3 give (0, 1, 2) and (2, 1, 3).
            if (!take(indices[k + (odd ? 1 : 0)], indices[k + (odd ? 0 : 1)], indices[k + 2]))
                return false;
        }
        break;
    case video::EPT_TRIANGLE_FAN:
        for (std::uint32_t k = 1; k + 1 < n; ++k)
            if (!take(indices[0], indices[k], indices[k + 1]))
                return false;
        break;
    default:
        // Quads and the rest are not module geometry.
        return false;
    }
    return true;
}

} // namespace

std::optional<SCombinedIndices> combineModuleIndices(std::span<const video::CPrimitiveStream* const> parts)
{
    SCombinedIndices result;
    std::vector<std::uint32_t> all, part;
    std::uint64_t vertices = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const video::CPrimitiveStream* p = parts[i];
        // A null part adds no vertices, so the parts after it move up.
        if (p == nullptr)
            continue;
        if (!partTriangles(*p, part)) {
            os::Printer::logf(ELL_ERROR, "Module part %zu has indices that cannot be combined", i);
            return std::nullopt;
        }
        // With parts of 4 and 6 vertices, index 2 of the second becomes 6. If a sum were cut by
        // the cast, the total below would exceed 32 bits too and the list would be discarded.
        for (std::uint32_t v : part)
            all.push_back(static_cast<std::uint32_t>(vertices + v));
        vertices += p->VertexEnd - p->VertexStart;
        if (vertices > 0xFFFFFFFFu) {
            os::Printer::log("Combined modules have too many vertices", ELL_ERROR);
            return std::nullopt;
        }
    }
    result.VertexCount = static_cast<std::uint32_t>(vertices);
    result.IndexCount = static_cast<std::uint32_t>(all.size());
    // The highest index is one less than the count, so exactly 65536 vertices still fit 16 bits.
    if (vertices <= 0x10000u) {
        result.IndexType = video::EIT_16BIT;
        result.Bytes.resize(all.size() * 2);
        for (std::size_t k = 0; k < all.size(); ++k) {
            const std::uint16_t v = static_cast<std::uint16_t>(all[k]);
            std::memcpy(&result.Bytes[2 * k], &v, 2);
        }
    } else {
        result.IndexType = video::EIT_32BIT;
        result.Bytes.resize(all.size() * 4);
        std::memcpy(result.Bytes.data(), all.data(), result.Bytes.size());
    }
    return result;
}

} // namespace lumora::collada
