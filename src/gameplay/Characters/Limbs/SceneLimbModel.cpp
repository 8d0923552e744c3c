/*
 * Turns integer bone ids into calls on a model's scene nodes, and mesh indices into calls on its
 * modular skinned meshes. The meshes are gathered once, at construction, while a bone gets its id
 * when a lookup first reaches its node. Callers therefore start from FindBone or BoneParent and
 * pass the id on to the getters and setters, which return a default or do nothing for an id
 * outside the list. Nodes and meshes are held as raw pointers, so the scene object's tree must
 * outlive this adapter.
 */
#include "Characters/Limbs/SceneLimbModel.h"

#include "Scene/Engine/CustomModularSkinnedMesh.h"
#include "Scene/Objects/SceneNodeChildren.h"
#include "Scene/Objects/SceneObject.h"
#include "InGame/GameWorldScene.h"
#include "World/Objects/GameObject.h"

#include "lumora/collada/node/CModularSkinnedMeshSceneNode.h"
#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/core/quaternion.h"
#include "lumora/scene/node/ISceneNode.h"

#include <algorithm>
#include <cmath>

using lumora::scene::ISceneNode;

namespace {

// Walks depth first and adds a node before its children, so a mesh's index in the list follows
// from the shape of the tree.
void CollectModularMeshes(ISceneNode* node, std::vector<lumora::collada::CModularSkinnedMesh*>& out)
{
    if (!node)
        return;
    if (node->getType() == lumora::collada::CModularSkinnedMeshSceneNode::Type)
        if (auto* modular = dynamic_cast<lumora::collada::CModularSkinnedMeshSceneNode*>(node))
            out.push_back(&modular->getModularMesh());
    for (auto const& child : ChildrenOf(node))
        CollectModularMeshes(child.get(), out);
}

// Euler angles (radians) of a rotation, the inverse of the quaternion's own set(x, y, z).
lumora::core::vector3df EulerOf(lumora::core::quaternion const& q)
{
    // A quarter turn about X has W = X = 0.7071 and Y = Z = 0: sinrCosp is 1, cosrCosp is 0, and
    // atan2 gives pi/2 for X while the other two angles stay 0.
    float const sinrCosp = 2.0f * (q.W * q.X + q.Y * q.Z);
    float const cosrCosp = 1.0f - 2.0f * (q.X * q.X + q.Y * q.Y);
    // Rounding can carry the sine slightly past 1, for instance to 1.0000001, and asin would then
    // return NaN. The clamp keeps it in range.
    float const sinp = std::clamp(2.0f * (q.W * q.Y - q.Z * q.X), -1.0f, 1.0f);
    float const sinyCosp = 2.0f * (q.W * q.Z + q.X * q.Y);
    float const cosyCosp = 1.0f - 2.0f * (q.Y * q.Y + q.Z * q.Z);
    return {std::atan2(sinrCosp, cosrCosp), std::asin(sinp), std::atan2(sinyCosp, cosyCosp)};
}

} // namespace

std::unique_ptr<SceneLimbModel> SceneLimbModel::Of(LevelSceneObject* model)
{
    auto* level = dynamic_cast<SceneLevelObject*>(model);
    if (!level)
        return nullptr;
    // The constructor does the search for meshes, so the adapter has to exist before it can be
    // rejected for having none.
    auto limbs = std::make_unique<SceneLimbModel>(level->Object());
    if (limbs->m_meshes.empty())
        return nullptr;
    return limbs;
}

SceneLimbModel::SceneLimbModel(SceneObject& object) : m_object(object)
{
    CollectModularMeshes(object.GetRootNode(), m_meshes);
}

ISceneNode* SceneLimbModel::Node(int bone) const
{
    return bone >= 0 && static_cast<std::size_t>(bone) < m_bones.size() ? m_bones[static_cast<std::size_t>(bone)] : nullptr;
}

// Returns the node's existing id or appends the node and returns the new index. Entries must not
// be removed or reordered, because callers keep these ids. The list is mutable so that const
// lookups can number a bone.
int SceneLimbModel::IdOf(ISceneNode* node) const
{
    if (!node)
        return -1;
    auto const found = std::find(m_bones.begin(), m_bones.end(), node);
    if (found != m_bones.end())
        return static_cast<int>(found - m_bones.begin());
    m_bones.push_back(node);
    return static_cast<int>(m_bones.size()) - 1;
}

std::vector<int> SceneLimbModel::ModularMeshCategories() const
{
    // Entry i describes m_meshes[i], so a position in this result is the mesh index that MapBone
    // and UnmapBone take.
    std::vector<int> categories;
    for (lumora::collada::CModularSkinnedMesh* mesh : m_meshes)
        categories.push_back(mesh->getCategoryCount());
    return categories;
}

int SceneLimbModel::FindBone(char const* name) const
{
    return IdOf(m_object.FindNodeByNameInThisLSDBOnly(name));
}

int SceneLimbModel::BoneParent(int bone) const
{
    // The parent is numbered too if it has not been seen before; -1 means an unknown bone or a
    // root without a parent.
    ISceneNode* node = Node(bone);
    return node ? IdOf(node->getParent()) : -1;
}

SceneLimbModel::vec3 SceneLimbModel::BonePosition(int bone) const
{
    ISceneNode* node = Node(bone);
    return node ? node->getPosition() : vec3();
}

SceneLimbModel::vec3 SceneLimbModel::BoneRotation(int bone) const
{
    ISceneNode* node = Node(bone);
    return node ? EulerOf(node->getRotation()) : vec3();
}

SceneLimbModel::vec3 SceneLimbModel::BoneAbsolutePosition(int bone) const
{
    ISceneNode* node = Node(bone);
    if (!node)
        return {};
    node->updateAbsolutePosition(false);
    return node->getAbsolutePosition();
}

bool SceneLimbModel::FirstChildAbsolutePosition(int bone, vec3& position) const
{
    ISceneNode* node = Node(bone);
    // An unknown bone gives an empty list and takes the same exit as a bone without children,
    // leaving position untouched.
    auto const children = node ? ChildrenOf(node) : decltype(ChildrenOf(node)){};
    if (children.empty())
        return false;
    node->updateAbsolutePosition(true);
    position = children.front()->getAbsolutePosition();
    return true;
}

void SceneLimbModel::AttachBoneToObject(int bone, GameObject& carrier)
{
    auto* model = dynamic_cast<SceneLevelObject*>(carrier.Get3DObject());
    if (ISceneNode* node = Node(bone); node && model)
        SceneObject::AttachNodeTo(node, model->Object().GetRootNode());
}

void SceneLimbModel::AttachBone(int bone, int parent)
{
    ISceneNode* node = Node(bone);
    ISceneNode* to = Node(parent);
    if (!node || !to)
        return;
    SceneObject::AttachNodeTo(node, to);
    // Back as the parent's first child: the others go round behind it.
    for (std::size_t turns = to->getChildren().size(); turns > 0; --turns) {
        // With children A, B, node, the first turn gives B, node, A and the second node, A, B, so
        // the others keep their relative order. The intrusive pointer holds the child alive
        // between removeChild and addChild, and the turn count bounds the loop.
        boost::intrusive_ptr<ISceneNode> const first = ChildrenOf(to).front();
        if (first.get() == node)
            break;
        to->removeChild(first);
        to->addChild(first);
    }
}

void SceneLimbModel::SetBonePosition(int bone, vec3 const& position)
{
    if (ISceneNode* node = Node(bone))
        node->setPosition(position);
}

void SceneLimbModel::SetBoneRotation(int bone, vec3 const& rotation)
{
    // Takes radians in the convention EulerOf returns, so a value read with BoneRotation can be
    // written back here.
    if (ISceneNode* node = Node(bone))
        node->setRotation(lumora::core::quaternion(rotation.X, rotation.Y, rotation.Z));
}

void SceneLimbModel::MapBone(int mesh, int category, char const* const* from, char const* const* to, int count)
{
    if (mesh < 0 || static_cast<std::size_t>(mesh) >= m_meshes.size())
        return;
    CustomModularSkinnedMesh::MapBone(*m_meshes[static_cast<std::size_t>(mesh)], category, const_cast<char const**>(from),
                                      const_cast<char const**>(to), count);
}

void SceneLimbModel::UnmapBone(int mesh, int category)
{
    if (mesh >= 0 && static_cast<std::size_t>(mesh) < m_meshes.size())
        CustomModularSkinnedMesh::UnmapBone(*m_meshes[static_cast<std::size_t>(mesh)], category);
}
