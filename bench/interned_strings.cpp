// Interning 100,000 names of which half repeat earlier ones. Anchor: the same names put into a
// std::unordered_set<std::string> (one hash and one bucket walk per name, no counting).
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "lumora/core/CSharedStringHeap.h"
#include "lumora/core/SSharedString.h"

namespace {

constexpr int kNames = 100000;

const std::vector<std::string>& names()
{
    static const std::vector<std::string> list = [] {
        std::vector<std::string> v;
        v.reserve(kNames);
        for (int i = 0; i < kNames; ++i) {
            // Every odd name repeats one of the distinct ones seen before it.
            const int id = (i % 2 == 0) ? i / 2 : (i / 2) * 7919 % (i / 2 + 1);
            v.push_back("Material/Technique/Param_" + std::to_string(id));
        }
        return v;
    }();
    return list;
}

void BM_InternHalfRepeated(benchmark::State& state)
{
    const auto& list = names();
    for (auto _ : state) {
        lumora::core::initSharedStringHeap(true);
        std::vector<lumora::core::SSharedString> held;
        held.reserve(list.size());
        for (const std::string& n : list)
            held.emplace_back(n.c_str());
        benchmark::DoNotOptimize(held.data());
        state.PauseTiming();
        held.clear();
        lumora::core::initSharedStringHeap(false);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * list.size());
}
BENCHMARK(BM_InternHalfRepeated)->Unit(benchmark::kMillisecond);

void BM_AnchorUnorderedSetHalfRepeated(benchmark::State& state)
{
    const auto& list = names();
    for (auto _ : state) {
        std::unordered_set<std::string> set;
        std::vector<const std::string*> held;
        held.reserve(list.size());
        for (const std::string& n : list)
            held.push_back(&*set.insert(n).first);
        benchmark::DoNotOptimize(held.data());
        state.PauseTiming();
        set.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * list.size());
}
BENCHMARK(BM_AnchorUnorderedSetHalfRepeated)->Unit(benchmark::kMillisecond);

// Lookups of names already interned, as material code does when it binds parameters by name.
void BM_LookupExisting(benchmark::State& state)
{
    const auto& list = names();
    lumora::core::initSharedStringHeap(true);
    std::vector<lumora::core::SSharedString> held;
    for (const std::string& n : list)
        held.emplace_back(n.c_str());
    size_t i = 0;
    for (auto _ : state) {
        lumora::core::SSharedString s(list[i].c_str(), false);
        benchmark::DoNotOptimize(s.getData());
        i = (i + 1) % list.size();
    }
    held.clear();
    lumora::core::initSharedStringHeap(false);
}
BENCHMARK(BM_LookupExisting);

} // namespace

BENCHMARK_MAIN();
