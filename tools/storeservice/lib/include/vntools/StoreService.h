#pragma once
// A store service of the project's own, on a loopback address. Two listeners: discovery over
// plain HTTP ("GET /locate/asset" answers "HOST:PORT" of the other one) and the asset service
// over TLS ("GET /assets/<client id>/<asset>" answers the catalogue, ".../<asset>/hash" its
// SHA-256 in hexadecimal). Its certificate is read from PEM files, made there first (a
// self-signed one for 127.0.0.1 and localhost) when they do not exist. Connections are served
// by a few workers from a bounded queue (more are closed at once), each read and write bounded
// in time and size; the service stops by itself when its time is up.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ssl_ctx_st;

namespace vntools {

class StoreService {
public:
    struct Settings {
        std::string bindAddress = "127.0.0.1";
        uint16_t port = 0;       // discovery; 0: the system chooses
        uint16_t assetPort = 0;  // the asset service; 0: the system chooses
        int seconds = 60;
        std::string certificateFile;
        std::string keyFile;
        std::string catalogue;  // the asset's bytes
        std::string assetName = "VM3Store";
        int workers = 4;
        int queue = 16;          // connections waiting for a worker; more are closed
        int readMs = 2000;       // a request must arrive within this
    };
    struct Reply {
        int status = 0;
        std::string body;
        std::string type = "text/plain";
    };

    explicit StoreService(Settings settings);
    ~StoreService();
    StoreService(StoreService const&) = delete;
    StoreService& operator=(StoreService const&) = delete;

    bool Listening() const { return m_discoveryFd >= 0 && m_assetFd >= 0 && m_tls; }
    // Why it does not listen (empty when it does).
    std::string const& Error() const { return m_error; }
    uint16_t Port() const { return m_port; }
    uint16_t AssetPort() const { return m_assetPort; }
    // Serves on threads of its own until the time is up, Stop or destruction.
    void Start();
    // Serves on the calling thread until the time is up or Stop.
    void Run();
    void Stop() { m_stop = true; }
    // Requests answered (counted as their answer starts).
    int Served() const { return m_served; }

    // The answers to one request line's method and target (public for tests and fuzzing).
    Reply AnswerDiscovery(std::string const& method, std::string const& target) const;
    Reply AnswerAsset(std::string const& method, std::string const& target) const;
    // The SHA-256 of the catalogue, 64 lower-case hexadecimal digits.
    std::string CatalogueHash() const;

    // Writes a new self-signed certificate for 127.0.0.1 and localhost and its key (PEM; the key
    // readable by its owner only); false with why.
    static bool MakeCertificate(std::string const& certificateFile, std::string const& keyFile, std::string* error);

private:
    struct Job {
        int fd;
        bool tls;
    };
    void Serve(Job job);
    void Loop();
    void Work();

    Settings m_settings;
    std::string m_error;
    int m_discoveryFd = -1;
    int m_assetFd = -1;
    uint16_t m_port = 0;
    uint16_t m_assetPort = 0;
    ssl_ctx_st* m_tls = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_served{0};
    std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<Job> m_jobs;
    std::thread m_thread;
};

} // namespace vntools
