#include "lumora/collada/mesh/MorphBlend.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

using namespace lumora::collada;

namespace {

// Three vertices per shape; target t holds positions base + (t * 10) and normals (0, 0, t + 1).
std::vector<float> positions(int t)
{
    std::vector<float> p;
    for (int v = 0; v < 3; ++v)
        for (int c = 0; c < 3; ++c)
            p.push_back(static_cast<float>(v * 3 + c + 1) + 10.0f * t);
    return p;
}

std::vector<float> normals(int t)
{
    std::vector<float> n;
    for (int v = 0; v < 3; ++v)
        n.insert(n.end(), {0.0f, 0.0f, static_cast<float>(t + 1)});
    return n;
}

struct BlendCase {
    const char* name;
    bool normalised;
    std::vector<float> targetWeights; // targets 1..n
    // The expected weight of each shape 0..n in the result (0 where skipped).
    std::vector<float> expectedShapeWeights;
    float expectedBaseWeight;
};

class MorphBlend : public ::testing::TestWithParam<BlendCase> {};

TEST_P(MorphBlend, WeighsTheShapes)
{
    const BlendCase& c = GetParam();
    const int n = static_cast<int>(c.targetWeights.size());
    std::vector<std::vector<float>> p, nr;
    for (int t = 0; t <= n; ++t) {
        p.push_back(positions(t));
        nr.push_back(normals(t));
    }
    std::vector<SMorphSource> sources(n + 1);
    for (int t = 0; t <= n; ++t) {
        sources[t].Positions = reinterpret_cast<const std::uint8_t*>(p[t].data());
        sources[t].Normals = reinterpret_cast<const std::uint8_t*>(nr[t].data());
        sources[t].Weight = t == 0 ? 123.0f : c.targetWeights[t - 1];
    }
    // Interleaved output (stride 24) to exercise strides; -1 marks what was never written.
    std::vector<float> out(3 * 6, -1.0f);
    SMorphOutput o;
    o.Positions = reinterpret_cast<std::uint8_t*>(out.data());
    o.PositionStride = 24;
    o.Normals = reinterpret_cast<std::uint8_t*>(out.data() + 3);
    o.NormalStride = 24;
    morphVertices(sources, c.normalised, 3, o);
    EXPECT_NEAR(sources[0].Weight, c.expectedBaseWeight, 1e-6f);
    for (int v = 0; v < 3; ++v)
        for (int k = 0; k < 3; ++k) {
            double expectedP = 0.0, expectedN = 0.0;
            for (int t = 0; t <= n; ++t) {
                expectedP += double(c.expectedShapeWeights[t]) * p[t][3 * v + k];
                expectedN += double(c.expectedShapeWeights[t]) * nr[t][3 * v + k];
            }
            EXPECT_NEAR(out[6 * v + k], expectedP, 1e-4) << "vertex " << v;
            EXPECT_NEAR(out[6 * v + 3 + k], expectedN, 1e-4) << "vertex " << v;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MorphBlend,
    ::testing::Values(
        BlendCase{"NormalisedTwoQuarters", true, {0.25f, 0.25f}, {0.5f, 0.25f, 0.25f}, 0.5f},
        BlendCase{"RelativeZeroWeightCopiesTheBase", false, {0.0f}, {1.0f, 0.0f}, 1.0f},
        BlendCase{"RelativeAddsTargets", false, {0.5f, 2.0f}, {1.0f, 0.5f, 2.0f}, 1.0f},
        BlendCase{"NormalisedFullTargetSkipsTheBase", true, {1.0f}, {0.0f, 1.0f}, 0.0f},
        // 1 - 1e-7 - (1 - 1e-7) is not significant, and neither is 1e-7: the second target alone.
        BlendCase{"NormalisedNegligibleFirst", true, {1e-7f, 1.0f - 1e-7f}, {0.0f, 0.0f, 1.0f}, 0.0f},
        BlendCase{"NormalisedNegligibleSecond", true, {1.0f - 1e-7f, 1e-7f}, {0.0f, 1.0f - 1e-7f, 1e-7f}, 0.0f}),
    [](const ::testing::TestParamInfo<BlendCase>& info) { return vntest::CaseName(info.param.name); });

// When nothing is significant (here every weight is NaN) the output is zero, not stale memory.
TEST(MorphBlendEdge, NoSignificantWeightWritesZeros)
{
    const std::vector<float> base = positions(0);
    SMorphSource sources[2];
    sources[0].Positions = reinterpret_cast<const std::uint8_t*>(base.data());
    sources[1].Positions = reinterpret_cast<const std::uint8_t*>(base.data());
    sources[1].Weight = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> out(9, -1.0f);
    SMorphOutput o;
    o.Positions = reinterpret_cast<std::uint8_t*>(out.data());
    morphVertices(sources, true, 3, o);
    for (float f : out)
        EXPECT_EQ(f, 0.0f);
}

// A first blended target without normals leaves the output normals alone; a later one without
// normals is skipped for normals only.
TEST(MorphBlendEdge, NormalsFollowTheFirstBlendedTarget)
{
    const std::vector<float> p0 = positions(0), p1 = positions(1), n0 = normals(0);
    SMorphSource sources[2];
    sources[0].Positions = reinterpret_cast<const std::uint8_t*>(p0.data());
    sources[0].Normals = reinterpret_cast<const std::uint8_t*>(n0.data());
    sources[1].Positions = reinterpret_cast<const std::uint8_t*>(p1.data());
    sources[1].Weight = 0.5f;
    std::vector<float> out(9, -1.0f), outN(9, -1.0f);
    SMorphOutput o;
    o.Positions = reinterpret_cast<std::uint8_t*>(out.data());
    o.Normals = reinterpret_cast<std::uint8_t*>(outN.data());
    morphVertices(sources, false, 3, o);
    EXPECT_NEAR(out[0], 1.0f + 0.5f * 11.0f, 1e-5f);
    EXPECT_EQ(outN[2], 1.0f); // the base's normal, the target adds none

    sources[0].Normals = nullptr;
    sources[1].Normals = reinterpret_cast<const std::uint8_t*>(n0.data());
    std::fill(outN.begin(), outN.end(), -1.0f);
    morphVertices(sources, false, 3, o);
    EXPECT_EQ(outN[2], -1.0f);
}

// Output placed in the world: positions move and turn, normals only turn; a stride wider than
// the vertex leaves the bytes between vertices alone.
TEST(MorphBlendEdge, PlacedOutputMovesPositionsAndTurnsNormals)
{
    // A quarter turn about z (x goes to y, y to -x), then a move.
    lumora::core::matrix4 world;
    world[0] = 0, world[1] = 1, world[4] = -1, world[5] = 0;
    world.setDefinitelyIdentityMatrix(false);
    world.setTranslation(lumora::core::vector3df(10, 20, 30));
    // Two vertices of 4 floats each: x, y, z and a marker.
    std::vector<float> p = {1, 0, 0, -7, 0, 2, 0, -7};
    std::vector<float> n = {1, 0, 0, -7, 0, 0, 1, -7};
    SMorphOutput o;
    o.Positions = reinterpret_cast<std::uint8_t*>(p.data());
    o.PositionStride = 16;
    o.Normals = reinterpret_cast<std::uint8_t*>(n.data());
    o.NormalStride = 16;
    placeMorphOutput(world, 2, o);
    lumora::core::vector3df wantP0(1, 0, 0), wantP1(0, 2, 0), wantN0(1, 0, 0), wantN1(0, 0, 1);
    world.transformVect(wantP0);
    world.transformVect(wantP1);
    world.rotateVect(wantN0);
    world.rotateVect(wantN1);
    const float want[2][8] = {{wantP0.X, wantP0.Y, wantP0.Z, -7, wantP1.X, wantP1.Y, wantP1.Z, -7},
                              {wantN0.X, wantN0.Y, wantN0.Z, -7, wantN1.X, wantN1.Y, wantN1.Z, -7}};
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(p[k], want[0][k], 1e-4f) << k;
        EXPECT_NEAR(n[k], want[1][k], 1e-4f) << k;
    }
    // A quarter turn about z sends x to y: the translation shows in positions only.
    EXPECT_NEAR(p[0], 10.0f, 1e-4f);
    EXPECT_NEAR(p[1], 21.0f, 1e-4f);
    EXPECT_NEAR(n[1], 1.0f, 1e-4f);
    EXPECT_NEAR(n[0], 0.0f, 1e-4f);

    // The identity leaves the output as it is.
    const std::vector<float> before = p;
    placeMorphOutput(lumora::core::matrix4(), 2, o);
    EXPECT_EQ(p, before);
}

} // namespace
