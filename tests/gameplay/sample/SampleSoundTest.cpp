// The sample's sounds as the program plays them, heard through the sound engine's capture sink:
// the data's soundpack starts the sound engine, the level's music (a chord of the music bank)
// plays once the mission starts, and a rifle shot fired by an animation's shoot event is heard
// over it as a burst of noise.
#include "gameplay/sample/SampleCapture.h"
#include "gameplay/sample/SampleMissionFixture.h"

#include "Characters/Character.h"
#include "Sound/SoundManagerAudex.h"
#include "Weapons/CharacterAnimEvents.h"
#include "World/World.h"

#include "support/AudexTestSupport.h"
#include "vntools/SampleSounds.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cmath>
#include <functional>
#include <vector>

namespace {

namespace sample = vntools::sample;

constexpr unsigned kGenerousMs = 20000;
// Frames of the capture measured at a time.
constexpr std::size_t kWindow = 512;

class SampleSound : public sampletest::SampleMission {
protected:
    void SetUp() override
    {
        audex::SetPcmDeviceFactory(sampletest::CaptureDevice, &mSink);
        SampleMission::SetUp();
    }
    void TearDown() override
    {
        SampleMission::TearDown();
        audex::SetPcmDeviceFactory(nullptr, nullptr);
    }
    // Game frames, each followed by some output, until heard says so of the capture from frame
    // `from` on; the frame where it did, or npos. Bound by a generous time, not a frame count.
    std::size_t Listen(std::size_t from, std::function<bool(std::vector<int16_t> const&, std::size_t)> const& heard)
    {
        auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
        std::size_t at = from;
        while (std::chrono::steady_clock::now() < until) {
            mGame->Frame();
            mSink.WaitForFrames(mSink.FrameCount() + 256, kGenerousMs);
            std::vector<int16_t> const s = mSink.Samples();
            for (; at + kWindow <= s.size() / 2; at += kWindow / 2)
                if (heard(s, at))
                    return at;
        }
        return std::string::npos;
    }

    audex::CaptureSink mSink;
};

TEST_F(SampleSound, TheLevelsMusicPlaysAndARifleShotIsHeardOverIt)
{
    ASSERT_NE(dynamic_cast<SoundManagerAudex*>(SoundManager::s_instance), nullptr)
        << "the data's soundpack starts the sound engine";
    std::string why;
    ASSERT_TRUE(mGame->PlayFirstMission(why)) << why;
    World* world = mGame->Game()->GetWorld();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->m_musicId, sample::kMusicSound);

    // The music: a steady chord, smooth from frame to frame.
    std::size_t const music = Listen(0, [](std::vector<int16_t> const& s, std::size_t at) {
        return sampletest::CaptureRms(s, at, kWindow, false) > 300.0;
    });
    ASSERT_NE(music, std::string::npos) << "no music in the capture";
    // A few windows into it, once it has faded in.
    mSink.WaitForFrames(static_cast<int64_t>(music + 8 * kWindow), kGenerousMs);
    std::vector<int16_t> const before = mSink.Samples();
    std::size_t const settled = music + 6 * kWindow;
    double const level = sampletest::CaptureRms(before, settled, kWindow, false);
    double const change = sampletest::CaptureRms(before, settled, kWindow, true);
    EXPECT_GT(level, 300.0);
    EXPECT_LT(change, level * 0.5) << "a low chord, not noise";

    // A shot of the player's rifle, as the shoot event of a firing animation plays it.
    Character* player = dynamic_cast<Character*>(world->m_player);
    ASSERT_NE(player, nullptr);
    std::size_t const fired = before.size() / 2;
    CharacterAnimEvents::Instance().Shoot(*player, sample::kShotSound, false);
    std::size_t const shot = Listen(fired, [change](std::vector<int16_t> const& s, std::size_t at) {
        return sampletest::CaptureRms(s, at, kWindow, true) > 4.0 * change + 500.0;
    });
    EXPECT_NE(shot, std::string::npos) << "no shot over the music";
}

} // namespace
