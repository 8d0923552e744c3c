// The HTML subset of text fields, the tag reader, and the stripper of initial texts.
#include "TextFieldFixture.h"
#include "vecta/script/clip/ASStyleSheet.h"
#include "vecta/script/clip/CSSReader.h"
#include "vecta/text/HtmlReader.h"

#include <limits>

using namespace vectatest;
using namespace swfwriter;

// Markup is set on a text field and the resulting glyph records are examined for font, size,
// colour and position. Opening tags push a style and closing tags pop one, so each change of style
// starts a new record. Style sheet classes go through the same path. The tag reader, the stripper
// and the small colour and escape helpers are also called directly, without a field, in tests that
// start the memory allocator themselves.
class HtmlTextTest : public TextFieldFixture {
protected:
    // Each call makes a new field and sets the markup as HTML. The result may be null, so tests
    // check it before use.
    vecta::EditTextCharacter* html(char const* markup)
    {
        vecta::EditTextCharacter* f = field(box(40000));
        if (f)
            f->setText(markup, true);
        return f;
    }
    // The runs that hold glyphs.
    static std::vector<vecta::TextGlyphRecord const*> runs(vecta::EditTextCharacter* f)
    {
        // The pointers lead into the field's own records. They have to be collected again after
        // the text or the style sheet changes.
        std::vector<vecta::TextGlyphRecord const*> out;
        for (auto const& r : f->getRecords())
            if (r.glyphs.size() > 0)
                out.push_back(&r);
        return out;
    }
};

// The five runs are a, b, c, d and e. Bold and italic make a styled copy of the field's font, and
// closing both brings back the very same font object, which the pointer comparison for d checks.
TEST_F(HtmlTextTest, TagsChangeTheStyleUntilTheyClose)
{
    vecta::EditTextCharacter* f = html("a<b>b<i>c</i></b>d<u>e</u>");
    ASSERT_NE(f, nullptr);
    auto r = runs(f);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_FALSE(r[0]->font->isBold());
    EXPECT_TRUE(r[1]->font->isBold());
    EXPECT_STREQ(r[1]->font->getName().c_str(), "Fixed");
    EXPECT_EQ(r[1]->font->getGlyphCount(), 0) << "a style copy has no embedded glyphs";
    EXPECT_TRUE(r[2]->font->isBold());
    EXPECT_TRUE(r[2]->font->isItalic());
    EXPECT_FALSE(r[3]->font->isBold());
    EXPECT_EQ(r[3]->font.get_ptr(), f->font.get_ptr());
    EXPECT_TRUE(r[4]->underline);
}

TEST_F(HtmlTextTest, FontSizesAndColours)
{
    struct Case {
        char const* markup;
        float size;
        vecta::Color color;
    };
    vecta::Color black(0, 0, 0, 255);
    // The field's own height is 240 twips, 12 points of 20. A signed size is added to it, so +2
    // gives 240 + 2 * 20 = 280. A percentage scales it, so 50% gives 120. A plain number replaces
    // it, so 20 gives 400, and 0 leaves it as it is.
    Case const cases[] = {
        {"<font size=\"+2\">x</font>", 280, black},
        {"<font size=\"-1\">x</font>", 220, black},
        {"<font size=\"50%\">x</font>", 120, black},
        {"<font size=\"0\">x</font>", 240, black},
        {"<font size=\"20\">x</font>", 400, black},
        // Points past an int's range of twips stop at its ends.
        {"<font size=\"99999999999\">x</font>", static_cast<float>(std::numeric_limits<int>::max()), black},
        {"<font size=\"+99999999999\">x</font>", static_cast<float>(std::numeric_limits<int>::max()), black},
        {"<font size=\"-99999999999\">x</font>", static_cast<float>(std::numeric_limits<int>::min()), black},
        {"<font color=\"#F00\">x</font>", 240, vecta::Color(0, 15, 0, 255)},
        {"<font color=\"#ff8000\">x</font>", 240, vecta::Color(255, 128, 0, 255)},
        {"<font color='65280'>x</font>", 240, vecta::Color(0, 255, 0, 255)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.markup);
        vecta::EditTextCharacter* f = html(c.markup);
        ASSERT_NE(f, nullptr);
        auto r = runs(f);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0]->textHeight, c.size);
        // Colours are read as one number, not as digit pairs. #F00 is therefore 0x000F00, with
        // green 15 and no red, and not the short form of red known from style sheets. The decimal
        // 65280 is 0xFF00, full green.
        EXPECT_EQ(r[0]->color.r, c.color.r);
        EXPECT_EQ(r[0]->color.g, c.color.g);
        EXPECT_EQ(r[0]->color.b, c.color.b);
        EXPECT_EQ(r[0]->color.a, 255);
    }
}

// A paragraph and a newline character move to the next line. A br tag starts a new run but stays
// at the same height.
TEST_F(HtmlTextTest, ParagraphsBreakLinesAndBrDoesNot)
{
    vecta::EditTextCharacter* f = html("<p>a</p><p>b</p>");
    ASSERT_NE(f, nullptr);
    auto r = runs(f);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_GT(r[1]->yOffset, r[0]->yOffset);
    f = html("a<br>b");
    r = runs(f);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1]->yOffset, r[0]->yOffset);
    f = html("a\nb");
    r = runs(f);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_GT(r[1]->yOffset, r[0]->yOffset);
}

// The reader does not match closing tags to opening ones by name. The br pushed no style, so its
// closing tag takes off the font's, and b falls back from 400 to the field's 240.
TEST_F(HtmlTextTest, ClosingTagOfAnElementThatPushedNothingPopsTheEnclosingStyle)
{
    vecta::EditTextCharacter* f = html("<font size=\"20\">a<br></br>b</font>");
    ASSERT_NE(f, nullptr);
    auto r = runs(f);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]->textHeight, 400);
    EXPECT_EQ(r[1]->textHeight, 240);
    // The field's own style is never popped.
    f = html("</b></b>x");
    r = runs(f);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]->textHeight, 240);
}

// The result of decoding is not scanned again: &amp;lt; turns into &lt; and stays that way.
// Unknown entities and a lone ampersand are shown as they were written.
TEST_F(HtmlTextTest, EntitiesAreDecodedOnce)
{
    struct Case {
        char const* markup;
        char const* shown;
    };
    Case const cases[] = {
        {"a&amp;lt;b", "a&lt;b"}, {"&lt;&gt;", "<>"}, {"&euro;", "&euro;"}, {"x&nbsp;y", "x y"}, {"&", "&"},
    };
    for (Case const& c : cases) {
        vecta::EditTextCharacter* f = html(c.markup);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(texts(f), std::string("[") + c.shown + "]") << c.markup;
    }
}

// Without a closing bracket everything from the opening one onwards is dropped, including the cd
// that follows the attribute. The text before it is kept.
TEST_F(HtmlTextTest, UnclosedTagEndsTheReading)
{
    vecta::EditTextCharacter* f = html("ab<font size=\"20\"cd");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(texts(f), "[ab]");
    f = html("x<");
    EXPECT_EQ(texts(f), "[x]");
}

TEST_F(HtmlTextTest, ImageFromTheHostSitsOnTheBaseline)
{
    // The host knows one image, of 16 x 8 pixels; an empty pointer means that there is no such
    // image.
    host.textureFinder = [](char const* name, vecta::Size& size) -> vecta::smart_ptr<vecta::HostTexture> {
        if (std::string(name) != "icon")
            return {};
        size.width = 16;
        size.height = 8;
        return vecta::create<vecta::HostTexture>();
    };
    vecta::EditTextCharacter* f = html("a<img src=\"icon\">b<img src=\"none\" width=\"5\">");
    ASSERT_NE(f, nullptr);
    auto r = runs(f);
    // The three runs are a, the image and b. Giving a width does not help an image that the host
    // cannot find.
    ASSERT_EQ(r.size(), 3u) << "the unknown image appends nothing";
    vecta::Glyph const& image = r[1]->glyphs[0];
    EXPECT_EQ(image.kind, vecta::Glyph::kImage);
    EXPECT_EQ(image.code, 0xFFFF);
    EXPECT_EQ(image.advance, 320) << "the texture's own width in pixels, in twips";
    // Eight pixels of 20 twips each make a height of 160.
    EXPECT_EQ(image.bounds.y_max, 160);
    EXPECT_FALSE(r[1]->font);
    EXPECT_FALSE(r[1]->fontById);
    // Glyph advances are counted in 1024 units per em, so a text height of 1024 makes the scale 1,
    // and the image's measurements in twips are used unchanged.
    EXPECT_EQ(r[1]->textHeight, 1024);
    // The letter a advances 120 twips and the image 320, so b starts at 440.
    EXPECT_EQ(r[2]->xOffset, 120 + 320) << "text after the image continues past it";
}

// The tag's own name is filed with the attributes under the key "name", and keys ignore case, so
// "SIZE" finds size. A value without quotes, or without its closing quote, makes the result false,
// yet the attributes read before it stay. An attribute given twice keeps the later value.
TEST(HtmlTagTest, AttributesAreReadUntilTheFirstMalformedOne)
{
    struct Case {
        char const* tag;
        bool ok;
        char const* name;
        std::vector<std::pair<char const*, char const*>> attributes;
    };
    Case const cases[] = {
        {"font face=\"A B\" size='3'", true, "font", {{"face", "A B"}, {"SIZE", "3"}}},
        {"img src=\"x\" width=3", false, "img", {{"src", "x"}}},
        {"a b=\"unterminated", false, "a", {}},
        {"br/", true, "br", {}},
        {"p", true, "p", {}},
        {"font color=\"1\" color=\"2\"", true, "font", {{"color", "2"}}},
    };
    // There is no fixture here, so the allocator must be started before the first library string
    // or table is made.
    vecta::initMemoryAllocator();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.tag);
        // A new table for each case keeps attributes of one tag from being found in the next.
        vecta::hash<vecta::StringI, vecta::String, vecta::stringi_hash_functor> attributes;
        EXPECT_EQ(vecta::html_reader::parse_tag(attributes, c.tag, static_cast<int>(std::strlen(c.tag))), c.ok);
        vecta::String name;
        ASSERT_TRUE(attributes.get(vecta::StringI("name"), &name));
        EXPECT_STREQ(name.c_str(), c.name);
        for (auto const& [key, value] : c.attributes) {
            vecta::String got;
            ASSERT_TRUE(attributes.get(vecta::StringI(key), &got)) << key;
            EXPECT_STREQ(got.c_str(), value);
        }
    }
    vecta::hash<vecta::StringI, vecta::String, vecta::stringi_hash_functor> closing;
    // A closing tag is not an element to read, so the reader refuses it.
    EXPECT_FALSE(vecta::html_reader::parse_tag(closing, "/p", 2));
    vecta::closeMemoryAllocator();
}

// The text kept lies between the last opening tag and the first closing tag after it. In the
// nested case that is x, and the y behind the inner closing tag is lost. Text with no opening tag
// is left unchanged.
TEST(HtmlTagTest, RemoveHtmlKeepsTheTextBeforeTheFirstClosingTag)
{
    struct Case {
        char const* in;
        char const* out;
    };
    Case const cases[] = {
        {"plain text", "plain text"},
        {"<p>text</p>", "text"},
        {"<p></p>", ""},
        {"<p><b>x</b> y</p>", "x"},
        {"no open</p>", "no open</p>"},
    };
    vecta::initMemoryAllocator();
    for (Case const& c : cases) {
        vecta::String s(c.in);
        vecta::removeHTML(s);
        EXPECT_STREQ(s.c_str(), c.out) << c.in;
    }
    EXPECT_STREQ(vecta::escapeHTML("a<b>&c").c_str(), "a&lt;b&gt;&amp;c");
    // No digits at all count as 0.
    EXPECT_EQ(vecta::parseHexColor("#"), 0u);
    // The five characters after the # hold five places, and x and G count as zero digits: 0, 0, 1,
    // 0, 2 makes 0x102.
    EXPECT_EQ(vecta::parseHexColor("#0x1G2"), 0x102u) << "other characters are skipped but counted";
    vecta::closeMemoryAllocator();
}

// Markup in the tag's initial text is removed rather than applied. The field then holds plain
// text, unlike one whose text is set as HTML later.
TEST_F(HtmlTextTest, InitialTextOfTheTagIsStripped)
{
    EditText e = box(4000);
    e.hasText = true;
    e.html = true;
    e.text = "<p><font face=\"x\">Hello</font></p>";
    vecta::EditTextCharacter* f = field(e);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->getText().c_str(), "Hello");
    EXPECT_FALSE(f->isHtml());
}

// Classes work on spans and on paragraphs. Sizes in px are taken as 20 twips each, so 30px gives
// 600.
TEST_F(HtmlTextTest, StyleSheetClassesStyleParagraphsAndSpans)
{
    vecta::EditTextCharacter* f = field(box(40000));
    ASSERT_NE(f, nullptr);
    vecta::smart_ptr<vecta::ASStyleSheet> sheet(vecta::create<vecta::ASStyleSheet>(player.get_ptr()));
    vecta::CSSReader::parse(sheet.get_ptr(),
                            vecta::String(".big { font-size: 30px; color: #00FF00; font-weight: bold; "
                                          "text-decoration: underline; } .it { font-style: italic; font-family: Serif }"));
    // The sheet is set before the text here; the next test covers the other order.
    f->setMember("styleSheet", vecta::ASValue(sheet.get_ptr()));
    f->setText("a<span class=\"big\">b</span><p class='it'>c</p><span class=\"none\">d</span>", true);
    auto r = runs(f);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0]->textHeight, 240);
    EXPECT_EQ(r[1]->textHeight, 600);
    EXPECT_EQ(r[1]->color.g, 255);
    EXPECT_EQ(r[1]->color.r, 0);
    EXPECT_TRUE(r[1]->font->isBold());
    EXPECT_TRUE(r[1]->underline);
    EXPECT_TRUE(r[2]->font->isItalic());
    EXPECT_STREQ(r[2]->font->getName().c_str(), "Serif");
    EXPECT_EQ(r[3]->font.get_ptr(), f->font.get_ptr()) << "an unknown class changes nothing";
}

// Setting a sheet lays the text out again from its markup, so a class that meant nothing before
// now applies and the run grows from 240 to 600.
TEST_F(HtmlTextTest, ASheetSetAfterTheTextStylesIt)
{
    vecta::EditTextCharacter* f = html("a<span class=\"big\">b</span>");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(runs(f).size(), 2u);
    EXPECT_EQ(runs(f)[1]->textHeight, 240);
    vecta::smart_ptr<vecta::ASStyleSheet> sheet(vecta::create<vecta::ASStyleSheet>(player.get_ptr()));
    vecta::CSSReader::parse(sheet.get_ptr(), vecta::String(".big { font-size: 30px; }"));
    static_cast<vecta::ASObject*>(f)->setMember("styleSheet", vecta::ASValue(sheet.get_ptr()));
    // The runs are fetched anew because the old records were replaced when the sheet was set.
    auto r = runs(f);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1]->textHeight, 600);
    vecta::ASValue v;
    ASSERT_TRUE(static_cast<vecta::ASObject*>(f)->getMember("styleSheet", &v));
    // The member gives back the same sheet object, not a copy.
    EXPECT_EQ(v.toObject(), sheet.get_ptr());
}
