/*
 * Builds ready-made meshes: plane, cube, sphere, cone, cylinder, arrow and hilly plane.
 * buildMeshBuffer checks the size, has createMeshBuffer allocate the vertex and index buffers,
 * maps them and runs a fill callback that writes vertices and triangles; finish then wraps the
 * buffer in a CMesh and measures its bounding box, so it must come after the fill. The arrow joins
 * a cylinder and a cone. Vertex and index totals are computed before the fill, and the triangle
 * writer does not check bounds, so loops and totals must be changed together. Failures in this
 * chain are logged and come back as null.
 */
#include "lumora/video/mesh/GeometryCreator.h"

#include "lumora/core/vector2d.h"
#include "lumora/core/vector3d.h"
#include "lumora/os/Printer.h"
#include "lumora/video/driver/CPrimitiveStream.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/mesh/CMesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace lumora::scene {

namespace {

using core::vector2df;
using core::vector3df;
using video::SColor;

constexpr float Pi = 3.14159265358979323846f;
// Used for the sphere's texture coordinates, which are worked out in double and narrowed at the
// end.
constexpr double PiD = 3.14159265358979323846;
// Indices are 16-bit: vertex 65535 is the last one they reach.
constexpr std::uint64_t MaxVertices = 65536;

bool refuse(const char* creator, const char* why)
{
    os::Printer::log(creator, why, ELL_ERROR);
    return false;
}

bool checkSize(const char* creator, video::IVideoDriver* driver, std::uint64_t vertexCount)
{
    if (driver == nullptr)
        return refuse(creator, "no video driver");
    // 65536 vertices still pass, because numbering starts at 0 and the last one is 65535; 65537 is
    // refused.
    if (vertexCount > MaxVertices)
        return refuse(creator, "too many vertices for 16-bit indices");
    return true;
}

// One interleaved vertex buffer for every attribute of the mask and one 16-bit index buffer,
// both in client memory owned by their buffers.
boost::intrusive_ptr<CMeshBuffer> createMeshBuffer(std::uint32_t attributeMask, video::IVideoDriver* driver,
                                                   std::uint32_t vertexCount, std::uint32_t indexCount,
                                                   video::E_BUFFER_USAGE usage)
{
    // Two bytes per index. The trailing parentheses zero the block, so an index that is not
    // written refers to vertex 0.
    auto* indexArray = new unsigned char[std::size_t(indexCount) * 2u]();
    boost::intrusive_ptr<video::IBuffer> indexBuffer =
        driver->createBuffer(video::EBT_INDEX, usage, indexCount * 2u, indexArray, true);
    boost::intrusive_ptr<video::CVertexStreams> streams = video::CVertexStreams::allocate(attributeMask);
    // Created empty: the size depends on the stride, which is known only after setupStreams below
    // has laid out the attributes.
    boost::intrusive_ptr<video::IBuffer> vertexBuffer = driver->createBuffer(video::EBT_VERTEX, usage, 0, nullptr, true);
    if (!indexBuffer || !streams || !vertexBuffer) {
        // Once made, the index buffer owns the array and frees it; deleting it here is right only
        // when no buffer took it over.
        if (!indexBuffer)
            delete[] indexArray;
        os::Printer::log("createMeshBuffer", "the driver made no buffer", ELL_ERROR);
        return nullptr;
    }
    const unsigned stride = streams->setupStreams(vertexBuffer, 0xFFFFFFFFu, false, false);
    streams->setVertexCount(vertexCount);
    // With a stride of 32, 24 vertices take 768 bytes. The block is zeroed, so attributes a
    // creator does not write read as 0.
    auto* vertexArray = new unsigned char[std::size_t(vertexCount) * stride]();
    vertexBuffer->reset(vertexCount * stride, vertexArray, true);
    return boost::intrusive_ptr<CMeshBuffer>(new CMeshBuffer(
        streams, video::CPrimitiveStream(indexBuffer, 0, indexCount, 0, vertexCount, video::EIT_16BIT,
                                         video::EPT_TRIANGLES)));
}

// Typed mappings of the four attributes the creators write; an attribute the layout lacks
// stays unmapped.
struct SVertexMaps {
    video::SVertexStream::SMapBuffer<vector3df> Positions;
    video::SVertexStream::SMapBuffer<vector2df> TexCoords;
    video::SVertexStream::SMapBuffer<vector3df> Normals;
    video::SVertexStream::SMapBuffer<SColor> Colours;

    // False when the positions cannot be mapped.
    bool map(const CMeshBuffer& meshBuffer, video::E_BUFFER_MAP_ACCESS access)
    {
        const video::CVertexStreams& s = *meshBuffer.getVertexStreams();
        // getStream answers the end pointer for an attribute the layout lacks; that mapping is
        // then not made, and the setters below skip its writes.
        const auto mapOptional = [&](auto& mapping, video::E_VERTEX_ATTRIBUTE attribute) {
            const video::SVertexStream* stream = s.getStream(attribute);
            if (stream != s.getStreamsEnd())
                mapping.map(*stream, access);
        };
        // Takes the first stream as the positions without looking it up, so the attribute mask has
        // to include a position that comes first.
        Positions.map(*s.getStreamsBegin(), access);
        mapOptional(TexCoords, video::EVA_TEXCOORD0);
        mapOptional(Normals, video::EVA_NORMAL);
        mapOptional(Colours, video::EVA_COLOR0);
        return Positions.get() != nullptr;
    }
    // No null test here, unlike the setters below: map must have answered true before this is
    // called.
    void position(std::uint32_t v, const vector3df& p) const { Positions[v] = p; }
    void texCoord(std::uint32_t v, const vector2df& t) const
    {
        if (TexCoords.get() != nullptr)
            TexCoords[v] = t;
    }
    void normal(std::uint32_t v, const vector3df& n) const
    {
        if (Normals.get() != nullptr)
            Normals[v] = n;
    }
    void colour(std::uint32_t v, SColor c) const
    {
        if (Colours.get() != nullptr)
            Colours[v] = c;
    }
};

using SIndexMap = video::CPrimitiveStream::SMapBuffer<std::uint16_t>;

// Works on a copy, so callers can turn a position into a normal and still store the position
// itself.
vector3df unit(vector3df v)
{
    return v.normalize();
}

boost::intrusive_ptr<CMesh> finish(const boost::intrusive_ptr<CMeshBuffer>& meshBuffer,
                                   const boost::intrusive_ptr<video::CMaterial>& material = nullptr,
                                   const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap = nullptr)
{
    boost::intrusive_ptr<CMesh> mesh(new CMesh);
    mesh->addMeshBuffer(meshBuffer, material, attributeMap);
    mesh->recalculateBoundingBox();
    return mesh;
}

// Writes triangles into mapped indices, one after another from the first.
struct STriangleWriter {
    SIndexMap& Out;
    // Counts indices, not triangles: after two calls it is 6. A fill must make exactly a third of
    // indexCount calls.
    std::uint32_t Next = 0;
    void operator()(std::uint32_t a, std::uint32_t b, std::uint32_t c)
    {
        // The casts lose nothing because checkSize has limited vertex numbers to 65535.
        Out[Next++] = static_cast<std::uint16_t>(a);
        Out[Next++] = static_cast<std::uint16_t>(b);
        Out[Next++] = static_cast<std::uint16_t>(c);
    }
};

// A new mesh buffer of vertexCount vertices and indexCount indices, filled by
// fill(indices, vertices, buffer) through its mappings; null (logged) when the vertices pass
// what 16-bit indices reach, the driver makes no buffer or the new buffers cannot be mapped.
// Counts come 64-bit so that they are checked before they are narrowed.
template <class Fill>
boost::intrusive_ptr<CMeshBuffer> buildMeshBuffer(const char* creator, std::uint32_t attributeMask,
                                                  video::IVideoDriver* driver, std::uint64_t vertexCount,
                                                  std::uint64_t indexCount, video::E_BUFFER_USAGE usage,
                                                  video::E_BUFFER_MAP_ACCESS indexAccess,
                                                  video::E_BUFFER_MAP_ACCESS vertexAccess, Fill&& fill)
{
    if (!checkSize(creator, driver, vertexCount))
        return nullptr;
    boost::intrusive_ptr<CMeshBuffer> mb =
        createMeshBuffer(attributeMask, driver, static_cast<std::uint32_t>(vertexCount),
                         static_cast<std::uint32_t>(indexCount), usage);
    if (!mb)
        return nullptr;
    SIndexMap out(mb->getPrimitiveStream(), indexAccess);
    SVertexMaps v;
    if (out.get() == nullptr || !v.map(*mb, vertexAccess)) {
        refuse(creator, "the new buffers cannot be mapped");
        return nullptr;
    }
    fill(out, v, *mb);
    return mb;
}

// One vertex of a shape with edge length 1 centred on the origin; fromTable scales the position by
// size and leaves the normal and texture coordinate alone.
struct STableVertex {
    vector3df Position;
    vector3df Normal;
    vector2df TexCoord;
};

// A square in the plane y = 0 facing +Y. The local static is built on the first call and reused
// after that.
const std::array<STableVertex, 4>& planeVertices()
{
    static const std::array<STableVertex, 4> table = {{
        {{-0.5f, 0, -0.5f}, {0, 1, 0}, {1, 1}},
        {{0.5f, 0, -0.5f}, {0, 1, 0}, {1, 0}},
        {{0.5f, 0, 0.5f}, {0, 1, 0}, {0, 0}},
        {{-0.5f, 0, 0.5f}, {0, 1, 0}, {0, 1}},
    }};
    return table;
}
// Both triangles are ordered so that the cross product of the edges from their first corner points
// along the normal: for 0, 2, 1 the edges (1, 0, 1) and (1, 0, 0) give (0, 1, 0).
constexpr std::uint16_t PlaneIndices[6] = {0, 2, 1, 0, 3, 2};

// Four vertices per face, 24 in all, since a corner belongs to three faces with different normals.
// Face f fills entries 4f to 4f + 3, and createCubeMesh builds its indices on that layout.
const std::array<STableVertex, 24>& cubeVertices()
{
    static const std::array<STableVertex, 24> table = [] {
        struct SFace {
            vector3df Normal;
            vector3df Corners[4];
        };
        // Corner order matters: corners 0, 1, 2 and 0, 2, 3 form the two triangles of a face, and
        // the cross product of their edges points along its normal.
        const SFace faces[6] = {
            {{0, 0, -1}, {{-0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}}},
            {{1, 0, 0}, {{0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}}},
            {{0, 0, 1}, {{0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}}},
            {{-1, 0, 0}, {{-0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}}},
            {{0, 1, 0}, {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f}}},
            {{0, -1, 0}, {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}}},
        };
        const vector2df texCoords[4] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
        std::array<STableVertex, 24> t{};
        for (unsigned f = 0; f < 6; ++f)
            for (unsigned k = 0; k < 4; ++k)
                t[f * 4 + k] = {faces[f].Corners[k], faces[f].Normal, texCoords[k]};
        return t;
    }();
    return table;
}

// Shared by the plane and the cube. The index table must hold indexCount entries below N, as they
// are copied unchecked.
template <std::size_t N>
boost::intrusive_ptr<IMesh> fromTable(const char* creator, std::uint32_t attributeMask, video::IVideoDriver* driver,
                                      const std::array<STableVertex, N>& table, const std::uint16_t* indices,
                                      std::uint32_t indexCount, float size, SColor colour, video::E_BUFFER_USAGE usage)
{
    boost::intrusive_ptr<CMeshBuffer> mb = buildMeshBuffer(
        creator, attributeMask, driver, N, indexCount, usage, video::EBMA_WRITE_CLIENT, video::EBMA_WRITE_CLIENT,
        [&](SIndexMap& out, SVertexMaps& v, CMeshBuffer&) {
            std::memcpy(out.get(), indices, indexCount * sizeof(std::uint16_t));
            for (std::uint32_t k = 0; k < N; ++k) {
                v.position(k, table[k].Position * size);
                v.texCoord(k, table[k].TexCoord);
                v.normal(k, table[k].Normal);
                v.colour(k, colour);
            }
        });
    if (!mb)
        return nullptr;
    return finish(mb);
}

// The same mesh types as the public creators, for the arrow to add its parts.
boost::intrusive_ptr<CMesh> makeCone(std::uint32_t attributeMask, video::IVideoDriver* driver, float radius,
                                     float length, std::uint32_t tessellation, SColor colour, SColor baseColour,
                                     float apexShift, video::E_BUFFER_USAGE usage)
{
    static const char* const creator = "createConeMesh";
    if (tessellation == 0) {
        refuse(creator, "tessellation 0");
        return nullptr;
    }
    // Two rim vertices per tessellation step, so 8 gives 16 rim vertices, 18 vertices with apex
    // and base centre, and 16 side plus 16 base triangles, or 96 indices. Counting in 64 bits
    // keeps a huge tessellation from wrapping before checkSize sees it.
    const std::uint64_t sides = 2ull * tessellation;
    boost::intrusive_ptr<CMeshBuffer> mb = buildMeshBuffer(
        creator, attributeMask, driver, sides + 2, 6 * sides, usage, video::EBMA_READ_WRITE_CLIENT,
        video::EBMA_READ_WRITE_CLIENT, [&](SIndexMap& out, SVertexMaps& v, CMeshBuffer&) {
            const std::uint32_t n = static_cast<std::uint32_t>(sides);
            const float step = 2 * Pi / static_cast<float>(tessellation);
            const float half = Pi / static_cast<float>(tessellation);
            for (std::uint32_t i = 0; i < tessellation; ++i) {
                const float a = static_cast<float>(i) * step;
                for (std::uint32_t k = 0; k < 2; ++k) {
                    // The second vertex of the pair sits half a step on, so the rim is evenly
                    // spaced: at tessellation 8 the angles are 0, 22.5, 45 degrees and so on.
                    const float b = k == 0 ? a : a + half;
                    const vector3df p(radius * std::cos(b), 0, radius * std::sin(b));
                    v.position(2 * i + k, p);
                    v.normal(2 * i + k, unit(p));
                    v.colour(2 * i + k, colour);
                }
            }
            v.position(n, {apexShift, length, 0});
            v.normal(n, {0, 1, 0});
            v.colour(n, colour);
            v.position(n + 1, {0, 0, 0});
            v.normal(n + 1, {0, -1, 0});
            v.colour(n + 1, baseColour);
            STriangleWriter triangle{out};
            // The remainder closes the ring: with 16 rim vertices the last side triangle is 15,
            // 16, 0.
            for (std::uint32_t k = 0; k < n; ++k)
                triangle(k, n, (k + 1) % n);
            // Here the centre comes first and the rim runs the same way round, which makes the
            // base triangles face down.
            for (std::uint32_t k = 0; k < n; ++k)
                triangle(n + 1, k, (k + 1) % n);
        });
    if (!mb)
        return nullptr;
    return finish(mb);
}

boost::intrusive_ptr<CMesh> makeCylinder(std::uint32_t attributeMask, video::IVideoDriver* driver, float radius,
                                         float length, std::uint32_t tessellation, SColor colour, bool closeTop,
                                         float topShift, video::E_BUFFER_USAGE usage)
{
    static const char* const creator = "createCylinderMesh";
    if (tessellation == 0) {
        refuse(creator, "tessellation 0");
        return nullptr;
    }
    // The side's vertices, then the bottom centre and (closed) the top centre.
    const std::uint64_t sides = 4ull * tessellation;
    const std::uint64_t vertexCount = sides + (closeTop ? 2 : 1);
    // Each tessellation step has two side quads (12 indices), two bottom triangles (6) and, when
    // closed, two top ones (6): tessellation 8 gives 144 or 192 indices.
    const std::uint64_t indexCount = (closeTop ? 24ull : 18ull) * tessellation;
    boost::intrusive_ptr<CMeshBuffer> mb = buildMeshBuffer(
        creator, attributeMask, driver, vertexCount, indexCount, usage, video::EBMA_READ_WRITE_CLIENT,
        video::EBMA_READ_WRITE_CLIENT, [&](SIndexMap& out, SVertexMaps& v, CMeshBuffer&) {
            const std::uint32_t n = static_cast<std::uint32_t>(sides);
            const float t = static_cast<float>(tessellation);
            const float step = 2 * Pi / t;
            const float half = Pi / t;
            const float du = 1.0f / t;
            float u = 0;
            for (std::uint32_t i = 0; i < tessellation; ++i, u += du) {
                const float a = static_cast<float>(i) * step;
                const float ca = std::cos(a), sa = std::sin(a);
                const float ch = std::cos(a + half), sh = std::sin(a + half);
                // Four vertices per step: bottom and top at the angle, then bottom and top half a
                // step on. Even numbers are therefore bottom vertices and odd ones top vertices,
                // which the triangle loops rely on.
                const vector3df p[4] = {{radius * ca, 0, radius * sa},
                                        {radius * ca + topShift, length, radius * sa},
                                        {radius * ch, 0, radius * sh},
                                        {radius * ch + topShift, length, radius * sh}};
                const vector2df tc[4] = {{u, 0}, {u, 1}, {u + 0.5f / t, 0}, {u + 0.5f / t, 1}};
                for (std::uint32_t k = 0; k < 4; ++k) {
                    v.position(4 * i + k, p[k]);
                    v.texCoord(4 * i + k, tc[k]);
                    v.normal(4 * i + k, unit(p[k]));
                    v.colour(4 * i + k, colour);
                }
            }
            v.position(n, {0, 0, 0});
            v.texCoord(n, {1, 1});
            v.normal(n, {0, -1, 0});
            v.colour(n, colour);
            // The top centre is counted in vertexCount only when closeTop is set, so writing it
            // otherwise would run past the buffer.
            if (closeTop) {
                v.position(n + 1, {topShift, length, 0});
                v.texCoord(n + 1, {0, 0});
                v.normal(n + 1, {0, 1, 0});
                v.colour(n + 1, colour);
            }
            STriangleWriter triangle{out};
            // k walks the bottom vertices; k + 1 is the top one belonging to it and k + 2 the next
            // bottom one. At tessellation 8 the last pass has k = 30 and wraps to 0 and 1.
            for (std::uint32_t k = 0; k < n; k += 2) {
                triangle((k + 2) % n, k, k + 1);
                triangle((k + 2) % n, k + 1, (k + 3) % n);
            }
            for (std::uint32_t k = 0; k < n; k += 2)
                triangle(n, k, (k + 2) % n);
            // The top fan names the centre second, so that it faces up where the bottom fan faces
            // down.
            if (closeTop)
                for (std::uint32_t k = 0; k < n; k += 2)
                    triangle(k + 1, n + 1, (k + 3) % n);
        });
    if (!mb)
        return nullptr;
    return finish(mb);
}

// Segment counts below 2 become 2; a product of 32768 or more shrinks the larger count so
// that every vertex stays within 16-bit indices. A shrunk count is kept at 2 or more, the
// other one shrinking instead (counts that both run into the tens of thousands would
// otherwise wrap round).
void clampSphereSegments(std::uint32_t& x, std::uint32_t& y)
{
    x = std::max<std::uint32_t>(x, 2);
    y = std::max<std::uint32_t>(y, 2);
    // Multiplied in 64 bits, as two large counts could wrap in 32 and slip under the limit.
    if (std::uint64_t(x) * y < 32768)
        return;
    if (x > y) {
        // Keeps y * (x + 1) at 32767 or less: x = 1000 and y = 100 give q = 327 and x = 326, hence
        // 100 * 327 + 2 = 32702 vertices.
        const std::uint32_t q = 32767 / y;
        if (q >= 3) {
            x = q - 1;
        } else {
            // The smallest x of 2 still needs 3 vertices per ring, so y drops to 32767 / 3 =
            // 10922; x = 40000 with y = 30000 ends here.
            x = 2;
            y = 32767 / 3;
        }
    } else {
        // Here x stays and y shrinks: 200 by 200 gives q = 32767 / 201 = 163, so y becomes 163.
        const std::uint32_t q = 32767 / (x + 1);
        if (q >= 2) {
            y = q;
        } else {
            y = 2;
            x = 32767 / 2 - 1;
        }
    }
}

} // namespace

boost::intrusive_ptr<IMesh> createPlaneMesh(std::uint32_t attributeMask, video::IVideoDriver* driver, float size,
                                            const SColor& colour, video::E_BUFFER_USAGE usage)
{
    return fromTable("createPlaneMesh", attributeMask, driver, planeVertices(), PlaneIndices, 6, size, colour, usage);
}

boost::intrusive_ptr<IMesh> createCubeMesh(std::uint32_t attributeMask, video::IVideoDriver* driver, float size,
                                           video::E_BUFFER_USAGE usage)
{
    static const std::array<std::uint16_t, 36> indices = [] {
        std::array<std::uint16_t, 36> t{};
        for (std::uint16_t f = 0; f < 6; ++f) {
            // First vertex of face f: face 2 starts at 8 and gets the triangles 8, 9, 10 and 8,
            // 10, 11.
            const std::uint16_t b = static_cast<std::uint16_t>(4 * f);
            const std::uint16_t face[6] = {b, static_cast<std::uint16_t>(b + 1), static_cast<std::uint16_t>(b + 2),
                                           b, static_cast<std::uint16_t>(b + 2), static_cast<std::uint16_t>(b + 3)};
            std::copy(face, face + 6, t.begin() + 6 * f);
        }
        return t;
    }();
    return fromTable("createCubeMesh", attributeMask, driver, cubeVertices(), indices.data(), 36, size,
                     SColor(0xFFFFFFFFu), usage);
}

// Lays x columns around and y rings down, plus two poles. The vertices are mapped for reading as
// well, because the fill reads back earlier vertices for the texture coordinates and the seam.
boost::intrusive_ptr<IMesh> createSphereMesh(std::uint32_t attributeMask, video::IVideoDriver* driver, float radius,
                                             std::uint32_t segmentsX, std::uint32_t segmentsY,
                                             video::E_BUFFER_USAGE usage)
{
    static const char* const creator = "createSphereMesh";
    std::uint32_t x = segmentsX, y = segmentsY;
    clampSphereSegments(x, y);
    // An extra vertex per ring repeats the first one for the texture seam. With x = 8 and y = 6
    // that makes rings of 9, 56 vertices and 288 indices.
    const std::uint32_t ring = x + 1;
    const std::uint32_t vertexCount = y * ring + 2;
    boost::intrusive_ptr<CMeshBuffer> mb = buildMeshBuffer(
        creator, attributeMask, driver, vertexCount, 6 * x * y, usage, video::EBMA_WRITE,
        video::EBMA_READ_WRITE_CLIENT, [&](SIndexMap& out, SVertexMaps& v, CMeshBuffer& buffer) {
            // The poles follow the rings: top is the upper one and top + 1 the lower one.
            const std::uint32_t top = y * ring;
            const std::uint32_t lastRing = (y - 1) * ring;
            STriangleWriter triangle{out};
            // Two triangles per quad between ring r and the ring below it, y - 1 bands in all; the
            // pole fans bring the total to 2 * x * y triangles, matching the index count.
            for (std::uint32_t r = 0; r + 1 < y; ++r) {
                const std::uint32_t a = r * ring, b = (r + 1) * ring;
                for (std::uint32_t i = 0; i < x; ++i) {
                    triangle(b + i, a + i, a + i + 1);
                    triangle(b + i, a + i + 1, b + i + 1);
                }
            }
            for (std::uint32_t i = 0; i + 1 < x; ++i) {
                triangle(top, i + 1, i);
                triangle(lastRing + i, lastRing + i + 1, top + 1);
            }
            triangle(top, x, x - 1);
            triangle(lastRing + x - 1, lastRing, top + 1);

            const SColor colour(0x64FFFFFFu);
            const float stepAround = 2 * Pi / static_cast<float>(x);
            const float stepDown = Pi / static_cast<float>(y);
            // The seam copies whole vertex records; positions come first in the interleaved layout.
            const unsigned stride =
                v.Positions.get() == nullptr ? 0 : buffer.getVertexStreams()->getStreamsBegin()->Stride;
            auto* records = reinterpret_cast<unsigned char*>(v.Positions.get());
            double ay = 0;
            for (std::uint32_t r = 0; r < y; ++r) {
                // Advanced before use, so ring 0 lies one step below the top pole: with y = 4 the
                // rings are at 45, 90, 135 and 180 degrees.
                ay += stepDown;
                const double sinAy = std::sin(ay);
                double axz = 0;
                for (std::uint32_t i = 0; i < x; ++i) {
                    const std::uint32_t j = r * ring + i;
                    const vector3df p(static_cast<float>(radius * std::cos(axz) * sinAy),
                                      static_cast<float>(radius * std::cos(ay)),
                                      static_cast<float>(radius * std::sin(axz) * sinAy));
                    const vector3df n = unit(p);
                    v.position(j, p);
                    v.normal(j, n);
                    v.colour(j, colour);
                    if (v.TexCoords.get() != nullptr) {
                        float u;
                        // Only the first ring works u out; the rings below copy it from the vertex
                        // above, which keeps u equal down a column.
                        if (r == 0) {
                            // A normal pointing straight up or down has no azimuth, so the middle
                            // of the texture is taken.
                            if (n.Y == 1.0f || n.Y == -1.0f) {
                                u = 0.5f;
                            } else {
                                // The normal's X over sin(ay) is the cosine of the azimuth. The
                                // clamp keeps rounding from pushing it past 1, where acos gives
                                // NaN.
                                double ratio = std::clamp(double(n.X) / sinAy, -1.0, 1.0);
                                // Single-precision normals leave the ratio a rounding step short of
                                // +-1 at azimuth 0 and pi, where acos is steep: without the snap the
                                // ring would not start at u = 0 and the texture would show a gap.
                                if (1.0 - std::fabs(ratio) < 4.0 * std::numeric_limits<float>::epsilon())
                                    ratio = ratio < 0 ? -1.0 : 1.0;
                                // acos covers half a turn, giving 0 to 0.5; a negative Z marks the
                                // other half and mirrors it. At 90 degrees u is 0.25, at 270
                                // degrees 1 - 0.25 = 0.75.
                                u = static_cast<float>(std::acos(ratio) / (2 * PiD));
                                if (n.Z < 0)
                                    u = 1 - u;
                            }
                        } else {
                            u = v.TexCoords[j - ring].X;
                        }
                        v.texCoord(j, {u, static_cast<float>(ay / PiD)});
                    }
                    axz += stepAround;
                }
                const std::uint32_t first = r * ring;
                // Column x takes all attributes of column 0, and then only its u is changed to 1.
                // Without it the last quad would run from its own u back to 0 and squeeze the
                // texture backwards into one column.
                std::memcpy(records + std::size_t(first + x) * stride, records + std::size_t(first) * stride, stride);
                if (v.TexCoords.get() != nullptr)
                    v.TexCoords[first + x].X = 1;
            }
            v.position(top, {0, radius, 0});
            v.texCoord(top, {0.5f, 0});
            v.normal(top, {0, 1, 0});
            v.colour(top, colour);
            v.position(top + 1, {0, -radius, 0});
            v.texCoord(top + 1, {0.5f, 1});
            v.normal(top + 1, {0, -1, 0});
            v.colour(top + 1, colour);
        });
    if (!mb)
        return nullptr;
    return finish(mb);
}

boost::intrusive_ptr<IMesh> createConeMesh(std::uint32_t attributeMask, video::IVideoDriver* driver, float radius,
                                           float length, std::uint32_t tessellation, const SColor& colour,
                                           const SColor& baseColour, float apexShift, video::E_BUFFER_USAGE usage)
{
    return makeCone(attributeMask, driver, radius, length, tessellation, colour, baseColour, apexShift, usage);
}

// Stands on y = 0 and rises to length, with topShift sliding the upper ring along x. The bottom is
// always closed, the top on request.
boost::intrusive_ptr<IMesh> createCylinderMesh(std::uint32_t attributeMask, video::IVideoDriver* driver, float radius,
                                               float length, std::uint32_t tessellation, const SColor& colour,
                                               bool closeTop, float topShift, video::E_BUFFER_USAGE usage)
{
    return makeCylinder(attributeMask, driver, radius, length, tessellation, colour, closeTop, topShift, usage);
}

boost::intrusive_ptr<IMesh> createArrowMesh(std::uint32_t attributeMask, video::IVideoDriver* driver,
                                            std::uint32_t cylinderTessellation, std::uint32_t coneTessellation,
                                            float height, float cylinderHeight, float cylinderRadius,
                                            float coneRadius, SColor cylinderColour, SColor coneColour,
                                            video::E_BUFFER_USAGE usage)
{
    // The shaft's top is left open, where the head sits. The head gets what is left of height: 10
    // with a shaft of 7 makes a head of 3, raised by 7 below so that the tip is at 10.
    boost::intrusive_ptr<CMesh> arrow = makeCylinder(attributeMask, driver, cylinderRadius, cylinderHeight,
                                                     cylinderTessellation, cylinderColour, false, 0, usage);
    boost::intrusive_ptr<CMesh> head = makeCone(attributeMask, driver, coneRadius, height - cylinderHeight,
                                                coneTessellation, coneColour, cylinderColour, 0, usage);
    if (!arrow || !head)
        return nullptr;
    for (std::uint32_t k = 0; k < head->getMeshBufferCount(); ++k) {
        boost::intrusive_ptr<CMeshBuffer> part = head->getMeshBuffer(k);
        const video::CVertexStreams& streams = *part->getVertexStreams();
        video::SVertexStream::SMapBuffer<vector3df> positions(*streams.getStreamsBegin(), video::EBMA_READ_WRITE);
        if (positions.get() == nullptr) {
            refuse("createArrowMesh", "the head cannot be mapped");
            return nullptr;
        }
        // Moving straight up changes no normal, so the positions are all that needs rewriting.
        for (std::uint32_t i = 0; i < streams.getVertexCount(); ++i)
            positions[i].Y += cylinderHeight;
        // Unmapped before the mesh box is measured below, which reads these positions again.
        positions.unmap();
        arrow->addMeshBuffer(part);
    }
    arrow->recalculateBoundingBox();
    return arrow;
}

boost::intrusive_ptr<IMesh> createHillPlaneMesh(std::uint32_t attributeMask, video::IVideoDriver* driver,
                                                const core::dimension2d<float>& tileSize,
                                                const core::dimension2d<unsigned int>& tileCount,
                                                const boost::intrusive_ptr<video::CMaterial>& material,
                                                const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap,
                                                float hillHeight, const core::dimension2d<float>& hillCount,
                                                const core::dimension2d<float>& textureRepeat)
{
    static const char* const creator = "createHillPlaneMesh";
    const std::uint32_t columns = tileCount.Width, rows = tileCount.Height;
    if (columns == 0 || rows == 0) {
        refuse(creator, "tile count 0");
        return nullptr;
    }
    // Counts below 0.01, with 0 and negative ones among them, become one wave.
    const float hillsX = hillCount.Width < 0.01f ? 1.0f : hillCount.Width;
    const float hillsZ = hillCount.Height < 0.01f ? 1.0f : hillCount.Height;
    // The half extents centre the plane on the origin and also scale the hill waves.
    const float halfX = static_cast<float>(columns) * tileSize.Width / 2;
    const float halfZ = static_cast<float>(rows) * tileSize.Height / 2;
    const float du = textureRepeat.Width / static_cast<float>(columns);
    const float dv = textureRepeat.Height / static_cast<float>(rows);
    // Neighbouring tiles share their vertices: 10 by 20 tiles need 11 * 21 = 231 vertices and 1200
    // indices.
    const std::uint64_t vertexCount = (std::uint64_t(columns) + 1) * (std::uint64_t(rows) + 1);
    const std::uint64_t indexCount = 6ull * columns * rows;
    boost::intrusive_ptr<CMeshBuffer> mb = buildMeshBuffer(
        creator, attributeMask, driver, vertexCount, indexCount, video::EBU_NONE, video::EBMA_WRITE,
        video::EBMA_WRITE_CLIENT, [&](SIndexMap& out, SVertexMaps& v, CMeshBuffer&) {
            float x = 0, u = 0;
            for (std::uint32_t i = 0; i <= columns; ++i, x += tileSize.Width, u += du) {
                float z = 0, tv = 0;
                for (std::uint32_t j = 0; j <= rows; ++j, z += tileSize.Height, tv += dv) {
                    // Vertices are numbered along z first: with 20 rows, column 1 starts at 21.
                    // The triangle loop uses the same formula.
                    const std::uint32_t k = i * (rows + 1) + j;
                    const float px = x - halfX, pz = z - halfZ;
                    // px / halfX runs from -1 to 1, so hillsX counts full sine waves across the
                    // width. With one wave, a crest lies at px = halfX / 2 and pz = 0, where both
                    // factors are 1.
                    const float py = hillHeight == 0
                                         ? 0.0f
                                         : std::sin(px * hillsX * Pi / halfX) * std::cos(pz * hillsZ * Pi / halfZ) * hillHeight;
                    v.position(k, {px, py, pz});
                    // The texture is flipped along z: the first row gets 1, the last about 1 -
                    // textureRepeat.Height.
                    v.texCoord(k, {u, 1 - tv});
                    v.colour(k, SColor(0xFFFFFFFFu));
                }
            }
            STriangleWriter triangle{out};
            for (std::uint32_t i = 0; i < columns; ++i) {
                for (std::uint32_t j = 0; j < rows; ++j) {
                    const std::uint32_t a = i * (rows + 1) + j, b = (i + 1) * (rows + 1) + j;
                    // Both triangles run so that their cross product points up for positive tile
                    // sizes, and the normal pass below takes its direction from this order.
                    triangle(a, a + 1, b);
                    triangle(a + 1, b + 1, b);
                }
            }
        });
    if (!mb)
        return nullptr;
    // A second pass, because a triangle's normal needs all three positions and the fill writes
    // them vertex by vertex. It is skipped when the mask asks for no normals.
    if ((attributeMask & (1u << video::EVA_NORMAL)) != 0) {
        // Per triangle in index order; a vertex keeps the normal of the last triangle using it.
        SVertexMaps v;
        SIndexMap in(mb->getPrimitiveStream(), video::EBMA_READ_WRITE_CLIENT);
        // The normals are tested separately, since the result of map depends on the positions
        // alone.
        if (in.get() == nullptr || !v.map(*mb, video::EBMA_READ_WRITE) || v.Normals.get() == nullptr) {
            refuse(creator, "the normals cannot be mapped");
            return nullptr;
        }
        for (std::uint32_t t = 0; t + 2 < indexCount; t += 3) {
            const std::uint16_t a = in[t], b = in[t + 1], c = in[t + 2];
            const vector3df p0 = v.Positions[a];
            const vector3df n = unit((v.Positions[b] - p0).crossProduct(v.Positions[c] - p0));
            v.normal(a, n);
            v.normal(b, n);
            v.normal(c, n);
        }
    }
    return finish(mb, material, attributeMap);
}

boost::intrusive_ptr<IMesh> createTerrainMesh(const boost::intrusive_ptr<video::CImage>&,
                                              const boost::intrusive_ptr<video::CImage>&,
                                              const core::dimension2d<float>&, float, video::IVideoDriver*,
                                              const core::dimension2d<int>&, bool)
{
    return nullptr;
}

} // namespace lumora::scene
