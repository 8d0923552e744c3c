/*
 * Answers HTTP or TLS requests on a loopback port from a background thread, with replies supplied
 * by the test. Both constructors lead to Open, which binds, listens and starts Loop. Loop accepts
 * a client, does the TLS handshake when there is a context, and calls Serve, which parses and
 * records the request, runs the handler and sends its raw bytes. The request list is shared
 * between threads under a mutex and the stop flag is atomic; descriptor, port, deadline and TLS
 * context are set before the thread starts and stay unchanged while it runs.
 */
#include "LoopbackHttpServer.h"

#include "vnf/net/Socket.h"

#include <cerrno>
#include <csignal>

#include <cstdlib>
#include <cstring>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

namespace vnwt::test {

namespace {

constexpr auto kLifeTime = std::chrono::seconds(60);
// Bounds the accept poll, each client read and each stall step, so an idle server looks at the
// stop flag about 50 times a second.
constexpr int kPollMs = 20;
// Serve checks this before a read, so the data can pass 1,048,576 bytes by at most 4095, one less
// than its buffer.
constexpr std::size_t kMaxRequestBytes = 1u << 20;

std::string Trim(std::string const& text)
{
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

// extraHeaders goes in unchanged, so a header in it must bring its own CRLF, as in "Location:
// /x\r\n". The CRLF that follows then forms the blank line ending the header block.
std::string MakeReply(int code, std::string const& reason, std::string const& body,
                      std::string const& extraHeaders)
{
    return "HTTP/1.1 " + std::to_string(code) + " " + reason + "\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

// "hello" in chunks of 2 gives 2 "he", 2 "ll", 1 "o" and the closing 0. Sizes are written in
// hexadecimal, so a chunk of 16 bytes is announced as 10. chunkSize must be above zero, because
// the loop advances by it.
std::string MakeChunkedReply(std::string const& body, std::size_t chunkSize)
{
    std::string raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    char size[32];
    for (std::size_t at = 0; at < body.size(); at += chunkSize) {
        std::size_t n = std::min(chunkSize, body.size() - at);
        std::snprintf(size, sizeof size, "%zx\r\n", n);
        raw += size;
        raw += body.substr(at, n);
        raw += "\r\n";
    }
    raw += "0\r\n\r\n";
    return raw;
}

RefusingPort::RefusingPort()
{
    m_fd = vnf::net::Open(vnf::net::Protocol::Tcp);
    vnf::net::Address address{vnf::net::kLoopbackIp, 0};
    // Binding to port 0 lets the system pick a free port, and LocalAddress writes the chosen one
    // back into address. If a step fails, m_port stays 0.
    if (m_fd != vnf::net::kNoSocket && vnf::net::Bind(m_fd, address) && vnf::net::LocalAddress(m_fd, address))
        m_port = address.port;
}

RefusingPort::~RefusingPort()
{
    vnf::net::Close(m_fd);
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : m_handler(std::move(handler))
{
    Open();
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler, std::string const& certificatePem,
                                       std::string const& keyPem)
    : m_handler(std::move(handler))
{
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    // The BIO reads the caller's text in place, without a copy, so both strings must live until
    // the PEM parsing below is done.
    BIO* certBio = BIO_new_mem_buf(certificatePem.data(), static_cast<int>(certificatePem.size()));
    BIO* keyBio = BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size()));
    X509* certificate = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    bool ready = context && certificate && key && SSL_CTX_use_certificate(context, certificate) == 1
        && SSL_CTX_use_PrivateKey(context, key) == 1;
    // The context holds its own references to the certificate and key, so the local ones are
    // released whether or not loading worked.
    X509_free(certificate);
    EVP_PKEY_free(key);
    BIO_free(certBio);
    BIO_free(keyBio);
    if (!ready) {
        SSL_CTX_free(context);
        return;
    }
    // Set before Open, because the thread started there reads m_tls to decide between TLS and
    // plain HTTP. On the failure path above Open is not reached, and IsListening stays false.
    m_tls = context;
    Open();
}

void LoopbackHttpServer::Open()
{
    // OpenSSL writes with plain write(): a client that hung up must not kill the test program.
    std::signal(SIGPIPE, SIG_IGN);
    m_deadline = std::chrono::steady_clock::now() + kLifeTime;
    vnf::net::SocketHandle fd = vnf::net::Open(vnf::net::Protocol::Tcp);
    if (fd == vnf::net::kNoSocket)
        return;
    vnf::net::Address address{vnf::net::kLoopbackIp, 0};
    if (!vnf::net::Bind(fd, address) || !vnf::net::Listen(fd, 8) || !vnf::net::LocalAddress(fd, address)) {
        vnf::net::Close(fd);
        return;
    }
    // The members are filled in only once the socket listens, and the thread starts last because
    // Loop reads them without a lock.
    m_fd = fd;
    m_port = address.port;
    m_thread = std::thread([this] { Loop(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The thread uses the socket and the TLS context, so it is stopped and joined before either is
    // released. A handler still running delays the join.
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
    vnf::net::Close(m_fd);
    SSL_CTX_free(static_cast<SSL_CTX*>(m_tls));
}

std::string LoopbackHttpServer::HttpsUrl(std::string const& host, std::string const& path) const
{
    return "https://" + host + ":" + std::to_string(m_port) + path;
}

// Returns the number of bytes read, 0 when nothing came within the receive timeout and the caller
// may try again, or -1 when the peer closed or the read failed. An orderly close, where Recv gives
// 0, therefore becomes -1.
long LoopbackHttpServer::ReadSome(int client, void* ssl, char* buffer, std::size_t size)
{
    if (ssl) {
        int got = SSL_read(static_cast<SSL*>(ssl), buffer, static_cast<int>(size));
        if (got > 0)
            return got;
        int error = SSL_get_error(static_cast<SSL*>(ssl), got);
        bool retry = error == SSL_ERROR_WANT_READ
            || (error == SSL_ERROR_SYSCALL && (errno == EAGAIN || errno == EWOULDBLOCK));
        // SSL_get_error also looks at the thread's error queue, so an entry left here could make
        // the next call report the wrong cause.
        ERR_clear_error();
        return retry ? 0 : -1;
    }
    vnf::net::Error error = vnf::net::Error::None;
    long got = vnf::net::Recv(client, buffer, size, &error);
    if (got > 0)
        return got;
    return got < 0 && error == vnf::net::Error::WouldBlock ? 0 : -1;
}

std::string LoopbackHttpServer::Url(std::string const& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<HttpRequestSeen> LoopbackHttpServer::GetRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

bool LoopbackHttpServer::Stopping() const
{
    return m_stop.load() || std::chrono::steady_clock::now() > m_deadline;
}

void LoopbackHttpServer::Loop()
{
    while (!Stopping()) {
        if (vnf::net::Poll(m_fd, vnf::net::kReadable, kPollMs) <= 0)
            continue;
        vnf::net::SocketHandle client = vnf::net::Accept(m_fd);
        if (client == vnf::net::kNoSocket)
            continue;
        // Every read waits a short while only, so the server notices when it is told to stop.
        vnf::net::SetTimeouts(client, kPollMs, 0);
        SSL* ssl = nullptr;
        if (m_tls) {
            ssl = SSL_new(static_cast<SSL_CTX*>(m_tls));
            // SSL_set_fd does not hand over ownership: SSL_free leaves the descriptor open, and it
            // is closed separately on both paths below.
            SSL_set_fd(ssl, client);
            int accepted = -1;
            while (!Stopping()) {
                accepted = SSL_accept(ssl);
                if (accepted == 1)
                    break;
                int error = SSL_get_error(ssl, accepted);
                ERR_clear_error();
                if (error != SSL_ERROR_WANT_READ
                    && !(error == SSL_ERROR_SYSCALL && (errno == EAGAIN || errno == EWOULDBLOCK)))
                    break;
            }
            // A client that rejects the certificate ends here, so its connection leaves no entry
            // in the request list.
            if (accepted != 1) {
                SSL_free(ssl);
                vnf::net::Close(client);
                continue;
            }
        }
        Serve(client, ssl);
        if (ssl) {
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        vnf::net::Close(client);
    }
}

void LoopbackHttpServer::Serve(int client, void* ssl)
{
    std::string data;
    char buffer[4096];
    std::size_t headerEnd = std::string::npos;
    std::size_t contentLength = 0;
    // Read until the header block and its Content-Length body are complete.
    while (!Stopping() && data.size() < kMaxRequestBytes) {
        // With headerEnd at 40 and a Content-Length of 5 the request is complete at 49 bytes, the
        // 4 being the blank line's CRLF CRLF.
        if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + contentLength)
            break;
        long got = ReadSome(client, ssl, buffer, sizeof buffer);
        if (got < 0)
            return;
        if (got == 0)
            continue;
        data.append(buffer, static_cast<std::size_t>(got));
        if (headerEnd == std::string::npos) {
            // Searches all the data again, since the separator may be split between two reads.
            headerEnd = data.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                // The name is matched in this exact spelling and only inside the header block. It
                // takes 17 characters with its leading CRLF, and strtoul skips the space after the
                // colon. Without a match the length stays 0 and no body is waited for.
                std::size_t at = data.find("\r\nContent-Length:");
                if (at != std::string::npos && at < headerEnd)
                    contentLength = std::strtoul(data.c_str() + at + 17, nullptr, 10);
            }
        }
    }
    if (headerEnd == std::string::npos)
        return;

    HttpRequestSeen seen;
    std::size_t lineEnd = data.find("\r\n");
    std::string requestLine = data.substr(0, lineEnd);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from
    // index 4.
    std::size_t space1 = requestLine.find(' ');
    std::size_t space2 = requestLine.find(' ', space1 + 1);
    seen.method = requestLine.substr(0, space1);
    seen.target = requestLine.substr(space1 + 1, space2 - space1 - 1);
    std::size_t at = lineEnd + 2;
    while (at < headerEnd) {
        std::size_t end = data.find("\r\n", at);
        std::string line = data.substr(at, end - at);
        seen.headerLines.push_back(line);
        std::size_t colon = line.find(':');
        if (colon != std::string::npos)
            seen.headers[line.substr(0, colon)] = Trim(line.substr(colon + 1));
        at = end + 2;
    }
    seen.body = data.substr(headerEnd + 4, contentLength);
    {
        // Recorded before the handler runs and before a reply goes out, so a test that has its
        // answer will find the request in GetRequests.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(seen);
    }

    // Runs on the server thread, without the lock; whatever the handler shares with the test needs
    // its own protection.
    HttpReply reply = m_handler(seen);
    auto stallEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(reply.stallMs);
    while (!Stopping() && std::chrono::steady_clock::now() < stallEnd) {
        // The peer giving up ends the stall early.
        if (vnf::net::Poll(client, vnf::net::kReadable, kPollMs) > 0 &&
            vnf::net::RecvFrom(client, buffer, sizeof buffer, nullptr, vnf::net::kPeek) <= 0)
            return;
    }
    // One call may take only part of the reply, so the loop goes on from sent. An empty raw sends
    // nothing and the client just sees the connection close.
    std::size_t sent = 0;
    while (sent < reply.raw.size()) {
        long n = ssl ? SSL_write(static_cast<SSL*>(ssl), reply.raw.data() + sent,
                                 static_cast<int>(reply.raw.size() - sent))
                     : vnf::net::Send(client, reply.raw.data() + sent, reply.raw.size() - sent);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
    if (!ssl)
        vnf::net::ShutdownSend(client);
}

} // namespace vnwt::test
