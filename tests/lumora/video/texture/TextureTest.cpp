// Textures: description, level table and sizes, CPU copy and its dirty bits, mapping, sampling
// state, re-creation, attributes and the release rule.
#include "lumora/video/VideoTestSupport.h"

#include "lumora/core/getStrings.h"
#include "lumora/io/CAttributes.h"
#include "lumora/task/CCpuTaskHandler.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/texture/ITexture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using videotest::desc2D;
using videotest::LogLines;
using videotest::makeDriver;

namespace {

// A texture whose device side a test scripts: bindImpl answers as told and sets the bound flag.
class ScriptedTexture : public ITexture {
public:
    // The counter behind destroyed is borrowed and must outlive the texture. The tests declare it
    // before their pointers, so it is still there when the last reference goes.
    ScriptedTexture(const char* name, IVideoDriver* driver, const STextureDesc& desc, int* destroyed = nullptr)
        : ITexture(name, driver, desc), Destroyed(destroyed)
    {
    }
    // Counting here lets a test tell a reference that was merely dropped from one that ended the
    // object's life, which a reference count cannot show once the texture is gone.
    ~ScriptedTexture() override
    {
        if (Destroyed != nullptr)
            ++*Destroyed;
    }

    // Tests flip these two answers between calls to play a device that refuses. The counters below
    // go up whether or not the call succeeds, so they show if ITexture reached the device hook at
    // all.
    bool bindResult = true;
    bool unbindResult = true;
    int binds = 0;
    int unbinds = 0;
    int deviceMaps = 0;

protected:
    // Success sets the bound flag and clears the data bit, which is the state in which a further
    // ITexture::bind finds nothing to upload and skips this hook. A refusal touches neither flag,
    // so the texture stays unbound and still waits for its data.
    bool bindImpl(unsigned, unsigned) override
    {
        ++binds;
        if (bindResult) {
            StateFlags |= ESF_BOUND;
            DirtyFlags &= ~EDF_DATA;
        }
        return bindResult;
    }
    // Clears just the bound flag on success. The data bits are left as they are, and a refusal
    // keeps the texture bound so that a test can try again.
    bool unbindImpl(unsigned, unsigned) override
    {
        ++unbinds;
        if (unbindResult)
            StateFlags &= ~ESF_BOUND;
        return unbindResult;
    }
    // The null answer separates the two mapping paths: a CPU mapping gives a real pointer, while a
    // device mapping gives null and raises deviceMaps.
    void* mapImpl(unsigned char, E_TEXTURE_CUBE_MAP_FACE, unsigned char) override
    {
        ++deviceMaps;
        return nullptr;
    }
    void unmapImpl() const override {}
    void* getMappedPtr() const override { return nullptr; }
    void generateMipmapsImpl() override {}

private:
    // Not owned, and null when the test does not care about the moment of destruction.
    int* Destroyed;
};

// The format is fixed at four bytes per pixel, and the byte counts in the tests below build on
// that: a 4x4 level takes 64 bytes and a 2x2 level 16. Usage and the flags not set here keep the
// defaults of STextureDesc.
STextureDesc makeDesc(E_TEXTURE_TYPE type, int w, int h, std::uint32_t d, bool mipmaps,
                      E_TEXTURE_LAYOUT layout = ETL_LINEAR)
{
    STextureDesc desc;
    desc.Type = type;
    desc.Format = EPF_R8G8B8A8;
    desc.Size = {w, h};
    desc.Depth = d;
    desc.HasMipmaps = mipmaps;
    desc.Layout = layout;
    return desc;
}

// Takes the description by value and returns the changed copy, so a call can wrap makeDesc inside
// a case table.
STextureDesc withFormat(STextureDesc desc, E_PIXEL_FORMAT format)
{
    desc.Format = format;
    return desc;
}

// The texture is built directly and not through the manager, so its id stays InvalidId and the
// returned pointer holds the one reference. Tests that compare getReferenceCount() with 1 rely on
// this.
boost::intrusive_ptr<ScriptedTexture> makeTexture(IVideoDriver* driver, const STextureDesc& desc,
                                                  const char* name = "t", int* destroyed = nullptr)
{
    return boost::intrusive_ptr<ScriptedTexture>(new ScriptedTexture(name, driver, desc, destroyed));
}

// A texture of the null driver: a bind clears its data-dirty bits and leaves it unbound.
boost::intrusive_ptr<ITexture> makeNullTexture(IVideoDriver* driver, const STextureDesc& desc)
{
    auto texture = driver->createTexture("n", desc);
    EXPECT_TRUE(texture);
    return texture;
}

TEST(Texture, DefaultDescriptionIsOneByOne2DInA8R8G8B8)
{
    STextureDesc desc;
    EXPECT_EQ(desc.Type, ETT_2D);
    EXPECT_EQ(desc.Format, EPF_A8R8G8B8);
    EXPECT_EQ(desc.Layout, ETL_LINEAR);
    EXPECT_EQ(desc.Usage, EBU_STATIC);
    EXPECT_EQ(desc.Size, core::dimension2d<int>(1, 1));
    EXPECT_EQ(desc.Depth, 1u);
    EXPECT_FALSE(desc.HasMipmaps || desc.IsRenderTarget || desc.IsUnloadable);
}

// The tables are indexed by enum value and end with a null entry, so index 8 of the texture types
// and index 4 of the buffer usages check the table length as well. A new enum value needs its name
// in the same position.
TEST(Texture, NameTablesFollowTheirValues)
{
    EXPECT_STREQ(core::getStrings<E_TEXTURE_TYPE>()[3], "Cube Map");
    EXPECT_EQ(core::getStrings<E_TEXTURE_TYPE>()[8], nullptr);
    EXPECT_STREQ(core::getStrings<E_TEXTURE_LAYOUT>()[4], "PSP2 Raw");
    EXPECT_STREQ(core::getStrings<E_TEXTURE_CUBE_MAP_FACE>()[4], "Position Z");
    EXPECT_STREQ(core::getStrings<E_TEXTURE_FILTER_TYPE>()[3], "Linear Mipmap Nearest");
    EXPECT_STREQ(core::getStrings<E_TEXTURE_CLAMP>()[2], "Clamp to Edge");
    EXPECT_STREQ(core::getStrings<E_COMPARE_FUNC>()[3], "Less or Equal");
    EXPECT_STREQ(core::getStrings<E_BUFFER_USAGE>()[3], "System");
    EXPECT_EQ(core::getStrings<E_BUFFER_USAGE>()[4], nullptr);
    // A value beyond the table must give a fixed word instead of an entry read past the end.
    EXPECT_STREQ(core::getString(static_cast<E_TEXTURE_CLAMP>(255)), "unknown");
}

struct LevelCountCase {
    STextureDesc desc;
    unsigned levels;
};

// The count is the number of halvings until the largest side reaches 1, plus one. For 100x60 the
// sides go 100, 50, 25, 12, 6, 3, 1, which makes 7 levels. In a 3D texture the depth is a side
// too, so 4x4x512 has 10.
TEST(Texture, LevelCountFollowsTheLargestSide)
{
    const LevelCountCase cases[] = {
        {makeDesc(ETT_2D, 256, 128, 1, true), 9},
        {makeDesc(ETT_2D, 256, 128, 1, false), 1},
        {makeDesc(ETT_3D, 4, 4, 512, true), 10},
        {makeDesc(ETT_2D, 1, 1, 1, true), 1},
        {makeDesc(ETT_2D, 100, 60, 1, true), 7},
        // A depth on a texture that is not 3D is not a side of it.
        {makeDesc(ETT_2D, 4, 4, 512, true), 3},
    };
    auto driver = makeDriver();
    for (const LevelCountCase& c : cases) {
        auto t = makeTexture(driver.get(), c.desc);
        EXPECT_EQ(t->getMipmapCount(), c.levels) << c.desc.Size.Width << "x" << c.desc.Size.Height;
        // Max LOD starts as the index of the last level, so a texture with a single level gets 0.
        EXPECT_EQ(t->getMaxLOD(), static_cast<float>(c.levels - 1));
        EXPECT_EQ(t->getMinFilter(), c.desc.HasMipmaps ? ETFT_LINEAR_MIPMAP_NEAREST : ETFT_LINEAR);
        // A depth given for a type other than 3D is not kept: the 4x4 2D case asks for 512 and
        // reports 1.
        EXPECT_EQ(t->getDepth(), c.desc.Type == ETT_3D ? c.desc.Depth : 1u);
    }
}

TEST(Texture, InitialisationState)
{
    auto driver = makeDriver();
    STextureDesc desc = makeDesc(ETT_2D, 64, 32, 1, true);
    desc.Usage = EBU_DYNAMIC;
    desc.IsRenderTarget = true;
    auto t = makeTexture(driver.get(), desc, "probe");
    EXPECT_EQ(t->getName(), "probe");
    EXPECT_TRUE(t->getFileName().empty());
    EXPECT_EQ(t->getId(), ITexture::InvalidId);
    EXPECT_EQ(t->getDirtyFlags(), 0x3FFA);
    // Comparing the whole value also shows that a new texture is neither bound nor marked as
    // failed.
    EXPECT_EQ(t->getStateFlags(), ITexture::ESF_RENDER_TARGET);
    EXPECT_EQ(t->getType(), ETT_2D);
    EXPECT_EQ(t->getPixelFormat(), EPF_R8G8B8A8);
    EXPECT_EQ(t->getUsage(), EBU_DYNAMIC);
    EXPECT_EQ(t->getMagFilter(), ETFT_LINEAR);
    EXPECT_EQ(t->getCompareMode(), ECF_NEVER);
    EXPECT_FALSE(t->getCompareRToTexture());
    EXPECT_EQ(t->getAnisotropy(), 1.0f);
    EXPECT_EQ(t->getLODBias(), 0.0f);
    EXPECT_EQ(t->getMinLOD(), 0.0f);
    EXPECT_EQ(t->getData(), nullptr);
    EXPECT_EQ(t->getRAMSize(), 0u) << "no CPU copy yet";
    EXPECT_TRUE(t->isDataDirty(0, 0));
    // A 64x32 texture has 7 levels, so 6 is the last one. The whole chain waits for data from the
    // start.
    EXPECT_TRUE(t->isDataDirty(0, 6));

    STextureDesc back;
    // Set beforehand because the default is false: only a true value that survives shows that
    // fillTextureDesc leaves this field alone.
    back.IsUnloadable = true;
    t->fillTextureDesc(back);
    EXPECT_EQ(back.Type, ETT_2D);
    EXPECT_EQ(back.Size, core::dimension2d<int>(64, 32));
    EXPECT_TRUE(back.HasMipmaps);
    EXPECT_TRUE(back.IsRenderTarget);
    EXPECT_EQ(back.Usage, EBU_DYNAMIC);
    EXPECT_TRUE(back.IsUnloadable) << "left as it was";
}

// One row of the layout test. The numbers are written out by hand instead of computed, so that a
// change in the layout code cannot move the expectation along with it.
struct LayoutCase {
    const char* what;
    STextureDesc desc;
    bool onlyLevel0;
    // Byte offsets of the levels within one face, followed by one more entry for the end of the
    // last level. For 4x4 with mipmaps the levels take 64, 16 and 4 bytes, which gives 0, 64, 80
    // and the end at 84.
    std::vector<std::uint32_t> offsets;
    // What setData, computeSizeInBytes and getRAMSize must all report once the data is set.
    std::uint32_t ramSize;
    std::uint32_t face1; // offset of face 1, level 0 (cube maps)
};

class TextureLayout : public ::testing::TestWithParam<LayoutCase> {};

// Borrows one buffer for each case and measures the layout as distances from its start. The level
// table is read before setData, because it belongs to the description and stays the same when the
// data holds level 0 only.
TEST_P(TextureLayout, LevelTableRamSizeAndFaceStarts)
{
    const LayoutCase& c = GetParam();
    auto driver = makeDriver();
    driver->enable(EVDF_MIPMAP_GENERATION); // level-0-only data keeps its chain
    auto t = makeTexture(driver.get(), c.desc);
    for (std::size_t level = 0; level < c.offsets.size(); ++level)
        EXPECT_EQ(t->getLevelOffset(static_cast<unsigned>(level)), c.offsets[level]) << "level " << level;

    // Must be larger than the biggest case, which needs 724 bytes, so that the face and level
    // pointers stay inside the buffer.
    std::vector<unsigned char> pixels(4096);
    EXPECT_EQ(t->setData(pixels.data(), false, c.onlyLevel0), c.ramSize);
    EXPECT_EQ(t->computeSizeInBytes(), c.ramSize);
    EXPECT_EQ(t->getRAMSize(), c.ramSize);
    EXPECT_EQ(t->hasOnlyLevel0(), c.onlyLevel0);
    if (t->getFaceCount() == 6) {
        EXPECT_EQ(static_cast<unsigned char*>(t->getDataInternal(1, 0)) - pixels.data(), c.face1);
        EXPECT_EQ(static_cast<unsigned char*>(t->getDataInternal(5, 0)) - pixels.data(), 5 * c.face1);
    }
    // Skipped for a single level, where offsets[1] is the end of the data and not the start of a
    // level.
    if (!c.onlyLevel0 && t->getMipmapCount() > 1) {
        EXPECT_EQ(static_cast<unsigned char*>(t->getDataInternal(0, 1)) - pixels.data(), c.offsets[1]);
    }
    if (c.onlyLevel0) {
        EXPECT_EQ(t->getDataInternal(0, 1), t->getDataInternal(0, 0)) << "every level means level 0";
    }
    // The vector was declared after the texture and dies before it, so the borrowed pointer is
    // dropped here. Otherwise the texture would be destroyed while still pointing at freed memory.
    t->setData(nullptr, true, false);
}

// In a cube map with its whole chain a face is padded to a multiple of 128 bytes, but the last one
// is not: 84 bytes per face give 5 * 128 + 84 = 724. Uniform pitch keeps 16 bytes per row at every
// level, so 4, 2 and 1 rows take 64, 32 and 16 bytes. The names become part of the test names, so
// they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextureLayout,
    ::testing::Values(
        LayoutCase{"Cube4x4Mipmaps", makeDesc(ETT_CUBE_MAP, 4, 4, 1, true), false, {0, 64, 80, 84}, 724, 128},
        LayoutCase{"Cube4x4Level0Only", makeDesc(ETT_CUBE_MAP, 4, 4, 1, true), true, {0, 64, 80, 84}, 704, 64},
        LayoutCase{"Cube2x2NoMipmaps", makeDesc(ETT_CUBE_MAP, 2, 2, 1, false), false, {0, 16}, 16 + 5 * 128, 128},
        LayoutCase{"TwoD4x4Mipmaps", makeDesc(ETT_2D, 4, 4, 1, true), false, {0, 64, 80, 84}, 84, 0},
        LayoutCase{"TwoD4x4NoMipmaps", makeDesc(ETT_2D, 4, 4, 1, false), false, {0, 64}, 64, 0},
        LayoutCase{"TwoD4x4Level0Only", makeDesc(ETT_2D, 4, 4, 1, true), true, {0, 64, 80, 84}, 64, 0},
        LayoutCase{"TwoDUniformPitch", makeDesc(ETT_2D, 4, 4, 1, true, ETL_LINEAR_UNIFORM_PITCH), false,
                   {0, 64, 96, 112}, 112, 0},
        LayoutCase{"ThreeD4x4x4Mipmaps", makeDesc(ETT_3D, 4, 4, 4, true), false, {0, 256, 288, 292}, 292, 0},
        LayoutCase{"ThreeD4x4x2NoMipmaps", makeDesc(ETT_3D, 4, 4, 2, false), false, {0, 128}, 128, 0},
        // Block-compressed levels never shrink below one block (8 bytes for DXT1, 32 for PVRTC).
        LayoutCase{"CubeDxt1Mipmaps", withFormat(makeDesc(ETT_CUBE_MAP, 8, 8, 1, true), EPF_COMPRESSED_RGB_S3TC_DXT1),
                   false, {0, 32, 40, 48, 56}, 56 + 5 * 128, 128},
        LayoutCase{"TwoDPvrtcMipmaps", withFormat(makeDesc(ETT_2D, 16, 16, 1, true), EPF_COMPRESSED_RGB_PVRTC_4BPP),
                   false, {0, 128, 160, 192, 224, 256}, 256, 0}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.what); });

// The mipmaps are estimated as a third of level 0, not summed: 256 * 256 * 4 = 262144, plus a
// third rounded down, 87381, gives 349525. Adding up the real levels would give 349524, so the
// expected number depends on this formula. Cube faces count without padding here, 6 * 64 = 384,
// and a substitute is added on top.
TEST(Texture, VideoMemorySizeCountsFacesAndAThirdForMipmaps)
{
    auto driver = makeDriver();
    STextureDesc desc = makeDesc(ETT_2D, 256, 256, 1, true);
    desc.Format = EPF_A8R8G8B8;
    auto t = makeTexture(driver.get(), desc);
    ASSERT_EQ(t->getMipmapCount(), 9);
    EXPECT_EQ(t->getVRAMSize(), 349525u);

    auto cube = makeTexture(driver.get(), makeDesc(ETT_CUBE_MAP, 4, 4, 1, false));
    EXPECT_EQ(cube->getVRAMSize(), 6u * 64u);

    t->setSubstitute(cube);
    EXPECT_EQ(t->getVRAMSize(), 349525u + 384u);
}

// The substitute gets its data first, which shows that its 16 bytes count even while the texture
// itself has no copy. The texture's own 64 bytes then bring the sum to 80.
TEST(Texture, RamSizeCountsCpuCopiesOfTextureAndSubstitute)
{
    auto driver = makeDriver();
    auto t = makeTexture(driver.get(), makeDesc(ETT_2D, 4, 4, 1, false));
    auto sub = makeTexture(driver.get(), makeDesc(ETT_2D, 2, 2, 1, false));
    t->setSubstitute(sub);
    EXPECT_EQ(t->getRAMSize(), 0u);
    std::vector<unsigned char> a(64), b(16);
    sub->setData(b.data(), false, false);
    EXPECT_EQ(t->getRAMSize(), 16u);
    t->setData(a.data(), false, false);
    EXPECT_EQ(t->getRAMSize(), 80u);
    t->setData(nullptr, true, false);
    sub->setData(nullptr, true, false);
}

// The second argument of setData says who frees the memory. Passing true hands it to the texture,
// and passing false leaves it with the caller, who must keep it alive until the texture lets go of
// it.
TEST(Texture, SetDataTakesOrBorrowsTheCopy)
{
    auto driver = makeDriver();
    auto t = makeTexture(driver.get(), makeDesc(ETT_2D, 4, 4, 1, false));

    // An owned copy is freed when replaced (the sanitizer reports a leak or a bad free).
    t->setData(new unsigned char[64], true, false);
    EXPECT_TRUE(t->ownsData());
    std::vector<unsigned char> borrowed(64);
    t->setData(borrowed.data(), false, false);
    EXPECT_FALSE(t->ownsData());
    EXPECT_EQ(t->getData(), borrowed.data());

    // A borrowed copy is never freed; copy() makes it private.
    EXPECT_TRUE(t->copy());
    EXPECT_TRUE(t->ownsData());
    EXPECT_NE(t->getData(), borrowed.data());
    EXPECT_FALSE(t->copy()) << "already private";

    // Passed as borrowed on purpose: with a null pointer the flag does not matter and the texture
    // still reports ownership.
    t->setData(nullptr, false, false);
    EXPECT_EQ(t->getData(), nullptr);
    EXPECT_TRUE(t->ownsData()) << "no copy counts as owned";
    EXPECT_FALSE(t->copy());
}

// Starts from clean bits, since a new texture is dirty everywhere and the marks made by setData
// could not be seen. Mipmap generation is enabled because level-0-only data would otherwise cut
// the chain to one level, and the checks on levels 1 and 2 would lose their meaning.
TEST(Texture, NewDataMarksEveryLevelDirtyButLevel0OnlyDataOnlyLevel0)
{
    auto driver = makeDriver();
    driver->enable(EVDF_MIPMAP_GENERATION);
    driver->enable(EVDF_TEXTURE_CUBE_MAP);
    auto t = makeNullTexture(driver.get(), makeDesc(ETT_CUBE_MAP, 4, 4, 1, true));
    t->bind(0, 0); // clears the data-dirty bits
    ASSERT_FALSE(t->getDirtyFlags() & ITexture::EDF_DATA);
    // Face 5 and level 2 are the last ones of a 4x4 cube map, so the bind has cleared the far end
    // of the bits too.
    ASSERT_FALSE(t->isDataDirty(5, 2));

    std::vector<unsigned char> pixels(1024);
    t->setData(pixels.data(), false, false);
    EXPECT_TRUE(t->getDirtyFlags() & ITexture::EDF_DATA);
    for (unsigned face = 0; face < 6; ++face)
        for (unsigned level = 0; level < 3; ++level)
            EXPECT_TRUE(t->isDataDirty(face, level));

    t->bind(0, 0);
    // A second buffer is needed because setData compares pointers: passing the first one again
    // would not count as new data and would mark nothing.
    std::vector<unsigned char> level0(1024);
    t->setData(level0.data(), false, true);
    for (unsigned face = 0; face < 6; ++face) {
        EXPECT_TRUE(t->isDataDirty(face, 0)) << face;
        EXPECT_FALSE(t->isDataDirty(face, 1)) << face;
        EXPECT_FALSE(t->isDataDirty(face, 2)) << face;
    }

    // The same pointer again is no new data.
    t->bind(0, 0);
    t->setData(level0.data(), false, true);
    EXPECT_FALSE(t->getDirtyFlags() & ITexture::EDF_DATA);
    t->setData(nullptr, true, false);
}

// The data bit says that the device still needs an upload. Without a copy a bound texture has
// nothing left to send, so the bit goes, while an unbound one keeps it. The driver bit is cleared
// in both cases.
TEST(Texture, DroppingTheCopyOfABoundTextureClearsItsDataBits)
{
    auto driver = makeDriver();
    auto t = makeTexture(driver.get(), makeDesc(ETT_2D, 4, 4, 1, false));
    t->setDirtyFlags(ITexture::EDF_DRIVER, true);
    t->setData(nullptr, true, false);
    EXPECT_TRUE(t->getDirtyFlags() & ITexture::EDF_DATA) << "an unbound texture still waits for data";
    EXPECT_FALSE(t->getDirtyFlags() & ITexture::EDF_DRIVER);

    // The flag is set by hand instead of calling bind(), because bindImpl would clear the data bit
    // itself and hide what setData does.
    t->setStateFlags(ITexture::ESF_BOUND, true);
    t->setDirtyFlags(ITexture::EDF_DATA | ITexture::EDF_DRIVER, true);
    t->setData(nullptr, true, false);
    EXPECT_FALSE(t->getDirtyFlags() & (ITexture::EDF_DATA | ITexture::EDF_DRIVER));
}

// Level-0-only data relies on the device to fill the other levels. Where it cannot, setData
// reduces the texture to one level, after which the data counts as complete, hasOnlyLevel0() turns
// false and the minification filter no longer uses mipmaps.
TEST(Texture, Level0OnlyDataWithoutMipmapGenerationDropsTheChain)
{
    LogLines log;
    auto driver = makeDriver(); // no mipmap generation
    auto t = makeTexture(driver.get(), makeDesc(ETT_2D, 4, 4, 1, true), "rock");
    std::vector<unsigned char> pixels(256);
    // The size returned is that of level 0 alone, 4 * 4 * 4 bytes, not the 84 bytes of the full
    // chain.
    EXPECT_EQ(t->setData(pixels.data(), false, true), 64u);
    // The text is matched letter by letter, spelling included, so a change to the message in the
    // texture code must be made here as well.
    EXPECT_TRUE(log.contains("texture rock: disablin mipmaps for texture with level 0 only data because "
                             "mipmap generation is not supported",
                             ELL_ERROR));
    EXPECT_EQ(t->getMipmapCount(), 1);
    EXPECT_FALSE(t->hasOnlyLevel0());
    EXPECT_EQ(t->getMinFilter(), ETFT_NEAREST);

    // A block-compressed format needs generation for compressed formats too.
    log.clear();
    driver->enable(EVDF_MIPMAP_GENERATION);
    STextureDesc dxt = makeDesc(ETT_2D, 16, 16, 1, true);
    dxt.Format = EPF_COMPRESSED_RGBA_S3TC_DXT5;
    auto c = makeTexture(driver.get(), dxt, "metal");
    c->setData(pixels.data(), false, true);
    EXPECT_TRUE(log.contains("texture metal: disablin mipmaps for texture with level 0 only data because "
                             "compressed pixel format mipmap generation is not supported",
                             ELL_ERROR));
    EXPECT_EQ(c->getMipmapCount(), 1);
    // DXT5 stores a 4x4 block in 16 bytes, and 16x16 pixels make 16 blocks, so one level takes 256
    // bytes.
    EXPECT_EQ(c->getRAMSize(), 256u);
    driver->enable(EVDF_COMPRESSED_MIPMAP_GENERATION);
    // A new texture is used because the chain of the previous one is already gone and setData
    // would have nothing left to decide.
    auto d = makeTexture(driver.get(), dxt, "metal2");
    d->setData(pixels.data(), false, true);
    EXPECT_EQ(d->getMipmapCount(), 5);
    c->setData(nullptr, true, false);
    d->setData(nullptr, true, false);

    // With generation the chain stays and nothing is logged.
    log.clear();
    auto u = makeTexture(driver.get(), makeDesc(ETT_2D, 4, 4, 1, true), "sand");
    u->setData(pixels.data(), false, true);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(u->getMipmapCount(), 3);
    EXPECT_TRUE(u->hasOnlyLevel0());
    t->setData(nullptr, true, false);
    u->setData(nullptr, true, false);
}

// An unbound texture is mapped in its CPU copy, which the first map() allocates for all faces and
// levels. The null driver fits here because its bind clears the dirty bits and still leaves the
// texture unbound, so later mappings keep using the copy and their marks can be seen one by one.
TEST(Texture, MapAllocatesTheCopyAndNestsOnlyForTheSamePosition)
{
    auto driver = makeDriver();
    driver->enable(EVDF_TEXTURE_CUBE_MAP);
    auto t = makeNullTexture(driver.get(), makeDesc(ETT_CUBE_MAP, 4, 4, 1, true));
    t->bind(0, 0);

    unsigned char* p = static_cast<unsigned char*>(t->map(EBMA_WRITE_CLIENT, ETCMF_NEGATIVE_X, 1));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(t->ownsData());
    EXPECT_EQ(t->getRAMSize(), 724u);
    // Face 1 starts at 128, since its 84 bytes are padded, and level 1 lies 64 bytes into the
    // face, so the pointer is 192 bytes past the start.
    EXPECT_EQ(p, static_cast<unsigned char*>(t->getData()) + 128 + 64);
    // The map state keeps the nesting count in its low five bits and the access above them. Here
    // that is access 4 and one open mapping.
    EXPECT_EQ(t->getMapState(), 4 * 32 + 1);
    // Face and level are both 1 here and are packed three bits apart. A nested map() must match
    // this position.
    EXPECT_EQ(t->getMappedPosition(), 1 | (1 << 3));
    EXPECT_FALSE(t->getStateFlags() & ITexture::ESF_LEVEL_0_FACE_0_MAPPED);
    EXPECT_TRUE(t->isDataDirty(0, 1)) << "a new copy is new data at every level";
    t->unmap();
    t->bind(0, 0);
    ASSERT_FALSE(t->isDataDirty(1, 1));

    EXPECT_EQ(t->map(EBMA_WRITE_CLIENT, ETCMF_NEGATIVE_X, 1), p) << "the copy stays";
    EXPECT_TRUE(t->isDataDirty(1, 1));
    EXPECT_FALSE(t->isDataDirty(0, 1)) << "only the mapped face and level are marked";
    EXPECT_FALSE(t->isDataDirty(1, 0));

    // The plain write access is accepted inside the client mapping, since on this unbound texture
    // both lead to the CPU copy.
    EXPECT_EQ(t->map(EBMA_WRITE, ETCMF_NEGATIVE_X, 1), p) << "nested";
    // A refused map() opens nothing, so it needs no unmap(). The two calls below close exactly the
    // two mappings that succeeded.
    EXPECT_EQ(t->map(EBMA_WRITE_CLIENT, ETCMF_POSITIVE_X, 0), nullptr) << "another position";
    t->unmap();
    EXPECT_EQ(t->getMapState() & 0x1F, 1);
    t->unmap();
    EXPECT_EQ(t->getMapState(), 0);
    // The position goes back to 0 with the last unmap(), which equals the position of face 0,
    // level 0. The map state, not the position, tells whether something is mapped.
    EXPECT_EQ(t->getMappedPosition(), 0);

    EXPECT_NE(t->map(EBMA_READ_WRITE_CLIENT, ETCMF_POSITIVE_X, 0), nullptr);
    EXPECT_TRUE(t->getStateFlags() & ITexture::ESF_LEVEL_0_FACE_0_MAPPED);
    t->unmap();
    EXPECT_FALSE(t->getStateFlags() & ITexture::ESF_LEVEL_0_FACE_0_MAPPED);

    // Face 6 and level 3 are each one past the end for this texture. Both are refused before
    // anything is counted, as the map state checked below shows.
    EXPECT_EQ(t->map(EBMA_WRITE_CLIENT, static_cast<E_TEXTURE_CUBE_MAP_FACE>(6), 0), nullptr);
    EXPECT_EQ(t->map(EBMA_WRITE_CLIENT, ETCMF_POSITIVE_X, 3), nullptr);
    EXPECT_EQ(t->getMapState(), 0);
}

// Five bits hold the count, so 31 mappings can be open at once. One more would carry into the
// access bits, so it is refused and the 31 unmap() calls still bring the state back to 0.
TEST(Texture, MappingNestsNoDeeperThanItsCount)
{
    auto driver = makeDriver();
    auto t = makeTexture(driver.get(), makeDesc(ETT_2D, 4, 4, 1, false));
    void* p = t->map(EBMA_WRITE_CLIENT);
    ASSERT_NE(p, nullptr);
    for (int i = 2; i <= 31; ++i)
        EXPECT_EQ(t->map(EBMA_WRITE_CLIENT), p) << i;
    EXPECT_EQ(t->map(EBMA_WRITE_CLIENT), nullptr) << "a 32nd level would wrap the count";
    for (int i = 0; i < 31; ++i)
        t->unmap();
    EXPECT_EQ(t->getMapState(), 0);
}

// While bound, a clean texture without a copy sends even client accesses to the device, and no
// copy is allocated for them. Once setData supplies one, a client access gets that pointer and
// deviceMaps stays at 2.
TEST(Texture, BoundTextureMapsTheDeviceForDeviceAccesses)
{
    auto driver = makeDriver();
    auto t = makeTexture(driver.get(), makeDesc(ETT_2D, 4, 4, 1, false));
    t->bind(0, 0);
    ASSERT_TRUE(t->isBound());
    EXPECT_EQ(t->map(EBMA_WRITE), nullptr);
    EXPECT_EQ(t->deviceMaps, 1);
    EXPECT_EQ(t->map(EBMA_WRITE_CLIENT), nullptr) << "bound without a copy: the device is asked";
    EXPECT_EQ(t->deviceMaps, 2);
    EXPECT_EQ(t->getData(), nullptr);

    std::vector<unsigned char> pixels(64);
    t->setData(pixels.data(), false, false);
    EXPECT_EQ(t->map(EBMA_WRITE_CLIENT), pixels.data());
    EXPECT_EQ(t->deviceMaps, 2);
    t->unmap();
    t->setData(nullptr, true, false);
}

TEST(Texture, ScopedMappingUnmaps)
{
    auto driver = makeDriver();
    // Declared with the base type because the pointer is handed to SMapTextureWrite as an ITexture
    // pointer.
    boost::intrusive_ptr<ITexture> t = makeTexture(driver.get(), makeDesc(ETT_2D, 4, 4, 1, false));
    {
        // The inner block ends the life of the mapping, and its destructor does the unmapping. The
        // copy stays with the texture, so the byte written here can be read afterwards. A mapping
        // of a null texture is false and does nothing.
        SMapTextureWrite mapping(t, EBMA_WRITE_CLIENT);
        ASSERT_TRUE(mapping);
        static_cast<unsigned char*>(mapping.get())[0] = 7;
        EXPECT_NE(t->getMapState(), 0);
    }
    EXPECT_EQ(t->getMapState(), 0);
    EXPECT_EQ(static_cast<unsigned char*>(t->getData())[0], 7);
    SMapTextureWrite none(nullptr, EBMA_WRITE_CLIENT);
    EXPECT_FALSE(none);
}

TEST(Texture, AccessDependsOnBindingCopyAndDirtiness)
{
    struct Row {
        bool bound;
        bool data;
        bool dirty;
        unsigned char in[4]; // accesses 2, 3, 4, 5
        unsigned char out[4];
    };
    // Accesses 2 and 3 go to the device, 4 and 5 are the same accesses on the CPU copy. An unbound
    // or dirty texture turns them all into client accesses, since the device side does not hold
    // current data. A clean bound one without a copy turns them into device accesses, and with a
    // copy the request stands.
    const Row rows[] = {
        {false, false, false, {2, 3, 4, 5}, {4, 5, 4, 5}},
        {false, true, false, {2, 3, 4, 5}, {4, 5, 4, 5}},
        {true, false, false, {2, 3, 4, 5}, {2, 3, 2, 3}},
        {true, false, true, {2, 3, 4, 5}, {4, 5, 4, 5}},
        {true, true, false, {2, 3, 4, 5}, {2, 3, 4, 5}},
        {true, true, true, {2, 3, 4, 5}, {4, 5, 4, 5}},
    };
    auto driver = makeDriver();
    std::vector<unsigned char> pixels(64);
    for (const Row& r : rows) {
        auto t = makeTexture(driver.get(), makeDesc(ETT_2D, 4, 4, 1, false));
        if (r.data)
            t->setData(pixels.data(), false, false);
        // The flags are forced after setData, because setData marks the data dirty itself and
        // would spoil the rows that ask for a clean texture.
        t->setStateFlags(ITexture::ESF_BOUND, r.bound);
        t->setDirtyFlags(ITexture::EDF_DATA, r.dirty);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(t->getAccess(r.in[i]), r.out[i])
                << "bound " << r.bound << " data " << r.data << " dirty " << r.dirty << " access " << int(r.in[i]);
        // Access 0 gives 2 in every row, so neither the binding, the copy nor the dirty bit
        // changes that answer.
        EXPECT_EQ(t->getAccess(0), 2);
        // The bound flag was set without a device behind it, so it is taken back before the copy
        // is dropped and the texture goes away.
        t->setStateFlags(ITexture::ESF_BOUND, false);
        t->setData(nullptr, true, false);
    }

    auto mapped = makeTexture(driver.get(), makeDesc(ETT_2D, 4, 4, 1, false));
    mapped->map(EBMA_READ_WRITE_CLIENT);
    EXPECT_EQ(mapped->getAccess(2), 5) << "an open mapping answers its own access";
    mapped->unmap();
}

// The pitch is the width of the level times four bytes: 128 * 4 = 512 at level 0, 32 * 4 = 128 at
// level 2 and one pixel, 4 bytes, at level 7. The width never falls below one pixel, even for a
// level far past the chain. With a uniform pitch level 3 still has the 512 bytes of level 0.
TEST(Texture, PitchShrinksWithTheLevelUnlessUniform)
{
    auto driver = makeDriver();
    auto t = makeTexture(driver.get(), makeDesc(ETT_2D, 128, 128, 1, true));
    EXPECT_EQ(t->getPitch(0), 512u);
    EXPECT_EQ(t->getPitch(2), 128u);
    EXPECT_EQ(t->getPitch(7), 4u);
    EXPECT_EQ(t->getPitch(40), 4u) << "a shift past the width gives one pixel";
    auto u = makeTexture(driver.get(), makeDesc(ETT_2D, 128, 128, 1, true, ETL_LINEAR_UNIFORM_PITCH));
    EXPECT_EQ(u->getPitch(3), 512u);
}

// Each row needs a value that differs from the initial one, or the first change would mark
// nothing. The texture has mipmaps because a single-level one would reduce the mipmap filter in
// the first row. The compare mode has no dirty bit of its own, hence the 0.
TEST(Texture, SamplingSettersMarkTheirOwnDirtyBit)
{
    auto driver = makeDriver();
    struct Row {
        const char* what;
        void (*change)(ITexture&);
        std::uint16_t bit;
    };
    const Row rows[] = {
        {"min filter", [](ITexture& t) { t.setMinFilter(ETFT_NEAREST_MIPMAP_LINEAR); }, ITexture::EDF_MIN_FILTER},
        {"mag filter", [](ITexture& t) { t.setMagFilter(ETFT_NEAREST); }, ITexture::EDF_MAG_FILTER},
        {"wrap S", [](ITexture& t) { t.setWrap(ETCO_S, ETC_CLAMP); }, ITexture::EDF_WRAP_S},
        {"wrap T", [](ITexture& t) { t.setWrap(ETCO_T, ETC_CLAMP_TO_BORDER); }, ITexture::EDF_WRAP_T},
        {"wrap R", [](ITexture& t) { t.setWrap(ETCO_R, ETC_CLAMP); }, ITexture::EDF_WRAP_R},
        {"anisotropy", [](ITexture& t) { t.setAnisotropy(4.0f); }, ITexture::EDF_ANISOTROPY},
        {"LOD bias", [](ITexture& t) { t.setLODBias(0.5f); }, ITexture::EDF_LOD_BIAS},
        {"min LOD", [](ITexture& t) { t.setMinLOD(1.0f); }, ITexture::EDF_MIN_LOD},
        {"max LOD", [](ITexture& t) { t.setMaxLOD(2.0f); }, ITexture::EDF_MAX_LOD},
        {"compare R", [](ITexture& t) { t.setCompareRToTexture(true); }, ITexture::EDF_COMPARE_R_TO_TEXTURE},
        {"compare mode", [](ITexture& t) { t.setCompareMode(ECF_LEQUAL); }, 0},
    };
    for (const Row& r : rows) {
        auto t = makeTexture(driver.get(), makeDesc(ETT_2D, 64, 64, 1, true));
        // A new texture starts with many bits set. Clearing them all allows an exact comparison,
        // which also catches a setter that marks a foreign bit.
        t->setDirtyFlags(0xFFFF, false);
        r.change(*t);
        EXPECT_EQ(t->getDirtyFlags(), r.bit) << r.what;
        t->setDirtyFlags(0xFFFF, false);
        r.change(*t);
        EXPECT_EQ(t->getDirtyFlags(), 0) << r.what << ": an unchanged value marks nothing";
    }
}

// Limits are applied before the comparison with the current value. A mipmap filter on a single
// level becomes plain linear, which the texture already has, so no bit is marked.
TEST(Texture, SamplingSettersKeepTheirLimits)
{
    auto driver = makeDriver();
    auto single = makeTexture(driver.get(), makeDesc(ETT_2D, 64, 64, 1, false));
    single->setDirtyFlags(0xFFFF, false);
    single->setMinFilter(ETFT_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(single->getMinFilter(), ETFT_LINEAR);
    EXPECT_EQ(single->getDirtyFlags(), 0);
    single->setMinFilter(ETFT_NEAREST);
    EXPECT_EQ(single->getMinFilter(), ETFT_NEAREST);

    single->setAnisotropy(0.5f);
    EXPECT_EQ(single->getAnisotropy(), 1.0f);
    // Raised to 8 first, so that the following 0 has to be lifted to 1 by the limit instead of
    // finding 1 already in place.
    single->setAnisotropy(8.0f);
    single->setAnisotropy(0.0f);
    EXPECT_EQ(single->getAnisotropy(), 1.0f);

    single->setCompareMode(ECF_ALWAYS);
    EXPECT_EQ(single->getCompareMode(), ECF_ALWAYS);
}

// Repeat is the mode a new texture tries first, so the failure is logged during construction and
// LogLines has to exist before it. For a side that is not a power of two, 100 here, the texture
// falls back to clamping at the edge.
TEST(Texture, RepeatNeedsPowerOfTwoSidesOrTheDevice)
{
    LogLines log;
    auto driver = makeDriver();
    auto npot = makeTexture(driver.get(), makeDesc(ETT_2D, 100, 64, 1, false));
    for (unsigned c = 0; c < 3; ++c)
        EXPECT_EQ(npot->getWrap(static_cast<E_TEXTURE_COORD>(c)), ETC_CLAMP_TO_EDGE);
    EXPECT_TRUE(log.contains("set wrap mode Repeat failed", ELL_INFORMATION));
    log.clear();
    npot->setWrap(ETCO_S, ETC_MIRROR);
    EXPECT_TRUE(log.contains("set wrap mode Mirror failed", ELL_INFORMATION));
    npot->setWrap(ETCO_S, ETC_CLAMP);
    EXPECT_EQ(npot->getWrap(ETCO_S), ETC_CLAMP) << "clamping needs nothing";

    auto pot = makeTexture(driver.get(), makeDesc(ETT_2D, 128, 64, 1, false));
    EXPECT_EQ(pot->getWrap(ETCO_T), ETC_REPEAT);
    log.clear();
    pot->setWrap(ETCO_T, ETC_MIRROR);
    // A refused mode leaves the previous one in place: the sides allow repeating, so the texture
    // stays at Repeat.
    EXPECT_EQ(pot->getWrap(ETCO_T), ETC_REPEAT) << "mirror needs its own feature";
    EXPECT_TRUE(log.contains("set wrap mode Mirror failed", ELL_INFORMATION));
    driver->enable(EVDF_TEXTURE_MIRROR);
    pot->setWrap(ETCO_T, ETC_MIRROR);
    EXPECT_EQ(pot->getWrap(ETCO_T), ETC_MIRROR);

    driver->enable(EVDF_TEXTURE_NPOT_REPEAT);
    auto repeated = makeTexture(driver.get(), makeDesc(ETT_2D, 100, 64, 1, false));
    EXPECT_EQ(repeated->getWrap(ETCO_S), ETC_REPEAT);
    // Mirroring on a 100 pixel side needs both features. The mirror feature was enabled above and
    // is still on in this driver.
    repeated->setWrap(ETCO_R, ETC_MIRROR);
    EXPECT_EQ(repeated->getWrap(ETCO_R), ETC_MIRROR);
}

// The source values differ from the defaults, so an equal value in the target can only come from
// the copy. Wrap R and the compare flag are changed in the source as well, and the target must
// still show its defaults for them.
TEST(Texture, CopyParametersTakesAllButWrapRAndCompare)
{
    auto driver = makeDriver();
    driver->enable(EVDF_TEXTURE_MIRROR);
    auto from = makeTexture(driver.get(), makeDesc(ETT_2D, 64, 64, 1, true));
    from->setAnisotropy(4.0f);
    from->setLODBias(-1.0f);
    from->setMinLOD(1.0f);
    from->setMaxLOD(3.0f);
    from->setMinFilter(ETFT_LINEAR_MIPMAP_LINEAR);
    from->setMagFilter(ETFT_NEAREST);
    from->setWrap(ETCO_S, ETC_MIRROR);
    from->setWrap(ETCO_T, ETC_CLAMP);
    from->setWrap(ETCO_R, ETC_CLAMP_TO_BORDER);
    from->setCompareRToTexture(true);

    auto to = makeTexture(driver.get(), makeDesc(ETT_2D, 64, 64, 1, true));
    to->copyParametersFrom(from);
    EXPECT_EQ(to->getAnisotropy(), 4.0f);
    EXPECT_EQ(to->getLODBias(), -1.0f);
    EXPECT_EQ(to->getMinLOD(), 1.0f);
    EXPECT_EQ(to->getMaxLOD(), 3.0f);
    EXPECT_EQ(to->getMinFilter(), ETFT_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(to->getMagFilter(), ETFT_NEAREST);
    EXPECT_EQ(to->getWrap(ETCO_S), ETC_MIRROR);
    EXPECT_EQ(to->getWrap(ETCO_T), ETC_CLAMP);
    EXPECT_EQ(to->getWrap(ETCO_R), ETC_REPEAT);
    EXPECT_FALSE(to->getCompareRToTexture());
}

// The sampling state outlives the new description, even where the defaults would differ: max LOD
// stays at 4, although the new chain of 8 levels would start with 7. What depends on the size,
// such as the level count and the CPU copy, is replaced.
TEST(Texture, RecreateKeepsIdAndSamplingStateAndRebuildsTheRest)
{
    auto driver = makeDriver();
    auto t = makeTexture(driver.get(), makeDesc(ETT_2D, 64, 64, 1, true));
    t->setId(17);
    t->setAnisotropy(2.0f);
    t->setMaxLOD(4.0f);
    t->setMinFilter(ETFT_NEAREST_MIPMAP_NEAREST);
    t->setMagFilter(ETFT_NEAREST);
    t->setWrap(ETCO_S, ETC_CLAMP);
    t->setCompareRToTexture(true);
    t->setCompareMode(ECF_GREATER);
    t->map(EBMA_WRITE_CLIENT);
    t->unmap();
    ASSERT_NE(t->getData(), nullptr);

    t->recreate(makeDesc(ETT_2D, 128, 128, 1, true));
    EXPECT_EQ(t->getId(), 17);
    EXPECT_EQ(t->getWidth(), 128);
    EXPECT_EQ(t->getMipmapCount(), 8);
    EXPECT_EQ(t->getData(), nullptr) << "the old copy is gone";
    EXPECT_EQ(t->getAnisotropy(), 2.0f);
    EXPECT_EQ(t->getMaxLOD(), 4.0f);
    EXPECT_EQ(t->getMinFilter(), ETFT_NEAREST_MIPMAP_NEAREST);
    EXPECT_EQ(t->getMagFilter(), ETFT_NEAREST);
    EXPECT_EQ(t->getWrap(ETCO_S), ETC_CLAMP);
    EXPECT_EQ(t->getWrap(ETCO_T), ETC_REPEAT);
    EXPECT_TRUE(t->getCompareRToTexture());
    EXPECT_EQ(t->getCompareMode(), ECF_GREATER);
    EXPECT_EQ(t->getPolicy(), nullptr);
}

// Writes a texture into attributes, checks them by name, then reads them into a second texture
// that differs in size and name. Names, enum strings and counts form the stored format, so
// renaming an attribute in the texture code also changes what can be read back.
TEST(Texture, AttributesCarryTheDescriptionAndTheSamplingGroup)
{
    auto driver = makeDriver();
    STextureDesc desc = makeDesc(ETT_2D, 64, 32, 1, true);
    desc.Usage = EBU_STREAM;
    auto t = makeTexture(driver.get(), desc, "wall");
    t->setId(3);
    t->setAnisotropy(2.5f);
    t->setLODBias(0.25f);
    t->setMagFilter(ETFT_NEAREST);
    t->setWrap(ETCO_T, ETC_CLAMP_TO_BORDER);
    t->setCompareMode(ECF_EQUAL);

    boost::intrusive_ptr<io::CAttributes> out(new io::CAttributes());
    t->serializeAttributes(out.get(), nullptr);
    EXPECT_EQ(out->getString("Name"), "wall");
    EXPECT_EQ(out->getInt("Id"), 3);
    EXPECT_STREQ(out->getEnum("Type"), "2D");
    EXPECT_STREQ(out->getEnum("Layout"), "Linear");
    EXPECT_STREQ(out->getEnum("Usage"), "Stream");
    EXPECT_EQ(out->getEnum("Pixel Format", core::getStrings<E_PIXEL_FORMAT>()), EPF_R8G8B8A8);
    EXPECT_EQ(out->getInt("Width"), 64);
    EXPECT_EQ(out->getInt("Height"), 32);
    EXPECT_EQ(out->getInt("Depth"), 1);
    EXPECT_EQ(out->getInt("Size"), static_cast<int>(t->computeSizeInBytes()));
    EXPECT_EQ(out->getInt("Pitch"), 256);
    // One slice is the pitch times the height, 256 * 32 = 8192 bytes.
    EXPECT_EQ(out->getInt("Slice Pitch"), 256 * 32);
    EXPECT_EQ(out->getInt("Mipmap Count"), 7);
    EXPECT_FALSE(out->getBool("Has Only Client Level 0"));
    EXPECT_FALSE(out->getBool("Is Render Target"));
    EXPECT_EQ(out->getString("Bind Status"), "not bound");
    // Counts the attributes of the current level, which are the sixteen read above. An attribute
    // added to the texture has to be added to this number or to the 11 of the group below.
    EXPECT_EQ(out->getAttributeCount(), 16);

    out->push("Sampling State");
    EXPECT_EQ(out->getAttributeCount(), 11);
    EXPECT_STREQ(out->getEnum("Min Filter"), "Linear Mipmap Nearest");
    // The magnification filter is stored under the name "Max Filter". Reader and writer must use
    // the same word.
    EXPECT_STREQ(out->getEnum("Max Filter"), "Nearest");
    EXPECT_STREQ(out->getEnum("Wrap S"), "Repeat");
    EXPECT_STREQ(out->getEnum("Wrap T"), "Clamp to Border");
    EXPECT_STREQ(out->getEnum("Compare Mode"), "Equal");
    EXPECT_FALSE(out->getBool("Compare R To Texture"));
    EXPECT_EQ(out->getFloat("Anisotropy"), 2.5f);
    EXPECT_EQ(out->getFloat("LOD Bias"), 0.25f);
    EXPECT_EQ(out->getFloat("Max LOD"), 6.0f);
    // Leaves the group again, because deserializeAttributes is given the attributes at the same
    // level at which they were written.
    out->pop();

    // Reading back restores the sampling state only.
    auto back = makeTexture(driver.get(), makeDesc(ETT_2D, 16, 16, 1, true), "other");
    back->deserializeAttributes(out.get(), nullptr);
    EXPECT_EQ(back->getName(), "other");
    EXPECT_EQ(back->getId(), ITexture::InvalidId);
    EXPECT_EQ(back->getAnisotropy(), 2.5f);
    EXPECT_EQ(back->getLODBias(), 0.25f);
    EXPECT_EQ(back->getMagFilter(), ETFT_NEAREST);
    EXPECT_EQ(back->getWrap(ETCO_T), ETC_CLAMP_TO_BORDER);
    EXPECT_EQ(back->getCompareMode(), ECF_EQUAL);
    // The stored value is taken as it is: a 16x16 texture has 5 levels and would start with 4, yet
    // it gets the 6 of the larger source.
    EXPECT_EQ(back->getMaxLOD(), 6.0f);
}

// The bound flag is looked at before the failure flag, so a texture with both counts as bound. All
// state bits are cleared before each row, otherwise the flags of the previous one would still be
// set.
TEST(Texture, BindStatusNamesAFailedBind)
{
    auto driver = makeDriver();
    auto t = makeTexture(driver.get(), makeDesc(ETT_2D, 4, 4, 1, false));
    struct Row {
        std::uint8_t state;
        const char* status;
    };
    for (Row r : {Row{0, "not bound"}, Row{ITexture::ESF_BIND_FAILED, "failed"},
                  Row{ITexture::ESF_BOUND | ITexture::ESF_BIND_FAILED, "bound"}}) {
        t->setStateFlags(0xFF, false);
        t->setStateFlags(r.state, true);
        boost::intrusive_ptr<io::CAttributes> out(new io::CAttributes());
        t->serializeAttributes(out.get(), nullptr);
        EXPECT_EQ(out->getString("Bind Status"), r.status);
    }
}

// Entries are handled one by one: an unknown filter name or a compare mode that cannot be stored
// is skipped, missing entries keep what the setters put there, and the valid LOD bias beside them
// is still applied.
TEST(Texture, AttributesThatAreMissingOrUnknownLeaveTheSamplingState)
{
    auto driver = makeDriver();
    auto t = makeTexture(driver.get(), makeDesc(ETT_2D, 16, 16, 1, true));
    t->setAnisotropy(3.0f);
    t->setMaxLOD(2.0f);
    boost::intrusive_ptr<io::CAttributes> in(new io::CAttributes());
    in->push("Sampling State");
    in->addString("Min Filter", "Blurry");
    in->addEnum("Compare Mode", 8, core::getStrings<E_COMPARE_FUNC>()); // "Separate" has no bits
    in->addFloat("LOD Bias", 1.5f);
    in->pop();
    t->deserializeAttributes(in.get(), nullptr);
    EXPECT_EQ(t->getMinFilter(), ETFT_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(t->getCompareMode(), ECF_NEVER);
    EXPECT_EQ(t->getAnisotropy(), 3.0f);
    EXPECT_EQ(t->getMaxLOD(), 2.0f);
    EXPECT_EQ(t->getLODBias(), 1.5f);
}

// Both textures must have the same type, and the channel must lie in 0 to 3. A refused call stores
// nothing. A null texture is accepted and takes the link away, setting the channel back to 0.
TEST(Texture, AlphaTextureMustShareTheTypeAndNameAChannel)
{
    auto driver = makeDriver();
    auto t = makeTexture(driver.get(), makeDesc(ETT_3D, 4, 4, 4, false));
    auto cube = makeTexture(driver.get(), makeDesc(ETT_CUBE_MAP, 4, 4, 1, false));
    auto alpha = makeTexture(driver.get(), makeDesc(ETT_3D, 4, 4, 4, false));
    EXPECT_FALSE(t->setAlphaTexture(cube, 0));
    EXPECT_FALSE(t->setAlphaTexture(alpha, 4));
    EXPECT_FALSE(t->setAlphaTexture(alpha, -1));
    EXPECT_EQ(t->getAlphaTexture(), nullptr);
    EXPECT_TRUE(t->setAlphaTexture(alpha, 3));
    EXPECT_EQ(t->getAlphaTexture(), alpha);
    EXPECT_EQ(t->getAlphaChannel(), 3u);
    EXPECT_EQ(t->getDepth(), 4u) << "the channel shares the word with the depth";
    EXPECT_TRUE(t->setAlphaTexture(nullptr, 0));
    EXPECT_EQ(t->getAlphaTexture(), nullptr);
    EXPECT_EQ(t->getAlphaChannel(), 0u);
}

// bind() calls bindImpl only when the texture is unbound or its data is dirty, and the counters
// show which calls got through. Residency is marked after a successful bind, so a refusal leaves
// it unset, and a failed unbind leaves it set.
TEST(Texture, BindMarksResidencyAndUnbindClearsIt)
{
    auto driver = makeDriver();
    auto t = makeTexture(driver.get(), makeDesc(ETT_2D, 4, 4, 1, false));
    t->bindResult = false;
    t->bind(ITexture::EBF_RESIDENCY, 0);
    EXPECT_EQ(t->binds, 1);
    EXPECT_FALSE(t->isResident()) << "a failed bind marks nothing";

    t->bindResult = true;
    t->bind(ITexture::EBF_RESIDENCY, 0);
    EXPECT_TRUE(t->isBound());
    EXPECT_TRUE(t->isResident());
    t->bind(ITexture::EBF_RESIDENCY, 0);
    EXPECT_EQ(t->binds, 2) << "bound with nothing new to upload";
    t->setDataDirty(true);
    t->bind(0, 0);
    EXPECT_EQ(t->binds, 3);

    t->unbindResult = false;
    EXPECT_FALSE(t->unbind(ITexture::EBF_RESIDENCY, 0));
    EXPECT_TRUE(t->isResident());
    t->unbindResult = true;
    EXPECT_TRUE(t->unbind(0, 0));
    EXPECT_TRUE(t->isResident()) << "only flag 4 clears residency";
    EXPECT_FALSE(t->unbind(ITexture::EBF_RESIDENCY, 0)) << "nothing to unbind";
    // Two calls reached the device, the refused one and the successful one. The third ended
    // earlier because the texture was no longer bound.
    EXPECT_EQ(t->unbinds, 2);
}

// A queued commit holds a reference to its texture, so the reference count tells whether something
// is waiting in the queue. The data is marked dirty before each repeated bind, since a clean bound
// texture would return early and never get as far as the commit.
TEST(Texture, BindAsksForACommitThatTheGraphicsQueueRuns)
{
    auto driver = makeDriver();
    auto t = makeTexture(driver.get(), makeDesc(ETT_2D, 4, 4, 1, false));
    t->bind(0, 0);
    ASSERT_EQ(t->getReferenceCount(), 1) << "without the one-vertex feature nothing is queued";

    driver->enable(EVDF_SINGLE_VERTEX_COMMIT);
    driver->setOption(EVDO_FORCE_COMMIT_TEXTURE, true);
    t->setDataDirty(true);
    t->bind(0, 0);
    EXPECT_EQ(t->getReferenceCount(), 1) << "no graphics handler: nothing would run the task";

    task::CCpuGraphicsTaskHandler handler;
    t->setDataDirty(true);
    t->bind(ITexture::EBF_NO_COMMIT, 0);
    EXPECT_EQ(t->getReferenceCount(), 1) << "flag 8 suppresses the commit";
    t->setDataDirty(true);
    // The handler was created on this thread. Binding from another one makes the commit go through
    // the queue, and the join comes first so that the count is read after the bind has ended.
    std::thread loader([&] { t->bind(0, 0); });
    loader.join();
    EXPECT_EQ(t->getReferenceCount(), 2) << "the commit queued by another thread holds the texture";
    handler.run(false);
    EXPECT_EQ(t->getReferenceCount(), 1) << "run on the queue's thread, it is not queued again";

    STextureDesc shadow = makeDesc(ETT_SHADOW_2D, 4, 4, 1, false);
    auto s = makeTexture(driver.get(), shadow);
    s->bind(0, 0);
    EXPECT_EQ(s->getReferenceCount(), 1) << "only types up to Rectangle are committed";
}

// Two separate conditions: the texture needs more than one level, and the device needs the
// feature. When both hold, some thread must still be able to do the work, or the request answers
// false.
TEST(Texture, MipmapGenerationNeedsLevelsAndTheDevice)
{
    auto driver = makeDriver();
    auto single = makeTexture(driver.get(), makeDesc(ETT_2D, 64, 64, 1, false));
    auto chain = makeTexture(driver.get(), makeDesc(ETT_2D, 64, 64, 1, true));
    EXPECT_FALSE(chain->generateMipmaps()) << "no mipmap generation on this device";
    driver->enable(EVDF_MIPMAP_GENERATION);
    EXPECT_FALSE(single->generateMipmaps());
    // No thread holds a rendering context and no graphics handler runs: nobody could do it.
    EXPECT_FALSE(chain->generateMipmaps());
}

TEST(Texture, MipmapRequestFromAnotherThreadWaitsForTheGraphicsQueue)
{
    auto driver = makeDriver();
    driver->enable(EVDF_MIPMAP_GENERATION);
    auto chain = makeTexture(driver.get(), makeDesc(ETT_2D, 64, 64, 1, true));
    task::CCpuGraphicsTaskHandler handler;
    std::atomic<bool> finished{false};
    // Starts as true, so that the false expected at the end must come from generateMipmaps(). The
    // plain bool is read after the join, which makes the write of the other thread visible.
    bool result = true;
    std::thread requester([&] {
        result = chain->generateMipmaps();
        finished = true;
    });
    // The queue's thread has no context either: the request comes back false instead of
    // being handed around again.
    while (!finished)
        handler.run(false);
    requester.join();
    EXPECT_FALSE(result);
    // A count of 1 shows that no task holding the texture is left in the queue.
    EXPECT_EQ(chain->getReferenceCount(), 1);
}

// With no registration there is no manager reference to account for, so the texture lives until
// the last pointer is reset and then goes at once.
TEST(Texture, ReleasingAnUnregisteredTextureOnlyCountsDown)
{
    auto driver = makeDriver();
    int destroyed = 0;
    boost::intrusive_ptr<ITexture> first = makeTexture(driver.get(), makeDesc(ETT_2D, 4, 4, 1, false), "a", &destroyed);
    boost::intrusive_ptr<ITexture> second = first;
    EXPECT_EQ(first->getReferenceCount(), 2);
    second.reset();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(first->getReferenceCount(), 1);
    first.reset();
    EXPECT_EQ(destroyed, 1);
}

// The manager holds a reference of its own, so a registered texture would never reach zero by
// itself. When the last outside holder lets go, the texture leaves the manager. Releasing it also
// drops its reference to the alpha texture, which stays registered as long as the pointer here
// holds it.
TEST(Texture, ARegisteredTextureStaysWhileAnOutsideHolderRemains)
{
    auto driver = makeDriver();
    CTextureManager& manager = *driver->getTextureManager();
    boost::intrusive_ptr<ITexture> a = manager.addTexture(core::dimension2d<int>(4, 4), "a", EPF_R8G8B8A8, true);
    boost::intrusive_ptr<ITexture> b = a;
    boost::intrusive_ptr<ITexture> alpha = manager.addTexture(core::dimension2d<int>(4, 4), "alpha", EPF_A8, true);
    ASSERT_TRUE(a && alpha);
    a->setAlphaTexture(alpha, 0);

    b.reset();
    EXPECT_EQ(manager.getTexture(a->getId()), a) << "one outside holder is left";
    // Read before a is reset, so that the lookup afterwards does not depend on anything the
    // released texture held.
    const std::uint16_t alphaId = alpha->getId();
    a.reset();
    EXPECT_EQ(manager.getTextureId("a"), ITexture::InvalidId);
    EXPECT_EQ(manager.getTexture(alphaId), alpha) << "the alpha texture is still held here";
    alpha.reset();
    EXPECT_EQ(manager.getTextureCount(), 0);
}

// The id claims a place in the manager that this texture does not have. Dropping from two
// references to one looks like the moment when just the manager is left, so the release must check
// that the manager really holds this texture before it removes anything.
TEST(Texture, ReleasingATextureWithAForeignIdLeavesTheManagerAlone)
{
    auto driver = makeDriver();
    int destroyed = 0;
    boost::intrusive_ptr<ITexture> held = makeTexture(driver.get(), makeDesc(ETT_2D, 4, 4, 1, false), "a", &destroyed);
    held->setId(5);
    boost::intrusive_ptr<ITexture> other = held;
    other.reset();
    EXPECT_EQ(destroyed, 0);
    EXPECT_FALSE(held->removeFromTextureManager());
    held.reset();
    EXPECT_EQ(destroyed, 1);
}

// init() has to look at the ownership flag before it forgets the old pointer: an owned copy is
// freed, a borrowed one is merely dropped. The value 9 shows that the caller's buffer was left
// alone.
TEST(Texture, InitialisingAgainFreesAnOwnedCopyAndKeepsABorrowedOne)
{
    auto driver = makeDriver();
    auto t = makeTexture(driver.get(), makeDesc(ETT_2D, 4, 4, 1, false));
    ASSERT_NE(t->map(EBMA_WRITE_CLIENT), nullptr); // an owned copy: the leak check sees it lost
    t->unmap();
    t->init(makeDesc(ETT_2D, 8, 8, 1, false));
    EXPECT_EQ(t->getData(), nullptr);
    // The new description is in force: 8 * 8 * 4 = 256 bytes instead of the former 64.
    EXPECT_EQ(t->computeSizeInBytes(), 256u);

    std::vector<unsigned char> borrowed(256, 9);
    t->setData(borrowed.data(), false, false);
    t->init(makeDesc(ETT_2D, 8, 8, 1, false));
    EXPECT_EQ(t->getData(), nullptr);
    EXPECT_EQ(borrowed[0], 9);
}

// The alpha texture and the substitute are passed as temporaries, so t holds the sole reference to
// each, and its end must release both. The three share one counter, which therefore reaches 3. The
// mapping adds an owned copy, so a leak check covers that as well.
TEST(Texture, DestructionReleasesAlphaTextureAndSubstitute)
{
    auto driver = makeDriver();
    int destroyed = 0;
    {
        auto t = makeTexture(driver.get(), makeDesc(ETT_2D, 4, 4, 1, false), "t", &destroyed);
        t->setAlphaTexture(makeTexture(driver.get(), makeDesc(ETT_2D, 4, 4, 1, false), "a", &destroyed), 0);
        t->setSubstitute(makeTexture(driver.get(), makeDesc(ETT_2D, 2, 2, 1, false), "s", &destroyed));
        t->map(EBMA_WRITE_CLIENT);
        t->unmap();
    }
    EXPECT_EQ(destroyed, 3);
}

} // namespace
