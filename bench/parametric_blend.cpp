// A planar blend space over 9 animations of 30 joints (rotation and position per joint): per
// update the controller finds the triangle under a moving point, the three clips it names are
// sampled and each joint's three values blended through the joint's applicator. The anchor,
// BM_Sample9Unblended, samples all 9 animations' joints without blending, in the same run;
// report BM_Blend2dController / BM_Sample9Unblended.
#include "lumora/collada/animation/CPlanarParametricController2d.h"
#include "lumora/collada/animation/SceneNodeTracks.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace lumora;
using namespace lumora::collada;
using namespace lumora::collada::animation_track;

constexpr int kAnimations = 9;
constexpr int kJoints = 30;
// 31 keys spaced 33 ms apart run from 0 to 990 ms, the length at which time() wraps.
constexpr int kKeys = 31;
constexpr int kFrames = 600;
constexpr float kStep = 1000.0f / 60.0f;

// Key data for both benchmarks. The accessors hold raw pointers into Times, Rotations and
// Positions, so those vectors must not be resized once bindKeys has run.
struct Space {
    std::vector<std::int32_t> Times;
    std::vector<float> Rotations; // animation x joint x key x 4
    std::vector<float> Positions; // animation x joint x key x 3
    std::vector<SAnimationAccessor> Rot, Pos; // animation x joint
    // Two entries per track: rotation at 2t, position at 2t + 1. Sharing one entry between them
    // would mix the state of two separate samplers.
    std::vector<int> Hints;
    std::vector<float> Out; // unblended: animation x joint x 7
    boost::intrusive_ptr<CPlanarParametricController2d> Controller;

    // The two axes given here are X and Z, which is why point() puts its coordinates there and
    // leaves Y at zero.
    Space() : Controller(new CPlanarParametricController2d(core::vector3df(1, 0, 0), core::vector3df(0, 0, 1)))
    {
        for (int k = 0; k < kKeys; ++k)
            Times.push_back(k * 33);
        const std::size_t tracks = static_cast<std::size_t>(kAnimations) * kJoints;
        Rotations.resize(tracks * kKeys * 4);
        Positions.resize(tracks * kKeys * 3);
        for (std::size_t t = 0; t < tracks; ++t)
            for (int k = 0; k < kKeys; ++k) {
                // The angle depends on key and track, so neighbouring keys differ and no two
                // animations hold the same curve for a joint.
                const float a = 0.05f * static_cast<float>(k) + 0.01f * static_cast<float>(t);
                float* q = &Rotations[(t * kKeys + static_cast<std::size_t>(k)) * 4];
                // The quaternion has unit length: 0.6 squared plus 0.8 squared is 1, which leaves
                // sin² + cos². The cosine goes last.
                q[0] = std::sin(a) * 0.6f, q[1] = std::sin(a) * 0.8f, q[2] = 0.0f, q[3] = std::cos(a);
                float* p = &Positions[(t * kKeys + static_cast<std::size_t>(k)) * 3];
                p[0] = a, p[1] = 2.0f * a, p[2] = -a;
            }
        Rot.resize(tracks);
        Pos.resize(tracks);
        Hints.assign(tracks * 2, 0);
        Out.resize(tracks * 7);
        for (std::size_t t = 0; t < tracks; ++t) {
            // The strides are bytes per key: four floats make 16 for a rotation, three make 12 for
            // a position.
            bindKeys(Rot[t], Rotations.data() + t * kKeys * 4, 16);
            bindKeys(Pos[t], Positions.data() + t * kKeys * 3, 12);
        }
        // Animations on a 3 x 3 lattice of the unit square, two triangles per cell.
        auto at = [](int i, int j) { return core::vector2df(0.5f * static_cast<float>(i), 0.5f * static_cast<float>(j)); };
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                // Lattice point (i, j) is animation i * 3 + j. Cell i = 1, j = 0 has corners a =
                // 3, b = 6, c = 4 and d = 7.
                const int a = i * 3 + j, b = (i + 1) * 3 + j, c = i * 3 + j + 1, d = (i + 1) * 3 + j + 1;
                const int clips[3] = {0, 0, 0};
                // The two triangles share the diagonal from b to c and wind the same way. The
                // corner positions below must follow the same order as these indices.
                const int lower[3] = {a, b, c}, upper[3] = {b, d, c};
                core::vector2df lc[3] = {at(i, j), at(i + 1, j), at(i, j + 1)};
                core::vector2df uc[3] = {at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
                Controller->addSurface(lower, clips, lc, SurfaceDefaultWeights);
                Controller->addSurface(upper, clips, uc, SurfaceDefaultWeights);
            }
        // Runs after all eight triangles are added and before the first weight query.
        Controller->setup();
    }

    // Points one sampler at a track's values without copying them. Every track shares the one
    // Times array, so each must have exactly kKeys keys.
    void bindKeys(SAnimationAccessor& a, const float* values, std::uint32_t stride)
    {
        SAnimationSamplerKeys& s = a.samplers[0];
        s.times = reinterpret_cast<const std::uint8_t*>(Times.data());
        s.keyCount = kKeys;
        s.encoding = EKT_MILLISECONDS_S32;
        s.interpolation = 1;
        s.values = reinterpret_cast<const std::uint8_t*>(values);
        s.stride = stride;
        s.valueBytes = kKeys * stride;
        a.samplerCount = 1;
    }

    // Wraps into 0 up to but not including 990 ms, so a sample never falls past the last key:
    // frame 60 is at 1000 ms and gives about 10.
    static float time(int frame) { return std::fmod(static_cast<float>(frame) * kStep, 990.0f); }
    // The blend-space point of a frame: a slow circle inside the square.
    static core::vector3df point(int frame)
    {
        // Coordinates stay between 0.05 and 0.95, inside the lattice. 600 frames cover 6 radians,
        // slightly less than a full turn, so the point jumps a little when the frame counter
        // wraps.
        const float a = static_cast<float>(frame) * 0.01f;
        return core::vector3df(0.5f + 0.45f * std::cos(a), 0.0f, 0.5f + 0.45f * std::sin(a));
    }
};

// Built on the first call and then shared. Both benchmarks call it before their timed loop, so the
// setup is not measured.
Space& space()
{
    static Space s;
    return s;
}

void BM_Sample9Unblended(benchmark::State& state)
{
    Space& s = space();
    const IAnimationTrackEx& rot = CSceneNodeQuaternionEx<float>::getInstance();
    const IAnimationTrackEx& pos = CSceneNodePositionEx<float>::getInstance();
    int frame = 0;
    for (auto _ : state) {
        const float time = Space::time(frame);
        // Visits all 270 tracks. Each owns seven floats in Out, four of rotation followed by three
        // of position.
        for (std::size_t t = 0; t < s.Rot.size(); ++t) {
            rot.getValue(s.Rot[t], time, &s.Out[t * 7], s.Hints[2 * t], true);
            pos.getValue(s.Pos[t], time, &s.Out[t * 7 + 4], s.Hints[2 * t + 1], true);
        }
        benchmark::ClobberMemory();
        frame = frame + 1 == kFrames ? 0 : frame + 1;
    }
    // Counts 270 sampled joints per iteration, while the blend run counts 30 finished ones, so the
    // item rates of the two are not like for like.
    state.SetItemsProcessed(state.iterations() * kAnimations * kJoints);
}

// Clips sampled into packed blocks (the three values of a joint side by side), then blended.
void BM_Blend2dController(benchmark::State& state)
{
    Space& s = space();
    const IAnimationTrackEx& rot = CSceneNodeQuaternionEx<float>::getInstance();
    const IAnimationTrackEx& pos = CSceneNodePositionEx<float>::getInstance();
    // Values are grouped by joint, then by clip: joint 2, clip 1 starts at (2 * 3 + 1) * 4 = 28.
    std::array<float, kJoints * 3 * 4> rotations{};
    std::array<float, kJoints * 3 * 3> positions{};
    std::array<float, kJoints * 7> pose{};
    SAnimationWeight weights[3] = {{0, 0, 1.0f}, {0, 0, 0.0f}, {0, 0, 0.0f}};
    int frame = 0;
    for (auto _ : state) {
        const float time = Space::time(frame);
        s.Controller->getAnimationWeights(Space::point(frame), weights);
        const float w[3] = {weights[0].Weight, weights[1].Weight, weights[2].Weight};
        // All three clips are sampled whatever their weights, so the sampling work per update
        // stays at 90 joints even when the point lies on an edge.
        for (int c = 0; c < 3; ++c) {
            // Turns an animation index into its first track: animation 4 starts at 120, so its
            // joint 5 is track 125.
            const std::size_t base = static_cast<std::size_t>(weights[c].Animation) * kJoints;
            for (std::size_t j = 0; j < kJoints; ++j) {
                const std::size_t t = base + j;
                rot.getValue(s.Rot[t], time, &rotations[(j * 3 + static_cast<std::size_t>(c)) * 4], s.Hints[2 * t], true);
                pos.getValue(s.Pos[t], time, &positions[(j * 3 + static_cast<std::size_t>(c)) * 3], s.Hints[2 * t + 1],
                             true);
            }
        }
        // Blending waits until all three clips are sampled, since each call reads a joint's three
        // adjacent values: 12 floats of rotation, 9 of position.
        for (std::size_t j = 0; j < kJoints; ++j) {
            rot.getBlendedValue(&rotations[j * 12], w, 3, &pose[j * 7]);
            pos.getBlendedValue(&positions[j * 9], w, 3, &pose[j * 7 + 4]);
        }
        // Exposes the pose to the compiler as used, so the blending that fills it cannot be
        // removed.
        benchmark::DoNotOptimize(pose.data());
        benchmark::ClobberMemory();
        frame = frame + 1 == kFrames ? 0 : frame + 1;
    }
    state.SetItemsProcessed(state.iterations() * kJoints);
}

BENCHMARK(BM_Sample9Unblended);
BENCHMARK(BM_Blend2dController);

} // namespace

BENCHMARK_MAIN();
