#pragma once
// What scene construction asks of a force node built from a force record: where its placement
// comes from.
#include "lumora/scene/node/ISceneNode.h"

namespace lumora::ps {

class IForceSceneNode : public scene::ISceneNode {
public:
    using ISceneNode::ISceneNode;
    // With the record's absolute flag the force takes its placement from node's relative
    // transformation, otherwise from its own.
    virtual void setTransformationPtr(const boost::intrusive_ptr<scene::ISceneNode>& node) = 0;
};

} // namespace lumora::ps
