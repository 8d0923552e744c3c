#pragma once
// The text filters a text field draws as extra glyph passes, decoded from a placed object's
// filter record: drop shadow (0), blur (1) and glow (2). Colours are red, green, blue, alpha.
#include "vecta/core/Color.h"
#include "vecta/render/Effect.h"

namespace vecta {

struct TextFilter {
    enum Id { kDropShadow = 0, kBlur = 1, kGlow = 2 };
    int id = -1;
    Color color;
    float blurX = 0;
    float blurY = 0;
    float angle = 0;    // radians
    float distance = 0; // pixels
    float strength = 1;

    // False for other filter types and for records too short for their type.
    static bool decode(Filter const& filter, TextFilter* out);
};

} // namespace vecta
