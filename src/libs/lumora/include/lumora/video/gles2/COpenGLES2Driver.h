#pragma once
// The video driver that draws: OpenGL ES 2.0 through EGL. The engine device creates it on the
// main thread once the framework has made the window, the EGL display, surface and context;
// the driver borrows those handles and never destroys them.
//
// It never asks OpenGL for its state: every setter compares with the cache of its base and
// calls OpenGL only for a change. Textures, buffers, render buffers and framebuffer objects get
// their OpenGL objects at their first bind on a thread with the rendering context; a bind or a
// deletion asked for on another thread becomes a graphics task run on the main thread during
// the device's next frame.
//
// Shader parameters are loaded from binding ranges of a pass (material and global values) and
// from what the driver computes itself; the matrices derived from world, view and projection are
// computed only when a program asks for one after an input changed. A material becomes the
// device state in commitCurrentMaterial (pass 0's render state, program and direct values);
// each draw then runs every pass of the technique with its indirect, global and automatic
// values and the vertex arrays its program reads.
#include "lumora/irradiance/CIrradianceManager.h"
#include "lumora/video/gles2/CCommonGLDriverBase.h"
#include "lumora/video/gles2/CGLSLShaderHandler.h"
#include "lumora/video/image/CImage.h"
#include "lumora/video/shader/EShaderParameterTypes.h"
#include "lumora/video/driver/EVertexAttributes.h"
#include "lumora/video/material/SRenderPass.h"

#include <EGL/egl.h>

#include <atomic>
#include <memory>
#include <initializer_list>

namespace vnf {
struct PlatformInfo;
}

namespace lumora::video {

class IRenderedNode;

namespace detail::renderpass {
class SRenderState;
}

class CMaterial;
class CGlobalMaterialParameterManager;
class CVertexStreams;
class CPrimitiveStream;
class IShader;
struct SShaderParameterDef;

namespace detail {
// Bits t - 71 of derived shader matrix types.
constexpr std::uint32_t derivedMatrixBits(std::initializer_list<unsigned> types)
{
    std::uint32_t mask = 0;
    for (unsigned t : types)
        mask |= 1u << (t - 71u);
    return mask;
}
} // namespace detail

class COpenGLES2Driver : public CCommonGLDriverBase, public CGLSLShaderHandler {
public:
    class CTexture;
    class CBuffer;
    class CFramebuffer;
    class CRenderBuffer;
    class CRenderTarget;

    // Bits of clearBuffers.
    enum E_CLEAR_FLAG : int {
        ECF_COLOR = 1,
        ECF_DEPTH = 2,
        ECF_STENCIL = 4
    };

    // A null table means the system's OpenGL ES and EGL.
    explicit COpenGLES2Driver(IDriverHost* device, const SGLDispatch* gl = nullptr);
    ~COpenGLES2Driver() override;

    // The application's platform handles, then the generic initialisation at the device's
    // window size.
    bool initDriver();
    // Copies the EGL handles; false unless display, surface and context are all present.
    bool initDriverWithVnf(const vnf::PlatformInfo& info);
    bool genericDriverInit(const core::dimension2d<int>& windowSize);

    E_DRIVER_TYPE getDriverType() const override { return EDT_OGLES2; }

    bool beginScene() override;
    bool endScene() override;
    bool beginScene2D() override;
    bool endScene2D() override;
    bool swapBuffers(int flags) override;
    void clearBuffers(int flags) override;
    // The current framebuffer as an R8G8B8 image, top row first; null when it has no pixels.
    boost::intrusive_ptr<CImage> createScreenShot();

    void setTransform(E_TRANSFORMATION_STATE state, const core::CMatrix4<float>& matrix) override;
    // The projection as the shaders receive it (flipped and turned); world and view as set.
    const core::CMatrix4<float>& getShaderTransform(E_TRANSFORMATION_STATE state) const;
    const core::CMatrix4<float>& getTransformForShader(E_TRANSFORMATION_STATE state) const
    {
        return getShaderTransform(state);
    }
    // Model, view and projection (types 68 to 70) and the matrices derived from them (71 to
    // 91). A derived matrix is computed when asked for after one of its inputs changed; the
    // identity for other types.
    const core::CMatrix4<float>& getMatrixForShader(E_SHADER_PARAMETER_TYPE type);
    // Bit t - 71: derived matrix t must be computed before it is used.
    std::uint32_t getDerivedMatrixDirtyMask() const { return DerivedMatrixDirty; }

    // Shader parameter commit. The program is made current only when it changes.
    void commitShader(const IShader* shader);
    const IShader* getCurrentShader() const { return CurrentShader; }
    // Drawing. Feeds each attribute of the program from the stream the map names (the map of
    // the streams themselves when null); an attribute without a stream with data gets its
    // constant default. Buffers are uploaded when changed and bound through the cache.
    void setupArrays(const IShader* shader, const CVertexStreams* streams, const unsigned char* attributeMap);
    void setMissingAttribute(unsigned short location, E_VERTEX_ATTRIBUTE attribute);
    // The index buffer and the draw call of a primitive stream with the arrays, program and
    // uniforms as they are; quads and the line and point polygon modes are emulated. Counts the
    // draw in the frame statistics.
    bool redrawImpl(const CPrimitiveStream& primitives, CDriverBinding** binding = nullptr) override;
    // Draws the streams once per pass of the current material's technique.
    bool drawImpl(const boost::intrusive_ptr<const CVertexStreams>& streams, const CPrimitiveStream& primitives,
                  CDriverBinding** binding) override;
    // Pass 0 of the current material: render state, program, direct values.
    void commitCurrentMaterial() override;
    void commitMaterialRenderer(CMaterialRenderer* renderer) override;
    // The direct values of a pass of the current material with the current program.
    unsigned short commitCurrentMaterialDirectParameters(unsigned char pass);
    // Indirect values (texture units from 0), then globals, then the driver's own values.
    unsigned short commitCurrentMaterialIndirectParameters(unsigned char pass, const CVertexStreams* streams,
                                                           const unsigned char* attributeMap);
    // Looks up the current material's "Texture" parameter: texture coordinates come from the
    // source rectangle in texels; clipped against clip when given.
    void draw2DRectangle(const core::rect<int>& destination, const core::rect<int>& source, const SColor* colors,
                         const core::rect<int>* clip) override;
    // Only the current program concerns the driver.
    void onShaderDestroyed(IShader* shader) override;
    // Loads the uniforms of the bindings [first, last) of a pass of shader with the values of a
    // material or of the global parameters; samplers take texture units from unit on. Answers
    // the next free unit.
    unsigned short commitCurrentMaterialParametersAux(const IShader* shader, const CMaterial& source,
                                                      const SShaderParameterBinding* first,
                                                      const SShaderParameterBinding* last, unsigned short unit);
    unsigned short commitCurrentMaterialParametersAux(const IShader* shader,
                                                      const CGlobalMaterialParameterManager& source,
                                                      const SShaderParameterBinding* first,
                                                      const SShaderParameterBinding* last, unsigned short unit);
    // Lets the texture manager apply the texture's usage policy, puts it on the unit and points
    // the sampler at it. Answers unit + 1.
    unsigned short setTextureUniform(const SShaderParameterDef& def, boost::intrusive_ptr<ITexture> texture,
                                     unsigned short unit);
    // Loads one light uniform (position, direction, colours, attenuation, spot values, look-up
    // tables) of the light; nothing for a null light.
    void commitLightParameter(const CLight* light, const SShaderParameterDef& def);
    // Loads the uniforms the driver supplies itself: point size, transforms, camera range, eye
    // position, viewport, time and vertex-attribute normalisers. Quantised positions of the
    // streams are folded into the world matrix for these uniforms only.
    void commitCurrentMaterialAutomaticParameters(const IShader* shader, const CVertexStreams* streams,
                                                  const unsigned char* attributeMap);
    // Sends the whole cache to OpenGL again (render states, viewport, bound buffers, the
    // current program and the enabled vertex-attribute arrays).
    void restoreShadowState() override;
    void restoreRenderState();

    boost::intrusive_ptr<IBuffer> createBuffer(E_BUFFER_TYPE type, E_BUFFER_USAGE usage, unsigned size, void* data,
                                               bool takeOwnership) override;
    boost::intrusive_ptr<IFramebuffer> createFrameBuffer(const core::dimension2d<int>& size,
                                                         void* nativeHandle) override;
    // Null without framebuffer objects or for a format without any render-buffer storage.
    boost::intrusive_ptr<IRenderBuffer> createRenderBuffer(const core::dimension2d<int>& size, E_PIXEL_FORMAT format);
    // Null for a texture whose format cannot be rendered into as it is.
    boost::intrusive_ptr<IRenderTarget> createRenderTarget(const boost::intrusive_ptr<ITexture>& texture,
                                                           unsigned level, E_ANTIALIASING_SETTING setting);
    boost::intrusive_ptr<IMultipleRenderTarget> createMultipleRenderTarget(E_ANTIALIASING_SETTING setting);

    // The description a texture really gets on this implementation; false (with the reason
    // logged) when it cannot be made.
    bool updateTextureDescription(STextureDesc& out, const char* name, const STextureDesc& in) const;
    // Puts a texture (or nothing) on a unit; false for a unit past the unit count.
    bool setTexture(unsigned unit, ITexture* texture, E_TEXTURE_TYPE type);
    bool disableTextures(unsigned firstUnit);
    // Takes a texture out of every binding-cache entry that holds it (main thread only).
    void forgetTexture(const ITexture* texture);
    // Takes a deleted OpenGL buffer name out of the buffer binding cache (main thread only).
    void forgetBufferName(unsigned name);
    // Takes a deleted OpenGL texture name out of the units' bindings (main thread only).
    void forgetTextureName(unsigned name);
    // Points at this driver until it goes: for holders that may outlive it.
    const std::shared_ptr<std::atomic<COpenGLES2Driver*>>& getLifeToken() const { return Self; }
    const ITexture* getCachedTexture(E_TEXTURE_TYPE type, unsigned unit) const
    {
        return type < TextureTypeCount && unit < MaxTextureUnits ? TextureCache[type][unit] : nullptr;
    }

    // Binding caches shared by textures, buffers and drawing.
    void setActiveTextureUnit(unsigned unit);
    void bindBufferCached(E_BUFFER_TYPE type, std::uint32_t name);
    void setUnpackAlignment(unsigned alignment);

    // Render states.
    void setBlendEnable(bool value) override;
    void setBlendColor(SColor value) override;
    void setBlendEquation(E_BLEND_EQUATION value) override;
    void setBlendFunc(E_BLEND_FACTOR source, E_BLEND_FACTOR destination) override;
    void setColorMask(bool red, bool green, bool blue, bool alpha) override;
    void setClearColor(SColor value) override;
    void setCullFaceEnable(bool value) override;
    void setCullFace(E_FACE_SIDE value) override;
    void setFrontFace(E_FACE_WINDING value) override;
    void setDepthTestEnable(bool value) override;
    void setDepthFunc(E_COMPARE_FUNC value) override;
    void setDepthMask(bool value) override;
    void setClearDepth(float value) override;
    void setDepthRange(float nearValue, float farValue) override;
    void setDitherEnable(bool value) override;
    void setLineWidth(float value) override;
    void setPointSize(float value) override;
    void setPolygonModeFront(E_POLYGON_MODE value) override;
    void setPolygonModeBack(E_POLYGON_MODE value) override;
    void setPolygonOffsetFillEnable(bool value) override;
    void setPolygonOffsetLineEnable(bool) override {}
    void setPolygonOffsetPointEnable(bool) override {}
    void setPolygonOffset(float factor, float units) override;
    void setSampleAlphaToCoverageEnable(bool value) override;
    void setSampleCoverageEnable(bool value) override;
    void setSampleCoverageInvert(bool value) override;
    void setSampleCoverageValue(float value) override;
    void setScissorEnable(bool value) override;
    void setScissor(const core::rect<int>& scissor) override;
    void setStencilTestEnable(bool value) override;
    void setStencilFunc(E_COMPARE_FUNC value) override;
    void setStencilFuncRef(unsigned char reference) override;
    void setStencilFuncMask(unsigned char mask) override;
    void setStencilOpFail(E_STENCIL_OP value) override;
    void setStencilOpZFail(E_STENCIL_OP value) override;
    void setStencilOpZPass(E_STENCIL_OP value) override;
    void setStencilMask(unsigned char mask) override;
    void setClearStencil(unsigned char value) override;
    // Applies a driver-wide state record; nothing is flushed.
    void setRenderState(const detail::driver::SRenderState& state) override;
    // Applies a material pass's render state: each group (blend, culling, depth test, polygon
    // offset, sample coverage, stencil) is enabled and updated when the pass uses it and
    // switched off when it does not, then the states outside the groups follow. Only what
    // differs from the cache is sent; nothing is flushed.
    void applyPassRenderState(const detail::renderpass::SRenderState& state);

    // The irradiance volumes the "Irradiance cAr" ... "Irradiance cC" parameters are looked up in.
    irradiance::CIrradianceManager* getIrradianceManager() const { return IrradianceManager.get(); }
    // Forgets the irradiance constants of the node being drawn: the next pass looks them up again.
    void releaseIrradianceCache()
    {
        IrradianceCacheValid = false;
        IrradianceNode = nullptr;
    }

    // Where the irradiance constants of a draw are looked up: the centre of the drawn node's
    // world box; without a node (immediate drawing), the centre of the drawn geometry's box
    // taken to world space by `world`.
    static core::vector3d<float> irradianceLookupPosition(const IRenderedNode* node, const CVertexStreams* streams,
                                                          const core::matrix4& world);

    int getMaxVertexAttributes() const { return MaxVertexAttributes; }
    unsigned getMaxLightCount() const { return MaxLightCount; }
    unsigned getMaxUserClipPlanes() const { return 6; }

protected:
    friend class CTexture;
    friend class CBuffer;
    friend class CFramebuffer;
    friend class CRenderBuffer;
    friend class CRenderTarget;
    struct SDrawSetup;

    void setViewportImpl(const core::rect<int>& viewport) override;
    bool captureFramebufferImpl(const boost::intrusive_ptr<ITexture>&, const core::vector2d<int>&,
                                const core::rect<int>&, unsigned char, E_TEXTURE_CUBE_MAP_FACE, bool) override
    {
        return false;
    }
    boost::intrusive_ptr<ITexture> createTextureImpl(const char* name, const STextureDesc& desc) override;
    bool recreateTextureImpl(const boost::intrusive_ptr<ITexture>& texture, const STextureDesc& desc) override;

    // Sends the front face with the flip rule: inverted while a render-to-texture target is bound.
    void sendFrontFace(E_FACE_WINDING winding);
    void sendClearColor(SColor color);
    void sendScissor(const core::rect<int>& scissor, std::uint32_t key);
    void enableCap(unsigned cap, bool on);
    void disableCachedCap(unsigned cap, bool& cached);
    // Set once the driver enabled the stencil test: until then no draw of its own wrote or
    // read the stencil, so a depth clear may clear the stencil too (one pass over a packed
    // depth-stencil word instead of a masked one). Others that use the stencil clear it first.
    bool StencilUsed = false;
    std::uint32_t stencilFuncWord() const;
    template <class Source>
    unsigned short commitParameterRange(const IShader* shader, const Source& source, const SShaderParameterBinding* first,
                                        const SShaderParameterBinding* last, unsigned short unit);
    // Uploads a changed buffer and binds it; answers the base address of its data for OpenGL
    // (the client copy of a buffer that lives in memory only, else null).
    const unsigned char* prepareBuffer(IBuffer* buffer, E_BUFFER_TYPE type);
    bool drawPrimitives(const CPrimitiveStream& primitives, const unsigned char* indexBase);
    // A value derived from a sampler's texture (size, bias, alpha companion, ...).
    void commitTextureDerivedParameter(const SShaderParameterDef& def, ITexture* texture, E_TEXTURE_TYPE samplerType,
                                       unsigned short& unit);

    // Looks the irradiance constants up once per pass and node (irradianceLookupPosition).
    void updateIrradianceCache(const CVertexStreams* streams);

    // Leaves the render-target flip: called by the screen framebuffer's bind.
    void setRenderTargetFlip(bool on);

    EGLDisplay Display = EGL_NO_DISPLAY;
    EGLConfig Config = nullptr;
    EGLSurface Surface = EGL_NO_SURFACE;
    EGLContext Context = EGL_NO_CONTEXT;

    ITexture* TextureCache[TextureTypeCount][MaxTextureUnits] = {};
    // Points at this driver until it goes: resources and deletions queued from other threads may
    // outlive it and reach it only through this.
    std::shared_ptr<std::atomic<COpenGLES2Driver*>> Self = std::make_shared<std::atomic<COpenGLES2Driver*>>(this);
    // World, view and the fixed-up projection.
    core::CMatrix4<float> ShaderTransforms[ETS_COUNT];
    static constexpr unsigned DerivedMatrixCount = 21;
    // The derived matrices that read each transform.
    static constexpr std::uint32_t WorldDependentMatrices = detail::derivedMatrixBits({71, 72, 74, 77, 78, 79, 83, 84, 85, 87, 88});
    static constexpr std::uint32_t ViewDependentMatrices =
        detail::derivedMatrixBits({71, 72, 73, 75, 76, 77, 78, 80, 81, 82, 83, 84, 86, 87, 88});
    static constexpr std::uint32_t ProjectionDependentMatrices =
        detail::derivedMatrixBits({72, 73, 76, 78, 81, 82, 84, 88, 89, 90, 91});
    core::CMatrix4<float> DerivedMatrices[DerivedMatrixCount];
    std::uint32_t DerivedMatrixDirty = (1u << DerivedMatrixCount) - 1u;
    // Not counted: a program tells the driver when it goes.
    const IShader* CurrentShader = nullptr;
    int MaxVertexAttributes = 0;
    unsigned MaxLightCount = 8;
    std::unique_ptr<irradiance::CIrradianceManager> IrradianceManager;
    // The node the cached constants belong to (identity only) while the cache is valid.
    const void* IrradianceNode = nullptr;
    bool IrradianceCacheValid = false;
    irradiance::SIrradianceParameters IrradianceCache;
};

// A counted reference to a new driver for the device, or null when the platform handles are
// missing or initialisation fails.
boost::intrusive_ptr<COpenGLES2Driver> createOpenGLES2Driver(IDriverHost* device, const SGLDispatch* gl = nullptr);

// The OpenGL ES 2.0 driver's resource classes.
class COpenGLES2Driver::CTexture : public CCommonGLDriverBase::CTextureBase {
public:
    CTexture(const char* name, COpenGLES2Driver* driver, const STextureDesc& desc);
    ~CTexture() override;

    // Applies changed sampling parameters, then uploads changed data (everything when full).
    void update(bool full);
    void updateParameters();
    void updateData(bool full);
    bool isCreated() const { return isBound(); }
    bool hasFailed() const { return (getStateFlags() & ESF_BIND_FAILED) != 0; }

protected:
    friend class COpenGLES2Driver;

    bool bindImpl(unsigned flags, unsigned unit) override;
    bool unbindImpl(unsigned flags, unsigned unit) override;
    void generateMipmapsImpl() override;

    COpenGLES2Driver* getES2Driver() const { return static_cast<COpenGLES2Driver*>(Driver); }
    unsigned getTarget() const;

private:
    // A texture held past its driver goes without reaching it; one handed to the driver of a
    // shared texture manager goes through that one.
    bool driverGone() const { return Driver == nullptr || (Driver == Maker && Owner->load() == nullptr); }

    const IVideoDriver* Maker;
    std::shared_ptr<std::atomic<COpenGLES2Driver*>> Owner;
};

class COpenGLES2Driver::CBuffer : public CCommonGLDriverBase::CBufferBase {
public:
    CBuffer(COpenGLES2Driver* driver, E_BUFFER_TYPE type, E_BUFFER_USAGE usage, unsigned size, void* data,
            bool takeOwnership);
    ~CBuffer() override;

    void bindImpl(unsigned flags, unsigned timeout) override;
    void unbindImpl(unsigned flags, unsigned timeout) override;
    void* mapImpl(unsigned access) const override;
    void unmapImpl() const override;
    // Sends the client copy: new storage when due, else in place.
    void update();

protected:
    boost::intrusive_ptr<IBuffer> cloneImpl() const override;
    COpenGLES2Driver* getES2Driver() const { return static_cast<COpenGLES2Driver*>(Driver); }
    unsigned getTarget() const;
    // Binds for an operation; answers whether the binding must be undone afterwards.
    bool bindForUse() const;

private:
    // A buffer held past its driver goes without reaching it.
    bool driverGone() const { return Driver == nullptr || Owner->load() == nullptr; }

    std::shared_ptr<std::atomic<COpenGLES2Driver*>> Owner;
};

class COpenGLES2Driver::CFramebuffer : public CCommonGLDriverBase::CFramebufferBase {
public:
    CFramebuffer(COpenGLES2Driver* driver, const core::dimension2d<int>& size, std::uint32_t name);
    void bind() override;
};

class COpenGLES2Driver::CRenderBuffer : public CCommonGLDriverBase::CRenderBufferBase {
public:
    CRenderBuffer(COpenGLES2Driver* driver, const core::dimension2d<int>& size, E_PIXEL_FORMAT format);
    ~CRenderBuffer() override;
    void bind(E_ANTIALIASING_SETTING setting, unsigned unit);
    void unbind() override;

private:
    // Kept for the destructor: the driver may have gone first.
    const SGLDispatch* GL;
};

class COpenGLES2Driver::CRenderTarget : public CCommonGLDriverBase::CRenderTargetBase {
public:
    CRenderTarget(COpenGLES2Driver* driver, E_ANTIALIASING_SETTING setting);
    ~CRenderTarget() override;
    void bind() override;
    void unbind() override;

private:
    COpenGLES2Driver* getES2Driver() const { return static_cast<COpenGLES2Driver*>(Driver); }
    void compileAttachment(unsigned point, const SAttachment& attachment);
    bool isReady(const SAttachment& attachment) const;
    const SGLDispatch* GL;
};

} // namespace lumora::video
