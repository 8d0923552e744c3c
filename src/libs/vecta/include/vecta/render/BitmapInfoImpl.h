#pragma once
// The engine texture behind one bitmap: made from the bitmap's pixels the first time the bitmap
// is drawn (layout), copied again when a writable bitmap's pixels changed since, and deleted
// with the bitmap. Alpha bitmaps become alpha textures that draw white with their alpha.
#include "vecta/core/RefCounted.h"

namespace lumora::video {
struct SGLDispatch;
}

namespace vecta {

class BitmapInfo;

class BitmapInfoImpl : public RefCounted {
public:
    BitmapInfoImpl(lumora::video::SGLDispatch const* gl, unsigned name, bool alpha)
        : mGL(gl), mName(name), mAlpha(alpha)
    {
    }
    ~BitmapInfoImpl() override;

    // The texture of the bitmap, made or brought up to date now; null when it has no pixels
    // or no texture could be made.
    static BitmapInfoImpl* layout(BitmapInfo* bitmap, lumora::video::SGLDispatch const* gl);

    unsigned getName() const { return mName; }
    bool isAlpha() const { return mAlpha; }
    int getWidth() const { return mWidth; }
    int getHeight() const { return mHeight; }

    // The smallest power of two b >= n, or b / 2 when n / b < 0.6.
    static int p2(int n);

private:
    lumora::video::SGLDispatch const* mGL;
    unsigned mName;
    bool mAlpha;
    int mWidth = 0;
    int mHeight = 0;
    unsigned mVersion = 0;
};

} // namespace vecta
