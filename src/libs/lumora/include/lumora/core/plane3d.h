#pragma once
// The points P with Normal . P + D = 0.
#include <cmath>

#include "lumora/core/vector3d.h"

namespace lumora::core {

template <class T>
class plane3d {
public:
    constexpr plane3d() : Normal(0, 1, 0), D(0) {}
    constexpr plane3d(const vector3d<T>& normal, T d) : Normal(normal), D(d) {}
    constexpr plane3d(const vector3d<T>& point, const vector3d<T>& normal)
        : Normal(normal), D(-point.dotProduct(normal)) {}
    plane3d(const vector3d<T>& p1, const vector3d<T>& p2, const vector3d<T>& p3) { setPlane(p1, p2, p3); }

    constexpr bool operator==(const plane3d& o) const { return Normal == o.Normal && D == o.D; }
    constexpr bool operator!=(const plane3d& o) const { return !(*this == o); }

    constexpr void setPlane(const vector3d<T>& point, const vector3d<T>& normal)
    {
        Normal = normal;
        D = -point.dotProduct(normal);
    }

    // Collinear points leave a zero normal (and D 0): no error is raised.
    void setPlane(const vector3d<T>& p1, const vector3d<T>& p2, const vector3d<T>& p3)
    {
        Normal = (p2 - p1).crossProduct(p3 - p1);
        Normal.normalize();
        D = -Normal.dotProduct(p1);
    }

    // Signed distance for a unit normal (scaled by the normal's length otherwise).
    constexpr T getDistanceTo(const vector3d<T>& point) const { return point.dotProduct(Normal) + D; }

    // The point of the plane closest to the origin (unit normal).
    constexpr vector3d<T> getMemberPoint() const { return Normal * -D; }

    // Intersection with the line through linePoint along lineVect; false when parallel.
    bool getIntersectionWithLine(const vector3d<T>& linePoint, const vector3d<T>& lineVect,
                                 vector3d<T>& outIntersection) const
    {
        const T t2 = Normal.dotProduct(lineVect);
        if (t2 == T(0))
            return false;
        const T t = -(Normal.dotProduct(linePoint) + D) / t2;
        outIntersection = linePoint + lineVect * t;
        return true;
    }

    vector3d<T> Normal;
    T D;
};

using plane3df = plane3d<float>;

} // namespace lumora::core
