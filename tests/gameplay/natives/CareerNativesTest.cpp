// Career screens: history headers by game mode, challenge levels and their progress, and the
// leaderboard rows with ranks, ratios, short names and the player's own row.
#include "NativeTestSupport.h"

#include "Profiles/ChallengesMP.h"
#include "Profiles/UnlockConditionsMP.h"

using namespace nativetest;

namespace {

// Gives each test a fixed set of texts and a challenge 0 that it may overwrite. The challenge
// table is static and outlives the fixture, so the entry is copied in SetUp and put back in
// TearDown.
class CareerNativesTest : public NativeFixture {
protected:
    void SetUp() override
    {
        NativeFixture::SetUp();
        // The assignment replaces the whole text map, so it has to follow the base SetUp; tests
        // add their own texts afterwards.
        services.texts = {{131910, "%s on %s"}, {131911, "%s - %s"},      {131912, "%s: %s"},     {131913, "Won"},
                          {131914, "Lost"},     {131282, "Challenges"}, {131283, "%s/%s"},       {131284, "+%s XP"},
                          {131285, "%s %s of %s"}, {900, "Deaths %s"}, {901, "Killer"}};
        // The result is dropped. The call stands before the copy so that anything it fills in the
        // table is already part of m_saved.
        ChallengesMP::GetChallenge(0);
        m_saved = ChallengesMP::s_challenges[0];
    }
    void TearDown() override
    {
        // Without this, the test that lists a category could see the conditions and name written
        // by the challenge level test.
        ChallengesMP::s_challenges[0] = m_saved;
        NativeFixture::TearDown();
    }
    // One finished match in history slot 'slot' of the own profile.
    void Played(int slot, int mode, bool won)
    {
        WorldSynchronizer::MatchResult result;
        WorldSynchronizer::PlayerInfo info = {};
        WorldSynchronizer::MatchState state;
        std::snprintf(info.name, sizeof info.name, "Me");
        state.Reset();
        state.SetKills(12);
        // Modes 0 and 3 are played without teams: the player gets team 3 and no team scores are
        // set. In other modes the player is on team 0, which leads 40 to 35 whatever won says.
        state.SetTeam(mode == 0 || mode == 3 ? 3 : 0);
        // The result holds the addresses of the local info and state, so it is usable only until
        // this method returns.
        result.players[0] = {&info, &state, nullptr, 0};
        result.playerCount = 1;
        // A win is place 0 and a loss is -1; this value, not the scores, separates the two cases.
        result.localPlace = won ? 0 : -1;
        if (mode != 0 && mode != 3) {
            result.teamCount = 2;
            result.teams[0] = {0, 1, 40};
            result.teams[1] = {1, 0, 35};
        }
        settings->GetPlayerProfile()->ReadFromMatchResult(result, 1, mode, slot);
    }

    ChallengesMP::Challenge m_saved{};
};

TEST_F(CareerNativesTest, HistoryHeadersFollowTheGameMode)
{
    // Slots 0 and 2 are filled and the rest left empty, so the expected strings have five entries
    // with blanks at 1, 3 and 4.
    Played(0, 3, true);
    Played(2, 2, false);
    CallScript("NativeFillMatchHistoryHeaders", {V("titles"), V("scores"), V("results"), S("Me")});
    EXPECT_EQ(texts(member("titles")), "KOTH on Port||CTF on Port||");
    // The mode without teams shows the player's name and score, the team mode both team scores.
    // The 12 kills do not count as score, hence "Me: 0".
    EXPECT_EQ(texts(member("scores")), "Me: 0||40 - 35||");
    EXPECT_EQ(texts(member("results")), "Won||Lost||");
}

TEST_F(CareerNativesTest, RequestsAskThePartsOfTheirScreen)
{
    services.log.clear();
    // Index 4 is the last of the five history slots. Indexes 5 and -1 lie outside them and still
    // send a request, but with 0 as the parts.
    CallScript("NativeGetMatchHistoryDetails", {S("Bob"), N(4)});
    CallScript("NativeGetMatchHistoryDetails", {S("Bob"), N(5)});
    CallScript("NativeGetMatchHistoryDetails", {S("Bob"), N(-1)});
    CallScript("NativeGetChallenges", {S("Bob")});
    EXPECT_EQ(services.Joined(), "profile Bob 2048; profile Bob 0; profile Bob 0; profile Bob 28");
}

TEST_F(CareerNativesTest, ChallengeLevelsShowDoneCurrentAndLater)
{
    // Level 0 has no condition; levels 1-4 count deaths.
    ChallengesMP::Challenge& c = ChallengesMP::s_challenges[0];
    c.conditions[0] = 0;
    c.targets[0] = 0;
    // Level 1 needs 5 deaths and levels 2 to 4 need 9, so seven deaths finish level 1 and stop
    // partway through level 2.
    for (int j = 1; j < 5; ++j) {
        c.conditions[j] = 2;
        c.targets[j] = j == 1 ? 5 : 9;
    }
    for (int j = 0; j < 5; ++j)
        c.xp[j] = 100 * (j + 1);
    c.nameTextId = 901;
    // Condition 2's text.
    services.texts[UnlockConditionsMP::GetUnlockConditionString(2)] = "Deaths %s";
    // Each call counts one death, whatever its count argument.
    for (int i = 0; i < 7; ++i)
        settings->GetPlayerProfile()->AddDeath(1);
    vecta::ASValue r = CallScript("NativeGetChallengeDetail", {N(0), S(""), V("conds"), V("rewards"), V("percents"), V("reached")});
    EXPECT_EQ(Result(r), "Killer 2 of 5");
    // The reached flag includes the level in progress, so three are true although the title counts
    // only 2 of 5 as done.
    EXPECT_EQ(texts(member("reached")), "true|true|true|false|false");
    // Level 2 stands at 7 of 9, or 77.7 percent, cut to 77. Levels 3 and 4 have the same target
    // but stay at 0 because their turn has not come.
    EXPECT_EQ(texts(member("percents")), "100|100|77|0|0");
    EXPECT_EQ(texts(member("rewards")), "+100 XP|+200 XP|7/9||");
    // The first entry belongs to level 0, which has no condition, so it is cut off up to the first
    // separator.
    EXPECT_EQ(texts(member("conds")).substr(texts(member("conds")).find('|') + 1), "Deaths $5|Deaths $9|Deaths $9|Deaths $9");
    // Only the 76 challenges exist.
    host.lines.clear();
    // Index 76 is the first one past the end. The host lines are cleared just before, so the
    // single error counted comes from this call.
    EXPECT_EQ(Result(CallScript("NativeGetChallengeDetail", {N(76), S(""), V("a"), V("b"), V("c"), V("d")})), "undefined");
    EXPECT_EQ(errors().size(), 1u);
}

TEST_F(CareerNativesTest, ACategoryListsItsChallengesInTableOrder)
{
    std::string ids;
    int count = 0;
    for (int i = 0; i < ChallengesMP::kChallenges; ++i) {
        if (ChallengesMP::GetChallenge(i)->category == ChallengesMP::kWeapons) {
            ids += (ids.empty() ? "" : "|") + std::to_string(i);
            ++count;
        }
    }
    ASSERT_GT(count, 0);
    vecta::ASValue r = CallScript("NativeFillChallenges", {S("Weapons"), S(""), V("names"), V("progress"), V("ids")});
    EXPECT_EQ(texts(member("ids")), ids);
    EXPECT_EQ(Result(r).substr(0, 11), "Challenges ");
    // The total counts levels, five per challenge: 3 challenges in the category would read "of
    // 15".
    EXPECT_NE(Result(r).find("of " + std::to_string(5 * count)), std::string::npos) << Result(r);
    // The category name is matched with case, so "weapons" yields undefined and leaves the arrays
    // empty.
    EXPECT_EQ(Result(CallScript("NativeFillChallenges", {S("weapons"), S(""), V("n2"), V("p2"), V("i2")})), "undefined");
    EXPECT_EQ(texts(member("n2")), "");
}

TEST_F(CareerNativesTest, LeaderboardRowsShowRanksRatiosAndTheOwnRow)
{
    // The two rows carry the edge cases: a has no deaths and a long name, b has negative counts
    // and no country.
    online::VNQuorixGravlinLeaderboard::Entry a;
    a.rank = 1;
    a.name = "Abcdefghijklmn";
    a.kills = 12;
    a.deaths = 0;
    a.lifetimeExperience = 1000;
    a.veteranRank = 2;
    a.country = "FR";
    a.extra2 = 9;
    online::VNQuorixGravlinLeaderboard::Entry b;
    b.rank = 2;
    b.name = "me";
    b.kills = -4;
    b.deaths = 8;
    b.matchesPlayed = -1;
    services.leaderboard = {a, b};
    // Differs from b's name only in case. The native still finds the row and returns its
    // zero-based index, 1.
    services.onlineUser = "ME";
    std::vector<Arg> arrays;
    // The arrays are passed by position, so this order decides which column each name receives.
    for (char const* n : {"pos", "ranks", "icons", "names", "matches", "kills", "heads", "deaths", "points", "ratios", "extras", "countries"})
        arrays.push_back(V(n));
    vecta::ASValue r = CallScript("NativeFillLeaderboard", arrays);
    EXPECT_EQ(Result(r), "1");
    EXPECT_EQ(texts(member("pos")), "1|2");
    EXPECT_EQ(texts(member("ranks")), "2|1");
    // Veteran rank 2 is shown with icon 92, while a row with no veteran rank or experience set
    // gets rank 1 and icon 1.
    EXPECT_EQ(texts(member("icons")), "92|1");
    EXPECT_EQ(texts(member("names")), "Abcdefghijklmn|me");
    // Negative counts are shown as zero, here b's -4 kills and, below, its -1 matches.
    EXPECT_EQ(texts(member("kills")), "$12|$0");
    EXPECT_EQ(texts(member("matches")), "$0|$0");
    // The ratio is kills per hundred deaths, and zero deaths count as one: 12 / 1 * 100 gives
    // 1200.0. Row b uses its kills after they are raised to 0.
    EXPECT_EQ(texts(member("ratios")), "1200.0|0.0");
    EXPECT_EQ(texts(member("extras")), "9|0");
    EXPECT_EQ(texts(member("countries")).substr(texts(member("countries")).find('|')), "|-1");
    services.language = 6;
    CallScript("NativeFillLeaderboard", arrays);
    // In language 6 the 14-letter name is cut to nine letters and three dots, while a short name
    // stays whole.
    EXPECT_EQ(texts(member("names")), "Abcdefghi...|me");
    services.log.clear();
    CallScript("NativeRequestLeaderboard", {B(false)});
    EXPECT_EQ(services.Joined(), "sub state 0; ranks page");
}

TEST_F(CareerNativesTest, AMatchsUnlocksAreListedKindByKind)
{
    services.texts[131549] = "Weapon %s";
    services.texts[131555] = "Background";
    services.texts[131547] = "Veteran %s";
    services.unlocksKnown = true;
    // The position of a set bit is the item's index, so bit 3 here and bit 2 below come out as
    // "3|2".
    services.unlocks.weapons = 1u << 3;
    services.unlocks.backgrounds = 1u << 2;
    CallScript("NativeGetUnlockEarned", {V("types"), V("texts"), V("indexes")});
    EXPECT_EQ(texts(member("types")), "Weapon|KillSignatureBackground");
    EXPECT_EQ(texts(member("indexes")), "3|2");
    // Only the fixed start is compared, because the test sets no text for the weapon's name.
    EXPECT_EQ(texts(member("texts")).substr(0, 7), "Weapon ");
    services.unlocks.veteran = true;
    services.unlocks.veteranRank = 2;
    // New variable names keep this result apart from the first. The veteran entry follows the item
    // kinds, and its index is the veteran rank.
    CallScript("NativeGetUnlockEarned", {V("t2"), V("x2"), V("i2")});
    EXPECT_EQ(texts(member("t2")), "Weapon|KillSignatureBackground|Veteran");
    EXPECT_EQ(texts(member("i2")), "3|2|2");
    // Without match statistics nothing is written.
    services.unlocksKnown = false;
    CallScript("NativeGetUnlockEarned", {V("t3"), V("x3"), V("i3")});
    EXPECT_EQ(texts(member("t3")), "");
}

} // namespace
