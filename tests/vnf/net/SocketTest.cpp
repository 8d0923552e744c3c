/*
 * Runs the socket layer over the loopback interface, with both ends of each exchange in this
 * process. Owned guards close the sockets, BindLoopback lets the system choose ports so that tests
 * do not collide, and TcpPair builds a connected stream. A connect that is still pending is
 * carried on by FinishConnect, repeated through UntilSettled. Failed calls show in the return
 * value, as -1, false or Failed, with the reason in an optional Error argument, so tests set that
 * variable to a known value before the call. The last test replaces the process's SIGUSR1 handler
 * and must put the old one back.
 */
#include "vnf/net/Socket.h"

#include "support/FreePort.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace net = vnf::net;

namespace {

// Closes what a test opened, whichever way it ends.
struct Owned {
    net::SocketHandle fd = net::kNoSocket;
    explicit Owned(net::SocketHandle s) : fd(s) {}
    // Close resets the handle it is given to kNoSocket and ignores that value, so a test may close
    // fd early and this call then does nothing.
    ~Owned() { net::Close(fd); }
    // A copy would close the same descriptor twice, and by the second time the number could belong
    // to another socket.
    Owned(Owned const&) = delete;
    Owned& operator=(Owned const&) = delete;
};

net::Address LoopbackAnyPort()
{
    return net::Address{net::kLoopbackIp, 0};
}

// A socket bound to 127.0.0.1 on a port the system chose, and that port.
net::Address BindLoopback(net::SocketHandle s)
{
    net::Address at;
    EXPECT_TRUE(net::Bind(s, LoopbackAnyPort()));
    // The address passed to Bind has port 0, so the port actually chosen must be read back from
    // the socket.
    EXPECT_TRUE(net::LocalAddress(s, at));
    return at;
}

// Repeats a non-blocking step until it is no longer pending, for at most two seconds.
template <typename Step>
auto UntilSettled(Step step)
{
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // The step runs once before the clock is looked at, so the result comes from a real attempt.
    // When time runs out the result is still Pending, which neither caller accepts.
    auto r = step();
    while (r == net::ConnectState::Pending && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        r = step();
    }
    return r;
}

// A TCP connection over loopback: the listener, the connecting side and the accepted side.
struct TcpPair {
    Owned listener{net::Open(net::Protocol::Tcp)};
    Owned client{net::Open(net::Protocol::Tcp)};
    // Empty until Connect stores the accepted socket here, which hands its closing to the guard.
    Owned server{net::kNoSocket};

    // Drives both ends from one thread: the non-blocking connect does not wait, the poll waits
    // until the listener has a connection, and only then is it accepted. Returns false at the
    // first step that fails. The client stays non-blocking afterwards, which tests using the pair
    // must allow for.
    bool Connect()
    {
        net::Address const at = BindLoopback(listener.fd);
        if (!net::Listen(listener.fd, 4) || !net::SetNonBlocking(client.fd, true))
            return false;
        // Pending is a normal answer here, as the handshake may still be running, so only Failed
        // stops the setup.
        if (net::Connect(client.fd, at) == net::ConnectState::Failed)
            return false;
        if (net::Poll(listener.fd, net::kReadable, 2000) <= 0)
            return false;
        net::Address from;
        server.fd = net::Accept(listener.fd, &from);
        // The client was not bound by hand; the system gave it a port during the connect.
        // Comparing that address with the one Accept reported shows that the accepted connection
        // is this client's and not a stranger's.
        net::Address self;
        net::LocalAddress(client.fd, self);
        return server.fd != net::kNoSocket && from == self &&
               UntilSettled([&] { return net::FinishConnect(client.fd); }) == net::ConnectState::Connected;
    }
};

} // namespace

TEST(NetSocket, UdpBindsAPortTheSystemChoosesAndCarriesADatagramWithItsSender)
{
    Owned receiver(net::Open(net::Protocol::Udp));
    Owned sender(net::Open(net::Protocol::Udp));
    ASSERT_NE(receiver.fd, net::kNoSocket);
    ASSERT_NE(sender.fd, net::kNoSocket);
    net::Address const to = BindLoopback(receiver.fd);
    // The sender is bound too, so its address is known beforehand and can be compared with the one
    // RecvFrom reports.
    net::Address const from = BindLoopback(sender.fd);
    EXPECT_EQ(to.ip, net::kLoopbackIp);
    EXPECT_NE(to.port, 0);
    EXPECT_NE(from.port, to.port);

    // The zero in the middle would end a C string after 8 characters; sizeof counts 21 bytes, the
    // closing zero included, and all of them must arrive.
    char const datagram[] = "datagram\0with a zero";
    ASSERT_EQ(net::SendTo(sender.fd, datagram, sizeof datagram, to), static_cast<long>(sizeof datagram));
    // For a single socket Poll returns the ready flags rather than a count, so the wanted bit is
    // masked out of whatever else may be set.
    ASSERT_EQ(net::Poll(receiver.fd, net::kReadable, 2000) & net::kReadable, net::kReadable);
    char got[64] = {};
    net::Address seen;
    ASSERT_EQ(net::RecvFrom(receiver.fd, got, sizeof got, &seen), static_cast<long>(sizeof datagram));
    EXPECT_EQ(std::memcmp(got, datagram, sizeof datagram), 0);
    EXPECT_EQ(seen, from);
    EXPECT_EQ(net::AddressText(seen), "127.0.0.1");
}

TEST(NetSocket, AnEmptySocketSaysItWouldBlockInsteadOfWaiting)
{
    Owned s(net::Open(net::Protocol::Udp));
    BindLoopback(s.fd);
    char buffer[8];
    net::Error error = net::Error::None;
    // A blocking socket asked not to wait, then the socket made non-blocking.
    EXPECT_EQ(net::RecvFrom(s.fd, buffer, sizeof buffer, nullptr, net::kDontWait, &error), -1);
    EXPECT_EQ(error, net::Error::WouldBlock);
    ASSERT_TRUE(net::SetNonBlocking(s.fd, true));
    // Cleared so that the value left by the first call cannot satisfy the second check.
    error = net::Error::None;
    // kWait does not override the socket's own mode: once it is non-blocking, the call returns at
    // once.
    EXPECT_EQ(net::RecvFrom(s.fd, buffer, sizeof buffer, nullptr, net::kWait, &error), -1);
    EXPECT_EQ(error, net::Error::WouldBlock);
    EXPECT_EQ(net::Poll(s.fd, net::kReadable, 0), 0);
}

TEST(NetSocket, ASecondBindToATakenPortIsRefusedAsInUse)
{
    Owned first(net::Open(net::Protocol::Udp));
    Owned second(net::Open(net::Protocol::Udp));
    net::Address const taken = BindLoopback(first.fd);
    net::Error error = net::Error::None;
    // The first socket must stay open here, since its binding is what makes the port taken.
    EXPECT_FALSE(net::Bind(second.fd, taken, &error));
    EXPECT_EQ(error, net::Error::AddressInUse);
}

// The tests' free port is one a socket can then bind on loopback, and a datagram reaches it.
TEST(NetSocket, TheTestsFreePortIsOneASocketBindsAndReceivesOn)
{
    std::uint16_t const port = vntest::FreeLoopbackUdpPort();
    ASSERT_NE(port, 0);
    Owned receiver(net::Open(net::Protocol::Udp));
    net::Address const at{net::kLoopbackIp, port};
    ASSERT_TRUE(net::Bind(receiver.fd, at));
    Owned sender(net::Open(net::Protocol::Udp));
    EXPECT_EQ(net::SendTo(sender.fd, "x", 1, at), 1);
    EXPECT_GT(net::Poll(receiver.fd, net::kReadable, 2000), 0);
}

TEST(NetSocket, TcpConnectsInStepsAndCarriesBytesBothWays)
{
    TcpPair pair;
    ASSERT_TRUE(pair.Connect());
    ASSERT_EQ(net::Send(pair.client.fd, "ping", 4), 4);
    char got[8] = {};
    // The bounded wait keeps a lost send from turning the read below into an endless one.
    ASSERT_GT(net::Poll(pair.server.fd, net::kReadable, 2000), 0);
    ASSERT_EQ(net::Recv(pair.server.fd, got, sizeof got), 4);
    EXPECT_EQ(std::string(got, 4), "ping");

    ASSERT_EQ(net::Send(pair.server.fd, "pong!", 5), 5);
    // The client is still non-blocking, so without this wait Recv could return -1 before the reply
    // has arrived.
    ASSERT_GT(net::Poll(pair.client.fd, net::kReadable, 2000), 0);
    EXPECT_EQ(net::Recv(pair.client.fd, got, sizeof got), 5);
    EXPECT_EQ(std::string(got, 5), "pong!");
}

TEST(NetSocket, APeekLeavesTheBytesAndAShutSendingSideReadsAsEndWhileItStillReceives)
{
    TcpPair pair;
    ASSERT_TRUE(pair.Connect());
    ASSERT_EQ(net::Send(pair.client.fd, "abc", 3), 3);
    ASSERT_GT(net::Poll(pair.server.fd, net::kReadable, 2000), 0);
    char got[8] = {};
    // Neither the full peek nor the peek limited to 2 bytes takes anything from the queue, so the
    // plain read after them still finds all 3.
    EXPECT_EQ(net::RecvFrom(pair.server.fd, got, sizeof got, nullptr, net::kPeek), 3);
    EXPECT_EQ(net::RecvFrom(pair.server.fd, got, 2, nullptr, net::kPeek | net::kDontWait), 2);
    EXPECT_EQ(net::Recv(pair.server.fd, got, sizeof got), 3);
    EXPECT_EQ(std::string(got, 3), "abc");

    ASSERT_TRUE(net::ShutdownSend(pair.server.fd));
    ASSERT_GT(net::Poll(pair.client.fd, net::kReadable, 2000), 0);
    // Zero means that the peer has finished sending; -1 is kept for errors such as nothing having
    // arrived yet.
    EXPECT_EQ(net::Recv(pair.client.fd, got, sizeof got), 0);
    net::Error error = net::Error::None;
    // A send on a side that was shut locally gives the same Reset as a send to a peer that is
    // gone, so callers need only one check.
    EXPECT_EQ(net::Send(pair.server.fd, "x", 1, &error), -1);
    EXPECT_EQ(error, net::Error::Reset);
    // The other way still carries bytes.
    ASSERT_EQ(net::Send(pair.client.fd, "late", 4), 4);
    ASSERT_GT(net::Poll(pair.server.fd, net::kReadable, 2000), 0);
    EXPECT_EQ(net::Recv(pair.server.fd, got, sizeof got), 4);
}

TEST(NetSocket, APeerThatClosedReadsAsEndAndRefusesSendsWithoutASignal)
{
    TcpPair pair;
    ASSERT_TRUE(pair.Connect());
    net::Close(pair.server.fd);
    EXPECT_EQ(pair.server.fd, net::kNoSocket);

    // The close is seen as readable, and the read that follows says the stream ended.
    ASSERT_GT(net::Poll(pair.client.fd, net::kReadable, 2000), 0);
    char got[8];
    EXPECT_EQ(net::Recv(pair.client.fd, got, sizeof got), 0);

    // The first send may still be taken; the peer's reset fails a later one, and no SIGPIPE
    // ends the process.
    net::Error error = net::Error::None;
    long sent = 0;
    // Gives the reset about half a second to come back, 50 tries 10 ms apart. The loop stops at
    // the first -1, so sent and error both describe that failed send.
    for (int i = 0; i < 50 && sent >= 0; ++i) {
        sent = net::Send(pair.client.fd, "x", 1, &error);
        if (sent >= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(sent, -1);
    EXPECT_EQ(error, net::Error::Reset);
}

TEST(NetSocket, AConnectToAPortNobodyListensOnFailsAsRefused)
{
    // The port stays bound (not listening) for the test, so no one else can take it.
    Owned holder(net::Open(net::Protocol::Tcp));
    net::Address const closed = BindLoopback(holder.fd);

    struct Case {
        char const* name;
        bool nonBlocking;
    };
    for (Case const c : {Case{"blocking", false}, Case{"non-blocking", true}}) {
        SCOPED_TRACE(c.name);
        Owned s(net::Open(net::Protocol::Tcp));
        ASSERT_TRUE(net::SetNonBlocking(s.fd, c.nonBlocking));
        net::Error error = net::Error::None;
        net::ConnectState state = net::Connect(s.fd, closed, &error);
        // A non-blocking connect may report the refusal at once or answer Pending first; in the
        // second case the state and the error come from FinishConnect.
        if (state == net::ConnectState::Pending)
            state = UntilSettled([&] { return net::FinishConnect(s.fd, &error); });
        EXPECT_EQ(state, net::ConnectState::Failed);
        EXPECT_EQ(error, net::Error::Refused);
    }
}

TEST(NetSocket, CallsOnNoSocketFailAsBadSocket)
{
    // A variable rather than the constant, because Close writes to the handle it is given.
    net::SocketHandle none = net::kNoSocket;
    char b[4] = {};
    // The address itself is valid, so the handle is the only thing wrong with the calls in the
    // table.
    net::Address to{net::kLoopbackIp, 9};
    struct Case {
        char const* name;
        // Lambdas without captures convert to this pointer type, which lets calls with different
        // arguments and results share one table. Each returns true when its call reported failure
        // in its own way.
        bool (*failed)(net::SocketHandle, char*, net::Address const&, net::Error*);
    };
    Case const cases[] = {
        {"send", [](net::SocketHandle s, char* p, net::Address const&, net::Error* e) { return net::Send(s, p, 4, e) == -1; }},
        {"recv", [](net::SocketHandle s, char* p, net::Address const&, net::Error* e) { return net::Recv(s, p, 4, e) == -1; }},
        {"sendto",
         [](net::SocketHandle s, char* p, net::Address const& a, net::Error* e) {
             return net::SendTo(s, p, 4, a, net::kWait, e) == -1;
         }},
        {"recvfrom",
         [](net::SocketHandle s, char* p, net::Address const&, net::Error* e) {
             return net::RecvFrom(s, p, 4, nullptr, net::kWait, e) == -1;
         }},
        {"poll", [](net::SocketHandle s, char*, net::Address const&, net::Error* e) { return net::Poll(s, net::kReadable, 0, e) == -1; }},
        {"bind", [](net::SocketHandle s, char*, net::Address const& a, net::Error* e) { return !net::Bind(s, a, e); }},
        {"non-blocking", [](net::SocketHandle s, char*, net::Address const&, net::Error* e) { return !net::SetNonBlocking(s, true, e); }},
        {"connect",
         [](net::SocketHandle s, char*, net::Address const& a, net::Error* e) {
             return net::Connect(s, a, e) == net::ConnectState::Failed;
         }},
        {"timeouts", [](net::SocketHandle s, char*, net::Address const&, net::Error* e) { return !net::SetTimeouts(s, 100, 100, e); }},
        {"shutdown", [](net::SocketHandle s, char*, net::Address const&, net::Error* e) { return !net::ShutdownSend(s, e); }},
        {"peer address",
         [](net::SocketHandle s, char*, net::Address const&, net::Error* e) {
             // A failed lookup must leave the output alone, so the marker value 5, 5 has to be
             // there afterwards.
             net::Address peer{5, 5};
             return !net::PeerAddress(s, peer, e) && peer == net::Address{5, 5};
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        net::Error error = net::Error::None;
        EXPECT_TRUE(c.failed(none, b, to, &error));
        EXPECT_EQ(error, net::Error::BadSocket);
    }
    net::Close(none); // nothing to close: no effect
    EXPECT_EQ(none, net::kNoSocket);
}

TEST(NetSocket, EachEndOfAConnectionKnowsThePeersAddress)
{
    TcpPair pair;
    ASSERT_TRUE(pair.Connect());
    net::Address listening, client, peerOfServer, peerOfClient;
    ASSERT_TRUE(net::LocalAddress(pair.listener.fd, listening));
    ASSERT_TRUE(net::LocalAddress(pair.client.fd, client));
    ASSERT_TRUE(net::PeerAddress(pair.server.fd, peerOfServer));
    ASSERT_TRUE(net::PeerAddress(pair.client.fd, peerOfClient));
    EXPECT_EQ(peerOfServer, client);
    // An accepted socket shares the address and port of its listener, so the client sees the
    // listening address as its peer and not a new port.
    EXPECT_EQ(peerOfClient, listening);

    // A socket connected to nobody has no peer.
    Owned alone(net::Open(net::Protocol::Tcp));
    net::Error error = net::Error::None;
    net::Address none;
    EXPECT_FALSE(net::PeerAddress(alone.fd, none, &error));
    EXPECT_EQ(error, net::Error::NotConnected);
}

TEST(NetSocket, TimeoutsEndABlockedReceiveOrSendAsWouldBlock)
{
    TcpPair pair;
    ASSERT_TRUE(pair.Connect());
    // TcpPair leaves the client non-blocking. Without this, a send into full buffers would fail at
    // once and its timeout would go untested.
    ASSERT_TRUE(net::SetNonBlocking(pair.client.fd, false));
    ASSERT_TRUE(net::SetTimeouts(pair.server.fd, 150, 150));
    ASSERT_TRUE(net::SetTimeouts(pair.client.fd, 150, 150));

    // Nothing sent: the receive waits its bound, then says it would block.
    char got[8];
    net::Error error = net::Error::None;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(net::Recv(pair.server.fd, got, sizeof got, &error), -1);
    EXPECT_EQ(error, net::Error::WouldBlock);
    auto waited = std::chrono::steady_clock::now() - start;
    // The limit is 30 ms below the 150 ms timeout to allow for coarse timers, yet high enough to
    // catch a receive that did not wait.
    EXPECT_GE(waited, std::chrono::milliseconds(120));
    EXPECT_LT(waited, std::chrono::seconds(2));

    // A peer that never reads: once the buffers are full, a send waits its bound and fails.
    std::string const chunk(64 * 1024, 'x');
    long sent = 0;
    int sends = 0;
    start = std::chrono::steady_clock::now();
    // A send that takes only part of the chunk returns a smaller count and the loop goes on; only
    // -1 ends it early. The cap of 4096 chunks of 64 KiB, 256 MiB in all, keeps the loop finite if
    // no send ever fails.
    while (sent >= 0 && sends++ < 4096)
        sent = net::Send(pair.client.fd, chunk.data(), chunk.size(), &error);
    EXPECT_EQ(sent, -1);
    EXPECT_EQ(error, net::Error::WouldBlock);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    // Bytes already there come at once; 0 takes the bound away again.
    ASSERT_TRUE(net::SetTimeouts(pair.server.fd, 0, 0));
    // The flood above left far more than 8 bytes waiting, so one read fills the whole buffer.
    EXPECT_EQ(net::Recv(pair.server.fd, got, sizeof got, &error), static_cast<long>(sizeof got));
}

TEST(NetSocket, OnePollWaitsForAnyOfSeveralSocketsAndTellsWhichAreReady)
{
    Owned quiet(net::Open(net::Protocol::Udp));
    Owned first(net::Open(net::Protocol::Udp));
    Owned second(net::Open(net::Protocol::Udp));
    Owned sender(net::Open(net::Protocol::Udp));
    BindLoopback(quiet.fd);
    net::Address const toFirst = BindLoopback(first.fd);
    net::Address const toSecond = BindLoopback(second.fd);
    // Keeps the old number after Close has cleared the other variable, for the last part of the
    // test. No socket may be opened in between, since the system could hand out the same number
    // and the entry would be valid again.
    net::SocketHandle const closed = net::Open(net::Protocol::Udp);
    net::SocketHandle closing = closed; // Close forgets the handle it is given
    net::Close(closing);

    struct Case {
        char const* name;
        bool toFirst, toSecond;
        int expected;
    };
    for (Case const c : {Case{"none", false, false, 0}, Case{"the first", true, false, 1}, Case{"both", true, true, 2}}) {
        SCOPED_TRACE(c.name);
        if (c.toFirst)
            net::SendTo(sender.fd, "a", 1, toFirst);
        if (c.toSecond)
            net::SendTo(sender.fd, "b", 1, toSecond);
        // The ready fields start at 9 so that an entry PollAll fails to write shows up. The entry
        // with kNoSocket must come back as 0 and not be counted, which is why two datagrams give 2
        // with four entries.
        net::PollEntry entries[] = {{quiet.fd, net::kReadable, 9},
                                    {first.fd, net::kReadable, 9},
                                    {net::kNoSocket, net::kReadable, 9},
                                    {second.fd, net::kReadable, 9}};
        auto const start = std::chrono::steady_clock::now();
        // The wait ends on the first datagram; with none it lasts the whole timeout.
        int const ready = net::PollAll(entries, 4, c.expected ? 2000 : 150);
        auto const waited = std::chrono::steady_clock::now() - start;
        if (c.expected == 0) {
            EXPECT_GE(waited, std::chrono::milliseconds(120));
        }
        ASSERT_GE(ready, 0);
        // A datagram sent to the second may arrive a moment after the first's.
        if (ready < c.expected) {
            // The first wait may return 1 with the second datagram still on its way. Nothing has
            // been read yet, so polling again reports both sockets.
            ASSERT_EQ(net::PollAll(entries, 4, 2000), c.expected);
        } else {
            EXPECT_EQ(ready, c.expected);
        }
        EXPECT_EQ(entries[0].ready, 0u);
        EXPECT_EQ(entries[1].ready, c.toFirst ? net::kReadable : 0u);
        EXPECT_EQ(entries[2].ready, 0u);
        EXPECT_EQ(entries[3].ready, c.toSecond ? net::kReadable : 0u);
        char got[4];
        // Takes the datagrams out again; one left behind would make its socket ready in the next
        // case and spoil the count.
        if (c.toFirst)
            net::RecvFrom(first.fd, got, sizeof got);
        if (c.toSecond)
            net::RecvFrom(second.fd, got, sizeof got);
    }

    // A handle that is no longer open fails in its own entry; the others are still told.
    net::SendTo(sender.fd, "a", 1, toFirst);
    net::PollEntry entries[] = {{closed, net::kReadable, 0}, {first.fd, net::kReadable, 0}};
    // Starts at a value other than None, so the check below shows that a successful call sets it.
    net::Error error = net::Error::Other;
    // The count includes the entry that failed: one closed handle and one readable socket make 2,
    // and the call as a whole still succeeds.
    ASSERT_EQ(net::PollAll(entries, 2, 2000, &error), 2);
    EXPECT_EQ(error, net::Error::None);
    EXPECT_EQ(entries[0].ready, net::kFailed);
    EXPECT_EQ(entries[1].ready, net::kReadable);
}

TEST(NetSocket, DottedAddressesParseAndPrintBack)
{
    struct Case {
        char const* text;
        bool ok;
        std::uint32_t ip;
    };
    Case const cases[] = {
        {"127.0.0.1", true, 0x7F000001u}, {"0.0.0.0", true, 0},         {"255.255.255.255", true, 0xFFFFFFFFu},
        {"10.1.2.3", true, 0x0A010203u},  {"256.0.0.1", false, 0},      {"1.2.3", false, 0},
        {"localhost", false, 0},          {"", false, 0},               {"1.2.3.4 ", false, 0},
        {nullptr, false, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        net::Address a{1, 1};
        ASSERT_EQ(net::ParseAddress(c.text, 4000, a), c.ok);
        // Only accepted text can be compared after printing; the refused cases end with the check
        // above.
        if (!c.ok)
            continue;
        EXPECT_EQ(a, (net::Address{c.ip, 4000}));
        EXPECT_EQ(net::AddressText(a), c.text);
    }
}

TEST(NetSocket, LoopbackNamesResolveAndBadNamesAreAnError)
{
    net::Address a;
    ASSERT_TRUE(net::Resolve("127.0.0.1", 80, a));
    EXPECT_EQ(a, (net::Address{net::kLoopbackIp, 80}));
    ASSERT_TRUE(net::Resolve("localhost", 81, a));
    EXPECT_EQ(a.ip >> 24, 127u);
    EXPECT_EQ(a.port, 81);

    // None of these is shaped like a host name: refused without asking the network.
    std::string const longLabel(64, 'a');
    // A label may have 63 characters, so longLabel is one too long. In longName each label is
    // within that limit and only the total is too great.
    std::string const label(63, 'a');
    std::string const longName = label + "." + label + "." + label + "." + label; // 255 in all
    for (char const* bad : {"", "bad host!", "a..b", ".leading", "semi;colon", longLabel.c_str(), longName.c_str()}) {
        SCOPED_TRACE(bad);
        net::Error error = net::Error::None;
        // Starts at a recognisable value, so a refused name that still wrote to its output would
        // be noticed.
        net::Address untouched{5, 5};
        EXPECT_FALSE(net::Resolve(bad, 80, untouched, &error));
        EXPECT_EQ(error, net::Error::NoHost);
        EXPECT_EQ(untouched, (net::Address{5, 5}));
    }
    net::Error error = net::Error::None;
    EXPECT_FALSE(net::Resolve(nullptr, 80, a, &error));
    EXPECT_EQ(error, net::Error::NoHost);
}

TEST(NetSocket, TheLoopbackInterfaceIsListedUp)
{
    std::vector<net::Address> up;
    ASSERT_TRUE(net::InterfaceAddresses(up));
    // Other interfaces may be listed too, in any order, so the loop searches for the loopback
    // address instead of expecting it in a fixed place.
    bool loopback = false;
    for (net::Address const& a : up)
        loopback = loopback || a.ip == net::kLoopbackIp;
    EXPECT_TRUE(loopback);
    EXPECT_FALSE(net::HostName().empty());
}

namespace {

// Atomic because the handler interrupts ordinary code at any point; counting is all it does, since
// few operations are allowed inside a signal handler.
std::atomic<int> gSignals{0};
void CountSignal(int)
{
    gSignals.fetch_add(1);
}

} // namespace

// A signal that arrives while a call waits does not end the call: it goes on to its result.
TEST(NetSocket, ASignalDuringAWaitDoesNotEndTheCall)
{
    struct sigaction act{};
    act.sa_handler = CountSignal;
    sigemptyset(&act.sa_mask);
    act.sa_flags = 0; // no restart by the system: the layer must repeat the call itself
    struct sigaction old{};
    ASSERT_EQ(sigaction(SIGUSR1, &act, &old), 0);

    Owned receiver(net::Open(net::Protocol::Udp));
    Owned sender(net::Open(net::Protocol::Udp));
    net::Address const to = BindLoopback(receiver.fd);
    // The signal has to hit the thread that is inside the wait. One sent to the whole process
    // could be delivered to the helper and interrupt nothing.
    pthread_t const waiting = pthread_self();

    enum class Wait { Receive, Poll, PollAll };
    struct Case {
        char const* name;
        Wait wait;
    };
    for (Case const c : {Case{"blocking receive", Wait::Receive}, Case{"poll with a timeout", Wait::Poll},
                         Case{"poll over several", Wait::PollAll}}) {
        // Only the receive needs a datagram to finish. The polls must find nothing, so that they
        // run to their timeout.
        bool const sendsData = c.wait == Wait::Receive;
        SCOPED_TRACE(c.name);
        gSignals = 0;
        // The signal comes about 50 ms after the helper starts and the datagram about 100 ms
        // later, so a receive that gave up at the signal would return -1 before there was anything
        // to read.
        std::thread helper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            pthread_kill(waiting, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (sendsData)
                net::SendTo(sender.fd, "late", 4, to);
        });
        auto const start = std::chrono::steady_clock::now();
        char got[8] = {};
        net::Error error = net::Error::None;
        if (sendsData) {
            EXPECT_EQ(net::RecvFrom(receiver.fd, got, sizeof got, nullptr, net::kWait, &error), 4);
            EXPECT_EQ(std::string(got, 4), "late");
        } else {
            // Both sockets stay silent, so a result of 0 can come only from the timeout. A poll
            // ended by the signal would be back after about 50 ms instead of 400.
            net::PollEntry both[] = {{receiver.fd, net::kReadable, 0}, {sender.fd, net::kReadable, 0}};
            int const ready = c.wait == Wait::Poll ? net::Poll(receiver.fd, net::kReadable, 400, &error)
                                                   : net::PollAll(both, 2, 400, &error);
            EXPECT_EQ(ready, 0);
            // The full wait, not cut at the signal.
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(380));
        }
        EXPECT_EQ(error, net::Error::None);
        // The helper uses this iteration's variables by reference, so it must end before they go
        // out of scope.
        helper.join();
        // Exactly one signal was handled, which shows that the handler really ran in this case.
        EXPECT_EQ(gSignals.load(), 1);
    }
    // Restores the earlier handler, so tests that run later in this process do not inherit the
    // counting one.
    sigaction(SIGUSR1, &old, nullptr);
}
