#include "vecta/render/LineStyle.h"

#include "TagLimits.h"
#include "vecta/core/Log.h"
#include "vecta/render/RenderHandler.h"

namespace vecta {

bool LineStyle::read(Stream* in, int tagType, MovieDefinitionSub* movie)
{
    width = in->readU16();
    if (tagType == 83) {
        startCapStyle = static_cast<std::uint8_t>(in->readUInt(2));
        joinStyle = static_cast<std::uint8_t>(in->readUInt(2));
        hasFill = in->readBool();
        noHScale = in->readBool();
        noVScale = in->readBool();
        pixelHinting = in->readBool();
        in->readUInt(5);
        noClose = in->readBool();
        endCapStyle = static_cast<std::uint8_t>(in->readUInt(2));
        if (joinStyle == 2)
            miterLimitFactor = in->readU16();
        if (hasFill)
            return fillStyle.read(in, tagType, movie);
    }
    color.read(in, tagType);
    return !pastTagEnd(in);
}

void LineStyle::apply(float) const
{
    RenderHandler* handler = getRenderHandler();
    if (!handler)
        return;
    handler->lineStyleColor(color);
    handler->lineStyleWidth(width);
}

bool read_line_styles(array<LineStyle>* styles, Stream* in, int tagType, MovieDefinitionSub* movie)
{
    int count = in->readU8();
    if (count == 255)
        count = in->readU16();
    // Every line style takes at least four bytes (width and colour).
    if (count > bytesLeftInTag(in) / 4 + 1) {
        logError("shape: %d line styles do not fit the tag\n", count);
        return false;
    }
    int const base = styles->size();
    styles->resize(base + count);
    for (int i = 0; i < count; ++i) {
        if (!(*styles)[base + i].read(in, tagType, movie)) {
            logError("shape: line style %d runs past the tag\n", i);
            return false;
        }
    }
    return true;
}

} // namespace vecta
