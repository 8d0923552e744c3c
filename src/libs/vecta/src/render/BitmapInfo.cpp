#include "vecta/render/BitmapInfo.h"

#include <utility>

namespace vecta {

BitmapInfo::~BitmapInfo()
{
    destroy(mNative);
}

BitmapInfo* createBitmapInfoEmpty(int width, int height)
{
    BitmapInfo* info = create<BitmapInfo>();
    info->setSize(width, height);
    return info;
}

BitmapInfo* createBitmapInfoImage(Image* image)
{
    BitmapInfo* info = create<BitmapInfo>();
    info->mKind = image->bytesPerPixel == 4 ? BitmapInfo::kRGBA : BitmapInfo::kRGB;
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

} // namespace vecta
