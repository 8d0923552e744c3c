// Grenades, rockets, restored kill streaks and kicks between the devices of a match: on a
// recording transport for the wire and the host's relaying, and between two synchronizers on
// 127.0.0.1 for the round trip.
#include "MatchHostFixture.h"
#include "MatchLoopbackHarness.h"
#include "MatchTestSupport.h"
#include "Multiplayer/Match/WorldSynchronizer.h"

#include <gtest/gtest.h>
#include <vnf/base/ByteWriter.h>

#include <tuple>
#include <vector>

using matchtest::FakeMatchWorld;
using matchtest::HostFixture;
using matchtest::Info;
using matchtest::LastPayload;
using WS = WorldSynchronizer;

namespace {

std::vector<std::uint8_t> GrenadeMessage(int index, int thrower, int fuse)
{
    std::vector<std::uint8_t> m;
    vnf::ByteWriter(m).u8(WS::MSG_THROW_GRENADE).i32(index).u8(std::uint8_t(thrower)).f32(10).f32(20).f32(30).f32(1).f32(2).f32(3).i32(fuse);
    return m;
}

std::vector<std::uint8_t> RocketMessage(int index, int shooter)
{
    std::vector<std::uint8_t> m;
    vnf::ByteWriter(m).u8(WS::MSG_THROW_ROCKET).i32(index).u8(std::uint8_t(shooter)).f32(-5).f32(0).f32(5).f32(0).f32(0).f32(1);
    return m;
}

// The devices the messages sent since index from went to (a message to all goes to each).
std::vector<int> SentTo(commstest::RecordingComms const& c, size_t from)
{
    std::vector<int> slots;
    for (size_t i = from; i < c.sent.size(); ++i)
        slots.push_back(c.sent[i].slot);
    return slots;
}

// A client (player 1) of a running match 0 with players 0 to 2.
struct Client : matchtest::ClientFixture {
    Client() { Feed(State(1, {{0, "other"}, {1, "alice"}, {2, "other"}})); }
};

} // namespace

TEST(MatchProjectiles, MetatypesTravelAsIndicesOfTheFixedTable)
{
    int const metatypes[] = {215, 213, 206, 211, 217, 222, 221, 1545, 247};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(WS::MetatypeToMapIndex(metatypes[i]), i);
        EXPECT_EQ(WS::MapIndexToMetatype(i), metatypes[i]);
    }
    for (int off : {-1, 9, 255})
        EXPECT_EQ(WS::MapIndexToMetatype(off), -1) << off;
    for (int none : {0, 214, 246, 1546})
        EXPECT_EQ(WS::MetatypeToMapIndex(none), -1) << none;
}

TEST(MatchProjectiles, TheHostThrowsAClientsGrenadeAndRelaysItToTheOthersOnly)
{
    // Player 1 (device 0) throws a grenade, player 2 (device 1) fires a rocket.
    struct Case {
        std::vector<std::uint8_t> message;
        unsigned char from, relayedTo;
        int metatype, thrower, fuse;
        bool rocket;
    };
    for (Case const& c : {Case{GrenadeMessage(0, 1, 1800), 0, 1, 215, 1, 1800, false},
                          Case{GrenadeMessage(6, 1, -1), 0, 1, 221, 1, -1, false},
                          Case{RocketMessage(7, 2), 1, 0, 1545, 2, -1, true}}) {
        for (bool free : {true, false}) {
            HostFixture f;
            f.world.freeProjectiles = free;
            size_t const before = f.comms.sent.size();
            f.Feed(c.message, c.from);
            EXPECT_EQ(f.sync->GetRefusedCount() + f.sync->GetMalformedCount(), 0u);
            if (free) {
                ASSERT_EQ(f.world.throws.size(), 1u);
                auto const& t = f.world.throws[0];
                EXPECT_EQ(t.metatype, c.metatype);
                EXPECT_EQ(t.thrower, c.thrower);
                EXPECT_EQ(t.rocket, c.rocket);
                EXPECT_EQ(t.fuse, c.fuse);
                // The host's copy of a client's grenade is the real one; a rocket is always shown.
                EXPECT_EQ(t.replica, c.rocket);
                EXPECT_EQ(t.at.x, c.rocket ? -5.0f : 10.0f);
                EXPECT_EQ(t.velocity.z, c.rocket ? 1.0f : 3.0f);
            }
            // Relayed as it came, even when the host had no projectile free.
            ASSERT_EQ(f.comms.sent.size(), before + 1);
            EXPECT_EQ(f.comms.sent.back().slot, c.relayedTo);
            EXPECT_EQ(LastPayload(f.comms), c.message);
        }
    }
}

TEST(MatchProjectiles, RequestsSendTheOwnThrowAndLeaveOtherDevicesPlayersAlone)
{
    HostFixture f;
    MatchPosition const at{1, 2, 3}, v{4, 5, 6};
    size_t const before = f.comms.sent.size();
    // Another device's player throws on his own device.
    EXPECT_EQ(f.sync->RequestThrowGrenade(215, 1, at, v, 900), 0);
    EXPECT_EQ(f.sync->RequestThrowRocket(1545, 2, at, v), 0);
    EXPECT_EQ(f.comms.sent.size(), before);
    // A projectile outside the table is thrown here but not told.
    EXPECT_EQ(f.sync->RequestThrowGrenade(999, 0, at, v, 900), 1);
    EXPECT_EQ(f.comms.sent.size(), before);
    // The host's own player: to every device.
    EXPECT_EQ(f.sync->RequestThrowGrenade(217, 0, at, v, 900), 1);
    EXPECT_EQ(SentTo(f.comms, before), (std::vector<int>{0, 1}));
    std::vector<std::uint8_t> expected;
    vnf::ByteWriter(expected).u8(WS::MSG_THROW_GRENADE).i32(4).u8(0).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6).i32(900);
    EXPECT_EQ(LastPayload(f.comms), expected);
    // The grenade is thrown on the host by its own player's code, not again by the message.
    EXPECT_TRUE(f.world.throws.empty());

    // A client tells the host of its own player's rocket.
    Client c;
    EXPECT_EQ(c.sync->RequestThrowRocket(1545, 1, at, v), 1);
    EXPECT_EQ(c.comms.sent.back().slot, 0);
    std::vector<std::uint8_t> rocket;
    vnf::ByteWriter(rocket).u8(WS::MSG_THROW_ROCKET).i32(7).u8(1).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6);
    EXPECT_EQ(LastPayload(c.comms), rocket);
    EXPECT_EQ(c.sync->RequestThrowGrenade(215, 0, at, v, 1), 0);
}

TEST(MatchProjectiles, AClientShowsTheOthersThrowsAsReplicasAndNeverItsOwnAgain)
{
    Client c;
    c.Feed(GrenadeMessage(0, 0, 1500));
    c.Feed(GrenadeMessage(0, 1, 1500)); // its own, were the host to send it back
    c.Feed(GrenadeMessage(0, 7, 1500)); // nobody's slot
    c.Feed(RocketMessage(7, 2));
    ASSERT_EQ(c.world.throws.size(), 2u);
    EXPECT_EQ(c.world.throws[0].thrower, 0);
    EXPECT_TRUE(c.world.throws[0].replica);
    EXPECT_EQ(c.world.throws[0].fuse, 1500);
    EXPECT_EQ(c.world.throws[1].thrower, 2);
    EXPECT_TRUE(c.world.throws[1].rocket);
    // A client relays nothing.
    size_t const sent = c.comms.sent.size();
    c.Feed(RocketMessage(7, 0));
    EXPECT_EQ(c.comms.sent.size(), sent);
}

std::vector<std::uint8_t> StickyMessage(int owner, int target)
{
    std::vector<std::uint8_t> m;
    vnf::ByteWriter(m).u8(WS::MSG_ATTACH_STICKY_GRENADE).u8(std::uint8_t(owner)).u8(std::uint8_t(target)).f32(5).f32(6).f32(7).i32(2500);
    return m;
}

TEST(MatchProjectiles, AStickyGrenadeSticksOnTheOtherDevicesToWhatItHit)
{
    HostFixture f;
    size_t const before = f.comms.sent.size();
    f.Feed(StickyMessage(1, 2), 0);
    f.Feed(StickyMessage(1, 255), 0); // stuck to the level
    f.Feed(StickyMessage(1, 13), 0);  // to the second network object
    ASSERT_EQ(f.world.sticks.size(), 3u);
    EXPECT_EQ(f.world.sticks[0].owner, 1);
    EXPECT_EQ(f.world.sticks[0].target, 2);
    EXPECT_FALSE(f.world.sticks[0].replica);
    EXPECT_EQ(f.world.sticks[0].at.z, 7.0f);
    EXPECT_EQ(f.world.sticks[1].target, -1);
    EXPECT_EQ(f.world.sticks[2].target, 13);
    EXPECT_EQ(SentTo(f.comms, before), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(LastPayload(f.comms), StickyMessage(1, 13));

    // A client shows the others' as replicas, an unknown owner's too, and never its own again.
    Client c;
    c.Feed(StickyMessage(0, 1));
    c.Feed(StickyMessage(1, 0));
    c.Feed(StickyMessage(9, 255));
    ASSERT_EQ(c.world.sticks.size(), 2u);
    EXPECT_EQ(c.world.sticks[0].owner, 0);
    EXPECT_EQ(c.world.sticks[0].target, 1);
    EXPECT_TRUE(c.world.sticks[0].replica);
    EXPECT_EQ(c.world.sticks[1].owner, -1);

    // The own player's sticky grenade goes to the host.
    c.sync->AttachStickyGrenade(1, 0, {5, 6, 7}, 2500);
    EXPECT_EQ(c.comms.sent.back().slot, 0);
    EXPECT_EQ(LastPayload(c.comms), StickyMessage(1, 0));
}

// Kill streaks ---------------------------------------------------------------------------------

TEST(MatchKillStreaks, TheRestoredStreakIsShownOnTheNamedPlayersDeviceOnly)
{
    for (auto [kind, text] : {std::pair{1, 338}, {2, 335}, {3, 336}, {4, 337}, {0, 334}, {9, 334}})
        EXPECT_EQ(WS::KillStreakRestoredText(kind), text) << kind;

    struct Shown {
        int text, count;
        bool older;
    };
    std::vector<Shown> hostShown;
    HostFixture f;
    f.sync->onKillStreakRestored = [&](int text, int count, bool older) { hostShown.push_back({text, count, older}); };
    f.sync->SendRestoreKillStreak(0, 4, 2);
    ASSERT_EQ(hostShown.size(), 1u);
    EXPECT_EQ(hostShown[0].text, 335);
    EXPECT_EQ(hostShown[0].count, 4);
    EXPECT_FALSE(hostShown[0].older);
    size_t const before = f.comms.sent.size();
    f.sync->SendRestoreKillStreak(1, 3, 1);
    EXPECT_EQ(hostShown.size(), 1u);
    std::vector<std::uint8_t> const toAlice = LastPayload(f.comms);
    EXPECT_EQ(SentTo(f.comms, before), (std::vector<int>{0, 1}));
    std::vector<std::uint8_t> expected;
    vnf::ByteWriter(expected).u8(WS::MSG_RESTORE_KILL_STREAK).i32(f.sync->GetMatchId()).u8(1).u8(3).u8(1);
    EXPECT_EQ(toAlice, expected);

    Client c;
    std::vector<Shown> shown;
    c.sync->onKillStreakRestored = [&](int text, int count, bool older) { shown.push_back({text, count, older}); };
    auto const restore = [&](int matchId, int player) {
        std::vector<std::uint8_t> m;
        vnf::ByteWriter(m).u8(WS::MSG_RESTORE_KILL_STREAK).i32(matchId).u8(std::uint8_t(player)).u8(6).u8(4);
        c.Feed(m);
    };
    restore(0, 2);  // somebody else's
    restore(0, 40); // nobody's
    EXPECT_TRUE(shown.empty());
    restore(0, 1);
    restore(-1, 1); // kept from the match before
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, 337);
    EXPECT_EQ(shown[0].count, 6);
    EXPECT_FALSE(shown[0].older);
    EXPECT_TRUE(shown[1].older);
    EXPECT_EQ(c.sync->GetMalformedCount(), 1u);
}

TEST(MatchKillStreaks, AStreakWaitsForTwoSecondsOfLifeAndFiveOfPlay)
{
    // A one-minute match: the clock starts ten seconds above the limit.
    HostFixture timed(MultiplayerMatchSettings::GAME_MODE_TEAM_DEATHMATCH, 0, 1);
    HostFixture untimed;
    EXPECT_FALSE(timed.sync->CanUseKillStreak(-1));
    timed.sync->Update(15000); // five seconds of play
    EXPECT_FALSE(timed.sync->CanUseKillStreak(-1));
    timed.sync->Update(1);
    for (auto [life, usable] : {std::pair{-1, true}, {0, false}, {1999, false}, {2000, true}, {90000, true}}) {
        EXPECT_EQ(timed.sync->CanUseKillStreak(life), usable) << life;
        EXPECT_EQ(untimed.sync->CanUseKillStreak(life), usable) << life;
    }
}

// Kicks ----------------------------------------------------------------------------------------

TEST(MatchKicks, TheKickedPlayersDeviceAloneEndsItsMatch)
{
    Client c;
    c.Feed({WS::MSG_KICK_OUT_PLAYER, 2});
    EXPECT_FALSE(c.sync->IsKicked());
    c.Feed({WS::MSG_KICK_OUT_PLAYER, 200});
    EXPECT_FALSE(c.sync->IsKicked());
    c.Feed({WS::MSG_KICK_OUT_PLAYER, 1});
    EXPECT_TRUE(c.sync->IsKicked());

    // A client asks the host; without its host connected nothing goes out.
    Client asking;
    asking.sync->KickOutPlayer(2);
    EXPECT_EQ(LastPayload(asking.comms), (std::vector<std::uint8_t>{WS::MSG_KICK_OUT_PLAYER, 2}));
    EXPECT_EQ(asking.comms.sent.back().slot, 0);
    size_t const sent = asking.comms.sent.size();
    asking.comms.m_connectedSlot[0] = 0;
    asking.sync->KickOutPlayer(0);
    EXPECT_EQ(asking.comms.sent.size(), sent);

    // A host whose lobby belongs to a client passes that client's kick to every device.
    HostFixture f;
    f.sync->SetServerIsMatchHost(false);
    size_t const before = f.comms.sent.size();
    f.Feed({WS::MSG_KICK_OUT_PLAYER, 2}, 0);
    EXPECT_EQ(SentTo(f.comms, before), (std::vector<int>{0, 1}));
    EXPECT_EQ(LastPayload(f.comms), (std::vector<std::uint8_t>{WS::MSG_KICK_OUT_PLAYER, 2}));
    EXPECT_FALSE(f.sync->IsKicked());
    // Never the host's own player: the match would lose its host.
    size_t const relayed = f.comms.sent.size();
    f.Feed({WS::MSG_KICK_OUT_PLAYER, 0}, 0);
    EXPECT_EQ(f.comms.sent.size(), relayed);
    EXPECT_FALSE(f.sync->IsKicked());
    EXPECT_EQ(f.sync->GetRefusedCount(), 1u);
}

// Over 127.0.0.1 -------------------------------------------------------------------------------

namespace {
class MatchCombatLoopback : public matchtest::MatchLoopbackBase<FakeMatchWorld> {};
} // namespace

TEST_F(MatchCombatLoopback, EachSideSeesTheOthersGrenadesAndRockets)
{
    StartMatch();
    // The client's player throws; the host throws the real grenade.
    EXPECT_EQ(client.sync->RequestThrowGrenade(211, 1, {1, 2, 3}, {0, 100, 400}, 2500), 1);
    ASSERT_TRUE(RunUntil([&] { return !host.world.throws.empty(); }));
    EXPECT_EQ(host.world.throws[0].metatype, 211);
    EXPECT_EQ(host.world.throws[0].thrower, 1);
    EXPECT_FALSE(host.world.throws[0].replica);
    EXPECT_EQ(host.world.throws[0].fuse, 2500);
    EXPECT_EQ(host.world.throws[0].velocity.z, 400.0f);

    // The host's player fires; the client shows the rocket.
    EXPECT_EQ(host.sync->RequestThrowRocket(1545, 0, {7, 8, 9}, {0, 0, -1}), 1);
    ASSERT_TRUE(RunUntil([&] { return !client.world.throws.empty(); }));
    EXPECT_TRUE(client.world.throws[0].rocket);
    EXPECT_EQ(client.world.throws[0].thrower, 0);
    EXPECT_EQ(client.world.throws[0].at.x, 7.0f);
    // Neither side got its own throw back.
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(host.world.throws.size(), 1u);
    EXPECT_EQ(client.world.throws.size(), 1u);
}
