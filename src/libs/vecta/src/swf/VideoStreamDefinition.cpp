/*
 * Sizes the frame table and reads the picture settings from tag 60, clears one slot per tag 61,
 * and reports the picture size as bounds.
 */
#include "vecta/swf/VideoStreamDefinition.h"

#include "vecta/core/Rect.h"
#include "vecta/swf/Stream.h"

namespace vecta {

void VideoStreamDefinition::read(Stream* in, int code, MovieDefinition*)
{
    if (code == 60) {
        // NumFrames is U16: at most 65535 null entries.
        mFrames.resize(in->readU16());
        for (void*& frame : mFrames)
            frame = nullptr;
        mWidth = in->readU16();
        mHeight = in->readU16();
        // Five reserved bits come first; the two fields after them complete the byte.
        in->readUInt(5);
        mDeblocking = static_cast<std::uint8_t>(in->readUInt(2));
        mSmoothing = in->readBool();
        mCodecId = in->readU8();
    } else if (code == 61) {
        int frame = in->readU16();
        if (frame < mFrames.size())
            mFrames[frame] = nullptr;
    }
}

void VideoStreamDefinition::getBound(Rect* bound)
{
    bound->x_min = 0;
    // Twenty twips to a pixel: a width of 320 gives 6400.
    bound->x_max = mWidth * 20.0f;
    bound->y_min = 0;
    bound->y_max = mHeight * 20.0f;
}

} // namespace vecta
