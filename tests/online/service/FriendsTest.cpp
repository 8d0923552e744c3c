// The friends component: request texts, a page of friends read into its records, the count
// reply, getters out of range, and a claimed count larger than the groups present.
#include "online/net/CIPhoneSocket.h"
#include "online/port/SSEncDec.h"
#include "online/service/VNQuorixSereverConfig.h"
#include "online/service/VNQuorixUserFriend.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

using namespace online;

namespace {

using onlinetest::LoopbackServer;
using onlinetest::Replies;
using onlinetest::Reply;

// The length is computed from the body, so the transfer ends by count and a changed reply text
// needs no other edit.
std::string Reply200(std::string const& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The configuration is static, so it is reset on both sides of a test. In SetUp the reset has to
// come first, or it would wipe the values set after it. The URL names no port; a test that talks
// to a server sets that itself. The 42 returns as "i|42" in the requests.
struct Friends : ::testing::Test {
    void SetUp() override
    {
        VNQuorixSereverConfig::Reset();
        VNQuorixSereverConfig::s_urlMap = {{"QuorixURL", "http://127.0.0.1/q.php"}, {"QuorixPHPVerNo", "3"}, {"type", "t"}};
        VNQuorixSereverConfig::m_webConfig_vgi = 42;
        CIPhoneSocket::Startup();
    }
    void TearDown() override
    {
        VNQuorixHttp::SetServicePort(80);
        VNQuorixSereverConfig::Reset();
    }
    // Steps the component until its request is done or 20 seconds have passed. Run it after a send
    // and before reading results or sending again, since the getters only change once the reply
    // has been processed.
    static void Finish(VNQuorixWebComponent& c)
    {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (c.IsPending() && std::chrono::steady_clock::now() < deadline) {
            c.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The request text the server received, unpacked.
    static std::string Request(std::string const& http)
    {
        // The blob runs from "b=" to the next '&'. Its alphabet has no '&', so the cut cannot fall
        // inside it; with no '&' at all the rest of the text is taken.
        std::size_t const b = http.find("b=") + 2;
        std::string const blob = http.substr(b, http.find('&', b) - b);
        char* text = SSEncDec_Blob2String(blob.c_str());
        std::string out = text;
        delete[] text;
        return out;
    }
};

TEST_F(Friends, RequestsAndAPage)
{
    // Replies are used in order, so they must match the sends below. In a list, x is the count and
    // y starts the groups: '|' separates friends and '^' the fields of one friend.
    LoopbackServer server(Replies{Reply{Reply200("f|61|r|s|x|2|y|11^ann^FR^4.5,1,9^300^2^Game^7^fr^k1^t1|12^bob^^^^3|")},
                                  Reply{Reply200("f|73|r|s|7|")}, Reply{Reply200("f|59|r|s|")},
                                  Reply{Reply200("f|62|r|s|")}, Reply{Reply200("f|60|r|s|")},
                                  Reply{Reply200("f|61|r|s|x|1000000|y|1^a|")}});
    VNQuorixHttp::SetServicePort(server.Port());
    VNQuorixUserFriendXp friends;
    friends.SetUID("77");
    friends.sendGetUserFriends(0, 0);
    Finish(friends);
    ASSERT_EQ(friends.GetFriendsCount(), 2);
    EXPECT_STREQ(friends.GetName(0), "ann");
    EXPECT_STREQ(friends.GetCountry(0), "FR");
    // One field, "4.5,1,9", holds three values split at the commas: the reputation, the bad count
    // and the good count.
    EXPECT_DOUBLE_EQ(friends.GetReputation(0), 4.5);
    EXPECT_EQ(friends.GetBadReputationCount(0), 1);
    EXPECT_EQ(friends.GetGoodReputationCount(0), 9);
    EXPECT_EQ(friends.GetTotalTrophyScore(0), 300);
    EXPECT_EQ(friends.GetState(0), 2);
    EXPECT_STREQ(friends.GetCurrentGame(0), "Game");
    EXPECT_EQ(friends.GetTrophy(0), 7);
    EXPECT_STREQ(friends.GetLanguage(0), "fr");
    EXPECT_STREQ(friends.GetAvatarKey(0), "k1");
    EXPECT_STREQ(friends.GetAvatarLastUpdate(0), "t1");
    // The empty fields in "12^bob^^^^3" keep their places, so the 3 is still the sixth field, the
    // state.
    EXPECT_EQ(friends.GetState(1), 3);
    // Past either end of the list, texts come back as null and numbers as -1.
    EXPECT_EQ(friends.GetName(2), nullptr);
    EXPECT_EQ(friends.GetState(2), -1);
    EXPECT_EQ(friends.GetState(-1), -1);
    EXPECT_TRUE(friends.IsListReceived());
    friends.SetRank(0, 12);
    EXPECT_EQ(friends.GetRank(0), 1);

    friends.sendGetUserFriendsCount();
    Finish(friends);
    // The count reply sets the number to 7 but brings no records, and the old page is gone.
    // GetFriendsCount can therefore exceed what the getters can read, so callers must expect null
    // names.
    EXPECT_EQ(friends.GetFriendsCount(), 7);
    EXPECT_EQ(friends.GetName(0), nullptr);
    friends.sendAddUserFriend("carl", nullptr, true);
    Finish(friends);
    friends.sendConfirmUserFriend("dan", false, false);
    Finish(friends);
    friends.sendDelUserFriend("eve", true);
    Finish(friends);
    // A claimed count far beyond the groups present sizes only what is there.
    friends.sendGetUserFriends(1, 2);
    Finish(friends);
    // The reply claims 1000000 friends but holds one group, so the count follows the groups found
    // and not the claim.
    EXPECT_EQ(friends.GetFriendsCount(), 1);
    EXPECT_STREQ(friends.GetName(0), "a");

    auto const requests = server.Requests();
    // Stops the test here if a request is missing, because the lines below index all six.
    ASSERT_EQ(requests.size(), 6u);
    // The two arguments of sendGetUserFriends appear as a and c: 0 and 0 here, 1 and 2 in the last
    // request.
    EXPECT_EQ(Request(requests[0]), "f|61|i|42|u|77|a|0|c|0|");
    EXPECT_EQ(Request(requests[1]), "f|73|i|42|u|77|");
    EXPECT_EQ(Request(requests[2]), "f|59|i|42|u|77|un|carl|");
    EXPECT_EQ(Request(requests[3]), "f|62|i|42|u|77|n|dan|c|0|");
    EXPECT_EQ(Request(requests[4]), "f|60|i|42|u|77|un|eve|");
    EXPECT_EQ(Request(requests[5]), "f|61|i|42|u|77|a|1|c|2|");
}

TEST_F(Friends, ListReading)
{
    // No server is needed, as the list text is given straight to the reader.
    VNQuorixUserFriend friends;
    friends.processFriendsList("x|0|y|");
    EXPECT_EQ(friends.GetFriendsCount(), 0);
    friends.processFriendsList("");
    EXPECT_EQ(friends.GetFriendsCount(), 0);
    // Must simply return; there is no result to check.
    friends.processFriendsList(nullptr);
    friends.processFriendsList(("x|1|y|" + std::string(200, 'n') + "^" + std::string(200, 'm') + "|").c_str());
    ASSERT_EQ(friends.GetFriendsCount(), 1);
    // Both 200-character fields are cut to 127, so a long value cannot run over into the next one.
    EXPECT_EQ(std::string(friends.GetUserNumber(0)).size(), 127u);
    EXPECT_EQ(std::string(friends.GetName(0)).size(), 127u);
}

} // namespace
