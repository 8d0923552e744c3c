#pragma once
// A player service of the project's own: login and session (keep-alive, logout, lobby address),
// account information, user data, user ids by name, the online user count, messages, friends,
// the leaderboard, trophies, the news feeds, profile parts and avatars; it also takes the game's usage
// events (kept for a test to read). Requests arrive as "b=" blobs in a GET query or a form body; answers are "kind|fn|r|s|..."
// texts. Data lives in an SQLite file (bound parameters only), so what one run writes the next
// reads; passwords are kept as salted PBKDF2 digests, sessions as digests of their ids, and a
// request naming a user must carry that user's session. With a certificate it speaks TLS. It
// listens on a loopback address, accepts on a thread of its own, serves connections on a
// bounded pool of workers and stops by itself when its time is up. A test mode misbehaves.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;
struct ssl_ctx_st;

namespace vntools {

class PlayerService {
public:
    enum class Mode {
        Normal,
        Stall,      // reads the request, never answers, keeps the connection open
        EarlyClose, // reads the request and closes without a word
        Garbage,    // answers 200 with bytes that are no service reply
        Slow,       // answers correctly a few bytes at a time
    };

    struct Settings {
        std::string databasePath;
        std::string bindAddress = "127.0.0.1";
        uint16_t port = 0;
        int seconds = 60;
        Mode mode = Mode::Normal;
        // What the lobby-server request answers.
        std::string lobbyAddress = "127.0.0.1:9000";
        // PEM certificate and key: when both are given the service speaks TLS.
        std::string certificateFile;
        std::string keyFile;
        // How long logins to an account (after 5 failures) or from an address (after 20) are
        // refused; each further failure doubles it.
        int lockoutMs = 60000;
        // Connections served at once, and at most this many open from one address.
        int workers = 32;
        int maxPerAddress = 600;
    };

    explicit PlayerService(Settings settings);
    ~PlayerService();
    PlayerService(PlayerService const&) = delete;
    PlayerService& operator=(PlayerService const&) = delete;

    bool Listening() const { return m_listenFd >= 0 && m_db != nullptr; }
    uint16_t Port() const { return m_port; }
    // Serves on a thread of its own until the time is up or the service is destroyed.
    void Start();
    // Serves on the calling thread until the time is up.
    void Run();
    void Stop() { m_stop = true; }
    int Served() const { return m_served; }
    // The forms of the game's usage-event posts received (the first kMaxTrackingPosts).
    static constexpr std::size_t kMaxTrackingPosts = 256;
    std::vector<std::string> TrackingPosts() const;
    // The name of the account of that user id (decimal text); empty for none. Safe beside serving.
    std::string AccountName(std::string const& userId);
    // The answer text (without HTTP) to one request text; public for tests and fuzzing.
    std::string Answer(std::string const& requestText);
    // The same for a request from peerAddress (failed logins are counted per address).
    std::string Answer(std::string const& requestText, std::string const& peerAddress);
    struct Guard;
    struct Prepared;

private:
    void Serve(int fd);
    bool OpenDatabase();
    // Password digests made for a request before it takes the database: the account's salt as
    // read then and the password's digest with it; a new salt and the digest of the new
    // password (register, password change).
    struct Digests {
        std::vector<unsigned char> salt;
        std::vector<unsigned char> ofPassword;
        std::vector<unsigned char> newSalt;
        std::vector<unsigned char> ofNew;
    };
    std::string AnswerInTransaction(std::string const& requestText, std::string const& peerAddress,
                                    Digests const& digests);
    bool MakeFriends(long long a, long long b);
    long long TrophyCount(long long uid);
    // The score upload (101), the top (112) and the lines around the player (113).
    std::string Leaderboard(long long fn, long long uid, std::map<std::string, std::string> const& values);

    Settings m_settings;
    int m_listenFd = -1;
    uint16_t m_port = 0;
    sqlite3* m_db = nullptr;
    std::mutex m_databaseLock;
    std::unique_ptr<Prepared> m_prepared;
    ssl_ctx_st* m_tls = nullptr;
    mutable std::mutex m_trackingLock;
    std::vector<std::string> m_trackingPosts;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_served{0};
    std::thread m_thread;
    std::unique_ptr<Guard> m_guard;
};

} // namespace vntools
