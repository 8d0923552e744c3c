/*
 * Drives emitters through the engine over a fake driver whose voices count their plays, pauses,
 * stops, resets and uploads. Play, Pause, Resume and Stop only record what is wanted, and the
 * voice follows in a later UpdateEmitters. The tests therefore make a request, advance time with
 * Step, and then compare the emitter's state and gain with the voice's counters. driver->Last()
 * gives the newest voice, so a test with several emitters must read it before making the next one.
 */
#include <gtest/gtest.h>

#include <string>

#include "audex/emitter/EmitterObj.h"
#include "support/AudexTestSupport.h"

using namespace audex;

namespace {
// The driver holder must stay ahead of the engine base: bases are built in this order, and
// EngineFixtureBase takes the driver in its constructor.
struct Emitters : ::testing::Test, test::FakeDriverHolder, test::EngineFixtureBase {
    Emitters() : EngineFixtureBase(driver) {}
    // Creates a mono emitter at 32000 Hz, where 32000 frames last one second and 3200 last one
    // Step. Each call overwrites pcm and data, so data then names only the newest source.
    EmitterHandle Make(int frames = 32000, int group = 0)
    {
        pcm = test::Sine16(1, 32000, 1000, frames, 8000);
        data = LoadPcm(pcm, 1, 32000, group);
        return engine->CreateEmitter(data, 0, nullptr);
    }
    EmitterObj* Obj(EmitterHandle const& h) { return static_cast<EmitterObj*>(h.GetObjectPointer()); }
    void Step(int n = 1)
    {
        // Each update stands for 0.1 s, the unit behind the expected fade values below.
        for (int i = 0; i < n; ++i)
            engine->UpdateEmitters(0.1f);
    }
    std::vector<int16_t> pcm;
    DataHandle data;
};
} // namespace

TEST_F(Emitters, PlayStartsTheVoiceAtTheNextUpdateWithFullGain)
{
    EmitterHandle e = Make();
    EXPECT_TRUE(engine->IsDone(e));
    EXPECT_EQ(engine->GetStatus(e), 4);
    engine->Play(e, false, 0.0f);
    EXPECT_FALSE(engine->IsDone(e));
    EXPECT_TRUE(engine->IsPlaying(e));
    // IsPlaying is already true from the request alone, yet the voice has not been started.
    EXPECT_EQ(driver->Last()->plays, 0);
    Step();
    EXPECT_EQ(driver->Last()->plays, 1);
    EXPECT_EQ(Obj(e)->GetState(), 1);
    EXPECT_FLOAT_EQ(driver->Last()->gain, 1.0f);
    EXPECT_EQ(engine->GetStatus(e), 1);
    EXPECT_GT(driver->Last()->uploads, 0);
}

TEST_F(Emitters, StateTable)
{
    // The scripts are lambdas without captures, so they fit a plain function pointer and get the
    // engine and fixture as arguments. In the expected values 1 is playing, 2 paused, 3 stopped
    // and 0 never started.
    struct Case {
        char const* name;
        void (*script)(AudexEngineInternal*, EmitterHandle const&, Emitters*);
        int state, target, voicePauses, voiceStops;
    };
    Case const cases[] = {
        {"pause then resume before the fade ends never pauses the voice",
         [](AudexEngineInternal* en, EmitterHandle const& e, Emitters* t) {
             en->Play(e, false, 0.0f);
             t->Step(2);
             en->Pause(e, 0.5f);
             t->Step();
             // Only 0.1 s of the 0.5 s fade has passed, so the voice has not been paused when the
             // resume arrives.
             en->Resume(e, 0.2f);
             t->Step(3);
         },
         1, 1, 0, 0},
        {"pause waits for its fade, then pauses the voice",
         [](AudexEngineInternal* en, EmitterHandle const& e, Emitters* t) {
             en->Play(e, false, 0.0f);
             t->Step(2);
             // The 0.2 s fade needs two updates; four leave room for the pause that follows it.
             en->Pause(e, 0.2f);
             t->Step(4);
         },
         2, 2, 1, 0},
        {"stop on a paused emitter stops it without a fade",
         [](AudexEngineInternal* en, EmitterHandle const& e, Emitters* t) {
             en->Play(e, false, 0.0f);
             t->Step(2);
             en->Pause(e, 0.0f);
             t->Step(2);
             // The 5 s fade must be ignored, since a paused emitter is silent: a single update is
             // enough to reach the stopped state.
             en->Stop(e, 5.0f);
             t->Step();
         },
         3, 3, 1, 1},
        {"stop before any update cancels the play",
         [](AudexEngineInternal* en, EmitterHandle const& e, Emitters* t) {
             en->Play(e, false, 0.0f);
             en->Stop(e, 0.0f);
             t->Step(2);
         },
         0, 0, 0, 0},
    };
    for (Case const& c : cases) {
        EmitterHandle e = Make();
        test::FakeVoice* voice = driver->Last();
        c.script(engine, e, this);
        EXPECT_EQ(Obj(e)->GetState(), c.state) << c.name;
        EXPECT_EQ(Obj(e)->GetTargetState(), c.target) << c.name;
        EXPECT_EQ(voice->pauses, c.voicePauses) << c.name;
        EXPECT_EQ(voice->stops, c.voiceStops) << c.name;
        // This extra check finds its case by the start of the name, so renaming that case would
        // silently drop it.
        if (std::string(c.name).rfind("stop before", 0) == 0) {
            EXPECT_EQ(voice->plays, 0) << c.name;
        }
        engine->KillEmitter(e);
    }
}

// A one-shot that ran out is reset by the update after the one that saw its end; a replay asked
// at any time after the end starts at the first update that follows, reset and all.
TEST_F(Emitters, AReplayOfAnEndedOneShotStartsAtTheFirstUpdateAfterItIsAsked)
{
    struct Case {
        char const* name;
        int updatesBefore;  // between the update that saw the end and the replay
    } const cases[] = {
        {"asked before its reset", 0},
        {"asked after its reset", 1},
        {"asked later still", 3},
    };
    for (Case const& c : cases) {
        EmitterHandle e = Make(3200);
        test::FakeVoice* voice = driver->Last();
        engine->Play(e, false, 0.0f);
        Step();
        ASSERT_EQ(voice->plays, 1) << c.name;
        voice->starved = true;  // the voice played everything it was given
        Step();
        EXPECT_FALSE(engine->IsPlaying(e)) << c.name;
        int const uploads = voice->uploads;
        // With zero updates the replay is asked while the reset of the ended sound is still due;
        // otherwise that reset has already happened.
        Step(c.updatesBefore);
        // The flag must be cleared before the replay, or the voice would go on reporting that it
        // ran dry.
        voice->starved = false;
        engine->Play(e, false, 0.0f);
        Step();
        // One reset in every case: the update that starts the replay must neither skip a reset
        // still due nor repeat one already done.
        EXPECT_EQ(voice->resets, 1) << c.name;
        EXPECT_EQ(voice->plays, 2) << c.name;
        EXPECT_EQ(Obj(e)->GetState(), 1) << c.name;
        EXPECT_EQ(engine->GetStatus(e), 1) << c.name;
        EXPECT_GT(voice->uploads, uploads) << c.name << ": the replay is fed from its start";
        engine->KillEmitter(e);
        Step();
    }
}

TEST_F(Emitters, PauseFadeValueCarriesIntoTheResume)
{
    EmitterHandle e = Make();
    engine->Play(e, false, 0.0f);
    Step(2);
    engine->Pause(e, 0.5f);
    Step();
    // After 0.1 s of a 0.5 s fade the gain is 1 - 0.1 / 0.5 = 0.8.
    EXPECT_NEAR(engine->GetGain(e), 0.8f, 1e-5f);
    // The resume climbs from 0.8 rather than from 0. It covers the missing 0.2 in 0.2 s, giving
    // 0.9 and then 1.0.
    engine->Resume(e, 0.2f);
    Step();
    EXPECT_NEAR(engine->GetGain(e), 0.9f, 1e-5f);
    Step();
    EXPECT_NEAR(engine->GetGain(e), 1.0f, 1e-5f);
}

TEST_F(Emitters, ALongerStopKeepsTheShorterFadeAndAShorterOneRestartsIt)
{
    EmitterHandle e = Make();
    engine->Play(e, false, 0.0f);
    Step(2);
    engine->Stop(e, 1.0f);
    Step();
    // The first fade has 0.9 s left at gain 0.9, so a 2 s stop is longer and changes nothing. The
    // next update brings 0.8.
    engine->Stop(e, 2.0f);
    Step();
    EXPECT_NEAR(engine->GetGain(e), 0.8f, 1e-5f);  // still the 1 s fade
    // Shorter than the 0.8 s remaining, so the fade restarts from 0.8 and reaches zero in one
    // update. The voice's stop is checked one update later.
    engine->Stop(e, 0.1f);
    Step();
    EXPECT_NEAR(engine->GetGain(e), 0.0f, 1e-5f);
    Step();
    EXPECT_EQ(driver->Last()->stops, 1);
}

TEST_F(Emitters, PitchIsReportedAtOnceAndFadedByUpdates)
{
    EmitterHandle e = Make();
    engine->SetPitch(e, 2.0f, 1.0f);
    // Before any update the getter returns the target; afterwards it returns the faded value, 1 +
    // (2 - 1) * 0.1 / 1 = 1.1.
    EXPECT_FLOAT_EQ(engine->GetPitch(e), 2.0f);
    Step();
    EXPECT_NEAR(engine->GetPitch(e), 1.1f, 1e-5f);
    EXPECT_NEAR(driver->Last()->pitch, 1.1f, 1e-5f);
}

TEST_F(Emitters, AOneShotWithoutHandlesIsSweptWhenItRunsOut)
{
    int64_t id;
    test::FakeVoice* voice;
    {
        // The handle lives only in this inner scope, so the playing emitter is left without one.
        EmitterHandle e = Make(3200);
        id = e.GetId();
        voice = driver->Last();
        engine->Play(e, false, 0.0f);
        Step();
    }
    EmitterHandle probe(id, &AudexEngineInternal::s_audexEngineInternal, nullptr, 0, 0);
    Step();
    EXPECT_TRUE(engine->IsValid(probe));
    // The probe is cleared first, so that no handle refers to the emitter when its sound runs out.
    probe = EmitterHandle();
    voice->starved = true;  // the voice played everything it was given
    int destroyed = driver->destroyed;
    Step();
    EXPECT_EQ(driver->destroyed, destroyed + 1);
}

TEST_F(Emitters, GroupOperationsAndRanges)
{
    test::LogCapture log;
    EmitterHandle a = Make(32000, 1);
    EmitterHandle b = Make(32000, 2);
    // The first argument is a mask with one bit per group, so 1u << 2 reaches group 2 and not
    // group 1.
    engine->PlayAllEmitters(1u << 2, 0.0f);
    EXPECT_FALSE(engine->IsPlaying(a));
    EXPECT_TRUE(engine->IsPlaying(b));
    engine->SetGroup(a, 32);
    EXPECT_TRUE(log.Contains("Emitter group Id cannot be 32 (needs 0~31), set to k_nAudexGroupId_default"));
    EXPECT_EQ(engine->GetGroup(a), 0);
    EmitterHandle all[1];
    // Two emitters exist but the array has one slot: the count stops at the capacity, and the
    // first one made is returned.
    EXPECT_EQ(engine->GetAllEmitters(all, 1), 1);
    EXPECT_EQ(all[0].GetId(), a.GetId());
    EmitterHandle list[4];
    // data was replaced by the second Make, so only b belongs to it.
    EXPECT_EQ(engine->GetEmitterHandles(data, list, 4), 1);
    EXPECT_EQ(list[0].GetId(), b.GetId());
}

TEST_F(Emitters, ThreeDParametersReachMonoVoicesOnlyAndBadIdsAreRefused)
{
    test::LogCapture log;
    EmitterHandle e = Make();
    engine->Set3DEmitterParameterf(e, 7, 12.0f);
    float seven = 0;
    engine->Get3DEmitterParameterf(e, 7, seven);
    EXPECT_EQ(seven, 12.0f);
    engine->Set3DEmitterParameterf(e, 0, 1.0f);
    EXPECT_TRUE(log.Contains("Emitter parameter 0 doesn't take an f32 as value"));
    engine->Set3DEmitterParameteri(e, 11, 1);
    EXPECT_TRUE(log.Contains("Emitter parameter 11 doesn't exist"));
    Step();
    std::vector<int> sent = driver->Last()->params3D;
    // Parameter 7 is stored and can be read back, but it is not among those sent to the voice.
    EXPECT_EQ(sent, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 8, 9, 10}));

    std::vector<int16_t> stereo = test::Sine16(2, 32000, 500, 3200, 8000);
    DataHandle d = LoadPcm(stereo, 2, 32000);
    EmitterHandle s = engine->CreateEmitter(d, 0, nullptr);
    Step();
    // The stereo voice receives no 3D parameters at all.
    EXPECT_TRUE(driver->Last()->params3D.empty());
}

TEST_F(Emitters, MusicStateNameIsCopiedBounded)
{
    EmitterHandle e = Make();
    std::string longName(80, 'm');
    Obj(e)->SetInteractiveMusicStateChange(longName.c_str());
    char out[64] = {};
    EXPECT_TRUE(Obj(e)->GetMusicState(out, sizeof out));
    // The name is cut to 37 characters although out has room for 63, so the limit lies in the
    // emitter and not in the caller's buffer.
    EXPECT_EQ(std::string(out), std::string(37, 'm'));
    Obj(e)->SetInteractiveMusicStateChange("calm");
    Obj(e)->GetMusicState(out, sizeof out);
    // A shorter name must leave nothing of the longer one behind.
    EXPECT_STREQ(out, "calm");
}

TEST_F(Emitters, BufferSizesFollowTheReferenceRules)
{
    // Not a reference pair: a quarter second rounded down to whole frames.
    pcm = test::Sine16(1, 22050, 440, 22050, 1000);
    // 22050 mono frames of two bytes make 44100 bytes.
    StreamMemoryBufferParams p{pcm.data(), 44100, true, false};
    TrackParams t{1, 22050, 16, 22050};
    data = engine->LoadDataSource(0, &p, 0, &t, 0);
    test::FakeVoice* voice = nullptr;
    EmitterHandle copying;
    {
        // Voices that do not take references get one block of a quarter second.
        struct NoRef : test::FakeDriver {
            DriverSourceInterface* CreateDriverSource(void* a, void* b, int c) override
            {
                auto* v = static_cast<test::FakeVoice*>(test::FakeDriver::CreateDriverSource(a, b, c));
                v->reference = false;
                return v;
            }
        };
        // The driver is swapped before the emitter is created, so its voice comes from NoRef. From
        // here on the voice must be looked up through the engine, not through the fixture's
        // driver.
        engine->SetDriver(New<NoRef>());
        copying = engine->CreateEmitter(data, 0, nullptr);
        voice = static_cast<test::FakeDriver*>(engine->GetDriver())->Last();
    }
    ASSERT_NE(voice, nullptr);
    // A quarter of 44100 bytes is 11025, which would split a two-byte frame, so it is rounded down
    // to 11024.
    EXPECT_EQ(Obj(copying)->GetBufferSize(), 11024);
    EXPECT_EQ(Obj(copying)->GetBufferCount(), 1);
    engine->KillEmitter(copying);
}
