// Detail levels of a scene object (the level shown follows the camera distance), the hooks of
// an object drawn through the room batch (its segment follows the level), skinning dirtiness
// and the modules of modular skinned meshes.
#include "Scene/Objects/SceneObject.h"

#include "Core/BoxFunctions.h"
#include "Scene/Manager/BatchSegmentGroup.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Manager/ManualBatchSceneNode.h"
#include "Scene/Objects/LODSelector.h"
#include "Scene/Objects/SceneNodeKinds.h"

#include "lumora/collada/mesh/CModularSkinnedMesh.h"
#include "lumora/collada/node/CMeshSceneNode.h"
#include "lumora/collada/node/CSkinnedMeshSceneNode.h"
#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/scene/batch/CBatchMesh.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialVertexAttributeMap.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>

using namespace lumora;
using namespace scenekinds;

namespace {

// Every attribute but the first and the eighteenth.
constexpr std::uint32_t k_segmentAttributeMask = ~((1u << 0) | (1u << 17));

// Gives null for a null node and for one that is not a mesh node. The pointer is not owned: the
// node has to keep the mesh while it is in use.
scene::IMesh* MeshOf(scene::ISceneNode* node)
{
    auto* meshNode = dynamic_cast<scene::IMeshSceneNode*>(node);
    return meshNode ? meshNode->getMesh().get() : nullptr;
}

// Accepts null, so callers can pass on the result of GetLODMesh or an unset mesh node without a
// test.
collada::CModularSkinnedMesh* ModularOf(scene::ISceneNode* node)
{
    if (!node || node->getType() != kModular)
        return nullptr;
    return dynamic_cast<collada::CModularSkinnedMesh*>(MeshOf(node));
}

collada::ISkinnedMesh* SkinOf(scene::ISceneNode* node)
{
    // Plain skinned meshes only: any other kind counts as always to be skinned.
    if (!node || node->getType() != kSkinned)
        return nullptr;
    return dynamic_cast<collada::ISkinnedMesh*>(MeshOf(node));
}

// Four bits a category: eight categories fit a code.
int CategoryCount(collada::CModularSkinnedMesh const& mesh)
{
    // A ninth category would shift a 32-bit code by 32, which is undefined, so further categories
    // are ignored.
    return std::min(mesh.getCategoryCount(), 8);
}

} // namespace

// ---- detail levels ----

float SceneObject::GetDistanceSQForLOD() const
{
    CustomSceneManager* manager = CustomSceneManager::Get();
    // A negative result means that there is no usable distance: during a cutscene, for a hidden
    // object, or without a root or manager. Callers must test the sign before comparing, as -1
    // would otherwise pass for very near.
    if (m_currentAnim == 2 || !m_rootNode || !manager || !scene::isEffectivelyVisible(m_rootNode->getFlags()))
        return -1.0f;
    return manager->GetDistanceSQForLOD(m_rootNode->getAbsoluteTransformation().getTranslation(), m_lodApplyFactor);
}

void SceneObject::InitLOD()
{
    // Joining a batch does not take away the distances the object's record gave it.
    m_lodSelector.reset();
    // The factor is switched on only for objects that got no settings through the other overload,
    // whose choice is kept.
    if (!m_lodGivenAtLoad)
        m_lodApplyFactor = true;
    if (m_rootNode && LODSelector::HasLOD(m_rootNode.get()))
        m_lodSelector = std::make_unique<LODSelector>(
            m_rootNode.get(), m_lodDistances.empty() ? nullptr : m_lodDistances.data(),
            static_cast<int>(m_lodDistances.size()));
}

// Keeps its own copy of the distances, since the argument-free InitLOD rebuilds the selector from
// them later. A null or empty list clears the copy.
void SceneObject::InitLOD(bool applyLodFactor, float* distancesSQ, int count)
{
    m_lodSelector.reset();
    m_lodApplyFactor = applyLodFactor;
    m_lodGivenAtLoad = true;
    if (distancesSQ && count > 0)
        m_lodDistances.assign(distancesSQ, distancesSQ + count);
    else
        m_lodDistances.clear();
    if (!m_rootNode || !LODSelector::HasLOD(m_rootNode.get()))
        return;
    m_lodSelector = std::make_unique<LODSelector>(m_rootNode.get(), distancesSQ, count);
    // The rest concerns objects drawn through a batch, where the buffers of the levels must write
    // into the segment the object already owns.
    if (!m_batchNode)
        return;
    const int levels = m_lodSelector->GetNumLevels();
    // Modular meshes have a segment per category and take their bindings from level 0. The loop
    // below handles plain meshes, which use the group's first segment for all levels.
    if (ShareModularBindings())
        return;
    if (!m_segmentGroup || m_segmentGroup->GetSegments().empty() || !m_driver)
        return;
    const std::uint32_t segment = m_segmentGroup->GetSegments().front();
    for (int level = 0; level < levels; ++level) {
        scene::IMesh* mesh = MeshOf(GetLODMesh(level));
        boost::intrusive_ptr<scene::CMeshBuffer> buffer =
            mesh && mesh->getMeshBufferCount() > 0 ? mesh->getMeshBuffer(0) : nullptr;
        // A buffer that already has a binding keeps it, so repeating the call does not replace
        // bindings in use.
        if (!buffer || buffer->getDriverBinding())
            continue;
        // Its processed vertices land in the batch's segment; the buffer owns the binding.
        video::CDriverBinding* binding = m_driver->createBinding();
        binding->setSegmentedMesh(m_batchNode->getBatchMesh().get(), segment);
        buffer->setDriverBinding(binding, true);
    }
}

void SceneObject::UpdateLOD()
{
    if (!m_lodSelector || !m_rootNode || !scene::isEffectivelyVisible(m_rootNode->getFlags()))
        return;
    const float distanceSQ = GetDistanceSQForLOD();
    // With no usable distance, as in a cutscene, level 0 is shown.
    const bool changed =
        distanceSQ >= 0.0f ? m_lodSelector->SelectLevelByDistanceSQ(distanceSQ) : m_lodSelector->SelectLevel(0);
    if (!changed)
        return;
    // The newly shown mesh was not skinned while hidden, so it has to be brought to the current
    // pose.
    SetSkinningDirty(true);
    if (!m_batchNode)
        return;
    scene::ISceneNode* node = m_lodSelector->GetCurrentMeshNode();
    scene::CBatchMesh* batch = m_batchNode->getBatchMesh().get();
    if (collada::CModularSkinnedMesh* modular = ModularOf(node)) {
        modular->forceUpdateBuffer();
        for (int c = 0; c < CategoryCount(*modular); ++c) {
            boost::intrusive_ptr<scene::CMeshBuffer> binding = modular->getCategoryBoundBuffer(c);
            video::CDriverBinding const* driverBinding = binding ? binding->getDriverBinding() : nullptr;
            // A category may have no binding, or one to another mesh. Its segment id would mean
            // nothing in this batch, so it is passed over.
            if (!driverBinding || driverBinding->getSegmentedMesh() != batch)
                continue;
            if (auto const* handle = batch->getHandle(driverBinding->getSegmentId()))
                m_batchNode->invalidateVisibleIndexCache(handle->Batch);
        }
        // The modules write through their own bindings, so the segment copy below is for plain
        // meshes only.
        return;
    }
    scene::IMesh* mesh = MeshOf(node);
    if (!mesh || mesh->getMeshBufferCount() == 0 || !m_segmentGroup || m_segmentGroup->GetSegments().empty())
        return;
    const std::uint32_t segment = m_segmentGroup->GetSegments().front();
    boost::intrusive_ptr<scene::CMeshBuffer> const buffer = mesh->getMeshBuffer(0);
    boost::intrusive_ptr<video::CMaterial> const material = mesh->getMaterial(0);
    boost::intrusive_ptr<video::CMaterialVertexAttributeMap> const maps = mesh->getMaterialVertexAttributeMap(0);
    // Without a material there is no technique to choose the attribute map by, so the map stays
    // null.
    video::CVertexAttributeMap const* map = maps && material ? maps->get(material->getTechnique(), 0) : nullptr;
    batch->updateSegmentContent(segment, *buffer, k_segmentAttributeMask, true, material, map, m_driver);
    // The segment's culling corners follow its box.
    m_batchNode->ComputeSegmentBoundingBox(segment);
    // The batch caches which indices are visible, and those still describe the old level's content
    // until the cache is dropped.
    if (auto const index = BatchOfFirstSegment())
        m_batchNode->invalidateVisibleIndexCache(*index);
}

void SceneObject::ResetLOD()
{
    if (m_lodSelector)
        m_lodSelector->SelectLevel(-1);
}

// Size is the vertex total over all of a level's buffers, and a level without a mesh counts as 0.
// For totals of 500, 800 and 800 the choice is level 1.
void SceneObject::SelectBiggestLOD()
{
    if (!m_lodSelector)
        return;
    int biggest = -1;
    std::uint64_t biggestCount = 0;
    for (int level = 0; level < m_lodSelector->GetNumLevels(); ++level) {
        std::uint64_t count = 0;
        if (scene::IMesh* mesh = MeshOf(GetLODMesh(level))) {
            for (std::uint32_t b = 0; b < mesh->getMeshBufferCount(); ++b) {
                boost::intrusive_ptr<scene::CMeshBuffer> const buffer = mesh->getMeshBuffer(b);
                if (buffer && buffer->getVertexStreams())
                    count += buffer->getVertexStreams()->getVertexCount();
            }
        }
        // A later level wins only when strictly larger.
        if (biggest == -1 || count > biggestCount) {
            biggest = level;
            biggestCount = count;
        }
    }
    if (m_lodSelector->SelectLevel(biggest))
        SetSkinningDirty(true);
}

int SceneObject::GetCurrentLOD() const
{
    return m_lodSelector ? m_lodSelector->GetCurrentLevel() : -1;
}

scene::ISceneNode* SceneObject::GetLODMesh(int level) const
{
    return m_lodSelector ? m_lodSelector->GetMeshForLevel(level) : nullptr;
}

// ---- batching ----

void SceneObject::InitBatch(ManualBatchSceneNode* batch, CustomSceneManager* manager)
{
    // Must come before InitSegmentGroup, which reserves nothing without a batch node.
    m_batchNode = batch;
    m_driver = manager ? manager->getVideoDriver() : nullptr;
}

// Translates the object's first segment into the index of the batch that holds it. The result is
// empty when the object has no batch, no segments, or a segment the batch has no handle for.
std::optional<std::uint32_t> SceneObject::BatchOfFirstSegment() const
{
    if (!m_batchNode || !m_segmentGroup || m_segmentGroup->GetSegments().empty())
        return std::nullopt;
    auto const* handle = m_batchNode->getBatchMesh()->getHandle(m_segmentGroup->GetSegments().front());
    if (!handle)
        return std::nullopt;
    return handle->Batch;
}

void SceneObject::InitSegmentGroup()
{
    if (m_batchNode && m_rootNode)
        m_segmentGroup = m_batchNode->ReserveSegmentGroup(m_rootNode.get(), nullptr);
    // The batch has just bound level 0's categories: the other levels take the same segments.
    ShareModularBindings();
}

// True means that level 0 is modular and the bindings are dealt with, even if there is no other
// level to copy to. A non-null mesh for level 0 also proves that the selector exists, so the loop
// uses it untested.
bool SceneObject::ShareModularBindings()
{
    collada::CModularSkinnedMesh* first = m_batchNode ? ModularOf(GetLODMesh(0)) : nullptr;
    if (!first)
        return false;
    // A category's segment is keyed by the first of its alike materials, which may be another
    // module's: every binding is copied, and each level finds its modules' own by likeness.
    for (int level = 1; level < m_lodSelector->GetNumLevels(); ++level)
        if (collada::CModularSkinnedMesh* other = ModularOf(GetLODMesh(level)))
            other->copyCategoryMaterialBindings(*first);
    return true;
}

// ---- boxes and skinning ----

core::aabbox3df SceneObject::GetBoundingBox() const
{
    // The level shown comes first here, while SkinningNode prefers the fixed mesh node. The root's
    // box is the fallback, and an empty box is given when there is no root either.
    scene::ISceneNode* node = m_lodSelector ? m_lodSelector->GetCurrentMeshNode() : m_meshNode;
    if (node)
        return node->getTransformedBoundingBox();
    return m_rootNode ? m_rootNode->getTransformedBoundingBox() : EmptyBox();
}

scene::ISceneNode* SceneObject::SkinningNode() const
{
    if (m_meshNode)
        return m_meshNode;
    return m_lodSelector ? m_lodSelector->GetCurrentMeshNode() : nullptr;
}

bool SceneObject::IsSkinningDirty() const
{
    collada::ISkinnedMesh const* skin = SkinOf(SkinningNode());
    return skin ? skin->isSkinningEnabled() : true;
}

// Has an effect on plain skinned meshes alone; for other kinds the call does nothing and
// IsSkinningDirty stays true.
void SceneObject::SetSkinningDirty(bool on)
{
    if (collada::ISkinnedMesh* skin = SkinOf(SkinningNode()))
        skin->setIsSkinningEnabled(on);
}

// ---- modules ----

int SceneObject::ResolveModules(int code) const
{
    // Replaces the value 15 in a category's four bits with a random module. For three categories
    // and code 0x1F3, category 1 is drawn: with 4 modules and a random number of 6 it becomes 2,
    // giving 0x123. Bits beyond the mesh's categories come back as 0, and -1 means that there is
    // no modular mesh.
    scene::ISceneNode* node = m_meshNode;
    if (!node)
        node = GetLODMesh(0);
    collada::CModularSkinnedMesh* mesh = ModularOf(node);
    if (!mesh)
        return -1;
    int resolved = 0;
    for (int i = 0; i < CategoryCount(*mesh); ++i) {
        int v = (code >> (4 * i)) & 15;
        if (v == 15) {
            const int modules = mesh->getCategoryModuleCount(i);
            // A category without modules keeps 0 rather than dividing by zero.
            v = modules > 0 ? std::rand() % modules : 0;
        }
        resolved |= v << (4 * i);
    }
    return resolved;
}

void SceneObject::UpdateModules(int code)
{
    // An unchanged code returns early, so the modules are not set again.
    if (code == m_moduleCode)
        return;
    m_moduleCode = code;
    std::vector<scene::ISceneNode*> nodes;
    if (m_lodSelector) {
        // All levels get the same modules, so the object keeps its look when the level changes.
        // Missing meshes enter the list as null and are skipped by ModularOf.
        for (int level = 0; level < m_lodSelector->GetNumLevels(); ++level)
            nodes.push_back(GetLODMesh(level));
    } else {
        nodes.push_back(m_meshNode);
    }
    for (scene::ISceneNode* node : nodes) {
        collada::CModularSkinnedMesh* mesh = ModularOf(node);
        if (!mesh)
            continue;
        for (int i = 0; i < CategoryCount(*mesh); ++i)
            mesh->setCategoryModule(i, (code >> (4 * i)) & 15, true);
    }
}
