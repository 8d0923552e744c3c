/*
 * Builds bitmap objects from pixels, an encoded block, an alpha map or an existing texture. The
 * functions of the outer namespace make the object directly; those in render first ask for the
 * handler, and without one return a dummy bitmap. The RGB and RGBA ones copy the caller's rows
 * into a temporary image and let the handler build from it, while the alpha one goes straight to
 * its namesake outside.
 */
#include "vecta/render/BitmapInfo.h"

#include <cstring>
#include <utility>

#include "vecta/render/ImageBase.h"
#include "vecta/render/RenderHandler.h"

namespace vecta {

BitmapInfo::~BitmapInfo()
{
    // The bitmap owns the block given to createBitmapInfoNative, so the caller must not free it as
    // well.
    destroy(mNative);
}

BitmapInfo* createBitmapInfoEmpty(int width, int height)
{
    BitmapInfo* info = create<BitmapInfo>();
    info->setSize(width, height);
    return info;
}

// Takes the pixels by swapping buffers, not by copying: the caller's image keeps its size but has
// no pixels afterwards. A depth other than 4 or 1 counts as RGB.
BitmapInfo* createBitmapInfoImage(Image* image)
{
    BitmapInfo* info = create<BitmapInfo>();
    info->mKind = image->bytesPerPixel == 4   ? BitmapInfo::kRGBA
                  : image->bytesPerPixel == 1 ? BitmapInfo::kAlpha
                                              : BitmapInfo::kRGB;
    info->setSize(image->width, image->height);
    info->mImage.width = image->width;
    info->mImage.height = image->height;
    info->mImage.bytesPerPixel = image->bytesPerPixel;
    info->mImage.pixels.swap(image->pixels);
    image->pixels.release_buffer();
    return info;
}

BitmapInfo* createBitmapInfoNative(int width, int height, MemBuf* data)
{
    BitmapInfo* info = create<BitmapInfo>();
    info->mKind = BitmapInfo::kNative;
    info->setSize(width, height);
    info->mNative = data;
    return info;
}

// Null data gives a map of zeros. The limit is 2^26 pixels, multiplied in 64 bits so that it
// cannot overflow: 8192 x 8192 passes, 8193 x 8192 becomes 0 x 0.
BitmapInfo* createBitmapInfoAlpha(int width, int height, std::uint8_t const* data)
{
    Image image;
    // A size past what a texture could hold gives an empty bitmap rather than a huge block.
    bool const fits = width > 0 && height > 0 && static_cast<long long>(width) * height <= (1LL << 26);
    image.width = fits ? width : 0;
    image.height = fits ? height : 0;
    image.bytesPerPixel = 1;
    int const count = image.width * image.height;
    image.pixels.resize(count);
    for (int i = 0; i < count; ++i)
        image.pixels[i] = data ? data[i] : 0;
    BitmapInfo* info = createBitmapInfoImage(&image);
    info->setWritable(true);
    return info;
}

// Parameters of another format, or without a texture, give a 0 x 0 bitmap, not null.
BitmapInfo* createBitmapInfoTexture(BitmapInfo::Params const& params)
{
    bool const usable = params.format == 4 && params.texture;
    BitmapInfo* info = createBitmapInfoEmpty(usable ? params.width : 0, usable ? params.height : 0);
    if (usable)
        info->setTexture(params.texture.get_ptr());
    return info;
}

namespace render {
namespace {

BitmapInfo* fromImage(ImageBase const* source, int bytesPerPixel, int kind)
{
    RenderHandler* handler = getRenderHandler();
    if (!handler)
        return create<DummyBitmapInfo>();
    Image image;
    image.bytesPerPixel = bytesPerPixel;
    if (source && source->pixels) {
        image.width = source->width;
        image.height = source->height;
        image.pixels.resize(image.width * image.height * bytesPerPixel);
        // Takes width * bytesPerPixel bytes of each row, so padding at the end of a source row
        // stays behind.
        for (int y = 0; y < image.height; ++y)
            std::memcpy(image.scanline(y), scanline(source, y), static_cast<std::size_t>(image.width) * bytesPerPixel);
    }
    return handler->createBitmapInfo(kind, image.width, image.height, &image);
}

} // namespace

BitmapInfo* createBitmapInfoRGB(ImageRGB const* image)
{
    return fromImage(image, 3, RenderHandler::kBitmapRGB);
}

BitmapInfo* createBitmapInfoRGBA(ImageRGBA const* image)
{
    return fromImage(image, 4, RenderHandler::kBitmapRGBA);
}

BitmapInfo* createBitmapInfoAlpha(int width, int height, std::uint8_t const* data)
{
    if (!getRenderHandler())
        return create<DummyBitmapInfo>();
    return vecta::createBitmapInfoAlpha(width, height, data);
}

} // namespace render

} // namespace vecta
