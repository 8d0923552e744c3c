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
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::video;

namespace {

// Collects a writer's output in memory, so that a file on disk is opened only once the writer has
// succeeded. It can only append: seek refuses, so it suits writers that produce their bytes
// strictly in order.
class VectorWriteFile : public io::IWriteFile {
public:
    // Takes the whole buffer or throws when memory runs out, so a writer never sees a short write;
    // a size of 0 adds nothing.
    int write(const void* buffer, unsigned int size) override
    {
        const auto* p = static_cast<const unsigned char*>(buffer);
        Bytes.insert(Bytes.end(), p, p + size);
        return static_cast<int>(size);
    }
    bool flush() override { return true; }
    bool seek(long, bool) override { return false; }
    // As bytes are only ever appended, the position is always the byte count.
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
    // The cast keeps the low 8 bits: byte 0 is 11, byte 1 is 48, and byte 7 is 270 - 256 = 14.
    // Since 37 is odd, 256 bytes pass before the sequence repeats.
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

// Encodes into memory first, then copies the bytes to disk, so a writer that refuses the image
// leaves neither a file nor a new directory. The parameter goes to the writer unchanged.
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
    // fclose comes first so that the file is closed even after a short write. Its result counts as
    // well, because buffered bytes may reach the disk only here.
    return std::fclose(out) == 0 && ok;
}

// Does the disk half of save for bytes that are already assembled; saveBmp and saveTga end here.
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
    // The pixel offset is the 14-byte file header, the 40-byte info header, the tail and the
    // entries. With 21 tail words and 3 entries it is 54 + 84 + 12 = 150, and the header size is
    // 124. The file size field stays 0.
    b.bytes("BM").u32(0).u32(0).u32(54 + tail + static_cast<std::uint32_t>(entries.size()) * 4).u32(40 + tail);
    // A positive height means that the bottom row comes first in the pixel data. The sixteen zero
    // bytes cover the resolution and the colour counts and complete the 40 bytes.
    b.i32(w).i32(h).u16(1).u16(bpp).u32(compression).u32(static_cast<std::uint32_t>(pixels.size())).zeros(16);
    for (std::uint32_t e : headerTail)
        b.u32(e);
    // The entries are palette colours or, with compression 3 and a 40-byte header, the channel
    // masks; both sit between header and pixels.
    for (std::uint32_t e : entries)
        b.u32(e);
    // The pixels go out as given, so callers must supply row padding or run-length codes
    // themselves.
    b.bytes(pixels.data(), pixels.size());
    return saveBytes(dir, name, bytes);
}

// TGA files the writer does not make (grey, right to left), assembled field by field.
bool saveTga(const std::filesystem::path& dir, const char* name, std::uint8_t type, std::uint8_t depth,
             std::uint8_t descriptor, int w, int h, const std::vector<unsigned char>& pixels)
{
    std::vector<std::uint8_t> bytes;
    vnf::ByteWriter b(bytes);
    // No identification text and no colour map, so the five bytes of colour map description are
    // zero, as is the origin. With the size, depth and descriptor this makes the 18-byte header,
    // and the pixels follow directly.
    b.u8(0).u8(0).u8(type).zeros(5).u16(0).u16(0);
    b.u16(static_cast<std::uint16_t>(w)).u16(static_cast<std::uint16_t>(h)).u8(depth).u8(descriptor);
    b.bytes(pixels.data(), pixels.size());
    // The two zero offsets in the footer say that there is no extension area and no developer
    // area.
    b.u32(0).u32(0).cstr("TRUEVISION-XFILE.");
    return saveBytes(dir, name, bytes);
}

// The engine's PNG writer writes 8-bit RGB and RGBA only; the reader takes every PNG, so the
// other colour types, bit depths, transparency chunks and interlacing are written with libpng.
struct PngKind {
    const char* name;
    int colorType;
    int bitDepth;
    bool interlaced;
    // Adds a tRNS chunk: alpha values for a palette, one transparent colour for grey and RGB. It
    // must stay false for the types with an alpha channel, where PNG forbids the chunk.
    bool transparency;
};

// Writes one small image of the given kind straight to disk through libpng. The order is fixed:
// header, palette and transparency are set, then written, then come the rows and the end chunk.
bool savePngKind(const std::filesystem::path& dir, const PngKind& kind)
{
    const int w = 7, h = 5; // odd sides leave some interlace passes short or empty
    std::filesystem::create_directories(dir);
    FILE* out = std::fopen((dir / kind.name).c_str(), "wb");
    if (out == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports later errors by jumping back to this setjmp, which then returns non-zero. The
    // same cleanup thus serves a failed creation and a failed write; after the latter a partial
    // file stays behind.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        return false;
    }
    png_init_io(png, out);
    // The header has to be set before the rest, since the channel count and the row size asked for
    // below depend on it.
    png_set_IHDR(png, info, w, h, kind.bitDepth, kind.colorType,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The largest sample value: 1 for 1 bit, 15 for 4 bits, 65535 for 16 bits. For a palette it is
    // also the last index.
    const int maxValue = (1 << kind.bitDepth) - 1;
    if (kind.colorType == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> palette(static_cast<std::size_t>(maxValue + 1));
        std::vector<png_byte> alpha(palette.size());
        for (std::size_t i = 0; i < palette.size(); ++i) {
            palette[i] = png_color{static_cast<png_byte>(i * 37), static_cast<png_byte>(255 - i * 11),
                                   static_cast<png_byte>(i * 5)};
            alpha[i] = static_cast<png_byte>(255 - i * 40);
        }
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        // At most three entries get an alpha value: 255, 215 and 175. PNG treats palette entries
        // beyond the end of the chunk as opaque. A 1-bit palette has two entries, hence the
        // minimum.
        if (kind.transparency)
            png_set_tRNS(png, info, alpha.data(), static_cast<int>(std::min<std::size_t>(alpha.size(), 3)), nullptr);
    } else if (kind.transparency) {
        // PNG uses the grey field or the three colour fields, depending on the colour type. For
        // 4-bit grey the key is 15 / 3 = 5, which is the value of the pixel at x = 0, y = 1, so
        // that pixel becomes transparent.
        png_color_16 key{};
        key.gray = static_cast<png_uint_16>(maxValue / 3);
        key.red = static_cast<png_uint_16>(maxValue / 2);
        key.green = 0;
        key.blue = static_cast<png_uint_16>(maxValue);
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    // Writes the chunks set so far, so the palette and transparency must be in place before this
    // call.
    png_write_info(png, info);
    if (kind.bitDepth == 16)
        png_set_swap(png); // rows below are built little-endian
    const int channels = png_get_channels(png, info);
    // Sub-byte rows round up to whole bytes: seven pixels of 2 bits are 14 bits, so 2 bytes.
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<std::vector<png_byte>> rows(h, std::vector<png_byte>(rowBytes));
    for (int y = 0; y < h; ++y) {
        unsigned accumulator = 0, used = 0;
        std::size_t at = 0;
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                // The remainder keeps the value within the bit depth, and for palette images
                // within the palette. At depth 4, x = 6 and y = 0 give 18 % 16 = 2.
                const unsigned value = static_cast<unsigned>((x * 3 + y * 5 + c * 7) % (maxValue + 1));
                if (kind.bitDepth == 16) {
                    // Multiplying by 257 puts the value in both bytes, and adding x makes them
                    // differ after the first column, so a wrong byte order would show. Value 8 at
                    // x = 1 gives 0x0809, stored as 09 08.
                    const unsigned wide = value * 257u + static_cast<unsigned>(x);
                    rows[y][at++] = static_cast<png_byte>(wide & 0xFF);
                    rows[y][at++] = static_cast<png_byte>(wide >> 8);
                } else if (kind.bitDepth == 8) {
                    rows[y][at++] = static_cast<png_byte>(value);
                } else {
                    // Packs samples from the highest bit down, as PNG wants the leftmost pixel
                    // there. The depths 1, 2 and 4 divide 8, so used reaches exactly 8 and no
                    // sample straddles two bytes.
                    accumulator = (accumulator << kind.bitDepth) | value;
                    used += static_cast<unsigned>(kind.bitDepth);
                    if (used == 8) {
                        rows[y][at++] = static_cast<png_byte>(accumulator);
                        accumulator = used = 0;
                    }
                }
            }
        // Moves a partly filled last byte to the high end. At depth 4 the seventh pixel stands
        // alone, so the value 2 becomes 0x20. The byte exists because the row size was rounded up.
        if (used != 0)
            rows[y][at] = static_cast<png_byte>(accumulator << (8 - used));
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    // png_write_image runs the interlace passes itself and reads the rows once per pass, so all of
    // them must stay in memory, unmoved, until it returns.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(out) == 0;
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
    // The &= operator does not short-circuit, so each seed is tried even after a failure. The
    // temporary image lives until the end of the statement, which covers the use of its raw
    // pointer.
    ok &= save(root / "tga", "rgba32.tga", tga, sample(EPF_R8G8B8A8, 8, 4).get());
    ok &= save(root / "tga", "rgb24.tga", tga, sample(EPF_R8G8B8, 5, 3).get());
    ok &= save(root / "tga", "argb16.tga", tga, sample(EPF_A1R5G5B5, 4, 4).get());
    ok &= save(root / "png", "rgba.png", png, sample(EPF_R8G8B8A8, 8, 4).get());
    ok &= save(root / "png", "rgb.png", png, sample(EPF_R8G8B8, 5, 3).get());
    ok &= save(root / "png", "argb.png", png, sample(EPF_A8R8G8B8, 3, 3).get());
    // Depths below 8 appear only with grey and palette, and 16 never with a palette, because PNG
    // allows no other pairs.
    static const PngKind pngKinds[] = {
        {"gray1.png", PNG_COLOR_TYPE_GRAY, 1, false, false},
        {"gray2-adam7.png", PNG_COLOR_TYPE_GRAY, 2, true, false},
        {"gray4-trns.png", PNG_COLOR_TYPE_GRAY, 4, false, true},
        {"gray8.png", PNG_COLOR_TYPE_GRAY, 8, false, false},
        {"gray16-trns-adam7.png", PNG_COLOR_TYPE_GRAY, 16, true, true},
        {"rgb8-trns.png", PNG_COLOR_TYPE_RGB, 8, false, true},
        {"rgb16.png", PNG_COLOR_TYPE_RGB, 16, false, false},
        {"rgb16-trns-adam7.png", PNG_COLOR_TYPE_RGB, 16, true, true},
        {"palette1.png", PNG_COLOR_TYPE_PALETTE, 1, false, false},
        {"palette2-trns.png", PNG_COLOR_TYPE_PALETTE, 2, false, true},
        {"palette4-trns-adam7.png", PNG_COLOR_TYPE_PALETTE, 4, true, true},
        {"palette8-trns.png", PNG_COLOR_TYPE_PALETTE, 8, false, true},
        {"gray-alpha8.png", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
        {"gray-alpha16-adam7.png", PNG_COLOR_TYPE_GRAY_ALPHA, 16, true, false},
        {"rgba8-adam7.png", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false},
        {"rgba16.png", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false},
    };
    for (const PngKind& kind : pngKinds)
        ok &= savePngKind(root / "png", kind);
    ok &= save(root / "jpg", "q75.jpg", jpg, sample(EPF_R8G8B8, 16, 8).get());
    // Nine pixels a side is no multiple of the 8-pixel JPEG block, so the blocks at the edges are
    // only partly covered by the image.
    ok &= save(root / "jpg", "q20.jpg", jpg, sample(EPF_R8G8B8A8, 9, 9).get(), 20);
    ok &= save(root / "pvr", "rgba-mipmaps.pvr", pvr, pattern(EPF_R8G8B8A8, 8, 4, true).get());
    ok &= save(root / "pvr", "pvrtc4.pvr", pvr, pattern(EPF_COMPRESSED_RGBA_PVRTC_4BPP, 8, 8, false).get());
    ok &= save(root / "pvr", "etc1.pvr", pvr, pattern(EPF_COMPRESSED_RGB8_ETC, 8, 8, false).get());
    ok &= save(root / "pvr", "l8.pvr", pvr, pattern(EPF_L8, 5, 3, false).get());
    ok &= save(root / "dds", "dxt1.dds", dds, pattern(EPF_COMPRESSED_RGBA_S3TC_DXT1, 8, 8, false).get());
    // The smaller mipmap levels of an 8 by 4 image fall below the 4 by 4 compression block, yet
    // each still takes a whole block.
    ok &= save(root / "dds", "dxt5-mipmaps.dds", dds, pattern(EPF_COMPRESSED_RGBA_S3TC_DXT5, 8, 4, true).get());
    ok &= save(root / "dds", "bgra.dds", dds, sample(EPF_B8G8R8A8, 5, 3).get());
    ok &= save(root / "dds", "l8-mipmaps.dds", dds, pattern(EPF_L8, 4, 4, true).get());
    // Two pixels take 6 bytes, and BMP rows are padded to a multiple of 4, hence the two zeros
    // after each row.
    ok &= saveBmp(root / "bmp", "rgb24.bmp", 24, 0, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}, 2, 2);
    // Run-length codes: three pixels of index 1, end of line, a move by 1 right and 0 up, two
    // pixels of index 2, end of bitmap.
    ok &= saveBmp(root / "bmp", "pal8-rle.bmp", 8, 1, {0xFF0000, 0xFF00, 0xFF},
                  {3, 1, 0, 0, 0, 2, 1, 0, 2, 2, 0, 1}, 4, 2);
    ok &= saveBmp(root / "bmp", "pal4-rle.bmp", 4, 2, {0xFF0000, 0xFF00, 0xFF, 0xFFFFFF},
                  {3, 0x12, 0, 3, 0x30, 0x10, 0, 0, 2, 0x33, 0, 1}, 4, 2);
    ok &= saveBmp(root / "bmp", "masks16.bmp", 16, 3, {0xF800, 0x07E0, 0x001F}, {1, 2, 3, 4}, 2, 1);
    // 0xA0 is 1010 0000 in binary, so the three pixels are 1, 0, 1; the zeros pad the row to 4
    // bytes.
    ok &= saveBmp(root / "bmp", "mono.bmp", 1, 0, {0, 0xFFFFFF}, {0xA0, 0, 0, 0}, 3, 1);
    // The runs of 4 fill the row padded to 4 bytes, not just the image width of 3.
    ok &= saveBmp(root / "bmp", "pal8-rle-pitch.bmp", 8, 1, {0xFF0000, 0xFF00, 0xFF},
                  {4, 1, 0, 0, 4, 2, 0, 0, 0, 1}, 3, 2);
    // The first row has a literal run of three pixels (1, 2, 3) and then a run of two, which so
    // starts in the middle of a byte. In the second row one pixel and a move by 2 lead to column
    // 3, again an odd start.
    ok &= saveBmp(root / "bmp", "pal4-rle-odd.bmp", 4, 2, {0xFF0000, 0xFF00, 0xFF, 0xFFFFFF},
                  {0, 3, 0x12, 0x30, 2, 0x31, 0, 0, 1, 0x20, 0, 2, 2, 0, 2, 0x13, 0, 1}, 7, 2);
    std::vector<std::uint32_t> v5 = {0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0x73524742};
    // 21 words are 84 bytes, which bring the 40-byte header to the 124 bytes of version 5. The
    // words after the five given are zero.
    v5.resize(21, 0);
    ok &= saveBmp(root / "bmp", "pal8-v5.bmp", 8, 0, {0xFF0000, 0xFF00, 0xFF}, {0, 1, 2, 1}, 4, 1, v5);
    // The channel masks are already in the longer header, so no entries follow it and the pixels
    // start at 54 + 84 = 138.
    ok &= saveBmp(root / "bmp", "masks32-v5.bmp", 32, 3, {}, {1, 2, 3, 4, 5, 6, 7, 8}, 2, 1, v5);
    // In the descriptor, 0x10 means right to left and 0x20 top to bottom; the low four bits give
    // the number of alpha bits, 8 in the two files below.
    ok &= saveTga(root / "tga", "rgb24-right-to-left.tga", 2, 24, 0x30, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    ok &= saveTga(root / "tga", "grey16.tga", 3, 16, 0x08, 2, 2, {0x10, 0xFF, 0x80, 0x40, 0xF0, 0x00, 0x00, 0x80});
    // 0x81 is a run packet: the high bit is set and the low bits plus one give two pixels of 1, 2,
    // 3, 4. 0x00 starts a raw packet of one pixel, which completes the width of 3.
    ok &= saveTga(root / "tga", "rle32-right-to-left.tga", 10, 32, 0x18, 3, 1,
                  {0x81, 1, 2, 3, 4, 0x00, 5, 6, 7, 8});
    if (!ok) {
        std::fprintf(stderr, "vnimageseeds: a seed could not be written\n");
        return 1;
    }
    return 0;
}
