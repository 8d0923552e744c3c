// The match transport on loopback against plain UDP carrying the same 64-byte payloads. Both
// sides of a match send, so the host echoes every message back: acknowledgements then travel
// on the echoes, as in a running match. Goals: reliable throughput at least 0.5 times plain
// UDP (Burst items/s), and the transport's added latency per message under 1 ms (Echo time
// of the reliable run minus that of plain UDP, halved for one way).
#include "Core/SystemTime.h"
#include "Multiplayer/Net/CWlanIPhone.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace {

constexpr unsigned kPayload = 64;

// The game's clock is the engine device's timer; here the steady clock stands in for it.
int32_t SteadyMs()
{
    auto const since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

int LoopbackSocket(sockaddr_in& self)
{
    int const fd = socket(AF_INET, SOCK_DGRAM, 0);
    self = sockaddr_in{};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof self;
    bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof self);
    getsockname(fd, reinterpret_cast<sockaddr*>(&self), &len);
    return fd;
}

struct PlainPair {
    sockaddr_in a{}, b{};
    int fa = LoopbackSocket(a);
    int fb = LoopbackSocket(b);
    ~PlainPair()
    {
        close(fa);
        close(fb);
    }
    // Sends n payloads from a to b, b echoes each, a reads the echoes.
    void Exchange(unsigned n)
    {
        unsigned char payload[kPayload] = {1, 2, 3};
        unsigned char buf[2048];
        for (unsigned i = 0; i < n; ++i)
            sendto(fa, payload, sizeof payload, 0, reinterpret_cast<sockaddr*>(&b), sizeof b);
        sockaddr_in from{};
        // Non-blocking reads, waiting only when nothing is there, as the link reads.
        for (unsigned got = 0; got < n;) {
            socklen_t len = sizeof from;
            ssize_t const r = recvfrom(fb, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
            if (r < 0) {
                pollfd p{fb, POLLIN, 0};
                poll(&p, 1, 1000);
                continue;
            }
            sendto(fb, buf, static_cast<size_t>(r), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a), sizeof a);
            ++got;
        }
        for (unsigned got = 0; got < n;) {
            if (recv(fa, buf, sizeof buf, MSG_DONTWAIT) < 0) {
                pollfd p{fa, POLLIN, 0};
                poll(&p, 1, 1000);
                continue;
            }
            ++got;
        }
    }
};

// A host and a connected client on loopback.
struct MatchPair {
    std::unique_ptr<CWlanIPhone> host = std::make_unique<CWlanIPhone>(false);
    std::unique_ptr<CWlanIPhone> client = std::make_unique<CWlanIPhone>(false);
    bool ok = false;

    MatchPair()
    {
        SetSystemTimeSource(&SteadyMs);
        CWlanIPhone::s_discoveryAddress = "127.0.0.1";
        CWlanIPhone::s_bindAddress = "127.0.0.1";
        sockaddr_in free{};
        int const fd = LoopbackSocket(free);
        close(fd);
        host->m_port = client->m_port = ntohs(free.sin_port);
        if (!host->StartServer(true) || !client->DiscoverServers())
            return;
        auto const start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
            host->update();
            client->update();
            if (client->GetDevicesNo() > 0 && client->GetLinkState() == CWlanIPhone::kDiscovering)
                client->Connect(0);
            if (client->m_connected)
                client->GetConnectionId();
            if (client->m_connectionId != -1) {
                ok = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Sends n reliable payloads from client to host, the host echoes each reliably, until the
    // client has every echo back.
    void Exchange(unsigned n)
    {
        unsigned char payload[kPayload] = {1, 2, 3};
        for (unsigned i = 0; i < n; ++i)
            client->PutCustomMessageInQueue(payload, sizeof payload, 0, true);
        unsigned echoed = 0;
        unsigned back = 0;
        auto const start = std::chrono::steady_clock::now();
        while (back < n && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
            host->update();
            unsigned len = 0;
            unsigned char slot = 0;
            while (unsigned char* p = host->GetCustomMessageInQueue(len, slot)) {
                host->PutCustomMessageInQueue(p, len, slot, true);
                ++echoed;
            }
            client->update();
            while (client->GetCustomMessageInQueue(len, slot))
                ++back;
        }
    }
};

void BM_PlainUdpBurst(benchmark::State& state)
{
    PlainPair pair;
    unsigned const n = static_cast<unsigned>(state.range(0));
    for (auto _ : state)
        pair.Exchange(n);
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_ReliableBurst(benchmark::State& state)
{
    MatchPair pair;
    if (!pair.ok) {
        state.SkipWithError("no connection on loopback");
        return;
    }
    unsigned const n = static_cast<unsigned>(state.range(0));
    for (auto _ : state)
        pair.Exchange(n);
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_PlainUdpEcho(benchmark::State& state)
{
    PlainPair pair;
    for (auto _ : state)
        pair.Exchange(1);
}

void BM_ReliableEcho(benchmark::State& state)
{
    MatchPair pair;
    if (!pair.ok) {
        state.SkipWithError("no connection on loopback");
        return;
    }
    for (auto _ : state)
        pair.Exchange(1);
}

BENCHMARK(BM_PlainUdpBurst)->Arg(16)->UseRealTime();
BENCHMARK(BM_ReliableBurst)->Arg(16)->UseRealTime();
BENCHMARK(BM_PlainUdpEcho)->UseRealTime();
BENCHMARK(BM_ReliableEcho)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
