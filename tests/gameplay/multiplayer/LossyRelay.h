#pragma once
// A relay of the test's own on 127.0.0.1 between two peers a and b: of the datagrams it passes
// on it drops 20%, holds back 10% to send after later ones and sends 10% twice. A peer b left
// unnamed is the first sender that is not a.
#include "vnf/net/Socket.h"

#include <cstdint>
#include <deque>
#include <random>
#include <utility>
#include <vector>

namespace commstest {

struct Relay {
    vnf::net::SocketHandle fd = vnf::net::kNoSocket;
    vnf::net::Address self, a, b;
    std::mt19937 rng{20261214};
    // Datagrams held back to be sent after later ones.
    std::deque<std::pair<std::vector<uint8_t>, vnf::net::Address>> held;
    unsigned dropped = 0, duplicated = 0, reordered = 0, total = 0;

    void Send(std::vector<uint8_t> const& d, vnf::net::Address const& to) { vnf::net::SendTo(fd, d.data(), d.size(), to); }
    void Pump()
    {
        unsigned char buf[2048];
        vnf::net::Address from;
        for (;;) {
            long const n = vnf::net::RecvFrom(fd, buf, sizeof buf, &from, vnf::net::kDontWait);
            if (n < 0)
                break;
            ++total;
            // A peer b not named yet is the first sender that is not a.
            if (b.port == 0 && from.port != a.port)
                b = from;
            vnf::net::Address const& to = from.port == a.port ? b : a;
            std::vector<uint8_t> d(buf, buf + n);
            unsigned const roll = rng() % 100;
            if (roll < 20) {
                ++dropped;
                continue;
            }
            if (roll < 30) {
                ++reordered;
                held.emplace_back(std::move(d), to);
                continue;
            }
            Send(d, to);
            if (roll < 40) {
                ++duplicated;
                Send(d, to);
            }
        }
        // Release held datagrams behind the ones just passed on.
        while (held.size() > 4 || (!held.empty() && rng() % 2)) {
            Send(held.front().first, held.front().second);
            held.pop_front();
        }
    }
};

} // namespace commstest
