/*
 * Constructing a stream only logs that video needs FFMPEG.
 */
#include "vecta/script/net/ASNetStream.h"

#include "vecta/core/Log.h"

namespace vecta {

void ASNetStream::ctor(FunctionCall const&)
{
    logError("video requires FFMPEG library\n");
}

} // namespace vecta
