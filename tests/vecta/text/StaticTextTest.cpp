// Static text: the runs DefineText and DefineText2 leave, styles carried from run to run,
// damaged bodies, and fonts looked up at the first drawing.
#include "TextFixture.h"
#include "vecta/display/Character.h"
#include "vecta/render/RenderHandler.h"
#include "vecta/text/TextCharacterDef.h"

using namespace vectatest;
using namespace swfwriter;

namespace {

// Counts drawBitmap calls and reports all bounds as visible, so a count of zero cannot come from
// culling.
class CountingRenderer : public vecta::RenderHandler {
public:
    void drawBitmap(vecta::Matrix const&, vecta::BitmapInfo*, vecta::Rect const&, vecta::Rect const&,
                    vecta::Color) override
    {
        ++bitmaps;
    }
    bool isVisible(vecta::Rect const&) override { return true; }
    int bitmaps = 0;
};

// The first run sets font, colour, x and y; the second turns its font off and gives only y, so
// whatever else it shows after reading was carried over.
std::vector<TextRun> twoRuns()
{
    TextRun first;
    first.fontId = 3;
    first.height = 400;
    first.hasColor = true;
    first.color[0] = 10;
    first.color[1] = 20;
    first.color[2] = 30;
    first.color[3] = 40;
    first.hasX = true;
    first.x = 100;
    first.hasY = true;
    first.y = 360;
    // The values probe the field edges: -15 needs sign extension, 255 fills an 8-bit index and
    // 2047 is the largest signed 12-bit advance.
    first.glyphs = {{1, 220}, {2, -15}, {255, 2047}};
    TextRun second;
    second.hasFont = false;
    second.hasY = true;
    second.y = 800;
    second.glyphs = {{0, 300}};
    return {first, second};
}

} // namespace

class StaticTextTest : public TextFixture {
protected:
    // Loads a one-frame movie around the tags and returns its text definition, or null when the
    // character is of another type. The result is a bare pointer, and the next call replaces the
    // movie, so finish with one result before loading again.
    vecta::TextCharacterDef* loadText(Bytes const& tags, int id = 5)
    {
        movie = load(swf(concat({tags, showFrame(), endTag()})));
        return dynamic_cast<vecta::TextCharacterDef*>(movie->getCharacterDef(id));
    }
    void TearDown() override
    {
        movie = nullptr;
        TextFixture::TearDown();
    }
    vecta::smart_ptr<vecta::MovieDefImpl> movie;
};

TEST_F(StaticTextTest, RunsKeepTheirStyleGlyphsAndAdvances)
{
    for (int code : {11, 33}) {
        SCOPED_TRACE(code);
        vecta::TextCharacterDef* text = loadText(defineText(code, 5, {0, 2000, 0, 900}, twoRuns()));
        ASSERT_NE(text, nullptr);
        vecta::Rect bounds;
        text->getBound(&bounds);
        EXPECT_EQ(bounds.x_max, 2000);
        EXPECT_EQ(bounds.y_max, 900);
        auto& records = text->getRecords();
        ASSERT_EQ(records.size(), 2);
        EXPECT_EQ(records[0].fontId, 3);
        EXPECT_EQ(records[0].textHeight, 400);
        EXPECT_EQ(records[0].color.r, 10);
        // Tag 11 stores colours without alpha, so the written 40 is lost and the text is opaque;
        // tag 33 keeps it.
        EXPECT_EQ(records[0].color.a, code == 11 ? 255 : 40);
        EXPECT_TRUE(records[0].hasXOffset);
        EXPECT_EQ(records[0].xOffset, 100);
        EXPECT_EQ(records[0].yOffset, 360);
        ASSERT_EQ(records[0].glyphs.size(), 3);
        EXPECT_EQ(records[0].glyphs[1].index, 2);
        EXPECT_EQ(records[0].glyphs[1].advance, -15);
        EXPECT_EQ(records[0].glyphs[2].index, 255);
        EXPECT_EQ(records[0].glyphs[2].advance, 2047);
        // The second run keeps font, colour and height; a missing x offset is cleared.
        EXPECT_EQ(records[1].fontId, 3);
        EXPECT_EQ(records[1].textHeight, 400);
        EXPECT_EQ(records[1].color.g, 20);
        EXPECT_FALSE(records[1].hasXOffset);
        EXPECT_EQ(records[1].xOffset, 0);
        EXPECT_EQ(records[1].yOffset, 800);
        // Reading stores just the font's id; the pointer stays null until the text is first
        // displayed.
        EXPECT_TRUE(records[1].fontById);
        EXPECT_FALSE(records[1].font);
    }
}

TEST_F(StaticTextTest, DamagedBodiesKeepTheRunsBeforeTheFault)
{
    struct Case {
        char const* name;
        int glyphBits;
        int cut; // bytes taken off the end of the body
        int expectRecords;
    };
    // The last run's one glyph takes 8 + 12 = 20 bits, padded to 3 bytes, and the end byte
    // follows. Cutting 3 bytes leaves one glyph byte, so that run is dropped; cutting 1 loses the
    // end byte alone and both runs stay.
    Case const cases[] = {
        {"last run cut short", 8, 3, 1},
        {"end byte missing", 8, 1, 2},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes body = defineText(33, 5, {0, 100, 0, 100}, twoRuns(), c.glyphBits, 12);
        body.resize(body.size() - static_cast<std::size_t>(c.cut));
        // The tag starts with 2 bytes of code and 4 of little-endian length. The length is
        // rewritten to match the cut, so the tag itself is well formed and the fault lies inside
        // the text body.
        std::uint32_t length = static_cast<std::uint32_t>(body.size() - 6);
        for (int i = 0; i < 4; ++i)
            body[2 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
        vecta::TextCharacterDef* text = loadText(body);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->getRecords().size(), c.expectRecords);
    }
}

TEST_F(StaticTextTest, GlyphFieldsWiderThan32BitsAreRefused)
{
    BitWriter w;
    w.u16(5);
    writeRect(w, {});
    writeMatrix(w, Matrix{});
    w.u8(40);
    w.u8(12);
    w.u8(0x88);
    w.u16(3);
    w.u16(240);
    w.u8(1);
    // One glyph of 40 + 12 bits needs 7 bytes and 8 are there, so the run is refused for its field
    // width and not for missing data.
    w.bytes(Bytes(8, 0xFF));
    w.u8(0);
    vecta::TextCharacterDef* text = loadText(tag(11, w.data(), true));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getRecords().size(), 0);
    EXPECT_TRUE(logged("text 5: glyph fields of 40 and 12 bits\n"));
}

TEST_F(StaticTextTest, CsmSettingsReachTheText)
{
    vecta::TextCharacterDef* text = loadText(concat({defineText(11, 5, {}, twoRuns()), csmTextSettings(5)}));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->getCsmSettings().fontRenderer);
    EXPECT_EQ(text->getCsmSettings().gridFit, 1u);
}

TEST_F(StaticTextTest, UndefinedFontIsLoggedAtEveryDrawingAndDefinedOnesAreKept)
{
    FontDefinition font;
    font.id = 3;
    font.glyphs = {{'a', glyphShape({{0, 0}, {10, 0}, {10, -10}}), 0, {}}};
    vecta::TextCharacterDef* text =
        loadText(concat({defineFont(font), defineText(11, 5, {}, twoRuns()), defineText(11, 6, {}, twoRuns())}));
    ASSERT_NE(text, nullptr);
    CountingRenderer renderer;
    vecta::setRenderHandler(&renderer);
    vecta::Character instance(player.get_ptr(), nullptr, 5);
    text->display(&instance);
    // Displaying fills in the pointer for both runs, the second through the font id it inherited.
    EXPECT_EQ(text->getRecords()[0].font.get_ptr(), movie->getFont(3));
    EXPECT_EQ(text->getRecords()[1].font.get_ptr(), movie->getFont(3));

    TextRun orphan = twoRuns()[0];
    orphan.fontId = 99;
    vecta::TextCharacterDef* broken = loadText(defineText(11, 7, {}, {orphan}), 7);
    ASSERT_NE(broken, nullptr);
    // A failed lookup leaves nothing to keep, so the second display searches again and logs again.
    broken->display(&instance);
    broken->display(&instance);
    EXPECT_EQ(countLogged("error: text style with undefined font; font_id = 99\n"), 2);
    EXPECT_EQ(renderer.bitmaps, 0) << "static text glyphs are outlines, never bitmaps";
    // The handler is a local object, so it is unset before it goes out of scope.
    vecta::setRenderHandler(nullptr);
}
