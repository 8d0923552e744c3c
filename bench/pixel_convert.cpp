// Pixel conversion of a 1024 x 1024 image for the common pairs, against a plain copy of the
// source bytes (the anchor: no conversion can beat reading and writing the image once). The
// Ratio case reports each conversion's throughput as a share of the copy's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

// Each conversion against a copy of its own source bytes, timed in turns (the order
// alternating); each counter is the median over
// the iterations of the copy's time over the conversion's (its throughput as a share of
// memcpy's on the same bytes), so that a burst of load on a shared machine moves single samples
// rather than the figures.
struct RatioCase {
    const char* name;
    E_PIXEL_FORMAT s, d;
    bool inPlace;
};

void BM_Ratio(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    static const RatioCase cases[] = {
        {"RGBA_to_BGRA", EPF_R8G8B8A8, EPF_B8G8R8A8, false},
        {"BGRA_to_RGBA_in_place", EPF_B8G8R8A8, EPF_R8G8B8A8, true},
        {"RGBA_to_R5G6B5", EPF_R8G8B8A8, EPF_R5G6B5, false},
        {"R5G6B5_to_RGBA", EPF_R5G6B5, EPF_R8G8B8A8, false},
        {"A4R4G4B4_to_RGBA", EPF_A4R4G4B4, EPF_R8G8B8A8, false},
        {"BGR_to_RGBA", EPF_B8G8R8, EPF_R8G8B8A8, false},
        {"RGBA_to_L8", EPF_R8G8B8A8, EPF_L8, false},
    };
    constexpr int kCases = sizeof cases / sizeof cases[0];
    // Every buffer made and touched before the timed loop.
    std::vector<std::vector<uint8_t>> sources, destinations, copies;
    for (const RatioCase& c : cases) {
        sources.push_back(image(c.s));
        destinations.emplace_back(pf::computeSizeInBytes(c.d, kSide, kSide), uint8_t(1));
        copies.emplace_back(sources.back().size(), uint8_t(1));
    }
    std::vector<std::vector<double>> ratios(kCases);
    bool copyFirst = true;
    for (auto _ : state) {
        for (int i = 0; i < kCases; ++i) {
            const RatioCase& c = cases[i];
            std::vector<uint8_t>& src = sources[i];
            std::vector<uint8_t>& dst = destinations[i];
            std::vector<uint8_t>& copy = copies[i];
            uint8_t* out = c.inPlace ? src.data() : dst.data();
            auto timeCopy = [&] {
                const auto t0 = Clock::now();
                std::memcpy(copy.data(), src.data(), src.size());
                benchmark::DoNotOptimize(copy.data());
                benchmark::ClobberMemory();
                return std::chrono::duration<double>(Clock::now() - t0).count();
            };
            auto timeConvert = [&] {
                const auto t0 = Clock::now();
                if (!pf::convert(c.s, src.data(), 0, c.d, out, 0, kSide, kSide, false))
                    state.SkipWithError("refused");
                benchmark::DoNotOptimize(out);
                benchmark::ClobberMemory();
                return std::chrono::duration<double>(Clock::now() - t0).count();
            };
            double copySeconds, convertSeconds;
            if (copyFirst) {
                copySeconds = timeCopy();
                convertSeconds = timeConvert();
            } else {
                convertSeconds = timeConvert();
                copySeconds = timeCopy();
            }
            ratios[i].push_back(copySeconds / convertSeconds);
        }
        copyFirst = !copyFirst;
    }
    for (int i = 0; i < kCases; ++i) {
        std::sort(ratios[i].begin(), ratios[i].end());
        state.counters[cases[i].name] = ratios[i].empty() ? 0.0 : ratios[i][ratios[i].size() / 2];
    }
}

} // namespace

BENCHMARK(BM_Ratio)->Unit(benchmark::kMillisecond)->MinTime(2.0);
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
