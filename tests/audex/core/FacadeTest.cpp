/*
 * Checks the public AudexEngine, which forwards calls to an internal engine held in an atomic
 * pointer. The tests cover its states in turn: without an internal engine, created but not
 * initialised, initialised with its update thread, destroyed and created again, and started with a
 * device that fails to open. The engine and the device factory are global, so each test must
 * destroy the engine and reset any factory it installed before the next one runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "audex/core/AudexEngine.h"
#include "audex/output/CapturePcmDevice.h"
#include "support/AudexTestSupport.h"
#include "vnf/console/Console.h"

using namespace audex;

namespace {
PcmDevice* CaptureFactory(void* sink)
{
    CaptureConfig config;
    config.paced = true;
    return New<CapturePcmDevice>(static_cast<CaptureSink*>(sink), config);
}

struct Facade : ::testing::Test {
    // Initialize is left to the tests, since some of them need the state before it.
    Facade()
    {
        SetPcmDeviceFactory(CaptureFactory, &sink);
        engine = AudexEngine::GetAudexEngine();
    }
    ~Facade() override
    {
        AudexEngine::DestroyAudexEngine();
        SetPcmDeviceFactory(nullptr, nullptr);
    }
    CaptureSink sink;
    AudexEngine* engine;
};
} // namespace

TEST_F(Facade, ForwardersGiveTheirDefaultsWithoutTheInternalEngine)
{
    // The internal engine is set aside so that the forwarders find null. It must be put back below
    // for the fixture to destroy it; the checks in between are EXPECT, since a failed ASSERT would
    // return and skip that step.
    AudexEngineInternal* internal = AudexEngine::m_internal.exchange(nullptr);
    {
        test::LogCapture log;
        EXPECT_EQ(engine->LoadDataSource(0, nullptr, 0, nullptr, 0).GetId(), -1);
        EmitterHandle e;
        EXPECT_TRUE(engine->IsDone(e));
        EXPECT_EQ(engine->GetPriority(e), -1073741824);
        EXPECT_EQ(engine->GetUserData(e).value, 0xFFFFFFFFu);
        EXPECT_EQ(engine->GetOutputMode(), -1);
        EXPECT_EQ(engine->RegisterDecoderType(DecoderRawFactory), -1);
        float x = 5.0f;
        // With nothing to ask, the getter leaves its output arguments as they were.
        engine->Get3DListenerPosition(x, x, x);
        EXPECT_EQ(x, 5.0f);
        // The seven calls above each log once. The next group must give its defaults silently, so
        // the log is cleared first.
        EXPECT_EQ(log.Count("AudexInternal doesn't exist"), 7);

        log.Clear();
        EXPECT_TRUE(engine->IsEngineSuspended());
        EXPECT_EQ(engine->GetAllEmitters(&e, 1), 0);
        EXPECT_FALSE(engine->RegisterExternalDataGenerator(nullptr, "AUX1"));
        engine->SuspendEngine();
        EXPECT_TRUE(log.Lines().empty());
    }
    AudexEngine::m_internal.store(internal);
}

TEST_F(Facade, InitializeOnceRegistersTheTypesAndStartsTheUpdateThread)
{
    engine->Initialize();
    EXPECT_TRUE(engine->HasUpdateThread());
    test::LogCapture log;
    engine->Initialize();
    EXPECT_TRUE(log.Contains("Audex already initialized"));
    // Decoder ids 0..5 are taken (5 empty), stream ids 0..1.
    EXPECT_EQ(engine->RegisterDecoderType(DecoderRawFactory), 6);
    EXPECT_EQ(engine->RegisterStreamType(StreamMemoryBufferFactory), 2);
    TrackParams t{1, 32000, 16, 4};
    short pcm[4] = {1, 2, 3, 4};
    StreamMemoryBufferParams p{pcm, 8, true, false};
    // Id 5 is occupied but has no decoder, so it fails, while id 6 was given the raw decoder just
    // above and works.
    EXPECT_EQ(engine->LoadDataSource(0, &p, 5, &t, 0).GetId(), -1);
    EXPECT_NE(engine->LoadDataSource(0, &p, 6, &t, 0).GetId(), -1);

    log.Clear();
    // With the update thread running, manual updates are refused with a message.
    engine->Update(0.1f);
    engine->UpdateSources();
    engine->UpdateEmitters(0.1f);
    EXPECT_TRUE(log.Contains("Update cannot be call when threading is enabled"));
    EXPECT_TRUE(log.Contains("UpdateSources cannot be call when threading is enabled"));
    EXPECT_TRUE(log.Contains("UpdateEmitters cannot be call when threading is enabled"));
}

TEST_F(Facade, BeforeInitializeNothingLoads)
{
    short pcm[4] = {};
    StreamMemoryBufferParams p{pcm, 8, true, false};
    TrackParams t{1, 32000, 16, 4};
    // Type 0 is valid only after Initialize has registered the built-in types.
    EXPECT_EQ(engine->LoadDataSource(0, &p, 0, &t, 0).GetId(), -1);
}

namespace {
std::string gConsoleText;
void KeepConsoleText(char const* piece)
{
    // Text is appended because one message may arrive in several pieces. The sink is a plain
    // function pointer, so the text is kept in a global.
    gConsoleText += piece;
}
} // namespace

TEST(AudexFacadeLifecycle, StartTraceOnlyWithTheConsoleOn)
{
    vnf::detail::ConsoleSink const oldSink = vnf::detail::SetConsoleSink(&KeepConsoleText);
    for (bool const on : {false, true}) {
        SCOPED_TRACE(on ? "console on" : "console off");
        // The switch and the sink are process-wide, so the old values are restored for later
        // tests.
        bool const old = vnf::Console::SetOutputDebugString(on);
        gConsoleText.clear();
        testing::internal::CaptureStdout();
        AudexEngine::GetAudexEngine();
        AudexEngine::DestroyAudexEngine();
        std::string const out = testing::internal::GetCapturedStdout();
        vnf::Console::SetOutputDebugString(old);
        // The trace must stay off standard output in both passes; only the console sink may
        // receive it, and only when switched on.
        EXPECT_EQ(out.find("AUDEX: Internal init."), std::string::npos) << out;
        EXPECT_EQ(gConsoleText, on ? "AUDEX: Internal init.\n" : "");
    }
    vnf::detail::SetConsoleSink(oldSink);
}

TEST(AudexFacadeLifecycle, DestroyTwiceIsHarmlessAndANewEngineFollows)
{
    AudexEngine* first = AudexEngine::GetAudexEngine();
    ASSERT_NE(first, nullptr);
    AudexEngine::DestroyAudexEngine();
    // The second call finds no engine and must do nothing.
    AudexEngine::DestroyAudexEngine();
    EXPECT_EQ(AudexEngine::GetInternal(), nullptr);
    AudexEngine* second = AudexEngine::GetAudexEngine();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(AudexEngine::GetInternal(), nullptr);
    AudexEngine::DestroyAudexEngine();
}

TEST(AudexFacadeLifecycle, FailedDeviceOpenStopsDriverInitialisation)
{
    // A lambda without captures converts to the plain function pointer that the factory setter
    // takes, so the sink travels through the void pointer.
    auto failing = [](void* sink) -> PcmDevice* {
        CaptureConfig config;
        config.openError = -19;
        return New<CapturePcmDevice>(static_cast<CaptureSink*>(sink), config);
    };
    CaptureSink sink;
    SetPcmDeviceFactory(failing, &sink);
    test::LogCapture log;
    AudexEngine* engine = AudexEngine::GetAudexEngine();
    engine->Initialize();
    EXPECT_TRUE(log.Contains("no sound device: playing without sound"));
    // Nothing more was tried on the device and no voice can be made.
    EXPECT_EQ(sink.WriteCount(), 0);
    std::vector<int16_t> pcm = test::Sine16(1, 32000, 1000, 320, 1000);
    TrackParams t{1, 32000, 16, 320};
    StreamMemoryBufferParams p{pcm.data(), 640, true, false};
    // Loading does not depend on the device, so it still succeeds; creating an emitter needs a
    // voice and fails.
    DataHandle d = engine->LoadDataSource(0, &p, 0, &t, 0);
    EXPECT_NE(d.GetId(), -1);
    EXPECT_EQ(engine->CreateEmitter(d, 0, nullptr).GetId(), -1);
    // The handle is released before the engine that owns its source goes away.
    d = DataHandle();
    AudexEngine::DestroyAudexEngine();
    SetPcmDeviceFactory(nullptr, nullptr);
}
