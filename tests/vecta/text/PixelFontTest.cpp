// The pixel-font writer's TrueType files as FreeType reads them: at the em size every glyph is
// exactly its pixels, with its advance and the font's ascent and descent; fonts it cannot
// write give no bytes; a file cut short is refused whole.
#include <ft2build.h>
#include FT_FREETYPE_H

#include "vntools/PixelFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace vf = vntools::fonts;
using Pixels = std::set<std::pair<int, int>>;

class PixelFontTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(FT_Init_FreeType(&library), 0); }
    void TearDown() override { FT_Done_FreeType(library); }
    // Null when FreeType refuses the bytes; bytes must outlive the face.
    FT_Face Open(std::string const& bytes)
    {
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(library, reinterpret_cast<FT_Byte const*>(bytes.data()), static_cast<FT_Long>(bytes.size()),
                               0, &face) != 0)
            return nullptr;
        return face;
    }

    FT_Library library = nullptr;
};

// The set pixels of the rendered glyph, as (column, row from the baseline up).
Pixels RenderedPixels(FT_GlyphSlot slot)
{
    Pixels pixels;
    FT_Bitmap const& b = slot->bitmap;
    for (unsigned y = 0; y < b.rows; ++y)
        for (unsigned x = 0; x < b.width; ++x)
            if (b.buffer[y * static_cast<unsigned>(b.pitch) + x / 8] & (0x80 >> (x % 8)))
                pixels.emplace(slot->bitmap_left + static_cast<int>(x), slot->bitmap_top - 1 - static_cast<int>(y));
    return pixels;
}

TEST_F(PixelFontTest, AtTheEmSizeEveryGlyphIsItsPixels)
{
    vf::PixelFont const font = vf::SamplePixelFont();
    std::string const bytes = vf::WriteTrueType(font);
    ASSERT_FALSE(bytes.empty());
    FT_Face face = Open(bytes);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->units_per_EM, 1280);
    EXPECT_EQ(face->ascender, 1280);
    EXPECT_EQ(face->descender, -256);
    EXPECT_EQ(face->num_glyphs, static_cast<FT_Long>(font.glyphs.size() + 1)) << "and the missing character's box";
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 10), 0);
    for (vf::PixelGlyph const& g : font.glyphs) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<std::uint32_t>(g.code));
        ASSERT_NE(FT_Get_Char_Index(face, g.code), 0u);
        ASSERT_EQ(FT_Load_Char(face, g.code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
        std::vector<std::pair<int, int>> const expected = vf::GlyphPixels(g);
        EXPECT_EQ(RenderedPixels(face->glyph), Pixels(expected.begin(), expected.end()));
        int width = g.width;
        for (std::string const& row : g.rows)
            width = std::max(width, static_cast<int>(row.size()));
        EXPECT_EQ(face->glyph->advance.x, (width + 1) * 64) << "a column between neighbours";
    }
    // A character the font lacks takes glyph 0.
    EXPECT_EQ(FT_Get_Char_Index(face, 0x20AC), 0u);
    FT_Done_Face(face);
}

TEST_F(PixelFontTest, FontsTheFormatCannotHoldGiveNoBytes)
{
    auto glyph = [](char32_t code, int top, std::vector<std::string> rows) {
        vf::PixelGlyph g;
        g.code = code;
        g.top = top;
        g.rows = std::move(rows);
        return g;
    };
    struct Case {
        char const* what;
        std::vector<vf::PixelGlyph> glyphs;
    };
    Case const cases[] = {
        {"no glyphs", {}},
        {"a code twice", {glyph('A', 0, {"#"}), glyph('A', 0, {"#"})}},
        {"code 0", {glyph(0, 0, {"#"})}},
        {"a code past the basic plane", {glyph(0x1F600, 0, {"#"})}},
        {"a row over the ascent", {glyph('A', 10, {"#"})}},
        {"a row under the descent", {glyph('A', 0, {"#", "#", "#", "#"})}},
    };
    for (Case const& c : cases) {
        vf::PixelFont font;
        font.glyphs = c.glyphs;
        EXPECT_TRUE(vf::WriteTrueType(font).empty()) << c.what;
    }
    vf::PixelFont one;
    one.glyphs = {glyph('A', 9, {"#"}), glyph('g', -1, {"#", "#"})};
    EXPECT_FALSE(vf::WriteTrueType(one).empty()) << "the highest and the lowest rows fit";
}

// The header is the file's last table: a file cut anywhere is refused, not read as a font
// without glyphs.
TEST_F(PixelFontTest, AFileCutShortIsRefusedWhole)
{
    std::string const bytes = vf::WriteTrueType(vf::SamplePixelFont());
    ASSERT_GT(bytes.size(), 4000u);
    FT_Face whole = Open(bytes);
    ASSERT_NE(whole, nullptr);
    FT_Done_Face(whole);
    // The end of the header's bytes, by the directory (the padding after them is no loss).
    auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = v << 8 | static_cast<std::uint8_t>(bytes[at + i]);
        return std::size_t(v);
    };
    std::size_t end = 0;
    for (std::size_t at = 12; at + 16 <= bytes.size() && end == 0; at += 16)
        if (bytes.compare(at, 4, "head") == 0)
            end = be32(at + 8) + be32(at + 12);
    ASSERT_GT(end, bytes.size() - 4) << "the header is the last table";
    std::vector<std::size_t> cuts = {4000, end - 1};
    for (std::size_t cut = 0; cut < end; cut += 97)
        cuts.push_back(cut);
    for (std::size_t cut : cuts) {
        std::string const shorter = bytes.substr(0, cut);
        FT_Face face = Open(shorter);
        EXPECT_EQ(face, nullptr) << "cut at " << cut << " of " << bytes.size();
        if (face)
            FT_Done_Face(face);
    }
}

} // namespace
