#pragma once
// A lobby server of the project's own, speaking the lobby protocol: connect and finish, login,
// lobby lists and searches by name, create, join, leave, player status, user and game
// parameters, launch (with the match-host push, once a player besides the master is ready; a
// player ready later in a launched room is sent to its match), keep-alive. Single-threaded: Step polls the
// sockets and answers what arrived, and closes idle clients. Every message it sends fits the
// 4096 bytes a client accepts: a lobby list holds as many lobbies as fit, and settings that
// could not fit a record are refused. Listens on a loopback address unless told otherwise.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vntools {

class LobbyServer {
public:
    static constexpr int kMaxClients = 32;
    static constexpr int kMaxLobbies = 64;
    static constexpr int kMaxMessage = 4096;
    // Longest match settings or user parameter kept: a lobby record must fit a message.
    static constexpr int kMaxSettings = 1024;
    static constexpr int kMaxUserParameter = 256;
    static constexpr int kMaxName = 45;

    struct Settings {
        std::string bindAddress = "127.0.0.1";
        uint16_t port = 0;
        // What the match-host push announces.
        std::string matchHost = "127.0.0.1";
        uint16_t matchPort = 7893;
        // A client that sends nothing for this long is closed (the client's keep-alive comes
        // every 10 s), and one address holds at most this many connections.
        int idleMs = 30000;
        int maxPerAddress = 8;
        // The login carries the account's user id, and the room's members are known by their
        // names: the name of an account by its id (empty for none). Unset, or for an unknown
        // id, the member is known by the id.
        std::function<std::string(std::string const& userId)> userName;
    };

    explicit LobbyServer(Settings settings);
    ~LobbyServer();
    LobbyServer(LobbyServer const&) = delete;
    LobbyServer& operator=(LobbyServer const&) = delete;

    bool Listening() const { return m_listenFd >= 0; }
    uint16_t Port() const { return m_port; }
    // Accepts, reads and answers; waits at most timeoutMs for something to happen.
    void Step(int timeoutMs);
    int ClientCount() const;
    int LobbyCount() const { return static_cast<int>(m_lobbies.size()); }
    // The open lobbies' names, oldest first.
    std::vector<std::string> LobbyNames() const;
    // Clients dropped for sending what is not a lobby message, or for idling.
    int Dropped() const { return m_dropped; }
    // A test's slow server: while held, a room is still made when asked for, but the answer
    // that says so waits; released, the answers waiting go out in the order they were made.
    void HoldCreateAnswers(bool hold);
    int HeldCreateAnswers() const { return static_cast<int>(m_heldAnswers.size()); }

private:
    struct Client;
    struct Lobby;

    void Accept();
    void Read(Client& c);
    void Handle(Client& c, std::vector<uint8_t> const& body);
    void Send(Client& c, std::vector<uint8_t> const& message);
    void Drop(Client& c);
    Lobby* Find(int id);
    void LeaveLobby(Client& c);
    void ToOthers(Lobby& lobby, Client const* except, std::vector<uint8_t> const& message);
    // Pushes the launch and the match host to the room's members (only to `only` when given).
    void AnnounceMatch(Lobby& lobby, Client* only);

    // A member's status once it is ready to play.
    static constexpr uint8_t kReady = 3;

    Settings m_settings;
    int m_listenFd = -1;
    uint16_t m_port = 0;
    int m_nextLobbyId = 1;
    int m_dropped = 0;
    std::vector<std::unique_ptr<Client>> m_clients;
    std::vector<std::unique_ptr<Lobby>> m_lobbies;
    struct HeldAnswer {
        Client* client;
        std::vector<uint8_t> message;
    };
    bool m_holdCreateAnswers = false;
    std::vector<HeldAnswer> m_heldAnswers;
};

} // namespace vntools
