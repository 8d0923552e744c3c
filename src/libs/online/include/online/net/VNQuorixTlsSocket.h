#pragma once
// A service socket that speaks TLS over the BSD socket: the handshake is stepped like the
// connect, so the main thread never waits, and the peer's certificate must chain to a trusted
// authority and name the host. Trusted authorities are the system's unless a setting names a
// file of them (the tests' own self-signed certificate).
#include "online/net/CIPhoneSocket.h"

#include <string>

struct ssl_st;

namespace online {

class VNQuorixTlsSocket : public CIPhoneSocket {
public:
    // PEM file of trusted certificates; empty for the system's.
    static void SetTrustedCertificates(char const* path);

    VNQuorixTlsSocket(char const* host, int port, VNQuorixSocketObserver* observer);
    ~VNQuorixTlsSocket() override;

    void Start() override;
    int Connect() override;
    int CloseSocket() override;
    int Select(int flag) override;
    int Send(char const* data, int length) override;
    int Recv(char* buffer, int size) override;

private:
    bool BeginTls();

    ssl_st* m_ssl = nullptr;
    bool m_tcpUp = false;
    bool m_closed = false;
    bool m_failed = false;
    char m_plain[kPieceBytes] = {};
    int m_plainLength = 0;
    int m_plainOffset = 0;
};

} // namespace online
