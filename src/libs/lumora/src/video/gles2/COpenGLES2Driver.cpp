// Creation, initialisation, the frame and the render-state setters of the OpenGL ES 2.0 driver.
#include "lumora/video/gles2/COpenGLES2Driver.h"

#include "video/gles2/GLColorChannel.h"
#include "lumora/video/gles2/GLStateTables.h"

#include "lumora/video/driver/IDriverHost.h"
#include "lumora/core/getStrings.h"
#include "lumora/os/Printer.h"
#include "lumora/video/gles2/CGLSLShader.h"
#include "lumora/video/gles2/CGLSLShaderManager.h"
#include "vnf/app/App.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace lumora::video {

using gltables::glValue;
using gltables::inTable;

// Construction only puts the parts together; the context is queried in initDriver, which
// createOpenGLES2Driver runs before it hands the driver out.
COpenGLES2Driver::COpenGLES2Driver(IDriverHost* device, const SGLDispatch* gl)
    : CCommonGLDriverBase(device, new CGLSLShaderManager(), gl), CGLSLShaderHandler(gl),
      IrradianceManager(std::make_unique<irradiance::CIrradianceManager>(device))
{
}

COpenGLES2Driver::~COpenGLES2Driver()
{
    IrradianceManager->clear();
    releaseIrradianceCache();
    // Scratch and batch buffers delete their OpenGL objects through this driver.
    clearImplementationDependentData();
    // The render targets go first: their unbinding still reaches this driver.
    while (RenderTargets.size() > 1)
        popRenderTarget();
    // The loop above stops at one target; this drops the last one, the screen's frame buffer from
    // genericDriverInit. After a failed initialisation the stack may be empty, which both steps
    // accept.
    RenderTargets.clear();
    // The managers this driver made hold textures whose destruction deletes their OpenGL
    // objects through this driver: they go while it is whole.
    releaseManagers();
    // Resources held elsewhere and deletions still queued by other threads must not reach it.
    Self->store(nullptr);
}

// Returns null when initialisation fails. The pointer then destroys the driver, so the destructor
// has to cope with a driver that stopped at an early step.
boost::intrusive_ptr<COpenGLES2Driver> createOpenGLES2Driver(IDriverHost* device, const SGLDispatch* gl)
{
    boost::intrusive_ptr<COpenGLES2Driver> driver(new COpenGLES2Driver(device, gl));
    if (!driver->initDriver())
        return nullptr;
    return driver;
}

bool COpenGLES2Driver::initDriver()
{
    vnf::App* app = vnf::App::GetInstance();
    if (app == nullptr || !initDriverWithVnf(app->GetPlatformInfos()))
        return false;
    // Without a device the size stays 0 by 0, and the screen's frame buffer is created with that.
    core::dimension2d<int> size(0, 0);
    if (Device != nullptr)
        size = Device->getWindowSize();
    return genericDriverInit(size);
}

// Takes over the EGL handles the application made; the driver creates none of its own. Display,
// surface and context must exist, while Config is stored without a test.
bool COpenGLES2Driver::initDriverWithVnf(const vnf::PlatformInfo& info)
{
    Display = info.display;
    Config = info.config;
    Surface = info.surface;
    Context = info.context;
    return Display != EGL_NO_DISPLAY && Surface != EGL_NO_SURFACE && Context != EGL_NO_CONTEXT;
}

// Queries the context and fills the driver's limits and features, then sends the cached state out.
// The order is binding: the version check comes first, extensions are read before the features
// that ask for them, and the screen target is pushed before the first clear.
bool COpenGLES2Driver::genericDriverInit(const core::dimension2d<int>& windowSize)
{
    const char* version = reinterpret_cast<const char*>(GL->GetString(GL_VERSION));
    GLVersion = 0;
    if (version != nullptr) {
        // Skips the words in front of the number. "OpenGL ES 3.2" gives major 3 and minor 2, so
        // GLVersion becomes 302; a string without digits leaves it at 0, which doVersionCheck
        // refuses.
        const char* p = version;
        while (*p != '\0' && (*p < '0' || *p > '9'))
            ++p;
        unsigned major = 0;
        unsigned minor = 0;
        // The format has no locale-dependent parts.
        const int read = std::sscanf(p, "%u.%u", &major, &minor);
        if (read >= 1)
            GLVersion = major * 100 + (read >= 2 ? minor : 0);
    }
    if (!doVersionCheck(GLVersion))
        return false;
    os::Printer::log(GLVersion <= 100 ? "    Warning: OpenGL|ES driver version is not 1.1 or better."
                                      : "    OpenGL|ES driver version is 1.1 or better.",
                     ELL_INFORMATION);

    initExtensions(GL->GetString(GL_EXTENSIONS));
    if (queryExtension(EGLE_EXT_texture_filter_anisotropic))
        GL->GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &MaxAnisotropy);

    GLint units = 0;
    GL->GetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    // The clamp also turns a negative answer into 0 before the cast, which would otherwise make it
    // a huge unsigned count.
    TextureUnitCount = static_cast<std::uint32_t>(std::clamp<GLint>(units, 0, MaxTextureUnits));
    GLint maxSize = 0;
    GL->GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    MaxTextureSize = core::dimension2d<int>(maxSize, maxSize);
    GLint stencil = 0;
    GL->GetIntegerv(GL_STENCIL_BITS, &stencil);

    setFeature(static_cast<E_VIDEO_DRIVER_FEATURE>(0), true);
    setFeature(EVDF_MULTITEXTURE, TextureUnitCount > 1);
    setFeature(EVDF_MIPMAP_GENERATION, true);
    setFeature(EVDF_RENDER_TARGET, true);
    setFeature(static_cast<E_VIDEO_DRIVER_FEATURE>(4), true);
    setFeature(EVDF_TEXTURE_NON_SQUARE, true);
    setFeature(EVDF_TEXTURE_NPOT, true);
    // Plain OpenGL ES 2.0 samples non-power-of-two textures only with clamped wrapping and without
    // mipmaps. The extension lifts this, hence a feature of its own for repeating.
    if (queryExtension(EGLE_OES_texture_npot))
        setFeature(EVDF_TEXTURE_NPOT_REPEAT, true);
    setFeature(EVDF_TEXTURE_MIRROR, true);
    if (queryExtension(EGLE_EXT_texture3D) || queryExtension(EGLE_OES_texture_3D))
        setFeature(EVDF_TEXTURE_3D, true);
    setFeature(EVDF_TEXTURE_CUBE_MAP, true);
    if (queryExtension(EGLE_ARB_texture_rectangle) || queryExtension(EGLE_NV_texture_rectangle))
        setFeature(EVDF_TEXTURE_RECTANGLE, true);
    setFeature(static_cast<E_VIDEO_DRIVER_FEATURE>(19), true);
    if (queryExtension(EGLE_EXT_texture_filter_anisotropic))
        setFeature(EVDF_TEXTURE_ANISOTROPY, true);
    setFeature(EVDF_BLEND_EQUATION, true);
    setFeature(static_cast<E_VIDEO_DRIVER_FEATURE>(26), true);
    setFeature(static_cast<E_VIDEO_DRIVER_FEATURE>(28), true);
    setFeature(EVDF_SINGLE_VERTEX_COMMIT, true);
    if (queryExtension(EGLE_NV_coverage_sample)) {
        GLint buffers = 0;
        GLint samples = 0;
        GL->GetIntegerv(GL_COVERAGE_BUFFERS_NV, &buffers);
        GL->GetIntegerv(GL_COVERAGE_SAMPLES_NV, &samples);
        // Both counts must be above zero, since one zero makes the product 0. clearBuffers relies
        // on this feature before it uses the coverage bit.
        setFeature(EVDF_COVERAGE_SAMPLING, buffers * samples >= 1);
    }
    if (queryExtension(EGLE_APPLE_framebuffer_multisample)) {
        GLint samples = 0;
        GL->GetIntegerv(GL_MAX_SAMPLES_APPLE, &samples);
        MaxSamples = samples;
        // One sample per pixel is no multisampling, so the feature needs at least two.
        setFeature(EVDF_RENDER_TARGET_MULTISAMPLE, samples >= 2);
    }
    MaxColorAttachments = 1;

    // Needs the extension set, so it has to come after initExtensions.
    PixelFormats.fill(Extensions);

    os::Printer::log("Driver informations:", ELL_INFORMATION);
    DriverName = version != nullptr ? version : "";
    // The prefix is added only where the version string lacks it, so "OpenGL ES 2.0" stays as it
    // is.
    if (DriverName.find("OpenGL ") == std::string::npos)
        DriverName = "OpenGL " + DriverName;
    os::Printer::logf(ELL_INFORMATION, "    Driver : %s", DriverName.c_str());
    const char* renderer = reinterpret_cast<const char*>(GL->GetString(GL_RENDERER));
    const char* vendor = reinterpret_cast<const char*>(GL->GetString(GL_VENDOR));
    if (renderer != nullptr && vendor != nullptr) {
        os::Printer::logf(ELL_INFORMATION, "    Renderer : %s", renderer);
        os::Printer::logf(ELL_INFORMATION, "    Vendor  %s", vendor);
        VendorName = vendor;
    }

    // The stencil bits are clamped before they are narrowed to a byte, where 256 would wrap to 0.
    // Without render targets the last count is 0.
    init(static_cast<unsigned short>(MaxLightCount), static_cast<unsigned short>(std::min(MaxLightCount, 8u)),
         static_cast<unsigned char>(std::clamp<GLint>(stencil, 0, 255)),
         static_cast<unsigned short>(queryFeature(EVDF_RENDER_TARGET) ? TextureUnitCount : 0u));

    // This target is the bottom of the stack. The frame code takes RenderTargets.size() == 1 to
    // mean that drawing goes to the screen.
    pushRenderTarget(createFrameBuffer(windowSize, nullptr));
    // Rows read back come tightly packed instead of being padded to four bytes.
    GL->PixelStorei(GL_PACK_ALIGNMENT, 1);

    initShaderHandler(ShaderManager);
    GLint attributes = 0;
    GL->GetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
    MaxVertexAttributes = attributes;
    SceneMode = 2;
    // Sends the cached states to OpenGL so that both agree from the start. The setters skip a
    // value equal to their cache, so a difference left here would not be corrected by setting the
    // same value again.
    restoreShadowState();
    clearBuffers(ECF_COLOR);
    initImplementationDependentData();
    return true;
}

// --- frame ---

bool COpenGLES2Driver::beginScene()
{
    return IVideoDriver::beginScene();
}

bool COpenGLES2Driver::endScene()
{
    // The driver's own batched drawing must go out first, or the OpenGL flush would miss it.
    flush();
    GL->Flush();
    return IVideoDriver::endScene();
}

// Turns batching on and replaces the transforms until endScene2D puts the old ones back. There is
// one set of saved values, so calls must not be nested: an inner call would overwrite what the
// outer one saved.
bool COpenGLES2Driver::beginScene2D()
{
    flush();
    Saved2DBatching = getOption(EVDO_BATCHING);
    if (!Saved2DBatching)
        setOption(EVDO_BATCHING, true);
    Saved2DTransforms[ETS_PROJECTION] = getTransform(ETS_PROJECTION);
    Saved2DTransforms[ETS_WORLD] = getTransform(ETS_WORLD);
    Saved2DTransforms[ETS_VIEW] = getTransform(ETS_VIEW);
    const core::CMatrix4<float> identity;
    setTransform(ETS_VIEW, identity);
    setTransform(ETS_WORLD, identity);
    // While the mode is 1, setViewportImpl renews the 2D projection when the viewport changes its
    // size.
    SceneMode = 1;
    set2DProjection();
    return true;
}

bool COpenGLES2Driver::endScene2D()
{
    // What was batched in 2D has to be drawn before its transforms and the batching option are
    // taken away.
    flush();
    if (!Saved2DBatching)
        setOption(EVDO_BATCHING, false);
    SceneMode = 2;
    setTransform(ETS_WORLD, Saved2DTransforms[ETS_WORLD]);
    setTransform(ETS_VIEW, Saved2DTransforms[ETS_VIEW]);
    setTransform(ETS_PROJECTION, Saved2DTransforms[ETS_PROJECTION]);
    return true;
}

// The flags name the buffers to clear for the next frame, and 0 clears nothing. By default EGL
// does not keep the colour buffer over a swap, so a caller passing 0 must redraw the whole
// picture. A failed swap returns false and clears nothing.
bool COpenGLES2Driver::swapBuffers(int flags)
{
    if (GL->EGL.SwapBuffers(Display, Surface) == EGL_TRUE) {
        if (flags != 0)
            clearBuffers(flags);
        return true;
    }
    if (GL->EGL.GetError() != EGL_SUCCESS)
        os::Printer::log("eglSwapBuffers failed !!??", ELL_ERROR);
    return false;
}

// Clears the buffers named by flags. glClear obeys the write masks and the scissor, so these are
// opened or narrowed for the clear and then set back from the cached members.
void COpenGLES2Driver::clearBuffers(int flags)
{
    flush();
    // StencilUsed is set once enableCap turns the stencil test on. Until then a depth clear takes
    // the stencil along; afterwards the stencil is cleared only on request.
    if ((flags & ECF_DEPTH) != 0 && !StencilUsed)
        flags |= ECF_STENCIL;
    GLbitfield mask = 0;
    if ((flags & ECF_COLOR) != 0) {
        mask |= GL_COLOR_BUFFER_BIT;
        // The coverage buffer is cleared only while the screen is the sole target.
        if (queryFeature(EVDF_COVERAGE_SAMPLING) && RenderTargets.size() == 1)
            mask |= GL_COVERAGE_BUFFER_BIT_NV;
    }
    if ((flags & ECF_DEPTH) != 0) {
        mask |= GL_DEPTH_BUFFER_BIT;
        // With depth writes off, glClear would leave the depth buffer as it is. The mask is closed
        // again at the end of the method.
        if (!DepthMask)
            GL->DepthMask(GL_TRUE);
    }
    if ((flags & ECF_STENCIL) != 0) {
        mask |= GL_STENCIL_BUFFER_BIT;
        // Bits closed in the stencil mask survive a glClear: under a mask of 15 the upper four
        // bits would keep their old values.
        if (StencilMask != 255)
            GL->StencilMask(255);
    }
    bool scissorOn = ScissorEnable;
    if ((Flags & ESF_CLEAR_SCREEN) != 0) {
        // The whole surface goes black once after the screen rectangle moved, so nothing of the
        // old picture stays outside the new screen.
        if (scissorOn) {
            GL->Disable(GL_SCISSOR_TEST);
            scissorOn = false;
        }
        // A clear colour whose red, green and blue are already 0 can be used directly; another one
        // is replaced for this clear and then sent again from the cache.
        if (ClearColor.getRed() != 0 || ClearColor.getGreen() != 0 || ClearColor.getBlue() != 0) {
            GL->ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            GL->Clear(GL_COLOR_BUFFER_BIT);
            sendClearColor(ClearColor);
        } else {
            GL->Clear(GL_COLOR_BUFFER_BIT);
        }
        Flags &= ~static_cast<std::uint32_t>(ESF_CLEAR_SCREEN);
    }
    if (mask != 0) {
        const IFramebuffer* screen = getScreenFramebuffer();
        // A screen that does not start at 0, 0 covers only part of the surface. The scissor is
        // narrowed to it, because glClear ignores the viewport and would paint the rest too.
        if (RenderTargets.size() == 1 && screen != nullptr && (screen->getScreenX() != 0 || screen->getScreenY() != 0)) {
            if (!scissorOn) {
                GL->Enable(GL_SCISSOR_TEST);
                scissorOn = true;
            }
            int x = 0, y = 0, w = 0, h = 0;
            fixUpScreenArea(screen->getViewport(), x, y, w, h, true, false);
            GL->Scissor(x, y, w, h);
        }
        GL->Clear(mask);
    }
    // OpenGL goes back to what the cache says; the cache itself is never changed by a clear.
    if (scissorOn != ScissorEnable)
        enableCap(GL_SCISSOR_TEST, ScissorEnable);
    // On an offset screen the clear replaced the scissor rectangle, so with the test on, the
    // cached rectangle goes out again.
    if (mask != 0 && RenderTargets.size() == 1 && ScissorEnable) {
        const IFramebuffer* screen = getScreenFramebuffer();
        if (screen != nullptr && (screen->getScreenX() != 0 || screen->getScreenY() != 0))
            sendScissor(Scissor, ScissorOrientation);
    }
    if ((flags & ECF_DEPTH) != 0 && !DepthMask)
        GL->DepthMask(GL_FALSE);
    if ((flags & ECF_STENCIL) != 0 && StencilMask != 255)
        GL->StencilMask(StencilMask);
}

void COpenGLES2Driver::setViewportImpl(const core::rect<int>& viewport)
{
    flush();
    const std::uint32_t key = getOrientationKey();
    // The orientation is compared too, because the same rectangle lands elsewhere on a turned
    // surface.
    if (key == ViewportOrientation && viewport == ViewportRect)
        return;
    int x = 0, y = 0, w = 0, h = 0;
    // On failure the cache stays as it was, so the next call with this rectangle tries again.
    if (!fixUpScreenArea(viewport, x, y, w, h, false, false))
        return;
    GL->Viewport(x, y, w, h);
    // Has to be worked out before ViewportRect takes the new value. A viewport that only moves,
    // from 0, 0, 800, 600 to 10, 10, 810, 610, keeps its size and needs no new 2D projection.
    const bool resized = (viewport.LowerRightCorner.X - viewport.UpperLeftCorner.X) !=
                             (ViewportRect.LowerRightCorner.X - ViewportRect.UpperLeftCorner.X) ||
                         (viewport.LowerRightCorner.Y - viewport.UpperLeftCorner.Y) !=
                             (ViewportRect.LowerRightCorner.Y - ViewportRect.UpperLeftCorner.Y);
    ViewportRect = viewport;
    ViewportOrientation = key;
    if (SceneMode == 1 && resized)
        set2DProjection();
}

// Reads the current target into a three-byte RGB image with the top row first. Returns null
// without a target, without pixel memory, for an empty size, or when the area to read does not
// match the image.
boost::intrusive_ptr<CImage> COpenGLES2Driver::createScreenShot()
{
    flush();
    IRenderTarget* target = getCurrentRenderTarget();
    if (target == nullptr)
        return nullptr;
    const bool screenOnly = RenderTargets.size() == 1;
    const E_ORIENTATION saved = Orientation;
    // The screen is read as if it were not turned. From here on, each return has to put the saved
    // orientation back.
    if (screenOnly)
        Orientation = EOO_0;
    const core::dimension2d<int> size = target->getSize();
    boost::intrusive_ptr<CImage> image(new CImage(EPF_R8G8B8, size));
    unsigned char* pixels = static_cast<unsigned char*>(image->getData());
    if (pixels == nullptr || size.Width <= 0 || size.Height <= 0) {
        Orientation = saved;
        return nullptr;
    }
    core::rect<int> area(0, 0, size.Width, size.Height);
    if (const IFramebuffer* screen = getScreenFramebuffer(); screen != nullptr && screenOnly)
        screen->screen2Device(area);
    // OpenGL ES 2.0 guarantees only RGBA bytes for reading (Mesa refuses RGB), so the pixels
    // are read as RGBA and packed into the image's rows.
    const int readWidth = area.LowerRightCorner.X - area.UpperLeftCorner.X;
    const int readHeight = area.LowerRightCorner.Y - area.UpperLeftCorner.Y;
    // A turned surface reads as many pixels with width and height exchanged.
    if (static_cast<long long>(readWidth) * readHeight != static_cast<long long>(size.Width) * size.Height) {
        Orientation = saved;
        return nullptr;
    }
    std::vector<unsigned char> rgba(static_cast<std::size_t>(size.Width) * static_cast<std::size_t>(size.Height) * 4u);
    GL->ReadPixels(area.UpperLeftCorner.X, area.UpperLeftCorner.Y, readWidth, readHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                   rgba.data());
    // Drops each fourth byte: pixel 2 moves from bytes 8 to 10 of the RGBA data to bytes 6 to 8 of
    // the image, and its alpha in byte 11 is left out.
    for (std::size_t i = 0, n = rgba.size() / 4; i < n; ++i) {
        pixels[i * 3] = rgba[i * 4];
        pixels[i * 3 + 1] = rgba[i * 4 + 1];
        pixels[i * 3 + 2] = rgba[i * 4 + 2];
    }
    const std::size_t pitch = static_cast<std::size_t>(size.Width) * 3u;
    std::vector<unsigned char> row(pitch);
    // OpenGL delivers the bottom row first, so rows are swapped from the outside in. With a height
    // of 5, rows 0 and 4 and rows 1 and 3 change places and row 2 stays.
    for (int i = 0; i < size.Height / 2; ++i) {
        unsigned char* top = pixels + pitch * static_cast<std::size_t>(i);
        unsigned char* bottom = pixels + pitch * static_cast<std::size_t>(size.Height - 1 - i);
        std::memcpy(row.data(), top, pitch);
        std::memcpy(top, bottom, pitch);
        std::memcpy(bottom, row.data(), pitch);
    }
    Orientation = saved;
    return image;
}

void COpenGLES2Driver::setTransform(E_TRANSFORMATION_STATE state, const core::CMatrix4<float>& matrix)
{
    // The state is an index into Transforms, so values from 6 on are ignored.
    const unsigned index = state;
    if (index >= 6)
        return;
    // Batched drawing must go out under the old view or projection. A world change does not end
    // the batch.
    if (state == ETS_VIEW || state == ETS_PROJECTION)
        flush();
    // Transforms keeps the matrix as given; only the copy in ShaderTransforms gets the projection
    // fix-up. A matrix taken from here can therefore be set again without being fixed up twice.
    Transforms[index] = matrix;
    switch (state) {
    case ETS_WORLD:
        ShaderTransforms[ETS_WORLD] = matrix;
        // Only marks the matrices that depend on this one; nothing is multiplied here, so several
        // changes in a row cost no more than the marking.
        DerivedMatrixDirty |= WorldDependentMatrices;
        break;
    case ETS_VIEW:
        ShaderTransforms[ETS_VIEW] = matrix;
        DerivedMatrixDirty |= ViewDependentMatrices;
        break;
    case ETS_PROJECTION:
        ShaderTransforms[ETS_PROJECTION] = matrix;
        fixUpProjectionMatrix(ShaderTransforms[ETS_PROJECTION]);
        DerivedMatrixDirty |= ProjectionDependentMatrices;
        break;
    default:
        break;
    }
}

const core::CMatrix4<float>& COpenGLES2Driver::getShaderTransform(E_TRANSFORMATION_STATE state) const
{
    // For the projection this is the fixed-up matrix, not the one the caller set.
    return state < ETS_COUNT ? ShaderTransforms[state] : getTransform(state);
}

// Makes OpenGL follow the caches, for use after initialisation or after other code has changed the
// context. It sends values without comparing them, because the comparison would be made against a
// cache that OpenGL no longer matches.
void COpenGLES2Driver::restoreShadowState()
{
    restoreRenderState();
    // OpenGL may have been changed behind the caches: the active unit goes out again, and no unit
    // is taken to hold a name any more, or the next texture set there would not really be bound.
    GL->ActiveTexture(GL_TEXTURE0 + ShadowState.ActiveTextureUnit);
    for (auto& units : BoundTextures)
        for (std::uint32_t& bound : units)
            bound = 0;
    // The viewport goes out again whatever the cache says.
    const core::rect<int> viewport = ViewportRect;
    int x = 0, y = 0, w = 0, h = 0;
    if (fixUpScreenArea(viewport, x, y, w, h, false, false))
        GL->Viewport(x, y, w, h);
    if (CurrentShader != nullptr) {
        const auto* program = dynamic_cast<const CGLSLShader*>(CurrentShader);
        // A current shader that is not a CGLSLShader has no program object here, so program 0 is
        // set.
        GL->UseProgram(program != nullptr ? program->getProgramObject() : 0u);
        const int limit = std::max(MaxVertexAttributes, 0);
        for (int location = 0; location < limit; ++location) {
            // Each location has one bit in the mask; location 3 tests the value 8. Locations from
            // 32 on have no bit and are disabled, and testing the limit first also avoids a shift
            // beyond the width of the type.
            const bool on = location < 32 && (ShadowState.EnabledVertexAttribArrays & (1u << location)) != 0;
            if (on)
                GL->EnableVertexAttribArray(static_cast<GLuint>(location));
            else
                GL->DisableVertexAttribArray(static_cast<GLuint>(location));
        }
        if (CurrentMaterial != nullptr)
            commitCurrentMaterialDirectParameters(0);
    }
}

// Sends the cached render states unconditionally and leaves the cached values as they are. There
// is no flush here, so drawing still batched would be drawn with the states sent.
void COpenGLES2Driver::restoreRenderState()
{
    enableCap(GL_BLEND, BlendEnable);
    // glValue is asked only for values the table holds; otherwise the equation in OpenGL stays as
    // it is.
    if (queryFeature(EVDF_BLEND_EQUATION) && inTable(gltables::BlendEquation, BlendEquation))
        GL->BlendEquation(glValue(BlendEquation));
    if (inTable(gltables::BlendFactor, BlendSource) && inTable(gltables::BlendFactor, BlendDestination))
        GL->BlendFunc(glValue(BlendSource), glValue(BlendDestination));
    GL->ColorMask(ColorMask[0], ColorMask[1], ColorMask[2], ColorMask[3]);
    sendClearColor(ClearColor);
    enableCap(GL_CULL_FACE, CullFaceEnable);
    GL->CullFace(glValue(CullFace));
    // Goes through sendFrontFace and not straight to OpenGL, so that the render target flip is
    // applied again.
    sendFrontFace(FrontFace);
    enableCap(GL_DEPTH_TEST, DepthTestEnable);
    GL->DepthFunc(glValue(DepthFunc));
    GL->DepthMask(DepthMask);
    GL->ClearDepthf(ClearDepth);
    GL->DepthRangef(DepthNear, DepthFar);
    enableCap(GL_DITHER, DitherEnable);
    GL->LineWidth(LineWidth);
    enableCap(GL_POLYGON_OFFSET_FILL, PolygonOffsetFillEnable);
    GL->PolygonOffset(PolygonOffsetFactor, PolygonOffsetUnits);
    enableCap(GL_SAMPLE_ALPHA_TO_COVERAGE, SampleAlphaToCoverageEnable);
    enableCap(GL_SAMPLE_COVERAGE, SampleCoverageEnable);
    GL->SampleCoverage(SampleCoverageValue, SampleCoverageInvert);
    enableCap(GL_SCISSOR_TEST, ScissorEnable);
    int x = 0, y = 0, w = 0, h = 0;
    if (fixUpScreenArea(Scissor, x, y, w, h, true, false))
        GL->Scissor(x, y, w, h);
    enableCap(GL_STENCIL_TEST, StencilTestEnable);
    GL->StencilFunc(glValue(StencilFunc), StencilRef, StencilFuncMask);
    GL->StencilOp(glValue(StencilOpFail), glValue(StencilOpZFail), glValue(StencilOpZPass));
    disableTextures(0);
    // A target of 0 marks a buffer type that has nothing to bind, which is skipped here as in
    // bindBufferCached.
    for (unsigned t = 0; t < EBT_COUNT; ++t)
        if (gltables::BufferTarget[t] != 0)
            GL->BindBuffer(gltables::BufferTarget[t], ShadowState.BoundBuffers[t]);
}

// --- caches ---

void COpenGLES2Driver::setActiveTextureUnit(unsigned unit)
{
    // The skip holds only while the unit is changed through this method; after a direct
    // ActiveTexture call the cache must be sent again by restoreShadowState.
    if (ShadowState.ActiveTextureUnit == unit)
        return;
    GL->ActiveTexture(GL_TEXTURE0 + unit);
    ShadowState.ActiveTextureUnit = unit;
}

void COpenGLES2Driver::bindBufferCached(E_BUFFER_TYPE type, std::uint32_t name)
{
    // The range test comes first because the other two use type as an array index.
    if (type >= EBT_COUNT || gltables::BufferTarget[type] == 0 || ShadowState.BoundBuffers[type] == name)
        return;
    GL->BindBuffer(gltables::BufferTarget[type], name);
    ShadowState.BoundBuffers[type] = name;
}

void COpenGLES2Driver::setUnpackAlignment(unsigned alignment)
{
    if (ShadowState.UnpackAlignment == alignment)
        return;
    GL->PixelStorei(GL_UNPACK_ALIGNMENT, static_cast<GLint>(alignment));
    ShadowState.UnpackAlignment = alignment;
}

// --- render states ---

void COpenGLES2Driver::enableCap(unsigned cap, bool on)
{
    // Remembers that the stencil came into use, so clearBuffers stops clearing it along with the
    // depth. The cached switch of a capability is not touched here; the callers keep it.
    if (on && cap == GL_STENCIL_TEST)
        StencilUsed = true;
    if (on)
        GL->Enable(cap);
    else
        GL->Disable(cap);
}

void COpenGLES2Driver::sendFrontFace(E_FACE_WINDING winding)
{
    // Drawing into a flipped target mirrors the picture, which reverses the winding of each
    // triangle. The lowest bit is exchanged to make up for it: 0 is sent as 1 and 1 as 0.
    const unsigned sent = RenderTargetFlip ? 1u - (winding & 1u) : (winding & 1u);
    GL->FrontFace(glValue(static_cast<E_FACE_WINDING>(sent)));
}

void COpenGLES2Driver::sendClearColor(SColor color)
{
    GL->ClearColor(channel(color.getRed()), channel(color.getGreen()), channel(color.getBlue()),
                   channel(color.getAlpha()));
}

void COpenGLES2Driver::sendScissor(const core::rect<int>& scissor, std::uint32_t)
{
    // A negative width or height would be an OpenGL error, so it becomes 0, which lets nothing
    // through. If the area cannot be converted, the old rectangle stays in OpenGL.
    int x = 0, y = 0, w = 0, h = 0;
    if (fixUpScreenArea(scissor, x, y, w, h, true, false))
        GL->Scissor(x, y, std::max(w, 0), std::max(h, 0));
}

void COpenGLES2Driver::setRenderTargetFlip(bool on)
{
    // Only the flag changes; the winding already sent stays in OpenGL until sendFrontFace runs
    // again.
    RenderTargetFlip = on;
}

std::uint32_t COpenGLES2Driver::stencilFuncWord() const
{
    // Packs the three stencil test values into one word: function from bit 0, reference from bit
    // 8, mask from bit 16. Function 3, reference 1 and mask 255 give 0xFF0103.
    return static_cast<std::uint32_t>(StencilFunc) | (static_cast<std::uint32_t>(StencilRef) << 8) |
           (static_cast<std::uint32_t>(StencilFuncMask) << 16);
}

// Defines a setter in the pattern the single setters below follow too: an equal value returns at
// once, otherwise the batch is flushed before the state changes. Without that order, drawing
// already batched would be drawn with the new state.
#define LUMORA_ENABLE_SETTER(name, member, cap) \
    void COpenGLES2Driver::set##name(bool value) \
    { \
        if (value == member) \
            return; \
        flush(); \
        enableCap(cap, value); \
        member = value; \
    }

LUMORA_ENABLE_SETTER(BlendEnable, BlendEnable, GL_BLEND)
LUMORA_ENABLE_SETTER(CullFaceEnable, CullFaceEnable, GL_CULL_FACE)
LUMORA_ENABLE_SETTER(DepthTestEnable, DepthTestEnable, GL_DEPTH_TEST)
LUMORA_ENABLE_SETTER(DitherEnable, DitherEnable, GL_DITHER)
LUMORA_ENABLE_SETTER(PolygonOffsetFillEnable, PolygonOffsetFillEnable, GL_POLYGON_OFFSET_FILL)
LUMORA_ENABLE_SETTER(SampleAlphaToCoverageEnable, SampleAlphaToCoverageEnable, GL_SAMPLE_ALPHA_TO_COVERAGE)
LUMORA_ENABLE_SETTER(SampleCoverageEnable, SampleCoverageEnable, GL_SAMPLE_COVERAGE)
LUMORA_ENABLE_SETTER(ScissorEnable, ScissorEnable, GL_SCISSOR_TEST)
LUMORA_ENABLE_SETTER(StencilTestEnable, StencilTestEnable, GL_STENCIL_TEST)
#undef LUMORA_ENABLE_SETTER

void COpenGLES2Driver::setBlendColor(SColor value)
{
    if (value == BlendColor)
        return;
    flush();
    GL->BlendColor(channel(value.getRed()), channel(value.getGreen()), channel(value.getBlue()),
                   channel(value.getAlpha()));
    BlendColor = value;
}

void COpenGLES2Driver::setBlendEquation(E_BLEND_EQUATION value)
{
    // A value outside the table is dropped without a message, and the cache keeps the last one
    // that was sent.
    if (value == BlendEquation || !inTable(gltables::BlendEquation, value))
        return;
    flush();
    GL->BlendEquation(glValue(value));
    BlendEquation = value;
}

void COpenGLES2Driver::setBlendFunc(E_BLEND_FACTOR source, E_BLEND_FACTOR destination)
{
    // Both factors are checked before either is used, because OpenGL takes them as a pair; one bad
    // factor leaves the old pair in force.
    if ((source == BlendSource && destination == BlendDestination) || !inTable(gltables::BlendFactor, source) ||
        !inTable(gltables::BlendFactor, destination))
        return;
    flush();
    GL->BlendFunc(glValue(source), glValue(destination));
    BlendSource = source;
    BlendDestination = destination;
}

void COpenGLES2Driver::setColorMask(bool red, bool green, bool blue, bool alpha)
{
    // OpenGL sets the four channels in one call, so a change of one sends them together.
    if (red == ColorMask[0] && green == ColorMask[1] && blue == ColorMask[2] && alpha == ColorMask[3])
        return;
    flush();
    GL->ColorMask(red, green, blue, alpha);
    ColorMask[0] = red;
    ColorMask[1] = green;
    ColorMask[2] = blue;
    ColorMask[3] = alpha;
}

void COpenGLES2Driver::setClearColor(SColor value)
{
    if (value == ClearColor)
        return;
    flush();
    // sendClearColor does not store the colour. The cache is set afterwards, and clearBuffers
    // takes the colour from it after a black clear.
    sendClearColor(value);
    ClearColor = value;
}

void COpenGLES2Driver::setCullFace(E_FACE_SIDE value)
{
    if (value == CullFace || !inTable(gltables::FaceSide, value))
        return;
    flush();
    GL->CullFace(glValue(value));
    CullFace = value;
}

void COpenGLES2Driver::setFrontFace(E_FACE_WINDING value)
{
    if (value == FrontFace || !inTable(gltables::FaceWinding, value))
        return;
    flush();
    // The cache gets the winding the caller asked for, even where sendFrontFace sends the opposite
    // one for a flipped target.
    sendFrontFace(value);
    FrontFace = value;
}

void COpenGLES2Driver::setDepthFunc(E_COMPARE_FUNC value)
{
    if (value == DepthFunc || !inTable(gltables::CompareFunc, value))
        return;
    flush();
    GL->DepthFunc(glValue(value));
    DepthFunc = value;
}

void COpenGLES2Driver::setDepthMask(bool value)
{
    if (value == DepthMask)
        return;
    flush();
    GL->DepthMask(value);
    // clearBuffers reads this value to decide whether the mask must be opened for a depth clear.
    DepthMask = value;
}

void COpenGLES2Driver::setClearDepth(float value)
{
    if (value == ClearDepth)
        return;
    flush();
    GL->ClearDepthf(value);
    ClearDepth = value;
}

void COpenGLES2Driver::setDepthRange(float nearValue, float farValue)
{
    // One changed limit is enough to send both, as OpenGL takes them together.
    if (nearValue == DepthNear && farValue == DepthFar)
        return;
    flush();
    GL->DepthRangef(nearValue, farValue);
    DepthNear = nearValue;
    DepthFar = farValue;
}

void COpenGLES2Driver::setLineWidth(float value)
{
    if (value == LineWidth)
        return;
    flush();
    GL->LineWidth(value);
    LineWidth = value;
}

void COpenGLES2Driver::setPointSize(float value)
{
    if (value == PointSize)
        return;
    flush();
    // OpenGL ES 2.0 has no call for the point size, which the vertex shader writes itself. Only
    // the member changes, after the batch that was built under the old size is out.
    PointSize = value;
}

void COpenGLES2Driver::setPolygonModeFront(E_POLYGON_MODE value)
{
    if (value == PolygonModeFront)
        return;
    flush();
    // OpenGL ES 2.0 has no polygon mode either, so the value is only kept here; the back side is
    // handled the same way.
    PolygonModeFront = value;
}

void COpenGLES2Driver::setPolygonModeBack(E_POLYGON_MODE value)
{
    if (value == PolygonModeBack)
        return;
    flush();
    PolygonModeBack = value;
}

void COpenGLES2Driver::setPolygonOffset(float factor, float units)
{
    if (factor == PolygonOffsetFactor && units == PolygonOffsetUnits)
        return;
    flush();
    GL->PolygonOffset(factor, units);
    PolygonOffsetFactor = factor;
    PolygonOffsetUnits = units;
}

void COpenGLES2Driver::setSampleCoverageInvert(bool value)
{
    if (value == SampleCoverageInvert)
        return;
    flush();
    // Value and inversion share one OpenGL call, so the half that does not change comes from the
    // cache.
    GL->SampleCoverage(SampleCoverageValue, value);
    SampleCoverageInvert = value;
}

void COpenGLES2Driver::setSampleCoverageValue(float value)
{
    if (value == SampleCoverageValue)
        return;
    flush();
    GL->SampleCoverage(value, SampleCoverageInvert);
    SampleCoverageValue = value;
}

void COpenGLES2Driver::setScissor(const core::rect<int>& scissor)
{
    const std::uint32_t key = getOrientationKey();
    // As for the viewport, a new orientation sends the same rectangle again.
    if (key == ScissorOrientation && scissor == Scissor)
        return;
    flush();
    sendScissor(scissor, key);
    // The rectangle is kept in the caller's coordinates and converted on each sending, so it can
    // be sent again under another orientation.
    Scissor = scissor;
    ScissorOrientation = key;
}

void COpenGLES2Driver::setStencilFunc(E_COMPARE_FUNC value)
{
    if (value == StencilFunc || !inTable(gltables::CompareFunc, value))
        return;
    flush();
    // glStencilFunc takes function, reference and mask together, so the member is set first and
    // the call then reads the three members. The flush has to stay ahead of both.
    StencilFunc = value;
    GL->StencilFunc(glValue(StencilFunc), StencilRef, StencilFuncMask);
}

void COpenGLES2Driver::setStencilFuncRef(unsigned char reference)
{
    if (reference == StencilRef)
        return;
    flush();
    // The reference is stored before the call because the call is built from the members.
    StencilRef = reference;
    GL->StencilFunc(glValue(StencilFunc), StencilRef, StencilFuncMask);
}

void COpenGLES2Driver::setStencilFuncMask(unsigned char mask)
{
    if (mask == StencilFuncMask)
        return;
    flush();
    StencilFuncMask = mask;
    GL->StencilFunc(glValue(StencilFunc), StencilRef, StencilFuncMask);
}

void COpenGLES2Driver::setStencilOpFail(E_STENCIL_OP value)
{
    if (value == StencilOpFail || !inTable(gltables::StencilOp, value))
        return;
    flush();
    // The three stencil operations also share one call: changing one sends the other two again
    // from the cache.
    StencilOpFail = value;
    GL->StencilOp(glValue(StencilOpFail), glValue(StencilOpZFail), glValue(StencilOpZPass));
}

void COpenGLES2Driver::setStencilOpZFail(E_STENCIL_OP value)
{
    if (value == StencilOpZFail || !inTable(gltables::StencilOp, value))
        return;
    flush();
    StencilOpZFail = value;
    GL->StencilOp(glValue(StencilOpFail), glValue(StencilOpZFail), glValue(StencilOpZPass));
}

void COpenGLES2Driver::setStencilOpZPass(E_STENCIL_OP value)
{
    if (value == StencilOpZPass || !inTable(gltables::StencilOp, value))
        return;
    flush();
    StencilOpZPass = value;
    GL->StencilOp(glValue(StencilOpFail), glValue(StencilOpZFail), glValue(StencilOpZPass));
}

void COpenGLES2Driver::setStencilMask(unsigned char mask)
{
    // This mask limits which bits are written and also affects clears; StencilFuncMask applies to
    // the comparison.
    if (mask == StencilMask)
        return;
    flush();
    GL->StencilMask(mask);
    StencilMask = mask;
}

void COpenGLES2Driver::setClearStencil(unsigned char value)
{
    if (value == ClearStencil)
        return;
    flush();
    GL->ClearStencil(value);
    ClearStencil = value;
}

// Brings OpenGL and the caches to a whole block of states and sends only what differs. Unlike the
// single setters it does not flush, so batched drawing that needs the old states must be out
// before the call.
void COpenGLES2Driver::setRenderState(const detail::driver::SRenderState& state)
{
    using R = detail::driver::SRenderState;
    const bool scissorOn = state.has(R::ScissorEnable);
    if (scissorOn != ScissorEnable) {
        enableCap(GL_SCISSOR_TEST, scissorOn);
        ScissorEnable = scissorOn;
    }
    const std::uint32_t key = getOrientationKey();
    // The rectangle is compared and cached together with its orientation, as in setScissor, so
    // both ways of setting it can be mixed.
    if (key != ScissorOrientation || !(state.Scissor == Scissor)) {
        sendScissor(state.Scissor, key);
        Scissor = state.Scissor;
        ScissorOrientation = key;
    }
    // The block holds the channels as single flags. They are gathered in the order of ColorMask so
    // that the four can be compared and copied at once.
    const bool mask[4] = {state.has(R::ColorMaskRed), state.has(R::ColorMaskGreen), state.has(R::ColorMaskBlue),
                          state.has(R::ColorMaskAlpha)};
    if (!std::equal(mask, mask + 4, ColorMask)) {
        GL->ColorMask(mask[0], mask[1], mask[2], mask[3]);
        std::copy(mask, mask + 4, ColorMask);
    }
    if (state.ClearColor != ClearColor) {
        sendClearColor(state.ClearColor);
        ClearColor = state.ClearColor;
    }
    if (state.ClearDepth != ClearDepth) {
        GL->ClearDepthf(state.ClearDepth);
        ClearDepth = state.ClearDepth;
    }
    if (state.DepthNear != DepthNear || state.DepthFar != DepthFar) {
        GL->DepthRangef(state.DepthNear, state.DepthFar);
        DepthNear = state.DepthNear;
        DepthFar = state.DepthFar;
    }
    const bool dither = state.has(R::DitherEnable);
    if (dither != DitherEnable) {
        enableCap(GL_DITHER, dither);
        DitherEnable = dither;
    }
    // The cache has to follow each value sent, because clearBuffers puts the stencil mask back
    // from it.
    if (state.getStencilMask() != StencilMask) {
        GL->StencilMask(state.getStencilMask());
        StencilMask = state.getStencilMask();
    }
    if (state.getClearStencil() != ClearStencil) {
        GL->ClearStencil(state.getClearStencil());
        ClearStencil = state.getClearStencil();
    }
}

} // namespace lumora::video
