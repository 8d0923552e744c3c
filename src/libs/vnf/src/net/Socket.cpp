/*
 * Wraps the POSIX socket calls for IPv4 behind plain descriptors and one Error enumeration.
 * Functions with an error parameter write it on success as well as on failure, and accept null for
 * it. A client goes through Open, Connect and, while that is pending, FinishConnect; a server
 * through Open, Bind, Listen and Accept. Both poll functions share PollWaiting, which deals with
 * interrupting signals. The caller owns the handles it gets from Open and Accept and must pass
 * them to Close.
 */
#include "vnf/net/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace vnf::net {

namespace {

// One per thread, so a failure on one thread does not overwrite what another is about to read.
// Success does not reset it, so it means something only right after a failure.
thread_local int tLastSystemError = 0;

Error ErrorOfErrno(int e)
{
    switch (e) {
    case 0:
        return Error::None;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Compiled only where the two constants differ, because equal case labels are an error.
    case EWOULDBLOCK:
#endif
    case EINPROGRESS:
    case EALREADY:
        return Error::WouldBlock;
    case EADDRINUSE:
        return Error::AddressInUse;
    case ECONNREFUSED:
        return Error::Refused;
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE:
        return Error::Reset;
    case ENOTCONN:
        return Error::NotConnected;
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
        return Error::Unreachable;
    case EBADF:
    case ENOTSOCK:
        return Error::BadSocket;
    default:
        return Error::Other;
    }
}

// Records the system's error of the call that just failed; returns the failure value given.
template <typename T>
T NetFail(Error* error, T result, int e = errno)
{
    tLastSystemError = e;
    if (error)
        *error = ErrorOfErrno(e);
    return result;
}

// For failures without an errno behind them, such as a refused host name. tLastSystemError keeps
// its earlier value here.
template <typename T>
T NetFail(Error* error, T result, Error kind)
{
    if (error)
        *error = kind;
    return result;
}

void NetClear(Error* error)
{
    if (error)
        *error = Error::None;
}

sockaddr_in ToSockaddr(Address const& a)
{
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_port = htons(a.port);
    s.sin_addr.s_addr = htonl(a.ip);
    return s;
}

Address FromSockaddr(sockaddr_in const& s)
{
    return Address{ntohl(s.sin_addr.s_addr), ntohs(s.sin_port)};
}

bool SetFlag(SocketHandle socket, int level, int name, bool on, Error* error)
{
    int const value = on ? 1 : 0;
    if (setsockopt(socket, level, name, &value, sizeof value) != 0)
        return NetFail(error, false);
    NetClear(error);
    return true;
}

// Letters, digits, '-' and '_' in dot-separated labels of 1 to 63, at most 253 in all: what
// is not shaped like a host name is refused here, without asking the resolver (and through it
// the network).
bool IsHostNameShaped(char const* host)
{
    std::size_t total = 0;
    std::size_t label = 0;
    for (char const* c = host; *c; ++c, ++total) {
        if (total >= 253)
            return false;
        // An empty label is refused at its dot, so "a..b" and ".a" fail. A single trailing dot
        // passes, since nothing checks the label after the loop.
        if (*c == '.') {
            if (label == 0)
                return false;
            label = 0;
            continue;
        }
        bool const ok = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                        *c == '-' || *c == '_';
        if (!ok || ++label > 63)
            return false;
    }
    return total > 0;
}

// Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 us. Zero or a
// negative value leaves the timeval at zero, which the system takes as no limit.
bool SetWaitLimit(SocketHandle socket, int name, int ms)
{
    timeval limit{};
    if (ms > 0) {
        limit.tv_sec = ms / 1000;
        limit.tv_usec = (ms % 1000) * 1000;
    }
    return setsockopt(socket, SOL_SOCKET, name, &limit, sizeof limit) == 0;
}

// POLLHUP and POLLERR are reported by poll even when not asked for, which is why EventsOf has no
// counterpart for them.
unsigned ReadyOf(short revents)
{
    unsigned ready = 0;
    if (revents & POLLIN)
        ready |= kReadable;
    if (revents & POLLOUT)
        ready |= kWritable;
    if (revents & POLLHUP)
        ready |= kHangUp;
    if (revents & POLLERR)
        ready |= kFailed;
    return ready;
}

short EventsOf(unsigned wanted)
{
    short events = 0;
    if (wanted & kReadable)
        events |= POLLIN;
    if (wanted & kWritable)
        events |= POLLOUT;
    return events;
}

// poll, repeated when a signal interrupts it until the whole timeout has passed.
int PollWaiting(pollfd* fds, std::size_t count, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    auto const deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    int wait = timeoutMs;
    for (;;) {
        int const r = poll(fds, static_cast<nfds_t>(count), wait);
        if (r >= 0 || errno != EINTR)
            return r;
        // Only a positive timeout shrinks: 100 ms interrupted after 30 goes on with about 70. A
        // negative one keeps waiting without limit, and 0 stays a plain check. Once the deadline
        // has passed, one last poll runs with 0.
        if (timeoutMs > 0) {
            auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
    }
}

} // namespace

// The texts are string literals, so the caller must not free them. A value outside the enumeration
// also ends at "socket error".
char const* ErrorText(Error error)
{
    switch (error) {
    case Error::None:
        return "no error";
    case Error::WouldBlock:
        return "would block";
    case Error::AddressInUse:
        return "address in use";
    case Error::Refused:
        return "connection refused";
    case Error::Reset:
        return "connection reset";
    case Error::NotConnected:
        return "not connected";
    case Error::Unreachable:
        return "unreachable";
    case Error::NoHost:
        return "host not found";
    case Error::BadAddress:
        return "bad address";
    case Error::BadSocket:
        return "bad socket";
    case Error::Other:
        break;
    }
    return "socket error";
}

// The raw errno behind an Error, useful where several codes fall together in Error::Other.
int LastSystemError()
{
    return tLastSystemError;
}

// Anything other than Tcp or Icmp opens a UDP socket. Icmp keeps the datagram type instead of a
// raw one. SOCK_CLOEXEC keeps the descriptor from leaking into programs started with exec.
SocketHandle Open(Protocol protocol, Error* error)
{
    int type = SOCK_DGRAM;
    int proto = IPPROTO_UDP;
    if (protocol == Protocol::Tcp) {
        type = SOCK_STREAM;
        proto = IPPROTO_TCP;
    } else if (protocol == Protocol::Icmp) {
        proto = IPPROTO_ICMP;
    }
    SocketHandle const s = socket(AF_INET, type | SOCK_CLOEXEC, proto);
    if (s < 0)
        return NetFail(error, kNoSocket);
    NetClear(error);
    return s;
}

void Close(SocketHandle& socket)
{
    // Not repeated on EINTR: the descriptor is released either way, and a second close could
    // close one another thread has just been given.
    if (socket >= 0)
        close(socket);
    // The handle is taken by reference and reset, so closing the same variable twice does nothing
    // the second time.
    socket = kNoSocket;
}

bool SetNonBlocking(SocketHandle socket, bool on, Error* error)
{
    int const flags = socket >= 0 ? fcntl(socket, F_GETFL, 0) : -1;
    // With a negative handle fcntl was not called and errno would be stale, so EBADF is supplied
    // instead.
    if (flags < 0)
        return NetFail(error, false, socket >= 0 ? errno : EBADF);
    // Starts from the current flags so that the other status flags survive. The second fcntl is
    // skipped if the mode is already the wanted one.
    int const wanted = on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
    if (wanted != flags && fcntl(socket, F_SETFL, wanted) < 0)
        return NetFail(error, false);
    NetClear(error);
    return true;
}

bool SetReuseAddress(SocketHandle socket, bool on, Error* error)
{
    return SetFlag(socket, SOL_SOCKET, SO_REUSEADDR, on, error);
}

bool SetBroadcast(SocketHandle socket, bool on, Error* error)
{
    return SetFlag(socket, SOL_SOCKET, SO_BROADCAST, on, error);
}

// When a limit runs out, the blocked call fails with EAGAIN, which callers see as
// Error::WouldBlock. The receive limit is set first and remains in place if setting the send limit
// fails.
bool SetTimeouts(SocketHandle socket, int receiveMs, int sendMs, Error* error)
{
    if (!SetWaitLimit(socket, SO_RCVTIMEO, receiveMs) || !SetWaitLimit(socket, SO_SNDTIMEO, sendMs))
        return NetFail(error, false);
    NetClear(error);
    return true;
}

bool Bind(SocketHandle socket, Address const& at, Error* error)
{
    sockaddr_in const s = ToSockaddr(at);
    if (bind(socket, reinterpret_cast<sockaddr const*>(&s), sizeof s) != 0)
        return NetFail(error, false);
    NetClear(error);
    return true;
}

// After a Bind to port 0 this tells which port the system picked. On failure out is left
// untouched.
bool LocalAddress(SocketHandle socket, Address& out, Error* error)
{
    sockaddr_in s{};
    socklen_t len = sizeof s;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&s), &len) != 0)
        return NetFail(error, false);
    out = FromSockaddr(s);
    NetClear(error);
    return true;
}

bool Listen(SocketHandle socket, int backlog, Error* error)
{
    if (listen(socket, backlog) != 0)
        return NetFail(error, false);
    NetClear(error);
    return true;
}

// Retries after a signal, with s and len set up afresh because accept4 overwrites both. On Linux
// the new socket does not inherit O_NONBLOCK from the listening one, so a caller who wants that
// must call SetNonBlocking on it.
SocketHandle Accept(SocketHandle socket, Address* from, Error* error)
{
    for (;;) {
        sockaddr_in s{};
        socklen_t len = sizeof s;
        SocketHandle const a = accept4(socket, reinterpret_cast<sockaddr*>(&s), &len, SOCK_CLOEXEC);
        if (a >= 0) {
            if (from)
                *from = FromSockaddr(s);
            NetClear(error);
            return a;
        }
        if (errno != EINTR)
            return NetFail(error, kNoSocket);
    }
}

bool PeerAddress(SocketHandle socket, Address& out, Error* error)
{
    sockaddr_in s{};
    socklen_t len = sizeof s;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&s), &len) != 0)
        return NetFail(error, false);
    out = FromSockaddr(s);
    NetClear(error);
    return true;
}

// Pending means the attempt is still running: wait until the socket is writable and ask
// FinishConnect for the outcome. Error is set to WouldBlock in that case, so a caller should go by
// the returned state.
ConnectState Connect(SocketHandle socket, Address const& to, Error* error)
{
    sockaddr_in const s = ToSockaddr(to);
    if (connect(socket, reinterpret_cast<sockaddr const*>(&s), sizeof s) == 0) {
        NetClear(error);
        return ConnectState::Connected;
    }
    // An interrupted connect goes on in the background, as a non-blocking one does.
    if (errno == EINPROGRESS || errno == EINTR) {
        tLastSystemError = errno;
        if (error)
            *error = Error::WouldBlock;
        return ConnectState::Pending;
    }
    return NetFail(error, ConnectState::Failed);
}

// Does not wait, so it can be called repeatedly until the state is no longer Pending.
ConnectState FinishConnect(SocketHandle socket, Error* error)
{
    int const ready = Poll(socket, kWritable, 0, error);
    // Poll has already filled in the error.
    if (ready < 0)
        return ConnectState::Failed;
    if (ready == 0) {
        if (error)
            *error = Error::WouldBlock;
        return ConnectState::Pending;
    }
    // A failed connect makes the socket ready too, so readiness alone does not mean success.
    // SO_ERROR holds the outcome, and reading it clears it, so a failure is reported this way
    // once.
    int e = 0;
    socklen_t len = sizeof e;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &e, &len) != 0)
        return NetFail(error, ConnectState::Failed);
    if (e != 0)
        return NetFail(error, ConnectState::Failed, e);
    NetClear(error);
    return ConnectState::Connected;
}

// May take fewer than n bytes on a stream socket; the caller has to send the rest from the
// returned offset.
long Send(SocketHandle socket, void const* bytes, std::size_t n, Error* error)
{
    for (;;) {
        // A peer gone does not raise SIGPIPE: the error says it.
        ssize_t const r = send(socket, bytes, n, MSG_NOSIGNAL);
        if (r >= 0) {
            NetClear(error);
            return static_cast<long>(r);
        }
        if (errno != EINTR)
            return NetFail(error, -1L);
    }
}

// On a stream, 0 for a non-zero n means the peer has finished sending. It is not an error, and
// Error is None then.
long Recv(SocketHandle socket, void* bytes, std::size_t n, Error* error)
{
    for (;;) {
        ssize_t const r = recv(socket, bytes, n, 0);
        if (r >= 0) {
            NetClear(error);
            return static_cast<long>(r);
        }
        if (errno != EINTR)
            return NetFail(error, -1L);
    }
}

// kDontWait makes this one call non-blocking without changing the mode of the socket.
long SendTo(SocketHandle socket, void const* bytes, std::size_t n, Address const& to, int flags, Error* error)
{
    sockaddr_in const s = ToSockaddr(to);
    int const f = MSG_NOSIGNAL | ((flags & kDontWait) ? MSG_DONTWAIT : 0);
    for (;;) {
        ssize_t const r = sendto(socket, bytes, n, f, reinterpret_cast<sockaddr const*>(&s), sizeof s);
        if (r >= 0) {
            NetClear(error);
            return static_cast<long>(r);
        }
        if (errno != EINTR)
            return NetFail(error, -1L);
    }
}

// With kPeek the datagram stays queued and the next call returns it again. A datagram longer than
// n is cut to n bytes, and 0 can be an empty datagram. The sender is written to from only on
// success.
long RecvFrom(SocketHandle socket, void* bytes, std::size_t n, Address* from, int flags, Error* error)
{
    int const f = ((flags & kDontWait) ? MSG_DONTWAIT : 0) | ((flags & kPeek) ? MSG_PEEK : 0);
    for (;;) {
        sockaddr_in s{};
        socklen_t len = sizeof s;
        ssize_t const r = recvfrom(socket, bytes, n, f, reinterpret_cast<sockaddr*>(&s), &len);
        if (r >= 0) {
            if (from)
                *from = FromSockaddr(s);
            NetClear(error);
            return static_cast<long>(r);
        }
        if (errno != EINTR)
            return NetFail(error, -1L);
    }
}

// Ends the sending direction only: the peer reads end of stream, while data from it can still be
// received. The descriptor still needs Close.
bool ShutdownSend(SocketHandle socket, Error* error)
{
    if (shutdown(socket, SHUT_WR) != 0)
        return NetFail(error, false);
    NetClear(error);
    return true;
}

// Returns a mask of ready bits, 0 when the time ran out, or -1 on failure. Hang-up and failure
// bits can be set even if wanted did not name them, so test for the bit needed rather than for
// non-zero.
int Poll(SocketHandle socket, unsigned wanted, int timeoutMs, Error* error)
{
    if (socket < 0)
        return NetFail(error, -1, Error::BadSocket);
    // poll has no limit on descriptor numbers.
    pollfd p{socket, EventsOf(wanted), 0};
    int const r = PollWaiting(&p, 1, timeoutMs);
    if (r < 0)
        return NetFail(error, -1);
    NetClear(error);
    if (r == 0)
        return 0;
    // poll counts a closed descriptor as ready instead of failing, so it has to be told apart
    // here.
    if (p.revents & POLLNVAL)
        return NetFail(error, -1, Error::BadSocket);
    return static_cast<int>(ReadyOf(p.revents));
}

int PollAll(PollEntry* entries, std::size_t count, int timeoutMs, Error* error)
{
    std::vector<pollfd> fds(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A negative descriptor is passed over by poll itself.
        fds[i] = pollfd{entries[i].socket, EventsOf(entries[i].wanted), 0};
        // Cleared before the wait, so that a failing poll leaves no results from an earlier round.
        entries[i].ready = 0;
    }
    int const r = PollWaiting(fds.data(), count, timeoutMs);
    if (r < 0)
        return NetFail(error, -1);
    NetClear(error);
    int readyCount = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Unlike in Poll, one invalid descriptor marks only its own entry as kFailed, and the
        // other entries stay usable.
        entries[i].ready = ReadyOf(fds[i].revents) | ((fds[i].revents & POLLNVAL) ? kFailed : 0u);
        if (entries[i].ready != 0)
            ++readyCount;
    }
    return readyCount;
}

// Accepts only four-part dotted decimal, so "10.1" is refused, and does not ask the resolver. out
// is written only on success.
bool ParseAddress(char const* text, std::uint16_t port, Address& out)
{
    in_addr a{};
    if (!text || inet_pton(AF_INET, text, &a) != 1)
        return false;
    out = Address{ntohl(a.s_addr), port};
    return true;
}

std::string AddressText(Address const& address)
{
    in_addr a{};
    a.s_addr = htonl(address.ip);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

bool Resolve(char const* host, std::uint16_t port, Address& out, Error* error)
{
    if (!host || !IsHostNameShaped(host))
        return NetFail(error, false, Error::NoHost);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type getaddrinfo would list the same address once per type. Only the
    // address is used, so the result serves UDP as well.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int r = 0;
    do
        r = getaddrinfo(host, nullptr, &hints, &found);
    while (r == EAI_SYSTEM && errno == EINTR);
    // getaddrinfo has its own error codes, not errno values, so they are reported together as
    // NoHost.
    if (r != 0 || !found)
        return NetFail(error, false, Error::NoHost);
    sockaddr_in s{};
    // Takes the first address found. It has to be copied out before freeaddrinfo releases the
    // list.
    std::memcpy(&s, found->ai_addr, sizeof s);
    freeaddrinfo(found);
    out = Address{ntohl(s.sin_addr.s_addr), port};
    NetClear(error);
    return true;
}

std::string HostName()
{
    char name[256] = {};
    // One byte is held back because a truncated name may come without a terminator; the zeroed
    // array then supplies it.
    if (gethostname(name, sizeof name - 1) != 0)
        return std::string();
    return name;
}

// Appends to out without clearing it, with port 0 in the entries. Loopback is included, and an
// interface with several IPv4 addresses gives several entries.
bool InterfaceAddresses(std::vector<Address>& out)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // ifa_addr is null for an interface without an address, so it is tested before the family
        // is read.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP))
            continue;
        sockaddr_in s{};
        std::memcpy(&s, i->ifa_addr, sizeof s);
        out.push_back(Address{ntohl(s.sin_addr.s_addr), 0});
    }
    freeifaddrs(list);
    return true;
}

} // namespace vnf::net
