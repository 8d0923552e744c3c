// The lobby connection against the test's own peer on 127.0.0.1: requests leave as the golden
// bytes of the lobby format, received messages are cut out of the stream whatever their
// pieces, an oversized length or a closing peer ends the connection, keep-alives follow the
// last send by more than 10 s.
#include "LoopbackTcp.h"
#include "online/lobby/ConnectionLobby.h"
#include "online/OnlineClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace online;

using lobbytest::LoopbackTcp;
using Bytes = std::vector<uint8_t>;

namespace {

// Drives the lobby connection over a real loopback socket and checks both directions. Connected
// prepares each link: it installs the fake clock, connects and reads the establish request off the
// peer, so that later reads begin with the test's own bytes. Sending is checked by reading at the
// peer, receiving by stepping receiveDataLen until an awaited answer comes. gNow is the shared
// fake time in milliseconds and stands still unless a test moves it, which is why the helpers take
// their 10-second limits from the steady clock.
int32_t gNow = 100000;
int32_t FakeNow()
{
    return gNow;
}

// Remembers the former clock source and puts it back when destroyed, so a test left early by a
// failed ASSERT does not leave the fake clock to the tests after it.
struct FakeClock {
    online::ClockSource old = online::SetClockSource(&FakeNow);
    ~FakeClock() { online::SetClockSource(old); }
};

// Steps the connect until it completes; the establish request is then read off the peer.
bool Connect(ConnectionLobby& c, LoopbackTcp& peer)
{
    auto const start = std::chrono::steady_clock::now();
    while (c.connect() != 1) {
        if (c.getConnectState() == Connection::kFailed ||
            std::chrono::steady_clock::now() - start > std::chrono::seconds(10))
            return false;
        std::this_thread::yield();
    }
    if (!peer.Accept())
        return false;
    Bytes const establish = peer.Read(12);
    // The request is a length of 10 in two bytes and ten bytes more; byte 7 is the low byte of the
    // message id, 1. Left unread, these 12 bytes would shift whatever a test reads next.
    return establish.size() == 12 && establish[0] == 0 && establish[1] == 10 && establish[7] == 1;
}

// Calls receiveDataLen until done() holds or the connection ends; bounded by time.
bool ReceiveUntil(ConnectionLobby& c, std::function<bool(int)> const& done)
{
    auto const start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        int const r = c.receiveDataLen();
        // done also sees negative answers, so a caller waiting for a failure can stop on it. 0
        // means nothing was waiting, and only then is the processor given up.
        if (done(r))
            return true;
        if (r == 0)
            std::this_thread::yield();
    }
    return false;
}

// The member order matters: the clock is installed before the connection is made and restored
// after the connection and the peer are gone. ASSERT cannot be used in a constructor, so the
// outcome is kept in ok and tests check that first.
struct Connected {
    FakeClock clock;
    LoopbackTcp peer;
    std::unique_ptr<ConnectionLobby> c;
    bool ok = false;
    Connected()
    {
        char host[] = "127.0.0.1";
        c = std::make_unique<ConnectionLobby>(host, peer.port);
        ok = Connect(*c, peer);
    }
};

TEST(ConnectionLobby, RequestsLeaveAsTheirGoldenBytes)
{
    Connected link;
    ASSERT_TRUE(link.ok);
    ConnectionLobby& c = *link.c;
    char empty[] = "";
    char data[] = "ab";
    char name[] = "room";
    struct Case {
        char const* name;
        std::function<void()> send;
        // The first two bytes count what follows them; then come 1, 2, 0, 0, the id in two bytes
        // and the fields. Player status 3 has one field byte, so its length is 6 + 1 = 7.
        Bytes bytes;
    } const cases[] = {
        {"player status 3", [&] { c.sendSetPlayerStatusPackage(3); }, {0, 7, 1, 2, 0, 0, 0, 0x27, 3}},
        {"list with count 0 and a negative offset, no block",
         [&] { c.sendGetLobbyListPackage(77, 5, 0, -4, nullptr, 0, 2); },
         {0, 17, 1, 2, 0, 0, 0, 128, 0, 0, 0, 5, 1, 0, 0, 0, 0, 0, 0}},
        {"join with an empty blob", [&] { c.sendJoinLobbyPackage(258, 2, empty, 0); },
         {0, 13, 1, 2, 0, 0, 0, 15, 0, 0, 1, 2, 2, 0, 0}},
        {"kick out nobody: the empty name is sent as length 0", [&] { c.sendKickOutPackage(empty); },
         {0, 8, 1, 2, 0, 0, 0, 24, 0, 0}},
        {"login with an empty user id keeps the fields after it in place", [&] {
             c.sendLobbyLoginPackage(7, nullptr, 0, 1, 100);
         },
         {0, 17, 1, 2, 0, 0, 0, 134, 0, 0, 0, 7, 0, 0, 1, 0, 0, 0, 100}},
        {"game parameter without a set ends after the blob",
         [&] { c.sendSetGameParameter(data, 2, nullptr, false); }, {0, 10, 1, 2, 0, 0, 0, 33, 0, 2, 'a', 'b'}},
        {"game parameter with an empty set ends with 0", [&] {
             CLobbyParameterAndQuery none(std::vector<uint8_t>{1, 1});
             c.sendSetGameParameter(data, 2, &none, true);
         },
         {0, 11, 1, 2, 0, 0, 0, 33, 0, 2, 'a', 'b', 0}},
        {"lobby for name, version 0", [&] { c.sendGetLobbyForName(name, 0); },
         {0, 21, 1, 2, 0, 0, 0, 52, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 'r', 'o', 'o', 'm'}},
        {"lobby for friend, version 1: no block, no flag2", [&] {
             // The names are handed over already encoded, here a two-byte length of 2 and "bo",
             // and end the message unchanged.
             char names[] = {0, 2, 'b', 'o'};
             c.sendGetLobbyForFriend(9, 1, names, 4, 1, nullptr, 0, 1);
         },
         {0, 21, 1, 2, 0, 0, 0, 99, 0, 0, 0, 9, 1, 0, 0, 0, 0, 1, 1, 0, 2, 'b', 'o'}},
        {"lobby for friend, version 2", [&] { c.sendGetLobbyForFriend(9, 0, nullptr, 0, 1, nullptr, 0, 2); },
         {0, 19, 1, 2, 0, 0, 0, 132, 0, 0, 0, 9, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
        {"login", [&] {
             char user[] = "u1";
             // 1000300 is 0x000F436C, which gives the last four bytes of the expected message.
             c.sendLobbyLoginPackage(7, user, 2, 0, 1000300);
         },
         {0, 19, 1, 2, 0, 0, 0, 134, 0, 0, 0, 7, 0, 2, 'u', '1', 0, 0, 0x0F, 0x43, 0x6C}},
        {"launch", [&] { c.sendLunchLobbyGamePackage(); }, {0, 6, 1, 2, 0, 0, 0, 42}},
    };
    for (auto const& k : cases) {
        k.send();
        // The request has left within the call itself; nothing stays queued for a later step.
        EXPECT_EQ(c.outgoingCount(), 0) << k.name;
        // The cases share one connection, so a surplus byte from one would show up at the start of
        // the next. The Pending check after the loop does the same for the last case.
        EXPECT_EQ(link.peer.Read(k.bytes.size()), k.bytes) << k.name;
    }
    // Nothing beyond the last request was sent.
    EXPECT_EQ(link.peer.Pending(), 0u);
}

TEST(ConnectionLobby, CreateLobbyCarriesTheParameterBlockAndTheNames)
{
    Connected link;
    ASSERT_TRUE(link.ok);
    CLobbyParameterAndQuery set(std::vector<uint8_t>{1, 1, 1});
    char settings[] = "5|1";
    set.SetParameterValue(0, settings);
    char name[] = "host";
    char d1[] = "x";
    link.c->sendCreateLobbyPackageWithGameCenter(1, name, 1, 0, 12, d1, 1, nullptr, 0, &set, 100, {"a"});
    // The length 37 is 6 for header and id, 6 for the name, 4 single bytes, 3 for the first blob,
    // 2 for the empty second one, 8 for the parameter block, 4 for the int 100, 1 for the number
    // of names and 3 for "a".
    Bytes const expected = {0, 37, 1, 2, 0, 0, 0, 135, 0, 4, 'h', 'o', 's', 't', 1, 0, 0, 12, 0, 1, 'x', 0, 0,
                            1, 0, 1, 0, 3, '5', '|', '1', 0, 0, 0, 100, 1, 0, 1, 'a'};
    EXPECT_EQ(link.peer.Read(expected.size()), expected);
}

TEST(ConnectionLobby, MessagesAreAssembledFromPiecesAndQueuedWhenWhole)
{
    Connected link;
    ASSERT_TRUE(link.ok);
    ConnectionLobby& c = *link.c;
    // The next answer that is not 0 (nothing waiting).
    auto const next = [&] {
        int r = 0;
        ReceiveUntil(c, [&](int got) { return (r = got) != 0; });
        return r;
    };
    // Announces ten bytes and brings only two. The length and the body are taken in separate
    // calls, so the answer 2 comes twice, first for the length and then for the piece.
    link.peer.Write({0, 10, 1, 2});
    EXPECT_EQ(next(), 2);
    EXPECT_EQ(next(), 2);
    EXPECT_EQ(c.incomingCount(), 0);
    link.peer.Write({0, 0, 0, 6});
    EXPECT_EQ(next(), 4);
    EXPECT_EQ(c.incomingCount(), 0);
    // 2 + 4 + 4 bytes make up the announced 10, and only now is the message queued.
    link.peer.Write({0, 0, 0, 7});
    EXPECT_EQ(next(), 4);
    ASSERT_EQ(c.incomingCount(), 1);
    std::unique_ptr<DataPacket> p(c.getNextIncomingPacket());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getMessageLen(), 10);
    unsigned char b = 0;
    // The body starts 1, 2, 0, 0, 0, 6. The first two bytes have to be read before GetMessageType,
    // which takes the next four as the type 6 and leaves the int 7 to follow.
    p->getByte(b);
    p->getByte(b);
    EXPECT_EQ(p->GetMessageType(), 6);
    int result = -1;
    EXPECT_EQ(p->getInt(result), 1);
    EXPECT_EQ(result, 7);
    EXPECT_TRUE(c.isConnected());
}

TEST(ConnectionLobby, LengthAbove4096EndsTheConnection)
{
    {
        Connected link;
        ASSERT_TRUE(link.ok);
        // 0x1000 is 4096, the largest length accepted; 0x1001 below is one more and is answered
        // with -3.
        link.peer.Write({0x10, 0x00});
        int r = 0;
        ASSERT_TRUE(ReceiveUntil(*link.c, [&](int got) { return (r = got) != 0; }));
        EXPECT_EQ(r, 2);
        EXPECT_TRUE(link.c->isConnected());
    }
    Connected link;
    ASSERT_TRUE(link.ok);
    link.peer.Write({0x10, 0x01});
    int r = 0;
    ASSERT_TRUE(ReceiveUntil(*link.c, [&](int got) { return (r = got) != 0; }));
    EXPECT_EQ(r, -3);
    EXPECT_FALSE(link.c->isConnected());
    // Requests after the end are dropped unsent.
    link.c->sendLeaveLobbyPackage();
    EXPECT_EQ(link.c->outgoingCount(), 0);
}

TEST(ConnectionLobby, PeerClosingIsSeenWhileWaitingForALengthOrABody)
{
    {
        Connected link;
        ASSERT_TRUE(link.ok);
        link.peer.CloseClient();
        int r = 0;
        ASSERT_TRUE(ReceiveUntil(*link.c, [&](int got) { return (r = got) != 0; }));
        EXPECT_EQ(r, -6);
        EXPECT_FALSE(link.c->isConnected());
    }
    Connected link;
    ASSERT_TRUE(link.ok);
    link.peer.Write({0, 8, 1});
    // Waits until one of the eight announced bytes has been taken, so that the close falls in the
    // middle of a body and not while a length is awaited.
    ASSERT_TRUE(ReceiveUntil(*link.c, [&](int got) { return got == 1; }));
    link.peer.CloseClient();
    ASSERT_TRUE(ReceiveUntil(*link.c, [&](int) { return !link.c->isConnected(); }));
    // The part of a message already received is not queued.
    EXPECT_EQ(link.c->incomingCount(), 0);
}

TEST(ConnectionLobby, KeepAliveGoesOutOnlyAfterMoreThanTenSecondsWithoutASend)
{
    Connected link;
    ASSERT_TRUE(link.ok);
    int32_t const last = link.c->getLastSendTime();
    // Exactly 10000 ms is not yet enough; 10001 is.
    gNow = last + 10000;
    EXPECT_EQ(link.c->keepConnectionAlive(), 0);
    gNow = last + 10001;
    EXPECT_EQ(link.c->keepConnectionAlive(), 1);
    EXPECT_EQ(link.peer.Read(8), (Bytes{0, 6, 1, 2, 0, 0, 0, 9}));
    EXPECT_EQ(link.c->getLastSendTime(), gNow);
    // The keep-alive counts as a send itself, so the ten seconds start again from gNow.
    EXPECT_EQ(link.c->keepConnectionAlive(), 0);
}

TEST(ConnectionLobby, ConnectWithoutPortOrHostFailsAtOnce)
{
    char host[] = "127.0.0.1";
    ConnectionLobby noPort(host, 0);
    EXPECT_EQ(noPort.connect(), 0);
    EXPECT_EQ(noPort.getConnectState(), Connection::kFailed);
    ConnectionLobby noHost(nullptr, 7000);
    EXPECT_EQ(noHost.connect(), 0);
    EXPECT_EQ(noHost.getConnectState(), Connection::kFailed);
    // Not connected: a request is deleted unsent.
    noPort.sendLeaveLobbyPackage();
    EXPECT_EQ(noPort.outgoingCount(), 0);
}

TEST(ConnectionLobby, VersionTextsBecomeNumbers)
{
    struct Case {
        // Each part gets two decimal digits and the letter its place in the alphabet: "1.2.10b" is
        // 1 * 1000000 + 2 * 10000 + 10 * 100 + 2 = 1021002. Exactly three parts of one or two
        // digits are taken, with at most one letter at the end.
        char const* text;
        bool ok;
        int number;
    } const cases[] = {
        {"1.0.3", true, 1000300}, {"1.2.10b", true, 1021002}, {"1.2.3", true, 1020300},
        {"12.34.56z", true, 12345626}, {"1.2", false, 0}, {"1.2.3.4", false, 0}, {"1.2.3bc", false, 0},
        {"123.4.5", false, 0}, {"", false, 0},
    };
    for (auto const& k : cases) {
        int n = 0;
        EXPECT_EQ(VerNumber2Int(n, k.text), k.ok) << k.text;
        if (k.ok) {
            EXPECT_EQ(n, k.number) << k.text;
        }
    }
}

} // namespace
