// The Flash renderer on the processor.
// 1. Tessellating a generated shape of 10,000 edges (a wavy ring, every other edge a curve
//    bulging outwards, one fill and one stroke) at 1 pixel of error: ms per mesh set (goal:
//    under 16 ms in a Release build); the same ring of straight edges only for comparison.
// 2. A generated menu frame of 200 shapes sharing two fill styles, drawn through the render
//    handler's batching (no OpenGL: draws are counted), against the anchor of one draw per
//    shape (a flush after each). Counter "draws" per frame (goal: at least 10 times fewer).
// 3. A 9 x 9 blur (radius 4 both ways) of a 512 x 512 alpha raster by the filter engine, against
//    a separable blur written here (goal: at most 1.5 times its time).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "vecta/core/Allocator.h"
#include "vecta/render/Effect.h"
#include "vecta/render/FilterEngine.h"
#include "vecta/render/MeshSet.h"
#include "vecta/render/RenderHandler.h"
#include "vecta/render/ShapeCharacterDef.h"
#include "vecta/render/render_handler_lumora.h"

namespace {

using namespace vecta;

struct Library {
    Library() { initMemoryAllocator(); }
    ~Library() { closeMemoryAllocator(); }
};

smart_ptr<ShapeCharacterDef> wavyRing(int edges, bool curves = true)
{
    smart_ptr<ShapeCharacterDef> s(create<ShapeCharacterDef>());
    s->fillStyles.resize(1);
    s->lineStyles.resize(1);
    s->lineStyles[0].width = 40;
    Path p;
    double const pi = 3.14159265358979;
    auto at = [&](double k, double r) {
        double const a = 2 * pi * k / edges;
        double const rr = r * (1.0 + 0.05 * std::sin(37.0 * a));
        return Point(static_cast<float>(rr * std::cos(a)), static_cast<float>(rr * std::sin(a)));
    };
    Point const start = at(0, 100000);
    p.reset(start.x, start.y, 1, 0, 1);
    for (int k = 1; k <= edges; ++k) {
        Point const a = at(k, 100000);
        if (curves && k % 2) {
            // A bulge outwards over the edge's middle.
            Point const c = at(k - 0.5, 100200);
            p.edges.push_back(Edge(c.x, c.y, a.x, a.y));
        } else {
            p.edges.push_back(Edge(a.x, a.y, a.x, a.y));
        }
    }
    s->paths.push_back(p);
    return s;
}

void BM_TessellateShape10000(benchmark::State& state)
{
    Library lib;
    {
        smart_ptr<ShapeCharacterDef> shape = wavyRing(10000);
        std::size_t triangles = 0;
        for (auto _ : state) {
            MeshSet set(shape.get_ptr(), 20.0f);
            triangles = set.layers[0].meshes.size() && set.layers[0].meshes[0]
                            ? static_cast<std::size_t>(set.layers[0].meshes[0]->triangleIndices.size() / 3)
                            : 0;
            benchmark::DoNotOptimize(triangles);
        }
        state.counters["triangles"] = static_cast<double>(triangles);
    }
}
BENCHMARK(BM_TessellateShape10000)->Unit(benchmark::kMillisecond);

void BM_TessellateLines10000(benchmark::State& state)
{
    Library lib;
    {
        smart_ptr<ShapeCharacterDef> shape = wavyRing(10000, false);
        for (auto _ : state) {
            MeshSet set(shape.get_ptr(), 20.0f);
            benchmark::DoNotOptimize(set.layers.size());
        }
    }
}
BENCHMARK(BM_TessellateLines10000)->Unit(benchmark::kMillisecond);

smart_ptr<ShapeCharacterDef> menuShape(int i)
{
    smart_ptr<ShapeCharacterDef> s(create<ShapeCharacterDef>());
    s->fillStyles.resize(2);
    s->fillStyles[0].color = Color(20, 40, 200);
    s->fillStyles[1].color = Color(250, 250, 250);
    float const x = static_cast<float>((i % 20) * 1000);
    float const y = static_cast<float>((i / 20) * 1000);
    Path button;
    button.reset(x, y, 1 + (i % 2), 0, 0);
    button.edges.push_back(Edge(x + 900, y, x + 900, y));
    button.edges.push_back(Edge(x + 900, y + 600, x + 900, y + 600));
    button.edges.push_back(Edge(x, y + 600, x, y + 600));
    button.edges.push_back(Edge(x, y, x, y));
    s->paths.push_back(button);
    return s;
}

void drawMenu(benchmark::State& state, bool flushEachShape)
{
    Library lib;
    {
        render_handler_lumora handler(nullptr);
        setRenderHandler(&handler);
        std::vector<smart_ptr<ShapeCharacterDef>> shapes;
        for (int i = 0; i < 200; ++i)
            shapes.push_back(menuShape(i));
        int draws = 0;
        for (auto _ : state) {
            handler.getRenderer().resetStats();
            handler.beginDisplay(Color(), 0, 0, 1024, 600, 0, 20480, 0, 12000);
            for (auto& s : shapes) {
                s->display(Matrix::identity, CxForm::identity, 1.0f, s->fillStyles, s->lineStyles);
                if (flushEachShape)
                    handler.flush();
            }
            handler.endDisplay();
            draws = handler.getRenderer().getStats().drawCalls;
        }
        state.counters["draws"] = draws;
        setRenderHandler(nullptr);
        shapes.clear();
    }
}

void BM_MenuFrameOneDrawPerShape(benchmark::State& state)
{
    drawMenu(state, true);
}
BENCHMARK(BM_MenuFrameOneDrawPerShape)->Unit(benchmark::kMicrosecond);

void BM_MenuFrameBatched(benchmark::State& state)
{
    drawMenu(state, false);
}
BENCHMARK(BM_MenuFrameBatched)->Unit(benchmark::kMicrosecond);

constexpr int kSide = 512;

std::vector<std::uint8_t> alphaRaster()
{
    std::vector<std::uint8_t> p(static_cast<std::size_t>(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            p[static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(((x / 16 + y / 16) % 2) * 255);
    return p;
}

// The anchor: a plain separable blur with the same 9 weights.
void separableBlur(std::uint8_t const* src, std::uint8_t* tmp, std::uint8_t* dst, float const* w)
{
    for (int y = 0; y < kSide; ++y) {
        std::uint8_t const* s = src + y * kSide;
        std::uint8_t* t = tmp + y * kSide;
        for (int x = 0; x < kSide; ++x) {
            float sum = 0;
            for (int k = -4; k <= 4; ++k) {
                int const xx = x + k;
                if (xx >= 0 && xx < kSide)
                    sum += w[k + 4] * s[xx];
            }
            t[x] = static_cast<std::uint8_t>(sum);
        }
    }
    for (int x = 0; x < kSide; ++x) {
        for (int y = 0; y < kSide; ++y) {
            float sum = 0;
            for (int k = -4; k <= 4; ++k) {
                int const yy = y + k;
                if (yy >= 0 && yy < kSide)
                    sum += w[k + 4] * tmp[yy * kSide + x];
            }
            dst[y * kSide + x] = static_cast<std::uint8_t>(sum);
        }
    }
}

void BM_Blur9x9Anchor(benchmark::State& state)
{
    std::vector<std::uint8_t> src = alphaRaster(), tmp(src.size()), dst(src.size());
    float w[9];
    gaussian_kernel(w, 4);
    for (auto _ : state) {
        separableBlur(src.data(), tmp.data(), dst.data(), w);
        benchmark::DoNotOptimize(dst.data());
    }
}
BENCHMARK(BM_Blur9x9Anchor)->Unit(benchmark::kMillisecond);

void BM_Blur9x9FilterEngine(benchmark::State& state)
{
    std::vector<std::uint8_t> src = alphaRaster(), dst(src.size());
    Filter f;
    f.filterId = 1;
    f.blurX = f.blurY = 4;
    for (auto _ : state) {
        FilterEngine::params p;
        p.filter = &f;
        p.src = {src.data(), 0, 0, kSide, kSide, kSide, 1};
        p.dst = {dst.data(), 0, 0, kSide, kSide, kSide, 1};
        FilterEngine::apply(p);
        benchmark::DoNotOptimize(p.dst.pixels);
    }
}
BENCHMARK(BM_Blur9x9FilterEngine)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
