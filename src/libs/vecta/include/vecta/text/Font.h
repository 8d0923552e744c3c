#pragma once
// A font of a movie's dictionary: what the movie embeds (an outline per glyph index, the code
// table, advances, kerning pairs, align zones) and the answers text layout needs. A code the
// movie does not embed is asked of the player context's glyph providers, bitmap fonts first,
// then FreeType; both answer bitmap glyphs that live in a glyph texture.
//
// Font tags are outside input: every count and offset is checked against the tag, and a tag
// that does not hold together keeps what was read before the fault.
#include <cstdint>

#include "vecta/core/Array.h"
#include "vecta/core/Hash.h"
#include "vecta/core/String.h"
#include "vecta/swf/CharacterDef.h"

namespace vecta {

class MovieDefinition;
class MovieDefinitionSub;
class ShapeCharacterDef;
struct Glyph;

class Font : public CharacterDef {
public:
    static constexpr int kClassId = 19;
    // Glyph indices live in a signed 16-bit field.
    static constexpr int kMaxGlyphIndex = 32767;

    struct kerning_pair {
        std::uint16_t first = 0;
        std::uint16_t second = 0;
    };
    struct zone_record {
        array<float> zones; // alignment coordinate, range, alignment coordinate, range, ...
        bool zoneMaskY = false;
        bool zoneMaskX = false;
    };
    // The code itself is the hash.
    struct simple_code_hash {
        int operator()(std::uint16_t code) const { return code; }
    };

    explicit Font(Player* player, MovieDefinition* owner = nullptr);
    ~Font() override;

    bool is(int classId) const override { return classId == kClassId || CharacterDef::is(classId); }

    // DefineFont (10), DefineFont2 (48) and DefineFont3 (75); the stream stands after the id.
    void read(Stream* in, int code, MovieDefinitionSub* movie);
    // DefineFontInfo and DefineFontInfo2 (13, 62): name, style and the code table.
    void readFontInfo(Stream* in, int code);
    // DefineFontAlignZones (73).
    void readFontAlignzones(Stream* in, int code);
    void readCodeTable(Stream* in);

    // Fills index, advance, bitmap, bounds, entity and kind; the caller sets code and size.
    bool getGlyph(Glyph* glyph, std::uint16_t code, int fontSize);
    // The outline of an embedded glyph; null for an index without one.
    ShapeCharacterDef* getGlyphByIndex(int index) const;
    ShapeCharacterDef const* getGlyphShape(int index) const { return getGlyphByIndex(index); }
    float getKerningAdjustment(int first, int second) const;
    float getUnitsPerEM() const;
    float getHeight() const;
    // Name, style flags, ascent, descent, leading and the CSM hint; no glyphs, codes or kerning.
    void copyFrom(Font const* other);

    String const& getName() const { return mName; }
    void setName(String const& name);
    bool isBold() const { return mBold; }
    bool isItalic() const { return mItalic; }
    void setBold(bool bold) { mBold = bold; }
    void setItalic(bool italic) { mItalic = italic; }
    bool isSmallText() const { return mSmallText; }
    bool isShiftJIS() const { return mShiftJIS; }
    bool isANSI() const { return mANSI; }
    bool hasWideCodes() const { return mWideCodes; }
    MovieDefinition* getOwningMovie() const { return mOwner; }

    int getGlyphCount() const { return mGlyphs.size(); }
    int getCodeCount() const { return mCodeTable.size(); }
    // The glyph index of a code, or -1.
    int getGlyphIndex(std::uint16_t code) const;
    float getAscent() const { return mAscent; }
    float getDescent() const { return mDescent; }
    float getLeading() const { return mLeading; }
    int getAdvanceCount() const { return mAdvances.size(); }
    float getAdvance(int index) const;
    int getKerningCount() const { return mKerning.size(); }
    int getCsmTableHint() const { return mCsmTableHint; }
    // A font with zone records is a DefineFont3 font: 20480 units per em instead of 1024.
    bool hasZoneRecords() const { return mZones.size() > 0; }
    array<zone_record> const& getZoneRecords() const { return mZones; }

private:
    struct kerning_pair_hash {
        int operator()(kerning_pair const& p) const;
    };
    friend bool operator==(kerning_pair const& a, kerning_pair const& b)
    {
        return a.first == b.first && a.second == b.second;
    }

    // False when an outline lies outside the tag or does not read.
    bool readGlyphShapes(Stream* in, int base, array<std::uint32_t> const& offsets, int tagType,
                         MovieDefinitionSub* movie);
    void setGlyphCount(int count);

    array<smart_ptr<ShapeCharacterDef>> mGlyphs;
    String mName;
    MovieDefinition* mOwner;
    bool mSmallText = false;
    bool mShiftJIS = false;
    bool mANSI = true;
    bool mItalic = false;
    bool mBold = false;
    bool mWideCodes = false;
    hash<std::uint16_t, std::int16_t, simple_code_hash> mCodeTable;
    float mAscent = 0;
    float mDescent = 0;
    float mLeading = 0;
    array<float> mAdvances;
    hash<kerning_pair, float, kerning_pair_hash> mKerning;
    int mCsmTableHint = 0;
    array<zone_record> mZones;
};

} // namespace vecta
