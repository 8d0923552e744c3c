// The scene manager's room batch: the rooms' static geometry merged into one batch node, and
// each room's segment groups claimed from it.
#include "Scene/Manager/CustomSceneManager.h"

#include "Scene/Manager/ManualBatchSceneNode.h"
#include "Scene/Objects/SceneNodeKinds.h"
#include "Scene/Objects/SceneObject.h"
#include "Scene/Rooms/SceneRoom.h"

#include "App/Application.h"

#include "lumora/scene/batch/SBatchMeshCompiler.h"

#include <cstring>

using lumora::scene::ISceneNode;

namespace {

// Depth-first search that tests the node itself before its children and stops at the first match.
// The node must not be null, so callers check that first. The cast is needed because the child
// list is walked as const while getType() is called through a plain pointer.
bool SubtreeHoldsType(ISceneNode* node, lumora::scene::E_SCENE_NODE_TYPE type)
{
    if (node->getType() == type)
        return true;
    for (ISceneNode const& child : node->getChildren())
        if (SubtreeHoldsType(const_cast<ISceneNode*>(&child), type))
            return true;
    return false;
}

// The engine batch driver's two append-buffer sizes: the largest batch's vertices and indices.
constexpr std::uint32_t k_batchVertexBytes = 0x500000;
// Both sizes are in bytes: 0x500000 is 5 MiB of vertices and 0x100000 is 1 MiB of indices.
constexpr std::uint32_t k_batchIndexBytes = 0x100000;

} // namespace

// One plain mesh node anywhere in the subtree rules the whole subtree out, even when it also holds
// a skinned node. A subtree with neither kind, or a null node, does not qualify either.
bool CustomSceneManager::QualifiesNodeForRoomBatching(ISceneNode* node)
{
    if (!node || SubtreeHoldsType(node, scenekinds::kMesh))
        return false;
    return SubtreeHoldsType(node, scenekinds::kSkinned);
}

bool CustomSceneManager::_HideNodesByPrefix(ISceneNode* node, void* prefix)
{
    char const* name = node->getName();
    char const* p = static_cast<char const*>(prefix);
    // Compares only as many characters as the prefix has, so "muzzle_01" matches "muzzle_" but
    // "gun_muzzle_" does not. Unnamed nodes stay as they are.
    if (name && std::strncmp(name, p, std::strlen(p)) == 0)
        node->setVisible(false);
    return true;
}

void CustomSceneManager::HideAnnoyingNodesBeforeBatching(ISceneNode* root)
{
    static char const prefix[] = "muzzle_";
    SceneObject::CallRecursively(&CustomSceneManager::_HideNodesByPrefix, const_cast<char*>(prefix), root);
}

// Rebuilds the batch from scratch. The node list is gathered first, compiled in one go, and the
// new batch node is then handed to rooms and objects so they can claim their segment groups.
void CustomSceneManager::CompileBatch(GraphicalPool* pool, std::vector<SceneObject*> const& pooled)
{
    boost::intrusive_ptr<lumora::scene::CBatchMesh> mesh(new lumora::scene::CBatchMesh);
    if (m_batchNode)
        m_batchNode->remove();
    // Rooms drop their groups before m_batchNode is replaced, as those groups were claimed from
    // the old batch node.
    for (auto const& room : m_rooms)
        room->ResetSegmentGroup();
    m_batchNode = new ManualBatchSceneNode(-1, getVideoDriver(), mesh);

    NodeList nodes;
    for (auto const& room : m_rooms) {
        if (room->GetNode())
            nodes.emplace_back(room->GetNode());
        for (ISceneNode* extra : room->GetDynamicNodes()) {
            if (!QualifiesNodeForRoomBatching(extra))
                continue;
            SceneObject::EnableGameData(extra, SceneObject::k_gameDataRoomBatched, true);
            nodes.emplace_back(extra);
        }
    }
    // Set only for the length of this call and nulled at the end, so it must not be relied on
    // outside a compile.
    m_compilePool = pool;
    for (SceneObject* object : pooled) {
        if (!object || !object->GetRootNode())
            continue;
        // These steps come before the root joins the list: the object learns its batch, muzzle
        // nodes are hidden and one LOD is picked, so that compile() meets the object in that
        // state.
        object->InitBatch(m_batchNode.get(), this);
        object->InitLOD();
        HideAnnoyingNodesBeforeBatching(object->GetRootNode());
        object->SelectBiggestLOD();
        nodes.emplace_back(object->GetRootNode());
    }

    {
        // The inner scope destroys the compiler and its callback before setup() runs on the batch
        // node.
        ManualBatchCompileCallback callback(this, m_batchNode.get());
        lumora::scene::SBatchMeshCompiler compiler(getVideoDriver(), this, mesh.get(), k_batchVertexBytes,
                                                   k_batchIndexBytes, &callback);
        compile(nodes, &compiler);
    }
    m_batchNode->setup();
    getRootSceneNode()->addChild(m_batchNode);
    for (auto const& room : m_rooms) {
        room->InitSegmentGroup(m_batchNode.get());
        Application::LoadingRefreshCallback();
    }
    // Uses the same skip test as the loop above, so the objects that went through InitBatch and
    // SelectBiggestLOD are the ones that get InitSegmentGroup and ResetLOD.
    for (SceneObject* object : pooled) {
        if (!object || !object->GetRootNode())
            continue;
        object->InitSegmentGroup();
        object->ResetLOD();
    }
    // Comes after the groups are claimed. registerNode consults this node's IsCompiled() and turns
    // special-layer nodes away while it is false.
    m_batchNode->EndCompilation();
    m_compilePool = nullptr;
}

int CustomSceneManager::GetVBOSize() const
{
    return m_batchNode ? m_batchNode->GetVBOSize() : 0;
}

void CustomSceneManager::EnableFogOnBatch(bool on)
{
    if (m_batchNode)
        SceneObject::EnableFog(m_batchNode.get(), on);
}

void CustomSceneManager::FreeRoomSceneNodes()
{
    for (auto const& room : m_rooms)
        room->FreeSceneNode();
}
