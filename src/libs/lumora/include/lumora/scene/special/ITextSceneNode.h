#pragma once
// The scene node base of text nodes: the text interface on a node.
#include "lumora/scene/node/ISceneNode.h"
#include "lumora/scene/special/IText.h"

namespace lumora::scene {

class ITextSceneNode : public IText, public ISceneNode {
public:
    ITextSceneNode(int id, const core::vector3df& position);

    // The node itself, with no culling data.
    void getCullingData(ICullingDataConsumer& consumer) override;
};

} // namespace lumora::scene
