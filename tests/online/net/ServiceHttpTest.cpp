// The service HTTP client and its socket against the test's own server on loopback: exact
// request bytes, replies by length, chunked or to the close, header parsing, refusals, the
// host cache and the look-up's and connect's deadlines.
#include "support/LoopbackHttpServer.h"
#include "online/net/CIPhoneSocket.h"
#include "online/net/VNQuorixHttp.h"
#include "online/port/QRApi.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

using namespace online;

namespace {

using onlinetest::LoopbackServer;

// Runs the transfer one step at a time until it ends (bounded by real time).
void Drive(VNQuorixHttp& http)
{
    // The loop gives up after 20 seconds, so a stuck transfer cannot hang the test. Nothing here
    // reports the time-out; the caller's own checks on the result have to show it.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (http.IsInProgress() && std::chrono::steady_clock::now() < deadline) {
        http.UpdateRequest();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The service port and the clock are set through static or global calls, so they outlive the
// objects of one test. TearDown puts both back; without it a later test would connect to a dead
// server's port or read a frozen time.
struct ServiceHttp : ::testing::Test {
    void SetUp() override { CIPhoneSocket::Startup(); }
    void TearDown() override
    {
        VNQuorixHttp::SetServicePort(80);
        QR_API_SET_CLOCK(nullptr);
    }
    // Uses the reported length, so zero bytes inside a body are kept. A failed transfer can leave
    // GetResponse null, as the refused connection further down shows, so check for an error before
    // calling this.
    std::string Body(VNQuorixHttp& http) { return std::string(http.GetResponse(), static_cast<std::size_t>(http.GetResponseLen())); }
};

TEST_F(ServiceHttp, GetWithALengthArrivingInTwoPieces)
{
    // The header announces 14 bytes, but the first piece ends after 6 of them ("f|15|r") and the
    // other 8 come in the second. The client has to go on reading until the length is met, not
    // stop at the first receive.
    LoopbackServer server(onlinetest::Replies{
        onlinetest::Reply{"HTTP/1.1 200 OK\r\nContent-Length: 14\r\nX-A: 1\r\n\r\nf|15|r", "|s|abcd|"}});
    // The server's port is known only once it is constructed, and the client needs it before it
    // sends, so this line stays between the two.
    VNQuorixHttp::SetServicePort(server.Port());
    VNQuorixHttp http("127.0.0.1", "2", "/s.php");
    http.sendByGet("/s.php", "b=ab");
    EXPECT_FALSE(http.IsSendByPost());
    Drive(http);
    ASSERT_FALSE(http.IsErrorOccurred());
    EXPECT_EQ(Body(http), "f|15|r|s|abcd|");
    // A zero byte follows the body and is not counted in GetResponseLen, so the reply can also be
    // read as a C string.
    EXPECT_EQ(http.GetResponse()[http.GetResponseLen()], 0);
    EXPECT_EQ(http.GetStatusCode(), 200);
    EXPECT_STREQ(http.GetStatusMessage(), "OK");
    std::string value;
    EXPECT_EQ(http.GetHeaderKey("X-A", value), 1);
    EXPECT_EQ(value, "1");
    EXPECT_EQ(http.GetSendPercentage(), 100);
    ASSERT_EQ(server.Requests().size(), 1u);
    // The "&v=2" comes from the constructor's second argument, which sendByGet adds after the
    // caller's query. The Host line carries no port even though the server is not on 80.
    EXPECT_EQ(server.Requests()[0], "GET /s.php?b=ab&v=2 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

TEST_F(ServiceHttp, RepliesByLengthChunkedOrToTheClose)
{
    // Each string in reply is one piece sent. A length of 2 keeps "ab" of "abcdef"; chunks of 5
    // and 3 bytes join to "helloabc" although they span two pieces; with neither header the body
    // runs until the server closes. A first line that is no status line does not stop
    // Content-Length from being used.
    struct Case {
        char const* name;
        std::vector<std::string> reply;
        std::string body;
    } const cases[] = {
        {"lower-case length", {"HTTP/1.1 200 OK\r\ncontent-length: 5\r\n\r\n", "hello"}, "hello"},
        {"length with extra bytes", {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nabcdef"}, "ab"},
        {"chunked", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", "3\r\nabc\r\n0\r\n\r\n"},
         "helloabc"},
        {"to the close", {"HTTP/1.1 200 OK\r\n\r\nplain ", "text"}, "plain text"},
        {"no status line", {"XYZ\r\nContent-Length: 2\r\n\r\nok"}, "ok"},
    };
    // The server hands out its replies in order, one to a request, so this loop and the one that
    // sends must walk the table the same way.
    onlinetest::Replies replies;
    for (Case const& c : cases)
        replies.push_back(c.reply);
    LoopbackServer server(replies);
    VNQuorixHttp::SetServicePort(server.Port());
    // One client serves all the cases, so a send must also drop the previous reply: a leftover
    // body or length would show up in the next case.
    VNQuorixHttp http("127.0.0.1", "2", "/s.php");
    for (Case const& c : cases) {
        http.sendByGetWithNoVer("/cfg.php", "b=x");
        Drive(http);
        EXPECT_FALSE(http.IsErrorOccurred()) << c.name;
        EXPECT_EQ(Body(http), c.body) << c.name;
    }
    // Unlike sendByGet, this call adds no "&v=2" to the query.
    EXPECT_EQ(server.Requests()[0], "GET /cfg.php?b=x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

TEST_F(ServiceHttp, PostAndItsExactBytes)
{
    // A length of 0 must end the transfer as soon as the header is in; a client waiting for body
    // bytes would run into Drive's deadline.
    LoopbackServer server(onlinetest::Replies{onlinetest::Reply{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}});
    VNQuorixHttp::SetServicePort(server.Port());
    VNQuorixHttp http("127.0.0.1", "2", "/s.php");
    http.sendByPost("/s.php", "b=ab");
    EXPECT_TRUE(http.IsSendByPost());
    Drive(http);
    EXPECT_FALSE(http.IsErrorOccurred());
    ASSERT_EQ(server.Requests().size(), 1u);
    // With POST the version goes into the body, not the URL, and the length counts it: "b=ab" and
    // "&v=2" make 4 + 4 = 8 bytes.
    EXPECT_EQ(server.Requests()[0], "POST /s.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-type: "
                                    "application/x-www-form-urlencoded\r\nContent-length: 8\r\n\r\nb=ab&v=2");
}

TEST_F(ServiceHttp, RequestTexts)
{
    // No transfer runs: only the bytes built are looked at.
    VNQuorixHttp http("h", "2", "/s.php");
    // A negative start asks for the whole file and writes no Range line. An end below the start,
    // as in 100 and 50, leaves the range open ("100-"), while 0 and 99 give both ends.
    struct Case {
        long from, to;
        char const* range;
    } const cases[] = {{-1, 0, ""}, {100, 50, "Range: bytes=100-\r\n"}, {0, 99, "Range: bytes=0-99\r\n"}};
    for (Case const& c : cases) {
        http.downloadFile("h", "/f.bin", nullptr, "r", c.from, c.to);
        std::string want = std::string("GET /f.bin HTTP/1.1\r\nHost:h\r\nReferer:r\r\nAccept:*/*\r\nUser-Agent:Mozilla/4.0 "
                                       "(compatible; MSIE 5.00; Windows 98)\r\nConnection:Keep-Alive\r\n") +
                           c.range + "\r\n";
        EXPECT_EQ(std::string(http.GetRequestData(), static_cast<std::size_t>(http.GetRequestLength())), want);
        // Ends the request just begun, so that the next downloadFile starts from an idle client.
        http.Cancel();
    }
    // Goes in as the size of the file data, the 3 bytes of "AVI", and comes back as the size of
    // the whole request, headers and multipart frame included. A caller that still needs the file
    // size must keep its own copy.
    int length = 3;
    http.sendVideoByPost("http://h/up.php", "b=q", "AVI", length, "clip.avi");
    std::string post(http.GetRequestData(), static_cast<std::size_t>(http.GetRequestLength()));
    EXPECT_EQ(length, static_cast<int>(post.size()));
    // The body holds the file here, so the query and the version travel in the URL, unlike with
    // sendByPost.
    EXPECT_NE(post.find("POST http://h/up.php?b=q&v=2 HTTP/1.1\r\nHost: h\r\n"), std::string::npos);
    EXPECT_NE(post.find("filename=\"clip.avi\"\r\nContent-Type: video/avi\r\n\r\nAVI\r\n------VN_HTTP_POST_AVI--\r\n"),
              std::string::npos);
    http.Cancel();

    // A GET that does not fit the request text is refused, never sent cut short.
    http.sendByGet("/s.php", std::string(1100, 'q').c_str());
    // The refusal shows at once, without one UpdateRequest step.
    EXPECT_TRUE(http.IsErrorOccurred());
    EXPECT_FALSE(http.IsInProgress());
    http.sendByGet(nullptr, "b=1"); // does nothing
    // Still true from the refused send above: the call with a null path returns before it resets
    // the error.
    EXPECT_TRUE(http.IsErrorOccurred());
}

TEST_F(ServiceHttp, StatusLineAndHeaders)
{
    VNQuorixHttp http("h", "2", "/s.php");
    std::string const header = "HTTP/1.1 404 Not Found\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\nNoColon\r\nX: y\r\n\r\n";
    // The header text is handed over directly, so parsing is tested without a socket.
    http.SetResponseHeader(header.c_str(), static_cast<int>(header.size()));
    EXPECT_EQ(http.GetStatusCode(), 404);
    EXPECT_STREQ(http.GetStatusMessage(), "Not Found");
    std::string value;
    // Of two headers with the same name the first is returned. The name must match in case, so
    // "set-cookie" gives 0, and the line without a colon is skipped without losing the "X" after
    // it.
    EXPECT_EQ(http.GetHeaderKey("Set-Cookie", value), 1);
    EXPECT_EQ(value, "a=1");
    EXPECT_EQ(http.GetHeaderKey("set-cookie", value), 0);
    EXPECT_EQ(http.GetHeaderKey("X", value), 1);
    VNQuorixHttp fresh("h", "2", "/s.php");
    std::string const broken = "HTTP/1.1\r\nA: b\r\n\r\n";
    fresh.SetResponseHeader(broken.c_str(), static_cast<int>(broken.size()));
    // A status line with no code leaves -1, so it cannot be mistaken for a real status.
    EXPECT_EQ(fresh.GetStatusCode(), -1);
    // The result is the index of the character, here 2. The second argument bounds the search:
    // with 2 only "ab" is looked at and 'c' is not found.
    EXPECT_EQ(VNQuorixHttp::ReadUntil("abc", 3, 'c'), 2);
    EXPECT_EQ(VNQuorixHttp::ReadUntil("abc", 2, 'c'), -1);
    EXPECT_EQ(VNQuorixHttp::ReadUntil(nullptr, 3, 'c'), -1);
}

TEST(ServiceSocket, LengthsAndChunks)
{
    // -1 means no usable length. It covers both a missing header and a number that does not fit an
    // int, such as 99999999999, which must not wrap round into a small length.
    struct Length {
        char const* header;
        int length;
    } const lengths[] = {{"HTTP/1.1 200 OK\r\nContent-Length: 12", 12},
                         {"HTTP/1.1 200 OK\r\ncontent-length:5\r\nX: 1", 5},
                         {"HTTP/1.1 200 OK\r\nX: 1", -1},
                         {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999", -1}};
    for (Length const& l : lengths)
        EXPECT_EQ(VNQuorixSocket::CalculateTotalLength(l.header), l.length) << l.header;
    EXPECT_TRUE(VNQuorixSocket::IsChunked("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked"));
    // The word counts only as the value of Transfer-Encoding, not in some other header.
    EXPECT_FALSE(VNQuorixSocket::IsChunked("HTTP/1.1 200 OK\r\nX: chunked"));
    // Sizes are hexadecimal, so "1a" is 26, and the text after the size on that line is ignored. A
    // chunk cut short yields the bytes that are there ("hel" of 5), and a size that is no number
    // yields nothing.
    struct Chunk {
        std::string body;
        std::string data;
    } const chunks[] = {
        {"5\r\nhello\r\n3\r\nabc\r\n0\r\n\r\n", "helloabc"},
        {"1a extension\r\n" + std::string(26, 'z') + "\r\n0\r\n\r\n", std::string(26, 'z')},
        {"no line break at all", ""},
        {"5\r\nhel", "hel"},
        {"zz\r\nabc", ""},
    };
    for (Chunk const& c : chunks)
        EXPECT_EQ(VNQuorixSocket::ParseChunkedContent(c.body), c.data) << c.body;
}

// The clock is installed as a plain function pointer, which can carry no state, so the time it
// returns lives here.
int g_now = 0;
int TestClock()
{
    return g_now;
}

TEST_F(ServiceHttp, RefusedConnectionsAndDeadlines)
{
    // A port nobody listens on: the connect is refused.
    int closedPort = 0;
    {
        // The probe only finds a free port; it is gone at the end of the block, before the connect
        // is tried.
        LoopbackServer probe(onlinetest::Replies{});
        closedPort = probe.Port();
    }
    VNQuorixHttp::SetServicePort(closedPort);
    VNQuorixHttp refused("127.0.0.1", "2", "/s.php");
    refused.sendByGet("/s.php", "b=1");
    Drive(refused);
    EXPECT_TRUE(refused.IsErrorOccurred());
    // After a refusal there is no reply at all: null, not an empty text.
    EXPECT_EQ(refused.GetResponse(), nullptr);

    // A name that never resolves fails once the look-up's deadline passes.
    g_now = 1000;
    // The clock must be in place before Start, so that the look-up's time is counted from 1000.
    QR_API_SET_CLOCK(TestClock);
    CIPhoneSocket socket("", 80, nullptr);
    socket.Start();
    socket.Run();
    // At 10999, 9999 after the start, the socket still waits; one more makes it 10000 and the next
    // Run fails it. The pair of checks pins the limit to that exact value.
    g_now += 9999;
    socket.Run();
    EXPECT_EQ(socket.GetState(), VNQuorixSocket::STATE_RESOLVING);
    g_now += 1;
    socket.Run();
    EXPECT_EQ(socket.GetState(), VNQuorixSocket::STATE_ERROR);
    EXPECT_FALSE(socket.IsLookupBusy());
}

TEST_F(ServiceHttp, HostCacheAndLookupLifetime)
{
    CIPhoneSocket socket("127.0.0.1", 80, nullptr);
    // A name of 1025 characters is refused before a look-up begins, which is why the socket is not
    // busy afterwards.
    EXPECT_EQ(socket.GetHostByName(std::string(1025, 'a').c_str()), nullptr);
    EXPECT_FALSE(socket.IsLookupBusy());
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    VNQuorixHostEntry const* entry = nullptr;
    // GetHostByName does not block: it returns null while the look-up runs, so it is called again
    // until the entry appears.
    while (!entry && std::chrono::steady_clock::now() < deadline) {
        entry = socket.GetHostByName("127.0.0.1");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->address[0], 127);
    EXPECT_EQ(entry->address[3], 1);
    EXPECT_EQ(CIPhoneSocket::GetCachedHostCount(), 1);
    // A second socket finds the name at once.
    CIPhoneSocket other("127.0.0.1", 80, nullptr);
    // The same pointer comes back, so entries are shared between sockets and belong to the cache,
    // not to the socket or the caller.
    EXPECT_EQ(other.GetHostByName("127.0.0.1"), entry);
    EXPECT_FALSE(other.IsLookupBusy());
    // The static call waits for its answer, so one call is enough here.
    VNQuorixHostEntry const* blocking = CIPhoneSocket::GetHostIP("10.0.0.5");
    ASSERT_NE(blocking, nullptr);
    EXPECT_EQ(blocking->address[1], 0);
    EXPECT_EQ(blocking->address[3], 5);
    // Empties the cache that entry points into, so the test does not touch that pointer from here
    // on.
    CIPhoneSocket::Clearup();
    EXPECT_EQ(CIPhoneSocket::GetCachedHostCount(), 0);
    // Sockets deleted while their look-up threads run leave nothing for them to write into.
    for (int i = 0; i < 20; ++i) {
        // The cache was just emptied, so the first round has to begin a look-up. Twenty rounds
        // vary how far the thread has got when delete runs.
        auto* doomed = new CIPhoneSocket("127.0.0.2", 80, nullptr);
        doomed->GetHostByName("127.0.0.2");
        delete doomed;
    }
}

TEST_F(ServiceHttp, SocketOperations)
{
    CIPhoneSocket socket(nullptr, 0, nullptr);
    EXPECT_EQ(socket.Select(0), -1); // no descriptor
    ASSERT_EQ(socket.CreateTcpSocket(), 1);
    EXPECT_EQ(socket.Select(2), -1);
    // Port 0 lets the system choose, so the real number has to be asked for with GetSocketPort.
    int const port = socket.Bind("127.0.0.1", 0);
    EXPECT_EQ(socket.Listen(1), 0);
    int const bound = socket.GetSocketPort();
    EXPECT_GT(bound, 0);
    CIPhoneSocket second(nullptr, 0, nullptr);
    ASSERT_EQ(second.CreateTcpSocket(), 1);
    // The taken port is passed over for the next free one (another program may hold the one after).
    int const next = second.Bind("127.0.0.1", static_cast<unsigned short>(bound));
    // Bind returns the port it settled on. With 40000 taken, anything from 40001 to 40063 passes.
    EXPECT_GT(next, bound);
    EXPECT_LT(next, bound + 64);
    (void)port;

    // Datagrams to the address the broadcast setting names (loopback here).
    CIPhoneSocket receiver(nullptr, 0, nullptr);
    ASSERT_EQ(receiver.CreateUdpSocket(), 1);
    int const udp = receiver.Bind("127.0.0.1", 0) == 0 ? receiver.GetSocketPort() : receiver.GetSocketPort();
    CIPhoneSocket sender(nullptr, 0, nullptr);
    ASSERT_EQ(sender.CreateUdpSocket(), 1);
    // The setting is static and shared by the sockets, so it is set back right after the one send.
    CIPhoneSocket::SetBroadcastAddress("127.0.0.1");
    EXPECT_EQ(sender.SendBroadcast("ping", 4, udp), 4);
    CIPhoneSocket::SetBroadcastAddress(nullptr);
    // Filled with zeros because the 4 bytes received bring no terminator of their own.
    char buffer[16] = {};
    char* from = nullptr;
    int fromPort = 0;
    EXPECT_EQ(receiver.RecvFromUnkownIP(buffer, sizeof buffer, &from, &fromPort), 4);
    EXPECT_STREQ(buffer, "ping");
    EXPECT_STREQ(from, "127.0.0.1");
    EXPECT_GT(fromPort, 0);
    // The sender's address is returned in a new[] array that the caller must free.
    delete[] from;
    // Sixteen bytes hold the longest dotted address, 15 characters and the zero.
    char local[16] = "unchanged";
    EXPECT_EQ(socket.GetLocalIP(local), 1);
}

TEST_F(ServiceHttp, CancelInEachState)
{
    CIPhoneSocket idle(nullptr, 0, nullptr);
    // With nothing started there is nothing to cancel, so the state stays idle; once Start has
    // run, Cancel ends in STATE_CANCELLED.
    idle.Cancel();
    EXPECT_EQ(idle.GetState(), VNQuorixSocket::STATE_IDLE);
    CIPhoneSocket resolving("127.0.0.1", 80, nullptr);
    resolving.Start();
    resolving.Cancel();
    EXPECT_EQ(resolving.GetState(), VNQuorixSocket::STATE_CANCELLED);
    EXPECT_FALSE(resolving.IsInProgress());
    // -1 means that the cancelled socket holds no descriptor.
    EXPECT_EQ(resolving.GetSocket(), -1);
}

} // namespace
