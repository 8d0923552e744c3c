#pragma once
// Screen coordinates are 16-bit; positions from floats saturate (NaN gives 0).
#include "vnf/app/Point.h"

namespace vnf {

inline short ToScreenCoord(float v)
{
    if (!(v == v))
        return 0;
    if (v >= 32767.0f)
        return 32767;
    if (v <= -32768.0f)
        return -32768;
    return static_cast<short>(v);
}

// The position of a float pair: through the application's device-to-screen conversion with
// `convert`, else truncated.
Point<short> InputPosition(float x, float y, bool convert);

} // namespace vnf
