// A conquest match between a host and a client on 127.0.0.1, each running the mode's rules:
// the client's player enters a zone through the host, the zone falls to his team on the host's
// clock, and both sides agree on the zone's owner and the team scores it earns.
#include "MatchLoopbackHarness.h"
#include "MatchTestSupport.h"
#include "Multiplayer/Match/MatchModeRules.h"

#include <gtest/gtest.h>

using matchtest::FakeMatchWorld;
using WS = WorldSynchronizer;

namespace {

class ModesLoopback : public matchtest::MatchLoopbackBase<FakeMatchWorld> {
protected:
    std::unique_ptr<MatchModeRules> hostRules, clientRules;

    void StartConquest()
    {
        settings.SetGameMode(MultiplayerMatchSettings::GAME_MODE_CONQUEST);
        settings.SetTimeLimit(10);
        host.world.SetModeObjects(MatchObjectKind::ConquestZone, 3);
        client.world.SetModeObjects(MatchObjectKind::ConquestZone, 3);
        StartMatch();
        hostRules = std::make_unique<MatchModeRules>(*host.sync);
        clientRules = std::make_unique<MatchModeRules>(*client.sync);
        host.world.decide = [this](FakeMatchWorld::Event const& e) { return hostRules->ApplyEvent(e.message, e.id, e.arg); };
        client.world.decide = [this](FakeMatchWorld::Event const& e) { return clientRules->ApplyEvent(e.message, e.id, e.arg); };
    }
    // Frames of both devices with their rules, until done or the generous wall-clock limit.
    bool PlayUntil(std::function<bool()> const& done)
    {
        return RunUntil([&] {
            hostRules->Update(16);
            clientRules->Update(16);
            return done();
        });
    }
};

} // namespace

TEST_F(ModesLoopback, AZoneEnteredByTheClientFallsToHisTeamOnBothSides)
{
    StartConquest();
    int const team = host.sync->GetMatchStateBlock().players[1].GetTeamSigned();
    ASSERT_GE(team, 0);
    // The client asks; nothing changes on his side until the host's answer returns.
    EXPECT_FALSE(clientRules->EnterConquestZone(1, 2));
    EXPECT_FALSE(client.sync->GetModes().IsInConquestZone(2, 1));
    ASSERT_TRUE(PlayUntil([&] { return client.sync->GetModes().IsInConquestZone(2, 1); }));
    EXPECT_TRUE(host.sync->GetModes().IsInConquestZone(2, 1));
    // The host's clock captures; the client hears it.
    ASSERT_TRUE(PlayUntil([&] { return client.sync->GetModes().GetConquestZoneTeam(2) == team; }));
    EXPECT_EQ(host.sync->GetModes().GetConquestZoneTeam(2), team);
    EXPECT_EQ(client.world.captures.size(), 1u);
    // Held, it scores for his team; both sides count the same points.
    ASSERT_TRUE(PlayUntil([&] { return client.sync->GetMatchStateBlock().teamScore[team] >= 2; }));
    ASSERT_TRUE(PlayUntil([&] {
        return host.sync->GetMatchStateBlock().teamScore[team] == client.sync->GetMatchStateBlock().teamScore[team];
    }));
    EXPECT_EQ(host.sync->GetMatchStateBlock().teamScore[1 - team], 0);
    EXPECT_EQ(host.sync->GetRefusedCount(), 0u);
}
