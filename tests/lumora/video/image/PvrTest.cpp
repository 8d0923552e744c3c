// PVR files: header checks and refusals, the pixel type codes both ways, whole images with
// packed levels, and the texture road with skipped top levels for every face.
#include "lumora/video/image/ImageTestSupport.h"
#include "lumora/video/VideoTestSupport.h"

#include "lumora/video/image/CImageLoaderPVR.h"
#include "lumora/video/image/CImageWriterPVR.h"
#include "lumora/video/image/PixelFormat.h"
#include "vnf/base/ByteWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using core::dimension2d;

namespace {

// The defaults describe a valid 4 x 4 R8G8B8A8 file with one level: 4 * 4 * 4 = 64 data bytes. In
// the flags the low byte is the pixel type code, 0x100 marks mipmaps, 0x200 twiddled data and
// 0x1000 a cube map. The mipmap field counts the levels below the first, so 0 means a single
// level.
struct Header {
    std::uint32_t height = 4, width = 4, mipmaps = 0, flags = 0x8012, dataSize = 64, bpp = 32;
    std::uint32_t surfaces = 1;
    // Exactly four characters are copied into the file, without the terminator, so a replacement
    // must have at least four.
    const char* magic = "PVR!";
    std::uint32_t headerSize = 52;
};

// A PVR file assembled field by field, followed by the given data.
std::vector<std::uint8_t> pvr(const Header& h, const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> out;
    vnf::ByteWriter w(out);
    // Height comes before width. The fields are 4 bytes each, which puts the mipmap count at
    // offset 12, the flags at 16 and the data size at 20, the places the tests read with u32At.
    w.u32(h.headerSize).u32(h.height).u32(h.width).u32(h.mipmaps).u32(h.flags).u32(h.dataSize).u32(h.bpp);
    // The 16 zero bytes fill offsets 28 to 43, so the magic lands at 44 and the surface count at
    // 48, ending the header at 52.
    w.zeros(16).bytes(h.magic, 4).u32(h.surfaces);
    // The number of bytes appended is independent of h.dataSize, which lets tests build files
    // whose header and contents disagree.
    w.bytes(data.data(), data.size());
    return out;
}

std::vector<std::uint8_t> counting(std::size_t n)
{
    std::vector<std::uint8_t> v(n);
    // 7 is odd, so 256 successive bytes all differ and a level read from a wrong offset does not
    // match by chance.
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return v;
}

boost::intrusive_ptr<videotest::TestDriver> driver()
{
    auto d = videotest::makeDriver();
    for (auto f : {EVDF_TEXTURE_2D, EVDF_TEXTURE_CUBE_MAP, EVDF_TEXTURE_NPOT, EVDF_TEXTURE_NON_SQUARE,
                   EVDF_MIPMAP_GENERATION, EVDF_TEXTURE_3D})
        d->enable(f);
    return d;
}

// Reads a little-endian value. The top byte is widened to unsigned before the shift, because as a
// plain int a value of 0x80 or more would be shifted into the sign bit.
std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

TEST(Pvr, EveryWritableFormatReadsBackWithItsFlags)
{
    struct Case {
        E_PIXEL_FORMAT format;
        // Some formats share a code and differ in 0x8000 alone, such as the DXT1 pair 0x0020 and
        // 0x8020, so the loader has to look at that bit as well as at the code. The PVRTC entries
        // carry 0x200 too: 0x820D is 0x8000 + 0x200 + code 0x0D.
        std::uint32_t flags;
    } const cases[] = {
        {EPF_L8, 0x0007}, {EPF_L16, 0x003B}, {EPF_A8, 0x8039}, {EPF_L8A8, 0x8008}, {EPF_R5G6B5, 0x0002},
        {EPF_A4R4G4B4, 0x8000}, {EPF_R4G4B4A4, 0x8010}, {EPF_A1R5G5B5, 0x8001}, {EPF_R5G5B5A1, 0x8011},
        {EPF_R8G8B8, 0x0004}, {EPF_B8G8R8A8, 0x8005}, {EPF_RGBA16F, 0x8056}, {EPF_RGB32F, 0x8053},
        {EPF_RGBA32F, 0x8050}, {EPF_R8G8B8A8, 0x8012}, {EPF_A2B10G10R10, 0x802A},
        {EPF_COMPRESSED_RGB_S3TC_DXT1, 0x0020}, {EPF_COMPRESSED_RGBA_S3TC_DXT1, 0x8020},
        {EPF_COMPRESSED_RGBA_S3TC_DXT3, 0x8021}, {EPF_COMPRESSED_RGBA_S3TC_DXT5, 0x8023},
        {EPF_COMPRESSED_RGB_PVRTC_2BPP, 0x020C}, {EPF_COMPRESSED_RGBA_PVRTC_2BPP, 0x820C},
        {EPF_COMPRESSED_RGB_PVRTC_4BPP, 0x020D}, {EPF_COMPRESSED_RGBA_PVRTC_4BPP, 0x820D},
        {EPF_COMPRESSED_RGB8_ETC, 0x0036}, {EPF_COMPRESSED_RGB8_ETC_2, 0x0060},
        {EPF_COMPRESSED_RGB8_A4_ETC, 0x8060},
    };
    for (const Case& c : cases) {
        // 8 x 8 pixels is a whole number of blocks for the compressed formats as well, including
        // the 8 x 4 blocks of 2bpp PVRTC.
        boost::intrusive_ptr<CImage> image(new CImage(c.format, dimension2d<int>(8, 8)));
        std::memset(image->getData(), 0x5A, image->getDataSize());
        boost::intrusive_ptr<imagetest::MemoryWriteFile> out(new imagetest::MemoryWriteFile);
        ASSERT_TRUE(CImageWriterPVR().writeImage(out.get(), image.get())) << c.format;
        EXPECT_EQ(u32At(out->bytes, 16), c.flags) << c.format;
        EXPECT_EQ(u32At(out->bytes, 20), pixel_format::computeSizeInBytes(c.format, 8, 8)) << c.format;
        EXPECT_EQ(out->bytes.size(), 52u + pixel_format::computeSizeInBytes(c.format, 8, 8)) << c.format;
        auto file = imagetest::readFile(out->bytes, "f.pvr");
        STextureDesc desc;
        ASSERT_TRUE(CImageLoaderPVR().loadTextureHeader(file.get(), desc)) << c.format;
        EXPECT_EQ(desc.Format, c.format);
        // The twiddled bit must come back as the layout, since the format value itself does not
        // say how the blocks are ordered.
        EXPECT_EQ(desc.Layout, (c.flags & 0x200) ? ETL_SWIZZLED : ETL_LINEAR) << c.format;
        EXPECT_EQ(desc.Size, dimension2d<int>(8, 8));
        EXPECT_FALSE(desc.HasMipmaps);
    }
}

TEST(Pvr, WriterFlagsForMipmapsAndRefusedFormats)
{
    // With mipmaps this image has levels of 4, 2 and 1 pixels a side: 64 + 16 + 4 = 84 bytes. The
    // header then counts 2 levels, leaving out the first, and the flags gain 0x100.
    boost::intrusive_ptr<CImage> image(new CImage(EPF_R8G8B8A8, dimension2d<int>(4, 4), true));
    boost::intrusive_ptr<imagetest::MemoryWriteFile> out(new imagetest::MemoryWriteFile);
    ASSERT_TRUE(CImageWriterPVR().writeImage(out.get(), image.get()));
    EXPECT_EQ(u32At(out->bytes, 16), 0x8112u);
    EXPECT_EQ(u32At(out->bytes, 12), 2u);
    EXPECT_EQ(u32At(out->bytes, 20), 84u);
    EXPECT_EQ(std::memcmp(out->bytes.data() + 44, "PVR!", 4), 0);
    EXPECT_EQ(out->bytes.size(), 52u + 84u);

    videotest::LogLines log;
    boost::intrusive_ptr<CImage> bgr(new CImage(EPF_B8G8R8, dimension2d<int>(2, 2)));
    boost::intrusive_ptr<imagetest::MemoryWriteFile> none(new imagetest::MemoryWriteFile);
    EXPECT_FALSE(CImageWriterPVR().writeImage(none.get(), bgr.get()));
    // The refusal has to happen before the header is written, so that no partial file remains.
    EXPECT_TRUE(none->bytes.empty());
    EXPECT_TRUE(log.contains("Pixel format b04u not supported by PVR", ELL_ERROR));

    // The complete file needs 52 + 84 = 136 bytes. A limit of 20 fails inside the header and one
    // of 122 inside the pixel data, so the results of both writes have to be checked by the
    // writer.
    for (std::size_t limit : {20u, 52u + 70u}) {
        boost::intrusive_ptr<imagetest::MemoryWriteFile> full(new imagetest::MemoryWriteFile(limit));
        EXPECT_FALSE(CImageWriterPVR().writeImage(full.get(), image.get())) << limit;
    }
}

TEST(Pvr, HeaderRefusals)
{
    struct Case {
        const char* what;
        Header header;
        std::size_t dataBytes;
        const char* line; // null: refused without a line
    };
    // Starts from the valid default header and applies one change, so that a refusal can be traced
    // to the altered fields.
    auto with = [](auto change) {
        Header h;
        change(h);
        return h;
    };
    // Where a case is not about size, the data matches the header: five faces come with 5 * 64 =
    // 320 bytes, and the twiddled case with 4 * 4 * 2 = 32. Otherwise the size check could hide
    // the one meant. A 4 x 4 image needs 2 further levels, so a count of 1 is an incomplete chain.
    std::vector<Case> const cases = {
        {"magic", with([](Header& h) { h.magic = "PVR?"; }), 64, nullptr},
        {"header size", with([](Header& h) { h.headerSize = 44; }), 64, nullptr},
        {"file size", Header{}, 63, "loading f.pvr: file size mismatches header info"},
        {"cube of five faces", with([](Header& h) { h.flags |= 0x1000; h.surfaces = 5; }), 320, nullptr},
        {"cube of one face's data", with([](Header& h) { h.flags |= 0x1000; h.surfaces = 6; }), 64,
         "loading f.pvr: file size mismatches header info"},
        {"twiddled plain pixels", with([](Header& h) { h.flags = 0x0202; h.dataSize = 32; }), 32,
         "loading f.pvr: twiddled format not supported"},
        {"unknown code", with([](Header& h) { h.flags = 0x30; }), 64, "loading f.pvr: pixel format 3002u not supported"},
        {"mipmap flag without levels", with([](Header& h) { h.flags |= 0x100; }), 64, nullptr},
        {"incomplete chain", with([](Header& h) { h.flags |= 0x100; h.mipmaps = 1; }), 64,
         "loading f.pvr: incomplete mipmap chain not supported"},
        {"no width", with([](Header& h) { h.width = 0; }), 64, nullptr},
    };
    for (const Case& c : cases) {
        videotest::LogLines log;
        auto file = imagetest::readFile(pvr(c.header, std::vector<std::uint8_t>(c.dataBytes)), "f.pvr");
        STextureDesc desc;
        EXPECT_FALSE(CImageLoaderPVR().loadTextureHeader(file.get(), desc)) << c.what;
        // Silence is tested as strictly as a message: a case without an expected line fails if the
        // loader logs something.
        if (c.line)
            EXPECT_TRUE(log.contains(c.line, ELL_ERROR)) << c.what;
        else
            EXPECT_TRUE(log.lines().empty()) << c.what;
    }
}

TEST(Pvr, CompleteChainsAreAcceptedByTheirLongestSide)
{
    Header h;
    h.width = 256;
    h.height = 128;
    h.flags = 0x0107; // L8 with mipmaps
    // The longest side decides: 256 halves eight times down to 1, while 128 would need seven. The
    // size call takes 9 because it counts the first level too.
    h.mipmaps = 8;
    h.dataSize = pixel_format::computeSizeInBytes(EPF_L8, 256, 128, 9, false);
    auto file = imagetest::readFile(pvr(h, std::vector<std::uint8_t>(h.dataSize)), "f.pvr");
    STextureDesc desc;
    ASSERT_TRUE(CImageLoaderPVR().loadTextureHeader(file.get(), desc));
    EXPECT_TRUE(desc.HasMipmaps);
    EXPECT_EQ(desc.Format, EPF_L8);

    videotest::LogLines log;
    // Seven levels would be enough for the shorter side but stop at 2 x 1. The data size is left
    // as it was, so the message shows that the chain is what the loader objected to.
    h.mipmaps = 7;
    auto short7 = imagetest::readFile(pvr(h, std::vector<std::uint8_t>(h.dataSize)), "f.pvr");
    EXPECT_FALSE(CImageLoaderPVR().loadTextureHeader(short7.get(), desc));
    EXPECT_TRUE(log.contains("loading f.pvr: incomplete mipmap chain not supported", ELL_ERROR));
}

TEST(Pvr, ImagesReadOnlyTheirCodesAndHoldPackedLevels)
{
    Header h;
    h.flags = 0x0113; // R5G6B5 (code 19) with mipmaps
    h.mipmaps = 2;
    // Levels of 4, 2 and 1 pixels a side at 2 bytes per pixel, so they start at offsets 0, 32 and
    // 40.
    h.dataSize = 32 + 8 + 2;
    auto data = counting(h.dataSize);
    // The temporary file lives until the end of the full expression, so the raw pointer stays
    // valid during the load.
    auto image = CImageLoaderPVR().loadImage(imagetest::readFile(pvr(h, data)).get());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getColorFormat(), EPF_R5G6B5);
    // On an image the count leaves out the first level: 2 here, with getLevelData accepting 1 and
    // 2.
    ASSERT_EQ(image->getMipMapCount(), 2u);
    EXPECT_EQ(std::memcmp(image->getData(), data.data(), 32), 0);
    EXPECT_EQ(std::memcmp(image->getLevelData(1), data.data() + 32, 8), 0);
    EXPECT_EQ(std::memcmp(image->getLevelData(2), data.data() + 40, 2), 0);

    videotest::LogLines log;
    // Code 2 is R5G6B5 as well, the one the writer uses. Data and mipmap count stay the same, so
    // the code alone causes the refusal.
    h.flags = 0x0102; // code 2: textures only
    EXPECT_FALSE(CImageLoaderPVR().loadImage(imagetest::readFile(pvr(h, data)).get()));
    EXPECT_TRUE(log.contains("PVR loader: unsupported format", ELL_ERROR));
}

TEST(Pvr, ImagesWhoseDataFallsShortAreRefused)
{
    Header h;
    h.flags = 0x0012; // R8G8B8A8, 4 x 4 = 64 bytes
    // Three ways to fall short: the file ends early, the header promises less than the 64 bytes
    // the image needs, and the header promises far more than there is. In the last one, adding the
    // 52 header bytes in 32 bits would wrap 0xFFFFFFF0 to 36, which looks as if it fits, so the
    // check must not rely on such a sum.
    for (auto [dataSize, bytes] : {std::pair{64u, 40u}, {32u, 32u}, {0xFFFFFFF0u, 64u}}) {
        videotest::LogLines log;
        h.dataSize = dataSize;
        EXPECT_FALSE(CImageLoaderPVR().loadImage(imagetest::readFile(pvr(h, counting(bytes)), "c.pvr").get()))
            << dataSize << " " << bytes;
        EXPECT_TRUE(log.contains("corrupt PVR file: c.pvr", ELL_ERROR)) << dataSize;
    }
}

TEST(Pvr, TextureRoadReadsWhatTheWriterWrote)
{
    auto d = driver();
    STextureDesc cubeDesc = videotest::desc2D(8, 8, EPF_R8G8B8A8, true);
    cubeDesc.Type = ETT_CUBE_MAP;
    auto source = d->createTexture("src", cubeDesc);
    ASSERT_TRUE(source);
    auto* bytes = static_cast<std::uint8_t*>(source->map(EBMA_WRITE_CLIENT));
    ASSERT_NE(bytes, nullptr);
    // Gives neighbouring bytes different values, so that faces or levels put in the wrong place
    // show up in the comparisons below.
    for (std::uint32_t i = 0; i < source->computeSizeInBytes(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 13);
    // The mapping is closed before the writer reads the texture.
    source->unmap();

    boost::intrusive_ptr<imagetest::MemoryWriteFile> out(new imagetest::MemoryWriteFile);
    ASSERT_TRUE(CImageWriterPVR().writeTexture(out.get(), source));
    // The six faces are counted in the surface field at the end of the header.
    EXPECT_EQ(u32At(out->bytes, 48), 6u);
    EXPECT_EQ(u32At(out->bytes, 16), 0x9112u); // R8G8B8A8, mipmaps, cube

    CImageLoaderPVR loader;
    // Full size: every face and level equal.
    {
        // A fresh file object for each part, as reading moves the position in the file.
        auto file = imagetest::readFile(out->bytes, "cube.pvr");
        STextureDesc desc;
        // The header comes first because it fills the description from which the texture is
        // created and the data is then read.
        ASSERT_TRUE(loader.loadTextureHeader(file.get(), desc));
        EXPECT_EQ(desc.Type, ETT_CUBE_MAP);
        auto texture = d->createTexture("full", desc);
        ASSERT_TRUE(loader.loadTextureData(file.get(), texture, desc));
        // An 8 x 8 face has four levels: 8, 4, 2 and 1 pixels a side.
        for (unsigned face = 0; face < 6; ++face)
            for (unsigned level = 0; level < 4; ++level) {
                std::uint32_t const size = pixel_format::computeMipmapSizeInBytes(EPF_R8G8B8A8, 8, 8,
                                                                                 static_cast<std::uint8_t>(level), false);
                EXPECT_EQ(std::memcmp(texture->getDataInternal(face, level), source->getDataInternal(face, level), size), 0)
                    << face << " " << level;
            }
    }
    // 2 x 2: each face skips its 8 x 8 and 4 x 4 levels.
    {
        auto file = imagetest::readFile(out->bytes, "cube.pvr");
        STextureDesc desc;
        ASSERT_TRUE(loader.loadTextureHeader(file.get(), desc));
        // Asking for a smaller size than the file holds makes the loader start at the matching
        // level, here the third one of each face.
        desc.Size = dimension2d<int>(2, 2);
        auto texture = d->createTexture("small", desc);
        ASSERT_TRUE(texture);
        // On a texture the count includes the first level, unlike getMipMapCount on an image: 2 x
        // 2 and 1 x 1 make 2.
        ASSERT_EQ(texture->getMipmapCount(), 2u);
        ASSERT_TRUE(loader.loadTextureData(file.get(), texture, desc));
        for (unsigned face = 0; face < 6; ++face)
            for (unsigned level = 0; level < 2; ++level)
                EXPECT_EQ(std::memcmp(texture->getDataInternal(face, level), source->getDataInternal(face, level + 2),
                                      level == 0 ? 16 : 4),
                          0)
                    << face << " " << level;
    }
    // A size that is no level of the file is refused.
    {
        auto file = imagetest::readFile(out->bytes, "cube.pvr");
        STextureDesc desc;
        ASSERT_TRUE(loader.loadTextureHeader(file.get(), desc));
        // Halving 8 gives 4, 2 and 1, so no level is 3 x 3, and the loader must refuse rather than
        // pick a near one.
        desc.Size = dimension2d<int>(3, 3);
        auto texture = d->createTexture("odd", desc);
        EXPECT_FALSE(loader.loadTextureData(file.get(), texture, desc));
    }
}

TEST(Pvr, SingleLevelTexturesAndTexturesWithoutData)
{
    auto d = driver();
    auto texture = d->createTexture("t", videotest::desc2D(2, 2, EPF_L8, false));
    boost::intrusive_ptr<imagetest::MemoryWriteFile> out(new imagetest::MemoryWriteFile);
    // Nothing has been stored in the texture yet, so there is nothing to write. The same output
    // file is used again below, and its final size also shows that this call added no bytes.
    EXPECT_FALSE(CImageWriterPVR().writeTexture(out.get(), texture));
    auto* p = static_cast<std::uint8_t*>(texture->map(EBMA_WRITE_CLIENT));
    std::memcpy(p, "\x01\x02\x03\x04", 4);
    texture->unmap();
    ASSERT_TRUE(CImageWriterPVR().writeTexture(out.get(), texture));
    EXPECT_EQ(u32At(out->bytes, 16), 0x0007u);
    // 52 header bytes plus 2 x 2 pixels of one byte. The flags above carry neither the mipmap nor
    // the cube bit.
    EXPECT_EQ(out->bytes.size(), 56u);
    auto image = CImageLoaderPVR().loadImage(imagetest::readFile(out->bytes).get());
    EXPECT_FALSE(image); // code 7 is read only into textures
}

TEST(Pvr, ContentAndNameTests)
{
    CImageLoaderPVR loader;
    auto good = imagetest::readFile(pvr(Header{}, std::vector<std::uint8_t>(64)));
    EXPECT_TRUE(loader.isALoadableFileFormat(good.get()));
    // The check leaves the position just behind the header, at the first data byte.
    EXPECT_EQ(good->getPos(), 52);
    Header bad;
    // Three of the four characters are right, so the last one has to be compared as well.
    bad.magic = "PVR ";
    auto other = imagetest::readFile(pvr(bad, {}));
    EXPECT_FALSE(loader.isALoadableFileFormat(other.get()));
    // One byte short of a header; the check must fail on the length instead of using a partly read
    // one.
    auto tiny = imagetest::readFile(std::vector<std::uint8_t>(51));
    EXPECT_FALSE(loader.isALoadableFileFormat(tiny.get()));
    EXPECT_TRUE(loader.isALoadableFileExtension("a.pvr"));
    // The loader's name test is case-sensitive, while the writer's accepts both spellings.
    EXPECT_FALSE(loader.isALoadableFileExtension("a.PVR"));
    EXPECT_TRUE(CImageWriterPVR().isAWriteableFileExtension("a.PVR"));
    EXPECT_TRUE(loader.hasTextureLoadInterface());
}

} // namespace
