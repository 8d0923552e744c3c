#pragma once
// A small HTTP server of the tests' own on 127.0.0.1: one thread, one connection at a time,
// each answered by the test's handler and closed. It stops when destroyed or after a generous
// life time, so a failing test never leaves it running.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vnwt::test {

struct HttpRequestSeen {
    std::string method;
    std::string target;                          // path and query as sent
    std::map<std::string, std::string> headers;  // names as sent, values trimmed
    std::vector<std::string> headerLines;        // every header line as sent
    std::string body;
};

struct HttpReply {
    std::string raw;            // bytes sent as they are
    unsigned stallMs = 0;       // wait this long (or until the server stops) before sending
};

// Raw reply with a Content-Length body.
std::string MakeReply(int code, std::string const& reason, std::string const& body,
                      std::string const& extraHeaders = {});
// Raw reply with the body cut into chunks of the given size.
std::string MakeChunkedReply(std::string const& body, std::size_t chunkSize);

// A loopback port that refuses connections: bound but never listening, and held for the
// object's life so no parallel test can take it meanwhile.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(RefusingPort const&) = delete;
    RefusingPort& operator=(RefusingPort const&) = delete;
    int GetPort() const { return m_port; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    int m_fd = -1;
    int m_port = 0;
};

class LoopbackHttpServer {
public:
    using Handler = std::function<HttpReply(HttpRequestSeen const&)>;

    explicit LoopbackHttpServer(Handler handler);
    // Speaks TLS with the given certificate and key (PEM texts).
    LoopbackHttpServer(Handler handler, std::string const& certificatePem, std::string const& keyPem);
    ~LoopbackHttpServer();
    LoopbackHttpServer(LoopbackHttpServer const&) = delete;
    LoopbackHttpServer& operator=(LoopbackHttpServer const&) = delete;

    bool IsListening() const { return m_fd >= 0; }
    int GetPort() const { return m_port; }
    std::string Url(std::string const& path) const;
    std::string HttpsUrl(std::string const& host, std::string const& path) const;
    std::vector<HttpRequestSeen> GetRequests();

private:
    void Open();
    void Loop();
    void Serve(int client, void* ssl);
    long ReadSome(int client, void* ssl, char* buffer, std::size_t size);
    bool Stopping() const;

    Handler m_handler;
    void* m_tls = nullptr;   // SSL_CTX when serving TLS
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::chrono::steady_clock::time_point m_deadline;
    std::mutex m_mutex;
    std::vector<HttpRequestSeen> m_requests;
    std::thread m_thread;
};

} // namespace vnwt::test
