// Pixel conversion of a 1024 x 1024 image for the common pairs, against a plain copy of the
// source bytes (the anchor: no conversion can beat reading and writing the image once).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "lumora/video/image/PixelFormat.h"
#include "lumora/video/image/PixelFormatConversion.h"

namespace {

using namespace lumora::video;
namespace pf = lumora::video::pixel_format;

constexpr uint32_t kSide = 1024;

std::vector<uint8_t> image(E_PIXEL_FORMAT f)
{
    std::vector<uint8_t> b(pf::computeSizeInBytes(f, kSide, kSide));
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = uint8_t(i * 31 + 7);
    return b;
}

void BM_CopyAnchor(benchmark::State& state)
{
    const auto src = image(EPF_R8G8B8A8);
    std::vector<uint8_t> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void Convert(benchmark::State& state, E_PIXEL_FORMAT s, E_PIXEL_FORMAT d, bool inPlace, bool flip)
{
    auto src = image(s);
    std::vector<uint8_t> dst(pf::computeSizeInBytes(d, kSide, kSide));
    uint8_t* out = inPlace ? src.data() : dst.data();
    for (auto _ : state) {
        if (!pf::convert(s, src.data(), 0, d, out, 0, kSide, kSide, flip))
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

} // namespace

BENCHMARK(BM_CopyAnchor);
BENCHMARK_CAPTURE(Convert, RGBA_to_BGRA, EPF_R8G8B8A8, EPF_B8G8R8A8, false, false);
BENCHMARK_CAPTURE(Convert, BGRA_to_RGBA_in_place, EPF_B8G8R8A8, EPF_R8G8B8A8, true, false);
BENCHMARK_CAPTURE(Convert, RGBA_to_R5G6B5, EPF_R8G8B8A8, EPF_R5G6B5, false, false);
BENCHMARK_CAPTURE(Convert, R5G6B5_to_RGBA, EPF_R5G6B5, EPF_R8G8B8A8, false, false);
BENCHMARK_CAPTURE(Convert, A4R4G4B4_to_RGBA, EPF_A4R4G4B4, EPF_R8G8B8A8, false, false);
BENCHMARK_CAPTURE(Convert, BGR_to_RGBA, EPF_B8G8R8, EPF_R8G8B8A8, false, false);
BENCHMARK_CAPTURE(Convert, RGBA_to_L8, EPF_R8G8B8A8, EPF_L8, false, false);
BENCHMARK_CAPTURE(Convert, RGBA_flip_in_place, EPF_R8G8B8A8, EPF_R8G8B8A8, true, true);

BENCHMARK_MAIN();
