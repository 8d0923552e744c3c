#pragma once
// The service socket over IPv4 BSD sockets: non-blocking connect, zero-wait readiness, send and
// receive, datagrams, accept/bind/listen, and an asynchronous host-name look-up backed by a
// process-wide cache of 32 names. Each look-up runs in a detached thread of its own on a record
// it shares with its socket, so a socket deleted while its look-up runs leaves nothing behind
// to write into.
#include "online/net/VNQuorixSocket.h"

#include <memory>

namespace online {

class CIPhoneSocket : public VNQuorixSocket {
public:
    static constexpr int kCacheSize = 32;
    static constexpr int kMaxHostLength = 1024;
    static constexpr int kConnectLimitMs = 30000;

    CIPhoneSocket(char const* host, int port, VNQuorixSocketObserver* observer);
    ~CIPhoneSocket() override;

    int GetLocalIP(char* out) override;
    VNQuorixHostEntry const* GetHostByName(char const* host) override;
    int GetHostName(char** out) override;
    int CreateSocket() override;
    int GetLastError() override;
    int SetNonBlocking() override;
    int Connect() override;
    int ConnectByName(char const* host, unsigned short port) override;
    int CloseSocket() override;
    int Select(int flag) override;
    int Send(char const* data, int length) override;
    int Recv(char* buffer, int size) override;
    bool IsReadyForRW() override { return m_ready; }
    VNQuorixSocket* Accept() override;
    int Bind(char const* address, unsigned short port) override;
    int SendTo(char const* data, int length, char const* address, int port) override;
    int RecvFrom(char* buffer, int size) override;
    int RecvFromUnkownIP(char* buffer, int size, char** address, int* port) override;
    int Listen(int backlog) override;
    int ConnectTo(char const* address, int port) override;
    int CreateTcpSocket() override;
    int CreateUdpSocket() override;
    int CreateIcmpSocket() override;
    char* GetSocketAddr() override;
    int GetSocketPort() override;
    int SetBroadcast() override;
    // Sends to the broadcast address the setting names (loopback unless set).
    int SendBroadcast(char const* data, int length, int port) override;

    void Init() {}
    bool IsLookupBusy() const;

    // Empties the host cache and ignores SIGPIPE; Clearup frees the cache.
    static void Startup();
    static void Clearup();
    // Blocking look-up through the cache; null when the name does not resolve.
    static VNQuorixHostEntry const* GetHostIP(char const* host);
    static int GetCachedHostCount();
    static void SetBroadcastAddress(char const* address);

    struct LookupRecord;

protected:
    void AbandonLookup() override;

private:
    int ConnectStep(bool limited);
    // Connects to an IPv4 address in network order.
    bool BeginConnect(unsigned char const (&address)[4], int port);

    bool m_ready = false;
    std::shared_ptr<LookupRecord> m_lookup;
};

} // namespace online
