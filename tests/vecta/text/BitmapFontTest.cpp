// Bitmap font files: header and offset table, run-length decoding, metrics, the provider's
// table, and damaged files refused without reading outside them.
#include "TextFixture.h"

#include <limits>

using namespace vectatest;
using namespace swfwriter;

namespace {

// Makes w x h pixels of 4 bytes each, row by row. The last byte is the pixel's index, so a pixel
// decoded into the wrong place is noticed: with seed 0x102030, pixel 3 is 30 20 10 03 in hex.
std::vector<std::uint8_t> cell(int w, int h, std::uint32_t seed)
{
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < w * h; ++i) {
        // Stretches of equal pixels and single ones, so both packet kinds appear.
        std::uint32_t v = (i / 3 % 2) ? seed : seed + static_cast<std::uint32_t>(i);
        rgba.push_back(static_cast<std::uint8_t>(v));
        rgba.push_back(static_cast<std::uint8_t>(v >> 8));
        rgba.push_back(static_cast<std::uint8_t>(v >> 16));
        rgba.push_back(static_cast<std::uint8_t>(i));
    }
    return rgba;
}

// Three glyphs for 'a', 'b' and 'c', with 'b' absent. The two numbers after the flag are the first
// and last ink columns, from which the advance is worked out.
BitmapFont sampleFont()
{
    BitmapFont f;
    f.cellWidth = 5;
    f.cellHeight = 4;
    f.baseline = 3;
    f.size = 10;
    f.spacing = 2;
    f.firstCode = 'a';
    f.glyphs = {{true, 1, 3, cell(5, 4, 0x102030)}, {false, 0, 0, {}}, {true, 0, 4, cell(5, 4, 0x405060)}};
    return f;
}

std::string asString(Bytes const& b)
{
    return std::string(b.begin(), b.end());
}

} // namespace

class BitmapFontTest : public TextFixture {
protected:
    // Writes the file under one fixed name, so a later call in the same test replaces it. With
    // whole set to false the entity keeps the file open and reads glyphs when asked.
    vecta::smart_ptr<vecta::default_bitmap_font_entity> open(Bytes const& file, bool whole = true)
    {
        std::string path = dir.Write("font.fnt", asString(file));
        return vecta::create<vecta::default_bitmap_font_entity>(nullptr, path.c_str(), whole);
    }
};

TEST_F(BitmapFontTest, GlyphsDecodeToTheirCellsWhetherLoadedWholeOrOnDemand)
{
    BitmapFont font = sampleFont();
    // Both ways of loading must give the same pixels and metrics; what differs is whether the file
    // stays open.
    for (bool whole : {true, false}) {
        auto entity = open(bitmapFontFile(font), whole);
        ASSERT_TRUE(entity->hasHeader());
        EXPECT_EQ(entity->isFileOpen(), !whole);
        EXPECT_FLOAT_EQ(entity->getHeight(), 51.2f);
        vecta::bitmap_glyph_data data;
        vecta::bitmap_glyph_metrics metrics;
        ASSERT_TRUE(entity->getCharImage(&data, 'c', 10, &metrics));
        EXPECT_EQ(data.width, 5);
        EXPECT_EQ(data.height, 4);
        // 5 pixels of 4 bytes make a row, and 4 rows make the 80 bytes compared next.
        EXPECT_EQ(data.rowBytes, 20);
        EXPECT_EQ(std::vector<std::uint8_t>(data.pixels, data.pixels + 80), font.glyphs[2].rgba);
        EXPECT_EQ(metrics.left, 0);
        EXPECT_EQ(metrics.baseline, 3);
        // (spacing + ink width) x 1024 / (size x 20), cut to a whole number.
        EXPECT_EQ(metrics.advance, static_cast<int>((2 + 4 - 0 + 1) * (1024.0f / 200.0f)));
        // The metrics pointer may be null when just the image is wanted.
        EXPECT_TRUE(entity->getCharImage(&data, 'a', 10, nullptr));
        EXPECT_EQ(std::vector<std::uint8_t>(data.pixels, data.pixels + 80), font.glyphs[0].rgba);
        EXPECT_FALSE(entity->getCharImage(&data, 'b', 10, &metrics)) << "equal offsets: no glyph";
        EXPECT_FALSE(entity->getCharImage(&data, 'd', 10, &metrics)) << "first code + N";
        // One code before the first and one after the last are both refused, so the index into the
        // glyphs stays in range.
        EXPECT_FALSE(entity->getCharImage(&data, 'a' - 1, 10, &metrics));
        EXPECT_FALSE(entity->getCharImage(&data, 'a', 0, &metrics));
    }
}

TEST_F(BitmapFontTest, AnAdvancePastAnIntsRangeIsCutToTheRange)
{
    // Spacing is a 32-bit field of the file; read as an int, 0x7FFFFFFF and 0x80000000 are its
    // ends, and at size 1 each glyph unit is 51.2 advance units.
    struct Case {
        std::uint32_t spacing;
        int advance;
    };
    // In the third case the spacing itself is far from the limit, but 0x04000000 x 51.2 is about
    // 3.4 billion, more than an int can hold. The product must be checked, not just the field.
    for (Case c : {Case{0x7FFFFFFFu, std::numeric_limits<int>::max()},
                   Case{0x80000000u, std::numeric_limits<int>::min()},
                   Case{0x04000000u, std::numeric_limits<int>::max()}}) {
        BitmapFont font = sampleFont();
        font.spacing = c.spacing;
        auto entity = open(bitmapFontFile(font));
        ASSERT_TRUE(entity->hasHeader());
        vecta::bitmap_glyph_metrics metrics;
        // The image pointer may be null too; the metrics are still filled.
        ASSERT_TRUE(entity->getCharImage(nullptr, 'c', 1, &metrics));
        EXPECT_EQ(metrics.advance, c.advance) << c.spacing;
    }
}

TEST_F(BitmapFontTest, ARunOf128PixelsIsOnePacket)
{
    BitmapFont font;
    font.cellWidth = 16;
    font.cellHeight = 8;
    font.firstCode = 'x';
    std::vector<std::uint8_t> same;
    // The four bytes are equal for all pixels, so the whole 16 x 8 cell is a single run.
    for (int i = 0; i < 128; ++i)
        same.insert(same.end(), {9, 8, 7, 6});
    font.glyphs = {{true, 0, 15, same}};
    Bytes file = bitmapFontFile(font);
    // A 40-byte header and two 4-byte offsets, one more than there are glyphs, make 48. The record
    // has 4 bytes ahead of its packet, then one packet byte and one pixel.
    ASSERT_EQ(file.size(), 48u + 4 + 1 + 4);
    // 0xFF is 0x80 plus 127, the run length less one, so 128 is the longest run a packet can hold.
    EXPECT_EQ(file[48 + 4], 0xFF);
    auto entity = open(file);
    vecta::bitmap_glyph_data data;
    ASSERT_TRUE(entity->getCharImage(&data, 'x', 8, nullptr));
    EXPECT_EQ(std::vector<std::uint8_t>(data.pixels, data.pixels + 512), same);
}

TEST_F(BitmapFontTest, ShortRecordLeavesTheRestOfTheCellClear)
{
    BitmapFont font = sampleFont();
    Bytes file = bitmapFontFile(font);
    // Glyph 'c' loses its last packets: end its record early by moving the end offset back.
    std::uint32_t end = static_cast<std::uint32_t>(file.size()) - 20;
    Bytes cut(file.begin(), file.begin() + end);
    // The offset table starts at byte 40 and entry 3 is the end of glyph 'c', stored big-endian.
    // Left alone it would point past the shortened file, and the font would be refused as damaged.
    for (int i = 0; i < 4; ++i)
        cut[40 + 3 * 4 + i] = static_cast<std::uint8_t>(end >> (24 - 8 * i));
    auto entity = open(cut);
    ASSERT_TRUE(entity->hasHeader());
    vecta::bitmap_glyph_data data;
    ASSERT_TRUE(entity->getCharImage(&data, 'c', 10, nullptr));
    // Byte 79 is the last byte of pixel 19 and would be 19 in the full cell.
    EXPECT_EQ(data.pixels[79], 0) << "pixels the packets did not reach stay clear";
}

TEST_F(BitmapFontTest, DamagedHeadersAreRefused)
{
    struct Case {
        char const* name;
        int offset;          // byte to change, -1 for none
        std::uint32_t value; // big-endian 32-bit value written there
        int keep;            // bytes kept, -1 for all
    };
    // With three glyphs the offset table covers bytes 40 to 55: byte 44 is the second offset and
    // byte 52 the final end. Keeping 30 bytes cuts the header, while 60 keeps the table but loses
    // most of the records. A glyph count of 0xFFFFFFFF plus one wraps to 0 in 32 bits, so a table
    // size worked out that way would look harmless.
    Case const cases[] = {
        {"glyph count beyond the file", 12, 0x40000000, -1},
        {"glyph count that overflows the table size", 12, 0xFFFFFFFF, -1},
        {"font size 0", 28, 0, -1},
        {"cell of width 0", 16, 0, -1},
        {"huge cell", 20, 100000, -1},
        {"offsets going back", 44, 0, -1},
        {"offset past the end", 52, 0x7FFFFFFF, -1},
        {"file shorter than its header", -1, 0, 30},
        {"file cut inside its records", -1, 0, 60},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that the count below covers this case alone.
        host.lines.clear();
        Bytes file = bitmapFontFile(sampleFont());
        if (c.offset >= 0) {
            for (int i = 0; i < 4; ++i)
                file[static_cast<std::size_t>(c.offset + i)] = static_cast<std::uint8_t>(c.value >> (24 - 8 * i));
        }
        if (c.keep >= 0)
            file.resize(static_cast<std::size_t>(c.keep));
        auto entity = open(file);
        EXPECT_FALSE(entity->hasHeader());
        vecta::bitmap_glyph_data data;
        EXPECT_FALSE(entity->getCharImage(&data, 'a', 10, nullptr));
        // The refusal is logged when the file is opened; asking for a glyph afterwards adds no
        // second error.
        EXPECT_EQ(host.errorCount(), 1);
    }
}

TEST_F(BitmapFontTest, ProviderSharesEntitiesByCaseInsensitiveNameAndByPath)
{
    std::string path = dir.Write("pixel.FNT", asString(bitmapFontFile(sampleFont())));
    // Two names share one path, to show that the entity is also found by its file.
    fonts["Pixel"] = path;
    fonts["Other"] = path;
    // The bold face of "Pixel" is asked for under the name with B added.
    fonts["PixelB"] = dir.Write("bold.fnt", asString(bitmapFontFile(sampleFont())));
    fonts["Mixed"] = dir.Write("mixed.Fnt", asString(bitmapFontFile(sampleFont())));
    vecta::BitmapGlyphProvider* provider = vecta::getBitmapGlyphProvider(context.get_ptr());
    vecta::bitmap_font_entity* pixel = provider->get_font_entity("Pixel", false, false);
    ASSERT_NE(pixel, nullptr);
    int asked = fontRequests;
    EXPECT_EQ(provider->get_font_entity("PIXEL", false, false), pixel);
    // The second spelling was answered from the provider's table, without asking for the font path
    // again.
    EXPECT_EQ(fontRequests, asked);
    EXPECT_EQ(provider->get_font_entity("Other", false, false), pixel);
    vecta::bitmap_font_entity* bold = provider->get_font_entity("Pixel", true, false);
    ASSERT_NE(bold, nullptr);
    EXPECT_NE(bold, pixel);
    EXPECT_EQ(provider->get_font_entity("Mixed", false, false), nullptr) << "mixed-case extension";
    EXPECT_EQ(provider->get_font_entity("DejaVu Sans", false, false), nullptr);
    EXPECT_EQ(provider->get_font_entity("Unknown", false, false), nullptr);
}

TEST_F(BitmapFontTest, WithoutABitmapGlyphTextureFreeTypeIsAsked)
{
    fonts["DejaVu Sans"] = dir.Write("dejavu.fnt", asString(bitmapFontFile(sampleFont())));
    vecta::smart_ptr<vecta::Font> font = deviceFont("DejaVu Sans");
    vecta::Glyph glyph;
    // The bitmap font has 'a' but no texture to put it in; FreeType is given the same path and
    // cannot open it as a face.
    EXPECT_FALSE(font->getGlyph(&glyph, 'a', 10));
    EXPECT_TRUE(logged("bitmap texture cache not initialized\n"));
    // With neither source giving a face, the font still reports the default 1024 units.
    EXPECT_EQ(font->getUnitsPerEM(), 1024);
    EXPECT_FLOAT_EQ(font->getHeight(), 1024);
}

TEST_F(BitmapFontTest, BitmapGlyphsLandInTheRgbaTextureWithTheirMetrics)
{
    // The provider needs its texture before the first glyph is requested; without one, getGlyph
    // takes the path of the test above.
    context->setBitmapGlyphProviderObject(vecta::create<vecta::default_bitmap_glyph_provider>(256, 64));
    BitmapFont font = sampleFont();
    fonts["Pixel"] = dir.Write("pixel.fnt", asString(bitmapFontFile(font)));
    vecta::smart_ptr<vecta::Font> pixel = deviceFont("Pixel");
    vecta::Glyph glyph;
    ASSERT_TRUE(pixel->getGlyph(&glyph, 'c', 10));
    vecta::BitmapGlyphTextureCache* cache = vecta::getBitmapGlyphProvider(context.get_ptr())->getTextureCache();
    // The glyph refers to the shared texture rather than to a bitmap of its own.
    EXPECT_EQ(glyph.bitmap.get_ptr(), cache->bitmap.get_ptr());
    // A 5 x 4 cell with its clear texel takes one 16 x 16 region: extents are cell fractions.
    EXPECT_FLOAT_EQ(glyph.bounds.x_max, 5.0f / 16);
    EXPECT_FLOAT_EQ(glyph.bounds.y_max, 4.0f / 16);
    // The baseline is 3 rows down a cell of 4, so it is 3/4 of the 4/16 extent, or 0.1875.
    EXPECT_FLOAT_EQ(glyph.bounds.y_min, 3.0f / 4 * (4.0f / 16)) << "the baseline";
    // 7 x 1024 / 200 is 35.84, cut to 35 before the scale by 20. The advance is therefore 700, not
    // 716.8.
    EXPECT_FLOAT_EQ(glyph.advance, static_cast<float>(static_cast<int>(7 * 1024.0f / 200)) * 20);

    // Starts at -1 so that a 0 afterwards proves the region was filled in.
    vecta::Rect region{-1, -1, -1, -1};
    glyph.size = 10;
    glyph.code = 'c';
    cache->get_glyph_region('c', glyph.entity, 10, region);
    // Asserted because the loop below reads from the start of the texture's rows.
    ASSERT_EQ(region.x_min, 0);
    EXPECT_EQ(region.x_max, 16);
    // Texture rows are as wide as the whole bitmap while the cell's rows are 5 pixels, so the two
    // sides are indexed with different strides.
    int stride = cache->bitmap->getInternalWidth() * 4;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(cache->lockedPixels[y * stride + x * 4 + c], font.glyphs[2].rgba[(y * 5 + x) * 4 + c]);
    EXPECT_EQ(cache->lockedPixels[4 * stride], 0) << "the texel row below the cell is clear";
    EXPECT_FLOAT_EQ(pixel->getHeight(), 1024);
}
