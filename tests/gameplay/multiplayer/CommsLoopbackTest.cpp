// Two transports on real UDP sockets on 127.0.0.1, talking through a relay of the test's own
// that drops, duplicates and reorders datagrams. One thread drives everything; the transport
// time is a fake clock advanced per round, so resends do not wait for real time.
#include "CommsTestSupport.h"
#include "LossyRelay.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <random>

using commstest::FakeClock;
using commstest::Relay;

namespace {

int OpenLoopbackSocket(sockaddr_in& bound)
{
    int const fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A transport whose link is one UDP socket that sends everything to the relay.
class UdpComms : public Comms {
public:
    int fd = -1;
    sockaddr_in relay{};
    bool SendData(unsigned char* data, unsigned len, unsigned char, bool) override
    {
        sendto(fd, data, len, 0, reinterpret_cast<sockaddr const*>(&relay), sizeof relay);
        return true;
    }
    // Reads what arrived without blocking; everything comes from the relay, i.e. from slot 0.
    void Poll()
    {
        unsigned char buf[2048];
        for (;;) {
            ssize_t const n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n < 0)
                break;
            OnDataRecv(buf, static_cast<unsigned>(n), 0);
        }
    }
    void Join()
    {
        AddDevice(new DeviceDetails, 0, false, false);
        m_connectedSlot[0] = 1;
        m_connectedCount = 1;
        m_connected = true;
    }
};

TEST(CommsLoopback, ReliableMessagesArriveExactlyOnceThroughALossyRelay)
{
    FakeClock clock;
    UdpComms host, client;
    Relay relay;
    sockaddr_in hostAddr{}, clientAddr{};
    host.fd = OpenLoopbackSocket(hostAddr);
    client.fd = OpenLoopbackSocket(clientAddr);
    relay.fd = OpenLoopbackSocket(relay.self);
    ASSERT_GE(host.fd, 0);
    ASSERT_GE(client.fd, 0);
    ASSERT_GE(relay.fd, 0);
    host.relay = client.relay = relay.self;
    relay.a = hostAddr;
    relay.b = clientAddr;
    host.m_host = true;
    host.Join();
    client.Join();

    constexpr uint32_t kToHost = 10000;
    constexpr uint32_t kToClient = 2000;
    uint32_t sentToHost = 0, sentToClient = 0;
    std::vector<uint8_t> seenByHost(kToHost, 0), seenByClient(kToClient, 0);
    uint32_t receivedByHost = 0, receivedByClient = 0, duplicates = 0, outOfOrder = 0;
    uint32_t lastAtHost = 0;

    auto const sendSome = [](UdpComms& c, uint32_t& next, uint32_t total, uint8_t tag) {
        // Keep the send window busy, no more: the resend list stays small.
        while (next < total && c.ResendCount(0) < Comms::kWindow) {
            uint8_t payload[40];
            std::memset(payload, tag, sizeof payload);
            std::memcpy(payload, &next, 4);
            c.PutCustomMessageInQueue(payload, sizeof payload, 0, true);
            ++next;
        }
    };
    auto const drain = [&](UdpComms& c, std::vector<uint8_t>& seen, uint32_t& received, uint8_t tag, bool host) {
        unsigned len = 0;
        unsigned char slot = 0;
        while (unsigned char* p = c.GetCustomMessageInQueue(len, slot)) {
            ASSERT_EQ(len, 40u);
            ASSERT_EQ(p[39], tag);
            uint32_t index = 0;
            std::memcpy(&index, p, 4);
            ASSERT_LT(index, seen.size());
            if (seen[index]++)
                ++duplicates;
            else
                ++received;
            if (host) {
                if (index < lastAtHost)
                    ++outOfOrder;
                lastAtHost = index;
            }
        }
    };

    // Bounded by progress and a generous wall-clock limit, never by a count assuming speed.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int32_t lastPing = commstest::gNowMs;
    while ((receivedByHost < kToHost || receivedByClient < kToClient || client.GetConnectionId() < 0) &&
           std::chrono::steady_clock::now() < deadline) {
        clock.Advance(50);
        client.GetConnectionId();
        sendSome(client, sentToHost, kToHost, 0xC1);
        sendSome(host, sentToClient, kToClient, 0x40);
        if (commstest::gNowMs - lastPing >= 1000) {
            host.SendPings();
            lastPing = commstest::gNowMs;
        }
        host.update();
        client.update();
        pollfd fds[3] = {{relay.fd, POLLIN, 0}, {host.fd, POLLIN, 0}, {client.fd, POLLIN, 0}};
        poll(fds, 3, 2);
        relay.Pump();
        poll(fds + 1, 2, 2);
        host.Poll();
        client.Poll();
        drain(host, seenByHost, receivedByHost, 0xC1, true);
        drain(client, seenByClient, receivedByClient, 0x40, false);
        if (HasFatalFailure())
            break;
    }
    EXPECT_EQ(receivedByHost, kToHost);
    EXPECT_EQ(receivedByClient, kToClient);
    EXPECT_EQ(duplicates, 0u);
    EXPECT_EQ(client.GetConnectionId(), 1);
    EXPECT_GT(relay.dropped, 0u);
    EXPECT_GT(relay.duplicated, 0u);
    EXPECT_GT(relay.reordered, 0u);
    // The relay's losses and reordering show as out-of-order arrivals: the format carries no
    // per-destination order, so delivery is exactly once, in arrival order.
    EXPECT_GT(outOfOrder, 0u);
    // Pings went round alongside (their measuring is shown with an exact clock elsewhere).
    EXPECT_GT(host.m_pingCounter, 0u);
    RecordProperty("relayed", static_cast<int>(relay.total));
    close(host.fd);
    close(client.fd);
    close(relay.fd);
}

} // namespace
