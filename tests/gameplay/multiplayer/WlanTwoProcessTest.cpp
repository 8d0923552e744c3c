// Two processes on 127.0.0.1: the host in a child process, the client in the test's own, and
// between them the test's lossy relay. The client finds the host through the relay, connects,
// and sends 10,000 reliable messages that must arrive exactly once (in arrival order: the
// format's one sequence counter for all destinations gives no order per peer); the host
// answers every hundredth so that traffic flows both ways. The transport clock is shared
// memory that the client side advances only after the host has made a round of progress, so
// a slow machine slows the test down instead of timing out the peers.
#include "Core/SystemTime.h"
#include "LossyRelay.h"
#include "Multiplayer/Net/CWlanIPhone.h"
#include "support/FreePort.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kMessages = 10000;

struct Shared {
    std::atomic<int32_t> now;
    std::atomic<uint32_t> hostRounds;
    std::atomic<uint32_t> received;
    std::atomic<uint32_t> outOfOrder;
    std::atomic<uint32_t> repliesSent;
    std::atomic<int32_t> failure;
    std::atomic<int32_t> stop;
};

Shared* gShared = nullptr;

int32_t SharedNow()
{
    return gShared->now.load();
}

// The child: a host that checks what arrives, answers every hundredth message, and stops by
// itself when everything arrived, when told to, or after two minutes.
[[noreturn]] void RunHost(uint16_t port)
{
    CWlanIPhone host(false);
    host.m_port = port;
    int status = host.StartServer(true) ? 0 : 3;
    std::vector<uint8_t> seen(kMessages, 0);
    uint32_t count = 0;
    uint32_t highest = 0;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (status == 0 && !gShared->stop.load() && std::chrono::steady_clock::now() < deadline) {
        host.update();
        unsigned len = 0;
        unsigned char slot = 0;
        while (unsigned char* p = host.GetCustomMessageInQueue(len, slot)) {
            uint32_t index = 0;
            if (len != 4)
                status = 4;
            std::memcpy(&index, p, sizeof index);
            if (index >= kMessages || seen[index]++)
                status = 5;
            if (index < highest)
                gShared->outOfOrder.fetch_add(1);
            highest = std::max(highest, index);
            gShared->received.store(++count);
            if (index % 100 == 0 && host.PutCustomMessageInQueue(p, 4, slot, true))
                gShared->repliesSent.fetch_add(1);
        }
        gShared->hostRounds.fetch_add(1);
        std::this_thread::yield();
    }
    if (status != 0)
        gShared->failure.store(status);
    _exit(status);
}

TEST(WlanTwoProcesses, TenThousandReliableMessagesThroughALossyRelayArriveExactlyOnce)
{
    void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    gShared = new (memory) Shared{};
    gShared->now.store(1000);
    SystemTimeSource const oldClock = SetSystemTimeSource(&SharedNow);
    std::string const oldBind = CWlanIPhone::s_bindAddress;
    CWlanIPhone::s_bindAddress = "127.0.0.1";

    uint16_t const hostPort = vntest::FreeLoopbackUdpPort();
    pid_t const child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        RunHost(hostPort);

    commstest::Relay relay;
    relay.fd = vnf::net::Open(vnf::net::Protocol::Udp);
    relay.self = {vnf::net::kLoopbackIp, 0};
    vnf::net::Bind(relay.fd, relay.self);
    vnf::net::LocalAddress(relay.fd, relay.self);
    relay.a = {vnf::net::kLoopbackIp, hostPort};

    // The client is given the relay as its host address: discovery goes straight to it.
    CWlanIPhone client(false);
    std::strcpy(client.m_hostAddress, "127.0.0.1");
    client.m_port = relay.self.port;
    client.StartClient();
    client.DiscoverServers();

    uint32_t sent = 0;
    uint32_t replies = 0;
    uint32_t lastHostRounds = gShared->hostRounds.load();
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    while (gShared->received.load() < kMessages && gShared->failure.load() == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        relay.Pump();
        client.update();
        if (client.m_connected)
            client.GetConnectionId();
        if (client.m_connectionId != -1) {
            // Keep a window's worth ahead of what the host has received.
            while (sent < kMessages && sent < gShared->received.load() + 64) {
                if (!client.PutCustomMessageInQueue(reinterpret_cast<unsigned char*>(&sent), 4, 0, true))
                    break;
                ++sent;
            }
        }
        unsigned n = 0;
        unsigned char slot = 0;
        while (client.GetCustomMessageInQueue(n, slot))
            ++replies;
        // Time moves on only once the host has had a round since it last moved.
        uint32_t const rounds = gShared->hostRounds.load();
        if (rounds != lastHostRounds) {
            lastHostRounds = rounds;
            gShared->now.fetch_add(10);
        } else {
            std::this_thread::yield();
        }
    }
    uint32_t const received = gShared->received.load();
    gShared->stop.store(1);
    int status = -1;
    auto const waitUntil = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > waitUntil) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    vnf::net::Close(relay.fd);
    SetSystemTimeSource(oldClock);
    CWlanIPhone::s_bindAddress = oldBind;

    EXPECT_EQ(received, kMessages);
    EXPECT_EQ(gShared->failure.load(), 0) << "4: wrong length, 5: unknown or twice";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_GT(relay.dropped, 0u);
    EXPECT_GT(relay.duplicated, 0u);
    EXPECT_GT(relay.reordered, 0u);
    EXPECT_GT(gShared->outOfOrder.load(), 0u);
    // The host's answers came back too (the last ones may still be on their way).
    EXPECT_GT(replies, 0u);
    munmap(memory, sizeof(Shared));
    gShared = nullptr;
}

} // namespace
