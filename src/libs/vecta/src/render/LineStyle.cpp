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

void BaseLineStyle::apply(float ratio) const
{
    static_cast<LineStyle const*>(this)->apply(ratio);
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
    // Every line style takes at least four bytes (width and colour). Before DefineShape4 a
    // record is exactly its width and colour, taken straight from the read-ahead when whole.
    int const quick = tagType == 83 ? 0 : tagType > 22 ? 6 : 5;
    return readStyleArray(styles, count, 4, "line", in, tagType, movie,
                          [quick](LineStyle* out, int most, std::uint8_t const* b, int window, int& used) {
                              if (quick == 0)
                                  return 0;
                              int const made = window / quick < most ? window / quick : most;
                              for (int k = 0; k < made; ++k, b += quick) {
                                  LineStyle& s = *new (out + k) LineStyle();
                                  s.width = static_cast<float>(b[0] | b[1] << 8);
                                  s.color.r = b[2];
                                  s.color.g = b[3];
                                  s.color.b = b[4];
                                  s.color.a = quick == 6 ? b[5] : 255;
                              }
                              used += made * quick;
                              return made;
                          });
}

} // namespace vecta
