#pragma once
// A scene node that defines how the scene is seen: a target and up vector, view and projection
// matrices and the view frustum the culler tests against. Cameras are never culled and receive
// input events for their animators.
#include "lumora/scene/node/ISceneNode.h"
#include "lumora/scene/camera/SViewFrustum.h"
#include "vnf/events/EventReceiver.h"

namespace lumora::scene {

class ICameraSceneNode : public ISceneNode, public vnf::EventReceiver {
public:
    // rotation: Euler angles in radians.
    ICameraSceneNode(int id, const core::vector3df& position, const core::vector3df& rotation,
                     const core::vector3df& scale);

    virtual void setProjectionMatrix(const core::matrix4& projection, bool isOrthogonal) = 0;
    virtual const core::matrix4& getProjectionMatrix() const = 0;
    virtual const core::matrix4& getViewMatrix() const = 0;
    virtual void setTarget(const core::vector3df& target) = 0;
    virtual const core::vector3df& getTarget() const = 0;
    virtual boost::intrusive_ptr<ISceneNode> getTargetNode() const = 0;
    virtual void setUpVector(const core::vector3df& up) = 0;
    virtual const core::vector3df& getUpVector() const = 0;
    virtual float getNearValue() const = 0;
    virtual float getFarValue() const = 0;
    virtual float getAspectRatio() const = 0;
    virtual float getFOV() const = 0;
    virtual bool getFarToInifinity() = 0;
    virtual void setNearValue(float value) = 0;
    virtual void setFarValue(float value) = 0;
    virtual void setAspectRatio(float ratio) = 0;
    virtual void setFOV(float fovy) = 0;
    virtual void setFarToInifinity(bool infinite) = 0;
    virtual const SViewFrustum& getViewFrustum() const = 0;
    virtual void setInputReceiverEnabled(bool enabled) = 0;
    virtual bool isInputReceiverEnabled() const = 0;
    virtual bool isOrthogonal() const { return Orthogonal; }

    // A camera is never culled.
    E_CULLING_TYPE getAutomaticCulling(const void* context = nullptr) const override;
    void getCullingData(ICullingDataConsumer& consumer) override;

protected:
    bool Orthogonal = false;
};

} // namespace lumora::scene
