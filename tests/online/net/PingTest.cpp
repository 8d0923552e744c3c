// The lobby ping: the Internet checksum, the exact echo request, which replies count, the
// thread's start and stop, and a live ping of the loopback host where the system allows an
// unprivileged ICMP socket.
#include "online/net/VNQuorixPing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

using namespace online;

namespace {

unsigned short Checksum(std::vector<unsigned char> const& bytes)
{
    std::vector<unsigned short> words((bytes.size() + 1) / 2);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    return VNQuorixPing::in_cksum(words.data(), static_cast<int>(bytes.size()));
}

TEST(Ping, InternetChecksum)
{
    EXPECT_EQ(Checksum({0xFF, 0xFF}), 0);
    EXPECT_EQ(Checksum({0x00, 0x00}), 0xFFFF);
    // RFC 1071's example words 0001 f203 f4f5 f6f7 sum to 0xddf2 (folded), as bytes in order.
    std::vector<unsigned char> rfc = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    unsigned short sum = Checksum(rfc);
    unsigned short const expected = static_cast<unsigned short>(~0xf2dd & 0xFFFF); // little-endian words
    EXPECT_EQ(sum, expected);
    EXPECT_EQ(Checksum({0x01}), static_cast<unsigned short>(~0x0001 & 0xFFFF)); // odd last byte alone
}

TEST(Ping, EchoRequestBytes)
{
    unsigned char echo[VNQuorixPing::kEchoBytes];
    VNQuorixPing::BuildEchoRequest(echo, 123, 1, 0x01020304);
    EXPECT_EQ(echo[0], 8);
    EXPECT_EQ(echo[1], 0);
    EXPECT_EQ(echo[4] | echo[5] << 8, 123);
    EXPECT_EQ(echo[6] | echo[7] << 8, 1);
    EXPECT_EQ(echo[8] | echo[9] | echo[10] | echo[11], 0);
    EXPECT_EQ(echo[12], 0x04);
    EXPECT_EQ(echo[15], 0x01);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(echo[16 + i], 32 + i);
    // The whole request, checksum included, sums to 0xFFFF (its checksum is 0).
    EXPECT_EQ(Checksum(std::vector<unsigned char>(echo, echo + sizeof echo)), 0);
}

TEST(Ping, WhichRepliesCount)
{
    unsigned char echo[VNQuorixPing::kEchoBytes];
    VNQuorixPing::BuildEchoRequest(echo, 123, 7, 5555);
    echo[0] = 0; // as a datagram ICMP socket delivers the reply
    EXPECT_EQ(VNQuorixPing::ParseEchoReply(echo, sizeof echo), 5555);
    echo[0] = 8;
    EXPECT_EQ(VNQuorixPing::ParseEchoReply(echo, sizeof echo), -2);
    // With the IPv4 header in front (raw sockets): only this program's identifier counts.
    std::vector<unsigned char> raw(20, 0);
    raw[0] = 0x45;
    raw.insert(raw.end(), echo, echo + sizeof echo);
    raw[20] = 0;
    EXPECT_EQ(VNQuorixPing::ParseEchoReply(raw.data(), static_cast<int>(raw.size())), 5555);
    raw[24] = 124;
    EXPECT_EQ(VNQuorixPing::ParseEchoReply(raw.data(), static_cast<int>(raw.size())), -2);
    EXPECT_EQ(VNQuorixPing::ParseEchoReply(echo, 10), -2);
    EXPECT_EQ(VNQuorixPing::ParseEchoReply(nullptr, 48), -2);
}

TEST(Ping, StartStopAndALoopbackRoundTrip)
{
    VNQuorixPing never("127.0.0.1", 0);
    EXPECT_EQ(never.Stop(), 0); // never started: returns at once
    VNQuorixPing nohost(nullptr, 0);
    EXPECT_EQ(nohost.Start(), -1);
    VNQuorixPing negative("127.0.0.1", -1);
    EXPECT_EQ(negative.Start(), -1);

    VNQuorixPing ping("127.0.0.1", 0);
    int const first = VNQuorixPing::NextSequence();
    if (ping.Start() != 0) {
        // The system refuses unprivileged ICMP sockets here: there is no ping, as on such devices.
        EXPECT_EQ(ping.GetState(), VNQuorixPing::STATE_IDLE);
        GTEST_SKIP() << "no ICMP datagram socket allowed";
    }
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ping.GetRoundTrip() < 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(ping.GetRoundTrip(), 0);
    EXPECT_EQ(ping.GetState(), VNQuorixPing::STATE_PAUSING);
    EXPECT_GT(VNQuorixPing::NextSequence(), first);
    EXPECT_EQ(ping.Stop(), 0);
    EXPECT_EQ(ping.GetState(), VNQuorixPing::STATE_IDLE);
    EXPECT_FALSE(ping.IsCurrectThreadRunning());
}

} // namespace
