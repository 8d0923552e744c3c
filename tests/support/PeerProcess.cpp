/*
 * Plays a match between two further processes of this same test binary, each started with a filter
 * that picks its peer test. The peers report through their output, in lines that begin with "PEER"
 * and a keyword. The host starts first, because the client needs the port from its "listening"
 * line.
 */
#include "support/PeerProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

namespace vntest {

std::string SelfPath()
{
    // readlink adds no terminator, so the length comes from its result; a failure gives an empty
    // path.
    char path[4096] = {};
    ssize_t const n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

std::unique_ptr<RunningProgram> StartPeer(std::string const& peerTest, ProcessOptions const& options)
{
    return std::make_unique<RunningProgram>(std::vector<std::string>{SelfPath(), "--gtest_filter=" + peerTest}, options);
}

std::string PeerSaid(std::string const& output, std::string const& what)
{
    std::string const key = "PEER " + what + " ";
    std::size_t const at = output.find(key);
    if (at == std::string::npos)
        return {};
    std::size_t const from = at + key.size();
    // Ends at the newline. If there is none yet, the count is huge and substr stops at the end of
    // the output, which may cut the value short.
    return output.substr(from, output.find('\n', from) - from);
}

std::map<std::string, int> PeerResult(std::string const& output)
{
    std::map<std::string, int> fields;
    std::istringstream line(PeerSaid(output, "result"));
    std::string word;
    while (line >> word) {
        std::size_t const eq = word.find('=');
        // "score=3" gives fields["score"] = 3; a word without "=" is skipped, a repeated name
        // keeps its last value, and text that is no number gives 0.
        if (eq != std::string::npos)
            fields[word.substr(0, eq)] = std::atoi(word.c_str() + eq + 1);
    }
    return fields;
}

void PlayPeerMatch(PeerStarter const& start, std::chrono::seconds hostLimit, PeerMatch& match)
{
    // A failed ASSERT returns from this function only, so the match may be left partly filled.
    ASSERT_FALSE(SelfPath().empty());
    match.host = start("host", "0");
    ASSERT_TRUE(match.host->Started());
    ASSERT_TRUE(match.host->WaitForOutput("PEER listening ", std::chrono::seconds(60))) << match.host->Output();
    // The whole line, so that the port is read whole: the output may come in pieces.
    auto const lineEnded = [&] {
        std::string const& out = match.host->Output();
        return out.find('\n', out.find("PEER listening ")) != std::string::npos;
    };
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!lineEnded() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Takes in what the host has written since, so that lineEnded can change.
        match.host->ReadAvailable();
    }
    ASSERT_TRUE(lineEnded()) << match.host->Output();
    match.client = start("client", PeerSaid(match.host->Output(), "listening"));
    ASSERT_TRUE(match.client->Started());
    match.hostStatus = match.host->Wait(hostLimit);
    match.clientStatus = match.client->Wait(std::chrono::seconds(30));
    EXPECT_EQ(match.hostStatus, 0) << match.host->Output();
    EXPECT_EQ(match.clientStatus, 0) << match.client->Output();
}

} // namespace vntest
