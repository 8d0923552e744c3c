// Text field layout with a fixed-advance font (every glyph half an em: 120 twips at 12 px):
// line breaks, wrapping, margins, alignment, backspace and the vertical centring of
// single-line fields.
#include "TextFieldFixture.h"

using namespace vectatest;
using namespace swfwriter;

class TextFieldTest : public TextFieldFixture {};

// A width of 680 gives a limit of 600. Four glyphs end at 480 and fit; a fifth would end at
// exactly 600 and goes to the next line, so a line holds four glyphs, not five.
TEST_F(TextFieldTest, LinesBreakAtTheRightEdge)
{
    // The expected string puts each line in brackets, so empty lines show as [] and a dropped
    // space or bar can be seen to be gone.
    struct Case {
        char const* name;
        std::int32_t width;
        char const* text;
        char const* expect;
    };
    // limit = width - 80; a glyph breaks the line when its end reaches the limit.
    Case const cases[] = {
        {"fits", 680, "aaaa", "[aaaa]"},
        {"space at the break disappears", 680, "aaa bbb", "[aaa][bbb]"},
        {"word longer than the field breaks before the glyph that reaches the limit", 680, "aaaaaaa", "[aaaa][aaa]"},
        {"break at an earlier space", 680, "a bbbbb", "[a][bbbb][b]"},
        {"limit of 0 puts every glyph alone below an empty first line", 80, "ab", "[][a][b]"},
        {"carriage return and line feed make one break", 2000, "a\r\nb", "[a][b]"},
        {"line feed and carriage return make two", 2000, "a\n\rb", "[a][][b]"},
        {"bar is a zero-width break opportunity", 680, "aaa|bbbb", "[aaa][bbbb]"},
        {"no-break space keeps the exclamation mark off the line start", 680, "aaa !", "[aaa_][!]"},
    };
    // In "a bbbbb" the third b ends at 600, so the line breaks back at the space; the next line
    // then holds four of the b's and the last stands alone. In "aaa !" the space has become a
    // no-break space and offers no break, so it stays on the first line and '!', ending at 600,
    // starts the second. With a limit of 0 even the first glyph is too wide, yet each line after
    // the empty one still takes one glyph, or the layout would never end.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EditText e = box(c.width);
        e.hasText = true;
        e.text = c.text;
        vecta::EditTextCharacter* f = field(e);
        ASSERT_NE(f, nullptr);
        std::string got = texts(f);
        // The no-break space is a space glyph that offers no break.
        for (auto& ch : got)
            if (ch == ' ')
                ch = '_';
        EXPECT_EQ(got, c.expect);
    }
}

TEST_F(TextFieldTest, BaselinesMarginsAndIndent)
{
    EditText e = box(680);
    // Margins, indent and alignment are optional in the tag and go in together under this flag.
    e.hasLayout = true;
    e.leftMargin = 40;
    e.indent = 60;
    e.hasText = true;
    e.text = "aa\naaa bb";
    // The descent of 100 font units is 100 x 240 / 1024 = 23.4375 twips at this size, which puts
    // the first baseline at 216.5625.
    vecta::EditTextCharacter* f = field(e, 100);
    ASSERT_NE(f, nullptr);
    auto l = lines(f);
    ASSERT_EQ(l.size(), 3u);
    // First baseline: size + (leading - descent) x scale = 240 - 100 x 240 / 1024.
    float first = 240 - 100 * 240.0f / 1024;
    EXPECT_FLOAT_EQ(l[0].y, first);
    EXPECT_EQ(l[0].x, 100) << "margin and indent";
    EXPECT_EQ(l[1].x, 100) << "a line break restores the indent";
    // The line height is the size (the font has no provider face); the limit is 600.
    EXPECT_FLOAT_EQ(l[1].y, first + 240);
    // The second line starts at 100, so its three glyphs end at 460 and the space at 580. The
    // first b would end at 700, past 600, and the line breaks at the space.
    EXPECT_EQ(l[1].text, "aaa");
    EXPECT_EQ(l[2].text, "bb");
    EXPECT_EQ(l[2].x, 40) << "an automatic break keeps the margin only";
    EXPECT_FLOAT_EQ(l[2].y, first + 480);
    // The bottom is the last baseline plus the descent, 696.5625 + 23.4375 = 720, or three lines
    // of 240.
    EXPECT_FLOAT_EQ(f->getTextBounds().y_max, first + 480 + 100 * 240.0f / 1024);
}

TEST_F(TextFieldTest, AlignmentShiftsTheLine)
{
    // Two glyphs take 240 of the 1000 twips left after the 80 are taken off. Right alignment
    // shifts the line by all of the remaining 760 and centring by half of it; justified text
    // starts where left-aligned text does.
    struct Case {
        int align;
        float x;
    };
    // extra = 1080 - 240 - 80 = 760. A byte past the four kinds (a damaged movie) lays out
    // as left.
    for (Case c : {Case{0, 0}, Case{1, 760}, Case{2, 380}, Case{3, 0}, Case{38, 0}}) {
        EditText e = box(1080);
        e.hasLayout = true;
        e.align = static_cast<std::uint8_t>(c.align);
        e.hasText = true;
        e.text = "ab";
        vecta::EditTextCharacter* f = field(e);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(lines(f)[0].x, c.x) << "alignment " << c.align;
    }
}

TEST_F(TextFieldTest, BackspaceMakesTheNextGlyphOverprint)
{
    EditText e = box(2000);
    e.hasText = true;
    e.text = "a\bb";
    vecta::EditTextCharacter* f = field(e);
    ASSERT_NE(f, nullptr);
    auto const& glyphs = f->getRecords()[0].glyphs;
    // The backspace adds no glyph of its own. It sets the advance of the glyph before it to 0, so
    // 'b' is drawn from the same x as 'a'.
    ASSERT_EQ(glyphs.size(), 2);
    EXPECT_EQ(glyphs[0].advance, 0);
    EXPECT_EQ(glyphs[1].advance, 120);
    // The width is the sum of the advances, 0 + 120, and not that of two glyphs.
    EXPECT_EQ(f->getTextBounds().x_max, 120);
}

TEST_F(TextFieldTest, SingleLineFieldsAreCentredVertically)
{
    EditText e = box(680);
    // Turning multiline off does not stop the text from wrapping at the limit of 600, which is why
    // two lines are expected below.
    e.multiline = false;
    e.hasText = true;
    e.text = "aaa bbb";
    vecta::EditTextCharacter* f = field(e);
    ASSERT_NE(f, nullptr);
    auto l = lines(f);
    ASSERT_EQ(l.size(), 2u);
    // Both move by (first - height) / 2 less half the distance between the baselines.
    float shift = 240 - 240 / 2.0f - 480 / 2.0f;
    // The shift is 240 - 120 - 240 = -120, so the baselines move from 240 and 480 up to 120 and
    // 360.
    EXPECT_FLOAT_EQ(l[0].y, 240 + shift);
    EXPECT_FLOAT_EQ(l[1].y, 480 + shift);

    e.text = "aa";
    vecta::EditTextCharacter* single = field(e);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(lines(single)[0].y, 240) << "one run is not moved";
}

TEST_F(TextFieldTest, MaxLengthCutsAtACharacterBoundary)
{
    EditText e = box(4000);
    // The limit counts bytes, and an e-acute takes two. The first text is six bytes and its fourth
    // ends a character, so four are kept; in the second the fourth byte is only the first half of
    // the e-acute, so the cut falls back to three.
    e.maxLength = 4;
    vecta::EditTextCharacter* f = field(e);
    ASSERT_NE(f, nullptr);
    f->setText("ab\xC3\xA9\xC3\xA9", false); // a b e-acute e-acute
    EXPECT_STREQ(f->getText().c_str(), "ab\xC3\xA9");
    f->setText("abc\xC3\xA9", false);
    EXPECT_STREQ(f->getText().c_str(), "abc") << "half a character is not kept";
}

TEST_F(TextFieldTest, SameTextWithAnotherHtmlFlagChangesNothing)
{
    EditText e = box(4000);
    vecta::EditTextCharacter* f = field(e);
    ASSERT_NE(f, nullptr);
    f->setText("a&amp;b", false);
    // The entity is shown as typed: seven characters, seven glyphs. Read as HTML it would come
    // down to the three of "a&b".
    EXPECT_EQ(f->getRecords()[0].glyphs.size(), 7);
    f->setText("a&amp;b", true);
    // Equal text ends the call before the flag is looked at, so passing true does not switch the
    // field to HTML.
    EXPECT_FALSE(f->isHtml());
    EXPECT_EQ(f->getRecords()[0].glyphs.size(), 7);
}

TEST_F(TextFieldTest, MissingGlyphsAreReportedAtMostTenTimes)
{
    EditText e = box(40000);
    vecta::EditTextCharacter* f = field(e);
    ASSERT_NE(f, nullptr);
    // Messages logged while the movie loaded are dropped, so only those from the text below are
    // counted.
    host.lines.clear();
    f->setText("\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"
               "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC",
               false);
    int missing = 0;
    for (auto const& l : host.lines)
        missing += l.text.rfind("EditTextCharacter::display() -- missing glyph for char 8364", 0) == 0;
    // Only an upper bound is tested, so fewer reports, or none, also pass.
    EXPECT_LE(missing, 10);
    auto const& glyphs = f->getRecords()[0].glyphs;
    // The cap applies to the messages only: all twelve euro signs still get a glyph record, each
    // with index -1.
    ASSERT_EQ(glyphs.size(), 12);
    EXPECT_EQ(glyphs[0].index, -1);
    EXPECT_FALSE(glyphs[0].bitmap) << "drawn as the empty box";
}

TEST_F(TextFieldTest, DeviceFontFieldGetsProviderGlyphs)
{
    // Made straight from the player and not from a movie, so there is no embedded font, and the
    // name set below is resolved through the host's font finder. The definition and the instance
    // are held by locals, which let go of them before TearDown drops the player.
    vecta::smart_ptr<vecta::EditTextCharacterDef> def(vecta::create<vecta::EditTextCharacterDef>(player.get_ptr(), 200, 40));
    def->getFont()->setName("DejaVu Sans");
    vecta::smart_ptr<vecta::Character> ch(def->createCharacterInstance(nullptr, 3));
    auto* f = dynamic_cast<vecta::EditTextCharacter*>(ch.get_ptr());
    ASSERT_NE(f, nullptr);
    f->setText("Hi", false);
    auto const& glyphs = f->getRecords()[0].glyphs;
    ASSERT_EQ(glyphs.size(), 2);
    EXPECT_TRUE(glyphs[0].bitmap);
    // The glyph's size is in pixels, while fontHeight and the bounds are in twips.
    EXPECT_EQ(glyphs[0].size, 12);
    EXPECT_GT(glyphs[0].advance, 0);
    // The line height comes from the face: size x (ascender - descender) / units per em.
    EXPECT_GT(f->getTextBounds().x_max, 0);
}
