#pragma once
// A lobby server of the project's own, speaking the lobby protocol: connect and finish, login,
// lobby lists and searches by name, create, join, leave, player status, user and game
// parameters, launch (with the match-host push), keep-alive. Single-threaded: Step polls the
// sockets and answers what arrived. Listens on a loopback address unless told otherwise.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vntools {

class LobbyServer {
public:
    static constexpr int kMaxClients = 32;
    static constexpr int kMaxLobbies = 64;
    static constexpr int kMaxMessage = 4096;

    struct Settings {
        std::string bindAddress = "127.0.0.1";
        uint16_t port = 0;
        // What the match-host push announces.
        std::string matchHost = "127.0.0.1";
        uint16_t matchPort = 7893;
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
    // Clients dropped for sending what is not a lobby message.
    int Dropped() const { return m_dropped; }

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

    Settings m_settings;
    int m_listenFd = -1;
    uint16_t m_port = 0;
    int m_nextLobbyId = 1;
    int m_dropped = 0;
    std::vector<std::unique_ptr<Client>> m_clients;
    std::vector<std::unique_ptr<Lobby>> m_lobbies;
};

} // namespace vntools
