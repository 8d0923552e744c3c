// Sampling animation tracks per frame: 1,000 position tracks of 100 keys each evaluated through
// their shared applicator (key search, decode, interpolation) against a plain loop that
// interpolates the same keys, already located. Compare BM_TrackSampling* with BM_PlainLoop;
// BM_Ratio times each form and the plain loop in every iteration and reports their ratios.
//
// The forms: every track searching from its own hint (animations with key times of their own);
// tracks sharing one search through a cookie (a library whose animations share key times); and
// one search per frame with the key-based value per track, as a player does with key data
// stored as one shared key-time array and one interleaved value array.
#include "lumora/collada/animation/SceneNodeTracks.h"

#include <benchmark/benchmark.h>

#include <chrono>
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

// One search per frame, then each track's key-based value through its applicator, reached as
// the player reaches it (a pointer per track).
void sharedSearchFrame(Scene& s, const std::vector<const IAnimationTrackEx*>& tracks, int frame)
{
    const float time = Scene::time(frame);
    int key = 0;
    float ratio = 0.0f;
    const bool between = s.Accessors[0].findKeyFrameNo(0, time, key, ratio, s.Hints[0]);
    s.Hints[0] = key;
    for (int t = 0; t < kTracks; ++t) {
        float* out = s.Out.data() + static_cast<std::size_t>(t) * 3;
        const SAnimationAccessor& a = s.Accessors[static_cast<std::size_t>(t)];
        if (between)
            tracks[static_cast<std::size_t>(t)]->getKeyBasedValue(a, key, key + 1, ratio, out);
        else
            tracks[static_cast<std::size_t>(t)]->getKeyBasedValue(a, key, out);
    }
}

std::vector<const IAnimationTrackEx*> trackPointers()
{
    std::vector<const IAnimationTrackEx*> tracks(kTracks, &CSceneNodePositionEx<float>::getInstance());
    benchmark::DoNotOptimize(tracks.data());
    return tracks;
}

void BM_TrackSamplingSharedSearch(benchmark::State& state)
{
    Scene& s = scene();
    const std::vector<const IAnimationTrackEx*> tracks = trackPointers();
    int frame = 0;
    for (auto _ : state) {
        sharedSearchFrame(s, tracks, frame);
        benchmark::ClobberMemory();
        frame = frame + 1 == kFrames ? 0 : frame + 1;
    }
    state.SetItemsProcessed(state.iterations() * kTracks);
}

void plainFrame(Scene& s, int frame)
{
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
}

void ownSearchFrame(Scene& s, const std::vector<const IAnimationTrackEx*>& tracks, int frame)
{
    const float time = Scene::time(frame);
    for (int t = 0; t < kTracks; ++t)
        tracks[static_cast<std::size_t>(t)]->getValue(s.Accessors[static_cast<std::size_t>(t)], time,
                                                      s.Out.data() + static_cast<std::size_t>(t) * 3,
                                                      s.Hints[static_cast<std::size_t>(t)], true);
}

// Every form and the plain loop in each iteration: the counters are each form's time over the
// plain loop's, measured side by side.
void BM_Ratio(benchmark::State& state)
{
    Scene& s = scene();
    const std::vector<const IAnimationTrackEx*> tracks = trackPointers();
    using Clock = std::chrono::steady_clock;
    double plain = 0.0, own = 0.0, cookie = 0.0, shared = 0.0;
    int frame = 0;
    s.Cookie.reset();
    s.Cookie.enabled = 1;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        plainFrame(s, frame);
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        for (SAnimationAccessor& a : s.Accessors)
            a.cookie = nullptr;
        const auto t2 = Clock::now();
        ownSearchFrame(s, tracks, frame);
        benchmark::ClobberMemory();
        const auto t3 = Clock::now();
        for (SAnimationAccessor& a : s.Accessors)
            a.cookie = &s.Cookie;
        const auto t4 = Clock::now();
        ownSearchFrame(s, tracks, frame);
        benchmark::ClobberMemory();
        const auto t5 = Clock::now();
        for (SAnimationAccessor& a : s.Accessors)
            a.cookie = nullptr;
        const auto t6 = Clock::now();
        sharedSearchFrame(s, tracks, frame);
        benchmark::ClobberMemory();
        const auto t7 = Clock::now();
        plain += std::chrono::duration<double>(t1 - t0).count();
        own += std::chrono::duration<double>(t3 - t2).count();
        cookie += std::chrono::duration<double>(t5 - t4).count();
        shared += std::chrono::duration<double>(t7 - t6).count();
        frame = frame + 1 == kFrames ? 0 : frame + 1;
    }
    state.counters["own_search"] = plain > 0.0 ? own / plain : 0.0;
    state.counters["shared_cookie"] = plain > 0.0 ? cookie / plain : 0.0;
    state.counters["shared_search"] = plain > 0.0 ? shared / plain : 0.0;
}

BENCHMARK(BM_PlainLoop);
BENCHMARK(BM_TrackSampling);
BENCHMARK(BM_TrackSamplingSharedCookie);
BENCHMARK(BM_TrackSamplingSharedSearch);
BENCHMARK(BM_Ratio);

} // namespace

BENCHMARK_MAIN();
