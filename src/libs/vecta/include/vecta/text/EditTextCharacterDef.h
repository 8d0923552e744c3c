#pragma once
// A text field's definition (DefineEditText): its rectangle, flags, font, colour, layout values
// and initial text, shared by every instance of the tag. Script-made fields have no movie and
// an empty font whose glyphs come from the glyph providers by name.
#include <cstdint>

#include "vecta/core/Color.h"
#include "vecta/core/Rect.h"
#include "vecta/core/String.h"
#include "vecta/swf/CharacterDef.h"
#include "vecta/text/TextCharacterDef.h"

namespace vecta {

class Font;
class MovieDefinition;
class MovieDefinitionSub;

class EditTextCharacterDef : public CharacterDef {
public:
    // Read from a byte of the movie: every byte is a value of the type, and the layout
    // treats one past these kinds as left.
    enum Alignment : std::uint8_t { kLeft = 0, kRight = 1, kCenter = 2, kJustify = 3 };

    EditTextCharacterDef(Player* player, MovieDefinition* movie);
    // Width and height in pixels.
    EditTextCharacterDef(Player* player, int width, int height);

    // Reads the body after the character id.
    void read(Stream* in, int code, MovieDefinition* movie);
    void getBound(Rect* r) override { *r = mBounds; }
    Character* createCharacterInstance(Character* parent, int id) override;
    void csmTextSetting(Stream* in, int) override { mCsm.read(in); }

    MovieDefinition* getOwningMovie() const { return mMovie; }
    Rect const& getBounds() const { return mBounds; }
    String const& getVariableName() const { return mVariable; }
    Font* getFont() const { return mFont.get_ptr(); }
    int getFontId() const { return mFontId; }
    float getTextHeight() const { return mTextHeight; }
    Color const& getTextColor() const { return mTextColor; }
    int getMaxLength() const { return mMaxLength; }
    Alignment getAlignment() const { return mAlignment; }
    float getLeftMargin() const { return mLeftMargin; }
    float getRightMargin() const { return mRightMargin; }
    float getIndent() const { return mIndent; }
    float getLeading() const { return mLeading; }
    String const& getInitialText() const { return mInitialText; }
    CsmTextSettings const& getCsmSettings() const { return mCsm; }

    bool wordWrap = false;
    bool multiline = false;
    bool password = false;
    bool readOnly = false;
    bool autoSize = false;
    bool noSelect = false;
    bool border = false;
    bool html = false;
    bool useOutlines = false;

private:
    MovieDefinition* mMovie = nullptr;
    Rect mBounds;
    String mVariable;
    int mFontId = -1;
    // Fonts found by id belong to the movie's dictionary; the empty font of a script-made field
    // is held here.
    smart_ptr<Font> mFont;
    float mTextHeight = 240;
    Color mTextColor{0, 0, 0, 255};
    int mMaxLength = 0;
    Alignment mAlignment = kLeft;
    float mLeftMargin = 0;
    float mRightMargin = 0;
    float mIndent = 0;
    float mLeading = 0;
    String mInitialText;
    CsmTextSettings mCsm;
};

// The tag loader of DefineEditText (37).
void define_edit_text_loader(Stream* in, int code, MovieDefinitionSub* movie);

} // namespace vecta
