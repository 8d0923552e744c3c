/*
 * Checks engine-wide settings: group and master gains, 3D parameters, suspension and time steps.
 * The internal engine runs on a fake driver without threads, so each UpdateEmitters call is one
 * exact step of time. Setters record a request, updates carry it towards the emitters and the
 * driver, and the tests compare the getters with what the driver recorded.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "audex/emitter/EmitterObj.h"
#include "support/AudexTestSupport.h"

using namespace audex;

namespace {
struct Params : ::testing::Test, test::FakeDriverHolder, test::EngineFixtureBase {
    // Bases are constructed in the order listed, so FakeDriverHolder must come before
    // EngineFixtureBase for the driver to exist when it is passed on.
    Params() : EngineFixtureBase(driver) {}
    std::vector<int16_t> pcm = test::Sine16(1, 32000, 1000, 32000, 8000);
};
} // namespace

TEST_F(Params, GroupFadeReachesItsTargetOverTheFadeTimeWhileGetReturnsTheTarget)
{
    DataHandle d0 = LoadPcm(pcm, 1, 32000, 0);
    DataHandle d2 = LoadPcm(pcm, 1, 32000, 2);
    EmitterHandle e0 = engine->CreateEmitter(d0, 0, nullptr);
    EmitterHandle e2 = engine->CreateEmitter(d2, 0, nullptr);
    engine->Play(e0, true, 0.0f);
    engine->Play(e2, true, 0.0f);
    // Mask 3 covers groups 0 and 1, so the emitter in group 2 serves as the control.
    engine->SetGroupGain(3u, 0.5f, 2.0f);
    EXPECT_FLOAT_EQ(engine->GetGroupGain(0), 0.5f);
    EXPECT_FLOAT_EQ(engine->GetGroupGain(2), 1.0f);
    std::vector<float> seen;
    // The fade drops 0.5 over 2 s, or 0.025 per step: ten steps reach 0.75 and twenty reach 0.5.
    // The extra step absorbs rounding in the summed time, after which the target must be exact.
    for (int i = 0; i < 21; ++i) {
        engine->UpdateEmitters(0.1f);
        seen.push_back(engine->GetGain(e0));
    }
    EXPECT_NEAR(seen[9], 0.75f, 0.01f);   // halfway after one second
    EXPECT_NEAR(seen[19], 0.5f, 0.01f);
    EXPECT_FLOAT_EQ(seen[20], 0.5f);
    // Sorted when read backwards means that the gain did not rise at any step.
    EXPECT_TRUE(std::is_sorted(seen.rbegin(), seen.rend()));
    EXPECT_FLOAT_EQ(engine->GetGain(e2), 1.0f);

    // The master multiplies every group; a new fade starts from the value reached.
    engine->SetMasterGain(0.5f, 0.0f);
    engine->UpdateEmitters(0.1f);
    engine->UpdateEmitters(0.1f);
    // Group 0 gives 0.5 * 0.5 = 0.25, while the untouched group 2 gives 1 * 0.5.
    EXPECT_FLOAT_EQ(engine->GetGain(e0), 0.25f);
    EXPECT_FLOAT_EQ(engine->GetGain(e2), 0.5f);
    EXPECT_FLOAT_EQ(driver->voices[1]->gain, 0.5f);
}

TEST_F(Params, GainsAreClampedAndOddRequestsLogged)
{
    test::LogCapture log;
    engine->SetMasterGain(1.5f, 0.0f);
    EXPECT_TRUE(log.Contains("Trying to set master gain higher than 1, set to 1"));
    EXPECT_FLOAT_EQ(engine->GetMasterGain(), 1.0f);
    engine->SetGroupGain(0u, 0.3f, 0.0f);
    EXPECT_TRUE(log.Contains("No group set to set gain to"));
    // Mask 4 is bit 2, which is why group 2 reads 0 afterwards. Group numbers outside the mask,
    // such as 32 and -1, also read as 0.
    engine->SetGroupGain(4u, -1.0f, 0.0f);
    EXPECT_TRUE(log.Contains("Trying to set groups 0x4 gain lower than 0, set to 0"));
    EXPECT_FLOAT_EQ(engine->GetGroupGain(2), 0.0f);
    EXPECT_FLOAT_EQ(engine->GetGroupGain(32), 0.0f);
    EXPECT_FLOAT_EQ(engine->GetGroupGain(-1), 0.0f);
}

TEST_F(Params, ChangedGeneralParametersReachTheDriverOnceAtTheNextUpdate)
{
    test::LogCapture log;
    engine->Set3DGeneralParameteri(DistanceModel, 4);
    engine->Set3DListenerPosition(1, 2, 3);
    engine->UpdateEmitters(0.1f);
    EXPECT_EQ(driver->params3D, (std::vector<int>{DistanceModel, ListenerPosition}));
    // A second update with no new change must send nothing, so the record stays at two entries.
    engine->UpdateEmitters(0.1f);
    EXPECT_EQ(driver->params3D.size(), 2u);

    // Setters check the parameter's type and range. A refused call leaves the old value, which is
    // why the model still reads 4 below.
    engine->Set3DGeneralParameterf(DistanceModel, 1.0f);
    EXPECT_TRUE(log.Contains("Emitter parameter 2 doesn't take a f32 as value"));
    engine->Set3DGeneralParameteri(25, 1);
    EXPECT_TRUE(log.Contains("Emitter parameter 25 doesn't exist"));
    engine->Set3DGeneralParameteri(SpeedOfSound, 1);
    EXPECT_TRUE(log.Contains("Emitter parameter 1 doesn't take an int as value"));
    int model = 0;
    engine->Get3DGeneralParameteri(DistanceModel, model);
    EXPECT_EQ(model, 4);
    // Filling with 9 shows that the getter really writes the zeros.
    float o[6] = {9, 9, 9, 9, 9, 9};
    engine->Get3DListenerOrientation(o[0], o[1], o[2], o[3], o[4], o[5]);
    for (float v : o)
        EXPECT_EQ(v, 0.0f);
}

TEST_F(Params, SuspensionNestsAndTimeStepsAreClamped)
{
    test::LogCapture log;
    engine->Resume();
    EXPECT_TRUE(log.Contains("Trying to resume a non-suspended engine"));
    EXPECT_EQ(driver->resumes, 0);
    engine->Suspend();
    engine->Suspend();
    // Only the outermost suspend and the last matching resume reach the driver.
    EXPECT_EQ(driver->suspends, 1);
    DataHandle d = LoadPcm(pcm, 1, 32000);
    EmitterHandle e = engine->CreateEmitter(d, 0, nullptr);
    engine->UpdateEmitters(0.1f);
    EXPECT_EQ(engine->PendingEmitterCount(), 1);  // nothing advances while suspended
    EXPECT_TRUE(engine->IsValid(e));
    engine->Resume();
    EXPECT_TRUE(engine->IsSuspended());
    engine->Resume();
    EXPECT_FALSE(engine->IsSuspended());
    EXPECT_EQ(driver->resumes, 1);

    engine->Play(e, false, 0.0f);
    engine->SetGain(e, 0.0f, 1.0f);
    // Unclamped, 5 s would finish this one-second fade; 0.1 s takes the gain from 1 to 0.9. A
    // negative step must not move the fade backwards.
    engine->UpdateEmitters(5.0f);  // treated as 0.1 s
    EXPECT_NEAR(engine->GetGain(e), 0.9f, 1e-5f);
    engine->UpdateEmitters(-3.0f);  // treated as 0
    EXPECT_NEAR(engine->GetGain(e), 0.9f, 1e-5f);
}

TEST(AudexEngineWithoutDriver, SuspendChangesNothing)
{
    AudexEngineInternal* engine = AudexEngineInternal::GetAudexEngineInternal();
    engine->Suspend();
    EXPECT_FALSE(engine->IsSuspended());
    EXPECT_EQ(engine->GetOutputMode(), -1);
    // Deleting the engine must also clear the static pointer, or the next request would get a dead
    // object.
    Delete(engine);
    EXPECT_EQ(AudexEngineInternal::s_audexEngineInternal, nullptr);
}
