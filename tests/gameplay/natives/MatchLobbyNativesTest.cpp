// The match lobby: teams on rows of six, rank icons, friend offers, the goal text, the
// countdown, the start button's three roles and the message overlay's switches.
#include "NativeTestSupport.h"

using namespace nativetest;

namespace {

// Checks the lobby natives against a match result built by hand. Teams() and AddPlayer() describe
// the result, Players() runs the native that turns it into rows, and the row arrays are read from
// script variables while flags such as CanChangTeam come from the returned object. The remaining
// tests read match details and the countdown from such an object, or compare the actions logged
// for the start button and the message overlay. SetUp puts a match in place, without which the
// start native does nothing.
class MatchLobbyNativesTest : public NativeFixture {
protected:
    void SetUp() override
    {
        NativeFixture::SetUp();
        services.match = true;
    }
    // Each entry holds a team number and its player count, in the order the teams are shown. The
    // players must be added in that same order, the first team's before the second's. Death match
    // tests leave this call out.
    void Teams(int first, int firstPlayers, int second, int secondPlayers)
    {
        services.result.teamCount = 2;
        // The casts are needed because a braced list refuses to narrow an int to int8_t; the
        // values must fit that type.
        services.result.teams[0] = {static_cast<std::int8_t>(first), static_cast<std::int8_t>(firstPlayers), 0};
        services.result.teams[1] = {static_cast<std::int8_t>(second), static_cast<std::int8_t>(secondPlayers), 0};
    }
    vecta::ASValue Players() { return CallScript("NativeGetMatchLobbyPlayers", {V("names"), V("ranks"), V("icons"), V("offer")}); }
};

TEST_F(MatchLobbyNativesTest, EachTeamStartsOnItsOwnSixRows)
{
    Teams(0, 3, 1, 2);
    for (char const* n : {"A1", "A2", "A3"})
        services.AddPlayer(n, 10, 0, 0);
    // B1 and B2 share rank 45 and differ in the third argument, 3 against 0. It leaves the rank
    // alone and changes only the icon, 93 against 45.
    services.AddPlayer("B1", 45, 3, 1);
    services.AddPlayer("B2", 45, 0, 1);
    services.result.localPlace = 3;
    settings->GetMatchSettings().SetMaxPlayers(10);
    vecta::ASValue r = Players();
    // Three names and three blanks fill rows 0 to 5, so B1 starts on row 6. Blanks then fill the
    // names up to 12 rows, while the ranks and icons end with the last player and have undefined
    // in the gap.
    EXPECT_EQ(texts(member("names")), "A1|A2|A3||||B1|B2||||");
    EXPECT_EQ(texts(member("ranks")), "10|10|10|undefined|undefined|undefined|45|45");
    EXPECT_EQ(texts(member("icons")), "10|10|10|undefined|undefined|undefined|93|45");
    // Place 3 in the result becomes row 6 because the three padding rows lie before it. The index
    // counts rows, not players.
    EXPECT_EQ(Field(r, "PlayerIndex"), "6");
    EXPECT_EQ(Field(r, "FirstTeam"), "0");
    // The local player plays for team 1: the first team has room.
    EXPECT_EQ(Field(r, "CanChangTeam"), "true");
    EXPECT_EQ(Field(r, "MaxPlayer"), "10");
    settings->GetMatchSettings().SetAutoBalance(true);
    EXPECT_EQ(Field(Players(), "CanChangTeam"), "false");
}

TEST_F(MatchLobbyNativesTest, AFullFirstTeamNeedsNoPadding)
{
    Teams(1, 6, 0, 1);
    for (int i = 0; i < 6; ++i)
        services.AddPlayer(("A" + std::to_string(i)).c_str(), 1, 0, 1);
    // Six players already fill rows 0 to 5, so B lands on row 6 and his place and his row are the
    // same number.
    services.AddPlayer("B", 1, 0, 0);
    services.result.localPlace = 6;
    vecta::ASValue r = Players();
    EXPECT_EQ(texts(member("names")), "A0|A1|A2|A3|A4|A5|B|||||");
    // This is the number of the team listed first, not its position: team 1 is on top here.
    EXPECT_EQ(Field(r, "FirstTeam"), "1");
    // Team 0's player would join the full team 1.
    EXPECT_EQ(Field(r, "CanChangTeam"), "false");
}

TEST_F(MatchLobbyNativesTest, FriendsAreNotOfferedWhateverTheirLetterCase)
{
    services.AddPlayer("Me", 1, 0, -1);
    services.AddPlayer("BOB", 1, 0, -1);
    services.AddPlayer("Eve", 1, 0, -1);
    services.result.localPlace = 0;
    vecta::ASValue r = Players();
    // Offline nobody is offered, even players who are no friends.
    EXPECT_EQ(texts(member("offer")), "false|false|false");
    services.online = true;
    services.log.clear();
    Players();
    // No friend loaded: everyone else is offered and the first page is asked for.
    EXPECT_EQ(texts(member("offer")), "false|true|true");
    EXPECT_EQ(services.Joined(), "friends page");
    services.friends = {{"bob", 0, "", 1, 1}};
    services.log.clear();
    r = Players();
    // "bob" in the friends list matches the player "BOB". The local player on row 0 is not offered
    // to himself either, and with a friend loaded no page is asked for.
    EXPECT_EQ(texts(member("offer")), "false|false|true");
    EXPECT_EQ(services.Joined(), "");
    EXPECT_EQ(Field(r, "FirstTeam"), "-1");
    // Death match: no team to change to.
    EXPECT_EQ(Field(r, "CanChangTeam"), "false");
}

TEST_F(MatchLobbyNativesTest, RolesDecideHostAndJoin)
{
    services.AddPlayer("Me", 1, 0, -1);
    services.localSlot = false;
    EXPECT_EQ(Field(Players(), "IsHost"), "true");
    services.localSlot = true;
    EXPECT_EQ(Field(Players(), "IsHost"), "false");
    // Being in the lobby is not enough to join; the match must also have started after the player
    // came in.
    services.inLobby = true;
    EXPECT_EQ(Field(Players(), "CanJoin"), "false");
    services.startedAfterJoining = true;
    EXPECT_EQ(Field(Players(), "CanJoin"), "true");
}

TEST_F(MatchLobbyNativesTest, TheGoalIsANumberOnlyWhereTheModeCountsOne)
{
    services.texts[327974] = "Win";
    MultiplayerMatchSettings& s = settings->GetMatchSettings();
    s.SetGameMode(2);
    s.SetScoreLimit(25);
    s.SetTimeLimit(10);
    vecta::ASValue r = CallScript("NativeGetMatchLobbyDetails", {});
    EXPECT_EQ(Field(r, "Goal"), "25");
    EXPECT_EQ(Field(r, "Mode"), "CTF");
    EXPECT_EQ(Field(r, "Time"), "10");
    EXPECT_EQ(Field(r, "ModeDescription"), "about CTF");
    // A limit of 1 shows the table's word instead of a number, even in a mode that counts a goal.
    s.SetScoreLimit(1);
    EXPECT_EQ(Field(CallScript("NativeGetMatchLobbyDetails", {}), "Goal"), "Win");
    // Back to 25, so that the word in modes 5 and 6 comes from the mode and not from the limit.
    s.SetScoreLimit(25);
    for (int mode : {5, 6}) {
        s.SetGameMode(mode);
        EXPECT_EQ(Field(CallScript("NativeGetMatchLobbyDetails", {}), "Goal"), "Win") << mode;
    }
}

TEST_F(MatchLobbyNativesTest, TheCountdownRunsAboveTheTimeLimit)
{
    settings->GetMatchSettings().SetTimeLimit(1);
    // The limit of one minute is 60000 ms, and only the time above it counts down. The 7500 ms
    // left over give 7 whole seconds, rounded down, and half of the full 15 seconds.
    services.timeRemaining = 60000 + 7500;
    vecta::ASValue r = CallScript("NativeGetCountDownValue", {});
    EXPECT_EQ(Field(r, "Value"), "7");
    EXPECT_EQ(Field(r, "Percent"), "0.5");
    // Exactly at the limit the countdown is over and the match time proper begins.
    services.timeRemaining = 60000;
    r = CallScript("NativeGetCountDownValue", {});
    EXPECT_EQ(Field(r, "Value"), "0");
    EXPECT_EQ(Field(r, "Percent"), "0");
    settings->GetMatchSettings().SetTimeLimit(0);
    // A negative time with no limit still shows 0, not a negative number.
    services.timeRemaining = -1;
    EXPECT_EQ(Field(CallScript("NativeGetCountDownValue", {}), "Value"), "0");
}

TEST_F(MatchLobbyNativesTest, StartNowServesHostsAndSendsClientsToTheArmory)
{
    services.server = true;
    services.log.clear();
    CallScript("NativeStartNow", {});
    // The objectives are cleared first in each of the three roles. The server moves on by itself,
    // a host that is not the server sends the start instead.
    EXPECT_EQ(services.Joined(), "clear objectives; next match");
    services.server = false;
    services.matchHost = true;
    services.log.clear();
    CallScript("NativeStartNow", {});
    EXPECT_EQ(services.Joined(), "clear objectives; send start");
    services.matchHost = false;
    services.log.clear();
    CallScript("NativeStartNow", {});
    // The menus are popped before the armory opens, or it would be closed with them.
    EXPECT_EQ(services.Joined(), "clear objectives; pop all; armory");
    // Without a match nothing happens, with a logged line.
    services.match = false;
    services.log.clear();
    host.lines.clear();
    CallScript("NativeStartNow", {});
    EXPECT_EQ(services.Joined(), "");
    EXPECT_EQ(errors().size(), 1u);
    services.nuked = true;
    EXPECT_EQ(Result(CallScript("NativeCanHostStartNewMatch", {})), "false");
}

TEST_F(MatchLobbyNativesTest, OnlyTheTableTextsSwitchTheMessageOverlay)
{
    services.log.clear();
    // The names are the wrong way round in these two calls: the ready native takes the form ending
    // in "Ready", the available native the one without it.
    CallScript("NativeSetReadyState", {S("GameEvent")});
    CallScript("NativeSetMsgAvailable", {S("GameEventReady")});
    CallScript("NativeSetMsgAvailable", {S("Other")});
    EXPECT_EQ(services.Joined(), "");
    CallScript("NativeSetReadyState", {S("KilledEventReady")});
    CallScript("NativeSetMsgAvailable", {S("KilledEvent")});
    CallScript("NativeSetReadyState", {S("TopScreenMessageReady")});
    // Both natives give the killed event the same number 0, whichever form of its name they take.
    EXPECT_EQ(services.Joined(), "ready 0; available 0; ready 2");
}

} // namespace
