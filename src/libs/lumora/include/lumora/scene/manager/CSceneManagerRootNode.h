#pragma once
// The root of a scene manager's graph: an empty node with id 0 named "Scene Manager Root".
// Its attributes are the scene manager's, so saving the root saves the scene's name, id and
// ambient light.
#include "lumora/scene/node/CEmptySceneNode.h"

namespace lumora::scene {

class CSceneManager;

class CSceneManagerRootNode : public CEmptySceneNode {
public:
    explicit CSceneManagerRootNode(CSceneManager* manager);

    E_SCENE_NODE_TYPE getType() const override { return ESNT_SCENE_MANAGER; }
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;

    CSceneManager* getOwner() const { return Owner; }

private:
    CSceneManager* Owner;
};

} // namespace lumora::scene
