// The bomb modes on the host: carrying, planting in 10 s, defusing in 15 s (a tenth of the
// match in the timed mode, where a pause keeps the progress), the explosion after 120 s, and
// the beeps of the last minute.
#include "MatchHostFixture.h"
#include "Multiplayer/Match/MatchBombRules.h"
#include "Multiplayer/Match/MatchModeRules.h"

#include <gtest/gtest.h>

using matchtest::HostFixture;
using MMS = MultiplayerMatchSettings;
using WS = WorldSynchronizer;

namespace {

struct BombMatch {
    HostFixture f;
    MatchBombRules rules{*f.sync};
    explicit BombMatch(int mode, int timeLimit = 0) : f(mode, 0, timeLimit)
    {
        f.world.SetModeObjects(MatchObjectKind::PlantZone, 2);
        f.world.pickable.state = {MatchFlagRecord::FREE, 255, 255, {}};
    }
    template <class Done>
    int Run(int limitMs, Done const& done)
    {
        return matchtest::RunFrames(f, rules, limitMs, done);
    }
    int Score(int team) const { return f.sync->GetMatchStateBlock().teamScore[team]; }
};

} // namespace

TEST(MatchBombRules, APlantTakesTenSecondsAndADefuseFifteenFromTheStartEachTime)
{
    BombMatch m(MMS::GAME_MODE_BOMB);
    EXPECT_FALSE(m.rules.StartPlantBomb(1, 0)); // he does not carry it
    ASSERT_TRUE(m.rules.PickBomb(1));
    EXPECT_FALSE(m.rules.PickBomb(2)); // carried
    EXPECT_FALSE(m.rules.StartPlantBomb(1, 2)); // no such plant zone
    ASSERT_TRUE(m.rules.StartPlantBomb(1, 1));
    int const plant = m.Run(20000, [&] { return m.f.world.pickable.state.kind == MatchFlagRecord::PLANTED; });
    EXPECT_EQ(plant, MatchBombRules::kPlantMs);
    EXPECT_EQ(m.f.world.pickable.state.plantZone, 1);
    EXPECT_TRUE(m.rules.GetBombTimer().running);
    // A defuse broken off starts again from 0.
    ASSERT_TRUE(m.rules.StartDefuseBomb(0));
    m.Run(7000, [] { return false; });
    ASSERT_TRUE(m.rules.CancelDefuseBomb(0));
    EXPECT_EQ(m.rules.GetActionBar().value, 0);
    ASSERT_TRUE(m.rules.StartDefuseBomb(2));
    int const defuse = m.Run(30000, [&] { return m.Score(0) > 0; });
    EXPECT_EQ(defuse, MatchBombRules::kDefuseMs);
    EXPECT_EQ(m.f.sync->GetMatchStateBlock().phase, WS::PHASE_COMPLETED);
    EXPECT_FALSE(m.rules.PickBomb(0)); // the match is over
}

TEST(MatchBombRules, APlantedBombExplodesForTheAttackersAfterTwoMinutes)
{
    BombMatch m(MMS::GAME_MODE_BOMB);
    ASSERT_TRUE(m.rules.PickBomb(1));
    ASSERT_TRUE(m.rules.BombPlanted(1, 0));
    int beeps = 0;
    int t = 0;
    while (t < 200000 && m.Score(1) == 0) {
        int sound = -1;
        m.f.sync->Update(100);
        m.rules.Update(100, &sound);
        beeps += sound == 333 ? 1 : 0;
        // No beep while a minute or more is left.
        if (t + 100 <= MatchBombRules::kBombMs - 60000) {
            EXPECT_EQ(sound, -1) << t;
        }
        t += 100;
    }
    EXPECT_EQ(t, MatchBombRules::kBombMs);
    EXPECT_EQ(m.Score(1), 1);
    EXPECT_GT(beeps, 20);
    EXPECT_EQ(MatchBombRules::BeepInterval(60001, 120000), 3000);
    EXPECT_EQ(MatchBombRules::BeepInterval(120000, 120000), 150);
    EXPECT_EQ(MatchBombRules::BeepInterval(0, 0), 3000);
    EXPECT_EQ(MatchBombRules::TimedBeepInterval(600000, 600000), 150);
    EXPECT_EQ(MatchBombRules::TimedBeepInterval(540001, 600000), 2999);
}

TEST(MatchBombRules, TheTimedDefuseTakesATenthOfTheMatchAndAPauseKeepsItsProgress)
{
    BombMatch m(MMS::GAME_MODE_TIMED_DEFUSE, 10);
    EXPECT_EQ(m.rules.DefuseMs(), 60000);
    EXPECT_FALSE(m.rules.PickBomb(1)); // nothing to carry in this mode
    ASSERT_TRUE(m.rules.StartDefuseBomb(0));
    m.Run(25000, [] { return false; });
    ASSERT_TRUE(m.rules.CancelDefuseBomb(0));
    EXPECT_EQ(m.rules.GetActionBar().value, 25000);
    EXPECT_FALSE(m.rules.CancelDefuseBomb(0)); // not defusing any more
    ASSERT_TRUE(m.rules.StartDefuseBomb(2));
    int const rest = m.Run(60000, [&] { return m.Score(0) > 0; });
    EXPECT_EQ(rest, 35000);
    EXPECT_EQ(m.f.sync->GetMatchStateBlock().phase, WS::PHASE_COMPLETED);
}

TEST(MatchBombRules, DroppingTheBombCancelsThePlant)
{
    BombMatch m(MMS::GAME_MODE_BOMB);
    ASSERT_TRUE(m.rules.PickBomb(1));
    ASSERT_TRUE(m.rules.StartPlantBomb(1, 0));
    m.f.world.position[1] = {12, 0, 34};
    ASSERT_TRUE(m.rules.DropBomb(1));
    EXPECT_EQ(m.rules.GetPlantTarget(), -1);
    EXPECT_FALSE(m.rules.GetActionBar().running);
    EXPECT_EQ(m.f.world.pickable.state.kind, MatchFlagRecord::FREE);
    EXPECT_EQ(m.f.world.pickable.state.at.z, 34.0f);
    // In warm-up nothing of this runs; nor in other modes.
    BombMatch tdm(MMS::GAME_MODE_TEAM_DEATHMATCH);
    EXPECT_FALSE(tdm.rules.PickBomb(1));
}

TEST(MatchBombRules, ClientsEventsReachTheBombAndTheDevicesThroughTheHostsRules)
{
    HostFixture f(MMS::GAME_MODE_BOMB);
    MatchModeRules rules(*f.sync);
    f.world.SetModeObjects(MatchObjectKind::PlantZone, 2);
    f.world.pickable.state = {MatchFlagRecord::FREE, 255, 255, {}};
    f.world.decide = [&](matchtest::FakeMatchWorld::Event const& e) { return rules.ApplyEvent(e.message, e.id, e.arg); };
    f.Feed({36, 1, 0xFF, 0xFF}, 0); // alice picks the bomb up
    EXPECT_EQ(f.world.pickable.state.carrier, 1);
    f.Feed({37, 2, 0, 0}, 1); // bob plants a bomb he does not carry: refused
    EXPECT_FALSE(rules.GetBombRules().GetActionBar().running);
    f.Feed({37, 1, 1, 0}, 0);
    EXPECT_EQ(rules.GetBombRules().GetPlantTarget(), 1);

    HostFixture s(MMS::GAME_MODE_SABOTAGE, 0, 5, 2);
    MatchModeRules sabotage(*s.sync);
    s.world.decide = [&](matchtest::FakeMatchWorld::Event const& e) { return sabotage.ApplyEvent(e.message, e.id, e.arg); };
    s.Feed({32, 1, 0, 0}, 0); // device 0 destroyed: the next one spawns
    EXPECT_GT(s.world.sabotageHealth[1], 0.0f);
    EXPECT_EQ(s.sync->GetMatchStateBlock().teamScore[0], 1);
    unsigned const refused = s.sync->GetRefusedCount();
    s.Feed({32, 1, 9, 0}, 0); // no such device
    EXPECT_EQ(s.sync->GetRefusedCount(), refused + 1);
}

TEST(MatchBombRules, TheTimedBombBeepsOnTheMatchClockAndFailsWhenItRunsOut)
{
    BombMatch m(MMS::GAME_MODE_TIMED_DEFUSE, 2);
    int timedBeeps = 0;
    int t = 0;
    // Two minutes of play after the ten seconds before the clock starts.
    while (t < 140000 && m.Score(1) == 0) {
        int sound = -1;
        m.f.sync->Update(100);
        m.rules.Update(100, &sound);
        timedBeeps += sound == 80 ? 1 : 0;
        if (t + 100 <= 10000 + 60000) {
            EXPECT_EQ(sound, -1) << t;
        }
        t += 100;
    }
    EXPECT_EQ(m.Score(1), 1);
    EXPECT_EQ(t, 130000);
    EXPECT_GT(timedBeeps, 10);
    EXPECT_EQ(m.rules.GetBombTimer().duration, 120000);
}
