#pragma once
// The camera every database camera becomes: each frame its up vector and direction of view
// are the record's, turned by the node's world transformation.
#include "lumora/collada/node/CCameraSceneNode.h"

namespace lumora::collada {

class CCameraFreeSceneNode : public CCameraSceneNode {
public:
    using CCameraSceneNode::CCameraSceneNode;
    ~CCameraFreeSceneNode() override = default;

    bool onRegisterSceneNode(const void* context) override;
    scene::E_SCENE_NODE_TYPE getType() const override;
};

} // namespace lumora::collada
