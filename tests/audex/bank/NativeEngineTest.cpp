#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "BankFixture.h"
#include "audex/core/AudexEngine.h"
#include "audex/output/CapturePcmDevice.h"
#include "support/AudexTestSupport.h"

using namespace audex;
using namespace banktest;

namespace {

// Waits end as soon as the output thread has written the frames; the bound only keeps a broken
// run finite.
constexpr unsigned kGenerousMs = 20000;

PcmDevice* PacedCapture(void* sink)
{
    CaptureConfig config;
    config.rates = k_nPcmRate32000;
    config.paced = true;
    return New<CapturePcmDevice>(static_cast<CaptureSink*>(sink), config);
}

// Frames of the left channel from `from` on that hold value within tolerance, counted until the
// first frame that does not.
size_t RunOf(std::vector<int16_t> const& s, size_t from, int value, int tolerance)
{
    size_t n = 0;
    for (size_t i = from; i < s.size() / 2 && std::abs(s[2 * i] - value) <= tolerance; ++i)
        ++n;
    return n;
}

size_t FindLevel(std::vector<int16_t> const& s, size_t from, int value, int tolerance, size_t run)
{
    for (size_t i = from; i < s.size() / 2; ++i)
        if (std::abs(s[2 * i] - value) <= tolerance && RunOf(s, i, value, tolerance) >= run)
            return i;
    return s.size();
}

// A bank played by the engine to the capture device: its first state's level sounds, and a
// state change made through the engine is heard as the other segment's level.
TEST(NativeEngine, ABankPlaysThroughTheEngineAndChangesStateOnRequest)
{
    CaptureSink sink;
    SetPcmDeviceFactory(PacedCapture, &sink);
    AudexEngine* engine = AudexEngine::GetAudexEngine();
    engine->Initialize();
    vntools::BankRule now;
    vntools::NativeBankSpec spec =
        StatePerSegment({{Level(32000, 8000), {}}, {Level(32000, -4000), {}}}, 0, {now});
    spec.sampleRate = 32000;
    std::string bytes = vntools::WriteNativeBank(spec).bytes;
    StreamMemoryBufferParams memory{bytes.data(), static_cast<int32_t>(bytes.size()), true, false};
    DataHandle data = engine->LoadDataSource(0, &memory, 4, nullptr, 0);
    ASSERT_NE(data.GetId(), -1);
    EmitterHandle e = engine->CreateEmitter(data, 0, nullptr);
    ASSERT_NE(e.GetId(), -1);
    engine->Play(e, false, 0.0f);
    ASSERT_TRUE(sink.WaitForFrames(sink.FrameCount() + 12000, kGenerousMs));
    // A mono source at the listener sounds at 0.707 of its level on both sides.
    int const calm = static_cast<int>(std::lround(8000 * 11585.0 / 16384.0));
    int const fight = static_cast<int>(std::lround(-4000 * 11585.0 / 16384.0));
    std::vector<int16_t> before = sink.Samples();
    size_t calmAt = FindLevel(before, 0, calm, 3, 2000);
    // The device keeps the clock: after a stall on a loaded machine it takes silence quickly
    // until the engine's thread has started the emitter, so more may be needed.
    auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
    while (calmAt >= before.size() / 2 && std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(sink.WaitForFrames(sink.FrameCount() + 4000, kGenerousMs));
        before = sink.Samples();
        calmAt = FindLevel(before, 0, calm, 3, 2000);
    }
    ASSERT_LT(calmAt, before.size() / 2) << "the first state's segment never sounded";
    EXPECT_NEAR(before[2 * calmAt + 1], calm, 3);

    int64_t asked = sink.FrameCount();
    engine->SetInteractiveMusicState(e, "s1");
    ASSERT_TRUE(sink.WaitForFrames(asked + 16000, kGenerousMs));
    std::vector<int16_t> after = sink.Samples();
    size_t fightAt = FindLevel(after, calmAt, fight, 3, 2000);
    ASSERT_LT(fightAt, after.size() / 2) << "the requested state was never heard";
    // Heard within half a second of the request: rewinding skips the queued audio.
    EXPECT_LT(static_cast<int64_t>(fightAt), asked + 16000);
    EXPECT_TRUE(engine->IsPlaying(e));

    AudexEngine::DestroyAudexEngine();
    SetPcmDeviceFactory(nullptr, nullptr);
}

} // namespace
