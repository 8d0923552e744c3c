#pragma once
// A database node with billboard parameters: at every update its world transformation is
// turned about its parent's position so that a chosen local direction faces the active camera,
// freely or by spinning about one axis. It draws nothing itself; its children are drawn under
// the turned transformation. The parameters are read from the record on every use.
#include "lumora/collada/node/CSceneNode.h"

namespace lumora::collada {

class CBillboardSceneNode : public CSceneNode {
public:
    static constexpr scene::E_SCENE_NODE_TYPE Type = static_cast<scene::E_SCENE_NODE_TYPE>(vnf::FourCC("daeb"));

    struct SParameters {
        std::uint32_t Kind = 0;      // 2: spin about the axis only
        std::uint32_t Alignment = 0; // 2: align with the camera's view axes
        core::vector3df Facing;
        core::vector3df Axis;
    };

    CBillboardSceneNode(const CColladaDatabase& database, const SNode* record);
    ~CBillboardSceneNode() override = default;

    const core::aabbox3df& getTransformedBoundingBox() const override;
    bool updateAbsolutePositionInternal() override;
    scene::E_SCENE_NODE_TYPE getType() const override { return Type; }
    void computeBoundingBox() override;

    // False when the record has no parameter block inside the file.
    bool getParameters(SParameters& out) const;
};

} // namespace lumora::collada
