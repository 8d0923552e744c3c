// The player's report after a match: rank and progress from experience, the veteran icon, the
// experience still needed and the credits of the match.
#include "NativeTestSupport.h"

#include "Natives/PlayerInfoNatives.h"
#include "Profiles/RanksMP.h"

using namespace nativetest;

namespace {

// These tests give a profile experience, wins, losses or graph values, call a native and read
// members of the object it returns. Most of them work on the player's own profile from settings,
// while services.online decides whether a name can lead to another player's profile. Counts come
// back as text with a leading "$", even when they are no money: three wins read "$3". Rank, icon
// and remaining experience all derive from the same experience value, so adding experience changes
// them together.
class PlayerInfoNativesTest : public NativeFixture {};

TEST_F(PlayerInfoNativesTest, RankAndProgressFollowTheExperienceTable)
{
    // Rank 2 starts at exactly 1000: 999 is still rank 1 with 1 to go. Progress is the share of
    // the current rank's span, so 500 of 1000 gives 0.5.
    EXPECT_EQ(GetRankProgress(0).rank, 1);
    EXPECT_EQ(GetRankProgress(999).rank, 1);
    EXPECT_EQ(GetRankProgress(999).toGo, 1);
    EXPECT_EQ(GetRankProgress(1000).rank, 2);
    EXPECT_FLOAT_EQ(GetRankProgress(500).progress, 0.5f);
    // The last table entry has no next rank to measure against. It reports nothing to go and full
    // progress.
    RankProgress top = GetRankProgress(RanksMP::xpForRank[RanksMP::kRankCount - 1]);
    EXPECT_EQ(top.rank, 90);
    EXPECT_EQ(top.toGo, 0);
    EXPECT_FLOAT_EQ(top.progress, 1.0f);
}

TEST_F(PlayerInfoNativesTest, TheReportShowsRankNeedAndMoney)
{
    services.texts[131703] = "%s XP to go";
    PlayerProfileBase* profile = settings->GetPlayerProfile();
    // 250 of the 1000 points for rank 2 leave 750 to go and give a share of 250 / 1000 = 0.25.
    profile->AddXp(250);
    profile->SetMatchCredits(40);
    vecta::ASValue o = CallScript("NativeGetPlayerReport", {});
    ASSERT_TRUE(o.isObject());
    vecta::ASValue v;
    ASSERT_TRUE(o.toObject()->getMember("XpNeeded", &v));
    EXPECT_EQ(text(v), "$750 XP to go");
    ASSERT_TRUE(o.toObject()->getMember("XpPercent", &v));
    EXPECT_NEAR(v.toNumber(), 0.25, 1e-6);
    ASSERT_TRUE(o.toObject()->getMember("MoneyReceived", &v));
    EXPECT_EQ(text(v), "$40");
    ASSERT_TRUE(o.toObject()->getMember("RankIcon", &v));
    // Without a veteran level the icon number equals the rank, here 1.
    EXPECT_EQ(v.toNumber(), 1);
    // Two veteran levels move the icon to 90 + 2 = 92, although the experience still stands at 250
    // and so belongs to rank 1.
    profile->IncreaseVeteranRank();
    profile->IncreaseVeteranRank();
    o = CallScript("NativeGetPlayerReport", {});
    ASSERT_TRUE(o.toObject()->getMember("RankIcon", &v));
    EXPECT_EQ(v.toNumber(), 92);
}

TEST_F(PlayerInfoNativesTest, TheCardFillsTheGraphToTenRows)
{
    PlayerProfileBase* profile = settings->GetPlayerProfile();
    // Four values are fewer than the ten rows of the graph: they keep the order in which they were
    // added, and the six remaining rows are filled with -1.
    for (int v : {5, 7, 9, 11})
        profile->AddGraphValue(v);
    // Each call counts one match, whatever its count argument.
    for (int i = 0; i < 3; ++i)
        profile->AddWin(0, 1);
    for (int i = 0; i < 2; ++i)
        profile->AddLose(0, 1);
    // The native answers in two ways: the graph goes into the script variable named by the second
    // argument, the other members into the returned object.
    vecta::ASValue o = CallScript("NativeFillPlayerInfo", {S("Bob"), V("g")});
    EXPECT_EQ(texts(member("g")), "5|7|9|11|-1|-1|-1|-1|-1|-1");
    vecta::ASValue v;
    ASSERT_TRUE(o.toObject()->getMember("Wins", &v));
    EXPECT_EQ(text(v), "$3");
    ASSERT_TRUE(o.toObject()->getMember("Loses", &v));
    EXPECT_EQ(text(v), "$2");
    // Offline the country is unknown and nobody is a friend.
    ASSERT_TRUE(o.toObject()->getMember("Country", &v));
    EXPECT_EQ(v.toNumber(), -1);
    ASSERT_TRUE(o.toObject()->getMember("IsFriend", &v));
    EXPECT_FALSE(v.toBool());
}

TEST_F(PlayerInfoNativesTest, TheWinLossRatioNeedsALoss)
{
    PlayerProfileBase* profile = settings->GetPlayerProfile();
    for (int i = 0; i < 5; ++i)
        profile->AddWin(0, 1);
    vecta::ASValue v;
    ASSERT_TRUE(CallScript("NativeGetPlayerStatistics", {S("")}).toObject()->getMember("WLRatio", &v));
    // With five wins and no loss there is nothing to divide by, so a dash stands in for the ratio.
    // Two losses later it is 5 / 2, written with two decimals as "2.50".
    EXPECT_EQ(text(v), "-");
    for (int i = 0; i < 2; ++i)
        profile->AddLose(0, 1);
    vecta::ASValue o = CallScript("NativeGetPlayerStatistics", {S("")});
    ASSERT_TRUE(o.toObject()->getMember("WLRatio", &v));
    EXPECT_EQ(text(v), "2.50");
    // Offline the country is 0.
    ASSERT_TRUE(o.toObject()->getMember("Country", &v));
    // The statistics differ here from the card of NativeFillPlayerInfo, which gives -1 as the
    // country when offline.
    EXPECT_EQ(v.toNumber(), 0);
}

TEST_F(PlayerInfoNativesTest, AnotherPlayersCardShowsHisDownloadedProfile)
{
    // The fake services keep a pointer to this local profile, so it must stay alive during the
    // calls that look up Rex. Its four wins tell it apart from the own profile, which has none.
    PlayerProfileLocal other;
    for (int i = 0; i < 4; ++i)
        other.AddWin(0, 1);
    services.profiles["Rex"] = &other;
    services.countries["Rex"] = 12;
    // The two names differ in letter case alone, and the wrong one stands first, where a search
    // from the front that ignored case would stop.
    services.friends = {{"rex", 2, "", 1, 1}, {"Rex", 3, "", 1, 1}};
    // Offline every name is the own player's.
    vecta::ASValue o = CallScript("NativeFillPlayerInfo", {S("Rex"), V("g")});
    EXPECT_EQ(Field(o, "Wins"), "$0");
    // Going online is not enough to tell players apart: onlineUser says which name is the own one,
    // so "Me" further down shows the own "$0" and "Rex" the downloaded "$4".
    services.online = true;
    services.onlineUser = "Me";
    o = CallScript("NativeFillPlayerInfo", {S("Rex"), V("g")});
    EXPECT_EQ(Field(o, "Wins"), "$4");
    EXPECT_EQ(Field(o, "Country"), "12");
    // The friend whose name matches letter case and all.
    EXPECT_EQ(Field(o, "IsFriend"), "true");
    EXPECT_EQ(Field(o, "IsInGame"), "true");
    EXPECT_EQ(Field(CallScript("NativeGetPlayerStatistics", {S("Rex")}), "Wins"), "$4");
    EXPECT_EQ(Field(CallScript("NativeGetPlayerStatistics", {S("Me")}), "Wins"), "$0");
    // A player whose profile was not downloaded shows the own one, without a country.
    o = CallScript("NativeFillPlayerInfo", {S("Zoe"), V("g")});
    EXPECT_EQ(Field(o, "Country"), "-1");
    EXPECT_EQ(Field(o, "IsFriend"), "false");
}

TEST_F(PlayerInfoNativesTest, AVeteranRankIsTakenOnlyWhenAvailable)
{
    PlayerProfileBase* profile = settings->GetPlayerProfile();
    services.log.clear();
    // The refused call must account for the single error counted below, so lines written earlier
    // are removed first.
    host.lines.clear();
    CallScript("NativeAcceptVeteran", {});
    EXPECT_EQ(profile->GetVeteranRank(), 0);
    EXPECT_EQ(errors().size(), 1u);
    EXPECT_FALSE(Saved());
    // Accepting uses this experience up: it falls back to 0, and a second veteran rank is not
    // available until enough has been earned again.
    profile->AddXp(RanksMP::GetVeteranXP() + 1);
    EXPECT_EQ(Result(CallScript("NativeIsVeteranAvailable", {})), "true");
    CallScript("NativeAcceptVeteran", {});
    EXPECT_EQ(profile->GetVeteranRank(), 1);
    EXPECT_EQ(profile->GetXp(), 0);
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Result(CallScript("NativeIsVeteranAvailable", {})), "false");
    // Online the profile part goes to the service instead.
    services.online = true;
    // The experience has to be added anew because the accepted rank reset it; without it the
    // online call would be refused and send nothing.
    profile->AddXp(RanksMP::GetVeteranXP() + 1);
    ForgetSave();
    CallScript("NativeAcceptVeteran", {});
    EXPECT_EQ(services.Joined(), "send pfil");
    EXPECT_FALSE(Saved());
}

// Taking the veteran rank starts the experience again from 0: the card then shows the first
// rank with no experience and the veteran's icon, 90 + his veteran level.
TEST_F(PlayerInfoNativesTest, AVeteransCardShowsTheFirstRankNoExperienceAndTheVeteranIcon)
{
    PlayerProfileBase* profile = settings->GetPlayerProfile();
    profile->AddXp(RanksMP::GetVeteranXP() + 1);
    vecta::ASValue o = CallScript("NativeFillPlayerInfo", {S(""), V("g")});
    // Before the rank is taken, rank and icon are both 90. Afterwards the icon moves on to 90 + 1
    // = 91 while the rank drops to 1, so the two numbers must not be used for one another.
    EXPECT_EQ(Field(o, "Rank"), "90");
    EXPECT_EQ(Field(o, "RankIcon"), "90");
    CallScript("NativeAcceptVeteran", {});
    // The rows below make sense only if the rank was really taken, so the test stops here
    // otherwise.
    ASSERT_EQ(profile->GetVeteranRank(), 1);
    struct Row {
        char const* member;
        char const* shown;
    } const rows[] = {{"Rank", "1"}, {"RankIcon", "91"}, {"Exp", "$0"}, {"ExpPercent", "0"}, {"XpToGo", "$1000"}};
    o = CallScript("NativeFillPlayerInfo", {S(""), V("g")});
    for (Row const& r : rows)
        EXPECT_EQ(Field(o, r.member), r.shown) << r.member;
    // The statistics name these members differently from the card, RankIconIndex and RankNumber,
    // but must agree with it on the values.
    EXPECT_EQ(Field(CallScript("NativeGetPlayerStatistics", {S("")}), "RankIconIndex"), "91");
    EXPECT_EQ(Field(CallScript("NativeGetPlayerStatistics", {S("")}), "RankNumber"), "1");
}

} // namespace
