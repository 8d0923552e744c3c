// Meshes: the part list with its references, out-of-range accessors, box recalculation over the
// parts' vertex ranges, and clones that share their parts.
#include "lumora/video/DrawTestSupport.h"
#include "lumora/video/VideoTestSupport.h"

#include "lumora/video/mesh/CMesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using lumora::core::aabbox3d;
using lumora::core::vector3df;
using lumora::scene::CMesh;
using lumora::scene::CMeshBuffer;
using lumora::scene::IMesh;

namespace {

// A mesh buffer of float3 positions whose primitive stream covers vertices [start, end).
boost::intrusive_ptr<CMeshBuffer> positions(IVideoDriver* d, const std::vector<vector3df>& points, std::uint32_t start,
                                            std::uint32_t end)
{
    boost::intrusive_ptr<CVertexStreams> streams = CVertexStreams::allocate(0u);
    // The buffer starts empty because the stride, and with it the number of bytes needed, is known
    // only after setupStreams has laid out the streams.
    boost::intrusive_ptr<IBuffer> vb = d->createBuffer(EBT_VERTEX, EBU_NONE, 0, nullptr, true);
    const unsigned stride = streams->setupStreams(vb);
    // The extra byte lies beyond the size given to reset below, so it is not part of the vertex
    // data.
    auto* bytes = new unsigned char[points.size() * stride + 1];
    // Points are placed by stride rather than copied as one block, so the helper does not depend
    // on the stride being equal to the size of a vector3df.
    for (std::size_t i = 0; i < points.size(); ++i)
        std::memcpy(bytes + i * stride, &points[i], sizeof(vector3df));
    // Passing true hands the array over to the buffer; nothing here deletes it.
    vb->reset(static_cast<unsigned>(points.size() * stride), bytes, true);
    streams->setVertexCount(static_cast<std::uint32_t>(points.size()));
    // The range is passed on unchecked and independent of the number of points, which lets a case
    // ask for vertices 0 to 40 of a two-point buffer.
    CPrimitiveStream primitives(nullptr, 0, 0, start, end, EIT_16BIT, EPT_TRIANGLES);
    return boost::intrusive_ptr<CMeshBuffer>(new CMeshBuffer(streams, primitives));
}

aabbox3d<float> box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return aabbox3d<float>(x0, y0, z0, x1, y1, z1);
}

// GoogleTest builds a new fixture for each test, so buffers and materials made through the driver
// are not shared between tests.
class MeshTest : public ::testing::Test {
protected:
    boost::intrusive_ptr<videotest::TestDriver> driver = videotest::makeDriver();
};

} // namespace

// The inverted box has its minimum at the largest float and its maximum at the lowest, so merging
// any finite point by minimum and maximum replaces both corners. It differs from the zero box that
// recalculation gives a mesh without parts.
TEST_F(MeshTest, NewMeshIsEmptyWithTheInvertedBox)
{
    boost::intrusive_ptr<CMesh> mesh(new CMesh);
    const float m = std::numeric_limits<float>::max();
    EXPECT_EQ(mesh->getMeshBufferCount(), 0u);
    EXPECT_EQ(mesh->getBoundingBox(), box(m, m, m, -m, -m, -m));
    EXPECT_EQ(mesh->getUserProperty(), nullptr);
    EXPECT_EQ(mesh->getReferenceCount(), 1);
}

// Each case builds a mesh from its parts and recalculates once. Ranges are half-open, start
// included and end excluded, and each part contributes the box of its own range.
TEST_F(MeshTest, RecalculationCoversThePartsVertexRanges)
{
    struct Part {
        std::vector<vector3df> points;
        std::uint32_t start, end;
    };
    struct Case {
        const char* name;
        std::vector<Part> parts;
        aabbox3d<float> expected;
    };
    // The first and last points are outliers beyond the ranges used below. Range [1, 4) reads
    // (1,2,3), (-1,5,0) and (0,0,9), which gives (-1,0,0) to (1,5,9); reading the whole buffer
    // would stretch the box to -9 and 50.
    const std::vector<vector3df> far = {{-9, -9, -9}, {1, 2, 3}, {-1, 5, 0}, {0, 0, 9}, {50, 50, 50}};
    // An empty range still counts as a point at the origin, so merged into (1,1,1) to (2,3,4) it
    // pulls the minimum down to 0. In the three-part case the minimum takes x = -5 from the second
    // part, y = -7 from the third and z = 1 from the first.
    const Case cases[] = {
        {"no parts give the zero box", {}, box(0, 0, 0, 0, 0, 0)},
        {"only the primitive range counts", {{far, 1, 4}}, box(-1, 0, 0, 1, 5, 9)},
        {"an empty range gives the origin", {{far, 2, 2}}, box(0, 0, 0, 0, 0, 0)},
        {"an empty range later adds the origin", {{{{1, 1, 1}, {2, 3, 4}}, 0, 2}, {far, 3, 3}},
         box(0, 0, 0, 2, 3, 4)},
        {"parts merge", {{{{1, 1, 1}, {2, 3, 4}}, 0, 2}, {{{-5, 2, 2}}, 0, 1}, {{{0, -7, 10}}, 0, 1}},
         box(-5, -7, 1, 2, 3, 10)},
        {"a range past the buffer reads only what is there", {{{{1, 1, 1}, {2, 2, 2}}, 0, 40}}, box(1, 1, 1, 2, 2, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        videotest::LogLines log;
        boost::intrusive_ptr<CMesh> mesh(new CMesh);
        for (const Part& p : c.parts)
            mesh->addMeshBuffer(positions(driver.get(), p.points, p.start, p.end));
        EXPECT_EQ(mesh->getMeshBufferCount(), c.parts.size());
        mesh->recalculateBoundingBox();
        EXPECT_EQ(mesh->getBoundingBox(), c.expected);
    }
}

// A part without position data is skipped altogether, whereas an empty range adds the origin. The
// minimum staying at 1 rather than 0 shows the difference.
TEST_F(MeshTest, PartWithoutPositionDataIsLeftOutOfTheBox)
{
    boost::intrusive_ptr<CMesh> mesh(new CMesh);
    mesh->addMeshBuffer(positions(driver.get(), {{1, 1, 1}, {2, 3, 4}}, 0, 2));
    // These streams never go through setupStreams, so no buffer is attached, although the
    // primitive stream below claims vertices 0 to 3.
    boost::intrusive_ptr<CVertexStreams> bare = CVertexStreams::allocate(0u);
    mesh->addMeshBuffer(new CMeshBuffer(bare, CPrimitiveStream(nullptr, 0, 0, 0, 3, EIT_16BIT, EPT_TRIANGLES)));
    mesh->recalculateBoundingBox();
    EXPECT_EQ(mesh->getBoundingBox(), box(1, 1, 1, 2, 3, 4));
}

// The box is stored apart from the part list. Whoever changes the parts must call
// recalculateBoundingBox or setBoundingBox to bring it up to date.
TEST_F(MeshTest, AddingAndClearingKeepTheBox)
{
    boost::intrusive_ptr<CMesh> mesh(new CMesh);
    mesh->setBoundingBox(box(-1, -2, -3, 1, 2, 3));
    mesh->addMeshBuffer(positions(driver.get(), {{10, 10, 10}}, 0, 1));
    EXPECT_EQ(mesh->getBoundingBox(), box(-1, -2, -3, 1, 2, 3));
    mesh->clear();
    EXPECT_EQ(mesh->getMeshBufferCount(), 0u);
    EXPECT_EQ(mesh->getBoundingBox(), box(-1, -2, -3, 1, 2, 3));
}

TEST_F(MeshTest, PartsHoldOneReferenceEachAndOutOfRangeAccessorsGiveNull)
{
    drawtest::RendererMaker maker;
    auto renderer = maker.build(driver.get(), "R", maker.program(driver.get(), "p"), {{{}}});
    boost::intrusive_ptr<CMaterial> material = CMaterial::allocate(renderer, "m");
    boost::intrusive_ptr<CMaterialVertexAttributeMap> map = CMaterialVertexAttributeMap::allocate(renderer);
    boost::intrusive_ptr<CMeshBuffer> mb = positions(driver.get(), {{0, 0, 0}}, 0, 1);
    ASSERT_TRUE(material && map);
    // The counts are taken as baselines because other objects may hold references too; the checks
    // then depend only on what the mesh adds and releases.
    const int materialCount = material->getReferenceCount();
    const int mapCount = map->getReferenceCount();
    {
        boost::intrusive_ptr<CMesh> mesh(new CMesh);
        // A null mesh buffer adds no part and keeps nothing of the rest.
        mesh->addMeshBuffer(nullptr, material, map);
        EXPECT_EQ(mesh->getMeshBufferCount(), 0u);
        EXPECT_EQ(material->getReferenceCount(), materialCount);

        mesh->addMeshBuffer(mb, material, map);
        ASSERT_EQ(mesh->getMeshBufferCount(), 1u);
        // One reference is the local pointer's and the other belongs to the mesh.
        EXPECT_EQ(mb->getReferenceCount(), 2);
        EXPECT_EQ(material->getReferenceCount(), materialCount + 1);
        EXPECT_EQ(map->getReferenceCount(), mapCount + 1);
        EXPECT_EQ(mesh->getMeshBuffer(0), mb);
        EXPECT_EQ(mesh->getMaterial(0), material);
        EXPECT_EQ(mesh->getMaterialVertexAttributeMap(0), map);

        // Index 1 is the first past the single part, and the largest value would wrap to 0 if an
        // accessor added one before comparing. Setting a material at these indices must do
        // nothing, which the check after the loop confirms for part 0.
        for (std::uint32_t i : {1u, 2u, 0xFFFFFFFFu}) {
            EXPECT_EQ(mesh->getMeshBuffer(i), nullptr);
            EXPECT_EQ(mesh->getMaterial(i), nullptr);
            EXPECT_EQ(mesh->getMaterialVertexAttributeMap(i), nullptr);
            mesh->setMaterial(i, nullptr, nullptr);
        }
        EXPECT_EQ(mesh->getMaterial(0), material);

        // Setting null releases both the material and the map but keeps the part in the list, so
        // index 0 remains valid and can be filled again.
        mesh->setMaterial(0, nullptr, nullptr);
        EXPECT_EQ(mesh->getMaterial(0), nullptr);
        EXPECT_EQ(mesh->getMaterialVertexAttributeMap(0), nullptr);
        EXPECT_EQ(material->getReferenceCount(), materialCount);
        EXPECT_EQ(map->getReferenceCount(), mapCount);
        // The references are put back so that the end of the block has something to release, which
        // the counts after it check.
        mesh->setMaterial(0, material, map);
        EXPECT_EQ(material->getReferenceCount(), materialCount + 1);
    }
    // The mesh's last reference released its part.
    EXPECT_EQ(mb->getReferenceCount(), 1);
    EXPECT_EQ(material->getReferenceCount(), materialCount);
    EXPECT_EQ(map->getReferenceCount(), mapCount);
}

// Cloning is shallow: the copy gets its own part list and reference count, while mesh buffers and
// materials remain the same objects.
TEST_F(MeshTest, CloneSharesItsParts)
{
    drawtest::RendererMaker maker;
    const unsigned short tint = maker.param("tint", ESPT_CONSTANT, ESPVT_FLOAT);
    auto renderer = maker.build(driver.get(), "R", maker.program(driver.get(), "p"), {{{}}});
    boost::intrusive_ptr<CMesh> mesh(new CMesh);
    mesh->addMeshBuffer(positions(driver.get(), {{1, 2, 3}}, 0, 1), CMaterial::allocate(renderer, "m"));
    // This part has no material, so the comparison loop also covers a null material being carried
    // over.
    mesh->addMeshBuffer(positions(driver.get(), {{4, 5, 6}}, 0, 1));
    mesh->setBoundingBox(box(0, 1, 2, 3, 4, 5));

    boost::intrusive_ptr<IMesh> copy = mesh->clone();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), mesh.get());
    EXPECT_EQ(copy->getReferenceCount(), 1);
    ASSERT_EQ(copy->getMeshBufferCount(), 2u);
    EXPECT_EQ(copy->getBoundingBox(), mesh->getBoundingBox());
    for (std::uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(copy->getMeshBuffer(i), mesh->getMeshBuffer(i));
        EXPECT_EQ(copy->getMaterial(i), mesh->getMaterial(i));
    }
    // The value is written through the copy and read through the source. Changing a material on a
    // clone therefore changes it for the source as well.
    EXPECT_TRUE(copy->getMaterial(0)->setParameter(tint, 0u, 0.75f));
    float seen = 0;
    EXPECT_TRUE(mesh->getMaterial(0)->getParameter(tint, 0u, seen));
    EXPECT_EQ(seen, 0.75f);

    // The clone outlives its source with every part intact.
    boost::intrusive_ptr<CMeshBuffer> first = mesh->getMeshBuffer(0);
    // The local pointer was the source's one reference, so this destroys it. Its hold on the first
    // buffer goes too, leaving two: the copy's and the one in first.
    mesh.reset();
    EXPECT_EQ(copy->getMeshBuffer(0), first);
    EXPECT_EQ(first->getReferenceCount(), 2);
}
