/*
 * Collects engine node type codes under short names, so that callers can compare them with
 * getType() directly, and groups the three mesh kinds in one test.
 */
#pragma once
// The node kinds the game's scene layer tells apart, by the engine's node type codes.
#include "lumora/collada/node/CMeshSceneNode.h"
#include "lumora/collada/node/CModularSkinnedMeshSceneNode.h"
#include "lumora/collada/node/CSceneNode.h"
#include "lumora/collada/node/CSkinnedMeshSceneNode.h"
#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/particles/forces/CForceSceneNode.h"

namespace scenekinds {

inline constexpr lumora::scene::E_SCENE_NODE_TYPE kRoot = lumora::collada::CRootSceneNode::Type;
inline constexpr lumora::scene::E_SCENE_NODE_TYPE kPlain = lumora::collada::CSceneNode::Type;
inline constexpr lumora::scene::E_SCENE_NODE_TYPE kMesh = lumora::collada::CMeshSceneNode::Type;
inline constexpr lumora::scene::E_SCENE_NODE_TYPE kSkinned = lumora::collada::CSkinnedMeshSceneNode::Type;
inline constexpr lumora::scene::E_SCENE_NODE_TYPE kModular = lumora::collada::CModularSkinnedMeshSceneNode::Type;
// The cast gives it the enum type of the constants above, as it does for the two codes below.
inline constexpr auto kForce = static_cast<lumora::scene::E_SCENE_NODE_TYPE>(lumora::ps::CForceSceneNode::TypeCode);
// The two camera codes differ in nothing but the case of their last letter, so the spelling
// matters.
inline constexpr auto kColladaCamera = static_cast<lumora::scene::E_SCENE_NODE_TYPE>(vnf::FourCC("daec"));
inline constexpr auto kFreeCamera = static_cast<lumora::scene::E_SCENE_NODE_TYPE>(vnf::FourCC("daeC"));

// The node must not be null; it is read without a test. A skinned or modular node counts as a
// mesh, a plain or root node does not.
inline bool IsMeshNode(lumora::scene::ISceneNode const* node)
{
    const lumora::scene::E_SCENE_NODE_TYPE type = node->getType();
    return type == kMesh || type == kSkinned || type == kModular;
}

} // namespace scenekinds
