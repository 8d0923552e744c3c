// What text fields and glyph runs hand the render handler: border and background, the cursor,
// empty boxes and underlines, filter passes in their order, culling, pixel alignment and the
// render cache.
#include <string>
#include <vector>

#include "TextFieldFixture.h"
#include "swfwriter/ShapeWriter.h"
#include "vecta/display/CharacterHandle.h"
#include "vecta/display/Root.h"
#include "vecta/render/Effect.h"
#include "vecta/render/RenderCache.h"
#include "vecta/render/RenderHandler.h"
#include "vecta/text/GlyphRecordDrawing.h"
#include "vecta/text/GlyphTextureCache.h"

using namespace vectatest;
using namespace swfwriter;
namespace sw = swfwriter;

namespace {

// Writes each drawing call as a short string into one list, so a test can compare the order of
// different kinds of calls. Colours, matrices, quads and strip points go to lists of their own.
// All of them grow until a test clears them, and clearing calls leaves the others as they were.
class RecordingHandler : public vecta::RenderHandler {
public:
    void drawBitmap(vecta::Matrix const& m, vecta::BitmapInfo*, vecta::Rect const& r, vecta::Rect const&,
                    vecta::Color c) override
    {
        calls.push_back("bitmap");
        colors.push_back(c);
        matrices.push_back(m);
        quads.push_back(r);
    }
    void fillStyleColor(int, vecta::Color const& c) override { calls.push_back("fill " + hex(c)); }
    void lineStyleColor(vecta::Color c) override { calls.push_back("line " + hex(c)); }
    // The width is cut to a whole number, which keeps the string free of decimals.
    void lineStyleWidth(float w) override { calls.push_back("width " + std::to_string(static_cast<int>(w))); }
    void drawMeshStrip(float const*, int n) override { calls.push_back("mesh " + std::to_string(n)); }
    void drawTriangleList(float const*, vecta::EdgeAA const*, int, unsigned short const*, int) override
    {
        calls.push_back("triangles");
    }
    void drawLineStrip(float const* p, int n) override
    {
        calls.push_back("strip " + std::to_string(n));
        // n counts points of two floats, so 2 * n values are copied; the strings keep only the
        // count.
        strips.emplace_back(p, p + 2 * n);
    }
    // A replay from the render cache shows up as this one call with the number of recorded
    // positions, in place of a bitmap call for each glyph.
    void draw(vecta::RenderCache* cache, vecta::Character*) override
    {
        calls.push_back("cache " + std::to_string(cache->positions.size()));
    }
    bool isVisible(vecta::Rect const& r) override
    {
        // An overlap test in which bounds that merely touch the visible area still count as
        // visible.
        return r.x_max >= visible.x_min && r.x_min <= visible.x_max && r.y_max >= visible.y_min && r.y_min <= visible.y_max;
    }
    static std::string hex(vecta::Color c)
    {
        char b[16];
        std::snprintf(b, sizeof b, "%02x%02x%02x%02x", c.r, c.g, c.b, c.a);
        return b;
    }
    // Counts the calls that start with the prefix: "strip" finds line strips of any length, "strip
    // 5" those of five points.
    int count(std::string const& prefix) const
    {
        int n = 0;
        for (auto const& c : calls)
            n += c.rfind(prefix, 0) == 0;
        return n;
    }
    std::vector<std::string> calls;
    std::vector<vecta::Color> colors;
    std::vector<vecta::Matrix> matrices;
    std::vector<vecta::Rect> quads;
    std::vector<std::vector<float>> strips;
    // The order is x_min, x_max, y_min, y_max. The default is wide enough that culling hides
    // nothing unless a test narrows it.
    vecta::Rect visible{-1e9f, 1e9f, -1e9f, 1e9f};
};

// Filters as the filter-list reader leaves them: colour blue, green, red, alpha.
vecta::Filter glowFilter(std::uint8_t alpha, int strength, float blur)
{
    // The colour is green with the given alpha. The strength scales that alpha in tenths when the
    // glow is drawn, so 10 leaves it whole.
    vecta::Filter f;
    f.type = 2;
    f.filterId = 2;
    std::uint8_t const bgra[4] = {0, 255, 0, alpha};
    std::copy(bgra, bgra + 4, f.color);
    f.blurX = f.blurY = blur;
    f.glowStrength = strength;
    return f;
}

vecta::Filter blurFilter(float x, float y)
{
    vecta::Filter f;
    f.type = 1;
    f.filterId = 1;
    f.blurX = x;
    f.blurY = y;
    return f;
}

vecta::Filter shadowFilter()
{
    vecta::Filter f;
    f.type = 0;
    f.filterId = 0;
    std::uint8_t const bgra[4] = {255, 0, 0, 128}; // blue in the file's order is red last
    std::copy(bgra, bgra + 4, f.color);
    f.blurX = f.blurY = 2;
    f.distance = 4;
    return f;
}

} // namespace

class TextDrawTest : public TextFieldFixture {
protected:
    void SetUp() override
    {
        TextFieldFixture::SetUp();
        makeProviders(1024, 512, 1.0f);
        vecta::setRenderHandler(&handler);
    }
    void TearDown() override
    {
        // The handler is a member of this fixture, so it is unset first; the fields and their
        // definition are then released before the base fixture is torn down.
        vecta::setRenderHandler(nullptr);
        fields.clear();
        def = nullptr;
        TextFieldFixture::TearDown();
    }
    // A field in DejaVu Sans (provider glyphs) made by script.
    vecta::EditTextCharacter* deviceField(char const* text, int width = 400)
    {
        def = vecta::create<vecta::EditTextCharacterDef>(player.get_ptr(), width, 40);
        def->getFont()->setName("DejaVu Sans");
        vecta::smart_ptr<vecta::Character> ch(def->createCharacterInstance(nullptr, 9));
        // The list holds a reference after ch goes out of scope. Without it the returned bare
        // pointer would dangle; with it, fields from earlier calls also stay valid until TearDown,
        // although def is replaced each time.
        fields.push_back(ch);
        auto* f = dynamic_cast<vecta::EditTextCharacter*>(ch.get_ptr());
        f->setText(text, false);
        return f;
    }
    RecordingHandler handler;
    vecta::smart_ptr<vecta::EditTextCharacterDef> def;
};

TEST_F(TextDrawTest, BorderBackgroundGlyphsAndCursor)
{
    vecta::EditTextCharacter* f = deviceField("ab");
    f->setMember("border", vecta::FieldValue::ofBool(true));
    f->setMember("backgroundColor", vecta::FieldValue::ofNumber(0x102030));
    vecta::EventId focus;
    // Focus is what adds the cursor, the last three calls expected below.
    focus.code = vecta::EventId::kSetFocus;
    f->handleEvent(focus);
    f->display();
    // From back to front: the background fill and its four-point mesh, the border as a strip of
    // five points whose last closes the rectangle, one bitmap per letter, then the cursor as a
    // two-point line of width 40.
    std::vector<std::string> want = {"fill 102030ff", "mesh 4",   "line 000000ff", "width 0",
                                     "strip 5",       "bitmap",   "bitmap",        "line ff0000ff",
                                     "width 40",      "strip 2"};
    EXPECT_EQ(handler.calls, want);
    // The cursor stands after the text, one font height tall.
    ASSERT_EQ(handler.strips.size(), 2u);
    // A strip is stored as x, y pairs, so entries 1 and 3 are the two ends' y values; 240 twips is
    // a 12-pixel font.
    EXPECT_NEAR(handler.strips[1][3] - handler.strips[1][1], 240, 0.01);
    EXPECT_GT(handler.strips[1][0], 0);
}

// Text in a font whose file is damaged draws nothing at all: no glyphs and no empty boxes.
TEST_F(TextDrawTest, TextInADamagedFontFileDrawsNothing)
{
    // The length is passed because the data starts with a zero byte, at which a plain C string
    // would end. The entry is replaced before the field is made, so the field's font name leads to
    // this file.
    fonts["DejaVu Sans"] = dir.Write("cut.ttf", std::string("\0\1\0\0 cut short", 14));
    // Capturing starts before the field is made, since setting its text may already load the font
    // and print the message.
    testing::internal::CaptureStderr();
    vecta::EditTextCharacter* f = deviceField("ab");
    handler.calls.clear();
    f->display();
    std::string const err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(handler.count("strip"), 0) << "an empty box was drawn";
    EXPECT_EQ(handler.count("bitmap"), 0);
    EXPECT_NE(err.find("damaged font file"), std::string::npos) << err;
}

TEST_F(TextDrawTest, MissingGlyphsAreEmptyBoxesAndUnderlinesRunUnderEachGlyph)
{
    vecta::EditTextCharacter* f = field(box(4000));
    ASSERT_NE(f, nullptr);
    f->setText("a\xE2\x82\xAC", false); // 'a' is embedded (an outline), the euro sign is missing
    handler.calls.clear();
    f->display();
    EXPECT_EQ(handler.count("strip 5"), 1) << "the euro sign is an empty box";
    // The embedded 'a' is drawn as an outline and adds no line strip, so the one strip is the box,
    // whose five points are the ten floats compared next.
    ASSERT_EQ(handler.strips.size(), 1u);
    EXPECT_EQ(handler.strips[0], std::vector<float>(vecta::s_empty_char_box, vecta::s_empty_char_box + 10));

    f->setText("<u>ab</u>", true);
    handler.calls.clear();
    // The box from the first half is still in both lists, so both are cleared before the
    // underlines are counted.
    handler.strips.clear();
    f->display();
    EXPECT_EQ(handler.count("strip 2"), 2) << "one underline per glyph";
}

TEST_F(TextDrawTest, FiltersDrawFromLastToFirstAndBlurReplacesThePlainText)
{
    struct Case {
        char const* name;
        std::vector<vecta::Filter> filters;
        int bitmaps;
        std::string firstColor;
    };
    // Each pass draws two bitmaps, one per letter. A glow or shadow adds a pass before the plain
    // text, giving 4, while a blur takes the plain text's place, giving 2 alone and 4 beside a
    // glow. The weak glow's alpha is 200 * 1 / 10 = 20, or 14 in hex. The shadow's bytes 255, 0,
    // 0, 128 are blue first, so they come out as 0000ff80.
    std::vector<Case> const cases = {
        {"no filter", {}, 2, "000000ff"},
        {"glow under the text", {glowFilter(255, 10, 4)}, 4, "00ff00ff"},
        {"glow of strength 0 draws nothing", {glowFilter(255, 0, 4)}, 2, "000000ff"},
        {"weak glow is faint", {glowFilter(200, 1, 4)}, 4, "00ff0014"},
        {"blur alone", {blurFilter(3, 3)}, 2, "000000ff"},
        {"blur of zero is skipped", {blurFilter(0, 0)}, 2, "000000ff"},
        {"last filter first", {blurFilter(2, 2), glowFilter(255, 10, 2)}, 4, "00ff00ff"},
        {"drop shadow in its colour under the text", {shadowFilter()}, 4, "0000ff80"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        vecta::EditTextCharacter* f = deviceField("ab");
        vecta::Effect effect;
        effect.filters.resize(0);
        for (auto const& filter : c.filters)
            effect.filters.push_back(filter);
        f->setOwnEffect(effect);
        handler.calls.clear();
        // Clearing the colours too makes colors[0] the first bitmap of this case, which shows
        // which pass was drawn first.
        handler.colors.clear();
        f->display();
        EXPECT_EQ(handler.count("bitmap"), c.bitmaps);
        ASSERT_FALSE(handler.colors.empty());
        EXPECT_EQ(RecordingHandler::hex(handler.colors[0]), c.firstColor);
    }
    // This switch is global, so it is put back right after the drawing; left on, it would take the
    // filters from later tests as well.
    vecta::g_disableEffectsOnText = true;
    vecta::EditTextCharacter* f = deviceField("ab");
    vecta::Effect effect;
    effect.filters.push_back(glowFilter(255, 10, 4));
    f->setOwnEffect(effect);
    handler.calls.clear();
    f->display();
    vecta::g_disableEffectsOnText = false;
    EXPECT_EQ(handler.count("bitmap"), 2) << "effects switched off";
}

TEST_F(TextDrawTest, CullingTestsTheTextBounds)
{
    vecta::EditTextCharacter* f = deviceField("ab");
    player->setCullingEnabled(true);
    // The visible area now starts far to the right of the field, so display must stop before any
    // call at all. Widening it again draws the same field, so being culled leaves no lasting mark.
    handler.visible = {100000, 200000, 0, 100};
    f->display();
    EXPECT_TRUE(handler.calls.empty());
    handler.visible = {-1e9f, 1e9f, -1e9f, 1e9f};
    f->display();
    EXPECT_EQ(handler.count("bitmap"), 2);
}

TEST_F(TextDrawTest, RenderCacheReplaysUntilTheLayoutOrTheGlyphTextureChanges)
{
    vecta::EditTextCharacter* f = deviceField("abc");
    player->setRenderCachingEnabled(true);
    f->display();
    EXPECT_EQ(handler.count("bitmap"), 3);
    // Four positions are recorded for each glyph: 12 for "abc", and 16 once the text has four
    // letters. The first display draws the bitmaps and records them in the same go.
    EXPECT_EQ(f->getRenderCache().positions.size(), 12);
    handler.calls.clear();
    f->display();
    EXPECT_EQ(handler.calls, std::vector<std::string>{"cache 12"});

    f->setText("abcd", false);
    handler.calls.clear();
    f->display();
    EXPECT_EQ(handler.count("bitmap"), 4) << "a new layout records again";

    // The recorded quads refer to places in the glyph texture, so they are of no use once it is
    // emptied, even though the text and its layout are unchanged.
    provider()->getTextureCache()->resetGlyphs();
    handler.calls.clear();
    f->display();
    EXPECT_EQ(handler.count("bitmap"), 4) << "an emptied glyph texture records again";
    handler.calls.clear();
    vecta::Matrix moved;
    // m02 is the horizontal offset, so the field moves without a new layout.
    moved.m02 = 100;
    f->setMatrix(moved);
    f->display();
    EXPECT_EQ(handler.calls, std::vector<std::string>{"cache 16"}) << "a move keeps the recording";
    // The recording is kept but its positions are marked as out of date. The recording handler's
    // draw does not clear the mark, so it can still be seen after the display.
    EXPECT_TRUE(f->getRenderCache().positionsDirty);
}

TEST_F(TextDrawTest, GridFitAlignsOnlyUnrotatedFields)
{
    EditText e = box(4000);
    vecta::EditTextCharacter* f = field(e);
    ASSERT_NE(f, nullptr);
    // Set to true beforehand, so the false expected below must have been written by display and is
    // not just a starting value.
    handler.mPixelAlignment = true;
    f->display();
    EXPECT_FALSE(handler.mPixelAlignment) << "no grid fit in the tag";

    // The same box as field 2, this time with a settings tag that names it and asks for grid
    // fitting. This replaces the fixture's movie; the first field is not used after it.
    movie = load(swf(concat({defineFont(fixedFont()), defineEditText([] {
                                 EditText t = box(4000);
                                 t.id = 2;
                                 t.fontId = 1;
                                 return t;
                             }()),
                             csmTextSettings(2), showFrame(), endTag()})));
    vecta::smart_ptr<vecta::Character> ch(movie->getCharacterDef(2)->createCharacterInstance(nullptr, 2));
    auto* fitted = dynamic_cast<vecta::EditTextCharacter*>(ch.get_ptr());
    ASSERT_NE(fitted, nullptr);
    fitted->display();
    EXPECT_TRUE(handler.mPixelAlignment);
    vecta::Matrix rotated;
    // m01 is an off-axis term, so the text no longer runs along the pixel grid and alignment is
    // turned off again.
    rotated.m01 = 0.5f;
    fitted->setMatrix(rotated);
    fitted->display();
    EXPECT_FALSE(handler.mPixelAlignment);
}

TEST_F(TextDrawTest, GlyphQuadsSitOnTheBaselineAtThePen)
{
    vecta::EditTextCharacter* f = deviceField("Hi");
    f->display();
    ASSERT_EQ(handler.matrices.size(), 2u);
    auto const& records = f->getRecords();
    // The matrix carries the pen (twips) and the run's scale (size over 1024 units).
    EXPECT_FLOAT_EQ(handler.matrices[0].m02, records[0].xOffset);
    EXPECT_FLOAT_EQ(handler.matrices[0].m12, records[0].yOffset);
    EXPECT_FLOAT_EQ(handler.matrices[0].m00, 240.0f / 1024.0f);
    // The pen moves by the first glyph's advance in twips; the run's scale, 240 / 1024 = 0.234375,
    // is not applied to it a second time.
    EXPECT_FLOAT_EQ(handler.matrices[1].m02, records[0].xOffset + records[0].glyphs[0].advance);
    // The quad reaches above the baseline (negative y) and a little below it.
    EXPECT_LT(handler.quads[0].y_min, 0);
    EXPECT_GE(handler.quads[0].y_max, 0);
}

// The same movie is drawn twice, first plainly and then with text buffering, and the order of the
// black glyph fills and the red square is compared. The text has the lower depth, so it comes
// first unless it is buffered.
TEST_F(TextDrawTest, BufferedTextIsDrawnAfterTheMovieUnderItsTransform)
{
    sw::ShapeBuilder shape(32);
    int fill = shape.addFill(sw::solidFill({255, 0, 0, 255}));
    shape.setStyles(fill, -1, -1);
    shape.rectangle(0, 0, 400, 400);
    EditText e = box(4000);
    e.id = 2;
    e.fontId = 1;
    e.hasText = true;
    e.text = "ab";
    PlaceObject2 text;
    text.characterId = 2;
    text.depth = 1;
    PlaceObject2 square;
    square.characterId = 3;
    square.depth = 2;
    movie = load(swf(concat({defineFont(fixedFont()), defineEditText(e), shape.tag(3, {0, 400, 0, 400}),
                             placeObject2(text), placeObject2(square), showFrame(), endTag()})));
    vecta::smart_ptr<vecta::Root> root(vecta::Root::create(player.get_ptr(), movie.get_ptr()));
    ASSERT_TRUE(root);
    // Gives the index of the first call with this prefix, or -1 when there is none, which is why
    // both results are checked against 0 before they are compared.
    auto firstOf = [&](std::string const& prefix) {
        for (std::size_t i = 0; i < handler.calls.size(); ++i)
            if (handler.calls[i].rfind(prefix, 0) == 0)
                return static_cast<int>(i);
        return -1;
    };
    // The text's outlines are filled black, the square red; the square lies above the text.
    handler.calls.clear();
    root->display();
    int textAt = firstOf("fill 000000ff");
    int squareAt = firstOf("fill ff0000ff");
    ASSERT_GE(textAt, 0);
    ASSERT_GE(squareAt, 0);
    EXPECT_LT(textAt, squareAt);
    // Kept from the plain drawing, to show that buffering neither loses a glyph nor draws one both
    // in its place and again at the end.
    int glyphFills = handler.count("fill 000000ff");
    {
        // The second drawing goes to a recorder of its own, with a transform pushed around the
        // whole display and popped after it.
        RecordingHandler buffered;
        vecta::setRenderHandler(&buffered);
        root->setTextBufferingEnabled(true);
        vecta::Transform lifted;
        buffered.pushTransform(lifted, nullptr);
        root->display();
        buffered.popTransform();
        // The helpers read the fixture's handler, so the calls are copied there. That handler is
        // also set again before the local one goes out of scope.
        handler.calls = buffered.calls;
        vecta::setRenderHandler(&handler);
    }
    EXPECT_GT(firstOf("fill 000000ff"), firstOf("fill ff0000ff")) << "buffered text is drawn after the movie";
    EXPECT_EQ(handler.count("fill 000000ff"), glyphFills) << "each glyph once";
    EXPECT_FALSE(root->isFlushingText());
    root = nullptr;
}

// formatText and formatHtml format printf-style through one buffer of 8,192 bytes; a longer
// text is cut, never written past it.
TEST_F(TextDrawTest, HandlesFormatTextsThroughTheSharedBuffer)
{
    vecta::EditTextCharacter* f = deviceField("");
    vecta::CharacterHandle handle(f);
    handle.formatText("%d kills, %s", 12, "won");
    EXPECT_STREQ(handle.getText().c_str(), "12 kills, won");
    EXPECT_FALSE(f->isHtml());
    handle.formatHtml("<b>%03d</b>", 7);
    EXPECT_TRUE(f->isHtml());
    // 10,000 characters exceed the buffer, which holds at most 8,191 and the closing zero. The
    // checks ask for a text that is neither dropped nor longer than that.
    std::string const longText(10000, 'a');
    handle.formatText("%s", longText.c_str());
    EXPECT_GT(handle.getText().length(), 0);
    EXPECT_LE(handle.getText().length(), 8191);
    vecta::CharacterHandle empty;
    empty.formatText("%d", 1); // no character: nothing happens
    EXPECT_EQ(host.errorCount(), 0);
}

TEST_F(TextDrawTest, HandlesSetTextAndPreloadGlyphs)
{
    vecta::EditTextCharacter* f = deviceField("");
    vecta::CharacterHandle handle(f);
    EXPECT_TRUE(handle.isTextField());
    handle.setText("xyz");
    EXPECT_STREQ(handle.getText().c_str(), "xyz");
    EXPECT_FALSE(f->isHtml());
    handle.setHtml("<b>q</b>");
    EXPECT_TRUE(f->isHtml());
    // Both texts have been laid out by now, yet the glyph texture is still unused.
    EXPECT_EQ(provider()->getTextureCache()->usedRegions.size(), 0) << "layout measures, it does not render";
    handle.preloadGlyphs();
    // Preloading renders what the field holds now, a single letter; the x, y and z of the replaced
    // text take no region.
    EXPECT_EQ(provider()->getTextureCache()->usedRegions.size(), 1) << "the bold q";

    // A handle can hold a character that is not a text field. Setting text through it does
    // nothing, and reading gives an empty string, not null.
    vecta::Character other(player.get_ptr(), nullptr, 1);
    vecta::CharacterHandle notText(&other);
    notText.setText("ignored");
    EXPECT_STREQ(notText.getText().c_str(), "");
}
