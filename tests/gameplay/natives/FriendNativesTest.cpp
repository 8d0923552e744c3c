// The friends screens: in-game friends first, each group by name; status texts cut to 22
// characters; requests, invitations and joining; the avatar list kept to the names shown.
#include "NativeTestSupport.h"

using namespace nativetest;

namespace {

// Runs the friends natives through script calls against recording services, checking both the
// arrays the script gets back and the actions the services were asked for. SetUp puts the services
// online and fills the text table; a test then sets friends or avatars, calls a native and
// compares. Results in script variables are read with texts(member(...)), outgoing actions with
// services.Joined(), which gives them in call order. The log accumulates, so it is cleared before
// a call whose actions are compared alone.
class FriendNativesTest : public NativeFixture {
protected:
    void SetUp() override
    {
        NativeFixture::SetUp();
        services.online = true;
        // The %s takes the friend's game name, so "Dam" becomes "Playing Dam"; a friend who is in
        // no game gets the plain text of the next id.
        services.texts[131267] = "Playing %s";
        services.texts[131268] = "Away";
        services.texts[327789] = "Asked %s";
        services.texts[327783] = "Invited %s";
    }
    void List() { CallScript("NativeGetFriendsList", {V("names"), V("status"), V("inGame"), V("ranks"), V("icons")}); }
};

TEST_F(FriendNativesTest, FriendsInAGameComeFirstEachGroupByName)
{
    // The second field decides the group: bob's 0 means no game, Alice's 2 and carol's 3 mean one.
    // Carol therefore moves ahead of bob although b sorts before c.
    services.friends = {{"bob", 0, "", 1, 1}, {"Alice", 2, "Dam", 1, 1}, {"carol", 3, "Port", 1, 1}};
    List();
    EXPECT_EQ(texts(member("names")), "Alice|carol|bob");
    EXPECT_EQ(texts(member("inGame")), "true|true|false");
    EXPECT_EQ(texts(member("status")), "Playing Dam|Playing Port|Away");
    EXPECT_EQ(texts(member("ranks")), "1|1|1");
}

TEST_F(FriendNativesTest, FewerArraysFillTheArraysPassed)
{
    services.friends = {{"bob", 0, "", 1, 1}, {"Alice", 2, "Dam", 1, 1}};
    CallScript("NativeGetFriendsList", {V("names"), V("status")});
    EXPECT_EQ(texts(member("names")), "Alice|bob");
    EXPECT_EQ(texts(member("status")), "Playing Dam|Away");
    // A non-array in an array's place refuses the call.
    host.lines.clear();
    // The array before the bad argument stays empty too, so the arguments are checked before
    // anything is written.
    CallScript("NativeGetFriendsList", {V("n2"), N(3)});
    EXPECT_EQ(texts(member("n2")), "");
    EXPECT_EQ(errors().size(), 1u);
}

TEST_F(FriendNativesTest, AStatusLongerThanTwentyTwoCharactersIsCut)
{
    // "Playing " and 22 letters: 30 characters.
    services.friends = {{"Dan", 2, "abcdefghijklmnopqrstuv", 1, 1}};
    List();
    // The first 21 characters stay, 8 of "Playing " and 13 letters up to m, and three dots follow:
    // 24 in all.
    EXPECT_EQ(texts(member("status")), "Playing abcdefghijklm...");
    EXPECT_EQ(texts(member("status")).size(), 24u);
}

TEST_F(FriendNativesTest, OfflineTheListIsLeftUntouched)
{
    services.online = false;
    services.friends = {{"bob", 0, "", 1, 1}};
    List();
    EXPECT_EQ(texts(member("names")), "");
}

TEST_F(FriendNativesTest, RequestsAndInvitationsConfirmOnlyWhatWentOut)
{
    services.log.clear();
    // Empty names go nowhere: no request, no message and no alert.
    CallScript("NativeAddFriend", {S("")});
    CallScript("NativeInviteFriend", {S("")});
    EXPECT_EQ(services.Joined(), "");
    CallScript("NativeAddFriend", {S("Zed")});
    EXPECT_EQ(services.Joined(), "friend request Zed; alert [] Asked Zed OK");
    // Stays false to the end of the test. The request is still attempted and logged, but the
    // confirming alert depends on its success.
    services.requestGoes = false;
    services.log.clear();
    CallScript("NativeAddFriend", {S("Zed")});
    EXPECT_EQ(services.Joined(), "friend request Zed");
    // Without a match the invitation also starts hosting; during one it does not.
    services.log.clear();
    CallScript("NativeInviteFriend", {S("Zed")});
    // The invitation's alert does not look at requestGoes, which is still false here.
    EXPECT_EQ(services.Joined(), "message to Zed 8; alert [] Invited Zed OK; command menu_multiplayerstart MPVNLHost []");
    services.match = true;
    services.log.clear();
    CallScript("NativeInviteFriend", {S("Zed")});
    EXPECT_EQ(services.Joined(), "message to Zed 8; alert [] Invited Zed OK");
    // A name the table text cannot turn into a format.
    services.log.clear();
    CallScript("NativeAddFriend", {S("%s%n")});
    EXPECT_EQ(services.Joined(), "friend request %s%n");
}

TEST_F(FriendNativesTest, TheAvatarListKeepsOnlyTheNamesShownAndQueuesTheMissing)
{
    services.avatars = {"A", "C"};
    services.log.clear();
    // DownloadAvatarsForFriends(["A", "B"], 2), the array made by the script.
    using A = swfwriter::As2Assembler;
    A a;
    // Arguments and array elements are pushed last first, so B goes before A to give ["A", "B"].
    // "r" lies at the bottom of the stack, where kSetVariable finds it under the call's result.
    a.pushString("r").pushInt(2).pushString("B").pushString("A").pushInt(2).op(A::kInitArray);
    a.pushInt(2).pushString("DownloadAvatarsForFriends").op(A::kCallFunction).op(A::kSetVariable);
    run(a);
    // C is dropped, A stays and only B is loaded. The old requests are cleared before the load, or
    // B's new request would go with them.
    EXPECT_EQ(services.Joined(), "keep avatars 3 A B; clear requests 3; load avatar 3 B");
    EXPECT_EQ(services.avatars, (std::set<std::string>{"A"}));
    // A count of 0 empties the list.
    services.log.clear();
    CallScript("DownloadAvatarsForFriends", {V("names"), N(0)});
    EXPECT_EQ(services.Joined(), "keep avatars 3; clear requests 3");
    EXPECT_TRUE(services.avatars.empty());
}

TEST_F(FriendNativesTest, JoiningAFriendSearchesTheLobbyByHisName)
{
    services.log.clear();
    CallScript("NativeJoinFriend", {S("Zed")});
    // The name is set before the search is activated. Type 2 marks a friend's name; joining a room
    // by name uses 1.
    EXPECT_EQ(services.Joined(), "room name Zed; request type 2; activate");
}

} // namespace
