// Login, account and message components against canned replies: the exact request texts, the
// edge cases of each reply reader, and over-long or hostile fields cut to their widths.
#include "online/net/CIPhoneSocket.h"
#include "online/port/SSEncDec.h"
#include "online/service/VNQuorixLogin.h"
#include "online/service/VNQuorixMessage.h"
#include "online/service/VNQuorixSereverConfig.h"
#include "online/service/VNQuorixUser.h"
#include "ServiceTestKit.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace online;

namespace {

using onlinetest::LoopbackServer;
using onlinetest::Replies;
using onlinetest::Reply;

using servicetest::Recorder;

// One request made, the canned reply it gets, and the request text expected.
struct Step {
    // Runs inside Play, after the component exists, so the lambda must reach the component through
    // the test's pointer at call time and not copy it while the steps are being built.
    std::function<void()> send;
    std::string reply;
    // Compared in decoded form, as Text recovers it from the recorded request, so a mismatch reads
    // as plain fields.
    std::string text;
};

// Fixture in which the components talk to a local server that hands out prepared replies. Service
// settings are static and so shared by all tests, which is why they are set before and put back
// after each one.
struct ServiceReplies : ::testing::Test {
    void SetUp() override
    {
        // Sets game id 42 and version 1.2.3, which is where i|42 and ver|1.2.3 in the expected
        // texts come from.
        servicetest::UseLoopbackService();
    }
    void TearDown() override
    {
        // Play points this static port at a server that is gone once Play returns; port 80 is
        // restored so that later tests don't inherit it.
        VNQuorixHttp::SetServicePort(80);
        VNQuorixSereverConfig::Reset();
    }
    static std::string Http(std::string const& body)
    {
        // Content-Length is taken from the body itself, so over-long fields arrive whole and any
        // cutting seen in the checks is done by the reply readers.
        return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    // The request text a recorded HTTP request carried (query or form body).
    static std::string Text(std::string const& http)
    {
        std::size_t const b = http.find("b=") + 2;
        // The value ends at the next parameter or at the space before the HTTP version. When
        // neither follows, as at the end of a form body, end is npos and the oversized length
        // makes substr take all that is left.
        std::size_t const end = http.find_first_of("& ", b);
        // The decoded text is a heap array owned here; a null result becomes an empty string,
        // which then fails the comparison instead of crashing.
        std::unique_ptr<char[]> text(SSEncDec_Blob2String(http.substr(b, end - b).c_str()));
        return text ? text.get() : "";
    }
    static void Finish(VNQuorixWebComponent& c) { servicetest::FinishRequest(c); }
    // Makes the component once the server runs, sends each step in turn, each answered by its
    // reply, runs the check after it, and compares the texts sent.
    template <class C>
    static void Play(std::unique_ptr<C>& c, Recorder& r, std::vector<Step> const& steps,
                     std::vector<std::function<void()>> const& after)
    {
        // The server takes its whole list of replies when constructed, so one reply per step has
        // to be ready before the first request is sent.
        Replies replies;
        for (Step const& s : steps)
            replies.push_back(Reply{Http(s.reply)});
        LoopbackServer server(replies);
        VNQuorixHttp::SetServicePort(server.Port());
        // Fills the caller's pointer, which the step and check lambdas hold by reference. The
        // component outlives this function and its server, so a test can go on using it after
        // Play.
        c = std::make_unique<C>();
        // User 77 is the u|77 of the expected texts until a login reply names another user.
        c->SetUID("77");
        c->RegisterObserver(&r);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            steps[i].send();
            // Polling to the end lets the reply be read before the check looks at the component,
            // and keeps the requests in step order, since the next one starts only when this one
            // is over or the wait has run out.
            Finish(*c);
            // The list of checks may be shorter than the steps, and a nullptr entry marks a step
            // whose request text alone matters.
            if (i < after.size() && after[i])
                after[i]();
        }
        auto const requests = server.Requests();
        // A failed assertion leaves only Play, not the test that called it. It guards the loop
        // below, which would otherwise index requests that never arrived.
        ASSERT_EQ(requests.size(), steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i)
            EXPECT_EQ(Text(requests[i]), steps[i].text) << "step " << i;
    }
};

TEST_F(ServiceReplies, LoginTextsAndReplies)
{
    std::unique_ptr<VNQuorixLogin> login;
    Recorder r;
    std::vector<Step> steps;
    // Dereferences on each call because login is still null here and is filled in by Play.
    auto L = [&login]() -> VNQuorixLogin& { return *login; };
    steps.push_back({[&] { L().SendLogin("amy", "pw", nullptr, 1, nullptr, "EN", true, nullptr); },
                     "f|15|r|s|u|abc|", "f|15|i|42|u|amy|p|pw|o|1|un|1|n|1|l|EN|vnlive|1|ver|1.2.3|"});
    // This reply has t but an empty user, the one before has a user but no t. Either gap turns a
    // reply marked as success into failure 40.
    steps.push_back({[&] { L().SendLogin("amy", "pw", nullptr, 1, nullptr, "EN", true, nullptr); },
                     "f|15|r|s|u||t|1|", "f|15|i|42|u|amy|p|pw|o|1|un|1|n|1|l|EN|vnlive|1|ver|1.2.3|"});
    steps.push_back({[&] { L().SendLogin("amy", "pw", nullptr, 1, nullptr, "EN", true, nullptr); },
                     "f|15|r|s|u|abc|t|5|tke|3|sid|" + std::string(500, 's') + "|u|second|",
                     "f|15|i|42|u|amy|p|pw|o|1|un|1|n|1|l|EN|vnlive|1|ver|1.2.3|"});
    // Naming a device adds t|5|udid|dev to the text. The refusal with code 206 leaves the earlier
    // login in place: the keep-alive that follows still carries u|abc and its session.
    steps.push_back({[&] { L().SendLogin("amy", "pw", "dev", 1, nullptr, "EN", true, nullptr); }, "f|15|r|e|206|first|",
                     "f|15|i|42|u|amy|p|pw|o|1|un|1|n|1|l|EN|t|5|udid|dev|vnlive|1|ver|1.2.3|"});
    // After the login every request of its user carries the session (cut to 127 characters),
    // the logout last; a request naming another user carries none.
    std::string const sid = "sid|" + std::string(127, 's') + "|";
    steps.push_back({[&] { L().SendKeepAlive(); }, "f|16|r|s|x|12|", "f|16|i|42|u|abc|" + sid});
    steps.push_back({[&] { L().SendGetProductInfo("EN"); }, "f|95|r|s|1^2^A|3^4^B|", "f|95|i|42|u|abc|l|EN|" + sid});
    steps.push_back({[&] { L().SendGetAPNSInfo(3); }, "f|83|r|s|" + std::string(100, 'h') + "|7|fb|8|pub|priv|secret|",
                     "f|83|i|42|u|abc|t|3|" + sid});
    steps.push_back({[&] { L().SendGetLobbyServerWithGameCenter("gc", "hu1", "9"); }, "f|107|r|s|lobby.example:9|",
                     "f|107|i|42|u|gc|ver|9|hu|hu1|"});
    steps.push_back({[&] { L().SendLogout(); }, "f|17|r|s|", "f|17|i|42|u|abc|" + sid});
    steps.push_back({[&] { L().SendKeepAlive(); }, "f|16|r|s|x|13|", "f|16|i|42|u|abc|"});

    // Entry i runs after step i, so a step added or removed above needs the same change here.
    std::vector<std::function<void()>> after = {
        [&] {
            EXPECT_EQ(r.Last(), "failure 15 40");
            EXPECT_FALSE(L().IsLoggedIn());
            // The user id is taken over even though the login as a whole failed.
            EXPECT_STREQ(L().GetUID(), "abc");
        },
        [&] { EXPECT_EQ(r.Last(), "failure 15 40"); },
        [&] {
            EXPECT_EQ(r.Last(), "success 15 []");
            EXPECT_TRUE(L().IsLoggedIn());
            EXPECT_STREQ(L().GetUID(), "abc"); // the first value of a repeated key stays
            EXPECT_EQ(L().GetT(), 5);
            // The reply's tke|3 is in minutes: 3 * 60 = 180.
            EXPECT_EQ(L().GetTkeSeconds(), 180);
        },
        [&] { EXPECT_EQ(r.Last(), "failure 15 206"); },
        [&] { EXPECT_EQ(L().GetT(), 12); },
        [&] {
            // Two products are sent, but the text after the closing bar counts as a third, empty
            // one with id 0 and name "". Indexes outside 0 to 2 answer -1.
            ASSERT_EQ(L().getProductListCount(), 3);
            EXPECT_EQ(L().getProductVGI(1), 3);
            EXPECT_STREQ(L().getProductName(1), "B");
            EXPECT_EQ(L().getProductID(2), 0);
            EXPECT_STREQ(L().getProductName(2), "");
            EXPECT_EQ(L().getProductID(3), -1);
            EXPECT_EQ(L().getProductID(-1), -1);
        },
        [&] {
            EXPECT_EQ(std::strlen(L().getAPNSIP()), 31u);
            EXPECT_EQ(L().getAPNSPort(), 7);
            EXPECT_EQ(L().getAPNSFeedBackPort(), 8);
            EXPECT_STREQ(L().getAPNSPrivateKeyPassword(), "secret");
        },
        [&] { EXPECT_EQ(r.Last(), "success 107 [lobby.example:9|]"); },
        [&] { EXPECT_EQ(r.Last(), "success 17 []"); },
        [&] { EXPECT_FALSE(VNQuorixComponent::HasSession("abc")); },
    };
    Play(login, r, steps, after);
}

} // namespace

namespace {

TEST_F(ServiceReplies, MessageTextsAndReplies)
{
    std::unique_ptr<VNQuorixMessage> m;
    Recorder r;
    auto M = [&m]() -> VNQuorixMessage& { return *m; };
    // Type masks are written out as lists of their bits: 5 = 1 + 4 gives t|1,4 and 0x21 = 1 + 32
    // gives t|1,32, while -1 leaves the field out. For a sent message the last flag chooses
    // between n (name) and un (number), level -1 is omitted, and type 8 goes out with blank title
    // and body.
    std::vector<Step> steps = {
        {[&] { M().SendGetMessageCount(-1, 1); }, "f|74|r|s|a|b|x^4^5^6|" + std::string(300, '9') + "|",
         "f|74|i|42|u|77|"},
        {[&] { M().SendGetMessageCount(5, 2); }, "f|74|r|s|", "f|74|i|42|u|77|t|1,4|r|2|"},
        {[&] { M().SendGetMessageHeader(0x21, 0, 0, 10); }, "f|75|r|s|x|1000000|y|9^2^Hi^amy^5^t0^3|",
         "f|75|i|42|u|77|t|1,32|r|0|a|0|c|10|"},
        {[&] { M().SendOnlineMessage("bob", 8, "title", "body", -1, false); }, "f|77|r|s|",
         "f|77|i|42|u|77|t|8|l||o||n|bob|"},
        {[&] { M().SendOnlineMessage("7", 2, "t", "o", 4, true); }, "f|77|r|s|", "f|77|i|42|u|77|t|2|l|t|o|o|un|7|level|4|"},
        {[&] { M().SendGetMySentMessageHeader(0, 5); }, "f|92|r|s|x|1|y|3^Title^5,6^ann," + std::string(40, 'z') + "^t1|",
         "f|92|i|42|u|77|a|0|c|5|"},
        {[&] { M().SendReadMySentMessage(3); }, "f|93|r|s|body|with|bars", "f|93|i|42|u|77|m|3|"},
    };
    std::vector<std::function<void()>> after = {
        [&] {
            // Type 4 is answered by the third field, x^4^5^6. Its first part is skipped, so
            // columns 0 to 2 hold 4, 5 and 6; column 3 and type 64 are out of range and give -1.
            EXPECT_EQ(M().getMsgCount(4, 0), 4);
            EXPECT_EQ(M().getMsgCount(4, 2), 6);
            EXPECT_EQ(M().getMsgCount(64, 0), -1);
            EXPECT_EQ(M().getMsgCount(4, 3), -1);
            EXPECT_EQ(M().getMsgCount(8, 0), 0); // an over-long field is cut, not copied past its buffer
        },
        [&] { EXPECT_EQ(M().getMsgCount(4, 0), 0); },
        [&] {
            // The reply claims 1000000 messages but holds one; the list is sized by the entries
            // present.
            ASSERT_EQ(M().getMsgListCount(), 1);
            EXPECT_EQ(M().getMsgID(0), 9);
            EXPECT_EQ(M().getMsgReadState(0), 1);
            EXPECT_STREQ(M().getMsgSender(0), "amy");
            EXPECT_EQ(M().getMsgID(1), -1);
        },
        nullptr,
        nullptr,
        [&] {
            // Headers of sent messages carry no type, hence -1.
            EXPECT_EQ(M().getMsgType(0), -1);
            // The name getters return a new array that the caller must free, or null for an index
            // past the list. The second recipient's 40 letters are cut to 15.
            std::unique_ptr<char[]> second(M().getMsgDesUserName(0, 1));
            EXPECT_EQ(std::string(second.get()), std::string(15, 'z'));
            std::unique_ptr<char[]> number(M().getMsgDesUserNumber(0, 1));
            EXPECT_STREQ(number.get(), "6");
            EXPECT_EQ(M().getMsgDesUserName(1, 0), nullptr);
        },
        [&] {
            // The body is everything after the status, so bars inside it are kept and not taken as
            // separators.
            EXPECT_STREQ(M().getMsgBody(), "body|with|bars");
            EXPECT_EQ(M().getCurrentMsgID(), 3);
            EXPECT_EQ(M().getCurrentMsgPosition(), 0);
        },
    };
    Play(m, r, steps, after);

    // Refused before sending.
    M().SendOnlineMessage("bob", 1, "t", "o", -1, false);
    // The server is gone by now, so this report can only come from the argument check. It uses the
    // request's own id, 77, with code -100.
    EXPECT_EQ(r.Last(), "failure 77 -100");
    M().SendOnlineMessage("bob", 2, "t", "", -1, false);
    EXPECT_EQ(r.Last(), "failure 77 -100");
    EXPECT_FALSE(M().IsPending());
}

TEST_F(ServiceReplies, UserTextsAndReplies)
{
    std::unique_ptr<VNQuorixUser> u;
    Recorder r;
    auto U = [&u]() -> VNQuorixUser& { return *u; };
    int const trophies[] = {1, 2, 3};
    std::string const feed = "<rss><channel><title>News</title><item><title>One</title></item></channel></rss>";
    // A null user asks about the component's own user and leaves the text without a closing bar.
    // Otherwise the flag picks the key: n for a name, un for a number.
    std::vector<Step> steps = {
        {[&] { U().sendGetUserInfo("bob", false); },
         "f|81|r|s|n|bob|u|9|n|" + std::string(60, 'B') + "|e|b@x|ef|1|c|DE|ak|k|al|l|r|2.5|fn|F|ln|L|sx|1|b|B|ot|60|tt|8|",
         "f|81|i|42|u|77|n|bob|"},
        {[&] { U().sendGetUserInfo(nullptr, false); }, "f|81|r|s|", "f|81|i|42|u|77"},
        {[&] { U().sendGetUserState("amy", true); }, "f|64|r|s|un|amy|t|2|g|ok|a|5|", "f|64|i|42|u|77|un|amy|"},
        {[&] { U().sendGetReputation(nullptr, false); }, "f|67|r|s|3.5,2,7|", "f|67|i|42|u|77"},
        {[&] { U().sendAwardTrophy(trophies, 3); }, "f|85|r|s|", "f|85|i|42|u|77|t|1,2,3|"},
        {[&] { U().sendDownloadUserAvatar("key"); }, "f|101|r|s|abc|", "f|101|i|42|u|77|d|key|"},
        {[&] { U().sendGetFirstPlayedGame("77"); }, "f|217|r|s|vgi|5|cd|2011-01-01|", "f|217|i|42|u|77"},
        {[&] { U().sendGetFirstPlayedGame("77"); }, "f|217|r|s|a|b|c|d|vgi|7|", "f|217|i|42|u|77"},
        {[&] { U().sendGetUserGameList(nullptr, 0, 5, false); }, "f|63|r|s|p1^Game^12|p2^Other^x|",
         "f|63|i|42|u|77|d|0|l|5"},
        {[&] { U().sendGetPromoRss("1", 2, -1, "en"); }, "f|204|r|s|" + feed, "f|204|i|42|y|2|nid|-1|l|en|u|1|"},
        {[&] { U().sendGetOnlineUserCount(); }, "f|116|r|s|31|rest|", "f|116|i|42|u|Vantacor|"},
        {[&] { U().sendGetGeneralConditions("en"); }, "f|98|r|s|d|terms|t|text|", "f|98|i|42|u|77|l|en|"},
    };
    std::vector<std::function<void()>> after = {
        [&] {
            // The reply has n twice: the leading n|bob repeats who was asked about, and the later
            // n is the profile's name, cut from 60 letters to 15.
            EXPECT_STREQ(U().getOtherUserName(), "bob");
            EXPECT_STREQ(U().getUserId(), "9");
            EXPECT_EQ(std::string(U().getUserName()), std::string(15, 'B'));
            EXPECT_TRUE(U().getEmailFlag());
            EXPECT_STREQ(U().getCountry(), "DE");
            EXPECT_DOUBLE_EQ(U().getUserReputation(), 2.5);
            EXPECT_TRUE(U().getSex());
            EXPECT_EQ(U().getOnlineTime(), 60);
            EXPECT_EQ(U().getTotalTrophy(), 8);
        },
        [&] {
            // A reply without fields empties what the previous user's reply had filled in.
            EXPECT_STREQ(U().getOtherUserName(), "");
            EXPECT_STREQ(U().getUserName(), "");
        },
        [&] {
            EXPECT_EQ(U().getCurrentUserState(), 2);
            EXPECT_STREQ(U().getStateText(), "ok");
            EXPECT_EQ(U().getStateA(), 5);
            EXPECT_STREQ(U().getOtherUserName(), "amy");
        },
        [&] {
            // The single field 3.5,2,7 holds the reputation, then the bad count, then the good
            // count.
            EXPECT_DOUBLE_EQ(U().getUserReputation(), 3.5);
            EXPECT_EQ(U().getUserBadReputationCount(), 2);
            EXPECT_EQ(U().getUserGoodReputationCount(), 7);
        },
        nullptr,
        [&] { EXPECT_STREQ(U().getUserAvatarData(), "abc"); },
        [&] {
            EXPECT_EQ(U().getFirstPlayedGameId(), 5);
            EXPECT_STREQ(U().getFirstPlayedDate(), "2011-01-01");
        },
        [&] { EXPECT_EQ(U().getFirstPlayedGameId(), 0); },
        [&] {
            // Unlike the product list, the closing bar adds no empty entry here. The trophy count
            // x is not a number and reads as 0.
            ASSERT_EQ(U().getNumberUserGameList(), 2);
            EXPECT_STREQ(U().getUserGameName(0), "Game");
            EXPECT_EQ(U().getUserGameTrophy(0), 12);
            EXPECT_EQ(U().getUserGameTrophy(1), 0);
            EXPECT_EQ(U().getUserGamePID(2), nullptr);
        },
        [&] {
            ASSERT_EQ(U().getPromotionFeed().m_channels.size(), 1u);
            EXPECT_EQ(U().getPromotionFeed().m_channels[0].m_title, "News");
        },
        [&] {
            EXPECT_EQ(U().getOnlineUserCount(), 31);
            // The count is taken off the front, and the observer receives only what follows it.
            EXPECT_EQ(r.Last(), "success 116 [rest|]");
        },
        nullptr,
    };
    Play(u, r, steps, after);

    // Argument checks: refused under the request's own id, nothing sent.
    U().sendChangePassword("amy", "a", "b", "c");
    EXPECT_EQ(r.Last(), "failure 50 -100");
    U().sendRetrievalPassword("", 0, nullptr);
    EXPECT_EQ(r.Last(), "failure 52 46");
    // This refusal is silent. Last() would still show the previous failure, so the number of
    // reports is compared instead.
    std::size_t const reports = r.calls.size();
    U().sendGetTrophyIcon(5, 3);
    EXPECT_EQ(r.calls.size(), reports);
    U().sendSetUserState(4);
    EXPECT_EQ(r.Last(), "failure 97 -100");
    EXPECT_FALSE(U().IsPending());
}

} // namespace
