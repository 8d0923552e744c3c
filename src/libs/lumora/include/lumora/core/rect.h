/*
 * Derives size, centre and containment from two corners that are kept exactly as given. Nothing
 * orders them: containment needs the first corner to be no greater than the second on both axes,
 * otherwise no point is inside.
 */
#pragma once
// Axis-aligned rectangle given by two corners, stored first corner then second corner.
#include "lumora/core/vector2d.h"

namespace lumora::core {

template <class T>
class rect {
public:
    constexpr rect() = default;
    constexpr rect(T x, T y, T x2, T y2) : UpperLeftCorner(x, y), LowerRightCorner(x2, y2) {}
    constexpr rect(const vector2d<T>& upperLeft, const vector2d<T>& lowerRight)
        : UpperLeftCorner(upperLeft), LowerRightCorner(lowerRight) {}

    constexpr bool operator==(const rect& o) const
    {
        return UpperLeftCorner == o.UpperLeftCorner && LowerRightCorner == o.LowerRightCorner;
    }
    constexpr bool operator!=(const rect& o) const { return !(*this == o); }

    // A plain difference, negative when the corners are swapped. With int corners at 0 and 9 it is
    // 9, although isPointInside accepts ten integer positions.
    constexpr T getWidth() const { return LowerRightCorner.X - UpperLeftCorner.X; }
    constexpr T getHeight() const { return LowerRightCorner.Y - UpperLeftCorner.Y; }
    constexpr T getArea() const { return getWidth() * getHeight(); }

    constexpr vector2d<T> getCenter() const
    {
        // Halved in float and cast back, so int centres truncate towards zero: 1 and 4 give 2.5,
        // then 2.
        return vector2d<T>(static_cast<T>((UpperLeftCorner.X + LowerRightCorner.X) * 0.5f),
                           static_cast<T>((UpperLeftCorner.Y + LowerRightCorner.Y) * 0.5f));
    }

    // All four edges count as inside.
    constexpr bool isPointInside(const vector2d<T>& p) const
    {
        return UpperLeftCorner.X <= p.X && p.X <= LowerRightCorner.X && UpperLeftCorner.Y <= p.Y
            && p.Y <= LowerRightCorner.Y;
    }

    vector2d<T> UpperLeftCorner;
    vector2d<T> LowerRightCorner;
};

using rectf = rect<float>;
using recti = rect<int>;

} // namespace lumora::core
