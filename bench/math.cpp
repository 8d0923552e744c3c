// Matrix product and inverse with and without the identity flag. The unflagged runs are the
// anchor: the flagged runs show what the shortcut saves.
#include <benchmark/benchmark.h>

#include <random>

#include "lumora/core/CMatrix4.h"

using M4 = lumora::core::CMatrix4<float>;

namespace {

// The fixed seed gives the same elements on each call, so runs that use the same seed work on
// equal operands.
M4 randomMatrix(unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-2.0f, 2.0f);
    // The loop writes all sixteen elements, so nothing depends on what this constructor leaves in
    // them.
    M4 m(M4::EM4CONST_NOTHING);
    for (int i = 0; i < 16; ++i)
        m[i] = d(rng);
    return m;
}

// An exact identity without the flag: the work a flag would have saved.
M4 unflaggedIdentity()
{
    M4 m;
    m.setDefinitelyIdentityMatrix(false);
    return m;
}

void BM_ProductGeneral(benchmark::State& state)
{
    const M4 a = randomMatrix(1), b = randomMatrix(2);
    for (auto _ : state) {
        // Exposing the operand's address keeps the compiler from treating it as purely local and
        // hoisting the product out of the loop.
        benchmark::DoNotOptimize(&a);
        M4 p = a * b;
        // Consuming the result stops the product from being dropped as dead code.
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_ProductGeneral);

void BM_ProductIdentityUnflagged(benchmark::State& state)
{
    const M4 a = unflaggedIdentity(), b = randomMatrix(2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(&a);
        M4 p = a * b;
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_ProductIdentityUnflagged);

void BM_ProductIdentityFlagged(benchmark::State& state)
{
    // Default construction without the clearing call is the only difference from the unflagged
    // run; b has the same seed in all three product runs.
    const M4 a, b = randomMatrix(2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(&a);
        M4 p = a * b;
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_ProductIdentityFlagged);

void BM_InverseGeneral(benchmark::State& state)
{
    const M4 a = randomMatrix(3);
    M4 out(M4::EM4CONST_NOTHING);
    for (auto _ : state) {
        benchmark::DoNotOptimize(&a);
        // Both results are consumed, the return value here and the written matrix on the next
        // line. out lives outside the loop, so its construction is not timed.
        benchmark::DoNotOptimize(a.getInverse(out));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_InverseGeneral);

void BM_InverseIdentityUnflagged(benchmark::State& state)
{
    const M4 a = unflaggedIdentity();
    M4 out(M4::EM4CONST_NOTHING);
    for (auto _ : state) {
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(a.getInverse(out));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_InverseIdentityUnflagged);

void BM_InverseIdentityFlagged(benchmark::State& state)
{
    const M4 a;
    M4 out(M4::EM4CONST_NOTHING);
    for (auto _ : state) {
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(a.getInverse(out));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_InverseIdentityFlagged);

void BM_IsIdentityUnflagged(benchmark::State& state)
{
    M4 a = unflaggedIdentity();
    for (auto _ : state) {
        // Clearing on each pass makes every isIdentity call start unflagged, whatever the call
        // before left behind. The clear itself is part of the measured time.
        a.setDefinitelyIdentityMatrix(false);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(a.isIdentity());
    }
}
BENCHMARK(BM_IsIdentityUnflagged);

void BM_IsIdentityFlagged(benchmark::State& state)
{
    const M4 a;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(a.isIdentity());
    }
}
BENCHMARK(BM_IsIdentityFlagged);

} // namespace

BENCHMARK_MAIN();
