// The generic leaderboard: request texts, rank pages with and without the player's line and
// countries, ranks around the player, score uploads, and none values out of range.
#include "online/net/CIPhoneSocket.h"
#include "online/port/SSEncDec.h"
#include "online/service/VNQuorixLeaderboard.h"
#include "online/service/VNQuorixSereverConfig.h"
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

std::string Reply200(std::string const& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Recovers the plain request text from a captured HTTP request: takes the blob between "b=" and
// the next "&" and decodes it. Expects both marks to be present.
std::string Unpacked(std::string const& http)
{
    std::size_t const b = http.find("b=") + 2;
    // The decoded text is a new[] buffer owned by the caller, so it is copied into out before
    // delete[].
    char* text = SSEncDec_Blob2String(http.substr(b, http.find('&', b) - b).c_str());
    std::string out = text;
    delete[] text;
    return out;
}

struct Leaderboard : ::testing::Test {
    void SetUp() override
    {
        VNQuorixSereverConfig::Reset();
        // QuorixURL is on loopback, so requests reach the test's own server once SetServicePort
        // names its port.
        VNQuorixSereverConfig::s_urlMap = {{"QuorixURL", "http://127.0.0.1/q.php"}, {"QuorixPHPVerNo", "3"}, {"type", "t"}};
        // Appears as "i|42" in each request text checked below.
        VNQuorixSereverConfig::m_webConfig_vgi = 42;
        CIPhoneSocket::Startup();
    }
    void TearDown() override
    {
        // The port is static and would otherwise carry over into the next test.
        VNQuorixHttp::SetServicePort(80);
        VNQuorixSereverConfig::Reset();
    }
    // A request advances only through Update, so this polls until the component is idle or 20 s
    // have passed. Running out of time is not reported here; the caller's checks show it.
    static void Finish(VNQuorixWebComponent& c)
    {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (c.IsPending() && std::chrono::steady_clock::now() < deadline) {
            c.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

TEST_F(Leaderboard, RequestsAndReplies)
{
    // Replies are listed in request order. After "y" comes the own line, 4|z|FR|900, then entries
    // of four fields: 1|ann|DE|1000 and 2|bob|US|950.
    LoopbackServer server(Replies{Reply{Reply200("f|111|r|s|y|4|z|FR|900|1|ann|DE|1000|2|bob|US|950|")},
                                  Reply{Reply200("f|112|r|s|3|cat|70|4|dan|60|")},
                                  Reply{Reply200("f|110|r|s|a|b|c|17|")}});
    VNQuorixHttp::SetServicePort(server.Port());
    VNQuorixLeaderboard board;
    board.SetUID("9");
    board.sendRankGet(5, 1, 2, 3, true, false);
    Finish(board);
    EXPECT_EQ(board.getCurrentPlayerLeaderboardPosition(), 4);
    EXPECT_STREQ(board.getCurrentPlayerLeaderboardCountry(), "FR");
    EXPECT_EQ(board.getCurrentPlayerLeaderboardScore(), 900);
    ASSERT_EQ(board.getLeaderboardSize(), 2);
    EXPECT_STREQ(board.getLeaderboardEntryPlayerName(1), "bob");
    EXPECT_STREQ(board.getLeaderboardEntryPlayerCountry(1), "US");
    EXPECT_EQ(board.getLeaderboardEntryPlayerPosition(0), 1);
    EXPECT_EQ(board.getLeaderboardEntryPlayerScore(0), 1000);

    // This reply has no countries, so an entry is three fields, 3|cat|70, and its country reads as
    // nullptr. It has no own line either, so the position 4 from the first reply must not remain.
    board.sendRankGetAroundPlayer(-1, 7, 8, false);
    Finish(board);
    ASSERT_EQ(board.getLeaderboardSize(), 2);
    EXPECT_STREQ(board.getLeaderboardEntryPlayerName(0), "cat");
    EXPECT_EQ(board.getLeaderboardEntryPlayerScore(1), 60);
    EXPECT_EQ(board.getLeaderboardEntryPlayerCountry(0), nullptr);
    EXPECT_EQ(board.getCurrentPlayerLeaderboardPosition(), VNQuorixLeaderboard::kNone);

    board.sendHighScore(100, -1, 2, false);
    Finish(board);
    EXPECT_EQ(board.getCurrentPlayerLeaderboardPosition(), 17);

    auto const requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(Unpacked(requests[0]), "f|111|i|42|u|9|p|2|t|3|x|1|c|1|l|5|");
    // An argument of -1 leaves its field out: no "l" here, and no "p" in the score upload below.
    EXPECT_EQ(Unpacked(requests[1]), "f|112|i|42|u|9|p|7|t|8|");
    EXPECT_EQ(Unpacked(requests[2]), "f|110|i|42|u|9|t|2|s|100|");
}

// Feeds reply text straight to the parsers, so no server is needed.
TEST_F(Leaderboard, PagesAndNoneValues)
{
    VNQuorixLeaderboard board;
    EXPECT_EQ(board.getLeaderboardSize(), -1);
    board.readRankPage("n|1|a|10|2|b|20|");
    EXPECT_EQ(board.getLeaderboardSize(), 2);
    EXPECT_EQ(board.getCurrentPlayerLeaderboardPosition(), VNQuorixLeaderboard::kNone);
    // Two entries occupy indexes 0 and 1, so 2 is the first index out of range.
    EXPECT_EQ(board.getLeaderboardEntryPlayerScore(2), VNQuorixLeaderboard::kNone);
    EXPECT_EQ(board.getLeaderboardEntryPlayerPosition(2), -1);
    EXPECT_EQ(board.getLeaderboardEntryPlayerName(-1), nullptr);

    board.clearLeaderboard();
    // An own position of -1 means no rank, yet its three fields, -1|z|x, are still consumed, so
    // the list starts at 3|c|30.
    board.readRankPage("y|-1|z|x|3|c|30|");
    EXPECT_EQ(board.getCurrentPlayerLeaderboardPosition(), VNQuorixLeaderboard::kNone);
    EXPECT_EQ(board.getCurrentPlayerLeaderboardScore(), VNQuorixLeaderboard::kNone);
    ASSERT_EQ(board.getLeaderboardSize(), 1);
    EXPECT_STREQ(board.getLeaderboardEntryPlayerName(0), "c");

    board.clearLeaderboard();
    // A page must start with "y" or "n"; after any other mark the size stays -1, as before any
    // page was read.
    board.readRankPage("q|1|a|10|");
    EXPECT_EQ(board.getLeaderboardSize(), -1);
    // Bars claiming more entries than fields hold never read past them.
    board.readAroundPlayer("||||||||||||");
    // Twelve bars close twelve empty fields, and at three fields an entry that allows at most 12 /
    // 3 = 4.
    EXPECT_LE(board.getLeaderboardSize(), 4);

    std::string text;
    int const values[2] = {7, 8};
    // The main score 50 is written as "sl|0", and extra value i as "sl|i+1", so 7 and 8 follow
    // under 1 and 2 with the same "l" and "t".
    VNQuorixLeaderboard::addScoreEntry(text, 50, 1, 2, values, 2);
    EXPECT_EQ(text, "l|1|t|2|sl|0|s|50|l|1|t|2|sl|1|s|7|l|1|t|2|sl|2|s|8|");
}

} // namespace
