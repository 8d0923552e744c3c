/*
 * Loads font tags into glyph shapes, a code table, advances and kerning, and answers the questions
 * text layout and drawing ask about a character. read() sizes the glyph array; readCodeTable(),
 * readFontInfo() and readFontAlignzones() take their counts from it and so depend on it being
 * sized first. getGlyph() tries the embedded code table, then the bitmap provider, then the
 * GlyphProvider. getHeight() and getUnitsPerEM() ask the same two providers by name and style and
 * leave the embedded data aside.
 */
#include "vecta/text/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "vecta/core/Log.h"
#include "vecta/render/ShapeCharacterDef.h"
#include "vecta/script/Player.h"
#include "vecta/swf/MovieDefinitionSub.h"
#include "vecta/swf/Stream.h"
#include "vecta/text/BitmapGlyphProvider.h"
#include "vecta/text/GlyphProvider.h"
#include "vecta/text/TextGlyphRecord.h"

namespace vecta {
namespace {

// Whether the tag still holds count bytes after the current position.
bool tagHolds(Stream* in, long count)
{
    return !in->hasEnded() && static_cast<long>(in->getPosition()) + count <= in->getTagEndPosition();
}

PlayerContext* contextOf(Font const* font)
{
    // A font without a player has no context; getGlyphProvider() answers a null context with a
    // null provider.
    Player* player = font->getPlayer();
    return player ? player->getContext() : nullptr;
}

} // namespace

int Font::kerning_pair_hash::operator()(kerning_pair const& p) const
{
    std::uint32_t h = 5381;
    // The pair is spelled out byte by byte, so the hash does not depend on struct padding or on
    // the machine's byte order. The sum is unsigned, so it may wrap.
    std::uint8_t const bytes[4] = {static_cast<std::uint8_t>(p.first), static_cast<std::uint8_t>(p.first >> 8),
                                   static_cast<std::uint8_t>(p.second), static_cast<std::uint8_t>(p.second >> 8)};
    for (int i = 3; i >= 0; --i)
        h = h * 65599u + bytes[i];
    return static_cast<int>(h);
}

Font::Font(Player* player, MovieDefinition* owner) : CharacterDef(player), mName("Times New Roman"), mOwner(owner) {}

Font::~Font() = default;

void Font::setGlyphCount(int count)
{
    mGlyphs.resize(count);
}

bool Font::readGlyphShapes(Stream* in, int base, array<std::uint32_t> const& offsets, int tagType,
                           MovieDefinitionSub* movie)
{
    for (int i = 0; i < offsets.size(); ++i) {
        // Offsets count from base, the start of the offset table, not from the start of the tag.
        long from = static_cast<long>(base) + offsets[i];
        if (from >= in->getTagEndPosition()) {
            logError("font %d: glyph %d lies outside its tag\n", getId(), i);
            return false;
        }
        in->setPosition(static_cast<int>(from));
        smart_ptr<ShapeCharacterDef> shape(create<ShapeCharacterDef>(getPlayer()));
        // A shape is stored after it has been read whole. On failure the earlier glyphs stay and
        // the rest remain null. On success the stream stands behind the last outline, which read()
        // compares with the code table's position.
        if (!shape->read(in, tagType, false, movie))
            return false;
        mGlyphs[i] = shape;
    }
    return true;
}

void Font::read(Stream* in, int code, MovieDefinitionSub* movie)
{
    mOwner = movie;
    // A non-zero getCreateFontShapes() skips the outlines; tables and metrics are still read.
    // Without a movie the outlines are loaded.
    bool loadShapes = !movie || movie->getCreateFontShapes() == 0;
    if (code == 10) {
        int base = in->getPosition();
        if (!tagHolds(in, 2))
            return;
        // This tag has no glyph count. The first offset points just past the table of 2-byte
        // entries, so it gives the table's size: 20 means 10 glyphs.
        std::uint32_t first = in->readU16();
        int count = static_cast<int>(first / 2);
        // The first entry is already consumed, so count - 1 entries must still fit.
        if (!tagHolds(in, static_cast<long>(count - 1) * 2)) {
            logError("font %d: offset table does not fit its tag\n", getId());
            return;
        }
        array<std::uint32_t> offsets;
        offsets.resize(count);
        if (count > 0)
            offsets[0] = first;
        for (int i = 1; i < count; ++i)
            offsets[i] = in->readU16();
        setGlyphCount(count);
        if (loadShapes)
            readGlyphShapes(in, base, offsets, 2, movie);
        return;
    }
    if (code != 48 && code != 75)
        return;
    // The least that can follow is five bytes: flags, language, the length byte of an empty name
    // and the 2-byte glyph count.
    if (!tagHolds(in, 5))
        return;
    std::uint8_t flags = in->readU8();
    bool hasLayout = (flags & 0x80) != 0;
    mShiftJIS = (flags & 0x40) != 0;
    mSmallText = (flags & 0x20) != 0;
    mANSI = (flags & 0x10) != 0;
    bool wideOffsets = (flags & 0x08) != 0;
    mWideCodes = (flags & 0x04) != 0;
    mItalic = (flags & 0x02) != 0;
    mBold = (flags & 0x01) != 0;
    in->readU8(); // language
    in->readStringWithLength(&mName);
    // The name was filled in place through a pointer, so its hash has to be reset.
    mName.resetHash();
    if (!tagHolds(in, 2))
        return;
    int count = in->readU16();
    int base = in->getPosition();
    int offsetBytes = wideOffsets ? 4 : 2;
    // One entry more than count, because the code table's own offset follows the glyph offsets: 3
    // glyphs with narrow offsets need 8 bytes.
    if (!tagHolds(in, static_cast<long>(count + 1) * offsetBytes)) {
        logError("font %d: offset table does not fit its tag\n", getId());
        return;
    }
    array<std::uint32_t> offsets;
    offsets.resize(count);
    for (int i = 0; i < count; ++i)
        offsets[i] = wideOffsets ? in->readU32() : in->readU16();
    std::uint32_t codeTableOffset = wideOffsets ? in->readU32() : in->readU16();
    setGlyphCount(count);
    long codeTable = static_cast<long>(base) + codeTableOffset;
    // A font without glyphs (a device font) has an empty code table, which may end the tag.
    if (codeTable > in->getTagEndPosition() || (count > 0 && codeTable == in->getTagEndPosition())) {
        logError("font %d: code table lies outside its tag\n", getId());
        return;
    }
    if (loadShapes) {
        // The outlines must end where the code table starts.
        for (int i = 0; i < count; ++i) {
            // Equal neighbouring offsets pass, a falling one does not. Returning here adds nothing
            // to the code table, so getGlyph() turns to the providers unless readFontInfo() fills
            // the table.
            if (offsets[i] > codeTableOffset || (i > 0 && offsets[i] < offsets[i - 1])) {
                logError("font %d: glyph offsets do not lead to the code table\n", getId());
                return;
            }
        }
        // A font without glyphs (a device font) has no outlines to lead anywhere.
        if (count > 0 && (!readGlyphShapes(in, base, offsets, 22, movie) || in->getPosition() != codeTable)) {
            logError("font %d: glyph outlines do not lead to the code table\n", getId());
            return;
        }
    }
    // Needed when the outlines were skipped, since the stream then still stands right behind the
    // offset table.
    in->setPosition(static_cast<int>(codeTable));
    readCodeTable(in);
    if (!hasLayout || !tagHolds(in, 6))
        return;
    mAscent = in->readS16();
    mDescent = in->readS16();
    mLeading = in->readS16();
    // If the advances do not fit, mAdvances is left as it was, and the lookups use their defaults
    // for indices it does not cover.
    if (!tagHolds(in, static_cast<long>(count) * 2))
        return;
    mAdvances.resize(count);
    for (int i = 0; i < count; ++i)
        mAdvances[i] = in->readS16();
    // The glyph bounds are read just to get past them. align() then returns to a byte boundary for
    // the kerning count.
    for (int i = 0; i < count && tagHolds(in, 1); ++i) {
        Rect discarded;
        discarded.read(in);
    }
    in->align();
    if (!tagHolds(in, 2))
        return;
    int kerningCount = in->readU16();
    // Two codes and a 16-bit adjustment: 2 + 2 + 2 bytes with wide codes, 1 + 1 + 2 without. A
    // table that is cut short keeps the pairs that fit.
    int recordBytes = mWideCodes ? 6 : 4;
    for (int i = 0; i < kerningCount && tagHolds(in, recordBytes); ++i) {
        kerning_pair pair;
        pair.first = mWideCodes ? in->readU16() : in->readU8();
        pair.second = mWideCodes ? in->readU16() : in->readU8();
        float adjustment = in->readS16();
        mKerning.set(pair, adjustment);
    }
}

void Font::readCodeTable(Stream* in)
{
    // The n-th code in the table belongs to glyph n. mWideCodes must be set before this call
    // because it decides how many bytes a code takes.
    int codeBytes = mWideCodes ? 2 : 1;
    int count = mGlyphs.size();
    for (int index = 0; index < count && tagHolds(in, codeBytes); ++index) {
        auto code = static_cast<std::uint16_t>(mWideCodes ? in->readU16() : in->readU8());
        // Indices past the signed 16-bit range cannot be drawn; they stay out of the table.
        if (index <= kMaxGlyphIndex)
            mCodeTable.set(code, static_cast<std::int16_t>(index));
    }
}

void Font::readFontInfo(Stream* in, int code)
{
    in->readStringWithLength(&mName);
    mName.resetHash();
    // The bit layout differs from the one in read(): 0x01 means wide codes here and bold there, so
    // the two sets of masks cannot be shared.
    std::uint8_t flags = in->readU8();
    mSmallText = (flags & 0x20) != 0;
    mShiftJIS = (flags & 0x10) != 0;
    mANSI = (flags & 0x08) != 0;
    mItalic = (flags & 0x04) != 0;
    mBold = (flags & 0x02) != 0;
    mWideCodes = (flags & 0x01) != 0;
    if (code == 62)
        in->readU8(); // language
    readCodeTable(in);
}

void Font::readFontAlignzones(Stream* in, int)
{
    mCsmTableHint = static_cast<int>(in->readUInt(2));
    // Six unused bits complete the byte begun by the 2-bit hint.
    in->readUInt(6);
    int count = mGlyphs.size();
    mZones.resize(count);
    for (int i = 0; i < count; ++i) {
        if (!tagHolds(in, 2)) {
            logError("font %d: align zones end early\n", getId());
            return;
        }
        zone_record& zone = mZones[i];
        int n = in->readU8();
        // A zone entry is two 16-bit floats, and one mask byte ends the record: n = 2 needs 9
        // bytes and fills 4 floats.
        if (!tagHolds(in, static_cast<long>(n) * 4 + 1)) {
            logError("font %d: align zones end early\n", getId());
            return;
        }
        zone.zones.resize(n * 2);
        for (int k = 0; k < n * 2; ++k)
            zone.zones[k] = in->readFloat16();
        std::uint8_t masks = in->readU8();
        zone.zoneMaskY = (masks & 0x02) != 0;
        zone.zoneMaskX = (masks & 0x01) != 0;
    }
}

int Font::getGlyphIndex(std::uint16_t code) const
{
    std::int16_t index = -1;
    return mCodeTable.get(code, &index) ? index : -1;
}

float Font::getAdvance(int index) const
{
    // An index without an advance gives 0 here, while getGlyph() falls back to 512.
    return index >= 0 && index < mAdvances.size() ? mAdvances[index] : 0.0f;
}

bool Font::getGlyph(Glyph* glyph, std::uint16_t code, int fontSize)
{
    // These defaults describe a missing glyph: no index, and an advance of half the 1024-unit em.
    // An embedded glyph sets the index and needs no bitmap; a provider glyph keeps index -1 and
    // brings a bitmap. With neither, displayGlyphRecords() draws an empty box, except for kNoFont.
    glyph->index = -1;
    glyph->advance = 512;
    std::int16_t index = -1;
    if (mCodeTable.get(code, &index)) {
        glyph->index = index;
        // Fonts with zone records use units 20 times finer, so the default advance grows by the
        // same factor.
        if (index < mAdvances.size())
            glyph->advance = mAdvances[index];
        else if (hasZoneRecords())
            glyph->advance = 512 * 20;
        return true;
    }
    PlayerContext* context = contextOf(this);
    if (!context)
        return false;
    float zoneScale = hasZoneRecords() ? 20.0f : 1.0f;
    if (BitmapGlyphProvider* bitmaps = getBitmapGlyphProvider(context)) {
        glyph->kind = Glyph::kGlyph;
        bitmap_font_entity* entity = bitmaps->get_font_entity(mName, mBold, mItalic);
        glyph->entity = entity;
        if (entity) {
            glyph->bitmap = entity->getCharImage(code, fontSize, &glyph->bounds, &glyph->advance);
            // A bitmap font that lacks this character does not end the search; the GlyphProvider
            // is asked next.
            if (glyph->bitmap) {
                glyph->advance *= zoneScale;
                return true;
            }
        }
    }
    if (GlyphProvider* provider = getGlyphProvider(context)) {
        glyph->kind = Glyph::kGlyph;
        glyph->bitmap = provider->getCharImage(code, mName, mBold, mItalic, fontSize, &glyph->bounds, &glyph->advance);
        // Asked only after a glyph came back, so a font file that will not open is reported
        // once per request, not twice.
        if (!glyph->bitmap) {
            if (provider->isFontDamaged(mName, mBold, mItalic)) {
                // With kNoFont and no advance, displayGlyphRecords() skips the glyph without a
                // box. A character missing for another reason keeps index -1 and its default
                // width.
                glyph->index = Glyph::kNoFont;
                glyph->advance = 0;
            }
            return false;
        }
        glyph->entity = provider->get_face_entity(mName, mBold, mItalic);
        glyph->advance *= zoneScale;
        return true;
    }
    return false;
}

ShapeCharacterDef* Font::getGlyphByIndex(int index) const
{
    // An index in range can still give null when its outline was skipped or could not be read.
    return index >= 0 && index < mGlyphs.size() ? mGlyphs[index].get_ptr() : nullptr;
}

float Font::getKerningAdjustment(int first, int second) const
{
    kerning_pair pair;
    pair.first = static_cast<std::uint16_t>(first);
    pair.second = static_cast<std::uint16_t>(second);
    float adjustment = 0;
    return mKerning.get(pair, &adjustment) ? adjustment : 0.0f;
}

float Font::getUnitsPerEM() const
{
    PlayerContext* context = contextOf(this);
    if (BitmapGlyphProvider* bitmaps = getBitmapGlyphProvider(context)) {
        // Bitmap fonts count 1024 units to the em. The face's own value is used next, and 1 stands
        // in when no provider knows the font.
        if (bitmaps->get_font_entity(mName, mBold, mItalic))
            return 1024;
    }
    if (GlyphProvider* provider = getGlyphProvider(context)) {
        if (face_entity* face = provider->get_face_entity(mName, mBold, mItalic))
            return face->getFace()->units_per_EM;
    }
    return 1;
}

float Font::getHeight() const
{
    PlayerContext* context = contextOf(this);
    if (BitmapGlyphProvider* bitmaps = getBitmapGlyphProvider(context)) {
        if (bitmap_font_entity* entity = bitmaps->get_font_entity(mName, mBold, mItalic))
            return entity->getHeight() * 20;
    }
    if (GlyphProvider* provider = getGlyphProvider(context)) {
        // FreeType's descender is normally negative, so subtracting it adds the depth: 1900 and
        // -500 give 2400 font units.
        if (face_entity* face = provider->get_face_entity(mName, mBold, mItalic))
            return static_cast<float>(face->getFace()->ascender - face->getFace()->descender);
    }
    return 0;
}

void Font::copyFrom(Font const* other)
{
    // Takes over the name, style flags and vertical metrics. Glyphs, code table, advances,
    // kerning, zones and owner stay this font's own, so a copy into an empty font is served by the
    // providers under the copied name.
    if (!other || other == this)
        return;
    mName = other->mName;
    mSmallText = other->mSmallText;
    mShiftJIS = other->mShiftJIS;
    mANSI = other->mANSI;
    mItalic = other->mItalic;
    mBold = other->mBold;
    mWideCodes = other->mWideCodes;
    mAscent = other->mAscent;
    mDescent = other->mDescent;
    mLeading = other->mLeading;
    mCsmTableHint = other->mCsmTableHint;
}

void Font::setName(String const& name)
{
    mName = name;
    mName.resetHash();
}

} // namespace vecta
