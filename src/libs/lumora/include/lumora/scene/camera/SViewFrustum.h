#pragma once
// What a camera sees: its position, six planes with unit normals pointing out of the view
// volume (far, near, left, right, bottom, top) and a world box around the camera position and
// the four far corners, which the culler tests first.
#include "lumora/core/CMatrix4.h"
#include "lumora/core/aabbox3d.h"
#include "lumora/core/plane3d.h"
#include "lumora/core/vector3d.h"

#include <limits>

namespace lumora::scene {

struct SViewFrustum {
    enum E_PLANE { VF_FAR_PLANE = 0, VF_NEAR_PLANE, VF_LEFT_PLANE, VF_RIGHT_PLANE, VF_BOTTOM_PLANE, VF_TOP_PLANE, VF_PLANE_COUNT };

    SViewFrustum();

    // Planes from a view-projection matrix, then the box; the camera sits at position.
    void setFrom(const core::matrix4& viewProjection, const core::vector3df& position);

    // Where the far plane meets the two given planes; (0, 0, 0) when they meet in no point.
    core::vector3df getFarCorner(E_PLANE second, E_PLANE third) const;

    core::vector3df CameraPosition;
    core::plane3d<float> Planes[VF_PLANE_COUNT];
    core::aabbox3df BoundingBox;
};

} // namespace lumora::scene
