/*
 * Reads line styles from shape tags and passes their width and colour to the render handler.
 * read_line_styles gets the count and gives readStyleArray a decoder for runs of plain records,
 * while LineStyle::read takes one record field by field and then checks it against the tag end.
 * Caps, joins and a fill come only with tag 83 and live in a separate block, which a style gets
 * only when it needs one.
 */
#include "vecta/render/LineStyle.h"

#include <bit>
#include <cstring>

#include "StyleArrays.h"
#include "TagLimits.h"
#include "vecta/core/Log.h"
#include "vecta/render/RenderHandler.h"

namespace vecta {

// One constant block is shared by all callers and built on the first call. It is const so that no
// style can change the defaults of the others.
LineFill::Block const& LineFill::defaultBlock()
{
    static Block const block;
    return block;
}

// A record that was read without trouble still fails if the stream ended up past the tag.
bool LineStyle::read(Stream* in, int tagType, MovieDefinitionSub* movie)
{
    return readRecord(in, tagType, movie) && !pastTagEnd(in);
}

bool LineStyle::readRecord(Stream* in, int tagType, MovieDefinitionSub* movie)
{
    width = in->readU16();
    if (tagType == 83) {
        // The flags must be read in this order. Together they take 2 + 2 + 4 + 5 + 1 + 2 = 16
        // bits, so the next field starts on a whole byte again.
        int const startCap = static_cast<int>(in->readUInt(2));
        int const join = static_cast<int>(in->readUInt(2));
        bool const withFill = in->readBool();
        bool const noH = in->readBool();
        bool const noV = in->readBool();
        bool const hinting = in->readBool();
        in->readUInt(5);
        bool const unclosed = in->readBool();
        int const endCap = static_cast<int>(in->readUInt(2));
        // The limit is in the stream only for join 2; reading it for others would shift all that
        // follows.
        int const miter = join == 2 ? in->readU16() : 0;
        // Strokes with the default settings and no fill keep no block.
        if (fillStyle.hasBlock() || startCap | join | withFill | noH | noV | hinting | unclosed | endCap | miter) {
            // A style that already has a block is written even when all settings are zero, so that
            // no old values remain.
            LineFill::Block& b = fillStyle.ownBlock();
            b.startCapStyle = static_cast<std::uint8_t>(startCap);
            b.joinStyle = static_cast<std::uint8_t>(join);
            b.hasFill = withFill;
            b.noHScale = noH;
            b.noVScale = noV;
            b.pixelHinting = hinting;
            b.noClose = unclosed;
            b.endCapStyle = static_cast<std::uint8_t>(endCap);
            b.miterLimitFactor = static_cast<std::uint16_t>(miter);
        }
        // A record with a fill has no colour field, so color keeps the value it had.
        if (withFill)
            return fillStyle->readRecord(in, tagType, movie);
    }
    readStyleColor(in, tagType, color);
    return true;
}

// The cast is unchecked and there is no virtual call, so the object must really be a LineStyle.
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
    // The byte 255 is no count itself but says that a 16-bit count follows.
    if (count == 255)
        count = in->readU16();
    // Every line style takes at least four bytes (width and colour). Before DefineShape4 a
    // record is exactly its width and colour, taken straight from the read-ahead when whole.
    int const quick = tagType == 83 ? 0 : tagType > 22 ? 6 : 5;
    return readStyleArray(styles, count, 4, "line", in, tagType, movie,
                          [quick](LineStyle* out, int most, std::uint8_t const* b, int window, int& used) {
                              if (quick == 0)
                                  return 0;
                              // Only whole records are taken: a window of 20 bytes with 6 per
                              // record gives 3, unless most is smaller.
                              int const made = window / quick < most ? window / quick : most;
                              for (int k = 0; k < made; ++k, b += quick) {
                                  // The colour as one word rather than four bytes (red first).
                                  static_assert(std::endian::native == std::endian::little);
                                  // Records of 5 bytes have no alpha and get 255. Colour bytes FF
                                  // 80 00 then give the word FF0080FF, which lies in memory as
                                  // red, green, blue, alpha.
                                  std::uint32_t const word = b[2] | b[3] << 8 | b[4] << 16 |
                                                             static_cast<std::uint32_t>(quick == 6 ? b[5] : 255) << 24;
                                  Color c;
                                  std::memcpy(static_cast<void*>(&c), &word, sizeof word);
                                  // The style is constructed straight in out, which must have room
                                  // for most styles.
                                  new (out + k) LineStyle(static_cast<float>(b[0] | b[1] << 8), c);
                              }
                              used += made * quick;
                              return made;
                          });
}

} // namespace vecta
