/*
 * Puts the public engine under load from three threads at once: the test thread makes control
 * calls while the update thread advances emitters and the output thread writes to a paced capture
 * device. Two sources are loaded directly and one is left to the update thread, then short rounds
 * create, alter and stop emitters built on them. Almost no results are checked, so the test shows
 * a race mainly by crashing, hanging or making no progress.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "audex/core/AudexEngine.h"
#include "audex/output/CapturePcmDevice.h"
#include "support/AudexTestSupport.h"

using namespace audex;

namespace {
PcmDevice* FastCapture(void* sink)
{
    CaptureConfig config;
    config.rates = k_nPcmRate48000;  // resampling on the output thread too
    config.fragmentFrames = 256;
    config.paced = true;
    return New<CapturePcmDevice>(static_cast<CaptureSink*>(sink), config);
}
} // namespace

// The game thread drives the engine while the update thread and the output thread run.
TEST(AudexConcurrency, ControlCallsRaceTheUpdateAndOutputThreads)
{
    CaptureSink sink;
    // The factory has to be in place before the engine opens its device, and the sink must outlive
    // the engine because the device writes to it.
    SetPcmDeviceFactory(FastCapture, &sink);
    AudexEngine* engine = AudexEngine::GetAudexEngine();
    engine->Initialize();
    std::vector<int16_t> mono = test::Sine16(1, 22050, 700, 22050, 6000);
    std::vector<int16_t> stereo = test::Sine16(2, 44100, 300, 8820, 6000);
    TrackParams tm{1, 22050, 16, 22050}, ts{2, 44100, 16, 8820};
    // The size is in bytes: 22050 mono samples of two bytes make 44100.
    StreamMemoryBufferParams pm{mono.data(), static_cast<int32_t>(mono.size() * 2), true, false};
    StreamMemoryBufferParams ps{stereo.data(), static_cast<int32_t>(stereo.size() * 2), true, false};
    DataHandle a = engine->LoadDataSource(0, &pm, 0, &tm, 1);
    DataHandle b = engine->LoadDataSource(0, &ps, 0, &ts, 2);
    DataHandle c = engine->LoadDataSourceAsync(0, &pm, 0, &tm, 3, AudexSourceLoading_Raw);
    engine->SetPriorityBank(0, -100, 3, PriorityBankBehavior_StealOldest);

    // A number of rounds that overlap the update and output threads' work, bounded by a generous
    // time rather than a short one that a busy machine fills with few rounds.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int round = 0;
    std::vector<EmitterHandle> live;
    // Leaving early needs both 200 rounds and some captured output; otherwise the deadline ends
    // the loop and the checks below fail.
    while ((round < 200 || sink.FrameCount() == 0) && std::chrono::steady_clock::now() < until) {
        // The third source may still be loading in early rounds, so creation can give an invalid
        // handle, which the calls below must tolerate.
        DataHandle const& d = (round % 3 == 0) ? a : (round % 3 == 1 ? b : c);
        EmitterHandle e = (round & 1) ? engine->CreateEmitterAsync(d, round % 5, nullptr)
                                      : engine->CreateEmitter(d, round % 5, nullptr);
        engine->Play(e, round % 4 == 0, 0.05f);
        engine->Set3DEmitterPosition(e, static_cast<float>(round % 7), 0, -1);
        engine->SetGain(e, 0.5f, 0.1f);
        engine->SetPitch(e, 1.0f + 0.1f * (round % 3), 0.1f);
        engine->SetGroupGain(0xFu, (round % 2) ? 0.7f : 1.0f, 0.05f);
        engine->Set3DListenerPosition(0, 0, static_cast<float>(round % 3));
        live.push_back(e);
        // Six handles stay live: the seventh, in round 6, pushes out the oldest, by Stop in even
        // rounds and KillEmitter in odd ones.
        if (live.size() > 6) {
            if (round % 2)
                engine->KillEmitter(live.front());
            else
                engine->Stop(live.front(), 0.0f);
            live.erase(live.begin());
        }
        if (round % 10 == 5) {
            engine->SuspendEngine();
            engine->PauseAllEmitters(0xFFFFFFFFu, 0.0f);
            engine->ResumeEngine();
            engine->ResumeAllEmitters(0xFFFFFFFFu, 0.0f);
        }
        DebugInfo info;
        engine->GetDebugInfo(info);
        ++round;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    EXPECT_GE(round, 200);
    EXPECT_GT(sink.FrameCount(), 0);
    // Handles are emptied while the engine they refer to still exists.
    live.clear();
    a = b = c = DataHandle();
    AudexEngine::DestroyAudexEngine();
    SetPcmDeviceFactory(nullptr, nullptr);
}
