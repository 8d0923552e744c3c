// The player-service components against the test's own server on loopback: the reply grammar,
// time-outs (GET only) with a stepped clock, token reading, URL splitting, and the server
// configuration with its cache file and local configuration.
#include "online/net/CIPhoneSocket.h"
#include "online/port/QRApi.h"
#include "online/port/SSEncDec.h"
#include "online/service/VNQuorixSereverConfig.h"
#include "online/service/VNQuorixWebComponent.h"
#include "support/LoopbackHttpServer.h"
#include "support/ServiceFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace online;

namespace {

using onlinetest::LoopbackServer;
using onlinetest::Replies;
using onlinetest::Reply;

// Turns each callback into a line of text, so that one comparison checks the kind, the numbers,
// the order and the absence of further calls.
struct Recorder : VNQuorixObserver {
    std::vector<std::string> calls;
    void OnNetworkError() override { calls.push_back("network"); }
    void OnRequestTimeout(int id) override { calls.push_back("timeout " + std::to_string(id)); }
    void OnRequestSuccess(int id, char* data, int length) override
    {
        // A null pointer is written as "null" and empty data as "[]". The tests rely on the
        // difference to tell a configuration taken from the cache from one the service sent.
        calls.push_back("success " + std::to_string(id) + " [" + (data ? std::string(data, length) : "null") + "]");
    }
    void OnRequestFailure(int id, int code) override
    {
        calls.push_back("failure " + std::to_string(id) + " " + std::to_string(code));
    }
};

// A component whose service URL and version the test gives.
struct Component : VNQuorixWebComponent {
    explicit Component(char const* url = "http://127.0.0.1/s.php")
    {
        SetServiceUrl(url);
        // This version appears in the request as "&v=7", which ReplyGrammar checks.
        m_phpVersion = "7";
        CreateHttp();
    }
    using VNQuorixWebComponent::m_host;
    using VNQuorixWebComponent::m_path;
};

std::string Reply200(std::string const& body)
{
    // The length is taken from the body, so an empty body is still a complete reply, with
    // Content-Length 0.
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Milliseconds answered by TestClock. It is a global because the clock hook is given a plain
// function, which cannot carry state of its own.
int g_now = 0;
int TestClock()
{
    return g_now;
}

struct Service : ::testing::Test {
    void SetUp() override
    {
        VNQuorixSereverConfig::Reset();
        CIPhoneSocket::Startup();
    }
    void TearDown() override
    {
        VNQuorixHttp::SetServicePort(80);
        // The clock, the port and the configuration are static, so a stepped clock left in place
        // would reach the tests that follow.
        QR_API_SET_CLOCK(nullptr);
        VNQuorixSereverConfig::Reset();
    }
    // Updates until the component is idle again (bounded by real time).
    static void Finish(VNQuorixWebComponent& c)
    {
        // Running out of time is not reported here, so a test that depends on completion checks
        // the recorded calls or IsPending afterwards.
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (c.IsPending() && std::chrono::steady_clock::now() < deadline) {
            c.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Updates until the request waits for its reply.
    static void UntilReceiving(VNQuorixWebComponent& c)
    {
        // Tests that step the clock call this first, so that the step falls in the wait for the
        // reply and not in connecting or sending. The limit uses the real clock because the test
        // clock stands still.
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (c.GetHttp()->GetSocket()->GetState() != VNQuorixSocket::STATE_RECEIVING &&
               std::chrono::steady_clock::now() < deadline) {
            c.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

TEST_F(Service, ReplyGrammar)
{
    // A reply holds a letter, a function number, "r", then "s" with data or "e" with a code.
    // "g|5|r|e|12|" is reported as function 505 because "g" adds 500. A null outcome means that
    // the request ends with no callback at all, as for the unknown status "z".
    struct Case {
        std::string body;
        char const* outcome;
    } const cases[] = {
        {"f|1|r|s|", "success 1 []"},
        {"f|15|r|s|7|nick|", "success 15 [7|nick|]"},
        {"g|5|r|e|12|", "failure 505 12"},
        {"x|1|r|s|", "network"},
        {"f|1|q|s|", "network"},
        {"", "network"},
        {"f|1|r|z|", nullptr},
    };
    Replies replies;
    // The server answers in this order, one reply per request, so the replies must follow the
    // order of the cases.
    for (Case const& c : cases)
        replies.push_back(Reply{Reply200(c.body)});
    LoopbackServer server(replies);
    VNQuorixHttp::SetServicePort(server.Port());
    Component component;
    Recorder recorder;
    component.RegisterObserver(&recorder);
    for (Case const& c : cases) {
        recorder.calls.clear();
        // The request is the same each time while the expected ids are 1, 15 and 505: the id
        // reported comes from the reply and not from the request.
        ASSERT_EQ(component.SendByGet("f|1|i|7|"), 1);
        Finish(component);
        EXPECT_FALSE(component.IsPending()) << c.body;
        EXPECT_EQ(recorder.calls, c.outcome ? std::vector<std::string>{c.outcome} : std::vector<std::string>{})
            << c.body;
    }
    // The request went out packed, with the version.
    char* blob = SSEncDec_String2Blob("f|1|i|7|");
    // The Host line carries no port, although the test server listens on another port than 80.
    EXPECT_EQ(server.Requests()[0], std::string("GET /s.php?b=") + blob + "&v=7 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    delete[] blob;
}

TEST_F(Service, GetTimesOutAfter18000MsAndPostNever)
{
    LoopbackServer silent(Replies{}); // accepts through the kernel, never answers
    VNQuorixHttp::SetServicePort(silent.Port());
    // Starting above zero shows that the limit counts from the request and not from clock zero. At
    // 23000 exactly 18000 ms have passed and the request still waits; at 23001 it times out.
    g_now = 5000;
    QR_API_SET_CLOCK(TestClock);
    Component component;
    Recorder recorder;
    component.RegisterObserver(&recorder);
    component.SendByGet("g|112|i|7|");
    UntilReceiving(component);
    g_now = 5000 + 18000;
    component.Update();
    EXPECT_TRUE(recorder.calls.empty());
    g_now += 1;
    component.Update();
    // The time-out gives the number as written in the request, 112, without the 500 that a "g"
    // reply would have added.
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"timeout 112"});
    EXPECT_FALSE(component.IsPending());

    recorder.calls.clear();
    component.SendByPost("g|113|i|7|");
    UntilReceiving(component);
    // Far beyond the GET limit, and the POST is still pending.
    g_now += 1000000;
    component.Update();
    EXPECT_TRUE(component.IsPending());
    // Cancelling ends the request silently: the observer hears of neither a failure nor a
    // time-out.
    component.Cancel();
    component.Update();
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(Service, RefusedConnectionIsANetworkError)
{
    int port = 0;
    {
        // The probe only lends its port number. Once it is destroyed at the end of the block
        // nothing listens there, so the connection is refused.
        LoopbackServer probe(Replies{});
        port = probe.Port();
    }
    VNQuorixHttp::SetServicePort(port);
    Component component;
    Recorder recorder;
    component.RegisterObserver(&recorder);
    component.SendByGet("f|1|");
    Finish(component);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"network"});
    // A request too long for its query is refused as a failure of its function.
    recorder.calls.clear();
    // Send answers 0 and the failure is already recorded when it returns, with no Update needed.
    EXPECT_EQ(component.SendByGet(("f|9|" + std::string(4000, 'x')).c_str()), 0);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"failure 9 -100"});
}

TEST_F(Service, TokensIdsAndUrls)
{
    Component component;
    std::string reply = "ab||c";
    component.StartResponseParser(reply.data(), static_cast<int>(reply.size()));
    char token[8];
    std::vector<std::string> seen;
    // Five reads of three tokens: the empty one in the middle and the reads past the end all give
    // "", so a caller cannot tell them apart by the text.
    for (int i = 0; i < 5; ++i)
        seen.push_back(component.GetNextResponseToken(token, sizeof token));
    EXPECT_EQ(seen, (std::vector<std::string>{"ab", "", "c", "", ""}));
    std::string longer = "abcdefghijkl|7|";
    component.StartResponseParser(longer.data(), static_cast<int>(longer.size()));
    // An 8-byte buffer takes seven letters and the terminator. The rest of the long token is
    // skipped, so the next read starts at "7" and not at "hijkl".
    EXPECT_STREQ(component.GetNextResponseToken(token, sizeof token), "abcdefg");
    EXPECT_TRUE(component.IsNextResponseIntToken(7));

    EXPECT_EQ(VNQuorixWebComponent::GetFunctionID('f', 7), 7);
    EXPECT_EQ(VNQuorixWebComponent::GetFunctionID('g', 7), 507);
    EXPECT_EQ(VNQuorixWebComponent::GetFunctionID('x', 7), -1);

    // A port stays part of the host, and a URL without a path gives an empty path, not "/".
    struct Url {
        char const* url;
        char const* host;
        char const* path;
    } const urls[] = {{"http://host/a/b.php", "host", "/a/b.php"},
                      {"http://host:8080/s.php", "host:8080", "/s.php"},
                      {"http://host", "host", ""},
                      {"", "", ""}};
    for (Url const& u : urls) {
        Component c(u.url);
        EXPECT_EQ(c.m_host, u.host) << u.url;
        EXPECT_EQ(c.m_path, u.path) << u.url;
    }
}

TEST_F(Service, VersionNumbers)
{
    // The number is major * 1000000 + minor * 10000 + patch * 100 plus the letter's code less
    // 0x60. So 12.34.56 gives 12000000 + 340000 + 5600 = 12345600, and the "a" of 1.0.2a adds 1.
    // Refused are texts without exactly three numbers, a number of three digits, or a second
    // letter.
    struct Case {
        char const* text;
        int ok, number;
    } const cases[] = {{"1.0.2", 1, 1000200},      {"1.0.2a", 1, 1000201},  {"12.34.56", 1, 12345600},
                       {"1.0.2B", 1, 1000200 + 'B' - 0x60}, {"1.2", 0, 0}, {"1.2.3.4", 0, 0},
                       {"123.4.5", 0, 0},          {"1.2.3ab", 0, 0},       {"a.b.c", 0, 0}};
    for (Case const& c : cases) {
        int n = 0;
        EXPECT_EQ(VNQuorixSereverConfig::VerNumber2Int(n, c.text), c.ok) << c.text;
        // The number is compared only on success; for a refused text the test makes no promise
        // about it.
        if (c.ok) {
            EXPECT_EQ(n, c.number) << c.text;
        }
    }
}

TEST_F(Service, ConfigurationLinesAndLocalFile)
{
    auto lf = VNQuorixSereverConfig::ReadLines("a: 1\nb:  two: x \n\nc: 3\n");
    // With plain line feeds the blank line ends the reading, so "c" is not among the lines.
    ASSERT_EQ(lf.size(), 2u);
    // The line is split at its first colon. Spaces before the value are dropped, while a later
    // colon and the trailing space belong to it.
    EXPECT_EQ(lf[1].second, "two: x ");
    auto crlf = VNQuorixSereverConfig::ReadLines("a: 1\r\n\r\nc: 3\r\nnocolon\r\n");
    // With carriage returns the blank line does not end the reading. It becomes an entry with an
    // empty name, and the lines after it are kept.
    ASSERT_EQ(crlf.size(), 4u);
    EXPECT_EQ(crlf[1].first, "");
    EXPECT_EQ(crlf[2].second, "3");
    EXPECT_EQ(crlf[3].first, "nocolon");
    EXPECT_EQ(crlf[3].second, "");

    onlinetest::ServiceFolders folders("config_local");
    folders.Write("app", "oconf.bar", "VGI: 60412\r\nQuorixMPURL: socket://127.0.0.1:9\r\n");
    // A VGI of 0 asks for the one in the local file, while a non-zero argument such as the 77
    // below wins over the file.
    VNQuorixSereverConfig config("1.0.2", 0);
    EXPECT_EQ(config.GetVGI(), 60412u);
    EXPECT_EQ(VNQuorixSereverConfig::GetVgi(), 60412u);
    VNQuorixSereverConfig given("1.0.2", 77);
    EXPECT_EQ(given.GetVGI(), 77u);
    // Starts at a value that none of the checks expect, so each code seen later must have been
    // written by the call.
    int result = 5;
    VNQuorixSereverConfig::Reset();
    VNQuorixSereverConfig none("1.0.2", 0);
    folders.Write("app", "oconf.bar", "");
    VNQuorixSereverConfig noVgi("1.0.2", 0);
    // Refused before sending, with the reason in result: -1 when neither the argument nor the file
    // gives a VGI, -2 when the version is not of the three-number form.
    EXPECT_EQ(noVgi.SendGetServerConfig(result), 0);
    EXPECT_EQ(result, -1);
    VNQuorixSereverConfig badVersion("1.0", 3);
    EXPECT_EQ(badVersion.SendGetServerConfig(result), 0);
    EXPECT_EQ(result, -2);
}

TEST_F(Service, ConfigurationReplyCacheAndFallback)
{
    onlinetest::ServiceFolders folders("config_reply");
    folders.Write("app", "oconf.bar", "VGI: 60412\r\n");
    // The replies are used up in order by the three sends below, so a send added or removed here
    // shifts the answers of those after it.
    LoopbackServer server(Replies{
        Reply{Reply200("f|1|r|s|QuorixURL|http://127.0.0.1/q.php|QuorixPHPVerNo|7|configured|1|")},
        Reply{Reply200("f|1|r|e|101|min|1.0.5|latest|1.2.0|")},
        Reply{Reply200("f|1|r|s|QuorixURL|u|type|t|QuorixURL|second|QuorixPHPVerNo|7|extra_data||configured|1|")}});
    VNQuorixHttp::SetServicePort(server.Port());
    Recorder recorder;
    VNQuorixSereverConfig config("1.0.2", 0);
    config.RegisterObserver(&recorder);
    int result = 9;

    // Without "type" the reply is not a configuration.
    ASSERT_EQ(config.SendGetServerConfig(result), 1);
    EXPECT_EQ(result, 0);
    Finish(config);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"failure 1 40"});
    // The flag stays false after a failure, which lets the same object send again.
    EXPECT_FALSE(VNQuorixSereverConfig::s_isLoadConfig);

    // Error 101 carries the versions the service accepts.
    recorder.calls.clear();
    config.SendGetServerConfig(result);
    Finish(config);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"failure 1 101"});
    EXPECT_STREQ(VNQuorixSereverConfig::GetGameMinVersion(), "1.0.5");

    // A complete reply: loaded, first of two keys kept, cache written.
    recorder.calls.clear();
    config.SendGetServerConfig(result);
    Finish(config);
    // The data is empty although the reply held pairs, because the configuration takes them into
    // its own map.
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"success 1 []"});
    EXPECT_TRUE(VNQuorixSereverConfig::s_isLoadConfig);
    EXPECT_TRUE(VNQuorixSereverConfig::m_isConfigured);
    EXPECT_STREQ(VNQuorixSereverConfig::GetQuorixURL(), "u");
    EXPECT_STREQ(VNQuorixSereverConfig::GetExtraData(), "");
    VNQuorixSereverConfig::GameDate now;
    VNQuorixSereverConfig::GetCurTimeDate(&now);
    // The file starts with the game version, the VGI and the date as year and day, then the
    // service's keys with "type" ahead of "QuorixURL", unlike the reply. The second QuorixURL,
    // extra_data and configured are not written.
    EXPECT_EQ(folders.Read("save", "serverConfig.sav"),
              "GameVer: 1.0.2\r\nVGI: 60412\r\nDate: " + std::to_string(now.year) + "-" + std::to_string(now.day) +
                  "\r\ntype: t\r\nQuorixURL: u\r\nQuorixPHPVerNo: 7\r\n");
    EXPECT_EQ(config.SendGetServerConfig(result), 1);
    EXPECT_EQ(result, 1); // nothing sent
    char* blob = SSEncDec_String2Blob("f|1|i|60412|v|1.0.2|");
    EXPECT_EQ(server.Requests()[0], std::string("GET /ope/ServerConfig.php?b=") + blob + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    delete[] blob;

    // With the service gone, the cache stands in for it.
    VNQuorixSereverConfig::s_isLoadConfig = false;
    VNQuorixSereverConfig::s_urlMap.clear();
    int closed = 0;
    {
        LoopbackServer probe(Replies{});
        closed = probe.Port();
    }
    VNQuorixHttp::SetServicePort(closed);
    VNQuorixSereverConfig offline("1.0.2", 0);
    offline.RegisterObserver(&recorder);
    recorder.calls.clear();
    offline.SendGetServerConfig(result);
    Finish(offline);
    // "null" marks the fallback: success is reported, but there is no reply data to pass on.
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"success 1 [null]"});
    EXPECT_STREQ(VNQuorixSereverConfig::GetPhpVer(), "7");
    // The lines the cache adds itself, such as GameVer, are loaded into the same map as the
    // service's keys.
    EXPECT_STREQ(VNQuorixSereverConfig::GetValue("GameVer"), "1.0.2");
    EXPECT_EQ(offline.GetCachedDate().year, now.year);
    // The cache was written moments ago, so it passes even with an allowed age of 0.
    EXPECT_FALSE(offline.isOutOfDate(0));

    // Without a cache it is a network error.
    VNQuorixSereverConfig::s_isLoadConfig = false;
    VNQuorixSereverConfig::s_urlMap.clear();
    // The flag, the map and now the file are gone, which leaves nothing to fall back on when the
    // connection is refused.
    std::filesystem::remove(folders.root / "save" / "serverConfig.sav");
    VNQuorixSereverConfig lost("1.0.2", 0);
    lost.RegisterObserver(&recorder);
    recorder.calls.clear();
    lost.SendGetServerConfig(result);
    Finish(lost);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"network"});
}

} // namespace
