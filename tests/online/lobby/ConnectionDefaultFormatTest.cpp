// The default format of the connection against the test's own peer on 127.0.0.1: one length
// byte, command letters, byte-length texts; a message longer than its length byte can say is
// not sent at all.
#include "LoopbackTcp.h"
#include "online/lobby/Connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace online;

using Bytes = std::vector<uint8_t>;

namespace {

TEST(ConnectionDefaultFormat, RequestsAndRepliesWithOneLengthByte)
{
    lobbytest::LoopbackTcp peer;
    char host[] = "127.0.0.1";
    Connection c(host, peer.port);
    char name[] = "AB";
    c.setName(name);
    auto const start = std::chrono::steady_clock::now();
    while (c.connect() != 1 && c.getConnectState() != Connection::kFailed &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::yield();
    ASSERT_TRUE(c.isConnected());
    ASSERT_TRUE(peer.Accept());
    Bytes const establish = peer.Read(14);
    ASSERT_EQ(establish.size(), 14u);
    EXPECT_EQ(Bytes(establish.begin(), establish.begin() + 3), (Bytes{6, 's', 'w'}));
    EXPECT_EQ(Bytes(establish.begin() + 7, establish.begin() + 10), (Bytes{6, 's', 'r'}));
    // The same value in both: the random number plus the name's bytes.
    EXPECT_EQ(Bytes(establish.begin() + 3, establish.begin() + 7), Bytes(establish.begin() + 10, establish.end()));

    char login[] = "abc";
    c.sendLoginPackage(login);
    EXPECT_EQ(peer.Read(8), (Bytes{7, 'g', 'r', 'i', 3, 'a', 'b', 'c'}));
    c.sendListSessionsAllPackage(2, 0x01020304);
    EXPECT_EQ(peer.Read(10), (Bytes{9, 'g', 'r', 'l', 2, 1, 2, 3, 4, 'a'}));
    c.sendCreateSessionPackage(login, nullptr, 0);
    // Without data a single space is sent.
    EXPECT_EQ(peer.Read(10), (Bytes{9, 'g', 'r', 'c', 3, 'a', 'b', 'c', 1, ' '}));

    // Too long for one length byte: dropped, and the next request still goes out whole.
    std::vector<char> data(255, 'd');
    c.sendListSessionsByDataPackage(1, 0, data.data(), static_cast<int>(data.size()));
    c.sendLeaveSessionPackage();
    EXPECT_EQ(peer.Read(4), (Bytes{3, 'g', 'r', 'q'}));

    peer.Write({3, 'x', 'y', 'z'});
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (c.incomingCount() == 0 && c.isConnected() && std::chrono::steady_clock::now() < until)
        c.receiveDataLen();
    std::unique_ptr<DataPacket> p(c.getNextIncomingPacket());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getMessageLen(), 3);
    EXPECT_EQ(std::memcmp(p->getMessageBody(), "xyz", 3), 0);

    // The peer closing while a length is awaited answers 0 here.
    peer.CloseClient();
    int r = 1;
    while (c.isConnected() && std::chrono::steady_clock::now() < until)
        r = c.receiveDataLen();
    EXPECT_FALSE(c.isConnected());
    EXPECT_EQ(r, 0);
}

} // namespace
