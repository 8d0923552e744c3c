/*
 * Adds TLS on top of the plain socket's TCP connection, using OpenSSL without blocking. Connect
 * first finishes TCP, then sets up the session and advances the handshake a step per call,
 * reporting CONNECT_PENDING in between. For reading, Select does the decryption into m_plain and
 * Recv only hands those bytes out, so Recv depends on a Select that returned 1. The server's
 * certificate must chain to the trusted set and match the host.
 */
#include "online/net/VNQuorixTlsSocket.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace online {

namespace {

// Guards g_trusted; BeginTls copies the path under the lock and loads the file after releasing it.
std::mutex g_trustLock;
std::string g_trusted;

bool IsAddressLiteral(std::string const& host)
{
    // Sixteen bytes hold an IPv6 address, the larger of the two.
    unsigned char bytes[16];
    return inet_pton(AF_INET, host.c_str(), bytes) == 1 || inet_pton(AF_INET6, host.c_str(), bytes) == 1;
}

} // namespace

void VNQuorixTlsSocket::SetTrustedCertificates(char const* path)
{
    std::lock_guard<std::mutex> guard(g_trustLock);
    // Applies to connections that begin TLS afterwards. Null brings back the system's default
    // certificates.
    g_trusted = path ? path : "";
}

VNQuorixTlsSocket::VNQuorixTlsSocket(char const* host, int port, VNQuorixSocketObserver* observer)
    : CIPhoneSocket(host, port, observer)
{
}

VNQuorixTlsSocket::~VNQuorixTlsSocket()
{
    // Frees the session here, since a base destructor no longer reaches this class's CloseSocket.
    CloseSocket();
}

void VNQuorixTlsSocket::Start()
{
    CloseSocket();
    CIPhoneSocket::Start();
}

bool VNQuorixTlsSocket::BeginTls()
{
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context)
        return false;
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    // A peer that drops the connection without a TLS close notice is then reported as a normal
    // end, not an error.
    SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    // A retried write may come from another address, as the request pointer is fetched anew for
    // each piece.
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    std::string trusted;
    {
        std::lock_guard<std::mutex> guard(g_trustLock);
        trusted = g_trusted;
    }
    bool const loaded = trusted.empty() ? SSL_CTX_set_default_verify_paths(context) == 1
                                        : SSL_CTX_load_verify_locations(context, trusted.c_str(), nullptr) == 1;
    m_ssl = loaded ? SSL_new(context) : nullptr;
    SSL_CTX_free(context); // the connection keeps its own reference
    if (!m_ssl)
        return false;
    std::string const host = m_hasHost ? m_hostName : std::string();
    // Without a host there is nothing to match the certificate against, so setup fails.
    bool named = !host.empty();
    if (named && IsAddressLiteral(host)) {
        // Addresses are checked against the certificate's IP entries and are not sent as a server
        // name, which TLS allows only for DNS names.
        named = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), host.c_str()) == 1;
    } else if (named) {
        named = SSL_set_tlsext_host_name(m_ssl, host.c_str()) == 1 && SSL_set1_host(m_ssl, host.c_str()) == 1;
    }
    return named && SSL_set_fd(m_ssl, m_socket) == 1;
}

int VNQuorixTlsSocket::Connect()
{
    // Once TCP is up, later calls skip this block and resume the same handshake.
    if (!m_tcpUp) {
        if (!CIPhoneSocket::Connect())
            return 0;
        m_tcpUp = true;
        m_closed = false;
        m_failed = false;
        m_plainLength = m_plainOffset = 0;
        if (!BeginTls()) {
            CloseSocket();
            m_connectState = CONNECT_FAILED;
            return 0;
        }
    }
    // SSL_get_error also looks at the thread's error queue, where a leftover entry would make a
    // mere "try again" look fatal.
    ERR_clear_error();
    int const result = SSL_connect(m_ssl);
    if (result == 1) {
        m_connectState = CONNECT_DONE;
        return 1;
    }
    int const error = SSL_get_error(m_ssl, result);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
        m_connectState = CONNECT_PENDING;
        return 0;
    }
    // An untrusted or misnamed certificate ends here.
    CloseSocket();
    m_connectState = CONNECT_FAILED;
    return 0;
}

int VNQuorixTlsSocket::CloseSocket()
{
    if (m_ssl) {
        // SSL_free leaves a descriptor given through SSL_set_fd open; the base call below deals
        // with it.
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    m_tcpUp = false;
    return CIPhoneSocket::CloseSocket();
}

int VNQuorixTlsSocket::Select(int flag)
{
    if (flag != XSOCKET_SELECT_READ || !m_ssl)
        return CIPhoneSocket::Select(flag);
    // Readable means plain bytes are at hand (or the end is known): TLS records that carry no
    // data, such as session tickets, are read here and do not count.
    if (m_plainOffset < m_plainLength || m_closed || m_failed)
        return 1;
    ERR_clear_error();
    int const got = SSL_read(m_ssl, m_plain, sizeof m_plain);
    if (got > 0) {
        m_plainLength = got;
        m_plainOffset = 0;
        return 1;
    }
    int const error = SSL_get_error(m_ssl, got);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)
        return 0;
    if (error == SSL_ERROR_ZERO_RETURN)
        m_closed = true;
    else
        m_failed = true;
    // The end and a failure both count as readable, so the caller goes on to Recv, which tells
    // them apart with 0 and -1.
    return 1;
}

int VNQuorixTlsSocket::Send(char const* data, int length)
{
    if (!m_ssl)
        return -1;
    if (length <= 0)
        return 0;
    ERR_clear_error();
    int const sent = SSL_write(m_ssl, data, length);
    if (sent > 0)
        return sent;
    int const error = SSL_get_error(m_ssl, sent);
    // 0 asks the caller to offer the same bytes again later.
    return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE ? 0 : -1;
}

int VNQuorixTlsSocket::Recv(char* buffer, int size)
{
    if (m_plainOffset < m_plainLength) {
        // With 3000 bytes buffered and a size of 1024, three calls return 1024, 1024 and 952.
        // Buffered bytes go out before an end or failure is reported.
        int const n = std::min(size, m_plainLength - m_plainOffset);
        std::memcpy(buffer, m_plain + m_plainOffset, static_cast<std::size_t>(n));
        m_plainOffset += n;
        return n;
    }
    if (m_failed || !m_ssl)
        return -1;
    return 0; // closed
}

} // namespace online
