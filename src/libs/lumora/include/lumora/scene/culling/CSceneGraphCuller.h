#pragma once
// The engine's culler: each frame it walks the scene graph depth first without recursion,
// skips invisible subtrees, tests each node's world box against the active camera's frustum
// by the node's culling type, and lets every node that survives register itself. A subtree
// that lies wholly inside the frustum registers without further tests.
#include "lumora/scene/culling/ICullerBase.h"

namespace lumora::scene {

class CSceneGraphCuller : public ICullerBase {
public:
    void start(CSceneManager* sceneManager, const boost::intrusive_ptr<ISceneNode>& node) override;
    void start(CSceneManager* sceneManager, const std::vector<boost::intrusive_ptr<ISceneNode>>& nodes) override;
};

} // namespace lumora::scene
