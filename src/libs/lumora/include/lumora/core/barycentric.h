#pragma once
// Barycentric coordinates. Degenerate input (a zero determinant) gives non-finite weights;
// callers pass proper triangles and tetrahedra.
#include "lumora/core/vector2d.h"
#include "lumora/core/vector3d.h"
#include "lumora/core/vector4d.h"

namespace lumora::core {

// (u, v, w) with p = u a + v b + w c.
template <class T>
constexpr vector3d<T> getBarycentricCoordinates(const vector2d<T>& p, const vector2d<T>& a,
                                                const vector2d<T>& b, const vector2d<T>& c)
{
    const T det = (b.Y - c.Y) * (a.X - c.X) + (c.X - b.X) * (a.Y - c.Y);
    const T u = ((b.Y - c.Y) * (p.X - c.X) + (c.X - b.X) * (p.Y - c.Y)) / det;
    const T v = ((a.X - c.X) * (p.Y - c.Y) - (a.Y - c.Y) * (p.X - c.X)) / det;
    return vector3d<T>(u, v, T(1) - u - v);
}

// The same with the third corner at the origin.
template <class T>
constexpr vector3d<T> getBarycentricCoordinates(const vector2d<T>& p, const vector2d<T>& a,
                                                const vector2d<T>& b)
{
    const T det = a.X * b.Y - a.Y * b.X;
    const T u = (p.X * b.Y - p.Y * b.X) / det;
    const T v = (a.X * p.Y - a.Y * p.X) / det;
    return vector3d<T>(u, v, T(1) - u - v);
}

// Weights of the tetrahedron corners a, b, c, d for the point p.
template <class T>
constexpr vector4d<T> getBarycentricCoordinates(const vector3d<T>& p, const vector3d<T>& a,
                                                const vector3d<T>& b, const vector3d<T>& c,
                                                const vector3d<T>& d)
{
    // Columns e1, e2, e3 of the edge matrix; solve E (u, v, w) = r through its adjugate.
    const vector3d<T> e1 = a - d, e2 = b - d, e3 = c - d, r = p - d;
    const vector3d<T> c23 = e2.crossProduct(e3);
    const vector3d<T> c31 = e3.crossProduct(e1);
    const vector3d<T> c12 = e1.crossProduct(e2);
    const T det = e1.dotProduct(c23);
    const T u = r.dotProduct(c23) / det;
    const T v = r.dotProduct(c31) / det;
    const T w = r.dotProduct(c12) / det;
    return vector4d<T>(u, v, w, T(1) - u - v - w);
}

} // namespace lumora::core
