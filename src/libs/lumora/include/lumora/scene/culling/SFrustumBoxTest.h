#pragma once
// The box-against-frustum test of the culler, by culling type. A point is outside plane i when
// dot(normal, p) + d > 0; the planes are stored far, near, left, right, bottom, top.
#include "lumora/core/aabbox3d.h"
#include "lumora/core/plane3d.h"

namespace lumora::scene {

enum E_CULL_RESULT : int { ECR_OUTSIDE = 0, ECR_INSIDE = 1, ECR_INTERSECTING = 2 };

struct SFrustumBoxTest {
    // planes: the six frustum planes; frustumBox: the frustum's bounding box.
    static E_CULL_RESULT test(const core::aabbox3d<float>& box, const core::plane3d<float>* planes,
                              const core::aabbox3d<float>& frustumBox, int cullingType)
    {
        switch (cullingType) {
        case 1:
            if (within(box, frustumBox))
                return ECR_INSIDE;
            return overlaps(box, frustumBox) ? ECR_INTERSECTING : ECR_OUTSIDE;
        case 2: {
            static const int all[6] = {0, 1, 2, 3, 4, 5};
            if (!overlaps(box, frustumBox))
                return ECR_OUTSIDE;
            return planeTest(box, planes, all, 6);
        }
        case 4: {
            // Far, left and right only.
            static const int three[3] = {0, 2, 3};
            if (!overlaps(box, frustumBox))
                return ECR_OUTSIDE;
            return planeTest(box, planes, three, 3);
        }
        default:
            return ECR_INTERSECTING;
        }
    }

    static bool within(const core::aabbox3d<float>& b, const core::aabbox3d<float>& f)
    {
        return b.MinEdge.X >= f.MinEdge.X && b.MinEdge.Y >= f.MinEdge.Y && b.MinEdge.Z >= f.MinEdge.Z &&
               b.MaxEdge.X <= f.MaxEdge.X && b.MaxEdge.Y <= f.MaxEdge.Y && b.MaxEdge.Z <= f.MaxEdge.Z;
    }

    static bool overlaps(const core::aabbox3d<float>& b, const core::aabbox3d<float>& f)
    {
        return b.MinEdge.X <= f.MaxEdge.X && b.MinEdge.Y <= f.MaxEdge.Y && b.MinEdge.Z <= f.MaxEdge.Z &&
               b.MaxEdge.X >= f.MinEdge.X && b.MaxEdge.Y >= f.MinEdge.Y && b.MaxEdge.Z >= f.MinEdge.Z;
    }

    static E_CULL_RESULT planeTest(const core::aabbox3d<float>& b, const core::plane3d<float>* planes,
                                   const int* indices, int count)
    {
        E_CULL_RESULT result = ECR_INSIDE;
        for (int k = 0; k < count; ++k) {
            const core::plane3d<float>& p = planes[indices[k]];
            const core::vector3d<float>& n = p.Normal;
            // The corner nearest to the outside, then the one farthest from it.
            const float nearX = n.X >= 0 ? b.MinEdge.X : b.MaxEdge.X;
            const float nearY = n.Y >= 0 ? b.MinEdge.Y : b.MaxEdge.Y;
            const float nearZ = n.Z >= 0 ? b.MinEdge.Z : b.MaxEdge.Z;
            if (n.X * nearX + n.Y * nearY + n.Z * nearZ + p.D > 0)
                return ECR_OUTSIDE;
            const float farX = n.X >= 0 ? b.MaxEdge.X : b.MinEdge.X;
            const float farY = n.Y >= 0 ? b.MaxEdge.Y : b.MinEdge.Y;
            const float farZ = n.Z >= 0 ? b.MaxEdge.Z : b.MinEdge.Z;
            if (n.X * farX + n.Y * farY + n.Z * farZ + p.D > 0)
                result = ECR_INTERSECTING;
        }
        return result;
    }
};

} // namespace lumora::scene
