#include "vecta/swf/BitmapLoaders.h"

#include <cstring>

#include "vecta/core/HostInterface.h"
#include "vecta/core/Log.h"
#include "vecta/core/MemBuf.h"
#include "vecta/core/String.h"
#include "vecta/render/BitmapInfo.h"
#include "vecta/swf/BitmapCharacterDef.h"
#include "vecta/swf/File.h"
#include "vecta/swf/InflateWrapper.h"
#include "vecta/swf/MovieDefinitionSub.h"
#include "vecta/swf/Stream.h"

namespace vecta {
namespace {

// zlib cannot expand data by more than about 1032 times.
constexpr long long kMaxInflateRatio = 1032;

// The two smart pointers hold references to the info and the new character until the movie has
// been handed the character.
void addBitmap(MovieDefinitionSub* target, int id, BitmapInfo* info)
{
    smart_ptr<BitmapInfo> keep(info);
    smart_ptr<BitmapCharacterDef> bitmap(create<BitmapCharacterDef>(target->getPlayer(), info));
    target->addBitmapCharacter(id, bitmap.get_ptr());
}

void placeholderJpeg(Stream* in, int code, MovieDefinitionSub* target)
{
    int id = in->readU16();
    // Only code 35 carries this extra 32-bit field after the id.
    if (code == 35)
        in->readU32(); // alpha data offset
    if (target->getCreateBitmaps() == 0) {
        if (code == 35)
            logError("vecta is not linked to jpeglib/zlib -- can't load jpeg/zipped image data!\n");
        else
            logError("vecta is not linked to jpeglib -- can't load jpeg image data!\n");
    }
    addBitmap(target, id, createBitmapInfoEmpty(1, 1));
}

// Whether an inflated size is believable for the compressed bytes left in the tag.
bool inflatedSizeFits(Stream* in, long long bytes, char const* what)
{
    // Ten compressed bytes allow at most 10 * 1032 + 64 = 10384 inflated ones; the added 64 gives
    // very short data some slack. The check logs its own failure, so callers need not.
    long long compressed = static_cast<long long>(in->getTagEndPosition()) - in->getPosition();
    if (bytes <= kMaxBitmapBytes && bytes <= compressed * kMaxInflateRatio + 64)
        return true;
    logError("%s: %lld bytes cannot come from %lld compressed bytes\n", what, bytes, compressed);
    return false;
}

int inflateTagData(Stream* in, std::uint8_t* dst, long long bytes)
{
    // Inflating reads whole bytes from the underlying input, so the bits left over in the current
    // byte are dropped first.
    in->align();
    return inflate_wrapper(in->getInput(), dst, static_cast<int>(bytes), in->getTagEndPosition());
}

// The data is the colour table followed by one index byte per pixel. A table entry must have at
// least as many bytes as an image pixel, since that many are copied.
void unpackColourMapped(std::uint8_t const* data, int entries, int tableBpp, Image* image)
{
    // Index rows are padded to a multiple of 4 bytes: a width of 5 takes 8.
    int rowBytes = (image->width + 3) & ~3;
    std::uint8_t const* indexes = data + entries * tableBpp;
    int bpp = image->bytesPerPixel;
    for (int y = 0; y < image->height; ++y) {
        std::uint8_t* out = image->scanline(y);
        for (int x = 0; x < image->width; ++x, out += bpp) {
            int index = indexes[y * rowBytes + x];
            if (index >= entries) {
                // An index past the table: transparent black.
                std::memset(out, 0, static_cast<std::size_t>(bpp));
                continue;
            }
            std::memcpy(out, data + index * tableBpp, static_cast<std::size_t>(bpp));
        }
    }
}

void unpack15Bit(std::uint8_t const* data, Image* image)
{
    // Rows of 2-byte pixels are padded to 4 bytes as well: a width of 3 takes 8 bytes, not 6.
    int rowBytes = (image->width * 2 + 3) & ~3;
    for (int y = 0; y < image->height; ++y) {
        std::uint8_t* out = image->scanline(y);
        for (int x = 0; x < image->width; ++x) {
            // Big-endian 0RRRRRGG GGGBBBBB; each 5-bit channel widens by repeating its top bits.
            unsigned v = static_cast<unsigned>(data[y * rowBytes + 2 * x]) << 8 | data[y * rowBytes + 2 * x + 1];
            // Repeating the top bits maps the full range: 31 becomes 255, 16 becomes 132 and 0
            // stays 0.
            unsigned channel[3] = {(v >> 10) & 31, (v >> 5) & 31, v & 31};
            for (unsigned c : channel)
                *out++ = static_cast<std::uint8_t>(c << 3 | c >> 2);
            // The 15-bit format carries no alpha, so four-byte pixels are made opaque.
            if (image->bytesPerPixel == 4)
                *out++ = 255;
        }
    }
}

// Drops the first of every four source bytes and writes three, so the image must have 3 bytes per
// pixel. Four-byte pixels need no row padding, which lets the whole image be walked as one run.
void unpackXRGB(std::uint8_t const* data, Image* image)
{
    long long count = static_cast<long long>(image->width) * image->height;
    std::uint8_t* out = image->pixels.data();
    for (long long i = 0; i < count; ++i) {
        out[3 * i] = data[4 * i + 1];
        out[3 * i + 1] = data[4 * i + 2];
        out[3 * i + 2] = data[4 * i + 3];
    }
}

// (c x 255) / a for every alpha and colour byte, low 8 bits kept: three divisions per pixel
// would cost more than inflating the pixels.
struct UnpremultiplyTable {
    // Indexed by alpha, then colour: alpha 128 and colour 64 give 64 * 255 / 128 = 127. The row
    // for alpha 0 is all zero, which also avoids the division by zero.
    std::uint8_t value[256][256];
    UnpremultiplyTable()
    {
        for (unsigned a = 0; a < 256; ++a) {
            for (unsigned c = 0; c < 256; ++c)
                value[a][c] = a == 0 ? 0 : static_cast<std::uint8_t>(c * 255u / a);
        }
    }
};

// Premultiplied ARGB to straight RGBA, in place; alpha 0 gives transparent black.
void unpremultiplyARGB(Image* image)
{
    // Built on the first call and shared by later ones.
    static UnpremultiplyTable const table;
    long long count = static_cast<long long>(image->width) * image->height;
    std::uint8_t* p = image->pixels.data();
    for (long long i = 0; i < count; ++i, p += 4) {
        std::uint8_t const* row = table.value[p[0]];
        // Alpha has to be saved before p[0] is overwritten with red; each later write lands on a
        // byte that was already read.
        std::uint8_t a = p[0];
        p[0] = row[p[1]];
        p[1] = row[p[2]];
        p[2] = row[p[3]];
        p[3] = a;
    }
}

} // namespace

void define_bits_jpeg_loader(Stream* in, int code, MovieDefinitionSub* target)
{
    placeholderJpeg(in, code, target);
}

void define_bits_jpeg2_loader(Stream* in, int code, MovieDefinitionSub* target)
{
    placeholderJpeg(in, code, target);
}

void define_bits_jpeg3_loader(Stream* in, int code, MovieDefinitionSub* target)
{
    placeholderJpeg(in, code, target);
}

// JPEG data is not decoded here, so the shared tables are left unread.
void jpeg_tables_loader(Stream*, int, MovieDefinitionSub*) {}

// Code 36 yields pixels with alpha, any other code three-byte RGB. The pixel format then decides
// how large the inflated data is and which routine unpacks it.
void define_bits_lossless_2_loader(Stream* in, int code, MovieDefinitionSub* target)
{
    int id = in->readU16();
    int format = in->readU8();
    int width = in->readU16();
    int height = in->readU16();
    // The byte holds the entry count less one, so 255 means 256 entries; it is present only in
    // format 3 and must be read before the position is compared with the tag's end.
    int entries = format == 3 ? in->readU8() + 1 : 0;
    // A bitmap without pixels has nothing to unpack (and no storage to unpack into).
    if (target->getCreateBitmaps() != 0 || in->getPosition() >= in->getTagEndPosition() || width == 0 ||
        height == 0) {
        addBitmap(target, id, createBitmapInfoEmpty(width, height));
        return;
    }
    Image image;
    image.width = width;
    image.height = height;
    image.bytesPerPixel = code == 36 ? 4 : 3;
    long long pixels = static_cast<long long>(width) * height;
    long long inflated;
    // The inflated size includes row padding. In format 3, 4 entries of 3 bytes with a 5 x 2 image
    // need 12 + 16 = 28 bytes; in format 4, a 3 x 2 image needs 8 * 2 = 16.
    switch (format) {
    case 3: inflated = static_cast<long long>(entries) * image.bytesPerPixel + ((width + 3) & ~3) * static_cast<long long>(height); break;
    case 4: inflated = ((width * 2LL + 3) & ~3LL) * height; break;
    case 5: inflated = pixels * 4; break;
    default:
        logError("define_bits_lossless_2_loader: unknown bitmap format %d\n", format);
        addBitmap(target, id, createBitmapInfoEmpty(width, height));
        return;
    }
    // The unpacked size needs a limit of its own, because a one-byte index grows to 3 or 4 bytes
    // and the inflated size may pass where the pixels do not.
    if (pixels * image.bytesPerPixel > kMaxBitmapBytes)
        logError("define_bits_lossless_2_loader: a %d x %d bitmap is too large\n", width, height);
    if (pixels * image.bytesPerPixel > kMaxBitmapBytes ||
        !inflatedSizeFits(in, inflated, "define_bits_lossless_2_loader")) {
        addBitmap(target, id, createBitmapInfoEmpty(width, height));
        return;
    }
    image.pixels.resize(static_cast<int>(pixels * image.bytesPerPixel));
    // Here source and result both take 4 bytes per pixel, so the data is inflated straight into
    // the image and converted in place. The other cases need a separate buffer, as their layouts
    // differ.
    if (format == 5 && code == 36) {
        inflateTagData(in, image.pixels.data(), inflated);
        unpremultiplyARGB(&image);
    } else {
        array<std::uint8_t> data;
        data.resize(static_cast<int>(inflated));
        // Zeroed first, so that data which inflates short leaves zeros in the rest rather than
        // stray memory.
        std::memset(data.data(), 0, static_cast<std::size_t>(inflated));
        inflateTagData(in, data.data(), inflated);
        if (format == 3)
            unpackColourMapped(data.data(), entries, image.bytesPerPixel, &image);
        else if (format == 4)
            unpack15Bit(data.data(), &image);
        else
            unpackXRGB(data.data(), &image);
    }
    addBitmap(target, id, createBitmapInfoImage(&image));
}

void define_native_image_loader(Stream* in, int, MovieDefinitionSub* target)
{
    int id = in->readU16();
    int width = in->readU16();
    int height = in->readU16();
    bool compressed = in->readU8() != 0;
    std::uint32_t length = in->readU32();
    long long stored = static_cast<long long>(in->getTagEndPosition()) - in->getPosition();
    // For compressed data the length is the size after inflating and is judged by ratio; otherwise
    // it is the number of bytes to copy and cannot exceed what the tag still holds.
    bool fits = compressed ? inflatedSizeFits(in, length, "define_native_image_loader")
                           : static_cast<long long>(length) <= stored;
    if (!fits) {
        // The compressed case was already logged by inflatedSizeFits.
        if (!compressed)
            logError("define_native_image_loader: %u image bytes in a tag of %lld\n", length, stored);
        addBitmap(target, id, createBitmapInfoEmpty(width, height));
        return;
    }
    MemBuf* buffer = create<MemBuf>();
    buffer->resize(static_cast<int>(length));
    // Bytes that a short read or inflate does not reach stay zero.
    if (length > 0)
        std::memset(buffer->data(), 0, length);
    in->align();
    if (compressed)
        inflate_wrapper(in->getInput(), buffer->data(), static_cast<int>(length), in->getTagEndPosition());
    else
        in->getInput()->readFully(buffer, static_cast<int>(length));
    addBitmap(target, id, createBitmapInfoNative(width, height, buffer));
}

void substitute_bitmap_character(String const& name, BitmapCharacterDef* bitmap, MovieDefinitionSub*)
{
    HostInterface* host = getHostInterface();
    BitmapInfo* info = bitmap->getBitmapInfo();
    if (!host || !info)
        return;
    // Starts as the bitmap's own dimensions; whatever it holds after the host call becomes the
    // size of the info.
    Size size{info->getWidth(), info->getHeight()};
    smart_ptr<HostTexture> texture = host->getTexture(name.c_str(), size);
    // Without a texture from the host, the bitmap keeps its own size and content.
    if (!texture)
        return;
    info->setSize(size.width, size.height);
    info->setTexture(texture.get_ptr());
}

} // namespace vecta
