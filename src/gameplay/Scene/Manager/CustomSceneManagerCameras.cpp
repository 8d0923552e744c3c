// Switching the active camera: at once, with a blend of place, target and field of view, or with
// a blend of the field of view alone (aiming down the sights).
#include "Scene/Manager/CustomSceneManager.h"

#include "lumora/scene/camera/ICameraSceneNode.h"

#include <algorithm>

// Cuts any running blend short by setting both progress values to 1.0, which stands for finished,
// and then switches through the base class.
void CustomSceneManager::setActiveCamera(boost::intrusive_ptr<lumora::scene::ICameraSceneNode> const& camera)
{
    if (m_positionProgress < 1.0f || m_fovProgress < 1.0f)
        m_positionProgress = m_fovProgress = 1.0f;
    CSceneManager::setActiveCamera(camera);
}

void CustomSceneManager::setActiveCameraWithInterpolation(lumora::scene::ICameraSceneNode* camera, int ms)
{
    lumora::scene::ICameraSceneNode* active = getActiveCamera().get();
    // A field of view blend still under way is snapped to its end value, so the camera cloned
    // below starts from a settled view and not from a half-way one.
    if (m_fovProgress < 1.0f && active)
        active->setFOV(m_fovTo);
    if (!camera || !active || !m_interpolationCamera || ms <= 0) {
        setActiveCamera(boost::intrusive_ptr<lumora::scene::ICameraSceneNode>(camera));
        return;
    }
    m_positionProgress = 0.0f;
    // Share of the blend covered per second: 500 ms gives 2.0, 2000 ms gives 0.5. The ms <= 0 case
    // has already returned, so the division is sound.
    m_positionSpeed = 1000.0f / static_cast<float>(ms);
    m_interpolationFrom = active;
    m_interpolationTo = camera;
    CloneCamera(m_interpolationCamera.get(), active);
    // The base class is called directly because this class's own setActiveCamera would set the
    // progress just started back to 1.0.
    CSceneManager::setActiveCamera(m_interpolationCamera);
}

void CustomSceneManager::setActiveCameraWithFOVInterpolation(lumora::scene::ICameraSceneNode* camera, int ms, float targetFov)
{
    lumora::scene::ICameraSceneNode* active = getActiveCamera().get();
    if (m_fovProgress < 1.0f && active)
        active->setFOV(m_fovTo);
    // The blend starts from the view on screen. Without an active camera it starts from the new
    // camera's own value, and with neither camera it starts at the target, which leaves nothing to
    // blend.
    float const from = active ? active->getFOV() : (camera ? camera->getFOV() : targetFov);
    m_cameraAttachOffsetCaptured = false;
    m_interpolationFrom = active;
    m_fovFrom = from;
    m_fovTo = targetFov;
    if (ms <= 0) {
        m_fovProgress = 1.0f;
        if (camera)
            camera->setFOV(targetFov);
    } else {
        m_fovProgress = 0.0f;
        m_fovSpeed = 1000.0f / static_cast<float>(ms);
        // The new camera takes over the old field of view at once, so the switch itself shows no
        // jump in zoom.
        if (camera)
            camera->setFOV(from);
    }
    CSceneManager::setActiveCamera(boost::intrusive_ptr<lumora::scene::ICameraSceneNode>(camera));
}

// Gives the camera a blend is heading for, where getActiveCamera() may return the interpolation
// camera standing in for it.
boost::intrusive_ptr<lumora::scene::ICameraSceneNode> CustomSceneManager::getFinalActiveCamera() const
{
    if (m_interpolationTo)
        return boost::intrusive_ptr<lumora::scene::ICameraSceneNode>(m_interpolationTo);
    return getActiveCamera();
}
