#pragma once
// Small conversions the widgets share.
#include "lumora/core/rect.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace lumora::gui {

// Truncates toward zero; values beyond the int range (a huge maximum, a wild wheel) saturate
// instead of overflowing the conversion, NaN gives 0.
inline int truncateToInt(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483520.0f)
        return 2147483520;
    if (value <= -2147483520.0f)
        return -2147483520;
    return static_cast<int>(value);
}

// Clips r to c the way layout does: the far edges first, then the near ones, then a rectangle
// turned inside out collapses onto its far edge.
inline void clipRectTo(core::rect<int>& r, const core::rect<int>& c)
{
    r.LowerRightCorner.X = std::min(r.LowerRightCorner.X, c.LowerRightCorner.X);
    r.LowerRightCorner.Y = std::min(r.LowerRightCorner.Y, c.LowerRightCorner.Y);
    r.UpperLeftCorner.X = std::max(r.UpperLeftCorner.X, c.UpperLeftCorner.X);
    r.UpperLeftCorner.Y = std::max(r.UpperLeftCorner.Y, c.UpperLeftCorner.Y);
    if (r.UpperLeftCorner.Y > r.LowerRightCorner.Y)
        r.UpperLeftCorner.Y = r.LowerRightCorner.Y;
    if (r.UpperLeftCorner.X > r.LowerRightCorner.X)
        r.UpperLeftCorner.X = r.LowerRightCorner.X;
}

// The attribute name of item i: the prefix, then the index in decimal from item 1 on (item 0
// has the bare prefix), then the suffix. Decimal indices keep the names printable in XML and
// distinct past 256 items.
inline std::string indexedAttributeName(const char* prefix, int index, const char* suffix = "")
{
    std::string name(prefix);
    if (index != 0)
        name += std::to_string(index);
    return name + suffix;
}

} // namespace lumora::gui
