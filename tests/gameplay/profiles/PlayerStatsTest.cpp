// A player's combat memory in a match: rings of recent attackers and kills, damage that fades
// after ten seconds, and the assist, protection and revenge answers built on them.
#include "Profiles/PlayerStats.h"

#include <gtest/gtest.h>

#include <map>

namespace {

int g_now = 0;
// Takes no argument, so the time has to come from a global that the tests move forward by hand, in
// milliseconds.
int TestClock()
{
    return g_now;
}

// Characters are only compared and asked for their team here: stand-ins with a team table.
std::map<Character const*, int> g_teams;
int TestTeam(Character const* c)
{
    auto const it = g_teams.find(c);
    return it == g_teams.end() ? -1 : it->second;
}

struct PlayerStatsTest : ::testing::Test {
    // Only the addresses count: indexes 0 to 15 give distinct, non-null pointers. No Character
    // lives there, so none may be dereferenced.
    alignas(8) char storage[16] = {};
    Character* player(int i) { return reinterpret_cast<Character*>(storage + i); }

    void SetUp() override
    {
        g_now = 100000;
        g_teams.clear();
    }
};

TEST_F(PlayerStatsTest, InitStartsALife)
{
    PlayerStats stats(player(0), TestClock, TestTeam);
    // Constructing does not start a life; both flags come on with Init.
    EXPECT_FALSE(stats.m_lifeStart);
    EXPECT_FALSE(stats.m_streakChanged);
    stats.m_killsThisLife = 3;
    stats.IncKill(player(1));
    stats.Init();
    EXPECT_TRUE(stats.m_lifeStart);
    EXPECT_TRUE(stats.m_streakChanged);
    EXPECT_EQ(0, stats.m_killsThisLife);
    EXPECT_EQ(nullptr, stats.GetLastKill(1));
}

TEST_F(PlayerStatsTest, DamageFadesAfterTenSeconds)
{
    // The limit is inclusive: a hit 10000 ms old still counts, one of 10001 ms does not.
    struct Case {
        int gapMs;
        bool bothCount;
    } const cases[] = {{12000, false}, {8000, true}, {10000, true}, {10001, false}};
    for (Case const& c : cases) {
        g_now = 100000;
        PlayerStats victim(player(0), TestClock, TestTeam);
        victim.ReceiveDamageFrom(player(1), 30.0f);
        g_now += c.gapMs;
        victim.ReceiveDamageFrom(player(1), 15.0f);
        victim.ReceiveDamageFrom(player(2), 40.0f);
        // Player 1 holds 45 when both hits count, 15 when only the second does; player 2 holds 40.
        EXPECT_EQ(c.bothCount ? player(1) : player(2), victim.GetAssist(nullptr)) << c.gapMs;
    }
}

TEST_F(PlayerStatsTest, ThirteenthAttackerIsNotRecorded)
{
    alignas(8) static char many[13] = {};
    PlayerStats victim(player(0), TestClock, TestTeam);
    for (int i = 0; i < 12; ++i)
        victim.ReceiveDamageFrom(reinterpret_cast<Character*>(many + i), 1.0f);
    Character* const thirteenth = reinterpret_cast<Character*>(many + 12);
    // The clock has not moved, so twelve fresh records hold every place. Had it been stored, 500
    // would beat their 1 each, which is why GetAssist can show that it was not.
    victim.ReceiveDamageFrom(thirteenth, 500.0f);
    EXPECT_NE(thirteenth, victim.GetAssist(nullptr));
    EXPECT_FALSE(victim.IsProtection(thirteenth));
}

TEST_F(PlayerStatsTest, KillRingHoldsFourKills)
{
    PlayerStats killer(player(0), TestClock, TestTeam);
    EXPECT_EQ(-1, killer.GetTimeSinceKill(1));
    EXPECT_EQ(nullptr, killer.GetLastKill(1));
    // The kills fall at 100000, 101000 and so on up to 104000, and the clock ends at 105000. The
    // fifth kill pushes out player 1.
    for (int i = 1; i <= 5; ++i) {
        killer.IncKill(player(i));
        g_now += 1000;
    }
    // Index 1 is the latest kill and 4 the oldest one kept; 0 and 5 are outside the ring and give
    // null.
    ASSERT_NE(nullptr, killer.GetLastKill(1));
    EXPECT_EQ(player(5), killer.GetLastKill(1)->victim);
    ASSERT_NE(nullptr, killer.GetLastKill(4));
    EXPECT_EQ(player(2), killer.GetLastKill(4)->victim);
    EXPECT_EQ(nullptr, killer.GetLastKill(5));
    EXPECT_EQ(nullptr, killer.GetLastKill(0));
    EXPECT_EQ(1000, killer.GetTimeSinceKill(1));
    // Player 2 fell at 101000, and 105000 - 101000 = 4000.
    EXPECT_EQ(4000, killer.GetTimeSinceKill(4));
    EXPECT_EQ(-1, killer.GetTimeSinceKill(5));
}

TEST_F(PlayerStatsTest, AssistSkipsTheKillerAndOldDamage)
{
    PlayerStats victim(player(0), TestClock, TestTeam);
    victim.ReceiveDamageFrom(player(3), 90.0f); // old
    g_now += 10001;
    victim.ReceiveDamageFrom(player(1), 80.0f); // the killer
    victim.ReceiveDamageFrom(player(2), 10.0f);
    // The old 90 and the killer's 80 are both larger than 10, so player 2 is the answer only if
    // each of them is skipped.
    EXPECT_EQ(player(2), victim.GetAssist(player(1)));

    PlayerStats none(player(0), TestClock, TestTeam);
    none.ReceiveDamageFrom(player(1), 50.0f);
    // The only attacker is the killer, so no one is left to credit.
    EXPECT_EQ(nullptr, none.GetAssist(player(1)));

    // Equal damage: the earlier record.
    PlayerStats tie(player(0), TestClock, TestTeam);
    tie.ReceiveDamageFrom(player(4), 25.0f);
    tie.ReceiveDamageFrom(player(5), 25.0f);
    EXPECT_EQ(player(4), tie.GetAssist(player(1)));
}

TEST_F(PlayerStatsTest, ProtectionLastsFiveSeconds)
{
    // The limit includes 5000 ms. A hit of 0 damage gives no protection, however recent.
    struct Case {
        int gapMs;
        float damage;
        bool protection;
    } const cases[] = {{0, 10.0f, true}, {5000, 10.0f, true}, {5001, 10.0f, false}, {6000, 10.0f, false},
                       {0, 0.0f, false}};
    for (Case const& c : cases) {
        g_now = 100000;
        PlayerStats teammate(player(0), TestClock, TestTeam);
        teammate.ReceiveDamageFrom(player(1), c.damage);
        g_now += c.gapMs;
        EXPECT_EQ(c.protection, teammate.IsProtection(player(1))) << c.gapMs;
        EXPECT_FALSE(teammate.IsProtection(player(2)));
    }
}

TEST_F(PlayerStatsTest, RevengeIsARecentKillOfTheKillersTeammate)
{
    g_teams = {{player(0), 1}, {player(1), 0}, {player(2), 0}, {player(3), 1}};
    // player(0) killed player(2), a teammate of player(1); player(1) then kills player(0).
    PlayerStats victim(player(0), TestClock, TestTeam);
    victim.IncKill(player(2));
    g_now += 3000;
    EXPECT_TRUE(victim.IsRevenge(player(1)));
    // Player 3 is on team 1 while the dead player 2 is on team 0, so they are no teammates.
    EXPECT_FALSE(victim.IsRevenge(player(3)));
    EXPECT_FALSE(victim.IsRevenge(nullptr));
    // Killing the killer himself earlier is no revenge.
    PlayerStats self(player(0), TestClock, TestTeam);
    self.IncKill(player(1));
    // Player 1 is on the same team as himself, so a team check alone would answer true here.
    EXPECT_FALSE(self.IsRevenge(player(1)));
    // Too old, and the walk stops at the first old kill.
    g_now += 2001;
    // 3000 + 2001 makes the kill 5001 ms old.
    EXPECT_FALSE(victim.IsRevenge(player(1)));
}

TEST_F(PlayerStatsTest, DeathForgetsDamageAndStartsALife)
{
    PlayerStats stats(player(0), TestClock, TestTeam);
    stats.ReceiveDamageFrom(player(1), 40.0f);
    stats.m_killsThisLife = 4;
    stats.IncDeath();
    // No time has passed since the hit, so only IncDeath can have ended the protection.
    EXPECT_FALSE(stats.IsProtection(player(1)));
    EXPECT_EQ(nullptr, stats.GetAssist(nullptr));
    EXPECT_TRUE(stats.m_lifeStart);
    EXPECT_TRUE(stats.m_streakChanged);
    EXPECT_EQ(0, stats.m_killsThisLife);
}

TEST_F(PlayerStatsTest, RemovedPlayerLeavesNoTrace)
{
    PlayerStats stats(player(0), TestClock, TestTeam);
    stats.ReceiveDamageFrom(player(1), 40.0f);
    stats.ReceiveDamageFrom(player(2), 10.0f);
    stats.IncKill(player(1));
    stats.RemovePlayer(player(1));
    EXPECT_FALSE(stats.IsProtection(player(1)));
    // Player 1 led with 40 until the removal; the answer passes to player 2 with 10.
    EXPECT_EQ(player(2), stats.GetAssist(nullptr));
    ASSERT_NE(nullptr, stats.GetLastKill(1));
    // The kill keeps its place in the ring with a null victim, so users of GetLastKill must check
    // the victim as well as the pointer.
    EXPECT_EQ(nullptr, stats.GetLastKill(1)->victim);
}

} // namespace
