// The timed objective rules on the host: conquest zones filling, captured and scoring while
// held, contested zones standing still, and the hill's crown scoring for its carrier.
#include "MatchHostFixture.h"
#include "Multiplayer/Match/MatchModeRules.h"

#include <gtest/gtest.h>

using matchtest::FakeMatchWorld;
using matchtest::HostFixture;
using matchtest::LastPayload;
using MMS = MultiplayerMatchSettings;
using WS = WorldSynchronizer;

using matchtest::RunFrames;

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

TEST(MatchModeRules, FlagsAreTakenDroppedRescuedAndScoredByTheHostsRules)
{
    HostFixture f(MMS::GAME_MODE_CTF);
    MatchModeRules rules(*f.sync);
    f.world.decide = [&](FakeMatchWorld::Event const& e) { return rules.ApplyEvent(e.message, e.id, e.arg); };
    f.world.flags[1] = {MatchFlagRecord::AT_BASE, 255, 255, {}}; // team 0's
    f.world.flags[2] = {MatchFlagRecord::AT_BASE, 255, 255, {}}; // team 1's
    // The host's player (team 0) takes team 1's flag; everyone hears it.
    ASSERT_TRUE(rules.CaptureFlag(0));
    EXPECT_EQ(f.world.flags[2].kind, MatchFlagRecord::CARRIED);
    EXPECT_EQ(f.world.flags[2].carrier, 0);
    EXPECT_EQ(LastPayload(f.comms), (std::vector<std::uint8_t>{14, 0, 0xFF, 0xFF}));
    // Alice (team 1, device 0) asks to take team 0's flag: checked, taken, passed on once.
    std::size_t const sent = f.comms.sent.size();
    f.Feed({14, 1, 0xFF, 0xFF}, 0);
    EXPECT_EQ(f.world.flags[1].carrier, 1);
    EXPECT_EQ(f.comms.sent.size(), sent + 2); // one broadcast: a datagram to each client
    EXPECT_EQ(LastPayload(f.comms), (std::vector<std::uint8_t>{14, 1, 0xFF, 0xFF}));
    // Asking again for a flag she already carries is refused and not passed on.
    unsigned const refused = f.sync->GetRefusedCount();
    f.Feed({14, 1, 0xFF, 0xFF}, 0);
    EXPECT_EQ(f.sync->GetRefusedCount(), refused + 1);
    EXPECT_EQ(f.comms.sent.size(), sent + 2);
    // Bob cannot bring home a flag he does not carry; the host's player scores with his.
    f.Feed({18, 2, 0xFF, 0xFF}, 1);
    EXPECT_EQ(f.sync->GetMatchStateBlock().teamScore[0], 0);
    ASSERT_TRUE(rules.ReturnFlagCompleted(0));
    EXPECT_EQ(f.world.flags[2].kind, MatchFlagRecord::AT_BASE);
    EXPECT_EQ(f.sync->GetMatchStateBlock().teamScore[0], 1);
    EXPECT_EQ(f.sync->GetMatchStateBlock().players[0].GetObjectivePoints(), 1);
    // Alice falls: the flag lies where she stood, and Bob brings it home.
    f.world.position[1] = {40, 0, -20};
    ASSERT_TRUE(rules.DropFlag(1));
    EXPECT_EQ(f.world.flags[1].kind, MatchFlagRecord::FREE);
    EXPECT_EQ(f.world.flags[1].at.x, 40.0f);
    EXPECT_FALSE(rules.RescueFlag(1)); // not her team's flag
    f.Feed({15, 2, 0xFF, 0xFF}, 1);
    EXPECT_EQ(f.world.flags[1].kind, MatchFlagRecord::AT_BASE);
    // A dead player takes nothing.
    f.world.health[1] = 0;
    f.Feed({14, 1, 0xFF, 0xFF}, 0);
    EXPECT_EQ(f.world.flags[1].kind, MatchFlagRecord::AT_BASE);
}
