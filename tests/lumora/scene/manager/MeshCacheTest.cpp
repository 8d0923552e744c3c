// The mesh cache: names kept sorted and lower-cased on add, renames kept as given, duplicates,
// index and name look-ups out of range, and the clean-up of meshes only the cache holds.
#include "lumora/scene/manager/CMeshCache.h"
#include "lumora/video/VideoTestSupport.h"
#include "lumora/video/image/CImage.h"
#include "lumora/video/mesh/IMesh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::scene;

namespace {

// The cache looks at nothing but the mesh's identity and reference count.
class TestMesh : public IMesh {
public:
    // Gives a fresh mesh without copying Box, which is enough as the cache tests compare identity
    // only.
    boost::intrusive_ptr<IMesh> clone() const override { return new TestMesh(); }
    std::uint32_t getMeshBufferCount() const override { return 0; }
    boost::intrusive_ptr<CMeshBuffer> getMeshBuffer(std::uint32_t) const override { return nullptr; }
    boost::intrusive_ptr<video::CMaterial> getMaterial(std::uint32_t) const override { return nullptr; }
    boost::intrusive_ptr<video::CMaterialVertexAttributeMap> getMaterialVertexAttributeMap(std::uint32_t) const override
    {
        return nullptr;
    }
    void setMaterial(std::uint32_t, const boost::intrusive_ptr<video::CMaterial>&,
                     const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>&) override
    {
    }
    const core::aabbox3df& getBoundingBox() const override { return Box; }
    void setBoundingBox(const core::aabbox3df& box) override { Box = box; }

private:
    core::aabbox3df Box;
};

// Every call makes a distinct mesh whose only reference is the returned pointer. Passing mesh()
// straight to addMesh therefore leaves the cache as its sole holder.
boost::intrusive_ptr<IMesh> mesh()
{
    return boost::intrusive_ptr<IMesh>(new TestMesh());
}

class MeshCacheTest : public ::testing::Test {
protected:
    // No driver is needed while tests add ready-made meshes; the builder tests below create caches
    // with one.
    boost::intrusive_ptr<CMeshCache> cache{new CMeshCache(nullptr)};
};

TEST_F(MeshCacheTest, NamesAreLowerCasedOnAddAndFoundInAnyCase)
{
    auto rock = mesh();
    auto tree = mesh();
    cache->addMesh("Rock.LSDB", rock);
    cache->addMesh("tree", tree);
    for (const char* name : {"rock.lsdb", "ROCK.LSDB", "Rock.Lsdb"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(cache->getMesh(name), rock);
        EXPECT_TRUE(cache->isMeshLoaded(name));
    }
    EXPECT_STREQ(cache->getMeshName(rock), "rock.lsdb");
    // A prefix of a stored name or a longer name must not match: the whole name is compared.
    EXPECT_EQ(cache->getMesh("tre"), nullptr);
    EXPECT_EQ(cache->getMesh("trees"), nullptr);
    EXPECT_FALSE(cache->isMeshLoaded("bush"));
}

TEST_F(MeshCacheTest, EntriesStaySortedByName)
{
    // Added out of order and with shared prefixes, so that a shorter name has to sort before its
    // extensions, as "b" before "ba" and "z" before "zz".
    const std::vector<const char*> names = {"m", "b", "zz", "a", "ba", "z"};
    for (const char* n : names)
        cache->addMesh(n, mesh());
    std::vector<std::string> order;
    for (unsigned i = 0; i < cache->getMeshCount(); ++i)
        order.emplace_back(cache->getMeshName(i));
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "ba", "m", "z", "zz"}));
    for (const char* n : names)
        EXPECT_TRUE(cache->isMeshLoaded(n)) << n;
}

TEST_F(MeshCacheTest, RenamedEntryKeepsItsCapitalsAndIsNotFoundByThatName)
{
    auto a = mesh();
    auto b = mesh();
    cache->addMesh("alpha", a);
    cache->addMesh("beta", b);
    ASSERT_TRUE(cache->setMeshName(a, "Zeta"));
    EXPECT_STREQ(cache->getMeshName(a), "Zeta");
    // Look-up lower-cases its argument but renaming stores the name as given, so "zeta" is
    // compared with "Zeta" and fails.
    EXPECT_EQ(cache->getMesh("Zeta"), nullptr) << "looked up as \"zeta\"";
    EXPECT_EQ(cache->getMesh("alpha"), nullptr);
    // Re-sorted: "Zeta" sorts before "beta" byte-wise.
    EXPECT_EQ(cache->getMeshIndex(a), 0);
    // Index 0 is still mesh a, since 'Z' (0x5A) is below 'b' (0x62). A lower-case name makes it
    // findable again.
    ASSERT_TRUE(cache->setMeshName(0u, "gamma"));
    EXPECT_EQ(cache->getMesh("gamma"), a);
    // With two entries the valid indices are 0 and 1, so 2 is refused, as is a mesh the cache does
    // not hold.
    EXPECT_FALSE(cache->setMeshName(2u, "x"));
    EXPECT_FALSE(cache->setMeshName(mesh(), "x"));
}

TEST_F(MeshCacheTest, DuplicateNamesKeepTwoEntries)
{
    auto first = mesh();
    auto second = mesh();
    cache->addMesh("same", first);
    cache->addMesh("SAME", second);
    EXPECT_EQ(cache->getMeshCount(), 2u);
    const auto found = cache->getMesh("same");
    // Which of the two meshes comes first is left open; the next check only requires that look-up
    // by name returns the first entry of the equal pair.
    EXPECT_TRUE(found == first || found == second);
    EXPECT_EQ(found, cache->getMesh(0u));
}

TEST_F(MeshCacheTest, OutOfRangeAndUnknownAnswerNothing)
{
    auto held = mesh();
    cache->addMesh("held", held);
    EXPECT_EQ(cache->getMeshIndex(mesh()), -1);
    EXPECT_EQ(cache->getMeshIndex(nullptr), -1);
    EXPECT_EQ(cache->getMesh(cache->getMeshCount()), nullptr);
    EXPECT_EQ(cache->getMeshName(cache->getMeshCount()), nullptr);
    EXPECT_EQ(cache->getMeshName(mesh()), nullptr);
    // The cast picks the look-up by name, as a bare null would not say which overload is meant.
    EXPECT_EQ(cache->getMesh(static_cast<const char*>(nullptr)), nullptr);
}

TEST_F(MeshCacheTest, NullMeshIsRefusedSoTheCleanUpNeverMeetsOne)
{
    cache->addMesh("empty", nullptr);
    EXPECT_EQ(cache->getMeshCount(), 0u);
    // Must run without touching a null pointer, because the refused mesh left no entry behind.
    cache->clearUnusedMeshes();
}

TEST_F(MeshCacheTest, RemoveMeshTakesTheFirstEntryAndLetsGo)
{
    auto a = mesh();
    auto b = mesh();
    cache->addMesh("a", a);
    cache->addMesh("b", b);
    cache->addMesh("c", a);
    // One reference from the local pointer and one from each of the entries "a" and "c". Removing
    // the mesh drops only the first entry, so the count goes from 3 to 2 and "c" stays.
    EXPECT_EQ(a->getReferenceCount(), 3);
    cache->removeMesh(a);
    EXPECT_EQ(a->getReferenceCount(), 2);
    ASSERT_EQ(cache->getMeshCount(), 2u);
    EXPECT_STREQ(cache->getMeshName(0u), "b");
    EXPECT_STREQ(cache->getMeshName(1u), "c");
    cache->removeMesh(nullptr);
    EXPECT_EQ(cache->getMeshCount(), 2u);
}

TEST_F(MeshCacheTest, ClearUnusedKeepsMeshesHeldElsewhereAndRemovesNeighbours)
{
    auto kept = mesh();
    // "a" and "b" are adjacent and both unused, so a clean-up that stepped past the element
    // following a removal would leave "b" behind. "d" checks the same work after a kept entry.
    cache->addMesh("a", mesh());
    cache->addMesh("b", mesh());
    cache->addMesh("c", kept);
    cache->addMesh("d", mesh());
    cache->clearUnusedMeshes();
    ASSERT_EQ(cache->getMeshCount(), 1u);
    EXPECT_EQ(cache->getMesh(0u), kept);
    cache->clear();
    EXPECT_EQ(cache->getMeshCount(), 0u);
    // Only the local pointer is left, which shows that clear() released the cache's reference.
    EXPECT_EQ(kept->getReferenceCount(), 1);
}

TEST(MeshCacheBuilders, SphereIsBuiltOnceAndFoundAgainByName)
{
    auto driver = videotest::makeDriver();
    boost::intrusive_ptr<CMeshCache> cache(new CMeshCache(driver.get()));
    const auto first = cache->addSphereMesh("Ball", 1, 2.0f, 8, 8);
    ASSERT_TRUE(first);
    EXPECT_GT(first->getMeshBufferCount(), 0u);
    // The name alone decides, ignoring case: a different radius and different polygon counts still
    // return the first mesh.
    EXPECT_EQ(cache->addSphereMesh("ball", 1, 9.0f, 4, 4), first) << "cached, not rebuilt";
    EXPECT_EQ(cache->getMeshCount(), 1u);
    EXPECT_STREQ(cache->getMeshName(first), "ball");
    const auto arrow = cache->addArrowMesh("arrow", 1, video::SColor(0xFFFF0000u), video::SColor(0xFF00FF00u), 6, 6,
                                           2.0f, 1.5f, 0.1f, 0.3f);
    ASSERT_TRUE(arrow);
    EXPECT_EQ(cache->getMesh("ARROW"), arrow);
    EXPECT_EQ(arrow->getMeshBufferCount(), 2u) << "shaft and head";
    EXPECT_FLOAT_EQ(arrow->getBoundingBox().MaxEdge.Y, 2.0f);

    const auto hills = cache->addHillPlaneMesh("Hills", 1, {1.0f, 1.0f}, {2, 3}, nullptr, nullptr, 0.0f, {1.0f, 1.0f},
                                               {1.0f, 1.0f});
    ASSERT_TRUE(hills);
    ASSERT_EQ(hills->getMeshBufferCount(), 1u);
    EXPECT_EQ(hills->getMeshBuffer(0)->getVertexStreams()->getVertexCount(), 12u) << "(2 + 1) x (3 + 1)";
    EXPECT_EQ(cache->addHillPlaneMesh("hills", 1, {5.0f, 5.0f}, {9, 9}, nullptr, nullptr, 1.0f, {1.0f, 1.0f},
                                      {1.0f, 1.0f}),
              hills)
        << "cached, not rebuilt";
    // Ball, arrow and hills; the two repeated calls added no entries.
    EXPECT_EQ(cache->getMeshCount(), 3u);
}

// Covers three ways to get no mesh: a null name, a terrain without its images and a cache without
// a driver. The counts at the end make sure that no failed attempt leaves an entry under its name.
TEST(MeshCacheBuilders, FailedBuildsAndNullNamesCacheNothing)
{
    auto driver = videotest::makeDriver();
    boost::intrusive_ptr<CMeshCache> cache(new CMeshCache(driver.get()));
    EXPECT_FALSE(cache->addSphereMesh(nullptr, 1, 2.0f, 8, 8));
    EXPECT_FALSE(cache->addTerrainMesh("terrain", nullptr, nullptr, {1.0f, 1.0f}, 10.0f, {64, 64}));
    boost::intrusive_ptr<CMeshCache> driverless(new CMeshCache(nullptr));
    EXPECT_FALSE(driverless->addSphereMesh("ball", 1, 2.0f, 8, 8));
    EXPECT_EQ(cache->getMeshCount(), 0u);
    EXPECT_EQ(driverless->getMeshCount(), 0u);
}

} // namespace
