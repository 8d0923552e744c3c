#pragma once
// A skinned mesh in the scene graph. Its vertices come out in world space while skinning is on,
// so the node then reports the identity as its placement and the mesh's own (world) box.
#include "lumora/collada/mesh/CSkinnedMesh.h"
#include "lumora/collada/node/CMeshSceneNode.h"

namespace lumora::collada {

class CSkinnedMeshSceneNode : public CMeshSceneNode {
public:
    static constexpr scene::E_SCENE_NODE_TYPE Type = static_cast<scene::E_SCENE_NODE_TYPE>(vnf::FourCC("daes"));

    CSkinnedMeshSceneNode(const boost::intrusive_ptr<ISkinnedMesh>& mesh, const SNode* node = nullptr, int id = 0,
                          const core::vector3df& position = core::vector3df(0.0f, 0.0f, 0.0f),
                          const core::quaternion& rotation = core::quaternion(),
                          const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f));

    void setIsSkinningEnabled(bool enabled) { Skinned->setIsSkinningEnabled(enabled); }
    const core::matrix4& getAbsoluteTransformation() const override;
    const core::aabbox3df& getTransformedBoundingBox() const override { return getBoundingBox(); }
    scene::E_SCENE_NODE_TYPE getType() const override { return Type; }

private:
    ISkinnedMesh* Skinned;
    mutable core::matrix4 Cached;
};

} // namespace lumora::collada
