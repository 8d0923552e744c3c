#include "vecta/render/BitmapInfoImpl.h"

#include <cstring>
#include <vector>

#include "lumora/io/CMemoryReadFile.h"
#include "lumora/video/gles2/SGLDispatch.h"
#include "lumora/video/image/CImage.h"
#include "lumora/video/image/CImageLoaderBMP.h"
#include "lumora/video/image/CImageLoaderDDS.h"
#include "lumora/video/image/CImageLoaderJPG.h"
#include "lumora/video/image/CImageLoaderPVR.h"
#include "lumora/video/image/CImageLoaderPng.h"
#include "lumora/video/image/CImageLoaderTGA.h"
#include "vecta/core/Log.h"
#include "vecta/core/MemBuf.h"
#include "vecta/render/BitmapInfo.h"

namespace vecta {
namespace {

// The image file of a native bitmap decoded by the engine's loaders into RGBA rows; false when
// no loader takes the bytes.
bool decodeNative(MemBuf const* file, std::vector<std::uint8_t>& rgba, int& width, int& height)
{
    if (!file || file->size() <= 0)
        return false;
    boost::intrusive_ptr<lumora::io::IReadFile> in = lumora::io::createMemoryReadFile(
        const_cast<unsigned char*>(file->data()), file->size(), "native bitmap", false);
    boost::intrusive_ptr<lumora::video::IImageLoader> const tga = lumora::video::createImageLoaderTGA();
    boost::intrusive_ptr<lumora::video::IImageLoader> const loaders[] = {
        lumora::video::createImageLoaderPNG(), lumora::video::createImageLoaderJPG(),
        lumora::video::createImageLoaderBMP(), lumora::video::createImageLoaderPVR(),
        lumora::video::createImageLoaderDDS(), tga};
    boost::intrusive_ptr<lumora::video::CImage> image;
    for (auto const& loader : loaders) {
        in->seek(0);
        if (!loader->isALoadableFileFormat(in.get()))
            continue;
        in->seek(0);
        image = loader->loadImage(in.get());
        break;
    }
    // A TGA without the version 2 footer has nothing to be told by: its header decides.
    if (!image) {
        in->seek(0);
        image = tga->loadImage(in.get());
    }
    if (!image)
        return false;
    lumora::video::CImage converted(lumora::video::EPF_R8G8B8A8, image.get());
    width = converted.getDimension().Width;
    height = converted.getDimension().Height;
    if (width <= 0 || height <= 0 || !converted.getData())
        return false;
    rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    auto const* src = static_cast<std::uint8_t const*>(converted.getData());
    for (int y = 0; y < height; ++y)
        std::memcpy(&rgba[static_cast<std::size_t>(y) * width * 4], src + static_cast<std::size_t>(y) * converted.getPitch(),
                    static_cast<std::size_t>(width) * 4);
    return true;
}

} // namespace

BitmapInfoImpl::~BitmapInfoImpl()
{
    if (mGL && mName) {
        GLuint name = mName;
        mGL->DeleteTextures(1, &name);
    }
}

BitmapInfoImpl* BitmapInfoImpl::layout(BitmapInfo* bitmap, lumora::video::SGLDispatch const* gl)
{
    if (!bitmap || !gl)
        return nullptr;
    auto* impl = static_cast<BitmapInfoImpl*>(bitmap->getRendererData());
    if (impl && impl->mVersion == bitmap->getVersion())
        return impl;
    if (bitmap->getKind() == BitmapInfo::kNative) {
        // Decoded once, at the first draw; a file no loader takes draws nothing.
        if (impl)
            return impl;
        std::vector<std::uint8_t> rgba;
        int width = 0;
        int height = 0;
        if (!decodeNative(bitmap->getNativeData(), rgba, width, height)) {
            logError("render: a native bitmap's image cannot be read\n");
            return nullptr;
        }
        GLuint name = 0;
        gl->GenTextures(1, &name);
        if (!name)
            return nullptr;
        impl = create<BitmapInfoImpl>(gl, name, false);
        bitmap->setRendererData(impl);
        gl->BindTexture(GL_TEXTURE_2D, name);
        gl->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->PixelStorei(GL_UNPACK_ALIGNMENT, 4);
        impl->mWidth = width;
        impl->mHeight = height;
        impl->mVersion = bitmap->getVersion();
        return impl;
    }
    Image const& image = bitmap->getImage();
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() < image.width * image.height * image.bytesPerPixel)
        return impl;
    bool const alpha = image.bytesPerPixel == 1;
    GLenum const format = alpha ? GL_ALPHA : image.bytesPerPixel == 3 ? GL_RGB : GL_RGBA;
    if (!impl) {
        GLuint name = 0;
        gl->GenTextures(1, &name);
        if (!name)
            return nullptr;
        impl = create<BitmapInfoImpl>(gl, name, alpha);
        bitmap->setRendererData(impl);
    }
    gl->BindTexture(GL_TEXTURE_2D, impl->mName);
    gl->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl->TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), image.width, image.height, 0, format,
                   GL_UNSIGNED_BYTE, image.pixels.data());
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    impl->mWidth = image.width;
    impl->mHeight = image.height;
    impl->mVersion = bitmap->getVersion();
    return impl;
}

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
