// Room b's radio booth as the player hears it through the sound engine's capture sink: the
// level's music plays on the way there, in its chord of the state it is in; in the booth it fades
// out to silence; stepping out, it is heard again in the tense state's chord, held so for the
// booth's time, and then the hold is let go.
#include "gameplay/sample/SampleCapture.h"
#include "gameplay/sample/SampleGame.h"
#include "gameplay/sample/SampleHeardMission.h"

#include "Characters/Character.h"
#include "Level/WorldMusic.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleBooth.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Named apart: the sample tests share unity batches.
namespace samplebooth {

namespace sample = vntools::sample;

constexpr unsigned kBoothGenerousMs = 20000;
constexpr std::size_t kRate = 32000;
// Frames of the capture measured at a time: fine enough to tell the states' chords apart.
constexpr std::size_t kChordWindow = 4096;

// The music's chord in a state (0 ambient, 1 low action, 2 high action): a minor triad on A,
// raised a fourth, then a fifth; its power in a window of the capture.
double ChordPower(std::vector<int16_t> const& s, std::size_t at, int state)
{
    static double const kRoots[3] = {220.0, 293.66, 329.63};
    double const root = kRoots[state];
    double power = 0.0;
    for (double f : {1.0, 1.2, 1.5})
        power += sampletest::TonePower(s, at, kChordWindow, root * f);
    return power;
}

class SampleBoothSound : public sampletest::HeardSampleMission {
protected:
    // Game frames, each after `each` and followed by some output, until the capture is `frames`
    // frames longer.
    std::vector<int16_t> Play(std::size_t frames, std::function<void()> const& each)
    {
        auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoothGenerousMs);
        std::size_t const end = mSink.Samples().size() / 2 + frames;
        while (std::chrono::steady_clock::now() < until && mSink.Samples().size() / 2 < end) {
            each();
            mGame->Frame();
            mSink.WaitForFrames(mSink.FrameCount() + 256, kBoothGenerousMs);
        }
        return mSink.Samples();
    }
    // The first window from frame `from` on, within `frames` more of capture, of which heard
    // says so; npos when none.
    std::size_t Listen(std::size_t from, std::size_t frames, std::function<void()> const& each,
                       std::function<bool(std::vector<int16_t> const&, std::size_t)> const& heard)
    {
        std::size_t at = from;
        std::size_t const end = from + frames;
        auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoothGenerousMs);
        while (std::chrono::steady_clock::now() < until && at < end) {
            each();
            mGame->Frame();
            mSink.WaitForFrames(mSink.FrameCount() + 256, kBoothGenerousMs);
            std::vector<int16_t> const s = mSink.Samples();
            for (; at + kChordWindow <= s.size() / 2 && at < end; at += kChordWindow / 4)
                if (heard(s, at))
                    return at;
        }
        return std::string::npos;
    }
};

TEST_F(SampleBoothSound, TheMusicFadesOutInTheBoothAndComesBackHeldTenseForTheBoothsTime)
{
    World* world = StartFirstMission();
    ASSERT_NE(world, nullptr);
    Character* player = Character::Cast(world->GetPlayer());
    GameObject* booth = world->GetGameObjectManager()->GetGameObjectByName(sample::kBoothZoneName);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(booth, nullptr);
    // The mission's soldiers unarmed: their shots would be heard over the silence.
    for (GameObject* o = world->GetGameObjectManager()->Head(); o; o = o->m_next)
        if (Character* c = Character::Cast(o); c && c != player && c->IsEnemy())
            c->RemoveWeapons();
    auto put = [&](float x, float z) {
        player->SetPosition(Character::vec3(x, player->GetPosition().Y, z));
        player->InitRoom();
        player->UpdateFloor(false);
    };
    float const boothX = float(sample::kBoothPosition[0]), boothZ = float(sample::kBoothPosition[1]);
    float const outZ = boothZ + float(sample::kBoothZoneSize) / 2 + 150.0f;
    auto outside = [&] { put(boothX, outZ); };
    auto inside = [&] { put(boothX, boothZ); };
    WorldMusicState const& music = world->GetMusicState();

    // On the way there, the music plays in its state's chord.
    put(sample::kRoomSize + 15.0f, 500.0f);
    mGame->Frame();
    int const before = music.state;
    ASSERT_GE(before, 0);
    ASSERT_LT(before, 3);
    ASSERT_NE(before, sample::kBoothMusicState) << "the level's music is tense from the start";
    std::size_t const heard = Listen(0, 20 * kRate, outside, [&](std::vector<int16_t> const& s, std::size_t at) {
        return ChordPower(s, at, before) > 1.0e5;
    });
    ASSERT_NE(heard, std::string::npos) << "no music in the capture";
    std::vector<int16_t> s = Play(2 * kRate, outside);
    std::size_t const settled = s.size() / 2 - kChordWindow;
    double const level = ChordPower(s, settled, before);
    EXPECT_GT(level, 10.0 * ChordPower(s, settled, sample::kBoothMusicState)) << "not the level's state's chord";
    EXPECT_EQ(sampletest::StateIndex(*booth), sample::kBoothIdle);

    // In the booth: hushed within a few frames, and silent once the music's fade is over (two
    // seconds, and the sound engine's own lag on a loaded machine): the fourth second silent.
    int frames = 0;
    for (; frames < 10 && sampletest::StateIndex(*booth) != sample::kBoothHushed; ++frames) {
        inside();
        mGame->Frame();
    }
    EXPECT_LE(frames, 3) << "the booth did not answer the player in it";
    std::size_t const in = mSink.Samples().size() / 2;
    s = Play(4 * kRate, inside);
    double loudest = 0.0;
    for (std::size_t at = in + 3 * kRate; at + kChordWindow <= s.size() / 2; at += kChordWindow / 2)
        for (int state = 0; state < 3; ++state)
            loudest = std::max(loudest, ChordPower(s, at, state));
    EXPECT_LT(loudest, level / 500.0) << "the music is still heard in the booth";
    EXPECT_EQ(sampletest::StateIndex(*booth), sample::kBoothHushed) << "the booth let go while he stood in it";

    // Out: the music heard again within a few seconds, in the tense state's chord, and the state
    // held so for the booth's time of play.
    int const outAt = world->GetTime();
    int playingAt = -1, releasedAt = -1;
    bool held = true;
    auto watch = [&] {
        // What the last frame left, then the next frame outside.
        int const state = sampletest::StateIndex(*booth);
        if (state == sample::kBoothPlaying) {
            if (playingAt < 0)
                playingAt = world->GetTime();
            held = held && music.state == sample::kBoothMusicState &&
                   music.requestedState == sample::kBoothMusicState && music.stateLocked;
        } else if (playingAt >= 0 && releasedAt < 0) {
            releasedAt = world->GetTime();
        }
        outside();
    };
    std::size_t const out = mSink.Samples().size() / 2;
    std::size_t const back = Listen(out, 3 * kRate, watch, [&](std::vector<int16_t> const& c, std::size_t at) {
        double const tense = ChordPower(c, at, sample::kBoothMusicState);
        return tense > level / 10.0 && tense > 10.0 * ChordPower(c, at, before);
    });
    ASSERT_NE(back, std::string::npos) << "the tense music did not come as he stepped out";
    s = Play(kRate / 2, watch);
    EXPECT_GT(ChordPower(s, s.size() / 2 - kChordWindow, sample::kBoothMusicState),
              10.0 * ChordPower(s, s.size() / 2 - kChordWindow, before))
        << "the music came back in another state's chord";
    for (int ms = 0; releasedAt < 0 && ms < 3 * sample::kBoothAlertMs; ms += sampletest::SampleGame::kFrameMs) {
        watch();
        mGame->Frame();
    }
    ASSERT_GE(playingAt, 0) << "the booth never started the music again";
    EXPECT_LE(playingAt - outAt, 3 * sampletest::SampleGame::kFrameMs) << "the music started late";
    EXPECT_TRUE(held) << "the tense state was not held while the booth's time ran";
    // A timed step is taken on the frame after the one its time is up in.
    EXPECT_GE(releasedAt - playingAt, sample::kBoothAlertMs);
    EXPECT_LE(releasedAt - playingAt, sample::kBoothAlertMs + 2 * sampletest::SampleGame::kFrameMs);
    // Let go: the booth idle, the level's own choice of state free again.
    mGame->Frame();
    EXPECT_EQ(sampletest::StateIndex(*booth), sample::kBoothIdle);
    EXPECT_FALSE(music.stateLocked) << "the music's state is still held after the booth's time";
}

} // namespace samplebooth
