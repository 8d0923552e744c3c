// Collision materials: texture names choose a surface by their ending or by a "_col" map
// resource; maps are read field by field, refused when damaged, shared and freed with the
// world; a hit's texture coordinates always fall on a texel of the map.
#include "SceneTestWorld.h"

#include "Scene/Rooms/CollisionMaterialTexture.h"
#include "Scene/Engine/CustomMaterialUserData.h"

#include "Data/BufferStream.h"
#include "World/World.h"
#include "World/WorldScene.h"

#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/texture/ITexture.h"

using namespace lumora;
using namespace scenetest;

namespace {

// Maps are made as raw bytes and parsed straight from memory, or written as data files and fetched
// by resource id through the shared cache. The first tests cover the steps alone: names to ids,
// bytes to a map, coordinates to a texel. The later ones run with the engine and follow a map
// through material records, which look ids up in it, and through the end of a world, which empties
// the cache. A map that can't be read comes back as null.
std::unique_ptr<CollisionMaterialTexture> ReadMap(std::string bytes)
{
    BufferStream in(1, static_cast<int>(bytes.size()), bytes.data());
    return CollisionMaterialTexture::Read(in);
}

TEST(CollisionMaterialNames, TheMapNameAndTheEndingComeFromTheTexturesShortName)
{
    // The folder is dropped for either slash, case is ignored, and the extension is needed:
    // without a dot the map name is empty. The ending must match whole, so "crate_wood" gives -1,
    // for no surface, although "crate_woo" is wood.
    struct Case {
        const char* texture;
        const char* map;
        int id;
    } const cases[] = {
        {"Wall_Brick.tga", "wall_brick_col", -1},
        {"textures/crate_woo.png", "crate_woo_col", CollisionMaterial::Wood},
        {"C:\\art\\Crate_WOO.PNG", "crate_woo_col", CollisionMaterial::Wood},
        {"crate_wood.png", "crate_wood_col", -1},
        {"floor_gen.tga", "floor_gen_col", CollisionMaterial::Generic},
        {"a_con.tga", "a_con_col", CollisionMaterial::Concrete},
        {"a_met.tga", "a_met_col", CollisionMaterial::Metal},
        {"a_gla.tga", "a_gla_col", CollisionMaterial::Glass},
        {"a_sof.tga", "a_sof_col", CollisionMaterial::Soft},
        {"pool_wat.dds", "pool_wat_col", CollisionMaterial::Water},
        {"_wat.dds", "_wat_col", CollisionMaterial::Water},
        {"noextension", "", -1},
        {"", "", -1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.texture);
        EXPECT_EQ(CustomMaterialUserData::CollisionMapName(c.texture), c.map);
        EXPECT_EQ(CustomMaterialUserData::IdFromTextureName(c.texture), c.id);
    }
}

TEST(CollisionMaterialMaps, DamagedMapsAreRefused)
{
    // The strings holding zero bytes are given with their length, since a plain literal would end
    // at the first zero. The huge claim matters because 0x7FFFFFFF squared wraps to 1 in 32 bits,
    // so a size check done in 32 bits would find 16 texels plenty.
    struct Case {
        const char* what;
        std::string bytes;
        bool loads;
    } const cases[] = {
        {"two by two", gd::CollisionMap(2, 2, std::string("\x00\x01\x02\x06", 4)), true},
        {"zero size", gd::CollisionMap(0, 0, ""), false},
        {"negative width", gd::CollisionMap(-2, 2, std::string(4, '\x01')), false},
        {"truncated texels", gd::CollisionMap(4, 4, std::string(15, '\x01')), false},
        {"huge claim", gd::CollisionMap(0x7FFFFFFF, 0x7FFFFFFF, std::string(16, '\x01')), false},
        {"truncated header", std::string("\x02\x00\x00\x00\x02", 5), false},
        {"empty", "", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadMap(c.bytes) != nullptr, c.loads);
    }
}

TEST(CollisionMaterialMaps, TextureCoordinatesWrapOntoTheMap)
{
    // Row 0: 0 1 2 3; row 1: 4 5 6 127 (an id outside 0-6 is passed on); the last byte is -3.
    // Just below 0 wraps to just below 1: the last column, never one past it.
    std::unique_ptr<CollisionMaterialTexture> map =
        ReadMap(gd::CollisionMap(4, 3, std::string("\x00\x01\x02\x03\x04\x05\x06\x7F\x00\x00\x00\xFD", 12)));
    ASSERT_TRUE(map);
    // The whole part is dropped and the rest scaled by the map's size. For (2.76, -0.1), 0.76 * 4
    // = 3.04 gives column 3 and 0.9 * 3 = 2.7 gives row 2, the byte 0xFD, read as signed -3. For
    // -1e-9, adding 1 in float rounds to exactly 1.0, which unclamped would be column 4.
    struct Case {
        float u, v;
        int id;
    } const cases[] = {
        {0.0f, 0.0f, 0},       {0.3f, 0.0f, 1},     {0.99f, 0.5f, 127},    {0.5f, 0.4f, 6},
        {-0.25f, 0.0f, 3},     {1.0f, 0.0f, 0},     {-1.0f, 0.0f, 0},      {-1e-9f, 0.0f, 3},
        {0.99999994f, 0.99999994f, -3},             {2.76f, -0.1f, -3},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.u << "," << c.v);
        EXPECT_EQ(map->GetId(c.u, c.v), c.id);
    }
}

class CollisionMaterialResources : public SceneWorld {
protected:
    void SetUp() override
    {
        // With a single texel every coordinate gives the same id, here Metal. The broken map
        // claims nine texels and holds one.
        WriteData({{"data/collision/wall_brick_col", gd::CollisionMap(1, 1, std::string(1, '\x03'))},
                   {"data/collision/broken_col", gd::CollisionMap(3, 3, "x")}});
        StartEngine();
    }
    void TearDown() override
    {
        // The cache is static and outlives the fixture, so it is emptied here; otherwise the next
        // test's counts would start with maps left over from this one.
        CollisionMaterialTexture::FreeAllCollisionMaterialTextures();
        SceneWorld::TearDown();
    }
};

TEST_F(CollisionMaterialResources, MapsAreSharedUntilTheWorldFreesThem)
{
    const int wall = Id("wall_brick_col");
    // The cache owns the map: callers keep a plain pointer and must not delete it.
    CollisionMaterialTexture* first = CollisionMaterialTexture::FindOrLoad(wall);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CollisionMaterialTexture::FindOrLoad(wall), first);
    EXPECT_EQ(CollisionMaterialTexture::CachedCount(), 1u);

    CustomMaterialUserData a(nullptr);
    CustomMaterialUserData b(nullptr);
    EXPECT_FALSE(a.WasCollisionInitialized());
    a.InitCollisionFromTexture(wall);
    b.InitCollisionFromTexture(wall);
    EXPECT_EQ(a.m_collisionTexture, b.m_collisionTexture);
    EXPECT_TRUE(a.WasCollisionInitialized());
    EXPECT_EQ(a.GetCollisionId(0.5f, 0.5f), CollisionMaterial::Metal);

    EXPECT_EQ(CollisionMaterialTexture::FindOrLoad(Id("broken_col")), nullptr) << "a damaged map is refused";
    EXPECT_EQ(CollisionMaterialTexture::FindOrLoad(-1), nullptr);
    // Neither failed lookup left an entry behind, so the count is still that of the one good map.
    EXPECT_EQ(CollisionMaterialTexture::CachedCount(), 1u);

    // From here on the pointer in first is dead and must not be followed.
    CollisionMaterialTexture::FreeAllCollisionMaterialTextures();
    EXPECT_EQ(CollisionMaterialTexture::CachedCount(), 0u);
    EXPECT_NE(CollisionMaterialTexture::FindOrLoad(wall), nullptr) << "loaded again after the free";

    CustomMaterialUserData typed(nullptr);
    // A record set from a type has no map to look in and gives that id at any coordinate.
    typed.InitCollisionFromType(CollisionMaterial::Glass);
    EXPECT_EQ(typed.GetCollisionId(0.1f, 0.9f), CollisionMaterial::Glass);
}

// The engine's materials (and their records) may outlive the world: a record keeps giving its
// map's ids after the world freed the maps, read from the map loaded again, not the freed one.
TEST_F(CollisionMaterialResources, AWorldsEndFreesTheMapsAndARecordThatOutlivesItLoadsItsMapAgain)
{
    const int wall = Id("wall_brick_col");
    CustomMaterialUserData record(nullptr);
    for (int level = 0; level < 2; ++level) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        {
            // The inner block ends the world before the checks after it. The world is declared
            // after the scene it refers to, so it is destroyed first.
            WorldScene scene;
            World world(scene);
            // Only the first round sets the record up. In the second it still holds the map loaded
            // after the first world ended, which the new world's end must free as well.
            if (level == 0)
                record.InitCollisionFromTexture(wall);
            EXPECT_EQ(record.GetCollisionId(0.5f, 0.5f), CollisionMaterial::Metal);
            EXPECT_EQ(CollisionMaterialTexture::CachedCount(), 1u);
        }
        // This has to come before the next lookup, which loads the map again and brings the count
        // back to 1.
        EXPECT_EQ(CollisionMaterialTexture::CachedCount(), 0u) << "freed with the world";
        EXPECT_EQ(record.GetCollisionId(0.5f, 0.5f), CollisionMaterial::Metal);
        // The record must hold the map now in the cache, so its pointer is compared with a new
        // lookup.
        EXPECT_EQ(record.m_collisionTexture, CollisionMaterialTexture::FindOrLoad(wall));
        EXPECT_TRUE(record.WasCollisionInitialized());
    }
}

TEST_F(CollisionMaterialResources, ALightMapSetNamesItsTwoMembers)
{
    video::CTextureManager& textures = *driver->getTextureManager();
    video::STextureDesc desc;
    auto add = [&](const char* name) { return textures.addTexture(name, desc, false); };
    boost::intrusive_ptr<video::ITexture> set0 = add("room_set0_lm");
    boost::intrusive_ptr<video::ITexture> set1 = add("room_set1_lm");
    boost::intrusive_ptr<video::ITexture> plain = add("room_lm");
    boost::intrusive_ptr<video::ITexture> ending = add("room_set");
    ASSERT_TRUE(set0 && set1 && plain && ending);

    // Given set0, the first place takes set1; nothing is found for the second, so the texture
    // passed in fills it.
    auto set = CustomMaterialUserData::CreateLightMapSet(set0);
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0], set1);
    EXPECT_EQ(set[1], set0) << "a missing member is the light map itself";
    set = CustomMaterialUserData::CreateLightMapSet(plain);
    EXPECT_EQ(set[0], plain);
    EXPECT_EQ(set[1], plain);
    // The name stops at "_set" with no digit after it, which must count as no set at all.
    set = CustomMaterialUserData::CreateLightMapSet(ending);
    EXPECT_EQ(set[0], ending);
    // Null still gives two entries, both null, so callers can index the result without checking
    // its size.
    set = CustomMaterialUserData::CreateLightMapSet(nullptr);
    ASSERT_EQ(set.size(), 2u);
    EXPECT_FALSE(set[0] || set[1]);
}

} // namespace

