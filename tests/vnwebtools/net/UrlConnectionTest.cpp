/*
 * Runs real HTTP and HTTPS transfers against a loopback server and checks both ends: what the
 * server saw and what the caller got back. Run drives one request through create, fill, attach,
 * start and wait; the tests that cancel, reuse a connection or start without a request drive it by
 * hand. A transfer has its own thread, so a test waits until the connection leaves STATE_RUNNING
 * before it reads the result. The response belongs to the connection and is examined before
 * ReleaseConnection.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <zlib.h>

#include "LoopbackHttpServer.h"
#include "TestCertificates.h"
#include "WebToolsTest.h"
#include "support/TempDir.h"
#include "vnwebtools/VnWebTools.h"

namespace vnwt {
namespace {

using test::HttpReply;
using test::HttpRequestSeen;
using test::LoopbackHttpServer;
using test::MakeChunkedReply;
using test::MakeReply;

// Callbacks arrive on the transfer thread. The counters are atomic and raised last, after the
// plain fields, so a test that has read a raised counter can then read code, body and thread.
class RecordingObserver : public UrlConnectionObserver {
public:
    void onSuccess(UrlResponse* response) override { Record(true, response); }
    void onFailure(UrlResponse* response) override { Record(false, response); }

    std::atomic<int> successes{0};
    std::atomic<int> failures{0};
    // -1 means that no response was recorded; 0 is what a transfer without an HTTP reply gives.
    long code = -1;
    std::string body;
    std::thread::id thread;

private:
    void Record(bool success, UrlResponse* response)
    {
        thread = std::this_thread::get_id();
        if (response) {
            code = response->GetResponseCode();
            body = response->GetBodyText();
        }
        (success ? successes : failures).fetch_add(1);
    }
};

class UrlConnectionTest : public test::WebToolsTest {
protected:
    // Waits for any state but STATE_RUNNING, so true says that the transfer ended, not that it
    // succeeded.
    static bool WaitIdle(UrlConnection* connection)
    {
        return WaitFor([&] { return connection->GetState() != UrlConnection::STATE_RUNNING; });
    }

    // Values copied out of the response, which stay usable after the connection is gone. The
    // response pointer is borrowed from the connection and ends with it.
    struct Outcome {
        bool started = false;
        long code = 0;
        bool success = false;
        std::string body;
        std::string reason;
        int transferResult = 0;
        UrlResponse const* response = nullptr;
    };

    // One request through a fresh connection; the connection stays alive for inspection until
    // the next call or the end of the test.
    Outcome Run(UrlRequest::Method method, std::string const& url, std::string const& body,
                UrlConnection::CreationSettings settings = {}, RecordingObserver* observer = nullptr)
    {
        Outcome outcome;
        ReleaseConnection();
        UrlRequest* request = m_tools->CreateUrlRequest();
        m_connection = m_tools->CreateUrlConnection(settings);
        EXPECT_TRUE(request && m_connection);
        // The EXPECT above just records the failure, and ASSERT cannot be used in a function that
        // returns a value, so the null case leaves by hand.
        if (!request || !m_connection)
            return outcome;
        request->SetMethod(method);
        request->SetUrl(url.c_str(), 0);
        request->SetData(body);
        for (auto const& [name, value] : m_extraHeaders)
            request->AddHeaders(name.c_str(), value.c_str());
        EXPECT_TRUE(m_connection->AttachRequest(request, observer));
        outcome.started = m_connection->StartRequest();
        // The transfer may still be running. AttachRequest took a reference of its own, so this
        // gives up just the one held here.
        m_tools->DestroyUrlRequest(request);
        EXPECT_TRUE(WaitIdle(m_connection));
        UrlResponse* response = m_connection->GetUrlResponse();
        if (response) {
            outcome.code = response->GetResponseCode();
            outcome.success = response->IsSuccess();
            outcome.body = response->GetBodyText();
            outcome.reason = response->GetFailureReason();
            outcome.transferResult = response->GetTransferResult();
            outcome.response = response;
        }
        return outcome;
    }

    // Does nothing when there is no connection, so Run can call it even after a test has.
    void ReleaseConnection()
    {
        if (m_connection)
            m_tools->DestroyUrlConnection(m_connection);
        m_connection = nullptr;
    }

    UrlConnection* m_connection = nullptr;
    // Pairs in a vector rather than a map, so that one name can be sent twice.
    std::vector<std::pair<std::string, std::string>> m_extraHeaders;
};

TEST_F(UrlConnectionTest, GetCarriesBodyAsQueryHeadersAndUserAgent)
{
    LoopbackHttpServer server([](HttpRequestSeen const&) {
        return HttpReply{MakeReply(200, "OK", "hello", "Content-Type:   text/plain\r\nX-A : 1\r\n")};
    });
    ASSERT_TRUE(server.IsListening());
    m_extraHeaders = {{"X-Test", "yes"}, {"X-Test", "again"}};
    Outcome outcome = Run(UrlRequest::METHOD_GET, server.Url("/echo"), "a=1&b=2");
    ASSERT_TRUE(outcome.started);
    EXPECT_TRUE(outcome.success) << outcome.reason;
    EXPECT_EQ(outcome.code, 200);
    EXPECT_EQ(outcome.body, "hello");
    ASSERT_NE(outcome.response, nullptr);
    // The expected fields show the parsing: blanks after the name and before the value are
    // dropped, the line ending stays in the value, and the lookup is case-sensitive.
    ASSERT_NE(outcome.response->GetHeaderField("Content-Type"), nullptr);
    EXPECT_STREQ(outcome.response->GetHeaderField("Content-Type"), "text/plain\r\n");
    ASSERT_NE(outcome.response->GetHeaderField("X-A"), nullptr);
    EXPECT_STREQ(outcome.response->GetHeaderField("X-A"), "1\r\n");
    EXPECT_EQ(outcome.response->GetHeaderField("content-type"), nullptr);
    ReleaseConnection();

    auto seen = server.GetRequests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, "/echo?a=1&b=2");
    EXPECT_EQ(seen[0].headers["User-Agent"], "Vexmoor3/2 VnWebTools/1.0 / ()");
    int testLines = 0;
    // Counts raw lines, because the lookup by name gives one value and would hide the repeat. The
    // comparison adds 1 when the line starts with the prefix.
    for (auto const& line : seen[0].headerLines)
        testLines += line.rfind("X-Test: ", 0) == 0;
    EXPECT_EQ(testLines, 2) << "the same name added twice gives two lines";
}

TEST_F(UrlConnectionTest, PostSendsBodyToBareUrl)
{
    LoopbackHttpServer server([](HttpRequestSeen const& seen) {
        return HttpReply{MakeReply(200, "OK", "got " + seen.body)};
    });
    // Length 9 takes in the literal's closing zero: 6 characters, bytes 1 and 2, then 0. A body
    // handled as a C string would lose its end, and Content-Length would not be 9.
    std::string body("k=v&x=\x01\x02", 9);
    Outcome outcome = Run(UrlRequest::METHOD_POST, server.Url("/post"), body);
    EXPECT_TRUE(outcome.success) << outcome.reason;
    EXPECT_EQ(outcome.body, "got " + body);
    ReleaseConnection();
    auto seen = server.GetRequests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    // The body stays out of the URL here; GET and HEAD append it after a question mark instead.
    EXPECT_EQ(seen[0].target, "/post");
    EXPECT_EQ(seen[0].headers["Content-Length"], "9");
}

TEST_F(UrlConnectionTest, HeadWithBodyAlsoGetsQuery)
{
    LoopbackHttpServer server([](HttpRequestSeen const&) { return HttpReply{MakeReply(200, "OK", "")}; });
    Outcome outcome = Run(UrlRequest::METHOD_HEAD, server.Url("/h"), "q=1");
    EXPECT_TRUE(outcome.success) << outcome.reason;
    ReleaseConnection();
    auto seen = server.GetRequests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "HEAD");
    EXPECT_EQ(seen[0].target, "/h?q=1");
}

TEST_F(UrlConnectionTest, ChunkedAndLengthDelimitedBodiesArriveWhole)
{
    std::string big;
    // With a chunk size of 333 the 5000 bytes make 15 full chunks and one of 5. As 333 is not a
    // multiple of 26, swapped chunks would break the run of letters.
    for (int i = 0; i < 5000; ++i)
        big += static_cast<char>('a' + i % 26);
    for (bool chunked : {false, true}) {
        LoopbackHttpServer server([&](HttpRequestSeen const&) {
            return HttpReply{chunked ? MakeChunkedReply(big, 333) : MakeReply(200, "OK", big)};
        });
        Outcome outcome = Run(UrlRequest::METHOD_GET, server.Url("/big"), "");
        EXPECT_TRUE(outcome.success) << outcome.reason;
        EXPECT_EQ(outcome.body, big) << (chunked ? "chunked" : "length-delimited");
        ReleaseConnection();
    }
}

TEST_F(UrlConnectionTest, GzipBodiesAreInflated)
{
    std::string text(3000, 'z');
    text += "end";
    // compressBound reckons with the smaller zlib wrapper. The extra 32 bytes leave room for the
    // gzip header and trailer, because the single Z_FINISH call must fit everything into the
    // buffer.
    uLongf size = compressBound(static_cast<uLong>(text.size())) + 32;
    std::string packed(size, '\0');
    z_stream stream{};
    // 15 + 16 asks for the full window with a gzip wrapper instead of the zlib one.
    ASSERT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(text.data());
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // Drops the unused tail, which would otherwise be sent as part of the body.
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    LoopbackHttpServer server([&](HttpRequestSeen const& seen) {
        // The 406 branch turns a request that does not offer gzip into a failed code check below.
        bool accepts = seen.headers.count("Accept-Encoding") && seen.headers.at("Accept-Encoding").find("gzip") != std::string::npos;
        return HttpReply{accepts ? MakeReply(200, "OK", packed, "Content-Encoding: gzip\r\n")
                                 : MakeReply(406, "Not Acceptable", "")};
    });
    Outcome outcome = Run(UrlRequest::METHOD_GET, server.Url("/z"), "");
    EXPECT_TRUE(outcome.success) << outcome.reason;
    EXPECT_EQ(outcome.code, 200);
    EXPECT_EQ(outcome.body, text);
    ReleaseConnection();
}

TEST_F(UrlConnectionTest, RedirectIsFollowedAndOnlyLastHeadersKept)
{
    LoopbackHttpServer server([](HttpRequestSeen const& seen) {
        // The two replies carry different marker headers, so the checks below show which one the
        // response kept.
        if (seen.target == "/old")
            return HttpReply{MakeReply(302, "Found", "", "Location: /new\r\nX-Old: 1\r\n")};
        return HttpReply{MakeReply(200, "OK", "moved here", "X-New: 1\r\n")};
    });
    Outcome outcome = Run(UrlRequest::METHOD_GET, server.Url("/old"), "");
    EXPECT_TRUE(outcome.success) << outcome.reason;
    EXPECT_EQ(outcome.code, 200);
    EXPECT_EQ(outcome.body, "moved here");
    ASSERT_NE(outcome.response, nullptr);
    EXPECT_EQ(outcome.response->GetHeaderField("X-Old"), nullptr);
    EXPECT_NE(outcome.response->GetHeaderField("X-New"), nullptr);
    ReleaseConnection();

    UrlConnection::CreationSettings noFollow;
    noFollow.followRedirects = false;
    outcome = Run(UrlRequest::METHOD_GET, server.Url("/old"), "", noFollow);
    EXPECT_EQ(outcome.code, 302);
    ReleaseConnection();
}

TEST_F(UrlConnectionTest, NotFoundIsSuccessUnlessFailOnError)
{
    LoopbackHttpServer server([](HttpRequestSeen const&) {
        return HttpReply{MakeReply(404, "Not Found", "nope")};
    });
    RecordingObserver plain;
    // By default a complete 404 reply counts as a success; the status code is for the caller to
    // judge.
    Outcome outcome = Run(UrlRequest::METHOD_GET, server.Url("/x"), "", {}, &plain);
    EXPECT_EQ(outcome.code, 404);
    EXPECT_TRUE(outcome.success);
    EXPECT_EQ(plain.successes.load(), 1);
    EXPECT_EQ(plain.failures.load(), 0);
    EXPECT_NE(plain.thread, std::this_thread::get_id()) << "observer runs on the transfer thread";
    ReleaseConnection();

    RecordingObserver strict;
    UrlConnection::CreationSettings settings;
    // The same reply now goes to onFailure, and the code is still there to read.
    settings.failOnError = true;
    outcome = Run(UrlRequest::METHOD_GET, server.Url("/x"), "", settings, &strict);
    EXPECT_EQ(outcome.code, 404);
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(strict.failures.load(), 1);
    EXPECT_EQ(strict.successes.load(), 0);
    EXPECT_EQ(strict.code, 404);
    ReleaseConnection();
}

// Transfers that fail are reported as failures with a reason, never as a success with code 0.
TEST_F(UrlConnectionTest, FailedTransfersAreFailuresWithReason)
{
    struct Case {
        char const* name;
        HttpReply reply;
        int expectedResult;
    };
    // The first reply promises 100 bytes and sends 10, "only ten b". The third is held back far
    // longer than the timeout of 1 set below. All three must end with a reason and a nonzero
    // result.
    Case const cases[] = {
        {"body cut short", HttpReply{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b"}, 18},
        {"no status line", HttpReply{"garbage\r\n\r\n"}, 1},
        {"stalled server", HttpReply{MakeReply(200, "OK", "late"), 10000}, 28},
    };
    for (Case const& c : cases) {
        LoopbackHttpServer server([&](HttpRequestSeen const&) { return c.reply; });
        RecordingObserver observer;
        UrlConnection::CreationSettings settings;
        settings.transferTimeout = 1;
        Outcome outcome = Run(UrlRequest::METHOD_GET, server.Url("/f"), "", settings, &observer);
        EXPECT_FALSE(outcome.success) << c.name;
        EXPECT_FALSE(outcome.reason.empty()) << c.name;
        EXPECT_EQ(outcome.transferResult, c.expectedResult) << c.name << ": " << outcome.reason;
        EXPECT_EQ(observer.failures.load(), 1) << c.name;
        EXPECT_EQ(observer.successes.load(), 0) << c.name;
        ReleaseConnection();
    }
}

TEST_F(UrlConnectionTest, RefusedConnectionIsAFailure)
{
    test::RefusingPort refusing;
    int port = refusing.GetPort();
    RecordingObserver observer;
    Outcome outcome = Run(UrlRequest::METHOD_GET, "http://127.0.0.1:" + std::to_string(port) + "/", "",
                          {}, &observer);
    EXPECT_FALSE(outcome.success);
    // No HTTP reply arrived, so the code stays 0; the response still exists to carry the reason
    // and the transfer result.
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.transferResult, 7) << outcome.reason;
    EXPECT_EQ(observer.failures.load(), 1);
    ReleaseConnection();
}

TEST_F(UrlConnectionTest, CancelledTransferCallsNoObserver)
{
    // The slow reply keeps the transfer running while the checks before CancelRequest are made.
    LoopbackHttpServer server([](HttpRequestSeen const&) {
        return HttpReply{MakeReply(200, "OK", "slow"), 10000};
    });
    RecordingObserver observer;
    UrlConnection::CreationSettings settings;
    // If the cancel had no effect, this timeout would end the transfer and a failure would be
    // counted below.
    settings.transferTimeout = 2;
    UrlRequest* request = m_tools->CreateUrlRequest();
    m_connection = m_tools->CreateUrlConnection(settings);
    request->SetUrl(server.Url("/slow").c_str(), 0);
    ASSERT_TRUE(m_connection->AttachRequest(request, &observer));
    ASSERT_TRUE(m_connection->StartRequest());
    EXPECT_EQ(m_connection->GetUrlResponse(), nullptr);
    EXPECT_FALSE(request->SetData(std::string("x"))) << "setters refuse while running";
    EXPECT_FALSE(m_connection->StartRequest()) << "a start while running is refused";
    m_connection->CancelRequest();
    ASSERT_TRUE(WaitIdle(m_connection));
    // Covers the refused second start as well: it must not reach the observer either.
    EXPECT_EQ(observer.successes.load() + observer.failures.load(), 0);
    m_tools->DestroyUrlRequest(request);
    ReleaseConnection();
}

TEST_F(UrlConnectionTest, StartWithoutRequestFailsAndAttachTwiceIsRefused)
{
    RecordingObserver observer;
    UrlConnection* connection = m_tools->CreateUrlConnection();
    UrlRequest* first = m_tools->CreateUrlRequest();
    UrlRequest* second = m_tools->CreateUrlRequest();
    first->SetUrl("http://127.0.0.1:1/", 0);
    EXPECT_TRUE(connection->AttachRequest(first, &observer));
    EXPECT_FALSE(connection->AttachRequest(second, &observer));
    // A request starts with one reference, held by its creator. The refused attach adds none, the
    // accepted one adds one.
    EXPECT_EQ(second->GetReferenceCount(), 1);
    EXPECT_EQ(first->GetReferenceCount(), 2);
    m_tools->DestroyUrlConnection(connection);
    m_tools->Update();   // the connection goes and gives back its reference
    EXPECT_EQ(first->GetReferenceCount(), 1);

    UrlConnection* idle = m_tools->CreateUrlConnection();
    EXPECT_FALSE(idle->StartRequest());
    // A start without a request moves the connection to STATE_FAILED rather than leaving it as it
    // was.
    EXPECT_EQ(idle->GetState(), UrlConnection::STATE_FAILED);
    EXPECT_EQ(observer.failures.load(), 0) << "no observer was attached to this one";
    m_tools->DestroyUrlConnection(idle);
    m_tools->DestroyUrlRequest(first);
    m_tools->DestroyUrlRequest(second);
}

TEST_F(UrlConnectionTest, ConnectionIsReusedAfterNewAttach)
{
    int count = 0;
    LoopbackHttpServer server([&](HttpRequestSeen const&) {
        // A counter in the body tells the rounds apart: round 2 must give n2, so a first body left
        // over would be noticed.
        return HttpReply{MakeReply(200, "OK", "n" + std::to_string(++count))};
    });
    RecordingObserver observer;
    UrlConnection* connection = m_tools->CreateUrlConnection();
    for (int round = 1; round <= 2; ++round) {
        UrlRequest* request = m_tools->CreateUrlRequest();
        request->SetUrl(server.Url("/r").c_str(), 0);
        ASSERT_TRUE(connection->AttachRequest(request, &observer));
        ASSERT_TRUE(connection->StartRequest());
        ASSERT_TRUE(WaitIdle(connection));
        EXPECT_EQ(connection->GetUrlResponse()->GetBodyText(), "n" + std::to_string(round));
        m_tools->DestroyUrlRequest(request);
    }
    EXPECT_FALSE(connection->StartRequest()) << "a finished connection needs a new attach";
    // The refused start is reported to the observer of the last attach, unlike the start refused
    // while running in CancelledTransferCallsNoObserver.
    EXPECT_EQ(observer.failures.load(), 1);
    m_tools->DestroyUrlConnection(connection);
}

// Peers are verified: the server's certificate must chain to a trusted authority and name the
// host asked for.
TEST_F(UrlConnectionTest, TlsPeerAndHostAreVerified)
{
    test::Pem authority = test::MakeAuthority("Vexmoor test authority");
    test::Pem stranger = test::MakeAuthority("Another authority");
    vntest::TempDir dir;
    UrlConnection::CreationSettings settings;
    settings.caFile = dir.Write("ca.pem", authority.certificate);
    settings.transferTimeout = 20;

    struct Case {
        char const* name;
        test::Pem const* signer;
        char const* altNames;
        bool accepted;
    };
    // Each rejected case differs from the accepted one in one point, the signer or the names, so a
    // wrong outcome can be put down to that check.
    Case const cases[] = {
        {"trusted authority, right host", &authority, "DNS:localhost,IP:127.0.0.1", true},
        {"another authority", &stranger, "DNS:localhost,IP:127.0.0.1", false},
        {"another host name", &authority, "DNS:elsewhere.invalid", false},
    };
    for (Case const& c : cases) {
        test::Pem server = test::MakeServerCertificate(*c.signer, c.altNames);
        LoopbackHttpServer https([](HttpRequestSeen const& seen) {
            return HttpReply{MakeReply(200, "OK", "secret for " + seen.target)};
        }, server.certificate, server.key);
        ASSERT_TRUE(https.IsListening()) << c.name;
        RecordingObserver observer;
        // Connects by address, so the IP entry in altNames is the one that has to match.
        Outcome outcome = Run(UrlRequest::METHOD_GET, https.HttpsUrl("127.0.0.1", "/s"), "", settings,
                              &observer);
        EXPECT_EQ(outcome.success, c.accepted) << c.name << ": " << outcome.reason;
        if (c.accepted) {
            EXPECT_EQ(outcome.body, "secret for /s");
            EXPECT_EQ(outcome.code, 200);
        } else {
            // Both rejections give the same result. The empty body shows that nothing of the reply
            // reached the caller.
            EXPECT_EQ(outcome.transferResult, 60) << c.name << ": " << outcome.reason;
            EXPECT_TRUE(outcome.body.empty()) << c.name;
            EXPECT_EQ(observer.failures.load(), 1) << c.name;
        }
        ReleaseConnection();
    }

    // Without the test authority the system store does not know the server either.
    test::Pem server = test::MakeServerCertificate(authority, "IP:127.0.0.1");
    LoopbackHttpServer https([](HttpRequestSeen const&) { return HttpReply{MakeReply(200, "OK", "x")}; },
                             server.certificate, server.key);
    UrlConnection::CreationSettings system;
    system.transferTimeout = 20;
    Outcome outcome = Run(UrlRequest::METHOD_GET, https.HttpsUrl("127.0.0.1", "/"), "", system);
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(outcome.transferResult, 60) << outcome.reason;
    ReleaseConnection();
}

} // namespace
} // namespace vnwt
