// Sound mixing speed: 32 voices of 44.1 kHz sound with spatialisation through the bus graph,
// reported as audio time mixed per CPU second; and the voice's resampling fill against a plain
// linear-interpolation loop over the same samples.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "audex/core/AudexNew.h"
#include "audex/mixer/DriverCallbackInterface.h"
#include "audex/mixer/DriverCallbackSourceInterface.h"
#include "audex/mixer/MiniBus.h"

using namespace audex;

namespace {
constexpr int kFrames = 1024;  // one mix call: 32 ms at 32 kHz

// A driver with no device behind it: the benchmark pulls sound by calling FillBuffer itself, so
// the control calls do nothing and CreateDriverSource returns null. Mix32 builds its voices
// directly instead of asking the driver for them.
class BenchDriver : public DriverCallbackInterface {
public:
    BenchDriver()
    {
        DriverCallbackInterface::Init(nullptr);
        SetDefaultParameter();
        mActive = true;
    }
    void Shutdown() override {}
    void Suspend() override {}
    void Resume() override {}
    void PrintDebug() override {}
    DriverSourceInterface* CreateDriverSource(void*, void*, int) override { return nullptr; }
    void DestroyDriverSource(DriverSourceInterface*) override {}
};

// Interleaved samples from a linear congruential generator, so the same seed gives the same sound
// on each run and timings stay comparable.
std::vector<int16_t> Noise(int frames, int channels, unsigned seed)
{
    std::vector<int16_t> s(static_cast<size_t>(frames) * channels);
    for (auto& v : s) {
        seed = seed * 1664525u + 1013904223u;
        // Takes the high half of the state, as the low bits of such a generator repeat after short
        // periods. The remainder is 0 to 19999, so samples lie in -10000 to 9999.
        v = static_cast<int16_t>((seed >> 16) % 20000) - 10000;
    }
    return s;
}

// Keeps a voice's ring full with the same block.
void Feed(DriverCallbackSourceInterface& v, std::vector<int16_t>& block)
{
    // UploadData takes a size in bytes, hence two per sample. The loop ends only once NeedData
    // reports false.
    while (v.NeedData())
        v.UploadData(block.data(), static_cast<int>(block.size() * 2));
}

void SetupRates()
{
    // Static, so shared by all voices. The rate must agree with the 32000.0 in the x_realtime
    // counters, or they report the wrong speed.
    MinibusDataGeneratorInterface::s_driverSampleRate = 32000;
    MinibusDataGeneratorInterface::s_driverCallbackPeriod = 524;
}

void Mix32(benchmark::State& state, int channels)
{
    SetupRates();
    MiniBusManager* manager = MiniBusManager::GetInstance();
    BenchDriver driver;
    float listener[6] = {0, 0, -1, 0, 1, 0};
    driver.Set3DParameter(6, listener);
    std::vector<int16_t> block = Noise(44100 / 4, channels, 7);
    std::vector<std::unique_ptr<DriverCallbackSourceInterface>> voices;
    TrackParams t{channels, 44100, 16, 0};
    for (int i = 0; i < 32; ++i) {
        auto v = std::make_unique<DriverCallbackSourceInterface>(&t, nullptr, static_cast<unsigned>(i + 1));
        v->Init();
        // Spreads the voices on a spiral, 0.3 radians apart, with the radius growing from 5 for
        // voice 0 to 36 for voice 31.
        float pos[3] = {std::cos(i * 0.3f) * (5.0f + i), 0.0f, std::sin(i * 0.3f) * (5.0f + i)};
        float vel[3] = {static_cast<float>(i % 5) - 2.0f, 0, 0};
        float dir[3] = {1, 0, 0};
        float inner = 90, outer = 240, outerGain = 0.3f;
        v->Set3DParameter(8, pos);
        v->Set3DParameter(9, vel);
        v->Set3DParameter(10, dir);
        v->Set3DParameter(4, &inner);
        v->Set3DParameter(5, &outer);
        v->Set3DParameter(6, &outerGain);
        v->SetGain(0.5f);
        // Filled before Play, so the first mix already has samples to read.
        Feed(*v, block);
        v->Play();
        // Buses 0 and 1 get 11 voices each and bus 2 gets 10. The manager is given a plain pointer
        // while the vector keeps ownership; moving the unique_ptr leaves the voice at the same
        // address.
        manager->AttachDataGeneratorToBus(i % 3, v.get());  // master, AUX1, AUX2
        voices.push_back(std::move(v));
    }
    AudexDSPGeneralParameters p;
    p.aux1DryVolume = 0.8f;
    p.aux2DryVolume = 0.6f;
    manager->SetDSPGeneralParameter(p);
    manager->Update(0.1f);
    std::vector<short> out(2 * kFrames);
    for (auto _ : state) {
        // Refilling is part of the measured time. At unchanged pitch a mix call uses about 1411
        // source frames per voice (1024 * 44100 / 32000), so one block of 11025 frames lasts
        // nearly eight calls.
        for (auto& v : voices)
            Feed(*v, block);
        driver.FillBuffer(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    // Seconds of 32 kHz audio produced per second of CPU time.
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrames / 32000.0, benchmark::Counter::kIsRate);
    // Voices are detached while they still exist, then freed, and the manager goes last, so the
    // next run starts from a new instance.
    for (auto& v : voices)
        manager->DetachDataGeneratorFromBus(v.get());
    voices.clear();
    MiniBusManager::DestroyInstance();
}

void BM_Mix32Mono44kSpatialised(benchmark::State& state) { Mix32(state, 1); }
void BM_Mix32Stereo44k(benchmark::State& state) { Mix32(state, 2); }

// The voice's interpolating fill of one mono 44.1 kHz voice, at unit gain, alone on the master.
void BM_VoiceResample(benchmark::State& state)
{
    SetupRates();
    std::vector<int16_t> block = Noise(44100 / 4, 1, 11);
    TrackParams t{1, 44100, 16, 0};
    DriverCallbackSourceInterface v(&t, nullptr, 1);
    v.Init();
    float relative = 0;
    v.Set3DParameter(0, &relative);
    std::vector<int> mix(2 * kFrames);
    Feed(v, block);
    v.Play();
    for (auto _ : state) {
        Feed(v, block);
        v.FillBuffer(mix.data(), kFrames);
        benchmark::DoNotOptimize(mix.data());
    }
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrames / 32000.0, benchmark::Counter::kIsRate);
    // The work buffer is reached through a static call and outlives the voice, so it is freed by
    // hand. Resetting the entry keeps a pointer to freed memory from staying behind in it.
    MixBuffer& work = DriverCallbackInterface::GetWorkBuffer(0);
    AudexFree(work.memory);
    work = MixBuffer{};
}

// The anchor: plain Q14 linear interpolation of the same samples into a stereo mix buffer.
void BM_PlainLinearInterpolation(benchmark::State& state)
{
    std::vector<int16_t> block = Noise(44100 / 4, 1, 11);
    std::vector<int> mix(2 * kFrames);
    // 1.378125 source samples per output frame, truncated to 22579 in units of 1/16384.
    int const step = static_cast<int>(44100.0f / 32000.0f * 16384.0f);
    int64_t x = 0;
    // Stops one sample short of the block: k is at most 11023, so block[k + 1] stays inside its
    // 11025 samples. Subtracting end on a wrap, rather than setting x to zero, keeps the fraction.
    int64_t const end = static_cast<int64_t>(block.size() - 1) << 14;
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) {
            if (x >= end)
                x -= end;
            int k = static_cast<int>(x >> 14);
            int f = static_cast<int>(x & 16383);
            // Halfway between 100 and 200, f is 8192 and the result 150. The product stays below
            // 2^31, as two samples differ by at most 19999.
            int s = block[k] + ((f * (block[k + 1] - block[k])) >> 14);
            // Scales by 11585 / 16384, about 0.707, for each side: 10000 adds 7070.
            mix[2 * i] += (11585 * s) >> 14;
            mix[2 * i + 1] += (11585 * s) >> 14;
            x += step;
        }
        benchmark::DoNotOptimize(mix.data());
    }
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrames / 32000.0, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(BM_Mix32Mono44kSpatialised);
BENCHMARK(BM_Mix32Stereo44k);
BENCHMARK(BM_VoiceResample);
BENCHMARK(BM_PlainLinearInterpolation);
BENCHMARK_MAIN();
