#pragma once
// A service socket: one TCP request/response transfer as a polled state machine, one step per
// Run() call, so the main thread never waits on the network. It resolves the host, connects,
// sends what its observer supplies, receives the reply, splits header from body (by the
// announced length, chunked coding when the header names it, or the close) and hands both back.
// The platform operations are implemented over BSD sockets by CIPhoneSocket.
#include <string>

namespace online {

enum XSocketSelectFlag { XSOCKET_SELECT_READ = 0, XSOCKET_SELECT_WRITE = 1 };

class VNQuorixSocketObserver {
public:
    virtual char* GetRequestData() = 0;
    virtual int GetRequestLength() = 0;
    // The complete body.
    virtual void SetResponseData(char* data, int length) = 0;
    // The body bytes received so far (0 after a receive error).
    virtual void SetResponseLen(int length) = 0;
    // The status line and header lines through the blank line.
    virtual void SetResponseHeader(char const* header, int length) = 0;

protected:
    ~VNQuorixSocketObserver() = default;
};

// A resolved host: its name and one IPv4 address in network order.
struct VNQuorixHostEntry {
    std::string name;
    unsigned char address[4] = {};
    int addressLength = 4;
};

class VNQuorixSocket {
public:
    enum State {
        STATE_IDLE = 0,
        STATE_RESOLVING = 1,
        STATE_CONNECTING = 2,
        STATE_SENDING = 3,
        STATE_RECEIVING = 4,
        STATE_RECEIVED = 5,
        STATE_DONE = 6,
        STATE_ERROR = 7,
        STATE_CANCELLED = 8,
    };
    enum ConnectState { CONNECT_NONE = 0, CONNECT_PENDING = 1, CONNECT_DONE = 2, CONNECT_FAILED = 3 };
    static constexpr int kPieceBytes = 2048;
    static constexpr int kLookupLimitMs = 9999;
    // A reply longer than this fails the transfer rather than growing without end.
    static constexpr int kMaxResponseBytes = 16 << 20;

    VNQuorixSocket(char const* host, int port, VNQuorixSocketObserver* observer);
    virtual ~VNQuorixSocket();
    VNQuorixSocket(VNQuorixSocket const&) = delete;
    VNQuorixSocket& operator=(VNQuorixSocket const&) = delete;

    virtual int GetLocalIP(char* out) = 0;
    virtual void Start();
    virtual void Run();
    virtual void Cancel();
    virtual bool IsInProgress() const { return m_state >= STATE_RESOLVING && m_state <= STATE_RECEIVED; }
    virtual bool IsErrorOccurred() const { return m_state == STATE_ERROR; }
    virtual VNQuorixHostEntry const* GetHostByName(char const* host) = 0;
    virtual int GetHostName(char** out) = 0;
    virtual int CreateSocket() = 0;
    virtual int GetLastError() = 0;
    virtual int SetNonBlocking() = 0;
    virtual int Connect() = 0;
    virtual int ConnectByName(char const* host, unsigned short port) = 0;
    virtual int CloseSocket() = 0;
    virtual int Select(int flag) = 0;
    virtual int Send(char const* data, int length) = 0;
    virtual int Recv(char* buffer, int size) = 0;
    virtual bool IsReadyForRW() = 0;
    virtual VNQuorixSocket* Accept() = 0;
    virtual int Bind(char const* address, unsigned short port) = 0;
    virtual int SendTo(char const* data, int length, char const* address, int port) = 0;
    virtual int RecvFrom(char* buffer, int size) = 0;
    virtual int RecvFromUnkownIP(char* buffer, int size, char** address, int* port) = 0;
    virtual int Listen(int backlog) = 0;
    virtual int ConnectTo(char const* address, int port) = 0;
    virtual int CreateTcpSocket() = 0;
    virtual int CreateUdpSocket() = 0;
    virtual int CreateIcmpSocket() = 0;
    virtual char* GetSocketAddr() = 0;
    virtual int GetSocketPort() = 0;
    virtual int SetBroadcast() = 0;
    virtual int SendBroadcast(char const* data, int length, int port) = 0;

    int GetState() const { return m_state; }
    int GetSendPercentage() const { return m_sendPercentage >= 0 && m_sendPercentage <= 100 ? m_sendPercentage : 0; }
    int GetSocket() const { return m_socket; }
    void SetSocket(int socket) { m_socket = socket; }
    int GetSocketType() const { return m_socketType; }
    void SetSocketType(int type) { m_socketType = type; }
    char const* GetAcceptIP() const { return m_acceptIP.empty() ? nullptr : m_acceptIP.c_str(); }
    void SetAcceptIP(char const* ip) { m_acceptIP = ip ? ip : ""; }
    int GetAcceptPort() const { return m_acceptPort; }
    void SetAcceptPort(int port) { m_acceptPort = port; }
    int GetPort() const { return m_port; }

    // The announced length in a header block (any letter case); -1 when there is none.
    static int CalculateTotalLength(std::string const& header);
    // Whether the header block names the chunked transfer coding.
    static bool IsChunked(std::string const& header);
    // The data of a chunked body, as far as it decodes.
    static std::string ParseChunkedContent(std::string const& body);

protected:
    // The look-up of this transfer passed its deadline.
    virtual void AbandonLookup() {}
    void Fail();
    void Deliver();

    int m_state = STATE_IDLE;
    int m_socket = -1;
    VNQuorixHostEntry const* m_hostEntry = nullptr;
    int m_port;
    std::string m_hostName;
    bool m_hasHost;
    VNQuorixSocketObserver* m_observer;
    char m_recvBuffer[kPieceBytes] = {};
    int m_socketType = 0;
    std::string m_acceptIP;
    int m_acceptPort = 0;
    std::string m_response;
    bool m_headerPending = false;
    bool m_lengthKnown = false;
    bool m_chunked = false;
    int m_totalLength = 0;
    int m_bytesSent = 0;
    int m_sendPercentage = 0;
    int m_connectState = CONNECT_NONE;
    int m_connectStartTime = 0;
    int m_lookupStartTime = 0;
};

class VNQuorixSocketFactory {
public:
    // A new BSD socket; the caller owns it.
    static VNQuorixSocket* GetSocket(char const* host, int port, VNQuorixSocketObserver* observer);
    // The same speaking TLS when secure is set.
    static VNQuorixSocket* GetSocket(char const* host, int port, VNQuorixSocketObserver* observer, bool secure);
};

} // namespace online
