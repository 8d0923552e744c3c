#pragma once
// Static text (DefineText, DefineText2): the glyph runs the authoring tool laid out. Its glyphs
// carry font indices only, so they are drawn from the fonts' embedded outlines; the fonts are
// looked up by id at the first drawing.
#include <cstdint>

#include "vecta/core/Array.h"
#include "vecta/core/Matrix.h"
#include "vecta/core/Rect.h"
#include "vecta/swf/CharacterDef.h"
#include "vecta/text/TextGlyphRecord.h"

namespace vecta {

class MovieDefinition;
class MovieDefinitionSub;

// CSMTextSettings of a static text or text field; only grid fit is used (it enables pixel
// alignment of text fields).
struct CsmTextSettings {
    bool fontRenderer = false;
    std::uint32_t gridFit = 0;
    float thickness = 0;
    float sharpness = 0;

    void read(Stream* in);
};

class TextCharacterDef : public CharacterDef {
public:
    TextCharacterDef(Player* player, MovieDefinition* movie);

    // Reads the body after the character id; a body that does not hold together keeps the
    // runs read before the fault.
    void read(Stream* in, int code, MovieDefinition* movie);
    void display(Character* instance) override;
    void getBound(Rect* r) override { *r = mBounds; }
    void csmTextSetting(Stream* in, int) override { mCsm.read(in); }

    MovieDefinition* getOwningMovie() const { return mMovie; }
    Matrix const& getTextMatrix() const { return mMatrix; }
    array<TextGlyphRecord>& getRecords() { return mRecords; }
    CsmTextSettings const& getCsmSettings() const { return mCsm; }

private:
    MovieDefinition* mMovie;
    Rect mBounds;
    Matrix mMatrix;
    array<TextGlyphRecord> mRecords;
    CsmTextSettings mCsm;
};

// The tag loader of DefineText (11) and DefineText2 (33).
void define_text_loader(Stream* in, int code, MovieDefinitionSub* movie);

} // namespace vecta
