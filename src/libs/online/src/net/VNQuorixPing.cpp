/*
 * Measures round-trip time to a host by sending ICMP echo requests from a background thread. Start
 * calls Prepare, which opens the socket, and then runs Kernel over and over until Stop is called.
 * Kernel is a small state machine that resolves the name, sends, waits for the reply and pauses.
 * It leaves its latest result in m_roundTrip: milliseconds on success, -1 after a socket failure,
 * -2 after a timeout. The send time travels inside the packet, so no table of outstanding requests
 * is kept.
 */
#include "online/net/VNQuorixPing.h"

#include "online/port/QRApi.h"

#include <chrono>
#include <cstring>

namespace online {

namespace {

// Both counters are shared by all pings in the process, hence atomic.
std::atomic<int> g_sequence{1};
std::atomic<int> g_identifier{0};

unsigned Read16(unsigned char const* p)
{
    // Copied in the machine's own byte order, the same way BuildEchoRequest writes it, so the two
    // compare equal without swapping.
    unsigned short v;
    std::memcpy(&v, p, 2);
    return v;
}

} // namespace

Thread::~Thread()
{
    // Owners stop the thread first; this only makes sure none is left running.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

int Thread::Start()
{
    if (Prepare() < 0)
        return -1;
    if (m_thread.joinable())
        return -1;
    m_stop = false;
    try {
        // Set before the thread exists; set afterwards, it could overwrite the false that a
        // quickly finished thread has already stored.
        m_running = true;
        m_thread = std::thread([this] {
            Run();
            m_running = false;
        });
    } catch (...) {
        m_running = false;
        // With m_stop set, a later Stop returns at once and Finish is not run for a thread that
        // never started.
        m_stop = true;
        return -1;
    }
    return 0;
}

void Thread::Run()
{
    while (!m_stop.load())
        Kernel();
}

int Thread::Stop()
{
    // The exchange lets one caller through to join and Finish; repeated calls return 0 without
    // doing either.
    if (m_stop.exchange(true))
        return 0;
    if (m_thread.joinable())
        m_thread.join();
    Finish();
    return 0;
}

VNQuorixPing::VNQuorixPing(char const* host, int port)
    : m_host(host ? host : ""), m_hasHost(host != nullptr), m_port(port),
      m_socket(VNQuorixSocketFactory::GetSocket(host, port, nullptr))
{
}

VNQuorixPing::~VNQuorixPing()
{
    // The thread must end here, while the members Kernel uses still exist; the base destructor
    // would run after they are gone.
    Stop();
}

int VNQuorixPing::NextSequence()
{
    // Peeks at the number the next request will carry without consuming it; another ping may take
    // it first.
    return g_sequence.load();
}

bool VNQuorixPing::Init()
{
    if (!m_hasHost || m_port < 0)
        return false;
    return m_socket->CreateIcmpSocket() == 1;
}

int VNQuorixPing::Prepare()
{
    if (!Init())
        return -1;
    m_state = STATE_RESOLVING;
    return 0;
}

unsigned short VNQuorixPing::in_cksum(unsigned short const* data, int length)
{
    unsigned long sum = 0;
    auto const* bytes = reinterpret_cast<unsigned char const*>(data);
    int i = 0;
    for (; i + 1 < length; i += 2) {
        unsigned short word;
        std::memcpy(&word, bytes + i, 2);
        sum += word;
    }
    if (i < length)
        sum += bytes[i];
    // Folds the carries back into the low 16 bits, repeating because a fold can carry again:
    // 0x2FFFF gives 0x10001, then 0x0002, and the result is 0xFFFD.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<unsigned short>(~sum & 0xFFFF);
}

void VNQuorixPing::BuildEchoRequest(unsigned char (&out)[kEchoBytes], int identifier, int sequence, int time)
{
    std::memset(out, 0, sizeof out);
    out[0] = 8;
    auto const id = static_cast<unsigned short>(identifier);
    auto const seq = static_cast<unsigned short>(sequence);
    std::memcpy(out + 4, &id, 2);
    std::memcpy(out + 6, &seq, 2);
    std::memcpy(out + 12, &time, 4);
    for (int i = 0; i < 32; ++i)
        out[16 + i] = static_cast<unsigned char>(32 + i);
    unsigned short words[kEchoBytes / 2];
    std::memcpy(words, out, sizeof out);
    // Summed last, while bytes 2 and 3 are still zero, as the checksum covers the whole message.
    unsigned short const sum = in_cksum(words, kEchoBytes);
    std::memcpy(out + 2, &sum, 2);
}

long long VNQuorixPing::ParseEchoReply(unsigned char const* data, int length)
{
    if (!data)
        return -2;
    // With the IPv4 header in front (a raw socket) the message starts at the header's length
    // and carries this program's identifier; a datagram ICMP socket gets the message alone,
    // its identifier replaced by the system, which delivers only the socket's own replies.
    if (length >= 20 + 16 && (data[0] >> 4) == 4) {
        // The low four bits count 32-bit words: a first byte of 0x45 gives 5 * 4 = 20, so the
        // message starts at byte 20.
        int const header = (data[0] & 0xF) * 4;
        if (header < 20 || length < header + 16)
            return -2;
        unsigned char const* m = data + header;
        if (m[0] != 0 || Read16(m + 4) != static_cast<unsigned>(kIdentifier))
            return -2;
        int time;
        std::memcpy(&time, m + 12, 4);
        return time;
    }
    if (length < 16 || data[0] != 0)
        return -2;
    int time;
    std::memcpy(&time, data + 12, 4);
    return time;
}

int VNQuorixPing::SendEchoRequest()
{
    int expected = 0;
    // Takes effect only while the identifier is still 0, so the first request sets it for the
    // process.
    g_identifier.compare_exchange_strong(expected, kIdentifier);
    unsigned char echo[kEchoBytes];
    BuildEchoRequest(echo, g_identifier.load(), g_sequence.fetch_add(1), QR_API_GET_TIME());
    int const sent = m_socket->SendTo(reinterpret_cast<char const*>(echo), kEchoBytes, m_address.c_str(), m_port);
    if (sent < 0)
        m_roundTrip = -1;
    return sent;
}

int VNQuorixPing::WaitForEchoReply(int)
{
    return m_socket->Select(XSOCKET_SELECT_READ);
}

int VNQuorixPing::RecvEchoReply()
{
    unsigned char reply[kReplyBytes] = {};
    int const n = m_socket->RecvFrom(reinterpret_cast<char*>(reply), kReplyBytes);
    if (n < 0) {
        m_roundTrip = -1;
        return -1;
    }
    long long const sent = ParseEchoReply(reply, n);
    if (sent == -2)
        return -2;
    // A request stamped 1000 whose reply is read at 1045 yields 45.
    m_roundTrip = QR_API_GET_TIME() - static_cast<int>(sent);
    return n;
}

void VNQuorixPing::Kernel()
{
    int const now = QR_API_GET_TIME();
    switch (m_state.load()) {
    case STATE_RESOLVING: {
        VNQuorixHostEntry const* entry = m_socket->GetHostByName(m_host.c_str());
        if (!entry)
            break;
        char dotted[16];
        unsigned ip = 0;
        // The address bytes keep their network order, which QR_API_IP_INT2STR prints from the
        // lowest byte up.
        std::memcpy(&ip, entry->address, 4);
        m_address = QR_API_IP_INT2STR(ip, dotted);
        m_state = STATE_SENDING;
        [[fallthrough]];
    }
    case STATE_SENDING:
        if (SendEchoRequest() < 0) {
            m_roundTrip = -1;
            m_intervalTimer = now;
            m_state = STATE_PAUSING;
            break;
        }
        m_state = STATE_WAITING;
        m_replyTimer = now;
        [[fallthrough]];
    case STATE_WAITING: {
        int const ready = WaitForEchoReply(m_socket->GetSocket());
        if (ready < 0) {
            m_roundTrip = -1;
            m_intervalTimer = now;
            m_state = STATE_PAUSING;
        } else if (ready == 0) {
            if (QR_API_GET_TIME() - m_replyTimer >= kTimerMs) {
                m_roundTrip = -2;
                m_intervalTimer = now;
                // Goes straight back to sending, since a full kTimerMs has already passed while
                // waiting.
                m_state = STATE_SENDING;
            }
        } else if (RecvEchoReply() >= 0) {
            m_intervalTimer = QR_API_GET_TIME();
            m_state = STATE_PAUSING;
        }
        break;
    }
    case STATE_PAUSING:
        if (now - m_intervalTimer >= kTimerMs)
            m_state = STATE_SENDING;
        break;
    default:
        break;
    }
    // Keeps Run from spinning in the states that return at once, such as pausing.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace online
