// The sample's label font has a glyph, with pixels, for every character its texts use: the
// string tables of each language as the game reads them from the sample's files, and the
// titles, labels and lines of the menu movies' screens.
#include <ft2build.h>
#include FT_FREETYPE_H

#include "Data/BufferStream.h"
#include "Data/DataStream.h"
#include "Data/Language.h"
#include "Data/StringMgr.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace sample = vntools::sample;

// The code points of UTF-8 text; a byte that starts no sequence is taken as it is.
std::vector<char32_t> CodePoints(std::string const& text)
{
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        auto const b = static_cast<std::uint8_t>(text[i]);
        // The lead byte alone gives the length. A stray continuation byte, 0x80 to 0xBF, gets
        // length 1 and passes through unchanged.
        int const length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        // The mask drops the length bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. For 0xC3 0xA9, 0xC3 & 0x1F is 3, and the loop makes (3 << 6) | 0x29 =
        // 0xE9.
        char32_t c = length == 1 ? b : b & (0x3F >> (length - 1));
        // A sequence cut off by the end of the text yields the bits read so far; the step by the
        // full length then carries i past the end and stops the outer loop.
        for (int k = 1; k < length && i + std::size_t(k) < text.size(); ++k)
            c = (c << 6) | (static_cast<std::uint8_t>(text[i + std::size_t(k)]) & 0x3F);
        out.push_back(c);
        i += std::size_t(length);
    }
    return out;
}

TEST(SampleFont, EveryCharacterOfTheSampleTextsHasAGlyphWithPixels)
{
    sample::SampleData const data = sample::MakeSampleData();
    ASSERT_FALSE(data.files.empty());
    std::string font;
    std::map<std::string, std::string> tables;
    for (auto const& f : data.files) {
        if (f.resource.dvdName == std::string("data/") + sample::kSampleFontFile)
            font = f.bytes;
        // Searching backward from position 0 can match only there, which makes this a prefix test.
        if (f.resource.shortName.rfind("text_", 0) == 0)
            tables[f.resource.shortName] = f.bytes;
    }
    ASSERT_FALSE(font.empty()) << "the sample carries its font";

    // Every text, with where it comes from.
    std::vector<std::pair<std::string, std::string>> texts;
    for (auto const& [language, name] :
         {std::tuple{LANGUAGE_EN, "text_en_lang"}, std::tuple{LANGUAGE_FR, "text_fr_lang"}, std::tuple{LANGUAGE_DE, "text_de_lang"}}) {
        // Checked before the lookup, as operator[] would insert an empty table for a missing name.
        ASSERT_EQ(tables.count(name), 1u) << name;
        std::string& bytes = tables[name];
        BufferStream buffer(1, static_cast<int>(bytes.size()), bytes.data());
        DataStream in(buffer, DataStream::kLittleEndian);
        // A new manager for each language, so the strings gathered below come from this table
        // alone.
        StringMgr strings;
        ASSERT_TRUE(strings.LoadTables(language, in)) << name << ": " << strings.LastError();
        for (int t = 0; t < strings.GetTableCount(); ++t)
            for (int s = 0; s < strings.GetNumberOfStrings(t); ++s)
                texts.emplace_back(name, strings.GetString(t, s));
    }
    // Without a lower bound, tables that loaded empty would leave little to check and the test
    // could still pass.
    ASSERT_GT(texts.size(), 30u);
    for (auto const& screens : {sample::MainMenuScreens(), sample::MultiplayerMenuScreens(), sample::InGameScreens(),
                                sample::InGameMatchScreens()})
        for (sample::MenuScreen const& s : screens) {
            texts.emplace_back(s.name, s.title);
            for (sample::MenuButton const& b : s.buttons)
                texts.emplace_back(s.name + "." + b.name, b.label);
            for (sample::MenuField const& f : s.fields)
                texts.emplace_back(s.name + "." + f.name, f.text);
        }

    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    // FreeType reads the font from this memory without copying it, so the string must stay alive
    // and unchanged until the face is done with.
    ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<FT_Byte const*>(font.data()), static_cast<FT_Long>(font.size()),
                                 0, &face),
              0);
    // A width of 0 means the same as the height. Rendering a scalable font needs a size set first.
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 20), 0);
    bool accented = false;
    for (auto const& [where, text] : texts)
        for (char32_t c : CodePoints(text)) {
            if (c < 0x20)
                continue;  // line breaks and tabs are laid out, not drawn
            accented = accented || c > 0x7F;
            // Copied to a plain integer so that the message prints the code in hexadecimal;
            // streaming a char32_t is not allowed from C++20 on.
            std::uint32_t const code = c;
            // Index 0 is the font's missing glyph. This is an EXPECT so that one run lists every
            // character lacking.
            EXPECT_NE(FT_Get_Char_Index(face, c), 0u) << "U+" << std::hex << code << " of \"" << text << "\" (" << where << ")";
            // A space needs a glyph but has no pixels, so it skips only the bitmap check.
            if (c == ' ')
                continue;
            ASSERT_EQ(FT_Load_Char(face, c, FT_LOAD_RENDER), 0);
            // The product is 0 when either side is, which catches a glyph that is mapped but
            // blank. The slot holds only the latest glyph loaded, so it is read before the next
            // load.
            EXPECT_GT(face->glyph->bitmap.width * face->glyph->bitmap.rows, 0u) << "U+" << std::hex << code;
        }
    // Only a code above 0x7F sets this, so it also shows that text beyond ASCII reached the glyph
    // checks.
    EXPECT_TRUE(accented) << "the French and German tables were read";
    // The face goes first, because closing the library destroys the faces still open in it and
    // would leave this pointer dangling.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

} // namespace
