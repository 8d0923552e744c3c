/*
 * Implements the shared base of the video driver: it makes or borrows the managers, registers the
 * built-in global parameters, checks texture descriptions before the Impl methods see them, and
 * keeps a stack of render targets. The constructor records in Flags which managers it made, and
 * teardown reads those flags and releases things in an order set by what each still needs. The
 * bottom entry of RenderTargets is taken as the screen; resizing, orientation and screen placement
 * go through it. Committing a texture by drawing borrows the current material state and puts it
 * back afterwards.
 */
#include "lumora/video/driver/IVideoDriver.h"

#include "lumora/video/driver/C2DDriver.h"

#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/core/getStrings.h"
#include "lumora/os/Printer.h"
#include "lumora/os/Timer.h"
#include "lumora/video/material/CGlobalMaterialParameterManager.h"
#include "lumora/video/texture/CLookupTableManager.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/driver/IFramebuffer.h"
#include "lumora/video/driver/IRenderBuffer.h"
#include "lumora/video/shader/IShaderManager.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/EMaterialTypes.h"
#include "lumora/video/image/PixelFormat.h"
#include "lumora/task/CCpuTask.h"
#include "lumora/task/CCpuTaskHandler.h"
#include "vnf/thread/Thread.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace lumora::video {

namespace {

bool isPowerOfTwo(std::uint32_t v)
{
    // Clearing the lowest set bit leaves zero when just one bit was set: 8 & 7 is 0, while 12 & 11
    // is 8. Zero itself would pass that test, so it is refused first.
    return v != 0 && (v & (v - 1)) == 0;
}

// The body of a commit queued from another thread; it holds the texture until it has run.
struct SForceCommitTexture {
    boost::intrusive_ptr<ITexture> Texture;
    void operator()() const
    {
        // The driver is looked up when the task runs, not when it is queued, because
        // releaseManagers may have handed the texture to another driver or cleared its driver in
        // between.
        if (Texture && Texture->getDriver() != nullptr)
            Texture->getDriver()->forceCommitTexture(Texture);
    }
};

} // namespace

const char* const* getStringsInternal(E_ORIENTATION*)
{
    static const char* const names[] = {"0", "90", "180", "270", nullptr};
    return names;
}

IVideoDriver::IVideoDriver(IDriverHost* device, IShaderManager* shaderManager,
                           CMaterialRendererManager* materialRendererManager,
                           CTextureManager* textureManager, CLookupTableManager* lookupTableManager,
                           CGlobalMaterialParameterManager* globalMaterialParameterManager,
                           const boost::intrusive_ptr<CLight>& defaultLight)
    : Device(device)
    , ShaderManager(shaderManager)
    , MaterialRendererManager(materialRendererManager)
    , TextureManager(textureManager)
    , LookupTableManager(lookupTableManager)
    , GlobalMaterialParameterManager(globalMaterialParameterManager)
    , DefaultLight(defaultLight)
{
    // This is the one feature bit set here; isValidTextureDescription refuses the other texture
    // types until their bits are set too.
    Features.set(EVDF_TEXTURE_2D);
    // A light passed in keeps its values; only one made here is reset.
    if (!DefaultLight) {
        DefaultLight = CLight::allocate();
        resetDefaultDynamicLight();
    }
    if (TextureManager == nullptr) {
        TextureManager = new CTextureManager(this);
        Flags |= ESF_OWNS_TEXTURE_MANAGER;
    }
    if (LookupTableManager == nullptr) {
        LookupTableManager = new CLookupTableManager(this);
        Flags |= ESF_OWNS_LOOKUP_TABLE_MANAGER;
    }
    if (GlobalMaterialParameterManager == nullptr) {
        GlobalMaterialParameterManager = new CGlobalMaterialParameterManager(this);
        Flags |= ESF_OWNS_GLOBAL_MATERIAL_PARAMETER_MANAGER;
    } else {
        // A shared manager already holds the built-in sets another driver registered.
        FirstDynamicLightId = GlobalMaterialParameterManager->getId("DynamicLight0");
        // An id of 0xFFFF counts as absent, and then the other names are not looked up either.
        // init fills a first id only while it is still 0xFFFF.
        if (FirstDynamicLightId != 0xFFFF) {
            AmbientId = GlobalMaterialParameterManager->getId("SceneAmbientLight");
            FirstFogId = GlobalMaterialParameterManager->getId("FogColor0");
            FirstFramebufferId = GlobalMaterialParameterManager->getId("FramebufferColor0");
        }
    }
    if (ShaderManager != nullptr)
        ShaderManager->init(this, true);
    if (MaterialRendererManager == nullptr) {
        MaterialRendererManager = new CMaterialRendererManager(this);
        Flags |= ESF_OWNS_MATERIAL_RENDERER_MANAGER;
    }
}

IVideoDriver::~IVideoDriver()
{
    // A driver that never cleared its scratch data still gives the batch source copy back to
    // the scratch heap it came from.
    if (BatchSourceCopy != nullptr) {
        CMaterial* copy = BatchSourceCopy;
        // The field is cleared before the copy goes, so code reached from the material's
        // destructor cannot find a half-destroyed object through the driver.
        BatchSourceCopy = nullptr;
        copy->~CMaterial();
        core::releaseProcessBuffer(copy);
    }
    releaseManagers();
}

void IVideoDriver::releaseManagers()
{
    // Renderers let go of the globals and programs they bind: they go first.
    if ((Flags & ESF_OWNS_MATERIAL_RENDERER_MANAGER) != 0)
        delete MaterialRendererManager;
    // Each pointer is nulled once its manager is done with, whether deleted or borrowed, so that
    // calls arriving later in the teardown can test it, as removeTextureFromManager does.
    MaterialRendererManager = nullptr;
    // Global values may hold textures and look-up tables: they go while both managers exist.
    if ((Flags & ESF_OWNS_GLOBAL_MATERIAL_PARAMETER_MANAGER) != 0)
        delete GlobalMaterialParameterManager;
    GlobalMaterialParameterManager = nullptr;
    // Render buffers that outlive the driver must not leave a list that is gone.
    for (IRenderBuffer* buffer : RenderBuffers)
        buffer->Driver = nullptr;
    RenderBuffers.clear();
    // No ownership flag exists for the shader manager: it is deleted here in every case, so
    // whoever passed it to the constructor must not delete it or give it to a second driver.
    delete ShaderManager;
    ShaderManager = nullptr;
    // Look-up tables go before the texture manager: releasing a table may ask the texture
    // manager to let go of it.
    if ((Flags & ESF_OWNS_LOOKUP_TABLE_MANAGER) != 0)
        delete LookupTableManager;
    LookupTableManager = nullptr;
    // The texture manager stays reachable while it goes: releasing its textures takes their
    // alpha textures out through it.
    if ((Flags & ESF_OWNS_TEXTURE_MANAGER) != 0) {
        delete TextureManager;
    } else if (TextureManager != nullptr) {
        // Textures this driver made stay registered in the manager it shared: they pass to
        // the manager's own driver, so their release never reaches this one once it is gone.
        IVideoDriver* const owner = TextureManager->getDriver();
        for (auto it = TextureManager->idBegin(); it != TextureManager->idEnd(); ++it) {
            ITexture* texture = TextureManager->getTexture(*it).get();
            // If the manager names this very driver as its own, nobody is left to take the
            // textures over, so they get a null driver instead of a dangling one.
            if (texture->Driver == this)
                texture->Driver = owner != this ? owner : nullptr;
        }
    }
    TextureManager = nullptr;
}

void IVideoDriver::resetDefaultDynamicLight()
{
    // The light is changed in place and not replaced, so everyone holding the same pointer sees
    // the reset values. DefaultLight must not be null here.
    CLight& light = *DefaultLight;
    light.setType(ELT_AMBIENT);
    light.setAmbientColor(SColorf(0.0f, 0.0f, 0.0f, 0.0f));
    light.setDiffuseColor(SColorf(0.0f, 0.0f, 0.0f, 0.0f));
    light.setSpecularColor(SColorf(0.0f, 0.0f, 0.0f, 0.0f));
    light.setAttenuation(core::vector3df(1.0f, 0.0f, 0.0f));
    light.setRadius(0.0f);
    light.setInnerConeAngle(0.0f);
    light.setOuterConeAngle(0.0f);
    light.setFalloff(0.0f);
    light.setCastShadows(false);
}

void IVideoDriver::init(unsigned short lightLimit, unsigned short dynamicLightCapacity, unsigned char stencilBits,
                        unsigned short framebufferSets)
{
    StencilBits = stencilBits;
    LightLimit = lightLimit;
    DynamicLightCapacity = dynamicLightCapacity;
    // At most 8 sets are kept: a request for 12 registers FramebufferColor0 to FramebufferColor7
    // and the matching depths.
    FramebufferSetCount = std::min<unsigned short>(framebufferSets, 8);
    CGlobalMaterialParameterManager* globals = GlobalMaterialParameterManager;
    if (globals == nullptr)
        return;

    char name[32];
    // Registers one numbered parameter, such as FogColor2 from base FogColor and index 2, and
    // grabs it. The id lands in first only while that is still 0xFFFF, so a group keeps the id of
    // its first member. The name buffer is shared, so its text lasts until the next call.
    const auto add = [&](const char* base, unsigned index, E_SHADER_PARAMETER_TYPE type,
                         E_SHADER_PARAMETER_VALUE_TYPE valueType, unsigned char subId, unsigned short& first) {
        std::snprintf(name, sizeof name, "%s%u", base, index);
        const unsigned short id = globals->addParameter(name, type, valueType, 1, subId);
        if (first == 0xFFFF)
            first = id;
        globals->grabInternal(id);
        return id;
    };

    for (unsigned i = 0; i < dynamicLightCapacity; ++i) {
        const unsigned short id =
            add("DynamicLight", i, ESPT_LIGHT, ESPVT_LIGHT, static_cast<unsigned char>(i), FirstDynamicLightId);
        // Every slot starts with the same default light object; the slot's index is carried both
        // in the name and in the sub id.
        globals->setParameter(id, 0u, DefaultLight);
    }

    // There is a single ambient colour and no numbered set, so it bypasses add and is registered
    // and grabbed by hand.
    AmbientId = globals->addParameter("SceneAmbientLight", ESPT_SCENE_AMBIENT_LIGHT, ESPVT_COLORF, 1, 0xFF);
    globals->grabInternal(AmbientId);

    // Fog values stay grabbed twice: once for the set, once for its default value.
    for (unsigned s = 0; s < 4; ++s) {
        // Colour has to come first in the set, because FirstFogId must be the id of FogColor0, the
        // name the constructor looks up in a shared manager.
        const unsigned short color = add("FogColor", s, ESPT_FOG_COLOR, ESPVT_COLOR, 0xFF, FirstFogId);
        globals->setParameter(color, 0u, SColor(255, 255, 0, 128));
        globals->grabInternal(color);
        const unsigned short density = add("FogDensity", s, ESPT_FOG_DENSITY, ESPVT_FLOAT, 0xFF, FirstFogId);
        globals->setParameter(density, 0u, 1.0f);
        globals->grabInternal(density);
        const unsigned short startEnd = add("FogStartEnd", s, ESPT_FOG_START_END, ESPVT_FLOAT2, 0xFF, FirstFogId);
        globals->setParameter(startEnd, 0u, core::vector2df(0.0f, 1.0f));
        globals->grabInternal(startEnd);
    }

    for (unsigned s = 0; s < FramebufferSetCount; ++s) {
        // Colour goes before depth for the same reason: FirstFramebufferId must name
        // FramebufferColor0. These samplers get no default value, and with zero sets the id stays
        // as it was.
        add("FramebufferColor", s, ESPT_FRAMEBUFFER_COLOR, ESPVT_SAMPLER2D, 0xFF, FirstFramebufferId);
        add("FramebufferDepth", s, ESPT_FRAMEBUFFER_DEPTH, ESPVT_SAMPLER2D, 0xFF, FirstFramebufferId);
    }
}

bool IVideoDriver::beginScene()
{
    // The counters restart with each scene so that endScene can report totals for one frame. The
    // figures are right only if the two calls alternate.
    InScene = true;
    ++FrameNumber;
    PrimitivesDrawn = 0;
    DrawCalls = 0;
    DrawCalls2D = 0;
    TextureBindings = 0;
    return true;
}

bool IVideoDriver::endScene()
{
    // The counters are read but not cleared, so they can still be queried after the scene, up to
    // the next beginScene.
    FPSCounter.registerFrame(os::Timer::getRealTime(), PrimitivesDrawn, DrawCalls, DrawCalls2D,
                             TextureBindings);
    InScene = false;
    return true;
}

void IVideoDriver::setOption(unsigned mask, bool on)
{
    if (on) {
        // Only turning on is limited by AllowedOptions: with mask 6 and AllowedOptions 2, just the
        // bit of value 2 is set. Turning off works for any bit.
        Options |= mask & AllowedOptions;
        return;
    }
    Options &= ~mask;
    // Draws already collected must go out now, since later draws go straight to the device and
    // would overtake them. This flush runs even if batching was already off.
    if (mask & EVDO_BATCHING)
        flush();
}

void IVideoDriver::removeUnused()
{
    // The 2D materials let go of their textures first.
    C2DDriver::freeTextures(this);
    // Bakers hold batch materials and their renderers: they go first, then the renderers that
    // hold programs and globals, then the programs only the registry holds.
    if (ShaderManager != nullptr)
        ShaderManager->removeAllBatchBakers();
    if (MaterialRendererManager != nullptr) {
        MaterialRendererManager->clearUnusedInstances();
        MaterialRendererManager->removeAll(false);
    }
    if (ShaderManager != nullptr)
        ShaderManager->removeUnusedShaders();
    // Textures and look-up tables come last, because the steps above drop materials and renderers
    // that may still refer to them.
    if (TextureManager != nullptr)
        TextureManager->removeAll();
    if (LookupTableManager != nullptr)
        LookupTableManager->Collection.removeAll(false);
}

void IVideoDriver::onShaderDestroyed(IShader*)
{
    // The base keeps no current program.
}

std::uint32_t IVideoDriver::getPrimitiveCountDrawn(unsigned mode) const
{
    // The figures come from the FPS counter, which endScene feeds, so draws of the scene in
    // progress are missing. Any mode besides 0 and 1 yields the total.
    switch (mode) {
    case 0:
        return FPSCounter.getPrimitive();
    case 1:
        return static_cast<std::uint32_t>(FPSCounter.getPrimitiveAverage());
    default:
        return FPSCounter.getPrimitiveTotal();
    }
}

void IVideoDriver::disableFeature(E_VIDEO_DRIVER_FEATURE feature)
{
    Features.reset(feature);
    // The option that depends on this feature is switched off first and then taken out of
    // AllowedOptions, after which setOption can no longer turn it on.
    if (feature == EVDF_MIPMAP_GENERATION) {
        setOption(EVDO_GENERATE_MIPMAPS, false);
        AllowedOptions &= ~static_cast<std::uint32_t>(EVDO_GENERATE_MIPMAPS);
    }
}

bool IVideoDriver::checkPrimitiveCount(std::uint32_t count) const
{
    // A count equal to the limit still passes: with a limit of 65535, 65535 primitives are
    // accepted and 65536 are logged and refused.
    const std::uint32_t limit = getMaximalPrimitiveCount();
    if (count <= limit)
        return true;
    os::Printer::logf(ELL_ERROR, "Could not draw triangles, too many primitives(%u), maxium is %u.", count, limit);
    return false;
}

bool IVideoDriver::isValidTextureDescription(const char* name, const STextureDesc& desc) const
{
    // A null name becomes empty text because %s needs a real string. The checks below stop at the
    // first failure, so one log entry names one cause.
    const char* const textName = name != nullptr ? name : "";
    const char* const typeName = core::getString(desc.Type);
    const int width = desc.Size.Width;
    const int height = desc.Size.Height;
    const std::uint32_t depth = desc.Depth;

    // Only the eight texture types have a feature bit of their own; the bits above them mean
    // other things, so a larger type value is refused rather than read through them.
    if (desc.Type >= ETT_COUNT || !Features.test(EVDF_TEXTURE_1D + static_cast<unsigned>(desc.Type))) {
        os::Printer::logf(ELL_ERROR, "adding texture %s: %s type not supported", textName, typeName);
        return false;
    }
    // Zero has to be caught here: 0 % 4 is 0, so a zero side would pass the block size test
    // further down.
    if (width == 0 || height == 0 || depth == 0) {
        os::Printer::logf(ELL_ERROR, "adding texture %s: null dimension not supported (provided: %dx%dx%u)",
                          textName, width, height, depth);
        return false;
    }
    // Negative sides come from callers' arithmetic; no device takes them.
    if (width < 0 || height < 0) {
        os::Printer::logf(ELL_ERROR, "adding texture %s: null dimension not supported (provided: %dx%dx%u)",
                          textName, width, height, depth);
        return false;
    }
    // Both sides are positive from here on, so the casts to unsigned keep their values. Cube maps
    // must be square on any device. Without non-square support a 3D texture needs three equal
    // sides, so 64x64x32 is refused.
    if (!Features.test(EVDF_TEXTURE_NON_SQUARE) || desc.Type == ETT_CUBE_MAP) {
        const bool square = width == height && (desc.Type != ETT_3D || depth == static_cast<std::uint32_t>(width));
        if (!square) {
            os::Printer::logf(ELL_ERROR,
                              "adding texture %s: non square dimension for %s type not supported (provided: %dx%dx%u)",
                              textName, typeName, width, height, depth);
            return false;
        }
    }
    // Rectangle textures are exempt from this rule. Depth counts only for 3D textures: a 2D
    // texture of 64x64 with depth 3 passes this test.
    if (desc.Type != ETT_RECTANGLE && !Features.test(EVDF_TEXTURE_NPOT)) {
        const bool pot = isPowerOfTwo(static_cast<std::uint32_t>(width)) &&
                         isPowerOfTwo(static_cast<std::uint32_t>(height)) &&
                         (desc.Type != ETT_3D || isPowerOfTwo(depth));
        if (!pot) {
            os::Printer::logf(ELL_ERROR,
                              "adding texture %s: non power-of-two dimension not supported (provided: %dx%dx%u)",
                              textName, width, height, depth);
            return false;
        }
    }
    const pixel_format::detail::SPixelFormatDesc& pfd = pixel_format::detail::getDesc(desc.Format);
    // The value without a format has no blocks: no size is a multiple of them.
    const bool noBlocks = pfd.BlockWidth == 0 || pfd.BlockHeight == 0 || pfd.BlockDepth == 0;
    // With 4x4x1 blocks, 64x32 passes and 66x32 fails, since 66 % 4 is 2. noBlocks is tested first
    // so that no remainder is taken by zero.
    if (noBlocks || static_cast<std::uint32_t>(width) % pfd.BlockWidth != 0 ||
        static_cast<std::uint32_t>(height) % pfd.BlockHeight != 0 || depth % pfd.BlockDepth != 0) {
        os::Printer::logf(ELL_ERROR,
                          "adding texture %s: texture size is not a multiple of its pixel format's (%s) block size (%ux%ux%u)",
                          textName, core::getString(desc.Format), static_cast<unsigned>(pfd.BlockWidth),
                          static_cast<unsigned>(pfd.BlockHeight), static_cast<unsigned>(pfd.BlockDepth));
        return false;
    }
    return true;
}

boost::intrusive_ptr<ITexture> IVideoDriver::createTexture(const char* name, const STextureDesc& desc)
{
    // A refused description never reaches createTextureImpl; the caller gets null and must test
    // for it, and the log holds the reason.
    if (!isValidTextureDescription(name, desc))
        return nullptr;
    return createTextureImpl(name, desc);
}

bool IVideoDriver::recreateTexture(const boost::intrusive_ptr<ITexture>& texture, const STextureDesc& desc)
{
    // The pointer is tested first because the check needs the texture's name for its messages.
    if (!texture || !isValidTextureDescription(texture->getName().c_str(), desc))
        return false;
    return recreateTextureImpl(texture, desc);
}

void IVideoDriver::forceCommitTexture(const boost::intrusive_ptr<ITexture>& texture)
{
    // Types past ETT_RECTANGLE have no sampler name in commitTextureByDrawing, which uses the type
    // as an index, so they must stop here.
    if (!texture || !(Options & EVDO_FORCE_COMMIT_TEXTURE) || texture->getType() > ETT_RECTANGLE)
        return;
    // The thread that runs the graphics queue is the one a queued commit would reach: queueing
    // from there would only hand the task back each frame.
    if (!vnf::Thread::sIsMain() && task::CCpuGraphicsTaskHandler::getHandlerRunOnThisThread() == nullptr) {
        // Nothing would ever run a task queued while no graphics handler is alive.
        if (task::CCpuGraphicsTaskHandler::HandlersMask.load() == 0)
            return;
        (new task::CCpuGraphicsTask(SForceCommitTexture{texture}, true))->push();
        return;
    }
    commitTextureByDrawing(texture);
}

// Makes the device use the texture by drawing a single point with it bound. Each missing piece
// (vertex stream, renderer, instance, parameter) ends the attempt quietly, before the current
// material has been touched.
void IVideoDriver::commitTextureByDrawing(const boost::intrusive_ptr<ITexture>& texture)
{
    if (!SingleVertexStreams || MaterialRendererManager == nullptr)
        return;
    // The renderer of the built-in type, built on first need; without it the texture goes up at
    // its first real use.
    unsigned short rendererId = MaterialRendererManager->getId(core::getString(EMT_FORCE_COMMIT_TEXTURE));
    if (rendererId == 0xFFFF)
        rendererId = MaterialRendererManager->createMaterialRenderer(EMT_FORCE_COMMIT_TEXTURE, nullptr);
    if (rendererId == 0xFFFF)
        return;
    // With batching on, the point could be appended to a batch instead of reaching the device.
    // Turning the option off also flushes what was collected so far; the old value returns when
    // the scope ends.
    SScopedDriverOption noBatching(this, EVDO_BATCHING, false);
    boost::intrusive_ptr<CMaterial> instance = MaterialRendererManager->getMaterialInstance(rendererId, true);
    if (!instance)
        return;
    // The ids are looked up once and kept, with the 2D entry standing for the whole table. As long
    // as that entry is 0xFFFF, each call repeats the lookup.
    if (ForceCommitParameterIds[ETT_2D] == 0xFFFF) {
        static const char* const names[] = {"texture1d", "texture2d", "texture3d", "textureCube", "textureRect"};
        for (unsigned t = 0; t < 5; ++t)
            ForceCommitParameterIds[t] = instance->getMaterialRenderer()->getParameterID(names[t], 0);
    }
    // The texture type serves as parameter index and as technique number, so the techniques of
    // this renderer must follow the same order as the names above.
    const auto type = static_cast<unsigned char>(texture->getType());
    const unsigned short parameter = ForceCommitParameterIds[type];
    if (parameter == 0xFFFF)
        return;
    instance->setParameter(parameter, 0u, texture);
    CMaterial* const savedMaterial = CurrentMaterial;
    const unsigned char savedTechnique = CurrentTechnique;
    const boost::intrusive_ptr<CVertexAttributeMap>* const savedMap = CurrentAttributeMap;
    setMaterialInternal(instance.get(), type, SingleVertexAttributeMaps);
    draw(SingleVertexStreams, CPrimitiveStream(nullptr, 0, 1, 0, 1, static_cast<E_INDEX_TYPE>(255), EPT_POINTS));
    // The texture is taken out again so that the material instance does not keep it alive after
    // the draw.
    instance->setParameter(parameter, 0u, boost::intrusive_ptr<ITexture>());
    // Without a saved material the fields are restored by hand, because setMaterialInternal would
    // replace the saved technique with 255 when given null.
    if (savedMaterial != nullptr) {
        setMaterialInternal(savedMaterial, savedTechnique, savedMap);
    } else {
        CurrentMaterial = nullptr;
        CurrentTechnique = savedTechnique;
        CurrentAttributeMap = savedMap;
    }
}

bool IVideoDriver::removeTextureFromManager(ITexture* texture)
{
    // A texture released after teardown has cleared the manager has nothing to be removed from, so
    // the answer is false.
    if (TextureManager == nullptr)
        return false;
    return TextureManager->removeTexture(texture);
}

boost::intrusive_ptr<IVideoDriver::IFramebuffer> IVideoDriver::createFrameBuffer(const core::dimension2d<int>&, void*)
{
    return nullptr;
}

IVideoDriver::IFramebuffer* IVideoDriver::getScreenFramebuffer() const
{
    // Null comes back both for an empty stack and for a bottom target that is not an IFramebuffer,
    // so callers must test the result.
    return RenderTargets.empty() ? nullptr : dynamic_cast<IFramebuffer*>(RenderTargets.front().get());
}

void IVideoDriver::pushRenderTarget(const boost::intrusive_ptr<IRenderTarget>& target)
{
    if (!target)
        return;
    // The flag is up only while this push is under way, so code reached from bind can recognise
    // it. popRenderTarget binds the target below without raising it.
    Flags |= ESF_BINDING_RENDER_TARGET;
    // The target goes on the stack before bind, so it is already on top while it is being bound.
    RenderTargets.push_back(target);
    target->bind();
    Flags &= ~static_cast<std::uint32_t>(ESF_BINDING_RENDER_TARGET);
}

boost::intrusive_ptr<IRenderTarget> IVideoDriver::popRenderTarget()
{
    if (RenderTargets.empty())
        return nullptr;
    boost::intrusive_ptr<IRenderTarget> top = RenderTargets.back();
    // The last target is never popped: with one entry left it is returned but stays bound and on
    // the stack. Otherwise the top is unbound before the one below is bound, and the local
    // reference keeps it alive past pop_back.
    if (RenderTargets.size() > 1) {
        top->unbind();
        RenderTargets.pop_back();
        RenderTargets.back()->bind();
    }
    return top;
}

void IVideoDriver::onResize(const core::dimension2d<int>& size)
{
    IFramebuffer* framebuffer = getScreenFramebuffer();
    if (framebuffer == nullptr)
        return;
    int w = size.Width;
    int h = size.Height;
    // A quarter turn swaps the sides: a resize to 800x480 at 90 degrees gives w 480 and h 800.
    if (Orientation == EOO_90 || Orientation == EOO_270)
        std::swap(w, h);
    const core::dimension2d<int> oldSize = framebuffer->Size;
    if (framebuffer->ExtraWidth != 0 || framebuffer->ExtraHeight != 0) {
        const int x = framebuffer->ScreenX;
        const int y = framebuffer->ScreenY;
        framebuffer->clampScreen(core::rect<int>(x, y, x + oldSize.Width, y + oldSize.Height), w, h);
    }
    // Size is what the extras leave over: w 800 with ExtraWidth 50 gives 750. The old size had to
    // be saved before this for the comparison below.
    framebuffer->Size = core::dimension2d<int>(w - framebuffer->ExtraWidth, h - framebuffer->ExtraHeight);
    const core::rect<int>& viewport = framebuffer->Viewport;
    // A viewport as large as the old screen is taken as full screen and follows the new size;
    // position is not compared. A smaller one is set again so that setViewport clips it, passed as
    // a copy because the reference points at the field being written.
    if (viewport.getWidth() == oldSize.Width && viewport.getHeight() == oldSize.Height)
        framebuffer->setViewport(core::rect<int>(0, 0, framebuffer->Size.Width, framebuffer->Size.Height));
    else
        framebuffer->setViewport(core::rect<int>(viewport));
}

void IVideoDriver::setFramebufferScreen(const core::rect<int>& screen)
{
    IFramebuffer* framebuffer = getScreenFramebuffer();
    if (framebuffer == nullptr)
        return;
    // The returned size serves as the old one for the same full-screen test as in onResize.
    const core::dimension2d<int> oldSize = framebuffer->setFramebufferScreenInternal(screen);
    const core::rect<int>& viewport = framebuffer->Viewport;
    if (viewport.getWidth() == oldSize.Width && viewport.getHeight() == oldSize.Height)
        framebuffer->setViewport(core::rect<int>(0, 0, framebuffer->Size.Width, framebuffer->Size.Height));
    else
        // A smaller viewport stays, but never reaches past the new screen.
        framebuffer->setViewport(core::rect<int>(viewport));
    Flags |= ESF_CLEAR_SCREEN;
}

void IVideoDriver::setOrientation(E_ORIENTATION orientation)
{
    // Values past EOO_270 are ignored. A valid one is stored even without a screen framebuffer,
    // because onResize and the projection fix read it from the driver.
    if (orientation == Orientation || orientation > EOO_270)
        return;
    Orientation = orientation;
    if (IFramebuffer* framebuffer = getScreenFramebuffer())
        framebuffer->setOrientation(orientation);
}

void IVideoDriver::fixUpProjectionMatrixOrientation(core::CMatrix4<float>& matrix) const
{
    // A render-to-texture target is drawn upright whatever the device orientation.
    if (RenderTargets.size() > 1 || Orientation == EOO_0)
        return;
    // In each group of four, the first two entries (a, b) become (-b, a) at 90, (-a, -b) at 180
    // and (b, -a) at 270. The swap must come first, since the sign changes apply to the swapped
    // places.
    if (Orientation == EOO_90 || Orientation == EOO_270)
        for (unsigned i = 0; i < 4; ++i)
            std::swap(matrix[4 * i], matrix[4 * i + 1]);
    if (Orientation == EOO_180 || Orientation == EOO_270)
        for (unsigned i = 0; i < 4; ++i)
            matrix[4 * i + 1] = -matrix[4 * i + 1];
    if (Orientation == EOO_90 || Orientation == EOO_180)
        for (unsigned i = 0; i < 4; ++i)
            matrix[4 * i] = -matrix[4 * i];
}

bool IVideoDriver::captureFramebuffer(const boost::intrusive_ptr<ITexture>& texture,
                                      const core::vector2d<int>& destination, const core::rect<int>& source,
                                      unsigned char mipLevel, E_TEXTURE_CUBE_MAP_FACE face, bool flag)
{
    if (!texture || mipLevel >= texture->getMipmapCount())
        return false;
    // The device builds the lower levels of a texture that holds only level 0.
    if (texture->hasOnlyLevel0() && mipLevel != 0)
        return false;
    if (static_cast<unsigned>(face) >= texture->getFaceCount())
        return false;
    // Only the far edges are tested here; a negative destination is still valid and is trimmed
    // below.
    if (destination.X >= texture->getWidth() || destination.Y >= texture->getHeight())
        return false;
    // Without a target there is nothing to copy from.
    IRenderTarget* target = getCurrentRenderTarget();
    if (target == nullptr)
        return false;
    core::vector2d<int> to = destination;
    core::rect<int> r = source;
    // The part that would fall left of the texture is cut from the source too: destination X -10
    // with a source from 20 to 100 becomes X 0 with a source from 30 to 100.
    if (to.X < 0) {
        r.UpperLeftCorner.X -= to.X;
        to.X = 0;
    }
    if (to.Y < 0) {
        r.UpperLeftCorner.Y -= to.Y;
        to.Y = 0;
    }
    const core::rect<int>& v = target->getViewport();
    r.LowerRightCorner.X = std::min(r.LowerRightCorner.X, v.LowerRightCorner.X);
    r.LowerRightCorner.Y = std::min(r.LowerRightCorner.Y, v.LowerRightCorner.Y);
    r.UpperLeftCorner.X = std::max(r.UpperLeftCorner.X, v.UpperLeftCorner.X);
    r.UpperLeftCorner.Y = std::max(r.UpperLeftCorner.Y, v.UpperLeftCorner.Y);
    // If nothing is left, the corners are made to meet, so captureFramebufferImpl gets an empty
    // rectangle and not an inverted one: in a viewport from 0 to 640, a source from 700 to 800
    // becomes 640 to 640.
    r.UpperLeftCorner.Y = std::min(r.UpperLeftCorner.Y, r.LowerRightCorner.Y);
    r.UpperLeftCorner.X = std::min(r.UpperLeftCorner.X, r.LowerRightCorner.X);
    return captureFramebufferImpl(texture, to, r, mipLevel, face, flag);
}

void IVideoDriver::clearRenderBuffers()
{
    // The buffers are only unbound and stay listed. Walking by index, with the size read on each
    // pass, keeps the loop valid if unbind adds an entry.
    for (std::size_t i = 0; i < RenderBuffers.size(); ++i)
        RenderBuffers[i]->unbind();
}

SScopedDriverOption::SScopedDriverOption(IVideoDriver* driver, E_VIDEO_DRIVER_OPTION option, bool value)
    : Driver(driver), Option(option), WasOn(driver != nullptr && driver->getOption(option))
{
    // Nothing is called when the option already has the wanted value, which spares a nested scope
    // the flush that setOption does for batching.
    if (Driver != nullptr && value != WasOn)
        Driver->setOption(Option, value);
}

SScopedDriverOption::~SScopedDriverOption()
{
    // The value in force now is compared, not the one this scope set, so a change made in the
    // meantime is undone as well.
    if (Driver != nullptr && Driver->getOption(Option) != WasOn)
        Driver->setOption(Option, WasOn);
    Driver = nullptr;
}

} // namespace lumora::video
