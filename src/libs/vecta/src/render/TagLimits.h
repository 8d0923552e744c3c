#pragma once
// Whether a reader stayed inside the tag it reads: the stream itself reads on past a tag's
// end, so the shape and style readers check after each record.
#include <climits>

#include "vecta/swf/Stream.h"

namespace vecta {

inline bool pastTagEnd(Stream* in)
{
    return in->hasEnded() || (in->getOpenTagCount() != 0 && in->getPosition() > in->getTagEndPosition());
}

inline int bytesLeftInTag(Stream* in)
{
    return in->getOpenTagCount() != 0 ? in->getTagEndPosition() - in->getPosition() : INT_MAX;
}

} // namespace vecta
