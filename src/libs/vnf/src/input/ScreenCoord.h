#pragma once
// Screen coordinates are 16-bit; positions from floats saturate (NaN gives 0).
#include "vnf/app/Point.h"
#include "vnf/base/Saturate.h"

namespace vnf {

inline short ToScreenCoord(float v)
{
    return SaturateCast<short>(v);
}

// The position of a float pair: through the application's device-to-screen conversion with
// `convert`, else truncated.
Point<short> InputPosition(float x, float y, bool convert);

} // namespace vnf
