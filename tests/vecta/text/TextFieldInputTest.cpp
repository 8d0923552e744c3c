// Text field members, focus, key editing on whole UTF-8 characters, and hit tests.
#include "TextFieldFixture.h"

using namespace vectatest;
using namespace swfwriter;
using vecta::FieldValue;

class TextFieldInputTest : public TextFieldFixture {
protected:
    // At 120 twips a glyph, 40000 twips holds far more than these tests write, so the text stays
    // on one line and the cursor's x is simply 120 times the glyphs before it.
    vecta::EditTextCharacter* input(char const* text)
    {
        EditText e = box(40000);
        vecta::EditTextCharacter* f = field(e);
        if (f)
            f->setText(text, false);
        return f;
    }
    // Since the field returns false even for a key that changed its text, the result says nothing
    // about the edit. Callers check the text and the cursor afterwards.
    static void press(vecta::EditTextCharacter* f, int key)
    {
        vecta::EventId id;
        id.code = vecta::EventId::kKeyPress;
        id.keyCode = key;
        EXPECT_FALSE(f->handleEvent(id)) << "key presses go on to other listeners";
    }
    // Passes the field's answer through, so a test can tell an event that was taken from one that
    // was declined.
    static bool event(vecta::EditTextCharacter* f, int code)
    {
        vecta::EventId id;
        id.code = code;
        return f->handleEvent(id);
    }
};

TEST_F(TextFieldInputTest, MembersReadAndWrite)
{
    vecta::EditTextCharacter* f = input("plain");
    ASSERT_NE(f, nullptr);
    FieldValue v;
    // htmlText can be read from a field that holds plain text. The write below stores the markup
    // as it stands, and text, asked for in capitals, returns it with its tags.
    ASSERT_TRUE(f->getMember("htmlText", &v));
    EXPECT_STREQ(v.toString().c_str(), "plain");
    f->setMember("htmlText", FieldValue::ofString("<b>x</b>"));
    ASSERT_TRUE(f->getMember("TEXT", &v));
    EXPECT_STREQ(v.toString().c_str(), "<b>x</b>");

    // Cleared first, so that the dirty flag checked below comes from the colour write and not from
    // the earlier text.
    f->clearLayoutDirty();
    // 1193046 is 0x123456, which splits into red 0x12 = 18, green 0x34 = 52 and blue 0x56 = 86.
    // The number carries no alpha, and the field ends up opaque.
    ASSERT_TRUE(f->setMember("textColor", FieldValue::ofNumber(1193046)));
    EXPECT_EQ(f->textColor.r, 18);
    EXPECT_EQ(f->textColor.g, 52);
    EXPECT_EQ(f->textColor.b, 86);
    EXPECT_EQ(f->textColor.a, 255);
    EXPECT_TRUE(f->isLayoutDirty());
    ASSERT_TRUE(f->getMember("textColor", &v));
    EXPECT_EQ(v.toNumber(), 1193046);

    f->setMember("backgroundColor", FieldValue::ofNumber(0xFF0000));
    ASSERT_TRUE(f->getMember("backgroundColor", &v));
    EXPECT_EQ(v.toNumber(), 0xFF0000);

    // Each flag is set with a boolean and cleared with the number 0, so the write has to convert
    // its value.
    for (char const* flag : {"border", "multiline", "wordWrap"}) {
        f->setMember(flag, FieldValue::ofBool(true));
        ASSERT_TRUE(f->getMember(flag, &v));
        EXPECT_TRUE(v.toBool()) << flag;
        f->setMember(flag, FieldValue::ofNumber(0));
        ASSERT_TRUE(f->getMember(flag, &v));
        EXPECT_FALSE(v.toBool()) << flag;
    }

    // Scripts give leading in pixels and the field keeps twips, 20 to the pixel: 3 becomes 60.
    f->setMember("leading", FieldValue::ofNumber(3));
    EXPECT_EQ(f->leading, 60);
    EXPECT_FALSE(f->getMember("leading", &v)) << "cannot be read back";
    f->setMember("imageWrap", FieldValue::ofString("widthOnly"));
    EXPECT_TRUE(f->imageWrapWidthOnly);
    EXPECT_FALSE(f->getMember("imageWrap", &v));
    // The false result is what tells the caller that the field did not take the name.
    EXPECT_FALSE(f->setMember("_x", FieldValue::ofNumber(1))) << "other names belong to the character";
}

TEST_F(TextFieldInputTest, TypeSwitchesReadOnly)
{
    vecta::EditTextCharacter* f = input("x");
    ASSERT_NE(f, nullptr);
    FieldValue v;
    f->setMember("type", FieldValue::ofString("dynamic"));
    ASSERT_TRUE(f->getMember("type", &v));
    EXPECT_STREQ(v.toString().c_str(), "dynamic");
    EXPECT_FALSE(event(f, vecta::EventId::kSetFocus)) << "a read-only field takes no focus";
    EXPECT_FALSE(f->canHandleMouseEvent());
    // An unknown type is ignored, so the field is still read-only from the "dynamic" written
    // above.
    f->setMember("type", FieldValue::ofString("something"));
    EXPECT_TRUE(f->getDefinition()->readOnly);
    // The value matches in any case. Turning the field back into an input field restores both
    // mouse handling and focus.
    f->setMember("type", FieldValue::ofString("INPUT"));
    EXPECT_FALSE(f->getDefinition()->readOnly);
    EXPECT_TRUE(f->canHandleMouseEvent());
    EXPECT_TRUE(event(f, vecta::EventId::kSetFocus));
}

TEST_F(TextFieldInputTest, FocusPutsTheCursorAfterTheText)
{
    vecta::EditTextCharacter* f = input("abc");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(event(f, vecta::EventId::kSetFocus));
    EXPECT_TRUE(f->isFocused());
    EXPECT_EQ(f->getCursorIndex(), 3);
    // Three glyphs of 120 twips lie before the cursor.
    EXPECT_EQ(f->getCursorX(), 360);
    // Moved away from the end on purpose: if the second focus placed the cursor again, the index
    // would be back at 3.
    f->setCursorIndex(1);
    EXPECT_TRUE(event(f, vecta::EventId::kSetFocus));
    EXPECT_EQ(f->getCursorIndex(), 1) << "a second focus does not move the cursor";
    EXPECT_TRUE(event(f, vecta::EventId::kKillFocus));
    EXPECT_FALSE(f->isFocused());
    EXPECT_FALSE(event(f, vecta::EventId::kPress));
}

// The cursor index counts bytes of the UTF-8 text, not characters. One arrow, backspace or delete
// therefore moves or removes two bytes at an e-acute, and the index should rest only on the first
// byte of a character or at the end of the text.
TEST_F(TextFieldInputTest, KeysEditWholeCharacters)
{
    // The key to press, then the text and the cursor's byte index expected after it.
    struct Step {
        int key;
        char const* text;
        int cursor;
    };
    // The steps of a case run on one field, so each starts from the text and cursor the step
    // before it left.
    struct Case {
        char const* name;
        char const* start;
        int cursor;
        std::vector<Step> steps;
    };
    // Key 8 is backspace, 46 delete, 37 and 39 the arrows, 36 home and 35 end. The no-break space
    // is the two bytes C2 A0, so typing it at index 2 leaves the cursor at 4. In the last case
    // index 1 lies inside the e-acute: it steps back to 0, 'x' goes in there and the cursor ends
    // at 1. The literal "a\xC3\xA9" "b" is split because a hex escape would take the 'b' as
    // another digit.
    Case const cases[] = {
        {"typing at the end", "ab", 2, {{'c', "abc", 3}}},
        {"backspace at the start changes nothing", "ab", 0, {{8, "ab", 0}}},
        {"delete at the end changes nothing", "ab", 2, {{46, "ab", 2}}},
        {"delete in the middle", "abc", 1, {{46, "ac", 1}}},
        {"arrows and home and end", "abc", 1, {{39, "abc", 2}, {39, "abc", 3}, {39, "abc", 3}, {37, "abc", 2},
                                               {36, "abc", 0}, {37, "abc", 0}, {35, "abc", 3}}},
        {"a key beyond ASCII is one UTF-8 character", "ab", 1, {{0xE9, "a\xC3\xA9" "b", 3}, {8, "ab", 1}}},
        {"arrows step over a two-byte character", "\xC3\xA9x", 0, {{39, "\xC3\xA9x", 2}, {37, "\xC3\xA9x", 0}}},
        {"delete takes the whole character", "\xC3\xA9x", 0, {{46, "x", 0}}},
        {"a space typed before '!' becomes a no-break space, the cursor after it", "ab!", 2,
         {{' ', "ab\xC2\xA0!", 4}}},
        {"a cursor inside a character steps back to its start", "\xC3\xA9", 1, {{'x', "x\xC3\xA9", 1}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        vecta::EditTextCharacter* f = input(c.start);
        ASSERT_NE(f, nullptr);
        // The field never gets focus in this test; keys edit at whatever index is set here.
        f->setCursorIndex(c.cursor);
        for (Step const& s : c.steps) {
            press(f, s.key);
            EXPECT_STREQ(f->getText().c_str(), s.text) << "key " << s.key;
            EXPECT_EQ(f->getCursorIndex(), s.cursor) << "key " << s.key;
        }
    }
}

TEST_F(TextFieldInputTest, HitTestIncludesTheBorder)
{
    vecta::EditTextCharacter* f = input("x");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getTopmostMouseEntity(0, 0), f);
    // The far corner of the bounds still belongs to the field, and half a twip beyond it, on the
    // next line, does not.
    EXPECT_EQ(f->getTopmostMouseEntity(40000, 400), f);
    EXPECT_EQ(f->getTopmostMouseEntity(40000.5f, 400), nullptr);
    EXPECT_TRUE(f->hitTest(100, 100));
    // Hiding the field takes it out of the mouse search, although the point still lies within its
    // bounds.
    f->setVisible(false);
    EXPECT_EQ(f->getTopmostMouseEntity(100, 100), nullptr);
}

namespace {

// Stands in for a script's format object. A name missing from the list returns false and leaves
// the output alone, so resetFormat() can tell a property that was not given from one with a value.
class FormatObject : public vecta::FieldValueSource {
public:
    bool getMember(vecta::StringI const& name, FieldValue* out) const override
    {
        // The list is searched in order, so the first of two equal names wins.
        for (auto const& [key, value] : members) {
            if (name == key.c_str()) {
                *out = value;
                return true;
            }
        }
        return false;
    }
    std::vector<std::pair<std::string, FieldValue>> members;
};

} // namespace

TEST_F(TextFieldInputTest, TextFormatSetsWhatItHolds)
{
    vecta::EditTextCharacter* f = input("ab");
    ASSERT_NE(f, nullptr);
    // Kept to tell whether the field still uses the movie's font after each format.
    vecta::Font* embedded = f->font.get_ptr();
    FormatObject format;
    format.members = {{"leftMargin", FieldValue::ofNumber(2)}, {"indent", FieldValue::ofNumber(1)},
                      {"letterSpacing", FieldValue::ofNumber(1)}, {"color", FieldValue::ofNumber(0xFF0000)},
                      {"size", FieldValue::ofNumber(24)},           {"align", FieldValue::ofString("Right")}};
    // Cleared so that only resetFormat() can have set the flag tested next.
    f->clearLayoutDirty();
    f->resetFormat(format);
    EXPECT_TRUE(f->isLayoutDirty());
    // Margins, indent and size arrive in pixels and are stored in twips: 2 becomes 40, 1 becomes
    // 20 and 24 becomes 480.
    EXPECT_EQ(f->leftMargin, 40);
    EXPECT_EQ(f->indent, 20);
    EXPECT_EQ(f->textColor.r, 255);
    EXPECT_EQ(f->fontHeight, 480);
    // Unlike the type member, which takes "INPUT", alignment names must match in case, so "Right"
    // leaves the default in place.
    EXPECT_EQ(f->alignment, vecta::EditTextCharacterDef::kLeft) << "an alignment written with a capital is ignored";
    EXPECT_EQ(f->font.get_ptr(), embedded) << "same name and style keep the font";
    // 24 px: half an em of advance (240 twips) plus one pixel of spacing scaled by 480 / 1024.
    EXPECT_FLOAT_EQ(f->getRecords()[0].glyphs[0].advance, (512 + 20) * 480.0f / 1024.0f);
    // Left margin 40 plus indent 20. The records already follow the new format, with no advance or
    // drawing in between.
    EXPECT_EQ(f->getRecords()[0].xOffset, 60);

    FormatObject bold;
    bold.members = {{"bold", FieldValue::ofBool(true)}, {"align", FieldValue::ofString("center")}};
    // Asking for bold alone changes the style, so the current font no longer fits and another is
    // looked for under the name the field already has, "Fixed".
    f->resetFormat(bold);
    EXPECT_EQ(f->alignment, vecta::EditTextCharacterDef::kCenter);
    ASSERT_NE(f->font.get_ptr(), embedded) << "a font not exported under its name becomes a new empty font";
    EXPECT_TRUE(f->font->isBold());
    EXPECT_STREQ(f->font->getName().c_str(), "Fixed");
    EXPECT_EQ(f->font->getGlyphCount(), 0);
    // The field switched to another font object; the embedded one was not altered to become bold.
    EXPECT_FALSE(embedded->isBold());
}

// Scripts reach the members through the object face: numbers, strings and booleans as
// themselves, other names on to the character and its stored members.
TEST_F(TextFieldInputTest, ScriptMembersGoThroughTheField)
{
    vecta::EditTextCharacter* f = input("plain");
    ASSERT_NE(f, nullptr);
    // Through an ASObject pointer, getMember and setMember are the versions that take ASValue;
    // called on f, the same names take FieldValue.
    vecta::ASObject* o = f;
    vecta::ASValue v;
    ASSERT_TRUE(o->getMember("text", &v));
    EXPECT_TRUE(v.isString());
    EXPECT_STREQ(v.toString().c_str(), "plain");
    EXPECT_TRUE(o->setMember("htmlText", vecta::ASValue("<b>x</b>")));
    // Writing htmlText turns HTML on as well as setting the text.
    EXPECT_TRUE(f->isHtml());
    ASSERT_TRUE(o->getMember("Text", &v));
    EXPECT_STREQ(v.toString().c_str(), "<b>x</b>");

    EXPECT_TRUE(o->setMember("textColor", vecta::ASValue(1193046.0)));
    EXPECT_EQ(f->textColor.g, 52);
    ASSERT_TRUE(o->getMember("textColor", &v));
    EXPECT_TRUE(v.isNumber());
    EXPECT_EQ(v.toNumber(), 1193046);

    EXPECT_TRUE(o->setMember("border", vecta::ASValue(true)));
    ASSERT_TRUE(o->getMember("border", &v));
    EXPECT_TRUE(v.isBool() && v.toBool());
    EXPECT_TRUE(o->setMember("type", vecta::ASValue("INPUT")));
    ASSERT_TRUE(o->getMember("type", &v));
    // Written in capitals, the type reads back in its own lower-case spelling.
    EXPECT_STREQ(v.toString().c_str(), "input");
    o->setMember("leading", vecta::ASValue(2.0));
    EXPECT_EQ(f->leading, 40);

    ASSERT_TRUE(o->getMember("textWidth", &v));
    // Taken before the write, so the comparison shows that the 999 had no effect.
    double width = v.toNumber();
    o->setMember("textWidth", vecta::ASValue(999.0));
    ASSERT_TRUE(o->getMember("textWidth", &v));
    EXPECT_EQ(v.toNumber(), width) << "the layout decides the text width";

    o->setMember("_x", vecta::ASValue(3.0));
    // _x is in pixels and the matrix in twips, so 3 becomes 60.
    EXPECT_EQ(f->getMatrix().m02, 60) << "clip properties stay the character's";
    // A name that neither the field nor the clip properties know is simply stored, and reads back
    // as written.
    o->setMember("score", vecta::ASValue(7.0));
    ASSERT_TRUE(o->getMember("score", &v));
    EXPECT_EQ(v.toNumber(), 7);
    ASSERT_TRUE(o->getMember("setTextFormat", &v));
    EXPECT_TRUE(v.isFunction());
}

// Binds fields to a variable of a parent character. The parent also has a member "panel" that
// leads to a second object, so paths can be tested as well as plain names.
class TextFieldVariableTest : public TextFieldInputTest {
protected:
    // Repeats the steps of field() because the instance needs a parent here, from which the
    // variable's name is resolved. A null initial makes a definition without text, while "" makes
    // one whose text is empty.
    vecta::EditTextCharacter* bound(char const* variable, char const* initial)
    {
        EditText e = box(40000);
        e.variable = variable;
        e.hasText = initial != nullptr;
        e.text = initial ? initial : "";
        e.id = 2;
        e.fontId = 1;
        movie = load(swf(concat({defineFont(fixedFont()), defineEditText(e), showFrame(), endTag()})));
        vecta::CharacterDef* def = movie->getCharacterDef(2);
        if (!def)
            return nullptr;
        vecta::smart_ptr<vecta::Character> ch(def->createCharacterInstance(parent.get_ptr(), 2));
        fields.push_back(ch);
        return dynamic_cast<vecta::EditTextCharacter*>(ch.get_ptr());
    }
    void SetUp() override
    {
        TextFieldInputTest::SetUp();
        parent = vecta::create<vecta::Character>(player.get_ptr(), nullptr, 1);
        holder = vecta::create<vecta::ASObject>(player.get_ptr());
        // Must be set before a field is bound, since creating the instance already reads the
        // variable.
        parent->setMember("panel", vecta::ASValue(holder.get_ptr()));
    }
    void TearDown() override
    {
        // Fields are released before the parent they were created under, and all of them before
        // the base class drops the player.
        fields.clear();
        parent = nullptr;
        holder = nullptr;
        TextFieldInputTest::TearDown();
    }
    std::string member(vecta::ASObject* o, char const* name)
    {
        vecta::ASValue v;
        // The marker keeps a missing member apart from one that holds an empty string.
        return o->getMember(name, &v) ? std::string(v.toString().c_str()) : std::string("<none>");
    }

    vecta::smart_ptr<vecta::Character> parent;
    vecta::smart_ptr<vecta::ASObject> holder;
};

TEST_F(TextFieldVariableTest, InitialTextIsWrittenToTheVariable)
{
    vecta::EditTextCharacter* f = bound("score", "10");
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->getText().c_str(), "10");
    EXPECT_EQ(member(parent.get_ptr(), "score"), "10");
    // Following a variable happens in advance(), so a bound field has to keep asking for it.
    EXPECT_TRUE(f->getNeedAdvance());
}

TEST_F(TextFieldVariableTest, AVariableWithAValueWinsOverTheInitialText)
{
    // Set before the field exists: at creation a value already in the variable replaces the
    // definition's text, and the number 42 is turned into a string.
    parent->setMember("score", vecta::ASValue(42.0));
    vecta::EditTextCharacter* f = bound("score", "10");
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->getText().c_str(), "42");
}

TEST_F(TextFieldVariableTest, TheFieldFollowsItsVariableAndWritesEditsBack)
{
    vecta::EditTextCharacter* f = bound("score", "");
    ASSERT_NE(f, nullptr);
    parent->setMember("score", vecta::ASValue("abc"));
    // The write to the variable does not reach the field by itself; advance() picks it up.
    f->advance(0.1f);
    EXPECT_STREQ(f->getText().c_str(), "abc");
    EXPECT_TRUE(f->getNeedAdvance()) << "a bound field keeps following";

    // Script writes to "text" and typed keys reach the variable.
    static_cast<vecta::ASObject*>(f)->setMember("text", vecta::ASValue("xy"));
    EXPECT_EQ(member(parent.get_ptr(), "score"), "xy");
    // Without focus nothing has placed the cursor, so it is put after "xy" for the 'z' to be
    // appended.
    f->setCursorIndex(2);
    press(f, 'z');
    EXPECT_EQ(member(parent.get_ptr(), "score"), "xyz");
}

TEST_F(TextFieldVariableTest, PathsNameAnotherObject)
{
    // A dot, a colon and a slash with a colon all separate the object from the variable, and each
    // spelling has to reach the holder's score.
    for (char const* variable : {"panel.score", "panel:score", "panel/:score"}) {
        // Set again in each round, because the round before left "q" there.
        holder->setMember("score", vecta::ASValue("p"));
        vecta::EditTextCharacter* f = bound(variable, "");
        ASSERT_NE(f, nullptr) << variable;
        EXPECT_STREQ(f->getText().c_str(), "p") << variable;
        f->setTextValue("q", false);
        EXPECT_EQ(member(holder.get_ptr(), "score"), "q") << variable;
        // Had the path been dropped, the write would have made a score on the parent itself.
        EXPECT_EQ(member(parent.get_ptr(), "score"), "<none>") << variable;
    }
    // A path to nothing binds nothing.
    vecta::EditTextCharacter* f = bound("nowhere.score", "keep");
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->getText().c_str(), "keep");
    f->advance(0.1f);
    EXPECT_STREQ(f->getText().c_str(), "keep");
}

TEST_F(TextFieldVariableTest, AVariableHoldingTheFieldItselfIsNotTaken)
{
    vecta::EditTextCharacter* f = bound("score", "own");
    ASSERT_NE(f, nullptr);
    // The variable now holds the field as an object. Taking it over would replace the text with
    // the string form of the field itself, so advance() has to leave "own" alone.
    parent->setMember("score", vecta::ASValue(static_cast<vecta::ASObject*>(f)));
    f->advance(0.1f);
    EXPECT_STREQ(f->getText().c_str(), "own");
    // Emptied so that the parent no longer refers to the field when TearDown releases them.
    parent->setMember("score", vecta::ASValue());
}
