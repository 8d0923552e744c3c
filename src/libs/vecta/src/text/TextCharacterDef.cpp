/*
 * Loads static text from its tag and draws it. The loader sets the id before reading, so that log
 * messages can name the text, and registers the definition even if reading stops early. Reading
 * alternates between style records and glyph runs; each run keeps a copy of the style in force,
 * and display hands the runs to the glyph drawing.
 */
#include "vecta/text/TextCharacterDef.h"

#include "vecta/core/Log.h"
#include "vecta/display/Character.h"
#include "vecta/swf/MovieDefinitionSub.h"
#include "vecta/swf/Stream.h"
#include "vecta/text/GlyphRecordDrawing.h"

namespace vecta {

void CsmTextSettings::read(Stream* in)
{
    fontRenderer = in->readUInt(2) != 0;
    gridFit = in->readUInt(3);
    // The 2, 3 and 3 bits make up one byte; these last three, like the final byte below, are read
    // just to keep the stream in step.
    in->readUInt(3);
    in->align();
    thickness = in->readFloat();
    sharpness = in->readFloat();
    in->readU8();
}

TextCharacterDef::TextCharacterDef(Player* player, MovieDefinition* movie) : CharacterDef(player), mMovie(movie) {}

void TextCharacterDef::read(Stream* in, int code, MovieDefinition* movie)
{
    mMovie = movie;
    // A body without bounds is an empty text.
    if (in->getPosition() >= in->getTagEndPosition())
        return;
    mBounds.read(in);
    mMatrix.read(in);
    in->align();
    if (in->getPosition() + 2 > in->getTagEndPosition()) {
        logError("text %d: body ends before its glyph fields\n", getId());
        return;
    }
    int glyphBits = in->readU8();
    int advanceBits = in->readU8();
    if (glyphBits > 32 || advanceBits > 32) {
        logError("text %d: glyph fields of %d and %d bits\n", getId(), glyphBits, advanceBits);
        return;
    }
    TextGlyphRecord style;
    bool stylePending = false;
    int end = in->getTagEndPosition();
    while (!in->hasEnded() && in->getPosition() < end) {
        in->align();
        // This byte is a glyph count after a style record and a set of flags otherwise; zero ends
        // the text in both cases.
        std::uint8_t b = in->readU8();
        if (b == 0)
            return;
        if (stylePending) {
            // A run's glyph entries must fit the tag.
            long bits = static_cast<long>(b) * (glyphBits + advanceBits);
            if (static_cast<long>(in->getPosition()) + (bits + 7) / 8 > end) {
                logError("text %d: glyph run does not fit its tag\n", getId());
                return;
            }
            TextGlyphRecord record;
            record.copyStyle(style);
            record.glyphs.resize(b);
            for (Glyph& glyph : record.glyphs) {
                glyph.index = static_cast<std::int16_t>(in->readUInt(glyphBits));
                glyph.advance = static_cast<float>(in->readSInt(advanceBits));
            }
            mRecords.push_back(record);
            stylePending = false;
            continue;
        }
        // Font, colour and height carry over from earlier records when their flag is clear,
        // whereas the offsets are set anew each time.
        if (b & 0x08)
            style.fontId = in->readU16();
        if (b & 0x04) {
            // Tag code 11 stores colours without alpha.
            if (code == 11)
                style.color.read_rgb(in);
            else
                style.color.read_rgba(in);
        }
        style.hasXOffset = (b & 0x01) != 0;
        style.xOffset = style.hasXOffset ? in->readS16() : 0.0f;
        style.hasYOffset = (b & 0x02) != 0;
        style.yOffset = style.hasYOffset ? in->readS16() : 0.0f;
        // The height shares the font's flag but comes after the offsets in the stream, so it
        // cannot be read together with the font id.
        if (b & 0x08)
            style.textHeight = in->readU16();
        stylePending = true;
    }
}

void TextCharacterDef::display(Character* instance)
{
    if (instance && instance->getVisible())
        displayGlyphRecords(instance, mRecords, mMovie, Point(), nullptr, 0, 0, 0);
}

void define_text_loader(Stream* in, int code, MovieDefinitionSub* movie)
{
    int id = in->readU16();
    smart_ptr<TextCharacterDef> text(create<TextCharacterDef>(movie->getPlayer(), movie));
    text->setId(id);
    text->read(in, code, movie);
    movie->addCharacter(id, text.get_ptr());
}

} // namespace vecta
