#pragma once
// The lobby connection's non-blocking TCP socket: made for one host and port, connected in
// steps, tested for reading and writing without waiting.
#include <string>

namespace online {

class LobbySocket {
public:
    enum ConnectStatus { kConnectFailed = -1, kConnecting = 0, kConnected = 1 };

    LobbySocket(char const* host, int port);
    ~LobbySocket();
    LobbySocket(LobbySocket const&) = delete;
    LobbySocket& operator=(LobbySocket const&) = delete;

    bool Create();
    // Starts or continues the connect to the host (resolved by name) and port.
    ConnectStatus ConnectByName();
    void ResetConnectStatus() { m_connectStarted = false; }
    // 1 ready, 0 not yet, -1 error; never waits.
    int CanRead();
    int CanWrite();
    // The byte counts of send and recv; negative on error.
    long Send(void const* bytes, long n);
    long Recv(void* bytes, long n);
    void Close();

private:
    int Poll(unsigned wanted);

    std::string m_host;
    int m_port = 0;
    int m_fd = -1;
    bool m_connectStarted = false;
};

} // namespace online
