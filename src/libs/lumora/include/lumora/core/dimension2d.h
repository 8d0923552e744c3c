/*
 * Holds a width and a height as a plain value, zero by default, with exact comparison and no check
 * for negative sizes.
 */
#pragma once
// A width and a height.

namespace lumora::core {

template <class T>
class dimension2d {
public:
    constexpr dimension2d() : Width(0), Height(0) {}
    constexpr dimension2d(T width, T height) : Width(width), Height(height) {}

    constexpr bool operator==(const dimension2d& o) const { return Width == o.Width && Height == o.Height; }
    constexpr bool operator!=(const dimension2d& o) const { return !(*this == o); }

    constexpr dimension2d& set(T width, T height) { Width = width; Height = height; return *this; }
    // Computed in T, so the area of an int size must fit in int.
    constexpr T getArea() const { return Width * Height; }

    T Width;
    T Height;
};

using dimension2df = dimension2d<float>;
using dimension2di = dimension2d<int>;

} // namespace lumora::core
