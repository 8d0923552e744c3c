#pragma once
// Another process of this test program, started by a test to play one side of an exchange (a
// match's host or client, a service the test kills): it runs only the test it is named for and
// says what it met in lines "PEER <what> <text>" on its output, which the starting test reads.
#include "support/Process.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace vntest {

// This test program's own file; empty when it cannot be told.
std::string SelfPath();

// A process of this test program that runs only the test peerTest ("Suite.Name") with the
// options' environment; Started() tells whether it could be started.
std::unique_ptr<RunningProgram> StartPeer(std::string const& peerTest, ProcessOptions const& options);

// The text after "PEER <what> " up to the end of its line in a peer's output; empty when not said.
std::string PeerSaid(std::string const& output, std::string const& what);

// The name=value fields of a peer's "PEER result ..." line; empty when it said none.
std::map<std::string, int> PeerResult(std::string const& output);

// Two peers of a match and how each ended (-1 when killed or still running at its limit).
struct PeerMatch {
    std::unique_ptr<RunningProgram> host;
    std::unique_ptr<RunningProgram> client;
    int hostStatus = -1;
    int clientStatus = -1;
};

// Starts the host (start("host", "0")), waits until it says "PEER listening <port>", starts the
// client on that port (start("client", port)) and waits for the host to end within hostLimit,
// then the client. A peer that does not start, or a host that never listens, fails the test
// fatally (call it under ASSERT_NO_FATAL_FAILURE); a peer that does not end well fails it.
using PeerStarter = std::function<std::unique_ptr<RunningProgram>(char const* role, std::string const& port)>;
void PlayPeerMatch(PeerStarter const& start, std::chrono::seconds hostLimit, PeerMatch& match);

} // namespace vntest
