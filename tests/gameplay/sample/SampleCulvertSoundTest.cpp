// Room b's culvert as the player hears it through the sound engine's capture sink: the level's
// music, heard whole outside, is muffled to the culvert's share of its loudness inside (its power
// by the square of that share) and is whole again once he crawls out.
#include "gameplay/sample/SampleCapture.h"
#include "gameplay/sample/SampleGame.h"
#include "gameplay/sample/SampleHeardMission.h"

#include "Characters/Character.h"
#include "Data/GameSettings.h"
#include "Level/WorldMusic.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleCulvert.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Named apart: the sample tests share unity batches.
namespace sampleculvertsound {

namespace sample = vntools::sample;

constexpr unsigned kGenerousMs = 20000;
constexpr std::size_t kRate = 32000;
constexpr std::size_t kWindow = 4096;

// The music's chord in a state (0 ambient, 1 low action, 2 high action): a minor triad on A,
// raised a fourth, then a fifth; its power over the last second of the capture, window by window.
double ChordLevel(std::vector<int16_t> const& s, int state)
{
    static double const kRoots[3] = {220.0, 293.66, 329.63};
    std::size_t const frames = s.size() / 2;
    if (frames < kRate + kWindow)
        return 0.0;
    double power = 0.0;
    int windows = 0;
    for (std::size_t at = frames - kRate; at + kWindow <= frames; at += kWindow, ++windows)
        for (double f : {1.0, 1.2, 1.5})
            power += sampletest::TonePower(s, at, kWindow, kRoots[state] * f);
    return windows > 0 ? power / windows : 0.0;
}

class SampleCulvertSound : public sampletest::HeardSampleMission {};

TEST_F(SampleCulvertSound, TheMusicIsMuffledToTheCulvertsShareInsideAndWholeOutside)
{
    World* world = StartFirstMission();
    ASSERT_NE(world, nullptr);
    Character* player = Character::Cast(world->GetPlayer());
    GameObject* culvert = world->GetGameObjectManager()->GetGameObjectByName(sample::kCulvertZoneName);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(culvert, nullptr);
    // The mission's soldiers unarmed: their shots would be heard over the music.
    for (GameObject* o = world->GetGameObjectManager()->Head(); o; o = o->m_next)
        if (Character* c = Character::Cast(o); c && c != player && c->IsEnemy())
            c->RemoveWeapons();
    float const inX = float(sample::kCulvertPosition[0]), inZ = float(sample::kCulvertPosition[1]);
    float const outZ = inZ - float(sample::kCulvertZoneSize) / 2 - 60.0f;
    auto put = [&](float z) {
        return [player, inX, z] {
            player->SetPosition(Character::vec3(inX, player->GetPosition().Y, z));
            player->InitRoom();
            player->UpdateFloor(false);
        };
    };
    auto const outside = put(outZ), inside = put(inZ);
    WorldMusicState const& music = world->GetMusicState();
    // The options' music volume applied first: a game started without a save leaves the sound
    // engine at full loudness until the slider moves, and crawling out sets the music to the
    // slider's share.
    GameSettings* settings = GameSettings::GetInstance();
    ASSERT_NE(settings, nullptr);
    settings->SetMusicVolume(static_cast<float>(settings->m_musicVolume) / 100.0f);
    auto never = [] { return false; };

    // Outside, a few seconds for the music to come in and settle.
    std::vector<int16_t> s = PlayHeard(4 * kRate, outside, never, kGenerousMs);
    int const state = music.state;
    ASSERT_GE(state, 0);
    ASSERT_LT(state, 3);
    double const whole = ChordLevel(s, state);
    ASSERT_GT(whole, 1.0e5) << "no music in the capture";
    EXPECT_EQ(sampletest::StateIndex(*culvert), sample::kCulvertEmpty);

    // In: the music at the culvert's share, once the machine has taken its steps and the group's
    // loudness has glided there (a second and a half), heard over the fourth second.
    int frames = 0;
    for (; frames < 15 && sampletest::StateIndex(*culvert) != sample::kCulvertUnmarked; ++frames) {
        inside();
        mGame->Frame();
    }
    EXPECT_EQ(sampletest::StateIndex(*culvert), sample::kCulvertUnmarked);
    s = PlayHeard(4 * kRate, inside, never, kGenerousMs);
    ASSERT_EQ(music.state, state) << "the music changed its state meanwhile";
    double const share = sample::kCulvertMusicPercent / 100.0;
    double const muffled = ChordLevel(s, state);
    EXPECT_GT(muffled, whole * share * share * 0.6) << "muffled more than the culvert's share";
    EXPECT_LT(muffled, whole * share * share * 1.6) << "not muffled to the culvert's share";

    // Out: whole again, as soon.
    for (frames = 0; frames < 15 && sampletest::StateIndex(*culvert) != sample::kCulvertEmpty; ++frames) {
        outside();
        mGame->Frame();
    }
    EXPECT_EQ(sampletest::StateIndex(*culvert), sample::kCulvertEmpty);
    s = PlayHeard(4 * kRate, outside, never, kGenerousMs);
    ASSERT_EQ(music.state, state) << "the music changed its state meanwhile";
    double const back = ChordLevel(s, state);
    EXPECT_GT(back, whole * 0.7) << "the music stayed muffled outside";
    EXPECT_LT(back, whole * 1.4);
}

} // namespace sampleculvertsound
