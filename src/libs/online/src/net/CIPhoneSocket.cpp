/*
 * Opens, connects and uses plain TCP, UDP and ICMP sockets through vnf::net, with connects driven
 * by repeated calls. ConnectByName starts a name look-up on a detached thread, collects the answer
 * on a later call, creates the socket and hands over to Connect; BeginConnect then starts the
 * connect in non-blocking mode and ConnectStep finishes it. Look-ups share one process-wide host
 * cache behind a mutex, and sockets keep bare pointers into it, so Clearup must not run while a
 * socket still uses an entry. The factory functions choose between this class and the TLS socket.
 */
#include "online/net/CIPhoneSocket.h"

#include "online/net/VNQuorixTlsSocket.h"

#include "online/port/QRApi.h"

#include <vnf/net/Socket.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace online {

namespace net = vnf::net;

// Shared by the socket and its look-up thread; whichever lets go last frees it. The thread writes
// entry and found before it stores 0 in busy, and the socket reads them only after seeing that 0,
// so they need no lock.
struct CIPhoneSocket::LookupRecord {
    std::atomic<int> busy{0};
    std::string host;
    // The answer, for a name the full cache could not take; valid once busy is 0.
    bool found = false;
    VNQuorixHostEntry entry;
};

namespace {

// The host cache: entries are only appended (their addresses stay put) until Clearup.
struct HostCache {
    std::mutex lock;
    std::vector<std::unique_ptr<VNQuorixHostEntry>> entries;
};

HostCache& Cache()
{
    static HostCache* cache = new HostCache; // outlives detached look-up threads
    return *cache;
}

std::string& BroadcastAddress()
{
    static std::string address = "127.0.0.1"; // loopback unless the game names the real one
    return address;
}

// The pointer is used after the lock is released. That works because each entry has its own heap
// block: growth of the vector moves the owning pointers, not the entries.
VNQuorixHostEntry const* FindCached(char const* host)
{
    HostCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    for (auto const& entry : cache.entries)
        if (entry->name == host)
            return entry.get();
    return nullptr;
}

// The entries keep an address as its four bytes in network order.
void ToBytes(net::Address const& a, unsigned char (&address)[4])
{
    // The shifts run 24, 16, 8, 0, so 0xC0A80102 becomes 192, 168, 1, 2 whatever the byte order of
    // the machine.
    for (int i = 0; i < 4; ++i)
        address[i] = static_cast<unsigned char>(a.ip >> (24 - 8 * i));
}

net::Address FromBytes(unsigned char const (&address)[4], int port)
{
    std::uint32_t ip = 0;
    for (int i = 0; i < 4; ++i)
        ip = ip << 8 | address[i];
    return net::Address{ip, static_cast<std::uint16_t>(port)};
}

// Resolves an IPv4 address; false when the name does not resolve.
bool Resolve(std::string const& host, unsigned char (&address)[4])
{
    net::Address found;
    if (!net::Resolve(host.c_str(), 0, found))
        return false;
    ToBytes(found, address);
    return true;
}

// Appends an entry while the cache has room; the entry, or null when it is full.
VNQuorixHostEntry const* Append(std::string const& host, unsigned char const (&address)[4])
{
    HostCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    // Searched again under the lock that covers the insert, since two threads may have resolved
    // the same name meanwhile. The first entry stays and its address wins over the newer one.
    for (auto const& entry : cache.entries)
        if (entry->name == host)
            return entry.get();
    if (static_cast<int>(cache.entries.size()) >= CIPhoneSocket::kCacheSize)
        return nullptr;
    auto entry = std::make_unique<VNQuorixHostEntry>();
    entry->name = host;
    std::memcpy(entry->address, address, 4);
    cache.entries.push_back(std::move(entry));
    return cache.entries.back().get();
}

} // namespace

CIPhoneSocket::CIPhoneSocket(char const* host, int port, VNQuorixSocketObserver* observer)
    : VNQuorixSocket(host, port, observer)
{
}

CIPhoneSocket::~CIPhoneSocket()
{
    CloseSocket();
}

VNQuorixSocket* VNQuorixSocketFactory::GetSocket(char const* host, int port, VNQuorixSocketObserver* observer)
{
    return new CIPhoneSocket(host, port, observer);
}

VNQuorixSocket* VNQuorixSocketFactory::GetSocket(char const* host, int port, VNQuorixSocketObserver* observer, bool secure)
{
    if (secure)
        return new VNQuorixTlsSocket(host, port, observer);
    return GetSocket(host, port, observer);
}

void CIPhoneSocket::Startup()
{
    Clearup();
    // Without this, a write to a connection the peer has closed would raise SIGPIPE and end the
    // process; ignored, it comes back as an error from the send.
    std::signal(SIGPIPE, SIG_IGN);
}

void CIPhoneSocket::Clearup()
{
    HostCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    cache.entries.clear();
}

int CIPhoneSocket::GetCachedHostCount()
{
    HostCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    return static_cast<int>(cache.entries.size());
}

// Null restores loopback. The text is not checked here: SendTo parses it on each broadcast and
// returns -1 if it is no address.
void CIPhoneSocket::SetBroadcastAddress(char const* address)
{
    BroadcastAddress() = address ? address : "127.0.0.1";
}

// Also stays true after a name failed to resolve, because the thread then leaves the mark set;
// only AbandonLookup or a new record ends that.
bool CIPhoneSocket::IsLookupBusy() const
{
    return m_lookup && m_lookup->busy.load() != 0;
}

void CIPhoneSocket::AbandonLookup()
{
    // The thread, if it still runs, keeps its own reference to the record.
    m_lookup.reset();
}

// Polled: null means "not yet" as well as "no answer", and the caller tells them apart by the time
// since m_lookupStartTime. A socket runs one look-up at a time, so while it is busy even a cached
// name gives null.
VNQuorixHostEntry const* CIPhoneSocket::GetHostByName(char const* host)
{
    if (!host || std::strlen(host) > static_cast<std::size_t>(kMaxHostLength))
        return nullptr;
    if (IsLookupBusy())
        return nullptr;
    if (VNQuorixHostEntry const* cached = FindCached(host))
        return cached;
    // Reached when the look-up is over but the name is not in the cache. The entry returned
    // belongs to the record, so it lives only as long as the record does.
    if (m_lookup && m_lookup->host == host)
        return m_lookup->found ? &m_lookup->entry : nullptr;
    m_lookupStartTime = QR_API_GET_TIME();
    auto record = std::make_shared<LookupRecord>();
    record->host.assign(host, std::min<std::size_t>(std::strlen(host), kMaxHostLength - 1));
    // Set before the thread exists, so that no poll can take an unstarted look-up for a finished
    // one.
    record->busy = 1;
    m_lookup = record;
    try {
        std::thread([record] {
            unsigned char address[4];
            if (!Resolve(record->host, address))
                return; // the mark stays: the caller's deadline ends the transfer
            if (!Append(record->host, address)) {
                record->entry.name = record->host;
                std::memcpy(record->entry.address, address, 4);
                record->found = true;
            }
            record->busy = 0;
        }).detach();
    } catch (...) {
        // No thread: the busy mark stays and the caller's deadline fails the transfer.
    }
    return nullptr;
}

// Resolves on the calling thread and so may block, unlike GetHostByName. The fallback slot is per
// thread: another thread cannot overwrite it, but it is gone when its own thread ends.
VNQuorixHostEntry const* CIPhoneSocket::GetHostIP(char const* host)
{
    if (!host || std::strlen(host) > static_cast<std::size_t>(kMaxHostLength))
        return nullptr;
    if (VNQuorixHostEntry const* cached = FindCached(host))
        return cached;
    unsigned char address[4];
    if (!Resolve(host, address))
        return nullptr;
    if (VNQuorixHostEntry const* entry = Append(host, address))
        return entry;
    // A full cache: the answer lives in one slot of our own until the next such call.
    static thread_local VNQuorixHostEntry uncached;
    uncached.name = host;
    std::memcpy(uncached.address, address, 4);
    return &uncached;
}

// The name is a new string that the caller must release with delete[], as GetSocketAddr does.
int CIPhoneSocket::GetHostName(char** out)
{
    std::string const name = net::HostName();
    if (out)
        *out = QR_API_STRNEW(name.c_str());
    return 0;
}

int CIPhoneSocket::CreateSocket()
{
    m_socket = net::Open(net::Protocol::Tcp);
    if (m_socket < 0) {
        m_state = STATE_ERROR;
        return 0;
    }
    return 1;
}

int CIPhoneSocket::CreateTcpSocket()
{
    m_socket = net::Open(net::Protocol::Tcp);
    m_socketType = 1;
    return m_socket >= 0 ? 1 : 0;
}

int CIPhoneSocket::CreateUdpSocket()
{
    m_socket = net::Open(net::Protocol::Udp);
    m_socketType = 2;
    return m_socket >= 0 ? 1 : 0;
}

int CIPhoneSocket::CreateIcmpSocket()
{
    m_socket = net::Open(net::Protocol::Icmp);
    // ICMP shares type 2 with UDP; type 1 marks TCP sockets, accepted ones included.
    m_socketType = 2;
    return m_socket >= 0 ? 1 : 0;
}

int CIPhoneSocket::GetLastError()
{
    return net::LastSystemError();
}

int CIPhoneSocket::SetNonBlocking()
{
    if (!net::SetNonBlocking(m_socket, true)) {
        CloseSocket();
        m_state = STATE_ERROR;
        return 0;
    }
    return 1;
}

bool CIPhoneSocket::BeginConnect(unsigned char const (&address)[4], int port)
{
    if (!SetNonBlocking())
        return false;
    // A connect that completes at once is also recorded as pending, so success is reported from
    // one place, ConnectStep.
    if (net::Connect(m_socket, FromBytes(address, port)) != net::ConnectState::Failed) {
        m_connectState = CONNECT_PENDING;
        m_connectStartTime = QR_API_GET_TIME();
        return true;
    }
    return false;
}

// Returns 1 only on the call that completes the connect. Calls before and after it give 0, and so
// does a failure, so callers must look at the state fields to tell these apart.
int CIPhoneSocket::ConnectStep(bool limited)
{
    auto fail = [this] {
        CloseSocket();
        m_state = STATE_ERROR;
        m_connectState = CONNECT_FAILED;
        return 0;
    };
    if (m_connectState != CONNECT_PENDING)
        return 0;
    int const ready = Select(XSOCKET_SELECT_WRITE);
    if (ready < 0)
        return fail();
    if (ready == 0) {
        // Only Connect and ConnectByName pass limited; a connect begun by ConnectTo is never given
        // up here for taking too long.
        if (limited && QR_API_GET_TIME() - m_connectStartTime > kConnectLimitMs)
            return fail();
        return 0;
    }
    // Writable does not yet mean connected: a refused connect makes the socket writable too, so
    // the outcome has to be asked for.
    if (net::FinishConnect(m_socket) != net::ConnectState::Connected)
        return fail();
    // Blocking again once connected: transfers only send and receive after readiness.
    if (!net::SetNonBlocking(m_socket, false))
        return fail();
    m_connectState = CONNECT_DONE;
    return 1;
}

// The first call needs m_hostEntry and an open socket; it starts the connect and returns 0 even
// when that went well. Later calls step it.
int CIPhoneSocket::Connect()
{
    if (m_connectState == CONNECT_NONE) {
        if (!m_hostEntry || m_socket < 0 || !BeginConnect(m_hostEntry->address, m_port)) {
            CloseSocket();
            m_state = STATE_ERROR;
            m_connectState = CONNECT_FAILED;
        }
        return 0;
    }
    return ConnectStep(true);
}

// Call repeatedly with the same host until it returns 1 or m_connectState is CONNECT_FAILED. A
// port of 0 keeps the one already set. Once m_hostEntry is found it is kept, so later calls skip
// the look-up.
int CIPhoneSocket::ConnectByName(char const* host, unsigned short port)
{
    if (port != 0)
        m_port = port;
    if (m_connectState == CONNECT_NONE) {
        if (!m_hostEntry) {
            m_hostEntry = GetHostByName(host);
            if (!m_hostEntry) {
                if (QR_API_GET_TIME() - m_lookupStartTime > kLookupLimitMs) {
                    CloseSocket();
                    m_state = STATE_ERROR;
                    m_connectState = CONNECT_FAILED;
                    // Dropping the record also drops its busy mark, which would otherwise block
                    // every later look-up on this socket.
                    AbandonLookup();
                }
                return 0;
            }
        }
        if (m_socket < 0 && !CreateTcpSocket()) {
            m_state = STATE_ERROR;
            m_connectState = CONNECT_FAILED;
            return 0;
        }
    }
    return Connect();
}

// Takes an address in text form and does no name look-up. Both arguments matter only on the call
// that starts the connect; later calls ignore them.
int CIPhoneSocket::ConnectTo(char const* address, int port)
{
    if (m_connectState == CONNECT_NONE) {
        net::Address to;
        if (!net::ParseAddress(address, static_cast<std::uint16_t>(port), to) ||
            (m_socket < 0 && !CreateTcpSocket())) {
            m_connectState = CONNECT_FAILED;
            return 0;
        }
        unsigned char bytes[4];
        ToBytes(to, bytes);
        if (!BeginConnect(bytes, port)) {
            CloseSocket();
            m_connectState = CONNECT_FAILED;
        }
        return 0;
    }
    return ConnectStep(false);
}

// Leaves m_state and m_connectState alone, so each failing caller sets them itself.
int CIPhoneSocket::CloseSocket()
{
    net::Close(m_socket);
    return 1;
}

int CIPhoneSocket::Select(int flag)
{
    // Cleared first, so an error or a bad flag cannot leave an earlier "ready" standing. The
    // result is 1 for ready, 0 for not ready and -1 for an error.
    m_ready = false;
    if (m_socket < 0 || (flag != XSOCKET_SELECT_READ && flag != XSOCKET_SELECT_WRITE))
        return -1;
    int const ready = net::Poll(m_socket, flag == XSOCKET_SELECT_READ ? net::kReadable : net::kWritable, 0);
    if (ready < 0)
        return -1;
    m_ready = ready > 0;
    return m_ready ? 1 : 0;
}

int CIPhoneSocket::Send(char const* data, int length)
{
    // A negative length would turn into a huge size_t in the cast below; the other transfer
    // methods guard against the same.
    if (length < 0)
        return -1;
    return static_cast<int>(net::Send(m_socket, data, static_cast<std::size_t>(length)));
}

int CIPhoneSocket::Recv(char* buffer, int size)
{
    if (size < 0)
        return -1;
    return static_cast<int>(net::Recv(m_socket, buffer, static_cast<std::size_t>(size)));
}

VNQuorixSocket* CIPhoneSocket::Accept()
{
    net::Address from;
    int const s = net::Accept(m_socket, &from);
    if (s < 0)
        return nullptr;
    // The new socket has no host and no observer, only the peer's address and port. The caller
    // owns it.
    auto* accepted = new CIPhoneSocket(nullptr, 0, nullptr);
    accepted->SetSocket(s);
    accepted->SetAcceptIP(net::AddressText(from).c_str());
    accepted->SetAcceptPort(from.port);
    accepted->SetSocketType(1);
    return accepted;
}

// Returns the port really bound, which may be higher than the one asked for: with 8000 taken and
// 8001 free it is 8001. A null address binds to all interfaces. From 65530 only six ports are
// tried, as 65535 is the last.
int CIPhoneSocket::Bind(char const* address, unsigned short port)
{
    if (m_socket < 0)
        return 0;
    net::SetReuseAddress(m_socket, true);
    net::Address at{net::kAnyIp, 0};
    if (address && !net::ParseAddress(address, 0, at))
        return 0;
    // Ports in use are passed over, a bounded number of them.
    for (int tries = 0; tries < 64 && port + tries <= 65535; ++tries) {
        at.port = static_cast<std::uint16_t>(port + tries);
        if (net::Bind(m_socket, at))
            return port + tries;
    }
    return 0;
}

// Gives 0 for success and -1 for failure, as SetBroadcast does, while the Create methods give 1
// and 0.
int CIPhoneSocket::Listen(int backlog)
{
    return net::Listen(m_socket, backlog) ? 0 : -1;
}

int CIPhoneSocket::SendTo(char const* data, int length, char const* address, int port)
{
    net::Address to;
    if (length < 0 || !net::ParseAddress(address, static_cast<std::uint16_t>(port), to))
        return -1;
    return static_cast<int>(net::SendTo(m_socket, data, static_cast<std::size_t>(length), to));
}

int CIPhoneSocket::RecvFrom(char* buffer, int size)
{
    if (size < 0)
        return -1;
    return static_cast<int>(net::RecvFrom(m_socket, buffer, static_cast<std::size_t>(size)));
}

// The sender is written only when bytes arrived, so on 0 or -1 both outputs keep their old values.
// Either pointer may be null. The address text is newly allocated for the caller.
int CIPhoneSocket::RecvFromUnkownIP(char* buffer, int size, char** address, int* port)
{
    if (size < 0)
        return -1;
    net::Address from;
    int const n = static_cast<int>(net::RecvFrom(m_socket, buffer, static_cast<std::size_t>(size), &from));
    if (n > 0) {
        if (address)
            *address = QR_API_STRNEW(net::AddressText(from).c_str());
        if (port)
            *port = from.port;
    }
    return n;
}

int CIPhoneSocket::SetBroadcast()
{
    return net::SetBroadcast(m_socket, true) ? 0 : -1;
}

// To reach a real broadcast address the socket needs SetBroadcast first, or the system refuses the
// send.
int CIPhoneSocket::SendBroadcast(char const* data, int length, int port)
{
    return SendTo(data, length, BroadcastAddress().c_str(), port);
}

// Resolves this machine's own host name, on the calling thread, and does not look at m_socket.
char* CIPhoneSocket::GetSocketAddr()
{
    char* name = nullptr;
    GetHostName(&name);
    unsigned char address[4];
    bool const found = name && Resolve(name, address);
    delete[] name;
    if (!found)
        return nullptr;
    char* out = new char[16];
    unsigned ip = 0;
    std::memcpy(&ip, address, 4);
    return QR_API_IP_INT2STR(ip, out);
}

// Asks the system for the local port of the open socket; 0 if there is none or the query fails.
int CIPhoneSocket::GetSocketPort()
{
    net::Address at;
    if (m_socket < 0 || !net::LocalAddress(m_socket, at))
        return 0;
    return at.port;
}

// A non-null out needs room for 16 bytes. The result is 1 whenever the interfaces could be listed,
// so with loopback alone it is 1 and out stays untouched.
int CIPhoneSocket::GetLocalIP(char* out)
{
    std::vector<net::Address> up;
    if (!net::InterfaceAddresses(up))
        return 0;
    for (net::Address const& a : up) {
        if (a.ip != net::kLoopbackIp && out) {
            std::string const ip = net::AddressText(a);
            std::memcpy(out, ip.c_str(), ip.size() + 1); // the last such interface wins
        }
    }
    return 1;
}

} // namespace online
