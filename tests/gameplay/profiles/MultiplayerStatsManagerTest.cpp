// A scripted match: stand-in characters and a recording host drive the statistics manager
// through kills, hits and objectives, and the profile, messages and trophies show the awards.
#include "Profiles/MatchStatsHost.h"
#include "Profiles/MultiplayerStatsManager.h"
#include "Profiles/PlayerProfileBase.h"
#include "Profiles/RanksMP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// What the host can tell about one character. Its address is passed around as a Character or
// GameObject pointer, which works only while the manager treats those as handles and asks the host
// for everything it wants to know.
struct FakeCharacter {
    int team = 0;
    int weapon = 0;
    bool local = false;
    bool human = true;
    bool device = false;
    bool boost = false;
    int boostLevel = 0;
    float health = 100.0f;
    bool ironSight = false;
    bool inBombZone = false;
    bool vip = false;
};

// Answers the manager's questions from plain fields and records its effects: trophies, messages,
// earned XP and counters. Time stands still unless a test moves now, so the limits can be tested
// to the millisecond. The profile is a real one, and awards are read back from it.
struct RecordingHost : MatchStatsHost {
    FakeCharacter chars[6];
    PlayerProfileBase profile;
    int now = 100000;
    bool online = false;
    int mode = 1;
    int worldId = 4372;
    bool synchronizer = true;
    int deaths[12] = {5, 5}; // first blood is long past unless a test says otherwise
    int resultKills = 0;
    int resultDeaths = 0;
    int timeRemaining = 60000;

    std::vector<int> trophies;
    std::vector<std::pair<int, int>> xpMessages; // action, xp
    std::vector<std::pair<int, int>> earned;     // character index, xp
    std::vector<int> newRanks;
    std::vector<std::pair<int, int>> challengeMessages; // challenge, tier
    int rankPops = 0;
    int onlineScores = 0;
    int sounds = 0;

    Character* ch(int i) { return reinterpret_cast<Character*>(&chars[i]); }
    GameObject* obj(int i) { return reinterpret_cast<GameObject*>(&chars[i]); }
    FakeCharacter const& of(Character const* c) const { return *reinterpret_cast<FakeCharacter const*>(c); }
    // The distance from the start of chars, so it has a meaning only for characters of this array.
    int index(Character const* c) const { return int(reinterpret_cast<FakeCharacter const*>(c) - chars); }

    int Now() const override { return now; }
    PlayerProfileBase* Profile() const override { return const_cast<PlayerProfileBase*>(&profile); }
    bool IsOnline() const override { return online; }
    int GameMode() const override { return mode; }
    int WorldId() const override { return worldId; }
    // obj(i) and ch(i) are the same address, so the cast leads back to the same character, and
    // null stays null.
    Character* AsCharacter(GameObject* o) const override { return reinterpret_cast<Character*>(o); }
    Character* LocalPlayer() const override
    {
        for (FakeCharacter const& c : chars) {
            if (c.local)
                return reinterpret_cast<Character*>(const_cast<FakeCharacter*>(&c));
        }
        return nullptr;
    }
    bool IsLocalPlayer(Character const* c) const override { return of(c).local; }
    bool IsHuman(Character const* c) const override { return of(c).human; }
    bool IsSabotageDevice(Character const* c) const override { return of(c).device; }
    int Team(Character const* c) const override { return of(c).team; }
    // Skill 13 is the one skill a character can have here; boost switches it on and boostLevel
    // gives its upgrade level.
    bool HasSkill(Character const* c, int skill) const override { return skill == 13 && of(c).boost; }
    int SkillUpgradeLevel(Character const* c, int) const override { return of(c).boostLevel; }
    int CurrentWeapon(Character const* c) const override { return of(c).weapon; }
    bool IsInIronSight(Character const* c) const override { return of(c).ironSight; }
    float Health(Character const* c) const override { return of(c).health; }
    float MaxHealth(Character const*) const override { return 100.0f; }
    bool SatelliteRunning(Character const*) const override { return false; }
    int NetworkId(Character const* c) const override { return index(c); }
    bool HasSynchronizer() const override { return synchronizer; }
    void PlayerEarnXP(Character* c, int xp) override { earned.emplace_back(index(c), xp); }
    void SendOnlineScore() override { ++onlineScores; }
    void SendUpdatePlayerRank(int, int) override {}
    int PlayerDeaths(int i) const override { return deaths[i]; }
    bool InBombZone(Character const* c) const override { return of(c).inBombZone; }
    bool InPickableBombZone(Character const*) const override { return false; }
    bool IsVIP(Character const* c) const override { return of(c).vip; }
    int LocalResultKills() const override { return resultKills; }
    int LocalResultDeaths() const override { return resultDeaths; }
    bool IsLocalWinner() const override { return true; }
    bool IsMatchCompleted() const override { return true; }
    int SabotageDeviceCount() const override { return 2; }
    int TimeRemaining() const override { return timeRemaining; }
    // Stored with the action first, the other way round from the parameters, so that Awarded can
    // search by action.
    void XPMessage(int, int xp, int action) override { xpMessages.emplace_back(action, xp); }
    void RankPop() override { ++rankPops; }
    void NewRankMessage(int, int rank) override { newRanks.push_back(rank); }
    void ChallengeCompletedMessage(int, int c, int t) override { challengeMessages.emplace_back(c, t); }
    void GameEventMessage(Character*, int) override {}
    void UnlockTrophy(int t) override { trophies.push_back(t); }
    void PlaySound(int) override { ++sounds; }

    // Looks through all messages since the last clear. A test that repeats a kill has to empty
    // xpMessages first, or an earlier award would answer for the new one.
    bool Awarded(int action) const
    {
        return std::any_of(xpMessages.begin(), xpMessages.end(), [&](auto const& m) { return m.first == action; });
    }
};

using Kill = MultiplayerStatsManager::killDetails;

// Characters 0 and 2 play against 1 and 3, and 0 is the local player, whose profile the host
// returns. Characters 4 and 5 are not connected; tests use 4 for an extra teammate or a device.
struct StatsManagerTest : ::testing::Test {
    RecordingHost host;
    MultiplayerStatsManager stats{host};

    void SetUp() override
    {
        host.chars[0].local = true;
        host.chars[0].team = 0;
        host.chars[1].team = 1;
        host.chars[2].team = 0;
        host.chars[3].team = 1;
        // Init comes before the players connect, and the local flag and the teams are set before
        // both.
        stats.Init();
        for (int i = 0; i < 4; ++i)
            stats.PlayerConnected(host.ch(i));
    }
    void KillBy(int killer, int victim, Kill details = {}) { stats.IncKill(host.obj(killer), host.obj(victim), details); }
};

TEST_F(StatsManagerTest, PlainKillPaysTheLocalPlayer)
{
    KillBy(0, 1);
    // A plain kill is worth 200 XP and 35 credits, the base for the other amounts in these tests.
    EXPECT_EQ(200, host.profile.GetXp());
    EXPECT_EQ(35, host.profile.GetTotalCredits());
    EXPECT_EQ(1, host.profile.GetKillsWeapon(0));
    EXPECT_EQ(1, host.profile.GetGameplayAction(0));
    ASSERT_EQ(1u, host.earned.size());
    // The same XP is also reported through PlayerEarnXP, for character 0.
    EXPECT_EQ(std::make_pair(0, 200), host.earned[0]);
    EXPECT_EQ(1, stats.GetStatsForPlayer(host.ch(0))->m_killsThisLife);
    EXPECT_TRUE(stats.GetStatsForPlayer(host.ch(0))->m_killSeries);
}

TEST_F(StatsManagerTest, ExperienceSkillBoostsXpNotCredits)
{
    // The skill adds 10 percent at level 0 and 20 percent at level 1: 200 becomes 220 or 240. The
    // credits stay at 35.
    struct Case {
        int level;
        int xp;
    } const cases[] = {{0, 220}, {1, 240}};
    for (Case const& c : cases) {
        // XP adds up in the profile, so each case needs a profile of its own.
        RecordingHost h;
        h.chars[0] = {.team = 0, .local = true, .boost = true, .boostLevel = c.level};
        h.chars[1].team = 1;
        MultiplayerStatsManager m(h);
        m.Init();
        m.IncKill(h.obj(0), h.obj(1), {});
        EXPECT_EQ(c.xp, h.profile.GetXp()) << c.level;
        EXPECT_EQ(35, h.profile.GetTotalCredits());
        ASSERT_FALSE(h.earned.empty());
        EXPECT_EQ(c.xp, h.earned.back().second);
    }
}

TEST_F(StatsManagerTest, TeamKillPaysNothingButTheVictimDies)
{
    // Given a running streak, so that the reset by the death can be seen.
    stats.GetStatsForPlayer(host.ch(2))->m_killsThisLife = 3;
    host.chars[2].local = false;
    KillBy(0, 2);
    EXPECT_EQ(0, host.profile.GetXp());
    EXPECT_EQ(0, host.profile.GetKillsWeapon(0));
    EXPECT_EQ(0, stats.GetStatsForPlayer(host.ch(0))->m_killsThisLife);
    EXPECT_EQ(0, stats.GetStatsForPlayer(host.ch(2))->m_killsThisLife);
    EXPECT_TRUE(stats.GetStatsForPlayer(host.ch(2))->m_streakChanged);

    // The local player killed by a teammate still counts the death.
    KillBy(2, 0);
    // Here the local player is the victim. The kill pays nobody, but his own death still goes into
    // his profile.
    EXPECT_EQ(1, host.profile.GetDeaths());
}

TEST(StatsManager, RevengeAndProtectionOnlyWithTeams)
{
    // Modes 0 and 3 are played without teams, so there is no teammate to avenge or protect, even
    // though the characters carry team numbers.
    struct Case {
        int mode;
        bool awarded;
    } const cases[] = {{0, false}, {3, false}, {1, true}};
    for (Case const& c : cases) {
        RecordingHost h;
        h.mode = c.mode;
        h.chars[0] = {.team = 0, .local = true};
        h.chars[1].team = 1;
        h.chars[2].team = 0;
        h.chars[4].team = 0;
        MultiplayerStatsManager m(h);
        m.Init();
        // Player 1 shoots at teammate 4 and kills teammate 2; the local player then kills him.
        m.IncHit(h.obj(1), h.obj(4), 30.0f);
        m.IncKill(h.obj(1), h.obj(2), {});
        h.now += 1000;
        m.IncKill(h.obj(0), h.obj(1), {});
        // The plain kill is paid in every mode, which shows that the missing awards below aren't
        // caused by a refused kill.
        EXPECT_TRUE(h.Awarded(0)) << c.mode;
        // Actions 5 and 6 are the two team awards: one kill earns both, for the dead teammate and
        // for the one under fire.
        EXPECT_EQ(c.awarded, h.Awarded(5)) << c.mode;
        EXPECT_EQ(c.awarded, h.Awarded(6)) << c.mode;
    }
}

TEST_F(StatsManagerTest, KillStreakRewardKillsDoNotExtendTheStreak)
{
    // Six kills of the kinds 9 to 14, and the streak is still 0 afterwards. Otherwise the rewards
    // of a streak could earn the next one.
    for (int kind = 9; kind <= 14; ++kind)
        KillBy(0, 1, Kill{.killKind = kind});
    EXPECT_EQ(0, stats.GetStatsForPlayer(host.ch(0))->m_killsThisLife);
    // Five counters at 1 after six kills: one of the six kinds adds to none of them.
    for (int streak = 1; streak <= 5; ++streak)
        EXPECT_EQ(1, host.profile.GetKillStreakKill(streak)) << streak;
    KillBy(0, 1, Kill{.killKind = 0});
    EXPECT_EQ(1, stats.GetStatsForPlayer(host.ch(0))->m_killsThisLife);
}

TEST_F(StatsManagerTest, SuicideAndUnarmedKills)
{
    stats.GetStatsForPlayer(host.ch(0))->m_killsThisLife = 2;
    // Killer and victim are the same. The death counts and ends the streak of 2, but no XP is
    // paid.
    KillBy(0, 0);
    EXPECT_EQ(1, host.profile.GetDeaths());
    EXPECT_EQ(0, stats.GetStatsForPlayer(host.ch(0))->m_killsThisLife);
    EXPECT_EQ(0, host.profile.GetXp());

    // Without a weapon nothing at all is recorded, not even the victim's death.
    host.chars[1].weapon = -1;
    // The death count stays at the 1 from the suicide, and the killer has no last kill either.
    KillBy(1, 0);
    EXPECT_EQ(1, host.profile.GetDeaths());
    EXPECT_EQ(nullptr, stats.GetStatsForPlayer(host.ch(1))->GetLastKill(1));
}

TEST_F(StatsManagerTest, FirstBloodAndNearDeath)
{
    // One death is on the board in all, which still counts as first blood. Further down the total
    // is three, and the award is gone.
    host.deaths[0] = host.deaths[1] = 0;
    host.deaths[2] = 1;
    // The near death limit is inclusive: 20 of 100 health earns action 4, and 21 doesn't.
    host.chars[0].health = 20.0f;
    KillBy(0, 1);
    EXPECT_TRUE(host.Awarded(8));
    EXPECT_TRUE(host.Awarded(4));
    // Two awards at once, but one sound.
    EXPECT_EQ(1, host.sounds);

    host.deaths[0] = 2;
    host.chars[0].health = 21.0f;
    // Removes the awards of the first kill, which would otherwise satisfy the search.
    host.xpMessages.clear();
    KillBy(0, 1);
    EXPECT_FALSE(host.Awarded(8));
    EXPECT_FALSE(host.Awarded(4));
}

TEST_F(StatsManagerTest, HeadshotAndMeleeTogether)
{
    // Melee decides which kill counter rises, so weapon 0 stays at 0. For the award the headshot
    // wins: action 1 is paid and the melee action 3 is not.
    KillBy(0, 1, Kill{.headshot = 1, .melee = 1});
    EXPECT_EQ(1, host.profile.GetKillsMelee());
    EXPECT_EQ(0, host.profile.GetKillsWeapon(0));
    EXPECT_TRUE(host.Awarded(1));
    EXPECT_FALSE(host.Awarded(3));
}

TEST_F(StatsManagerTest, AttachmentsCountUnlessAKindOneBodyShot)
{
    MultiplayerArmory* preset = host.profile.GetMultiplayerGameSettings().GetArmoryPreset(-1);
    // The preset is written through below, so a null pointer has to stop the test here.
    ASSERT_NE(nullptr, preset);
    // Both attachment places are filled, with 2 and 5, to show that one kill counts for each of
    // them.
    preset->SetPrimaryAttachment(0, 2);
    preset->SetPrimaryAttachment(1, 5);
    host.chars[0].weapon = 1; // a primary weapon
    // A body shot of kind 1 counts for the weapon but not for its attachments.
    KillBy(0, 1, Kill{.killKind = 1});
    EXPECT_EQ(1, host.profile.GetKillsWeapon(1));
    EXPECT_EQ(0, host.profile.GetKillsAttachment(2));
    // The same kind with a headshot counts for both, so the weapon is at 2 and each attachment at
    // 1.
    KillBy(0, 1, Kill{.headshot = 1, .killKind = 1});
    EXPECT_EQ(2, host.profile.GetKillsWeapon(1));
    EXPECT_EQ(1, host.profile.GetKillsAttachment(2));
    EXPECT_EQ(1, host.profile.GetKillsAttachment(5));
}

TEST_F(StatsManagerTest, KillTrophiesReadTheTotalsBeforeTheKill)
{
    host.online = true;
    // Written straight into the profile, so these nine kills pay nothing and trigger no trophy
    // check.
    for (int i = 0; i < 9; ++i)
        host.profile.AddGameplayAction(0, 1);
    KillBy(0, 1); // the 10th
    // The check saw the total of 9 from before this kill. The next kill finds 10 and unlocks
    // trophy 29.
    EXPECT_TRUE(host.trophies.empty());
    KillBy(0, 1); // the 11th
    EXPECT_EQ(std::vector<int>{29}, host.trophies);
}

TEST_F(StatsManagerTest, DefuseCooldownBoundary)
{
    host.mode = 8;
    stats.IncStartDefuseBomb(host.ch(0));
    EXPECT_EQ(1, host.profile.GetGameplayAction(18));
    // One millisecond short of the 5000 ms cooldown, so this start is not counted.
    host.now += 4999;
    stats.IncStartDefuseBomb(host.ch(0));
    EXPECT_EQ(1, host.profile.GetGameplayAction(18));
    // If the refused start had restarted the cooldown, only 1 ms would have passed here and the
    // count would stay at 1.
    host.now += 1; // 5000 after the first award: the second did not restart the cooldown
    stats.IncStartDefuseBomb(host.ch(0));
    EXPECT_EQ(2, host.profile.GetGameplayAction(18));
}

TEST_F(StatsManagerTest, SabotageDefenceWindowBoundary)
{
    host.mode = 5;
    // A device on the local player's side. It isn't human, and it was never connected as a player.
    host.chars[4] = {.team = 0, .human = false, .device = true};
    struct Case {
        int gapMs;
        bool award;
    } const cases[] = {{4999, true}, {5000, false}};
    for (Case const& c : cases) {
        host.xpMessages.clear();
        // Each case hits the device afresh, so the gap is measured from this hit and not from the
        // previous case.
        stats.IncHit(host.obj(1), host.obj(4), 10.0f);
        host.now += c.gapMs;
        KillBy(0, 1);
        // A kill 4999 ms after the attack on the device still counts as defending it. At exactly
        // 5000 ms the window is closed.
        EXPECT_EQ(c.award, host.Awarded(27)) << c.gapMs;
    }
}

TEST_F(StatsManagerTest, RankUpAtTheThresholdAndSeveralAtOnce)
{
    // Leaves the profile 200 XP short of rank 2, exactly what one plain kill pays. AddXp changes
    // the profile alone and announces no rank.
    host.profile.AddXp(RanksMP::xpForRank[1] - 200);
    // A second manager, initialised after the XP was set, takes its starting rank from the
    // profile.
    MultiplayerStatsManager m(host);
    m.Init();
    EXPECT_EQ(1, m.GetRank());
    // The argument is the action, not an amount: action 0 is the plain kill and adds the missing
    // 200. Reaching the threshold exactly is enough for the rank.
    m.EarnXPMP(0); // exactly the threshold of rank 2
    EXPECT_EQ(2, m.GetRank());
    EXPECT_EQ(std::vector<int>{2}, host.newRanks);

    host.newRanks.clear();
    // Brings the total to the threshold of rank 6, since index 1 belongs to rank 2. The manager
    // notices it when the next action is paid.
    host.profile.AddXp(RanksMP::xpForRank[5] - host.profile.GetXp());
    m.EarnXPMP(12);
    EXPECT_EQ(RanksMP::GetRankForXp(host.profile.GetXp()), m.GetRank());
    EXPECT_GE(m.GetRank(), 6);
    // Several ranks are passed in one step, but one message is shown, with the final rank.
    EXPECT_EQ(std::vector<int>{m.GetRank()}, host.newRanks);
    // The masks are joined because which kind of item the passed ranks unlock doesn't matter, as
    // long as there is one.
    EXPECT_NE(0u, m.GetMatchWeaponUnlocked() | m.GetMatchSkillUnlocked() | m.GetMatchAttachmentsUnlocked() |
                      m.GetMatchGrenadeUnlocked());
}

TEST_F(StatsManagerTest, NoRankUpPastTheLastRank)
{
    // The last index is 89, the threshold of rank 90. More XP must not lead to a lookup past the
    // end of the table.
    host.profile.AddXp(RanksMP::xpForRank[RanksMP::kRankCount - 1] + 5000);
    MultiplayerStatsManager m(host);
    m.Init();
    EXPECT_EQ(90, m.GetRank());
    m.EarnXPMP(10);
    EXPECT_TRUE(host.newRanks.empty());
    EXPECT_EQ(0, host.rankPops);
}

TEST_F(StatsManagerTest, PaybackOncePerLife)
{
    // Player 1 killed the local player; the local player answers.
    KillBy(1, 0);
    host.now += 1000;
    KillBy(0, 1);
    // Player 1's latest victim is the local player, so killing him pays action 7.
    EXPECT_TRUE(host.Awarded(7));
    host.xpMessages.clear();
    host.now += 1000;
    // The local player dies once more at the same hands, which makes a further payback possible.
    KillBy(1, 0);
    host.now += 1000;
    KillBy(0, 1);
    EXPECT_TRUE(host.Awarded(7)); // a new life after dying
    host.xpMessages.clear();
    host.now += 1000;
    KillBy(1, 2);
    host.now += 1000;
    KillBy(0, 1); // player 1's latest kill is not the local player
    EXPECT_FALSE(host.Awarded(7));
}

TEST_F(StatsManagerTest, AssistGoesToTheOtherAttacker)
{
    // The teammate does 60 damage and the local player 40 before he makes the kill.
    stats.IncHit(host.obj(2), host.obj(1), 60.0f);
    stats.IncHit(host.obj(0), host.obj(1), 40.0f);
    KillBy(0, 1);
    ASSERT_FALSE(host.earned.empty());
    // The assist is worth 100 XP and is reported for character 2, who isn't the local player. It
    // is searched for among all entries, because the kill itself is reported there too.
    EXPECT_TRUE(std::any_of(host.earned.begin(), host.earned.end(),
                            [](auto const& e) { return e.first == 2 && e.second == 100; }));
}

TEST_F(StatsManagerTest, PlayerSlotsRunOutAtTwelve)
{
    MultiplayerStatsManager m(host);
    m.Init();
    // Thirteen characters for twelve slots. They lie outside the host's array, and just their
    // addresses and default values are used.
    static FakeCharacter extra[13];
    for (FakeCharacter& c : extra)
        m.PlayerConnected(reinterpret_cast<Character*>(&c));
    // Slots are given out in order, so the twelfth character has id 11 and the thirteenth gets
    // none.
    EXPECT_EQ(11, m.GetPlayerId(reinterpret_cast<Character*>(&extra[11])));
    EXPECT_EQ(-1, m.GetPlayerId(reinterpret_cast<Character*>(&extra[12])));
    EXPECT_EQ(nullptr, m.GetStatsForPlayer(reinterpret_cast<Character*>(&extra[12])));
    // A freed slot goes to the next player who needs statistics.
    m.PlayerDisconnected(reinterpret_cast<Character*>(&extra[3]));
    // Asking for the statistics is what takes the free slot. The id below must be read afterwards:
    // before this call it is still -1.
    EXPECT_NE(nullptr, m.GetStatsForPlayer(reinterpret_cast<Character*>(&extra[12])));
    EXPECT_EQ(3, m.GetPlayerId(reinterpret_cast<Character*>(&extra[12])));
}

TEST_F(StatsManagerTest, ChallengeTiersPayOnceEach)
{
    MultiplayerStatsManager m(host);
    m.Init();
    // Messages from the initialisation are left out of the count.
    int const before = int(host.challengeMessages.size());
    // Enough kills for the low tiers of the kill challenges at once.
    for (int i = 0; i < 1000; ++i)
        host.profile.AddGameplayAction(0, 1);
    // The kills were added to the profile directly, so this call is the first to notice them.
    m.UpdateChallenges();
    int const paid = int(host.challengeMessages.size()) - before;
    EXPECT_GT(paid, 0);
    // Lower tiers first within a challenge.
    for (std::size_t i = 0; i < host.challengeMessages.size(); ++i) {
        for (std::size_t j = i + 1; j < host.challengeMessages.size(); ++j) {
            if (host.challengeMessages[i].first == host.challengeMessages[j].first) {
                // Strictly less, so a tier that was announced twice would fail here as well.
                EXPECT_LT(host.challengeMessages[i].second, host.challengeMessages[j].second);
            }
        }
    }
    // Nothing has changed in the profile, so a second pass must find every reached tier already
    // paid.
    m.UpdateChallenges();
    EXPECT_EQ(paid, int(host.challengeMessages.size()) - before);
}

TEST_F(StatsManagerTest, EventsWithMissingParticipantsAreIgnored)
{
    stats.IncKill(nullptr, host.obj(1), {});
    stats.IncKill(host.obj(0), nullptr, {});
    stats.IncHit(nullptr, host.obj(1), 5.0f);
    stats.IncEndMatch(nullptr);
    EXPECT_EQ(0, host.profile.GetXp());
}

} // namespace

namespace {

TEST_F(StatsManagerTest, ObjectiveEventsAwardByMode)
{
    // These events share one signature, so a member pointer lets a single table drive them. The
    // same event can pay differently by mode: killing a flag carrier is action 15 in mode 2,
    // action 16 in mode 3 and nothing in mode 1.
    struct Case {
        int mode;
        void (MultiplayerStatsManager::*event)(Character*);
        int action; // -1: nothing
    } const cases[] = {
        {2, &MultiplayerStatsManager::IncKillFlagCarrier, 15},  {3, &MultiplayerStatsManager::IncKillFlagCarrier, 16},
        {1, &MultiplayerStatsManager::IncKillFlagCarrier, -1},  {2, &MultiplayerStatsManager::IncCaptureFlag, 12},
        {3, &MultiplayerStatsManager::IncCaptureFlag, 17},      {4, &MultiplayerStatsManager::IncCaptureFlag, -1},
        {8, &MultiplayerStatsManager::IncStartDefuseBomb, 18},  {6, &MultiplayerStatsManager::IncStartDefuseBomb, 22},
        {4, &MultiplayerStatsManager::IncConquestZone, 29},     {1, &MultiplayerStatsManager::IncReturnFlag, 13},
        {1, &MultiplayerStatsManager::IncSaveFlag, 14},         {5, &MultiplayerStatsManager::IncDestroyDevice, 26},
        {1, &MultiplayerStatsManager::IncBombPlanted, 21},      {1, &MultiplayerStatsManager::IncKillBombCarrier, 25},
        {4, &MultiplayerStatsManager::IncStopOpponentConquestZone, 30}, {1, &MultiplayerStatsManager::IncEndMatch, 10},
    };
    for (Case const& c : cases) {
        // Each case checks for a count of exactly 1, which needs an untouched profile. It also
        // keeps cooldowns from reaching the next case.
        RecordingHost h;
        h.mode = c.mode;
        h.chars[0] = {.team = 0, .local = true};
        MultiplayerStatsManager m(h);
        m.Init();
        m.PlayerConnected(h.ch(0));
        (m.*c.event)(h.ch(0));
        // Where nothing is due there is no action to count, so the absence of any XP message is
        // checked instead.
        if (c.action >= 0)
            EXPECT_EQ(1, h.profile.GetGameplayAction(c.action)) << c.mode << " " << c.action;
        else
            EXPECT_TRUE(h.xpMessages.empty()) << c.mode;
    }
}

TEST_F(StatsManagerTest, ConquestZoneEntryCooldown)
{
    stats.IncEnterConquestZone(host.ch(0));
    // The second entry comes 1 ms too early and is refused. The third comes 5000 ms after the
    // first and counts, so the refused one left the cooldown alone.
    host.now += 4999;
    stats.IncEnterConquestZone(host.ch(0));
    EXPECT_EQ(1, host.profile.GetGameplayAction(28));
    host.now += 1;
    stats.IncEnterConquestZone(host.ch(0));
    EXPECT_EQ(2, host.profile.GetGameplayAction(28));
    stats.IncEnterConquestZone(host.ch(1)); // remote players earn nothing here
    EXPECT_EQ(2, host.profile.GetGameplayAction(28));
}

TEST_F(StatsManagerTest, DefuseCompletedPaysTheDefendersInTheZone)
{
    host.chars[0].inBombZone = true;
    host.chars[2].inBombZone = false;
    host.chars[1].inBombZone = true; // the other side
    // No character is passed: the manager goes through the players itself. Character 0 is paid,
    // teammate 2 is outside the zone, and 1 is inside but on the other side.
    stats.DefuseBombCompleted();
    EXPECT_EQ(1, host.profile.GetGameplayAction(19));
    ASSERT_EQ(1u, host.earned.size());
    EXPECT_EQ(0, host.earned[0].first);

    // With a negative time left the completed defusal pays nothing, so the count stays at 1.
    host.timeRemaining = -1;
    stats.DefuseBombCompleted();
    EXPECT_EQ(1, host.profile.GetGameplayAction(19));
}

TEST_F(StatsManagerTest, EndMatchTrophies)
{
    host.online = true;
    host.worldId = 4388;
    host.mode = 0;
    host.resultDeaths = 0;
    // Set directly on the manager, as no kills are played before the match ends.
    stats.m_nukeOnly = 1;
    stats.IncEndMatch(host.ch(0));
    // The full list is compared, so any further trophy or a different order would fail.
    EXPECT_EQ((std::vector<int>{43, 48}), host.trophies);

    // A fresh host, so the trophies of the first match don't appear in the second list.
    RecordingHost h;
    h.online = true;
    h.worldId = 4449;
    h.chars[0] = {.team = 0, .local = true};
    MultiplayerStatsManager m(h);
    m.Init();
    // The bomb is planted before the match ends, so that IncEndMatch finds it done. Trophy 42 is
    // expected alone.
    m.IncBombPlanted(h.ch(0));
    m.IncEndMatch(h.ch(0));
    EXPECT_EQ(std::vector<int>{42}, h.trophies);
}

} // namespace
