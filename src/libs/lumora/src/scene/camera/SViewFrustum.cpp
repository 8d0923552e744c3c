/*
 * Turns a view-projection matrix into six planes that face out of the visible volume, so a point
 * inside has a negative signed distance to them. setFrom derives the planes first, because
 * getFarCorner then intersects them to find the four far corners that span BoundingBox together
 * with the camera position.
 */
#include "lumora/scene/camera/SViewFrustum.h"

#include <cmath>

namespace lumora::scene {

SViewFrustum::SViewFrustum()
{
    // The lower corner lies above the upper one, so the box holds nothing until setFrom resets it.
    constexpr float F = std::numeric_limits<float>::max();
    for (auto& plane : Planes)
        plane = core::plane3d<float>(core::vector3df(0.0f, 1.0f, 0.0f), -0.0f);
    BoundingBox = core::aabbox3df(F, F, F, -F, -F, -F);
}

void SViewFrustum::setFrom(const core::matrix4& V, const core::vector3df& position)
{
    CameraPosition = position;
    // Column 3 plus or minus column c, scaled to a unit normal pointing out of the volume.
    auto plane = [&V](int c, float sign) {
        const core::vector3df normal(V[3] + sign * V[c], V[7] + sign * V[4 + c], V[11] + sign * V[8 + c]);
        const float d = V[15] + sign * V[12 + c];
        const float length = normal.getLength();
        // An infinite projection can leave the far plane with a zero normal; the scale of 0 then
        // yields an all-zero plane instead of a division by zero.
        const float scale = length != 0.0f ? -1.0f / length : 0.0f;
        return core::plane3d<float>(normal * scale, d * scale);
    };
    Planes[VF_FAR_PLANE] = plane(2, -1.0f);
    Planes[VF_NEAR_PLANE] = plane(2, 1.0f);
    Planes[VF_LEFT_PLANE] = plane(0, 1.0f);
    Planes[VF_RIGHT_PLANE] = plane(0, -1.0f);
    Planes[VF_BOTTOM_PLANE] = plane(1, 1.0f);
    Planes[VF_TOP_PLANE] = plane(1, -1.0f);

    BoundingBox.reset(CameraPosition);
    BoundingBox.addInternalPoint(getFarCorner(VF_TOP_PLANE, VF_LEFT_PLANE));
    BoundingBox.addInternalPoint(getFarCorner(VF_TOP_PLANE, VF_RIGHT_PLANE));
    BoundingBox.addInternalPoint(getFarCorner(VF_BOTTOM_PLANE, VF_LEFT_PLANE));
    BoundingBox.addInternalPoint(getFarCorner(VF_BOTTOM_PLANE, VF_RIGHT_PLANE));
}

core::vector3df SViewFrustum::getFarCorner(E_PLANE second, E_PLANE third) const
{
    const core::plane3d<float>& p1 = Planes[VF_FAR_PLANE];
    const core::plane3d<float>& p2 = Planes[second];
    const core::plane3d<float>& p3 = Planes[third];
    const double l1 = p1.Normal.getLengthSQ();
    const double l2 = p2.Normal.getLengthSQ();
    const double n12 = p1.Normal.dotProduct(p2.Normal);
    const double det = l1 * l2 - n12 * n12;
    // Parallel planes, or one with a zero normal, share no single line, so the origin is returned.
    if (std::fabs(det) < 1e-8)
        return core::vector3df(0.0f, 0.0f, 0.0f);
    // These weights give a point on the line shared by the first two planes, which the third plane
    // then cuts. For planes z = -10, y = 5 and x = -4 the point is (0, 5, -10) and the corner (-4,
    // 5, -10).
    const double c1 = (l2 * -p1.D + n12 * p2.D) / det;
    const double c2 = (l1 * -p2.D + n12 * p1.D) / det;
    const core::vector3df point = p1.Normal * static_cast<float>(c1) + p2.Normal * static_cast<float>(c2);
    const core::vector3df direction = p1.Normal.crossProduct(p2.Normal);
    const float along = p3.Normal.dotProduct(direction);
    if (along == 0.0f)
        return core::vector3df(0.0f, 0.0f, 0.0f);
    const float t = -(p3.Normal.dotProduct(point) + p3.D) / along;
    return point + direction * t;
}

} // namespace lumora::scene
