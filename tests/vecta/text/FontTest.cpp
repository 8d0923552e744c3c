// Font definitions: what the font tags leave in a font, damaged tags, and glyphs that come from
// the movie or from the glyph providers.
#include <ft2build.h>
#include FT_FREETYPE_H

#include "TextFixture.h"

#include <fstream>
#include <string>
#include "vecta/render/ShapeCharacterDef.h"
#include "vecta/text/TextGlyphRecord.h"

using namespace vectatest;
using namespace swfwriter;

namespace {

// Font tags are written in memory, wrapped in a one-frame movie and loaded, and the resulting font
// is then asked for its codes, metrics, kerning, outlines and glyphs. A second group of tests asks
// device fonts instead, whose glyphs come from the fixture's provider and its map of names to font
// files. Embedded glyphs answer with an index and the tag's own advance, while provider glyphs
// answer with index -1 and FreeType's measurements. Damaged tags and font files are judged by what
// the font still holds and by what was logged. The squares used as outlines have different sizes,
// so a computed bound tells which glyph was returned.
Bytes square(std::int32_t size)
{
    return glyphShape({{0, 0}, {size, 0}, {size, -size}, {0, -size}});
}

// Builds the font that most tests start from; the code picks the font tag to be written, and tests
// change fields before passing the result to defineFont. Advances 600, 500 and 700 and squares of
// 400, 300 and 200 differ per glyph so that a mixed-up index shows. The code 0x263A does not fit
// in one byte, which makes the code table a wide one.
FontDefinition threeGlyphFont(int code)
{
    FontDefinition f;
    f.code = code;
    f.id = 7;
    f.name = "Embedded";
    f.bold = true;
    f.smallText = true;
    f.glyphs = {{'A', square(400), 600, {0, 400, -400, 0}},
                {'B', square(300), 500, {0, 300, -300, 0}},
                {0x263A, square(200), 700, {0, 200, -200, 0}}};
    f.hasLayout = true;
    f.ascent = 900;
    f.descent = 200;
    f.leading = 40;
    // The pair A, B is listed first and last with different values on purpose. A complete read
    // ends at -40, while a read that loses the last record stays at -30, which the damaged-tag
    // test relies on.
    f.kerning = {{'A', 'B', -30}, {'B', 'A', 12}, {'A', 'B', -40}};
    return f;
}

} // namespace

class FontTest : public TextFixture {
protected:
    // Wraps the tags in a movie and looks the font up by its id. The pointer returned does not own
    // the font, so the fixture keeps the movie. A second call replaces that movie, so a font from
    // an earlier call must not be used after it.
    vecta::Font* loadFont(Bytes const& tags, int id = 7)
    {
        movie = load(swf(concat({tags, showFrame(), endTag()})));
        return movie->getFont(id);
    }
    // The movie is let go before the base class tears down its part. Left to the member's
    // destructor, it would be released only after TearDown had finished.
    void TearDown() override
    {
        movie = nullptr;
        TextFixture::TearDown();
    }
    vecta::smart_ptr<vecta::MovieDefImpl> movie;
};

// The same font is read with narrow and with wide glyph offsets, and both must give identical
// answers and log no error.
TEST_F(FontTest, DefineFont2KeepsNameFlagsCodesLayoutAndKerning)
{
    for (bool wideOffsets : {false, true}) {
        FontDefinition def = threeGlyphFont(48);
        def.wideOffsets = wideOffsets;
        vecta::Font* font = loadFont(defineFont(def));
        ASSERT_NE(font, nullptr);
        EXPECT_STREQ(font->getName().c_str(), "Embedded");
        EXPECT_TRUE(font->isBold());
        EXPECT_FALSE(font->isItalic());
        EXPECT_TRUE(font->isSmallText());
        EXPECT_FALSE(font->isANSI());
        EXPECT_TRUE(font->hasWideCodes());
        EXPECT_EQ(font->getGlyphCount(), 3);
        EXPECT_EQ(font->getGlyphIndex('A'), 0);
        EXPECT_EQ(font->getGlyphIndex('B'), 1);
        EXPECT_EQ(font->getGlyphIndex(0x263A), 2);
        EXPECT_EQ(font->getGlyphIndex('C'), -1);
        EXPECT_EQ(font->getAscent(), 900);
        EXPECT_EQ(font->getDescent(), 200);
        EXPECT_EQ(font->getLeading(), 40);
        EXPECT_EQ(font->getAdvance(2), 700);
        // A pair given twice keeps the later adjustment.
        EXPECT_EQ(font->getKerningAdjustment('A', 'B'), -40);
        EXPECT_EQ(font->getKerningAdjustment('B', 'A'), 12);
        EXPECT_EQ(font->getKerningAdjustment('A', 'A'), 0);
        // 'A' + 0x10000 is 0x10041; cut to 16 bits it is 0x41 again, so the pair A, B is found.
        EXPECT_EQ(font->getKerningAdjustment('A' + 0x10000, 'B'), -40) << "codes are cut to 16 bits";
        ASSERT_NE(font->getGlyphByIndex(1), nullptr);
        vecta::Rect outline;
        // Glyph 1 is the square of 300, drawn from the origin to the right and towards negative y.
        // Its bound therefore ends at x 300 and starts at y -300.
        font->getGlyphByIndex(1)->computeBound(&outline);
        EXPECT_EQ(outline.x_max, 300);
        EXPECT_EQ(outline.y_min, -300);
        // The indices just outside both ends of the range 0 to 2 give null rather than a
        // neighbouring glyph.
        EXPECT_EQ(font->getGlyphByIndex(-1), nullptr);
        EXPECT_EQ(font->getGlyphByIndex(3), nullptr);
        EXPECT_EQ(host.errorCount(), 0);
    }
}

// An embedded glyph is described by its index and has no bitmap. Its advance is the 500 of the
// font's layout, whatever pixel size is asked for.
TEST_F(FontTest, EmbeddedGlyphAnswersItsIndexAndTableAdvance)
{
    vecta::Font* font = loadFont(defineFont(threeGlyphFont(48)));
    ASSERT_NE(font, nullptr);
    vecta::Glyph glyph;
    ASSERT_TRUE(font->getGlyph(&glyph, 'B', 20));
    EXPECT_EQ(glyph.index, 1);
    EXPECT_EQ(glyph.advance, 500);
    EXPECT_FALSE(glyph.bitmap);
}

// Without layout there is no advance table, so a default takes its place: 512, or 512 * 20 = 10240
// once the font has zone records. Both fonts use tag code 75, so it is the zones tag and not the
// font tag that brings in the factor.
TEST_F(FontTest, DefineFont2WithoutLayoutGivesAdvance512And10240WithZones)
{
    FontDefinition def = threeGlyphFont(75);
    def.hasLayout = false;
    // The three empty entries match the font's three glyphs; even zones without data make
    // hasZoneRecords true.
    vecta::Font* font = loadFont(concat({defineFont(def), defineFontAlignZones(7, 1, {{}, {}, {}})}));
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->hasZoneRecords());
    vecta::Glyph glyph;
    ASSERT_TRUE(font->getGlyph(&glyph, 'A', 20));
    EXPECT_EQ(glyph.advance, 10240);

    // The same definition goes out under another id and without a zones tag, which leaves the
    // plain default.
    def.id = 8;
    vecta::Font* plain = loadFont(defineFont(def), 8);
    ASSERT_NE(plain, nullptr);
    ASSERT_TRUE(plain->getGlyph(&glyph, 'A', 20));
    EXPECT_EQ(glyph.advance, 512);
}

// The oldest font tag gives the outlines here, and the name, style and codes come from a separate
// info tag with the same id. Codes are matched to glyphs by position, so the second code, 'y',
// finds glyph 1.
TEST_F(FontTest, DefineFontTakesItsCodesFromFontInfo)
{
    for (int infoCode : {13, 62}) {
        for (bool wide : {false, true}) {
            FontDefinition def = threeGlyphFont(10);
            // 0x416 needs two bytes, so it is used just in the wide case; the narrow case has 'z'
            // in its place.
            Bytes info = defineFontInfoCodes(infoCode, 7, "Info Name", false, true, wide, {'x', 'y', static_cast<std::uint16_t>(wide ? 0x416 : 'z')});
            vecta::Font* font = loadFont(concat({defineFont(def), info}));
            ASSERT_NE(font, nullptr);
            EXPECT_EQ(font->getGlyphCount(), 3);
            EXPECT_STREQ(font->getName().c_str(), "Info Name");
            EXPECT_TRUE(font->isItalic());
            EXPECT_EQ(font->getGlyphIndex('y'), 1);
            EXPECT_EQ(font->getGlyphIndex(wide ? 0x416 : 'z'), 2);
            ASSERT_NE(font->getGlyphByIndex(0), nullptr);
            vecta::Rect outline;
            font->getGlyphByIndex(0)->computeBound(&outline);
            // Glyph 0 still has the 400 square, so attaching the codes has not disturbed the order
            // of the outlines.
            EXPECT_EQ(outline.x_max, 400);
        }
    }
}

TEST_F(FontTest, AlignZonesAreReadPerGlyph)
{
    FontDefinition def = threeGlyphFont(75);
    AlignZone zone;
    // Worked through for the first value: 0x3C00 has exponent 15 and no fraction, so it is
    // 2^(15-16) = 0.5. 0x4000 has exponent 16 and gives 1, 0xBC00 is the first value with the sign
    // bit set, and 0x3800 has exponent 14 and gives 0.25.
    zone.zones = {{0x3C00, 0x4000}, {0xBC00, 0x3800}}; // SWF's FLOAT16 (bias 16): 0.5, 1, -0.5, 0.25
    zone.maskY = true;
    zone.maskX = true;
    vecta::Font* font = loadFont(concat({defineFont(def), defineFontAlignZones(7, 2, {zone, {}, {}})}));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getCsmTableHint(), 2);
    ASSERT_EQ(font->getZoneRecords().size(), 3);
    auto const& first = font->getZoneRecords()[0];
    // The two pairs are stored flat, in the order they were written, so two zones make four
    // numbers.
    ASSERT_EQ(first.zones.size(), 4);
    EXPECT_EQ(first.zones[0], 0.5f);
    EXPECT_EQ(first.zones[1], 1.0f);
    EXPECT_EQ(first.zones[2], -0.5f);
    EXPECT_EQ(first.zones[3], 0.25f);
    EXPECT_TRUE(first.zoneMaskX);
    EXPECT_TRUE(first.zoneMaskY);
    // A glyph with no zone data keeps an empty record, so the records stay aligned with the glyph
    // indices.
    EXPECT_EQ(font->getZoneRecords()[1].zones.size(), 0);
    // The embedded glyphs keep their table advances.
    vecta::Glyph glyph;
    // The factor of 20 for zone fonts is not applied to an advance that comes from the table: A
    // stays at 600, not 12000.
    ASSERT_TRUE(font->getGlyph(&glyph, 'A', 20));
    EXPECT_EQ(glyph.advance, 600);
}

// A fault ends the reading of a tag but does not discard the font. With a wrong code table offset
// the three outlines survive and no codes are taken, since codes read from a shifted position
// would be attached to the wrong glyphs. With a cut at the end, all that came before the cut
// remains.
TEST_F(FontTest, DamagedFontTagsKeepWhatWasReadBeforeTheFault)
{
    struct Case {
        char const* name;
        int adjust;
        bool truncate;
        int expectGlyphs;
        int expectCodes;
    };
    Case const cases[] = {
        {"code table offset inside the offset table", -100, false, 3, 0},
        {"code table offset one byte late", 1, false, 3, 0},
        {"code table offset one byte early", -1, false, 3, 0},
        {"code table offset past the tag", 100000, false, 3, 0},
        {"tag cut inside the kerning table", 0, true, 3, 3},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty log, because the fixture's host is shared by the whole
        // loop.
        host.lines.clear();
        FontDefinition def = threeGlyphFont(48);
        def.codeTableOffsetAdjust = c.adjust;
        Bytes body = defineFont(def);
        if (c.truncate) {
            // Drop the last kerning record's last byte and fix the long tag length.
            body.pop_back();
            // A long tag starts with a two-byte header and a four-byte length, so the body is the
            // total less 6 bytes. The loop writes that length back low byte first at offsets 2 to
            // 5. Without this the tag would claim one byte more than it has, and the fault would
            // no longer lie inside the kerning table alone.
            std::uint32_t length = static_cast<std::uint32_t>(body.size() - 6);
            for (int i = 0; i < 4; ++i)
                body[2 + i] = static_cast<std::uint8_t>(length >> (8 * i));
        }
        vecta::Font* font = loadFont(body);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->getGlyphCount(), c.expectGlyphs);
        EXPECT_EQ(font->getCodeCount(), c.expectCodes);
        if (c.truncate) {
            // Three records were written and the last one lost a byte, so two remain. The lost one
            // was the second A, B pair, hence -30 and not -40.
            EXPECT_EQ(font->getKerningCount(), 2);
            EXPECT_EQ(font->getKerningAdjustment('A', 'B'), -30);
        }
    }
}

// An offset equal to the end of the tag is legal when the table it points to is empty. The range
// check must accept it, unlike the offset past the tag in the damaged cases.
TEST_F(FontTest, ADeviceFontWithoutGlyphsOrLayoutLoadsWithoutComplaint)
{
    // Its empty code table starts where the tag ends.
    host.lines.clear();
    FontDefinition def;
    def.code = 48;
    def.id = 7;
    def.name = "Sans";
    vecta::Font* font = loadFont(defineFont(def));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getGlyphCount(), 0);
    EXPECT_EQ(font->getCodeCount(), 0);
    // The message reads the first log line, which would be invalid on an empty log. It is
    // evaluated only when the expectation fails, and then there is a line.
    EXPECT_TRUE(host.lines.empty()) << host.lines.front().text;
}

// Even at two bytes an offset, 60000 glyphs need 120000 bytes, but two bytes follow the count. The
// count has to be checked against the tag before anything is read or allocated by it. The font
// itself still exists under its id, with no glyphs.
TEST_F(FontTest, OffsetTableLargerThanItsTagIsRefused)
{
    // DefineFont2 claiming 60000 glyphs in a few bytes.
    BitWriter w;
    w.u16(7);
    w.u8(0x04);
    w.u8(0);
    w.lengthString("X");
    w.u16(60000);
    w.u16(4);
    vecta::Font* font = loadFont(tag(48, w.data(), true));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getGlyphCount(), 0);
    EXPECT_TRUE(logged("font 7: offset table does not fit its tag\n"));
}

// The expected numbers are taken from FreeType directly, through a second library and face opened
// here, so they do not depend on the provider's own arithmetic.
TEST_F(FontTest, DeviceFontGlyphsComeFromFreeType)
{
    vecta::smart_ptr<vecta::Font> font = deviceFont("DejaVu Sans");
    vecta::Glyph glyph;
    ASSERT_TRUE(font->getGlyph(&glyph, 'W', 20));
    // Index -1 marks a glyph that is not one of the font's embedded outlines; its picture is in
    // the bitmap.
    EXPECT_EQ(glyph.index, -1);
    ASSERT_TRUE(glyph.bitmap);
    EXPECT_EQ(glyph.entity, provider()->get_face_entity("DejaVu Sans", false, false));
    EXPECT_GT(glyph.bounds.x_max, 0.0f);
    EXPECT_GT(glyph.bounds.y_max, 0.0f);

    // The advance is FreeType's horizontal advance in 1024 units per em of the pixel size.
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(library, kDejaVuSans.c_str(), 0, &face), 0);
    // A width of 0 tells FreeType to use the height for both directions.
    FT_Set_Pixel_Sizes(face, 0, 20);
    ASSERT_EQ(FT_Load_Char(face, 'W', FT_LOAD_DEFAULT), 0);
    // FreeType gives the advance in 1/64 pixel. Dividing by 64 and by the size of 20, then
    // multiplying by 1024, comes to * 16 / 20. An advance of 10 pixels is 640, which gives 512,
    // half an em.
    EXPECT_FLOAT_EQ(glyph.advance, static_cast<float>(face->glyph->metrics.horiAdvance) * 16.0f / 20.0f);
    EXPECT_EQ(font->getUnitsPerEM(), static_cast<float>(face->units_per_EM));
    EXPECT_EQ(font->getHeight(), static_cast<float>(face->ascender - face->descender));
    // The face belongs to the library, so it is released first.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// The embedded font has no 'x', so the glyph comes from the provider under the font's own name.
// Bold is switched off so that both fonts ask for the same face and their advances can be
// compared. The zone records then make the embedded font's answer 20 times larger.
TEST_F(FontTest, ZoneFontScalesProviderAdvancesBy20)
{
    FontDefinition def = threeGlyphFont(75);
    def.name = "DejaVu Sans";
    def.bold = false;
    vecta::Font* font = loadFont(concat({defineFont(def), defineFontAlignZones(7, 1, {{}, {}, {}})}));
    ASSERT_NE(font, nullptr);
    vecta::Glyph plain;
    ASSERT_TRUE(deviceFont("DejaVu Sans")->getGlyph(&plain, 'x', 20));
    vecta::Glyph zoned;
    ASSERT_TRUE(font->getGlyph(&zoned, 'x', 20));
    EXPECT_FLOAT_EQ(zoned.advance, plain.advance * 20);
}

TEST_F(FontTest, BoldAndPlainUseTwoKeysAndUnknownFontsAreAskedOnce)
{
    // The host's font map is keyed by name plus a style suffix, here B for bold. Mapping both keys
    // to one path must give one shared face, not two.
    fonts["DejaVu SansB"] = kDejaVuSans; // both styles map to one file
    vecta::face_entity* plain = provider()->get_face_entity("DejaVu Sans", false, false);
    vecta::face_entity* bold = provider()->get_face_entity("DejaVu Sans", true, false);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain, bold);
    // The count is taken after both styles have been resolved, so the repeated lookup must be
    // answered without asking the host again.
    int asked = fontRequests;
    EXPECT_EQ(provider()->get_face_entity("DejaVu Sans", true, false), plain);
    EXPECT_EQ(fontRequests, asked);

    vecta::smart_ptr<vecta::Font> unknown = deviceFont("Nope");
    vecta::Glyph glyph;
    EXPECT_FALSE(unknown->getGlyph(&glyph, 'a', 12));
    // A second letter fails as well, but the failure was remembered: the log below has the message
    // once.
    EXPECT_FALSE(unknown->getGlyph(&glyph, 'b', 12));
    EXPECT_EQ(glyph.advance, 512);
    EXPECT_EQ(glyph.index, -1);
    EXPECT_EQ(countLogged("can't find font file 'Nope'\n"), 1);
    // With no face to ask, the units per em fall back to 1 and the height to 0.
    EXPECT_EQ(unknown->getUnitsPerEM(), 1);
    EXPECT_EQ(unknown->getHeight(), 0);
}

// Unlike a name the host does not know, a file that fails to open as a font is not remembered as
// missing. Each glyph request tries again and logs again, so two requests make two messages.
TEST_F(FontTest, FileThatIsNotAFontIsLoggedAndAskedAgain)
{
    fonts["Broken"] = dir.Write("broken.ttf", "not a font at all");
    vecta::smart_ptr<vecta::Font> font = deviceFont("Broken");
    vecta::Glyph glyph;
    EXPECT_FALSE(font->getGlyph(&glyph, 'a', 12));
    EXPECT_FALSE(font->getGlyph(&glyph, 'a', 12));
    EXPECT_EQ(countLogged("some error opening font '" + fonts["Broken"] + "'\n"), 2);
}

// A font file cut short (the first kilobytes of a real font) stands for a damaged data file:
// standard error names it once, however often its text is asked for, and its glyphs are marked
// as drawn as nothing.
TEST_F(FontTest, ATruncatedFontFileIsNamedOnceOnStandardErrorAndItsGlyphsAreNothing)
{
    // The assertion on the read makes sure that the cut file really holds 4000 bytes of the font
    // and not zeros.
    std::ifstream in(kDejaVuSans, std::ios::binary);
    std::string bytes(4000, '\0');
    ASSERT_TRUE(in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())));
    fonts["Cut"] = dir.Write("cut.ttf", bytes);
    vecta::smart_ptr<vecta::Font> font = deviceFont("Cut");
    // Capturing spans both requests, so the exact comparison below also proves that the second one
    // printed nothing.
    testing::internal::CaptureStderr();
    vecta::Glyph glyph;
    EXPECT_FALSE(font->getGlyph(&glyph, 'a', 12));
    EXPECT_FALSE(font->getGlyph(&glyph, 'b', 12));
    std::string const err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "damaged font file " + fonts["Cut"] + ": it cannot be read as a font; its text is not drawn\n");
    // kNoFont differs from the -1 of an unknown font, and the advance is 0 instead of the default
    // 512, so the text takes up no room.
    EXPECT_EQ(glyph.index, vecta::Glyph::kNoFont);
    EXPECT_EQ(glyph.advance, 0);

    // A font the host has no file for still gives the empty box's glyph.
    vecta::Glyph unknown;
    EXPECT_FALSE(deviceFont("Nope")->getGlyph(&unknown, 'a', 12));
    EXPECT_EQ(unknown.index, -1);

    // A file that is not there is not a damaged one: only the player's own log has it.
    fonts["Gone"] = fonts["Cut"] + ".gone";
    testing::internal::CaptureStderr();
    vecta::Glyph gone;
    EXPECT_FALSE(deviceFont("Gone")->getGlyph(&gone, 'a', 12));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The full-size glyph is fetched first because makeProviders replaces the providers. The advance
// is not scaled back up, so it comes out at about half. Advances are rounded to whole pixels,
// which weighs more at 10 pixels than at 20, hence the tolerance of 8 percent.
TEST_F(FontTest, HalfScaleRasterizesAtHalfSize)
{
    vecta::Glyph full;
    ASSERT_TRUE(deviceFont("DejaVu Sans")->getGlyph(&full, 'm', 20));
    makeProviders(0, 0, 0.5f);
    vecta::Glyph half;
    ASSERT_TRUE(deviceFont("DejaVu Sans")->getGlyph(&half, 'm', 20));
    EXPECT_NEAR(half.advance, full.advance / 2, full.advance * 0.08f);
}

// Besides name and style the copy takes the vertical metrics. Without glyphs and codes of its own
// it finds no embedded index, so its text has to come from a provider. The HTML tests see such
// copies for bold and italic runs.
TEST_F(FontTest, CopyFromTakesNameAndStyleButNoGlyphsOrKerning)
{
    vecta::Font* font = loadFont(defineFont(threeGlyphFont(48)));
    ASSERT_NE(font, nullptr);
    vecta::smart_ptr<vecta::Font> copy = deviceFont("Other");
    copy->copyFrom(font);
    EXPECT_STREQ(copy->getName().c_str(), "Embedded");
    EXPECT_TRUE(copy->isBold());
    EXPECT_EQ(copy->getAscent(), 900);
    EXPECT_EQ(copy->getLeading(), 40);
    EXPECT_EQ(copy->getGlyphCount(), 0);
    EXPECT_EQ(copy->getKerningAdjustment('A', 'B'), 0);
    EXPECT_EQ(copy->getGlyphIndex('A'), -1);
}
