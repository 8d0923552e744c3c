#pragma once
// The reading loop of the fill and line style arrays.
#include "TagLimits.h"
#include "vecta/core/Log.h"
#include "vecta/render/FillStyle.h"

namespace vecta {

// Appends count styles read one by one; false (logged) when they cannot fit the bytes left in
// the tag (at least minBytes each) or one runs past it.
template <class Style>
bool readStyleArray(array<Style>* styles, int count, int minBytes, char const* kind, Stream* in, int tagType,
                    MovieDefinitionSub* movie)
{
    if (count > bytesLeftInTag(in) / minBytes + 1) {
        logError("shape: %d %s styles do not fit the tag\n", count, kind);
        return false;
    }
    int const base = styles->size();
    styles->resize(base + count);
    for (int i = 0; i < count; ++i) {
        if (!(*styles)[base + i].read(in, tagType, movie)) {
            logError("shape: %s style %d runs past the tag\n", kind, i);
            return false;
        }
    }
    return true;
}

} // namespace vecta
