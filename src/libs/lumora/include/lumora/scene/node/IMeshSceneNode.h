#pragma once
// The interface of nodes that show a mesh: the mesh accessors, the shadow-caster switch and
// the hand-over of culling data.
#include "lumora/scene/node/ISceneNode.h"
#include "lumora/video/mesh/IMesh.h"

namespace lumora::scene {

class IMeshSceneNode : public ISceneNode {
public:
    using ISceneNode::ISceneNode;

    // Sets or clears the shadow-caster flag; a caster also registers in the shadow pass.
    void setAsShadowCaster(bool caster) override;
    void getCullingData(ICullingDataConsumer& consumer) override;

    virtual void setMesh(const boost::intrusive_ptr<IMesh>& mesh) = 0;
    virtual const boost::intrusive_ptr<IMesh>& getMesh() const = 0;
};

} // namespace lumora::scene
