/*
 * Holds the channels as separate floats, given directly or widened from a packed SColor; nothing
 * here clamps, so values below 0 or above 1 stay as given.
 */
#pragma once
// Floating-point colour: red, green, blue, alpha, 1.0 being full intensity.
#include "lumora/video/image/SColor.h"

namespace lumora::video {

class SColorf {
public:
    // Opaque black, whereas a default SColor has alpha 0.
    constexpr SColorf() : r(0.0f), g(0.0f), b(0.0f), a(1.0f) {}
    constexpr SColorf(float red, float green, float blue, float alpha = 1.0f)
        : r(red), g(green), b(blue), a(alpha) {}
    // Each byte times the float nearest 1/255.
    constexpr SColorf(SColor c)
        : r(float(c.getRed()) * (1.0f / 255.0f)), g(float(c.getGreen()) * (1.0f / 255.0f)),
          b(float(c.getBlue()) * (1.0f / 255.0f)), a(float(c.getAlpha()) * (1.0f / 255.0f)) {}

    // Exact comparison without tolerance: the smallest rounding difference counts as unequal, and
    // a NaN channel makes a colour differ from itself.
    constexpr bool operator==(const SColorf& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const SColorf& o) const { return !(*this == o); }

    constexpr float getRed() const { return r; }
    constexpr float getGreen() const { return g; }
    constexpr float getBlue() const { return b; }
    constexpr float getAlpha() const { return a; }

    float r;
    float g;
    float b;
    float a;
};

} // namespace lumora::video
