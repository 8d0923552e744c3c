#pragma once
// A font of a movie's dictionary: its name and style as the font tags give them. Glyph shapes,
// layout and the glyph providers are the text renderer's concern; the tags' remaining bytes are
// skipped.
#include "vecta/core/String.h"
#include "vecta/swf/CharacterDef.h"

namespace vecta {

class MovieDefinition;

class Font : public CharacterDef {
public:
    static constexpr int kClassId = 19;

    Font(Player* player, MovieDefinition* owner) : CharacterDef(player), mOwner(owner) {}

    bool is(int classId) const override { return classId == kClassId || CharacterDef::is(classId); }

    // DefineFont (10) carries no name; DefineFont2 and 3 (48, 75) carry style flags and name.
    void read(Stream* in, int code);
    // DefineFontInfo and DefineFontInfo2 (13, 62): name and style.
    void readFontInfo(Stream* in, int code);
    void readFontAlignzones(Stream*, int) {}

    String const& getName() const { return mName; }
    void setName(String const& name);
    bool isBold() const { return mBold; }
    bool isItalic() const { return mItalic; }
    void setBold(bool bold) { mBold = bold; }
    void setItalic(bool italic) { mItalic = italic; }
    MovieDefinition* getOwningMovie() const { return mOwner; }

private:
    MovieDefinition* mOwner;
    String mName;
    bool mBold = false;
    bool mItalic = false;
};

} // namespace vecta
