// The scene manager's draw pass: special layers, the game's render loop (material parameters and
// the glow look per entry), the fixed pass order with its depth ranges, and the first-person
// overlay drawn over a cleared depth buffer with its own field of view.
#include "Scene/Manager/CustomSceneManager.h"

#include "Scene/Manager/ManualBatchSceneNode.h"
#include "Scene/Objects/SceneNodeKinds.h"
#include "Scene/Objects/SceneObject.h"

#include "Effects/PostEffects.h"

#include "lumora/core/heapsort.h"
#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/node/ISceneNode.h"
#include "lumora/video/driver/IRenderTarget.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/material/CGlobalMaterialParameterManager.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/mesh/IMesh.h"

#include <initializer_list>

using lumora::scene::E_SCENE_NODE_RENDER_PASS;
using lumora::scene::ISceneNode;

// One bit per pass, 0x37 with all five set. Being static, it applies to every scene manager. A
// cleared bit skips the drawing only; drawAll still empties that pass's list.
int CustomSceneManager::s_drawMask = 0x1 | 0x2 | 0x4 | 0x10 | 0x20;

namespace {

constexpr int k_drawSky = 0x1;
constexpr int k_drawSolid = 0x2;
constexpr int k_drawTransparent = 0x4;
constexpr int k_drawOverlaySolid = 0x10;
constexpr int k_drawOverlayTransparent = 0x20;
// The driver's depth buffer bit of clearBuffers.
constexpr int k_clearDepth = 2;
// The rendering layer particle systems draw in.
constexpr int k_particleLayer = 1111;
// Render data of a batch-node entry below this value is a plain batch index. From this value on,
// the low 16 bits hold the batch and the bits above them the segment.
constexpr std::uintptr_t k_segmentShift = 0x10000;

constexpr auto k_particleNode = static_cast<lumora::scene::E_SCENE_NODE_TYPE>(vnf::FourCC("daep"));
constexpr auto k_newParticleNode = static_cast<lumora::scene::E_SCENE_NODE_TYPE>(vnf::FourCC("daeg"));

bool IsParticleNode(ISceneNode const* node)
{
    return node->getType() == k_particleNode || node->getType() == k_newParticleNode;
}

// Tells whether the material's current technique blends in its first pass. The index and pass
// count are checked before the pass is read, and a material failing the check counts as not
// blending, which registerNode files as solid.
bool BlendsInFirstPass(lumora::video::CMaterial const& material)
{
    lumora::video::CMaterialRenderer const* renderer = material.getMaterialRenderer().get();
    unsigned char const technique = material.getTechnique();
    if (!renderer || technique >= renderer->getTechniqueCount() || renderer->getTechnique(technique).PassCount == 0)
        return false;
    return renderer->getRenderPass(technique, 0).RenderState.getBlendEnable();
}

bool IsAnyEffectActive(PostEffects const& post, std::initializer_list<PostEffects::EPostEffects> effects)
{
    for (PostEffects::EPostEffects e : effects)
        if (post.IsEffectActive(e))
            return true;
    return false;
}

// The batch a batch-node entry draws: its render data, less the segment part of a transparent
// segment's.
std::uint32_t BatchOf(void* renderData)
{
    // 0x30005 gives batch 5 after the mask, and a plain 5 stays 5.
    auto const value = reinterpret_cast<std::uintptr_t>(renderData);
    return static_cast<std::uint32_t>(value >= k_segmentShift ? value & 0xFFFFu : value);
}

} // namespace

CustomSceneManager::SScaleCameraFOV::SScaleCameraFOV(lumora::scene::ICameraSceneNode* c, float fovScale, float n,
                                                     float f)
    : camera(c), fov(c->getFOV()), nearValue(c->getNearValue()), farValue(c->getFarValue())
{
    camera->setNearValue(n);
    camera->setFarValue(f);
    camera->setFOV(fovScale * fov);
    camera->render(nullptr);
}

// Puts the saved values back and renders the camera again, so whatever is drawn after the scope
// uses the world's view. Overlay draws must therefore finish inside the scope.
CustomSceneManager::SScaleCameraFOV::~SScaleCameraFOV()
{
    camera->setNearValue(nearValue);
    camera->setFarValue(farValue);
    camera->setFOV(fov);
    camera->render(nullptr);
}

// Sorts a node into the engine's own lists or into one of the special layers, judging by the
// node's game data flags. Returns false for a null node and for a special-layer node that arrives
// while the batch is still compiling.
bool CustomSceneManager::registerNode(ISceneNode* node, void const* cullingContext,
                                      boost::intrusive_ptr<lumora::video::CMaterial> const& material, void* renderData,
                                      E_SCENE_NODE_RENDER_PASS pass, lumora::core::vector3df const* position, int layer)
{
    if (!node)
        return false;
    std::uint32_t const data = SceneObject::GetGameData(node);
    bool const overlay = (data & SceneObject::k_gameDataOverlay) != 0;
    bool const distortion = (data & SceneObject::k_gameDataDistortion) != 0;
    int special = -1;
    // Overlay and distortion together have a layer of their own. Distortion wins over
    // post-distortion, so the latter counts only when neither of the other two flags is set.
    if (overlay)
        special = distortion ? ESL_OVERLAY_DISTORTION : ESL_OVERLAY;
    else if (distortion)
        special = ESL_DISTORTION;
    else if (data & SceneObject::k_gameDataPostDistortion)
        special = ESL_POST_DISTORTION;
    // The sky flag overrides whatever pass the caller asked for, and this happens before the
    // special layers are considered.
    if (data & SceneObject::k_gameDataSky)
        pass = lumora::scene::ESNRP_SKY_BOX;
    if (data & SceneObject::k_gameDataGlow)
        layer = -1;
    if (special < 0)
        return CSceneManager::registerNode(node, cullingContext, material, renderData, pass, position, layer);
    // Special-layer nodes never enter the room batch.
    if (m_batchNode && !m_batchNode->IsCompiled())
        return false;
    if (layer == lumora::scene::ESNRP_NODE_LAYER)
        layer = node->getRenderingLayer();
    // An automatic pass is settled here because the special lists are filled directly: blending
    // materials go to transparent, others and entries without a material to solid.
    if (pass == lumora::scene::ESNRP_AUTO)
        pass = material && BlendsInFirstPass(*material) ? lumora::scene::ESNRP_TRANSPARENT : lumora::scene::ESNRP_SOLID;
    if (pass == lumora::scene::ESNRP_SOLID) {
        m_solidLayers[special].push_back(SDefaultNodeEntry{node, renderData, material.get(), layer});
        return true;
    }
    if (pass == lumora::scene::ESNRP_TRANSPARENT) {
        // The engine's own filing (distance from the camera), into the layer's list.
        std::swap(TransparentList, m_transparentLayers[special]);
        // fileTransparent works on TransparentList, so the layer's list is swapped in for the call
        // and swapped back after it. Leaving out the second swap would mix the world's transparent
        // entries with the layer's.
        fileTransparent(node, renderData, material.get(), layer, position);
        std::swap(TransparentList, m_transparentLayers[special]);
        return true;
    }
    // Any other pass, such as the sky box, goes to the engine's lists even for a node with a
    // special flag, since special layers exist for solid and transparent only.
    return CSceneManager::registerNode(node, cullingContext, material, renderData, pass, position, layer);
}

void CustomSceneManager::SetupEntryMaterials(ISceneNode* node, void* renderData)
{
    // The batch node is shared by many materials, so the one to set up is looked up from the
    // entry's batch index and not from the node.
    if (node == m_batchNode.get()) {
        if (boost::intrusive_ptr<lumora::video::CMaterial> material = m_batchNode->getBatchMesh()->getMaterial(BatchOf(renderData)))
            SetupMaterialParameters(material.get(), nullptr);
        return;
    }
    if (scenekinds::IsMeshNode(node) || IsParticleNode(node))
        SetupMaterialParameters(node);
}

// Draws a list in its present order and then empties it, so sorting has to be done before the
// call. CurrentRendered and NextRendered are kept up to date so that code running inside render()
// can see its own entry and the one that follows.
template <class Entry>
void CustomSceneManager::RenderGameList(E_SCENE_NODE_RENDER_PASS pass, std::vector<Entry>& list)
{
    CurrentRenderPass = pass;
    // The count is taken once. Entries added to this list while it is being drawn would be cleared
    // without being drawn.
    std::size_t const n = list.size();
    CurrentRendered = n ? SRenderedNode{list[0].Node, list[0].RenderData, list[0].extra()} : SRenderedNode{};
    for (std::size_t i = 0; i < n; ++i) {
        NextRendered = i + 1 < n ? SRenderedNode{list[i + 1].Node, list[i + 1].RenderData, list[i + 1].extra()}
                                 : SRenderedNode{};
        ISceneNode* node = CurrentRendered.Node;
        void* renderData = CurrentRendered.RenderData;
        if (node) {
            SetupEntryMaterials(node, renderData);
            std::uint32_t const data = SceneObject::GetGameData(node);
            // An effect-only node skips its normal draw but still reaches the glow draws below.
            if ((data & SceneObject::k_gameDataEffectOnly) == 0)
                node->render(renderData);
            if (node == m_batchNode.get()) {
                auto const value = reinterpret_cast<std::uintptr_t>(renderData);
                std::uint32_t const batch = BatchOf(renderData);
                // Only entries for a whole batch glow. Value 3 passes when batch 3 is marked as
                // glowing, while 0x10003, a segment of that batch, is left out.
                if (value < k_segmentShift && m_batchNode->IsBatchGlow(batch)) {
                    lumora::scene::IMesh* mesh = m_batchNode->getBatchMesh().get();
                    SceneObject::PushGlowEffect(mesh, static_cast<int>(batch));
                    node->render(renderData);
                    SceneObject::PopGlowEffect(mesh, static_cast<int>(batch));
                }
            } else if ((data & SceneObject::k_gameDataGlow) && scenekinds::IsMeshNode(node)) {
                // The glow look is a second draw on top of the normal one. Push and pop must
                // bracket exactly this render, or the look would stay on the node for later draws.
                SceneObject::PushGlowEffect(node);
                node->render(renderData);
                SceneObject::PopGlowEffect(node);
            }
        }
        CurrentRendered = NextRendered;
    }
    NextRendered = SRenderedNode{};
    list.clear();
}

// Like RenderGameList, but for the engine's transparent list: it switches driver batching for
// particles and makes no glow or effect-only checks.
void CustomSceneManager::RenderTransparentList()
{
    lumora::video::IVideoDriver* driver = getVideoDriver();
    CurrentRenderPass = lumora::scene::ESNRP_TRANSPARENT;
    auto const isParticle = [](STransparentNodeEntry const& e) {
        return e.Node && (e.Node->getType() == k_particleNode || e.Layer == k_particleLayer);
    };
    // Runs of particle entries draw with the driver's batching option on.
    bool const optionAtStart = driver->getOption(lumora::video::EVDO_BATCHING);
    std::vector<STransparentNodeEntry>& list = TransparentList;
    std::size_t const n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        CurrentRendered = SRenderedNode{list[i].Node, list[i].RenderData, list[i].extra()};
        NextRendered = i + 1 < n ? SRenderedNode{list[i + 1].Node, list[i + 1].RenderData, list[i + 1].extra()}
                                 : SRenderedNode{};
        // If batching was already on when the pass began, the option is left alone throughout.
        if (!optionAtStart) {
            bool const on = driver->getOption(lumora::video::EVDO_BATCHING);
            // Batching starts only when the next entry is a particle too, since a single one gains
            // nothing. In the order particle, particle, mesh it goes on at the first and off at
            // the mesh; in mesh, particle, mesh it stays off.
            if (!on && isParticle(list[i]) && i + 1 < n && isParticle(list[i + 1]))
                driver->setOption(lumora::video::EVDO_BATCHING, true);
            else if (on && !isParticle(list[i]))
                driver->setOption(lumora::video::EVDO_BATCHING, false);
        }
        if (ISceneNode* node = list[i].Node) {
            SetupEntryMaterials(node, list[i].RenderData);
            node->render(list[i].RenderData);
        }
    }
    // Covers a list that ends inside a run of particles, where no later entry would switch the
    // option off.
    if (!optionAtStart)
        driver->setOption(lumora::video::EVDO_BATCHING, false);
    CurrentRendered = NextRendered = SRenderedNode{};
    list.clear();
}

void CustomSceneManager::drawSpecialLayerSolid(int l)
{
    sortDefaultEntries(m_solidLayers[l].data(), static_cast<int>(m_solidLayers[l].size()));
    RenderGameList(lumora::scene::ESNRP_SOLID, m_solidLayers[l]);
}

// Sorts the layer's entries by their own ordering before drawing, because blended surfaces depend
// on draw order. The list is empty afterwards.
void CustomSceneManager::drawSpecialLayerTrans(int l)
{
    lumora::core::heapsort(m_transparentLayers[l].data(), static_cast<int>(m_transparentLayers[l].size()));
    RenderGameList(lumora::scene::ESNRP_TRANSPARENT, m_transparentLayers[l]);
}

// Draws one frame: registers the nodes, then runs camera, lights, solid, sky, transparent,
// post-distortion and overlay in that order. The order matters, as later passes build on the depth
// range and depth buffer left by earlier ones. Without a driver or an active camera it returns
// before registering anything.
void CustomSceneManager::drawAll(boost::intrusive_ptr<ISceneNode> const& root, bool, bool)
{
    lumora::video::IVideoDriver* driver = OwnedDriver.get();
    lumora::scene::ICameraSceneNode* camera = getActiveCamera().get();
    if (!driver || !camera)
        return;
    drawInit(driver);
    if (lumora::video::IRenderTarget const* target = driver->getCurrentRenderTarget()) {
        // Follows the current render target, so 1920 by 1080 gives about 1.78. The casts avoid
        // integer division, and a viewport of zero height keeps the old ratio.
        auto const& viewport = target->getViewport();
        if (viewport.getHeight() > 0)
            camera->setAspectRatio(static_cast<float>(viewport.getWidth()) / static_cast<float>(viewport.getHeight()));
    }
    // Fills the pass lists used below. A null root means the whole scene.
    registerSceneNodes(root ? root : boost::intrusive_ptr<ISceneNode>(getRootSceneNode()));

    RenderGameList(lumora::scene::ESNRP_CAMERA, CameraList);

    // Old lights go before the light pass, which would otherwise add to those of the previous
    // frame.
    driver->deleteAllDynamicLights();
    lumora::video::CGlobalMaterialParameterManager* globals = driver->getGlobalMaterialParameterManager();
    if (globals && driver->getAmbientParameterId() != 0xFFFF)
        globals->setParameter(driver->getAmbientParameterId(), 0u, AmbientLight);

    if (!m_thermalVision) {
        lumora::core::heapsort(LightList.data(), static_cast<int>(LightList.size()));
        // The cut comes after the sort, so the lights first in sort order survive: with a capacity
        // of 8 and 12 lights, the last 4 are dropped.
        if (LightList.size() > driver->getDynamicLightCapacity())
            LightList.resize(driver->getDynamicLightCapacity());
        RenderGameList(lumora::scene::ESNRP_LIGHTS, LightList);
    }
    // Needed for thermal vision, where the light pass is skipped and the registered lights would
    // stay for the next frame.
    LightList.clear();

    PostEffects* post = PostEffects::s_instance;
    // Read once and kept, so PreDraw and PostDraw stay paired even if the effects change during
    // the passes between them.
    bool const beforeOverlay = post && post->HasBeforeOverlayEffect();
    if (beforeOverlay)
        post->PreDraw(true);

    if (s_drawMask & k_drawSolid) {
        driver->setDepthRange(0.0f, 0.9f);
        sortDefaultEntries(SolidList.data(), static_cast<int>(SolidList.size()));
        RenderGameList(lumora::scene::ESNRP_SOLID, SolidList);
    }
    SolidList.clear();

    if (s_drawMask & k_drawSky) {
        // The sky gets a depth slice behind the 0.0 to 0.9 of the world, so it can be drawn after
        // the solid pass and still lie behind it.
        driver->setDepthRange(0.9f, 0.99f);
        RenderGameList(lumora::scene::ESNRP_SKY_BOX, SkyBoxList);
    }
    SkyBoxList.clear();

    // These two layers are filled by registerNode but not drawn in this pass, so they are emptied
    // to keep entries from carrying over into the next frame.
    for (int l : {ESL_DISTORTION, ESL_OVERLAY_DISTORTION}) {
        clearSpecialLayerSolid(l);
        clearSpecialLayerTrans(l);
    }

    if (s_drawMask & k_drawTransparent) {
        driver->setDepthRange(0.0f, 0.9f);
        lumora::core::heapsort(TransparentList.data(), static_cast<int>(TransparentList.size()));
        RenderTransparentList();
    }
    TransparentList.clear();

    if (beforeOverlay)
        post->PostDraw(true);

    // Drawn after PostDraw(true), so the before-overlay effect does not touch this layer.
    if ((s_drawMask & k_drawTransparent) && hasSpecialLayerTrans(ESL_POST_DISTORTION)) {
        driver->setDepthRange(0.0f, 0.9f);
        drawSpecialLayerTrans(ESL_POST_DISTORTION);
    }
    clearSpecialLayerTrans(ESL_POST_DISTORTION);
    // Solid entries of this layer have no draw of their own: dropped so the list never grows.
    clearSpecialLayerSolid(ESL_POST_DISTORTION);

    // With the world's depth gone, overlay geometry cannot be hidden by or cut into nearby walls.
    // World passes must all be done by now.
    driver->clearBuffers(k_clearDepth);

    driver->setDepthRange(0.0f, 1.0f);
    // With depth of field the transparent overlay goes first, so the blur covers only the solid
    // overlay; without it, after the solid overlay as usual.
    bool const depthOfField = m_overlayDepthOfField;
    // Tests the copy taken before m_overlayDepthOfField may be switched off below. If Blur is
    // active, for example, the transparent overlay is drawn here, the flag drops, and the later
    // transparent draw finds a list already emptied, so nothing shows twice.
    if (depthOfField && (s_drawMask & k_drawOverlayTransparent)) {
        SScaleCameraFOV scale(camera, m_overlayFovScale, 1.0f, 5000.0f);
        drawSpecialLayerTrans(ESL_OVERLAY);
    }
    // Full-screen effects of their own leave the overlay sharp.
    if (post && IsAnyEffectActive(*post, {PostEffects::Freeze, PostEffects::Photo, PostEffects::Blur, PostEffects::Flash,
                                          PostEffects::RadialBlur, PostEffects::RadialCircleBlur, PostEffects::MotionBlur,
                                          PostEffects::Desaturate}))
        m_overlayDepthOfField = false;
    else if (post && m_overlayDepthOfField && camera->getFOV() > 0.0f)
        post->PreDrawDepthOfField(0.3f / camera->getFOV());
    if (s_drawMask & k_drawOverlaySolid) {
        // The scaled camera lives only for this block, with a near plane of 1 and a far plane of
        // 5000. Its destructor restores the world view before the depth of field step that
        // follows.
        SScaleCameraFOV scale(camera, m_overlayFovScale, 1.0f, 5000.0f);
        drawSpecialLayerSolid(ESL_OVERLAY);
    }
    clearSpecialLayerSolid(ESL_OVERLAY);
    if (post && m_overlayDepthOfField)
        post->PostDrawDepthOfField();
    if (!m_overlayDepthOfField && (s_drawMask & k_drawOverlayTransparent)) {
        SScaleCameraFOV scale(camera, m_overlayFovScale, 1.0f, 5000.0f);
        drawSpecialLayerTrans(ESL_OVERLAY);
    }
    clearSpecialLayerTrans(ESL_OVERLAY);

    // Runs after the pass lists have been emptied, because their entries point at nodes that may
    // be deleted here.
    clearDeletionList();
    CurrentRenderPass = lumora::scene::ESNRP_NONE;
    // Leaves a thin slice at the far end of the depth range, so code drawing after this has to set
    // its own range, as FlushRenderDebug does.
    driver->setDepthRange(0.99f, 1.0f);
}
