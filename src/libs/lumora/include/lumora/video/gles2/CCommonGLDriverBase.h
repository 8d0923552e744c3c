#pragma once
// The common base of the OpenGL drivers. It keeps a copy of the OpenGL state the driver last
// sent (render states, bound buffers and textures, active unit, enabled vertex arrays, unpack
// alignment, viewport and scissor) so that the concrete driver never asks OpenGL for it and
// sends only changes; it answers the render-state getters from that copy, holds the
// transformation matrices, converts screen rectangles into OpenGL window coordinates and flips
// the projection while a render-to-texture target is bound.
//
// The nested bases are what the concrete driver's buffers, textures and targets share: how a
// bind is handed to the thread with the rendering context, texture mapping on the CPU copy,
// and the attachment bookkeeping of render-to-texture targets.
//
// Every OpenGL call goes through the driver's dispatch table (SGLDispatch). The cache is used on
// the thread that holds the rendering context only.
#include "lumora/core/CMatrix4.h"
#include "lumora/video/driver/IFramebuffer.h"
#include "lumora/video/driver/IMultipleRenderTarget.h"
#include "lumora/video/driver/IRenderBuffer.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/gles2/SGLDispatch.h"
#include "lumora/video/gles2/SGLExtensionSet.h"
#include "lumora/video/gles2/SGLPixelFormatTable.h"

#include <cstdint>

namespace lumora::video {

class CCommonGLDriverBase : public IVideoDriver {
public:
    class CBufferBase;
    class CTextureBase;
    class CFramebufferBase;
    class CRenderBufferBase;
    class CRenderTargetBase;

    // Bind flag asking the caller of a deferred bind to wait until it has run.
    static constexpr unsigned BindWait = 2;

    static constexpr unsigned TextureTypeCount = 8;
    static constexpr unsigned MaxTextureUnits = 8;

    struct SCommonShadowState {
        std::uint32_t BoundBuffers[EBT_COUNT] = {};
        std::uint32_t ActiveTextureUnit = 0;
        std::uint32_t UnpackAlignment = 4;
        // One bit per vertex attribute location.
        std::uint32_t EnabledVertexAttribArrays = 0;
    };

    // A null table means the system's OpenGL.
    CCommonGLDriverBase(IDriverHost* device, IShaderManager* shaderManager, const SGLDispatch* gl = nullptr);
    ~CCommonGLDriverBase() override;

    bool getBlendEnable() const override { return BlendEnable; }
    SColor getBlendColor() const override { return BlendColor; }
    E_BLEND_EQUATION getBlendEquation() const override { return BlendEquation; }
    void getBlendFunc(E_BLEND_FACTOR& source, E_BLEND_FACTOR& destination) const override
    {
        source = BlendSource;
        destination = BlendDestination;
    }
    void getColorMask(bool& red, bool& green, bool& blue, bool& alpha) const override
    {
        red = ColorMask[0];
        green = ColorMask[1];
        blue = ColorMask[2];
        alpha = ColorMask[3];
    }
    SColor getClearColor() const override { return ClearColor; }
    bool getCullFaceEnable() const override { return CullFaceEnable; }
    E_FACE_SIDE getCullFace() const override { return CullFace; }
    E_FACE_WINDING getFrontFace() const override { return FrontFace; }
    bool getDepthTestEnable() const override { return DepthTestEnable; }
    E_COMPARE_FUNC getDepthFunc() const override { return DepthFunc; }
    bool getDepthMask() const override { return DepthMask; }
    float getClearDepth() const override { return ClearDepth; }
    void getDepthRange(float& nearValue, float& farValue) const override
    {
        nearValue = DepthNear;
        farValue = DepthFar;
    }
    bool getDitherEnable() const override { return DitherEnable; }
    float getLineWidth() const override { return LineWidth; }
    float getPointSize() const override { return PointSize; }
    E_POLYGON_MODE getPolygonModeFront() const override { return PolygonModeFront; }
    E_POLYGON_MODE getPolygonModeBack() const override { return PolygonModeBack; }
    bool getPolygonOffsetFillEnable() const override { return PolygonOffsetFillEnable; }
    bool getPolygonOffsetLineEnable() const override { return PolygonOffsetLineEnable; }
    bool getPolygonOffsetPointEnable() const override { return PolygonOffsetPointEnable; }
    void getPolygonOffset(float& factor, float& units) const override
    {
        factor = PolygonOffsetFactor;
        units = PolygonOffsetUnits;
    }
    bool getSampleAlphaToCoverageEnable() const override { return SampleAlphaToCoverageEnable; }
    bool getSampleCoverageEnable() const override { return SampleCoverageEnable; }
    bool getSampleCoverageInvert() const override { return SampleCoverageInvert; }
    float getSampleCoverageValue() const override { return SampleCoverageValue; }
    bool getScissorEnable() const override { return ScissorEnable; }
    const core::rect<int>& getScissor() const override { return Scissor; }
    bool getStencilTestEnable() const override { return StencilTestEnable; }
    E_COMPARE_FUNC getStencilFunc() const override { return StencilFunc; }
    unsigned char getStencilFuncRef(bool* = nullptr) const override { return StencilRef; }
    unsigned char getStencilFuncMask(bool* = nullptr) const override { return StencilFuncMask; }
    E_STENCIL_OP getStencilOpFail() const override { return StencilOpFail; }
    E_STENCIL_OP getStencilOpZFail() const override { return StencilOpZFail; }
    E_STENCIL_OP getStencilOpZPass() const override { return StencilOpZPass; }
    unsigned char getStencilMask(bool* = nullptr) const override { return StencilMask; }
    unsigned char getClearStencil() const override { return ClearStencil; }
    void getRenderState(detail::driver::SRenderState& state) const override;

    E_PIXEL_FORMAT getColorFormat() const override { return ColorFormat; }
    const core::CMatrix4<float>& getTransform(E_TRANSFORMATION_STATE state) const override;

    // A screen rectangle (top-left origin) as an OpenGL window rectangle (bottom-left origin)
    // for glViewport and glScissor. False for an empty rectangle unless allowEmpty. The stack
    // must hold the screen framebuffer.
    bool fixUpScreenArea(const core::rect<int>& area, int& x, int& y, int& w, int& h, bool allowEmpty,
                         bool forceConversion) const;
    // Flips the image upside down while a render-to-texture target is bound, then turns it for
    // the device orientation.
    void fixUpProjectionMatrix(core::CMatrix4<float>& matrix) const;
    // An orthographic projection of the current target's viewport in pixels, origin top left,
    // shifted by 0.375 pixel; set through setTransform.
    void set2DProjection();
    int getMSAASampleCount(E_ANTIALIASING_SETTING setting) const;
    // One screen rectangle as a triangle strip of the textured quad streams through the current
    // material; colours upper-left, lower-left, lower-right, upper-right.
    void drawQuads(const core::rect<float>& positions, const core::rect<float>& texCoords, const SColor* colors);
    void drawQuads(const core::rect<int>& positions, const core::rect<float>& texCoords, const SColor* colors);

    // False for values outside the registry.
    bool queryExtension(E_GL_EXTENSION extension) const { return Extensions.queryExtension(extension); }
    void initExtensions(const unsigned char* extensions) { Extensions.initExtensions(extensions); }
    const SGLExtensionSet& getExtensions() const { return Extensions; }
    const SGLPixelFormatTable& getPixelFormatTable() const { return PixelFormats; }
    const SGLDispatch& gl() const { return *GL; }

    std::uint32_t getGLVersion() const { return GLVersion; }
    float getMaxAnisotropy() const { return MaxAnisotropy; }
    unsigned char getMaxColorAttachments() const { return MaxColorAttachments; }
    bool isRenderTargetFlipped() const { return RenderTargetFlip; }
    const SCommonShadowState& getShadowState() const { return ShadowState; }
    // The OpenGL texture name the cache holds for a type and unit.
    std::uint32_t getBoundTexture(unsigned type, unsigned unit) const
    {
        return type < TextureTypeCount && unit < MaxTextureUnits ? BoundTextures[type][unit] : 0;
    }
    // The orientation key of viewport and scissor: render-to-texture targets are never turned.
    std::uint32_t getOrientationKey() const { return RenderTargets.size() > 1 ? 0u : static_cast<std::uint32_t>(Orientation); }

protected:
    const SGLDispatch* GL;

    bool Saved2DBatching = false;
    // The vertices drawQuads fills: u, v, colour, x, y, z.
    struct SQuadVertex {
        float U, V;
        SColor Color;
        float X, Y, Z;
    };
    SQuadVertex QuadVertices[4] = {};
    core::CMatrix4<float> Saved2DTransforms[ETS_COUNT];

    bool BlendEnable = false;
    bool CullFaceEnable = false;
    bool DepthTestEnable = true;
    bool DepthMask = true;
    bool DitherEnable = false;
    bool PolygonOffsetFillEnable = false;
    bool PolygonOffsetLineEnable = false;
    bool PolygonOffsetPointEnable = false;
    bool SampleAlphaToCoverageEnable = false;
    bool SampleCoverageEnable = false;
    bool SampleCoverageInvert = false;
    bool ScissorEnable = false;
    bool StencilTestEnable = false;
    E_FACE_SIDE CullFace = EFS_BACK;
    E_FACE_WINDING FrontFace = EFW_CCW;
    E_COMPARE_FUNC DepthFunc = ECF_LEQUAL;
    E_POLYGON_MODE PolygonModeFront = EPM_FILL;
    E_POLYGON_MODE PolygonModeBack = EPM_FILL;
    bool ColorMask[4] = {true, true, true, true};
    E_COMPARE_FUNC StencilFunc = ECF_ALWAYS;
    unsigned char StencilRef = 0;
    unsigned char StencilFuncMask = 255;
    E_STENCIL_OP StencilOpFail = ESO_KEEP;
    E_STENCIL_OP StencilOpZFail = ESO_KEEP;
    E_STENCIL_OP StencilOpZPass = ESO_KEEP;
    unsigned char StencilMask = 255;
    unsigned char ClearStencil = 0;
    E_BLEND_EQUATION BlendEquation = EBE_ADD;
    E_BLEND_FACTOR BlendSource = EBF_ONE;
    E_BLEND_FACTOR BlendDestination = EBF_ZERO;
    SColor BlendColor = SColor(0u);
    SColor ClearColor = SColor(255, 0, 0, 0);
    float ClearDepth = 1.0f;
    float DepthNear = 0.0f;
    float DepthFar = 1.0f;
    float LineWidth = 1.0f;
    float PointSize = 1.0f;
    float PolygonOffsetFactor = 0.0f;
    float PolygonOffsetUnits = 1.0f;
    float SampleCoverageValue = 1.0f;
    core::rect<int> Scissor{0, 0, 0, 0};
    std::uint32_t ScissorOrientation = 0;
    core::rect<int> ViewportRect{0, 0, 0, 0};
    std::uint32_t ViewportOrientation = 0;
    SCommonShadowState ShadowState;
    E_PIXEL_FORMAT ColorFormat = EPF_R8G8B8;
    // World, view and projection, then three that are only initialised.
    core::CMatrix4<float> Transforms[6];
    std::uint32_t BoundTextures[TextureTypeCount][MaxTextureUnits] = {};
    bool RenderTargetFlip = false;
    unsigned char MaxColorAttachments = 0;
    std::uint32_t GLVersion = 0;
    int MaxSamples = 0;
    float MaxAnisotropy = 1.0f;
    SGLPixelFormatTable PixelFormats;
    SGLExtensionSet Extensions;
};

// An IBuffer with an OpenGL buffer object behind it.
class CCommonGLDriverBase::CBufferBase : public IBuffer {
public:
    CBufferBase(CCommonGLDriverBase* driver, E_BUFFER_TYPE type, E_BUFFER_USAGE usage, unsigned size, void* data,
                bool takeOwnership);

    void* getMappedPtr() const override { return MappedPtr; }
    // Queues the bind for the thread that runs the graphics tasks (the one with the rendering
    // context). With BindWait in flags the call waits for it, at most timeout milliseconds
    // (0: no limit); a bind still queued then is withdrawn and never runs.
    void deferredBindImpl(unsigned flags, unsigned timeout);

    CCommonGLDriverBase* getDriver() const { return Driver; }
    std::uint32_t getGLName() const { return GLName; }

protected:
    CCommonGLDriverBase* Driver;
    std::uint32_t GLName = 0;
    mutable void* MappedPtr = nullptr;
};

// An ITexture with an OpenGL texture object behind it. Textures are never mapped on the device:
// a mapping always works on the CPU copy, which is made when missing.
class CCommonGLDriverBase::CTextureBase : public ITexture {
public:
    CTextureBase(const char* name, CCommonGLDriverBase* driver, const STextureDesc& desc);

    void deferredBindImpl(unsigned flags, unsigned timeout);
    CCommonGLDriverBase* getGLDriver() const { return static_cast<CCommonGLDriverBase*>(Driver); }
    std::uint32_t getGLName() const { return GLName; }

protected:
    void* mapImpl(unsigned char access, E_TEXTURE_CUBE_MAP_FACE face, unsigned char level) override;
    void unmapImpl() const override {}
    void* getMappedPtr() const override { return nullptr; }

    std::uint32_t GLName = 0;
};

// The screen: the window system's framebuffer.
class CCommonGLDriverBase::CFramebufferBase : public IVideoDriver::IFramebuffer {
public:
    CFramebufferBase(CCommonGLDriverBase* driver, const core::dimension2d<int>& size)
        : IFramebuffer(driver, size, EAAS_NONE)
    {
    }
    void unbind() override {}
    std::uint32_t getGLName() const { return GLName; }

protected:
    std::uint32_t GLName = 0;
};

class CCommonGLDriverBase::CRenderBufferBase : public IRenderBuffer {
public:
    CRenderBufferBase(CCommonGLDriverBase* driver, const core::dimension2d<int>& size, E_PIXEL_FORMAT format)
        : IRenderBuffer(driver, size, format)
    {
    }
    std::uint32_t getGLName() const { return GLName; }

protected:
    std::uint32_t GLName = 0;
};

// A render-to-texture target: collects its attachments and checks that they fit together; the
// concrete driver owns the framebuffer object and attaches them when it binds the target.
class CCommonGLDriverBase::CRenderTargetBase : public IMultipleRenderTarget {
public:
    enum E_ATTACHMENT_KIND : std::uint16_t {
        EAK_TEXTURE = 0,
        EAK_RENDER_BUFFER = 1,
        EAK_EMPTY = 255
    };

    struct SAttachment {
        std::uint16_t Kind = EAK_EMPTY;
        unsigned char Face = 0;
        unsigned char MipLevel = 0;
        boost::intrusive_ptr<ITexture> Texture;
        boost::intrusive_ptr<IRenderBuffer> RenderBuffer;

        bool empty() const { return Kind == EAK_EMPTY; }
        const IReferenceCounted* object() const;
        E_PIXEL_FORMAT getPixelFormat() const;
        // Drops the object (a texture by the texture release rule) and empties the slot.
        void release();
    };

    static constexpr unsigned MaxColorAttachments = 4;
    static constexpr unsigned Append = 0xFFFFFFFFu;

    CRenderTargetBase(CCommonGLDriverBase* driver, E_ANTIALIASING_SETTING setting);
    ~CRenderTargetBase() override;

    E_PIXEL_FORMAT getColorFormat() const override { return static_cast<E_PIXEL_FORMAT>(ColorFormat); }
    E_PIXEL_FORMAT getDepthFormat() const override { return static_cast<E_PIXEL_FORMAT>(DepthFormat); }
    bool addTarget(E_ATTACHMENT_TYPE type, const boost::intrusive_ptr<IRenderBuffer>& buffer) override
    {
        return setTarget(type, buffer, Append);
    }
    bool addTarget(E_ATTACHMENT_TYPE type, const boost::intrusive_ptr<ITexture>& texture,
                   E_TEXTURE_CUBE_MAP_FACE face, unsigned mipLevel) override
    {
        return setTarget(type, texture, face, mipLevel, Append);
    }
    bool setTarget(E_ATTACHMENT_TYPE type, const boost::intrusive_ptr<IRenderBuffer>& buffer,
                   unsigned index) override;
    bool setTarget(E_ATTACHMENT_TYPE type, const boost::intrusive_ptr<ITexture>& texture,
                   E_TEXTURE_CUBE_MAP_FACE face, unsigned mipLevel, unsigned index) override;
    unsigned getTargetCount(E_ATTACHMENT_TYPE type) const override;
    bool removeTarget(E_ATTACHMENT_TYPE type, unsigned index) override;

    const SAttachment& getColorAttachment(unsigned index) const { return Colors[index]; }
    const SAttachment& getDepthAttachment() const { return Depth; }
    const SAttachment& getStencilAttachment() const { return Stencil; }
    unsigned getColorAttachmentCount() const { return ColorCount; }
    bool attachmentsChanged() const { return AttachmentsChanged; }
    std::uint32_t getGLName() const { return GLName; }

    // Releases destination's object, then makes it a copy of source with a new reference.
    static void copyAttachment(SAttachment& destination, const SAttachment& source);

protected:
    CCommonGLDriverBase* getGLDriver() const { return static_cast<CCommonGLDriverBase*>(Driver); }
    // The slot an attachment of this format and size goes to, its old object released; null
    // when refused.
    SAttachment* chooseSlot(E_ATTACHMENT_TYPE type, E_PIXEL_FORMAT format, const core::dimension2d<int>& size,
                            const IReferenceCounted* object, unsigned index);

    std::uint32_t GLName = 0;
    SAttachment Colors[MaxColorAttachments];
    SAttachment Depth;
    SAttachment Stencil;
    unsigned char ColorFormat = EPF_UNKNOWN;
    unsigned char DepthFormat = EPF_UNKNOWN;
    unsigned char ColorCount = 0;
    bool AttachmentsChanged = true;
};

} // namespace lumora::video
