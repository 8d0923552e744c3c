#pragma once
// The blend mode and filter list of a placed object. Each filter keeps its type and the bytes of
// its record; drop shadow, blur, glow and colour matrix are also decoded into the fields below
// (only those of the filter's own kind mean anything).
#include <cstdint>

#include "vecta/core/Array.h"

namespace vecta {

class Stream;

struct Filter {
    std::uint8_t type = 0;
    array<std::uint8_t> data;

    // Same as type for the decoded kinds: 0 drop shadow, 1 blur, 2 glow, 6 colour matrix.
    int filterId = -1;
    // Blue, green, red, alpha (the file's RGBA with red and blue exchanged).
    std::uint8_t color[4] = {0, 0, 0, 0};
    float angle = 0;    // radians
    float distance = 0; // pixels
    int flags = 0;      // 0x80 inner, 0x40 knockout, 0x20 composite source, 0x1F passes
    int glowStrength = 0;
    // The 4 x 4 part of the SWF matrix transposed: colorMatrix[4k + j] is the weight of input
    // channel k in output channel j.
    float colorMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The fifth column divided by 256.
    float colorOffset[4] = {0, 0, 0, 0};
    float blurX = 0; // pixels
    float blurY = 0;
};

struct Effect {
    int blendMode = 0;
    array<Filter> filters;

    static Effect const identity;
};

// Reads a FILTERLIST (a count, then the filters) within the open tag. An unknown filter type
// ends the list: its length cannot be known, so the rest of the tag is left unread.
void readFilterList(Stream* in, Effect* effect);

} // namespace vecta
