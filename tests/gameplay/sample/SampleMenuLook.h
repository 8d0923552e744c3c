#pragma once
// The graded look the main menu asks for over its 3-D scene, worked out as the menu's effect
// draws it: the mean of four samples stepping from a pixel towards the effect's centre, mixed
// towards its grey, multiplied and lifted by the effect's colours.
#include "Effects/EffectParam.h"
#include "Effects/PostEffects.h"

// An effect object owns its material.
#include "lumora/video/material/CMaterial.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace sampletest {

// The effect's values as the game sets them.
inline PostEffects::EffectParamMenuBackground const& MenuLookValues()
{
    static PostEffects::EffectParamMenuBackground const look;
    return look;
}

// A colour (0 to 255 a channel) as the look gives it, before the frame rounds it.
inline std::array<float, 3> MenuLookOf(std::array<float, 3> const& c)
{
    PostEffects::EffectParamMenuBackground const& look = MenuLookValues();
    float const grey = 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
    float const multiply[3] = {look.multiplyColor.X, look.multiplyColor.Y, look.multiplyColor.Z};
    float const add[3] = {look.additiveColor.X, look.additiveColor.Y, look.additiveColor.Z};
    std::array<float, 3> out{};
    for (std::size_t k = 0; k < 3; ++k)
        out[k] = std::clamp((c[k] + look.desaturation * (grey - c[k])) * multiply[k] + 255.0f * add[k], 0.0f, 255.0f);
    return out;
}

// A flat colour of the scene as the look shows it: the four samples all read the same colour.
inline std::array<std::uint8_t, 3> MenuLookOf(std::array<std::uint8_t, 3> const& c)
{
    std::array<float, 3> const f = MenuLookOf(std::array<float, 3>{float(c[0]), float(c[1]), float(c[2])});
    return {static_cast<std::uint8_t>(std::lround(f[0])), static_cast<std::uint8_t>(std::lround(f[1])),
            static_cast<std::uint8_t>(std::lround(f[2]))};
}

} // namespace sampletest
