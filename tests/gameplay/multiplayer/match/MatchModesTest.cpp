// The game modes on the host: how each mode scores and ends (a table played out and printed),
// the routes of the world's objective events, conquest zones, the modes' records in the match
// state, zone captures, VIPs, the result's order and the end-of-match exchange.
#include "MatchHostFixture.h"
#include "Profiles/MatchHistoryMP.h"

#include <gtest/gtest.h>
#include <vnf/base/ByteReader.h>

#include <cstdio>
#include <functional>
#include <string>

using matchtest::FakeMatchWorld;
using matchtest::HostFixture;
using matchtest::Info;
using matchtest::LastPayload;
using WS = WorldSynchronizer;
using MMS = MultiplayerMatchSettings;

namespace {

// One row is a whole match: the fixture settings, the moves played on the host, and what must
// stand afterwards. teamScore is indexed by team, kills and objective by player id. A scoreLimit
// of 0 sets no score to reach: in the tie row a kill each leaves the match running.
struct ModeRow {
    char const* name;
    int mode;
    int scoreLimit;
    int timeLimit;
    int sabotageDevices;
    std::function<void(HostFixture&)> play;
    int teamScore[2];
    int kills[3];
    int objective[3];
    int phase;
    // For example 0b101 is players 0 and 2, the whole of team 0, 0b010 is player 1, and 0 means
    // nobody has won.
    unsigned winners; // bit = player id
};

// Players 0 and 2 are team 0, player 1 team 1 in the team modes.
std::vector<ModeRow> const kModes = {
    {"deathmatch: kills to the limit, a suicide costs a kill", MMS::GAME_MODE_DEATHMATCH, 3, 0, 0,
     [](HostFixture& f) {
         // Player 2 goes 0, 1, 0, 0 while player 1 collects three kills and meets the limit of 3,
         // so the row ends with kills {0, 3, 0}.
         f.sync->CountKill(2, 0, false);
         f.sync->CountKill(2, 2, false); // suicide
         f.sync->CountKill(2, 2, false); // never below 0
         for (int i = 0; i < 3; ++i)
             f.sync->CountKill(1, 0, i == 0);
     },
     {0, 0}, {0, 3, 0}, {0, 0, 0}, WS::PHASE_COMPLETED, 0b010},
    {"team deathmatch: team kills cost the team unless the killer has none", MMS::GAME_MODE_TEAM_DEATHMATCH, 2, 0, 0,
     [](HostFixture& f) {
         // The arguments are killer, victim and headshot. Players 0 and 2 share a team, so the
         // next two calls are team kills; player 1's two kills then take team 1 from 0 to its
         // limit of 2.
         f.sync->CountKill(0, 1, false); // team 0: 1
         f.sync->CountKill(0, 2, false); // team kill: player 0 back to 0, team 0 back to 0
         f.sync->CountKill(2, 0, false); // team kill with no kills: nothing off the team
         f.sync->CountKill(1, 2, false);
         f.sync->CountKill(1, 0, false);
     },
     {0, 2}, {0, 2, 0}, {0, 0, 0}, WS::PHASE_COMPLETED, 0b010},
    {"capture the flag: a capture scores the team and the capturer", MMS::GAME_MODE_CTF, 2, 0, 0,
     [](HostFixture& f) {
         // The argument is the capturing player, from whom the team follows: 2 and 0 score for
         // team 0, 1 for team 1. The third capture makes it 2 to 1 and meets the limit of 2.
         f.sync->AddGameObjectivePoint(2);
         f.sync->AddGameObjectivePoint(1);
         f.sync->AddGameObjectivePoint(0);
     },
     {2, 1}, {0, 0, 0}, {1, 1, 1}, WS::PHASE_COMPLETED, 0b101},
    {"king of the hill: the carrier's points to the limit", MMS::GAME_MODE_KOTH, 10, 0, 0,
     [](HostFixture& f) {
         // Points belong to the player, not to a team: 6 + 4 brings player 1 to the limit of 10.
         // The kill in between still shows in player 2's kills but moves nobody towards the end.
         f.sync->IncKotHScore(1, 6);
         f.sync->IncKotHScore(2, 4);
         f.sync->CountKill(2, 1, false); // kills do not count here
         f.sync->IncKotHScore(1, 4);
     },
     {0, 0}, {0, 0, 1}, {0, 10, 4}, WS::PHASE_COMPLETED, 0b010},
    {"conquest: held zones score the team", MMS::GAME_MODE_CONQUEST, 5, 0, 0,
     [](HostFixture& f) {
         // The second argument is the team and the third its points: team 1 gets 3 + 2 = 5, which
         // is the limit, and team 0 gets 1.
         f.sync->IncConquestScore(0, 1, 3);
         f.sync->IncConquestScore(2, 0, 1);
         f.sync->IncConquestScore(1, 1, 2);
     },
     {1, 5}, {0, 0, 0}, {0, 0, 0}, WS::PHASE_COMPLETED, 0b010},
    {"sabotage: the last device destroyed", MMS::GAME_MODE_SABOTAGE, 0, 5, 2,
     [](HostFixture& f) {
         // With two devices in the settings the first completion gives team 0 a point and play
         // goes on; the second finds no device left and ends the match without any score limit.
         f.sync->SabotageCompleted(0);
         f.sync->SabotageCompleted(1);
     },
     {2, 0}, {0, 0, 0}, {0, 0, 0}, WS::PHASE_COMPLETED, 0b101},
    {"sabotage: time out, the defenders hold, never a tie", MMS::GAME_MODE_SABOTAGE, 0, 1, 2,
     [](HostFixture& f) { f.sync->Update(70000); }, {0, 0}, {0, 0, 0}, {0, 0, 0}, WS::PHASE_COMPLETED, 0b010},
    {"bomb: a failed defuse is the defenders' point and the end", MMS::GAME_MODE_BOMB, 0, 0, 0,
     [](HostFixture& f) { f.sync->DefuseBombFailed(); }, {0, 1}, {0, 0, 0}, {0, 0, 0}, WS::PHASE_COMPLETED, 0b010},
    {"VIP: the first VIP killed ends it", MMS::GAME_MODE_VIP, 0, 0, 0,
     [](HostFixture& f) {
         // Both calls together leave the team score at 1, not 2, while the kill is still credited
         // to player 0.
         f.sync->CountKill(0, 1, false);
         f.sync->KilledVIP(1);
     },
     {1, 0}, {1, 0, 0}, {0, 0, 0}, WS::PHASE_COMPLETED, 0b101},
    {"bomb defuse: a completed defuse is the attackers' point and the end", MMS::GAME_MODE_TIMED_DEFUSE, 0, 0, 0,
     [](HostFixture& f) { f.sync->DefuseBombCompleted(); }, {1, 0}, {0, 0, 0}, {0, 0, 0}, WS::PHASE_COMPLETED, 0b101},
    {"team deathmatch: a tie at time-out plays on", MMS::GAME_MODE_TEAM_DEATHMATCH, 0, 1, 0,
     [](HostFixture& f) {
         // The kills cancel out at 1 to 1, so when the time runs out there is no leader to end the
         // match with. The phase stays running and the winners mask stays empty.
         f.sync->CountKill(0, 1, false);
         f.sync->CountKill(1, 0, false);
         f.sync->Update(70000);
     },
     {1, 1}, {1, 1, 0}, {0, 0, 0}, WS::PHASE_RUNNING, 0},
    {"team deathmatch: time-out ends it with the leader below the score limit", MMS::GAME_MODE_TEAM_DEATHMATCH, 3, 1, 0,
     [](HostFixture& f) {
         // Split in two steps to pin the moment of the time-out: 69000 ms leave the match open,
         // and 1000 more, 70000 in all, close it. One point is enough to win although the score
         // limit is 3.
         f.sync->CountKill(0, 1, false);
         f.sync->Update(69000);
         EXPECT_FALSE(f.sync->IsMatchFinished()) << "a second to play";
         f.sync->Update(1000);
     },
     {1, 0}, {1, 0, 0}, {0, 0, 0}, WS::PHASE_COMPLETED, 0b101},
};

// A phase other than these two is printed as its number, so an unexpected one can still be read
// from the table.
std::string PhaseName(int phase)
{
    return phase == WS::PHASE_RUNNING ? "running" : phase == WS::PHASE_COMPLETED ? "completed" : std::to_string(phase);
}

} // namespace

// Each row gets its own host, so no score leaks into the next. The line is printed before the
// result checks, so a failing row still shows its figures.
TEST(MatchModes, EachModeScoresAndEndsByItsRules)
{
    std::printf("%-72s | team 0 | team 1 | kills   | objective | leader | end       | winners\n", "mode");
    for (ModeRow const& row : kModes) {
        SCOPED_TRACE(row.name);
        HostFixture f(row.mode, row.scoreLimit, row.timeLimit, row.sabotageDevices);
        // This refers to the live block: it is taken before the row is played and read afterwards,
        // when it must already show the new scores.
        auto const& block = f.sync->GetMatchStateBlock();
        ASSERT_EQ(block.phase, WS::PHASE_RUNNING);
        // Deathmatch and king of the hill have no teams, and there each player's signed team reads
        // -1.
        bool const teams = row.mode != MMS::GAME_MODE_DEATHMATCH && row.mode != MMS::GAME_MODE_KOTH;
        ASSERT_EQ(block.players[0].GetTeamSigned(), teams ? 0 : -1);
        ASSERT_EQ(block.players[1].GetTeamSigned(), teams ? 1 : -1);
        ASSERT_EQ(block.players[2].GetTeamSigned(), teams ? 0 : -1);
        row.play(f);
        // Bit p is set when player p wins, so players 0 and 2 give 1 + 4 = 5, the 0b101 of the
        // table.
        unsigned winners = 0;
        for (int p = 0; p < 3; ++p)
            winners |= f.sync->IsWinner(p) ? 1u << p : 0u;
        std::printf("%-72s | %6d | %6d | %d %d %d   | %d %d %d     | %6d | %-9s | %s%s%s\n", row.name, block.teamScore[0],
                    block.teamScore[1], block.players[0].GetKills(), block.players[1].GetKills(), block.players[2].GetKills(),
                    block.players[0].GetObjectivePoints(), block.players[1].GetObjectivePoints(),
                    block.players[2].GetObjectivePoints(), f.sync->GetLeaderScore(), PhaseName(block.phase).c_str(),
                    winners & 1 ? "0 " : "", winners & 2 ? "1 " : "", winners & 4 ? "2" : "");
        EXPECT_EQ(block.teamScore[0], row.teamScore[0]);
        EXPECT_EQ(block.teamScore[1], row.teamScore[1]);
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(block.players[p].GetKills(), row.kills[p]) << p;
            EXPECT_EQ(block.players[p].GetObjectivePoints(), row.objective[p]) << p;
        }
        EXPECT_EQ(int(block.phase), row.phase);
        EXPECT_EQ(winners, row.winners);
        // Once over, nothing scores any more.
        if (block.phase != WS::PHASE_RUNNING) {
            // This has to be a copy, since block follows the match. The calls below try four ways
            // to score; comparing the whole players array also catches a death or headshot that
            // was still counted.
            WS::MatchStateBlock const before = block;
            f.sync->CountKill(1, 0, false);
            f.sync->AddGameObjectivePoint(0);
            f.sync->DefuseBombCompleted();
            f.sync->KilledVIP(0);
            EXPECT_EQ(std::memcmp(&before.players, &block.players, sizeof before.players), 0);
            EXPECT_EQ(block.teamScore[0], row.teamScore[0]);
            EXPECT_EQ(block.teamScore[1], row.teamScore[1]);
        }
    }
}

// With one kill each and no score limit, the time-out finds two equal leaders and the match goes
// on in sudden death. The next kill makes it 2 to 1 for player 2 and ends it at once.
TEST(MatchModes, SuddenDeathEndsAtTheNextPoint)
{
    HostFixture f(MMS::GAME_MODE_DEATHMATCH, 0, 1);
    f.sync->CountKill(1, 0, false);
    f.sync->CountKill(2, 0, false);
    f.sync->Update(70000);
    EXPECT_FALSE(f.sync->IsMatchFinished());
    EXPECT_TRUE(f.sync->IsSuddenDeath());
    f.sync->CountKill(2, 1, false);
    EXPECT_EQ(f.sync->GetMatchStateBlock().phase, WS::PHASE_COMPLETED);
    EXPECT_TRUE(f.sync->IsWinner(2));
    EXPECT_FALSE(f.sync->IsWinner(1));
    // Time-outs of the bomb modes are never sudden death.
    HostFixture bomb(MMS::GAME_MODE_BOMB, 0, 1);
    // Nobody has scored, so the score is as level as in a tied team deathmatch, yet this mode does
    // not go into sudden death.
    bomb.sync->Update(70000);
    EXPECT_FALSE(bomb.sync->IsSuddenDeath());
}

// Devices appear one at a time: a device still waiting has health 0, and completing the one in
// play gives the next its full health.
TEST(MatchModes, SabotageSpawnsTheNextDeviceWithHealthFromTheSettings)
{
    // Three devices, so that completing the first leaves the match open and the second can be seen
    // coming into play.
    HostFixture f(MMS::GAME_MODE_SABOTAGE, 0, 5, 3);
    // time limit 5 x 800 x (12 players / 12)
    EXPECT_FLOAT_EQ(f.world.sabotageHealth[0], 4000.0f);
    EXPECT_EQ(f.world.sabotageHealth[1], 0.0f);
    f.sync->SabotageCompleted(0);
    EXPECT_FLOAT_EQ(f.world.sabotageHealth[1], 4000.0f);
    EXPECT_FALSE(f.sync->IsMatchFinished());
    // An index off the list is nobody's device.
    f.sync->SabotageCompleted(7);
    // The list runs from 0 to 2, so 7 and -1 fall off either end. The score stays at the 1 that
    // device 0 brought.
    f.sync->SabotageCompleted(-1);
    EXPECT_EQ(f.sync->GetMatchStateBlock().teamScore[0], 1);
}

// Players 1 and 2 share the lead with 7 kills, so both win, and player 0 with 5 comes last.
TEST(MatchModes, DeathmatchResultListsEqualLeadersByTheirSlotAndBothWin)
{
    HostFixture f(MMS::GAME_MODE_DEATHMATCH);
    int const kills[3] = {5, 7, 7};
    // The victim is the next player round, (p + 1) % 3, and so never the killer himself: a suicide
    // would take a kill away and spoil the totals.
    for (int p = 0; p < 3; ++p)
        for (int k = 0; k < kills[p]; ++k)
            f.sync->CountKill(p, (p + 1) % 3, false);
    f.sync->FinishMatch();
    WS::MatchResult const& r = f.sync->GetMatchResult();
    ASSERT_EQ(r.playerCount, 3);
    EXPECT_EQ(r.teamCount, 0);
    EXPECT_EQ(r.players[0].slot, 1u);
    EXPECT_EQ(r.players[1].slot, 2u);
    EXPECT_EQ(r.players[2].slot, 0u);
    // Places count from 0: the local player is slot 0, and he stands third in the list.
    EXPECT_EQ(r.localPlace, 2);
    EXPECT_TRUE(f.sync->IsWinner(1));
    EXPECT_TRUE(f.sync->IsWinner(2));
    EXPECT_FALSE(f.sync->IsWinner(0));
    // Cached until something changes.
    int const recomputes = f.sync->GetResultRecomputes();
    f.sync->GetMatchResult();
    EXPECT_EQ(f.sync->GetResultRecomputes(), recomputes);
}

// A single kill puts team 1 ahead, so its one player is listed before both players of team 0.
// Within a team with equal kills the deaths decide.
TEST(MatchModes, TeamResultPutsTheWinningTeamAndItsPlayersFirst)
{
    HostFixture f(MMS::GAME_MODE_TEAM_DEATHMATCH);
    f.sync->CountKill(1, 0, true);
    WS::MatchResult const& r = f.sync->GetMatchResult();
    ASSERT_EQ(r.teamCount, 2);
    EXPECT_EQ(r.teams[0].team, 1);
    EXPECT_EQ(r.teams[0].players, 1);
    EXPECT_EQ(r.teams[1].players, 2);
    EXPECT_EQ(r.players[0].slot, 1u);
    // A player's team is a pointer to the entry in this same result, not a team number. Team 1 is
    // the entry at index 0 here because the teams are sorted too.
    EXPECT_EQ(r.players[0].team, &r.teams[0]);
    // The team of player 0 (deaths 1) and 2 (deaths 0): fewer deaths first.
    EXPECT_EQ(r.players[1].slot, 2u);
    EXPECT_EQ(r.players[2].slot, 0u);
    EXPECT_EQ(f.sync->GetMatchStateBlock().players[1].GetHeadshots(), 1);
}

TEST(MatchModes, ANukeWinsForTheLaunchersTeam)
{
    HostFixture f(MMS::GAME_MODE_TEAM_DEATHMATCH);
    // This puts team 0 ahead before player 1 launches, so the leading team and the launcher's team
    // differ and the last two checks can tell which of them decided the match.
    f.sync->CountKill(0, 1, false);
    f.sync->LaunchNuke(1);
    EXPECT_TRUE(f.sync->IsNukeLaunched());
    EXPECT_EQ(f.sync->GetNukeTeam(), 1);
    f.sync->FinishMatch();
    EXPECT_FALSE(f.sync->IsWinner(1)); // stopped by hand, not by the nuke: team 0 leads
    EXPECT_TRUE(f.sync->IsWinner(0));
}

// Objective events ------------------------------------------------------------------------------

// A client of the host fixture's match, in its first match state.
struct ClientOf {
    commstest::FakeClock clock;
    matchtest::RecordingComms comms;
    FakeMatchWorld world;
    // Declared after the world and the comms it is given, so it is destroyed before them.
    std::unique_ptr<WS> sync;
    explicit ClientOf(HostFixture& host)
    {
        comms.Join(0);
        comms.m_connectionId = 1;
        // Three zones make 2 the last valid zone index for this client; the capture test relies on
        // 3 being off the list.
        world.SetModeObjects(MatchObjectKind::ConquestZone, 3);
        sync = std::make_unique<WS>(world, &comms, host.settings);
        sync->Init(Info("alice", 2));
        // The comma fixes the order: the host sends its state first, and only then is the last
        // payload read. Dispatching it gives the client the host's match id, which later messages
        // are checked against.
        auto const state = (host.sync->SendMatchState(), LastPayload(host.comms));
        sync->Dispatch(state.data(), unsigned(state.size()), 0);
    }
    void Feed(std::vector<std::uint8_t> const& m) { sync->Dispatch(m.data(), unsigned(m.size()), 0); }
};


// Checks which message an event sends in a given mode, and which event the receiver then runs. The
// two can differ: event 7 in mode 3 sends message 14 and so arrives as event 0, just like event 0
// in mode 2.
TEST(MatchModes, TheWorldsEventsTakeTheirMessagesByMode)
{
    // A message of 0 with a receiverEvent of -1 stands for a pair that sends nothing; argument
    // tells whether the message carries one.
    struct Case {
        int event, mode, message, receiverEvent;
        bool argument;
    };
    Case const cases[] = {
        {0, 2, 14, 0, false},  {1, 2, 15, 1, false},  {2, 2, 16, 2, false},  {3, 2, 17, 3, false},
        {4, 2, 18, 4, false},  {5, 6, 20, 5, false},  {5, 8, 20, 5, false},  {6, 8, 21, 6, false},
        {7, 3, 14, 0, false},  {10, 4, 31, 10, true}, {11, 4, 33, 11, true}, {14, 5, 32, 14, true},
        {15, 6, 36, 15, false}, {17, 6, 37, 17, true}, {18, 6, 38, 18, true}, {19, 6, 39, 19, false},
        {20, 0, 43, 20, false}, {25, 7, 48, 25, false}, {27, 1, 42, 27, false},
        // Pairs that send nothing.
        {0, 1, 0, -1, false},  {7, 2, 0, -1, false},  {10, 1, 0, -1, false}, {5, 7, 0, -1, false},
        {15, 8, 0, -1, false}, {8, 2, 0, -1, false},  {26, 0, 0, -1, false}, {-1, 2, 0, -1, false},
    };
    for (Case const& c : cases) {
        auto const route = MatchModeState::RouteEvent(c.event, c.mode);
        EXPECT_EQ(route.message, c.message) << c.event << " in " << c.mode;
        EXPECT_EQ(route.receiverEvent, c.receiverEvent) << c.event << " in " << c.mode;
        EXPECT_EQ(route.hasArgument, c.argument) << c.event << " in " << c.mode;
        // A receiver has only the message to go by, so the lookup from the message alone must
        // agree with the route the sender took.
        if (c.message) {
            EXPECT_EQ(MatchModeState::ReceiverEvent(c.message), c.receiverEvent) << c.message;
        }
    }
}

TEST(MatchModes, AClientsHillFlagPickUpReachesTheOthersAsEventZero)
{
    HostFixture f(MMS::GAME_MODE_KOTH);
    ClientOf c(f);
    ASSERT_FALSE(c.sync->IsMatchFinished());
    // On a client the call returns 0: it sends the request and runs nothing itself. The arguments
    // are the player, the event, its argument and whether the message is for the host only.
    EXPECT_EQ(c.sync->RequestGameplayMessage(1, 7, -1, false), 0);
    std::vector<std::uint8_t> const sent = LastPayload(c.comms);
    // The bytes are the message, the player, and the argument in two bytes: -1 becomes 0xFF, 0xFF.
    EXPECT_EQ(sent, (std::vector<std::uint8_t>{14, 1, 0xFF, 0xFF}));
    // The host runs it and tells everyone; every device runs message 14 as event 0.
    f.Feed(sent, 0);
    ASSERT_EQ(f.world.events.size(), 1u);
    EXPECT_EQ(MatchModeState::ReceiverEvent(f.world.events[0].message), 0);
    EXPECT_EQ(LastPayload(f.comms), sent);
    // The client runs its own pick-up only now, when the host's message comes back; that is why
    // its world has exactly one event afterwards.
    c.Feed(LastPayload(f.comms));
    ASSERT_EQ(c.world.events.size(), 1u);
    EXPECT_EQ(c.world.events[0].message, 14);
    // Nothing for an event the mode does not play.
    std::size_t const count = c.comms.sent.size();
    EXPECT_EQ(c.sync->RequestGameplayMessage(1, 10, 2, false), 0);
    EXPECT_EQ(c.comms.sent.size(), count);
}

TEST(MatchModes, TheHostGrantsItsOwnKillStreakAtOnce)
{
    HostFixture f(MMS::GAME_MODE_TEAM_DEATHMATCH);
    std::size_t const count = f.comms.sent.size();
    // On the host the call returns 1, since it can grant the event itself without asking anyone.
    // The final true keeps the message on the host: the world gets its event, but nothing is sent.
    EXPECT_EQ(f.sync->RequestGameplayMessage(0, 22, -1, true), 1);
    ASSERT_EQ(f.world.events.size(), 1u);
    EXPECT_EQ(f.world.events[0].message, 45);
    EXPECT_EQ(f.comms.sent.size(), count);
    // Not host-only: it travels to everyone.
    EXPECT_EQ(f.sync->RequestGameplayMessage(0, 22, -1, false), 1);
    EXPECT_EQ(LastPayload(f.comms), (std::vector<std::uint8_t>{45, 0, 0xFF, 0xFF}));
}

// Conquest zones --------------------------------------------------------------------------------

TEST(MatchModes, AConquestZoneRestartsItsTimeForTheFirstChallengerOnly)
{
    // Zone 2 belongs to team 1 with 900 on its clock. AddPlayerInConquestZone takes zone, player,
    // team and the current time, and returns whether the clock was restarted.
    MatchModeState m;
    m.SetConquestZoneTeam(2, 1);
    m.SetConquestZoneTime(2, 900);
    // A defender entering his own zone restarts nothing.
    EXPECT_FALSE(m.AddPlayerInConquestZone(2, 4, 1, 1000));
    m.RemovePlayerInConquestZone(2, 4, 1, 1000); // the owners leave: restarts
    // The clock is set back to 900 so that the restart caused by the challenger on the next line
    // can be seen.
    m.SetConquestZoneTime(2, 900);
    EXPECT_TRUE(m.AddPlayerInConquestZone(2, 3, 0, 5000));
    EXPECT_EQ(m.GetConquestZoneTime(2), 0);
    EXPECT_TRUE(m.IsConquestZoneContested(2));
    // The time since the last count is scaled by the factor: (5600 - 5000) x 1.0 = 600.
    m.UpdateConquestZoneTime(2, 1.0f, 5600);
    EXPECT_EQ(m.GetConquestZoneTime(2), 600);
    EXPECT_FALSE(m.AddPlayerInConquestZone(2, 5, 0, 6000));
    EXPECT_EQ(m.GetConquestZoneTime(2), 600);
    // The team comes first here and the zone second, the reverse of the order in the setters.
    // Players 3 and 5 are the two counted.
    EXPECT_EQ(m.GetNumPlayerInConquestZone(0, 2), 2);
    EXPECT_TRUE(m.IsInConquestZone(2, 5));
    // Counting goes on from the last update at 5600, not from player 5's entry at 6000: (6600 -
    // 5600) x 0.5 = 500. Had the second challenger moved the start, only 300 would be added.
    m.UpdateConquestZoneTime(2, 0.5f, 6600);
    EXPECT_EQ(m.GetConquestZoneTime(2), 600 + 500);
    // An unowned zone with one team only is not contested; with both it is.
    EXPECT_TRUE(m.AddPlayerInConquestZone(0, 1, 1, 0));
    EXPECT_FALSE(m.IsConquestZoneContested(0));
    m.AddPlayerInConquestZone(0, 2, 0, 0);
    EXPECT_TRUE(m.IsConquestZoneContested(0));
    // Outside the lists: nothing.
    EXPECT_FALSE(m.AddPlayerInConquestZone(5, 1, 0, 0));
    EXPECT_FALSE(m.AddPlayerInConquestZone(0, 12, 0, 0));
    EXPECT_FALSE(m.AddPlayerInConquestZone(0, 1, 2, 0));
    // An invalid zone answers -1, which callers can tell from an empty zone's 0.
    EXPECT_EQ(m.GetNumPlayerInConquestZone(0, -1), -1);
}

// Records in the match state -------------------------------------------------------------------

TEST(MatchModes, EveryModesRecordTravelsAndACutOneAppliesNothing)
{
    // The host side is filled with something for every mode at once, so one loop can write, read
    // back and apply each mode's record and check that it carries its own part.
    FakeMatchWorld host;
    // Entries 1 and 2 are the flags read back in mode 2, and entry 0 is the hill's flag of mode 3.
    // Where nobody carries the flag, the carrier is 255.
    host.flags[1] = {MatchFlagRecord::CARRIED, 4, 255, {}};
    host.flags[2] = {MatchFlagRecord::FREE, 255, 255, {1.5f, -2.0f, 30.0f}};
    host.flags[0] = {MatchFlagRecord::FREE, 255, 255, {7.0f, 0.0f, -1.0f}};
    host.pickable = {2, {MatchFlagRecord::PLANTED, 255, 1, {}}, {true, 1500, 5000, true, true}};
    host.SetModeObjects(MatchObjectKind::Bomb, 3);
    MatchModeState m;
    m.AddPlayerInConquestZone(3, 6, 1, 100);
    m.AddPlayerInConquestZone(3, 2, 0, 100);
    m.SetConquestZoneTeam(1, 0);
    // Both players entered at 100, so counting up to 400 leaves 300 on zone 3's clock, the figure
    // expected after the trip.
    m.UpdateConquestZoneTime(3, 1.0f, 400);
    m.SetBombIndex(2, 3);
    m.AddPlayerInDefuseZone(9);
    m.defuseBarRunning = true;
    m.defuseBarValue = 42;
    m.SetVip(0, 3);
    m.SetVip(1, 10);
    for (int mode = 0; mode <= 8; ++mode) {
        SCOPED_TRACE(mode);
        std::vector<std::uint8_t> bytes;
        vnf::ByteWriter w(bytes);
        m.WriteRecords(w, mode, host);
        FakeMatchWorld client;
        MatchModeState got;
        // Reading fills this holding record and touches neither the world nor the mode state;
        // ApplyRecords does that in a second step. A record that fails halfway can therefore be
        // dropped whole.
        MatchModeState::Received in;
        vnf::ByteReader r(bytes.data(), bytes.size());
        ASSERT_TRUE(MatchModeState::ReadRecords(r, mode, in));
        // The reader must use up exactly what the writer wrote, or whatever is read next would
        // start at the wrong byte.
        EXPECT_EQ(r.remaining(), 0u);
        got.ApplyRecords(in, mode, client, 3);
        switch (mode) {
        case 2:
            EXPECT_EQ(client.flags[1].carrier, 4);
            EXPECT_EQ(client.flags[2].at.z, 30.0f);
            break;
        case 3:
            EXPECT_EQ(client.flags[0].kind, MatchFlagRecord::FREE);
            EXPECT_EQ(client.flags[0].at.x, 7.0f);
            break;
        case 4:
            EXPECT_EQ(got.GetNumPlayerInConquestZone(1, 3), 1);
            EXPECT_TRUE(got.IsInConquestZone(3, 2));
            EXPECT_EQ(got.GetConquestZoneTeam(1), 0);
            EXPECT_EQ(got.GetConquestZoneTeam(3), -1);
            EXPECT_EQ(got.GetConquestZoneTime(3), 300);
            // Ten two-byte entries, one for each team in each of the five zones, then five owner
            // bytes and eight bytes of time per zone: 20 + 5 + 40 = 65.
            EXPECT_EQ(bytes.size(), 10u * 2 + 5 + 5u * 8);
            break;
        case 6:
            EXPECT_EQ(client.pickable.state.plantZone, 1);
            EXPECT_EQ(client.pickable.bar.value, 1500);
            // Mode 6 also carries everything checked for mode 8: the bomb index, the players in
            // the defuse zone and the defuse bar.
            [[fallthrough]];
        case 8:
            EXPECT_EQ(got.GetBombIndex(), 2);
            EXPECT_TRUE(got.IsInDefuseZone(9));
            EXPECT_EQ(got.defuseBarValue, 42);
            break;
        case 7:
            EXPECT_EQ(got.GetVip(0), 3);
            EXPECT_EQ(got.GetVip(1), 10);
            EXPECT_EQ(bytes[0], WS::MSG_VIP);
            break;
        default:
            // Modes 0, 1 and 5 have no record, so they write no bytes and the loop over cut
            // lengths below does not run for them.
            EXPECT_TRUE(bytes.empty());
        }
        // Every shorter length is tried, from no bytes to one too few, so a check missing on any
        // single field would show.
        for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
            vnf::ByteReader shortReader(bytes.data(), cut);
            EXPECT_FALSE(MatchModeState::ReadRecords(shortReader, mode, in)) << cut;
        }
    }
}

TEST(MatchModes, RecordsNamingNobodyAreRefused)
{
    struct Case {
        int mode;
        std::vector<std::uint8_t> bytes;
    };
    // Two rows need decoding. 0, 0, 0xC0, 0x7F with the low byte first is 0x7FC00000, a float that
    // is not a number. 0x00, 0x10 is 0x1000, which has bit 12 set, and players end at 11.
    Case const cases[] = {
        {2, {0, 12, 1}},                                 // a carrier beyond the twelve players
        {2, {2, 1}},                                     // a planted flag
        {2, {7, 1}},                                     // no such kind
        {3, {27, 4}},                                    // wrong tag
        {3, {28, 1}},                                    // the hill's flag at a base
        {3, {28, 3, 0, 0, 0xC0, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0}}, // not a number
        {7, {35, 12, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},  // VIP 12
        {7, {34, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},   // not a VIP record
        {8, {255, 0, 0, 0, 0, 0, 0x00, 0x10}},           // a 13th player at the bomb
        {6, {255, 0, 12, 255, 0, 0, 0, 0, 0, 0, 0}},     // the bomb carried by player 12
    };
    for (Case const& c : cases) {
        MatchModeState::Received in;
        vnf::ByteReader r(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(MatchModeState::ReadRecords(r, c.mode, in)) << c.mode << " " << int(c.bytes[0]);
    }
    // Conquest: an owner of team 2.
    std::vector<std::uint8_t> conquest(20, 0);
    // The owner 2 is the one bad value: 20 + 5 + 40 bytes give the full length of a conquest
    // record, so it can't be refused for being short. 0xFF marks a zone without an owner.
    conquest.insert(conquest.end(), {0xFF, 2, 0xFF, 0xFF, 0xFF});
    conquest.resize(conquest.size() + 40, 0);
    MatchModeState::Received in;
    vnf::ByteReader r(conquest.data(), conquest.size());
    EXPECT_FALSE(MatchModeState::ReadRecords(r, 4, in));
}

TEST(MatchModes, AClientTakesTheHostsConquestStateButKeepsItsOwnClock)
{
    HostFixture f(MMS::GAME_MODE_CONQUEST);
    f.sync->GetModes().AddPlayerInConquestZone(0, 1, 1, 100);
    f.sync->GetModes().SetConquestZoneTeam(4, 1);
    // Player 1 entered at 100, so the host's clock for zone 0 stands at 250 when the state is
    // sent.
    f.sync->GetModes().UpdateConquestZoneTime(0, 1.0f, 350);
    f.sync->SendMatchState();
    std::vector<std::uint8_t> const state = LastPayload(f.comms);

    // Built by hand instead of with ClientOf, whose constructor already takes in a state: here
    // zone 4's clock must be set before the first state arrives.
    commstest::FakeClock clock;
    matchtest::RecordingComms comms;
    comms.Join(0);
    comms.m_connectionId = 1;
    FakeMatchWorld world;
    WS client(world, &comms, f.settings);
    client.Init(Info("alice", 2));
    client.GetModes().SetConquestZoneTime(4, 77);
    client.Dispatch(state.data(), unsigned(state.size()), 0);
    EXPECT_EQ(client.GetMalformedCount(), 0u);
    EXPECT_EQ(client.GetModes().GetNumPlayerInConquestZone(1, 0), 1);
    EXPECT_EQ(client.GetModes().GetConquestZoneTime(0), 250);
    EXPECT_EQ(client.GetModes().GetConquestZoneTeam(4), 1);
    // The owner of zone 4 came from the host, but the host has no time running there, so the
    // client's 77 stays.
    EXPECT_EQ(client.GetModes().GetConquestZoneTime(4), 77);
    EXPECT_EQ(client.GetMatchStateBlock().phase, WS::PHASE_RUNNING);

    // A state whose conquest record is cut changes nothing.
    std::vector<std::uint8_t> cut(state.begin(), state.begin() + 1 + 8 + WS::kStateBlockSize + 1 + 30);
    // The cut copy stops 30 bytes into the 65 of the conquest record, and must be counted once as
    // malformed.
    unsigned const before = client.GetMalformedCount();
    client.Dispatch(cut.data(), unsigned(cut.size()), 0);
    EXPECT_EQ(client.GetMalformedCount(), before + 1);
}

// Messages of the modes ------------------------------------------------------------------------

TEST(MatchModes, ZoneCapturesFollowTheHostsMatchAndRevision)
{
    HostFixture f(MMS::GAME_MODE_CONQUEST);
    ClientOf c(f);
    ASSERT_EQ(c.sync->GetMatchId(), f.sync->GetMatchId());
    // The team comes first and the zone second: team 1 takes zone 2.
    f.sync->SendCaptureZone(1, 2);
    auto const capture = LastPayload(f.comms);
    // One byte of message type, four of match id, four of revision, one of team and one of zone
    // make 11.
    EXPECT_EQ(capture.size(), 11u);
    c.Feed(capture);
    ASSERT_EQ(c.world.captures.size(), 1u);
    EXPECT_EQ(c.world.captures[0].zone, 2);
    EXPECT_EQ(c.sync->GetModes().GetConquestZoneTeam(2), 1);
    // Another match, an older revision: ignored. Zone 3 of three: malformed.
    std::vector<std::uint8_t> other;
    vnf::ByteWriter(other).u8(WS::MSG_CAPTURE_ZONE).i32(c.sync->GetMatchId() + 1).i32(c.sync->GetRevision()).u8(0).u8(1);
    c.Feed(other);
    std::vector<std::uint8_t> older;
    vnf::ByteWriter(older).u8(WS::MSG_CAPTURE_ZONE).i32(c.sync->GetMatchId()).i32(c.sync->GetRevision() - 1).u8(0).u8(1);
    c.Feed(older);
    std::vector<std::uint8_t> offList;
    vnf::ByteWriter(offList).u8(WS::MSG_CAPTURE_ZONE).i32(c.sync->GetMatchId()).i32(c.sync->GetRevision()).u8(0).u8(3);
    c.Feed(offList);
    EXPECT_EQ(c.world.captures.size(), 1u);
    // Only the zone off the list counts as malformed. A message from another match or an older
    // revision is well formed and merely stale, so it is dropped without being counted.
    EXPECT_EQ(c.sync->GetMalformedCount(), 1u);

    // Conquest points: applied for the current match, as the host counted them.
    f.sync->IncConquestScore(0, 1, 2);
    c.Feed(LastPayload(f.comms));
    EXPECT_EQ(c.sync->GetMatchStateBlock().teamScore[1], 2);
    // The host adds the points even though the match is conquest; IncKotHScore does not check the
    // mode here.
    f.sync->IncKotHScore(1, 3); // not this mode's score, but the message is the host's
    EXPECT_EQ(f.sync->GetMatchStateBlock().players[1].GetObjectivePoints(), 3);
}

// Messages that only the host may send are fed in from a client's slot. Each must raise the
// refused count by one and leave players, score and VIPs as they were.
TEST(MatchModes, ClientsCannotScoreCaptureOrChooseTheVip)
{
    HostFixture f(MMS::GAME_MODE_CONQUEST);
    WS::MatchStateBlock const before = f.sync->GetMatchStateBlock();
    unsigned const refused = f.sync->GetRefusedCount();
    std::vector<std::vector<std::uint8_t>> forged;
    int const match = f.sync->GetMatchId();
    // Each message is an empty vector added first and then written in place through back(), so the
    // writer has to be done before the next one is added.
    forged.emplace_back();
    vnf::ByteWriter(forged.back()).u8(WS::MSG_INC_KOTH_SCORE).i32(match).u8(1).u8(100);
    forged.emplace_back();
    vnf::ByteWriter(forged.back()).u8(WS::MSG_INC_CONQUEST_SCORE).i32(match).i32(99).u8(1).u8(0).u8(100);
    forged.emplace_back();
    vnf::ByteWriter(forged.back()).u8(WS::MSG_CAPTURE_ZONE).i32(match).i32(99).u8(1).u8(0);
    forged.emplace_back();
    vnf::ByteWriter(forged.back()).u8(WS::MSG_VIP).i32(1).i32(1);
    forged.emplace_back();
    // Clients may send this message, but only for themselves: slot 0 is player 1's device, so a
    // score for player 2 is refused from there.
    vnf::ByteWriter(forged.back()).u8(WS::MSG_CONFIRM_SCORE).i32(match).i32(2).i32(500); // player 2 is device 1
    for (auto const& m : forged)
        f.Feed(m, 0);
    EXPECT_EQ(f.sync->GetRefusedCount(), refused + forged.size());
    auto const& after = f.sync->GetMatchStateBlock();
    EXPECT_EQ(std::memcmp(&before.players, &after.players, sizeof before.players), 0);
    EXPECT_EQ(after.teamScore[1], before.teamScore[1]);
    EXPECT_EQ(f.sync->GetModes().GetVip(0), -1);
}

TEST(MatchModes, VipsAreChosenPerTeamAndALeavingVipIsReplacedByNone)
{
    HostFixture f(MMS::GAME_MODE_VIP);
    // Team 0 has two players and either may be chosen, so the test accepts both; team 1 has only
    // player 1.
    int const vip0 = f.sync->GetModes().GetVip(0);
    EXPECT_TRUE(vip0 == 0 || vip0 == 2);
    EXPECT_EQ(f.sync->GetModes().GetVip(1), 1);
    EXPECT_TRUE(f.sync->IsVIP(1));
    // 2 - vip0 is the other player of team 0: 0 gives 2, and 2 gives 0.
    EXPECT_FALSE(f.sync->IsVIP(2 - vip0));
    // Player 1's device drops: his team has no VIP and everyone hears it.
    f.comms.m_connectedSlot[0] = 0;
    // The lost connection is noticed in the update, so the VIP is still player 1 until this runs.
    f.sync->Update(16);
    EXPECT_EQ(f.sync->GetModes().GetVip(1), -1);
    bool sentVip = false;
    // Other messages may go out in the same update, so all of them are searched. The VIP message
    // is 9 bytes, a type and two four-byte ids; byte 5 begins team 1's id, and 0xFF there is the
    // low byte of -1.
    for (auto const& s : f.comms.sent)
        sentVip = sentVip || (s.bytes.size() == Comms::kHeaderSize + 3 + 9 && s.bytes[Comms::kHeaderSize + 3] == WS::MSG_VIP &&
                              s.bytes[Comms::kHeaderSize + 3 + 5] == 0xFF);
    EXPECT_TRUE(sentVip);
}

TEST(MatchModes, TheTopPlayersWaitForEveryConfirmedScore)
{
    HostFixture f(MMS::GAME_MODE_DEATHMATCH);
    // The results screen is told once every score is in, with the same three.
    std::vector<std::vector<std::string>> told;
    // Each call adds a list of its own, so the size of told is the number of times the results
    // screen was told.
    f.sync->onTopPlayers = [&](std::vector<WS::TopPlayer> const& top) {
        told.emplace_back();
        for (WS::TopPlayer const& p : top)
            told.back().push_back(p.name + " " + std::to_string(p.experience));
    };
    f.sync->FinishMatch();
    // The host's score is one of the three needed. Until alice and bob have confirmed theirs too,
    // the list stays empty instead of showing a partial order.
    f.sync->SendConfirmScore(0); // the host's own: experience 0
    EXPECT_TRUE(f.sync->GetTopPlayers().empty());
    std::vector<std::uint8_t> alice;
    vnf::ByteWriter(alice).u8(WS::MSG_CONFIRM_SCORE).i32(f.sync->GetMatchId()).i32(1).i32(350);
    f.Feed(alice, 0);
    EXPECT_TRUE(f.sync->GetTopPlayers().empty());
    // The host relays what it stored.
    EXPECT_EQ(LastPayload(f.comms), alice);
    std::vector<std::uint8_t> bob;
    vnf::ByteWriter(bob).u8(WS::MSG_CONFIRM_SCORE).i32(f.sync->GetMatchId()).i32(2).i32(900);
    f.Feed(bob, 1);
    auto const& top = f.sync->GetTopPlayers();
    ASSERT_EQ(top.size(), 3u);
    // Sorted by experience, highest first: 900, 350, 0. That is the reverse of the order in which
    // the scores came in.
    EXPECT_EQ(top[0].name, "bob");
    EXPECT_EQ(top[0].experience, 900);
    EXPECT_EQ(top[1].name, "alice");
    EXPECT_EQ(top[2].name, "host");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], (std::vector<std::string>{"bob 900", "alice 350", "host 0"}));
}

TEST(MatchModes, ACompletedMatchIsRecordedOnceInTheHistoryWhenEveryScoreIsIn)
{
    HostFixture f(MMS::GAME_MODE_DEATHMATCH, 2);
    MatchHistoryMP history;
    int recorded = 0;
    f.sync->onMatchRecorded = [&](WS::MatchResult const& r, int map, int mode) {
        ++recorded;
        // Outside the host's own map list the index can be negative, and then map 0 is recorded.
        history.ReadFromMatchResult(r, map < 0 ? 0 : map, mode, 0, 1000);
    };
    // Two kills meet the limit of 2 and complete the match, but completion alone records nothing:
    // the record waits for the last of the three scores.
    f.sync->CountKill(2, 1, false);
    f.sync->CountKill(2, 0, false);
    ASSERT_EQ(f.sync->GetMatchStateBlock().phase, WS::PHASE_COMPLETED);
    f.sync->SendConfirmScore(0);
    std::vector<std::uint8_t> alice, bob;
    vnf::ByteWriter(alice).u8(WS::MSG_CONFIRM_SCORE).i32(f.sync->GetMatchId()).i32(1).i32(100);
    vnf::ByteWriter(bob).u8(WS::MSG_CONFIRM_SCORE).i32(f.sync->GetMatchId()).i32(2).i32(400);
    f.Feed(alice, 0);
    EXPECT_EQ(recorded, 0);
    f.Feed(bob, 1);
    EXPECT_EQ(recorded, 1);
    EXPECT_EQ(history.GetMatchMode(0), MMS::GAME_MODE_DEATHMATCH);
    // A late repeat records nothing more.
    f.Feed(bob, 1);
    // The repeated score is fed in after the record was made, so the callback must be guarded
    // against firing again for the same match.
    EXPECT_EQ(recorded, 1);
}

// One blast's kills count as one change: the match does not end halfway through them, and a
// kill taken back within the blast (a suicide, a team mate) leaves the count where it began.
TEST(MatchModes, ABatchOfKillsCountsAsOneChange)
{
    {
        // With a limit of 1 the first kill would end the match if it were judged on its own.
        // Inside the batch the suicide takes it back, so player 2 closes at 1 - 1 = 0 and play
        // goes on.
        HostFixture f(MMS::GAME_MODE_DEATHMATCH, 1);
        f.sync->BeginBatchKills();
        f.sync->CountKill(2, 0, false);
        f.sync->CountKill(2, 2, false); // the thrower dies in his own blast
        EXPECT_FALSE(f.sync->IsMatchFinished()) << "the limit is not judged inside the batch";
        f.sync->EndBatchKills();
        WS::MatchStateBlock const& block = f.sync->GetMatchStateBlock();
        EXPECT_EQ(block.players[2].GetKills(), 0);
        EXPECT_EQ(block.players[2].GetDeaths(), 1) << "both deaths count";
        EXPECT_EQ(block.players[0].GetDeaths(), 1);
        EXPECT_FALSE(f.sync->IsMatchFinished());
        EXPECT_FALSE(f.sync->IsBatchingKills());

        // A batch that reaches the limit ends the match when it closes.
        f.sync->BeginBatchKills();
        f.sync->CountKill(1, 0, false);
        EXPECT_FALSE(f.sync->IsMatchFinished());
        // The limit is judged here and not in CountKill, so a batch left open would hold back the
        // end of the match.
        f.sync->EndBatchKills();
        EXPECT_TRUE(f.sync->IsMatchCompleted());
        EXPECT_EQ(f.sync->GetMatchStateBlock().players[1].GetKills(), 1);
    }
    {
        // Team deathmatch: a team mate first, then an enemy, by a player without kills.
        HostFixture f(MMS::GAME_MODE_TEAM_DEATHMATCH);
        // The order would matter without the batch: a team kill by a player with no kills takes
        // nothing, and the enemy kill would then leave him at 1. As one change they add up to -1 +
        // 1 = 0 for him and for the team.
        f.sync->BeginBatchKills();
        f.sync->CountKill(0, 2, false);
        f.sync->CountKill(0, 1, false);
        f.sync->EndBatchKills();
        WS::MatchStateBlock const& block = f.sync->GetMatchStateBlock();
        EXPECT_EQ(block.players[0].GetKills(), 0);
        EXPECT_EQ(block.teamScore[0], 0);
        EXPECT_EQ(f.sync->GetMatchResult().teams[0].score, 0) << "the result follows the batch";
    }
}
