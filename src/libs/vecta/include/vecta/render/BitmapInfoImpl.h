#pragma once
// The engine textures behind one bitmap, registered in the driver's texture manager: made from
// the bitmap's pixels the first time the bitmap is drawn (layout) under "bitmap_info_ogl_0x%x",
// written again when a writable bitmap's pixels changed since, and let go with the bitmap (the
// manager drops a texture nobody else holds). An alpha bitmap is a luminance texture, with a
// 1 x 1 white companion ("..._lum") whose alpha texture it is. A native bitmap's file is read by
// the manager's loaders.
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "vecta/core/RefCounted.h"

namespace lumora::video {
class COpenGLES2Driver;
class ITexture;
} // namespace lumora::video

namespace vecta {

class BitmapInfo;

class BitmapInfoImpl : public RefCounted {
public:
    explicit BitmapInfoImpl(lumora::video::COpenGLES2Driver* driver) : mDriver(driver) {}
    ~BitmapInfoImpl() override;

    // The textures of the bitmap, made or brought up to date now; null when it has no pixels.
    // A file that cannot be read is logged once and leaves an entry without a texture.
    static BitmapInfoImpl* layout(BitmapInfo* bitmap, lumora::video::COpenGLES2Driver* driver);
    // Layout with the driver the bitmap was first laid out with, then its texture bound on unit
    // 0: its OpenGL name, 0 when it has none (the batch draws a glyph cache written since it was
    // queued so).
    static unsigned refresh(BitmapInfo* bitmap);
    // Binds the texture on unit 0 through the driver, which sends its changed pixels and sampling
    // first; its OpenGL name, or 0.
    static unsigned bindTexture(lumora::video::COpenGLES2Driver* driver, lumora::video::ITexture* texture);

    lumora::video::ITexture* getTexture() const { return mTexture.get(); }
    lumora::video::ITexture* getCompanion() const { return mCompanion.get(); }
    bool isAlpha() const { return mCompanion != nullptr; }
    int getWidth() const;
    int getHeight() const;

    // "bitmap_info_ogl_0x%x" of an address, with a suffix.
    static std::string textureName(void const* owner, char const* suffix = "");
    // The smallest power of two b >= n, or b / 2 when n / b < 0.6.
    static int p2(int n);

private:
    bool create(BitmapInfo* bitmap);
    void update(BitmapInfo* bitmap);

    lumora::video::COpenGLES2Driver* mDriver;
    boost::intrusive_ptr<lumora::video::ITexture> mTexture;
    boost::intrusive_ptr<lumora::video::ITexture> mCompanion;
    unsigned mVersion = 0;
};

} // namespace vecta
