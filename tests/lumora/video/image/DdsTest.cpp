// DDS files: four-character codes and channel masks, cube and chain checks, S3TC images, and
// the texture road through files the writer made.
#include "lumora/video/image/ImageTestSupport.h"
#include "lumora/video/VideoTestSupport.h"

#include "lumora/video/image/CImageLoaderDDS.h"
#include "lumora/video/image/CImageWriterDDS.h"
#include "lumora/video/image/PixelFormat.h"
#include "vnf/base/ByteWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using core::dimension2d;

namespace {

// Builds DDS files in memory and checks what the loader and the writer make of them. A test edits
// a default header describing a 4 x 4 DXT1 texture, dds() serialises it with some pixel bytes, and
// the result goes through a read file into header parsing, image loading or texture loading. Many
// refusals are checked together with the logged error, so message texts and file names are part of
// the expectations. The writer is tested by picking fields out of its output at fixed offsets, and
// by loading a written cube map back at several sizes.
struct Header {
    std::uint32_t flags = 0x1007, height = 4, width = 4, pitch = 0, depth = 0, mipmaps = 0;
    std::uint32_t pfSize = 32, pfFlags = 0x4;
    // dds() copies exactly four bytes from this pointer, so a replacement needs four characters,
    // counting spaces and spelled-out zeros.
    const char* fourCC = "DXT1";
    std::uint32_t bpp = 0, r = 0, g = 0, b = 0, a = 0;
    std::uint32_t caps = 0x1000, caps2 = 0;
};

// Writes the fields in file order: 4 bytes of magic plus a 124-byte header, so the data starts at
// offset 128. The header is taken as it stands and nothing is checked against the data, which lets
// tests pair a header with too few bytes or none.
std::vector<std::uint8_t> dds(const Header& h, const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> out;
    vnf::ByteWriter w(out);
    w.bytes("DDS ").u32(124).u32(h.flags).u32(h.height).u32(h.width).u32(h.pitch).u32(h.depth).u32(h.mipmaps);
    w.zeros(44).u32(h.pfSize).u32(h.pfFlags).bytes(h.fourCC, 4).u32(h.bpp).u32(h.r).u32(h.g).u32(h.b).u32(h.a);
    w.u32(h.caps).u32(h.caps2).zeros(12);
    w.bytes(data.data(), data.size());
    return out;
}

// Reads a little-endian value. The top byte is cast before its shift because it would otherwise be
// promoted to a signed int, where a byte of 0x80 or more does not fit after shifting by 24. There
// is no bounds check, so at + 3 must lie inside the vector.
std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Produces 3, 8, 13 and so on, modulo 256. As 5 is odd, no value repeats within 256 bytes, so a
// block copied from the wrong offset fails the comparison.
std::vector<std::uint8_t> counting(std::size_t n)
{
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(i * 5 + 3);
    return v;
}

bool header(const std::vector<std::uint8_t>& bytes, STextureDesc& desc, const char* name = "f.dds")
{
    auto file = imagetest::readFile(bytes, name);
    return CImageLoaderDDS().loadTextureHeader(file.get(), desc);
}

// The tests need more than square power-of-two textures: the pitch tests create 3 x 2 ones and the
// round trip creates a cube map with a mipmap chain.
boost::intrusive_ptr<videotest::TestDriver> driver()
{
    auto d = videotest::makeDriver();
    for (auto f : {EVDF_TEXTURE_2D, EVDF_TEXTURE_CUBE_MAP, EVDF_TEXTURE_NPOT, EVDF_TEXTURE_NON_SQUARE,
                   EVDF_MIPMAP_GENERATION})
        d->enable(f);
    return d;
}

TEST(Dds, FourCCsNameTheirFormats)
{
    // DXT2 and DXT4 share the block layouts of DXT3 and DXT5 and differ in premultiplied alpha, so
    // each pair maps to one format.
    struct Case {
        const char* code;
        E_PIXEL_FORMAT format;
    } const cases[] = {
        {"DXT1", EPF_COMPRESSED_RGBA_S3TC_DXT1}, {"DXT2", EPF_COMPRESSED_RGBA_S3TC_DXT3},
        {"DXT3", EPF_COMPRESSED_RGBA_S3TC_DXT3}, {"DXT4", EPF_COMPRESSED_RGBA_S3TC_DXT5},
        {"DXT5", EPF_COMPRESSED_RGBA_S3TC_DXT5}, {"PTC2", EPF_COMPRESSED_RGBA_PVRTC_2BPP},
        {"PTC4", EPF_COMPRESSED_RGBA_PVRTC_4BPP}, {"ETC0", EPF_COMPRESSED_RGB8_ETC},
        {"ATC ", EPF_COMPRESSED_ATC_RGB}, {"ATCA", EPF_COMPRESSED_ATC_RGBA_EXPLICIT_ALPHA},
        {"ATCI", EPF_COMPRESSED_ATC_RGBA_INTERPOLATED_ALPHA}, {"ATI1", EPF_COMPRESSED_3DC_X},
        {"ATI2", EPF_COMPRESSED_3DC_XY},
    };
    for (const Case& c : cases) {
        Header h;
        h.fourCC = c.code;
        STextureDesc desc;
        // No pixel data follows the header here, so header parsing has to succeed without looking
        // at the payload.
        ASSERT_TRUE(header(dds(h, {}), desc)) << c.code;
        EXPECT_EQ(desc.Format, c.format) << c.code;
        EXPECT_EQ(desc.Type, ETT_2D);
        EXPECT_EQ(desc.Layout, ETL_LINEAR);
    }
    videotest::LogLines log;
    Header h;
    h.fourCC = "BC7 ";
    STextureDesc desc;
    EXPECT_FALSE(header(dds(h, {}), desc));
    EXPECT_TRUE(log.contains("loading f.dds: unknown FourCC -- BC7 ", ELL_ERROR));
}

TEST(Dds, MasksNameTheFormatOfPlainData)
{
    // The flags say which masks count: 0x40 for colour, 0x1 for alpha beside it, 0x20000 for
    // luminance and 0x2 for alpha alone. Masks apply to a little-endian value, so red at 0xFF0000
    // is the third byte in memory, which gives the B8G8R8 order. The bit count stays 0 in these
    // cases, so the format must follow from flags and masks.
    struct Case {
        std::uint32_t pfFlags, r, g, b, a;
        E_PIXEL_FORMAT format;
    } const cases[] = {
        {0x40, 0xF800, 0x07E0, 0x001F, 0, EPF_R5G6B5},
        {0x40, 0xF800, 0x07E0, 0x001F, 0x1234, EPF_R5G6B5}, // alpha mask without an alpha flag
        {0x41, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, EPF_B8G8R8A8},
        {0x40, 0xFF0000, 0xFF00, 0xFF, 0, EPF_B8G8R8},
        {0x20000, 0xFF, 0, 0, 0, EPF_L8},
        {0x20001, 0xFF, 0, 0, 0xFF00, EPF_L8A8},
        {0x2, 0, 0, 0, 0xFF, EPF_A8},
    };
    for (const Case& c : cases) {
        Header h;
        h.pfFlags = c.pfFlags;
        h.fourCC = "\0\0\0\0";
        h.r = c.r, h.g = c.g, h.b = c.b, h.a = c.a;
        STextureDesc desc;
        ASSERT_TRUE(header(dds(h, {}), desc)) << c.format;
        EXPECT_EQ(desc.Format, c.format);
    }
    videotest::LogLines log;
    Header h;
    h.pfFlags = 0x40;
    // These masks overlap and fit none of the formats above. The error has to print all four,
    // including the alpha mask left at 0.
    h.r = 1, h.g = 2, h.b = 3;
    STextureDesc desc;
    EXPECT_FALSE(header(dds(h, {}), desc));
    EXPECT_TRUE(log.contains("loading f.dds: unknown pixel format (0x00000001, 0x00000002, 0x00000003, 0x00000000)",
                             ELL_ERROR));
}

TEST(Dds, CubeAndChainChecks)
{
    {
        videotest::LogLines log;
        Header h;
        // Bit 0x200 marks a cube map and the six bits from 0x400 to 0x8000 stand for its faces.
        // 0x7C00 sets five of them; 0xFE00 below is the cube bit with all six.
        h.caps2 = 0x200 | 0x7C00; // five faces
        STextureDesc desc;
        EXPECT_FALSE(header(dds(h, {}), desc));
        EXPECT_TRUE(log.contains("loading f.dds: partial cube map not supported", ELL_ERROR));
        h.caps2 = 0xFE00;
        ASSERT_TRUE(header(dds(h, {}), desc));
        EXPECT_EQ(desc.Type, ETT_CUBE_MAP);
    }
    {
        videotest::LogLines log;
        Header h;
        h.width = h.height = 256;
        // A full chain for 256 x 256 runs 256, 128, ... 1, which is 9 levels, so 8 is one short.
        h.mipmaps = 8;
        STextureDesc desc;
        EXPECT_FALSE(header(dds(h, {}), desc));
        EXPECT_TRUE(log.contains("loading f.dds: only complete mipmap chains are supported; expected 9, got 8", ELL_ERROR));
        h.mipmaps = 9;
        ASSERT_TRUE(header(dds(h, {}), desc));
        EXPECT_TRUE(desc.HasMipmaps);
        // Counts of 0 and 1 both mean a texture without mipmaps, not an incomplete chain. The
        // descriptor still holds true from the call before, so the loader has to write false
        // rather than leave the field alone.
        for (std::uint32_t none : {0u, 1u}) {
            h.mipmaps = none;
            ASSERT_TRUE(header(dds(h, {}), desc));
            EXPECT_FALSE(desc.HasMipmaps);
        }
    }
    {
        Header h;
        // A volume needs the depth flag here and the volume bit in caps2 below, next to the depth
        // itself.
        h.flags |= 0x800000;
        h.depth = 4;
        h.caps2 = 0x200000;
        STextureDesc desc;
        ASSERT_TRUE(header(dds(h, {}), desc));
        EXPECT_EQ(desc.Type, ETT_3D);
        EXPECT_EQ(desc.Depth, 4u);
    }
    Header bad;
    bad.pfSize = 24;
    STextureDesc desc;
    EXPECT_FALSE(header(dds(bad, {}), desc));
}

TEST(Dds, S3TCImagesReadTheirBlocks)
{
    {
        videotest::LogLines log;
        Header h; // 4 x 4 DXT1, no mipmap count: exactly one 8-byte block
        // The payload is longer than the single block the image needs. The data size of 8 shows
        // that the surplus 32 bytes are left out.
        auto data = counting(40);
        auto image = CImageLoaderDDS().loadImage(imagetest::readFile(dds(h, data)).get());
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getColorFormat(), EPF_COMPRESSED_RGBA_S3TC_DXT1);
        EXPECT_EQ(image->getDataSize(), 8u);
        EXPECT_EQ(image->getMipMapCount(), 0u);
        EXPECT_EQ(std::memcmp(image->getData(), data.data(), 8), 0);
        EXPECT_TRUE(log.contains("DDS : EPF_DXT1 format", ELL_INFORMATION));
    }
    {
        videotest::LogLines log;
        Header h;
        h.fourCC = "DXT4";
        h.width = h.height = 8;
        h.mipmaps = 4;
        // An 8 x 8 level has four 16-byte blocks, 64 bytes. The 4 x 4, 2 x 2 and 1 x 1 levels
        // still take a whole block each, so level 3 starts at 64 + 16 + 16 = 96.
        auto data = counting(64 + 16 + 16 + 16);
        auto image = CImageLoaderDDS().loadImage(imagetest::readFile(dds(h, data)).get());
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getColorFormat(), EPF_COMPRESSED_RGBA_S3TC_DXT5);
        // The image counts the levels below the top one, so a header count of 4 becomes 3.
        ASSERT_EQ(image->getMipMapCount(), 3u);
        EXPECT_EQ(std::memcmp(image->getLevelData(3), data.data() + 96, 16), 0);
        EXPECT_TRUE(log.contains("DDS : EPF_DXT5 format", ELL_INFORMATION));
    }
}

TEST(Dds, ImageRefusals)
{
    // A null line means that the refusal must stay silent, with nothing logged at all.
    struct Case {
        const char* what;
        Header header;
        std::size_t bytes;
        const char* line;
    };
    // Applies an edit to a fresh default header and returns it, so a table row states just what
    // differs from a loadable file.
    auto with = [](auto change) {
        Header h;
        change(h);
        return h;
    };
    // loadImage takes less than the header parser, which accepts volumes and PTC4. Two rows probe
    // sizes: 7 bytes are one short of a DXT1 block, and 0x10000 x 0x10000 has 2^32 pixels, a
    // product that wraps to 0 in 32 bits, while its blocks need 2^31 bytes.
    std::vector<Case> const cases = {
        {"volume", with([](Header& h) { h.flags |= 0x800000; h.depth = 2; }), 64, "UNSUPORTED DDS FORMAT TEXTURE"},
        {"plain pixels", with([](Header& h) { h.pfFlags = 0x40; }), 64, "UNKNOWN DDS FORMAT TEXTURE"},
        {"other code", with([](Header& h) { h.fourCC = "PTC4"; }), 64, nullptr},
        {"no caps flag", with([](Header& h) { h.flags = 0x1006; }), 64, nullptr},
        {"blocks missing", Header{}, 7, "corrupt DDS file: c.dds"},
        {"huge", with([](Header& h) { h.width = h.height = 0x10000; }), 64, "corrupt DDS file: c.dds"},
    };
    for (const Case& c : cases) {
        videotest::LogLines log;
        EXPECT_FALSE(CImageLoaderDDS().loadImage(imagetest::readFile(dds(c.header, counting(c.bytes)), "c.dds").get()))
            << c.what;
        if (c.line)
            EXPECT_TRUE(log.contains(c.line, ELL_ERROR)) << c.what;
        else
            EXPECT_TRUE(log.lines().empty()) << c.what;
    }
}

TEST(Dds, WriterHeaderFields)
{
    // The last column is the field at offset 20, whose meaning depends on the flags. For DXT5 it
    // is the size of the level, four blocks of 16 bytes; for B8G8R8A8 it is a row, 8 pixels of 4
    // bytes.
    struct Case {
        E_PIXEL_FORMAT format;
        std::uint32_t flags, pfFlags, fourCC, pitchOrSize;
    } const cases[] = {
        {EPF_COMPRESSED_RGBA_S3TC_DXT5, 0x81007, 0x4, 0x35545844, 64},
        {EPF_COMPRESSED_RGB_S3TC_DXT1, 0x1007 | 0x8, 0x40, 0, 32},
        {EPF_COMPRESSED_RGB_PVRTC_4BPP, 0x1007 | 0x8, 0x40, 0, 32},
        {EPF_B8G8R8A8, 0x1007 | 0x8, 0x43, 0, 32},
        {EPF_L8, 0x1007 | 0x8, 0x20000, 0, 8},
    };
    for (const Case& c : cases) {
        boost::intrusive_ptr<CImage> image(new CImage(c.format, dimension2d<int>(8, 8)));
        std::memset(image->getData(), 1, image->getDataSize());
        boost::intrusive_ptr<imagetest::MemoryWriteFile> out(new imagetest::MemoryWriteFile);
        ASSERT_TRUE(CImageWriterDDS().writeImage(out.get(), image.get())) << c.format;
        EXPECT_EQ(std::memcmp(out->bytes.data(), "DDS ", 4), 0);
        // Offsets count from the start of the file, magic included.
        EXPECT_EQ(u32At(out->bytes, 8), c.flags) << c.format;
        EXPECT_EQ(u32At(out->bytes, 20), c.pitchOrSize) << c.format;
        EXPECT_EQ(u32At(out->bytes, 80), c.pfFlags) << c.format;
        EXPECT_EQ(u32At(out->bytes, 84), c.fourCC) << c.format;
        EXPECT_EQ(u32At(out->bytes, 108), 0x1000u);
        EXPECT_EQ(out->bytes.size(), 128u + pixel_format::computeSizeInBytes(c.format, 8, 8)) << c.format;
    }
}

TEST(Dds, WrittenTexturesLoadBackAtEverySize)
{
    auto d = driver();
    // The chain is 8, 4, 2, 1, hence the mipmap count of 4 expected in the written header.
    STextureDesc cubeDesc = videotest::desc2D(8, 8, EPF_L8A8, true);
    cubeDesc.Type = ETT_CUBE_MAP;
    auto source = d->createTexture("src", cubeDesc);
    ASSERT_TRUE(source);
    auto* bytes = static_cast<std::uint8_t*>(source->map(EBMA_WRITE_CLIENT));
    for (std::uint32_t i = 0; i < source->computeSizeInBytes(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 11);
    source->unmap();
    boost::intrusive_ptr<imagetest::MemoryWriteFile> out(new imagetest::MemoryWriteFile);
    ASSERT_TRUE(CImageWriterDDS().writeTexture(out.get(), source));
    EXPECT_EQ(u32At(out->bytes, 28), 4u);          // mipmap count
    EXPECT_EQ(u32At(out->bytes, 108), 0x401008u);  // complex, texture, mipmap
    EXPECT_EQ(u32At(out->bytes, 112), 0xFE00u);

    CImageLoaderDDS loader;
    // A texture smaller than the file's top level is filled from the level of matching size
    // onwards, so size 4 starts at the second level of each face.
    for (int size : {8, 4, 1}) {
        auto file = imagetest::readFile(out->bytes, "cube.dds");
        STextureDesc desc;
        ASSERT_TRUE(loader.loadTextureHeader(file.get(), desc));
        EXPECT_EQ(desc.Format, EPF_L8A8);
        // Format, type and mipmap flag come from the file; the size alone is replaced before the
        // texture is created.
        desc.Size = dimension2d<int>(size, size);
        auto texture = d->createTexture("t", desc);
        ASSERT_TRUE(texture);
        bool const loaded = loader.loadTextureData(file.get(), texture, desc);
        if (size == 1) {
            // Levels with a side of 1 are not found in the chain.
            EXPECT_FALSE(loaded);
            continue;
        }
        ASSERT_TRUE(loaded) << size;
        unsigned const skip = size == 8 ? 0 : 1;
        for (unsigned face = 0; face < 6; ++face)
            for (unsigned level = 0; level < texture->getMipmapCount(); ++level) {
                // Level sizes follow the loaded texture, not the source: at size 4, level 0 is 4 x
                // 4 x 2 = 32 bytes and is compared with source level 1.
                std::uint32_t const n = pixel_format::computeMipmapSizeInBytes(EPF_L8A8, size, size,
                                                                              static_cast<std::uint8_t>(level), false);
                EXPECT_EQ(std::memcmp(texture->getDataInternal(face, level),
                                      source->getDataInternal(face, level + skip), n),
                          0)
                    << size << " " << face << " " << level;
            }
    }
}

TEST(Dds, LinearSizeMustMatchTheTexturesTopLevel)
{
    videotest::LogLines log;
    Header h;
    // With this flag the pitch field holds the byte size of the whole top level instead of a row
    // length.
    h.flags |= 0x80000;
    h.width = h.height = 8;
    h.pitch = 16; // 8 x 8 DXT1 is 32 bytes
    auto d = driver();
    STextureDesc desc = videotest::desc2D(8, 8, EPF_COMPRESSED_RGBA_S3TC_DXT1, false);
    auto texture = d->createTexture("t", desc);
    ASSERT_TRUE(texture);
    auto file = imagetest::readFile(dds(h, counting(32)), "f.dds");
    // No header call comes first, so loadTextureData must parse the header from the file itself.
    EXPECT_FALSE(CImageLoaderDDS().loadTextureData(file.get(), texture, desc));
    EXPECT_TRUE(log.contains("loading f.dds: level 0 size mismatch", ELL_ERROR));
    h.pitch = 32;
    // The earlier file holds bytes built from the old header, so changing the pitch takes effect
    // only in a newly built one.
    auto good = imagetest::readFile(dds(h, counting(32)), "f.dds");
    EXPECT_TRUE(CImageLoaderDDS().loadTextureData(good.get(), texture, desc));
}

TEST(Dds, PaddedRowsAreReadAtTheFilePitch)
{
    Header h;
    h.flags = 0x1007 | 0x8;
    h.width = 3;
    h.height = 2;
    // Rows of 3 bytes sit 4 apart, with 0xEE as padding. The texture must receive them packed;
    // ignoring the pitch would give 1, 2, 3, 0xEE, 4, 5.
    h.pitch = 4;
    h.pfFlags = 0x20000;
    h.fourCC = "\0\0\0\0";
    h.r = 0xFF;
    auto d = driver();
    STextureDesc desc;
    auto bytes = dds(h, {1, 2, 3, 0xEE, 4, 5, 6, 0xEE});
    ASSERT_TRUE(header(bytes, desc));
    ASSERT_EQ(desc.Format, EPF_L8);
    auto texture = d->createTexture("t", desc);
    ASSERT_TRUE(texture);
    ASSERT_TRUE(CImageLoaderDDS().loadTextureData(imagetest::readFile(bytes).get(), texture, desc));
    const auto* p = static_cast<const std::uint8_t*>(texture->getData());
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(std::vector<std::uint8_t>(p, p + 6), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(Dds, APitchShorterThanARowIsRefused)
{
    // Rows read at a pitch shorter than themselves would run past the level's bytes.
    videotest::LogLines log;
    Header h;
    h.flags = 0x1007 | 0x8;
    h.width = 3;
    h.height = 2;
    h.pitch = 2;
    h.pfFlags = 0x20000;
    h.fourCC = "\0\0\0\0";
    h.r = 0xFF;
    auto d = driver();
    STextureDesc desc;
    // Four bytes match two rows at the stated pitch of 2, but the second 3-byte row would start at
    // 2 and end at 5.
    auto bytes = dds(h, {1, 2, 3, 4});
    // The header alone is accepted; the pitch is refused when the data is loaded.
    ASSERT_TRUE(header(bytes, desc));
    auto texture = d->createTexture("t", desc);
    ASSERT_TRUE(texture);
    EXPECT_FALSE(CImageLoaderDDS().loadTextureData(imagetest::readFile(bytes, "short.dds").get(), texture, desc));
    EXPECT_TRUE(log.contains("loading short.dds: level 0 has a pitch of 2 bytes, shorter than its rows", ELL_ERROR));
}

TEST(Dds, ContentAndNameTests)
{
    CImageLoaderDDS loader;
    auto good = imagetest::readFile(dds(Header{}, {}));
    EXPECT_TRUE(loader.isALoadableFileFormat(good.get()));
    auto other = imagetest::readFile({'D', 'D', 'S', '!'});
    EXPECT_FALSE(loader.isALoadableFileFormat(other.get()));
    EXPECT_FALSE(loader.isALoadableFileFormat(nullptr));
    EXPECT_TRUE(loader.isALoadableFileExtension("x.dds"));
    // The loader's name test is case-sensitive, while the writer accepts the upper-case extension.
    EXPECT_FALSE(loader.isALoadableFileExtension("x.DDS"));
    EXPECT_TRUE(CImageWriterDDS().isAWriteableFileExtension("x.DDS"));
    EXPECT_TRUE(loader.hasTextureLoadInterface());
}

} // namespace
