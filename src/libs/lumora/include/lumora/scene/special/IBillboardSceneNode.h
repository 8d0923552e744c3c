#pragma once
// The scene node base of billboards: the billboard interface on a node.
#include "lumora/scene/special/IBillboard.h"
#include "lumora/scene/node/ISceneNode.h"

namespace lumora::scene {

class IBillboardSceneNode : public IBillboard, public ISceneNode {
public:
    IBillboardSceneNode(int id, const core::vector3df& position);

    // The node itself, with no culling data.
    void getCullingData(ICullingDataConsumer& consumer) override;
};

} // namespace lumora::scene
