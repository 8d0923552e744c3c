// A host and a client synchronizer, each with its own transport on a UDP socket on 127.0.0.1,
// play the start of a match: the client joins, both agree on players, teams and positions, the
// client's fair hit counts on the host and its forged one does not. One thread drives both
// sides; loops end on progress or a generous wall-clock limit.
#include "MatchLoopbackHarness.h"
#include "MatchTestSupport.h"
#include "Multiplayer/Match/WorldSynchronizer.h"

#include <gtest/gtest.h>

#include <cstring>

using matchtest::FakeMatchWorld;
using WS = WorldSynchronizer;

namespace {

class MatchLoopback : public matchtest::MatchLoopbackBase<FakeMatchWorld> {};

TEST_F(MatchLoopback, BothSidesAgreeOnPlayersTeamsAndPositions)
{
    StartMatch();
    EXPECT_EQ(client.sync->GetLocalPlayerId(), 1);
    EXPECT_STREQ(client.sync->GetPlayerInfo(0)->name, "host");
    EXPECT_STREQ(host.sync->GetPlayerInfo(1)->name, "alice");
    EXPECT_EQ(client.sync->GetJoinedState(), 3);
    EXPECT_FALSE(client.sync->WasMatchAlreadyStartedAfterJoining()) << "a join into a running match";
    for (int id : {0, 1})
        EXPECT_EQ(client.sync->GetMatchStateBlock().players[id].GetTeamSigned(), host.sync->GetMatchStateBlock().players[id].GetTeamSigned());
    EXPECT_NE(host.sync->GetMatchStateBlock().players[0].GetTeamSigned(), host.sync->GetMatchStateBlock().players[1].GetTeamSigned());
    // The client was placed where the host put it, on one of the host's spawn points.
    EXPECT_EQ(client.world.position[1].x, host.world.position[1].x);
    EXPECT_EQ(client.world.position[1].z, host.world.position[1].z);

    // Each side moves its own player; the other side follows through the world state.
    host.world.position[0] = {3.5f, 1.f, -7.25f};
    client.world.position[1] = {-12.f, 0.f, 44.f};
    ASSERT_TRUE(RunUntil([&] {
        return client.world.position[0].z == -7.25f && host.world.position[1].z == 44.f;
    }));
    EXPECT_EQ(client.world.position[0].x, 3.5f);
    EXPECT_EQ(host.world.position[1].x, -12.f);
}

TEST_F(MatchLoopback, TheHostCountsAFairHitAndRefusesAForgedOne)
{
    StartMatch();
    // A hit in the host's own player's name, made up by the client.
    EXPECT_EQ(client.sync->RequestHit(1, 0, 50.f, 0), 0);
    // A fair one: the client's player hits the host's.
    EXPECT_EQ(client.sync->RequestHit(0, 1, 25.f, 1), 0);
    EXPECT_TRUE(client.world.damage.empty()); // a client never applies its own hits
    ASSERT_TRUE(RunUntil([&] { return !host.world.damage.empty() && host.sync->GetRefusedCount() > 0; }));
    ASSERT_EQ(host.world.damage.size(), 1u);
    EXPECT_EQ(host.world.damage[0].victim, 0);
    EXPECT_EQ(host.world.damage[0].attacker, 1);
    EXPECT_NEAR(host.world.damage[0].damage, 25.f, 1e-4);
    EXPECT_EQ(host.world.damage[0].kind, 1);
    EXPECT_EQ(host.sync->GetRefusedCount(), 1u);
}

TEST_F(MatchLoopback, AClientStopRequestEndsTheMatchOnBothSides)
{
    StartMatch();
    client.sync->RequestStopMatch();
    ASSERT_TRUE(RunUntil([&] { return client.sync->GetMatchStateBlock().phase == WS::PHASE_STOPPED; }));
    EXPECT_EQ(host.sync->GetMatchStateBlock().phase, WS::PHASE_STOPPED);
    EXPECT_TRUE(client.sync->IsMatchFinished());
}

} // namespace
