#pragma once
// A camera that aims at another node's last computed world position, or, without one, 100
// units down its own local negative Z axis.
#include "lumora/scene/camera/CCameraSceneNode.h"

namespace lumora::scene {

class CCameraTargetTrackerSceneNode : public CCameraSceneNode {
public:
    using CCameraSceneNode::CCameraSceneNode;

    E_SCENE_NODE_TYPE getType() const override { return ESNT_CAMERA_TARGET_TRACKER; }
    boost::intrusive_ptr<ISceneNode> getTargetNode() const override { return TargetNode; }
    void setTarget(const core::vector3df& target) override { CCameraSceneNode::setTarget(target); }
    bool onRegisterSceneNode(const void* context) override;

protected:
    // Set by derived cameras (the scene database's).
    boost::intrusive_ptr<ISceneNode> TargetNode;
};

} // namespace lumora::scene
