#pragma once
// The engine's camera: a right-handed look-at view from its world position to the target, an
// OpenGL-style projection (perspective, perspective with an infinitely far plane, or
// orthographic with half height MAG) and the frustum built from both.
//
// The view and frustum are rebuilt each time the camera registers (once per draw while it is
// the active camera); the projection only after one of its parameters changed. Until the
// camera joins a scene manager its aspect ratio is 4/3; joining takes the ratio of the driver's
// current render target.
#include "lumora/scene/camera/ICameraSceneNode.h"

namespace lumora::scene {

class CCameraSceneNode : public ICameraSceneNode {
public:
    CCameraSceneNode(int id, const core::vector3df& position, const core::vector3df& target, bool farToInfinity = false);

    void setProjectionMatrix(const core::matrix4& projection, bool isOrthogonal) override;
    const core::matrix4& getProjectionMatrix() const override;
    const core::matrix4& getViewMatrix() const override { return View; }
    void setTarget(const core::vector3df& target) override { Target = target; }
    const core::vector3df& getTarget() const override { return Target; }
    boost::intrusive_ptr<ISceneNode> getTargetNode() const override { return {}; }
    void setUpVector(const core::vector3df& up) override { UpVector = up; }
    const core::vector3df& getUpVector() const override { return UpVector; }
    float getNearValue() const override { return ZNear; }
    float getFarValue() const override { return ZFar; }
    float getAspectRatio() const override { return Aspect; }
    float getFOV() const override { return Fovy; }
    bool getFarToInifinity() override { return FarToInfinity; }
    void setNearValue(float value) override;
    void setFarValue(float value) override;
    void setAspectRatio(float ratio) override;
    void setFOV(float fovy) override;
    void setFarToInifinity(bool infinite) override;
    const SViewFrustum& getViewFrustum() const override { return ViewArea; }
    void setInputReceiverEnabled(bool enabled) override { InputReceiverEnabled = enabled; }
    bool isInputReceiverEnabled() const override { return InputReceiverEnabled; }

    // Offers the event to the animators that take events, in order; true at the first that
    // consumes it. False while input is off.
    bool OnEvent(const vnf::CoreEvent& event) override;
    virtual float getMAG() const { return MAG; }
    virtual void setMAG(float mag);
    virtual void recalculateProjectionMatrix();

    // Projection when stale, view, view-projection, inverse view, then the frustum.
    void recalculateMatrices();
    void recalculateViewArea();

    const core::matrix4& getViewProjectionMatrix() const { return ViewProjection; }
    const core::matrix4& getInverseViewMatrix() const { return InverseView; }
    bool isViewAreaComputed() const { return ViewAreaComputed; }

    void onChangedSceneManager() override;
    // Leaves the scene manager without an active camera when this one was it.
    void remove() override;
    // Cameras are not copied: empty.
    boost::intrusive_ptr<ISceneNode> clone() const override;
    bool onRegisterSceneNode(const void* context) override;
    // Hands projection and view to the driver.
    void render(void* context) override;
    // The frustum's box, in world space.
    const core::aabbox3df& getBoundingBox() const override { return ViewArea.BoundingBox; }
    E_SCENE_NODE_TYPE getType() const override { return ESNT_CAMERA; }

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;

protected:
    enum E_CAMERA_FLAG : std::uint16_t { ECF_PROJECTION_STALE = 2 };

    bool isActiveCamera() const;
    // The width over height of the driver's current render target; 4/3 without one.
    float renderTargetAspect() const;
    void markProjectionStale() { CameraFlags |= ECF_PROJECTION_STALE; }

    core::vector3df Target;
    core::vector3df UpVector{0.0f, 1.0f, 0.0f};
    // Set before use so an orthographic projection recomputed before setMAG is defined.
    float MAG = 1.0f;
    float Fovy = 1.2566371f;
    float Aspect = 4.0f / 3.0f;
    float ZNear = 1.0f;
    float ZFar = 3000.0f;
    bool FarToInfinity;
    bool InputReceiverEnabled = true;
    SViewFrustum ViewArea;
    core::matrix4 View;
    mutable core::matrix4 Projection;
    core::matrix4 ViewProjection;
    core::matrix4 InverseView;
    mutable std::uint16_t CameraFlags = ECF_PROJECTION_STALE;
    bool ViewAreaComputed = false;
};

} // namespace lumora::scene
