/*
 * Gives a bitmap its engine texture and keeps the two in step. At the first draw layout makes an
 * entry, hangs it on the bitmap as renderer data and fills it through create; later calls return
 * that entry, going through update when the bitmap's version number has moved. The buffered
 * renderer calls refresh before a draw, which runs layout again and binds the texture on unit 0
 * for its OpenGL name. Textures come from the driver's texture manager, whose settings are changed
 * just while create runs.
 */
#include "vecta/render/BitmapInfoImpl.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "lumora/io/CMemoryReadFile.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/gles2/SGLDispatch.h"
#include "lumora/video/image/CImage.h"
#include "lumora/video/texture/CTextureManager.h"
#include "vecta/core/Log.h"
#include "vecta/core/MemBuf.h"
#include "vecta/render/BitmapInfo.h"

namespace vecta {
namespace {

using lumora::video::CTextureManager;

// The player's textures get no mip-maps; a writable bitmap's texture has dynamic usage and keeps
// its copy in memory, which its changed pixels are written into. Both settings are the driver's
// and the manager's again afterwards.
class TextureSettings {
public:
    TextureSettings(lumora::video::COpenGLES2Driver* driver, bool writable)
        : mDriver(driver), mTextures(driver->getTextureManager()),
          mMipmaps(driver->getOption(lumora::video::EVDO_GENERATE_MIPMAPS)), mFlags(mTextures->Flags)
    {
        mDriver->setOption(lumora::video::EVDO_GENERATE_MIPMAPS, false);
        // A bitmap that is not writable loses the dynamic bit alone; the manager's own choice
        // about copies in memory stands.
        if (writable)
            mTextures->Flags |= CTextureManager::EF_USAGE_DYNAMIC | CTextureManager::EF_KEEP_CPU_COPY;
        else
            mTextures->Flags &= ~static_cast<std::uint32_t>(CTextureManager::EF_USAGE_DYNAMIC);
    }
    ~TextureSettings()
    {
        mTextures->Flags = mFlags;
        mDriver->setOption(lumora::video::EVDO_GENERATE_MIPMAPS, mMipmaps);
    }
    // A copy would put the settings back a second time, perhaps after others had changed them.
    TextureSettings(TextureSettings const&) = delete;
    TextureSettings& operator=(TextureSettings const&) = delete;

private:
    // Members are initialised in this order, and mFlags is read through mTextures, so it must stay
    // declared below it.
    lumora::video::COpenGLES2Driver* mDriver;
    CTextureManager* mTextures;
    bool mMipmaps;
    std::uint32_t mFlags;
};

lumora::video::E_PIXEL_FORMAT formatOf(Image const& image)
{
    return image.bytesPerPixel == 1   ? lumora::video::EPF_L8
           : image.bytesPerPixel == 3 ? lumora::video::EPF_R8G8B8
                                      : lumora::video::EPF_R8G8B8A8;
}

// Guards the reads in create and update, which take the full width * height * bytesPerPixel from
// the buffer: 10 x 4 in RGB needs 120 bytes, and a shorter buffer is refused.
bool hasPixels(Image const& image)
{
    return image.width > 0 && image.height > 0 &&
           (image.bytesPerPixel == 1 || image.bytesPerPixel == 3 || image.bytesPerPixel == 4) &&
           image.pixels.size() >= image.width * image.height * image.bytesPerPixel;
}

} // namespace

BitmapInfoImpl::~BitmapInfoImpl()
{
    // The companion holds the main texture as its alpha: it goes first. Each leaves the manager
    // as its last holder here lets go.
    mCompanion.reset();
    mTexture.reset();
}

// The owner's address keeps the names of living bitmaps apart, and the suffix keeps a companion
// apart from its main texture. A name longer than 63 characters is cut.
std::string BitmapInfoImpl::textureName(void const* owner, char const* suffix)
{
    char name[64];
    std::snprintf(name, sizeof name, "bitmap_info_ogl_0x%lx%s",
                  static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(owner)), suffix ? suffix : "");
    return name;
}

int BitmapInfoImpl::getWidth() const
{
    return mTexture ? mTexture->getWidth() : 0;
}

int BitmapInfoImpl::getHeight() const
{
    return mTexture ? mTexture->getHeight() : 0;
}

// Returns null without a driver or texture manager, for a new image bitmap without enough pixels,
// and when the bitmap does not keep the entry. An entry returned here may still have no texture,
// so callers must test for that. The cast is unchecked: renderer data on a bitmap has to be a
// BitmapInfoImpl.
BitmapInfoImpl* BitmapInfoImpl::layout(BitmapInfo* bitmap, lumora::video::COpenGLES2Driver* driver)
{
    if (!bitmap || !driver || !driver->getTextureManager())
        return nullptr;
    auto* impl = static_cast<BitmapInfoImpl*>(bitmap->getRendererData());
    if (impl) {
        if (impl->mVersion != bitmap->getVersion())
            impl->update(bitmap);
        return impl;
    }
    bool const native = bitmap->getKind() == BitmapInfo::kNative;
    if (!native && !hasPixels(bitmap->getImage()))
        return nullptr;
    impl = vecta::create<BitmapInfoImpl>(driver);
    bitmap->setRendererData(impl);
    // Reading the entry back tells whether the bitmap kept it. If it did not, nobody else would
    // free it.
    if (bitmap->getRendererData() != impl) {
        destroy(impl);
        return nullptr;
    }
    // A bitmap whose texture cannot be made keeps its entry: it is not tried (and logged) again
    // at every draw.
    impl->create(bitmap);
    return impl;
}

bool BitmapInfoImpl::create(BitmapInfo* bitmap)
{
    CTextureManager* textures = mDriver->getTextureManager();
    std::string const name = textureName(bitmap);
    // Lives to the end of the function, so the companion texture is made under the same settings
    // as the main one.
    TextureSettings settings(mDriver, bitmap->isWritable());
    // Taken before any step that can fail, so that layout sees equal versions after a failure and
    // does not come back until the bitmap changes.
    mVersion = bitmap->getVersion();
    if (bitmap->getKind() == BitmapInfo::kNative) {
        // The manager's loaders tell the format from the bytes.
        MemBuf const* file = bitmap->getNativeData();
        if (file && file->size() > 0) {
            boost::intrusive_ptr<lumora::io::IReadFile> in = lumora::io::createMemoryReadFile(
                const_cast<unsigned char*>(file->data()), file->size(), name.c_str(), false);
            mTexture = textures->getTexture(in, nullptr, false);
        }
        if (!mTexture)
            logError("render: a native bitmap's image cannot be read\n");
        return mTexture != nullptr;
    }
    Image const& image = bitmap->getImage();
    boost::intrusive_ptr<lumora::video::CImage> pixels =
        textures->createImageFromData(formatOf(image), lumora::core::dimension2d<int>(image.width, image.height),
                                      const_cast<std::uint8_t*>(image.pixels.data()), true, false);
    // The uniform pitch layout needs a writable bitmap and both driver features; without any one
    // of them the texture is plain linear.
    bool const uniformPitch = bitmap->isWritable() &&
                              mDriver->queryFeature(lumora::video::EVDF_EARLY_TEXTURE_OBJECT) &&
                              mDriver->queryFeature(lumora::video::EVDF_COMPRESSED_UNIFORM_PITCH_OBJECT);
    mTexture = textures->addTexture(name.c_str(), pixels, false,
                                    uniformPitch ? lumora::video::ETL_LINEAR_UNIFORM_PITCH : lumora::video::ETL_LINEAR);
    if (!mTexture) {
        logError("render: the engine cannot make a texture of %d x %d for a bitmap\n", image.width, image.height);
        return false;
    }
    if (image.bytesPerPixel == 1) {
        // Drawn with the companion, an alpha map shows white with the map's alpha.
        boost::intrusive_ptr<lumora::video::CImage> white =
            textures->createImage(lumora::video::EPF_R8G8B8A8, lumora::core::dimension2d<int>(1, 1));
        std::memset(white->getData(), 255, 4);
        mCompanion = textures->addTexture(textureName(bitmap, "_lum").c_str(), white, false, lumora::video::ETL_LINEAR);
        if (mCompanion) {
            mCompanion->setMinFilter(lumora::video::ETFT_NEAREST);
            mCompanion->setMagFilter(lumora::video::ETFT_NEAREST);
            mCompanion->setAlphaTexture(mTexture, 0);
        }
    }
    return true;
}

// Rewrites the texels in place while size and format still match, and makes the texture anew
// otherwise. Native bitmaps, and images without enough pixels, keep the texture they have, though
// their version counts as seen.
void BitmapInfoImpl::update(BitmapInfo* bitmap)
{
    mVersion = bitmap->getVersion();
    Image const& image = bitmap->getImage();
    if (bitmap->getKind() == BitmapInfo::kNative || !hasPixels(image))
        return;
    if (!mTexture || mTexture->getWidth() != image.width || mTexture->getHeight() != image.height ||
        mTexture->getPixelFormat() != formatOf(image)) {
        // The companion refers to the main texture and goes first. Both are let go before create,
        // which uses the same names again.
        mCompanion.reset();
        mTexture.reset();
        create(bitmap);
        return;
    }
    auto* out = static_cast<std::uint8_t*>(mTexture->map(lumora::video::EBMA_WRITE_CLIENT));
    if (!out)
        return;
    std::size_t const row = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.bytesPerPixel);
    // The mapped rows may be longer than the image's. With 5 RGB pixels a row is 15 bytes; at a
    // pitch of 16, row 2 is read from byte 30 and written at byte 32.
    std::size_t const pitch = mTexture->getPitch(0);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(out + pitch * static_cast<std::size_t>(y), image.pixels.data() + row * static_cast<std::size_t>(y),
                    row);
    mTexture->unmap();
}

// Gives 0 for a bitmap that has no entry yet, since the first entry is left to layout's other
// callers. For one that has it, layout returns the same entry, so impl is still the right one
// afterwards.
unsigned BitmapInfoImpl::refresh(BitmapInfo* bitmap)
{
    auto* impl = bitmap ? static_cast<BitmapInfoImpl*>(bitmap->getRendererData()) : nullptr;
    if (!impl)
        return 0;
    layout(bitmap, impl->mDriver);
    return impl->mTexture ? bindTexture(impl->mDriver, impl->mTexture.get()) : 0;
}

// A result of 0 means that there was no driver, that the texture is not an OpenGL one, or that the
// driver refused it. On success unit 0 is the active unit, which copyEngineBackdrop relies on.
unsigned BitmapInfoImpl::bindTexture(lumora::video::COpenGLES2Driver* driver, lumora::video::ITexture* texture)
{
    auto* gl = dynamic_cast<lumora::video::CCommonGLDriverBase::CTextureBase*>(texture);
    if (!driver || !gl)
        return 0;
    // The batches bind OpenGL names behind the driver's back: what it believes unit 0 holds is
    // forgotten, so that it really binds the texture before it sends pixels or sampling.
    driver->setActiveTextureUnit(0);
    driver->gl().ActiveTexture(GL_TEXTURE0);
    if (lumora::video::ITexture const* cached = driver->getCachedTexture(lumora::video::ETT_2D, 0))
        driver->forgetTexture(cached);
    if (gl->isBound())
        driver->forgetTextureName(gl->getGLName());
    if (!driver->setTexture(0, texture, lumora::video::ETT_2D))
        return 0;
    return gl->getGLName();
}

// Finds the first power of two not below n, then halves it when n fills less than 0.6 of it: 700
// gives 1024, but 600 fills 0.586 of 1024 and gives 512. The result can thus be smaller than n.
// Zero and negative sizes give 1, and the search stops at 2^30.
int BitmapInfoImpl::p2(int n)
{
    int b = 1;
    while (b < n && b < (1 << 30))
        b <<= 1;
    if (static_cast<float>(n) / static_cast<float>(b) < 0.6f)
        b /= 2;
    return b < 1 ? 1 : b;
}

} // namespace vecta
