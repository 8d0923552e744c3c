// Software skinning of 100,000 vertices with four weights each (positions and normals) against
// a plain loop doing the same arithmetic over the same arrays. Read the ratio of the two times.
#include "lumora/collada/detail/CSoftwareSkinTechnique.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

using namespace lumora;

namespace {

constexpr std::uint32_t Vertices = 100000;
constexpr std::uint32_t Joints = 60;
constexpr std::uint32_t Influences = 4;
// Four joint index bytes followed by four float weights: 4 * (4 + 1) = 20 bytes per vertex.
constexpr std::uint32_t WeightStride = 4 * (Influences + 1);

struct SData {
    std::vector<core::matrix4> palette;
    std::vector<float> source; // position then normal, 24 bytes per vertex
    std::vector<std::uint8_t> weights;
    std::vector<float> outPositions, outNormals;

    SData()
    {
        // The fixed seed makes repeated runs work on the same generated data.
        std::mt19937 rng(42);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        std::uniform_int_distribution<int> joint(0, Joints - 1);
        palette.resize(Joints);
        for (core::matrix4& m : palette) {
            // Element 4 * c + r is column c, row r, so the translation lands in elements 12 to 14.
            // The bottom row is then set to 0, 0, 0, 1, which lets the plain loop leave it out.
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 3; ++r)
                    m[4 * c + r] = d(rng);
            m[3] = m[7] = m[11] = 0.0f;
            m[15] = 1.0f;
        }
        source.resize(Vertices * 6);
        for (float& f : source)
            f = d(rng);
        weights.resize(Vertices * WeightStride);
        for (std::uint32_t v = 0; v < Vertices; ++v) {
            std::uint8_t* record = &weights[v * WeightStride];
            const float w[4] = {0.4f, 0.3f, 0.2f, 0.1f};
            // The distribution includes both ends, 0 and 59, so an index fits a byte and stays
            // inside the palette. A joint may come up twice in one record; its weights then simply
            // add up.
            for (std::uint32_t j = 0; j < 4; ++j)
                record[j] = static_cast<std::uint8_t>(joint(rng));
            std::memcpy(record + 4, w, sizeof w);
        }
        outPositions.assign(Vertices * 3, 0.0f);
        outNormals.assign(Vertices * 3, 0.0f);
    }
};

SData& data()
{
    // Built on first use, which in both benchmarks comes before the timed loop, and then shared,
    // so they read the same arrays.
    static SData d;
    return d;
}

void BM_SoftwareSkinning(benchmark::State& state)
{
    SData& d = data();
    collada::detail::SSkinVertexStreams s;
    s.Position = {reinterpret_cast<const std::uint8_t*>(d.source.data()), 24};
    // Normals share the 24-byte stride of the positions and start three floats in: at byte 12,
    // then 36, and so on.
    s.Normal = {reinterpret_cast<const std::uint8_t*>(d.source.data() + 3), 24};
    s.OutPosition = {reinterpret_cast<std::uint8_t*>(d.outPositions.data()), 12};
    s.OutNormal = {reinterpret_cast<std::uint8_t*>(d.outNormals.data()), 12};
    s.Weights = d.weights.data();
    s.WeightStride = WeightStride;
    for (auto _ : state) {
        collada::detail::skinVertices(d.palette.data(), Influences, Vertices, s);
        benchmark::DoNotOptimize(d.outPositions.data());
        // Nothing here reads the output, so this keeps the compiler from treating the writes as
        // dead.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Vertices);
}
BENCHMARK(BM_SoftwareSkinning)->Unit(benchmark::kMicrosecond);

// The anchor: the same four products and sums per vertex, written as one straight loop.
void BM_PlainLoop(benchmark::State& state)
{
    SData& d = data();
    for (auto _ : state) {
        const float* src = d.source.data();
        const std::uint8_t* record = d.weights.data();
        float* op = d.outPositions.data();
        float* on = d.outNormals.data();
        for (std::uint32_t v = 0; v < Vertices; ++v, src += 6, record += WeightStride, op += 3, on += 3) {
            float w[4];
            std::memcpy(w, record + 4, sizeof w);
            float p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
            for (std::uint32_t j = 0; j < 4; ++j) {
                const float* m = d.palette[record[j]].pointer();
                for (int r = 0; r < 3; ++r) {
                    // Only the position takes the translation. Four pure shifts along x by 10, 0,
                    // 0 and 0, under the weights 0.4, 0.3, 0.2 and 0.1, would move a vertex by 4
                    // and leave its normal as it was.
                    p[r] += w[j] * (m[r] * src[0] + m[4 + r] * src[1] + m[8 + r] * src[2] + m[12 + r]);
                    n[r] += w[j] * (m[r] * src[3] + m[4 + r] * src[4] + m[8 + r] * src[5]);
                }
            }
            std::memcpy(op, p, sizeof p);
            std::memcpy(on, n, sizeof n);
        }
        benchmark::DoNotOptimize(d.outPositions.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Vertices);
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
