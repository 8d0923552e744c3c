// The score board of the match and of a history entry, and the hub: tokens, news, fallbacks,
// credits and the remembered online identity.
#include "NativeTestSupport.h"

#include "Natives/ScoreboardNatives.h"
#include "Profiles/PlayerProfileOnline.h"

using namespace nativetest;

namespace {

class ScoreboardNativesTest : public NativeFixture {
protected:
    vecta::ASValue Board(int history, std::string const& name = "")
    {
        return CallScript("NativeGetScoreBoard", {N(history), S(name), V("ranks"), V("icons"), V("names"), V("kills"),
                                                  V("deaths"), V("xp"), V("scores"), V("offer")});
    }
    vecta::ASValue Hub() { return CallScript("NativeSetMultiplayerHubInfos", {V("lines")}); }
};

TEST_F(ScoreboardNativesTest, TheCurrentMatchShowsTeamZerosScoreFirstAndNoNegativeKills)
{
    services.match = true;
    settings->GetMatchSettings().SetGameMode(1);
    services.result.teamCount = 2;
    // The leading entry belongs to team 1, so FirstTeam is 1. ScoreTeam1 still takes the 20 of
    // team 0, which stands second here: the score fields go by team number, not by placing.
    services.result.teams[0] = {1, 1, 30};
    services.result.teams[1] = {0, 1, 20};
    services.AddPlayer("Red", 9, 0, 1);
    services.AddPlayer("Blue", 9, 2, 0);
    // The board replaces a negative count by 0, as the first row of the kills shows.
    services.states[0].SetKills(0x3FF); // the top bit set: negative
    services.states[0].SetDeaths(4);
    services.states[1].SetKills(3);
    services.states[1].SetMatchXp(250);
    services.states[1].b |= 6; // objective points
    services.result.localPlace = 1;
    // Blue was added with rank 9, so a shown rank of 2 can only come from this profile.
    settings->GetPlayerProfile()->AddXp(1500); // rank 2
    services.hostAlone = true;
    services.texts[131874] = "Alone";
    vecta::ASValue r = Board(-1);
    // The board has twelve rows, six for each team. The leading team starts at row 0 and the other
    // at row 6, so the local player in place 1 gets PlayerIndex 6. Names are written as empty
    // texts in free rows; the other columns leave those rows undefined.
    EXPECT_EQ(texts(member("names")), "Red||||||Blue|||||");
    EXPECT_EQ(texts(member("kills")), "0|undefined|undefined|undefined|undefined|undefined|3");
    EXPECT_EQ(texts(member("deaths")).substr(0, 2), "4|");
    // The local player's rank follows his profile, his icon his veteran level.
    EXPECT_EQ(texts(member("ranks")), "9|undefined|undefined|undefined|undefined|undefined|2");
    // A veteran level of 2 gives icon 90 + 2 = 92, while Red with level 0 shows his rank, 9, as
    // the icon.
    EXPECT_EQ(texts(member("icons")), "9|undefined|undefined|undefined|undefined|undefined|92");
    EXPECT_EQ(texts(member("xp")).substr(texts(member("xp")).size() - 3), "250");
    EXPECT_EQ(texts(member("scores")).substr(texts(member("scores")).size() - 1), "6");
    EXPECT_EQ(Field(r, "ScoreTeam1"), "20");
    EXPECT_EQ(Field(r, "ScoreTeam2"), "30");
    EXPECT_EQ(Field(r, "IsFinished"), "false");
    EXPECT_EQ(Field(r, "Info"), "Alone");
    EXPECT_EQ(Field(r, "PlayerIndex"), "6");
    EXPECT_EQ(Field(r, "FirstTeam"), "1");
    // Friend requests are offered once the match is over, online, to others only.
    services.online = true;
    services.finished = true;
    services.hostAlone = false;
    r = Board(-1);
    EXPECT_EQ(texts(member("offer")), "true|undefined|undefined|undefined|undefined|undefined|false");
    // The text "Alone" is still set, so any other Info shows that it is no longer chosen once the
    // host has company and the match is over.
    EXPECT_EQ(Field(r, "Info"), "missing");
    // Without a match there is no board.
    services.match = false;
    EXPECT_EQ(Result(Board(-1)), "undefined");
}

TEST_F(ScoreboardNativesTest, SabotageShowsWhoWonOnceFinished)
{
    services.match = true;
    settings->GetMatchSettings().SetGameMode(5);
    services.result.teamCount = 2;
    services.result.teams[0] = {0, 1, 4};
    services.result.teams[1] = {1, 1, 2};
    services.AddPlayer("A", 1, 0, 0);
    vecta::ASValue r = Board(-1);
    // The stored 4 and 2 must stay hidden while the match runs. Once it is finished the better
    // side shows 1 and the other 0.
    EXPECT_EQ(Field(r, "ScoreTeam1"), "0");
    EXPECT_EQ(Field(r, "ScoreTeam2"), "0");
    services.finished = true;
    r = Board(-1);
    EXPECT_EQ(Field(r, "ScoreTeam1"), "1");
    EXPECT_EQ(Field(r, "ScoreTeam2"), "0");
    // Outside team modes there are no team scores.
    services.result.teamCount = 0;
    EXPECT_EQ(Field(Board(-1), "ScoreTeam1"), "-1");
}

TEST_F(ScoreboardNativesTest, AHistoryMatchIsFinishedWithoutInfoOrFriendOffers)
{
    // Being online rules out the simplest reason for a missing offer, so the two false values
    // below come from the entry being history.
    services.online = true;
    WorldSynchronizer::MatchResult result;
    WorldSynchronizer::PlayerInfo info[2] = {};
    WorldSynchronizer::MatchState state[2];
    std::snprintf(info[0].name, sizeof info[0].name, "Me");
    std::snprintf(info[1].name, sizeof info[1].name, "Other");
    for (int i = 0; i < 2; ++i) {
        state[i].Reset();
        state[i].SetKills(5 - i);
        state[i].SetMatchXp(100);
        info[i].bits = 7u << 21;
        // The result holds pointers into the local arrays, so both arrays have to outlive the call
        // that copies the result into the profile.
        result.players[i] = {&info[i], &state[i], nullptr, static_cast<std::uint32_t>(i)};
    }
    result.playerCount = 2;
    result.localPlace = 0;
    settings->GetPlayerProfile()->ReadFromMatchResult(result, 1, 0, 2);
    vecta::ASValue r = Board(2, "");
    // Without teams the players fill the rows from the top with no gap, and the rest of the twelve
    // names are empty.
    EXPECT_EQ(texts(member("names")), "Me|Other||||||||||");
    EXPECT_EQ(texts(member("kills")), "5|4");
    EXPECT_EQ(texts(member("offer")), "false|false");
    EXPECT_EQ(Field(r, "IsFinished"), "true");
    EXPECT_EQ(Field(r, "Info"), "");
    EXPECT_EQ(Field(r, "ScoreTeam1"), "-1");
    // Only the five slots of the history exist.
    host.lines.clear();
    EXPECT_EQ(Result(Board(5)), "undefined");
    EXPECT_EQ(errors().size(), 1u);
}

TEST_F(ScoreboardNativesTest, OfflineTheTemplateTokensBecomeTheCareerFigures)
{
    services.texts[131961] = "[KILLS]|[DEATHS]";
    PlayerProfileBase* profile = settings->GetPlayerProfile();
    // Each call counts one, whatever its count argument.
    for (int i = 0; i < 1234; ++i)
        profile->AddGameplayAction(0, 1);
    for (int i = 0; i < 56; ++i)
        profile->AddDeath(1);
    settings->SetMultiplayerName("Sam");
    vecta::ASValue r = Hub();
    EXPECT_EQ(texts(member("lines")), "$1234|$56");
    EXPECT_EQ(Field(r, "NbPlayers"), "-1");
    EXPECT_EQ(Field(r, "NbMails"), "-1");
    EXPECT_EQ(Field(r, "CountryIndex"), "-1");
    EXPECT_EQ(Field(r, "PlayerName"), "Sam");
    EXPECT_EQ(Field(r, "RankNumber"), "1");
    // Prefixes select the first key they begin; unknown tokens vanish; text after the last
    // token stays; an unclosed token ends the text.
    services.texts[131961] = "a[KILL]b[]c[NOPE]d\r\n[KD_RATIO]|[PLAYERS_ONLINE]e[CURRENT";
    Hub();
    std::string lines = texts(member("lines"));
    EXPECT_EQ(lines.substr(0, 6), "a$1234") << lines;
    EXPECT_NE(lines.find("cd"), std::string::npos) << lines;
    EXPECT_EQ(lines.substr(lines.size() - 2), "|e") << lines;
}

TEST_F(ScoreboardNativesTest, OfflineTheRememberedOnlineIdentityIsShown)
{
    PlayerProfileLocal* local = settings->GetPlayerProfileLocal();
    // A name alone is not an identity the login remembered.
    local->SetOnlineName("Ace");
    EXPECT_NE(Field(Hub(), "PlayerName"), "Ace");
    local->SetOnlineIdentity(12, "Ace");
    // Rank is derived from experience, 1500 giving rank 2, but a veteran level of 1 takes over the
    // icon, 90 + 1 = 91.
    local->SetOnlineXp(1500);
    local->SetOnlineVeteranRank(1);
    local->SetOnlineCredits(777);
    local->SetOnlineAvatarData("AAAA");
    services.log.clear();
    vecta::ASValue r = Hub();
    EXPECT_EQ(Field(r, "PlayerName"), "Ace");
    EXPECT_EQ(Field(r, "RankNumber"), "2");
    EXPECT_EQ(Field(r, "RankIcon"), "91");
    EXPECT_EQ(Field(r, "NbCreditsOnline"), "$777");
    EXPECT_EQ(Field(r, "CountryIndex"), "12");
    EXPECT_EQ(services.Joined(), "add avatar 0 AAAA Ace");
    // The avatar is handed over only while its name is unknown, so a second visit to the hub adds
    // nothing.
    services.avatars = {"Ace"};
    services.log.clear();
    Hub();
    EXPECT_EQ(services.Joined(), "");
}

TEST_F(ScoreboardNativesTest, OnlineTheNewsFillsTheLinesWithinTheBuffer)
{
    services.online = true;
    services.onlineUser = "Net";
    services.playersOnline = 42;
    services.messages = 3;
    services.country = 7;
    services.texts[131961] = "offline";
    services.texts[131962] = "no news";
    PlayerProfileOnline* profile = settings->GetPlayerProfileOnline();
    ASSERT_NE(profile, nullptr);
    // An online profile without its parts counts as offline.
    EXPECT_EQ(Field(Hub(), "NbPlayers"), "-1");
    EXPECT_EQ(texts(member("lines")), "offline");
    // Both parts are marked valid before the next call, since the hub keeps to its offline
    // template for a profile that lacks them.
    profile->ValidateProfilePart(PlayerProfileBase::kKeyStor);
    profile->ValidateProfilePart(PlayerProfileBase::kKeyPfil);
    vecta::ASValue r = Hub();
    EXPECT_EQ(texts(member("lines")), "no news");
    EXPECT_EQ(Field(r, "NbPlayers"), "42");
    EXPECT_EQ(Field(r, "NbMails"), "3");
    EXPECT_EQ(Field(r, "CountryIndex"), "7");
    EXPECT_EQ(Field(r, "PlayerName"), "Net");
    // The first line uses 1000 characters, so the second, with 100, does not fit and is left out
    // whole. The third is still tried, fits, and has its token replaced by $42.
    services.news = {std::string(1000, 'x'), std::string(100, 'y'), "[PLAYERS_ONLINE] on"};
    Hub();
    EXPECT_EQ(texts(member("lines")), std::string(1000, 'x') + "|$42 on");
}

TEST_F(ScoreboardNativesTest, ExpansionStopsAtTheBuffersCapacity)
{
    PlayerProfileBase* profile = settings->GetPlayerProfile();
    for (int i = 0; i < 1234; ++i)
        profile->AddGameplayAction(0, 1);
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "[KILLS]";
    // 400 tokens of five characters each would give 2000. The result stops at 1023 = 204 * 5 + 3,
    // so the last figure is cut after "$12": the limit counts characters, not tokens.
    EXPECT_EQ(ExpandHubTokens(text, *profile, -1).size(), 1023u);
    EXPECT_EQ(ExpandHubTokens("no tokens", *profile, -1), "no tokens");
    // A player count of -1 means unknown and expands to nothing instead of showing a negative
    // figure.
    EXPECT_EQ(ExpandHubTokens("[PLAYERS_ONLINE]", *profile, -1), "");
}

} // namespace
