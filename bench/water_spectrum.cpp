// The water spectrum's update (both phases) against a plain O(n log n) FFT over the same grid:
// the spectrum advanced with std::complex and transformed by a textbook recursive radix-2 FFT
// of rows then columns (goal: at most 2 times the plain FFT). "Ratio" is the median of the
// update's time over the plain one's.
#include "Effects/WaterGenerator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Complex = std::complex<float>;

void Fft(std::vector<Complex>& a)
{
    const std::size_t n = a.size();
    if (n < 2)
        return;
    std::vector<Complex> even(n / 2), odd(n / 2);
    for (std::size_t i = 0; i < n / 2; ++i) {
        even[i] = a[2 * i];
        odd[i] = a[2 * i + 1];
    }
    Fft(even);
    Fft(odd);
    for (std::size_t k = 0; k < n / 2; ++k) {
        const Complex t = std::polar(1.0f, 2.0f * 3.14159265f * float(k) / float(n)) * odd[k];
        a[k] = even[k] + t;
        a[k + n / 2] = even[k] - t;
    }
}

// The same work without the generator: advance n x n values in time, then rows and columns.
template <int Log2N>
void Plain(std::vector<Complex> const& h0, std::vector<float> const& w, float time, std::vector<Complex>& grid)
{
    constexpr int n = 1 << Log2N;
    for (int k = 0; k < n * n; ++k)
        grid[k] = h0[k] * std::polar(1.0f, w[k] * time) + std::conj(h0[n * n - 1 - k]) * std::polar(1.0f, -w[k] * time);
    std::vector<Complex> line(n);
    for (int i = 0; i < n; ++i) {
        std::copy(grid.begin() + i * n, grid.begin() + (i + 1) * n, line.begin());
        Fft(line);
        std::copy(line.begin(), line.end(), grid.begin() + i * n);
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i)
            line[i] = grid[i * n + j];
        Fft(line);
        for (int i = 0; i < n; ++i)
            grid[i * n + j] = line[i];
    }
}

template <int Log2N>
void WaterUpdateAgainstPlainFft(benchmark::State& state)
{
    constexpr int n = 1 << Log2N;
    WaterGenerator<Log2N> water;
    std::vector<Complex> h0(n * n), grid(n * n);
    std::vector<float> w(water.GetFrequencies(), water.GetFrequencies() + n * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            float const* s = water.GetInitialSpectrum() + 2 * (i * (n + 1) + j);
            h0[i * n + j] = {s[0], s[1]};
        }
    std::vector<double> ratios;
    float time = 0.0f;
    for (auto _ : state) {
        time += 0.016f;
        const auto a = Clock::now();
        water.Update(time, 0);
        water.Update(time, 1);
        const auto b = Clock::now();
        Plain<Log2N>(h0, w, time, grid);
        const auto c = Clock::now();
        benchmark::DoNotOptimize(water.GetReal()[1]);
        benchmark::DoNotOptimize(grid[1]);
        ratios.push_back(std::chrono::duration<double>(b - a).count() / std::chrono::duration<double>(c - b).count());
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["Ratio"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
}
BENCHMARK_TEMPLATE(WaterUpdateAgainstPlainFft, 6);
BENCHMARK_TEMPLATE(WaterUpdateAgainstPlainFft, 7);

} // namespace

BENCHMARK_MAIN();
