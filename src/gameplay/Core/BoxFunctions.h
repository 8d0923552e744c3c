#pragma once
// The box that holds nothing yet: the first point or box added to it becomes it.
#include "lumora/core/aabbox3d.h"

#include <limits>

inline lumora::core::aabbox3df EmptyBox()
{
    float const big = std::numeric_limits<float>::max();
    return lumora::core::aabbox3df(big, big, big, -big, -big, -big);
}
