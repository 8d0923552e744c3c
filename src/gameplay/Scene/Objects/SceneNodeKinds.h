#pragma once
// The node kinds the game's scene layer tells apart, by the engine's node type codes.
#include "lumora/collada/node/CMeshSceneNode.h"
#include "lumora/collada/node/CModularSkinnedMeshSceneNode.h"
#include "lumora/collada/node/CSceneNode.h"
#include "lumora/collada/node/CSkinnedMeshSceneNode.h"
#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/particles/forces/CForceSceneNode.h"
#include "lumora/scene/collision/COctTreeTriangleSelector.h"
#include "lumora/scene/node/ESceneNodeTypes.h"
#include "lumora/scene/node/IMeshSceneNode.h"

#include <vector>

namespace scenekinds {

inline constexpr lumora::scene::E_SCENE_NODE_TYPE kRoot = lumora::collada::CRootSceneNode::Type;
inline constexpr lumora::scene::E_SCENE_NODE_TYPE kPlain = lumora::collada::CSceneNode::Type;
inline constexpr lumora::scene::E_SCENE_NODE_TYPE kMesh = lumora::collada::CMeshSceneNode::Type;
inline constexpr lumora::scene::E_SCENE_NODE_TYPE kSkinned = lumora::collada::CSkinnedMeshSceneNode::Type;
inline constexpr lumora::scene::E_SCENE_NODE_TYPE kModular = lumora::collada::CModularSkinnedMeshSceneNode::Type;
inline constexpr auto kForce = static_cast<lumora::scene::E_SCENE_NODE_TYPE>(lumora::ps::CForceSceneNode::TypeCode);
inline constexpr auto kColladaCamera = static_cast<lumora::scene::E_SCENE_NODE_TYPE>(vnf::FourCC("daec"));
inline constexpr auto kFreeCamera = static_cast<lumora::scene::E_SCENE_NODE_TYPE>(vnf::FourCC("daeC"));

inline bool IsMeshNode(lumora::scene::ISceneNode const* node)
{
    const lumora::scene::E_SCENE_NODE_TYPE type = node->getType();
    return type == kMesh || type == kSkinned || type == kModular;
}

// Static meshes only, the scene database's and the engine's own: what collision is made of.
inline bool IsStaticMeshNode(lumora::scene::ISceneNode const* node)
{
    return node->getType() == kMesh || node->getType() == lumora::scene::ESNT_MESH;
}

// Every static mesh node of the subtree, depth first in child order.
inline void CollectStaticMeshNodes(lumora::scene::ISceneNode* node, std::vector<lumora::scene::ISceneNode*>& out)
{
    if (IsStaticMeshNode(node))
        out.push_back(node);
    for (lumora::scene::ISceneNode const& child : node->getChildren())
        CollectStaticMeshNodes(const_cast<lumora::scene::ISceneNode*>(&child), out);
}

// An oct-tree selector over a mesh node's mesh, its triangles placed by attachTo's transform;
// null for a node without mesh.
inline boost::intrusive_ptr<lumora::scene::ITriangleSelector> MeshOctTreeSelector(lumora::scene::ISceneNode* meshNode,
                                                                                 lumora::scene::ISceneNode const* attachTo)
{
    // Triangles per oct-tree node of level collision.
    constexpr int trianglesPerNode = 32;
    auto* mesh = dynamic_cast<lumora::scene::IMeshSceneNode*>(meshNode);
    if (!mesh || !mesh->getMesh())
        return nullptr;
    return new lumora::scene::COctTreeTriangleSelector(mesh->getMesh(), attachTo, trianglesPerNode, false);
}

} // namespace scenekinds
