// The sample's sounds as the program plays them, heard through the sound engine's capture sink:
// the data's soundpack starts the sound engine, the level's music (a chord of the music bank)
// plays once the mission starts, and a rifle shot fired by an animation's shoot event is heard
// over it as a burst of noise, as are the guard's shots at a player standing before it; the
// guard's misses whizz past the player, a high tone heard over both, and its hits on the player
// sound the hit's tone; the player's own shots into a wall ricochet off it.
#include "gameplay/sample/SampleCapture.h"
#include "gameplay/sample/SampleHeardMission.h"

#include "Characters/Character.h"
#include "Sound/SoundManagerAudex.h"
#include "audex/core/AudexEngine.h"
#include "Characters/Combat/CharacterAnimEvents.h"
#include "Weapons/Weapon.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "support/AudexTestSupport.h"
#include "vntools/SampleSounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cmath>
#include <functional>
#include <vector>

namespace {

namespace sample = vntools::sample;

constexpr unsigned kGenerousMs = 20000;
// Frames of the capture measured at a time.
constexpr std::size_t kWindow = 512;

class SampleSound : public sampletest::HeardSampleMission {
protected:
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

    // The level's music once it has faded in: its frame-to-frame change over a settled window,
    // and the capture's length then; false when no music came.
    bool SettledMusic(double& change, std::size_t& end)
    {
        std::size_t const music = Listen(0, [](std::vector<int16_t> const& s, std::size_t at) {
            return sampletest::CaptureRms(s, at, kWindow, false) > 300.0;
        });
        if (music == std::string::npos)
            return false;
        mSink.WaitForFrames(static_cast<int64_t>(music + 8 * kWindow), kGenerousMs);
        std::vector<int16_t> const before = mSink.Samples();
        std::size_t const settled = music + 6 * kWindow;
        mLevel = sampletest::CaptureRms(before, settled, kWindow, false);
        change = sampletest::CaptureRms(before, settled, kWindow, true);
        end = before.size() / 2;
        return true;
    }

    // The first mission started: its player and the objective's guard.
    bool StartWithGuard(Character*& player, Character*& guard)
    {
        World* world = StartFirstMission();
        player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        guard = world ? Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kObjectiveTarget)) : nullptr;
        return player && guard;
    }

    double mLevel = 0.0;
};

// The power of the left channel at a frequency over frames from first (Goertzel's filter).
double ToneAt(std::vector<int16_t> const& s, std::size_t first, std::size_t frames, double hz)
{
    constexpr double kRate = 32000.0;
    double const k = 2.0 * std::cos(2.0 * 3.14159265358979 * hz / kRate);
    double a = 0.0, b = 0.0;
    for (std::size_t i = first; i < first + frames; ++i) {
        double const c = double(s[2 * i]) + k * a - b;
        b = a;
        a = c;
    }
    return (a * a + b * b - k * a * b) / double(frames * frames);
}

// A tone stands out over the music and the shots' noise: far above the mean of the frequencies
// around it, where a noise burst is about as loud as at the tone (a mean of several, so that one
// loud frequency of the noise does not pass for the tone).
bool ToneHeard(std::vector<int16_t> const& s, std::size_t at, double hz)
{
    double const tone = ToneAt(s, at, kWindow, hz);
    double around = 0.0;
    static double const kAround[] = {0.55, 0.7, 0.83, 1.2, 1.38, 1.55};
    for (double f : kAround)
        around += ToneAt(s, at, kWindow, hz * f) / double(std::size(kAround));
    return tone > 1.0e4 && tone > 20.0 * around;
}

bool WhizzHeard(std::vector<int16_t> const& s, std::size_t at)
{
    return ToneHeard(s, at, sample::kWhizzTone);
}

bool HitHeard(std::vector<int16_t> const& s, std::size_t at)
{
    return ToneHeard(s, at, sample::kHitTone);
}

bool RicochetHeard(std::vector<int16_t> const& s, std::size_t at)
{
    return ToneHeard(s, at, sample::kRicochetTone);
}

TEST_F(SampleSound, TheLevelsMusicPlaysAndARifleShotIsHeardOverIt)
{
    ASSERT_NE(dynamic_cast<SoundManagerAudex*>(SoundManager::s_instance), nullptr)
        << "the data's soundpack starts the sound engine";
    std::string why;
    ASSERT_TRUE(mGame->PlayFirstMission(why)) << why;
    World* world = mGame->Game()->GetWorld();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->GetMusicState().track, sample::kMusicSound);

    // The music: a steady chord, smooth from frame to frame.
    double change = 0.0;
    std::size_t fired = 0;
    ASSERT_TRUE(SettledMusic(change, fired)) << "no music in the capture";
    EXPECT_GT(mLevel, 300.0);
    EXPECT_LT(change, mLevel * 0.5) << "a low chord, not noise";

    // A shot of the player's rifle, as the shoot event of a firing animation plays it.
    Character* player = dynamic_cast<Character*>(world->GetPlayer());
    ASSERT_NE(player, nullptr);
    CharacterAnimEvents::Instance().Shoot(*player, sample::kShotSound, false);
    std::size_t const shot = Listen(fired, [change](std::vector<int16_t> const& s, std::size_t at) {
        return sampletest::CaptureRms(s, at, kWindow, true) > 4.0 * change + 500.0;
    });
    EXPECT_NE(shot, std::string::npos) << "no shot over the music";
}

// The guard's shots, from its fire clip through the rifle's shoot clip, heard over the music
// where it stands: a player 400 units before it hears them; the player itself fires nothing.
TEST_F(SampleSound, TheGuardsShotsAreHeardOverTheMusic)
{
    Character* player = nullptr;
    Character* guard = nullptr;
    ASSERT_TRUE(StartWithGuard(player, guard));
    double change = 0.0;
    std::size_t from = 0;
    ASSERT_TRUE(SettledMusic(change, from)) << "no music in the capture";
    ASSERT_EQ(guard->GetFireSounds().Count(), 0) << "the guard is still on its patrol, far from the player";

    sampletest::PlacePlayerBefore(*guard, *player, 400.0f);
    std::srand(2);  // the fight from fixed random numbers, as the guard's fire test
    std::size_t const shot = Listen(from, [change](std::vector<int16_t> const& s, std::size_t at) {
        return sampletest::CaptureRms(s, at, kWindow, true) > 4.0 * change + 500.0;
    });
    EXPECT_NE(shot, std::string::npos) << "no shot of the guard's over the music";
    EXPECT_GT(guard->GetFireSounds().Count(), 0) << "the guard's rifle played its fire sound";
    EXPECT_EQ(player->GetFireSounds().Count(), 0) << "the player fired nothing";
}

// The guard's shots that miss the player 400 units before it whizz past him: the whizz's tone is
// heard over the music and the shots; it fails with the whizz left out of the soundpack.
TEST_F(SampleSound, TheGuardsMissesWhizzPastThePlayer)
{
    Character* player = nullptr;
    Character* guard = nullptr;
    ASSERT_TRUE(StartWithGuard(player, guard));
    auto* rifle = dynamic_cast<Weapon*>(guard->GetCurrentWeapon());
    ASSERT_NE(rifle, nullptr);
    double change = 0.0;
    std::size_t from = 0;
    ASSERT_TRUE(SettledMusic(change, from)) << "no music in the capture";
    ASSERT_FALSE(WhizzHeard(mSink.Samples(), from - kWindow)) << "the music alone";

    // Every shot of the guard's misses.
    rifle->m_accuracyNear = rifle->m_accuracyFar = 0;
    sampletest::PlacePlayerBefore(*guard, *player, 400.0f);
    std::srand(2);  // the fight from fixed random numbers, as the guard's fire test
    std::size_t const whizz = Listen(from, WhizzHeard);
    EXPECT_NE(whizz, std::string::npos) << "no whizz over the music";
    EXPECT_GT(guard->GetFireSounds().Count(), 0) << "the guard fired";
    EXPECT_FLOAT_EQ(player->GetHealthPoints(), static_cast<float>(player->GetBaseMaxHealthPoints())) << "and missed";
}

// The guard's shots that hit the player 400 units before it sound the hit: its tone is heard over
// the music and the shots; it fails with the hit left out of the soundpack.
TEST_F(SampleSound, TheGuardsHitsOnThePlayerAreHeard)
{
    Character* player = nullptr;
    Character* guard = nullptr;
    ASSERT_TRUE(StartWithGuard(player, guard));
    auto* rifle = dynamic_cast<Weapon*>(guard->GetCurrentWeapon());
    ASSERT_NE(rifle, nullptr);
    double change = 0.0;
    std::size_t from = 0;
    ASSERT_TRUE(SettledMusic(change, from)) << "no music in the capture";
    ASSERT_FALSE(HitHeard(mSink.Samples(), from - kWindow)) << "the music alone";

    // Every shot of the guard's hits.
    rifle->m_accuracyNear = rifle->m_accuracyFar = 100;
    float const healthBefore = player->GetHealthPoints();
    sampletest::PlacePlayerBefore(*guard, *player, 400.0f);
    std::srand(2);  // the fight from fixed random numbers, as the guard's fire test
    std::size_t const hit = Listen(from, HitHeard);
    EXPECT_NE(hit, std::string::npos) << "no hit over the music";
    EXPECT_LT(player->GetHealthPoints(), healthBefore) << "the guard's shots hit";
}

// A burst of the player's that struck the level ricochets when the trigger is let go, whatever
// the surface (plain, wood, metal, glass, soft: one sound for each in the sample): the
// ricochet's tone is heard over the music each time; it fails with the ricochets left out of the
// soundpack.
TEST_F(SampleSound, ThePlayersShotsThatStruckTheLevelRicochet)
{
    World* world = StartFirstMission();
    ASSERT_NE(world, nullptr);
    auto* player = Character::Cast(world->GetPlayer());
    ASSERT_NE(player, nullptr);
    double change = 0.0;
    std::size_t from = 0;
    ASSERT_TRUE(SettledMusic(change, from)) << "no music in the capture";
    ASSERT_FALSE(RicochetHeard(mSink.Samples(), from - kWindow)) << "the music alone";

    for (int material : {0, 2, 3, 4, 5}) {
        SCOPED_TRACE(material);
        // What the burst's last ray left: a hit on the level and its surface.
        world->GetShotState().hit = true;
        world->GetShotState().hitMaterial = material;
        player->ReleaseTrigger();
        EXPECT_FALSE(world->GetShotState().hit) << "the hit is sounded once";
        std::size_t const ricochet = Listen(from, RicochetHeard);
        ASSERT_NE(ricochet, std::string::npos) << "no ricochet over the music";
        // One shot-hit sound plays at a time: the next is listened for well past this one's end.
        from = ricochet + 40 * kWindow;
        mSink.WaitForFrames(static_cast<int64_t>(from), kGenerousMs);
        for (int i = 0; i < 3; ++i)
            mGame->Frame();
    }
}

// The sound engine's start finds the archives the game asks for: no warning on a start.
TEST_F(SampleSound, TheSoundArchivesTheGameOpensAreThere)
{
    ASSERT_NE(dynamic_cast<SoundManagerAudex*>(SoundManager::s_instance), nullptr);
    EXPECT_FALSE(mLog.Contains("Could not load file")) << "a sound archive the game opens is missing";
}

// The loudest moment of play over the music: a shot of the player's rifle and, each on an
// emitter of its own as the game plays them, whizzes, a hit, ricochets, casings, a bounce and a
// step, all started on one pass of the sound engine (the two casings and the two ricochets of
// one file then play in step). The mix stays within range: no sample of the capture at full
// scale, where the output would clip; and the effects are heard over the music's loudest window
// of the half second before them (its state takes hold on a later pass than its start, so its
// level just after the fade-in can be its quieter start).
TEST_F(SampleSound, ALoudMixStaysWithinRange)
{
    World* world = StartFirstMission();
    ASSERT_NE(world, nullptr);
    auto* player = Character::Cast(world->GetPlayer());
    ASSERT_NE(player, nullptr);
    double change = 0.0;
    std::size_t settled = 0;
    ASSERT_TRUE(SettledMusic(change, settled)) << "no music in the capture";
    std::size_t const quiet = settled + 32 * kWindow;
    while (mSink.Samples().size() / 2 < quiet && mSink.WaitForFrames(mSink.FrameCount() + 256, kGenerousMs))
        mGame->Frame();
    std::vector<int16_t> const music = mSink.Samples();
    double musicLevel = 0.0;
    for (std::size_t at = settled; at + kWindow <= quiet; at += kWindow)
        musicLevel = std::max(musicLevel, sampletest::CaptureRms(music, at, kWindow, false));

    std::size_t const from = music.size() / 2;
    audex::AudexEngine* engine = audex::AudexEngine::GetAudexEngine();
    ASSERT_NE(engine, nullptr);
    // Started while the engine is held, they all start on its next pass. Otherwise a start can
    // wait for the output thread's write (its lock is held through it) and the passes, a tenth
    // of a second apart, would split them by how the machine's load times the starts.
    engine->SuspendEngine();
    CharacterAnimEvents::Instance().Shoot(*player, sample::kShotSound, false);
    for (int sound : {sample::kWhizzSound, sample::kHitSound, sample::kRicochetSound, sample::kCasingsSound,
                      sample::kBounceSound, sample::kWhizzOtherSound, sample::kRicochetMetalSound,
                      sample::kShotgunCasingsSound, sample::kStepSound})
        EXPECT_GT(SoundManager::s_instance->Play(sound, false, 0), 0) << "sound " << sound << " did not start";
    EXPECT_EQ(player->GetFireSounds().Count(), 1) << "the shot on the rifle's fire emitters";
    engine->ResumeEngine();
    std::size_t const end = from + 40 * kWindow;
    while (mSink.Samples().size() / 2 < end && mSink.WaitForFrames(mSink.FrameCount() + 256, kGenerousMs))
        mGame->Frame();
    std::vector<int16_t> const s = mSink.Samples();
    ASSERT_GE(s.size() / 2, end);
    int peak = 0;
    double loudest = 0.0;
    for (std::size_t i = 2 * from; i < 2 * end; ++i)
        peak = std::max(peak, std::abs(int(s[i])));
    for (std::size_t at = from; at + kWindow <= end; at += kWindow)
        loudest = std::max(loudest, sampletest::CaptureRms(s, at, kWindow, false));
    EXPECT_GT(loudest, 2.0 * musicLevel) << "the shots were heard over the music";
    EXPECT_LT(peak, 32767) << "the mix reached full scale";
    std::printf("loud mix: peak %d, loudest window's RMS %.0f, the music's %.0f\n", peak, loudest, musicLevel);
}

// The guard first seen by the player is called out by the player's side with the line for where
// it stands from him (ahead, on his left, on his right, elsewhere, as his own front, left and
// right tests place it when it is first seen): that line's tone is heard over the music and the
// fight. Every enemy is called out once: over three seconds more the lines heard are as many as
// the soldiers seen. Fails without the spotted lines in the soundpack.
TEST_F(SampleSound, AnEnemyFirstSeenIsCalledOutOnceWithTheLineForWhereItStands)
{
    Character* player = nullptr;
    Character* guard = nullptr;
    ASSERT_TRUE(StartWithGuard(player, guard));
    double change = 0.0;
    std::size_t from = 0;
    ASSERT_TRUE(SettledMusic(change, from)) << "no music in the capture";
    ASSERT_FALSE(guard->IsSpotted()) << "the guard is still on its patrol, out of the player's sight";
    auto const line = [](int k) {
        return [k](std::vector<int16_t> const& s, std::size_t at) { return ToneHeard(s, at, sample::kSpottedTones[k]); };
    };
    for (int k = 0; k < 5; ++k)
        ASSERT_FALSE(line(k)(mSink.Samples(), from - kWindow)) << "line " << k << " with the music alone";

    sampletest::PlacePlayerBefore(*guard, *player, 400.0f);
    std::srand(2);  // the fight from fixed random numbers, as the guard's fire test
    int expected = -1;
    for (int frame = 0; frame < 300 && expected < 0; ++frame) {
        mGame->Frame();
        if (!guard->IsSpotted())
            continue;
        constexpr float kQuarterPi = 0.7853982f;
        expected = player->IsObjInFront(*guard, kQuarterPi) ? 0
                   : player->IsObjLeft(*guard, kQuarterPi)  ? 1
                   : player->IsObjRight(*guard, kQuarterPi) ? 2
                                                            : 3;
    }
    ASSERT_GE(expected, 0) << "the player never saw the guard";
    std::size_t const called = Listen(from, line(expected));
    ASSERT_NE(called, std::string::npos) << "line " << expected << " was not heard";
    for (int k = 0; k < 5; ++k)
        for (std::size_t at = from; at < called; at += kWindow / 2)
            ASSERT_FALSE(line(k)(mSink.Samples(), at)) << "line " << k << " before the guard's";

    std::size_t const end = called + 3 * 32000;
    while (mSink.FrameCount() < static_cast<int64_t>(end) && mSink.WaitForFrames(mSink.FrameCount() + 256, kGenerousMs))
        mGame->Frame();
    std::vector<int16_t> const s = mSink.Samples();
    ASSERT_GE(s.size() / 2, end);
    // A playing of a line: its windows, a gap of less than a line's length between them (a
    // shot's noise may hide it in a window or two).
    int lines = 0;
    for (int k = 0; k < 5; ++k) {
        std::size_t last = 0;
        bool any = false;
        for (std::size_t at = from; at + kWindow <= end; at += kWindow / 2) {
            if (!line(k)(s, at))
                continue;
            lines += !any || at - last > static_cast<std::size_t>(32 * sample::kSpottedMs) ? 1 : 0;
            any = true;
            last = at;
        }
    }
    int seen = 0;
    for (char const* name : {sample::kSoldierNames[0], sample::kSoldierNames[1], sample::kSentryName}) {
        auto* soldier = Character::Cast(mGame->Game()->GetWorld()->GetGameObjectManager()->GetGameObjectByName(name));
        seen += soldier && soldier->IsSpotted() ? 1 : 0;
    }
    EXPECT_GE(seen, 1);
    EXPECT_EQ(lines, seen) << "one line for each soldier seen";
}

} // namespace
