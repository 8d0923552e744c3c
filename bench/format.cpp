// The framework formatter against the C library's snprintf (the anchor) on the shapes the
// framework prints: integers with widths, texts, fixed-point floats and 64-bit values.
#include "vnf/text/Format.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>

namespace {

char const* const kFormat = "frame %5d: %s at (%.2f, %.2f) id %08x size %zu";

void BM_StdSnprintf(benchmark::State& state)
{
    char buf[256];
    int i = 0;
    for (auto _ : state) {
        int n = std::snprintf(buf, sizeof buf, kFormat, i++, "player", 12.345, -0.5, 0xbeefu, std::size_t{4096});
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(BM_StdSnprintf);

void BM_VnfSnprintf(benchmark::State& state)
{
    char buf[256];
    int i = 0;
    for (auto _ : state) {
        int n = vnf::Snprintf(buf, sizeof buf, kFormat, i++, "player", 12.345, -0.5, 0xbeefu, std::size_t{4096});
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(BM_VnfSnprintf);

} // namespace

BENCHMARK_MAIN();
