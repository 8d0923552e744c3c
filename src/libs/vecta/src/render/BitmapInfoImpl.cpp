#include "vecta/render/BitmapInfoImpl.h"

#include "lumora/video/gles2/SGLDispatch.h"
#include "vecta/render/BitmapInfo.h"

namespace vecta {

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
    Image const& image = bitmap->getImage();
    if (impl && impl->mVersion == bitmap->getVersion())
        return impl;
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
