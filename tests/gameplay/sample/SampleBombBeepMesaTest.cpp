// On Mesa, with the program's sound output in a capture sink: a bomb planted in a bomb match of
// two and left alone is silent through its first minute and beeps in its last, the sample's beep
// tone heard in the output as often as the beep's pace (3 s at the last minute's start, quicker
// toward the end) brings it.
#include "gameplay/sample/SampleCapture.h"
#include "gameplay/sample/SampleMatchHosting.h"
#include "gameplay/sample/SampleMesaRun.h"

#include "Characters/Character.h"
#include "Multiplayer/Match/MatchBombRules.h"
#include "Multiplayer/Match/MatchGameplayEvents.h"
#include "Multiplayer/Match/MatchModeRules.h"
#include "Multiplayer/Match/MatchModeState.h"
#include "World/World.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleSounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// Named apart: the sample tests share unity batches.
namespace bombbeeptest {

namespace sample = vntools::sample;
using MMS = MultiplayerMatchSettings;

constexpr int kFrameMs = 100;
constexpr int kBombMs = 120000;
constexpr int kLastMinuteMs = kBombMs - 60000;
// How long the test listens into the last minute.
constexpr int kListenMs = 9000;

// When the bomb's beeps sound within [kLastMinuteMs, kLastMinuteMs + kListenMs] of its clock, at
// a frame's steps: the first on the last minute's first frame, each next one the pace later,
// 3000 ms at the minute's start shortening evenly to 150 ms at the bomb's end.
std::vector<int> ExpectedBeeps()
{
    std::vector<int> beeps;
    int next = -1;
    for (int clock = kFrameMs; clock <= kLastMinuteMs + kListenMs; clock += kFrameMs) {
        if (clock <= kLastMinuteMs || (next >= 0 && clock < next))
            continue;
        beeps.push_back(clock);
        int const pace = 3000 - (clock - kLastMinuteMs) * 2850 / (kBombMs - kLastMinuteMs);
        next = clock + std::clamp(pace, 150, 3000);
    }
    return beeps;
}

// The beeps heard in the capture from frame `from` to `to`: runs of windows holding the beep's
// tone, apart by at least two windows without it.
int BeepsHeard(std::vector<std::int16_t> const& s, std::size_t from, std::size_t to)
{
    constexpr std::size_t kWindow = 512;
    int heard = 0, quiet = 2;
    for (std::size_t at = from; at + kWindow <= to && at + kWindow <= s.size() / 2; at += kWindow / 2) {
        if (sampletest::ToneHeard(s, at, kWindow, sample::kBombBeepTone, {0.6, 0.8})) {
            heard += quiet >= 2 ? 1 : 0;
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return heard;
}

TEST(SampleBombBeepMesa, APlantedBombIsSilentThroughItsFirstMinuteAndBeepsAtItsPaceInItsLast)
{
    audex::CaptureSink sink;
    audex::SetPcmDeviceFactory(sampletest::CaptureDevice, &sink);
    struct Heard {
        std::string why;
        int clockAtEnd = -1;
        int beepsBefore = -1, beepsInLastMinute = -1;
        bool lastBeepAsked = false;
    } heard;
    sampletest::MatchHosting const hosting{.mode = MMS::GAME_MODE_BOMB, .scoreLimit = 1, .timeLimit = sample::kLongMatchTimeLimit};
    sampletest::MesaRun const run = sampletest::RunHostedMatchOnMesa(hosting, [&](sampletest::SampleGame& game, sampletest::HostedMatch& h) {
        sampletest::SecondDevice& second = *h.devices.front();
        MatchBombRules const& rules = game.Game()->GetMatchEvents()->GetRules().GetBombRules();
        int const attacker = 1 - h.sync->GetLocalPlayerId();
        if (h.sync->GetMatchStateBlock().players[attacker].GetTeamSigned() != 1) {
            heard.why = "the second player does not attack";
            return;
        }
        // The defender (the host's player) well away from the site, where he would defuse.
        Character* defender = Character::Cast(game.Game()->GetWorld()->GetPlayer());
        if (!defender) {
            heard.why = "no player";
            return;
        }
        GameObject::vec3 away = defender->GetPosition();
        away.X = float(sample::kMatchSpawnX[0][1]) - 100.0f;
        away.Z = float(sample::kMatchSpawnZ);
        defender->SetPosition(away);
        defender->InitRoom();
        // Each frame a tenth of a second of play, followed by some output as a device takes it.
        game.frameMs = kFrameMs;
        auto const frame = [&] {
            second.Frame();
            sink.WaitForFrames(sink.FrameCount() + 512, 20000);
        };
        auto const playUntil = [&](int frames, auto const& done) {
            for (int i = 0; i < frames && !done(); ++i)
                frame();
            return done();
        };
        if (!playUntil(600, [&] { return h.sync->GetTimeRemaining() <= sample::kLongMatchTimeLimit * 60000; })) {
            heard.why = "the warm-up never ended";
            return;
        }
        // The attacker's device: his spawn confirmed, the bomb taken, the plant started in the site.
        auto const ask = [&](int message, int arg) {
            std::vector<std::uint8_t> m;
            vnf::ByteWriter(m).u8(static_cast<std::uint8_t>(message)).u8(static_cast<std::uint8_t>(attacker)).i16(static_cast<std::int16_t>(arg));
            return second.Send(m);
        };
        std::vector<std::uint8_t> spawned;
        vnf::ByteWriter(spawned).u8(WorldSynchronizer::MSG_CONFIRM_RESPAWN).u8(static_cast<std::uint8_t>(attacker));
        second.Send(spawned);
        ask(MatchModeState::MSG_PICK_BOMB, -1);
        if (!playUntil(100, [&] { return h.match->PickableBombState().state.kind == MatchFlagRecord::CARRIED; })) {
            heard.why = "the host did not give him the bomb";
            return;
        }
        ask(MatchModeState::MSG_START_PLANT, 0);
        if (!playUntil(300, [&] { return h.match->PickableBombState().state.kind == MatchFlagRecord::PLANTED; })) {
            heard.why = "the bomb was not planted";
            return;
        }
        // Ten seconds of the first minute listened to, then the last minute's first seconds.
        MatchBombRules::Bar const& clock = rules.GetBombTimer();
        playUntil(1000, [&] { return clock.value >= kLastMinuteMs - 10000; });
        std::size_t const quietFrom = static_cast<std::size_t>(sink.FrameCount());
        playUntil(200, [&] { return clock.value + kFrameMs > kLastMinuteMs; });
        std::size_t const lastMinute = static_cast<std::size_t>(sink.FrameCount());
        bool asked = false;
        playUntil(200, [&] {
            asked = asked || rules.LastBeep() == sample::kBombBeepSound;
            return clock.value >= kLastMinuteMs + kListenMs;
        });
        heard.lastBeepAsked = asked;
        heard.clockAtEnd = clock.value;
        // The output of the last frames written out.
        for (int i = 0; i < 5; ++i)
            sink.WaitForFrames(sink.FrameCount() + 512, 20000);
        std::vector<std::int16_t> const samples = sink.Samples();
        heard.beepsBefore = BeepsHeard(samples, quietFrom, lastMinute);
        heard.beepsInLastMinute = BeepsHeard(samples, lastMinute, samples.size() / 2);
    });
    audex::SetPcmDeviceFactory(nullptr, nullptr);
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(heard.why, "");
    ASSERT_EQ(heard.clockAtEnd, kLastMinuteMs + kListenMs) << "the bomb's clock did not run at the frames' pace";
    EXPECT_EQ(heard.beepsBefore, 0) << "the bomb beeped before its last minute";
    EXPECT_TRUE(heard.lastBeepAsked) << "the sound manager was never asked for the beep";
    EXPECT_EQ(heard.beepsInLastMinute, static_cast<int>(ExpectedBeeps().size()))
        << "beeps heard in the last minute's first " << kListenMs << " ms";
}

} // namespace bombbeeptest
