// Room c's alarm as the player hears it through the sound engine's capture sink: no siren while
// the warden walks its patrol; the player coming into its sight raises the alarm and the siren's
// tone is heard on and on; the warden's death silences it, and so does the player's, before the
// failure that follows it stops every sound.
#include "gameplay/sample/SampleCapture.h"
#include "gameplay/sample/SampleGame.h"
#include "gameplay/sample/SampleHeardMission.h"
#include "gameplay/sample/SampleMissionInPlay.h"

#include "Characters/Character.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "support/AudexTestSupport.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleSounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

namespace sample = vntools::sample;

constexpr unsigned kAlarmGenerousMs = 20000;
// Frames of the capture (32 kHz) measured at a time, a step of half of it.
constexpr std::size_t kAlarmWindow = 512;
constexpr std::size_t kSecond = 32000;

class SampleAlarm : public sampletest::HeardSampleMission {
protected:
    // Game frames, each followed by some output, until the capture is `frames` frames longer;
    // `each` runs before every frame.
    template <typename Each>
    std::vector<int16_t> Play(std::size_t frames, Each const& each)
    {
        return PlayHeard(frames, each, [] { return false; }, kAlarmGenerousMs);
    }
    // The share of windows from frame `from` on in which the siren's tone is heard.
    static double SirenShare(std::vector<int16_t> const& s, std::size_t from)
    {
        int heard = 0, all = 0;
        for (std::size_t at = from; at + kAlarmWindow <= s.size() / 2; at += kAlarmWindow / 2, ++all)
            heard += sampletest::ToneHeard(s, at, kAlarmWindow, sample::kAlarmTone, {0.6, 0.75, 1.3, 1.5}) ? 1 : 0;
        return all > 0 ? static_cast<double>(heard) / all : -1.0;
    }
    // The player walked into room c and kept alive in front of the warden until the alarm is up
    // (at most a hundred frames); what keeps him there.
    std::function<void()> RaiseTheAlarm(Character& player, Character& warden, GameObject& alarm)
    {
        for (float x : {900.0f, 1100.0f, 1900.0f, 2100.0f})
            MovePlayer(player, x, 500.0f, Character::vec3(x + 100.0f, 0.0f, 500.0f));
        Character::vec3 const w = warden.GetPosition();
        float const yaw = warden.GetRotation().Y;
        float const x = std::clamp(w.X - 150.0f * std::sin(yaw), 2100.0f, 2900.0f);
        float const z = std::clamp(w.Z - 150.0f * std::cos(yaw), 100.0f, 900.0f);
        std::function<void()> inSight = [&player, &warden, x, z] {
            player.SetHealthPoints(static_cast<float>(sample::kCharacterHealth));
            player.SetPosition(Character::vec3(x, player.GetPosition().Y, z));
            sampletest::Face(player, warden.GetPosition());
        };
        for (int i = 0; i < 100 && sampletest::StateIndex(alarm) != sample::kAlarmUp; ++i) {
            inSight();
            mGame->Frame();
        }
        return inSight;
    }
    // The first mission started: its world, its player, room c's warden and the alarm it raises.
    void StartWithTheAlarm(World*& world, Character*& player, Character*& warden, GameObject*& alarm)
    {
        world = StartFirstMission();
        ASSERT_NE(world, nullptr);
        player = Character::Cast(world->GetPlayer());
        GameObjectManager* objects = world->GetGameObjectManager();
        warden = Character::Cast(objects->GetGameObjectByName(sample::kWardenName));
        alarm = objects->GetGameObjectByName(sample::kAlarmName);
        ASSERT_NE(player, nullptr);
        ASSERT_NE(warden, nullptr);
        ASSERT_NE(alarm, nullptr);
    }
    void MovePlayer(Character& player, float x, float z, Character::vec3 const& facing)
    {
        player.SetPosition(Character::vec3(x, 0.0f, z));
        player.InitRoom();
        sampletest::Face(player, facing);
        player.m_world->GetScene().Draw();
    }
};

TEST_F(SampleAlarm, TheSirenSoundsWhileTheAlarmIsUpAndStopsWithTheWardensDeath)
{
    World* world = nullptr;
    Character* player = nullptr;
    Character* warden = nullptr;
    GameObject* alarm = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithTheAlarm(world, player, warden, alarm));
    auto const keepAlive = [player] { player->SetHealthPoints(static_cast<float>(sample::kCharacterHealth)); };

    // The warden on its patrol, the player far off in room a: no siren.
    std::size_t from = Play(kSecond / 2, keepAlive).size() / 2;
    std::vector<int16_t> s = Play(3 * kSecond / 2, keepAlive);
    EXPECT_EQ(sampletest::StateIndex(*alarm), sample::kAlarmQuiet);
    EXPECT_LT(SirenShare(s, from), 0.05) << "the siren is heard before the alarm";

    // In front of the warden, in room c: the alarm goes up and the siren sounds on and on.
    auto const inSight = RaiseTheAlarm(*player, *warden, *alarm);
    ASSERT_EQ(sampletest::StateIndex(*alarm), sample::kAlarmUp) << "no alarm in front of the warden";
    from = Play(kSecond / 4, inSight).size() / 2;
    s = Play(2 * kSecond, inSight);
    EXPECT_GT(SirenShare(s, from), 0.9) << "the siren is not heard on and on while the alarm is up";

    // The warden down: the alarm falls silent.
    // A blow of its whole health: a smaller one may leave it a last stand by chance.
    warden->DamageHealth(player, static_cast<float>(warden->GetMaxHealthPoints()), Character::DAMAGE_BULLET);
    for (int i = 0; i < 30 && sampletest::StateIndex(*alarm) != sample::kAlarmStocked; ++i) {
        keepAlive();
        mGame->Frame();
    }
    EXPECT_EQ(sampletest::StateIndex(*alarm), sample::kAlarmStocked);
    from = Play(kSecond / 4, keepAlive).size() / 2;
    s = Play(3 * kSecond / 2, keepAlive);
    EXPECT_LT(SirenShare(s, from), 0.05) << "the siren is still heard after the warden's death";
}

TEST_F(SampleAlarm, TheSirenStopsWhenThePlayerIsKilledWhileTheAlarmIsUp)
{
    World* world = nullptr;
    Character* player = nullptr;
    Character* warden = nullptr;
    GameObject* alarm = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithTheAlarm(world, player, warden, alarm));
    auto const inSight = RaiseTheAlarm(*player, *warden, *alarm);
    ASSERT_EQ(sampletest::StateIndex(*alarm), sample::kAlarmUp) << "no alarm in front of the warden";
    std::size_t from = Play(kSecond / 4, inSight).size() / 2;
    std::vector<int16_t> s = Play(kSecond, inSight);
    ASSERT_GT(SirenShare(s, from), 0.9) << "no siren while the alarm is up";

    // Killed: he lies dead a while before the failure, and the siren stops at once.
    player->DamageHealth(warden, 2.0f * static_cast<float>(player->GetMaxHealthPoints()), Character::DAMAGE_BULLET);
    for (int i = 0; i < 10 && sampletest::StateIndex(*alarm) != sample::kAlarmStoodDown; ++i)
        mGame->Frame();
    EXPECT_EQ(sampletest::StateIndex(*alarm), sample::kAlarmStoodDown);
    from = Play(kSecond / 4, [] {}).size() / 2;
    s = Play(kSecond, [] {});
    EXPECT_FALSE(world->IsMissionFailed()) << "the failure came first: it stops every sound";
    EXPECT_LT(SirenShare(s, from), 0.05) << "the siren is still heard with the player dead";
}

} // namespace
