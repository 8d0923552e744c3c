// Two transports on real UDP sockets on 127.0.0.1, talking through a relay of the test's own
// that drops, duplicates and reorders datagrams. One thread drives everything; the transport
// time is a fake clock advanced per round, so resends do not wait for real time.
#include "CommsTestSupport.h"
#include "LossyRelay.h"
#include "UdpLoopback.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <random>

using commstest::FakeClock;
using commstest::OpenLoopbackSocket;
using commstest::Relay;
using commstest::UdpComms;

namespace {

TEST(CommsLoopback, ReliableMessagesArriveExactlyOnceThroughALossyRelay)
{
    FakeClock clock;
    UdpComms host, client;
    Relay relay;
    vnf::net::Address hostAddr, clientAddr;
    host.fd = OpenLoopbackSocket(hostAddr);
    client.fd = OpenLoopbackSocket(clientAddr);
    relay.fd = OpenLoopbackSocket(relay.self);
    ASSERT_GE(host.fd, 0);
    ASSERT_GE(client.fd, 0);
    ASSERT_GE(relay.fd, 0);
    host.peer = client.peer = relay.self;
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
        vnf::net::PollEntry fds[3] = {{relay.fd, vnf::net::kReadable, 0},
                                      {host.fd, vnf::net::kReadable, 0},
                                      {client.fd, vnf::net::kReadable, 0}};
        vnf::net::PollAll(fds, 3, 2);
        relay.Pump();
        vnf::net::PollAll(fds + 1, 2, 2);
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
    vnf::net::Close(host.fd);
    vnf::net::Close(client.fd);
    vnf::net::Close(relay.fd);
}

} // namespace
