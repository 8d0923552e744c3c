/*
 * Computes axis-aligned bounding boxes from raw, strided vertex data. One entry point dispatches
 * on the component type to a template that compares in that type; the other takes float positions
 * only and runs them through a matrix before comparing. Both seed the box from the first vertex,
 * read at most three components, and set a zero box when there are no vertices. An unsupported
 * value type leaves the caller's box unchanged.
 */
#include "lumora/video/driver/GeometryUtil.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace lumora::video {

using core::aabbox3d;
using core::CMatrix4;
using core::vector3d;

namespace {

// Vertex data may sit at any byte offset: components are loaded bytewise.
template <class T>
T load(const unsigned char* p)
{
    // Copying through memcpy avoids the misaligned access that a cast to T* could cause when the
    // stride or offset is not a multiple of the type's alignment.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Needs n <= 3, the size of the local arrays, and vertexCount >= 1, since the first vertex is read
// unconditionally; computeBoundingBox ensures both.
template <class T>
void boxOf(const unsigned char* data, unsigned n, unsigned stride, unsigned vertexCount, aabbox3d<float>& box)
{
    // Components the data lacks stay zero, so two-component input gives a box with Z from 0 to 0.
    T lo[3] = {};
    T hi[3] = {};
    for (unsigned c = 0; c < n; ++c)
        lo[c] = hi[c] = load<T>(data + c * sizeof(T));
    // With one vertex or a stride of zero there is nothing further to compare. The product is
    // taken in 64 bits because 16 * 268435456 is 2^32, which would wrap to 0 in 32 bits and skip
    // the loop.
    if (std::uint64_t(stride) * (vertexCount - 1) != 0) {
        const unsigned char* v = data;
        for (unsigned k = 1; k < vertexCount; ++k) {
            v += stride;
            for (unsigned c = 0; c < n; ++c) {
                const T x = load<T>(v + c * sizeof(T));
                // A NaN fails both comparisons, so one in a later vertex is ignored, while one in
                // the first vertex stays in the result.
                if (x < lo[c])
                    lo[c] = x;
                if (x > hi[c])
                    hi[c] = x;
            }
        }
    }
    // Conversion waits until the end so that integers are compared exactly; a 32-bit value such as
    // 16777217 is rounded only when stored as float.
    box.MinEdge = vector3d<float>(static_cast<float>(lo[0]), static_cast<float>(lo[1]), static_cast<float>(lo[2]));
    box.MaxEdge = vector3d<float>(static_cast<float>(hi[0]), static_cast<float>(hi[1]), static_cast<float>(hi[2]));
}

// Treats the position as a row vector with an implied w of 1, so m[12] to m[14] are the
// translation. A position (1, 2) gives X = m[0] + 2 * m[4] + m[12]. There is no division by w.
vector3d<float> transformed(const unsigned char* v, unsigned n, const float* m)
{
    float p[3] = {};
    for (unsigned c = 0; c < n; ++c)
        p[c] = load<float>(v + c * sizeof(float));
    return {p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12], p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13],
            p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14]};
}

} // namespace

void computeBoundingBox(void const* data, video::E_VERTEX_ATTRIBUTE_VALUE_TYPE valueType, unsigned componentCount,
                        unsigned stride, unsigned vertexCount, aabbox3d<float>& box)
{
    if (valueType > video::EVAVT_FLOAT)
        return;
    // Must come before the dispatch: vertexCount - 1 would wrap for zero, and the data pointer is
    // not read in this case.
    if (vertexCount == 0) {
        box = aabbox3d<float>(0, 0, 0, 0, 0, 0);
        return;
    }
    const unsigned n = std::min(componentCount, 3u);
    const auto* p = static_cast<const unsigned char*>(data);
    switch (valueType) {
    case video::EVAVT_BYTE:
        boxOf<std::int8_t>(p, n, stride, vertexCount, box);
        break;
    case video::EVAVT_UBYTE:
        boxOf<std::uint8_t>(p, n, stride, vertexCount, box);
        break;
    case video::EVAVT_SHORT:
        boxOf<std::int16_t>(p, n, stride, vertexCount, box);
        break;
    case video::EVAVT_USHORT:
        boxOf<std::uint16_t>(p, n, stride, vertexCount, box);
        break;
    case video::EVAVT_INT:
        boxOf<std::int32_t>(p, n, stride, vertexCount, box);
        break;
    case video::EVAVT_UINT:
        boxOf<std::uint32_t>(p, n, stride, vertexCount, box);
        break;
    default:
        boxOf<float>(p, n, stride, vertexCount, box);
        break;
    }
}

void computeBoundingBoxWithTransformation(void const* data, video::E_VERTEX_ATTRIBUTE_VALUE_TYPE valueType,
                                          unsigned componentCount, unsigned stride, unsigned vertexCount,
                                          aabbox3d<float>& box, CMatrix4<float> const& matrix)
{
    if (valueType != video::EVAVT_FLOAT)
        return;
    if (vertexCount == 0) {
        box = aabbox3d<float>(0, 0, 0, 0, 0, 0);
        return;
    }
    const unsigned n = std::min(componentCount, 3u);
    const float* m = matrix.pointer();
    const auto* v = static_cast<const unsigned char*>(data);
    // Seeding from a real point rather than from zero keeps the origin out of the box when the
    // vertices lie away from it.
    const vector3d<float> first = transformed(v, n, m);
    box.MinEdge = first;
    box.MaxEdge = first;
    if (std::uint64_t(stride) * (vertexCount - 1) == 0)
        return;
    for (unsigned k = 1; k < vertexCount; ++k) {
        v += stride;
        const vector3d<float> p = transformed(v, n, m);
        const float pc[3] = {p.X, p.Y, p.Z};
        float* lo[3] = {&box.MinEdge.X, &box.MinEdge.Y, &box.MinEdge.Z};
        float* hi[3] = {&box.MaxEdge.X, &box.MaxEdge.Y, &box.MaxEdge.Z};
        for (unsigned c = 0; c < n; ++c) {
            if (pc[c] < *lo[c])
                *lo[c] = pc[c];
            if (pc[c] > *hi[c])
                *hi[c] = pc[c];
        }
    }
}

} // namespace lumora::video
