// The UDP link on 127.0.0.1: discovery through the address the setting names, admission of a
// connect request on its second arrival, the host's player limit, the drop rule, a hostile
// discovery reply. Transport time is a fake clock advanced per round; every wait is bounded by
// rounds and by a generous real time.
#include "CommsTestSupport.h"
#include "LoopbackLinks.h"
#include "Core/SystemTime.h"
#include "Multiplayer/Net/CWlanIPhone.h"
#include "support/FreePort.h"
#include "vnf/net/Socket.h"

#include <gtest/gtest.h>


#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using commstest::FakeClock;
using commstest::LoopbackLinks;

namespace {

// Updates the links round by round until done() holds; false after 2000 rounds or 20 s.
bool Pump(FakeClock& clock, std::vector<CWlanIPhone*> const& links, std::function<bool()> const& done,
          int32_t stepMs = 50)
{
    auto const start = std::chrono::steady_clock::now();
    for (int round = 0; round < 2000; ++round) {
        for (CWlanIPhone* l : links) {
            l->update();
            if (!l->m_host && l->m_connected)
                l->GetConnectionId();
        }
        if (done())
            return true;
        // A link with a send thread needs real time for its datagrams to leave: the link's time
        // moves on once they have, however late a busy machine runs that thread.
        for (CWlanIPhone* l : links)
            while (l->UnsentDatagrams() > 0 && std::chrono::steady_clock::now() - start <= std::chrono::seconds(20))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20))
            return false;
        clock.Advance(stepMs);
    }
    return false;
}

struct Host {
    CWlanIPhone link{false};
    explicit Host(uint16_t port, int maxPlayers = 12)
    {
        link.m_port = port;
        link.m_hooks.maxPlayers = [maxPlayers] { return maxPlayers; };
        link.m_hooks.matchSettingsText = [] { return std::string("2|1|100|10|0|0|1|0|0|12|0|1"); };
        link.m_hooks.playerName = [] { return std::string("HostPlayer"); };
    }
};

// A client that has found the host and connected, with a connection id.
bool ConnectClient(FakeClock& clock, Host& host, CWlanIPhone& client, uint16_t port)
{
    client.m_port = port;
    client.StartClient();
    if (!client.DiscoverServers())
        return false;
    if (!Pump(clock, {&host.link, &client}, [&] { return client.GetDevicesNo() > 0 && client.Device(0)->name[0]; }))
        return false;
    if (!client.Connect(0))
        return false;
    return Pump(clock, {&host.link, &client}, [&] { return client.m_connectionId != -1; });
}

// Updates both sides until they are well past the grace after a start.
bool PlayPastTheGrace(FakeClock& clock, Host& host, CWlanIPhone& client)
{
    uint32_t const until = static_cast<uint32_t>(commstest::gNowMs) + CWlanIPhone::kGraceMs + 1000;
    return Pump(clock, {&host.link, &client}, [&] { return static_cast<uint32_t>(commstest::gNowMs) >= until; }, 100);
}

// A host serving, its client connected, and both well into the match.
bool MatchUnderWay(FakeClock& clock, Host& host, CWlanIPhone& client, uint16_t port)
{
    return host.link.StartServer(true) && ConnectClient(clock, host, client, port) && PlayPastTheGrace(clock, host, client);
}

TEST(WlanLink, DiscoversTheHostThroughTheSettingAndConnects)
{
    LoopbackLinks loopback;
    FakeClock clock;
    uint16_t const port = vntest::FreeLoopbackUdpPort();
    Host host(port);
    ASSERT_TRUE(host.link.StartServer(true));
    EXPECT_EQ(host.link.GetLinkState(), CWlanIPhone::kActive);

    CWlanIPhone client(false);
    client.m_port = port;
    client.StartClient();
    ASSERT_TRUE(client.DiscoverServers());
    EXPECT_EQ(client.GetLinkState(), CWlanIPhone::kDiscovering);
    ASSERT_TRUE(Pump(clock, {&host.link, &client}, [&] { return client.GetDevicesNo() > 0; }));
    DeviceDetails const* found = client.Device(0);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->name, "HostPlayer");
    EXPECT_EQ(found->matchSettings, "2|1|100|10|0|0|1|0|0|12|0|1");
    EXPECT_EQ(found->mapIndex, 2);
    // A discovery request is answered, not admitted.
    EXPECT_EQ(host.link.CountNumDevices(), 0u);

    // A second reply from the same host updates its slot instead of adding one.
    ASSERT_TRUE(client.DiscoverServers());
    ASSERT_TRUE(Pump(clock, {&host.link, &client}, [&] { return client.m_replied[0] != 0; }));
    EXPECT_EQ(client.GetDevicesNo(), 1u);

    ASSERT_TRUE(client.Connect(0));
    EXPECT_EQ(client.GetLinkState(), CWlanIPhone::kActive);
    // The connect request is admitted on its first arrival and accepted on its resend.
    uint32_t const requestTime = static_cast<uint32_t>(commstest::gNowMs);
    ASSERT_TRUE(Pump(clock, {&host.link, &client}, [&] { return host.link.CountNumDevices() == 1; }));
    EXPECT_EQ(client.m_connectionId, -1);
    ASSERT_TRUE(Pump(clock, {&host.link, &client}, [&] { return client.m_connectionId != -1; }));
    EXPECT_GT(static_cast<uint32_t>(commstest::gNowMs) - requestTime, Comms::kResendMs);
    EXPECT_EQ(client.m_connectionId, 1);

    // Messages both ways, and the host's pings measure the round trip.
    unsigned char hello[] = "hello host";
    unsigned char back[] = "hello client";
    ASSERT_TRUE(client.PutCustomMessageInQueue(hello, sizeof hello, 0, true));
    ASSERT_TRUE(host.link.PutCustomMessageInQueue(back, sizeof back, 0, true));
    std::string atHost, atClient;
    ASSERT_TRUE(Pump(clock, {&host.link, &client}, [&] {
        unsigned len = 0;
        unsigned char slot = 0;
        if (unsigned char* p = host.link.GetCustomMessageInQueue(len, slot))
            atHost.assign(reinterpret_cast<char*>(p), len);
        if (unsigned char* p = client.GetCustomMessageInQueue(len, slot))
            atClient.assign(reinterpret_cast<char*>(p), len);
        return !atHost.empty() && !atClient.empty() && host.link.m_pingCounter >= 3;
    }));
    EXPECT_EQ(atHost, std::string(reinterpret_cast<char*>(hello), sizeof hello));
    EXPECT_EQ(atClient, std::string(reinterpret_cast<char*>(back), sizeof back));
    EXPECT_GE(host.link.m_roundTrip[0], 0);
}

TEST(WlanLink, HostOfTwoPlayersAdmitsOneClientAndRefusesTheNext)
{
    LoopbackLinks loopback;
    FakeClock clock;
    uint16_t const port = vntest::FreeLoopbackUdpPort();
    Host host(port, 2);
    ASSERT_TRUE(host.link.StartServer(true));
    CWlanIPhone first(false);
    ASSERT_TRUE(ConnectClient(clock, host, first, port));

    // The second client is refused even its discovery: a raw socket shows the 14-byte refusal.
    vnf::net::SocketHandle fd = vnf::net::Open(vnf::net::Protocol::Udp);
    vnf::net::Address const to{vnf::net::kLoopbackIp, port};
    uint8_t request[14] = {};
    request[13] = MP_MSG_CONNECT_REQUEST;
    vnf::net::SendTo(fd, request, sizeof request, to);
    std::vector<uint8_t> reply;
    ASSERT_TRUE(Pump(clock, {&host.link, &first}, [&] {
        uint8_t buf[64];
        long const n = vnf::net::RecvFrom(fd, buf, sizeof buf, nullptr, vnf::net::kDontWait);
        if (n > 0)
            reply.assign(buf, buf + n);
        return !reply.empty();
    }));
    vnf::net::Close(fd);
    ASSERT_EQ(reply.size(), 14u);
    EXPECT_EQ(reply[0], 0);
    EXPECT_EQ(reply[13], MP_MSG_REFUSED);
    EXPECT_EQ(host.link.CountNumDevices(), 1u);
}

TEST(WlanLink, SilentPeerSurvivesTheGraceAfterALevelLoadAndIsDroppedLater)
{
    LoopbackLinks loopback;
    FakeClock clock;
    uint16_t const port = vntest::FreeLoopbackUdpPort();
    Host host(port);
    ASSERT_TRUE(host.link.StartServer(true));
    CWlanIPhone client(false);
    ASSERT_TRUE(ConnectClient(clock, host, client, port));
    ASSERT_EQ(host.link.m_connectedSlot[0], 1);

    // The level loads; the client then stays silent.
    host.link.ResetAllConnectionTime();
    host.link.m_lastReceiveTime[0] = static_cast<uint32_t>(commstest::gNowMs);
    clock.Advance(30000);
    host.link.update();
    EXPECT_EQ(host.link.m_connectedSlot[0], 1);

    // 110 s after the load, with the last datagram 30 s old, the client is dropped.
    clock.Advance(50000);
    host.link.m_lastReceiveTime[0] = static_cast<uint32_t>(commstest::gNowMs);
    clock.Advance(30000);
    host.link.update();
    EXPECT_EQ(host.link.m_connectedSlot[0], 0);
    EXPECT_EQ(host.link.CountNumDevices(), 0u);
}

TEST(WlanLink, DiscoveryReplyClaimingMoreSettingsThanItHoldsIsIgnored)
{
    LoopbackLinks loopback;
    FakeClock clock;
    // The test's own host: a raw socket that answers the request with crafted replies.
    vnf::net::SocketHandle fd = vnf::net::Open(vnf::net::Protocol::Udp);
    vnf::net::Address self{vnf::net::kLoopbackIp, 0};
    ASSERT_TRUE(vnf::net::Bind(fd, self));
    vnf::net::LocalAddress(fd, self);

    CWlanIPhone client(false);
    client.m_port = self.port;
    ASSERT_TRUE(client.DiscoverServers());
    uint8_t request[16];
    vnf::net::Address from;
    ASSERT_GT(vnf::net::Poll(fd, vnf::net::kReadable, 5000), 0);
    ASSERT_EQ(vnf::net::RecvFrom(fd, request, sizeof request, &from), 4);

    auto const reply = [&](int32_t n, std::string const& settings, std::string const& name) {
        std::vector<uint8_t> r(request, request + 4);
        r.push_back(0);
        r.push_back(0);
        for (int i = 0; i < 4; ++i)
            r.push_back(static_cast<uint8_t>(static_cast<uint32_t>(n) >> (8 * i)));
        r.insert(r.end(), settings.begin(), settings.end());
        r.insert(r.end(), name.begin(), name.end());
        vnf::net::SendTo(fd, r.data(), r.size(), from);
    };
    reply(500, "1|2", "liar");
    reply(-1, "", "negative");
    int rounds = 0;
    ASSERT_TRUE(Pump(clock, {&client}, [&] { return ++rounds > 10; }));
    EXPECT_EQ(client.GetDevicesNo(), 0u);

    // A reply with no settings names no map.
    reply(0, "", "EmptyHost");
    ASSERT_TRUE(Pump(clock, {&client}, [&] { return client.GetDevicesNo() == 1; }));
    EXPECT_STREQ(client.Device(0)->name, "EmptyHost");
    EXPECT_EQ(client.Device(0)->mapIndex, -1);

    // While discovering, a game message counts only from the host found in slot 0.
    uint8_t game[18] = {};
    game[13] = MP_MSG_GAME;
    game[14] = 5;
    game[16] = 'h';
    game[17] = 'i';
    vnf::net::SocketHandle stranger = vnf::net::Open(vnf::net::Protocol::Udp);
    vnf::net::SendTo(stranger, game, sizeof game, from);
    rounds = 0;
    ASSERT_TRUE(Pump(clock, {&client}, [&] { return ++rounds > 10; }));
    unsigned len2 = 0;
    unsigned char slot = 0;
    EXPECT_EQ(client.GetCustomMessageInQueue(len2, slot), nullptr);
    vnf::net::SendTo(fd, game, sizeof game, from);
    unsigned char* got = nullptr;
    ASSERT_TRUE(Pump(clock, {&client}, [&] { return (got = client.GetCustomMessageInQueue(len2, slot)) != nullptr; }));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got), len2), "hi");
    vnf::net::Close(stranger);
    vnf::net::Close(fd);
}

TEST(WlanLink, SixFailedWifiChecksInARowMarkTheWifiLost)
{
    FakeClock clock;
    CWlanIPhone link(false);
    bool wifi = false;
    link.m_hooks.wifiEnabled = [&] { return wifi; };
    for (int i = 0; i < 5; ++i) {
        clock.Advance(1001);
        link.update();
    }
    EXPECT_EQ(link.m_wifiLost, 0);
    wifi = true;
    clock.Advance(1001);
    link.update();
    wifi = false;
    for (int i = 0; i < 5; ++i) {
        clock.Advance(1001);
        link.update();
    }
    EXPECT_EQ(link.m_wifiLost, 0);
    clock.Advance(1001);
    link.update();
    EXPECT_EQ(link.m_wifiLost, 1);
}

TEST(WlanLink, DeviceNameIsCutToTwentyNineCharacters)
{
    CWlanIPhone link(false);
    char longName[] = "a-device-name-that-is-far-too-long-for-the-field";
    link.SetLocalDeviceName(longName);
    EXPECT_EQ(std::strlen(link.GetLocalDeviceName()), 29u);
    char empty[] = "";
    link.SetLocalDeviceName(empty);
    char const* host = link.GetLocalDeviceName();
    EXPECT_LE(std::strlen(host), 29u);
    EXPECT_EQ(std::strchr(host, '.'), nullptr);
}

TEST(WlanLink, QueuedSendingCarriesDatagramsThroughTheSendThread)
{
    LoopbackLinks loopback;
    FakeClock clock;
    uint16_t const port = vntest::FreeLoopbackUdpPort();
    Host host(port);
    ASSERT_TRUE(host.link.StartServer(true));
    CWlanIPhone client(false);
    ASSERT_TRUE(client.EnableQueuedSending());
    ASSERT_TRUE(ConnectClient(clock, host, client, port));
    EXPECT_EQ(client.m_connectionId, 1);
}

} // namespace

namespace {

// A raw socket's connect request and the host's answer to it (empty when none came).
std::vector<uint8_t> RawRequest(FakeClock& clock, Host& host, int fd, vnf::net::Address const& to)
{
    uint8_t request[14] = {};
    request[13] = MP_MSG_CONNECT_REQUEST;
    vnf::net::SendTo(fd, request, sizeof request, to);
    std::vector<uint8_t> reply;
    Pump(clock, {&host.link}, [&] {
        uint8_t buf[64];
        long const n = vnf::net::RecvFrom(fd, buf, sizeof buf, nullptr, vnf::net::kDontWait);
        if (n > 0)
            reply.assign(buf, buf + n);
        return !reply.empty();
    });
    return reply;
}

// The whole handshake from a raw socket: the request, then the challenge's token sent back.
bool RawHandshake(FakeClock& clock, Host& host, int fd, vnf::net::Address const& to)
{
    std::vector<uint8_t> challenge = RawRequest(clock, host, fd, to);
    if (challenge.size() != CWlanIPhone::kHandshakeSize || std::memcmp(challenge.data(), "VNCHK", 5) != 0)
        return false;
    std::memcpy(challenge.data(), "VNTOK", 5);
    return vnf::net::SendTo(fd, challenge.data(), challenge.size(), to) ==
           static_cast<long>(challenge.size());
}

vnf::net::Address LoopbackAt(uint16_t port)
{
    return {vnf::net::kLoopbackIp, port};
}

// Connect requests that do not prove their sender receives take no slot: requests alone (as
// from a forged sender address, which never sees the challenge), a guessed token, and a token
// sent back from another address than the one challenged.
TEST(WlanLink, ConnectRequestsWithoutTheReturnedTokenTakeNoSlot)
{
    LoopbackLinks loopback;
    FakeClock clock;
    uint16_t const port = vntest::FreeLoopbackUdpPort();
    Host host(port);
    ASSERT_TRUE(host.link.StartServer(true));
    vnf::net::Address const to = LoopbackAt(port);
    std::vector<int> fds;
    for (int i = 0; i < 16; ++i) {
        fds.push_back(vnf::net::Open(vnf::net::Protocol::Udp));
        std::vector<uint8_t> const challenge = RawRequest(clock, host, fds.back(), to);
        ASSERT_EQ(challenge.size(), CWlanIPhone::kHandshakeSize) << "request " << i;
        EXPECT_EQ(std::memcmp(challenge.data(), "VNCHK", 5), 0);
    }
    EXPECT_EQ(host.link.CountNumDevices(), 0u) << "a connect request alone took a slot";

    struct Case {
        char const* name;
        std::function<void(std::vector<uint8_t>&, int& sender)> forge;
    };
    vnf::net::SocketHandle other = vnf::net::Open(vnf::net::Protocol::Udp);
    Case const cases[] = {
        {"guessed token", [](std::vector<uint8_t>& d, int&) { d[5] ^= 0x5A; }},
        {"token from another address", [other](std::vector<uint8_t>&, int& sender) { sender = other; }},
        {"token of the wrong length", [](std::vector<uint8_t>& d, int&) { d.push_back(0); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> d = RawRequest(clock, host, fds[0], to);
        ASSERT_EQ(d.size(), CWlanIPhone::kHandshakeSize);
        std::memcpy(d.data(), "VNTOK", 5);
        int sender = fds[0];
        c.forge(d, sender);
        vnf::net::SendTo(sender, d.data(), d.size(), to);
        EXPECT_FALSE(Pump(clock, {&host.link}, [&] { return host.link.CountNumDevices() > 0; }, 50));
    }
    vnf::net::Close(other);

    // The token returned from the address challenged takes the slot.
    ASSERT_TRUE(RawHandshake(clock, host, fds[1], to));
    EXPECT_TRUE(Pump(clock, {&host.link}, [&] { return host.link.CountNumDevices() == 1; }));
    for (vnf::net::SocketHandle& fd : fds)
        vnf::net::Close(fd);
}

// A sender that completes the handshake and then says nothing more loses its slot within a few
// seconds; a real client still gets in afterwards.
TEST(WlanLink, AnAdmittedSenderThatFallsSilentIsFreedWithinSeconds)
{
    LoopbackLinks loopback;
    FakeClock clock;
    uint16_t const port = vntest::FreeLoopbackUdpPort();
    Host host(port, 2);
    ASSERT_TRUE(host.link.StartServer(true));
    vnf::net::SocketHandle fd = vnf::net::Open(vnf::net::Protocol::Udp);
    ASSERT_TRUE(RawHandshake(clock, host, fd, LoopbackAt(port)));
    ASSERT_TRUE(Pump(clock, {&host.link}, [&] { return host.link.CountNumDevices() == 1; }));
    uint32_t const admitted = static_cast<uint32_t>(commstest::gNowMs);
    ASSERT_TRUE(Pump(clock, {&host.link}, [&] { return host.link.CountNumDevices() == 0; }));
    EXPECT_LE(static_cast<uint32_t>(commstest::gNowMs) - admitted, CWlanIPhone::kAdmissionMs + 200);
    vnf::net::Close(fd);
    CWlanIPhone client(false);
    ASSERT_TRUE(ConnectClient(clock, host, client, port));
    EXPECT_EQ(client.m_connectionId, 1);
}

// A peer that vanishes mid-match (its link gone without a word) is noticed by the other side
// within ten seconds, either way round; the side that stays keeps running.
TEST(WlanLink, APeerKilledMidMatchIsNoticedWithinTenSeconds)
{
    for (bool killHost : {false, true}) {
        SCOPED_TRACE(killHost ? "host killed" : "client killed");
        LoopbackLinks loopback;
        FakeClock clock;
        uint16_t const port = vntest::FreeLoopbackUdpPort();
        auto host = std::make_unique<Host>(port);
        auto client = std::make_unique<CWlanIPhone>(false);
        ASSERT_TRUE(MatchUnderWay(clock, *host, *client, port));
        ASSERT_EQ(host->link.CountNumDevices(), 1u);
        ASSERT_EQ(client->m_connectedSlot[0], 1);
        CWlanIPhone* stays = killHost ? client.get() : &host->link;
        if (killHost)
            host.reset();
        else
            client.reset();
        uint32_t const killed = static_cast<uint32_t>(commstest::gNowMs);
        ASSERT_TRUE(Pump(clock, {stays}, [&] { return stays->m_connectedSlot[0] == 0; }, 100));
        EXPECT_LE(static_cast<uint32_t>(commstest::gNowMs) - killed, 10000u);
        if (!killHost) {
            EXPECT_EQ(host->link.GetLinkState(), CWlanIPhone::kActive) << "the host goes on";
        }
    }
}

// A side that loads the match's level reads nothing until it is done, however long that takes
// on a slow machine: neither side drops the other for that silence, the loading client telling
// the host once a second that it is there, the loading host reading what waited for it before
// it judges. Either way round, well past the grace and the silence limit together.
TEST(WlanLink, ALoadLongerThanTheGraceKeepsBothSidesLinked)
{
    for (bool hostLoads : {false, true}) {
        SCOPED_TRACE(hostLoads ? "the host loads" : "the client loads");
        LoopbackLinks loopback;
        FakeClock clock;
        uint16_t const port = vntest::FreeLoopbackUdpPort();
        Host host(port);
        CWlanIPhone client(false);
        ASSERT_TRUE(MatchUnderWay(clock, host, client, port));

        CWlanIPhone& loader = hostLoads ? host.link : client;
        bool loading = true;
        loader.m_hooks.loading = [&loading] { return loading; };
        // Both load the level; the other side is done at once.
        host.link.ResetAllConnectionTime();
        client.ResetAllConnectionTime();
        uint32_t const loaded = static_cast<uint32_t>(commstest::gNowMs) + 2 * (CWlanIPhone::kGraceMs + CWlanIPhone::kSilenceMs);
        ASSERT_TRUE(Pump(clock, {&host.link, &client},
                         [&] {
                             return static_cast<uint32_t>(commstest::gNowMs) >= loaded || host.link.CountNumDevices() == 0 ||
                                    client.m_connectedSlot[0] == 0;
                         },
                         100));
        ASSERT_EQ(host.link.CountNumDevices(), 1u) << "the host dropped the client";
        ASSERT_EQ(client.m_connectedSlot[0], 1) << "the client dropped the host";
        // Loaded: both play on, and a side that then vanishes is still noticed in time.
        loading = false;
        ASSERT_TRUE(PlayPastTheGrace(clock, host, client));
        EXPECT_EQ(host.link.CountNumDevices(), 1u) << "the host dropped the client after the load";
        EXPECT_EQ(client.m_connectedSlot[0], 1) << "the client dropped the host after the load";
        uint32_t const left = static_cast<uint32_t>(commstest::gNowMs);
        ASSERT_TRUE(Pump(clock, {&host.link}, [&] { return host.link.CountNumDevices() == 0; }, 100));
        EXPECT_LE(static_cast<uint32_t>(commstest::gNowMs) - left, 10000u);
    }
}

TEST(WlanLink, PeerSendingGarbageIsDroppedAndAFloodNeverHoldsTheFrame)
{
    LoopbackLinks loopback;
    FakeClock clock;
    uint16_t const port = vntest::FreeLoopbackUdpPort();
    Host host(port);
    ASSERT_TRUE(host.link.StartServer(true));
    vnf::net::SocketHandle fd = vnf::net::Open(vnf::net::Protocol::Udp);
    vnf::net::Address const to{vnf::net::kLoopbackIp, port};
    auto const sendMany = [&](uint8_t type, int count) {
        uint8_t d[14] = {};
        d[13] = type;
        for (int i = 0; i < count; ++i)
            vnf::net::SendTo(fd, d, sizeof d, to);
    };
    ASSERT_TRUE(RawHandshake(clock, host, fd, to));
    ASSERT_TRUE(Pump(clock, {&host.link}, [&] { return host.link.CountNumDevices() == 1; }));

    // Packets of no known type: counted, and past the limit the peer is gone.
    sendMany(9, 100);
    ASSERT_TRUE(Pump(clock, {&host.link}, [&] { return host.link.CountNumDevices() == 0; }));
    EXPECT_EQ(host.link.m_connectedSlot[0], 0);

    // A stranger's flood: every update ends, and a real client still gets in.
    sendMany(9, 3000);
    host.link.update();
    CWlanIPhone client(false);
    ASSERT_TRUE(ConnectClient(clock, host, client, port));
    EXPECT_EQ(client.m_connectionId, 1);
    vnf::net::Close(fd);
}

} // namespace

// No engine device and no clock installed (a headless peer): the link's own monotonic clock
// moves its resends on, so the connect request, which the host admits on its first arrival and
// answers on its second, is answered and the client gets its id. Opened the way the application
// opens it: the host on a port the system gives, the client towards the host's address.
TEST(WlanLink, WithoutTheDeviceClockTheApplicationsLinkConnectsOnTheMonotonicClock)
{
    LoopbackLinks loopback;
    ASSERT_FALSE(HasSystemTimeSource());
    CWlanIPhone host(false);
    host.m_port = 0;
    ASSERT_TRUE(host.Start(true, nullptr, 0, false));
    EXPECT_NE(host.m_port, 0) << "the port the system gave is announced";
    EXPECT_TRUE(host.m_connected) << "the host counts as connected";
    EXPECT_EQ(host.GetConnectionId(), 0);
    CWlanIPhone client(false);
    ASSERT_TRUE(client.Start(false, "127.0.0.1", host.m_port, true));
    EXPECT_EQ(client.GetLinkState(), CWlanIPhone::kDiscovering) << "the first request is sent at once";
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (client.GetConnectionId() < 1 && std::chrono::steady_clock::now() < deadline) {
        host.update();
        client.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(client.m_connectionId, 1);
    EXPECT_EQ(host.CountNumDevices(), 1u);
    // Both ways carry reliable messages from here on.
    unsigned char const hello[] = {7, 1, 2};
    ASSERT_TRUE(client.PutCustomMessageInQueue(hello, sizeof hello, 0, true));
    unsigned len = 0;
    unsigned char slot = 99;
    unsigned char* got = nullptr;
    while (!got && std::chrono::steady_clock::now() < deadline) {
        host.update();
        client.update();
        got = host.GetCustomMessageInQueue(len, slot);
    }
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(len, sizeof hello);
    EXPECT_EQ(slot, 0);
}
