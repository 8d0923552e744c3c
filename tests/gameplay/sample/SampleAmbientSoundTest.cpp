// Room a's ambient sound object as the player hears it through the sound engine's capture sink:
// silent from the start, outside its ring; the hum's tone heard once the player stands beside it,
// again and again with the replay delay's silence between; silent once he walks off again.
#include "gameplay/sample/SampleCapture.h"
#include "gameplay/sample/SampleHeardMission.h"

#include "Characters/Character.h"
#include "Level/AmbientSound.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "support/AudexTestSupport.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleSounds.h"

#include <gtest/gtest.h>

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

} // namespace
