#pragma once
// A bitmap as the render layer holds it: its reported size and either decoded pixels (alpha,
// RGB or RGBA rows), the bytes of an image file that the engine decodes when the bitmap is first laid
// out (the native image tag), or nothing (an empty bitmap). The host may attach its own
// texture in place of the pixels.
#include <cstdint>

#include "vecta/core/Array.h"
#include "vecta/core/HostInterface.h"
#include "vecta/core/MemBuf.h"
#include "vecta/core/RefCounted.h"

namespace vecta {

// Decoded pixels: rows of width x bytesPerPixel bytes, tightly packed.
struct Image {
    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;
    array<std::uint8_t> pixels;

    std::uint8_t* scanline(int row) { return pixels.data() + static_cast<long>(row) * width * bytesPerPixel; }
};

class BitmapInfo : public RefCounted {
public:
    enum Kind { kEmpty = 0, kRGB = 1, kRGBA = 2, kNative = 3, kAlpha = 4 };
    // The engine's texture filter numbers.
    enum FilterMode {
        kFilterNearest = 0,
        kFilterLinear = 1,
        kFilterNearestMipmapNearest = 2,
        kFilterLinearMipmapNearest = 3,
        kFilterNearestMipmapLinear = 4,
        kFilterLinearMipmapLinear = 5,
    };

    // What a bitmap over a host's texture is made from: format 4 with the texture and its size;
    // format 0 (all zero) for none.
    struct Params {
        int format = 0;
        int width = 0;
        int height = 0;
        smart_ptr<HostTexture> texture;
    };

    Kind getKind() const { return mKind; }
    int getWidth() const { return mWidth; }
    int getHeight() const { return mHeight; }
    virtual void setSize(int width, int height)
    {
        mWidth = width;
        mHeight = height;
    }
    // The decoded pixels of an RGB or RGBA bitmap; empty otherwise.
    Image const& getImage() const { return mImage; }
    // The image file bytes of a native bitmap; null otherwise.
    MemBuf const* getNativeData() const { return mNative; }
    HostTexture* getTexture() const { return mTexture.get_ptr(); }
    // The size of the pixel storage (the decoded image), which a texture may round up.
    int getInternalWidth() const { return mImage.width; }
    int getInternalHeight() const { return mImage.height; }
    // A writable bitmap hands out its pixels between lock and unlock (null otherwise).
    virtual void setWritable(bool writable) { mWritable = writable; }
    bool isWritable() const { return mWritable; }
    virtual std::uint8_t* lock() { return mWritable ? mImage.pixels.data() : nullptr; }
    // The pixels changed: a renderer that copied them copies them again.
    virtual void unlock() { ++mVersion; }
    unsigned getVersion() const { return mVersion; }
    virtual void setTexture(HostTexture* texture) { mTexture = texture; }
    // What the renderer made of the bitmap (its engine texture), released with the bitmap.
    RefCounted* getRendererData() const { return mRendererData.get_ptr(); }
    virtual void setRendererData(RefCounted* data) { mRendererData = data; }
    // Whether the renderer holds a texture made of the bitmap; unlayout lets it go (it is made
    // again when next drawn).
    bool isLayout() const { return mRendererData.get_ptr() != nullptr; }
    // How the texture is sampled when drawn smaller and larger than its size (linear at first).
    virtual void setMinFilter(FilterMode mode) { mMinFilter = mode; }
    virtual void setMagFilter(FilterMode mode) { mMagFilter = mode; }
    FilterMode getMinFilter() const { return mMinFilter; }
    FilterMode getMagFilter() const { return mMagFilter; }
    virtual void unlayout() { mRendererData = nullptr; }

    ~BitmapInfo() override;

private:
    friend BitmapInfo* createBitmapInfoEmpty(int, int);
    friend BitmapInfo* createBitmapInfoImage(Image*);
    friend BitmapInfo* createBitmapInfoNative(int, int, MemBuf*);

    Kind mKind = kEmpty;
    int mWidth = 0;
    int mHeight = 0;
    Image mImage;
    MemBuf* mNative = nullptr;
    smart_ptr<HostTexture> mTexture;
    bool mWritable = false;
    unsigned mVersion = 0;
    smart_ptr<RefCounted> mRendererData;
    FilterMode mMinFilter = kFilterLinear;
    FilterMode mMagFilter = kFilterLinear;
};

BitmapInfo* createBitmapInfoEmpty(int width, int height);
// Takes the image's pixels (the image is left empty); 1 byte per pixel makes an alpha bitmap,
// 3 an RGB one, 4 an RGBA one.
BitmapInfo* createBitmapInfoImage(Image* image);
// Takes the buffer (made with vecta::create).
BitmapInfo* createBitmapInfoNative(int width, int height, MemBuf* data);
// A bitmap of the parameters' size showing their texture (an empty one for format 0).
BitmapInfo* createBitmapInfoTexture(BitmapInfo::Params const& params);
// A writable alpha bitmap of width x height bytes copied from data (zeros when data is null).
BitmapInfo* createBitmapInfoAlpha(int width, int height, std::uint8_t const* data);

class ImageRGB;
class ImageRGBA;

// Bitmaps from the player's images, made through the installed render handler (the image stays
// the caller's; its pixels are copied). Without a handler each gives a DummyBitmapInfo; the glyph
// and filter caches use the functions above, as they write their pixels with or without one.
namespace render {
// What the facade hands out while no handler is installed: kind empty, 0 x 0, no pixels, and
// every operation ignored, so that holders need not ask whether anything can draw it.
class DummyBitmapInfo final : public BitmapInfo {
public:
    void setSize(int, int) override {}
    void setWritable(bool) override {}
    std::uint8_t* lock() override { return nullptr; }
    void unlock() override {}
    void setTexture(HostTexture*) override {}
    void setRendererData(RefCounted*) override {}
    void setMinFilter(FilterMode) override {}
    void setMagFilter(FilterMode) override {}
    void unlayout() override {}
};

BitmapInfo* createBitmapInfoRGB(ImageRGB const* image);
BitmapInfo* createBitmapInfoRGBA(ImageRGBA const* image);
BitmapInfo* createBitmapInfoAlpha(int width, int height, std::uint8_t const* data);
} // namespace render

} // namespace vecta
