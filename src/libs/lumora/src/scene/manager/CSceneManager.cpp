/*
 * Runs the scene's frame in two halves. update() advances the time and animates the tree;
 * drawAll() then lets the culler walk the nodes, whose draw requests registerNode() files in one
 * list per kind of pass, and renderLists() sorts the lists whose order matters and draws them in a
 * fixed sequence. compile() takes a similar path without culling, with a batch driver in place of
 * the real one and blended nodes filed by material instead of distance. Driver, CameraPosition,
 * Compiling and the lists are shared by these steps, so the camera has to be set up before nodes
 * register.
 */
#include "lumora/scene/manager/CSceneManager.h"

#include "lumora/core/heapsort.h"
#include "lumora/memory/Memory.h"
#include "lumora/os/Timer.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/node/CDefaultSceneNodeFactory.h"
#include "lumora/scene/manager/CMeshCache.h"
#include "lumora/scene/manager/CSceneManagerRootNode.h"
#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/node/ISceneNode.h"
#include "lumora/scene/animator/ISceneNodeAnimator.h"
#include "lumora/scene/node/ISceneNodeFactory.h"
#include "lumora/scene/special/IShadowVolumeSceneNode.h"
#include "lumora/scene/node/SceneNodeTraversals.h"
#include "lumora/video/batch/IBatchCompiler.h"
#include "lumora/scene/collision/CSceneCollisionManager.h"
#include "lumora/video/batch/CBatchDriver.h"
#include "lumora/video/material/CGlobalMaterialParameterManager.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/mesh/IMesh.h"

#include <algorithm>
#include <cstring>

namespace lumora::scene {

namespace {

// update() tests its argument for exact equality with this value and then takes the step from the
// timer, so a caller must pass precisely this number.
constexpr float kTimerStep = -123456.0f;
// Upper limit of TimeStep in update(): for a step of 250 the nodes animate by 100, while TotalTime
// still moves on by 250.
constexpr float kMaxStep = 100.0f;

// Compares addresses as integers, because < on pointers to unrelated objects has no specified
// result in C++.
bool pointerBefore(const void* a, const void* b)
{
    return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b);
}

// Entries without material first, by material pointer, then by node pointer.
bool missingMaterialBefore(const video::CMaterial* ma, const ISceneNode* na, const video::CMaterial* mb,
                           const ISceneNode* nb)
{
    // A null pointer converts to 0 on the usual platforms, which is what puts entries without
    // material first. Equal materials, two nulls included, fall through to the node address.
    if (ma != mb)
        return pointerBefore(ma, mb);
    return pointerBefore(na, nb);
}

// The material a default entry filed during a compile sorts by. The batch compiler starts a new
// batch at every change of material, so nodes filed without one (mesh nodes) sort by their first
// material there: by address they would split one material over batches, differently each run.
video::CMaterial* compileSortMaterial(const ISceneNode& node, video::CMaterial* material)
{
    // A material that was passed in wins. A node without materials stays without one, so
    // getMaterial(0) is not asked for an entry that does not exist.
    if (material != nullptr || node.getMaterialCount() == 0)
        return material;
    // The node's mesh holds the material for the whole compile.
    return node.getMaterial(0).get();
}

// Whether two materials draw alike pass by pass, so that only the vertex count orders them.
bool drawAlike(const video::CMaterial& a, const video::CMaterial& b)
{
    // Both materials need a renderer, as it is used unchecked. The hashes come first so that
    // differing materials leave before the pass loop; equal hashes can still collide, which is why
    // passes and parameters are compared as well.
    const unsigned char ta = a.getTechnique();
    const unsigned char tb = b.getTechnique();
    const video::CMaterialRenderer* ra = a.getMaterialRenderer().get();
    const video::CMaterialRenderer* rb = b.getMaterialRenderer().get();
    if (ra->getHashCode(ta) != rb->getHashCode(tb))
        return false;
    if (a.getHashCodeInternal(ta) != b.getHashCodeInternal(tb))
        return false;
    // The pass counts must agree before the loop, because it indexes both renderers with the same
    // p.
    const unsigned char passes = ra->getTechnique(ta).PassCount;
    if (passes != rb->getTechnique(tb).PassCount)
        return false;
    for (unsigned char p = 0; p < passes; ++p) {
        const video::SRenderPass& pa = ra->getRenderPass(ta, p);
        const video::SRenderPass& pb = rb->getRenderPass(tb, p);
        if (pa.Shader != pb.Shader || pa.RenderState != pb.RenderState)
            return false;
    }
    return a.areParametersEqual(ta, passes, b, tb, 0x22000);
}

// Every visible node, without culling; a node that answers false keeps its children out.
struct SRegisterCompileTraversal : STraversalNoLeave {
    EWalkStep reach(ISceneNode* node)
    {
        if (!node->isVisible(nullptr))
            return EWalkStep::Skip;
        return node->onRegisterSceneNodeCompile(nullptr) ? EWalkStep::Visit : EWalkStep::Skip;
    }
};

} // namespace

// ---- entry orders ----

int CSceneManager::SDrawLayerDistanceNodeEntry::extra() const
{
    // renderList() copies this into the record of the node being drawn, so the layer can be read
    // through getCurrentRenderedNode(). An entry without a node counts as layer 0.
    return Node ? Node->getRenderingLayer() : 0;
}

// Lower layers come first here, the reverse of the default and transparent entries. Within a layer
// the nearer entry comes first, which decides who stays when renderListsImpl() cuts the light list
// to the driver's capacity.
bool CSceneManager::SDrawLayerDistanceNodeEntry::operator<(const SDrawLayerDistanceNodeEntry& o) const
{
    const int la = Node ? Node->getRenderingLayer() : 0;
    const int lb = o.Node ? o.Node->getRenderingLayer() : 0;
    if (la != lb)
        return la < lb;
    return Distance < o.Distance;
}

// Higher layers come first. Inside a layer, entries with a material are grouped by its hash so
// that equal materials follow one another, and within a group the smaller vertex count leads. The
// order relies on MaterialKey and VertexCount, which sortDefaultEntries() fills before it sorts.
bool CSceneManager::SDefaultNodeEntry::operator<(const SDefaultNodeEntry& o) const
{
    if (Layer != o.Layer)
        return Layer > o.Layer;
    if (Material && o.Material) {
        if (MaterialKey == o.MaterialKey)
            return VertexCount < o.VertexCount;
        return MaterialKey < o.MaterialKey;
    }
    return missingMaterialBefore(Material, Node, o.Material, o.Node);
}

// Works out the sort keys once per entry before sorting, so that the many comparisons of the heap
// sort need no calls into materials or nodes.
void CSceneManager::sortDefaultEntries(SDefaultNodeEntry* entries, int count)
{
    // A single entry is not compared, so its material is not read (it may be gone by now).
    if (count < 2)
        return;
    for (int i = 0; i < count; ++i) {
        SDefaultNodeEntry& e = entries[i];
        // Without a material the order is by address alone.
        e.MaterialKey = e.Material ? e.Material->getHashCode() : 0;
        e.VertexCount = e.Material ? e.Node->getRenderVertexCount(e.RenderData) : 0;
    }
    core::heapsort(entries, count);
}

// Higher layers come first, then the farther entry, so blended surfaces are drawn back to front.
// Material and vertex count settle ties only: two entries in one layer, both at distance 105 and
// with materials that draw alike, go by the smaller vertex count.
bool CSceneManager::STransparentNodeEntry::operator<(const STransparentNodeEntry& o) const
{
    if (Layer != o.Layer)
        return Layer > o.Layer;
    if (Distance != o.Distance)
        return Distance > o.Distance;
    if (Material && o.Material) {
        if (drawAlike(*Material, *o.Material))
            return Node->getRenderVertexCount(RenderData) < o.Node->getRenderVertexCount(o.RenderData);
        return *Material < *o.Material;
    }
    return missingMaterialBefore(Material, Node, o.Material, o.Node);
}

// ---- construction ----

CSceneManager::CSceneManager(const boost::intrusive_ptr<video::IVideoDriver>& driver,
                             const boost::intrusive_ptr<io::IFileSystem>& fileSystem,
                             const boost::intrusive_ptr<ICuller>& culler,
                             const boost::intrusive_ptr<gui::ICursorControl>& cursorControl,
                             const boost::intrusive_ptr<IMeshCache>& meshCache,
                             const boost::intrusive_ptr<gui::IGUIEnvironment>& guiEnvironment)
    : Driver(driver.get()),
      OwnedDriver(driver),
      FileSystem(fileSystem),
      GUIEnvironment(guiEnvironment),
      CursorControl(cursorControl),
      Culler(culler),
      NodeRegisterer(this),
      MeshCache(meshCache)
{
    // Shadow volumes count up and down around the middle of the stencil range.
    if (Driver)
        Driver->setClearStencil(127);
    RootNode = new (memory::EMH_DEFAULT) CSceneManagerRootNode(this);
    // A cache passed in is used as it is; otherwise the manager makes one of its own for this
    // driver.
    if (!MeshCache)
        MeshCache = new (memory::EMH_DEFAULT) CMeshCache(Driver);
    // Look-ups walk the factories from the last to the first, so this one, registered first, is
    // the fallback for types that later factories do not answer.
    registerSceneNodeFactory(new (memory::EMH_DEFAULT) CDefaultSceneNodeFactory(this, CursorControl.get(), FileSystem));
    setShadowColor(video::SColor(0x96000000u));
    CollisionManager = new (memory::EMH_DEFAULT) CSceneCollisionManager(this, OwnedDriver);
}

// The release follows a set order: queued nodes leave while the tree still exists, the tree is
// emptied before the root is let go, and the manager's driver reference goes last.
CSceneManager::~CSceneManager()
{
    clearDeletionList();
    CursorControl = nullptr;
    GUIEnvironment = nullptr;
    ActiveCamera = nullptr;
    MeshCache = nullptr;
    Factories.clear();
    Culler = nullptr;
    if (RootNode) {
        // Children must not reach back into a manager that is going away.
        RootNode->removeAll();
        RootNode = nullptr;
    }
    CollisionManager = nullptr;
    OwnedDriver = nullptr;
}

ISceneNode* CSceneManager::getRootSceneNode() const
{
    return RootNode.get();
}

// ---- registration ----

void CSceneManager::fileDefault(ISceneNode* node, void* renderData, video::CMaterial* material, int layer)
{
    // The two sort keys are left for sortDefaultEntries(), which runs just before the list is
    // drawn.
    SolidList.push_back(SDefaultNodeEntry{node, renderData, material, layer});
}

// The sort distance is the squared distance to the camera plus the node's camera offset, so the
// offset counts in squared units: a node 10 away with an offset of 5 is filed at 105. A position
// passed in replaces the node's own, which lets one node file several parts with separate
// distances.
void CSceneManager::fileTransparent(ISceneNode* node, void* renderData, video::CMaterial* material, int layer,
                                    const core::vector3df* position)
{
    const core::vector3df reference = position ? *position : node->getAbsolutePosition();
    const float distance = reference.getDistanceFromSQ(CameraPosition) + node->getCameraOffset();
    TransparentList.push_back(STransparentNodeEntry{node, renderData, material, layer, distance});
}

// Files one draw request in the list for its pass; false means that nothing was filed. Entries
// hold bare pointers, so the node and its render data must stay valid until the list has been
// drawn.
bool CSceneManager::registerNode(ISceneNode* node, const void*, const boost::intrusive_ptr<video::CMaterial>& material,
                                 void* renderData, E_SCENE_NODE_RENDER_PASS pass,
                                 const core::vector3df* position, int layer)
{
    if (!node || pass > ESNRP_TRANSPARENT)
        return false;
    // ESNRP_NODE_LAYER is a marker that asks for the node's own layer; another value overrides
    // that layer for this entry.
    if (layer == ESNRP_NODE_LAYER)
        layer = node->getRenderingLayer();
    switch (pass) {
    case ESNRP_CAMERA:
        // setupCamera() has the active camera register ahead of the culler's walk, so the same
        // camera may turn up twice in a frame. The second request is refused, whereas the other
        // lists accept a node repeatedly.
        for (const SUnsortedNodeEntry& e : CameraList)
            if (e.Node == node)
                return false;
        CameraList.push_back(SUnsortedNodeEntry{node, renderData});
        break;
    case ESNRP_LIGHTS: {
        // Lights rank by squared distance less half the squared box diagonal, so a large light
        // counts as nearer. A light 10 away with a 2 by 2 by 2 box has a squared diagonal of 12
        // and is filed at 100 - 6 = 94.
        const float squared = node->getAbsolutePosition().getDistanceFromSQ(CameraPosition);
        const core::aabbox3df& box = node->getBoundingBox();
        const double diagonal = static_cast<double>((box.MaxEdge - box.MinEdge).getLengthSQ());
        LightList.push_back(SDrawLayerDistanceNodeEntry{node, renderData, static_cast<double>(squared) - 0.5 * diagonal});
        break;
    }
    case ESNRP_SKY_BOX:
        SkyBoxList.push_back(SUnsortedNodeEntry{node, renderData});
        break;
    case ESNRP_AUTO:
        // During a compile nothing goes to the transparent list: entries are ordered by material
        // to form batches, and compile() sets up no camera to measure distances from.
        if (material && !Compiling && material->firstPassBlends())
            fileTransparent(node, renderData, material.get(), layer, position);
        else
            fileDefault(node, renderData, Compiling ? compileSortMaterial(*node, material.get()) : material.get(), layer);
        break;
    case ESNRP_SOLID:
        fileDefault(node, renderData, Compiling ? compileSortMaterial(*node, material.get()) : material.get(), layer);
        break;
    case ESNRP_SHADOW_VOLUMES:
        ShadowVolumeList.push_back(SRenderDataSortNodeEntry{node, renderData});
        break;
    case ESNRP_AFTER_SHADOWS:
        AfterShadowsList.push_back(SRenderDataSortNodeEntry{node, renderData});
        break;
    case ESNRP_SHADOW_RECEIVERS:
        ShadowReceiverList.push_back(SUnsortedNodeEntry{node, renderData});
        break;
    case ESNRP_TRANSPARENT:
        if (Compiling)
            fileDefault(node, renderData, compileSortMaterial(*node, material.get()), layer);
        else
            fileTransparent(node, renderData, material.get(), layer, position);
        break;
    default:
        return false;
    }
    return true;
}

// ---- the frame ----

void CSceneManager::update(float timeMs, bool timeOnly)
{
    ++UpdateCounter;
    if (timeMs == kTimerStep) {
        const float now = static_cast<float>(os::Timer::getTime());
        // The old total has to be read before it is overwritten: with the timer at 1040 and a
        // total of 1000 the step is 40.
        TimeStep = now - TotalTime;
        TotalTime = now;
    } else {
        TotalTime += timeMs;
        TimeStep = timeMs;
    }
    // Written as a negated test so that NaN, which fails >=, becomes 0 just like a negative step.
    // TotalTime is already set by now and is not clamped.
    if (!(TimeStep >= 0.0f))
        TimeStep = 0.0f;
    else if (TimeStep >= kMaxStep)
        TimeStep = kMaxStep;

    // A culler that answers true has done the update itself and supplies the count; otherwise the
    // tree is walked from the root here. The time-only walk is given the total time, the full one
    // the clamped step.
    if (Culler && Culler->update(this, timeOnly)) {
        if (timeOnly)
            TimeUpdatedNodes += Culler->getUpdatedNodeCount();
        else
            AnimatedNodes += Culler->getUpdatedNodeCount();
    } else if (timeOnly) {
        TimeUpdatedNodes += static_cast<std::uint32_t>(SUpdateTimeTraversal(TotalTime).traverse(RootNode.get()));
    } else {
        AnimatedNodes +=
            static_cast<std::uint32_t>(SAnimateAndUpdateAbsolutePositionTraversal(TimeStep).traverse(RootNode.get()));
    }

    // The IK animators fade by the time they are given as the time since the last update, so
    // they get the clamped step, not the total time.
    for (const boost::intrusive_ptr<ISceneNodeAnimator>& animator : IKAnimators)
        animator->animateNode(nullptr, TimeStep);
    // The list serves a single update: an animator has to be registered again to run in the next
    // one.
    IKAnimators.clear();
}

// Points Driver at the given driver without taking a reference, and zeroes the counters. compile()
// switches to the batch driver and back through this method, so the counters restart there too.
void CSceneManager::drawInit(video::IVideoDriver* driver)
{
    Driver = driver;
    CullTests = CulledNodes = TimeUpdatedNodes = AnimatedNodes = TraversedNodes = 0;
}

// Has to run before nodes register, because light and transparent distances are measured from
// CameraPosition. Without an active camera that position is the origin.
void CSceneManager::setupCamera()
{
    CameraPosition.set(0.0f, 0.0f, 0.0f);
    if (ActiveCamera) {
        ActiveCamera->onRegisterSceneNode(nullptr);
        CameraPosition = ActiveCamera->getAbsolutePosition();
    }
}

// Needs both an active camera and a culler; if either is missing, no node is registered. The
// culler's counts are added to the totals, so several calls between two drawInit() calls sum up.
void CSceneManager::registerSceneNodes(const boost::intrusive_ptr<ISceneNode>& node)
{
    if (!ActiveCamera || !Culler)
        return;
    Culler->start(this, node);
    TraversedNodes += Culler->getTraversedNodeCount();
    CullTests += Culler->getCullTestCount();
    CulledNodes += Culler->getCulledCount();
}

void CSceneManager::registerSceneNodes(const NodeList& nodes)
{
    if (!ActiveCamera || !Culler)
        return;
    Culler->start(this, nodes);
    TraversedNodes += Culler->getTraversedNodeCount();
    CullTests += Culler->getCullTestCount();
    CulledNodes += Culler->getCulledCount();
}

void CSceneManager::registerSceneNodesCompile(const boost::intrusive_ptr<ISceneNode>& node)
{
    SRegisterCompileTraversal walk;
    // A null node stands for the whole tree.
    walkSubtree(node ? node.get() : RootNode.get(), walk);
}

// Null entries are skipped, because the single-node overload would take one as a request for the
// whole tree.
void CSceneManager::registerSceneNodesCompile(const NodeList& nodes)
{
    for (const boost::intrusive_ptr<ISceneNode>& node : nodes)
        if (node)
            registerSceneNodesCompile(node);
}

// With skipRegistration the lists are drawn as they stand, for example as an earlier call with
// clearLists false left them. Shadow receivers are drawn first, since renderLists() empties their
// list when clearLists is set.
void CSceneManager::drawAll(const boost::intrusive_ptr<ISceneNode>& node, bool skipRegistration, bool clearLists)
{
    drawInit(OwnedDriver.get());
    if (!skipRegistration) {
        setupCamera();
        registerSceneNodes(node);
    }
    drawShadowReceivers();
    renderLists(OwnedDriver.get(), clearLists);
    CurrentRenderPass = ESNRP_NONE;
}

void CSceneManager::drawAll(const NodeList& nodes, bool skipRegistration, bool clearLists)
{
    drawInit(OwnedDriver.get());
    if (!skipRegistration) {
        setupCamera();
        registerSceneNodes(nodes);
    }
    drawShadowReceivers();
    renderLists(OwnedDriver.get(), clearLists);
    CurrentRenderPass = ESNRP_NONE;
}

// Draws one list in order while CurrentRendered and NextRendered slide along it, so a node being
// drawn can ask what follows. For entries A and B, A is drawn with B as next and B with an empty
// next, and both records are empty afterwards.
template <class Entry>
void CSceneManager::renderList(std::vector<Entry>& list, E_SCENE_NODE_RENDER_PASS pass, bool clearList, bool compile)
{
    CurrentRenderPass = pass;
    // The count is taken once, so entries filed in this list while it is drawn are not drawn in
    // this run. Reading by index stays valid even if such an entry makes the vector reallocate.
    const std::size_t n = list.size();
    // The record after the last entry stays empty, so the last draw sees no next node.
    CurrentRendered = NextRendered;
    NextRendered = n ? SRenderedNode{list[0].Node, list[0].RenderData, list[0].extra()} : SRenderedNode{};
    for (std::size_t i = 1; i <= n; ++i) {
        CurrentRendered = NextRendered;
        NextRendered = i < n ? SRenderedNode{list[i].Node, list[i].RenderData, list[i].extra()} : SRenderedNode{};
        if (CurrentRendered.Node) {
            if (compile)
                CurrentRendered.Node->renderCompile(CurrentRendered.RenderData);
            else
                CurrentRendered.Node->render(CurrentRendered.RenderData);
        }
    }
    CurrentRendered = NextRendered;
    NextRendered = SRenderedNode{};
    if (clearList)
        list.clear();
}

void CSceneManager::renderLists(video::IVideoDriver* driver, bool clearLists)
{
    renderListsImpl(driver, clearLists, false);
}

void CSceneManager::renderListsCompile(video::IVideoDriver* driver)
{
    renderListsImpl(driver, true, true);
}

// The order of the passes is fixed. Nodes filed for after the shadows, and transparent ones,
// follow the darkening quad and so are not darkened by it; blended nodes come last, when the
// solids behind them are already drawn. A null driver skips the driver state, but the lists are
// still walked.
void CSceneManager::renderListsImpl(video::IVideoDriver* driver, bool clearLists, bool compile)
{
    renderList(CameraList, ESNRP_CAMERA, clearLists, compile);

    if (driver) {
        // Dynamic lights left in the driver by an earlier run are dropped before this run's light
        // list is drawn. The ambient colour is set as a global parameter unless its id is 0xFFFF.
        driver->deleteAllDynamicLights();
        video::CGlobalMaterialParameterManager* globals = driver->getGlobalMaterialParameterManager();
        if (globals && driver->getAmbientParameterId() != 0xFFFF)
            globals->setParameter(driver->getAmbientParameterId(), 0u, AmbientLight);
    }

    // Sorting must come before the cut, so that the first lights by layer and distance are kept:
    // with a capacity of 4 and 6 lights filed, the last two in that order are dropped.
    core::heapsort(LightList.data(), static_cast<int>(LightList.size()));
    if (driver && LightList.size() > driver->getDynamicLightCapacity())
        LightList.resize(driver->getDynamicLightCapacity());
    renderList(LightList, ESNRP_LIGHTS, clearLists, compile);

    renderList(SkyBoxList, ESNRP_SKY_BOX, clearLists, compile);

    sortDefaultEntries(SolidList.data(), static_cast<int>(SolidList.size()));
    renderList(SolidList, ESNRP_SOLID, clearLists, compile);

    // The volumes are drawn with colour writes off, so they leave the picture itself untouched.
    // The mask has to be on again before the quad, or the darkening would not show.
    if (!ShadowVolumeList.empty()) {
        if (driver)
            driver->setColorMask(false, false, false, false);
        core::heapsort(ShadowVolumeList.data(), static_cast<int>(ShadowVolumeList.size()));
        renderList(ShadowVolumeList, ESNRP_SHADOW_VOLUMES, clearLists, compile);
        if (driver)
            driver->setColorMask(true, true, true, true);
        // The darkening quad, through the shadow-volume nodes' shared material; without that
        // material (or its draw technique) shadows are not drawn.
        const boost::intrusive_ptr<video::CMaterial>& shadow = IShadowVolumeSceneNode::Material;
        if (driver && shadow && IShadowVolumeSceneNode::TechniqueDraw != 255) {
            // The technique is stored in the shared material first, because the next line reads it
            // back from there for setMaterial().
            shadow->getState().Technique = IShadowVolumeSceneNode::TechniqueDraw;
            driver->setMaterial(shadow, shadow->getTechnique(), nullptr);
            driver->drawFullScreenQuad(ShadowColors);
        }
    }

    core::heapsort(AfterShadowsList.data(), static_cast<int>(AfterShadowsList.size()));
    renderList(AfterShadowsList, ESNRP_AFTER_SHADOWS, clearLists, compile);

    core::heapsort(TransparentList.data(), static_cast<int>(TransparentList.size()));
    renderList(TransparentList, ESNRP_TRANSPARENT, clearLists, compile);

    // Receivers that no target drew would otherwise pile up frame after frame.
    if (clearLists)
        ShadowReceiverList.clear();
    // Queued nodes are removed after the last list has been drawn, because list entries point at
    // nodes without keeping them alive.
    clearDeletionList();
}

// Draws the receiver list once for every pass of every target, under that target's camera and
// clear colour, and puts the scene's own camera and colour back at the end. It uses Driver, so
// drawInit() has to come first.
void CSceneManager::drawShadowReceivers()
{
    if (ShadowReceiverTargets.empty() || ShadowReceiverList.empty() || !Driver)
        return;
    const boost::intrusive_ptr<ICameraSceneNode> keptCamera = ActiveCamera;
    const video::SColor keptClear = Driver->getClearColor();
    for (std::size_t t = 0; t < ShadowReceiverTargets.size(); ++t) {
        // The copied pointer keeps the target alive even if it is taken off the list during its
        // own passes.
        const boost::intrusive_ptr<IShadowReceiverTarget> target = ShadowReceiverTargets[t];
        Driver->setClearColor(target->ClearColor);
        // Goes through the setter so that the culler is told of the change; the same holds when
        // the kept camera returns at the end.
        setActiveCamera(target->Camera);
        target->begin(Driver);
        const int passes = target->getPassCount();
        for (int j = 0; j < passes; ++j) {
            target->preparePass(j);
            ICameraSceneNode* camera = target->Camera.get();
            core::CMatrix4<float> unmirrored;
            bool orthogonal = false;
            if (camera != nullptr) {
                // Position and matrices are brought up to date first, because the projection
                // copied below is the base for the mirroring and also what is restored after the
                // pass.
                camera->updateAbsolutePosition(false);
                if (CCameraSceneNode* concrete = dynamic_cast<CCameraSceneNode*>(camera))
                    concrete->recalculateMatrices();
                // Mirrored left to right.
                unmirrored = camera->getProjectionMatrix();
                orthogonal = camera->isOrthogonal();
                core::CMatrix4<float> projection = unmirrored;
                // Negating elements 0, 4, 8 and 12 flips the sign of the projected x alone: a
                // point that would land at x 0.5 lands at -0.5, with y, depth and w unchanged.
                projection[0] = -projection[0];
                projection[4] = -projection[4];
                projection[8] = -projection[8];
                projection[12] = -projection[12];
                camera->setProjectionMatrix(projection, false);
                // Comes after setProjectionMatrix() so that the camera is rendered with the
                // mirrored projection.
                camera->render(nullptr);
            }
            target->beginPass(Driver);
            Driver->clearBuffers(3);
            // Every target draws the receivers; the list empties after the last one.
            const bool last = j + 1 == passes && t + 1 == ShadowReceiverTargets.size();
            renderList(ShadowReceiverList, ESNRP_SHADOW_RECEIVERS, last, false);
            target->endPass(Driver);
            // The camera keeps its own projection: mirroring the mirrored one again would flip
            // every second pass and every second frame back.
            if (camera != nullptr)
                camera->setProjectionMatrix(unmirrored, orthogonal);
        }
    }
    Driver->setClearColor(keptClear);
    setActiveCamera(keptCamera);
}

// Draws the visible nodes from this one down, or the whole tree for null, into the compiler's
// batch driver. Driver points there from the first drawInit() to the last, so an added early
// return between them would leave it on the batch driver. Without a compiler or batch driver the
// manager's state is not touched.
void CSceneManager::compile(const boost::intrusive_ptr<ISceneNode>& node, IBatchCompiler* compiler,
                            ISplitSegmentChoiceCallback*)
{
    video::CBatchDriver* batch = compiler != nullptr ? compiler->getBatchDriver() : nullptr;
    if (batch == nullptr)
        return;
    drawInit(batch);
    const bool setHere = beginCompile();
    registerSceneNodesCompile(node);
    renderListsCompile(batch);
    endCompile(setHere);
    // The flush belongs after the last node has drawn and before the compiler starts its
    // post-processing.
    batch->flush();
    compiler->postProcess();
    drawInit(OwnedDriver.get());
}

void CSceneManager::compile(const NodeList& nodes, IBatchCompiler* compiler, ISplitSegmentChoiceCallback*)
{
    video::CBatchDriver* batch = compiler != nullptr ? compiler->getBatchDriver() : nullptr;
    if (batch == nullptr)
        return;
    drawInit(batch);
    const bool setHere = beginCompile();
    registerSceneNodesCompile(nodes);
    renderListsCompile(batch);
    endCompile(setHere);
    batch->flush();
    compiler->postProcess();
    drawInit(OwnedDriver.get());
}

// Tells whether this call set the flag. A compile started inside another gets false, and its
// endCompile() then leaves the flag for the outer one to reset.
bool CSceneManager::beginCompile()
{
    if (Compiling)
        return false;
    Compiling = true;
    return true;
}

void CSceneManager::endCompile(bool setHere)
{
    if (setHere)
        Compiling = false;
}

// ---- state ----

void CSceneManager::setActiveCamera(const boost::intrusive_ptr<ICameraSceneNode>& camera)
{
    // Setting the camera that is already active does not notify the culler.
    if (camera == ActiveCamera)
        return;
    ActiveCamera = camera;
    if (Culler)
        Culler->notifyCameraChanged(this);
}

// These colours go to the full-screen quad that darkens the shadowed areas; giving them all one
// value makes the shade even.
void CSceneManager::setShadowColor(video::SColor color)
{
    for (video::SColor& c : ShadowColors)
        c = color;
}

// Returns the previous pass so that the caller can put it back afterwards.
E_SCENE_NODE_RENDER_PASS CSceneManager::setSceneNodeRenderPass(E_SCENE_NODE_RENDER_PASS pass)
{
    const E_SCENE_NODE_RENDER_PASS old = CurrentRenderPass;
    CurrentRenderPass = pass;
    return old;
}

// Holds a node while renderList() is drawing one; between lists the record is empty and the result
// null. Either out pointer may be null.
ISceneNode* CSceneManager::getCurrentRenderedNode(void** renderData, int* extra) const
{
    if (renderData)
        *renderData = CurrentRendered.RenderData;
    if (extra)
        *extra = CurrentRendered.Extra;
    return CurrentRendered.Node;
}

video::IRenderedNode* CSceneManager::getRenderedNode() const
{
    return CurrentRendered.Node;
}

// Null while the last entry of a list is drawn, because the record does not look ahead into the
// following list.
ISceneNode* CSceneManager::getNextRenderedNode(void** renderData, int* extra) const
{
    if (renderData)
        *renderData = NextRendered.RenderData;
    if (extra)
        *extra = NextRendered.Extra;
    return NextRendered.Node;
}

void CSceneManager::registerCCDIKAnimator(const boost::intrusive_ptr<ISceneNodeAnimator>& animator)
{
    if (animator)
        IKAnimators.push_back(animator);
}

// A target is listed once; a second entry would have the receivers drawn into it twice per frame.
void CSceneManager::addShadowReceiverTarget(const boost::intrusive_ptr<IShadowReceiverTarget>& target)
{
    if (!target)
        return;
    if (std::find(ShadowReceiverTargets.begin(), ShadowReceiverTargets.end(), target) == ShadowReceiverTargets.end())
        ShadowReceiverTargets.push_back(target);
}

void CSceneManager::removeShadowReceiverTarget(const boost::intrusive_ptr<IShadowReceiverTarget>& target)
{
    const auto it = std::find(ShadowReceiverTargets.begin(), ShadowReceiverTargets.end(), target);
    if (it != ShadowReceiverTargets.end())
        ShadowReceiverTargets.erase(it);
}

// Serves callers that know the texture but not the target. The first match is removed, and a null
// texture matches a target that has none.
void CSceneManager::removeShadowReceiverTarget(const video::ITexture* texture)
{
    const auto it = std::find_if(ShadowReceiverTargets.begin(), ShadowReceiverTargets.end(),
                                 [texture](const auto& t) { return t->Texture.get() == texture; });
    if (it != ShadowReceiverTargets.end())
        ShadowReceiverTargets.erase(it);
}

// The queue holds a reference, so a node can be queued in the middle of drawing and lives at least
// until clearDeletionList() runs at the end of the lists.
void CSceneManager::addToDeletionQueue(const boost::intrusive_ptr<ISceneNode>& node)
{
    if (node)
        DeletionQueue.push_back(node);
}

void CSceneManager::clearDeletionList()
{
    if (DeletionQueue.empty())
        return;
    // Nodes leave the tree first; emptying the queue afterwards drops the references that kept
    // them alive.
    for (const boost::intrusive_ptr<ISceneNode>& node : DeletionQueue)
        node->remove();
    DeletionQueue.clear();
}

// Empties the tree but keeps the root node itself, along with the active camera, the factories and
// the mesh cache.
void CSceneManager::clear()
{
    if (RootNode)
        RootNode->removeAll();
    ShadowReceiverTargets.clear();
}

boost::intrusive_ptr<IMesh> CSceneManager::getMesh(const char* name) const
{
    return MeshCache ? MeshCache->getMesh(name) : nullptr;
}

// ---- look-ups ----

boost::intrusive_ptr<ISceneNode> CSceneManager::getSceneNodeFromId(int id, ISceneNode* start)
{
    // As in the other look-ups, a null start means a search from the root.
    SGetSceneNodeFromIDTraversal find(id);
    find.traverse(start ? start : RootNode.get());
    return find.Result;
}

boost::intrusive_ptr<ISceneNode> CSceneManager::getSceneNodeFromUID(const char* uid, ISceneNode* start)
{
    return (start ? start : RootNode.get())->getSceneNodeFromUID(uid);
}

boost::intrusive_ptr<ISceneNode> CSceneManager::getSceneNodeFromName(const char* name, ISceneNode* start)
{
    return (start ? start : RootNode.get())->getSceneNodeFromName(name);
}

boost::intrusive_ptr<ISceneNode> CSceneManager::getSceneNodeFromType(E_SCENE_NODE_TYPE type, ISceneNode* start)
{
    return (start ? start : RootNode.get())->getSceneNodeFromType(type);
}

void CSceneManager::getSceneNodesFromType(E_SCENE_NODE_TYPE type, NodeList& out, ISceneNode* start)
{
    (start ? start : RootNode.get())->getSceneNodesFromType(type, out);
}

} // namespace lumora::scene
