// The player service under 10, 100 and 500 clients at once on loopback, each logged in as a
// player of its own and sending, one connection per request as the game does, a user-data
// write (with a request id) then a read, for 2 s. Counters: requests per second, the 99th
// percentile time of a request and the share of requests that failed. The anchor is a
// loopback responder that answers every request at once without looking at it, under the
// same clients: "of_anchor" is the service's requests per second over the anchor's.
// Goals: at least 1,000 requests/s with 500 clients, under 1% failed.
#include "online/service/ServiceTestKit.h"
#include "vnf/net/Socket.h"
#include "vntools/PlayerService.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMostClients = 500;
constexpr auto kRun = std::chrono::seconds(2);

using servicetest::AskRaw;
using servicetest::ReplyValue;

struct Player {
    std::string uid;
    std::string sid;
};

// The service on a fresh database, with the players logged in once for every run.
struct Service {
    std::string path = "/tmp/vn_bench_players_" + std::to_string(getpid()) + ".db";
    std::unique_ptr<vntools::PlayerService> service;
    std::vector<Player> players;
    Service()
    {
        for (char const* suffix : {"", "-wal", "-shm"})
            std::remove((path + suffix).c_str());
        vntools::PlayerService::Settings settings;
        settings.databasePath = path;
        settings.seconds = 600;
        service = std::make_unique<vntools::PlayerService>(settings);
        service->Start();
        players.resize(kMostClients);
        std::vector<std::thread> logins;
        for (int t = 0; t < 8; ++t)
            logins.emplace_back([this, t] {
                for (int i = t; i < kMostClients; i += 8) {
                    std::string const name = "p" + std::to_string(i);
                    AskRaw(service->Port(), "f|11|i|42|u|" + name + "|p|pw|e|e@example.invalid|c|FR|ef|0|o|0|");
                    std::string const reply = AskRaw(service->Port(), "f|15|i|42|u|" + name + "|p|pw|");
                    players[static_cast<std::size_t>(i)] = {ReplyValue(reply, "u"), ReplyValue(reply, "sid")};
                }
            });
        for (std::thread& t : logins)
            t.join();
    }
    ~Service()
    {
        service.reset();
        for (char const* suffix : {"", "-wal", "-shm"})
            std::remove((path + suffix).c_str());
    }
};

Service& Shared()
{
    static Service s;
    return s;
}

// A responder that answers at once, one thread per connection.
struct Anchor {
    vnf::net::SocketHandle listener = vnf::net::Open(vnf::net::Protocol::Tcp);
    uint16_t port = 0;
    std::atomic<bool> stop{false};
    std::thread acceptor;
    Anchor()
    {
        vnf::net::Address at{vnf::net::kLoopbackIp, 0};
        vnf::net::Bind(listener, at);
        vnf::net::Listen(listener, 1024);
        vnf::net::LocalAddress(listener, at);
        port = at.port;
        acceptor = std::thread([this] {
            while (!stop) {
                if (vnf::net::Poll(listener, vnf::net::kReadable, 50) <= 0)
                    continue;
                vnf::net::SocketHandle c = vnf::net::Accept(listener);
                if (c == vnf::net::kNoSocket)
                    continue;
                std::thread([c]() mutable {
                    char buffer[4096];
                    vnf::net::Recv(c, buffer, sizeof buffer);
                    static char const reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nf|66|r|s|";
                    vnf::net::Send(c, reply, sizeof reply - 1);
                    vnf::net::Close(c);
                }).detach();
            }
        });
    }
    ~Anchor()
    {
        stop = true;
        acceptor.join();
        vnf::net::Close(listener);
    }
};

// Runs the clients for kRun against port and fills the counters.
void Drive(benchmark::State& state, uint16_t port)
{
    int const clients = static_cast<int>(state.range(0));
    Service& shared = Shared();
    std::atomic<long> done{0};
    std::atomic<long> failed{0};
    std::mutex lock;
    std::vector<double> times;
    for (auto _ : state) {
        auto const end = Clock::now() + kRun;
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                Player const& me = shared.players[static_cast<std::size_t>(c)];
                std::vector<double> mine;
                for (long n = 0; Clock::now() < end; ++n) {
                    std::string const tail = "|sid|" + me.sid + "|";
                    bool const write = n % 2 == 0;
                    std::string const text =
                        write ? "f|66|i|42|u|" + me.uid + "|k|score|d|" + std::to_string(n) + tail + "rid|" +
                                    std::to_string(c) + "-" + std::to_string(n) + "|"
                              : "f|65|i|42|u|" + me.uid + "|k|score" + tail;
                    auto const start = Clock::now();
                    std::string const reply = AskRaw(port, text);
                    mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                    ++done;
                    if (reply.find("|r|s|") == std::string::npos)
                        ++failed;
                }
                std::lock_guard<std::mutex> hold(lock);
                times.insert(times.end(), mine.begin(), mine.end());
            });
        for (std::thread& t : threads)
            t.join();
    }
    std::sort(times.begin(), times.end());
    double const seconds = std::chrono::duration<double>(kRun).count() * static_cast<double>(state.iterations());
    state.counters["requests_per_s"] = static_cast<double>(done) / seconds;
    state.counters["p99_ms"] = times.empty() ? 0.0 : times[times.size() * 99 / 100];
    state.counters["failed_pct"] = done ? 100.0 * static_cast<double>(failed) / static_cast<double>(done) : 0.0;
}

std::map<int, double> g_anchorRate;

void BM_Anchor(benchmark::State& state)
{
    Anchor anchor;
    Drive(state, anchor.port);
    g_anchorRate[static_cast<int>(state.range(0))] = state.counters["requests_per_s"];
}

void BM_PlayerService(benchmark::State& state)
{
    Drive(state, Shared().service->Port());
    double const anchor = g_anchorRate[static_cast<int>(state.range(0))];
    state.counters["of_anchor"] = anchor > 0 ? state.counters["requests_per_s"] / anchor : 0.0;
}

BENCHMARK(BM_Anchor)->Arg(10)->Arg(100)->Arg(500)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayerService)->Arg(10)->Arg(100)->Arg(500)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
