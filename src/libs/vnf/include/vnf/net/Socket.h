#pragma once
// IPv4 sockets and host look-up: the one place above the platform that makes socket calls.
// The match link, the online client's sockets and the lobby connection call these functions
// on a plain handle, which each of them keeps where its own type keeps it.
//
// Nothing here throws or waits unasked: a failed call returns false, -1 or kNoSocket and, when
// the caller passes one, fills an Error; a call interrupted by a signal is repeated. Addresses
// and ports are in host byte order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vnf::net {

using SocketHandle = int;
constexpr SocketHandle kNoSocket = -1;

struct Address {
    std::uint32_t ip = 0; // 127.0.0.1 is 0x7F000001
    std::uint16_t port = 0;

    friend bool operator==(Address const&, Address const&) = default;
};

constexpr std::uint32_t kLoopbackIp = 0x7F000001u;
constexpr std::uint32_t kAnyIp = 0;

enum class Protocol { Udp, Tcp, Icmp };

enum class Error {
    None,
    WouldBlock,   // nothing to read, no room to send, a connect still going on
    AddressInUse,
    Refused,      // nobody listens there (also reported by a later datagram call)
    Reset,        // the peer dropped the connection
    NotConnected,
    Unreachable,
    NoHost,       // the name does not resolve
    BadAddress,   // not a dotted IPv4 address
    BadSocket,    // kNoSocket or a handle that is not open
    Other,
};

// What the error is, for a log line.
char const* ErrorText(Error error);
// The system's number of the last failed call's error on this thread (for callers that report
// it as they always have).
int LastSystemError();

// Opens a socket (close-on-exec); kNoSocket when the system refuses.
SocketHandle Open(Protocol protocol, Error* error = nullptr);
// Closes and sets the handle to kNoSocket; nothing happens for kNoSocket.
void Close(SocketHandle& socket);

bool SetNonBlocking(SocketHandle socket, bool on, Error* error = nullptr);
bool SetReuseAddress(SocketHandle socket, bool on, Error* error = nullptr);
bool SetBroadcast(SocketHandle socket, bool on, Error* error = nullptr);
// Bounds how long a blocking socket's receives and sends wait: one that waits longer fails as
// WouldBlock. 0 waits without a bound.
bool SetTimeouts(SocketHandle socket, int receiveMs, int sendMs, Error* error = nullptr);

// Port 0 lets the system choose one; LocalAddress tells which.
bool Bind(SocketHandle socket, Address const& at, Error* error = nullptr);
bool LocalAddress(SocketHandle socket, Address& out, Error* error = nullptr);
bool Listen(SocketHandle socket, int backlog, Error* error = nullptr);
// A waiting connection, with the peer's address in from when given; kNoSocket when there is
// none (WouldBlock on a non-blocking socket) or on error.
SocketHandle Accept(SocketHandle socket, Address* from = nullptr, Error* error = nullptr);
// The address of the other end of a connected socket.
bool PeerAddress(SocketHandle socket, Address& out, Error* error = nullptr);

enum class ConnectState { Failed = -1, Pending = 0, Connected = 1 };
// Starts a connect. On a non-blocking socket it is usually Pending: FinishConnect, called
// again until it is no longer Pending, tells how it ended.
ConnectState Connect(SocketHandle socket, Address const& to, Error* error = nullptr);
ConnectState FinishConnect(SocketHandle socket, Error* error = nullptr);

// Per call: whether a blocking socket may wait for the call; a receive may also only look,
// leaving the bytes to be read again.
enum SendFlags : int { kWait = 0, kDontWait = 1, kPeek = 2 };

// Byte counts, or -1 on error. A TCP receive of 0 bytes is a peer that closed.
long Send(SocketHandle socket, void const* bytes, std::size_t n, Error* error = nullptr);
long Recv(SocketHandle socket, void* bytes, std::size_t n, Error* error = nullptr);
long SendTo(SocketHandle socket, void const* bytes, std::size_t n, Address const& to, int flags = kWait,
            Error* error = nullptr);
long RecvFrom(SocketHandle socket, void* bytes, std::size_t n, Address* from = nullptr, int flags = kWait,
              Error* error = nullptr);
// Ends this side's sending on a connection: the peer reads the end of the stream, and this side
// can still receive.
bool ShutdownSend(SocketHandle socket, Error* error = nullptr);

// What Poll reports; a caller asks for kReadable, kWritable or both.
enum Ready : unsigned { kReadable = 1, kWritable = 2, kHangUp = 4, kFailed = 8 };
// Waits up to timeoutMs (0: only looks) for the socket to be ready for what is wanted: the
// Ready bits the system reported (a closed or failed peer reports kHangUp or kFailed, asked
// or not, so that the next call tells what happened), 0 when nothing came, -1 on error.
int Poll(SocketHandle socket, unsigned wanted, int timeoutMs, Error* error = nullptr);

// One socket of a wait over several.
struct PollEntry {
    SocketHandle socket = kNoSocket;
    unsigned wanted = 0;
    unsigned ready = 0; // set by PollAll: the Ready bits, as Poll reports them
};
// Waits up to timeoutMs for any of the sockets, as Poll does for one, and sets every entry's
// ready: the number of entries with any bit, 0 when nothing came, -1 on error. An entry on
// kNoSocket is passed over; one whose handle is not open reports kFailed, so the others'
// results are not lost.
int PollAll(PollEntry* entries, std::size_t count, int timeoutMs, Error* error = nullptr);

// A dotted IPv4 address only (no look-up); false for anything else.
bool ParseAddress(char const* text, std::uint16_t port, Address& out);
// The dotted form of the address's ip.
std::string AddressText(Address const& address);
// The first IPv4 address of a host name or dotted address; NoHost when it does not resolve
// or is not shaped like a host name.
// May wait on the system's resolver.
bool Resolve(char const* host, std::uint16_t port, Address& out, Error* error = nullptr);
// This machine's name; empty when the system gives none.
std::string HostName();
// The IPv4 addresses of the interfaces that are up, in the system's order (port 0); false
// when the system cannot list them.
bool InterfaceAddresses(std::vector<Address>& out);

} // namespace vnf::net
