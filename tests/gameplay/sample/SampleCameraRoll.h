#pragma once
// How far the active camera is rolled: the angle of its up axis out of the upright plane through
// its view, by the level's axis across the view.
#include "Scene/Manager/CustomSceneManager.h"

#include "lumora/scene/camera/ICameraSceneNode.h"

#include <algorithm>
#include <cmath>

namespace sampletest {

// Radians; a large value without a camera, so no check passes on it by chance.
inline float CameraRoll(CustomSceneManager& scene)
{
    auto const camera = scene.getActiveCamera();
    if (!camera)
        return 10.0f;
    lumora::core::vector3df const f = camera->getTarget() - camera->getAbsolutePosition();
    lumora::core::vector3df across(f.Z, 0.0f, -f.X);
    across.normalize();
    lumora::core::vector3df up = camera->getUpVector();
    up.normalize();
    return std::asin(std::min(1.0f, std::fabs(up.dotProduct(across))));
}

} // namespace sampletest
