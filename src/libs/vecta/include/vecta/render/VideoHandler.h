#pragma once
// The hook through which decoded video frames would be shown: a frame's YCbCr planes are
// converted to RGBA rows of a power-of-two texture and drawn as a bitmap. Nothing in the
// system decodes video, so nothing creates a handler; the conversion stands ready.
#include <cstdint>

#include "vecta/core/Array.h"
#include "vecta/core/RefCounted.h"
#include "vecta/core/Color.h"
#include "vecta/core/Matrix.h"
#include "vecta/core/Rect.h"
#include "vecta/render/BitmapInfo.h"

namespace vecta {

class VideoHandler : public RefCounted {
public:
    struct Plane {
        int pitch = 0;
        int width = 0;
        int height = 0;
        std::uint8_t const* data = nullptr;
    };
    struct Frame {
        // 0 chroma halved both ways, 1 halved horizontally, other values full chroma.
        int format = 0;
        int width = 0;
        int height = 0;
        Plane planes[3]; // Y, Cb, Cr
    };

    bool updateVideo(Frame const& frame);
    // Draws the last frame into rect through the matrix: the bitmap is made (again) when its
    // size is not the texture's, a waiting frame is copied into it, and the render handler
    // draws the frame's part of the texture.
    void display(Matrix const* matrix, Rect const* rect, Color const& color);
    BitmapInfo* getBitmap() const { return mBitmap.get_ptr(); }

    bool hasNewFrame() const { return mNewFrame; }
    array<std::uint8_t> const& getPixels() const { return mPixels; }
    int getTextureWidth() const { return mTextureWidth; }
    int getTextureHeight() const { return mTextureHeight; }

private:
    bool mNewFrame = false;
    array<std::uint8_t> mPixels;
    int mFrameWidth = 0;
    int mFrameHeight = 0;
    int mTextureWidth = 0;
    int mTextureHeight = 0;
    smart_ptr<BitmapInfo> mBitmap;
};

// Each output pixel is the bytes 255, R, G, B; output rows start outPitch bytes apart.
void YCrCbToRGB(VideoHandler::Frame const& frame, std::uint8_t* out, int outPitch);

} // namespace vecta
