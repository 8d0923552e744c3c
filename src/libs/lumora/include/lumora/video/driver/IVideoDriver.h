#pragma once
// The abstract base of every video driver (the OpenGL ES 2.0 driver, the null driver, the
// batch driver). It owns what is the same for every driver: the managers every drawing client
// reaches through the driver, the frame bracket with its statistics, the driver options and
// the feature set, and the check of texture descriptions in front of texture creation. The
// concrete driver fills in the device-specific operations.
//
// One driver per engine device; it runs on the thread that owns the rendering context and
// takes no locks. Texture work from other threads reaches it through graphics tasks.
#include "lumora/core/CMatrix4.h"
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/aabbox3d.h"
#include "lumora/core/dimension2d.h"
#include "lumora/core/rect.h"
#include "lumora/core/triangle3d.h"
#include "lumora/core/vector2d.h"
#include "lumora/core/vector3d.h"
#include "lumora/video/driver/CFPSCounter.h"
#include "lumora/video/driver/CDriverBinding.h"
#include "lumora/video/driver/CLight.h"
#include "lumora/video/driver/CPrimitiveStream.h"
#include "lumora/video/driver/CVertexAttributeMap.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/driver/IBatchBaker.h"
#include "lumora/video/mesh/CAppendMeshBuffer.h"
#include "lumora/video/driver/ECompareFunc.h"
#include "lumora/video/driver/ERenderStateTypes.h"
#include "lumora/video/image/EPixelFormat.h"
#include "lumora/video/driver/IBuffer.h"
#include "lumora/video/driver/IRenderTarget.h"
#include "lumora/video/texture/ITexture.h"
#include "lumora/video/image/SColor.h"
#include "lumora/video/driver/SDriverRenderState.h"

#include <boost/intrusive_ptr.hpp>

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumora::video {

class IDriverHost;
class IShader;
class IShaderManager;
class CMaterialRendererManager;
class CMaterial;
class CTextureManager;
class CLookupTableManager;
class CGlobalMaterialParameterManager;
class IRenderBuffer;
class CMaterialRenderer;

enum E_DRIVER_TYPE : int {
    EDT_NULL = 0,
    EDT_OGLES2 = 1
};

enum E_TRANSFORMATION_STATE : unsigned char {
    ETS_WORLD = 0,
    ETS_VIEW = 1,
    ETS_PROJECTION = 2,
    ETS_COUNT = 3
};

// Screen orientation in degrees.
enum E_ORIENTATION : unsigned char {
    EOO_0 = 0,
    EOO_90 = 1,
    EOO_180 = 2,
    EOO_270 = 3
};

const char* const* getStringsInternal(E_ORIENTATION*);

// Driver option bits.
enum E_VIDEO_DRIVER_OPTION : unsigned {
    EVDO_GENERATE_MIPMAPS = 1,
    EVDO_BATCHING = 2,
    EVDO_KEEP_BATCH = 4,
    EVDO_GLSL_HIGHP = 8,
    EVDO_GLSL_BIAS = 16,
    EVDO_GLSL_FORCE_BIAS = 32,
    EVDO_FORCE_COMMIT_TEXTURE = 64
};

// Feature bits, 0 to 33. Bit 9 + t is texture type t. Bits without an enumerator are carried
// for the concrete drivers but read by nothing.
enum E_VIDEO_DRIVER_FEATURE : unsigned {
    EVDF_MULTITEXTURE = 1,
    EVDF_MIPMAP_GENERATION = 2,
    EVDF_COMPRESSED_MIPMAP_GENERATION = 3,
    EVDF_TEXTURE_NON_SQUARE = 5,
    EVDF_TEXTURE_NPOT = 6,
    EVDF_TEXTURE_NPOT_REPEAT = 7,
    EVDF_TEXTURE_MIRROR = 8,
    EVDF_TEXTURE_1D = 9,
    EVDF_TEXTURE_2D = 10,
    EVDF_TEXTURE_3D = 11,
    EVDF_TEXTURE_CUBE_MAP = 12,
    EVDF_TEXTURE_RECTANGLE = 13,
    EVDF_TEXTURE_SHADOW_2D = 14,
    EVDF_TEXTURE_SHADOW_CUBE = 15,
    EVDF_TEXTURE_PROJECTION = 16,
    EVDF_RENDER_TARGET = 18,
    EVDF_EARLY_TEXTURE_OBJECT = 20,
    EVDF_COMPRESSED_UNIFORM_PITCH_OBJECT = 21,
    EVDF_TEXTURE_ANISOTROPY = 24,
    EVDF_BLEND_EQUATION = 25,
    EVDF_SINGLE_VERTEX_COMMIT = 31,
    EVDF_COVERAGE_SAMPLING = 32,
    EVDF_RENDER_TARGET_MULTISAMPLE = 33,
    EVDF_COUNT = 34
};

class IVideoDriver : public IReferenceCounted {
public:
    // Bits of the driver's state word.
    enum E_STATE_FLAG : std::uint32_t {
        ESF_CLEAR_SCREEN = 0x01,
        ESF_IN_DRAW = 0x02,
        ESF_BINDING_RENDER_TARGET = 0x04,
        ESF_APPEND_LAYOUT_STALE = 0x08,
        ESF_OWNS_MATERIAL_RENDERER_MANAGER = 0x10,
        ESF_OWNS_TEXTURE_MANAGER = 0x20,
        ESF_OWNS_LOOKUP_TABLE_MANAGER = 0x40,
        ESF_OWNS_GLOBAL_MATERIAL_PARAMETER_MANAGER = 0x80,
        ESF_RESTORE_SHADOW_STATE = 0x100
    };

    // Any manager but the shader manager and the default light may be null: the driver then
    // makes its own. The driver owns the shader manager it is given and initialises it.
    IVideoDriver(IDriverHost* device, IShaderManager* shaderManager,
                 CMaterialRendererManager* materialRendererManager, CTextureManager* textureManager,
                 CLookupTableManager* lookupTableManager,
                 CGlobalMaterialParameterManager* globalMaterialParameterManager,
                 const boost::intrusive_ptr<CLight>& defaultLight);
    ~IVideoDriver() override;
    IVideoDriver(const IVideoDriver&) = delete;
    IVideoDriver& operator=(const IVideoDriver&) = delete;

    // Frame bracket. The statistics change only in endScene.
    virtual bool beginScene();
    virtual bool endScene();
    virtual bool beginScene2D() = 0;
    virtual bool endScene2D() = 0;

    virtual E_DRIVER_TYPE getDriverType() const = 0;
    virtual std::uint32_t getMaximalPrimitiveCount() const { return 0xFFFFFFFFu; }
    virtual bool checkDriverReset() { return false; }
    virtual E_PIXEL_FORMAT getColorFormat() const = 0;
    virtual void setTransform(E_TRANSFORMATION_STATE state, const core::CMatrix4<float>& matrix) = 0;
    virtual const core::CMatrix4<float>& getTransform(E_TRANSFORMATION_STATE state) const = 0;
    // A new buffer of the driver's buffer class; with takeOwnership it frees data when done.
    virtual boost::intrusive_ptr<IBuffer> createBuffer(E_BUFFER_TYPE type, E_BUFFER_USAGE usage, unsigned size,
                                                       void* data, bool takeOwnership) = 0;
    virtual void setMaxTextureSize(const core::dimension2d<int>& size) { MaxTextureSize = size; }
    virtual void setOption(unsigned mask, bool on);
    virtual bool swapBuffers(int flags) = 0;
    virtual void clearBuffers(int mask) = 0;
    // Draws the pending batch; nothing when none is pending.
    virtual void flush() { drawPendingBatch(); }
    // Sends the whole cached device state again; nothing on a driver without a device.
    virtual void restoreShadowState() {}
    // Lets go of the batch bakers, programs, textures and look-up tables that nothing outside
    // their managers holds.
    virtual void removeUnused();
    // Every program tells its driver when it goes, so the driver can forget it.
    virtual void onShaderDestroyed(IShader* shader);
    // Every material tells its driver when it goes, so the driver can forget it.
    virtual void onMaterialDestroyed(CMaterial* material);

    // Fixed-function render states. The OpenGL drivers answer from their state cache and send
    // a change to the device only when it differs; the null driver keeps fixed answers.
#define LUMORA_RENDER_STATE_PAIR(type, name) \
    virtual type get##name() const = 0; \
    virtual void set##name(type value) = 0;
    LUMORA_RENDER_STATE_PAIR(bool, BlendEnable)
    LUMORA_RENDER_STATE_PAIR(SColor, BlendColor)
    LUMORA_RENDER_STATE_PAIR(E_BLEND_EQUATION, BlendEquation)
    LUMORA_RENDER_STATE_PAIR(SColor, ClearColor)
    LUMORA_RENDER_STATE_PAIR(bool, CullFaceEnable)
    LUMORA_RENDER_STATE_PAIR(E_FACE_SIDE, CullFace)
    LUMORA_RENDER_STATE_PAIR(E_FACE_WINDING, FrontFace)
    LUMORA_RENDER_STATE_PAIR(bool, DepthTestEnable)
    LUMORA_RENDER_STATE_PAIR(E_COMPARE_FUNC, DepthFunc)
    LUMORA_RENDER_STATE_PAIR(bool, DepthMask)
    LUMORA_RENDER_STATE_PAIR(float, ClearDepth)
    LUMORA_RENDER_STATE_PAIR(bool, DitherEnable)
    LUMORA_RENDER_STATE_PAIR(float, LineWidth)
    LUMORA_RENDER_STATE_PAIR(float, PointSize)
    LUMORA_RENDER_STATE_PAIR(E_POLYGON_MODE, PolygonModeFront)
    LUMORA_RENDER_STATE_PAIR(E_POLYGON_MODE, PolygonModeBack)
    LUMORA_RENDER_STATE_PAIR(bool, PolygonOffsetFillEnable)
    LUMORA_RENDER_STATE_PAIR(bool, PolygonOffsetLineEnable)
    LUMORA_RENDER_STATE_PAIR(bool, PolygonOffsetPointEnable)
    LUMORA_RENDER_STATE_PAIR(bool, SampleAlphaToCoverageEnable)
    LUMORA_RENDER_STATE_PAIR(bool, SampleCoverageEnable)
    LUMORA_RENDER_STATE_PAIR(bool, SampleCoverageInvert)
    LUMORA_RENDER_STATE_PAIR(float, SampleCoverageValue)
    LUMORA_RENDER_STATE_PAIR(bool, ScissorEnable)
    LUMORA_RENDER_STATE_PAIR(bool, StencilTestEnable)
    LUMORA_RENDER_STATE_PAIR(E_COMPARE_FUNC, StencilFunc)
    LUMORA_RENDER_STATE_PAIR(E_STENCIL_OP, StencilOpFail)
    LUMORA_RENDER_STATE_PAIR(E_STENCIL_OP, StencilOpZFail)
    LUMORA_RENDER_STATE_PAIR(E_STENCIL_OP, StencilOpZPass)
    LUMORA_RENDER_STATE_PAIR(unsigned char, ClearStencil)
#undef LUMORA_RENDER_STATE_PAIR
    virtual void getBlendFunc(E_BLEND_FACTOR& source, E_BLEND_FACTOR& destination) const = 0;
    virtual void setBlendFunc(E_BLEND_FACTOR source, E_BLEND_FACTOR destination) = 0;
    virtual void getColorMask(bool& red, bool& green, bool& blue, bool& alpha) const = 0;
    virtual void setColorMask(bool red, bool green, bool blue, bool alpha) = 0;
    virtual void getDepthRange(float& nearValue, float& farValue) const = 0;
    virtual void setDepthRange(float nearValue, float farValue) = 0;
    virtual void getPolygonOffset(float& factor, float& units) const = 0;
    virtual void setPolygonOffset(float factor, float units) = 0;
    virtual const core::rect<int>& getScissor() const = 0;
    virtual void setScissor(const core::rect<int>& scissor) = 0;
    // The pointer arguments are not read.
    virtual unsigned char getStencilFuncRef(bool* unused = nullptr) const = 0;
    virtual void setStencilFuncRef(unsigned char reference) = 0;
    virtual unsigned char getStencilFuncMask(bool* unused = nullptr) const = 0;
    virtual void setStencilFuncMask(unsigned char mask) = 0;
    virtual unsigned char getStencilMask(bool* unused = nullptr) const = 0;
    virtual void setStencilMask(unsigned char mask) = 0;
    // Fills the driver bits of the record and keeps the caller's others.
    virtual void getRenderState(detail::driver::SRenderState& state) const = 0;
    virtual void setRenderState(const detail::driver::SRenderState& state) = 0;

    // ---- material binding, batching and draw calls ----

    // Chooses the material, technique and attribute maps of the following draws. With batching
    // on, small compatible triangle draws are merged through the program's batch baker.
    void setMaterial(const boost::intrusive_ptr<CMaterial>& material, unsigned char technique,
                     const boost::intrusive_ptr<CVertexAttributeMap>* attributeMap = nullptr);
    // The commit decision without batching.
    void setMaterialInternal(CMaterial* material, unsigned char technique,
                             const boost::intrusive_ptr<CVertexAttributeMap>* attributeMap);
    void resetBatchMaterial(const boost::intrusive_ptr<CMaterial>& material, unsigned char technique);
    // A draw of an empty primitive stream is skipped. The mesh buffer is not read here.
    virtual bool draw(const boost::intrusive_ptr<const CVertexStreams>& streams, const CPrimitiveStream& primitives,
                      CDriverBinding** binding, const boost::intrusive_ptr<const scene::CMeshBuffer>& meshBuffer);
    bool draw(const boost::intrusive_ptr<const CVertexStreams>& streams, const CPrimitiveStream& primitives,
              CDriverBinding** binding = nullptr);
    // Draws the pending batch first, then the primitives again with what the last draw set up.
    bool redraw(const CPrimitiveStream& primitives, CDriverBinding** binding = nullptr);
    bool appendBatch(const boost::intrusive_ptr<const CVertexStreams>& streams, const CPrimitiveStream& primitives,
                     CDriverBinding** binding);
    bool drawPendingBatch();
    // A new binding for this driver, owned by the caller.
    virtual CDriverBinding* createBinding();
    CDriverBinding* ensureBinding(CDriverBinding** binding);
    // Scratch vertex memory attached to the streams of the attributes of the mask; see
    // E_DRIVER_ALLOCATION_RESULT.
    virtual E_DRIVER_ALLOCATION_RESULT getProcessBuffer(E_PROCESS_BUFFER_TYPE type, std::uint32_t vertexStart,
                                                        std::uint32_t vertexEnd, std::uint32_t attributeMask,
                                                        const boost::intrusive_ptr<CVertexStreams>& streams,
                                                        CDriverBinding** binding, bool allowReallocate);
    E_DRIVER_ALLOCATION_RESULT getProcessBuffer(E_PROCESS_BUFFER_TYPE type, std::uint32_t count,
                                                const boost::intrusive_ptr<scene::CMeshBuffer>& meshBuffer,
                                                bool allowReallocate);
    virtual void releaseProcessBuffer(E_PROCESS_BUFFER_TYPE type, const boost::intrusive_ptr<CVertexStreams>& streams,
                                      std::uint32_t ignored, std::uint32_t attributeMask, CDriverBinding* binding);

    CMaterial* getCurrentMaterial() const { return CurrentMaterial; }
    unsigned char getCurrentTechnique() const { return CurrentTechnique; }
    const boost::intrusive_ptr<CVertexAttributeMap>* getCurrentAttributeMap() const { return CurrentAttributeMap; }
    CMaterial* getCommittedMaterial() const { return CommittedMaterial; }
    unsigned char getCommittedTechnique() const { return CommittedTechnique; }
    const boost::intrusive_ptr<IBatchBaker>& getBatchBaker() const { return BatchBaker; }
    const boost::intrusive_ptr<CMaterial>& getBatchMaterial() const { return BatchMaterial; }
    std::size_t getAppendBufferCount() const { return AppendBuffers.size(); }
    scene::CAppendMeshBuffer* getCurrentAppendBuffer() const { return CurrentAppendBuffer; }
    scene::CAppendMeshBuffer* getAppendBuffer(std::size_t i) const;
    std::size_t getProcessBufferPoolSize() const { return ProcessBufferPool.size(); }
    unsigned getBatchVertexLimit() const { return BatchVertexLimit; }

    // ---- immediate drawing ----
    // These draw through the current material with scratch geometry that lives for the call.
    virtual void draw3DLine(const core::vector3d<float>& start, const core::vector3d<float>& end, SColor color);
    virtual void draw3DLines(core::vector3d<float>* positions, unsigned short* indices, SColor* colors,
                             unsigned vertexCount, unsigned lineCount);
    virtual void draw3DTriangle(const core::triangle3d<float>& triangle, SColor color);
    virtual void draw3DBox(const core::aabbox3d<float>& box, SColor color);
    virtual void draw2DLine(const core::vector2d<int>& start, const core::vector2d<int>& end, SColor color);
    virtual void draw2DLines(core::vector2d<int>* positions, unsigned short* indices, SColor* colors,
                             unsigned vertexCount, unsigned lineCount);
    // A screen rectangle with texture coordinates and corner colours (upper-left, lower-left,
    // lower-right, upper-right) through the current material; drivers without a screen ignore it.
    virtual void draw2DRectangle(const core::rect<int>& destination, const core::rect<int>& source,
                                 const SColor* colors, const core::rect<int>* clip);
    // Four colours: lower-left, upper-left, lower-right, upper-right of clip space.
    void drawFullScreenQuad(const SColor* colors);
    // Trims a textured rectangle to a clip rectangle, moving texture coordinates and corner
    // colours with the edges; false when nothing is left.
    static bool clip(core::rect<int>& destination, core::rect<float>& source, const core::rect<int>& clipRect,
                     SColor* colors);

    // ---- dynamic lights ----
    void addDynamicLight(const boost::intrusive_ptr<CLight>& light);
    // The null light for an index at or past the count.
    const boost::intrusive_ptr<CLight>& getDynamicLight(unsigned short index) const;
    void deleteAllDynamicLights();
    unsigned short getDynamicLightCount() const { return DynamicLightCount; }

    // ---- scratch geometry ----
    // The process-buffer pool's first buffer, the immediate-drawing buffers and streams, the
    // single-vertex stream that commits textures and the two batch buffers.
    void initImplementationDependentData();
    // Releases what initImplementationDependentData made and unregisters the built-in globals.
    void clearImplementationDependentData();
    const boost::intrusive_ptr<CVertexStreams>& get3DLineStreams() const { return LineStreams; }
    const boost::intrusive_ptr<CVertexStreams>& get3DLineArrayStreams() const { return LineArrayStreams; }
    const boost::intrusive_ptr<CVertexStreams>& getTexturedQuadStreams() const { return QuadStreams; }
    const boost::intrusive_ptr<CVertexStreams>& getSingleVertexStreams() const { return SingleVertexStreams; }
    const boost::intrusive_ptr<IBuffer>& getImmediateVertexBuffer() const { return ImmediateVertexBuffer; }
    const boost::intrusive_ptr<IBuffer>& getImmediateColorBuffer() const { return ImmediateColorBuffer; }
    const boost::intrusive_ptr<IBuffer>& getImmediateIndexBuffer() const { return ImmediateIndexBuffer; }

    // Statistics of the last frame (or the rates of the last measuring window).
    std::int32_t getFPS() const { return FPSCounter.getFPS(); }
    // Mode 0: last frame; 1: per second; anything else: total since construction.
    std::uint32_t getPrimitiveCountDrawn(unsigned mode = 0) const;
    std::uint32_t getDrawCallCount() const { return FPSCounter.getDrawCallCount(); }
    std::uint32_t getDrawCall2DCount() const { return FPSCounter.getDrawCall2DCount(); }
    // The frame's draw calls (3D and 2D) so far, for counting a part of it.
    std::uint32_t getDrawCallsInFrame() const { return DrawCalls + DrawCalls2D; }
    std::uint32_t getTextureBindingCount() const { return FPSCounter.getTextureBindingCount(); }

    std::uint32_t getOptions() const { return Options; }
    bool getOption(unsigned mask) const { return (Options & mask) != 0; }
    std::uint32_t getAllowedOptions() const { return AllowedOptions; }
    // A feature above 33 raises the bit set's std::out_of_range.
    bool queryFeature(E_VIDEO_DRIVER_FEATURE feature) const { return Features.test(feature); }
    void disableFeature(E_VIDEO_DRIVER_FEATURE feature);

    // Logs and answers false when count exceeds the maximal primitive count.
    bool checkPrimitiveCount(std::uint32_t count) const;

    const core::dimension2d<int>& getMaxTextureSize() const { return MaxTextureSize; }
    std::uint32_t getTextureUnitCount() const { return TextureUnitCount; }
    std::uint32_t getFrameNumber() const { return FrameNumber; }
    bool isInScene() const { return InScene; }
    std::uint32_t getSceneMode() const { return SceneMode; }
    std::uint32_t getFlags() const { return Flags; }
    E_ORIENTATION getOrientation() const { return Orientation; }
    const std::string& getName() const { return DriverName; }
    const std::string& getVendorName() const { return VendorName; }

    // The device that made the driver; null without one.
    IDriverHost* getDevice() const { return Device; }
    // The technique map materials draw through (one row per material group) and the renderer
    // manager that loaded it; null until one is chosen. Every technique-map load turns it off.
    const unsigned char* const* getCurrentTechniqueMap() const { return CurrentTechniqueMap; }
    CMaterialRendererManager* getTechniqueMapManager() const { return TechniqueMapManager; }
    void resetTechniqueMap(CMaterialRendererManager* manager)
    {
        CurrentTechniqueMap = nullptr;
        TechniqueMapManager = manager;
    }

    IShaderManager* getShaderManager() const { return ShaderManager; }
    CMaterialRendererManager* getMaterialRendererManager() const { return MaterialRendererManager; }
    CTextureManager* getTextureManager() const { return TextureManager; }
    CLookupTableManager* getLookupTableManager() const { return LookupTableManager; }
    CGlobalMaterialParameterManager* getGlobalMaterialParameterManager() const { return GlobalMaterialParameterManager; }
    // The light of every dynamic-light slot that holds none.
    const boost::intrusive_ptr<CLight>& getDefaultLight() const { return DefaultLight; }
    // Gives the default light the values of an empty slot: an ambient light that adds nothing.
    void resetDefaultDynamicLight();

    // Stores the device's limits and registers the built-in global parameters: "DynamicLight"
    // 0 .. capacity - 1 (holding the default light), "SceneAmbientLight", four fog sets
    // ("FogColor", "FogDensity", "FogStartEnd" and the set number) and up to eight framebuffer
    // sets ("FramebufferColor", "FramebufferDepth"). Members of a set are found at the set's
    // first id plus an offset. Called by the concrete driver while it initialises.
    void init(unsigned short lightLimit, unsigned short dynamicLightCapacity, unsigned char stencilBits,
              unsigned short framebufferSets);

    // Ids of the built-in global parameters, 0xFFFF while not registered.
    unsigned short getFirstDynamicLightParameterId() const { return FirstDynamicLightId; }
    unsigned short getAmbientParameterId() const { return AmbientId; }
    unsigned short getFirstFogParameterId() const { return FirstFogId; }
    unsigned short getFirstFramebufferParameterId() const { return FirstFramebufferId; }
    unsigned short getFramebufferParameterSetCount() const { return FramebufferSetCount; }
    unsigned short getDynamicLightCapacity() const { return DynamicLightCapacity; }
    unsigned short getLightLimit() const { return LightLimit; }
    unsigned char getStencilBits() const { return StencilBits; }

    // Texture creation: every description passes the check against the device's features
    // first, which logs why it refuses.
    bool isValidTextureDescription(const char* name, const STextureDesc& desc) const;
    boost::intrusive_ptr<ITexture> createTexture(const char* name, const STextureDesc& desc);
    bool recreateTexture(const boost::intrusive_ptr<ITexture>& texture, const STextureDesc& desc);
    // Makes the device upload a texture at once; off the main thread it only queues a task.
    void forceCommitTexture(const boost::intrusive_ptr<ITexture>& texture);

    // Leaves the texture manager's entry of a texture; false when the driver has no manager
    // or the manager is not the texture's last holder.
    bool removeTextureFromManager(ITexture* texture);

    // The screen framebuffer (lumora/video/IFramebuffer.h).
    class IFramebuffer;

    // A framebuffer over a native window; the drivers that have none answer null.
    virtual boost::intrusive_ptr<IFramebuffer> createFrameBuffer(const core::dimension2d<int>& size, void* nativeHandle);

    // Render-target stack: drawing goes to the top. The bottom is the screen framebuffer, which
    // the concrete driver pushes during its initialisation and which is never popped.
    virtual void pushRenderTarget(const boost::intrusive_ptr<IRenderTarget>& target);
    // Answers the target taken off (the bottom one, left in place, when it is alone).
    virtual boost::intrusive_ptr<IRenderTarget> popRenderTarget();
    // The device surface changed size; the screen framebuffer follows it.
    virtual void onResize(const core::dimension2d<int>& size);
    IRenderTarget* getCurrentRenderTarget() const { return RenderTargets.empty() ? nullptr : RenderTargets.back().get(); }
    // Null until the concrete driver has pushed it.
    IFramebuffer* getScreenFramebuffer() const;
    std::size_t getRenderTargetCount() const { return RenderTargets.size(); }
    // Makes a sub-rectangle of the surface the screen the game draws in.
    void setFramebufferScreen(const core::rect<int>& screen);
    // Hands a new orientation to the screen framebuffer; nothing when it is unchanged.
    void setOrientation(E_ORIENTATION orientation);
    // Turns a projection for the device orientation while the screen is the target.
    void fixUpProjectionMatrixOrientation(core::CMatrix4<float>& matrix) const;
    // Copies part of the current target into a texture level; false for arguments the texture
    // cannot take.
    bool captureFramebuffer(const boost::intrusive_ptr<ITexture>& texture, const core::vector2d<int>& destination,
                            const core::rect<int>& source, unsigned char mipLevel, E_TEXTURE_CUBE_MAP_FACE face,
                            bool flag);
    // Drops the device objects of every render buffer of the driver.
    void clearRenderBuffers();

protected:
    friend class IRenderTarget;
    friend class IRenderBuffer;

    // Device draws. The base's answer false: a driver without a device draws nothing.
    virtual bool drawImpl(const boost::intrusive_ptr<const CVertexStreams>& streams, const CPrimitiveStream& primitives,
                          CDriverBinding** binding);
    virtual bool redrawImpl(const CPrimitiveStream& primitives, CDriverBinding** binding);
    // Makes the current material and technique the device state.
    virtual void commitCurrentMaterial() {}
    // Re-applies the first pass state of a renderer before a draw.
    virtual void commitMaterialRenderer(CMaterialRenderer*) {}
    // The main-thread part of forceCommitTexture: one point drawn with the texture through the
    // built-in "Force Commit Texture" renderer, current material and batching left as they were.
    void commitTextureByDrawing(const boost::intrusive_ptr<ITexture>& texture);


    virtual void setViewportImpl(const core::rect<int>& viewport) = 0;
    virtual bool captureFramebufferImpl(const boost::intrusive_ptr<ITexture>& texture,
                                        const core::vector2d<int>& destination, const core::rect<int>& source,
                                        unsigned char mipLevel, E_TEXTURE_CUBE_MAP_FACE face, bool flag) = 0;

    virtual boost::intrusive_ptr<ITexture> createTextureImpl(const char* name, const STextureDesc& desc) = 0;
    virtual bool recreateTextureImpl(const boost::intrusive_ptr<ITexture>& texture, const STextureDesc& desc) = 0;

    // Deletes the managers the driver made (and detaches its render buffers), in the order
    // their contents need. A concrete driver whose resources reach back into it on destruction
    // calls it from its own destructor, while it is still whole; the base's destructor then
    // finds nothing left to do.
    void releaseManagers();

    // For the concrete driver's initialisation.
    void setFeature(E_VIDEO_DRIVER_FEATURE feature, bool on) { Features.set(feature, on); }

    std::string DriverName;
    std::string VendorName;
    core::dimension2d<int> MaxTextureSize;
    std::uint32_t TextureUnitCount = 8;
    std::uint32_t FrameNumber = 0;
    bool InScene = false;
    CFPSCounter FPSCounter;
    std::uint32_t PrimitivesDrawn = 0;
    std::uint32_t DrawCalls = 0;
    std::uint32_t DrawCalls2D = 0;
    std::uint32_t TextureBindings = 0;
    std::uint32_t Options = EVDO_GENERATE_MIPMAPS;
    std::uint32_t AllowedOptions = 0xFFFFFFFFu;
    std::bitset<EVDF_COUNT> Features;
    std::uint32_t SceneMode = 0;
    IDriverHost* Device;
    IShaderManager* ShaderManager;
    CMaterialRendererManager* MaterialRendererManager;
    CTextureManager* TextureManager;
    CLookupTableManager* LookupTableManager;
    CGlobalMaterialParameterManager* GlobalMaterialParameterManager;
    boost::intrusive_ptr<CLight> DefaultLight;
    const unsigned char* const* CurrentTechniqueMap = nullptr;
    CMaterialRendererManager* TechniqueMapManager = nullptr;
    unsigned short FirstDynamicLightId = 0xFFFF;
    unsigned short DynamicLightCapacity = 0;
    unsigned short LightLimit = 0;
    unsigned short AmbientId = 0xFFFF;
    unsigned short FirstFogId = 0xFFFF;
    unsigned short FramebufferSetCount = 8;
    unsigned short FirstFramebufferId = 0xFFFF;
    unsigned char StencilBits = 0;
    // Material binding. Materials tell the driver when they go, so plain pointers do.
    CMaterial* CurrentMaterial = nullptr;
    unsigned char CurrentTechnique = 255;
    const boost::intrusive_ptr<CVertexAttributeMap>* CurrentAttributeMap = nullptr;
    CMaterial* CommittedMaterial = nullptr;
    unsigned char CommittedTechnique = 255;
    // Batching.
    boost::intrusive_ptr<IBatchBaker> BatchBaker;
    boost::intrusive_ptr<CMaterial> BatchMaterial;
    // A copy in the scratch heap of the material the batch was opened for, and that material.
    CMaterial* BatchSourceCopy = nullptr;
    const CMaterial* BatchSource = nullptr;
    unsigned char BatchSourceTechnique = 255;
    std::vector<boost::intrusive_ptr<scene::CAppendMeshBuffer>> AppendBuffers;
    std::size_t CurrentAppendIndex = 0;
    scene::CAppendMeshBuffer* CurrentAppendBuffer = nullptr;
    unsigned BatchVertexLimit = 64;
    // Attribute map of an append made without one; one per driver, not shared between threads.
    unsigned char DefaultAttribMap[EVA_COUNT] = {};
    std::vector<boost::intrusive_ptr<IBuffer>> ProcessBufferPool;
    // Immediate drawing.
    boost::intrusive_ptr<IBuffer> ImmediateVertexBuffer;
    boost::intrusive_ptr<IBuffer> ImmediateColorBuffer;
    boost::intrusive_ptr<IBuffer> ImmediateIndexBuffer;
    boost::intrusive_ptr<CVertexStreams> LineStreams;
    boost::intrusive_ptr<CVertexStreams> LineArrayStreams;
    boost::intrusive_ptr<CVertexStreams> QuadStreams;
    boost::intrusive_ptr<CVertexStreams> SingleVertexStreams;
    boost::intrusive_ptr<CVertexAttributeMap> SingleVertexAttributeMaps[8];
    unsigned short ForceCommitParameterIds[8] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    unsigned short DynamicLightCount = 0;
    // The lights the dynamic-light parameters hold, slot by slot.
    boost::intrusive_ptr<CLight> DynamicLights[8];
    std::uint32_t Flags = 0;
    E_ORIENTATION Orientation = EOO_0;
    std::vector<boost::intrusive_ptr<IRenderTarget>> RenderTargets;
    // Every live render buffer of the driver; each enters and leaves the list itself.
    std::vector<IRenderBuffer*> RenderBuffers;
};

// Switches a driver option for the life of a scope and restores it.
class SScopedDriverOption {
public:
    SScopedDriverOption(IVideoDriver* driver, E_VIDEO_DRIVER_OPTION option, bool value);
    ~SScopedDriverOption();
    SScopedDriverOption(const SScopedDriverOption&) = delete;
    SScopedDriverOption& operator=(const SScopedDriverOption&) = delete;

private:
    IVideoDriver* Driver;
    E_VIDEO_DRIVER_OPTION Option;
    bool WasOn;
};

} // namespace lumora::video
