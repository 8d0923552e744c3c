// The process allocation hooks (global operator new and delete, CustomAlloc and CustomFree)
// against plain malloc and free, for small blocks, from one and from four threads. Every case
// runs the same loop over the same sizes; only the allocation and free calls differ. The
// Ratio cases time the hooks and malloc in turns and report the ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "vnf/memory/CustomAllocator.h"
#include "vnf/memory/ForwardAllocator.h"

namespace {

constexpr int kBatch = 64;

inline std::size_t SizeOf(int i)
{
    return 16 + static_cast<std::size_t>(i % 8) * 16; // 16 to 128 bytes
}

struct Malloc {
    static void* Alloc(std::size_t size) { return std::malloc(size); }
    static void Free(void* p) { std::free(p); }
};

struct OperatorNew {
    static void* Alloc(std::size_t size) { return ::operator new(size); }
    static void Free(void* p) { ::operator delete(p); }
};

struct Hooks {
    static void* Alloc(std::size_t size) { return CustomAlloc(size); }
    static void Free(void* p) { CustomFree(p); }
};

template <class Api>
void AllocFreeBatches(benchmark::State& state)
{
    void* blocks[kBatch];
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            blocks[i] = Api::Alloc(SizeOf(i));
            benchmark::DoNotOptimize(blocks[i]);
        }
        for (int i = 0; i < kBatch; ++i)
            Api::Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_Malloc(benchmark::State& state)
{
    AllocFreeBatches<Malloc>(state);
}

void BM_OperatorNew(benchmark::State& state)
{
    AllocFreeBatches<OperatorNew>(state);
}

void BM_CustomAlloc(benchmark::State& state)
{
    AllocFreeBatches<Hooks>(state);
}

// The same with an arena alive but pushed nowhere (the game's resource table keeps one for
// the whole session): every free then compares its address with the arena's bounds. The
// arena lives only for these cases, so the cases above measure the process without one. It
// lies over a buffer that is not taken from the C heap, so that the heap is left in the same
// state as for the other cases: a static buffer, below the heap blocks, or one on the stack of
// the first thread, above them (where an arena taken from the mapped region lies).
alignas(16) unsigned char gArenaBuffer[64 * 1024];
ForwardAllocator* gAliveArena = nullptr;

void RunWithArenaOver(benchmark::State& state, unsigned char* buffer, std::size_t size)
{
    // Thread 0 sets up before and tears down after the timed loop; the library holds every
    // thread at the start and the end of that loop.
    if (state.thread_index() == 0) {
        gAliveArena = new ForwardAllocator(buffer, size);
        PushCustomAllocator(gAliveArena);
        PopCustomAllocator();
    }
    AllocFreeBatches<OperatorNew>(state);
    if (state.thread_index() == 0) {
        delete gAliveArena;
        gAliveArena = nullptr;
    }
}

void BM_OperatorNewArenaBelow(benchmark::State& state)
{
    RunWithArenaOver(state, gArenaBuffer, sizeof gArenaBuffer);
}

void BM_OperatorNewArenaAbove(benchmark::State& state)
{
    alignas(16) unsigned char buffer[4096];
    RunWithArenaOver(state, buffer, sizeof buffer);
}

// malloc and free against operator new and delete in turns within each iteration, the order
// alternating; the counter is the median of the per-iteration time ratios (operator new over
// malloc), so that a burst of load on a shared machine moves single samples, not the figure.
template <class Api>
double TimedRounds(int rounds)
{
    using Clock = std::chrono::steady_clock;
    void* blocks[kBatch];
    const auto t0 = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < kBatch; ++i) {
            blocks[i] = Api::Alloc(SizeOf(i));
            benchmark::DoNotOptimize(blocks[i]);
        }
        for (int i = 0; i < kBatch; ++i)
            Api::Free(blocks[i]);
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

template <class Api>
void RatioAgainstMalloc(benchmark::State& state)
{
    constexpr int kRounds = 200;
    std::vector<double> ratios;
    bool mallocFirst = true;
    for (auto _ : state) {
        double m, n;
        if (mallocFirst) {
            m = TimedRounds<Malloc>(kRounds);
            n = TimedRounds<Api>(kRounds);
        } else {
            n = TimedRounds<Api>(kRounds);
            m = TimedRounds<Malloc>(kRounds);
        }
        mallocFirst = !mallocFirst;
        ratios.push_back(n / m);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["over_malloc"] = benchmark::Counter(ratios.empty() ? 0.0 : ratios[ratios.size() / 2],
                                                       benchmark::Counter::kAvgThreads);
}

void BM_RatioOperatorNew(benchmark::State& state)
{
    RatioAgainstMalloc<OperatorNew>(state);
}

void BM_RatioCustomAlloc(benchmark::State& state)
{
    RatioAgainstMalloc<Hooks>(state);
}

} // namespace

BENCHMARK(BM_RatioOperatorNew)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_RatioCustomAlloc)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_Malloc)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_OperatorNew)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_CustomAlloc)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_OperatorNewArenaBelow)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_OperatorNewArenaAbove)->Threads(1)->Threads(4)->UseRealTime();

BENCHMARK_MAIN();
