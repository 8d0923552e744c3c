// The geometry creator: counts and boxes per shape, outward winding of every triangle of every
// shape, the sphere's segment clamp and seam, the hill plane's texture coordinates and normals,
// the arrow's two parts, and the refusals of shapes that cannot be built.
#include "lumora/video/VideoTestSupport.h"

#include "lumora/video/mesh/CMesh.h"
#include "lumora/video/mesh/GeometryCreator.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using lumora::core::aabbox3d;
using lumora::core::dimension2d;
using lumora::core::vector2df;
using lumora::core::vector3df;
using lumora::scene::CMeshBuffer;
using lumora::scene::IMesh;

namespace {

// Position, TexCoord0, Normal and Color0, as the scene node factory asks for.
constexpr std::uint32_t kFull = 0x60003;

// Attributes that the mesh does not have stay at the zero vector or the default colour set in
// readPart.
struct Vertex {
    vector3df position;
    vector2df texCoord;
    vector3df normal;
    SColor colour;
};

// Everything one part holds, read back through const mappings.
struct Part {
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> indices;
    std::uint32_t stride = 0;
};

// Copies one mesh buffer into plain vectors, so that a test can go on using them after the mesh is
// gone. It also checks what the creators' meshes have in common: a triangle list with 16-bit
// indices that starts at offset 0 and spans all vertices. The checks are EXPECT and not ASSERT
// because gtest allows ASSERT only in functions returning void.
Part readPart(const CMeshBuffer& mb)
{
    Part part;
    const CVertexStreams& s = *mb.getVertexStreams();
    const CPrimitiveStream& p = mb.getPrimitiveStream();
    EXPECT_EQ(p.PrimitiveType, EPT_TRIANGLES);
    EXPECT_EQ(p.IndexType, EIT_16BIT);
    EXPECT_EQ(p.Offset, 0u);
    EXPECT_EQ(p.VertexStart, 0u);
    EXPECT_EQ(p.VertexEnd, s.getVertexCount());
    // The first stream is taken to be the position, and its stride stands for the whole vertex.
    // CountsBoxAndLayout checks that the four streams share one buffer and one stride.
    part.stride = s.getStreamsBegin()->Stride;
    SVertexStream::SMapBuffer<const vector3df> pos(*s.getStreamsBegin(), EBRMA_READ);
    SVertexStream::SMapBuffer<const vector2df> tc;
    SVertexStream::SMapBuffer<const vector3df> nrm;
    SVertexStream::SMapBuffer<const SColor> col;
    // A missing attribute is reported as the end of the streams, which must not be dereferenced.
    // Its mapping then stays unmapped, get() gives null, and the loop below skips that attribute.
    if (s.getStream(EVA_TEXCOORD0) != s.getStreamsEnd())
        tc.map(*s.getStream(EVA_TEXCOORD0), EBRMA_READ);
    if (s.getStream(EVA_NORMAL) != s.getStreamsEnd())
        nrm.map(*s.getStream(EVA_NORMAL), EBRMA_READ);
    if (s.getStream(EVA_COLOR0) != s.getStreamsEnd())
        col.map(*s.getStream(EVA_COLOR0), EBRMA_READ);
    for (std::uint32_t i = 0; i < s.getVertexCount(); ++i) {
        Vertex v{pos[i], {}, {}, SColor()};
        if (tc.get() != nullptr)
            v.texCoord = tc[i];
        if (nrm.get() != nullptr)
            v.normal = nrm[i];
        if (col.get() != nullptr)
            v.colour = col[i];
        part.vertices.push_back(v);
    }
    // The mappings are locals that end when this function returns. CountsBoxAndLayout relies on
    // that when it expects map counts of 0 after a call.
    CPrimitiveStream::SMapBuffer<const std::uint16_t> idx(p, EBRMA_READ);
    for (std::uint32_t i = 0; idx.get() != nullptr && i < p.IndexCount; ++i)
        part.indices.push_back(idx[i]);
    return part;
}

::testing::AssertionResult near(const vector3df& a, const vector3df& b, float eps = 1e-5f)
{
    // Compares axis by axis with an absolute tolerance, the limit included. A NaN makes its
    // comparison false and so counts as a failure.
    if (std::fabs(a.X - b.X) <= eps && std::fabs(a.Y - b.Y) <= eps && std::fabs(a.Z - b.Z) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.X << ", " << a.Y << ", " << a.Z << ") vs (" << b.X << ", " << b.Y
                                         << ", " << b.Z << ")";
}

::testing::AssertionResult boxNear(const aabbox3d<float>& a, const aabbox3d<float>& b)
{
    // Looser than the default of near, since some expected corners come from sines computed here
    // in float. The suffix added on failure tells which corner was off.
    auto r = near(a.MinEdge, b.MinEdge, 1e-4f);
    if (!r)
        return r << " (minimum)";
    r = near(a.MaxEdge, b.MaxEdge, 1e-4f);
    if (!r)
        return r << " (maximum)";
    return r;
}

// One case of the parameterised tests. The mesh is made through a function because the list is put
// together before any fixture, and so any driver, exists.
struct Shape {
    std::string name;
    std::function<boost::intrusive_ptr<IMesh>(IVideoDriver*)> make;
    std::uint32_t vertices;
    std::uint32_t indices;
    aabbox3d<float> box;
    // Flat shapes face +Y; solids face away from their inside.
    bool flat;
};

const dimension2d<float> kNoHills(0, 0);

std::vector<Shape> shapes()
{
    // Captured by value in the lambdas below, which run long after this function has returned; a
    // capture by reference would dangle.
    const SColor red(255, 255, 0, 0), blue(255, 0, 0, 255);
    // The cylinder with tessellation 3 has 2 * 3 = 6 points per ring, at steps of 60 degrees. Its
    // widest z is sin(60) = 0.866, while x reaches 1 at 0 and 180 degrees.
    const float s3 = std::sqrt(3.0f) / 2;
    // The cone with tessellation 5 has 10 points, 36 degrees apart. None lies at 90 degrees, so
    // the largest z is sin(72) = 0.951.
    const float s72 = std::sin(2 * 3.14159265f / 5);
    // The counts follow from the tessellation n. A cone has 2n ring points, an apex and a base
    // centre, with 12n indices: n = 4 gives 10 and 48. A cylinder has two rings of 2n points and a
    // bottom centre, with 18n indices: n = 3 gives 13 and 54. Closing it adds one centre and 6n
    // indices, giving 14 and 72. The shear of 2 moves the top ring along x, which stretches that
    // box from -1 to 3.
    return {
        {"plane", [=](IVideoDriver* d) { return scene::createPlaneMesh(kFull, d, 2, red, EBU_NONE); }, 4, 6,
         {-1, 0, -1, 1, 0, 1}, true},
        {"cube", [](IVideoDriver* d) { return scene::createCubeMesh(kFull, d, 1, EBU_NONE); }, 24, 36,
         {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f}, false},
        {"sphere", [](IVideoDriver* d) { return scene::createSphereMesh(kFull, d, 5, 16, 16, EBU_NONE); },
         16 * 17 + 2, 6 * 16 * 16, {-5, -5, -5, 5, 5, 5}, false},
        {"cone", [=](IVideoDriver* d) { return scene::createConeMesh(kFull, d, 1, 2, 4, red, blue, 0, EBU_NONE); }, 10,
         48, {-1, 0, -1, 1, 2, 1}, false},
        {"leaning cone",
         [=](IVideoDriver* d) { return scene::createConeMesh(kFull, d, 1, 2, 5, red, blue, 0.5f, EBU_NONE); }, 12, 60,
         {-1, 0, -s72, 1, 2, s72}, false},
        {"open cylinder",
         [=](IVideoDriver* d) { return scene::createCylinderMesh(kFull, d, 1, 3, 3, red, false, 0, EBU_NONE); }, 13,
         54, {-1, 0, -s3, 1, 3, s3}, false},
        {"closed cylinder",
         [=](IVideoDriver* d) { return scene::createCylinderMesh(kFull, d, 1, 3, 3, red, true, 0, EBU_NONE); }, 14, 72,
         {-1, 0, -s3, 1, 3, s3}, false},
        {"sheared cylinder",
         [=](IVideoDriver* d) { return scene::createCylinderMesh(kFull, d, 1, 3, 8, red, true, 2, EBU_NONE); }, 34, 192,
         {-1, 0, -1, 3, 3, 1}, false},
        {"hill plane",
         [](IVideoDriver* d) {
             return scene::createHillPlaneMesh(kFull, d, {1, 2}, {4, 3}, nullptr, nullptr, 0.5f, {1, 1}, {1, 1});
         },
         5 * 4, 6 * 4 * 3, {-2, -0.5f, -3, 2, 0.5f, 3}, true},
    };
}

class GeometryCreatorTest : public ::testing::Test {
protected:
    boost::intrusive_ptr<videotest::TestDriver> driver = videotest::makeDriver();
};

// The same setup for TEST_P, which needs a fixture derived from TestWithParam. Each shape gets a
// driver of its own.
class GeometryShapes : public ::testing::TestWithParam<Shape> {
protected:
    boost::intrusive_ptr<videotest::TestDriver> driver = videotest::makeDriver();
};

} // namespace

TEST_P(GeometryShapes, CountsBoxAndLayout)
{
    const Shape& shape = GetParam();
    boost::intrusive_ptr<IMesh> mesh = shape.make(driver.get());
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->getMeshBufferCount(), 1u);
    EXPECT_EQ(mesh->getMaterial(0), nullptr);
    boost::intrusive_ptr<CMeshBuffer> mb = mesh->getMeshBuffer(0);
    const CVertexStreams& s = *mb->getVertexStreams();
    EXPECT_EQ(s.getVertexCount(), shape.vertices);
    EXPECT_EQ(mb->getPrimitiveStream().IndexCount, shape.indices);
    EXPECT_TRUE(boxNear(mesh->getBoundingBox(), shape.box));
    // One interleaved buffer: position, texture coordinates, normal, colour.
    struct Layout {
        E_VERTEX_ATTRIBUTE attribute;
        std::uint32_t offset;
    };
    // Each offset is the sum of the sizes before it: 12 bytes of position, 8 of texture
    // coordinates and 12 of normal put the colour at 32, and its 4 bytes complete the stride of
    // 36.
    for (const Layout& l : {Layout{EVA_POSITION, 0}, Layout{EVA_TEXCOORD0, 12}, Layout{EVA_NORMAL, 20},
                            Layout{EVA_COLOR0, 32}}) {
        const SVertexStream* stream = s.getStream(l.attribute);
        ASSERT_NE(stream, s.getStreamsEnd());
        EXPECT_EQ(stream->Offset, l.offset);
        EXPECT_EQ(stream->Stride, 36u);
        EXPECT_EQ(stream->Buffer, s.getStreamsBegin()->Buffer);
    }
    // Exact sizes, so the buffers have no spare room: the cube's 24 vertices take 864 bytes and
    // its 36 indices take 72.
    EXPECT_EQ(s.getStreamsBegin()->Buffer->getSize(), 36u * shape.vertices);
    EXPECT_EQ(mb->getPrimitiveStream().IndexBuffer->getSize(), 2u * shape.indices);
    // Every index names a vertex, and the mappings were all ended.
    const Part part = readPart(*mb);
    for (std::uint16_t i : part.indices)
        ASSERT_LT(i, shape.vertices);
    EXPECT_EQ(s.getStreamsBegin()->Buffer->getMapCount(), 0u);
    EXPECT_EQ(mb->getPrimitiveStream().IndexBuffer->getMapCount(), 0u);
}

// For solids, (b - a) x (c - a) points away from an inside point (every shape here is convex,
// so the vertex average lies inside); flat shapes face +Y. Degenerate triangles (the sphere's
// last ring lies on its pole) have no direction and are skipped, but most triangles must count.
TEST_P(GeometryShapes, EveryTriangleIsWoundOutward)
{
    const Shape& shape = GetParam();
    boost::intrusive_ptr<IMesh> mesh = shape.make(driver.get());
    ASSERT_TRUE(mesh);
    const Part part = readPart(*mesh->getMeshBuffer(0));
    vector3df inside(0, 0, 0);
    for (const Vertex& v : part.vertices)
        inside += v.position;
    inside = inside / static_cast<float>(part.vertices.size());
    unsigned checked = 0;
    // Written as t + 2 < size so that nothing is subtracted from an unsigned size, which would
    // wrap around for an empty list.
    for (std::size_t t = 0; t + 2 < part.indices.size(); t += 3) {
        const vector3df a = part.vertices[part.indices[t]].position;
        const vector3df b = part.vertices[part.indices[t + 1]].position;
        const vector3df c = part.vertices[part.indices[t + 2]].position;
        const vector3df n = (b - a).crossProduct(c - a);
        // The length of the cross product is twice the triangle's area, so this skips triangles
        // too thin to have a dependable direction.
        if (n.getLength() < 1e-6f)
            continue;
        ++checked;
        // For a solid, the line from the inside point to the triangle's centre gives the outward
        // side. A flat shape needs a fixed direction, because its inside point lies in or near its
        // own surface.
        const vector3df out = shape.flat ? vector3df(0, 1, 0) : (a + b + c) / 3.0f - inside;
        EXPECT_GT(n.dotProduct(out), 0.0f) << "triangle " << t / 3 << " (" << part.indices[t] << ", "
                                           << part.indices[t + 1] << ", " << part.indices[t + 2] << ")";
    }
    // Evaluated from left to right in whole numbers, three quarters of the triangle count. The
    // sphere's 1536 indices make 512 triangles, of which at least 384 must have been checked, so a
    // collapsed mesh cannot pass by being skipped.
    EXPECT_GE(checked, part.indices.size() / 3 * 3 / 4);
}

// gtest accepts only letters, digits and underscores in these names, so a name with a space, such
// as "open cylinder", goes through CaseName first.
INSTANTIATE_TEST_SUITE_P(Shapes, GeometryShapes, ::testing::ValuesIn(shapes()),
                         [](const ::testing::TestParamInfo<Shape>& info) { return vntest::CaseName(info.param.name); });

TEST_F(GeometryCreatorTest, PlaneAndCubeFollowTheirTables)
{
    const SColor colour(10, 20, 30, 40);
    // The mesh is a temporary that is released at the end of this statement. That is fine because
    // readPart returns copies.
    const Part plane = readPart(*scene::createPlaneMesh(kFull, driver.get(), 2, colour, EBU_STATIC)->getMeshBuffer(0));
    // Both triangles share the diagonal from vertex 0 to vertex 2. Swapping two entries of a
    // triangle would turn it to face -Y. The size of 2 puts the corners at -1 and 1.
    EXPECT_EQ(plane.indices, (std::vector<std::uint16_t>{0, 2, 1, 0, 3, 2}));
    EXPECT_TRUE(near(plane.vertices[0].position, {-1, 0, -1}));
    EXPECT_TRUE(near(plane.vertices[2].position, {1, 0, 1}));
    for (const Vertex& v : plane.vertices) {
        EXPECT_TRUE(near(v.normal, {0, 1, 0}));
        EXPECT_EQ(v.colour, colour);
    }
    EXPECT_EQ(plane.vertices[1].texCoord, vector2df(1, 0));

    const Part cube = readPart(*scene::createCubeMesh(kFull, driver.get(), 1, EBU_STATIC)->getMeshBuffer(0));
    // Four vertices per face, not shared between faces, as each face needs its own normal. Face f
    // uses 4f to 4f + 3, so the sixth face ends the list with 20 to 23.
    EXPECT_EQ(std::vector<std::uint16_t>(cube.indices.begin(), cube.indices.begin() + 6),
              (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(std::vector<std::uint16_t>(cube.indices.end() - 6, cube.indices.end()),
              (std::vector<std::uint16_t>{20, 21, 22, 20, 22, 23}));
    for (std::size_t k = 0; k < cube.vertices.size(); ++k) {
        const Vertex& v = cube.vertices[k];
        EXPECT_EQ(v.colour, SColor(0xFFFFFFFFu));
        // Each corner lies on the face its normal names.
        EXPECT_FLOAT_EQ(v.position.dotProduct(v.normal), 0.5f) << k;
    }
    EXPECT_EQ(cube.vertices[5].texCoord, vector2df(1, 0));
}

TEST_F(GeometryCreatorTest, SphereSegmentCountsAreClampedToSixteenBitIndices)
{
    struct Case {
        std::uint32_t x, y, wantX, wantY;
    };
    // In these cases the larger count gives way first: 300 x 200 becomes 162 x 200, as 200 * 163 +
    // 2 = 32602 vertices stay within 32768 while one more column would give 32802. If that is not
    // enough, the other count is cut too: 50000 x 40000 ends at 2 x 10922, which is 32768 exactly.
    // Counts below 2 are raised to 2. For 0xFFFFFFFF, adding the seam column in 32 bits would wrap
    // to 0.
    const Case cases[] = {
        {0, 0, 2, 2},       {1, 1, 2, 2},         {16, 16, 16, 16},     {300, 200, 162, 200},
        {100, 400, 100, 324}, {50000, 40000, 2, 10922}, {20000, 30000, 16382, 2}, {0xFFFFFFFFu, 1, 16382, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " x " + std::to_string(c.y));
        boost::intrusive_ptr<IMesh> mesh = scene::createSphereMesh(kFull, driver.get(), 1, c.x, c.y, EBU_NONE);
        ASSERT_TRUE(mesh);
        boost::intrusive_ptr<CMeshBuffer> mb = mesh->getMeshBuffer(0);
        // Each of the y rings has x + 1 vertices, the extra one being the seam, and the two poles
        // are added at the end.
        EXPECT_EQ(mb->getVertexStreams()->getVertexCount(), c.wantY * (c.wantX + 1) + 2);
        EXPECT_EQ(mb->getPrimitiveStream().IndexCount, 6 * c.wantX * c.wantY);
        // A 16-bit index reaches 65535, so 65536 vertices are the most it can address.
        EXPECT_LE(mb->getVertexStreams()->getVertexCount(), 65536u);
    }
}

TEST_F(GeometryCreatorTest, SphereSeamPolesAndTextureCoordinates)
{
    // A ring takes 9 vertices here: 8 around and a repeat of the first. Ring r starts at 9r and
    // has its seam at 9r + 8; the poles follow the 6 rings as vertices 54 and 55.
    const std::uint32_t x = 8, y = 6, ring = x + 1;
    const Part s = readPart(*scene::createSphereMesh(kFull, driver.get(), 2, x, y, EBU_NONE)->getMeshBuffer(0));
    for (std::uint32_t r = 0; r < y; ++r) {
        const Vertex& first = s.vertices[r * ring];
        const Vertex& seam = s.vertices[r * ring + x];
        // The seam repeats the first vertex exactly but has u = 1 instead of 0. Without it the
        // last segment would run from u = 7/8 back to 0 and squeeze the whole texture into one
        // strip.
        EXPECT_EQ(seam.position, first.position) << r;
        EXPECT_EQ(seam.normal, first.normal) << r;
        EXPECT_EQ(seam.texCoord.X, 1.0f) << r;
        EXPECT_EQ(seam.texCoord.Y, first.texCoord.Y) << r;
        EXPECT_NEAR(first.texCoord.Y, (r + 1.0f) / y, 1e-6f);
        // u runs around the ring, the same in every ring.
        for (std::uint32_t i = 0; i < x; ++i)
            EXPECT_NEAR(s.vertices[r * ring + i].texCoord.X, float(i) / x, 1e-4f) << r << " " << i;
    }
    EXPECT_EQ(s.vertices[0].texCoord.X, 0.0f);
    // The last ring has v = 6/6 = 1 and so lies on the bottom pole itself. That is why its
    // triangles have no area and the winding test needs its skip.
    EXPECT_TRUE(near(s.vertices[(y - 1) * ring].position, {0, -2, 0}));
    const Vertex& top = s.vertices[y * ring];
    const Vertex& bottom = s.vertices[y * ring + 1];
    EXPECT_EQ(top.position, vector3df(0, 2, 0));
    EXPECT_EQ(top.texCoord, vector2df(0.5f, 0));
    EXPECT_EQ(bottom.normal, vector3df(0, -1, 0));
    EXPECT_EQ(bottom.texCoord, vector2df(0.5f, 1));
    for (const Vertex& v : s.vertices) {
        EXPECT_NEAR(v.position.getLength(), 2, 1e-5f);
        EXPECT_EQ(v.colour, SColor(0x64FFFFFFu));
    }
    // The caps close on the seam.
    const std::size_t n = s.indices.size();
    // With these counts the six values are 54, 8, 7 and 52, 45, 55. The top triangle ends on the
    // seam vertex 8, the bottom one on vertex 45, the first of its ring, which has the same
    // position as the seam vertex 53.
    EXPECT_EQ(std::vector<std::uint16_t>(s.indices.begin() + n - 6, s.indices.end()),
              (std::vector<std::uint16_t>{std::uint16_t(y * ring), x, x - 1, std::uint16_t((y - 1) * ring + x - 1),
                                          std::uint16_t((y - 1) * ring), std::uint16_t(y * ring + 1)}));
}

TEST_F(GeometryCreatorTest, ConeAndCylinderIndexTheirCentres)
{
    const SColor red(255, 255, 0, 0), blue(255, 0, 0, 255);
    // Without texture coordinates in the layout nothing else changes.
    for (std::uint32_t mask : {kFull, 0x60001u}) {
        const Part cone =
            readPart(*scene::createConeMesh(mask, driver.get(), 1, 2, 4, red, blue, 0, EBU_NONE)->getMeshBuffer(0));
        ASSERT_EQ(cone.indices.size(), 48u);
        // With tessellation 4 the ring is 0 to 7, the apex 8 and the base centre 9. The first 24
        // indices are the side and the other 24 the base; the last triangle of each goes from 7
        // back to 0 to close the ring.
        EXPECT_EQ(std::vector<std::uint16_t>(cone.indices.begin() + 21, cone.indices.begin() + 24),
                  (std::vector<std::uint16_t>{7, 8, 0}));
        EXPECT_EQ(std::vector<std::uint16_t>(cone.indices.end() - 3, cone.indices.end()),
                  (std::vector<std::uint16_t>{9, 7, 0}));
        EXPECT_EQ(cone.vertices[8].colour, red);
        EXPECT_EQ(cone.vertices[9].colour, blue);
        // Leaving out the texture coordinates takes 8 bytes off the vertex: 36 - 8 = 28.
        EXPECT_EQ(cone.stride, mask == kFull ? 36u : 28u);
    }
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed);
        const Part c = readPart(
            *scene::createCylinderMesh(kFull, driver.get(), 1, 3, 3, red, closed, 0, EBU_NONE)->getMeshBuffer(0));
        // Tessellation 3 gives 6 side quads of 6 indices, 36 in all, then 6 bottom triangles, 18
        // more. The two rings use vertices 0 to 11, so the bottom centre is 12 and the top centre
        // 13.
        const std::size_t sideEnd = 36, bottomEnd = 54;
        for (std::size_t t = sideEnd; t < bottomEnd; t += 3)
            EXPECT_EQ(c.indices[t], 12) << t;
        // Does not run for the open cylinder, whose indices end with the bottom. In the top
        // triangles the centre comes second, in the bottom ones first.
        for (std::size_t t = bottomEnd; t < c.indices.size(); t += 3)
            EXPECT_EQ(c.indices[t + 1], 13) << t;
        EXPECT_EQ(c.indices.size(), closed ? 72u : 54u);
        EXPECT_EQ(c.vertices[1].texCoord, vector2df(0, 1));
        // The expected normal is the direction of (1, 3, 0), the radius along x and the length
        // along y, so it leans upwards instead of pointing straight out.
        EXPECT_TRUE(near(c.vertices[1].normal, vector3df(1, 3, 0).normalize()));
    }
}

TEST_F(GeometryCreatorTest, ArrowStacksTheHeadOnTheShaft)
{
    boost::intrusive_ptr<IMesh> arrow = scene::createArrowMesh(kFull, driver.get(), 6, 8, 3, 2, 0.1f, 0.3f,
                                                               SColor(255, 0, 255, 0), SColor(255, 255, 0, 0), EBU_NONE);
    ASSERT_TRUE(arrow);
    ASSERT_EQ(arrow->getMeshBufferCount(), 2u);
    const Part shaft = readPart(*arrow->getMeshBuffer(0));
    const Part head = readPart(*arrow->getMeshBuffer(1));
    // One centre vertex means that the shaft is an open cylinder: it has a bottom but no top of
    // its own, where the head sits.
    EXPECT_EQ(shaft.vertices.size(), 4u * 6 + 1);
    EXPECT_EQ(head.vertices.size(), 2u * 8 + 2);
    // Vertices 16 and 17 are the head's apex and base centre, after its ring of 2 * 8. The base
    // rests on the shaft at y = 2, and the head fills the rest of the total height of 3.
    EXPECT_TRUE(near(head.vertices[16].position, {0, 3, 0}));
    EXPECT_TRUE(near(head.vertices[17].position, {0, 2, 0}));
    EXPECT_EQ(head.vertices[17].colour, SColor(255, 0, 255, 0)) << "the head's base takes the shaft's colour";
    EXPECT_FLOAT_EQ(arrow->getBoundingBox().MinEdge.Y, 0);
    EXPECT_FLOAT_EQ(arrow->getBoundingBox().MaxEdge.Y, 3);
    // The head is wider than the shaft's 0.1 and so sets the box's x.
    EXPECT_FLOAT_EQ(arrow->getBoundingBox().MaxEdge.X, 0.3f);
}

TEST_F(GeometryCreatorTest, HillPlaneTextureCoordinatesAndNormals)
{
    // 2 x 1 tiles repeating the texture twice along x: u 0, 1, 2 by column, v 1, 0 by row.
    const Part flat = readPart(*scene::createHillPlaneMesh(kFull, driver.get(), {1, 1}, {2, 1}, nullptr, nullptr, 0,
                                                           kNoHills, {2, 1})
                                    ->getMeshBuffer(0));
    ASSERT_EQ(flat.vertices.size(), 6u);
    for (std::uint32_t i = 0; i <= 2; ++i)
        for (std::uint32_t j = 0; j <= 1; ++j) {
            // Vertices are numbered column by column along z, two per column here. Vertex 4 is i =
            // 2, j = 0: position (1, 0, -0.5), texture coordinates (2, 1).
            const Vertex& v = flat.vertices[i * 2 + j];
            EXPECT_EQ(v.texCoord, vector2df(float(i), 1.0f - float(j)));
            EXPECT_EQ(v.position, vector3df(float(i) - 1, 0, float(j) - 0.5f));
            EXPECT_EQ(v.normal, vector3df(0, 1, 0));
        }
    // Two triangles per tile. The first, 0, 1, 2, has edges (0, 0, 1) and (1, 0, 0), whose cross
    // product is (0, 1, 0), so it faces up.
    EXPECT_EQ(flat.indices, (std::vector<std::uint16_t>{0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4}));

    // With hills every vertex carries the unit normal of the last triangle that uses it.
    const Part hills = readPart(*scene::createHillPlaneMesh(kFull, driver.get(), {1, 1}, {6, 6}, nullptr, nullptr, 2,
                                                            {1, 1}, {1, 1})
                                     ->getMeshBuffer(0));
    // Filled in index order, with later triangles overwriting earlier ones, so normals are not
    // averaged. In the flat mesh above, vertex 2 is in triangles 0, 1 and 2 and would take the
    // normal of triangle 2. Changing the order of the creator's indices changes the expected
    // normals as well.
    std::vector<vector3df> expected(hills.vertices.size());
    for (std::size_t t = 0; t < hills.indices.size(); t += 3) {
        const vector3df a = hills.vertices[hills.indices[t]].position;
        const vector3df n = (hills.vertices[hills.indices[t + 1]].position - a)
                                .crossProduct(hills.vertices[hills.indices[t + 2]].position - a)
                                .normalize();
        for (int k = 0; k < 3; ++k)
            expected[hills.indices[t + k]] = n;
    }
    // Guards against an empty success: on a flat surface the normals would all be (0, 1, 0) and
    // agree without showing anything. A y below 0.99 means a tilt of about 8 degrees or more.
    bool tilted = false;
    for (std::size_t k = 0; k < hills.vertices.size(); ++k) {
        EXPECT_TRUE(near(hills.vertices[k].normal, expected[k])) << k;
        tilted = tilted || hills.vertices[k].normal.Y < 0.99f;
    }
    EXPECT_TRUE(tilted);
}

TEST_F(GeometryCreatorTest, HillPlaneCarriesItsMaterialAndLivesInClientMemory)
{
    boost::intrusive_ptr<IMesh> mesh =
        scene::createHillPlaneMesh(kFull, driver.get(), {1, 1}, {1, 1}, nullptr, nullptr, 0, kNoHills, {1, 1});
    ASSERT_TRUE(mesh);
    // The call has no usage argument, so the usage is the creator's own choice, and both buffers
    // must have the same one.
    EXPECT_EQ(mesh->getMeshBuffer(0)->getVertexStreams()->getStreamsBegin()->Buffer->getUsage(), EBU_NONE);
    EXPECT_EQ(mesh->getMeshBuffer(0)->getPrimitiveStream().IndexBuffer->getUsage(), EBU_NONE);
}

TEST_F(GeometryCreatorTest, ShapesThatCannotBeBuiltGiveNullAndALogLine)
{
    const SColor c(0xFFFFFFFFu);
    struct Case {
        const char* name;
        std::function<boost::intrusive_ptr<IMesh>(IVideoDriver*)> make;
    };
    // The size cases lie just past the limit of 65536 vertices. A closed cylinder needs 4n + 2,
    // which is 65538 for 16384; a plane of 256 x 256 tiles needs 257 * 257 = 66049.
    const Case cases[] = {
        {"cone of tessellation 0", [&](IVideoDriver* d) { return scene::createConeMesh(kFull, d, 1, 1, 0, c, c, 0, EBU_NONE); }},
        {"cylinder of tessellation 0",
         [&](IVideoDriver* d) { return scene::createCylinderMesh(kFull, d, 1, 1, 0, c, true, 0, EBU_NONE); }},
        {"cylinder past 16-bit indices",
         [&](IVideoDriver* d) { return scene::createCylinderMesh(kFull, d, 1, 1, 16384, c, true, 0, EBU_NONE); }},
        {"arrow with a head of tessellation 0",
         [&](IVideoDriver* d) { return scene::createArrowMesh(kFull, d, 4, 0, 3, 2, 1, 1, c, c, EBU_NONE); }},
        {"hill plane without columns",
         [&](IVideoDriver* d) {
             return scene::createHillPlaneMesh(kFull, d, {1, 1}, {0, 4}, nullptr, nullptr, 0, kNoHills, {1, 1});
         }},
        {"hill plane past 16-bit indices",
         [&](IVideoDriver* d) {
             return scene::createHillPlaneMesh(kFull, d, {1, 1}, {256, 256}, nullptr, nullptr, 0, kNoHills, {1, 1});
         }},
        {"cube without a driver", [](IVideoDriver*) { return scene::createCubeMesh(kFull, nullptr, 1, EBU_NONE); }},
        {"sphere without a driver",
         [](IVideoDriver*) { return scene::createSphereMesh(kFull, nullptr, 1, 4, 4, EBU_NONE); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new log for each case, made before the mesh call, so an error from an earlier shape
        // cannot count for this one.
        videotest::LogLines log;
        EXPECT_FALSE(k.make(driver.get()));
        bool error = false;
        // One line at error level is enough; its text is not compared, and lines at other levels
        // do no harm.
        for (const videotest::LogLine& l : log.lines())
            error = error || l.level == ELL_ERROR;
        EXPECT_TRUE(error);
    }
    // The largest that fit still build.
    EXPECT_TRUE(scene::createCylinderMesh(kFull, driver.get(), 1, 1, 16383, c, true, 0, EBU_NONE));
    EXPECT_TRUE(scene::createHillPlaneMesh(kFull, driver.get(), {1, 1}, {255, 255}, nullptr, nullptr, 0, kNoHills, {1, 1}));
    // Null is expected here too, but without a check for a log line, unlike the cases above.
    EXPECT_FALSE(scene::createTerrainMesh(nullptr, nullptr, {1, 1}, 1, driver.get(), {1, 1}, false));
}
