/*
 * Owns the pixel memory of RGB, RGBA and alpha images, finds their rows, halves them in place for
 * mip levels and writes RGBA images as TGA. The constructors clamp the size and get memory from
 * allocatePixels, which may give none, so an image can have a width and height but null pixels.
 * The loops over pixels test for that, while scanline leaves the test to its caller. Rows are
 * found through pitch, so code that changes the width must change the pitch with it.
 */
#include "vecta/render/ImageBase.h"

#include <initializer_list>
#include <vector>

#include "vecta/core/Allocator.h"
#include "vecta/swf/File.h"

namespace vecta {
namespace {

int nonNegative(int v)
{
    return v > 0 ? v : 0;
}

// The largest block allowed is 268435456 bytes: an RGBA image of 8192 by 8192 just fits and one
// more row is refused. Callers must form the product in long long, since in int it could overflow
// before it gets here.
std::uint8_t* allocatePixels(long long bytes)
{
    // A size past what any texture holds gives an image without pixels instead of a huge block.
    if (bytes <= 0 || bytes > (1LL << 28))
        return nullptr;
    return static_cast<std::uint8_t*>(malloc_internal(static_cast<std::size_t>(bytes)));
}

// Averages blocks of two by two pixels into the same buffer. This works in place because an output
// byte never lies ahead of the source bytes still to be read. The block is not reallocated, so it
// keeps its first size after each step.
template <class Image>
void halve(Image* image, int bytesPerPixel, int newPitch)
{
    // A side never drops below 1: 8 gives 4, and 1 stays 1.
    int const nw = image->width / 2 > 0 ? image->width / 2 : 1;
    int const nh = image->height / 2 > 0 ? image->height / 2 : 1;
    // Averaging needs four source pixels for each output pixel, so both old sides must be exactly
    // twice the new ones.
    if (image->pixels && image->width == 2 * nw && image->height == 2 * nh) {
        for (int j = 0; j < nh; ++j) {
            std::uint8_t const* r0 = image->pixels + static_cast<long>(2 * j) * image->pitch;
            std::uint8_t const* r1 = r0 + image->pitch;
            std::uint8_t* out = image->pixels + static_cast<long>(j) * newPitch;
            for (int i = 0; i < nw; ++i) {
                for (int c = 0; c < bytesPerPixel; ++c) {
                    int const a = (2 * i) * bytesPerPixel + c;
                    int const b = (2 * i + 1) * bytesPerPixel + c;
                    // The sum is at most 1020, so it fits an int, and the shift rounds down: 10,
                    // 11, 11 and 11 add up to 43 and give 10.
                    out[i * bytesPerPixel + c] = static_cast<std::uint8_t>((r0[a] + r0[b] + r1[a] + r1[b]) >> 2);
                }
            }
        }
    }
    // The fields change last, because the loop finds its source rows with the old pitch.
    image->width = nw;
    image->height = nh;
    image->pitch = newPitch;
}

} // namespace

ImageBase::ImageBase(std::uint8_t* p, int w, int h, int pt, id_image type)
    : imageType(type), pixels(p), width(w), height(h), pitch(pt)
{
}

// The image owns the block passed to its constructor, so a pointer got from scanline must not be
// used after this.
ImageBase::~ImageBase()
{
    free_internal(pixels, 0);
    pixels = nullptr;
}

// A negative side counts as 0, and a zero side makes the byte count 0, which leaves pixels null.
ImageRGB::ImageRGB(int w, int h)
    : ImageBase(allocatePixels(static_cast<long long>(pitchOf(nonNegative(w))) * nonNegative(h)), nonNegative(w),
                nonNegative(h), pitchOf(nonNegative(w)), kRGB)
{
}

ImageRGBA::ImageRGBA(int w, int h)
    : ImageBase(allocatePixels(4LL * nonNegative(w) * nonNegative(h)), nonNegative(w), nonNegative(h),
                4 * nonNegative(w), kRGBA)
{
}

// Writes outside the image, or to an image without pixels, are dropped. With a pitch of 40, pixel
// (3, 2) starts at byte 2 * 40 + 4 * 3 = 92.
void ImageRGBA::set_pixel(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    if (!pixels || x < 0 || y < 0 || x >= width || y >= height)
        return;
    std::uint8_t* p = pixels + static_cast<long>(y) * pitch + 4 * x;
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

ImageAlpha::ImageAlpha(int w, int h)
    : ImageBase(allocatePixels(static_cast<long long>(nonNegative(w)) * nonNegative(h)), nonNegative(w), nonNegative(h),
                nonNegative(w), kAlpha)
{
}

void ImageAlpha::set_pixel(int x, int y, std::uint8_t alpha)
{
    if (!pixels || x < 0 || y < 0 || x >= width || y >= height)
        return;
    pixels[static_cast<long>(y) * pitch + x] = alpha;
}

// Mixes in both sides, high byte first, and then the pixels of each row from right to left. Only
// the first width bytes of a row count, so images that compare equal also hash equal, whatever
// their pitch. Without pixels the hash covers the size alone.
int ImageAlpha::compute_hash() const
{
    // Unsigned, so that the repeated multiplication wraps instead of overflowing a signed int.
    std::uint32_t h = 5381;
    for (int v : {width, height}) {
        auto const u = static_cast<std::uint32_t>(v);
        for (int shift = 24; shift >= 0; shift -= 8)
            h = (h * 33u) ^ ((u >> shift) & 0xFFu);
    }
    for (int y = 0; y < height && pixels; ++y) {
        std::uint8_t const* row = pixels + static_cast<long>(y) * pitch;
        for (int x = width - 1; x >= 0; --x)
            h = (h * 33u) ^ row[x];
    }
    return static_cast<int>(h);
}

// Each side is read with its own pitch, so bytes past the width play no part.
bool ImageAlpha::operator==(ImageAlpha const& other) const
{
    if (width != other.width || height != other.height)
        return false;
    for (int y = 0; y < height; ++y) {
        // If one image lacks pixels, they are equal only when both do. With a height of 0 the loop
        // never gets here and the images are equal.
        if (!pixels || !other.pixels)
            return pixels == other.pixels;
        for (int x = 0; x < width; ++x)
            if (pixels[static_cast<long>(y) * pitch + x] != other.pixels[static_cast<long>(y) * other.pitch + x])
                return false;
    }
    return true;
}

ImageRGB* createRGB(int width, int height)
{
    return create<ImageRGB>(width, height);
}

ImageRGBA* createRGBA(int width, int height)
{
    return create<ImageRGBA>(width, height);
}

ImageAlpha* createAlpha(int width, int height)
{
    return create<ImageAlpha>(width, height);
}

// Checks nothing: the image must have pixels, and y must lie from 0 to height - 1.
std::uint8_t* scanline(ImageBase* image, int y)
{
    return image->pixels + static_cast<long>(y) * image->pitch;
}

std::uint8_t const* scanline(ImageBase const* image, int y)
{
    return image->pixels + static_cast<long>(y) * image->pitch;
}

// The new width is worked out as in halve, so that the pitch passed in belongs to the width halve
// will set.
void makeNextMipLevel(ImageRGB* image)
{
    int const nw = image->width / 2 > 0 ? image->width / 2 : 1;
    halve(image, 3, ImageRGB::pitchOf(nw));
}

void makeNextMipLevel(ImageRGBA* image)
{
    int const nw = image->width / 2 > 0 ? image->width / 2 : 1;
    halve(image, 4, 4 * nw);
}

void writeTGA(File* out, ImageRGBA* image)
{
    if (!out || !image)
        return;
    // Rows top down (origin bit) with 8 alpha bits, and each pixel in the format's own order
    // (blue, green, red, alpha), so that readers show the image as it is.
    std::uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0x28};
    // Sizes are stored low byte first: a width of 300 becomes 44 and 1, as 300 = 1 * 256 + 44.
    header[12] = static_cast<std::uint8_t>(image->width & 0xFF);
    header[13] = static_cast<std::uint8_t>((image->width >> 8) & 0xFF);
    header[14] = static_cast<std::uint8_t>(image->height & 0xFF);
    header[15] = static_cast<std::uint8_t>((image->height >> 8) & 0xFF);
    out->write(header, sizeof header);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image->width) * 4);
    // An image without pixels writes the header alone.
    for (int y = 0; y < image->height && image->pixels; ++y) {
        std::uint8_t const* src = scanline(image, y);
        for (int x = 0; x < image->width; ++x) {
            // The image keeps red first, so bytes 0 and 2 trade places. This is done in a separate
            // row so that the image itself stays unchanged.
            row[4 * x] = src[4 * x + 2];
            row[4 * x + 1] = src[4 * x + 1];
            row[4 * x + 2] = src[4 * x];
            row[4 * x + 3] = src[4 * x + 3];
        }
        out->write(row.data(), static_cast<int>(row.size()));
    }
}

} // namespace vecta
