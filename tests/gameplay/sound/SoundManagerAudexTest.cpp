// The game's sound manager over the real sound engine, heard through the capture sink: sounds
// and events from a generated soundpack, group volumes from the settings, pause and resume;
// and the manager's own bookkeeping (its clock, event choices, custom events, voice sets).
#include "gameplay/data/GameDataFolder.h"

#include "Data/GameSettings.h"
#include "Sound/SoundManagerAudex.h"

#include "audex/core/AudexEngine.h"
#include "audex/output/CapturePcmDevice.h"
#include "support/AudexTestSupport.h"
#include "support/TempDir.h"
#include "vntools/WavFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace {

namespace gd = vntools::gamedata;

constexpr int kRate = 32000;
constexpr double kAmplitude = 16000.0;
// A mono source at the listener sounds at 0.707 on each side; a sine's level is its amplitude
// over the square root of two.
double const kFullLevel = kAmplitude * (11585.0 / 16384.0) / std::sqrt(2.0);
constexpr unsigned kGenerousMs = 20000;

audex::PcmDevice* Capture(void* sink)
{
    audex::CaptureConfig config;
    config.rates = audex::k_nPcmRate32000;
    config.paced = true;
    return audex::New<audex::CapturePcmDevice>(static_cast<audex::CaptureSink*>(sink), config);
}

double Rms(std::vector<int16_t> const& s, std::size_t first, std::size_t frames)
{
    double sum = 0;
    for (std::size_t i = first; i < first + frames; ++i)
        sum += double(s[2 * i]) * double(s[2 * i]);
    return std::sqrt(sum / double(frames));
}

// Sounds: 0 the tone (1 s, loaded at construction, effects group 1), 1 a short click (10 ms,
// loaded on first play), 2 to 6 five short clicks for the choice tests, 7 a voice line (group 7,
// policy 6), 8 a click of policy 3 (its events may be trimmed). Events after the bark lines: the
// tone, random with a history of 2, a playlist, an empty one, a custom event delayed 300 ms, and
// a playlist of five that starts with sound 8.
std::string Soundpack(int tone, int click)
{
    auto sound = [](int uid, int file, int group, int policy) {
        return "<sound uid=\"" + std::to_string(uid) + "\" label=\"s" + std::to_string(uid) + "\" filename=\"" +
               std::to_string(file) + "\" format=\"pcm\" group=\"" + std::to_string(group) +
               "\" priority=\"3\" loadingflags=\"load and decode\" customparam=\"" + std::to_string(policy) +
               "\" customparamqty=\"1\"/>\n";
    };
    std::string xml = "<soundpack>\n<sounds size=\"9\">\n";
    xml += sound(0, tone, 1, 0);
    for (int i = 1; i <= 6; ++i)
        xml += sound(i, click, 1, 2);
    xml += sound(7, click, 7, 6);
    xml += sound(8, click, 1, 3);
    xml += "</sounds>\n<groups size=\"8\">\n";
    for (int g = 0; g <= 8; ++g)
        xml += "<group uid=\"" + std::to_string(g) + "\" name=\"g" + std::to_string(g) + "\"/>\n";
    // Events 0 to 1429 are bark lines (line x 11 + voice set): event 5 is line 0 of voice set 5.
    // The game's other events follow them.
    xml += "</groups>\n<events size=\"1436\">\n"
           "<event uid=\"5\" label=\"voice\" type=\"random\" value=\"7\"/>\n"
           "<event uid=\"1430\" label=\"tone\" type=\"random\" value=\"0\"/>\n"
           "<event uid=\"1431\" label=\"shots\" type=\"random\" value=\"2 3 4 5 6\" params=\"2\"/>\n"
           "<event uid=\"1432\" label=\"list\" type=\"playlist\" value=\"2 3 4\"/>\n"
           "<event uid=\"1433\" label=\"empty\" type=\"random\"/>\n"
           "<event uid=\"1434\" label=\"later\" type=\"random\" value=\"1\" customparam=\"300-300;0;100\" "
           "customparamqty=\"3\"/>\n"
           "<event uid=\"1435\" label=\"large\" type=\"playlist\" value=\"8 2 3 4 5\"/>\n"
           "</events>\n</soundpack>\n";
    return xml;
}

class SoundManagerAudexTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::vector<int16_t> const tone = audex::test::Sine16(1, kRate, 1000.0, kRate, kAmplitude);
        std::vector<int16_t> const click = audex::test::Sine16(1, kRate, 1000.0, kRate / 100, kAmplitude);
        ASSERT_TRUE(mData.WriteGameData({{{"data/sounds/click.wav", "click_wav"}, vntools::PcmWav(click, 1, kRate)},
                                         {{"data/sounds/tone.wav", "tone_wav"}, vntools::PcmWav(tone, 1, kRate)}}));
        ASSERT_TRUE(FileManager::Init());
        int const toneId = FileManager::s_mgr->_GetId("tone_wav");
        int const clickId = FileManager::s_mgr->_GetId("click_wav");
        std::string const pack = mData.Write("pack.xml", Soundpack(toneId, clickId));
        audex::SetPcmDeviceFactory(Capture, &mSink);
        mSettings = std::make_unique<GameSettings>(mSaves.Path() + "/");
        mPack = pack;
        MakeManager(true);
        SoundManager::s_instance = mSound.get();
        mEngine = audex::AudexEngine::GetAudexEngine();
        mEvent0 = mSound->GetSoundCount() + 1430;
    }
    void MakeManager(bool keepAllEventSounds)
    {
        mSound.reset();
        SoundManagerAudex::Config config;
        config.descriptionPath = mPack;
        config.keepAllEventSounds = keepAllEventSounds;
        mSound = std::make_unique<SoundManagerAudex>(config);
        SoundManager::s_instance = mSound.get();
    }
    // The sound of 2 to 8 that the last play started.
    int PlayedNow() const
    {
        for (int s = 2; s <= 8; ++s)
            if (mSound->IsPlaying(s, false) && mSound->GetPlayingTime(s) == 0)
                return s;
        return -1;
    }
    // The sounds an event plays in turn, a step of the clock apart.
    std::vector<int> Plays(int event, int count)
    {
        std::vector<int> played;
        for (int i = 0; i < count; ++i) {
            mSound->Play(event, false, 0);
            played.push_back(PlayedNow());
            mSound->Update(20);
        }
        return played;
    }

    void TearDown() override
    {
        mSound.reset();
        mSettings.reset();
        audex::SetPcmDeviceFactory(nullptr, nullptr);
    }

    // The level once it has settled: stretches of the capture are measured until two in a row
    // agree (the engine applies gains on its update thread, whenever a busy machine runs it).
    double SettledLevel()
    {
        double last = -1000;
        auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
        while (std::chrono::steady_clock::now() < until) {
            int64_t const at = mSink.FrameCount();
            if (!mSink.WaitForFrames(at + 4000, kGenerousMs))
                break;
            double const level = Rms(mSink.Samples(), std::size_t(at), 3200);
            if (std::abs(level - last) < kFullLevel * 0.01)
                return level;
            last = level;
        }
        return -1;
    }

    // Waits until every emitter reports the status: the engine fades on its update thread in
    // steps of at most 0.1 s a pass, so a fade ends after enough passes, however late a busy
    // machine runs them. Levels measured before that can hold still at a step between.
    bool WaitForEmitters(int status)
    {
        auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
        while (std::chrono::steady_clock::now() < until) {
            audex::EmitterHandle handles[8];
            int const n = mEngine->GetAllEmitters(handles, 8);
            bool all = n > 0;
            for (int i = 0; i < n && all; ++i)
                all = mEngine->GetStatus(handles[i]) == status;
            if (all)
                return true;
            mSink.WaitForFrames(mSink.FrameCount() + 256, kGenerousMs);
        }
        return false;
    }

    gametest::GameDataFolder mData;
    vntest::TempDir mSaves;
    audex::CaptureSink mSink;
    std::unique_ptr<GameSettings> mSettings;
    std::unique_ptr<SoundManagerAudex> mSound;
    audex::AudexEngine* mEngine = nullptr;
    std::string mPack;
    int mEvent0 = 0;
};

TEST_F(SoundManagerAudexTest, AnEventReachesTheOutputAtTheLevelOfTheEffectsVolume)
{
    EXPECT_TRUE(mSound->IsLoaded(0)) << "policy 0 loads at construction";
    EXPECT_FALSE(mSound->IsLoaded(1)) << "policy 2 waits for its first play";
    mSettings->SetSfxVolume(0.5f);
    ASSERT_EQ(mSound->Play(mEvent0, true, 0), 1);
    std::size_t const first = audex::test::WaitForSound(mSink, 4000);
    ASSERT_LT(first, mSink.Samples().size() / 2);
    EXPECT_NEAR(SettledLevel(), kFullLevel * 0.5, kFullLevel * 0.02);
    mSettings->SetSfxVolume(1.0f);
    EXPECT_NEAR(SettledLevel(), kFullLevel, kFullLevel * 0.02);
    // The music slider leaves the effects alone.
    mSettings->SetMusicVolume(0.0f);
    EXPECT_NEAR(SettledLevel(), kFullLevel, kFullLevel * 0.02);
}

TEST_F(SoundManagerAudexTest, PauseSilencesAndResumeRestores)
{
    ASSERT_EQ(mSound->Play(mEvent0, true, 0), 1);
    std::size_t const first = audex::test::WaitForSound(mSink, 4000);
    ASSERT_LT(first, mSink.Samples().size() / 2);
    double const playing = SettledLevel();
    EXPECT_NEAR(playing, kFullLevel, kFullLevel * 0.02);

    // The game's pause: asked for now, done at the second update after, with a short fade.
    mSound->PauseAllSounds(SoundManager::PAUSE_DEFAULT);
    mSound->Update(16);
    EXPECT_NEAR(SettledLevel(), kFullLevel, kFullLevel * 0.02) << "not yet at the first update";
    mSound->Update(16);
    ASSERT_TRUE(WaitForEmitters(audex::EmitterExternState_Paused)) << "the fade out ends in a pause";
    EXPECT_LT(SettledLevel(), kFullLevel * 0.01);
    mSound->ResumeAllSounds(SoundManager::PAUSE_DEFAULT);
    ASSERT_TRUE(WaitForEmitters(audex::EmitterExternState_Playing)) << "the fade in ends playing";
    EXPECT_NEAR(SettledLevel(), kFullLevel, kFullLevel * 0.02);

    // The window's pause: the sound context stops altogether and comes back as it was.
    mSound->DeactivateContext();
    int64_t const frozen = mSink.FrameCount();
    EXPECT_FALSE(mSink.WaitForFrames(frozen + 4096, 300));
    mSound->ActivateContext();
    EXPECT_NEAR(SettledLevel(), kFullLevel, kFullLevel * 0.02);
}

// The running level is told after every resume of all sounds, so what it keeps paused (its
// ambient music under a one-shot piece) is paused again and never heard.
SoundManagerAudex* g_keptPaused = nullptr;

TEST_F(SoundManagerAudexTest, TheLevelKeepsItsPausedSoundsPausedAfterAResumeOfAll)
{
    ASSERT_EQ(mSound->Play(mEvent0, true, 0), 1);
    audex::test::WaitForSound(mSink, 4000);
    ASSERT_NEAR(SettledLevel(), kFullLevel, kFullLevel * 0.02);
    mSound->PauseAllSounds(SoundManager::PAUSE_DEFAULT);
    mSound->Update(16);
    mSound->Update(16);
    ASSERT_TRUE(WaitForEmitters(audex::EmitterExternState_Paused));
    g_keptPaused = mSound.get();
    SoundManager::s_afterResumeAll = [] { g_keptPaused->PauseAllSoundsMask(1 << 1, 0.0f); };
    mSound->ResumeAllSounds(SoundManager::PAUSE_DEFAULT);
    SoundManager::s_afterResumeAll = nullptr;
    ASSERT_TRUE(WaitForEmitters(audex::EmitterExternState_Paused));
    EXPECT_LT(SettledLevel(), kFullLevel * 0.01) << "the tone stays silent";
    mSound->ResumeAllSounds(SoundManager::PAUSE_DEFAULT);
    ASSERT_TRUE(WaitForEmitters(audex::EmitterExternState_Playing)) << "without a level all comes back";
    EXPECT_NEAR(SettledLevel(), kFullLevel, kFullLevel * 0.02);
}

TEST_F(SoundManagerAudexTest, ASoundPlaysByTheManagersClockWhichRunsAtTheMasterPitch)
{
    ASSERT_EQ(mSound->Play(0, false, 0), 1);
    EXPECT_EQ(mSound->GetDuration(0), 1000);
    mSound->Update(999);
    EXPECT_TRUE(mSound->IsPlaying(0, false));
    EXPECT_TRUE(mSound->IsPlaying(mEvent0, false));
    mSound->Update(1);
    EXPECT_FALSE(mSound->IsPlaying(0, false));
    mSound->SetMasterPitch(0.5f);
    ASSERT_EQ(mSound->Play(0, false, 0), 1);
    mSound->Update(1998);
    EXPECT_TRUE(mSound->IsPlaying(0, false));
    EXPECT_EQ(mSound->GetPlayingTime(0), 999);
    mSound->Update(2);
    EXPECT_FALSE(mSound->IsPlaying(0, false));
    mSound->Stop(0, 0);
}

TEST_F(SoundManagerAudexTest, EventChoicesSkipTheLastTwoOrFollowTheList)
{
    std::srand(7);
    std::vector<int> const chosen = Plays(mEvent0 + 1, 40);
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        ASSERT_NE(chosen[i], -1) << i;
        if (i >= 2) {
            EXPECT_NE(chosen[i], chosen[i - 1]) << i;
            EXPECT_NE(chosen[i], chosen[i - 2]) << i;
        }
    }
    EXPECT_EQ(Plays(mEvent0 + 2, 6), (std::vector<int>{2, 3, 4, 2, 3, 4}));
}

TEST_F(SoundManagerAudexTest, LargeEventsAreTrimmedToTheirFirstFortyPercentOnSmallDevices)
{
    EXPECT_EQ(Plays(mEvent0 + 5, 6), (std::vector<int>{8, 2, 3, 4, 5, 8}));
    MakeManager(false);
    // Five sounds keep two.
    EXPECT_EQ(Plays(mEvent0 + 5, 4), (std::vector<int>{8, 2, 8, 2}));
}

TEST_F(SoundManagerAudexTest, AnEmptyEventOffersNothingAndDividesByNothing)
{
    EXPECT_EQ(mSound->Play(mEvent0 + 3, false, 0), -1);
    EXPECT_EQ(mSound->ResetEvent(mEvent0 + 3), 0);
    EXPECT_FALSE(mSound->PlayCustomEvent(mEvent0 + 3, nullptr, false));
    EXPECT_EQ(mSound->Play(mEvent0 + 99, false, 0), -1);
    EXPECT_EQ(mSound->Play(-5, false, 0), -1);
}

TEST_F(SoundManagerAudexTest, ADelayedCustomEventPlaysAtTheFirstUpdatePastItsDueTime)
{
    // "300-300": no range to draw from, so the delay is 300 ms exactly.
    EXPECT_TRUE(mSound->PlayCustomEvent(mEvent0 + 4, nullptr, false));
    EXPECT_FALSE(mSound->IsPlaying(1, false));
    mSound->Update(300);
    EXPECT_FALSE(mSound->IsPlaying(1, false)) << "due, not yet past";
    mSound->Update(1);
    EXPECT_TRUE(mSound->IsPlaying(1, false));
    EXPECT_TRUE(mSound->IsLoaded(1));
}

TEST_F(SoundManagerAudexTest, AVoiceLinePlaysOnlyOnceItsVoiceSetIsLoaded)
{
    EXPECT_EQ(mSound->Play(7, false, 0), -1);
    EXPECT_FALSE(mSound->IsLoaded(7));
    // Event 5 is bark line 0 of voice set 5.
    int const barkLine0 = mSound->GetSoundCount();
    EXPECT_EQ(mSound->Play(barkLine0, false, 0), -1) << "no voice set: line 0's own (empty) event";
    mSound->LoadBarks(1 << 5);
    EXPECT_TRUE(mSound->IsLoaded(7));
    // Line 0 in the one voice set loaded.
    EXPECT_EQ(mSound->Play(barkLine0, false, 0), 1);
    EXPECT_TRUE(mSound->IsPlaying(7, false));
    mSound->ReleaseLvlSounds();
    EXPECT_FALSE(mSound->IsLoaded(7));
    EXPECT_TRUE(mSound->IsLoaded(0)) << "policy 0 stays for the whole run";
}

TEST_F(SoundManagerAudexTest, BlockedDialogueVoicesKeepCustomEventsSilent)
{
    mSound->LoadBarks(1 << 5);
    int const voiceEvent = mSound->GetSoundCount();  // line 0 of the voice set loaded: sound 7
    mSound->BlockDialogCustomEvents(true);
    EXPECT_FALSE(mSound->PlayCustomEvent(voiceEvent, nullptr, true));
    EXPECT_FALSE(mSound->IsPlaying(7, false));
    EXPECT_TRUE(mSound->PlayCustomEvent(mEvent0, nullptr, true)) << "other groups still play";
    mSound->BlockDialogCustomEvents(false);
    mSound->StopCurrentCustomEvent();
    mSound->Update(10);
    EXPECT_TRUE(mSound->PlayCustomEvent(voiceEvent, nullptr, true));
    EXPECT_TRUE(mSound->IsPlaying(7, false));
}

TEST_F(SoundManagerAudexTest, AScriptsGroupVolumeScalesTheSliderOnce)
{
    mSettings->SetSfxVolume(0.8f);
    mSound->SetGroupCustomVolume(1 << 1, 0.5f);
    // Effects at 80 % and the script's 50 %: 40 %, not 0.5 x 0.5 x 80 %.
    EXPECT_NEAR(mEngine->GetGroupGain(2), 0.4f, 1e-5f);
}

} // namespace

namespace {

// A level's ambient sound object as the manager reads it.
class Ambient final : public IAmbientSound {
public:
    Ambient(int sound, float x, int priority, int delayMin = -1, int delayMax = -1)
        : m_sound(sound), m_x(x), m_priority(priority), m_min(delayMin), m_max(delayMax)
    {
    }
    int GetAmbientSoundId() const override { return m_sound; }
    lumora::core::vector3d<float> GetAmbientPosition() const override { return {m_x, 0, 0}; }
    float GetFullVolumeRadiusSq() const override { return 4.0f; }
    float GetListenRadiusMaxSq() const override { return 400.0f; }
    int GetReplayDelayMin() const override { return m_min; }
    int GetReplayDelayMax() const override { return m_max; }
    int GetAmbientPriority() const override { return m_priority; }

private:
    int m_sound;
    float m_x;
    int m_priority;
    int m_min;
    int m_max;
};

using AmbientSounds = SoundManagerAudexTest;

TEST_F(AmbientSounds, OfSixEqualOnesTheFarthestWaitsAndOneWaitingAloneIsNotResumed)
{
    std::vector<std::unique_ptr<Ambient>> ambients;
    // 1 to 6 sound units from the listener (world units are a hundred times larger).
    for (int k = 1; k <= 6; ++k)
        ambients.push_back(std::make_unique<Ambient>(0, 100.0f * float(k == 6 ? 3.5f : k), 1));
    for (auto& a : ambients)
        mSound->AddAmbientSound(a.get());
    // Newly registered sounds count as playing: the first update already leaves one waiting,
    // the one at 5 units, the farthest.
    mSound->Update(16);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(mSound->GetAmbientState(ambients[std::size_t(k)].get()),
                  k == 4 ? SoundManagerAudex::kAmbientPaused : SoundManagerAudex::kAmbientPlaying)
            << k;
    // Four playing and one waiting: the waiting one is not resumed.
    mSound->RemoveAmbientSound(ambients[0].get());
    EXPECT_EQ(mSound->GetAmbientState(ambients[0].get()), -1);
    mSound->Update(16);
    EXPECT_EQ(mSound->GetAmbientState(ambients[4].get()), SoundManagerAudex::kAmbientPaused);
    mSound->StopAllAmbientSounds();
    EXPECT_EQ(mSound->GetAmbientState(ambients[1].get()), -1);
}

TEST_F(AmbientSounds, TwoWaitingAreResumedNearestFirstAndTheListKeepsItsPriorityOrder)
{
    std::vector<std::unique_ptr<Ambient>> ambients;
    for (int k = 1; k <= 7; ++k)
        ambients.push_back(std::make_unique<Ambient>(0, 100.0f * float(k), 1));
    for (auto& a : ambients)
        mSound->AddAmbientSound(a.get());
    mSound->Update(16);
    mSound->Update(16);
    EXPECT_EQ(mSound->GetAmbientState(ambients[5].get()), SoundManagerAudex::kAmbientPaused);
    EXPECT_EQ(mSound->GetAmbientState(ambients[6].get()), SoundManagerAudex::kAmbientPaused);
    mSound->RemoveAmbientSound(ambients[0].get());
    mSound->RemoveAmbientSound(ambients[1].get());
    mSound->RemoveAmbientSound(ambients[2].get());
    // Two playing, two waiting: both come back.
    mSound->Update(16);
    EXPECT_EQ(mSound->GetAmbientState(ambients[5].get()), SoundManagerAudex::kAmbientPlaying);
    EXPECT_EQ(mSound->GetAmbientState(ambients[6].get()), SoundManagerAudex::kAmbientPlaying);
    mSound->StopAllAmbientSounds();

    // Lower priority values come first in the list, and are the first candidates.
    ambients.clear();
    for (int k = 1; k <= 5; ++k)
        ambients.push_back(std::make_unique<Ambient>(0, 100.0f * float(k), 2));
    ambients.push_back(std::make_unique<Ambient>(0, 50.0f, 1));
    for (auto& a : ambients)
        mSound->AddAmbientSound(a.get());
    mSound->Update(16);
    mSound->Update(16);
    EXPECT_EQ(mSound->GetAmbientState(ambients[5].get()), SoundManagerAudex::kAmbientPaused);
    mSound->StopAllAmbientSounds();
}

TEST_F(AmbientSounds, AnAmbientWithReplayDelaysPlaysAgainAfterItsDelay)
{
    Ambient click(1, 100.0f, 1, 50, 50);
    mSound->AddAmbientSound(&click);
    mSound->Update(16);
    EXPECT_EQ(mSound->GetAmbientState(&click), SoundManagerAudex::kAmbientPlaying);
    // The engine ends the 10 ms click on its own thread, whenever a busy machine runs it.
    auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
    while (mSound->GetAmbientState(&click) == SoundManagerAudex::kAmbientPlaying &&
           std::chrono::steady_clock::now() < until) {
        mSink.WaitForFrames(mSink.FrameCount() + 256, kGenerousMs);
        mSound->UpdateAmbientSounds(0);
    }
    ASSERT_EQ(mSound->GetAmbientState(&click), SoundManagerAudex::kAmbientWaiting);
    mSound->Update(30);
    mSound->Update(30);
    EXPECT_EQ(mSound->GetAmbientState(&click), SoundManagerAudex::kAmbientWaiting);
    mSound->Update(30);
    EXPECT_EQ(mSound->GetAmbientState(&click), SoundManagerAudex::kAmbientStart);
    mSound->Update(30);
    EXPECT_EQ(mSound->GetAmbientState(&click), SoundManagerAudex::kAmbientPlaying);
    EXPECT_EQ(mSound->GetPlayingTime(1), 30) << "started again in that update";
    mSound->RemoveAmbientSound(&click);
}

} // namespace
