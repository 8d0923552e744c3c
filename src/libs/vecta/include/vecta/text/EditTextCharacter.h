#pragma once
// A text field on the display list: its text (plain or HTML, UTF-8), its style, and the glyph
// runs the layout makes of them with margins, indent, kerning, letter spacing, line breaks at
// the right edge and alignment. Layout runs after every change of text or format; drawing only
// draws the runs. Edits, lengths and cuts keep whole UTF-8 characters.
#include <cstdint>

#include "vecta/core/Array.h"
#include "vecta/core/Color.h"
#include "vecta/core/Rect.h"
#include "vecta/core/String.h"
#include "vecta/core/Transform.h"
#include "vecta/display/Character.h"
#include "vecta/text/EditTextCharacterDef.h"
#include "vecta/text/GlyphRenderCache.h"
#include "vecta/text/TextGlyphRecord.h"

namespace vecta {

// Text fields leave their filters out when set (the menus set it while the language changes).
extern bool g_disableEffectsOnText;

// A script value as the text field's members exchange it.
struct FieldValue {
    enum Kind { kUndefined, kNumber, kString, kBool };
    Kind kind = kUndefined;
    double number = 0;
    String text;
    bool boolean = false;

    static FieldValue ofNumber(double n);
    static FieldValue ofString(char const* s);
    static FieldValue ofBool(bool b);
    double toNumber() const;
    String toString() const;
    bool toBool() const;

    // Between script values and field values: strings, booleans and numbers keep their kind,
    // anything else is undefined.
    static FieldValue of(ASValue const& v);
    ASValue toASValue() const;
};

struct Filter;

// A script TextFormat object as a text field reads it: the members it holds.
class FieldValueSource {
public:
    virtual ~FieldValueSource() = default;
    virtual bool getMember(StringI const& name, FieldValue* out) const = 0;
};

class EditTextCharacter : public Character {
public:
    static constexpr int kClassId = 33;

    struct TextAttributes {
        smart_ptr<Font> font;
        int size = 0; // twips
        Color color;
        bool underline = false;
    };

    EditTextCharacter(Player* player, Character* parent, EditTextCharacterDef* definition, int id);
    ~EditTextCharacter() override;

    bool is(int classId) const override { return classId == kClassId || Character::is(classId); }
    CharacterDef* getCharacterDef() const override { return mDefinition.get_ptr(); }
    EditTextCharacterDef* getDefinition() const { return mDefinition.get_ptr(); }

    // Converts ('|' to a zero-width break, a space before ! : ; ? to a no-break space), cuts to
    // the maximum length at a character boundary, and lays out again when the text changed.
    void setText(String const& text, bool html);
    void setTextValue(String const& text, bool html);
    String const& getText() const { return mText; }
    bool isHtml() const { return mHtml; }

    void formatText();
    void appendText(String const& text, TextAttributes& attributes, bool html);
    // An inline image: an exported bitmap or a host texture of that name; pixels.
    void appendImage(String const& name, int width, int height);
    void alignLine(int alignment, int first, float width);
    void resetBoundingBox(float x, float y);

    // The script face: the members a text field answers; false for other names. The script
    // object's own members stay reachable beside them.
    using Character::getMember;
    using Character::setMember;
    // The text field's members, then the text field methods, then the character's.
    bool getOwnMember(String const& name, ASValue* out) override;
    // The text field's members; a new "styleSheet" lays an HTML text out again; other names
    // go to the character.
    bool setMember(String const& name, ASValue const& value) override;
    // Takes the bound variable's value when it changed, and answers the text.
    char const* toString() override;
    // A bound field follows its variable every frame.
    void advance(float) override { toString(); }
    bool getMember(StringI const& name, FieldValue* out);
    // Applies the members a TextFormat holds (margins, indent, leading, letter spacing, colour,
    // size, alignment, font name and style, image wrapping) and lays out again.
    void resetFormat(FieldValueSource const& format);
    bool setMember(StringI const& name, FieldValue const& value);
    void onEvent(EventId const& id) override { handleEvent(id); }
    // True when the field handled the event (key presses answer false so others see them).
    bool handleEvent(EventId const& id);

    Character* getTopmostMouseEntity(float x, float y) override;
    bool hitTest(float x, float y) override { return getTopmostMouseEntity(x, y) != nullptr; }
    bool canHandleMouseEvent() const override { return !mDefinition->readOnly; }
    void display() override;

    // Fills the glyph textures for the field's text, and for its filters' variants.
    void preloadGlyphs();
    void preloadGlyphs(Filter const* filter);
    void showCursor();
    GlyphRenderCache& getRenderCache() { return mCache; }

    String const& getVarName() const { return mDefinition->getVariableName(); }
    array<TextGlyphRecord>& getRecords() { return mRecords; }
    Rect const& getTextBounds() const { return mTextBounds; }
    float getCursorX() const { return mCursorX; }
    float getCursorY() const { return mCursorY; }
    int getCursorIndex() const { return mCursorIndex; }
    void setCursorIndex(int index) { mCursorIndex = index; }
    bool isFocused() const { return mFocused; }
    bool isLayoutDirty() const { return mCache.dirty; }
    void clearLayoutDirty() { mCache.dirty = false; }

    Color textColor;
    float fontHeight = 0;
    smart_ptr<Font> font;
    int alignment = EditTextCharacterDef::kLeft;
    float leftMargin = 0;
    float rightMargin = 0;
    float indent = 0;
    float leading = 0;
    float letterSpacing = 0;
    Color backgroundColor{255, 255, 255, 255};
    bool imageWrapWidthOnly = false;

private:
    void init();
    // The records from the last one back that share its baseline are lowered to b when b is
    // deeper; answers the baseline a new run on the line takes.
    float raiseLine(float b);
    void editText(int keyCode);
    // The object that holds the bound variable and the variable's name; null without a
    // binding or target.
    ASObject* variableTarget(String* name);

    smart_ptr<EditTextCharacterDef> mDefinition;
    array<TextGlyphRecord> mRecords;
    GlyphRenderCache mCache;
    Matrix mDrawnMatrix;
    // The 3-D transform the field was queued under, for its deferred drawing.
    Transform mSavedTransform;
    bool mHasSavedTransform = false;
    CxForm mDrawnCxForm;
    Rect mTextBounds;
    String mText;
    bool mHtml = false;
    bool mFocused = false;
    int mCursorIndex = 0;
    float mCursorX = 0;
    float mCursorY = 0;
    float mXCarry = 0;
    float mYCarry = 0;
    int mLineStartRecord = 0;
    int mBreakRecord = 0;
    int mBreakGlyph = -1;
};

} // namespace vecta
