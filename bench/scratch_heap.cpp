// The scratch heap against malloc for the two ways engine code uses temporaries: strictly
// nested (LIFO) and interleaved releases.
#include "lumora/core/CProcessBufferHeap.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

using lumora::core::CProcessBufferHeap;

constexpr int kDepth = 16;
constexpr int kSizes[kDepth] = {64, 256, 48, 1024, 16, 512, 96, 2048, 32, 128, 768, 24, 4096, 80, 192, 40};

struct MallocApi {
    void* alloc(int n) { return std::malloc(static_cast<std::size_t>(n)); }
    void release(void* p) { std::free(p); }
};

struct HeapApi {
    CProcessBufferHeap heap{lumora::core::MainThreadProcessBufferHeapSize};
    void* alloc(int n) { return heap.alloc(n); }
    void release(void* p) { heap.release(p); }
};

template <class Api>
void allocateAll(Api& api, void* (&ptrs)[kDepth])
{
    for (int i = 0; i < kDepth; ++i) {
        void* p = api.alloc(kSizes[i]);
        benchmark::DoNotOptimize(p);
        ptrs[i] = p;
    }
    benchmark::ClobberMemory();
}

// Allocate kDepth buffers, release them in reverse order.
template <class Api>
void BM_Lifo(benchmark::State& state)
{
    Api api;
    void* ptrs[kDepth];
    for (auto _ : state) {
        allocateAll(api, ptrs);
        for (int i = kDepth - 1; i >= 0; --i)
            api.release(ptrs[i]);
    }
    state.SetItemsProcessed(state.iterations() * kDepth);
}

// Allocate kDepth buffers, release every other one first, then the rest from the top: the
// heap has to merge free runs.
template <class Api>
void BM_Interleaved(benchmark::State& state)
{
    Api api;
    void* ptrs[kDepth];
    for (auto _ : state) {
        allocateAll(api, ptrs);
        for (int i = 0; i < kDepth; i += 2)
            api.release(ptrs[i]);
        for (int i = kDepth - 1; i >= 1; i -= 2)
            api.release(ptrs[i]);
    }
    state.SetItemsProcessed(state.iterations() * kDepth);
}

BENCHMARK(BM_Lifo<MallocApi>)->Name("Lifo/malloc");
BENCHMARK(BM_Lifo<HeapApi>)->Name("Lifo/scratch_heap");
BENCHMARK(BM_Interleaved<MallocApi>)->Name("Interleaved/malloc");
BENCHMARK(BM_Interleaved<HeapApi>)->Name("Interleaved/scratch_heap");

} // namespace

BENCHMARK_MAIN();
