#pragma once
// The blend mode and filter list of a placed object. Filters are kept as their type and the
// bytes of their record; drawing them is the render layer's business.
#include <cstdint>

#include "vecta/core/Array.h"

namespace vecta {

class Stream;

struct Filter {
    std::uint8_t type = 0;
    array<std::uint8_t> data;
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
