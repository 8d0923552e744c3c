// The timed objective rules on the host: conquest zones filling, captured and scoring while
// held, contested zones standing still, and the hill's crown scoring for its carrier.
#include "MatchHostFixture.h"
#include "Multiplayer/MatchModeRules.h"

#include <gtest/gtest.h>

using matchtest::HostFixture;
using matchtest::LastPayload;
using MMS = MultiplayerMatchSettings;
using WS = WorldSynchronizer;

namespace {

// Frames of 100 ms on the host until done or the limit; the time it took.
template <class Done>
int RunFrames(HostFixture& f, MatchModeRules& rules, int limitMs, Done const& done)
{
    int t = 0;
    while (t < limitMs && !done()) {
        f.sync->Update(100);
        rules.Update(100);
        t += 100;
    }
    return t;
}

} // namespace

TEST(MatchModeRules, TwoPlayersCaptureAZoneAtOneAndAHalfTimesTheRateThenItScores)
{
    HostFixture f(MMS::GAME_MODE_CONQUEST);
    MatchModeRules rules(*f.sync);
    auto& modes = f.sync->GetModes();
    ASSERT_TRUE(rules.EnterConquestZone(0, 1));
    ASSERT_TRUE(rules.EnterConquestZone(2, 1));
    EXPECT_EQ(LastPayload(f.comms), (std::vector<std::uint8_t>{31, 2, 1, 0}));
    int const took = RunFrames(f, rules, 20000, [&] { return modes.GetConquestZoneTeam(1) == 0; });
    // 10 000 ms of zone time at 1.5 times real time.
    EXPECT_GE(took, 6600);
    EXPECT_LE(took, 6800);
    EXPECT_EQ(LastPayload(f.comms).at(0), WS::MSG_CAPTURE_ZONE);
    EXPECT_EQ(rules.GetCaptureProgress(), 0);
    // Held: a point per 5000 ms, and nothing to capture any more.
    RunFrames(f, rules, 10100, [] { return false; });
    EXPECT_EQ(rules.GetCaptureProgress(), -1);
    EXPECT_EQ(f.sync->GetMatchStateBlock().teamScore[0], 2);
    EXPECT_EQ(f.sync->GetMatchStateBlock().teamScore[1], 0);
}

TEST(MatchModeRules, AContestedZoneStandsStillAndShowsNoProgress)
{
    HostFixture f(MMS::GAME_MODE_CONQUEST);
    MatchModeRules rules(*f.sync);
    auto& modes = f.sync->GetModes();
    ASSERT_TRUE(rules.EnterConquestZone(0, 3));
    RunFrames(f, rules, 2000, [] { return false; });
    EXPECT_EQ(rules.GetCaptureProgress(), 20);
    ASSERT_TRUE(rules.EnterConquestZone(1, 3));
    std::int32_t const before = modes.GetConquestZoneTime(3);
    RunFrames(f, rules, 20000, [] { return false; });
    EXPECT_EQ(modes.GetConquestZoneTime(3), before);
    EXPECT_EQ(modes.GetConquestZoneTeam(3), -1);
    EXPECT_EQ(rules.GetCaptureProgress(), -1);
    // The attacker, the last of his team in the unowned zone, leaves: the zone starts again
    // for the one left, counting from now and not from when it stood still.
    ASSERT_TRUE(rules.LeaveConquestZone(1, 3, true));
    RunFrames(f, rules, 100, [] { return false; });
    EXPECT_EQ(modes.GetConquestZoneTime(3), 100);
}

TEST(MatchModeRules, ZoneEventsOfTheDeadOrOutsideConquestAreRefused)
{
    HostFixture f(MMS::GAME_MODE_CONQUEST);
    MatchModeRules rules(*f.sync);
    f.world.health[2] = 0;
    EXPECT_FALSE(rules.EnterConquestZone(2, 0));
    EXPECT_FALSE(rules.EnterConquestZone(7, 0));
    // Leaving is a cancellation: a dead player still leaves.
    f.world.health[2] = 100;
    ASSERT_TRUE(rules.EnterConquestZone(2, 0));
    f.world.health[2] = 0;
    EXPECT_TRUE(rules.LeaveConquestZone(2, 0, false));
    EXPECT_FALSE(f.sync->GetModes().IsInConquestZone(0, 2));
    HostFixture tdm(MMS::GAME_MODE_TEAM_DEATHMATCH);
    MatchModeRules other(*tdm.sync);
    EXPECT_FALSE(other.EnterConquestZone(0, 0));
}

TEST(MatchModeRules, TheCrownScoresForItsCarrierEveryFiveSeconds)
{
    HostFixture f(MMS::GAME_MODE_KOTH);
    MatchModeRules rules(*f.sync);
    auto const points = [&] { return f.sync->GetMatchStateBlock().players[1].GetObjectivePoints(); };
    RunFrames(f, rules, 6000, [] { return false; });
    EXPECT_EQ(points(), 0); // nobody carries it
    f.world.flags[0] = {MatchFlagRecord::CARRIED, 1, 255, {}};
    rules.CrownTaken();
    int const took = RunFrames(f, rules, 20000, [&] { return points() == 1; });
    EXPECT_EQ(took, 5000);
    EXPECT_EQ(LastPayload(f.comms).at(0), WS::MSG_INC_KOTH_SCORE);
    // A drop sets the timer to 0: the next carrier scores at the next frame.
    rules.CrownDropped();
    f.world.flags[0] = {MatchFlagRecord::CARRIED, 2, 255, {}};
    RunFrames(f, rules, 100, [] { return false; });
    EXPECT_EQ(f.sync->GetMatchStateBlock().players[2].GetObjectivePoints(), 1);
}
