// Cost of a console line while output is off (the program's normal state): the line is still
// formatted and its markup parsed. Anchor: formatting the same line alone with the framework
// formatter; the ratio shows what the markup pass and the buffer add.
#include "vnf/console/Console.h"
#include "vnf/text/Format.h"

#include <benchmark/benchmark.h>

namespace {

void BM_FormatOnly(benchmark::State& state)
{
    char buf[1024];
    int i = 0;
    for (auto _ : state) {
        int n = vnf::Snprintf(buf, sizeof buf, "{push:red}Loading %s (%d of %d){pop}\n", "level.bin", i++, 40);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(BM_FormatOnly);

void BM_PrintlnOutputOff(benchmark::State& state)
{
    vnf::Console::SetOutputDebugString(false);
    int i = 0;
    for (auto _ : state)
        vnf::Console::Println("{push:red}Loading %s (%d of %d){pop}", "level.bin", i++, 40);
}
BENCHMARK(BM_PrintlnOutputOff);

} // namespace

BENCHMARK_MAIN();
