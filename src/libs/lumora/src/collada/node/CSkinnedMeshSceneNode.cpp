/*
 * Makes a mesh node report the world transform that its skinned mesh derives from the node's own,
 * worked out again on every call.
 */
#include "lumora/collada/node/CSkinnedMeshSceneNode.h"

namespace lumora::collada {

CSkinnedMeshSceneNode::CSkinnedMeshSceneNode(const boost::intrusive_ptr<ISkinnedMesh>& mesh, const SNode* node,
                                             int id, const core::vector3df& position,
                                             const core::quaternion& rotation, const core::vector3df& scale)
    : CMeshSceneNode(mesh, node, id, position, rotation, scale), Skinned(mesh.get())
{
}

const core::matrix4& CSkinnedMeshSceneNode::getAbsoluteTransformation() const
{
    const core::matrix4& own = CMeshSceneNode::getAbsoluteTransformation();
    const core::matrix4 t = Skinned->getTransform(own);
    if (t.getDefinitelyIdentityMatrix())
        return core::IdentityMatrix;
    // Callers get a reference to this one stored matrix, so a later call that reaches here changes
    // what they see.
    Cached = t;
    return Cached;
}

} // namespace lumora::collada
