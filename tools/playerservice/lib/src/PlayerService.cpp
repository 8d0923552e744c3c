/*
 * Serves a game's online requests over HTTP, with or without TLS, from an SQLite file. Run accepts
 * connections and queues them for worker threads; each worker calls Serve, which reads one
 * request, decodes its blob and sends back the text that Answer returns. Answer makes the slow
 * password digests first, then takes the database lock and opens a transaction, inside which
 * AnswerInTransaction picks the branch by kind and function number. The workers share one SQLite
 * connection and its prepared statements under m_databaseLock, the failed-login counts under the
 * guard's own lock and the kept event posts under m_trackingLock. Requests placed before the
 * session check in AnswerInTransaction need no login; those after it do.
 */
#include "vntools/PlayerService.h"

#include "online/port/SSEncDec.h"
#include "online/service/VNQuorixWebComponent.h"
#include "vnf/net/Socket.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace vntools {

namespace {

// Bounds the buffer that Serve fills: once this much has arrived reading stops, and a request that
// is still incomplete is dropped without a reply.
constexpr std::size_t kMaxRequest = 64 * 1024;
// An avatar's text, well inside a request.
constexpr std::size_t kMaxAvatar = 48 * 1024;
// Connections accepted and not yet taken by a worker.
constexpr std::size_t kMaxWaiting = 4096;
// A request must arrive whole within this time of its connection being taken. The game connects,
// then sends (and shakes hands) one step a frame, and a loaded machine's frames can be seconds
// apart: the limit stays above the game's own request time-out, so the game gives up first.
constexpr int kReadMs = 20000;
// The message types that request 74 counts, one group of the reply for each and in this order. A
// message stored with another type still shows in the lists of 75 and 92, which do not filter by
// type.
constexpr int kTypes[6] = {1, 2, 4, 8, 16, 32};

} // namespace

// Each request kind's statements are prepared once and reused; a statement already in use (a
// nested look-up of the same kind) gets one of its own for the while.
struct PlayerService::Prepared {
    // Borrowed from the service, which closes it. This object has to be destroyed before that,
    // since sqlite3_close refuses a connection that still has unfinalized statements.
    sqlite3* db = nullptr;
    // Keyed by the SQL text itself, so two places with the same text share one statement, as
    // AccountName and the userName look-up in AnswerInTransaction do.
    std::map<std::string, sqlite3_stmt*> statements;
    // True while a Statement object holds the prepared statement. Neither map has a lock of its
    // own; they rely on the caller holding m_databaseLock.
    std::map<sqlite3_stmt*, bool> busy;
    ~Prepared()
    {
        for (auto& [sql, stmt] : statements)
            sqlite3_finalize(stmt);
    }
};

namespace {

// One statement; values are always bound, never pasted into the SQL.
class Statement {
public:
    // Three outcomes: an idle statement of this text is taken over, an unknown text is prepared
    // and kept for later, and a text whose statement is in use gets a private one that dies with
    // this object. If preparing fails m_stmt stays null and nothing is kept, so Row and Done
    // return false and the next use tries again.
    Statement(PlayerService::Prepared& prepared, char const* sql) : m_prepared(prepared)
    {
        auto const found = prepared.statements.find(sql);
        if (found != prepared.statements.end() && !prepared.busy[found->second]) {
            m_stmt = found->second;
            m_cached = true;
        } else {
            sqlite3_prepare_v2(prepared.db, sql, -1, &m_stmt, nullptr);
            if (m_stmt && found == prepared.statements.end()) {
                prepared.statements.emplace(sql, m_stmt);
                m_cached = true;
            }
        }
        if (m_cached)
            prepared.busy[m_stmt] = true;
    }
    ~Statement()
    {
        // A private statement, or the null left by a failed prepare, is not in the map and has to
        // go here; finalizing null does nothing.
        if (!m_cached) {
            sqlite3_finalize(m_stmt);
            return;
        }
        // The reset ends a read that was not stepped to its end, so it does not stay open across
        // the COMMIT. Clearing the bindings frees the copied values and keeps them from the next
        // user of the statement.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        m_prepared.busy[m_stmt] = false;
    }
    // A copy would release the same statement twice: a private one would be finalized again, a
    // shared one marked idle while still in use.
    Statement(Statement const&) = delete;
    Statement& operator=(Statement const&) = delete;
    Statement& Bind(int i, std::string const& text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes now. Callers pass temporaries such as
        // get("e"), which are gone by the time the statement is stepped. Parameters count from 1,
        // result columns from 0.
        sqlite3_bind_text(m_stmt, i, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int i, long long value)
    {
        sqlite3_bind_int64(m_stmt, i, value);
        return *this;
    }
    Statement& BindBlob(int i, std::vector<unsigned char> const& bytes)
    {
        sqlite3_bind_blob(m_stmt, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // Each call steps once, so Row serves as a loop condition. It returns false at the end of the
    // rows and on an error alike.
    bool Row() { return m_stmt && sqlite3_step(m_stmt) == SQLITE_ROW; }
    // For statements that return no rows. A broken constraint, a busy database or a statement that
    // could not be prepared gives false.
    bool Done() { return m_stmt && sqlite3_step(m_stmt) == SQLITE_DONE; }
    std::string Text(int column) const
    {
        // SQLite owns this memory and may reuse it at the next step or reset, hence the copy. A
        // NULL column reads as an empty string.
        unsigned char const* text = sqlite3_column_text(m_stmt, column);
        return text ? reinterpret_cast<char const*>(text) : "";
    }
    long long Int(int column) const { return sqlite3_column_int64(m_stmt, column); }
    std::vector<unsigned char> Blob(int column) const
    {
        // The size is asked for after the pointer, because fetching the blob may convert the value
        // and so change its length. An empty blob gives a null pointer and therefore an empty
        // vector.
        auto const* data = static_cast<unsigned char const*>(sqlite3_column_blob(m_stmt, column));
        int const size = sqlite3_column_bytes(m_stmt, column);
        return data ? std::vector<unsigned char>(data, data + size) : std::vector<unsigned char>();
    }

private:
    PlayerService::Prepared& m_prepared;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_cached = false;
};

// Returns one field more than there are separators and keeps empty ones: "f|15|u|ann|" gives "f",
// "15", "u", "ann" and "". An empty text gives a single empty field, so the result is never empty.
std::vector<std::string> Split(std::string const& text, char separator)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t const end = text.find(separator, start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return out;
        start = end + 1;
    }
}

// Two lower-case digits a byte, the high half first: byte 10 becomes "0a", and the 16 bytes of a
// session id become 32 characters.
std::string Hex(unsigned char const* bytes, std::size_t size)
{
    static char const digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// PBKDF2 with HMAC-SHA256, 20000 rounds and a 32-byte result. Neither the round count nor the size
// is stored beside a digest, so changing one here would make every password already in the
// database fail to match.
std::vector<unsigned char> Digest(std::string const& password, std::vector<unsigned char> const& salt)
{
    std::vector<unsigned char> out(32);
    PKCS5_PBKDF2_HMAC(password.c_str(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                      20000, EVP_sha256(), static_cast<int>(out.size()), out.data());
    return out;
}

// The key and value pairs after the kind and function number; the first of a repeated key.
std::map<std::string, std::string> Pairs(std::vector<std::string> const& fields)
{
    // Starts behind the kind and the function number. The bound i + 1 leaves out a last field
    // without a partner, such as the empty one after a closing separator: with five fields, only 2
    // and 3 form a pair.
    std::map<std::string, std::string> values;
    for (std::size_t i = 2; i + 1 < fields.size(); i += 2)
        values.emplace(fields[i], fields[i + 1]);
    return values;
}

// An absent key and a key with an empty value look the same to the callers, which treat both as
// not given.
std::string Lookup(std::map<std::string, std::string> const& values, char const* key)
{
    auto const found = values.find(key);
    return found == values.end() ? std::string() : found->second;
}

long long Number(std::string const& text)
{
    // Reads the leading decimal number and ignores what follows, so "12x" gives 12. Text without a
    // number gives -1, which the callers read as unknown, and a value too large is clamped to the
    // limit of long long.
    char* end = nullptr;
    long long const value = std::strtoll(text.c_str(), &end, 10);
    return end == text.c_str() ? -1 : value;
}

bool CaseStartsWith(std::string const& text, std::size_t at, char const* what)
{
    // Only the text is lowered, so what has to be written in lower case. A text that ends before
    // what does is no match.
    for (std::size_t i = 0; what[i]; ++i)
        if (at + i >= text.size() || std::tolower(static_cast<unsigned char>(text[at + i])) != what[i])
            return false;
    return true;
}

} // namespace

// Failed logins per account and per address: past a few, logins there are refused for a while,
// longer with each further failure.
struct PlayerService::Guard {
    // One account's or address's failed logins. The count does not fall with time: once a lock has
    // run out, the next failure locks again and for longer. A successful login removes the
    // account's entry, while an address keeps its count as long as the service object lives.
    struct Failures {
        int count = 0;
        std::chrono::steady_clock::time_point until{};
    };
    // Guards both maps. It is held for look-ups and updates, not while a digest is made. Inside a
    // transaction it is taken with m_databaseLock already held, so code holding it must not ask
    // for the database lock.
    std::mutex lock;
    std::map<std::string, Failures> accounts;
    std::map<std::string, Failures> addresses;
};

namespace {

constexpr int kAccountFailures = 5;
constexpr int kAddressFailures = 20;

// Uses find, so asking about an unknown key adds no entry. An entry below its limit still has the
// clock's epoch as its end time and does not count as locked.
bool Locked(std::map<std::string, PlayerService::Guard::Failures> const& table, std::string const& key)
{
    auto const found = table.find(key);
    return found != table.end() && std::chrono::steady_clock::now() < found->second.until;
}

void Fail(std::map<std::string, PlayerService::Guard::Failures>& table, std::string const& key, int limit, int lockMs)
{
    PlayerService::Guard::Failures& f = table[key];
    ++f.count;
    if (f.count >= limit) {
        // The lock doubles with each failure past the limit, up to six times. With an account
        // limit of 5 and 60000 ms, the fifth failure locks for 60 seconds, the sixth for 120, and
        // the eleventh and later ones for 3840 seconds. The value is widened before the shift so
        // that the product does not overflow an int.
        int const doublings = std::min(f.count - limit, 6);
        f.until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long long>(lockMs) << doublings);
    }
}

// Only a digest of a session id is kept.
std::vector<unsigned char> SessionDigest(std::string const& sid)
{
    // One plain SHA-256 is enough here, unlike for passwords, because the id comes from 16 random
    // bytes. It is taken over the hexadecimal text the client sends, not over those bytes.
    std::vector<unsigned char> out(32);
    unsigned size = 0;
    EVP_Digest(sid.data(), sid.size(), out.data(), &size, EVP_sha256(), nullptr);
    out.resize(size);
    return out;
}

} // namespace

// Opens the database, the TLS context and the socket in that order. A step that fails returns
// early and throws nothing, so a caller learns from Listening() that the database or the
// certificate could not be used.
PlayerService::PlayerService(Settings settings) : m_settings(std::move(settings)), m_guard(std::make_unique<Guard>())
{
    if (!OpenDatabase())
        return;
    // Giving either file asks for TLS. With only one of them the loading below fails and the
    // service does not start, rather than falling back to plain text.
    if (!m_settings.certificateFile.empty() || !m_settings.keyFile.empty()) {
        m_tls = SSL_CTX_new(TLS_server_method());
        if (!m_tls || SSL_CTX_use_certificate_chain_file(m_tls, m_settings.certificateFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(m_tls, m_settings.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
            SSL_CTX_free(m_tls);
            m_tls = nullptr;
            // The statements go before the connection they belong to. Clearing m_db also makes
            // Listening() false and keeps the destructor from closing the connection again.
            m_prepared.reset();
            sqlite3_close(m_db);
            m_db = nullptr;
            return;
        }
        SSL_CTX_set_min_proto_version(m_tls, TLS1_2_VERSION);
    }
    m_listenFd = vnf::net::Open(vnf::net::Protocol::Tcp);
    // A restart after a kill binds the same port at once.
    if (m_listenFd != vnf::net::kNoSocket)
        vnf::net::SetReuseAddress(m_listenFd, true);
    vnf::net::Address at;
    if (m_listenFd == vnf::net::kNoSocket ||
        !vnf::net::ParseAddress(m_settings.bindAddress.c_str(), m_settings.port, at) ||
        !vnf::net::Bind(m_listenFd, at) || !vnf::net::Listen(m_listenFd, 1024)) {
        vnf::net::Close(m_listenFd);
        return;
    }
    // With port 0 the system chooses the port at bind time, so the real number is read back from
    // the socket for Port() to report.
    vnf::net::LocalAddress(m_listenFd, at);
    m_port = at.port;
}

PlayerService::~PlayerService()
{
    // The flag comes first so that Run and the workers leave their loops; the join then waits for
    // them, since they use the socket, the statements and the database released below. The
    // remaining order matters too: statements before the connection. Closing a null connection and
    // freeing a null context do nothing.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    vnf::net::Close(m_listenFd);
    m_prepared.reset();
    sqlite3_close(m_db);
    SSL_CTX_free(m_tls);
}

bool PlayerService::OpenDatabase()
{
    if (sqlite3_open(m_settings.databasePath.c_str(), &m_db) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it has to be closed
        // all the same.
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    // If another process holds the file's lock, SQLite keeps trying for up to two seconds before a
    // statement fails as busy.
    sqlite3_busy_timeout(m_db, 2000);
    m_prepared = std::make_unique<Prepared>();
    m_prepared->db = m_db;
    // A write-ahead log: a commit costs an append, and a killed service loses no commit.
    sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    // Every table is made only if it does not exist, so data of an earlier run stays. For the same
    // reason a column added to this text does not reach a table that is already in the file; that
    // takes an ALTER TABLE.
    char const* schema =
        "CREATE TABLE IF NOT EXISTS users(id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL, salt BLOB, digest BLOB,"
        " email TEXT, country TEXT, t INTEGER DEFAULT 0);"
        "CREATE TABLE IF NOT EXISTS userdata(uid INTEGER, k TEXT, v TEXT, PRIMARY KEY(uid, k));"
        "CREATE TABLE IF NOT EXISTS messages(id INTEGER PRIMARY KEY, sender INTEGER, recipient INTEGER, type INTEGER,"
        " title TEXT, body TEXT, created INTEGER, unread INTEGER DEFAULT 1, inbox INTEGER DEFAULT 1,"
        " outbox INTEGER DEFAULT 1);"
        "CREATE TABLE IF NOT EXISTS parts(uid INTEGER, k TEXT, v TEXT, PRIMARY KEY(uid, k));"
        // state 0: asked by uid, not yet confirmed by fid; 1: friends (one row each way).
        "CREATE TABLE IF NOT EXISTS friends(uid INTEGER, fid INTEGER, state INTEGER, PRIMARY KEY(uid, fid));"
        "CREATE TABLE IF NOT EXISTS scores(uid INTEGER PRIMARY KEY, mp INTEGER, kills INTEGER, deaths INTEGER,"
        " hs INTEGER, point INTEGER, vr INTEGER, exp INTEGER);"
        "CREATE TABLE IF NOT EXISTS trophies(uid INTEGER, t INTEGER, PRIMARY KEY(uid, t));"
        // A player's avatar picture as the game uploads it (a marker and base64 text).
        "CREATE TABLE IF NOT EXISTS avatars(uid INTEGER PRIMARY KEY, data TEXT NOT NULL, t INTEGER);"
        // One open session per user, kept as a digest so that a restart keeps players logged in.
        "CREATE TABLE IF NOT EXISTS sessions(uid INTEGER PRIMARY KEY, digest BLOB NOT NULL, t INTEGER);"
        // The answers to writes by request id: a write sent again after a time-out is answered
        // as before, not stored twice. A user's older than an hour go at their next login.
        "CREATE TABLE IF NOT EXISTS answered(uid INTEGER, rid TEXT, answer TEXT, created INTEGER,"
        " PRIMARY KEY(uid, rid));";
    // The statements run one after the other and the first error stops the rest. On false the
    // constructor returns before it opens a socket.
    return sqlite3_exec(m_db, schema, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void PlayerService::Start()
{
    // A second call changes nothing, even after the time has run out: the finished thread stays
    // joinable until the destructor joins it.
    if (!m_thread.joinable() && Listening())
        m_thread = std::thread([this] { Run(); });
}

void PlayerService::Run()
{
    // Connections wait in a bounded queue for a bounded pool of workers; one address holds a
    // bounded number of them, so slow or idle clients cannot take every worker for long.
    std::mutex lock;
    std::condition_variable ready;
    std::deque<std::pair<int, uint32_t>> waiting;
    // Counts the connections of each address that are waiting or being served. It is guarded by
    // the local lock, as are the queue and the over flag, and an entry is erased when its count
    // falls to zero.
    std::map<uint32_t, int> perAddress;
    bool over = false;
    auto work = [&] {
        for (;;) {
            std::pair<int, uint32_t> next;
            {
                std::unique_lock<std::mutex> hold(lock);
                // The predicate covers wake-ups without cause and notifications sent before the
                // wait began. Once over is set a worker still takes what is in the queue and
                // returns when that is empty, so each accepted connection is served and closed.
                ready.wait(hold, [&] { return over || !waiting.empty(); });
                if (waiting.empty())
                    return;
                next = waiting.front();
                waiting.pop_front();
            }
            // Runs without the lock, since a connection can take many seconds. Serve leaves the
            // socket open on every path and the close happens here, before the address gets its
            // place back.
            Serve(next.first);
            vnf::net::Close(next.first);
            ++m_served;
            std::lock_guard<std::mutex> hold(lock);
            if (--perAddress[next.second] <= 0)
                perAddress.erase(next.second);
        }
    };
    std::vector<std::thread> workers;
    // A setting of zero or less still gives one worker; without any, queued connections would wait
    // for ever and the shutdown would leave them open.
    for (int i = 0; i < std::max(1, m_settings.workers); ++i)
        workers.emplace_back(work);
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(m_settings.seconds);
    while (!m_stop && std::chrono::steady_clock::now() < deadline) {
        // The short wait lets the loop notice Stop() or the deadline within about 50 ms, even when
        // nobody connects.
        if (vnf::net::Poll(m_listenFd, vnf::net::kReadable, 50) <= 0)
            continue;
        vnf::net::Address from;
        vnf::net::SocketHandle fd = vnf::net::Accept(m_listenFd, &from);
        if (fd == vnf::net::kNoSocket)
            continue;
        std::lock_guard<std::mutex> hold(lock);
        // The index operator adds an entry with a count of zero for a new address. If the
        // connection is then refused because the queue is full, the entry is removed again, so
        // refused addresses do not pile up in the map.
        int& fromThere = perAddress[from.ip];
        if (fromThere >= m_settings.maxPerAddress || waiting.size() >= kMaxWaiting) {
            if (fromThere == 0)
                perAddress.erase(from.ip);
            vnf::net::Close(fd);
            continue;
        }
        ++fromThere;
        waiting.emplace_back(fd, from.ip);
        ready.notify_one();
    }
    {
        // Set under the lock: otherwise a worker that had just found the predicate false could
        // miss the notification below and sleep for ever.
        std::lock_guard<std::mutex> hold(lock);
        over = true;
    }
    ready.notify_all();
    // The workers hold references to the locals of this function, so it must not return before all
    // of them have ended.
    for (std::thread& t : workers)
        t.join();
}

std::vector<std::string> PlayerService::TrackingPosts() const
{
    // Returns a copy made under the lock, because workers may append a post at the same time.
    std::lock_guard<std::mutex> lock(m_trackingLock);
    return m_trackingPosts;
}

// Handles one request and then ends; connections are not kept for a second one. Each return
// without a reply simply lets Run close the socket. The TLS object is freed on return and does not
// close the descriptor itself, because SSL_set_fd leaves it to its owner.
void PlayerService::Serve(int fd)
{
    // Every read and write is bounded in time; with TLS they go through the connection.
    vnf::net::SetTimeouts(fd, kReadMs, kReadMs);
    std::unique_ptr<SSL, void (*)(SSL*)> tls(m_tls ? SSL_new(m_tls) : nullptr, [](SSL* s) { SSL_free(s); });
    // A handshake that fails ends the connection without an answer. From here on a null tls means
    // plain text.
    if (m_tls && (!tls || SSL_set_fd(tls.get(), fd) != 1 || SSL_accept(tls.get()) != 1))
        return;
    auto receive = [&tls, fd](char* buffer, int size) -> long {
        return tls ? SSL_read(tls.get(), buffer, size) : vnf::net::Recv(fd, buffer, static_cast<std::size_t>(size));
    };
    auto transmit = [&tls, fd](char const* data, std::size_t size) -> long {
        return tls ? SSL_write(tls.get(), data, static_cast<int>(size)) : vnf::net::Send(fd, data, size);
    };
    // Read the header, then a form body of the length it names; bounded in size and time.
    std::string request;
    // Total size of the request, unknown until the blank line after the header is in. A header of
    // 120 bytes with its blank line and a Content-Length of 30 gives 150; without that field it
    // stays 120.
    std::size_t need = std::string::npos;
    auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadMs);
    while (request.size() < kMaxRequest && std::chrono::steady_clock::now() < until && !m_stop) {
        std::size_t const headerEnd = request.find("\r\n\r\n");
        if (headerEnd != std::string::npos && need == std::string::npos) {
            need = headerEnd + 4;
            // Goes from line end to line end through the header, which skips the request line. The
            // 17 is the two characters of the line end and the 15 of "content-length:"; strtoul
            // skips the blank that follows. The remainder keeps the length below kMaxRequest, so
            // the sum cannot wrap round.
            for (std::size_t at = request.find("\r\n"); at != std::string::npos && at < headerEnd;
                 at = request.find("\r\n", at + 2))
                if (CaseStartsWith(request, at + 2, "content-length:"))
                    need += static_cast<std::size_t>(std::strtoul(request.c_str() + at + 17, nullptr, 10) % kMaxRequest);
        }
        if (need != std::string::npos && request.size() >= need)
            break;
        // TLS may already hold decrypted bytes that no longer show on the socket, and polling
        // would then wait for data that is here. The short wait also lets the loop look at the
        // time limit and the stop flag.
        if ((!tls || SSL_pending(tls.get()) == 0) && vnf::net::Poll(fd, vnf::net::kReadable, 50) <= 0)
            continue;
        char buffer[4096];
        long const got = receive(buffer, sizeof buffer);
        if (got <= 0)
            return;
        request.append(buffer, static_cast<std::size_t>(got));
    }
    // The loop also ends on the time limit, the size limit or a stop. What is still incomplete
    // then is dropped. Past this point the blank line is known to be there, so the positions
    // derived from it are valid.
    if (need == std::string::npos || request.size() < need)
        return;
    // The game's usage events: a POST whose form starts "vgid=" is kept and acknowledged.
    std::size_t const formAt = request.find("\r\n\r\n") + 4;
    if (request.compare(0, 5, "POST ") == 0 && request.compare(formAt, 5, "vgid=") == 0) {
        {
            std::lock_guard<std::mutex> lock(m_trackingLock);
            // Posts past the limit are acknowledged but not kept. These posts return before the
            // test modes apply and do not touch the database.
            if (m_trackingPosts.size() < kMaxTrackingPosts)
                m_trackingPosts.push_back(request.substr(formAt, need - formAt));
        }
        static char const kEmpty[] = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n\r\n";
        transmit(kEmpty, sizeof kEmpty - 1);
        return;
    }
    // "b=" in the query of a GET or in the form body of a POST.
    std::size_t at = request.compare(0, 4, "GET ") == 0 ? request.find("?b=") : request.find("\r\n\r\nb=");
    std::string blob;
    // The first search finds the marker, the second steps over the characters before "b=". In "GET
    // /q.php?b=AbC HTTP/1.1" the question mark is at 10, the value starts at 13 and ends at the
    // blank, which leaves "AbC".
    if (at != std::string::npos) {
        at = request.find("b=", at) + 2;
        std::size_t const end = request.find_first_of("& \r\n", at);
        blob = request.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
    // The decoder's array is owned here and released with delete[]. A null result becomes an empty
    // request, which Answer meets with the general error text.
    std::unique_ptr<char[]> text(online::SSEncDec_Blob2String(blob.c_str()));
    vnf::net::Address peer;
    // Stays empty when the peer cannot be read; failed logins of such connections are all counted
    // under one key.
    std::string address;
    if (vnf::net::PeerAddress(fd, peer))
        address = vnf::net::AddressText(peer);
    // Called before the mode is looked at, so in the test modes the request's writes are stored
    // although the reply is withheld or damaged. To the client this looks like a reply lost on the
    // way.
    std::string body = Answer(text ? text.get() : "", address);

    switch (m_settings.mode) {
    case Mode::Stall: {
        // Holds the connection until the client gives up or the service stops.
        auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(m_settings.seconds);
        while (!m_stop && std::chrono::steady_clock::now() < end) {
            char byte;
            if (vnf::net::Poll(fd, vnf::net::kReadable, 50) > 0 && receive(&byte, 1) <= 0)
                return;
        }
        return;
    }
    case Mode::EarlyClose:
        return;
    case Mode::Garbage:
        // The length is computed from this body below, so the HTTP framing stays correct and only
        // the content is no service reply.
        body = std::string("\x01\x02zz%%|\xff|r|q", 12);
        break;
    default:
        break;
    }
    std::string const reply =
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    // Slow sends 16 bytes and then sleeps 20 ms, so a reply of 160 bytes takes ten pieces and
    // about 200 ms. The other modes offer the whole reply at once, and the loop continues where a
    // partial send stopped.
    std::size_t const piece = m_settings.mode == Mode::Slow ? 16 : reply.size();
    for (std::size_t sent = 0; sent < reply.size() && !m_stop;) {
        std::size_t const n = std::min(piece, reply.size() - sent);
        long const put = transmit(reply.data() + sent, n);
        if (put <= 0)
            return;
        sent += static_cast<std::size_t>(put);
        if (m_settings.mode == Mode::Slow)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool PlayerService::MakeFriends(long long a, long long b)
{
    // Writes both directions in one statement, because the friend list and the friend count read
    // only the rows of the asking user. REPLACE turns a waiting request (state 0) into a
    // friendship and leaves an existing one as it is.
    Statement s(*m_prepared, "INSERT OR REPLACE INTO friends(uid, fid, state) VALUES(?, ?, 1), (?, ?, 1)");
    s.Bind(1, a).Bind(2, b).Bind(3, b).Bind(4, a);
    return s.Done();
}

long long PlayerService::TrophyCount(long long uid)
{
    Statement s(*m_prepared, "SELECT COUNT(*) FROM trophies WHERE uid = ?");
    s.Bind(1, uid);
    return s.Row() ? s.Int(0) : 0;
}

std::string PlayerService::Leaderboard(long long fn, long long uid, std::map<std::string, std::string> const& values)
{
    auto get = [&values](char const* key) { return Lookup(values, key); };
    std::string const head = "g|" + std::to_string(fn) + "|r|";
    // Errors carry one token before their code.
    auto error = [&head](int code) { return head + "e|0|" + std::to_string(code) + "|"; };
    // An upload replaces the player's whole line, as uid is the primary key; nothing is added up
    // or compared with the old score. A number that is not given is stored as -1.
    if (fn == 101) {
        Statement s(*m_prepared, "INSERT OR REPLACE INTO scores(uid, mp, kills, deaths, hs, point, vr, exp)"
                          " VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
        s.Bind(1, uid).Bind(2, Number(get("mp"))).Bind(3, Number(get("kill"))).Bind(4, Number(get("death")));
        s.Bind(5, Number(get("hs"))).Bind(6, Number(get("point"))).Bind(7, Number(get("vr"))).Bind(8, Number(get("exp")));
        return s.Done() ? head + "s|" : error(100);
    }
    // For 112 the number of lines from the top, for 113 the number on each side of the player.
    // Without the field it is -1 and refused.
    long long const p = Number(get("p"));
    if (p <= 0 || p > 100)
        return error(100);
    // The board in order: most lifetime experience first, the earlier account on a tie.
    char const* const board = "SELECT scores.uid, users.name, mp, kills, deaths, hs, vr, exp, point, users.country"
                              " FROM scores JOIN users ON users.id = scores.uid ORDER BY point DESC, scores.uid";
    // One row of the board. The text is the finished entry with rank and name; values and country
    // are kept apart because the player's own line in 112 is sent without them.
    struct Line {
        long long uid;
        std::string text;
        std::string values;
        std::string country;
    };
    std::vector<Line> lines;
    Statement s(*m_prepared, board);
    while (s.Row()) {
        // The rank is the place in the sorted result and is not stored, which is why the whole
        // table is read even for a short answer. Equal scores get different ranks.
        long long const rank = static_cast<long long>(lines.size()) + 1;
        // Within an entry: matches, kills, deaths, headshots, veteran rank, experience, an extra
        // value, lifetime experience and a second extra value.
        std::string const values = std::to_string(s.Int(2)) + "|" + std::to_string(s.Int(3)) + "|" +
                                   std::to_string(s.Int(4)) + "|" + std::to_string(s.Int(5)) + "|" +
                                   std::to_string(s.Int(6)) + "|" + std::to_string(s.Int(7)) + "|0|" +
                                   std::to_string(s.Int(8)) + "|0|";
        lines.push_back({s.Int(0), std::to_string(rank) + "|" + s.Text(1) + "|" + values + s.Text(9) + "|", values,
                         s.Text(9)});
    }
    // Index of the player's line, counted from 0, or -1 if the player has uploaded no score.
    long long own = -1;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].uid == uid)
            own = static_cast<long long>(i);
    std::string payload;
    if (fn == 112) {
        // The player's own line comes first: "y|3|0|" and the values for rank 3, or just "y|-1|"
        // without a score. The top p lines follow in both cases.
        payload = own < 0 ? std::string("y|-1|")
                          : "y|" + std::to_string(own + 1) + "|0|" + lines[static_cast<std::size_t>(own)].values +
                                lines[static_cast<std::size_t>(own)].country + "|";
        for (std::size_t i = 0; i < lines.size() && static_cast<long long>(i) < p; ++i)
            payload += lines[i].text;
    } else {
        // Without a score there is no place to show lines around, so the answer is a success with
        // nothing in it.
        if (own < 0)
            return head + "s|";
        // Cuts the range at both ends of the board. With ten lines, the player at index 1 and p =
        // 3, first is 0 and last is 4, which gives ranks 1 to 5.
        long long const first = std::max(0LL, own - p);
        long long const last = std::min(static_cast<long long>(lines.size()) - 1, own + p);
        for (long long i = first; i <= last; ++i)
            payload += lines[static_cast<std::size_t>(i)].text;
    }
    return head + "s|" + payload;
}

std::string PlayerService::Answer(std::string const& requestText)
{
    // All callers of this form share one failure counter, the one of the empty address.
    return Answer(requestText, std::string());
}

std::string PlayerService::AccountName(std::string const& userId)
{
    // Eighteen digits fit in a long long, so the conversion below cannot overflow, and the digit
    // check rules out signs and blanks. m_db is tested because m_prepared does not exist without
    // an open database.
    if (userId.empty() || userId.size() > 18 ||
        userId.find_first_not_of("0123456789") != std::string::npos || m_db == nullptr)
        return std::string();
    // A single SELECT needs no transaction, but it shares the connection and the prepared
    // statements with the workers and so needs the lock.
    std::lock_guard<std::mutex> hold(m_databaseLock);
    Statement s(*m_prepared, "SELECT name FROM users WHERE id = ?");
    s.Bind(1, Number(userId));
    return s.Row() ? s.Text(0) : std::string();
}

std::string PlayerService::Answer(std::string const& requestText, std::string const& peerAddress)
{
    std::vector<std::string> const fields = Split(requestText, '|');
    std::map<std::string, std::string> const values = Pairs(fields);
    auto get = [&values](char const* key) { return Lookup(values, key); };
    long long const fn = fields.size() >= 2 && fields[0] == "f" ? Number(fields[1]) : -1;
    // Password digests are slow on purpose: made before the database is taken, so that logins
    // do not keep other requests waiting.
    Digests digests;
    // The two requests that check a password: login and password change. A locked account or
    // address is turned away before any digest is made, so repeated guesses do not cost processor
    // time.
    if (fn == 15 || fn == 50) {
        bool locked = false;
        {
            std::lock_guard<std::mutex> hold(m_guard->lock);
            locked = Locked(m_guard->accounts, get("u")) || Locked(m_guard->addresses, peerAddress);
        }
        if (!locked) {
            {
                // Held just long enough to read the salt; the digest is made after it is released.
                // A name without an account still gets 16 bytes of salt, so the same work is done
                // for it.
                std::lock_guard<std::mutex> hold(m_databaseLock);
                Statement s(*m_prepared, "SELECT salt FROM users WHERE name = ?");
                s.Bind(1, get("u"));
                digests.salt = s.Row() ? s.Blob(0) : std::vector<unsigned char>(16);
            }
            digests.ofPassword = Digest(get("p"), digests.salt);
        }
    }
    // Registration (11) and password change (50) store a new password under a new random salt. The
    // change therefore makes two digests, one to check the old password and one to store.
    if (fn == 11 || fn == 50) {
        digests.newSalt.resize(16);
        RAND_bytes(digests.newSalt.data(), static_cast<int>(digests.newSalt.size()));
        digests.ofNew = Digest(get(fn == 11 ? "p" : "np"), digests.newSalt);
    }

    // One request at a time on the database, each in one transaction: its writes are stored
    // together or not at all.
    std::lock_guard<std::mutex> hold(m_databaseLock);
    // IMMEDIATE takes the write lock at the start, so waiting for another process happens here and
    // not in the middle of a request that has already read.
    sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // A write with a request id already answered is answered the same way again.
    std::string const uid = get("u");
    std::string const rid = get("rid");
    // A write is remembered if the game's own component lists its kind and number as a stored
    // write and the request carries an id. The length test keeps the access to the first character
    // valid.
    bool const write = fields.size() >= 2 && fields[0].size() == 1 &&
                       online::VNQuorixWebComponent::IsStoredWrite(fields[0][0], Number(fields[1])) && !rid.empty();
    std::string answer;
    if (write) {
        Statement s(*m_prepared, "SELECT answer FROM answered WHERE uid = ? AND rid = ?");
        s.Bind(1, Number(uid)).Bind(2, rid);
        if (s.Row())
            answer = s.Text(0);
    }
    if (answer.empty()) {
        answer = AnswerInTransaction(requestText, peerAddress, digests);
        // Only successes are kept, so a write that failed is tried afresh when it is sent again. A
        // kept answer contains "|r|s|" and is thus never empty, which lets an empty answer mean
        // "not found" above. It is stored in the same transaction as the write it belongs to.
        if (write && answer.find("|r|s|") != std::string::npos) {
            Statement s(*m_prepared, "INSERT OR REPLACE INTO answered(uid, rid, answer, created) VALUES(?, ?, ?, ?)");
            s.Bind(1, Number(uid)).Bind(2, rid).Bind(3, answer).Bind(4, static_cast<long long>(std::time(nullptr))).Done();
        }
    }
    // Nothing was stored if the commit fails, so a success text made above must not go out. It is
    // replaced by the general error of the request's kind.
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        answer = !requestText.empty() && requestText[0] == 'g' ? "g|0|r|e|100|" : "f|0|r|e|100|";
    }
    return answer;
}

// Needs m_databaseLock held and the transaction open, both of which Answer provides. It must not
// call Answer or AccountName, because the mutex is not recursive and the thread would wait for
// itself.
std::string PlayerService::AnswerInTransaction(std::string const& requestText, std::string const& peerAddress,
                                               Digests const& digests)
{
    std::vector<std::string> const fields = Split(requestText, '|');
    if (fields.size() < 2 || (fields[0] != "f" && fields[0] != "g"))
        return "f|0|r|e|100|";
    std::map<std::string, std::string> const values = Pairs(fields);
    auto get = [&values](char const* key) { return Lookup(values, key); };
    // Replies repeat the kind and number of the request: "f|15|r|s|" opens a success and
    // "f|15|r|e|41|" an error of request 15.
    std::string const head = fields[0] + "|" + fields[1] + "|r|";
    long long const fn = Number(fields[1]);
    long long const uid = Number(get("u"));
    auto ok = [&head](std::string const& payload) { return head + "s|" + payload; };
    auto error = [&head](int code, std::string const& rest = std::string()) {
        return head + "e|" + std::to_string(code) + "|" + rest;
    };
    auto userId = [this](std::string const& name) {
        Statement s(*m_prepared, "SELECT id FROM users WHERE name = ?");
        s.Bind(1, name);
        return s.Row() ? s.Int(0) : -1;
    };
    auto userName = [this](long long id) {
        Statement s(*m_prepared, "SELECT name FROM users WHERE id = ?");
        s.Bind(1, id);
        return s.Row() ? s.Text(0) : std::string();
    };
    // Another user named by "n" (a name) or "un" (a user id); -1 when none or unknown.
    auto other = [&]() -> long long {
        // The name wins when both are given. An id is returned only after its account was found,
        // so a message or friend request cannot point to a user who does not exist.
        if (!get("n").empty())
            return userId(get("n"));
        if (!get("un").empty())
            return userName(Number(get("un"))).empty() ? -1 : Number(get("un"));
        return -1;
    };
    // Tells "about another player" from "about myself". Replies to the former start with "n", the
    // player's name and a separator.
    bool const named = !get("n").empty() || !get("un").empty();
    // The id of the account named "u" when "p" is its password, else -1. Refused without a look
    // while the account or the address is locked after repeated failures.
    auto verify = [this, &get, &peerAddress, &digests]() -> long long {
        std::string const account = get("u");
        {
            // Asked again, since other requests may have failed and set a lock after Answer
            // looked. The reverse can happen too: a lock that has run out since then leaves no
            // ready digest, and it is then made below.
            std::lock_guard<std::mutex> hold(m_guard->lock);
            if (Locked(m_guard->accounts, account) || Locked(m_guard->addresses, peerAddress))
                return -1;
        }
        Statement s(*m_prepared, "SELECT id, salt, digest FROM users WHERE name = ?");
        s.Bind(1, account);
        bool const known = s.Row();
        // An unknown name costs the same as a wrong password.
        std::vector<unsigned char> const expected = known ? s.Blob(2) : std::vector<unsigned char>();
        std::vector<unsigned char> const salt = known ? s.Blob(1) : std::vector<unsigned char>(16);
        // Made before the transaction, unless the password changed in between.
        std::vector<unsigned char> const digest =
            !digests.ofPassword.empty() && digests.salt == salt ? digests.ofPassword : Digest(get("p"), salt);
        // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from
        // both. Its running time does not depend on where the digests differ.
        bool const same = known && expected.size() == digest.size() &&
                          CRYPTO_memcmp(expected.data(), digest.data(), digest.size()) == 0;
        std::lock_guard<std::mutex> hold(m_guard->lock);
        if (same) {
            // Clears the account's failures but not the address's, so logging in to one account
            // does not wipe out the failures the same address had on others.
            m_guard->accounts.erase(account);
            return s.Int(0);
        }
        // Unknown names are counted and locked like real ones, so a lock does not show whether the
        // account exists.
        Fail(m_guard->accounts, account, kAccountFailures, m_settings.lockoutMs);
        Fail(m_guard->addresses, peerAddress, kAddressFailures, m_settings.lockoutMs);
        return -1;
    };

    // Registration. An empty name or password gives 98 and a name already in use 48, together with
    // the name. The digests were made in Answer, whose condition on the function number has to
    // cover this branch.
    if (fields[0] == "f" && fn == 11) {
        std::string const name = get("u");
        if (name.empty() || get("p").empty())
            return error(98);
        if (userId(name) >= 0)
            return error(48, "u|" + name + "|");
        Statement s(*m_prepared, "INSERT INTO users(name, salt, digest, email, country) VALUES(?, ?, ?, ?, ?)");
        s.Bind(1, name).BindBlob(2, digests.newSalt).BindBlob(3, digests.ofNew).Bind(4, get("e")).Bind(5, get("c"));
        return s.Done() ? ok("") : error(100);
    }
    if (fields[0] == "f" && fn == 15) {
        long long const id = verify();
        if (id < 0)
            return error(41);
        Statement s(*m_prepared, "SELECT t FROM users WHERE id = ?");
        s.Bind(1, id);
        // Counts the account's logins and goes back to the client as the session's first "t".
        // Keep-alives raise the copy in the session row and not this one.
        int const t = (s.Row() ? static_cast<int>(s.Int(0)) : 0) + 1;
        Statement bump(*m_prepared, "UPDATE users SET t = ? WHERE id = ?");
        bump.Bind(1, t).Bind(2, id).Done();
        unsigned char random[16];
        RAND_bytes(random, sizeof random);
        std::string const sid = Hex(random, sizeof random);
        // Remembered answers serve only repeats after a time-out, so those older than an hour
        // (3600 seconds) are removed here, for this user alone.
        Statement forget(*m_prepared, "DELETE FROM answered WHERE uid = ? AND created < ?");
        forget.Bind(1, id).Bind(2, static_cast<long long>(std::time(nullptr)) - 3600).Done();
        // The table has one row per user, so a new login replaces the session before it and the
        // old id stops working. The id itself leaves in the reply below; the database gets its
        // digest.
        Statement open(*m_prepared, "INSERT OR REPLACE INTO sessions(uid, digest, t) VALUES(?, ?, ?)");
        open.Bind(1, id).BindBlob(2, SessionDigest(sid)).Bind(3, t);
        if (!open.Done())
            return error(100);
        return ok("u|" + std::to_string(id) + "|t|" + std::to_string(t) + "|n|" + get("u") + "|un|" +
                  std::to_string(id) + "|sid|" + sid + "|tke|30|");
    }
    if (fields[0] == "f" && fn == 50) {
        // The account's name and old password, then the new one twice.
        long long const id = verify();
        // Wrong old password, empty new password and a repetition that differs all give the same
        // code 41.
        if (id < 0 || get("np").empty() || get("np") != get("vp"))
            return error(41);
        Statement update(*m_prepared, "UPDATE users SET salt = ?, digest = ? WHERE id = ?");
        update.BindBlob(1, digests.newSalt).BindBlob(2, digests.ofNew).Bind(3, id);
        return update.Done() ? ok("") : error(100);
    }
    // The configuration the client asks for first: the service it names is this one.
    if (fields[0] == "f" && fn == 1)
        return ok("QuorixURL|http://" + m_settings.bindAddress + "/q.php|QuorixPHPVerNo|3|type|1|configured|1|");
    if (fields[0] == "f" && fn == 58) {
        // Both fields are looked up as names here; in the requests that go through other(), "un"
        // is a user id.
        long long const id = userId(get("n").empty() ? get("un") : get("n"));
        return id < 0 ? error(102) : ok(std::to_string(id));
    }
    if (fields[0] == "f" && fn == 116) {
        // A session row exists from login to logout, so this counts the users who have logged in
        // and not out.
        Statement s(*m_prepared, "SELECT COUNT(*) FROM sessions");
        return ok(std::to_string(s.Row() ? s.Int(0) : 0) + "|");
    }
    // The news feeds are public: one channel of one item.
    if (fields[0] == "f" && (fn == 88 || fn == 204))
        return ok(std::string("<rss version=\"2.0\"><channel><title>") + (fn == 88 ? "Adverts" : "News") +
                  "</title><link>http://127.0.0.1/</link><description>The player service</description><item><title>"
                  "Welcome</title><link>http://127.0.0.1/welcome</link><description>Online play is open"
                  "</description></item></channel></rss>");

    // Everything else needs the session the user's login opened; a user id alone is no proof.
    long long sessionT = 0;
    {
        Statement s(*m_prepared, "SELECT digest, t FROM sessions WHERE uid = ?");
        // From here "u" has to be the numeric user id from the login reply. A text without a
        // number becomes -1, finds no row and is refused with 101, the same code as for a wrong
        // session id.
        s.Bind(1, uid);
        if (!s.Row() || get("sid").empty())
            return error(101);
        std::vector<unsigned char> const expected = s.Blob(0);
        std::vector<unsigned char> const given = SessionDigest(get("sid"));
        if (expected.size() != given.size() || CRYPTO_memcmp(expected.data(), given.data(), given.size()) != 0)
            return error(101);
        sessionT = s.Int(1);
    }
    std::string const me = std::to_string(uid);

    if (fields[0] == "g") {
        // Stores one profile part for the player. The key has to be exactly four characters long,
        // and a second upload under it replaces the first.
        if (fn == 114) {
            std::string const key = get("k");
            if (key.size() != 4 || get("v").empty())
                return error(100);
            Statement s(*m_prepared, "INSERT OR REPLACE INTO parts(uid, k, v) VALUES(?, ?, ?)");
            s.Bind(1, uid).Bind(2, key).Bind(3, get("v"));
            return s.Done() ? ok("u|" + me + "|k|" + key + "|") : error(100);
        }
        if (fn == 115) {
            // The owner is named by "id" and may be another player. The error for a part that does
            // not exist repeats owner and key, so the client can tell which request it belongs to.
            std::string const owner = get("id");
            Statement s(*m_prepared, "SELECT v FROM parts WHERE uid = ? AND k = ?");
            s.Bind(1, Number(owner)).Bind(2, get("k"));
            if (!s.Row())
                return error(914, "u|" + owner + "|k|" + get("k") + "|");
            return ok("u|" + owner + "|k|" + get("k") + "|v|" + s.Text(0) + "|");
        }
        if (fn == 101 || fn == 112 || fn == 113)
            return Leaderboard(fn, uid, values);
        return error(100);
    }
    switch (fn) {
    // Keep-alive: raises the session's "t" by one and returns the new value, so a session at 3 is
    // answered "x|4|".
    case 16: {
        Statement s(*m_prepared, "UPDATE sessions SET t = ? WHERE uid = ?");
        s.Bind(1, sessionT + 1).Bind(2, uid);
        return s.Done() ? ok("x|" + std::to_string(sessionT + 1) + "|") : error(100);
    }
    case 17: {
        // After logout the row is gone, and a later request with the old id fails the session
        // check with 101.
        Statement s(*m_prepared, "DELETE FROM sessions WHERE uid = ?");
        s.Bind(1, uid);
        return s.Done() ? ok("") : error(100);
    }
    case 107:
    case 108:
        return ok(m_settings.lobbyAddress);
    case 81: {
        long long const who = named ? other() : uid;
        if (who < 0)
            return error(102);
        Statement s(*m_prepared, "SELECT name, email, country FROM users WHERE id = ?");
        s.Bind(1, who);
        if (!s.Row())
            return error(102);
        // The prefix is followed by the fixed list of fields, in which empty values keep their
        // places so that keys and values stay paired.
        std::string const prefix = named ? "n|" + s.Text(0) + "|" : std::string();
        // Another player's e-mail stays theirs.
        std::string const email = who == uid ? s.Text(1) : std::string();
        return ok(prefix + "u|" + std::to_string(who) + "|n|" + s.Text(0) + "|e|" + email + "|ef|0|c|" + s.Text(2) +
                  "|ak||al||r|0|fn||ln||sx|0|b||ot|0|tt|0|");
    }
    // Avatars: an upload replaces the player's picture; the information names its key ("av"
    // and the owner's id) and its time, both empty without a picture; the download answers the
    // owner's name and the data.
    case 71: {
        std::string const data = get("d");
        if (data.empty() || data.size() > kMaxAvatar)
            return error(100);
        Statement s(*m_prepared, "INSERT OR REPLACE INTO avatars(uid, data, t) VALUES(?, ?, ?)");
        s.Bind(1, uid).Bind(2, data).Bind(3, static_cast<long long>(std::time(nullptr)));
        return s.Done() ? ok("") : error(100);
    }
    case 70: {
        long long const who = named ? other() : uid;
        if (who < 0)
            return error(102);
        std::string const prefix = named ? "n|" + userName(who) + "|" : std::string();
        Statement s(*m_prepared, "SELECT t FROM avatars WHERE uid = ?");
        s.Bind(1, who);
        // An empty key says so: the client keeps the last key it read otherwise.
        if (!s.Row())
            return ok(prefix + "d||t||");
        // The key is the one request 101 takes in "d": user 7 has "av7".
        return ok(prefix + "d|av" + std::to_string(who) + "|t|" + std::to_string(s.Int(0)) + "|");
    }
    case 101: {
        std::string const key = get("d");
        // "av7" passes and means user 7; "av" is too short and "av7x" is refused for its last
        // character. This 101 belongs to kind "f"; the score upload of the same number belongs to
        // kind "g" and was handled above.
        if (key.size() < 3 || key.compare(0, 2, "av") != 0 || key.find_first_not_of("0123456789", 2) != std::string::npos)
            return error(102);
        // After the owner's name, as the other replies about another player.
        Statement s(*m_prepared, "SELECT avatars.data, users.name FROM avatars JOIN users ON users.id = avatars.uid"
                                 " WHERE avatars.uid = ?");
        s.Bind(1, Number(key.substr(2)));
        return s.Row() ? ok("n|" + s.Text(1) + "|" + s.Text(0) + "|") : error(102);
    }
    case 65: {
        long long const who = named ? other() : uid;
        Statement s(*m_prepared, "SELECT v FROM userdata WHERE uid = ? AND k = ?");
        s.Bind(1, who).Bind(2, get("k"));
        // A key that was never stored is answered with an empty value and not with an error.
        std::string const value = s.Row() ? s.Text(0) : std::string();
        return ok((named ? "n|" + userName(who) + "|" : std::string()) + value + "|");
    }
    case 66: {
        if (get("k").empty())
            return error(100);
        Statement s(*m_prepared, "INSERT OR REPLACE INTO userdata(uid, k, v) VALUES(?, ?, ?)");
        s.Bind(1, uid).Bind(2, get("k")).Bind(3, get("d"));
        return s.Done() ? ok("") : error(100);
    }
    case 72: {
        Statement s(*m_prepared, "DELETE FROM userdata WHERE uid = ? AND k = ?");
        s.Bind(1, uid).Bind(2, get("k"));
        // Deleting a key that is not there succeeds as well, since the statement completes without
        // touching a row.
        return s.Done() ? ok("") : error(100);
    }
    case 77: {
        long long const to = other();
        if (to < 0)
            return error(102);
        // One row serves both players: the columns left out take their defaults of 1, so the
        // message is unread and shows in the recipient's inbox and the sender's outbox.
        Statement s(*m_prepared, "INSERT INTO messages(sender, recipient, type, title, body, created) VALUES(?, ?, ?, ?, ?, ?)");
        s.Bind(1, uid).Bind(2, to).Bind(3, Number(get("t"))).Bind(4, get("l")).Bind(5, get("o"));
        s.Bind(6, static_cast<long long>(std::time(nullptr)));
        return s.Done() ? ok("") : error(100);
    }
    case 74: {
        std::string payload;
        for (int type : kTypes) {
            // The aggregate returns one row even without messages, and TOTAL then gives 0 where
            // SUM would give NULL. Three messages of type 1 with two unread become "1^3^2^0|".
            Statement s(*m_prepared, "SELECT COUNT(*), TOTAL(unread) FROM messages WHERE recipient = ? AND inbox = 1 AND type = ?");
            s.Bind(1, uid).Bind(2, type);
            s.Row();
            payload += std::to_string(type) + "^" + std::to_string(s.Int(0)) + "^" + std::to_string(s.Int(1)) + "^0|";
        }
        return ok(payload);
    }
    case 75:
    case 92: {
        bool const inbox = fn == 75;
        // "a" is the number of entries to skip and "c" the number to return. Without a positive
        // "c" it is 100, and a negative skip is taken as 0.
        long long const skip = get("a").empty() ? 0 : Number(get("a"));
        long long const take = Number(get("c")) > 0 ? Number(get("c")) : 100;
        Statement s(*m_prepared, inbox ? "SELECT id, type, title, sender, created, unread FROM messages WHERE recipient = ? AND"
                                  " inbox = 1 ORDER BY id LIMIT ? OFFSET ?"
                                : "SELECT id, type, title, recipient, created, unread FROM messages WHERE sender = ? AND"
                                  " outbox = 1 ORDER BY id LIMIT ? OFFSET ?");
        s.Bind(1, uid).Bind(2, take).Bind(3, skip < 0 ? 0 : skip);
        std::string headers;
        int count = 0;
        while (s.Row()) {
            ++count;
            std::string const peer = std::to_string(s.Int(3));
            // The two lists differ in form: an inbox entry has the type after the id, the sender's
            // name before the id and a last field that is 1 once read, the reverse of the unread
            // column. An outbox entry has no type, puts the recipient's id before the name and has
            // no read field.
            if (inbox)
                headers += std::to_string(s.Int(0)) + "^" + std::to_string(s.Int(1)) + "^" + s.Text(2) + "^" +
                           userName(s.Int(3)) + "^" + peer + "^" + std::to_string(s.Int(4)) + "^" +
                           (s.Int(5) ? "0" : "1") + "|";
            else
                headers += std::to_string(s.Int(0)) + "^" + s.Text(2) + "^" + peer + "^" + userName(s.Int(3)) + "^" +
                           std::to_string(s.Int(4)) + "|";
        }
        return ok("x|" + std::to_string(count) + "|y|" + headers);
    }
    case 76:
    case 93: {
        bool const inbox = fn == 76;
        Statement s(*m_prepared, inbox ? "SELECT body FROM messages WHERE id = ? AND recipient = ? AND inbox = 1"
                                : "SELECT body FROM messages WHERE id = ? AND sender = ? AND outbox = 1");
        // The user's id is part of the condition, so a message of other players gives 103 just
        // like one that does not exist.
        s.Bind(1, Number(get("m"))).Bind(2, uid);
        if (!s.Row())
            return error(103);
        std::string const body = s.Text(0);
        // Only the recipient's reading marks a message as read; the sender may open it from the
        // outbox without changing that.
        if (inbox) {
            Statement read(*m_prepared, "UPDATE messages SET unread = 0 WHERE id = ?");
            read.Bind(1, Number(get("m"))).Done();
        }
        return ok(body);
    }
    case 78:
    case 94: {
        Statement s(*m_prepared, fn == 78 ? "UPDATE messages SET inbox = 0 WHERE id = ? AND recipient = ?"
                                   : "UPDATE messages SET outbox = 0 WHERE id = ? AND sender = ?");
        s.Bind(1, Number(get("m"))).Bind(2, uid);
        // Deleting hides the message on one side and leaves the row for the other player. The
        // number of changed rows shows whether the message was this user's; without it an unknown
        // id would look like a success.
        return s.Done() && sqlite3_changes(m_db) > 0 ? ok("") : error(103);
    }
    case 59: {
        long long const to = other();
        if (to < 0 || to == uid)
            return error(102);
        // Asking someone who asked first makes both friends at once.
        Statement asked(*m_prepared, "SELECT state FROM friends WHERE uid = ? AND fid = ?");
        asked.Bind(1, to).Bind(2, uid);
        if (asked.Row())
            return MakeFriends(uid, to) ? ok("") : error(100);
        // The request waits as a row with state 0 until the other player answers. Asking again
        // hits the primary key, is ignored and still counts as a success.
        Statement s(*m_prepared, "INSERT OR IGNORE INTO friends(uid, fid, state) VALUES(?, ?, 0)");
        s.Bind(1, uid).Bind(2, to);
        return s.Done() ? ok("") : error(100);
    }
    case 60: {
        long long const them = other();
        if (them < 0)
            return error(102);
        // Removes both rows of a friendship. It also takes back a waiting request, whichever of
        // the two sent it.
        Statement s(*m_prepared, "DELETE FROM friends WHERE (uid = ? AND fid = ?) OR (uid = ? AND fid = ?)");
        s.Bind(1, uid).Bind(2, them).Bind(3, them).Bind(4, uid);
        return s.Done() && sqlite3_changes(m_db) > 0 ? ok("") : error(103);
    }
    case 62: {
        long long const from = other();
        if (from < 0)
            return error(102);
        // Looks for a waiting request from the other player to this one. Answering without one, or
        // after they are already friends, gives 103.
        Statement asked(*m_prepared, "SELECT state FROM friends WHERE uid = ? AND fid = ? AND state = 0");
        asked.Bind(1, from).Bind(2, uid);
        if (!asked.Row())
            return error(103);
        // A "c" of 1 accepts; anything else declines and deletes the request, so the other player
        // can ask again.
        if (get("c") == "1")
            return MakeFriends(uid, from) ? ok("") : error(100);
        Statement s(*m_prepared, "DELETE FROM friends WHERE uid = ? AND fid = ?");
        s.Bind(1, from).Bind(2, uid);
        return s.Done() ? ok("") : error(100);
    }
    case 73: {
        Statement s(*m_prepared, "SELECT COUNT(*) FROM friends WHERE uid = ? AND state = 1");
        s.Bind(1, uid);
        s.Row();
        return ok(std::to_string(s.Int(0)) + "|");
    }
    case 61: {
        long long const skip = get("a").empty() ? 0 : Number(get("a"));
        long long const take = Number(get("c")) > 0 ? Number(get("c")) : 100;
        Statement s(*m_prepared, "SELECT users.id, users.name, users.country FROM friends JOIN users ON users.id = friends.fid"
                          " WHERE friends.uid = ? AND friends.state = 1 ORDER BY users.name LIMIT ? OFFSET ?");
        s.Bind(1, uid).Bind(2, take).Bind(3, skip < 0 ? 0 : skip);
        std::string groups;
        int count = 0;
        while (s.Row()) {
            ++count;
            // Marks the friend as online when a session row exists. Its SQL differs from the outer
            // statement's, so stepping it does not disturb the list being read.
            Statement open(*m_prepared, "SELECT 1 FROM sessions WHERE uid = ?");
            open.Bind(1, s.Int(0));
            bool const online = open.Row();
            groups += std::to_string(s.Int(0)) + "^" + s.Text(1) + "^" + s.Text(2) + "^0,0,0^" +
                      std::to_string(TrophyCount(s.Int(0))) + "^" + (online ? "1" : "0") + "^^0^en^^|";
        }
        return ok("x|" + std::to_string(count) + "|y|" + groups);
    }
    case 85: {
        // Trophy ids joined by commas; each is kept once.
        for (std::string const& id : Split(get("t"), ',')) {
            // An empty list gives a single empty item and is refused here, as is an id that is not
            // a positive number.
            if (id.empty() || Number(id) <= 0)
                return error(100);
            Statement s(*m_prepared, "INSERT OR IGNORE INTO trophies(uid, t) VALUES(?, ?)");
            s.Bind(1, uid).Bind(2, Number(id));
            if (!s.Done())
                return error(100);
        }
        return ok("");
    }
    case 86:
    case 87: {
        // 86 is about the player alone and ignores a name; 87 without a name does the same. The
        // ids come back in ascending order, as in "1,4,9|".
        long long const who = fn == 87 && named ? other() : uid;
        if (who < 0)
            return error(102);
        Statement s(*m_prepared, "SELECT t FROM trophies WHERE uid = ? ORDER BY t");
        s.Bind(1, who);
        std::string list;
        while (s.Row())
            list += (list.empty() ? "" : ",") + std::to_string(s.Int(0));
        return ok((fn == 87 && named ? "n|" + userName(who) + "|" : std::string()) + list + "|");
    }
    case 91: {
        Statement s(*m_prepared, "SELECT COUNT(*) FROM messages WHERE sender = ? AND outbox = 1");
        s.Bind(1, uid);
        s.Row();
        return ok(std::to_string(s.Int(0)) + "|");
    }
    default:
        // An unknown number gets this code only with a valid session; without one the check above
        // has already answered 101.
        return error(100);
    }
}

} // namespace vntools
