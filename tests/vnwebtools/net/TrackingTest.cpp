/*
 * Checks the tracking events, and the log that queues, saves and posts them, against exact POST
 * texts and file bytes. The event tests need no network; the log tests use a loopback server whose
 * replies decide whether queued events are removed or kept. Time comes from a fake clock moved by
 * hand, because timestamps, tokens and the age rule for sending depend on it. The log is a single
 * instance, so a test that reloads the saved file destroys it and creates it again in the same
 * folder.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "LoopbackHttpServer.h"
#include "WebToolsTest.h"
#include "support/TempDir.h"
#include "vnwebtools/VnWebTools.h"
#include "vnwebtools/tracking/ItemsTrackingIds.h"
#include "vnwebtools/tracking/TrackingLog.h"

namespace {

using vnwt::test::HttpReply;
using vnwt::test::HttpRequestSeen;
using vnwt::test::LoopbackHttpServer;
using vnwt::test::MakeReply;

uint32_t g_now = 1300000000;
uint32_t FakeClock()
{
    return g_now;
}

// Puts FakeClock in place and sets its time in seconds; the previous clock comes back when the
// scope ends, so a test that fails early restores it too.
class ClockScope {
public:
    explicit ClockScope(uint32_t now) : m_old(tracking::SetClock(&FakeClock)) { g_now = now; }
    ~ClockScope() { tracking::SetClock(m_old); }

private:
    tracking::ClockFunc m_old;
};

TEST(ItemsTrackingIds, Table)
{
    using C = ItemsTrackingIds;
    struct Case {
        C::eItemCategories category;
        int index;
        int32_t id;
    };
    // Ids are not simply a base plus the index. PERKS gives 10247 at 13, jumps to 21251 at 14 and
    // falls to 21250 at 15; the backgrounds jump from 10399 at 3 to 12267 at 4, then reach 12267 +
    // 5 = 12272 at 9. An index outside the table, such as WEAPONS 26 or -1, gives 0.
    Case const cases[] = {
        {C::WEAPONS, 0, 10195}, {C::WEAPONS, 25, 10220}, {C::ATTACHMENT_SLOTS, 2, 10412},
        {C::PRESET_SLOTS, 5, 10418}, {C::GRENADES, 0, 10217}, {C::GRENADES, 6, 10223},
        {C::PERKS, 13, 10247}, {C::PERKS, 14, 21251}, {C::PERKS, 15, 21250},
        {C::PERKS_UPGRADE, 14, 21253}, {C::PERKS_UPGRADE, 15, 21252}, {C::KILL_STREAKS, 5, 10267},
        {C::KILL_SIGNATURE_STRINGS, 63, 10331}, {C::KILL_SIGNATURE_PICTURES, 63, 10395},
        {C::KILL_SIGNATURE_BACKGROUNDS, 3, 10399}, {C::KILL_SIGNATURE_BACKGROUNDS, 4, 12267},
        {C::KILL_SIGNATURE_BACKGROUNDS, 9, 12272}, {C::KILL_SIGNATURE_SOUNDS, 0, 0},
        {C::KILL_SIGNATURE_SOUNDS, 1, 10400}, {C::KILL_SIGNATURE_SOUNDS, 10, 10409},
        {C::ATTACHMENTS, 9, 10233}, {C::SINGLE_PLAYER_ITEMS, 0, 0}, {C::SINGLE_PLAYER_ITEMS, 11, 0},
        {C::WEAPONS, 26, 0}, {C::WEAPONS, -1, 0},
    };
    for (Case const& c : cases)
        EXPECT_EQ(C::Get(c.category, c.index), c.id) << c.category << "/" << c.index;
}

TEST(TrackingEvents, TokensAndGoldenFields)
{
    ClockScope clock(1300000000);
    TrackingEventBase::s_version = "1.1.0";
    std::string body;
    LaunchGamePushTrackingEvent push;
    push.ToPOSTString(0, body);
    EXPECT_NE(body.find("&events[0][token]=13000000000193"), std::string::npos) << body;
    body.clear();
    KillCountPerWeaponEvent weapon(10195, 3);
    weapon.ToPOSTString(4, body);
    // In these expected texts the token is the time times 10000 plus the last three digits of the
    // type: 1300000000 and 24637 give 13000000000637.
    EXPECT_EQ(body, "&events[4][type]=24637&events[4][ts]=1300000000&events[4][token]=13000000000637"
                    "&events[4][data][ver]=1.1.0&events[4][data][weapon_used]=10195&events[4][data][kill_count]=3");
    body.clear();
    // With online false the amount goes out as coins and no cash field appears; the online
    // purchase in GoldenBodyAndSendRule sends cash instead.
    BuyItemTrackingEvent offline(5, 7, false);
    offline.ToPOSTString(1, body);
    EXPECT_NE(body.find("&events[1][data][coins]=7"), std::string::npos);
    EXPECT_EQ(body.find("cash"), std::string::npos);
}

TEST(TrackingEvents, SummaryStreaksAndPerWeaponIndexes)
{
    ClockScope clock(1300000000);
    MPGameSummaryEvent summary;
    for (int i = 0; i < 4; ++i)
        summary.AddKill(i < 3 ? 10195 : 10198, i == 0);
    summary.AddDeath();
    EXPECT_EQ(summary.GetBestKillStreak(), 4);
    EXPECT_EQ(summary.GetCurrentKillStreak(), 0);
    // The death ended the streak of four, so these two kills reach 2 and the best stays 4. The
    // totals become 4 + 2 = 6 kills, of which 3 + 2 = 5 belong to 10195.
    summary.AddKill(10195, false);
    summary.AddKill(10195, false);
    summary.EndMatch(true);
    EXPECT_EQ(summary.GetBestKillStreak(), 4);

    std::string body;
    // One summary fills several indexes: started at 2, it writes itself there and its two weapons
    // at 3 and 4.
    summary.ToPOSTString(2, body);
    EXPECT_NE(body.find("&events[2][data][match_result]=21333&events[2][data][kill_count]=6"
                        "&events[2][data][death_count]=1&events[2][data][headshot_count]=1"
                        "&events[2][data][best_killstreak]=4"),
              std::string::npos)
        << body;
    EXPECT_NE(body.find("&events[3][data][weapon_used]=10195&events[3][data][kill_count]=5"), std::string::npos);
    EXPECT_NE(body.find("&events[4][data][weapon_used]=10198&events[4][data][kill_count]=1"), std::string::npos);

    std::string bytes;
    vnf::ByteWriter stream(bytes);
    summary.WriteToStream(stream);
    KillCountPerWeaponEvent(1, 2).WriteToStream(stream);
    EXPECT_TRUE(bytes.empty()) << "summaries and per-weapon counts leave no bytes";
    summary.Clear();
    EXPECT_EQ(summary.GetKills(), 0);
    EXPECT_TRUE(summary.GetKillsPerWeapon().empty());
}

TEST(TrackingEvents, RecordsRoundTripAndDamagedNameFails)
{
    ClockScope clock(1300000000);
    std::string bytes;
    vnf::ByteWriter stream(bytes);
    BuyIAPPackTrackingEvent pack(99, true, "pack.gold");
    pack.WriteToStream(stream);
    // Little-endian fields: type 0x218B = 8587, time 0x4D7C6D00 = 1300000000, 0x63 = 99, the
    // online byte, name length 9, then the name, so 4 + 4 + 4 + 1 + 4 + 9 = 26 bytes. The length
    // is passed because a string built from the bare literal would stop at the first zero byte.
    std::string const expected("\x8B\x21\x00\x00" "\x00\x6D\x7C\x4D" "\x63\x00\x00\x00" "\x01"
                               "\x09\x00\x00\x00" "pack.gold", 26);
    EXPECT_EQ(bytes, expected);

    vnf::ByteReader reader(bytes);
    // The caller reads the type first; ReadFromStream starts with the field after it.
    ASSERT_EQ(reader.i32(), tracking::TYPE_BUY_IAP_PACK);
    BuyIAPPackTrackingEvent back;
    ASSERT_TRUE(back.ReadFromStream(reader, 1));
    EXPECT_EQ(back.ToString(), pack.ToString());

    // Three bytes fewer leave 6 of the name, while its stored length still says 9.
    std::string damaged = bytes.substr(0, bytes.size() - 3);
    vnf::ByteReader cut(damaged);
    cut.i32();
    BuyIAPPackTrackingEvent broken;
    EXPECT_FALSE(broken.ReadFromStream(cut, 1)) << "a name longer than the data is refused";
}

class TrackingLogTest : public vnwt::test::WebToolsTest {
protected:
    void TearDown() override
    {
        // The log goes while m_dir still exists, and before the base fixture's own teardown. Left
        // alive, it would carry one test's queue into the next.
        TrackingLog::DestroyInstance();
        WebToolsTest::TearDown();
    }

    // The new log loads a tracklog.dat already in the folder, so a test writes its file before
    // this call and destroys the old log first.
    TrackingLog* Create(std::string const& url)
    {
        TrackingLog::Config config;
        config.saveFolder = m_dir.Path() + "/";
        config.vgi = 41386;
        config.version = "1.1.0";
        config.postUrl = url;
        TrackingLog::CreateInstance(config);
        return TrackingLog::GetInstance();
    }

    static bool WaitIdle(TrackingLog* log)
    {
        return WaitFor([&] { return !log->IsSending(); });
    }

    vntest::TempDir m_dir;
};

TEST_F(TrackingLogTest, GoldenBodyAndSendRule)
{
    std::vector<int> replies = {200};
    LoopbackHttpServer server([](HttpRequestSeen const&) { return HttpReply{MakeReply(200, "OK", "")}; });
    ClockScope clock(1300000000);
    TrackingLog* log = Create(server.Url("/"));
    log->SendData(true);
    EXPECT_TRUE(server.GetRequests().empty()) << "an empty queue sends nothing, even forced";

    log->AddEntryLaunch();
    // An event takes its time when it is added: the two carry 1300000000 and 1300000100, while the
    // body's own ts is the 1300000200 set before the forced send.
    g_now = 1300000100;
    log->AddEntryItemPurchase(10195, 500, true);
    EXPECT_FALSE(log->IsSending()) << "two young events wait";
    // One second short of 43200, so the oldest event is not yet old enough for an unforced send.
    g_now = 1300000000 + 43199;
    log->SendData(false);
    EXPECT_FALSE(log->IsSending());
    g_now = 1300000200;
    log->SendData(true);
    ASSERT_TRUE(WaitIdle(log));
    auto seen = server.GetRequests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body,
              "vgid=41386&udid=&ts=1300000200&events[0][type]=8557&events[0][ts]=1300000000"
              "&events[0][token]=13000000000557&events[0][data][ver]=1.1.0&events[1][type]=8583"
              "&events[1][ts]=1300000100&events[1][token]=13000001000583&events[1][data][ver]=1.1.0"
              "&events[1][data][param1]=10195&events[1][data][cash]=500");
    EXPECT_EQ(log->GetCount(), 0) << "200 removes what was sent";

    // Four events whose oldest is 43200 s old go out without being forced.
    g_now = 1400000000;
    for (int i = 0; i < 3; ++i)
        log->AddEntryResume();
    g_now += 43200;
    log->AddEntryResume();
    ASSERT_TRUE(WaitIdle(log));
    EXPECT_EQ(server.GetRequests().size(), 2u);
}

TEST_F(TrackingLogTest, FailedRepliesKeepEventsAndFileSurvives)
{
    int status = 500;
    LoopbackHttpServer server([&](HttpRequestSeen const&) {
        return HttpReply{MakeReply(status, status == 200 ? "OK" : "Error", "")};
    });
    ClockScope clock(1300000000);
    TrackingLog* log = Create(server.Url("/"));
    log->AddEntryKill(true, 10195);
    log->AddEntryCharacterDeath();
    EXPECT_EQ(log->GetCount(), 0) << "kills and deaths go to the summary only";
    // The last one, i = 4, has item 10199, amount 40 and online 1, which is the text expected
    // after the reload.
    for (int i = 0; i < 5; ++i)
        log->AddEntryItemPurchase(10195 + i, 10 * i, i % 2 == 0);
    ASSERT_TRUE(WaitIdle(log));
    EXPECT_EQ(log->GetCount(), 5) << "500 removes nothing";

    // The file holds the queue; a new log (as after a crash) finds it.
    std::string file = vntest::ReadFile(log->GetPath());
    ASSERT_GE(file.size(), 8u);
    // Little-endian header: 256 for the layout, then the event count 5.
    EXPECT_EQ(file.substr(0, 8), std::string("\x00\x01\x00\x00\x05\x00\x00\x00", 8));
    // Tokens are not stored; they follow from the time and type that are.
    EXPECT_EQ(file.find("token"), std::string::npos);
    TrackingLog::DestroyInstance();
    log = Create(server.Url("/"));
    ASSERT_EQ(log->GetCount(), 5);
    EXPECT_EQ(log->GetEvent(4)->ToString(), "Buy Item Event (8583) t=1300000000 : online=1, credits=40, itemId=10199");

    status = 200;
    log->SendData(true);
    ASSERT_TRUE(WaitIdle(log));
    EXPECT_EQ(log->GetCount(), 0);
    TrackingLog::DestroyInstance();
    log = Create(server.Url("/"));
    EXPECT_EQ(log->GetCount(), 0) << "the emptied queue was saved";
}

// An event evicted while a request is in flight was one of those it carries: the reply must
// then remove one event fewer, or it takes the new, unsent one with it.
TEST_F(TrackingLogTest, EvictionDuringAFlightKeepsTheUnsentEvent)
{
    // The reply waits for the test (bounded), so the eviction surely happens during the flight.
    std::atomic<bool> release{false};
    LoopbackHttpServer server([&](HttpRequestSeen const&) {
        WaitFor([&] { return release.load(); });
        return HttpReply{MakeReply(200, "OK", "")};
    });
    ClockScope clock(1300000000);
    TrackingLog* log = Create(server.Url("/"));
    for (int i = 0; i < TrackingLog::kMaxEvents; ++i)
        log->AddEntry(new BuyItemTrackingEvent(i, 1, false));
    log->SendData(true);
    ASSERT_TRUE(log->IsSending());
    log->AddEntry(new BuyItemTrackingEvent(4242, 1, false));   // evicts slot 0, which was sent
    ASSERT_EQ(log->GetCount(), TrackingLog::kMaxEvents);
    // The reply may now come. Of the 100 events sent one was evicted, so 99 leave the front of the
    // queue and 4242 stays.
    release = true;
    ASSERT_TRUE(WaitIdle(log));
    ASSERT_EQ(log->GetCount(), 1);
    EXPECT_NE(log->GetEvent(0)->ToString().find("itemId=4242"), std::string::npos);
}

TEST_F(TrackingLogTest, EventsAfterASummaryGetTheirOwnIndexes)
{
    // The 500 keeps the summary queued, so the forced post below carries it together with the
    // resume event.
    LoopbackHttpServer server([](HttpRequestSeen const&) { return HttpReply{MakeReply(500, "E", "")}; });
    ClockScope clock(1300000000);
    TrackingLog* log = Create(server.Url("/"));
    log->AddEntryKill(false, 10195);
    log->AddEntryKill(false, 10198);
    log->AddEntryMPGameEnd(true);   // summary at 0, weapons at 1 and 2
    ASSERT_TRUE(WaitIdle(log));
    // Second in the queue, but the summary ahead of it takes three indexes, so it must be posted
    // at 3. Using its queue position 1 would clash with a weapon entry.
    log->AddEntry(new ResumeGameTrackingEvent());
    log->SendData(true);
    ASSERT_TRUE(WaitIdle(log));
    std::string body = log->GetLastPostBody();
    EXPECT_NE(body.find("&events[2][data][weapon_used]=10198"), std::string::npos) << body;
    EXPECT_NE(body.find("&events[3][type]=8560"), std::string::npos) << body;
    EXPECT_EQ(body.find("&events[1][type]=8560"), std::string::npos) << body;
}

TEST_F(TrackingLogTest, RefusedEndpointKeepsEvents)
{
    vnwt::test::RefusingPort refusing;
    int port = refusing.GetPort();
    ClockScope clock(1300000000);
    TrackingLog* log = Create("http://127.0.0.1:" + std::to_string(port) + "/");
    log->AddEntryLaunch();
    log->SendData(true);
    ASSERT_TRUE(WaitIdle(log));
    // A send that gets no reply is treated like a 500: the event stays.
    EXPECT_EQ(log->GetCount(), 1);
}

TEST_F(TrackingLogTest, EvictionPrefersLaunchAndResume)
{
    ClockScope clock(1300000000);
    TrackingLog* log = Create("http://127.0.0.1:1/");
    log->AddEntry(new BuyItemTrackingEvent(1, 1, false));
    log->AddEntry(new LaunchGameTrackingEvent());
    for (int i = 0; i < 98; ++i)
        log->AddEntry(new BuyItemTrackingEvent(100 + i, 1, false));
    ASSERT_EQ(log->GetCount(), 100);
    // The queue is full at 1 + 1 + 98 events. The launch event in slot 1 goes, although item 1 in
    // slot 0 is older.
    log->AddEntry(new BuyItemTrackingEvent(999, 1, false));
    EXPECT_EQ(log->GetCount(), 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_NE(log->GetEvent(i)->GetType(), tracking::TYPE_LAUNCH);
    EXPECT_NE(log->GetEvent(0)->ToString().find("itemId=1"), std::string::npos);
    log->AddEntry(new BuyItemTrackingEvent(1000, 1, false));
    EXPECT_NE(log->GetEvent(0)->ToString().find("itemId=100"), std::string::npos) << "then the oldest";
}

TEST_F(TrackingLogTest, EarlierLayoutAndDamagedFilesLoad)
{
    ClockScope clock(1300000000);
    std::string old;
    vnf::ByteWriter w(old);
    w.u32(1).u32(2);
    // Each record of this layout starts with its size, not counting the size field: 4 + 4 + 4 + 4
    // + 1 + 7 = 24. The next one says 28, and the 4 bytes beyond those 24 are the package name.
    // This one has none, so it reads back without a name.
    w.u32(24).i32(8583).u32(1200000000).i32(10195).i32(250).u8(1).zeros(7);
    w.u32(28).i32(8587).u32(1200000001).i32(0).i32(40).u8(0).zeros(7).bytes("pack");
    m_dir.Write("tracklog.dat", old);
    TrackingLog* log = Create("http://127.0.0.1:1/");
    ASSERT_EQ(log->GetCount(), 2);
    EXPECT_EQ(log->GetEvent(0)->ToString(),
              "Native Event (8583) t=1200000000 : online=1, credits=250, itemId=10195, packageName=<none>");
    EXPECT_EQ(log->GetEvent(1)->ToString(),
              "Native Event (8587) t=1200000001 : online=0, credits=40, itemId=0, packageName=pack");
    TrackingLog::DestroyInstance();

    struct Case {
        char const* name;
        std::string bytes;
        int count;
    };
    std::string good;
    vnf::ByteWriter g(good);
    // The header announces three events but two follow; loading stops at the end of the data and
    // keeps both.
    g.u32(256).u32(3).i32(8557).u32(5).i32(21273).u32(6).u8(1).i32(10195);
    std::string unknown = good;
    // Now a third event is there to meet the count, so its type alone ends the loading.
    vnf::ByteWriter(unknown).i32(4242).u32(7);
    std::string cutName;
    vnf::ByteWriter c(cutName);
    // The second event claims a name of 1000000 bytes with one byte left, so it is dropped and the
    // first is kept.
    c.u32(256).u32(2).i32(8557).u32(5).i32(8587).u32(6).i32(1).u8(0).i32(1000000).bytes("x");
    std::string hugeCount;
    // A count of 0xFFFFFFFF with one event behind it still loads that one.
    vnf::ByteWriter(hugeCount).u32(256).u32(0xFFFFFFFF).i32(8557).u32(1);
    Case const cases[] = {
        {"good", good, 2},
        {"unknown type ends loading", unknown, 2},
        {"name beyond the data", cutName, 1},
        {"count beyond the data", hugeCount, 1},
        {"truncated header", std::string("\x00\x01", 2), 0},
    };
    for (Case const& cs : cases) {
        m_dir.Write("tracklog.dat", cs.bytes);
        log = Create("http://127.0.0.1:1/");
        EXPECT_EQ(log->GetCount(), cs.count) << cs.name;
        // Destroyed before the next file is written, so anything this log saves cannot replace the
        // next case.
        TrackingLog::DestroyInstance();
    }
}

} // namespace
