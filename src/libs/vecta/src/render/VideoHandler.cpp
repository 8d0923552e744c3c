/*
 * Converts decoded video frames to 32-bit pixels and draws them as a textured rectangle.
 * updateVideo does the conversion into a buffer in memory and marks it new; display later copies
 * it into a bitmap and draws it, so a frame shown several times is converted and copied once. The
 * buffer and the bitmap share power-of-two dimensions, and the frame fills only their top left
 * part.
 */
#include "vecta/render/VideoHandler.h"

#include <cstring>

#include "vecta/render/RenderHandler.h"

namespace vecta {
namespace {

// Gives the smallest power of two not below n: 320 becomes 512, and zero becomes 1. The second
// test stops the doubling at 2^30, before it could overflow an int.
int nextPowerOfTwo(int n)
{
    int p = 1;
    while (p < n && p < (1 << 30))
        p *= 2;
    return p;
}

std::uint8_t clampByte(float v)
{
    // Written as a negated comparison so that a NaN also ends up as 0 and never reaches the
    // integer cast.
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<std::uint8_t>(static_cast<int>(v));
}

} // namespace

void YCrCbToRGB(VideoHandler::Frame const& frame, std::uint8_t* out, int outPitch)
{
    // Formats 0 and 1 have half as many chroma columns as luma columns, and format 0 also has half
    // the rows. In format 0 the pixels of a 2 x 2 block therefore share one chroma sample; other
    // formats have one for each pixel.
    bool halfX = frame.format == 0 || frame.format == 1;
    int shiftY = frame.format == 0 ? 1 : 0;
    VideoHandler::Plane const& y = frame.planes[0];
    VideoHandler::Plane const& cb = frame.planes[1];
    VideoHandler::Plane const& cr = frame.planes[2];
    for (int i = 0; i < frame.height; ++i) {
        std::uint8_t* row = out + static_cast<long>(i) * outPitch;
        int chromaRow = i >> shiftY;
        for (int j = 0; j < frame.width; ++j) {
            int chromaColumn = halfX ? j >> 1 : j;
            float luma = static_cast<float>(y.data[i * y.pitch + j]);
            // Both chroma planes are addressed with the Cb plane's pitch.
            float b = static_cast<float>(cb.data[chromaRow * cb.pitch + chromaColumn]) - 128.0f;
            float r = static_cast<float>(cr.data[chromaRow * cb.pitch + chromaColumn]) - 128.0f;
            // Stretches video-range luma to the full range: 16 gives 0, and 235 gives about 254.9,
            // which is stored as 254 when both chroma samples are neutral at 128.
            float yy = 1.164f * (luma - 16.0f);
            row[4 * j] = 255;
            row[4 * j + 1] = clampByte(yy + 1.596f * r);
            row[4 * j + 2] = clampByte(yy - 0.392f * b - 0.813f * r);
            row[4 * j + 3] = clampByte(yy + 2.017f * b);
        }
    }
}

bool VideoHandler::updateVideo(Frame const& frame)
{
    mFrameWidth = frame.width;
    mFrameHeight = frame.height;
    mTextureWidth = nextPowerOfTwo(frame.width);
    mTextureHeight = nextPowerOfTwo(frame.height);
    mNewFrame = true;
    mPixels.resize(mTextureWidth * mTextureHeight * 4);
    // The frame seldom fills the buffer, so the padding is zeroed rather than left with parts of
    // an earlier frame.
    std::memset(mPixels.data(), 0, static_cast<std::size_t>(mPixels.size()));
    YCrCbToRGB(frame, mPixels.data(), mTextureWidth * 4);
    return true;
}

void VideoHandler::display(Matrix const* matrix, Rect const* rect, Color const& color)
{
    if (mFrameWidth == 0 || mFrameHeight == 0)
        return;
    RenderHandler* handler = getRenderHandler();
    // The texture size changes only in updateVideo, which also sets mNewFrame, so a bitmap rebuilt
    // here goes on to the copy below.
    if (!mBitmap || mBitmap->getInternalWidth() != mTextureWidth || mBitmap->getInternalHeight() != mTextureHeight) {
        Image image;
        image.width = mTextureWidth;
        image.height = mTextureHeight;
        image.bytesPerPixel = 4;
        image.pixels.resize(mTextureWidth * mTextureHeight * 4);
        std::memset(image.pixels.data(), 0, static_cast<std::size_t>(image.pixels.size()));
        mBitmap = handler ? handler->createBitmapInfo(RenderHandler::kBitmapRGBA, mTextureWidth, mTextureHeight, &image)
                          : createBitmapInfoImage(&image);
        mBitmap->setWritable(true);
    }
    if (mNewFrame) {
        if (std::uint8_t* pixels = mBitmap->lock()) {
            std::memcpy(pixels, mPixels.data(), static_cast<std::size_t>(mPixels.size()));
            mBitmap->unlock();
        }
        mNewFrame = false;
    }
    Rect uv;
    // Limits sampling to the part that holds the frame: 320 x 240 in a 512 x 256 texture gives
    // 0.625 and 0.9375.
    uv.x_max = static_cast<float>(mFrameWidth) / static_cast<float>(mTextureWidth);
    uv.y_max = static_cast<float>(mFrameHeight) / static_cast<float>(mTextureHeight);
    if (handler)
        handler->drawBitmap(*matrix, mBitmap.get_ptr(), *rect, uv, color);
}

} // namespace vecta
