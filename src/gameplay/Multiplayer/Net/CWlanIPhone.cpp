#include "Multiplayer/Net/CWlanIPhone.h"

#include "Core/Sys.h"

#include <vnf/base/ByteReader.h>
#include <vnf/base/ByteWriter.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <random>
#include <thread>

std::string CWlanIPhone::s_discoveryAddress = "127.0.0.1";
std::string CWlanIPhone::s_bindAddress = "127.0.0.1";
uint16_t CWlanIPhone::s_localPort = CWlanIPhone::kDefaultPort;

namespace net = vnf::net;

namespace {

// Sent to the chosen host when connecting; the host does not read it. Neither the discovery
// token nor 14 bytes long, so it is never taken for a request.
constexpr char kGreeting[] = "VNHELLO";
// The handshake's two datagrams: a 5-byte tag and the token.
constexpr char kChallengeTag[] = "VNCHK";
constexpr char kTokenTag[] = "VNTOK";

bool IsHandshake(uint8_t const* data, unsigned len, char const* tag)
{
    return len == CWlanIPhone::kHandshakeSize && std::memcmp(data, tag, 5) == 0;
}

uint32_t ReadToken(uint8_t const* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The leading decimal number of a settings text (its map index); -1 when there is none.
int32_t LeadingNumber(std::string const& text)
{
    int32_t v = 0;
    size_t i = 0;
    for (; i < text.size() && i < 9 && text[i] >= '0' && text[i] <= '9'; ++i)
        v = v * 10 + (text[i] - '0');
    return i == 0 ? -1 : v;
}

} // namespace

CWlanIPhone::CWlanIPhone(bool online) : m_buffer(new uint8_t[kBufferSize]())
{
    std::random_device random;
    m_tokenSecret = static_cast<uint64_t>(random()) << 32 | random();
    m_port = s_localPort;
    m_connectionMode = online ? 2 : 0;
    m_hostAddress[0] = 0;
    m_wifiCheckTime = Now();
}

CWlanIPhone::~CWlanIPhone()
{
    // The send thread stops before the socket it sends on is closed.
    m_running.store(false);
    if (m_sendThread)
        m_sendThread->Join();
    CleanUp();
}

void CWlanIPhone::ShowMessage(int id)
{
    sys::println("CWlanIPhone: message %d", id);
    if (m_hooks.showMessage)
        m_hooks.showMessage(id);
}

// --- socket ---

bool CWlanIPhone::InitSocket(bool server)
{
    if (m_socket >= 0)
        return true;
    // The host binds the numeric bind address (every interface when it is empty); a client
    // is bound by its first send.
    net::Address at{net::kAnyIp, server ? m_port : uint16_t(0)};
    if (server && !s_bindAddress.empty() && !net::ParseAddress(s_bindAddress.c_str(), m_port, at)) {
        CleanUp();
        return false;
    }
    net::SocketHandle const fd = net::Open(net::Protocol::Udp);
    {
        vnf::LockGuard<vnf::Mutex> lock(m_socketMutex);
        m_socket = fd;
    }
    if (m_socket < 0) {
        CleanUp();
        return false;
    }
    bool ok = true;
    if (server) {
        net::Error error = net::Error::None;
        if (m_connectionMode == 2) {
            net::SetReuseAddress(m_socket, true);
            // The port may still be held by the previous match for a moment.
            int attempt = 0;
            while (!net::Bind(m_socket, at, &error)) {
                if (error != net::Error::AddressInUse || ++attempt >= kBindAttempts) {
                    sys::println("CWlanIPhone: bind to port %u failed (%s)", m_port,
                                 std::strerror(net::LastSystemError()));
                    ok = false;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        } else {
            ok = net::Bind(m_socket, at, &error);
            if (!ok && error == net::Error::AddressInUse)
                std::fprintf(stderr, "vexmoor: the match port %u is taken, by another copy of the game "
                                     "hosting on this machine; cannot host\n", unsigned(m_port));
        }
        // A host asked for any port (0) announces the one it was given.
        net::Address bound;
        if (ok && net::LocalAddress(m_socket, bound))
            m_port = bound.port;
    }
    if (ok)
        ok = net::SetBroadcast(m_socket, true);
    if (!ok) {
        CleanUp();
        return false;
    }
    return true;
}

void CWlanIPhone::CloseSocket()
{
    // Not while the send thread is sending on it: the number could name another file by then.
    vnf::LockGuard<vnf::Mutex> lock(m_socketMutex);
    {
        vnf::LockGuard<vnf::Mutex> queue(m_sendMutex);
        m_unsent.fetch_sub(m_sendQueue.size());
        m_sendQueue.clear();
    }
    net::Close(m_socket);
}

void CWlanIPhone::CleanUp()
{
    CloseSocket();
    for (unsigned s = 0; s < kMaxDevices; ++s)
        RemoveDevice(s);
    m_deviceCount = 0;
    // A slot without a device is no longer a connection: nothing may be resent to it.
    std::memset(m_connectedSlot, 0, sizeof m_connectedSlot);
    m_connectedCount = 0;
    m_connected = false;
    m_linkState = kIdle;
}

bool CWlanIPhone::ResolveTarget(net::Address& out) const
{
    char const* text = m_hostAddress[0] ? m_hostAddress : s_discoveryAddress.c_str();
    return net::ParseAddress(text, m_port, out);
}

// --- roles ---

bool CWlanIPhone::StartServer(bool openSocket)
{
    m_host = true;
    if (openSocket && !InitSocket(true)) {
        ShowMessage(kMsgSocketFailed);
        m_linkState = kIdle;
        return false;
    }
    m_linkState = kActive;
    return true;
}

bool CWlanIPhone::StartClient()
{
    m_host = false;
    return true;
}

bool CWlanIPhone::Start(bool host, char const* address, uint16_t port, bool setPort)
{
    if (address) {
        size_t const n = strnlen(address, sizeof m_hostAddress - 1);
        std::memcpy(m_hostAddress, address, n);
        m_hostAddress[n] = 0;
        if (setPort)
            m_port = port;
    }
    GetLocalDeviceName();
    bool ok = false;
    if (host) {
        ok = StartServer(true);
        // The host is its own connection: the application counts it as connected at once.
        m_connected = ok;
    } else {
        ok = StartClient() && DiscoverServers();
    }
    ResetQueue();
    return ok;
}

bool CWlanIPhone::DiscoverServers()
{
    m_lastDiscoveryTime = Now();
    if (!InitSocket(false)) {
        ShowMessage(kMsgSocketFailed);
        m_linkState = kIdle;
        return false;
    }
    net::Address to;
    uint8_t request[4];
    for (int i = 0; i < 4; ++i)
        request[i] = static_cast<uint8_t>(m_discoveryToken >> (8 * i));
    if (!ResolveTarget(to) || AddSendToCommand(m_socket, request, sizeof request, net::kWait, to) < 0) {
        CleanUp();
        return false;
    }
    m_linkState = kDiscovering;
    return true;
}

bool CWlanIPhone::Connect(int slot)
{
    if (m_linkState != kDiscovering || m_host || slot < 0 || static_cast<unsigned>(slot) >= kMaxDevices)
        return false;
    DeviceDetails* device = Device(static_cast<unsigned>(slot));
    m_connecting = true;
    if (!device || !device->address ||
        AddSendToCommand(m_socket, reinterpret_cast<unsigned char const*>(kGreeting), sizeof kGreeting - 1, net::kWait,
                         *device->address) < 0) {
        m_connecting = false;
        CleanUp();
        return false;
    }
    Connected(0);
    uint32_t const now = Now();
    m_connectionStart[0] = now;
    m_lastReceiveTime[0] = now;
    m_linkState = kActive;
    return true;
}

void CWlanIPhone::Disconnect(int)
{
    for (unsigned s = 0; s < m_deviceCount && s < kMaxDevices; ++s)
        Comms::Disconnect(static_cast<int>(s));
    CleanUp();
}

void CWlanIPhone::RemoveDevice(unsigned slot)
{
    if (DeviceDetails* d = Device(slot))
        d->address.reset();
    Comms::RemoveDevice(slot);
}

void CWlanIPhone::ResetAllConnectionTime()
{
    uint32_t const now = Now();
    for (auto& t : m_connectionStart)
        t = now;
}

char* CWlanIPhone::GetLocalDeviceName()
{
    char* name = Comms::GetLocalDeviceName();
    if (name[0] == 0) {
        std::string const host = net::HostName();
        if (!host.empty()) {
            size_t n = 0;
            while (n < static_cast<size_t>(kMaxNameLength) && n < host.size() && host[n] != '.')
                ++n;
            std::memcpy(name, host.data(), n);
            name[n] = 0;
        }
    }
    return name;
}

void CWlanIPhone::SetLocalDeviceName(char* name)
{
    char* own = Comms::GetLocalDeviceName();
    size_t n = name ? strnlen(name, kMaxNameLength) : 0;
    std::memcpy(own, name ? name : "", n);
    own[n] = 0;
}

// --- sending ---

bool CWlanIPhone::SendData(unsigned char* data, unsigned len, unsigned char slot, bool reliable)
{
    if (slot == kAllSlots) {
        bool ok = true;
        for (unsigned s = 0; s < kMaxDevices; ++s)
            ok = SendData(data, len, static_cast<unsigned char>(s), reliable) && ok;
        return ok;
    }
    if (m_socket < 0) {
        m_linkState = kIdle;
        ShowMessage(kMsgSocketClosed);
        return false;
    }
    DeviceDetails* device = Device(slot);
    if (slot >= kMaxDevices || !m_connectedSlot[slot] || !device || !device->address)
        return false;
    net::Error error = net::Error::None;
    long sent = AddSendToCommand(m_socket, data, len, net::kDontWait, *device->address, &error);
    // A full socket buffer: wait until the socket is writable, bounded so that a socket that
    // never becomes writable fails the send instead of hanging the frame.
    if (sent == -1 && error == net::Error::WouldBlock) {
        if (net::Poll(m_socket, net::kWritable, kWritableWaitMs) <= 0)
            return false;
        sent = AddSendToCommand(m_socket, data, len, net::kDontWait, *device->address);
    }
    if (sent == -1) {
        m_connected = false;
        m_linkState = kIdle;
        return false;
    }
    return true;
}

long CWlanIPhone::AddSendToCommand(int socket, unsigned char const* data, unsigned len, int flags,
                                   net::Address const& address, net::Error* error)
{
    if (!m_queuedSending.load())
        return net::SendTo(socket, data, len, address, flags, error);
    QueuedSendToData q;
    q.socket = socket;
    q.bytes.assign(data, data + len);
    q.flags = flags;
    q.address = address;
    vnf::LockGuard<vnf::Mutex> lock(m_sendMutex);
    m_sendQueue.push_back(std::move(q));
    m_unsent.fetch_add(1);
    return 0;
}

bool CWlanIPhone::EnableQueuedSending()
{
    if (m_sendThread)
        return true;
    m_running.store(true);
    m_sendThread = std::make_unique<vnf::Thread>(4096);
    if (!m_sendThread->Start(*this)) {
        m_sendThread.reset();
        m_running.store(false);
        return false;
    }
    m_queuedSending.store(true);
    return true;
}

void CWlanIPhone::Run()
{
    while (m_running.load()) {
        std::deque<QueuedSendToData> local;
        {
            vnf::LockGuard<vnf::Mutex> lock(m_sendMutex);
            local.swap(m_sendQueue);
        }
        {
            vnf::LockGuard<vnf::Mutex> socket(m_socketMutex);
            for (auto const& q : local) {
                // Datagrams of a socket closed since they were queued are dropped.
                if (q.socket != m_socket)
                    continue;
                if (net::SendTo(q.socket, q.bytes.data(), q.bytes.size(), q.address, q.flags) < 0) {
                    int const error = net::LastSystemError();
                    vnf::LockGuard<vnf::Mutex> lock(m_sendMutex);
                    m_failures.push_back({-1, error});
                    break;
                }
            }
        }
        m_unsent.fetch_sub(local.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool CWlanIPhone::FailuresReported()
{
    vnf::LockGuard<vnf::Mutex> lock(m_sendMutex);
    for (auto const& f : m_failures) {
        if (f.marker == -1) {
            m_failures.clear();
            return true;
        }
    }
    return false;
}

bool CWlanIPhone::SendRefusal(net::Address const& to)
{
    uint8_t refusal[kRefusalSize] = {};
    refusal[kHeaderSize] = MP_MSG_REFUSED;
    return AddSendToCommand(m_socket, refusal, sizeof refusal, net::kWait, to) >= 0;
}

// --- per frame ---

bool CWlanIPhone::update()
{
    if (m_queuedSending.load() && FailuresReported()) {
        m_connected = false;
        m_linkState = kIdle;
        return false;
    }
    Comms::update();
    uint32_t const now = Now();
    CheckWifi(now);
    if (m_host && now - m_lastPingTime > kPingMs)
        SendPings();
    // A loading side reads nothing (the level is not there to take the messages): what its
    // peers send waits in the socket, so their silence cannot be judged until it reads again.
    bool const loading = m_hooks.loading && m_hooks.loading();
    if (loading && !m_host && m_linkState == kActive)
        SendKeepAlive(now);
    bool stays = true;
    if (m_linkState == kDiscovering)
        stays = ReadDiscovering(now);
    else if (m_linkState == kActive)
        stays = ReadActive(now);
    // Judged at the time after the reads, which may have stamped what they read later than now.
    if (stays && !loading)
        DropSilentPeers(Now());
    return stays;
}

void CWlanIPhone::SendKeepAlive(uint32_t now)
{
    if (!m_connectedSlot[0] || now - m_keepAliveTime <= kPingMs)
        return;
    SendPingAnswer();
    m_keepAliveTime = now;
}

void CWlanIPhone::DropSilentPeers(uint32_t now)
{
    for (unsigned s = 0; s < kMaxDevices; ++s) {
        if (!m_connectedSlot[s])
            continue;
        if (m_host && !m_heard[s] && now - m_connectionStart[s] > kAdmissionMs) {
            sys::println("CWlanIPhone: slot %u admitted but never heard from, dropped", s);
            DropPeer(s);
            continue;
        }
        uint32_t const silent = now - m_lastReceiveTime[s];
        bool const awaitingId = !m_host && m_connected && m_connectionId == -1;
        if (silent <= kSilenceMs || !(awaitingId || now - m_connectionStart[s] > kGraceMs || silent > kGraceMs))
            continue;
        sys::println("CWlanIPhone: slot %u silent for %u ms, dropped", s, silent);
        DropPeer(s);
    }
}

void CWlanIPhone::DropPeer(unsigned slot)
{
    ConnectionClosedWith(slot);
    RemoveDevice(slot);
    // A client that lost its host before it was given an id searches again.
    if (!m_host && !m_connectedSlot[0] && m_connectionId == -1) {
        ShowMessage(kMsgHostLost);
        Disconnect(0);
        UpdateServerDiscoveredList();
        StartClient();
        DiscoverServers();
    }
}

void CWlanIPhone::CheckWifi(uint32_t now)
{
    if (now - m_wifiCheckTime <= kWifiCheckMs)
        return;
    bool const on = !m_hooks.wifiEnabled || m_hooks.wifiEnabled();
    if (!on) {
        if (++m_wifiFailures >= kWifiFailuresLost)
            m_wifiLost = 1;
    } else {
        m_wifiFailures = 0;
    }
    m_wifiCheckTime = now;
}

bool CWlanIPhone::ReadDiscovering(uint32_t now)
{
    if (m_socket < 0) {
        m_linkState = kIdle;
        m_connected = false;
        ShowMessage(kMsgSocketClosed);
        return false;
    }
    // Only a datagram is read here: a pending error alone (a port-unreachable echo) is not.
    int const ready = net::Poll(m_socket, net::kReadable, 0);
    if (ready <= 0 || !(ready & net::kReadable))
        return true;
    net::Address from;
    long const n = net::RecvFrom(m_socket, m_buffer.get(), kBufferSize, &from, net::kDontWait);
    if (n < 0) {
        CleanUp();
        return false;
    }
    unsigned const len = static_cast<unsigned>(n);
    // A discovery reply is not a transport packet; the others go to the transport only when
    // they come from the device in slot 0, so that no stranger speaks for the host.
    if (len >= 4 && ReadToken(m_buffer.get()) == m_discoveryToken) {
        OnDiscoveryReply(len, from, now);
        return true;
    }
    DeviceDetails const* host = Device(0);
    if (host == nullptr || !host->address || *host->address != from)
        return true;
    return OnDataRecv(m_buffer.get(), len, 0);
}

bool CWlanIPhone::ParseDiscoveryReply(uint8_t const* data, size_t len, uint32_t token, DiscoveryReply& out)
{
    vnf::ByteReader in(data, len);
    if (in.u32() != token || !in.ok())
        return false;
    in.bytes(out.extraBytes, 2);
    int32_t const n = in.i32();
    // The settings length is checked against what the reply holds before anything is kept.
    if (!in.ok() || n < 0 || static_cast<size_t>(n) > in.remaining())
        return false;
    out.matchSettings = in.str(static_cast<size_t>(n));
    out.name = in.str(in.remaining() > 255 ? 255 : in.remaining());
    return in.ok();
}

void CWlanIPhone::OnDiscoveryReply(unsigned len, net::Address const& from, uint32_t now)
{
    DiscoveryReply reply;
    if (!ParseDiscoveryReply(m_buffer.get(), len, m_discoveryToken, reply)) {
        sys::println("CWlanIPhone: discovery reply of %u bytes with a bad settings length, ignored", len);
        return;
    }
    int slot = FindDevice(from);
    if (slot < 0) {
        auto* details = new DeviceDetails;
        details->address = std::make_unique<net::Address>(from);
        if (!AddDevice(details, -1, false, false)) {
            delete details;
            return;
        }
        slot = FindDevice(from);
        if (slot < 0)
            return;
    }
    DeviceDetails& d = *Device(static_cast<unsigned>(slot));
    std::memcpy(d.extraBytes, reply.extraBytes, sizeof reply.extraBytes);
    d.matchSettings = reply.matchSettings;
    d.mapIndex = reply.matchSettings.empty() ? -1 : LeadingNumber(reply.matchSettings);
    std::memset(d.name, 0, sizeof d.name);
    std::memcpy(d.name, reply.name.data(), reply.name.size());
    m_replied[slot] = 1;
    m_lastReceiveTime[slot] = now;
}

int CWlanIPhone::FindDevice(net::Address const& address) const
{
    for (unsigned s = 0; s < m_deviceCount && s < kMaxDevices; ++s) {
        DeviceDetails const* d = Device(s);
        if (d && d->address && *d->address == address)
            return static_cast<int>(s);
    }
    return -1;
}

bool CWlanIPhone::ReadActive(uint32_t now)
{
    if (m_socket < 0) {
        m_linkState = kIdle;
        ShowMessage(kMsgSocketClosed);
        return false;
    }
    if (m_hooks.loading && m_hooks.loading())
        return true;
    // Every read is non-blocking: an empty socket ends the loop, and so does the frame's
    // share, so that a flooding peer cannot hold the frame for ever.
    for (unsigned read = 0; read < kMaxDatagramsPerUpdate; ++read) {
        net::Address from;
        net::Error error = net::Error::None;
        long const n = net::RecvFrom(m_socket, m_buffer.get(), kBufferSize, &from, net::kDontWait, &error);
        if (n < 0) {
            if (error == net::Error::NotConnected) {
                int const selector = m_connectionMode == 2 ? 1 : 3;
                Disconnect(0);
                CleanUp();
                if (m_hooks.quitToMenu)
                    m_hooks.quitToMenu(selector);
                return false;
            }
            // Anything else (a port-unreachable echo, say) costs one datagram, not the link.
            if (error == net::Error::WouldBlock)
                return true;
            continue;
        }
        unsigned const len = static_cast<unsigned>(n);
        int known = -1;
        for (unsigned s = 0; s < kMaxDevices && known < 0; ++s) {
            DeviceDetails const* d = Device(s);
            if (m_connectedSlot[s] && d && d->address && *d->address == from)
                known = static_cast<int>(s);
        }
        if (known >= 0) {
            m_lastReceiveTime[known] = now;
            m_heard[known] = 1;
            // The host's challenge to this client's connect request: its token goes back.
            if (!m_host && IsHandshake(m_buffer.get(), len, kChallengeTag)) {
                SendHandshake(kTokenTag, ReadToken(m_buffer.get() + 5), from);
                continue;
            }
            // A repeated token of a peer already admitted.
            if (m_host && IsHandshake(m_buffer.get(), len, kTokenTag))
                continue;
            bool const accepted = OnDataRecv(m_buffer.get(), len, static_cast<unsigned>(known));
            if (MalformedCount(static_cast<unsigned>(known)) > kMaxMalformed) {
                sys::println("CWlanIPhone: slot %d sends garbage, dropped", known);
                DropPeer(static_cast<unsigned>(known));
                return false;
            }
            if (!accepted)
                return false;
            continue;
        }
        if (!m_host) {
            if (CountNumDevices() == 0)
                SendRefusal(from);
            continue;
        }
        // Garbage from strangers costs a read, not the rest of the frame.
        if (!Admit(len, from, now))
            return false;
    }
    return true;
}

bool CWlanIPhone::Admit(unsigned len, net::Address const& from, uint32_t now)
{
    int const maxPlayers = m_hooks.maxPlayers ? m_hooks.maxPlayers() : 12;
    if (static_cast<int>(CountNumDevices()) >= maxPlayers - 1) {
        SendRefusal(from);
        return false;
    }
    if (len >= 4 && ReadToken(m_buffer.get()) == m_discoveryToken) {
        // The reply is built over the request: the token stays in place.
        std::string const settings = m_hooks.matchSettingsText ? m_hooks.matchSettingsText() : std::string();
        std::string const name = m_hooks.playerName ? m_hooks.playerName() : std::string(GetLocalDeviceName());
        std::string reply(reinterpret_cast<char const*>(m_buffer.get()), 4);
        vnf::ByteWriter(reply)
            .bytes(m_reserved, 2)
            .i32(static_cast<int32_t>(settings.size()))
            .bytes(settings.data(), settings.size())
            .bytes(name.data(), name.size());
        if (reply.size() > kBufferSize)
            reply.resize(kBufferSize);
        std::memcpy(m_buffer.get(), reply.data(), reply.size());
        if (AddSendToCommand(m_socket, m_buffer.get(), static_cast<unsigned>(reply.size()), net::kWait, from) < 0)
            CleanUp();
        return false;
    }
    // A connect request is answered with a challenge and takes nothing; the slot goes to the
    // sender that returns the token, which proves it receives at its address.
    if (len == kRefusalSize && m_buffer[kHeaderSize] == MP_MSG_CONNECT_REQUEST) {
        SendHandshake(kChallengeTag, HandshakeToken(from), from);
        return true;
    }
    if (!IsHandshake(m_buffer.get(), len, kTokenTag) || ReadToken(m_buffer.get() + 5) != HandshakeToken(from))
        return true;
    // A slot that still holds a device (connected or not) is not free: adding over it would
    // make the transport drop every device.
    int slot = -1;
    for (unsigned s = 0; s < kMaxDevices && slot < 0; ++s)
        if (!m_connectedSlot[s] && !Device(s))
            slot = static_cast<int>(s);
    auto* details = new DeviceDetails;
    details->address = std::make_unique<net::Address>(from);
    if (slot < 0 || !AddDevice(details, slot, false, false)) {
        delete details;
        SendRefusal(from);
        return false;
    }
    Connected(static_cast<unsigned>(slot));
    m_connectionStart[slot] = now;
    m_lastReceiveTime[slot] = now;
    m_heard[slot] = 0;
    return false;
}

uint32_t CWlanIPhone::HandshakeToken(net::Address const& from) const
{
    // splitmix64 over the secret and the sender's address and port: unguessable without the
    // secret, the same for every request of one sender.
    uint64_t x = m_tokenSecret ^ (static_cast<uint64_t>(from.ip) << 16 | from.port);
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    return static_cast<uint32_t>(x ^ (x >> 32));
}

bool CWlanIPhone::SendHandshake(char const* tag, uint32_t token, net::Address const& to)
{
    uint8_t datagram[kHandshakeSize];
    vnf::ByteWriter(datagram, sizeof datagram).bytes(tag, 5).u32(token);
    return AddSendToCommand(m_socket, datagram, sizeof datagram, net::kWait, to) >= 0;
}
