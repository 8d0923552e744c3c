// Device-font text drawn for real: a text field in DejaVu Sans goes through the FreeType glyph
// provider, the shared glyph texture and the render handler into Mesa, and is read back against
// FreeType's own rendering of the same string; glow and blur variants spread the same ink.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <string>

#include "../rendergl/FlashMesaFixture.h"
#include "swfwriter/TextTags.h"
#include "vecta/script/PlayerContext.h"
#include "vecta/text/BitmapGlyphProvider.h"
#include "vecta/text/GlyphProvider.h"
#include "vecta/text/GlyphTextureCache.h"

using namespace vectatest;
namespace sw = swfwriter;

namespace {

std::string const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kSize = 20; // pixels
constexpr int kX = 100;   // field origin, pixels
constexpr int kY = 100;
char const* const kText = "Hello, Vexmoor!";

// Ink of a grey image: total, bounding box and centroid.
struct Ink {
    double total = 0;
    double cx = 0, cy = 0;
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    std::vector<double> columns = std::vector<double>(kScreenW, 0.0);

    void add(int x, int y, double v)
    {
        if (v <= 0)
            return;
        total += v;
        cx += v * x;
        cy += v * y;
        columns[static_cast<std::size_t>(x)] += v;
        if (v > 64) {
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    }
    void finish()
    {
        if (total > 0) {
            cx /= total;
            cy /= total;
        }
    }
};

// Pearson correlation of two column profiles.
double correlation(std::vector<double> const& a, std::vector<double> const& b)
{
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= static_cast<double>(a.size());
    mb /= static_cast<double>(b.size());
    double sab = 0, saa = 0, sbb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
}

// The string as FreeType renders it: pen from the field's origin, baseline one em below it,
// each glyph at its bearing, advancing by its rounded advance.
Ink freetypeInk()
{
    Ink ink;
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0)
        return ink;
    if (FT_New_Face(library, kDejaVu.c_str(), 0, &face) == 0) {
        FT_Set_Pixel_Sizes(face, 0, kSize);
        double pen = kX;
        int baseline = kY + kSize;
        for (char const* p = kText; *p; ++p) {
            if (FT_Load_Char(face, static_cast<FT_ULong>(*p), FT_LOAD_RENDER) != 0)
                continue;
            FT_GlyphSlot g = face->glyph;
            int left = static_cast<int>(std::floor(pen)) + g->bitmap_left;
            int top = baseline - g->bitmap_top;
            for (unsigned r = 0; r < g->bitmap.rows; ++r)
                for (unsigned c = 0; c < g->bitmap.width; ++c)
                    ink.add(left + static_cast<int>(c), top + static_cast<int>(r),
                            g->bitmap.buffer[r * static_cast<unsigned>(g->bitmap.pitch) + c]);
            pen += g->metrics.horiAdvance / 64.0;
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    ink.finish();
    return ink;
}

class TextMesa : public FlashMesaFixture {
protected:
    void SetUp() override
    {
        FlashMesaFixture::SetUp();
        if (IsSkipped())
            return;
        host.fontFinder = [](vecta::FontDescriptor const& d, vecta::FontInfos& infos) {
            if (std::string(d.name.c_str()) != "DejaVu Sans" || d.bold || d.italic)
                return false;
            infos.path = kDejaVu.c_str();
            infos.loadIntoMemory = false;
            return true;
        };
        context = vecta::create<vecta::PlayerContext>();
        auto* glyphs = vecta::create<vecta::GlyphProvider>(1024, 512, 1.0f);
        glyphs->getTextureCache()->setContext(context.get_ptr());
        context->setGlyphProviderObject(glyphs);
        context->setBitmapGlyphProviderObject(vecta::create<vecta::default_bitmap_glyph_provider>());
        player->setScriptRunner(nullptr);
        player = vecta::create<vecta::Player>(context.get_ptr());
        player->setScriptRunner(&script);
    }
    void TearDown() override
    {
        root = nullptr;
        movie = nullptr;
        player = nullptr;
        context = nullptr;
        FlashMesaFixture::TearDown();
    }

    // The field with the string, placed at the origin, with an optional filter list.
    sw::Bytes textMovie(sw::Bytes const& filters = {})
    {
        sw::FontDefinition font;
        font.id = 1;
        font.name = "DejaVu Sans";
        sw::EditText edit;
        edit.id = 2;
        edit.fontId = 1;
        edit.height = kSize * 20;
        edit.hasColor = true;
        edit.color[0] = edit.color[1] = edit.color[2] = edit.color[3] = 255;
        edit.bounds = {0, 800 * 20, 0, 40 * 20};
        edit.readOnly = true;
        edit.hasText = true;
        edit.text = kText;
        sw::PlaceObject2 p = place(2, 1, kX * 20, kY * 20);
        if (!filters.empty()) {
            p.code = 70;
            p.filterList = filters;
        }
        return sw::concat({sw::defineFont(font), sw::defineEditText(edit), sw::placeObject2(p), sw::showFrame()});
    }

    Ink screenInk() const
    {
        Ink ink;
        for (int y = 0; y < kScreenH; ++y)
            for (int x = 0; x < kScreenW; ++x)
                ink.add(x, y, at(x, y)[1]);
        ink.finish();
        return ink;
    }

    vecta::smart_ptr<vecta::PlayerContext> context;
};

sw::Bytes fixed(float v)
{
    auto raw = static_cast<std::int32_t>(v * 65536.0f);
    return {static_cast<std::uint8_t>(raw), static_cast<std::uint8_t>(raw >> 8), static_cast<std::uint8_t>(raw >> 16),
            static_cast<std::uint8_t>(raw >> 24)};
}

TEST_F(TextMesa, DejaVuLineMatchesFreeTypesOwnRendering)
{
    draw(textMovie());
    Ink want = freetypeInk();
    Ink got = screenInk();
    ASSERT_GT(want.total, 0);
    // Coverage within 8 %, the ink's extent within 2 pixels, its centre within 1 pixel, and
    // the column profile (where each letter stands) closely alike.
    EXPECT_NEAR(got.total / want.total, 1.0, 0.08);
    EXPECT_NEAR(got.x0, want.x0, 2);
    EXPECT_NEAR(got.x1, want.x1, 2);
    EXPECT_NEAR(got.y0, want.y0, 2);
    EXPECT_NEAR(got.y1, want.y1, 2);
    EXPECT_NEAR(got.cx, want.cx, 1.0);
    EXPECT_NEAR(got.cy, want.cy, 1.0);
    EXPECT_GT(correlation(got.columns, want.columns), 0.9);
}

TEST_F(TextMesa, GlowAndBlurSpreadTheInk)
{
    draw(textMovie());
    Ink plain = screenInk();

    // Glow: opaque green, 4 pixels, strength 10.
    sw::Bytes glow{1, 2, 0, 255, 0, 255};
    for (auto const& part : {fixed(4), fixed(4)})
        glow.insert(glow.end(), part.begin(), part.end());
    glow.insert(glow.end(), {0x00, 0x0A, 0x21});
    draw(textMovie(glow));
    Ink glowed = screenInk();
    EXPECT_GT(glowed.total, plain.total * 1.5) << "the glow adds ink around the letters";
    EXPECT_LT(glowed.x0, plain.x0);
    EXPECT_GT(glowed.y1, plain.y1);

    // Blur of 3 pixels: only the blurred text is drawn.
    sw::Bytes blur{1, 1};
    for (auto const& part : {fixed(3), fixed(3)})
        blur.insert(blur.end(), part.begin(), part.end());
    blur.push_back(1 << 3);
    draw(textMovie(blur));
    Ink blurred = screenInk();
    EXPECT_NEAR(blurred.total / plain.total, 1.0, 0.25);
    int peak = 0, plainPeak = 0;
    for (int y = 0; y < kScreenH; ++y)
        for (int x = 0; x < kScreenW; ++x) {
            peak = std::max(peak, at(x, y)[1]);
        }
    draw(textMovie());
    for (int y = 0; y < kScreenH; ++y)
        for (int x = 0; x < kScreenW; ++x)
            plainPeak = std::max(plainPeak, at(x, y)[1]);
    EXPECT_LT(peak, plainPeak) << "blurred letters have no fully covered pixels left";
}

} // namespace
