/*
 * Plays a sine through the whole engine, with its threads running, and measures the samples that
 * reach a capture device. The fixture installs the device factory, starts the engine and tears
 * both down; tests then wait on the sink for enough frames and pass stretches of them to Measure.
 * Because output is paced in real time, waits have generous limits and changes are found by
 * watching the signal rather than by assuming when they happen.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "audex/core/AudexEngine.h"
#include "audex/output/CapturePcmDevice.h"
#include "support/AudexTestSupport.h"

using namespace audex;

namespace {
PcmDevice* PacedCapture(void* sink)
{
    CaptureConfig config;
    // The output rate equals that of the loaded sines, and Measure is given the same 32000 to turn
    // frames into hertz.
    config.rates = k_nPcmRate32000;
    config.paced = true;
    return New<CapturePcmDevice>(static_cast<CaptureSink*>(sink), config);
}

struct Signal {
    double rms = 0;
    double hz = 0;
};

// Level and frequency (from rising zero crossings) of one channel of a stretch of the capture.
Signal Measure(std::vector<int16_t> const& s, size_t firstFrame, size_t frames, int channel, int rate)
{
    Signal out;
    double sum = 0;
    int crossings = 0;
    size_t firstCross = 0, lastCross = 0;
    for (size_t i = firstFrame; i < firstFrame + frames; ++i) {
        // Samples are interleaved stereo, so frame i of a channel is at 2 * i + channel. The
        // caller must make sure that the stretch lies within the capture.
        double v = s[2 * i + channel];
        sum += v * v;
        // The first frame is skipped because its predecessor lies outside the stretch.
        if (i > firstFrame && s[2 * (i - 1) + channel] < 0 && s[2 * i + channel] >= 0) {
            if (crossings == 0)
                firstCross = i;
            lastCross = i;
            ++crossings;
        }
    }
    out.rms = std::sqrt(sum / static_cast<double>(frames));
    // N crossings enclose N - 1 periods. At 1000 Hz and 32000 frames per second, 250 crossings
    // span 249 * 32 = 7968 frames, giving 249 * 32000 / 7968 = 1000. With fewer than two crossings
    // the frequency stays 0.
    if (crossings > 1)
        out.hz = (crossings - 1) * static_cast<double>(rate) / static_cast<double>(lastCross - firstCross);
    return out;
}

struct EndToEnd : ::testing::Test {
    EndToEnd()
    {
        SetPcmDeviceFactory(PacedCapture, &sink);
        engine = AudexEngine::GetAudexEngine();
        engine->Initialize();
    }
    ~EndToEnd() override
    {
        // The engine goes first, while the sink and the sample buffer, which are members, still
        // exist.
        AudexEngine::DestroyAudexEngine();
        SetPcmDeviceFactory(nullptr, nullptr);
    }
    DataHandle LoadSine(int rate, double amplitude, int frames)
    {
        // The samples live in the fixture so that they outlast this call. A second call replaces
        // them, so a test should load one sine only. 32000 frames hold 1000 whole periods, so
        // looping adds no jump.
        pcm = test::Sine16(1, rate, 1000.0, frames, amplitude);
        TrackParams t{1, rate, 16, frames};
        StreamMemoryBufferParams p{pcm.data(), static_cast<int32_t>(pcm.size() * 2), true, false};
        return engine->LoadDataSource(0, &p, 0, &t, 0);
    }
    static constexpr unsigned kGenerousMs = 20000;
    CaptureSink sink;
    AudexEngine* engine;
    std::vector<int16_t> pcm;
};
} // namespace

TEST_F(EndToEnd, ASineLoadedAsRawPcmComesOutOfTheDeviceAtTheExpectedLevel)
{
    DataHandle sine = LoadSine(32000, 16000.0, 32000);
    ASSERT_NE(sine.GetId(), -1);
    EmitterHandle e = engine->CreateEmitter(sine, 0, nullptr);
    ASSERT_NE(e.GetId(), -1);
    engine->Play(e, true, 0.0f);
    size_t first = test::WaitForSound(sink, 12000);
    std::vector<int16_t> s = sink.Samples();
    ASSERT_LT(first + 12000, s.size() / 2);
    // Past the 3 ms gain ramp: a mono source at the listener sounds at 0.707 on both sides.
    Signal left = Measure(s, first + 1000, 8000, 0, 32000);
    Signal right = Measure(s, first + 1000, 8000, 1, 32000);
    // The two factors of about 0.707 nearly give one half: 16000 becomes 11313 after panning, and
    // the RMS of a sine with that peak is about 8000.
    double expected = 16000.0 * (11585.0 / 16384.0) / std::sqrt(2.0);
    EXPECT_NEAR(left.rms, expected, expected * 0.02);
    EXPECT_NEAR(right.rms, expected, expected * 0.02);
    EXPECT_NEAR(left.hz, 1000.0, 5.0);
    EXPECT_TRUE(engine->IsPlaying(e));
}

TEST_F(EndToEnd, MasterFadeAndSuspensionReachTheOutput)
{
    DataHandle sine = LoadSine(32000, 16000.0, 32000);
    EmitterHandle e = engine->CreateEmitter(sine, 0, nullptr);
    engine->Play(e, true, 0.0f);
    size_t first = test::WaitForSound(sink, 8000);
    ASSERT_LT(first + 8000, sink.Samples().size() / 2);
    engine->SetMasterGain(0.5f, 0.0f);
    // The next update (about 100 ms later, or whenever a busy machine runs it) halves the level:
    // stretches are measured until one is below full, then the one after it.
    double full = 16000.0 * (11585.0 / 16384.0) / std::sqrt(2.0);
    Signal half;
    bool lowered = false;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
    while (std::chrono::steady_clock::now() < until) {
        int64_t at = sink.FrameCount();
        ASSERT_TRUE(sink.WaitForFrames(at + 4000, kGenerousMs));
        // The stretch starts at a frame count read before the wait, so its 3200 frames are all new
        // and lie within the 4000 waited for.
        half = Measure(sink.Samples(), static_cast<size_t>(at), 3200, 0, 32000);
        // The flag still describes the previous stretch here. The first low stretch may contain
        // the change itself and so mix both levels; only the one after it is kept for the exact
        // check.
        if (lowered)
            break;
        lowered = half.rms < full * 0.75;
    }
    ASSERT_TRUE(lowered);
    EXPECT_NEAR(half.rms, full / 2, full * 0.03);

    engine->SuspendEngine();
    engine->SuspendEngine();
    EXPECT_TRUE(engine->IsEngineSuspended());
    int64_t frozen = sink.FrameCount();
    // Up to 2047 frames may still arrive after suspension without failing the check. Running
    // output would bring about 4800 in 150 ms, so a device that had not stopped would be noticed.
    EXPECT_FALSE(sink.WaitForFrames(frozen + 2048, 150));
    engine->ResumeEngine();
    // Two suspensions need two resumes, so the first one must leave the output stopped.
    EXPECT_TRUE(engine->IsEngineSuspended());
    EXPECT_FALSE(sink.WaitForFrames(frozen + 2048, 100));
    engine->ResumeEngine();
    EXPECT_FALSE(engine->IsEngineSuspended());
    EXPECT_TRUE(sink.WaitForFrames(frozen + 2048, kGenerousMs));
}
