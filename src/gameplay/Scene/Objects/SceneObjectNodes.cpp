// Services on a scene object's tree or on any node subtree: game-data flags, content cache,
// material switches, search, attach and detach, transforms, vertex colours and particles.
#include "Scene/Objects/SceneObject.h"

#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Manager/ManualBatchSceneNode.h"
#include "Scene/Objects/SceneNodeChildren.h"
#include "Scene/Objects/SceneNodeKinds.h"

#include "lumora/collada/node/CCameraFreeSceneNode.h"
#include "lumora/collada/node/CCameraSceneNode.h"
#include "lumora/collada/node/CMeshSceneNode.h"
#include "lumora/collada/node/CModularSkinnedMeshSceneNode.h"
#include "lumora/collada/node/CSceneNode.h"
#include "lumora/collada/node/CSkinnedMeshSceneNode.h"
#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/particles/node/IParticleSystemSceneNode.h"
#include "lumora/scene/node/IMeshSceneNode.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/mesh/CMeshBuffer.h"
#include "lumora/video/mesh/IMesh.h"

#include <cstring>
#include <vector>

using namespace lumora;

using namespace scenekinds;

namespace {

// Deeper chains than this are not walked up in the middle of a frame.
constexpr int kMaxTransformChain = 64;

// Both types count as pure containers: FindContent judges them by their children, and
// OverrideVertexColor walks down through them instead of looking for a mesh on the node itself.
bool IsGroup(scene::ISceneNode const* node)
{
    return node->getType() == kRoot || node->getType() == kPlain;
}

// The type check must come before the static_cast, which verifies nothing itself. The returned
// pointer holds no reference, so use it only while the node keeps its mesh.
scene::IMesh* MeshOf(scene::ISceneNode* node)
{
    if (!node || !IsMeshNode(node))
        return nullptr;
    return static_cast<scene::IMeshSceneNode*>(node)->getMesh().get();
}

SceneObjectUserData* Data(scene::ISceneNode const* node)
{
    return SceneObjectUserData::Of(node);
}

// Every material of every node of the subtree.
template <class F>
void ForEachMaterial(scene::ISceneNode* node, F&& f)
{
    // The callback captures nothing, so the address of f travels through the void pointer. Both
    // live on this stack frame, which is enough because the walk ends before the function returns.
    // A material shared by several nodes is handed to f once per use, so f must give the same
    // result when repeated.
    struct Walk {
        F* fn;
    } walk{&f};
    SceneObject::CallRecursively(
        [](scene::ISceneNode* n, void* data) {
            auto* w = static_cast<Walk*>(data);
            for (unsigned i = 0; i < n->getMaterialCount(); ++i)
                if (boost::intrusive_ptr<video::CMaterial> material = n->getMaterial(i))
                    (*w->fn)(*material);
            return true;
        },
        &walk, node);
}

// Returns null for a technique index out of range or a technique without passes, so callers can
// test one pointer. The pass belongs to the renderer, not to a material: a write through it
// reaches every material that uses this renderer.
video::SRenderPass* FirstPass(video::CMaterialRenderer const& renderer, unsigned char technique)
{
    if (technique >= renderer.getTechniqueCount() || renderer.getTechnique(technique).PassCount == 0)
        return nullptr;
    return &renderer.getRenderPass(technique, 0);
}

} // namespace

// ---- walking and flags ----

void SceneObject::CallRecursively(NodeCallback fn, void* data, scene::ISceneNode* node)
{
    if (!node || !fn)
        return;
    // The parent is handled before its children, and the child list is read only afterwards, so
    // children added by the callback are visited too. The callback's return value is ignored:
    // returning false neither stops the walk nor skips a branch.
    fn(node, data);
    // A copy of the list: the callback may re-parent nodes.
    for (auto const& child : ChildrenOf(node))
        CallRecursively(fn, data, child.get());
}

// A node without user data reads as having no flags set, so callers need no separate check for it.
std::uint32_t SceneObject::GetGameData(scene::ISceneNode const* node)
{
    SceneObjectUserData const* data = Data(node);
    return data ? data->m_gameData : 0u;
}

// Sets or clears the bits on the whole subtree and leaves the other bits alone. Nodes without user
// data are passed over, but the walk still goes on to their children. With flags 0b0110 and bits
// 0b0010, off gives 0b0100 and on leaves 0b0110.
void SceneObject::EnableGameData(scene::ISceneNode* node, std::uint32_t bits, bool on)
{
    struct Args {
        std::uint32_t bits;
        bool on;
    } args{bits, on};
    CallRecursively(
        [](scene::ISceneNode* n, void* p) {
            auto const* a = static_cast<Args*>(p);
            if (SceneObjectUserData* data = Data(n))
                data->m_gameData = a->on ? (data->m_gameData | a->bits) : (data->m_gameData & ~a->bits);
            return true;
        },
        &args, node);
}

// Switching off clears k_gameDataEffectOnly as well, whatever effectOnly says, so that bit does
// not outlast the effect it was set with.
void SceneObject::SetFlags(scene::ISceneNode* node, std::uint32_t bits, bool on, bool effectOnly)
{
    if (on)
        EnableGameData(node, bits | (effectOnly ? k_gameDataEffectOnly : 0u), true);
    else
        EnableGameData(node, bits | k_gameDataEffectOnly, false);
}

// Changes this one node only, unlike the flags that go through EnableGameData and reach the whole
// subtree.
void SceneObject::EnableWind(scene::ISceneNode* node, bool on)
{
    if (SceneObjectUserData* data = Data(node))
        data->m_gameData = on ? (data->m_gameData | k_gameDataWind) : (data->m_gameData & ~k_gameDataWind);
}

void SceneObject::ResetContentCache(scene::ISceneNode* node)
{
    EnableGameData(node, k_gameDataContent, false);
}

// Classifies a subtree and stores the answer in the node's own flag bits, so later calls return
// without walking. The stored answer goes stale when children change, which is why AttachNodeTo
// and DetachNodeFrom clear it.
int SceneObject::FindContent(scene::ISceneNode* node)
{
    if (!node)
        return k_contentEmpty;
    SceneObjectUserData* data = Data(node);
    if (data && (data->m_gameData & k_gameDataContent) != 0)
        return static_cast<int>(data->m_gameData & k_gameDataContent);
    // Geometry is the default: a node that is no group, light or camera counts as geometry, even
    // if it holds no mesh.
    int answer = k_contentGeometry;
    const scene::E_SCENE_NODE_TYPE type = node->getType();
    if (IsGroup(node)) {
        answer = k_contentEmpty;
        for (auto const& child : ChildrenOf(node)) {
            const int c = FindContent(child.get());
            if (c == k_contentEmpty)
                continue;
            // Geometry outranks the rest and ends the loop; otherwise the last child that is not
            // empty decides. Children light, camera give camera, while light, mesh, camera give
            // geometry and the third child is never looked at.
            answer = c;
            if (c == k_contentGeometry)
                break;
        }
    } else if (type == scene::ESNT_LIGHT) {
        answer = k_contentLight;
    } else if (type == kColladaCamera || type == kFreeCamera || type == scene::ESNT_CAMERA_TARGET_TRACKER) {
        answer = k_contentCamera;
    }
    // The old content bits are masked out before the new ones go in, or two answers would mix. The
    // k_content values must fit inside k_gameDataContent, since a bit outside it would change
    // another flag.
    if (data)
        data->m_gameData = (data->m_gameData & ~k_gameDataContent) | static_cast<std::uint32_t>(answer);
    return answer;
}

// ---- material switches ----

void SceneObject::EnableFog(scene::ISceneNode* node, bool on)
{
    // Only renderers with exactly four techniques are switched, because the index is then read as
    // two bits: bit 0 for fog and bit 1 for lighting. Other renderers keep their technique.
    ForEachMaterial(node, [on](video::CMaterial& material) {
        video::CMaterialRenderer const* renderer = material.getMaterialRenderer().get();
        if (!renderer || renderer->getTechniqueCount() != 4)
            return;
        unsigned char& technique = material.getState().Technique;
        if (on) {
            video::SRenderPass const* pass = FirstPass(*renderer, technique);
            // A pass blending ONE and ONE adds its colour to the picture. Such a material keeps
            // its present technique when fog is switched on.
            const bool additive = pass && pass->RenderState.getBlendFactorSrc() == video::EBF_ONE &&
                                  pass->RenderState.getBlendFactorDest() == video::EBF_ONE;
            // Keeps the lighting bit and sets the fog bit: technique 2 becomes 3, and 0 becomes 1.
            // Switching off turns 3 back into 2.
            if (!additive)
                technique = static_cast<unsigned char>((technique & 2) | 1);
        } else {
            technique = static_cast<unsigned char>(technique & 2);
        }
    });
}

// Sets bit 1 and keeps the fog bit, so technique 1 becomes 3 and 0 becomes 2. It relies on the
// same four-technique layout as EnableFog.
void SceneObject::EnableLighting(scene::ISceneNode* node)
{
    ForEachMaterial(node, [](video::CMaterial& material) {
        video::CMaterialRenderer const* renderer = material.getMaterialRenderer().get();
        if (renderer && renderer->getTechniqueCount() == 4)
            material.getState().Technique = static_cast<unsigned char>(2 | (material.getState().Technique & 1));
    });
}

// Keeps only the fog bit: technique 3 becomes 1, and 2 becomes 0.
void SceneObject::DisableLighting(scene::ISceneNode* node)
{
    ForEachMaterial(node, [](video::CMaterial& material) {
        video::CMaterialRenderer const* renderer = material.getMaterialRenderer().get();
        if (renderer && renderer->getTechniqueCount() == 4)
            material.getState().Technique = static_cast<unsigned char>(material.getState().Technique & 1);
    });
}

// Unlike fog and lighting, this picks no other technique but rewrites the first pass of each one.
// The passes sit in the renderer, so materials outside the subtree that share it change as well.
void SceneObject::EnableDepthTest(scene::ISceneNode* node, bool on)
{
    ForEachMaterial(node, [on](video::CMaterial& material) {
        video::CMaterialRenderer const* renderer = material.getMaterialRenderer().get();
        if (!renderer)
            return;
        for (unsigned char t = 0; t < renderer->getTechniqueCount(); ++t) {
            video::SRenderPass* pass = FirstPass(*renderer, t);
            // Passes already in the wanted state are skipped, so a renderer met again through a
            // second material is not marked as changed twice.
            if (!pass || pass->RenderState.getDepthTestEnable() == on)
                continue;
            pass->RenderState.setDepthTestEnable(on);
            pass->Applied = 1;
            pass->HashDirty = 1;
        }
    });
}

// ---- search and structure ----

scene::ISceneNode* SceneObject::FindNodeByPrefix(char const* prefix) const
{
    // The length is worked out once for all comparisons. The conditional keeps strlen away from a
    // null prefix, since this line runs before the null check below.
    struct Args {
        char const* prefix;
        std::size_t length;
        scene::ISceneNode* found;
    } args{prefix, prefix ? std::strlen(prefix) : 0u, nullptr};
    if (!prefix)
        return nullptr;
    CallRecursively(
        [](scene::ISceneNode* n, void* p) {
            auto* a = static_cast<Args*>(p);
            char const* name = n->getName();
            // Each match overwrites the one before, so the last match in visiting order wins. With
            // door_a before door_b, the prefix door_ finds door_b. An empty prefix matches every
            // node that has a name.
            if (name && std::strncmp(name, a->prefix, a->length) == 0)
                a->found = n;
            return true;
        },
        &args, m_rootNode.get());
    return args.found;
}

// Removes at most one node, the one FindNodeByPrefix settles on, and its subtree goes with it.
// Other nodes with the same prefix stay.
void SceneObject::RemoveNodeByPrefix(char const* prefix)
{
    if (scene::ISceneNode* node = FindNodeByPrefix(prefix))
        node->remove();
}

scene::ISceneNode* SceneObject::FindNodeByNameInThisLSDBOnly(char const* name) const
{
    return FindNodeByNameInThisLSDBOnly(m_rootNode.get(), name);
}

// Searches depth first and returns the first exact match, in contrast to the prefix search. The
// starting node's own name is not compared, only those of its descendants.
scene::ISceneNode* SceneObject::FindNodeByNameInThisLSDBOnly(scene::ISceneNode* node, char const* name)
{
    if (!node || !name)
        return nullptr;
    for (auto const& child : ChildrenOf(node)) {
        // A nested kRoot begins another loaded tree, so it is skipped with everything below it.
        // The starting node may be a kRoot itself, because only children are tested.
        if (child->getType() == kRoot)
            continue;
        if (char const* n = child->getName(); n && std::strcmp(n, name) == 0)
            return child.get();
        if (scene::ISceneNode* found = FindNodeByNameInThisLSDBOnly(child.get(), name))
            return found;
    }
    return nullptr;
}

// Only hides, and leaves nodes without a match as they are. An empty text is found in every
// string, so it would hide every node that has a name.
void SceneObject::HideNodesWithSubStr(scene::ISceneNode* node, char const* text)
{
    if (!text)
        return;
    CallRecursively(
        [](scene::ISceneNode* n, void* p) {
            char const* name = n->getName();
            if (name && std::strstr(name, static_cast<char const*>(p)))
                n->setVisible(false);
            return true;
        },
        const_cast<char*>(text), node);
}

namespace {

// Climbs to the nearest kRoot, the starting node included, and clears the cached answers of that
// root's whole subtree. Without a kRoot on the way up nothing is cleared.
void ClearContentCacheAbove(scene::ISceneNode* from)
{
    for (scene::ISceneNode* n = from; n; n = n->getParent()) {
        if (n->getType() == kRoot) {
            SceneObject::ResetContentCache(n);
            return;
        }
    }
}

} // namespace

void SceneObject::AttachNodeTo(scene::ISceneNode* node, scene::ISceneNode* parent)
{
    if (!node || !parent)
        return;
    // A node already under this parent is not added again, but the cache is still cleared
    // afterwards.
    if (node->getParent() != parent)
        parent->addChild(node);
    ClearContentCacheAbove(parent);
}

void SceneObject::DetachNodeFrom(scene::ISceneNode* node, scene::ISceneNode* parent)
{
    CustomSceneManager* manager = CustomSceneManager::Get();
    if (!node || !parent || !manager)
        return;
    // The node is handed to the scene manager's root instead of being dropped, so it stays in the
    // scene. If it hangs under some other parent, it is not moved.
    if (node->getParent() == parent)
        manager->getRootSceneNode()->addChild(node);
    ClearContentCacheAbove(parent);
}

// Brings a node's absolute transform up to date at once, without waiting for the scene's own
// update. The manager's root is left out; without a manager the climb goes on to the topmost node.
void SceneObject::ForceUpdateAbsoluteTransformation(scene::ISceneNode* node)
{
    CustomSceneManager* manager = CustomSceneManager::Get();
    scene::ISceneNode const* top = manager ? manager->getRootSceneNode() : nullptr;
    scene::ISceneNode* chain[kMaxTransformChain];
    int count = 0;
    // The chain is gathered from the node upwards. If it is longer than the limit, the 64 nodes
    // nearest to the given one are kept and the ancestors above them are not refreshed.
    for (scene::ISceneNode* n = node; n && n != top && count < kMaxTransformChain; n = n->getParent())
        chain[count++] = n;
    // Runs backwards so that parents are updated before their children, since a child's absolute
    // transform is built on its parent's.
    while (count > 0)
        chain[--count]->updateAbsolutePosition(false);
}

// Falls back to the closest named ancestor, and to an empty string at the top, so the result is
// never null and can be printed directly.
char const* SceneObject::GetDebugName(scene::ISceneNode const* node)
{
    for (scene::ISceneNode const* n = node; n; n = n->getParent())
        if (char const* name = n->getName(); name && *name)
            return name;
    return "";
}

// ---- vertex colours ----

void SceneObject::OverrideVertexColor(scene::IMesh* mesh, int bufferIndex, video::SColor const& color)
{
    if (!mesh || bufferIndex < 0)
        return;
    boost::intrusive_ptr<scene::CMeshBuffer> buffer = mesh->getMeshBuffer(static_cast<std::uint32_t>(bufferIndex));
    // A buffer without vertex streams or without a colour stream is left alone; no stream is
    // created for it.
    if (!buffer || !buffer->getVertexStreams())
        return;
    video::CVertexStreams& streams = *buffer->getVertexStreams();
    video::SVertexStream const* stream = streams.findStream(video::EVA_COLOR0);
    if (!stream)
        return;
    video::SVertexStream::SMapBuffer<std::uint32_t> map(*stream, video::EBMA_WRITE);
    if (!map.get())
        return;
    // The packed 32-bit colour goes into every vertex as it is, alpha included, so the earlier
    // vertex colours are lost.
    const std::uint32_t value = color.color;
    for (std::uint32_t i = 0; i < streams.getVertexCount(); ++i)
        map[i] = value;
}

void SceneObject::OverrideVertexColor(scene::ISceneNode* node, video::SColor const& color)
{
    if (!node)
        return;
    if (IsGroup(node)) {
        CallRecursively(
            [](scene::ISceneNode* n, void* p) {
                // Only kMesh nodes are recoloured when walking a group. The nested call takes the
                // single-node branch below, so the subtree is not walked a second time.
                if (n->getType() == kMesh)
                    OverrideVertexColor(n, *static_cast<video::SColor const*>(p));
                return true;
            },
            const_cast<video::SColor*>(&color), node);
        return;
    }
    // A node that is not a group gets all its mesh buffers recoloured, but its children are not
    // visited. The colours are written into the mesh, so other nodes showing the same mesh change
    // too.
    if (scene::IMesh* mesh = MeshOf(node))
        for (std::uint32_t i = 0; i < mesh->getMeshBufferCount(); ++i)
            OverrideVertexColor(mesh, static_cast<int>(i), color);
}

// ---- this object ----

void SceneObject::EnableGlow(bool on, bool effectOnly)
{
    // A batched object glows through the batch that draws it (a whole batch at a time).
    if (m_segmentGroup) {
        // On this path effectOnly has no influence and no node flags are touched. If no batch is
        // found, the call does nothing.
        if (auto const batch = BatchOfFirstSegment())
            m_batchNode->SetBatchGlow(*batch, on);
        return;
    }
    if (m_rootNode)
        SetFlags(m_rootNode.get(), k_gameDataGlow, on, effectOnly);
}

void SceneObject::EnableHeat(bool on)
{
    // As with glow, a batched object switches its whole batch, so other objects drawn in that
    // batch are affected too.
    if (m_segmentGroup) {
        if (auto const batch = BatchOfFirstSegment())
            m_batchNode->SetBatchHeat(*batch, on);
        return;
    }
    if (m_rootNode)
        SetFlags(m_rootNode.get(), k_gameDataHeat, on, false);
}

void SceneObject::EnableWind(bool on)
{
    EnableWind(m_rootNode.get(), on);
}

bool SceneObject::HasParticles() const
{
    return m_rootNode && !m_rootNode->getParticleSystems().empty();
}

void SceneObject::KillAllParticles()
{
    if (!m_rootNode)
        return;
    for (scene::ISceneNode* system : m_rootNode->getParticleSystems())
        system->onAnimate(60000.0f);
}

// Hands the manager the systems listed at this moment. UnregisterOrphanParticles reads the list
// afresh, so a system that leaves the root's list in between is not unregistered by it.
void SceneObject::RegisterOrphanParticles()
{
    if (!m_rootNode || !CustomSceneManager::Get())
        return;
    for (scene::ISceneNode* system : m_rootNode->getParticleSystems())
        CustomSceneManager::Get()->AddOrphanParticleSystemSceneNode(dynamic_cast<ps::IParticleSystemSceneNode*>(system));
}

void SceneObject::UnregisterOrphanParticles()
{
    if (!m_rootNode || !CustomSceneManager::Get())
        return;
    for (scene::ISceneNode* system : m_rootNode->getParticleSystems())
        CustomSceneManager::Get()->RemoveOrphanParticleSystemSceneNode(
            dynamic_cast<ps::IParticleSystemSceneNode*>(system));
}

void SceneObject::ResetAllParticlesForNewPosition()
{
    if (!m_rootNode)
        return;
    // The transforms must be refreshed first, so that the animate calls below already see the
    // systems at their new place.
    m_rootNode->updateAbsolutePosition(true);
    for (scene::ISceneNode* system : m_rootNode->getParticleSystems())
        system->onAnimate(0.0f);
}
