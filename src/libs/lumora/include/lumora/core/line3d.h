/*
 * Stores two end points and works out vector, length and middle from them on each call, leaving
 * the arithmetic to vector3d. The box's segment test reads the two ends directly.
 */
#pragma once
// A 3D segment from start to end.
#include "lumora/core/vector3d.h"

namespace lumora::core {

template <class T>
class line3d {
public:
    constexpr line3d() = default;
    constexpr line3d(T xa, T ya, T za, T xb, T yb, T zb) : start(xa, ya, za), end(xb, yb, zb) {}
    constexpr line3d(const vector3d<T>& s, const vector3d<T>& e) : start(s), end(e) {}

    constexpr bool operator==(const line3d& o) const { return start == o.start && end == o.end; }
    constexpr bool operator!=(const line3d& o) const { return !(*this == o); }

    constexpr vector3d<T> getVector() const { return end - start; }
    // For int the root is truncated: (0, 0, 0) to (1, 1, 1) gives 1.
    T getLength() const { return start.getDistanceFrom(end); }
    constexpr vector3d<T> getMiddle() const { return (start + end) / T(2); }

    vector3d<T> start;
    vector3d<T> end;
};

using line3df = line3d<float>;
using line3di = line3d<int>;

} // namespace lumora::core
