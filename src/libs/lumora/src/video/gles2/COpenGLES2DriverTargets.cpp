// The screen framebuffer, render buffers and render-to-texture targets of the OpenGL ES 2.0
// driver.
#include "lumora/video/gles2/COpenGLES2Driver.h"

#include "lumora/core/getStrings.h"
#include "lumora/os/Printer.h"
#include "vnf/app/App.h"

#include <cstdio>

namespace lumora::video {

// Makes the objects the driver can draw into and switches between them. Creating a render buffer
// or a texture target first checks the format table and gives null when no format fits. OpenGL
// names are made late: render buffers and targets get theirs in bind(), and a target builds its
// framebuffer again when an attachment changed or lost its name. Binding the screen or a target
// also sets the viewport and the flip state. Without framebuffer objects, targets draw into the
// screen buffer and unbind() copies the result into a texture.
boost::intrusive_ptr<IVideoDriver::IFramebuffer> COpenGLES2Driver::createFrameBuffer(const core::dimension2d<int>& size,
                                                                                    void* nativeHandle)
{
    std::uint32_t name = 0;
    if (queryFeature(EVDF_RENDER_TARGET)) {
        if (nativeHandle != nullptr) {
            // The handle is not followed as a pointer: its value, cut to 32 bits, is the
            // framebuffer name itself.
            name = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(nativeHandle));
        } else if (vnf::App* app = vnf::App::GetInstance()) {
            const int object = app->GetFrameBufferObject(0);
            // Name 0 is OpenGL's default framebuffer, so a zero or negative object from the
            // application falls back to it.
            name = object > 0 ? static_cast<std::uint32_t>(object) : 0u;
        }
    }
    return new CFramebuffer(this, size, name);
}

boost::intrusive_ptr<IRenderBuffer> COpenGLES2Driver::createRenderBuffer(const core::dimension2d<int>& size,
                                                                         E_PIXEL_FORMAT format)
{
    if (!queryFeature(EVDF_RENDER_TARGET) || format >= EPF_COUNT)
        return nullptr;
    const std::uint16_t chosen = PixelFormats[format].RenderTargetFormat;
    // A table entry of EPF_COUNT or above means that no format will do. The check must come before
    // creation, since CRenderBuffer::bind() uses the format as an index into the same table.
    if (chosen >= EPF_COUNT) {
        os::Printer::log("Render buffer format not supported", core::getString(format), ELL_ERROR);
        return nullptr;
    }
    // A substitute is logged as an error, yet the buffer is still made, so the result can have
    // another format than the one asked for.
    if (chosen != format) {
        char detail[128];
        std::snprintf(detail, sizeof detail, "using %s instead of %s", core::getString(static_cast<E_PIXEL_FORMAT>(chosen)),
                      core::getString(format));
        os::Printer::log("Render buffer format not supported", detail, ELL_ERROR);
    }
    return new CRenderBuffer(this, size, static_cast<E_PIXEL_FORMAT>(chosen));
}

boost::intrusive_ptr<IRenderTarget> COpenGLES2Driver::createRenderTarget(const boost::intrusive_ptr<ITexture>& texture,
                                                                         unsigned level, E_ANTIALIASING_SETTING setting)
{
    if (!texture)
        return nullptr;
    const E_PIXEL_FORMAT format = texture->getPixelFormat();
    const std::uint16_t suggested = format < EPF_COUNT ? PixelFormats[format].RenderTargetFormat : static_cast<std::uint16_t>(EPF_COUNT);
    // The texture already has a format of its own, so a substitute is no help here: the table must
    // name the very same format or the target is refused.
    if (suggested != format) {
        char detail[128];
        std::snprintf(detail, sizeof detail, "%s (%s is suggested instead)", core::getString(format),
                      core::getString(static_cast<E_PIXEL_FORMAT>(suggested)));
        os::Printer::log("Texture has an unsupported render target pixel format", detail, ELL_ERROR);
        return nullptr;
    }
    // The smart pointer owns the target from the start, so it is freed if addTarget() refuses the
    // texture.
    boost::intrusive_ptr<CRenderTarget> target(new CRenderTarget(this, setting));
    if (!target->addTarget(IRenderTarget::EAT_COLOR, texture, ETCMF_POSITIVE_X, level))
        return nullptr;
    return target;
}

boost::intrusive_ptr<IMultipleRenderTarget> COpenGLES2Driver::createMultipleRenderTarget(E_ANTIALIASING_SETTING setting)
{
    return new CRenderTarget(this, setting);
}

// --- screen framebuffer ---

COpenGLES2Driver::CFramebuffer::CFramebuffer(COpenGLES2Driver* driver, const core::dimension2d<int>& size,
                                             std::uint32_t name)
    : CFramebufferBase(driver, size)
{
    GLName = name;
}

void COpenGLES2Driver::CFramebuffer::bind()
{
    COpenGLES2Driver* d = static_cast<COpenGLES2Driver*>(Driver);
    // Without framebuffer objects, render targets were drawn into this same buffer, so their
    // leftovers are cleared before the screen is drawn.
    if (d->queryFeature(EVDF_RENDER_TARGET))
        d->GL->BindFramebuffer(GL_FRAMEBUFFER, GLName);
    else
        d->clearBuffers(ECF_COLOR | ECF_DEPTH | ECF_STENCIL);
    d->setViewportImpl(Viewport);
    // Needed only when a flipped render target was bound before. The flip state changes first;
    // front face and projection are then sent again from the values the driver keeps, because they
    // were last sent for the flipped image.
    if (d->RenderTargetFlip) {
        d->setRenderTargetFlip(false);
        d->sendFrontFace(d->FrontFace);
        d->setTransform(ETS_PROJECTION, core::CMatrix4<float>(d->getTransform(ETS_PROJECTION)));
    }
}

// --- render buffers ---

COpenGLES2Driver::CRenderBuffer::CRenderBuffer(COpenGLES2Driver* driver, const core::dimension2d<int>& size,
                                               E_PIXEL_FORMAT format)
    : CRenderBufferBase(driver, size, format), GL(&driver->gl())
{
}

COpenGLES2Driver::CRenderBuffer::~CRenderBuffer()
{
    unbind();
}

// Makes the storage on first use. Both arguments are ignored, so the antialiasing setting has no
// effect on the buffer.
void COpenGLES2Driver::CRenderBuffer::bind(E_ANTIALIASING_SETTING, unsigned)
{
    COpenGLES2Driver* d = static_cast<COpenGLES2Driver*>(Driver);
    // A buffer that already has a name keeps its storage and contents, so several calls, or
    // several targets sharing the buffer, do no harm.
    if (GLName != 0 || d == nullptr)
        return;
    GL->GenRenderbuffers(1, &GLName);
    GL->BindRenderbuffer(GL_RENDERBUFFER, GLName);
    GL->RenderbufferStorage(GL_RENDERBUFFER, d->getPixelFormatTable()[Format].RenderBufferFormat, Size.Width,
                            Size.Height);
}

void COpenGLES2Driver::CRenderBuffer::unbind()
{
    if (GLName == 0)
        return;
    GL->DeleteRenderbuffers(1, &GLName);
    // Zero lets bind() make new storage later, and makes isReady() report false so that a target
    // using this buffer attaches it again.
    GLName = 0;
}

// --- render-to-texture targets ---

COpenGLES2Driver::CRenderTarget::CRenderTarget(COpenGLES2Driver* driver, E_ANTIALIASING_SETTING setting)
    : CRenderTargetBase(driver, setting), GL(&driver->gl())
{
}

COpenGLES2Driver::CRenderTarget::~CRenderTarget()
{
    if (GLName != 0)
        GL->DeleteFramebuffers(1, &GLName);
    GLName = 0;
}

// Tells whether the attachment still has a live OpenGL object. An empty attachment counts as not
// ready, which is why bind() asks about depth and stencil only when they are set.
bool COpenGLES2Driver::CRenderTarget::isReady(const SAttachment& attachment) const
{
    if (attachment.Kind == EAK_TEXTURE)
        return attachment.Texture && attachment.Texture->isBound();
    if (attachment.Kind != EAK_EMPTY && attachment.RenderBuffer)
        return static_cast<const CRenderBufferBase*>(attachment.RenderBuffer.get())->getGLName() != 0;
    return false;
}

void COpenGLES2Driver::CRenderTarget::bind()
{
    COpenGLES2Driver* d = getES2Driver();
    d->setViewportImpl(Viewport);
    if (d->queryFeature(EVDF_RENDER_TARGET)) {
        // Besides a changed list, a texture or render buffer that was unbound since the last call
        // forces a rebuild, because the framebuffer would still refer to its deleted name.
        bool rebuild = AttachmentsChanged;
        for (unsigned i = 0; i < ColorCount && !rebuild; ++i)
            rebuild = !isReady(Colors[i]);
        if (!rebuild && !Depth.empty())
            rebuild = !isReady(Depth);
        if (!rebuild && !Stencil.empty())
            rebuild = !isReady(Stencil);
        if (rebuild) {
            // The framebuffer name is made once and kept; a rebuild only replaces what is attached
            // to it.
            if (GLName == 0)
                GL->GenFramebuffers(1, &GLName);
            GL->BindFramebuffer(GL_FRAMEBUFFER, GLName);
            for (unsigned i = 0; i < ColorCount; ++i)
                compileAttachment(GL_COLOR_ATTACHMENT0 + i, Colors[i]);
            if (!Depth.empty())
                compileAttachment(GL_DEPTH_ATTACHMENT, Depth);
            if (!Stencil.empty())
                compileAttachment(GL_STENCIL_ATTACHMENT, Stencil);
            const char* problem = nullptr;
            switch (GL->CheckFramebufferStatus(GL_FRAMEBUFFER)) {
            case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
                problem = "Some attachments are incomplete";
                break;
            case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
                problem = "Some attachments are missing";
                break;
            case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS:
                problem = "Dimensions are not the same";
                break;
            case 0x8CDA:
                problem = "Some attachments formats are not legal";
                break;
            case 0x8CDB:
                problem = "Draw buffer is not set";
                break;
            case 0x8CDC:
                problem = "Read buffer is not set";
                break;
            case GL_FRAMEBUFFER_UNSUPPORTED:
                problem = "Framebuffer objects are not supported";
                break;
            case 0x8D56:
                problem = "The value of GL_RENDERBUFFER_SAMPLES is not the same for all attached renderbuffers";
                break;
            default:
                break;
            }
            // An incomplete framebuffer is only reported. It stays bound, and the flip state below
            // is still set.
            if (problem != nullptr)
                os::Printer::log(problem, ELL_ERROR);
            // Cleared even after a reported problem, so the same message does not return on each
            // bind while the attachments stay ready and unchanged.
            AttachmentsChanged = false;
        }
        // This serves the path without a rebuild, where nothing has bound the framebuffer yet.
        GL->BindFramebuffer(GL_FRAMEBUFFER, GLName);
    }
    // Mirrors CFramebuffer::bind(): the state is sent only on the change from screen to target, so
    // going from one target to another skips it.
    if (!d->RenderTargetFlip) {
        d->setRenderTargetFlip(true);
        d->sendFrontFace(d->FrontFace);
        d->setTransform(ETS_PROJECTION, core::CMatrix4<float>(d->getTransform(ETS_PROJECTION)));
    }
}

void COpenGLES2Driver::CRenderTarget::compileAttachment(unsigned point, const SAttachment& attachment)
{
    COpenGLES2Driver* d = getES2Driver();
    if (attachment.Kind == EAK_TEXTURE) {
        ITexture* texture = attachment.Texture.get();
        if (texture == nullptr)
            return;
        // The texture needs an OpenGL name and current contents before it is attached;
        // setTexture() makes the object or uploads what is dirty.
        if (!texture->isBound() ||
            (texture->getDirtyFlags() & (ITexture::EDF_DATA | ITexture::EDF_PARAMETERS)) != 0) {
            // The last unit is borrowed to leave the lower ones alone: with 8 units this is unit
            // 7, and a count of 0 gives unit 0 instead of wrapping around.
            const unsigned last = d->TextureUnitCount > 0 ? d->TextureUnitCount - 1 : 0;
            d->setTexture(last, texture, texture->getType());
        }
        // A texture of a foreign class has no name to offer; name 0 then detaches whatever was at
        // this point.
        const CTextureBase* own = dynamic_cast<const CTextureBase*>(texture);
        // The cube face targets are consecutive, so Face 2 gives GL_TEXTURE_CUBE_MAP_POSITIVE_X +
        // 2, the positive Y face.
        const GLenum target = texture->getType() == ETT_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + attachment.Face
                                                                 : GL_TEXTURE_2D;
        GL->FramebufferTexture2D(GL_FRAMEBUFFER, point, target, own != nullptr ? own->getGLName() : 0,
                                 attachment.MipLevel);
        return;
    }
    if (attachment.Kind != EAK_EMPTY && attachment.RenderBuffer) {
        CRenderBuffer* buffer = static_cast<CRenderBuffer*>(attachment.RenderBuffer.get());
        buffer->bind(Antialiasing, 0);
        GL->FramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, buffer->getGLName());
    }
}

// Does work only when framebuffer objects are missing: it copies the drawn area, starting at the
// lower left corner of the buffer, into the first colour attachment that is a texture, then stops.
void COpenGLES2Driver::CRenderTarget::unbind()
{
    COpenGLES2Driver* d = getES2Driver();
    if (d->queryFeature(EVDF_RENDER_TARGET))
        return;
    for (unsigned i = 0; i < ColorCount; ++i) {
        if (Colors[i].Kind != EAK_TEXTURE || !Colors[i].Texture)
            continue;
        ITexture* texture = Colors[i].Texture.get();
        const unsigned last = d->TextureUnitCount > 0 ? d->TextureUnitCount - 1 : 0;
        d->setTexture(last, texture, texture->getType());
        // setTexture() can return early without changing the active unit when the texture is
        // already cached there, so the unit is selected explicitly before the copy.
        d->setActiveTextureUnit(last);
        GL->CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, Size.Width, Size.Height);
        return;
    }
}

} // namespace lumora::video
