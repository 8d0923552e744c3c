// Text drawing and glyph rendering. vecta_text_field_*: one frame of a 2,000-character text
// field in DejaVu Sans whose glyphs are already in the glyph texture, drawn into a handler that
// copies every quad's corners (the queueing a batching renderer does, without the GPU); with
// render caching the frame replays the recorded quads. The counter frame_share is the frame's
// time as a share of a 60 Hz game frame (goal: below 0.02 in a Release build).
// vecta_first_glyphs_*: 500 glyphs (100 codes at 5 sizes) rendered into an emptied glyph
// texture, against FreeType rendering the same glyphs alone (goal: at most 1.3 times).
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "vecta/core/Allocator.h"
#include "vecta/core/HostInterface.h"
#include "vecta/render/RenderCache.h"
#include "vecta/render/RenderHandler.h"
#include "vecta/script/Player.h"
#include "vecta/script/PlayerContext.h"
#include "vecta/text/BitmapGlyphProvider.h"
#include "vecta/text/EditTextCharacter.h"
#include "vecta/text/EditTextCharacterDef.h"
#include "vecta/text/Font.h"
#include "vecta/text/GlyphProvider.h"
#include "vecta/text/GlyphTextureCache.h"

namespace {

std::string const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Five sizes times kCodes characters make the 500 glyphs that both glyph benchmarks render.
constexpr int kSizes[] = {12, 16, 20, 24, 32};
constexpr int kCodes = 100;

// Answers each font request with the same file, whatever the descriptor asks for, so the text
// benchmarks depend on that one font being installed.
class FontHost : public vecta::HostInterface {
public:
    bool getFont(vecta::FontDescriptor const&, vecta::FontInfos& infos) override
    {
        // The pointer borrows from a constant with static storage, so it stays valid after the
        // call returns.
        infos.path = kDejaVu.c_str();
        infos.loadIntoMemory = false;
        return true;
    }
    void logMessage(bool, char const*) override {}
};

// Copies the corners of every quad, as a batching renderer queues them.
class QueueingHandler : public vecta::RenderHandler {
public:
    void drawBitmap(vecta::Matrix const& m, vecta::BitmapInfo*, vecta::Rect const& r, vecta::Rect const& uv,
                    vecta::Color c) override
    {
        // Corner i and row i of st must describe the same corner: both go x_min/y_min,
        // x_max/y_min, x_min/y_max, x_max/y_max. Reordering one alone would mirror or twist the
        // glyph image on its quad.
        vecta::Point corners[4] = {{r.x_min, r.y_min}, {r.x_max, r.y_min}, {r.x_min, r.y_max}, {r.x_max, r.y_max}};
        float st[4][2] = {{uv.x_min, uv.y_min}, {uv.x_max, uv.y_min}, {uv.x_min, uv.y_max}, {uv.x_max, uv.y_max}};
        for (int i = 0; i < 4; ++i) {
            vecta::Vertex v;
            vecta::Point p = m.transform(corners[i]);
            v.x = p.x;
            v.y = p.y;
            v.u = st[i][0];
            v.v = st[i][1];
            v.color[0] = c.r;
            v.color[1] = c.g;
            v.color[2] = c.b;
            v.color[3] = c.a;
            vertices.push_back(v);
        }
    }
    // The replay path: cached positions are transformed by the character's current world matrix on
    // each call, so the per-vertex transform is still part of the measured frame. positions and
    // uvs are read in step and must have the same length.
    void draw(vecta::RenderCache* cache, vecta::Character* ch) override
    {
        vecta::Matrix const& m = ch->getWorldMatrix();
        for (int i = 0; i < cache->positions.size(); ++i) {
            vecta::Vertex v;
            vecta::Point p = m.transform(vecta::Point(cache->positions[i].x, cache->positions[i].y));
            v.x = p.x;
            v.y = p.y;
            v.u = cache->uvs[i].x;
            v.v = cache->uvs[i].y;
            vertices.push_back(v);
        }
    }
    // Reports all bounds as visible, so no text can be skipped as off screen.
    bool isVisible(vecta::Rect const&) override { return true; }
    std::vector<vecta::Vertex> vertices;
};

// Sets up and tears down the library around one benchmark. The order matters: the host and
// allocator come before the first create, and the destructor drops the player and then the context
// before closing the allocator. The host is detached last, while the member it points to still
// exists.
struct Library {
    Library()
    {
        vecta::setHostInterface(&host);
        vecta::initMemoryAllocator();
        context = vecta::create<vecta::PlayerContext>();
        // The raw pointers to the context and the player each hold a counted reference of their
        // own, which the destructor gives back.
        context->addRef();
        glyphs = vecta::create<vecta::GlyphProvider>(1024, 512, 1.0f);
        context->setGlyphProviderObject(glyphs);
        context->setBitmapGlyphProviderObject(vecta::create<vecta::default_bitmap_glyph_provider>());
        player = vecta::create<vecta::Player>(context);
        player->addRef();
    }
    ~Library()
    {
        player->dropRef();
        context->dropRef();
        vecta::closeMemoryAllocator();
        vecta::setHostInterface(nullptr);
    }
    FontHost host;
    vecta::PlayerContext* context = nullptr;
    vecta::GlyphProvider* glyphs = nullptr;
    vecta::Player* player = nullptr;
};

// Shared body of the two text field benchmarks, which differ only in the caching flag. One untimed
// display comes first, so the timed frames find their glyphs ready.
void TextField(benchmark::State& state, bool caching)
{
    Library lib;
    QueueingHandler handler;
    vecta::setRenderHandler(&handler);
    {
        // The inner scope releases the definition and the character while the handler is still
        // installed and the library is still up.
        vecta::smart_ptr<vecta::EditTextCharacterDef> def(
            vecta::create<vecta::EditTextCharacterDef>(lib.player, 1000, 700));
        def->getFont()->setName("DejaVu Sans");
        def->multiline = true;
        vecta::smart_ptr<vecta::Character> ch(def->createCharacterInstance(nullptr, 1));
        auto* field = static_cast<vecta::EditTextCharacter*>(ch.get_ptr());
        std::string text;
        // Words of eight letters with a space after each: i = 0 to 7 gives "abcdefgh", i = 8 a
        // space, i = 9 goes on with 'j'. The loop stops at exactly 2000 characters, 222 of them
        // spaces.
        for (int i = 0; text.size() < 2000; ++i)
            text += i % 9 == 8 ? ' ' : static_cast<char>('a' + i % 26);
        field->setText(text.c_str(), false);
        lib.player->setRenderCachingEnabled(caching);
        field->display(); // fills the glyph texture
        vecta::TextureCache::unlockAll(nullptr);
        for (auto _ : state) {
            // clear keeps the vector's capacity, so frames after the warm-up need not grow it
            // again, and the count below covers the last frame only.
            handler.vertices.clear();
            field->display();
            benchmark::DoNotOptimize(handler.vertices.data());
        }
        state.counters["quads"] = static_cast<double>(handler.vertices.size() / 4);
        // kIsRate divides iterations / 60 by the elapsed seconds and kInvert flips the result,
        // leaving seconds per frame times 60. A frame of 100 microseconds gives 0.006; the goal of
        // 0.02 is about 333 microseconds.
        state.counters["frame_share"] = benchmark::Counter(static_cast<double>(state.iterations()) / 60.0,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    // The handler is a local that is destroyed before lib, so the global pointer to it must be
    // cleared first.
    vecta::setRenderHandler(nullptr);
}

void vecta_text_field_2000(benchmark::State& state)
{
    TextField(state, false);
}
BENCHMARK(vecta_text_field_2000)->Unit(benchmark::kMicrosecond);

void vecta_text_field_2000_render_cached(benchmark::State& state)
{
    TextField(state, true);
}
BENCHMARK(vecta_text_field_2000_render_cached)->Unit(benchmark::kMicrosecond);

void vecta_first_glyphs_through_cache(benchmark::State& state)
{
    Library lib;
    // Looked up once outside the loop, so finding and opening the font is not charged to the
    // glyphs.
    vecta::face_entity* face = lib.glyphs->get_face_entity("DejaVu Sans", false, false);
    vecta::glyph_texture_cache* cache = lib.glyphs->getTextureCache();
    vecta::glyph_texture_cache::filter_info plain;
    for (auto _ : state) {
        state.PauseTiming();
        // Emptied before each pass and outside the timing; otherwise later passes would find the
        // glyphs already in the texture and measure lookups instead of rendering.
        cache->resetGlyphs();
        state.ResumeTiming();
        for (int size : kSizes) {
            for (int c = 0; c < kCodes; ++c) {
                vecta::Rect rect;
                // Codes run from 33 to 132, the same range the FreeType benchmark loads.
                cache->get_glyph_region(static_cast<std::uint16_t>(33 + c), face, size, plain, rect);
                benchmark::DoNotOptimize(rect);
            }
        }
    }
    cache->unlock();
    // The 5 is the number of entries in kSizes and must change with it, here and in the FreeType
    // benchmark.
    state.SetItemsProcessed(state.iterations() * kCodes * 5);
}
BENCHMARK(vecta_first_glyphs_through_cache)->Unit(benchmark::kMicrosecond);

// The anchor: FreeType rendering the same glyphs, nothing else.
void vecta_first_glyphs_freetype_alone(benchmark::State& state)
{
    FT_Library library;
    FT_Face face;
    // Opens the font directly by path, without Library, so neither the host nor the allocator
    // takes part.
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kDejaVu.c_str(), 0, &face) != 0) {
        state.SkipWithError("no DejaVu Sans");
        return;
    }
    for (auto _ : state) {
        for (int size : kSizes) {
            // A width of 0 means the same as the height. The size is set once per 100 characters,
            // since it applies to all later loads from this face.
            FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
            for (int c = 0; c < kCodes; ++c) {
                // FT_LOAD_RENDER rasterizes at once into the face's single glyph slot; the next
                // load replaces that bitmap, so nothing is kept or copied.
                FT_Load_Char(face, static_cast<FT_ULong>(33 + c), FT_LOAD_RENDER);
                benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    state.SetItemsProcessed(state.iterations() * kCodes * 5);
}
BENCHMARK(vecta_first_glyphs_freetype_alone)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
