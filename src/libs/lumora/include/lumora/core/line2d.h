/*
 * Stores two end points and works out the segment's vector, length and middle from them on each
 * call. Equality respects direction: a segment differs from its reverse unless both ends coincide.
 */
#pragma once
// A 2D segment from start to end.
#include "lumora/core/vector2d.h"

namespace lumora::core {

template <class T>
class line2d {
public:
    constexpr line2d() = default;
    constexpr line2d(T xa, T ya, T xb, T yb) : start(xa, ya), end(xb, yb) {}
    constexpr line2d(const vector2d<T>& s, const vector2d<T>& e) : start(s), end(e) {}

    constexpr bool operator==(const line2d& o) const { return start == o.start && end == o.end; }
    constexpr bool operator!=(const line2d& o) const { return !(*this == o); }

    constexpr vector2d<T> getVector() const { return end - start; }
    T getLength() const { return start.getDistanceFrom(end); }
    // For int the halves truncate towards zero: (0, 0) to (3, 5) gives (1, 2).
    constexpr vector2d<T> getMiddle() const { return (start + end) / T(2); }

    vector2d<T> start;
    vector2d<T> end;
};

using line2df = line2d<float>;
using line2di = line2d<int>;

} // namespace lumora::core
