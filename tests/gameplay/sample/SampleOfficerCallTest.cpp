// The second section's officer as the player hears it through the sound engine's capture sink:
// no call while it keeps its round and he stays in room a; the player stepped into its sight, it
// calls out once, its call's tone heard for as long as the call lasts, and not again while it
// fights him.
#include "gameplay/sample/SampleCapture.h"
#include "gameplay/sample/SampleGame.h"
#include "gameplay/sample/SampleHeardMission.h"
#include "gameplay/sample/SampleMissionInPlay.h"

#include "Characters/Character.h"
#include "World/World.h"

#include "vntools/SampleMission.h"
#include "vntools/SampleOfficer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace sample = vntools::sample;

constexpr unsigned kCallGenerousMs = 20000;
// Frames of the capture (32 kHz) measured at a time, a step of half of it.
constexpr std::size_t kCallWindow = 512;
constexpr std::size_t kSecond = 32000;

class SampleOfficerCall : public sampletest::HeardSampleMission {
protected:
    // Game frames with the player kept alive until the capture is `frames` frames longer or
    // `until` holds.
    template <typename Until>
    std::vector<int16_t> Play(std::size_t frames, Character& player, Until const& until)
    {
        auto const keepAlive = [&player] { player.SetHealthPoints(static_cast<float>(sample::kCharacterHealth)); };
        return PlayHeard(frames, keepAlive, until, kCallGenerousMs);
    }
    // Milliseconds of the capture from frame `from` on in which the call's tone is heard.
    static int CallHeardMs(std::vector<int16_t> const& s, std::size_t from)
    {
        int heard = 0;
        for (std::size_t at = from; at + kCallWindow <= s.size() / 2; at += kCallWindow / 2)
            heard += sampletest::ToneHeard(s, at, kCallWindow, sample::kOfficerCallTone, {0.6, 0.75, 1.3, 1.5}) ? 1 : 0;
        return static_cast<int>(heard * (kCallWindow / 2) * 1000 / kSecond);
    }
};

TEST_F(SampleOfficerCall, TheOfficerCallsOutOnceWhenThePlayerStepsIntoItsSight)
{
    ASSERT_NE(StartFirstMission(), nullptr);
    std::string why;
    ASSERT_TRUE(sampletest::PlayOnToTheSecondSection(*mGame, why)) << why;
    Character* player = sampletest::FindMissionInPlay(*mGame).player;
    Character* officer = sampletest::NamedCharacter(*mGame, sample::kOfficerName);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(officer, nullptr);
    auto const never = [] { return false; };

    // On its round, the player where the section starts him: no call.
    std::size_t from = Play(kSecond / 2, *player, never).size() / 2;
    std::vector<int16_t> s = Play(2 * kSecond, *player, never);
    EXPECT_LT(CallHeardMs(s, from), 20) << "the call is heard before the officer sees anyone";

    // In front of it, within its sight: it calls out as it singles him out.
    float const near = 0.6f * static_cast<float>(sample::kOfficerSight);
    Character::vec3 const ahead = officer->GetPosition() + officer->GetDirection() * near;
    player->SetPosition(Character::vec3(ahead.X, player->GetPosition().Y, ahead.Z));
    // In the officer's room, his eye where he stands, as a walk there and the next drawn frame
    // would leave him.
    player->InitRoom();
    player->UpdateFloor(false);
    player->m_world->GetScene().Draw();
    from = mSink.Samples().size() / 2;
    auto const fighting = [officer] { return sampletest::StateIndex(*officer) >= sample::kOfficerShoot; };
    Play(3 * kSecond, *player, fighting);
    ASSERT_TRUE(fighting()) << "the officer did not single out the player";
    // Its call, and a while of its fight after it.
    s = Play(3 * kSecond, *player, never);
    int const heard = CallHeardMs(s, from);
    EXPECT_GT(heard, sample::kOfficerCallMs * 3 / 4) << "the call is not heard through";
    EXPECT_LT(heard, sample::kOfficerCallMs * 5 / 4) << "the call is heard more than once";
}

} // namespace
