// The loader framework: mipmap level choice and loadData, the one routine that streams a file's
// pixel data into a texture (one read when the file matches, conversion in place or through a
// temporary block, byte swapping, flipping, cube faces, skipped levels).
#include "lumora/video/image/ImageTestSupport.h"
#include "lumora/video/VideoTestSupport.h"

#include "lumora/video/image/IImageLoader.h"
#include "lumora/video/image/PixelFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using core::dimension2d;

namespace {

// The facts loadData asks for about a file's pixel data, set by hand in each test. The defaults
// describe little-endian data that needs no flip. A pitch of 0 goes with tightly packed rows, as
// in the cube test, where a 4 x 4 R8G8B8 level takes exactly 48 bytes. The size has to be set,
// because a value below what a level needs fails the load.
class DataInfo : public IImageLoader::IDataInfo {
public:
    std::uint32_t size = 0;
    std::uint32_t pitch0 = 0;
    std::uint32_t faceOffset = 0;
    bool littleEndian = true;
    bool flip = false;
    std::uint32_t getFileDataSize() const override { return size; }
    // Only level 0 can report a padded pitch; the smaller levels give 0, so a test with padded
    // rows has to use a single level.
    std::uint32_t getFilePitch(std::uint32_t level) const override { return level == 0 ? pitch0 : 0; }
    std::uint32_t getFaceStartOffset() const override { return faceOffset; }
    bool isLittleEndian() const override { return littleEndian; }
    bool needsFlip() const override { return flip; }
};

// Turns on the cube, non-power-of-two and mipmap features by hand, so that the tests depend on
// loadData and not on what the test driver offers at the start.
boost::intrusive_ptr<videotest::TestDriver> driverWithTextures()
{
    auto driver = videotest::makeDriver();
    for (auto f : {EVDF_TEXTURE_2D, EVDF_TEXTURE_3D, EVDF_TEXTURE_CUBE_MAP, EVDF_TEXTURE_NPOT,
                   EVDF_TEXTURE_NON_SQUARE, EVDF_MIPMAP_GENERATION, EVDF_TEXTURE_NPOT_REPEAT})
        driver->enable(f);
    return driver;
}

// Serves both sides of a load: once for the texture to create and once for the layout of the file.
// Where the two calls differ in format or mipmaps, loadData has to convert or skip.
STextureDesc desc(E_TEXTURE_TYPE type, E_PIXEL_FORMAT format, int w, int h, bool mipmaps)
{
    STextureDesc d = videotest::desc2D(w, h, format, mipmaps);
    d.Type = type;
    return d;
}

// Bytes 0, 1, 2, ... as file data.
std::vector<std::uint8_t> counting(std::size_t n, std::uint8_t start = 0)
{
    // The values wrap after 255, but the longest run used here is 84 bytes, so each byte
    // identifies its own position and a shifted or repeated byte fails the comparison.
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(start + i);
    return v;
}

// Reads the stored bytes without calling map(), so a check neither needs a free mapping nor
// changes the map state.
const std::uint8_t* level(const boost::intrusive_ptr<ITexture>& t, unsigned face, unsigned lvl)
{
    return static_cast<const std::uint8_t*>(t->getDataInternal(face, lvl));
}

// Both sides are halved together until they match: 512 x 128 reaches 128 x 32 after two steps. The
// result is -1 when the wanted size is larger (512 from 256), is stepped over (8, 4 passes 6) or
// matches in one dimension only (256 x 128 against 256 x 64). The table also expects -1 for 1 x 1
// from 4 x 4, although two halvings lead there.
TEST(ImageLoader, MipmapToLoadFindsTheLevelOfTheWantedSize)
{
    struct Case {
        dimension2d<int> file, wanted;
        int level;
    } const cases[] = {
        {{256, 256}, {64, 64}, 2},   {{256, 256}, {512, 512}, -1}, {{4, 4}, {1, 1}, -1},
        {{8, 8}, {6, 6}, -1},        {{256, 256}, {256, 256}, 0},  {{512, 128}, {128, 32}, 2},
        {{256, 128}, {256, 64}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IImageLoader::getMipmapToLoad(c.file, c.wanted), c.level)
            << c.file.Width << "x" << c.file.Height << " -> " << c.wanted.Width;
}

// File and texture share one description, so the bytes can go straight into the texture's memory
// with nothing to convert, swap or flip.
TEST(ImageLoader, MatchingFileIsReadInOneCallWithoutConversion)
{
    auto driver = driverWithTextures();
    STextureDesc const d = desc(ETT_2D, EPF_R8G8B8A8, 4, 4, true);
    auto texture = driver->createTexture("t", d);
    ASSERT_TRUE(texture);
    std::uint32_t const bytes = texture->computeSizeInBytes(); // 64 + 16 + 4
    ASSERT_EQ(bytes, 84u);
    auto file = imagetest::readFile(counting(bytes));
    DataInfo info;
    info.size = bytes;
    ASSERT_TRUE(IImageLoader::loadData(file.get(), info, d, texture));
    // One read covers the three levels together, since the file holds them in the same packed
    // order as the texture.
    EXPECT_EQ(file->reads, 1);
    auto expected = counting(bytes);
    EXPECT_EQ(std::memcmp(texture->getData(), expected.data(), bytes), 0);
    // The load has to give back its own mapping; a leftover one would get in the way of the next
    // map, as the busy.bin test shows.
    EXPECT_EQ(texture->getMapState(), 0u);
    // The new pixels must be marked as changed, or nothing would tell that the texture's data was
    // replaced.
    EXPECT_NE(texture->getDirtyFlags() & ITexture::EDF_DATA, 0u);
}

// Both formats use 4 bytes a pixel, so the pixels fit where they were read and only bytes 0 and 2
// of each change places: 1, 2, 3, 4 becomes 3, 2, 1, 4.
TEST(ImageLoader, ChannelOrderIsConvertedInPlace)
{
    auto driver = driverWithTextures();
    auto texture = driver->createTexture("t", desc(ETT_2D, EPF_R8G8B8A8, 2, 1, false));
    std::vector<std::uint8_t> bgra = {1, 2, 3, 4, 5, 6, 7, 8};
    auto file = imagetest::readFile(bgra);
    DataInfo info;
    info.size = 8;
    ASSERT_TRUE(IImageLoader::loadData(file.get(), info, desc(ETT_2D, EPF_B8G8R8A8, 2, 1, false), texture));
    EXPECT_EQ(std::vector<std::uint8_t>(level(texture, 0, 0), level(texture, 0, 0) + 8),
              (std::vector<std::uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
}

// Three bytes a pixel grow to four, so the file's rows cannot be read into their final place. The
// missing alpha is filled with 255.
TEST(ImageLoader, OtherPixelSizesGoThroughATemporaryBlock)
{
    auto driver = driverWithTextures();
    auto texture = driver->createTexture("t", desc(ETT_2D, EPF_R8G8B8A8, 2, 2, false));
    // 2 x 2 R8G8B8 rows padded to 8 bytes.
    std::vector<std::uint8_t> rgb = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    auto file = imagetest::readFile(rgb);
    DataInfo info;
    // The size counts the padding: two rows of 8 bytes, of which 2 * 3 = 6 are pixels. Without the
    // pitch, the second row would be taken from byte 6 and begin with the two zeros.
    info.size = 16;
    info.pitch0 = 8;
    info.flip = true;
    ASSERT_TRUE(IImageLoader::loadData(file.get(), info, desc(ETT_2D, EPF_R8G8B8, 2, 2, false), texture));
    // Flipped: the file's second row is the texture's first.
    EXPECT_EQ(std::vector<std::uint8_t>(level(texture, 0, 0), level(texture, 0, 0) + 16),
              (std::vector<std::uint8_t>{7, 8, 9, 255, 10, 11, 12, 255, 1, 2, 3, 255, 4, 5, 6, 255}));
}

// Swapping works on 16-bit units, so 0x12, 0x34 is stored as 0x34, 0x12 while the order of the
// pixels stays.
TEST(ImageLoader, BigEndianSixteenBitDataIsSwappedButCompressedDataIsNot)
{
    auto driver = driverWithTextures();
    auto texture = driver->createTexture("t", desc(ETT_2D, EPF_R5G6B5, 2, 1, false));
    auto file = imagetest::readFile({0x12, 0x34, 0x56, 0x78});
    DataInfo info;
    info.size = 4;
    info.littleEndian = false;
    ASSERT_TRUE(IImageLoader::loadData(file.get(), info, desc(ETT_2D, EPF_R5G6B5, 2, 1, false), texture));
    EXPECT_EQ(std::vector<std::uint8_t>(level(texture, 0, 0), level(texture, 0, 0) + 4),
              (std::vector<std::uint8_t>{0x34, 0x12, 0x78, 0x56}));

    auto pvrtc = driver->createTexture("p", desc(ETT_2D, EPF_COMPRESSED_RGBA_PVRTC_4BPP, 8, 8, false));
    ASSERT_TRUE(pvrtc);
    auto blocks = counting(32);
    auto pfile = imagetest::readFile(blocks);
    // Only the size changes: info still says big endian, which is what makes the unchanged blocks
    // below meaningful. At 4 bits a pixel, 8 x 8 pixels take 32 bytes.
    info.size = 32;
    ASSERT_TRUE(IImageLoader::loadData(pfile.get(), info, desc(ETT_2D, EPF_COMPRESSED_RGBA_PVRTC_4BPP, 8, 8, false),
                                       pvrtc));
    EXPECT_EQ(std::memcmp(level(pvrtc, 0, 0), blocks.data(), 32), 0);
}

// The file description has mipmaps and the texture has none. That is no error: level 0 is taken,
// the 4 + 1 bytes of the smaller levels are left out, and the load still succeeds.
TEST(ImageLoader, MipmapsTheTextureDoesNotWantAreSkippedWithAWarning)
{
    // Has to exist before the load, so that the warning is caught when it is logged.
    videotest::LogLines log;
    auto driver = driverWithTextures();
    auto texture = driver->createTexture("t", desc(ETT_2D, EPF_L8, 4, 4, false));
    auto file = imagetest::readFile(counting(16 + 4 + 1), "chain.bin");
    DataInfo info;
    info.size = 21;
    ASSERT_TRUE(IImageLoader::loadData(file.get(), info, desc(ETT_2D, EPF_L8, 4, 4, true), texture));
    EXPECT_TRUE(log.contains(
        "loading chain.bin: superfluous texture data (texture file has mipmaps but texture requests none)", ELL_WARNING));
    auto expected = counting(16);
    EXPECT_EQ(std::memcmp(level(texture, 0, 0), expected.data(), 16), 0);
}

TEST(ImageLoader, CubeFacesWithConversionEachLandInTheirFace)
{
    // Six faces of 4 x 4 R8G8B8 with mipmaps (48 + 12 + 3 bytes each) into R8G8B8A8: every face
    // goes through the temporary block, which holds one face at a time.
    auto driver = driverWithTextures();
    auto texture = driver->createTexture("c", desc(ETT_CUBE_MAP, EPF_R8G8B8A8, 4, 4, true));
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->getMipmapCount(), 3u);
    std::vector<std::uint8_t> data;
    // Each byte encodes its face and channel, at most 5 * 40 + 2 = 202, so it fits a byte. The
    // level sizes 48, 12 and 3 are multiples of 3, so i % 3 starts again at 0 with each level.
    for (std::uint8_t face = 0; face < 6; ++face)
        for (int i = 0; i < 63; ++i)
            data.push_back(static_cast<std::uint8_t>(face * 40 + i % 3));
    auto file = imagetest::readFile(data);
    DataInfo info;
    info.size = static_cast<std::uint32_t>(data.size());
    ASSERT_TRUE(IImageLoader::loadData(file.get(), info, desc(ETT_CUBE_MAP, EPF_R8G8B8, 4, 4, true), texture));
    for (unsigned face = 0; face < 6; ++face)
        for (unsigned l = 0; l < 3; ++l) {
            const std::uint8_t* p = level(texture, face, l);
            // 16, 4 and 1 pixels for the three levels.
            unsigned const pixels = (4u >> l) * (4u >> l);
            for (unsigned i = 0; i < pixels; ++i)
                ASSERT_EQ(std::vector<int>(p + i * 4, p + i * 4 + 4),
                          (std::vector<int>{static_cast<int>(face * 40), static_cast<int>(face * 40 + 1),
                                            static_cast<int>(face * 40 + 2), 255}))
                    << face << " " << l << " " << i;
        }
}

TEST(ImageLoader, FaceStartOffsetSkipsTheLevelsAboveBeforeEachFace)
{
    // A file chain of 4 x 4, 2 x 2, 1 x 1 L8 read into a 2 x 2 texture with mipmaps: each face
    // skips its 16-byte top level first.
    auto driver = driverWithTextures();
    auto texture = driver->createTexture("c", desc(ETT_CUBE_MAP, EPF_L8, 2, 2, true));
    ASSERT_TRUE(texture);
    std::vector<std::uint8_t> data;
    for (std::uint8_t face = 0; face < 6; ++face) {
        // The filler 0xEE is 238, well above the largest real value of 54, so a skip that is
        // missing or too short shows up at once.
        data.insert(data.end(), 16, 0xEE);
        for (int i = 0; i < 5; ++i)
            data.push_back(static_cast<std::uint8_t>(face * 10 + i));
    }
    auto file = imagetest::readFile(data);
    DataInfo info;
    // The size leaves out the 16 bytes skipped ahead of the first face: 6 * 21 - 16 = 110.
    info.size = static_cast<std::uint32_t>(data.size() - 16);
    info.faceOffset = 16;
    ASSERT_TRUE(IImageLoader::loadData(file.get(), info, desc(ETT_CUBE_MAP, EPF_L8, 2, 2, true), texture));
    for (unsigned face = 0; face < 6; ++face) {
        // The four pixels of level 0 hold the face's values 0 to 3 and the single pixel of level 1
        // holds value 4, so these three checks cover both ends of level 0 and the step to the next
        // level.
        EXPECT_EQ(level(texture, face, 0)[0], face * 10) << face;
        EXPECT_EQ(level(texture, face, 0)[3], face * 10 + 3) << face;
        EXPECT_EQ(level(texture, face, 1)[0], face * 10 + 4) << face;
    }
}

TEST(ImageLoader, ShortFileIsAReadError)
{
    videotest::LogLines log;
    auto driver = driverWithTextures();
    STextureDesc const d = desc(ETT_2D, EPF_R8G8B8A8, 4, 4, false);
    auto texture = driver->createTexture("t", d);
    auto file = imagetest::readFile(counting(40), "short.bin");
    DataInfo info;
    info.size = 64; // claims more than the file holds
    EXPECT_FALSE(IImageLoader::loadData(file.get(), info, d, texture));
    EXPECT_TRUE(log.contains("loading short.bin: read error", ELL_ERROR));
    // A failed read must release the mapping too, not just a successful load.
    EXPECT_EQ(texture->getMapState(), 0u);

    // A data size smaller than the level needs is refused before anything is read.
    log.clear();
    // This time the size is true to the file, but 4 x 4 pixels of 4 bytes need 64 bytes. The
    // message is the same as for a short read.
    info.size = 40;
    auto small = imagetest::readFile(counting(40), "small.bin");
    EXPECT_FALSE(IImageLoader::loadData(small.get(), info, d, texture));
    EXPECT_TRUE(log.contains("loading small.bin: read error", ELL_ERROR));
}

// Four DXT1 blocks of 8 bytes make up the 32 bytes, so the size is right for 8 x 8 pixels and the
// failure comes from the conversion to R8G8B8A8.
TEST(ImageLoader, RefusedConversionFailsTheLoad)
{
    auto driver = driverWithTextures();
    auto texture = driver->createTexture("t", desc(ETT_2D, EPF_R8G8B8A8, 8, 8, false));
    auto file = imagetest::readFile(counting(32));
    DataInfo info;
    info.size = 32;
    // DXT data cannot be decoded here.
    EXPECT_FALSE(IImageLoader::loadData(file.get(), info, desc(ETT_2D, EPF_COMPRESSED_RGBA_S3TC_DXT1, 8, 8, false),
                                        texture));
}

// A bound texture without a CPU copy: every map is a device mapping of one face and level into
// buffers of its own, as a driver gives them.
class DeviceTexture : public ITexture {
public:
    DeviceTexture(IVideoDriver* driver, const STextureDesc& desc) : ITexture("device", driver, desc)
    {
        StateFlags |= ESF_BOUND;
        // A level's size is the distance to the next offset, 16, 4 and 1 bytes for a 4 x 4 L8
        // chain. For the last level this needs getLevelOffset(MipCount) to give the end of the
        // chain.
        for (unsigned level = 0; level < MipCount; ++level)
            Levels.emplace_back(getLevelOffset(level + 1) - getLevelOffset(level), 0);
    }
    std::vector<std::vector<std::uint8_t>> Levels;
    std::vector<unsigned> Mapped; // levels in map order
    int Unmaps = 0;

protected:
    bool bindImpl(unsigned, unsigned) override { return true; }
    bool unbindImpl(unsigned, unsigned) override { return true; }
    // Records the mapping itself: the device flag, the map state and the position. The face only
    // goes into the position; the buffers are kept per level, which is enough for a 2D texture.
    void* mapImpl(unsigned char access, E_TEXTURE_CUBE_MAP_FACE face, unsigned char level) override
    {
        if (level >= Levels.size())
            return nullptr;
        StateFlags |= ESF_DEVICE_MAPPED;
        // The access goes above the low five bits, which hold 1, so the state is nonzero for as
        // long as the mapping lasts.
        setMapState(static_cast<std::uint8_t>(access * 32 + 1));
        // The face takes the low three bits, enough for 0 to 5, and the level follows from bit 3:
        // face 0 of level 2 gives 16.
        setMappedPosition(static_cast<std::uint8_t>(face | (level << 3)));
        Mapped.push_back(level);
        Current = Levels[level].data();
        return Current;
    }
    // Clears the device flag but not the map state, which the test expects back at 0 after the
    // load. The method is const, so counting needs the cast.
    void unmapImpl() const override
    {
        StateFlags &= ~ESF_DEVICE_MAPPED;
        ++const_cast<DeviceTexture*>(this)->Unmaps;
    }
    void* getMappedPtr() const override { return Current; }
    void generateMipmapsImpl() override {}

private:
    std::uint8_t* Current = nullptr;
};

// The levels lie in separate buffers, so one read over the whole chain would run past the first.
// loadData has to map, fill and unmap each level in turn.
TEST(ImageLoader, DeviceMappingsAreTakenLevelByLevel)
{
    auto driver = driverWithTextures();
    STextureDesc const d = desc(ETT_2D, EPF_L8, 4, 4, true);
    boost::intrusive_ptr<DeviceTexture> texture(new DeviceTexture(driver.get(), d));
    ASSERT_EQ(texture->getMipmapCount(), 3u);
    auto file = imagetest::readFile(counting(21));
    DataInfo info;
    info.size = 21;
    ASSERT_TRUE(IImageLoader::loadData(file.get(), info, d, texture));
    EXPECT_EQ(texture->Mapped, (std::vector<unsigned>{0, 1, 2}));
    EXPECT_EQ(texture->Unmaps, 3);
    EXPECT_EQ(texture->getMapState(), 0u);
    EXPECT_EQ(texture->Levels[0], counting(16));
    // Level 1 continues at file byte 16 and level 2 at byte 20, right after the 16 + 4 bytes
    // before them.
    EXPECT_EQ(texture->Levels[1], counting(4, 16));
    EXPECT_EQ(texture->Levels[2], counting(1, 20));
}

TEST(ImageLoader, AMappingOfAnotherLevelFailsTheLoad)
{
    videotest::LogLines log;
    auto driver = driverWithTextures();
    STextureDesc const d = desc(ETT_2D, EPF_L8, 4, 4, true);
    auto texture = driver->createTexture("t", d);
    // The test holds level 1 itself, so loadData cannot get the level it wants to start with.
    ASSERT_NE(texture->map(EBMA_WRITE_CLIENT, ETCMF_POSITIVE_X, 1), nullptr);
    auto file = imagetest::readFile(counting(21), "busy.bin");
    DataInfo info;
    info.size = 21;
    EXPECT_FALSE(IImageLoader::loadData(file.get(), info, d, texture));
    EXPECT_TRUE(log.contains("loading busy.bin: map failed", ELL_ERROR));
    // The mapping belongs to the test, and the failed load does not release it on the test's
    // behalf.
    texture->unmap();
}

} // namespace
