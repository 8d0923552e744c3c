// TextFormat, StyleSheet with its CSS reader, and the text field format methods.
#include <string>

#include "../NativeCalls.h"
#include "../ScriptFixture.h"
#include "support/TempDir.h"
#include "vecta/script/clip/ASStyleSheet.h"
#include "vecta/script/clip/ASTextField.h"
#include "vecta/script/clip/ASTextFormat.h"
#include "vecta/script/clip/CSSReader.h"
#include "vecta/text/EditTextCharacter.h"
#include "vecta/text/Font.h"
#include "vnf/io/FileStream.h"

using namespace vecta;
using vectatest::callMember;
using vectatest::callNative;
using vectatest::numberMember;

namespace {

// The helpers hand out raw pointers, so every object they make is also held as a value in kept,
// which lets a test use the pointer until its end without storing the value itself.
class TextClassesTest : public vectatest::ScriptFixture {
protected:
    void TearDown() override
    {
        // The held values go first, before the base class tears down what its own set-up built.
        kept.clear();
        ScriptFixture::TearDown();
    }
    ASStyleSheet* sheet()
    {
        ASValue v = callNative(env, ASStyleSheet::ctor, nullptr);
        kept.push_back(v);
        return castTo<ASStyleSheet>(v.toObject());
    }
    std::string property(ASStyleSheet* s, char const* selector, char const* name)
    {
        ASStyleSheet::Style const* style = s->getStyle(selector);
        String const* value = style ? style->get(name) : nullptr;
        return value ? value->c_str() : "<none>";
    }
    EditTextCharacter* field()
    {
        ASValue v = callNative(env, ASTextField::ctor, nullptr);
        kept.push_back(v);
        return castTo<EditTextCharacter>(v.toObject());
    }
    std::vector<ASValue> kept;
};

TEST_F(TextClassesTest, TextFormatStoresItsArgumentsByName)
{
    // A format built without arguments has no members at all, which is how "not specified" differs
    // from a member holding a default.
    ASValue empty = callNative(env, ASTextFormat::ctor, nullptr);
    ASSERT_TRUE(castTo<ASTextFormat>(empty.toObject()));
    EXPECT_EQ(empty.toObject()->getMemberCount(), 0);
    // 16711680 is 0xFF0000, plain red. Three arguments make exactly three members, with "font" at
    // index 0.
    ASValue v = callNative(env, ASTextFormat::ctor, nullptr, {ASValue("Arial"), ASValue(12), ASValue(16711680)});
    ASObject* f = v.toObject();
    ASSERT_EQ(f->getMemberCount(), 3);
    EXPECT_STREQ(f->getMemberName(0).c_str(), "font");
    ASValue size;
    f->getMember("size", &size);
    EXPECT_TRUE(size.isNumberKind());
    EXPECT_EQ(size.toNumber(), 12);
    // One argument more than there are names: thirteen members are made, the last at index 12
    // being "leading", and the fourteenth value is dropped without an error.
    std::vector<ASValue> fourteen(14, ASValue(1));
    ASValue all = callNative(env, ASTextFormat::ctor, nullptr, fourteen);
    EXPECT_EQ(all.toObject()->getMemberCount(), 13);
    EXPECT_STREQ(all.toObject()->getMemberName(12).c_str(), "leading");
}

TEST_F(TextClassesTest, CssClassRulesKeepRawValues)
{
    struct Case {
        char const* css;
        char const* selector;
        char const* name;
        char const* value;
    };
    // A name starts after a dot, so "p.note" is stored as "note" and ".a, .b" as the single name
    // "a, .b". The dot in "1.5em" starts one too, which swallows the text up to the next brace and
    // gives "5em; } .x". Without a semicolon the value runs to the closing brace and keeps its
    // space, "red ". Lookups ignore case; a second rule of the same name replaces the first whole,
    // while a repeated property replaces just its value. A rule that is not closed yields no
    // property.
    Case const cases[] = {
        {".title { color: #FF0000; font-size: 14px; }", "title", "color", "#FF0000"},
        {".title { color: #FF0000; font-size: 14px; }", "TITLE", "font-size", "14px"},
        {".a { color:red }", "a", "color", "red "},
        {".a, .b { color: blue; }", "a, .b", "color", "blue"},
        {"p.note {font-weight:bold;}", "note", "font-weight", "bold"},
        {".Title { color: red; } .title { size: 3; }", "title", "color", "<none>"},
        {".Title { color: red; } .title { size: 3; }", "title", "size", "3"},
        {"h1 { margin: 1.5em; } .x { color: blue; }", "5em; } .x", "color", "blue"},
        {"h1 { margin: 1.5em; } .x { color: blue; }", "x", "color", "<none>"},
        {".a { color: red; COLOR: blue; }", "a", "color", "blue"},
        {".open { color: red;", "open", "color", "<none>"},
    };
    for (Case const& c : cases) {
        // A fresh sheet per row keeps the rules of one row from answering for the next, as several
        // rows reuse the same selector.
        ASStyleSheet* s = sheet();
        CSSReader::parse(s, String(c.css));
        EXPECT_EQ(property(s, c.selector, c.name), c.value) << c.css << " / " << c.selector << " / " << c.name;
    }
}

TEST_F(TextClassesTest, CssEndsAtAZeroByte)
{
    // The array holds 12 characters, the zero byte and 12 more, then its own terminator. sizeof
    // minus one passes 25 bytes, so the second rule is inside the given length and just the zero
    // keeps it from being read.
    static char const css[] = ".a { c: d; }\0.b { e: f; }";
    ASStyleSheet* s = sheet();
    CSSReader::parse(s, css, static_cast<int>(sizeof(css) - 1));
    EXPECT_EQ(property(s, "a", "c"), "d");
    EXPECT_EQ(s->getStyle("b"), nullptr);
    EXPECT_EQ(s->getStyleCount(), 1);
}

TEST_F(TextClassesTest, LongSheetsAreReadWhole)
{
    // Many properties in one rule and many rules: names are found through indexes.
    std::string css = ".big {";
    // Names run from p0 to p39999, each with its own number as value, so a wrong hit in the lookup
    // shows up as a wrong number.
    for (int i = 0; i < 40000; ++i)
        css += " p" + std::to_string(i) + ": " + std::to_string(i) + ";";
    css += " }";
    for (int i = 0; i < 20000; ++i)
        css += ".r" + std::to_string(i) + "{a:" + std::to_string(i) + ";}";
    ASStyleSheet* s = sheet();
    // The length is given explicitly, so the text need not be measured again.
    CSSReader::parse(s, String(css.c_str(), static_cast<int>(css.size())));
    // 20000 numbered rules and the one big rule.
    EXPECT_EQ(s->getStyleCount(), 20001);
    // Must be an assertion that ends the test, because the next line dereferences the result. The
    // upper-case name also checks that lookup by index ignores case.
    ASSERT_NE(s->getStyle("BIG"), nullptr);
    EXPECT_EQ(s->getStyle("big")->properties.size(), 40000);
    EXPECT_EQ(property(s, "big", "P39999"), "39999");
    EXPECT_EQ(property(s, "r19999", "a"), "19999");
}

TEST_F(TextClassesTest, ParseCssReplacesTheSheet)
{
    // Unlike a second rule inside one text, a second parseCSS call clears everything that came
    // before, even under other names.
    ASStyleSheet* s = sheet();
    EXPECT_TRUE(callMember(env, s, "parseCSS", {ASValue(".one { a: 1; }")}).toBool());
    EXPECT_EQ(s->getStyleCount(), 1);
    callMember(env, s, "parseCSS", {ASValue(".two { b: 2; }")});
    EXPECT_EQ(s->getStyle("one"), nullptr);
    EXPECT_NE(s->getStyle("two"), nullptr);
    // A number is accepted as the argument and the call still reports success, but no rule comes
    // of it, so the sheet ends up empty.
    EXPECT_TRUE(callMember(env, s, "parseCSS", {ASValue(5)}).toBool());
    EXPECT_EQ(s->getStyleCount(), 0);
}

TEST_F(TextClassesTest, LoadReadsAFileOrLeavesTheSheet)
{
    vntest::TempDir dir;
    dir.Write("menu.css", ".menu { color: #00FF00; }");
    // The opener answers from the temporary directory, which it captures by reference, so it must
    // not be called once this test body has ended. A null result stands for a file that could not
    // be opened; the stream is destroyed here in that case because it is not handed on.
    host.fileOpener = [&dir](char const* name, char const*) -> vnf::IOStream* {
        auto* s = create<vnf::FileStream>((dir / name).c_str(), vnf::ios::in);
        if (!s->IsOpened()) {
            destroy(s);
            return nullptr;
        }
        return s;
    };
    ASStyleSheet* s = sheet();
    EXPECT_TRUE(callMember(env, s, "load", {ASValue("menu.css")}).toBool());
    EXPECT_EQ(property(s, "menu", "color"), "#00FF00");
    // A load that fails must leave the earlier rules in place, which the next line checks by
    // reading the colour again.
    EXPECT_FALSE(callMember(env, s, "load", {ASValue("missing.css")}).toBool());
    EXPECT_EQ(property(s, "menu", "color"), "#00FF00");
    // This path names the file that was loaded a moment ago, so the refusal is due to the form of
    // the path and not to a missing file.
    EXPECT_FALSE(callMember(env, s, "load", {ASValue((dir / "menu.css").c_str())}).toBool())
        << "absolute paths are refused";
    EXPECT_FALSE(callMember(env, s, "load", {ASValue("../menu.css")}).toBool());
    // The result alone would not prove the point, since a missing file also returns false. The
    // message shows that the path itself was turned down.
    EXPECT_TRUE(logged("not a relative path"));
    EXPECT_FALSE(callMember(env, s, "load").toBool());
}

TEST_F(TextClassesTest, TextFieldConstructorMakesAnUnplacedEmptyField)
{
    EditTextCharacter* t = field();
    ASSERT_TRUE(t);
    // The constructor attaches the field to nothing; it has no parent and bounds of zero width.
    EXPECT_EQ(t->getParent(), nullptr);
    EXPECT_EQ(t->getDefinition()->getBounds().x_max, 0.0f);
    ASValue sheetCtor;
    ASValue textField;
    // The StyleSheet constructor is reached as a member of the TextField constructor, so a script
    // writes TextField.StyleSheet.
    ASSERT_TRUE(player->getGlobal()->getMember("TextField", &textField));
    EXPECT_TRUE(textField.toObject()->getMember("StyleSheet", &sheetCtor));
    EXPECT_TRUE(sheetCtor.isFunction());
}

TEST_F(TextClassesTest, GetTextFormatDescribesTheField)
{
    EditTextCharacter* t = field();
    t->textColor = Color(255, 0, 0, 255);
    t->alignment = EditTextCharacterDef::kRight;
    // Heights and margins of the field are in twentieths of a pixel, while the format speaks in
    // whole units: 240 / 20 gives the size 12, and the margin 40 / 20 gives 2.
    t->fontHeight = 240;
    t->leftMargin = 40;
    ASValue v = callMember(env, t, "getTextFormat");
    ASObject* format = v.toObject();
    ASSERT_TRUE(castTo<ASTextFormat>(format));
    // The colour carries its alpha in the top byte: 0xFFFF0000 read as a signed 32-bit number is
    // -65536.
    EXPECT_EQ(numberMember(format, "color"), -65536);
    EXPECT_EQ(numberMember(format, "size"), 12);
    EXPECT_EQ(numberMember(format, "leftMargin"), 2);
    ASValue align;
    format->getMember("align", &align);
    EXPECT_STREQ(align.toCStr(), "right");
    ASValue wrapping;
    format->getMember("imageWrapping", &wrapping);
    EXPECT_STREQ(wrapping.toCStr(), "normal");

    // The field is turned black first, so that red can only come back from the format that was
    // taken earlier.
    t->textColor = Color(0, 0, 0, 255);
    callMember(env, t, "setTextFormat", {v});
    EXPECT_EQ(t->textColor.r, 255);
    EXPECT_EQ(t->textColor.a, 255);

    // The test sets no underline on the field; it asks for a format with six arguments and finds
    // underline set in the answer.
    ASValue withArgs = callMember(env, t, "getTextFormat",
                                  {ASValue(0), ASValue(5), ASValue(0), ASValue(true), ASValue(false), ASValue(true)});
    ASValue underline;
    EXPECT_TRUE(withArgs.toObject()->getMember("underline", &underline));
    EXPECT_TRUE(underline.toBool());
}

TEST_F(TextClassesTest, SetTextFormatTakesOnlyTextFormats)
{
    EditTextCharacter* t = field();
    ASValue format = callNative(env, ASTextFormat::ctor, nullptr);
    // The format names a size and nothing else. 24 becomes a height of 480, and the left margin
    // keeps its 20 because members that are absent change nothing.
    format.toObject()->setMember("size", ASValue(24));
    t->leftMargin = 20;
    callMember(env, t, "setTextFormat", {format});
    EXPECT_EQ(t->fontHeight, 480.0f);
    EXPECT_EQ(t->leftMargin, 20.0f);
    // An ordinary object with the same member name is not taken for a format: had it been, the
    // height would now be 160. The value hold keeps the object referenced during the call.
    ASObject* plain = create<ASObject>(player.get_ptr());
    ASValue hold(plain);
    plain->setMember("size", ASValue(8));
    callMember(env, t, "setTextFormat", {hold});
    EXPECT_EQ(t->fontHeight, 480.0f);
    // The form with two arguments is run without an expectation on its effect.
    callMember(env, t, "setTextFormat", {format, format});
    // Called on a this that is no text field, the native returns undefined.
    EXPECT_TRUE(callNative(env, ASTextField::getTextFormat, target.get_ptr()).isUndefined());
}

} // namespace
