/*
 * Checks bitmap fonts cut from marked images, UTF-8 conversion, and TrueType fonts with their
 * glyph textures. Image fonts are made in memory: marker chooses the pixels, Tga packs them into a
 * file, and FontWorld loads that file while capturing the logged errors. TrueType tests go through
 * TTWorld and need the DejaVu font to be installed at a fixed path. Glyphs are rasterised when
 * text is first measured, so those tests call getDimension before they look at glyph lists.
 */
#include "GUITestSupport.h"

#include "lumora/gui/skin/CGUIFont.h"
#include "lumora/gui/skin/CGUITTFont.h"
#include "lumora/gui/environment/GUIUTF8.h"
#include "lumora/io/IReadFile.h"
#include "lumora/os/Printer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::gui;

namespace {

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Rgba {
    int r, g, b, a;
};

// An uncompressed TGA, top row first: 32-bit, or 16-bit A1R5G5B5.
std::string Tga(int w, int h, int bits, const std::function<Rgba(int, int)>& pixel)
{
    // The TGA header has 18 bytes, and those not set below stay zero. Only the low bytes of width
    // and height are written, so each side must be at most 255.
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = static_cast<char>(w);
    t[14] = static_cast<char>(h);
    t[16] = static_cast<char>(bits);
    // 0x20 marks the top row as coming first; 0x28 adds the 8 alpha bits of a 32-bit pixel.
    t[17] = static_cast<char>(bits == 32 ? 0x28 : 0x20);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba c = pixel(x, y);
            if (bits == 32) {
                // TGA stores the colour bytes as blue, green, red, alpha.
                t += std::string{static_cast<char>(c.b), static_cast<char>(c.g), static_cast<char>(c.r),
                                 static_cast<char>(c.a)};
            } else {
                // One alpha bit, then the top five bits of each colour. Opaque red gives 0x8000 +
                // 0x7C00 = 0xFC00, written low byte first as 00 FC.
                const unsigned v = (c.a != 0 ? 0x8000u : 0u) | ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3);
                t += std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
            }
        }
    return t;
}

// A logger that keeps messages of level ELL_ERROR and above, so that tests can look for them. Wide
// and formatted messages are dropped.
class Messages : public ILogger {
public:
    E_LOG_LEVEL getLogLevel() const override { return ELL_TRACE; }
    void setLogLevel(E_LOG_LEVEL) override {}
    void log(const char* text, E_LOG_LEVEL level) override
    {
        if (level >= ELL_ERROR)
            Errors.push_back(text != nullptr ? text : "");
    }
    void log(const char* text, const char*, E_LOG_LEVEL level) override { log(text, level); }
    void log(const wchar_t*, E_LOG_LEVEL) override {}
    void logv(E_LOG_LEVEL, const char*, std::va_list) override {}
    bool has(const std::string& prefix) const
    {
        // rfind from position 0 can match only at the start, which makes this a prefix test.
        for (const std::string& e : Errors)
            if (e.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
    std::vector<std::string> Errors;
};

struct FontWorld : guitest::GUIWorld {
    // The logger is shared by the whole process, so the old one is put back on destruction.
    // Several worlds in one test nest correctly because they are destroyed in reverse order.
    FontWorld() : Old(os::Printer::Logger) { os::Printer::Logger = Log; }
    ~FontWorld() { os::Printer::Logger = Old; }

    boost::intrusive_ptr<CGUIFont> loadImage(const char* name, const std::string& bytes)
    {
        Data.Write(name, bytes);
        boost::intrusive_ptr<CGUIFont> font(new CGUIFont(Env.get(), name));
        // The font is returned even when loading fails; Loaded tells the outcome, and the next
        // call overwrites it.
        Loaded = font->load(Fs->createAndOpenFile(name));
        return font;
    }

    boost::intrusive_ptr<Messages> Log{new Messages};
    boost::intrusive_ptr<ILogger> Old;
    bool Loaded = false;
};

// Red opens a glyph, blue closes it, black is background; everything else is ink.
Rgba marker(int x, int y, const std::vector<std::pair<int, int>>& opens, const std::vector<std::pair<int, int>>& closes)
{
    // This pixel and the next are fixed before the lists are looked at: they tell the loader the
    // closing colour and the background colour. The blue one here is a key and closes no glyph
    // itself.
    if (x == 1 && y == 0)
        return {0, 0, 255, 255};
    if (x == 2 && y == 0)
        return {0, 0, 0, 255};
    for (auto [ox, oy] : opens)
        if (x == ox && y == oy)
            return {255, 0, 0, 255};
    for (auto [cx, cy] : closes)
        if (x == cx && y == cy)
            return {0, 0, 255, 255};
    return {0, 0, 0, 255};
}

} // namespace

class MarkedImageFont : public ::testing::TestWithParam<int> {};

TEST_P(MarkedImageFont, red_corner_opens_and_blue_corner_closes_the_space_glyph)
{
    FontWorld w;
    // Corners pair up in reading order: (0, 0) with (6, 12) and (8, 0) with (13, 12). That gives
    // glyph widths of 6 and 5 and a height of 12.
    auto font = w.loadImage("marked.tga", Tga(16, 16, GetParam(), [](int x, int y) {
                                return marker(x, y, {{0, 0}, {8, 0}}, {{6, 12}, {13, 12}});
                            }));
    ASSERT_TRUE(w.Loaded);
    ASSERT_EQ(font->getAreas().size(), 2u);
    EXPECT_EQ(font->getSpriteBank()->getPositions()[0], core::rect<int>(0, 0, 6, 12));
    EXPECT_EQ(font->getAreas()[0].width, 6);
    EXPECT_EQ(font->getDimension(L" ").Width, 6);
    EXPECT_EQ(font->getDimension(L"!").Width, 5) << "glyph 1 is the character after the space";
    EXPECT_EQ(font->getDimension(L"Z").Width, 6) << "a missing character measures as the space";
    EXPECT_EQ(font->getMaxHeight(), 12);
    EXPECT_TRUE(w.Log->Errors.empty());
}

// GetParam supplies the bits per pixel, so both pixel formats have to produce the same glyphs.
INSTANTIATE_TEST_SUITE_P(Depths, MarkedImageFont, ::testing::Values(32, 16));

TEST(GUIFont, environment_loads_an_image_font_by_its_name_and_caches_it_folded)
{
    FontWorld w;
    w.Data.Write("Marked.TGA", Tga(16, 16, 32, [](int x, int y) { return marker(x, y, {{0, 0}}, {{6, 12}}); }));
    boost::intrusive_ptr<IGUIFont> font = w.Env->getFont("Marked.TGA");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->getDimension(L" ").Width, 6);
    // Comparing the pointers shows that the cached font is returned, not a second one with the
    // same content.
    EXPECT_EQ(w.Env->getFont("marked.tga"), font);
    EXPECT_EQ(w.Env->getFont("MARKED.tga"), font);
}

TEST(GUIFont, unequal_marker_counts_load_with_a_warning_and_a_lone_lower_corner_fails)
{
    FontWorld w;
    auto font = w.loadImage("three.tga", Tga(16, 16, 32, [](int x, int y) {
                                // Three glyphs open and two close. The one opened at (8, 2) stays
                                // without a lower corner, and the two complete glyphs remain
                                // usable.
                                return marker(x, y, {{0, 0}, {4, 2}, {8, 2}}, {{3, 6}, {7, 6}});
                            }));
    EXPECT_TRUE(w.Loaded);
    EXPECT_EQ(font->getAreas().size(), 2u);
    EXPECT_TRUE(w.Log->has("The amount of upper corner pixels and the lower corner pixels is not equal"));

    FontWorld v;
    v.loadImage("lone.tga", Tga(16, 16, 32, [](int x, int y) {
                    // The lower-right colour before any upper-left one after the first.
                    if (x == 0 && y == 0)
                        return Rgba{255, 0, 0, 255};
                    // (0, 0) opens a glyph and (5, 0) closes it, so (6, 6) finds none left to
                    // close. That fails the whole load, unlike a surplus upper corner.
                    return marker(x, y, {}, {{5, 0}, {6, 6}});
                }));
    EXPECT_FALSE(v.Loaded) << "a lower corner without its upper corner stops the reading";
    EXPECT_TRUE(v.Log->has("Either no upper or lower corner pixels"));
    FontWorld u;
    u.loadImage("none.tga", Tga(16, 16, 32, [](int x, int y) { return marker(x, y, {}, {}); }));
    EXPECT_FALSE(u.Loaded);
    EXPECT_TRUE(u.Log->has("Either no upper or lower corner pixels"));
}

TEST(GUIFont, measures_of_line_breaks_and_hit_positions)
{
    guitest::GUIWorld w;
    auto font = w.Env->getBuiltInFont();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->getDimension(L""), core::dimension2d<int>(0, 7));
    EXPECT_EQ(font->getDimension(L"ab\r\ncd"), font->getDimension(L"ab\ncd"));
    // The width is that of the widest line, 2 x 7, and the height is two lines of 7.
    EXPECT_EQ(font->getDimension(L"ab\ncd"), core::dimension2d<int>(14, 14));
    EXPECT_EQ(font->getDimension(L"ab\n").Height, 14) << "a trailing line break counts an empty line";
    EXPECT_EQ(font->getCharacterFromPos(L"abc", 0), 0);
    // A position belongs to the first character whose right edge reaches it: 7 is still character
    // 0, 8 is character 1, and 22 lies past the total of 21.
    EXPECT_EQ(font->getCharacterFromPos(L"abc", 7), 0);
    EXPECT_EQ(font->getCharacterFromPos(L"abc", 8), 1);
    EXPECT_EQ(font->getCharacterFromPos(L"abc", 22), -1);
    EXPECT_EQ(font->getCharacterFromPos(L"", 0), -1);
    font->setKerningWidth(2);
    // Kerning is added after the last character too: 2 x (7 + 2) = 18.
    EXPECT_EQ(font->getDimension(L"ab").Width, 18);
    EXPECT_EQ(font->getKerningWidth(), 2);
    font->setKerningWidth(0);
    EXPECT_EQ(font->getType(), EGFT_BITMAP);
}

TEST(GUIFont, utf8_decoding_ends_at_a_cut_sequence_and_reads_bad_leads_as_zero)
{
    EXPECT_EQ(decodeUTF8("a\xC3\xA9"), std::u32string(U"a\u00E9"));
    EXPECT_EQ(decodeUTF8("a\xE2\x82"), std::u32string(U"a"));
    // The literal is split because b is a hex digit and would join the escape. The expected string
    // needs its length of 2, or it would end at the zero.
    EXPECT_EQ(decodeUTF8("\xFF" "b"), std::u32string(U"\0b", 2));
    // The bad lead byte becomes zero, and the b after it is kept as a character of its own.
    EXPECT_EQ(decodeUTF8("\xC3" "b"), std::u32string(U"\0b", 2)) << "a missing continuation byte";
    EXPECT_EQ(narrowUTF8(L"\u20AC", 1), "\xE2\x82\xAC");
}

struct TTWorld : guitest::GUIWorld {
    boost::intrusive_ptr<CGUITTFont> font(unsigned size)
    {
        auto f = Env->getTTFont(kDejaVu, size);
        // A font that could not be loaded stays null through the cast, so callers assert before
        // using it.
        return static_cast<CGUITTFont*>(f.get());
    }
};

TEST(GUITTFont, metrics_of_a_sixteen_pixel_face)
{
    TTWorld w;
    auto f = w.font(16);
    ASSERT_TRUE(f) << "fonts-dejavu-core provides " << kDejaVu;
    EXPECT_EQ(f->getType(), EGFT_OS);
    EXPECT_EQ(f->getDimension(L"Hello").Height, 16);
    EXPECT_EQ(f->getWidthFromCharacter(L' '), 8);
    f->setTracking(2);
    // Tracking adds to the face's own advance: 8 + 2 = 10.
    EXPECT_EQ(f->getWidthFromCharacter(L' '), 10);
    f->setSpaceWidth(5);
    EXPECT_EQ(f->getWidthFromCharacter(L' '), 5) << "the space width takes no tracking";
    f->setTracking(-3);
    // Negative tracking is clamped to zero.
    EXPECT_EQ(f->getTracking(), 0);
    EXPECT_EQ(f->getWidthFromCharacter(1), 0);
    EXPECT_EQ(f->getHeightFromCharacter(1), 0);
    EXPECT_EQ(f->getWidthFromCharacter(0xE000), 16) << "no glyph from 0x2000 up: the pixel size";
    EXPECT_EQ(f->getDimension("\xC3\xA9"), f->getDimension(L"\u00E9"));
    // The position falls just inside z. The result 2 counts characters; in bytes z would be at 3.
    EXPECT_EQ(f->getCharacterFromPos("a\xC3\xA9z", f->getDimension(L"a\u00E9").Width + 1), 2);
    EXPECT_GT(f->getHeight(L"l"), f->getHeight(L"a"));
    const float bearing = f->getVertBearingFactor();
    EXPECT_TRUE(std::isfinite(bearing));
    EXPECT_NE(bearing, 0.0f);
    EXPECT_EQ(f->getHeight(L""), 0);
}

TEST(GUITTFont, sizes_and_borders_get_textures_of_their_own)
{
    TTWorld w;
    auto small = w.font(16);
    auto large = w.font(32);
    ASSERT_TRUE(small && large);
    EXPECT_EQ(w.font(16), small) << "one font per face and size";
    small->getDimension(L"A");
    large->getDimension(L"A");
    const CGUITTGlyph* a16 = nullptr;
    const CGUITTGlyph* a32 = nullptr;
    // Only A has been measured, so the cached entry is taken to be its glyph. If there were more,
    // the last would win.
    for (const CGUITTGlyph& g : small->getGlyphs())
        if (g.cached)
            a16 = &g;
    for (const CGUITTGlyph& g : large->getGlyphs())
        if (g.cached)
            a32 = &g;
    ASSERT_TRUE(a16 && a32);
    EXPECT_NE(a16->texture, a32->texture);
    EXPECT_LT(a16->height, a32->height);
    EXPECT_EQ(a32->textureWidth, a32->textureHeight);
    EXPECT_GT(a32->textureWidth, a32->width);

    // This empties the list that a16 points into, so a16 must not be read from here on.
    small->clearGlyphs();
    EXPECT_TRUE(small->getGlyphs().empty());
    EXPECT_TRUE(w.Env->removeTTFont(kDejaVu, 16));
    EXPECT_FALSE(w.Env->removeTTFont(kDejaVu, 16));
    // The order matters: a face is held by its fonts, so removing it is refused while one is left,
    // and it goes away together with the last.
    EXPECT_FALSE(w.Env->removeTTFontFace(kDejaVu)) << "the 32-pixel font still uses the face";
    EXPECT_TRUE(w.Env->removeTTFont(kDejaVu, 32));
    EXPECT_FALSE(w.Env->removeTTFontFace(kDejaVu)) << "already gone with its last font";
}

TEST(GUITTFont, faces_from_memory_keep_their_bytes_and_bad_faces_fail)
{
    TTWorld w;
    boost::intrusive_ptr<io::IReadFile> file = w.Fs->createAndOpenFile(kDejaVu);
    ASSERT_TRUE(file);
    auto f = w.Env->getTTFont(file, 20);
    // The test gives up its reference before any glyph is measured, so the face itself must keep
    // the data for the W below.
    file = nullptr;
    ASSERT_TRUE(f);
    EXPECT_GT(f->getDimension(L"W").Width, 10) << "the face still reads its bytes";
    w.Data.Write("bad.ttf", "not a font");
    EXPECT_FALSE(w.Env->getTTFont((w.Data.Path() + "/bad.ttf").c_str(), 12));
    boost::intrusive_ptr<CGUITTFont> detached(new CGUITTFont(w.Driver));
    EXPECT_FALSE(detached->attach(nullptr, 12));
    EXPECT_EQ(detached->getDimension(L"abc").Width, 3 * 0) << "no face, no glyphs; advances from the size 0";
}

TEST(GUITTFont, border_glyphs_are_emboldened_copies_made_with_the_plain_ones)
{
    TTWorld w;
    auto f = w.font(24);
    ASSERT_TRUE(f);
    f->getDimension(L"O");
    // The border list may have entries, but without a border none of them has been rasterised.
    for (const CGUITTGlyph& g : f->getBorderGlyphs())
        EXPECT_FALSE(g.cached) << "no border, no border glyphs";
    f->clearGlyphs();
    // f still holds the old font, but removing it from the environment makes the next request
    // create a fresh one without cached glyphs.
    ASSERT_TRUE(w.Env->removeTTFont(kDejaVu, 24));
    auto g = w.font(24);
    // Border sizes count in 1/64 pixel: 3 x 24 rounds to one pixel of emboldening.
    g->setBorder(3, video::SColor(255, 255, 0, 0));
    // The border has to be set before this first measurement, since plain and border glyphs are
    // made together.
    g->getDimension(L"O");
    const CGUITTGlyph* plain = nullptr;
    const CGUITTGlyph* border = nullptr;
    for (std::size_t i = 0; i < g->getGlyphs().size(); ++i)
        if (g->getGlyphs()[i].cached) {
            // Both lists use the same index for a character, so entry i of one is the outline of
            // entry i of the other.
            plain = &g->getGlyphs()[i];
            border = &g->getBorderGlyphs()[i];
        }
    ASSERT_TRUE(plain && border);
    EXPECT_TRUE(border->cached);
    EXPECT_EQ(border->borderSize, 72u);
    EXPECT_GT(border->width, plain->width);
    EXPECT_NE(border->texture, plain->texture) << "the border pass has its own texture";
}
