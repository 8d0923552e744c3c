/*
 * Reads the bounds of a shape definition from the stream.
 */
#include "vecta/swf/ShapeBoundsDef.h"

#include "vecta/swf/Stream.h"

namespace vecta {

void ShapeBoundsDef::read(Stream* in)
{
    mBound.read(in);
}

} // namespace vecta
