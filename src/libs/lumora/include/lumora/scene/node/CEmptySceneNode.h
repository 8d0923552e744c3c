#pragma once
// A node that draws nothing: a grouping and transform node. Its box is the unit cube
// (-1, -1, -1)-(1, 1, 1) around its origin.
#include "lumora/scene/node/ISceneNode.h"

namespace lumora::scene {

class CEmptySceneNode : public ISceneNode {
public:
    // In line, as the node's own constructor at rest.
    explicit CEmptySceneNode(int id = -1) : ISceneNode(SAtRest{}, id), Box(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f) {}
    CEmptySceneNode(SWorldLater, int id)
        : ISceneNode(SAtRest{}, SWorldLater{}, id), Box(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f)
    {
    }

    void render(void* context) override;
    const core::aabbox3df& getBoundingBox() const override;
    // Groups that know what they hold (a loaded model's root) keep a box of their content.
    void setBoundingBox(const core::aabbox3df& box) { Box = box; }
    E_SCENE_NODE_TYPE getType() const override;
    boost::intrusive_ptr<ISceneNode> clone() const override;

protected:
    core::aabbox3df Box;
};

} // namespace lumora::scene
