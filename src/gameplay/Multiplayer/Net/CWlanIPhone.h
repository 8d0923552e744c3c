#pragma once
// The match transport over one IPv4 UDP socket. A client finds hosts by sending the discovery
// token to the address a setting names (the broadcast address on a real network; loopback in
// tests and CI) or straight to the host address it was given; the host answers with its match
// settings and name, admits connect requests up to its player limit once the sender has sent
// back the token of its challenge (so it receives where it claims to be), and refuses the rest.
// Silent peers are dropped; the host pings every second.
//
// Frame thread only, except the optional send thread: with queued sending on, datagrams are
// queued under the send mutex and sent by the thread outside it.
#include "Multiplayer/Net/Comms.h"
#include "Multiplayer/Net/QueuedSendToData.h"

#include <vnf/net/Socket.h>
#include <vnf/thread/Mutex.h>
#include <vnf/thread/Runnable.h>
#include <vnf/thread/Thread.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CWlanIPhone : public Comms, private vnf::Runnable {
public:
    // What the link asks of the application; a hook left empty does nothing (or says yes).
    struct Hooks {
        std::function<void(int)> showMessage;
        std::function<bool()> wifiEnabled;
        std::function<bool()> loading;
        // Leaves the match for the menus; the argument says which menu (1 online, 3 local).
        std::function<void(int)> quitToMenu;
        std::function<int()> maxPlayers;
        std::function<std::string()> matchSettingsText;
        std::function<std::string()> playerName;
    };

    enum LinkState : int32_t { kIdle = 0, kDiscovering = 2, kActive = 3 };

    static constexpr size_t kBufferSize = 10240;
    // A peer silent this long is gone (the host pings every second and clients answer; a client
    // that loads a level, and reads nothing, says it is there once a second); after a level load
    // or an admission the peers get the grace to finish loading. Silence is judged only on what
    // was read: a side that loads, or whose frame took long, first reads what waits for it.
    static constexpr uint32_t kSilenceMs = 8000;
    static constexpr uint32_t kGraceMs = 30000;
    // An admitted sender that has not spoken since its admission loses its slot after this.
    static constexpr uint32_t kAdmissionMs = 3000;
    // The connect handshake: a connect request from a stranger is answered with a challenge
    // ("VNCHK" and a 4-byte token made from the sender's address and the host's secret); only
    // the token sent back ("VNTOK" and the token) from that address takes a player slot, so
    // a sender must receive at the address it claims.
    static constexpr unsigned kHandshakeSize = 9;
    static constexpr uint32_t kWifiCheckMs = 1000;
    static constexpr int kWifiFailuresLost = 6;
    static constexpr uint32_t kPingMs = 1000;
    static constexpr unsigned kRefusalSize = 14;
    static constexpr int kMaxNameLength = 29;
    // How long a send waits for the socket to take a datagram before giving up.
    static constexpr int kWritableWaitMs = 1000;
    static constexpr int kBindAttempts = 20;
    // Datagrams read in one update at most, and garbage datagrams a peer may send before it
    // is dropped.
    static constexpr unsigned kMaxDatagramsPerUpdate = 1024;
    static constexpr uint32_t kMaxMalformed = 64;

    // Messages the link shows.
    static constexpr int kMsgSocketFailed = -987;
    static constexpr int kMsgSocketClosed = -988;
    static constexpr int kMsgHostLost = 16399;

    // Where discovery requests go when no host address is set: loopback unless the game names
    // its network's broadcast address.
    static std::string s_discoveryAddress;
    // The address the host binds: loopback unless the game names another ("" for every
    // interface).
    static std::string s_bindAddress;
    // The port a link starts on when none is given: the match port; 0 lets the system choose
    // (tests, which must not depend on the match port being free).
    static uint16_t s_localPort;

    explicit CWlanIPhone(bool online);
    ~CWlanIPhone() override;

    bool update() override;
    bool DiscoverServers() override;
    bool StartServer(bool openSocket) override;
    bool StartClient() override;
    bool SendData(unsigned char* data, unsigned len, unsigned char slot, bool reliable) override;
    char* GetLocalDeviceName() override;
    void SetLocalDeviceName(char* name) override;
    using Comms::Connect;
    bool Connect(int slot) override;
    void Disconnect(int slot) override;
    bool IsConnectionAvailable() override { return true; }
    void ResetAllConnectionTime() override;
    void RemoveDevice(unsigned slot) override;

    // A host's answer to the discovery request, read field by field; false when it is not one
    // or its settings length runs past its end.
    struct DiscoveryReply {
        uint8_t extraBytes[2] = {};
        std::string matchSettings;
        std::string name;
    };
    static bool ParseDiscoveryReply(uint8_t const* data, size_t len, uint32_t token, DiscoveryReply& out);

    // Starts the link as the application opens it: the host to reach when an address is given
    // (its port too when setPort), then as host (listening; a port of 0 becomes the one the
    // system gave) or as client (the first discovery request sent). The receive queue starts
    // empty. False when the socket could not be opened or the request not sent.
    bool Start(bool host, char const* address, uint16_t port, bool setPort);

    void CleanUp();
    int FindDevice(vnf::net::Address const& address) const;
    // flags: vnf::net::kWait or kDontWait. -1 when the send failed (error tells why).
    long AddSendToCommand(int socket, unsigned char const* data, unsigned len, int flags,
                          vnf::net::Address const& address, vnf::net::Error* error = nullptr);
    // Turns the send thread on; nothing in the game does, it is kept for slow links.
    bool EnableQueuedSending();
    // Datagrams queued for the send thread that it has not yet sent (or dropped).
    std::size_t UnsentDatagrams() const { return m_unsent.load(); }

    int32_t GetLinkState() const { return m_linkState; }

    Hooks m_hooks;

private:
    void Run() override;
    bool InitSocket(bool server);
    void CloseSocket();
    void ShowMessage(int id);
    bool SendRefusal(vnf::net::Address const& to);
    bool ResolveTarget(vnf::net::Address& out) const;
    void DropSilentPeers(uint32_t now);
    void SendKeepAlive(uint32_t now);
    void DropPeer(unsigned slot);
    void CheckWifi(uint32_t now);
    bool ReadDiscovering(uint32_t now);
    bool ReadActive(uint32_t now);
    void OnDiscoveryReply(unsigned len, vnf::net::Address const& from, uint32_t now);
    // Answers, admits or refuses a stranger (false: the update stops there); true when the
    // datagram was neither a request nor a connect request and is dropped.
    bool Admit(unsigned len, vnf::net::Address const& from, uint32_t now);
    uint32_t HandshakeToken(vnf::net::Address const& from) const;
    bool SendHandshake(char const* tag, uint32_t token, vnf::net::Address const& to);
    bool FailuresReported();

    int m_socket = -1;
    std::unique_ptr<uint8_t[]> m_buffer;
    int32_t m_linkState = kIdle;
    uint32_t m_wifiCheckTime = 0;
    int32_t m_wifiFailures = 0;
    uint32_t m_connectionStart[kMaxDevices] = {};
    uint32_t m_keepAliveTime = 0;
    // Whether a slot's peer has sent anything since it was admitted.
    uint8_t m_heard[kMaxDevices] = {};
    // The host's secret for the handshake tokens, new for every link.
    uint64_t m_tokenSecret = 0;
    std::atomic<bool> m_queuedSending{false};
    std::deque<QueuedSendToData> m_sendQueue;
    std::atomic<std::size_t> m_unsent{0};
    std::unique_ptr<vnf::Thread> m_sendThread;
    vnf::Mutex m_sendMutex;
    // Held by the send thread while it sends and by whoever closes the socket.
    vnf::Mutex m_socketMutex;
    std::atomic<bool> m_running{false};
    struct Failure {
        int32_t marker;
        int32_t error;
    };
    std::vector<Failure> m_failures;
};
