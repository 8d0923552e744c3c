#pragma once
// Places a light in the scene graph. The light's transformation source points at this node's
// world matrix, so moving the node moves the light without copying; a light still held
// elsewhere when the node dies keeps a private copy of the node's last matrix. Each frame the
// node registers in the light pass and hands the light to the driver's dynamic lights.
//
// The node's box stands for the light's reach and drives box culling: half-extent
// radius * radius / 2 (never less than the radius) for point and spot lights with a finite
// radius, nothing for directional lights; unbounded lights are not culled.
#include "lumora/scene/node/ISceneNode.h"
#include "lumora/video/driver/CLight.h"
#include "lumora/video/image/SColorf.h"

namespace lumora::scene {

class CLightSceneNode : public ISceneNode {
public:
    explicit CLightSceneNode(bool unused = false);
    CLightSceneNode(int id, const core::vector3df& position, const video::SColorf& color, float radius);
    ~CLightSceneNode() override;

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;
    bool onRegisterSceneNode(const void* context) override;
    void render(void* context) override;
    // Recomputed first when the light's type changed since the last computation.
    const core::aabbox3df& getBoundingBox() const override;
    void getCullingData(ICullingDataConsumer& consumer) override;
    // The node's own culling type; the base flag word's culling bits are not used.
    void setAutomaticCulling(const void* context, E_CULLING_TYPE type) override;
    E_CULLING_TYPE getAutomaticCulling(const void* context = nullptr) const override;
    E_SCENE_NODE_TYPE getType() const override { return ESNT_LIGHT; }
    boost::intrusive_ptr<ISceneNode> clone() const override;

    // Box and culling type from the light's type and radius.
    void doLightRecalc();

    const boost::intrusive_ptr<video::CLight>& getLight() const { return Light; }

protected:
    CLightSceneNode(const CLightSceneNode& other);

    video::STransformationSource* Source = nullptr;
    boost::intrusive_ptr<video::CLight> Light;
    std::uint16_t RememberedType;
    core::aabbox3df Box;
    E_CULLING_TYPE CullingType = EAC_OFF;
};

} // namespace lumora::scene
