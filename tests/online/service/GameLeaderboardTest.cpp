// The game's leaderboard: the score upload text, the two ranking replies (own line, claimed
// counts beyond the fields present), the short list near the top replaced by the top ten, and
// avatars queued a few per frame without any being dropped.
#include "ServiceTestKit.h"
#include "online/port/SSEncDec.h"
#include "online/service/VNQuorixGravlinLeaderboard.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace online;

namespace {

using Host = servicetest::LeaderboardHost;

// count entries of 12 fields, ranks from firstRank, each named p<rank>.
std::string Entries(int count, int firstRank)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        int const rank = firstRank + i;
        text += std::to_string(rank) + "|p" + std::to_string(rank) + "|1|2|3|4|5|6|7|8|9|FR|";
    }
    return text;
}

struct GameLeaderboard : ::testing::Test {
    void SetUp() override { servicetest::UseLoopbackService(); }
    void TearDown() override { VNQuorixHttp::SetServicePort(80); }
};

TEST_F(GameLeaderboard, TopOfTheBoardWithAndWithoutTheOwnLine)
{
    Host host;
    VNQuorixGravlinLeaderboard board(host);
    board.ReadTop(("y|4|x|10|20|30|40|5|600|1|7000|2|DE|" + Entries(3, 1)).c_str());
    ASSERT_EQ(board.GetEntries().size(), 3u);
    EXPECT_EQ(board.GetOwnEntry().rank, 4);
    EXPECT_EQ(board.GetOwnEntry().matchesPlayed, 10);
    EXPECT_EQ(board.GetOwnEntry().veteranRank, 5);
    EXPECT_EQ(board.GetOwnEntry().lifetimeExperience, 7000);
    EXPECT_EQ(board.GetOwnEntry().country, "DE");
    EXPECT_EQ(board.GetEntries()[2].name, "p3");
    EXPECT_EQ(board.GetEntries()[2].kills, 2);
    EXPECT_EQ(board.GetEntries()[2].extra2, 9);
    EXPECT_EQ(board.GetEntries()[2].country, "FR");

    board.ReadTop(("y|-1|" + Entries(2, 1)).c_str());
    EXPECT_EQ(board.GetOwnEntry().rank, 0);
    EXPECT_EQ(board.GetOwnEntry().country, "");
    EXPECT_EQ(board.GetEntries().size(), 2u);

    board.ReadTop("y|4|x|10|"); // an own line cut short
    EXPECT_EQ(board.GetOwnEntry().matchesPlayed, 10);
    EXPECT_EQ(board.GetOwnEntry().kills, 0);
    EXPECT_TRUE(board.GetEntries().empty());
    // Ten entries from rank 1 around the player: the menus refresh and the avatars start.
    std::string around = Entries(10, 1);
    board.StartResponseParser(around.data(), static_cast<int>(around.size()));
    board.OnUpdateSuccess(613);
    EXPECT_EQ(board.GetEntries().size(), 10u);
    EXPECT_EQ(host.statsRefreshes, 1);
    EXPECT_EQ(host.menuRefreshes, 1);
    EXPECT_TRUE(board.IsRankingReady());
    EXPECT_FALSE(board.IsAvatarDownloadDone());

    board.ReadTop(("q|" + Entries(2, 1)).c_str());
    EXPECT_TRUE(board.GetEntries().empty());
    board.ReadTop(("n|1|" + std::string(200, 'N') + "|").c_str());
    EXPECT_TRUE(board.GetEntries().empty());
}

TEST_F(GameLeaderboard, RequestsAroundThePlayerAndAvatarQueueing)
{
    std::string const http = "HTTP/1.1 200 OK\r\nContent-Length: ";
    auto reply = [&http](std::string const& body) { return http + std::to_string(body.size()) + "\r\n\r\n" + body; };
    onlinetest::LoopbackServer server(onlinetest::Replies{{reply("g|113|r|s|" + Entries(3, 1))},
                                                          {reply("g|112|r|s|n|" + Entries(25, 1))},
                                                          {reply("g|101|r|s|")},
                                                          {reply("g|113|r|e|0|914|")}});
    VNQuorixHttp::SetServicePort(server.Port());
    Host host;
    servicetest::Recorder r;
    VNQuorixGravlinLeaderboard board(host);
    board.RegisterObserver(&r);
    board.SetUID("77");

    // Three entries from rank 1: the top ten is asked for instead (and read in the same polling).
    board.customSendRankGetAroundPlayer(5);
    servicetest::FinishRequest(board);
    EXPECT_TRUE(board.IsRankingReady());
    EXPECT_EQ(host.menuRefreshes, 2);
    EXPECT_EQ(host.statsRefreshes, 0);
    ASSERT_EQ(board.GetEntries().size(), 25u);

    // With 17 avatar requests queued, one frame queues two; the rest follow as the queue drains.
    host.queued = 17;
    board.Update();
    EXPECT_EQ(host.loaded.size(), 2u);
    while (!board.IsAvatarDownloadDone()) {
        host.queued = 0;
        board.Update();
    }
    ASSERT_EQ(host.loaded.size(), 25u);
    EXPECT_EQ(host.loaded[24], "p25");

    VNQuorixGravlinLeaderboard::Entry entry;
    entry.matchesPlayed = 3;
    entry.kills = 4;
    entry.deaths = 5;
    entry.headshots = 6;
    entry.lifetimeExperience = 7;
    entry.veteranRank = 8;
    entry.experience = 9;
    board.customSendScore(entry);
    servicetest::FinishRequest(board);
    EXPECT_EQ(host.scoreUploads, 1);
    EXPECT_TRUE(r.calls.empty()); // the ranking and score replies are not reported

    board.customSendRankGetAroundPlayer(5);
    servicetest::FinishRequest(board);
    EXPECT_EQ(r.Last(), "failure 613 914");

    auto const requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    auto text = [](std::string const& request) {
        std::size_t const b = request.find("b=") + 2;
        std::unique_ptr<char[]> t(SSEncDec_Blob2String(request.substr(b, request.find_first_of("& ", b) - b).c_str()));
        return std::string(t.get());
    };
    EXPECT_EQ(text(requests[0]), "g|113|i|42|u|77|p|5|c|1|l|0|sl|0|");
    EXPECT_EQ(text(requests[1]), "g|112|i|42|u|77|p|10|c|1|l|0|sl|0|");
    EXPECT_EQ(text(requests[2]), "g|101|i|42|u|77|l|0|sl|0|mp|3|kill|4|death|5|hs|6|point|7|vr|8|exp|9");
}

} // namespace
