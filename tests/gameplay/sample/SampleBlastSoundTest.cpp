// Room a's demolition charge as the player hears it through the sound engine's capture sink: the
// fuse burns without the explosion's tone; the blast's bang is heard as the charge blows.
#include "gameplay/sample/SampleCapture.h"
#include "gameplay/sample/SampleGame.h"
#include "gameplay/sample/SampleHeardMission.h"

#include "Characters/Character.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleBlast.h"
#include "vntools/SampleSounds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Named apart: the sample tests share unity batches.
namespace sampleblastsound {

namespace sample = vntools::sample;

constexpr unsigned kGenerousMs = 20000;
constexpr std::size_t kFramesPerMs = 32;
constexpr std::size_t kToneWindow = 2048;

class SampleBlastSound : public sampletest::HeardSampleMission {};

TEST_F(SampleBlastSound, TheFuseBurnsQuietlyAndTheBangIsHeardAsTheChargeBlows)
{
    World* world = StartFirstMission();
    ASSERT_NE(world, nullptr);
    Character* player = Character::Cast(world->GetPlayer());
    GameObject* charge = world->GetGameObjectManager()->GetGameObjectByName(sample::kChargeZoneName);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(charge, nullptr);
    // The mission's soldiers unarmed: their shots would be heard over the fuse.
    for (GameObject* o = world->GetGameObjectManager()->Head(); o; o = o->m_next)
        if (Character* c = Character::Cast(o); c && c != player && c->IsEnemy())
            c->RemoveWeapons();
    auto onThePlunger = [&] {
        player->SetPosition(Character::vec3(float(sample::kChargePosition[0]), player->GetPosition().Y,
                                            float(sample::kChargePosition[1])));
        player->InitRoom();
        player->UpdateFloor(false);
    };
    auto banged = [&] { return sampletest::StateIndex(*charge) >= sample::kChargeBang; };

    std::size_t const stepped = mSink.Samples().size() / 2;
    PlayHeard(std::size_t(3 * sample::kChargeFuseMs) * kFramesPerMs, onThePlunger, banged, kGenerousMs);
    ASSERT_TRUE(banged()) << "the charge never blew";
    std::size_t const bang = mSink.Samples().size() / 2;
    std::vector<int16_t> const s =
        PlayHeard(std::size_t(2 * sample::kExplosionMs) * kFramesPerMs, onThePlunger, [] { return false; }, kGenerousMs);
    auto toneAt = [&](std::size_t at) {
        return sampletest::ToneHeard(s, at, kToneWindow, sample::kExplosionTone, {0.6, 0.8});
    };
    // The fuse's time (the capture runs by the clock, the game by its frames), but for the last
    // window before the bang.
    int quiet = 0, heard = 0;
    for (std::size_t at = stepped; at + 2 * kToneWindow <= bang; at += kToneWindow / 2)
        quiet += toneAt(at) ? 1 : 0;
    for (std::size_t at = bang - kToneWindow; at + kToneWindow <= s.size() / 2; at += kToneWindow / 2)
        heard += toneAt(at) ? 1 : 0;
    EXPECT_GT(bang, stepped + 3 * kToneWindow) << "no fuse to speak of";
    EXPECT_EQ(quiet, 0) << "the explosion's tone before the blast";
    EXPECT_GE(heard, 3) << "no bang as the charge blew";
}

} // namespace sampleblastsound
