#pragma once
// Triangle with corners A, B, C.
#include "lumora/core/plane3d.h"
#include "lumora/core/vector3d.h"

namespace lumora::core {

template <class T>
class triangle3d {
public:
    constexpr triangle3d() = default;
    constexpr triangle3d(const vector3d<T>& a, const vector3d<T>& b, const vector3d<T>& c)
        : pointA(a), pointB(b), pointC(c) {}

    constexpr bool operator==(const triangle3d& o) const
    {
        return pointA == o.pointA && pointB == o.pointB && pointC == o.pointC;
    }
    constexpr bool operator!=(const triangle3d& o) const { return !(*this == o); }

    constexpr void set(const vector3d<T>& a, const vector3d<T>& b, const vector3d<T>& c)
    {
        pointA = a;
        pointB = b;
        pointC = c;
    }

    // Unnormalised: (B - A) x (C - A).
    constexpr vector3d<T> getNormal() const { return (pointB - pointA).crossProduct(pointC - pointA); }

    plane3d<T> getPlane() const { return plane3d<T>(pointA, pointB, pointC); }

    // p1 and p2 on the same side of the line through a and b; on the line counts as the same side.
    constexpr bool isOnSameSide(const vector3d<T>& p1, const vector3d<T>& p2, const vector3d<T>& a,
                                const vector3d<T>& b) const
    {
        const vector3d<T> e = b - a;
        const vector3d<T> cp1 = e.crossProduct(p1 - a);
        const vector3d<T> cp2 = e.crossProduct(p2 - a);
        return cp1.dotProduct(cp2) >= T(0);
    }

    // For a point in the triangle's plane; edges and corners count as inside.
    constexpr bool isPointInside(const vector3d<T>& p) const
    {
        return isOnSameSide(p, pointA, pointB, pointC) && isOnSameSide(p, pointB, pointA, pointC)
            && isOnSameSide(p, pointC, pointA, pointB);
    }

    vector3d<T> pointA;
    vector3d<T> pointB;
    vector3d<T> pointC;
};

using triangle3df = triangle3d<float>;

} // namespace lumora::core
