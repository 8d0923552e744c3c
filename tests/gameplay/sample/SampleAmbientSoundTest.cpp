// Room a's ambient sound object as the player hears it through the sound engine's capture sink:
// silent from the start, outside its ring; the hum's tone heard once the player stands beside it,
// again and again with the replay delay's silence between; silent once he walks off again. Room
// a's chorus of six: more than may sound at once, the lowest priority's farthest kept silent.
#include "gameplay/sample/SampleCapture.h"
#include "gameplay/sample/SampleHeardMission.h"

#include "Characters/Character.h"
#include "Level/AmbientSound.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "audex/core/AudexEngine.h"
#include "support/AudexTestSupport.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleSounds.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

namespace sample = vntools::sample;

constexpr unsigned kAmbienceGenerousMs = 20000;
// Frames of the capture (32 kHz) measured at a time, a step of half of it.
constexpr std::size_t kAmbienceWindow = 512;

class SampleAmbience : public sampletest::HeardSampleMission {
protected:
    // Game frames, each followed by some output, until the capture is `frames` frames longer.
    std::vector<int16_t> Play(std::size_t frames)
    {
        auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAmbienceGenerousMs);
        std::size_t const end = mSink.Samples().size() / 2 + frames;
        while (std::chrono::steady_clock::now() < until && mSink.Samples().size() / 2 < end) {
            mGame->Frame();
            mSink.WaitForFrames(mSink.FrameCount() + 256, kAmbienceGenerousMs);
        }
        return mSink.Samples();
    }
    // Per window from frame `from` on: whether the hum's tone is heard in it.
    static std::vector<bool> Hum(std::vector<int16_t> const& s, std::size_t from)
    {
        std::vector<bool> heard;
        for (std::size_t at = from; at + kAmbienceWindow <= s.size() / 2; at += kAmbienceWindow / 2)
            heard.push_back(sampletest::ToneHeard(s, at, kAmbienceWindow, sample::kAmbientTone, {0.6, 0.75, 1.3, 1.5}));
        return heard;
    }
    // Game frames until the sound engine's update thread, late on a loaded machine, has taken
    // what the game asked of every emitter (no play, fade or pause waits for its step), then a
    // tenth of a second more for what the device held already. False when it never did.
    bool Settle()
    {
        audex::AudexEngine* engine = audex::AudexEngine::GetAudexEngine();
        auto const taken = [engine] {
            audex::EmitterHandle handles[64];
            int const n = engine ? engine->GetAllEmitters(handles, 64) : 0;
            for (int i = 0; i < n && i < 64; ++i) {
                int const status = engine->GetStatus(handles[i]);
                bool const asked = status == kFadingIn || status == kFadingOut ||
                                   (status == kStopped && engine->IsPlaying(handles[i]));
                if (asked)
                    return false;
            }
            return true;
        };
        auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAmbienceGenerousMs);
        bool settled = taken();
        while (!settled && std::chrono::steady_clock::now() < until) {
            Play(256);
            settled = taken();
        }
        Play(3200);
        return settled;
    }
    // An emitter's status: fading in, fading out (or asked to stop or pause), stopped.
    static constexpr int kFadingIn = 17;
    static constexpr int kFadingOut = 33;
    static constexpr int kStopped = 4;
    void MovePlayer(Character& player, float x, float z)
    {
        player.SetPosition(Character::vec3(x, 0.0f, z));
        player.InitRoom();
        player.m_world->GetScene().Draw();
    }

};

// Runs of windows heard: their count, and the longest stretch of silence between two of them.
struct Runs {
    int count = 0;
    std::size_t longestGap = 0;  // in windows
};
Runs RunsOf(std::vector<bool> const& heard)
{
    Runs r;
    std::size_t gap = 0;
    bool inRun = false;
    for (bool h : heard) {
        if (h && !inRun) {
            if (r.count > 0)
                r.longestGap = std::max(r.longestGap, gap);
            ++r.count;
        }
        gap = h ? 0 : gap + 1;
        inRun = h;
    }
    return r;
}

TEST_F(SampleAmbience, RoomAsHumIsHeardBesideItReplayedAfterItsDelayAndNotFromAfar)
{
    World* world = StartFirstMission();
    ASSERT_NE(world, nullptr);
    Character* player = Character::Cast(world->GetPlayer());
    auto* hum = dynamic_cast<AmbientSound*>(world->GetGameObjectManager()->GetGameObjectByName(sample::kAmbientSoundName));
    ASSERT_NE(player, nullptr);
    ASSERT_NE(hum, nullptr) << "no ambient sound object in room a";
    EXPECT_EQ(hum->GetAmbientSoundId(), sample::kAmbientSound);
    float const ring = static_cast<float>(sample::kAmbientListenRadius) / 100.0f;
    EXPECT_FLOAT_EQ(hum->GetListenRadiusMaxSq(), ring * ring);

    // A second and a half at the start: the ring is far off.
    constexpr std::size_t kSecond = 32000;
    std::size_t from = Play(kSecond / 2).size() / 2;
    std::vector<int16_t> s = Play(3 * kSecond / 2);
    EXPECT_EQ(RunsOf(Hum(s, from)).count, 0) << "the hum is heard from the start";
    EXPECT_FALSE(hum->IsRegistered());

    // Beside it: the hum comes, plays, is silent for the replay delay and comes again.
    auto const& at = sample::kAmbientSoundPosition;
    MovePlayer(*player, static_cast<float>(at[0] - 60), static_cast<float>(at[2] - 60));
    from = s.size() / 2;
    s = Play(3 * kSecond);
    Runs const near = RunsOf(Hum(s, from));
    EXPECT_TRUE(hum->IsRegistered());
    EXPECT_GE(near.count, 3) << "the hum is not heard again and again beside it";
    // The silence between plays: at least the least replay delay (less the windows that straddle
    // an edge); at most the longest, the next play's 100 ms fade in and a few frames the game
    // takes to see that a play ended.
    auto const windows = [](int ms) { return static_cast<std::size_t>(ms) * 32 / (kAmbienceWindow / 2); };
    EXPECT_GE(near.longestGap + 2, windows(sample::kAmbientReplayMs[0])) << "no replay delay between the plays";
    EXPECT_LE(near.longestGap, windows(sample::kAmbientReplayMs[1] + 100 + 300));

    // Back at the start: it stops (a tenth of a second's fade) and stays silent.
    MovePlayer(*player, static_cast<float>(sample::kPlayerStart[0]), static_cast<float>(sample::kPlayerStart[2]));
    from = Play(kSecond / 4).size() / 2;
    s = Play(3 * kSecond / 2);
    EXPECT_EQ(RunsOf(Hum(s, from)).count, 0) << "the hum is still heard from afar";
    EXPECT_FALSE(hum->IsRegistered());
}

// Room a's chorus: from its approach both near ones sound; beside it, with all six in earshot,
// the farther near one (the lowest priority's farthest) falls silent while the nearer one and
// the four others sound; back at the approach the four others go and the silenced one stays so
// (a lone paused sound is not resumed).
TEST_F(SampleAmbience, RoomAsChorusSilencesItsLowestPrioritysFarthestWhenSixAreInEarshot)
{
    World* world = StartFirstMission();
    ASSERT_NE(world, nullptr);
    Character* player = Character::Cast(world->GetPlayer());
    ASSERT_NE(player, nullptr);
    std::vector<AmbientSound*> chorus;
    for (char const* name : sample::kChorusNames) {
        chorus.push_back(dynamic_cast<AmbientSound*>(world->GetGameObjectManager()->GetGameObjectByName(name)));
        ASSERT_NE(chorus.back(), nullptr) << name;
    }
    EXPECT_EQ(chorus[0]->GetAmbientPriority(), 0);
    EXPECT_EQ(chorus[2]->GetAmbientPriority(), 1);
    constexpr std::size_t kSecond = 32000;
    // Of the windows after `from`, those each tone is heard in.
    struct Heard {
        int far = 0, nearOne = 0, others = 0, windows = 0;
    };
    auto const heard = [](std::vector<int16_t> const& s, std::size_t from) {
        Heard h;
        for (std::size_t at = from; at + kAmbienceWindow <= s.size() / 2; at += kAmbienceWindow / 2) {
            std::initializer_list<double> const beside = {0.6, 0.75, 1.3, 1.5};
            h.far += sampletest::ToneHeard(s, at, kAmbienceWindow, sample::kChorusFarTone, beside);
            h.nearOne += sampletest::ToneHeard(s, at, kAmbienceWindow, sample::kChorusNearTone, beside);
            h.others += sampletest::ToneHeard(s, at, kAmbienceWindow, sample::kChorusTone, beside);
            ++h.windows;
        }
        return h;
    };
    std::size_t from = Play(kSecond / 2).size() / 2;
    std::vector<int16_t> s = Play(kSecond);
    Heard const start = heard(s, from);
    EXPECT_EQ(start.far + start.nearOne + start.others, 0) << "the chorus is heard from the start";

    struct Stand {
        char const* where;
        std::array<std::int32_t, 2> at;
        bool far, nearOne, others;
    };
    Stand const stands[] = {
        {"at the approach", sample::kChorusApproach, true, true, false},
        {"beside it", sample::kChorusListenAt, false, true, true},
        {"back at the approach", sample::kChorusApproach, false, true, false},
    };
    for (Stand const& st : stands) {
        MovePlayer(*player, static_cast<float>(st.at[0]), static_cast<float>(st.at[1]));
        Play(kSecond / 4);
        ASSERT_TRUE(Settle()) << st.where << ": the sound engine never took what the game asked";
        from = mSink.Samples().size() / 2;
        s = Play(kSecond);
        Heard const h = heard(s, from);
        ASSERT_GT(h.windows, 100) << st.where;
        // Heard: in nearly every window; not: in none.
        auto const check = [&](int n, bool expected, char const* which) {
            if (expected)
                EXPECT_GE(n * 10, h.windows * 9) << st.where << ": " << which << " heard in " << n << " of " << h.windows;
            else
                EXPECT_EQ(n, 0) << st.where << ": " << which << " heard in " << n << " of " << h.windows;
        };
        check(h.far, st.far, "the farther near one");
        check(h.nearOne, st.nearOne, "the nearer near one");
        check(h.others, st.others, "the four others");
    }
    EXPECT_TRUE(chorus[0]->IsRegistered());
    EXPECT_FALSE(chorus[2]->IsRegistered());
}

} // namespace
