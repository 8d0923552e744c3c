// Sampling animation tracks per frame: 1,000 position tracks of 100 keys each evaluated through
// their shared applicator (key search, decode, interpolation) against a plain loop that
// interpolates the same keys, already located. Compare BM_TrackSampling* with BM_PlainLoop.
#include "lumora/collada/animation/SceneNodeTracks.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace lumora::collada;
using namespace lumora::collada::animation_track;

constexpr int kTracks = 1000;
constexpr int kKeys = 100;
constexpr int kFrames = 600;
constexpr float kStep = 1000.0f / 60.0f;

struct Scene {
    std::vector<std::uint16_t> Times; // frame numbers, shared by every track
    std::vector<float> Values;        // kTracks x kKeys x 3
    std::vector<SAnimationAccessor> Accessors;
    std::vector<int> Hints;
    std::vector<float> Out;
    // Per frame, the key and fraction every track shares.
    std::vector<int> FrameKey;
    std::vector<float> FrameRatio;
    SAnimationAccessorCookie Cookie;

    Scene() : Values(static_cast<std::size_t>(kTracks) * kKeys * 3), Accessors(kTracks), Hints(kTracks, 0),
              Out(static_cast<std::size_t>(kTracks) * 3)
    {
        for (int k = 0; k < kKeys; ++k)
            Times.push_back(static_cast<std::uint16_t>(k * 3 + (k % 4 == 0 ? 0 : 1)));
        for (std::size_t i = 0; i < Values.size(); ++i)
            Values[i] = static_cast<float>((i * 7919) % 1000) * 0.01f;
        for (int t = 0; t < kTracks; ++t) {
            SAnimationAccessor& a = Accessors[static_cast<std::size_t>(t)];
            SAnimationSamplerKeys& s = a.samplers[0];
            s.times = reinterpret_cast<const std::uint8_t*>(Times.data());
            s.keyCount = kKeys;
            s.encoding = EKT_FRAMES_U16;
            s.interpolation = 1;
            s.values = reinterpret_cast<const std::uint8_t*>(Values.data() + static_cast<std::size_t>(t) * kKeys * 3);
            s.stride = 12;
            s.valueBytes = kKeys * 12;
            a.samplerCount = 1;
        }
        for (int f = 0; f < kFrames; ++f) {
            int key = 0;
            float ratio = 0.0f;
            if (!Accessors[0].search(0, time(f), key, ratio))
                ratio = 0.0f;
            FrameKey.push_back(key);
            FrameRatio.push_back(ratio);
        }
    }

    static float time(int frame) { return static_cast<float>(frame) * kStep; }
};

Scene& scene()
{
    static Scene s;
    return s;
}

void BM_PlainLoop(benchmark::State& state)
{
    Scene& s = scene();
    int frame = 0;
    for (auto _ : state) {
        const int k = s.FrameKey[static_cast<std::size_t>(frame)];
        const float r = s.FrameRatio[static_cast<std::size_t>(frame)];
        const int k1 = k + 1 < kKeys ? k + 1 : k;
        for (int t = 0; t < kTracks; ++t) {
            const float* v = s.Values.data() + static_cast<std::size_t>(t) * kKeys * 3;
            float* out = s.Out.data() + static_cast<std::size_t>(t) * 3;
            for (int c = 0; c < 3; ++c) {
                const float v0 = v[k * 3 + c], v1 = v[k1 * 3 + c];
                out[c] = (1.0f - r) * v0 + r * v1;
            }
        }
        benchmark::ClobberMemory();
        frame = frame + 1 == kFrames ? 0 : frame + 1;
    }
    state.SetItemsProcessed(state.iterations() * kTracks);
}

// Every track searches from its own hint, as a player without a shared cookie does.
void BM_TrackSampling(benchmark::State& state)
{
    Scene& s = scene();
    const IAnimationTrackEx& track = CSceneNodePositionEx<float>::getInstance();
    int frame = 0;
    for (auto _ : state) {
        const float time = Scene::time(frame);
        for (int t = 0; t < kTracks; ++t)
            track.getValue(s.Accessors[static_cast<std::size_t>(t)], time, s.Out.data() + static_cast<std::size_t>(t) * 3,
                           s.Hints[static_cast<std::size_t>(t)], true);
        benchmark::ClobberMemory();
        frame = frame + 1 == kFrames ? 0 : frame + 1;
    }
    state.SetItemsProcessed(state.iterations() * kTracks);
}

// Tracks sharing key times search once per frame through one cookie.
void BM_TrackSamplingSharedCookie(benchmark::State& state)
{
    Scene& s = scene();
    const IAnimationTrackEx& track = CSceneNodePositionEx<float>::getInstance();
    s.Cookie.reset();
    s.Cookie.enabled = 1;
    for (SAnimationAccessor& a : s.Accessors)
        a.cookie = &s.Cookie;
    int frame = 0;
    for (auto _ : state) {
        const float time = Scene::time(frame);
        for (int t = 0; t < kTracks; ++t)
            track.getValue(s.Accessors[static_cast<std::size_t>(t)], time, s.Out.data() + static_cast<std::size_t>(t) * 3,
                           s.Hints[static_cast<std::size_t>(t)], true);
        benchmark::ClobberMemory();
        frame = frame + 1 == kFrames ? 0 : frame + 1;
    }
    for (SAnimationAccessor& a : s.Accessors)
        a.cookie = nullptr;
    state.SetItemsProcessed(state.iterations() * kTracks);
}

BENCHMARK(BM_PlainLoop);
BENCHMARK(BM_TrackSampling);
BENCHMARK(BM_TrackSamplingSharedCookie);

} // namespace

BENCHMARK_MAIN();
