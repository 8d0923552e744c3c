/*
 * Answers small GET requests on two loopback sockets, one plain and one over TLS, where the plain
 * one tells clients the port of the other. Construction does all the setup that can fail: address
 * check, certificate pair, TLS context, then both listeners, with the first failure kept as the
 * error text. Run then drives one accepting loop that feeds a mutex-guarded job queue, and worker
 * threads take connections from it, read one request, answer it and close. A shared stop flag,
 * polled at short intervals, ends the loop, the workers and any transfer under way. The answers
 * themselves are built by const methods that touch no socket.
 */
#include "vntools/StoreService.h"

#include "vnf/net/Socket.h"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace vntools {

namespace {

using Clock = std::chrono::steady_clock;

// A request line and its headers; nothing of a body is read (every request is a GET).
constexpr std::size_t kMaxRequest = 8192;

bool IsLoopback(std::string const& address)
{
    vnf::net::Address a;
    return vnf::net::ParseAddress(address.c_str(), 0, a) && (a.ip >> 24) == 127;
}

// Gives a listening socket the caller must close, or kNoSocket with port left unchanged.
vnf::net::SocketHandle Listen(std::string const& address, uint16_t wanted, uint16_t& port)
{
    vnf::net::SocketHandle fd = vnf::net::Open(vnf::net::Protocol::Tcp);
    if (fd == vnf::net::kNoSocket)
        return vnf::net::kNoSocket;
    vnf::net::SetReuseAddress(fd, true);
    vnf::net::Address at;
    if (!vnf::net::ParseAddress(address.c_str(), wanted, at) || !vnf::net::Bind(fd, at) || !vnf::net::Listen(fd, 64)) {
        vnf::net::Close(fd);
        return vnf::net::kNoSocket;
    }
    // Asks the socket for its own address because a wanted port of 0 makes the system choose one,
    // and discovery has to name the real number.
    vnf::net::LocalAddress(fd, at);
    port = at.port;
    return fd;
}

// Succeeds only if the whole text went out in one write and the close worked too, since a late
// write error can first show at close.
bool WriteText(std::string const& path, std::string const& text, mode_t mode)
{
    // The mode counts only when open creates the file. The constructor calls MakeCertificate when
    // it found neither file, so the key then starts out with its narrow mode.
    int const fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd < 0)
        return false;
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && ok;
}

// Runs a PEM writer against a memory buffer; an empty result means failure.
std::string Pem(int (*write)(BIO*, void const*), void const* object)
{
    BIO* bio = BIO_new(BIO_s_mem());
    std::string text;
    if (bio && write(bio, object) == 1) {
        char* data = nullptr;
        long const length = BIO_get_mem_data(bio, &data);
        // The pointer refers to the buffer's own memory, so the text is copied before BIO_free
        // releases it.
        text.assign(data, static_cast<std::size_t>(length));
    }
    BIO_free(bio);
    return text;
}

// The certificate is passed as both issuer and subject because it signs itself. The "hash" value
// is computed from the subject's public key, so the key must be set before this is called.
bool AddExtension(X509* certificate, int nid, char const* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    bool const ok = extension && X509_add_ext(certificate, extension, -1) == 1;
    // X509_add_ext stores a copy, so this one is released whether or not adding worked.
    X509_EXTENSION_free(extension);
    return ok;
}

// "GET /path HTTP/1.x" -> method and target; false for anything else.
bool RequestLine(std::string const& request, std::string& method, std::string& target)
{
    std::size_t const end = request.find("\r\n");
    std::string const line = request.substr(0, end);
    std::size_t const first = line.find(' ');
    std::size_t const second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
    // Exactly two spaces are allowed and the method may not be empty. For "GET /locate/asset
    // HTTP/1.1" the spaces are at 3 and 17, so the target is the 13 characters from index 4.
    if (first == 0 || second == std::string::npos || line.find(' ', second + 1) != std::string::npos)
        return false;
    method = line.substr(0, first);
    target = line.substr(first + 1, second - first - 1);
    std::string const version = line.substr(second + 1);
    return !target.empty() && target[0] == '/' && (version == "HTTP/1.1" || version == "HTTP/1.0");
}

// Covers the statuses used in this service's replies; a new status needs a case here or it goes
// out as "Error".
char const* Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 431: return "Request Header Fields Too Large";
    default: return "Error";
    }
}

} // namespace

StoreService::StoreService(Settings settings) : m_settings(std::move(settings))
{
    if (!IsLoopback(m_settings.bindAddress)) {
        m_error = "the store service listens on loopback addresses only, not " + m_settings.bindAddress;
        return;
    }
    // With an error code passed, a lookup that fails counts as a missing file instead of throwing.
    std::error_code ec;
    bool const haveCertificate = std::filesystem::exists(m_settings.certificateFile, ec);
    bool const haveKey = std::filesystem::exists(m_settings.keyFile, ec);
    if (m_settings.certificateFile.empty() || m_settings.keyFile.empty()) {
        m_error = "no certificate and key files named";
        return;
    }
    // Half a pair is refused, because making a new pair would overwrite the file that is there.
    if (haveCertificate != haveKey) {
        m_error = "one of the certificate and its key is missing: " +
                  (haveCertificate ? m_settings.keyFile : m_settings.certificateFile);
        return;
    }
    if (!haveCertificate && !MakeCertificate(m_settings.certificateFile, m_settings.keyFile, &m_error))
        return;
    m_tls = SSL_CTX_new(TLS_server_method());
    if (!m_tls || SSL_CTX_use_certificate_chain_file(m_tls, m_settings.certificateFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(m_tls, m_settings.keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(m_tls) != 1) {
        m_error = "cannot use the certificate " + m_settings.certificateFile + " with the key " + m_settings.keyFile;
        // The pointer is cleared after the free because Listening tests it and the destructor
        // frees it again.
        SSL_CTX_free(m_tls);
        m_tls = nullptr;
        return;
    }
    SSL_CTX_set_min_proto_version(m_tls, TLS1_2_VERSION);
    // If just one of the two opens, its socket stays in the member for the destructor to close,
    // while Listening stays false.
    m_discoveryFd = Listen(m_settings.bindAddress, m_settings.port, m_port);
    m_assetFd = Listen(m_settings.bindAddress, m_settings.assetPort, m_assetPort);
    if (m_discoveryFd < 0 || m_assetFd < 0)
        m_error = "cannot listen on " + m_settings.bindAddress + ":" + std::to_string(m_settings.port) + " and " +
                  std::to_string(m_settings.assetPort);
}

// The thread is joined before the sockets and the TLS context go, since the loop and workers still
// use them. A Run on a caller's own thread is not waited for, so it must have returned by then.
StoreService::~StoreService()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    vnf::net::Close(m_discoveryFd);
    vnf::net::Close(m_assetFd);
    SSL_CTX_free(m_tls);
}

bool StoreService::MakeCertificate(std::string const& certificateFile, std::string const& keyFile, std::string* error)
{
    auto fail = [error](std::string const& why) {
        if (error)
            *error = why;
        return false;
    };
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, void (*)(X509*)> certificate(X509_new(), X509_free);
    if (!key || !certificate)
        return fail("cannot make a key");
    X509* c = certificate.get();
    // Versions count from zero here: 2 means X.509 v3, which extensions require.
    X509_set_version(c, 2);
    unsigned char serial[8];
    std::FILE* random = std::fopen("/dev/urandom", "rb");
    bool const seeded = random && std::fread(serial, 1, sizeof serial, random) == sizeof serial;
    if (random)
        std::fclose(random);
    if (!seeded)
        return fail("cannot read /dev/urandom");
    // Clearing the top bit keeps the serial below 2^63, so its DER form needs no extra zero byte
    // to stay positive.
    serial[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(c));
    BN_free(number);
    // Starts an hour in the past, so a client whose clock runs slightly behind still finds it
    // valid.
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 365L * 24 * 3600);
    X509_set_pubkey(c, key.get());
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<unsigned char const*>("vnstoreservice"), -1, -1, 0);
    // Issuer equals subject, as self-signing needs. The signature comes after every field and
    // extension, because it covers them.
    X509_set_issuer_name(c, name);
    // Its own authority: the game trusts exactly this certificate.
    if (!AddExtension(c, NID_basic_constraints, "critical,CA:TRUE") ||
        !AddExtension(c, NID_key_usage, "critical,digitalSignature,keyCertSign") ||
        !AddExtension(c, NID_ext_key_usage, "serverAuth") || !AddExtension(c, NID_subject_key_identifier, "hash") ||
        !AddExtension(c, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") || X509_sign(c, key.get(), EVP_sha256()) <= 0)
        return fail("cannot sign the certificate");
    // The lambdas capture nothing so that they convert to the plain function pointer Pem takes. No
    // cipher is given, so the key text is unencrypted and the file mode is what restricts it.
    std::string const keyPem = Pem(
        [](BIO* bio, void const* k) {
            return PEM_write_bio_PrivateKey(bio, static_cast<EVP_PKEY*>(const_cast<void*>(k)), nullptr, nullptr, 0, nullptr,
                                            nullptr);
        },
        key.get());
    std::string const certificatePem =
        Pem([](BIO* bio, void const* x) { return PEM_write_bio_X509(bio, static_cast<X509*>(const_cast<void*>(x))); }, c);
    if (keyPem.empty() || certificatePem.empty())
        return fail("cannot write the certificate as PEM");
    if (!WriteText(keyFile, keyPem, 0600))
        return fail("cannot write " + keyFile);
    if (!WriteText(certificateFile, certificatePem, 0644))
        return fail("cannot write " + certificateFile);
    return true;
}

std::string StoreService::CatalogueHash() const
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    EVP_Digest(m_settings.catalogue.data(), m_settings.catalogue.size(), digest, &size, EVP_sha256(), nullptr);
    static char const digits[] = "0123456789abcdef";
    std::string hex;
    // Each byte gives two digits, high half first: 0xA7 becomes "a7", and the 32-byte digest 64
    // characters.
    for (unsigned i = 0; i < size; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

StoreService::Reply StoreService::AnswerDiscovery(std::string const& method, std::string const& target) const
{
    if (method != "GET")
        return {405, "only GET\n"};
    if (target != "/locate/asset")
        return {404, "no such service\n"};
    return {200, m_settings.bindAddress + ":" + std::to_string(m_assetPort)};
}

StoreService::Reply StoreService::AnswerAsset(std::string const& method, std::string const& target) const
{
    if (method != "GET")
        return {405, "only GET\n"};
    // /assets/<client id>/<asset>[/hash]; the client id is the game's "pid:vgi:build:platform".
    std::string const prefix = "/assets/";
    if (target.compare(0, prefix.size(), prefix) != 0)
        return {404, "no such asset\n"};
    // The search begins after the prefix, so a slash found right there means an empty client id,
    // which is refused like a missing one.
    std::size_t const slash = target.find('/', prefix.size());
    if (slash == std::string::npos || slash == prefix.size())
        return {404, "no such asset\n"};
    // Accepts the visible ASCII range 0x21 to 0x7E. RequestLine already excludes spaces, but this
    // method can also be called directly.
    for (std::size_t i = prefix.size(); i < slash; ++i)
        if (static_cast<unsigned char>(target[i]) <= ' ' || static_cast<unsigned char>(target[i]) >= 0x7F)
            return {400, "bad client id\n"};
    std::string const rest = target.substr(slash + 1);
    if (rest == m_settings.assetName)
        return {200, m_settings.catalogue, "application/json"};
    if (rest == m_settings.assetName + "/hash")
        return {200, CatalogueHash()};
    return {404, "no such asset\n"};
}

void StoreService::Start()
{
    // A finished thread stays joinable until destruction, so a second Start does nothing, even
    // after the time is up.
    if (Listening() && !m_thread.joinable())
        m_thread = std::thread([this] { Run(); });
}

void StoreService::Run()
{
    if (!Listening())
        return;
    std::vector<std::thread> workers;
    for (int i = 0; i < std::max(1, m_settings.workers); ++i)
        workers.emplace_back([this] { Work(); });
    Loop();
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Set under the lock so that no worker can test the flag, miss the change and then sleep
        // through the notification below.
        m_stop = true;
    }
    m_ready.notify_all();
    for (std::thread& t : workers)
        t.join();
    std::lock_guard<std::mutex> hold(m_lock);
    // Workers leave without emptying the queue, so connections still waiting are closed here
    // unanswered.
    for (Job& job : m_jobs)
        vnf::net::Close(job.fd);
    m_jobs.clear();
}

void StoreService::Loop()
{
    auto const end = Clock::now() + std::chrono::seconds(m_settings.seconds);
    while (!m_stop && Clock::now() < end) {
        vnf::net::PollEntry listeners[2] = {{m_discoveryFd, vnf::net::kReadable, 0}, {m_assetFd, vnf::net::kReadable, 0}};
        // The 100 ms limit is how long a Stop or the deadline can go unnoticed while no client
        // connects.
        if (vnf::net::PollAll(listeners, 2, 100) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (!(listeners[i].ready & vnf::net::kReadable))
                continue;
            vnf::net::SocketHandle fd = vnf::net::Accept(listeners[i].socket);
            if (fd == vnf::net::kNoSocket)
                continue;
            std::unique_lock<std::mutex> hold(m_lock);
            if (static_cast<int>(m_jobs.size()) >= m_settings.queue) {
                // Full: turned away at once rather than kept waiting.
                hold.unlock();
                vnf::net::Close(fd);
                continue;
            }
            // Index 1 is the asset listener in the array above, so its connections get TLS; the
            // two orders must agree.
            m_jobs.push_back({fd, i == 1});
            hold.unlock();
            m_ready.notify_one();
        }
    }
}

void StoreService::Work()
{
    for (;;) {
        std::unique_lock<std::mutex> hold(m_lock);
        m_ready.wait(hold, [this] { return m_stop || !m_jobs.empty(); });
        // Tested before the queue, so stopping wins over waiting jobs. Stop itself wakes nobody;
        // idle workers leave when Run notifies them.
        if (m_stop)
            return;
        Job job = m_jobs.front();
        m_jobs.pop_front();
        hold.unlock();
        Serve(job);
        // Closed here so that every early return in Serve is covered. Serve's TLS object is gone
        // by then, and SSL_set_fd leaves the descriptor's closing to the caller.
        vnf::net::Close(job.fd);
    }
}

void StoreService::Serve(Job job)
{
    int const fd = job.fd;
    vnf::net::SetTimeouts(fd, m_settings.readMs, m_settings.readMs);
    std::unique_ptr<SSL, void (*)(SSL*)> tls(job.tls ? SSL_new(m_tls) : nullptr, [](SSL* s) { SSL_free(s); });
    if (job.tls && (!tls || SSL_set_fd(tls.get(), fd) != 1 || SSL_accept(tls.get()) != 1)) {
        // A client that does not trust the certificate, or speaks no TLS, ends here.
        ERR_clear_error();
        return;
    }
    auto receive = [&tls, fd](char* buffer, int size) -> long {
        return tls ? SSL_read(tls.get(), buffer, size) : vnf::net::Recv(fd, buffer, static_cast<std::size_t>(size));
    };
    auto transmit = [&tls, fd](char const* data, std::size_t size) -> long {
        return tls ? SSL_write(tls.get(), data, static_cast<int>(size)) : vnf::net::Send(fd, data, size);
    };
    std::string request;
    // One deadline for the whole request, counted after the handshake, so a client sending a byte
    // at a time cannot extend it.
    auto const until = Clock::now() + std::chrono::milliseconds(m_settings.readMs);
    bool complete = false;
    while (!m_stop && Clock::now() < until) {
        if (request.find("\r\n\r\n") != std::string::npos) {
            complete = true;
            break;
        }
        if (request.size() >= kMaxRequest)
            break;
        // Bytes already decrypted inside the TLS object do not make the socket readable, so
        // polling is skipped while some are pending. The 50 ms wait lets the loop recheck the stop
        // flag and deadline.
        if ((!tls || SSL_pending(tls.get()) == 0) && vnf::net::Poll(fd, vnf::net::kReadable, 50) <= 0)
            continue;
        char buffer[2048];
        // Never reads past the limit: with 7000 bytes held, at most 1192 more are asked for.
        long const got = receive(buffer, static_cast<int>(std::min(sizeof buffer, kMaxRequest - request.size())));
        if (got <= 0)
            break;
        request.append(buffer, static_cast<std::size_t>(got));
    }
    Reply reply;
    std::string method, target;
    if (!complete && request.size() < kMaxRequest)
        return;  // silent or gone: nothing to answer
    if (!complete)
        reply = {431, "request too large\n"};
    else if (!RequestLine(request, method, target))
        reply = {400, "bad request\n"};
    else
        reply = job.tls ? AnswerAsset(method, target) : AnswerDiscovery(method, target);
    std::string const text = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) +
                             "\r\nContent-Type: " + reply.type + "\r\nContent-Length: " + std::to_string(reply.body.size()) +
                             "\r\nConnection: close\r\n\r\n" + reply.body;
    // Counted before it goes, so a client that has the answer finds it counted.
    ++m_served;
    // A send may take just part of the text, so the loop continues from what was accepted.
    for (std::size_t sent = 0; sent < text.size() && !m_stop;) {
        long const put = transmit(text.data() + sent, text.size() - sent);
        if (put <= 0)
            return;
        sent += static_cast<std::size_t>(put);
    }
    if (tls)
        SSL_shutdown(tls.get());
}

} // namespace vntools
