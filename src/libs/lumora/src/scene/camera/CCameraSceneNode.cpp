/*
 * Builds a camera's projection, view and view frustum and hands the two matrices to the driver.
 * The value setters only mark the projection stale; it is rebuilt when next asked for or when the
 * node is registered. Registration rebuilds the view from the absolute position, Target and
 * UpVector, then the combined matrix, then ViewArea, an order that matters because each needs the
 * one before. Only the active camera is queued, and its render call uploads the matrices.
 */
#include "lumora/scene/camera/CCameraSceneNode.h"

#include "lumora/scene/manager/CSceneManager.h"

#include <cmath>

namespace lumora::scene {

namespace {

core::vector3df normalised(core::vector3df v)
{
    // A zero vector stays zero.
    if (v.getLengthSQ() != 0.0f)
        v.normalize();
    return v;
}

} // namespace

CCameraSceneNode::CCameraSceneNode(int id, const core::vector3df& position, const core::vector3df& target,
                                   bool farToInfinity)
    : ICameraSceneNode(id, position, core::vector3df(0.0f, 0.0f, 0.0f), core::vector3df(1.0f, 1.0f, 1.0f)),
      Target(target),
      FarToInfinity(farToInfinity)
{
}

// The given matrix is used as it is. Clearing the stale flag keeps it until a setter such as
// setFOV marks the projection stale again, after which it is rebuilt from the camera's own values.
void CCameraSceneNode::setProjectionMatrix(const core::matrix4& projection, bool isOrthogonal)
{
    Orthogonal = isOrthogonal;
    Projection = projection;
    CameraFlags &= static_cast<std::uint16_t>(~ECF_PROJECTION_STALE);
}

const core::matrix4& CCameraSceneNode::getProjectionMatrix() const
{
    if (CameraFlags & ECF_PROJECTION_STALE)
        const_cast<CCameraSceneNode*>(this)->recalculateProjectionMatrix();
    return Projection;
}

void CCameraSceneNode::setNearValue(float value)
{
    ZNear = value;
    markProjectionStale();
}

void CCameraSceneNode::setFarValue(float value)
{
    ZFar = value;
    markProjectionStale();
}

void CCameraSceneNode::setAspectRatio(float ratio)
{
    Aspect = ratio;
    markProjectionStale();
}

void CCameraSceneNode::setFOV(float fovy)
{
    Fovy = fovy;
    markProjectionStale();
}

void CCameraSceneNode::setFarToInifinity(bool infinite)
{
    FarToInfinity = infinite;
    markProjectionStale();
}

void CCameraSceneNode::setMAG(float mag)
{
    MAG = mag;
    markProjectionStale();
}

bool CCameraSceneNode::OnEvent(const vnf::CoreEvent& event)
{
    if (!InputReceiverEnabled)
        return false;
    for (const auto& animator : Animators)
        if (animator->isEventReceiverEnabled() && animator->OnEvent(event))
            return true;
    return false;
}

// Aspect, MAG and the distance between ZNear and ZFar are divisors in the forms that use them, so
// none of them may be 0 there.
void CCameraSceneNode::recalculateProjectionMatrix()
{
    float* m = Projection.pointer();
    for (int i = 0; i < 16; ++i)
        m[i] = 0.0f;
    const float n = ZNear, r = ZFar;
    if (isOrthogonal()) {
        // MAG is half the visible height: with MAG 10 and Aspect 2, x from -20 to 20 and y from
        // -10 to 10 map to -1 to 1.
        m[0] = 2.0f / (2.0f * MAG * Aspect);
        m[5] = 2.0f / (2.0f * MAG);
        m[10] = 2.0f / (n - r);
        m[14] = (n + r) / (n - r);
        m[15] = 1.0f;
    } else {
        const double h = 1.0 / std::tan(static_cast<double>(Fovy) / 2.0);
        m[0] = static_cast<float>(h / Aspect);
        m[5] = static_cast<float>(h);
        m[11] = -1.0f;
        if (FarToInfinity) {
            // This is the limit of the finite form as ZFar grows: the near plane still maps to -1,
            // and depth approaches 1 with distance without reaching it.
            m[10] = -1.0f;
            m[14] = -2.0f * n;
        } else {
            // The near plane maps to depth -1 and the far plane to 1. With n 1 and r 3, m[10] is
            // -2 and m[14] is -3, so z -1 gives -1 over w 1 and z -3 gives 3 over w 3.
            m[10] = -(n + r) / (r - n);
            m[14] = -2.0f * n * r / (r - n);
        }
    }
    Projection.setDefinitelyIdentityMatrix(false);
    CameraFlags &= static_cast<std::uint16_t>(~ECF_PROJECTION_STALE);
}

void CCameraSceneNode::recalculateMatrices()
{
    if (CameraFlags & ECF_PROJECTION_STALE)
        recalculateProjectionMatrix();
    const core::vector3df P = getAbsolutePosition();
    core::vector3df up = normalised(UpVector);
    const core::vector3df direction = normalised(Target - P);
    // Looking straight up or down: nudge the up vector so the axes stay defined.
    if (std::fabs(std::fabs(direction.dotProduct(up)) - 1.0f) <= 1e-6f)
        up.X += 0.5f;

    // The z axis points from the target back to the camera, so the view looks along negative Z.
    // Looking straight down with up (0, 1, 0), the nudged up is (0.5, 1, 0) and z is (0, 1, 0), so
    // x comes out as (0, 0, 1) instead of zero.
    const core::vector3df z = normalised(P - Target);
    const core::vector3df x = normalised(up.crossProduct(z));
    const core::vector3df y = z.crossProduct(x);
    float* v = View.pointer();
    v[0] = x.X;
    v[4] = x.Y;
    v[8] = x.Z;
    v[1] = y.X;
    v[5] = y.Y;
    v[9] = y.Z;
    v[2] = z.X;
    v[6] = z.Y;
    v[10] = z.Z;
    v[3] = v[7] = v[11] = 0.0f;
    v[12] = -x.dotProduct(P);
    v[13] = -y.dotProduct(P);
    v[14] = -z.dotProduct(P);
    v[15] = 1.0f;
    View.setDefinitelyIdentityMatrix(false);

    ViewProjection.setbyproduct(Projection, View);
    InverseView = View;
    InverseView.makeInverse();
    recalculateViewArea();
}

void CCameraSceneNode::recalculateViewArea()
{
    ViewArea.setFrom(ViewProjection, getAbsolutePosition());
    ViewAreaComputed = true;
}

bool CCameraSceneNode::isActiveCamera() const
{
    return SceneManager != nullptr && SceneManager->getActiveCamera().get() == this;
}

float CCameraSceneNode::renderTargetAspect() const
{
    video::IVideoDriver* driver = SceneManager != nullptr ? SceneManager->getVideoDriver() : nullptr;
    const video::IRenderTarget* target = driver != nullptr ? driver->getCurrentRenderTarget() : nullptr;
    if (target == nullptr)
        return 4.0f / 3.0f;
    const auto& size = target->getSize();
    // A zero-height target (a minimised window) would give an infinite ratio.
    if (size.Height == 0)
        return 4.0f / 3.0f;
    return static_cast<float>(size.Width) / static_cast<float>(size.Height);
}

void CCameraSceneNode::onChangedSceneManager()
{
    Aspect = renderTargetAspect();
    markProjectionStale();
}

void CCameraSceneNode::remove()
{
    // The active slot is emptied before the base call, while SceneManager can still be used, so
    // the manager is not left with a removed camera as its active one.
    if (isActiveCamera())
        SceneManager->setActiveCamera(nullptr);
    ICameraSceneNode::remove();
}

// Cameras are not copied: callers get a null pointer and have to test for it.
boost::intrusive_ptr<ISceneNode> CCameraSceneNode::clone() const
{
    return {};
}

bool CCameraSceneNode::onRegisterSceneNode(const void* context)
{
    recalculateMatrices();
    if (isActiveCamera())
        SceneManager->registerNode(this, context, nullptr, nullptr, ESNRP_CAMERA, nullptr, ESNRP_NODE_LAYER);
    return true;
}

void CCameraSceneNode::render(void*)
{
    video::IVideoDriver* driver = SceneManager != nullptr ? SceneManager->getVideoDriver() : nullptr;
    if (driver == nullptr)
        return;
    driver->setTransform(video::ETS_PROJECTION, getProjectionMatrix());
    driver->setTransform(video::ETS_VIEW, View);
}

void CCameraSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    ICameraSceneNode::serializeAttributes(out, options);
    if (out == nullptr)
        return;
    out->addVector3d("Target", Target, false);
    out->addVector3d("UpVector", UpVector, false);
    out->addFloat("Fovy", Fovy, false);
    out->addFloat("Aspect", Aspect, false);
    out->addFloat("ZNear", ZNear, false);
    out->addFloat("ZFar", ZFar, false);
}

// Attributes that are absent leave the camera's current values in place, so a file may hold only
// some of them.
void CCameraSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    ICameraSceneNode::deserializeAttributes(in, options);
    if (in == nullptr)
        return;
    if (in->existsAttribute("Target"))
        Target = in->getVector3d("Target");
    if (in->existsAttribute("UpVector"))
        UpVector = in->getVector3d("UpVector");
    if (in->existsAttribute("Fovy"))
        Fovy = in->getFloat("Fovy");
    if (in->existsAttribute("ZNear"))
        ZNear = in->getFloat("ZNear");
    if (in->existsAttribute("ZFar"))
        ZFar = in->getFloat("ZFar");
    // The ratio belongs to the render target, not to the file.
    Aspect = renderTargetAspect();
    markProjectionStale();
}

} // namespace lumora::scene
