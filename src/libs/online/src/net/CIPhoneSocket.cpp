#include "online/net/CIPhoneSocket.h"

#include "online/net/VNQuorixTlsSocket.h"

#include "online/port/QRApi.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

VNQuorixHostEntry const* FindCached(char const* host)
{
    HostCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    for (auto const& entry : cache.entries)
        if (entry->name == host)
            return entry.get();
    return nullptr;
}

// Resolves an IPv4 address; false when the name does not resolve.
bool Resolve(std::string const& host, unsigned char (&address)[4])
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    auto const* in = reinterpret_cast<sockaddr_in const*>(found->ai_addr);
    std::memcpy(address, &in->sin_addr.s_addr, 4);
    freeaddrinfo(found);
    return true;
}

// Appends an entry while the cache has room; the entry, or null when it is full.
VNQuorixHostEntry const* Append(std::string const& host, unsigned char const (&address)[4])
{
    HostCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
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

sockaddr_in AddressOf(unsigned char const (&address)[4], int port)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<unsigned short>(port));
    std::memcpy(&to.sin_addr.s_addr, address, 4);
    return to;
}

bool ParseAddress(char const* text, sockaddr_in& to, int port)
{
    to = sockaddr_in{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<unsigned short>(port));
    return text && inet_pton(AF_INET, text, &to.sin_addr) == 1;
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

void CIPhoneSocket::SetBroadcastAddress(char const* address)
{
    BroadcastAddress() = address ? address : "127.0.0.1";
}

bool CIPhoneSocket::IsLookupBusy() const
{
    return m_lookup && m_lookup->busy.load() != 0;
}

void CIPhoneSocket::AbandonLookup()
{
    // The thread, if it still runs, keeps its own reference to the record.
    m_lookup.reset();
}

VNQuorixHostEntry const* CIPhoneSocket::GetHostByName(char const* host)
{
    if (!host || std::strlen(host) > static_cast<std::size_t>(kMaxHostLength))
        return nullptr;
    if (IsLookupBusy())
        return nullptr;
    if (VNQuorixHostEntry const* cached = FindCached(host))
        return cached;
    if (m_lookup && m_lookup->host == host)
        return m_lookup->found ? &m_lookup->entry : nullptr;
    m_lookupStartTime = QR_API_GET_TIME();
    auto record = std::make_shared<LookupRecord>();
    record->host.assign(host, std::min<std::size_t>(std::strlen(host), kMaxHostLength - 1));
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

int CIPhoneSocket::GetHostName(char** out)
{
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    if (out)
        *out = QR_API_STRNEW(name);
    return 0;
}

int CIPhoneSocket::CreateSocket()
{
    m_socket = socket(AF_INET, SOCK_STREAM, 0);
    if (m_socket < 0) {
        m_state = STATE_ERROR;
        return 0;
    }
    return 1;
}

int CIPhoneSocket::CreateTcpSocket()
{
    m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    m_socketType = 1;
    return m_socket >= 0 ? 1 : 0;
}

int CIPhoneSocket::CreateUdpSocket()
{
    m_socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    m_socketType = 2;
    return m_socket >= 0 ? 1 : 0;
}

int CIPhoneSocket::CreateIcmpSocket()
{
    m_socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    m_socketType = 2;
    return m_socket >= 0 ? 1 : 0;
}

int CIPhoneSocket::GetLastError()
{
    return errno;
}

int CIPhoneSocket::SetNonBlocking()
{
    int const flags = m_socket >= 0 ? fcntl(m_socket, F_GETFL, 0) : -1;
    if (flags < 0 || fcntl(m_socket, F_SETFL, flags | O_NONBLOCK) < 0) {
        CloseSocket();
        m_state = STATE_ERROR;
        return 0;
    }
    return 1;
}

bool CIPhoneSocket::BeginConnect(unsigned char const (&address)[4], int port)
{
    sockaddr_in to = AddressOf(address, port);
    if (!SetNonBlocking())
        return false;
    if (connect(m_socket, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 || errno == EINPROGRESS) {
        m_connectState = CONNECT_PENDING;
        m_connectStartTime = QR_API_GET_TIME();
        return true;
    }
    return false;
}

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
        if (limited && QR_API_GET_TIME() - m_connectStartTime > kConnectLimitMs)
            return fail();
        return 0;
    }
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
        return fail();
    // Blocking again once connected: transfers only send and receive after readiness.
    int const flags = fcntl(m_socket, F_GETFL, 0);
    if (flags < 0 || fcntl(m_socket, F_SETFL, flags & ~O_NONBLOCK) < 0)
        return fail();
    m_connectState = CONNECT_DONE;
    return 1;
}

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

int CIPhoneSocket::ConnectTo(char const* address, int port)
{
    if (m_connectState == CONNECT_NONE) {
        sockaddr_in to{};
        if (!ParseAddress(address, to, port) || (m_socket < 0 && !CreateTcpSocket())) {
            m_connectState = CONNECT_FAILED;
            return 0;
        }
        unsigned char bytes[4];
        std::memcpy(bytes, &to.sin_addr.s_addr, 4);
        if (!BeginConnect(bytes, port)) {
            CloseSocket();
            m_connectState = CONNECT_FAILED;
        }
        return 0;
    }
    return ConnectStep(false);
}

int CIPhoneSocket::CloseSocket()
{
    if (m_socket >= 0) {
        close(m_socket);
        m_socket = -1;
    }
    return 1;
}

int CIPhoneSocket::Select(int flag)
{
    m_ready = false;
    if (m_socket < 0 || (flag != XSOCKET_SELECT_READ && flag != XSOCKET_SELECT_WRITE))
        return -1;
    // poll has no limit on descriptor numbers.
    pollfd p{m_socket, static_cast<short>(flag == XSOCKET_SELECT_READ ? POLLIN : POLLOUT), 0};
    int const n = poll(&p, 1, 0);
    if (n < 0)
        return -1;
    m_ready = n > 0;
    return n;
}

int CIPhoneSocket::Send(char const* data, int length)
{
    return static_cast<int>(send(m_socket, data, static_cast<std::size_t>(length), MSG_NOSIGNAL));
}

int CIPhoneSocket::Recv(char* buffer, int size)
{
    return static_cast<int>(recv(m_socket, buffer, static_cast<std::size_t>(size), 0));
}

VNQuorixSocket* CIPhoneSocket::Accept()
{
    sockaddr_in from{};
    socklen_t size = sizeof from;
    int const s = accept(m_socket, reinterpret_cast<sockaddr*>(&from), &size);
    if (s < 0)
        return nullptr;
    auto* accepted = new CIPhoneSocket(nullptr, 0, nullptr);
    accepted->SetSocket(s);
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
    accepted->SetAcceptIP(ip);
    accepted->SetAcceptPort(ntohs(from.sin_port));
    accepted->SetSocketType(1);
    return accepted;
}

int CIPhoneSocket::Bind(char const* address, unsigned short port)
{
    if (m_socket < 0)
        return 0;
    int on = 1;
    setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Ports in use are passed over, a bounded number of them.
    for (int tries = 0; tries < 64 && port + tries <= 65535; ++tries) {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<unsigned short>(port + tries));
        at.sin_addr.s_addr = htonl(INADDR_ANY);
        if (address && inet_pton(AF_INET, address, &at.sin_addr) != 1)
            return 0;
        if (bind(m_socket, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0)
            return port + tries;
    }
    return 0;
}

int CIPhoneSocket::Listen(int backlog)
{
    return listen(m_socket, backlog);
}

int CIPhoneSocket::SendTo(char const* data, int length, char const* address, int port)
{
    sockaddr_in to{};
    if (!ParseAddress(address, to, port))
        return -1;
    return static_cast<int>(sendto(m_socket, data, static_cast<std::size_t>(length), MSG_NOSIGNAL,
                                   reinterpret_cast<sockaddr*>(&to), sizeof to));
}

int CIPhoneSocket::RecvFrom(char* buffer, int size)
{
    return static_cast<int>(recvfrom(m_socket, buffer, static_cast<std::size_t>(size), 0, nullptr, nullptr));
}

int CIPhoneSocket::RecvFromUnkownIP(char* buffer, int size, char** address, int* port)
{
    sockaddr_in from{};
    socklen_t length = sizeof from;
    int const n = static_cast<int>(
        recvfrom(m_socket, buffer, static_cast<std::size_t>(size), 0, reinterpret_cast<sockaddr*>(&from), &length));
    if (n > 0) {
        char ip[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
        if (address)
            *address = QR_API_STRNEW(ip);
        if (port)
            *port = ntohs(from.sin_port);
    }
    return n;
}

int CIPhoneSocket::SetBroadcast()
{
    int on = 1;
    return setsockopt(m_socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
}

int CIPhoneSocket::SendBroadcast(char const* data, int length, int port)
{
    return SendTo(data, length, BroadcastAddress().c_str(), port);
}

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

int CIPhoneSocket::GetSocketPort()
{
    sockaddr_in at{};
    socklen_t size = sizeof at;
    if (m_socket < 0 || getsockname(m_socket, reinterpret_cast<sockaddr*>(&at), &size) != 0)
        return 0;
    return ntohs(at.sin_port);
}

int CIPhoneSocket::GetLocalIP(char* out)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return 0;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP))
            continue;
        char ip[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, ip, sizeof ip);
        if (std::strcmp(ip, "127.0.0.1") != 0 && out)
            std::memcpy(out, ip, std::strlen(ip) + 1); // the last such interface wins
    }
    freeifaddrs(list);
    return 1;
}
