// vnimageseeds <directory>: writes a few small images per format with the engine's writers,
// one sub-directory per format (tga, png, jpg, ...), as fuzz seeds.
#include "lumora/video/image/CImage.h"
#include "lumora/video/image/CImageWriterDDS.h"
#include "lumora/video/image/CImageWriterJPG.h"
#include "lumora/video/image/CImageWriterPNG.h"
#include "lumora/video/image/CImageWriterPVR.h"
#include "lumora/video/image/CImageWriterTGA.h"
#include "vnf/base/ByteWriter.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::video;

namespace {

class VectorWriteFile : public io::IWriteFile {
public:
    int write(const void* buffer, unsigned int size) override
    {
        const auto* p = static_cast<const unsigned char*>(buffer);
        Bytes.insert(Bytes.end(), p, p + size);
        return static_cast<int>(size);
    }
    bool flush() override { return true; }
    bool seek(long, bool) override { return false; }
    long getPos() const override { return static_cast<long>(Bytes.size()); }
    const char* getFileName() const override { return "seed"; }
    const char* getFullPath() const override { return "seed"; }
    std::vector<unsigned char> Bytes;
};

// A block of bytes for formats without pixel access (compressed, luminance).
boost::intrusive_ptr<CImage> pattern(E_PIXEL_FORMAT format, int w, int h, bool mipmaps)
{
    boost::intrusive_ptr<CImage> image(new CImage(format, core::dimension2d<int>(w, h), mipmaps));
    auto* bytes = static_cast<unsigned char*>(image->getData());
    for (std::uint32_t i = 0; i < image->getDataSize(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 37 + 11);
    return image;
}

// A small gradient with varying alpha, so every channel carries something.
boost::intrusive_ptr<CImage> sample(E_PIXEL_FORMAT format, int w, int h)
{
    boost::intrusive_ptr<CImage> image(new CImage(format, core::dimension2d<int>(w, h)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image->setPixel(x, y, SColor(static_cast<unsigned>(255 - x * 16), static_cast<unsigned>(x * 32),
                                         static_cast<unsigned>(y * 32), static_cast<unsigned>((x + y) * 8)));
    return image;
}

bool save(const std::filesystem::path& dir, const char* name, const IImageWriter& writer, CImage* image,
          std::uint32_t parameter = 0)
{
    boost::intrusive_ptr<VectorWriteFile> file(new VectorWriteFile);
    if (!writer.writeImage(file.get(), image, parameter))
        return false;
    std::filesystem::create_directories(dir);
    FILE* out = std::fopen((dir / name).c_str(), "wb");
    if (out == nullptr)
        return false;
    bool const ok = std::fwrite(file->Bytes.data(), 1, file->Bytes.size(), out) == file->Bytes.size();
    return std::fclose(out) == 0 && ok;
}

bool saveBytes(const std::filesystem::path& dir, const char* name, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::create_directories(dir);
    FILE* out = std::fopen((dir / name).c_str(), "wb");
    if (out == nullptr)
        return false;
    bool const ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && ok;
}

// BMP has no writer: its seeds are assembled field by field. headerTail holds the words of a
// header longer than 40 bytes.
bool saveBmp(const std::filesystem::path& dir, const char* name, std::uint16_t bpp, std::uint32_t compression,
             const std::vector<std::uint32_t>& entries, const std::vector<unsigned char>& pixels, int w, int h,
             const std::vector<std::uint32_t>& headerTail = {})
{
    std::vector<std::uint8_t> bytes;
    vnf::ByteWriter b(bytes);
    auto const tail = static_cast<std::uint32_t>(headerTail.size()) * 4;
    b.bytes("BM").u32(0).u32(0).u32(54 + tail + static_cast<std::uint32_t>(entries.size()) * 4).u32(40 + tail);
    b.i32(w).i32(h).u16(1).u16(bpp).u32(compression).u32(static_cast<std::uint32_t>(pixels.size())).zeros(16);
    for (std::uint32_t e : headerTail)
        b.u32(e);
    for (std::uint32_t e : entries)
        b.u32(e);
    b.bytes(pixels.data(), pixels.size());
    return saveBytes(dir, name, bytes);
}

// TGA files the writer does not make (grey, right to left), assembled field by field.
bool saveTga(const std::filesystem::path& dir, const char* name, std::uint8_t type, std::uint8_t depth,
             std::uint8_t descriptor, int w, int h, const std::vector<unsigned char>& pixels)
{
    std::vector<std::uint8_t> bytes;
    vnf::ByteWriter b(bytes);
    b.u8(0).u8(0).u8(type).zeros(5).u16(0).u16(0);
    b.u16(static_cast<std::uint16_t>(w)).u16(static_cast<std::uint16_t>(h)).u8(depth).u8(descriptor);
    b.bytes(pixels.data(), pixels.size());
    b.u32(0).u32(0).cstr("TRUEVISION-XFILE.");
    return saveBytes(dir, name, bytes);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vnimageseeds <directory>\n");
        return 2;
    }
    std::filesystem::path const root(argv[1]);
    CImageWriterTGA tga;
    CImageWriterPNG png;
    CImageWriterJPG jpg;
    CImageWriterPVR pvr;
    CImageWriterDDS dds;
    bool ok = true;
    ok &= save(root / "tga", "rgba32.tga", tga, sample(EPF_R8G8B8A8, 8, 4).get());
    ok &= save(root / "tga", "rgb24.tga", tga, sample(EPF_R8G8B8, 5, 3).get());
    ok &= save(root / "tga", "argb16.tga", tga, sample(EPF_A1R5G5B5, 4, 4).get());
    ok &= save(root / "png", "rgba.png", png, sample(EPF_R8G8B8A8, 8, 4).get());
    ok &= save(root / "png", "rgb.png", png, sample(EPF_R8G8B8, 5, 3).get());
    ok &= save(root / "png", "argb.png", png, sample(EPF_A8R8G8B8, 3, 3).get());
    ok &= save(root / "jpg", "q75.jpg", jpg, sample(EPF_R8G8B8, 16, 8).get());
    ok &= save(root / "jpg", "q20.jpg", jpg, sample(EPF_R8G8B8A8, 9, 9).get(), 20);
    ok &= save(root / "pvr", "rgba-mipmaps.pvr", pvr, pattern(EPF_R8G8B8A8, 8, 4, true).get());
    ok &= save(root / "pvr", "pvrtc4.pvr", pvr, pattern(EPF_COMPRESSED_RGBA_PVRTC_4BPP, 8, 8, false).get());
    ok &= save(root / "pvr", "etc1.pvr", pvr, pattern(EPF_COMPRESSED_RGB8_ETC, 8, 8, false).get());
    ok &= save(root / "pvr", "l8.pvr", pvr, pattern(EPF_L8, 5, 3, false).get());
    ok &= save(root / "dds", "dxt1.dds", dds, pattern(EPF_COMPRESSED_RGBA_S3TC_DXT1, 8, 8, false).get());
    ok &= save(root / "dds", "dxt5-mipmaps.dds", dds, pattern(EPF_COMPRESSED_RGBA_S3TC_DXT5, 8, 4, true).get());
    ok &= save(root / "dds", "bgra.dds", dds, sample(EPF_B8G8R8A8, 5, 3).get());
    ok &= save(root / "dds", "l8-mipmaps.dds", dds, pattern(EPF_L8, 4, 4, true).get());
    ok &= saveBmp(root / "bmp", "rgb24.bmp", 24, 0, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}, 2, 2);
    ok &= saveBmp(root / "bmp", "pal8-rle.bmp", 8, 1, {0xFF0000, 0xFF00, 0xFF},
                  {3, 1, 0, 0, 0, 2, 1, 0, 2, 2, 0, 1}, 4, 2);
    ok &= saveBmp(root / "bmp", "pal4-rle.bmp", 4, 2, {0xFF0000, 0xFF00, 0xFF, 0xFFFFFF},
                  {3, 0x12, 0, 3, 0x30, 0x10, 0, 0, 2, 0x33, 0, 1}, 4, 2);
    ok &= saveBmp(root / "bmp", "masks16.bmp", 16, 3, {0xF800, 0x07E0, 0x001F}, {1, 2, 3, 4}, 2, 1);
    ok &= saveBmp(root / "bmp", "mono.bmp", 1, 0, {0, 0xFFFFFF}, {0xA0, 0, 0, 0}, 3, 1);
    ok &= saveBmp(root / "bmp", "pal8-rle-pitch.bmp", 8, 1, {0xFF0000, 0xFF00, 0xFF},
                  {4, 1, 0, 0, 4, 2, 0, 0, 0, 1}, 3, 2);
    ok &= saveBmp(root / "bmp", "pal4-rle-odd.bmp", 4, 2, {0xFF0000, 0xFF00, 0xFF, 0xFFFFFF},
                  {0, 3, 0x12, 0x30, 2, 0x31, 0, 0, 1, 0x20, 0, 2, 2, 0, 2, 0x13, 0, 1}, 7, 2);
    std::vector<std::uint32_t> v5 = {0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0x73524742};
    v5.resize(21, 0);
    ok &= saveBmp(root / "bmp", "pal8-v5.bmp", 8, 0, {0xFF0000, 0xFF00, 0xFF}, {0, 1, 2, 1}, 4, 1, v5);
    ok &= saveBmp(root / "bmp", "masks32-v5.bmp", 32, 3, {}, {1, 2, 3, 4, 5, 6, 7, 8}, 2, 1, v5);
    ok &= saveTga(root / "tga", "rgb24-right-to-left.tga", 2, 24, 0x30, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    ok &= saveTga(root / "tga", "grey16.tga", 3, 16, 0x08, 2, 2, {0x10, 0xFF, 0x80, 0x40, 0xF0, 0x00, 0x00, 0x80});
    ok &= saveTga(root / "tga", "rle32-right-to-left.tga", 10, 32, 0x18, 3, 1,
                  {0x81, 1, 2, 3, 4, 0x00, 5, 6, 7, 8});
    if (!ok) {
        std::fprintf(stderr, "vnimageseeds: a seed could not be written\n");
        return 1;
    }
    return 0;
}
