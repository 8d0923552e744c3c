/*
 * Checks how emitters are fed and positioned, and what the engine reports about them, using one
 * second of mono 16-bit sound at 32000 Hz. The fixture loads the source once, and each test
 * creates its own emitter from it. At this rate one second is 64000 bytes, which is the basis of
 * the offsets and upload sizes expected here.
 */
#include <gtest/gtest.h>

#include "audex/emitter/EmitterObj.h"
#include "support/AudexTestSupport.h"

using namespace audex;

namespace {
struct Feed : ::testing::Test, test::FakeDriverHolder, test::EngineFixtureBase {
    Feed() : EngineFixtureBase(driver)
    {
        pcm = test::Sine16(1, 32000, 1000, 32000, 1000);
        data = LoadPcm(pcm, 1, 32000);
    }
    std::vector<int16_t> pcm;
    DataHandle data;
};
} // namespace

TEST_F(Feed, DeferredEmitterMakesItsCursorAtTheFirstUpdate)
{
    // The handle is valid at once but not ready. Play may be asked in that gap, and the first
    // update both prepares the emitter and starts its voice.
    EmitterHandle e = engine->CreateEmitterAsync(data, 0, nullptr);
    ASSERT_NE(e.GetId(), -1);
    EXPECT_TRUE(engine->IsValid(e));
    EXPECT_FALSE(engine->IsReady(e));
    engine->Play(e, false, 0.0f);
    engine->UpdateEmitters(0.1f);
    EXPECT_TRUE(engine->IsReady(e));
    EXPECT_EQ(driver->Last()->plays, 1);
    // Memory PCM and a referencing voice: the whole sound goes up as one reference.
    EXPECT_EQ(driver->Last()->uploads, 1);
    EXPECT_EQ(driver->Last()->uploadedBytes, 64000);
}

TEST_F(Feed, PlayCursorSeeksAndReportsSeconds)
{
    EmitterHandle e = engine->CreateEmitter(data, 0, nullptr);
    test::FakeVoice* voice = driver->Last();
    engine->SetPlayCursor(e, 0.5f);
    // 0.5 s * 32000 frames * 2 bytes = 32000.
    EXPECT_EQ(voice->byteOffset, 32000);
    EXPECT_EQ(voice->resets, 1);
    EXPECT_FLOAT_EQ(engine->GetPlayCursor(e), 0.5f);
    // Negative times are clamped to the start.
    engine->SetPlayCursor(e, -3.0f);
    EXPECT_EQ(voice->byteOffset, 0);

    engine->Play(e, false, 0.0f);
    engine->UpdateEmitters(0.1f);
    engine->Pause(e, 0.0f);
    engine->UpdateEmitters(0.1f);
    engine->SetPlayCursor(e, 0.25f);  // a paused emitter ends up stopped
    EXPECT_EQ(static_cast<EmitterObj*>(e.GetObjectPointer())->GetTargetState(), 3);
}

TEST_F(Feed, DebugOutputListsSourcesAndTheirEmitters)
{
    EmitterHandle e = engine->CreateEmitter(data, 0, nullptr);
    engine->UpdateSources();
    engine->UpdateEmitters(0.1f);
    test::LogCapture log;
    engine->PrintDebug();
    EXPECT_TRUE(log.Contains("#    Data source Id : 1"));
    EXPECT_TRUE(log.Contains("#    Duration : 1.000 s"));
    EXPECT_TRUE(log.Contains("#    Emitter Id : 1"));
    // The emitter counts as active although it was never played.
    EXPECT_TRUE(log.Contains("#    Active Emitter : 1"));
    DebugInfo info;
    engine->GetDebugInfo(info);
    EXPECT_EQ(info.dataSourceCount, 1);
    EXPECT_EQ(info.emitterCount, 1);
    EXPECT_EQ(info.reserved, -1);
}
