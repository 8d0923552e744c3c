#include "vecta/render/LineStyle.h"

#include "StyleArrays.h"
#include "TagLimits.h"
#include "vecta/core/Log.h"
#include "vecta/render/RenderHandler.h"

namespace vecta {

FillStyle const& LineFill::defaultFill()
{
    static FillStyle const fill;
    return fill;
}

bool LineStyle::read(Stream* in, int tagType, MovieDefinitionSub* movie)
{
    return readRecord(in, tagType, movie) && !pastTagEnd(in);
}

bool LineStyle::readRecord(Stream* in, int tagType, MovieDefinitionSub* movie)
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
            return fillStyle->readRecord(in, tagType, movie);
    }
    readStyleColor(in, tagType, color);
    return true;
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
    return readStyleArray(styles, count, 4, "line", in, tagType, movie);
}

} // namespace vecta
