/*
 * Carries messages between a match's devices over an unreliable datagram link, which a derived
 * class supplies through SendData. SendTo puts a header before each message and keeps reliable
 * ones per slot until acknowledged, while update() resends them and sends acknowledgements.
 * Datagrams read by the link enter at OnDataRecv, which splits them, checks them and drops
 * duplicates; HandleMessage then acts in order of arrival, not of sequence. Game messages wait in
 * a ring until GetCustomMessageInQueue takes them. On a client slot 0 is the host, and polling
 * GetConnectionId once connected brings the id and the scrambling keys.
 */
#include "Multiplayer/Net/Comms.h"

#include "Core/Sys.h"
#include "Core/SystemTime.h"

#include <vnf/base/ByteReader.h>
#include <vnf/base/ByteWriter.h>

#include <algorithm>
#include <cstring>
#include <ctime>

// Whole message lengths by kind, with the kind byte counted: an acceptance is 1 + 1 + 4 + 4 + 1 =
// 11. Game messages carry their own length, so OnDataRecv doesn't use their entry. A changed
// message layout needs its entry changed too, or the receiver misjudges where the next packet
// starts.
uint8_t const MP_MESSAGES_LENGTHS[8] = {0, 9, 13, 1, 11, 1, 1, 0};

namespace {

// Opens every discovery request and reply; the same on every device.
constexpr uint32_t kDiscoveryToken = 0x4E4D5056u;

constexpr char kKeyAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.!";
// DeriveKeys copies exactly this many characters into its pool, without the terminator.
static_assert(sizeof kKeyAlphabet - 1 == 66);

// The key generator's fixed table: a byte permutation (167 is odd, so i * 167 covers 0-255).
struct KeyTable {
    uint8_t v[256];
    constexpr KeyTable() : v()
    {
        for (unsigned i = 0; i < 256; ++i)
            v[i] = static_cast<uint8_t>((i * 167u + 29u) & 0xFF);
    }
};
constexpr KeyTable kKeyTable;

// 1 + 4 + 4 + 4 = 13 bytes, read back in the same order by OnDataRecv. Only sequenced packets have
// their numbers looked at, so the others carry zeros.
void WriteHeader(uint8_t* out, bool sequenced, uint32_t sequence, uint32_t base, uint32_t mask)
{
    vnf::ByteWriter(out, Comms::kHeaderSize).u8(sequenced ? 1 : 0).u32(sequence).u32(base).u32(mask);
}

// A game message: its kind and whole length, then the payload as it is.
void WriteGameMessage(uint8_t* out, unsigned char const* payload, unsigned len)
{
    // The length counts the three bytes before the payload: 10 payload bytes give 13. Callers keep
    // len within kMaxPayload.
    vnf::ByteWriter(out, Comms::kMaxMessage)
        .u8(MP_MSG_GAME)
        .u16(static_cast<uint16_t>(len + 3))
        .bytes(payload, len);
}

} // namespace

Comms::Comms()
    : m_discoveryToken(kDiscoveryToken)
    , m_localDeviceName(new char[30]())
    , m_queue(new QueueEntry[kQueueSize]())
{
}

Comms::~Comms() = default;

uint32_t Comms::Now()
{
    // A process without the engine device (a headless peer) still needs its resends,
    // acknowledgements, pings and timeouts: the monotonic clock stands in.
    return GetRunningTime();
}

// The base class has no transport, so this and the Connect defaults just report success; a link
// overrides them.
bool Comms::SendData(unsigned char*, unsigned, unsigned char, bool)
{
    return true;
}

bool Comms::Connect(int)
{
    return true;
}

bool Comms::Connect(char*)
{
    return true;
}

void Comms::Disconnect(int slot)
{
    if (slot >= 0 && static_cast<unsigned>(slot) < kMaxDevices)
        m_connectedSlot[slot] = 0;
    if (m_connectedCount > 0)
        --m_connectedCount;
    // The link counts as connected until the last peer is gone. The device entry and its resend
    // list stay until RemoveDevice.
    if (m_connectedCount == 0)
        m_connected = false;
}

// To be called once per new connection: the count rises on every call, and Disconnect takes off
// one at a time.
void Comms::Connected(unsigned slot)
{
    if (slot >= kMaxDevices)
        return;
    m_connectedSlot[slot] = 1;
    m_connecting = false;
    m_connected = true;
    ++m_connectedCount;
}

// Only stops traffic to the slot, since SendTo skips it from here on; the connection count is left
// alone.
void Comms::ConnectionClosedWith(unsigned slot)
{
    if (slot < kMaxDevices)
        m_connectedSlot[slot] = 0;
}

void Comms::RemoveClient(unsigned i)
{
    if (i < 12)
        std::memset(m_clientNames[i], 0, sizeof m_clientNames[i]);
    if (m_clientCount > 0)
        --m_clientCount;
}

// --- sending ---

bool Comms::PutMessageInQueue(unsigned char const* message, unsigned len, unsigned char slot, bool reliable)
{
    if (!message || len == 0 || len > kMaxMessage)
        return false;
    if (slot == kAllSlots) {
        bool ok = true;
        // One failing slot doesn't keep the message from the others: SendTo stands before "&& ok",
        // so it runs for each slot. Gaps in the slots do no harm, as SendTo returns true for an
        // unconnected one.
        for (unsigned s = 0; s < m_deviceCount && s < kMaxDevices; ++s)
            ok = SendTo(message, len, s, reliable) && ok;
        return ok;
    }
    if (slot >= kMaxDevices)
        return false;
    return SendTo(message, len, slot, reliable);
}

// Expects a slot below kMaxDevices and a message of at most kMaxMessage bytes, as
// PutMessageInQueue checks. For a reliable message, true means it was stored for delivery, not
// that it arrived; false means the slot's resend list is full.
bool Comms::SendTo(unsigned char const* message, unsigned len, unsigned slot, bool reliable)
{
    if (!m_connectedSlot[slot])
        return true;
    PacketData packet;
    packet.length = kHeaderSize + len;
    packet.slot = static_cast<uint8_t>(slot);
    std::memcpy(packet.bytes + kHeaderSize, message, len);
    if (!reliable) {
        WriteHeader(packet.bytes, false, 0, 0, 0);
        return SendData(packet.bytes, packet.length, packet.slot, false);
    }
    if (m_resend[slot].size() >= kMaxResendEntries)
        return false;
    uint32_t const now = Now();
    // The reliable header already carries the acknowledgements, so the separate one from update()
    // can wait another kAckMs.
    m_lastAckTime[slot] = now;
    WriteHeader(packet.bytes, true, m_nextSequence, m_highestReceived[slot], AckMask(slot));
    packet.sequence = m_nextSequence;
    packet.sentTime = now;
    auto& list = m_resend[slot];
    // The window is counted in sequence numbers from the oldest unacknowledged packet. With that
    // at 100 and a window of 32, number 131 goes out now, while 132 only joins the list and is
    // sent by update() later.
    if (list.empty() || m_nextSequence - list.front().sequence < kWindow) {
        // The result can be ignored: the packet is in the list either way, and update() repeats it
        // after kResendMs.
        SendData(packet.bytes, packet.length, packet.slot, true);
        packet.sent = 1;
    }
    list.push_back(packet);
    // One counter serves all slots, so a message to three peers uses three numbers and each peer
    // sees gaps. A gap therefore doesn't prove a loss.
    ++m_nextSequence;
    return true;
}

bool Comms::PutCustomMessageInQueue(unsigned char const* payload, unsigned len, unsigned char slot, bool reliable)
{
    if ((!payload && len) || len > kMaxPayload)
        return false;
    uint8_t message[kMaxMessage];
    // The message is built anew for each slot because Scramble works in place with that slot's
    // key. An empty payload is allowed and gives a message of 3 bytes.
    auto const sendOne = [&](unsigned s) {
        WriteGameMessage(message, payload, len);
        Scramble(message + 3, len, s);
        return PutMessageInQueue(message, len + 3, static_cast<unsigned char>(s), reliable);
    };
    if (slot != kAllSlots)
        return slot < kMaxDevices && sendOne(slot);
    bool ok = true;
    for (unsigned s = 0; s < m_deviceCount && s < kMaxDevices; ++s)
        ok = sendOne(s) && ok;
    return ok;
}

// Bit d says that number highest - d has arrived. With 5, 7 and 8 received, the base is 8 and bits
// 0, 1 and 3 are set, so the mask is 11. An empty list gives 0, which RemoveAcked takes as nothing
// acknowledged.
uint32_t Comms::AckMask(unsigned slot) const
{
    uint32_t mask = 0;
    auto const& list = m_received[slot];
    unsigned walked = 0;
    for (auto it = list.rbegin(); it != list.rend() && walked < kWindow; ++it, ++walked) {
        uint32_t const d = m_highestReceived[slot] - it->sequence;
        // Older numbers have no bit, and shifting a 32-bit value by 32 or more is undefined.
        if (d < 32)
            mask |= 1u << d;
    }
    return mask;
}

// Each ping carries the counter, which the client sends back, and the slot's last measured round
// trip, which the client can't measure itself.
void Comms::SendPings()
{
    uint32_t const now = Now();
    for (unsigned s = 0; s < kMaxDevices; ++s) {
        if (!m_connectedSlot[s])
            continue;
        std::vector<uint8_t> msg;
        vnf::ByteWriter(msg).u8(MP_MSG_PING).u32(m_pingCounter).i32(m_roundTrip[s]);
        m_pingSentTime[s] = now;
        SendTo(msg.data(), static_cast<unsigned>(msg.size()), s, false);
    }
    m_lastPingTime = now;
    // Raised after the loop so that all peers get the same number; HandleMessage therefore expects
    // m_pingCounter - 1 in the answers.
    ++m_pingCounter;
}

// Lets a client show it is there without a new ping to answer: it repeats the last counter heard,
// and the host's OnDataRecv renews the slot's receive time.
void Comms::SendPingAnswer()
{
    if (m_host || !m_connectedSlot[0])
        return;
    std::vector<uint8_t> msg;
    vnf::ByteWriter(msg).u8(MP_MSG_PING).u32(m_pingHeard).i32(m_roundTrip[0]);
    SendTo(msg.data(), static_cast<unsigned>(msg.size()), 0, false);
}

// --- per frame ---

bool Comms::update()
{
    uint32_t const now = Now();
    bool anyConnected = false;
    for (unsigned s = 0; s < kMaxDevices; ++s) {
        if (!m_connectedSlot[s])
            continue;
        anyConnected = true;
        auto& list = m_resend[s];
        if (!list.empty()) {
            uint32_t const oldest = list.front().sequence;
            for (auto& packet : list) {
                // A sent packet is due again kResendMs after its last sending; one still held back
                // is due once the window reaches it. If the oldest moves from 100 to 105, number
                // 132 is 27 away and goes out. The unsigned time difference stays right when the
                // clock wraps.
                bool const due = packet.sent ? now - packet.sentTime > kResendMs : packet.sequence - oldest < kWindow;
                if (!due)
                    continue;
                // Resent byte for byte as first built.
                SendData(packet.bytes, packet.length, packet.slot, true);
                packet.sent = 1;
                packet.sentTime = now;
            }
        }
        // Reached only when no new reliable message has carried the acknowledgements lately. This
        // one goes unsequenced, or the two sides would acknowledge each other's acknowledgements
        // without end.
        if (now - m_lastAckTime[s] > kAckMs) {
            if (!m_received[s].empty()) {
                std::vector<uint8_t> msg;
                vnf::ByteWriter(msg).u8(MP_MSG_ACK).u32(m_nextSequence).u32(m_highestReceived[s]).u32(AckMask(s));
                SendTo(msg.data(), static_cast<unsigned>(msg.size()), s, false);
            }
            m_lastAckTime[s] = now;
        }
    }
    // With a host address set but no connection, discovery is repeated every kDiscoveryMs until a
    // device is listed; from then on each update tries to connect to slot 0.
    if (m_hostAddress[0] && !anyConnected) {
        if (m_deviceCount == 0) {
            if (now - m_lastDiscoveryTime > kDiscoveryMs && !m_connecting && !m_connected) {
                m_lastDiscoveryTime = now;
                DiscoverServers();
            }
        } else {
            Connect(0);
        }
    }
    return true;
}

// --- receiving ---

bool Comms::OnDataRecv(unsigned char const* data, unsigned len, unsigned slot)
{
    // The result is false only when Enqueue turned a game message down. Bad arguments and
    // malformed data still return true.
    if (!data || slot >= kMaxDevices)
        return true;
    bool refused = false;
    vnf::ByteReader in(data, len);
    // Every packet is checked against what remains before any field is read; anything that
    // does not fit ends the datagram.
    while (in.remaining() > 0) {
        // Fields are read from a copy so that "in" stays at the packet's start: the length check
        // and the logged offset both count from there.
        vnf::ByteReader packet = in;
        uint8_t const sequenced = packet.u8();
        uint32_t const sequence = packet.u32();
        uint32_t const ackBase = packet.u32();
        uint32_t const ackMask = packet.u32();
        uint8_t const type = packet.u8();
        if (!packet.ok() || type < MP_MSG_PING || type > MP_MSG_GAME) {
            NoteMalformed(slot, in.pos());
            break;
        }
        unsigned messageLen = MP_MESSAGES_LENGTHS[type];
        if (type == MP_MSG_GAME) {
            messageLen = packet.u16();
            if (!packet.ok() || messageLen < 3 || messageLen > kMaxMessage) {
                NoteMalformed(slot, in.pos());
                break;
            }
        }
        // The whole packet must be present: a ping needs 13 + 9 = 22 bytes. A datagram may hold
        // several packets back to back, and those before a bad one have already been handled.
        if (in.remaining() < kHeaderSize + messageLen) {
            NoteMalformed(slot, in.pos());
            break;
        }
        unsigned char const* message = in.cursor() + kHeaderSize;
        in.skip(kHeaderSize + messageLen);

        // Set before the queue check, so a peer whose game messages find no room still counts as
        // heard.
        m_lastReceiveTime[slot] = Now();
        // Only game messages wait in the receive queue: a full queue (a client busy connecting
        // while the host already plays) must not hold back the acceptance, pings or
        // acknowledgements, or the client would never get its id.
        if (type == MP_MSG_GAME && QueueFull())
            continue;
        // A sequenced game message skipped above was never recorded, so no acknowledgement covers
        // it and the sender repeats it. Recording it before the queue check would lose it for
        // good.
        if (sequenced) {
            if (!RecordReceived(slot, sequence))
                continue;
            RemoveAcked(slot, ackBase, ackMask);
        }
        HandleMessage(message, messageLen, slot, refused);
    }
    return !refused;
}

void Comms::NoteMalformed(unsigned slot, size_t offset)
{
    uint32_t const n = ++m_malformed[slot];
    // A peer sending garbage must not flood the console: the 1st, 2nd, 4th, 8th ... are logged.
    if ((n & (n - 1)) == 0)
        sys::println("Comms: malformed datagram from slot %u at byte %zu (%u so far), rest ignored", slot, offset, n);
}

// Keeps the slot's last kWindow numbers in ascending order and returns false for a duplicate. Late
// arrivals are inserted in their place, as AckMask walks back from the highest.
bool Comms::RecordReceived(unsigned slot, uint32_t sequence)
{
    auto& list = m_received[slot];
    // With the list full, anything below its lowest entry was seen long ago: the sender's
    // window keeps a missing packet within the 32 numbers kept, so this is a late duplicate.
    if (list.size() >= kWindow && sequence < list.front().sequence)
        return false;
    auto const at = std::lower_bound(list.begin(), list.end(), sequence,
                                     [](PacketInfo const& e, uint32_t v) { return e.sequence < v; });
    if (at != list.end() && at->sequence == sequence)
        return false;
    list.insert(at, PacketInfo{sequence});
    if (list.size() > kWindow)
        list.erase(list.begin());
    // A late packet must not pull the highest number back, because the acknowledgement mask is
    // counted from it.
    m_highestReceived[slot] = std::max(m_highestReceived[slot], sequence);
    return true;
}

// With base 8 and mask 11, packets 8, 7 and 5 leave the list while 6 stays. A packet newer than
// the base, such as 9, wraps to a huge difference and stays too. Removing the oldest entry is what
// moves the send window on.
void Comms::RemoveAcked(unsigned slot, uint32_t base, uint32_t mask)
{
    if (!mask)
        return;
    auto& list = m_resend[slot];
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](PacketData const& p) {
                                  uint32_t const d = base - p.sequence;
                                  return d < 32 && (mask >> d & 1u);
                              }),
               list.end());
}

void Comms::HandleMessage(unsigned char const* msg, unsigned len, unsigned slot, bool& refused)
{
    vnf::ByteReader r(msg, len);
    uint8_t const type = r.u8();
    // What only the host may tell a client (pings, accept, refusal) counts only from slot 0 on
    // a client; a client cannot make the host drop its own connections by sending a refusal.
    bool const fromHost = !m_host && slot == 0;
    switch (type) {
    case MP_MSG_PING: {
        uint32_t const counter = r.u32();
        int32_t const rtt = r.i32();
        if (m_host) {
            // Only the latest ping's send time is kept, so an answer to an earlier one would give
            // a wrong round trip.
            if (counter == m_pingCounter - 1)
                m_roundTrip[slot] = static_cast<int32_t>(Now() - m_pingSentTime[slot]);
        } else if (fromHost) {
            m_roundTrip[0] = rtt;
            m_pingHeard = counter;
            // Sent back unchanged, so the host finds its own counter in it.
            SendTo(msg, len, 0, false);
        }
        break;
    }
    case MP_MSG_ACK: {
        r.u32();
        uint32_t const base = r.u32();
        uint32_t const mask = r.u32();
        RemoveAcked(slot, base, mask);
        break;
    }
    case MP_MSG_CONNECT_REQUEST: {
        if (!m_host || !m_devices[slot])
            break;
        uint32_t const seedA = static_cast<uint32_t>(std::time(nullptr));
        uint32_t const seedB = static_cast<uint32_t>(std::time(nullptr)) * 2u;
        std::vector<uint8_t> accept;
        vnf::ByteWriter(accept)
            .u8(MP_MSG_ACCEPT)
            .u8(static_cast<uint8_t>(ClientIdToConnectionId(static_cast<int>(slot))))
            .u32(seedA)
            .u32(seedB)
            .u8(static_cast<uint8_t>(m_scrambleMode));
        // Only the seeds and the mode travel; both ends run DeriveKeys on them and get the same
        // keys.
        DeviceDetails& device = *m_devices[slot];
        char text[65];
        DeriveKeys(seedA, seedB, text, device.keyWord);
        if (m_scrambleMode > kScrambleKeyAndFirstByte)
            std::memcpy(device.keyText, text, sizeof text);
        // Sent reliably because the client asks only once and keeps waiting for its id.
        SendTo(accept.data(), static_cast<unsigned>(accept.size()), slot, true);
        break;
    }
    case MP_MSG_ACCEPT: {
        if (!fromHost)
            break;
        uint8_t const id = r.u8();
        uint32_t const seedA = r.u32();
        uint32_t const seedB = r.u32();
        uint8_t const mode = r.u8();
        m_connectionId = id;
        m_scrambleMode = mode;
        if (m_devices[slot]) {
            DeviceDetails& device = *m_devices[slot];
            char text[65];
            DeriveKeys(seedA, seedB, text, device.keyWord);
            if (m_scrambleMode > kScrambleKeyAndFirstByte)
                std::memcpy(device.keyText, text, sizeof text);
        }
        break;
    }
    case MP_MSG_REFUSED:
        // A refused client drops the connection, prunes its host list and starts looking for hosts
        // again.
        if (fromHost && (m_connecting || m_connected)) {
            Disconnect(0);
            UpdateServerDiscoveredList();
            StartClient();
            DiscoverServers();
        }
        break;
    case MP_MSG_START:
        break;
    case MP_MSG_GAME:
        if (!Enqueue(msg, len, slot))
            refused = true;
        break;
    default:
        break;
    }
}

// --- receive queue ---

bool Comms::Enqueue(unsigned char const* message, unsigned len, unsigned slot)
{
    if (QueueFull() || len > sizeof(QueueEntry::data))
        return false;
    QueueEntry& e = m_queue[m_queueWrite];
    e.slot = static_cast<uint8_t>(slot);
    e.length = len;
    std::memcpy(e.data, message, len);
    m_queueWrite = (m_queueWrite + 1) % kQueueSize;
    return true;
}

// Unscrambles in place and returns a pointer into the ring, not a copy. The entry is already free
// for writing, so the payload must be used or copied before further messages are queued. On
// nullptr, len and slot are left as they were.
unsigned char* Comms::GetCustomMessageInQueue(unsigned& len, unsigned char& slot)
{
    if (m_queueRead == m_queueWrite)
        return nullptr;
    QueueEntry& e = m_queue[m_queueRead];
    m_queueRead = (m_queueRead + 1) % kQueueSize;
    if (e.length < 3 || e.data[0] != MP_MSG_GAME)
        return nullptr;
    len = e.length - 3;
    slot = e.slot;
    Unscramble(e.data + 3, len, e.slot);
    return e.data + 3;
}

// Puts a payload at the end of this device's own receive queue as if the slot had sent it. It is
// scrambled because GetCustomMessageInQueue will unscramble it, and the caller's buffer is left in
// that scrambled form.
void Comms::RequeueCustomMessage(unsigned char* payload, unsigned len, unsigned char slot)
{
    if ((!payload && len) || len > kMaxPayload)
        return;
    // Each slot's copy is scrambled from the plain bytes with that slot's key; scrambling the caller's
    // buffer again for every slot would leave later copies unreadable.
    uint8_t plain[kMaxPayload];
    if (len)
        std::memcpy(plain, payload, len);
    auto const requeueOne = [&](unsigned s) {
        uint8_t message[kMaxMessage];
        if (len)
            std::memcpy(payload, plain, len);
        Scramble(payload, len, s);
        WriteGameMessage(message, payload, len);
        Enqueue(message, len + 3, s);
    };
    if (slot != kAllSlots) {
        if (slot < kMaxDevices)
            requeueOne(slot);
        return;
    }
    for (unsigned s = 0; s < m_deviceCount && s < kMaxDevices; ++s)
        requeueOne(s);
}

void Comms::ResetQueue()
{
    m_queueRead = 0;
    m_queueWrite = 0;
}

// --- connection ids ---

int Comms::GetConnectionId()
{
    // Meant to be polled: the host is 0, and a client gets -1 until the acceptance has arrived.
    // The flag keeps repeated calls from queuing more requests, as the resend list already repeats
    // the first.
    if (m_host) {
        m_connectionId = 0;
    } else if (m_connectionId == -1 && m_connected && !m_connectRequestSent) {
        uint8_t const request = MP_MSG_CONNECT_REQUEST;
        SendTo(&request, 1, 0, true);
        m_connectRequestSent = true;
    }
    return m_connectionId;
}

// Id 0 belongs to the host, so its slot 2 becomes id 3. ConnectionIdToClientId reverses this, and
// on a client both give 0, the host's slot.
int Comms::ClientIdToConnectionId(int slot) const
{
    return m_host ? slot + 1 : 0;
}

int Comms::ConnectionIdToClientId(int id) const
{
    return m_host ? id - 1 : 0;
}

// --- device slots ---

unsigned Comms::CountNumDevices() const
{
    // Counts occupied slots, whereas m_deviceCount is the highest occupied slot plus one: with
    // slots 0 and 3 in use this gives 2, the other 4.
    unsigned n = 0;
    for (auto const& d : m_devices)
        n += d ? 1 : 0;
    return n;
}

// Takes ownership of details only when it returns true; otherwise the caller still owns it. A slot
// of -1 appends after the highest occupied slot. With byName, an entry of the same name is
// replaced in its own slot, or makes the call fail when replace is false.
bool Comms::AddDevice(DeviceDetails* details, int slot, bool replace, bool byName)
{
    if (!details)
        return false;
    if (byName && details->name[0]) {
        for (unsigned s = 0; s < kMaxDevices; ++s) {
            if (!m_devices[s] || std::strncmp(m_devices[s]->name, details->name, sizeof details->name) != 0)
                continue;
            if (!replace)
                return false;
            RemoveDevice(s);
            slot = static_cast<int>(s);
            break;
        }
    }
    if (slot == -1) {
        if (m_deviceCount > 30)
            return false;
        slot = static_cast<int>(m_deviceCount);
    }
    if (slot >= 0 && static_cast<unsigned>(slot) < kMaxDevices && !m_devices[slot]) {
        m_devices[slot].reset(details);
        m_deviceCount = std::max(m_deviceCount, static_cast<uint32_t>(slot + 1));
        return true;
    }
    // The wanted slot is occupied or out of range: the whole list is dropped and discovery starts
    // afresh.
    for (unsigned s = 0; s < kMaxDevices; ++s)
        RemoveDevice(s);
    DiscoverServers();
    return false;
}

// Clears the slot's traffic state along with the device. A new peer in this slot would otherwise
// have its low sequence numbers taken for old duplicates and get the former peer's unsent packets.
void Comms::RemoveDevice(unsigned slot)
{
    if (slot >= kMaxDevices)
        return;
    m_devices[slot].reset();
    m_resend[slot].clear();
    m_received[slot].clear();
    m_lastReceiveTime[slot] = 0;
    m_highestReceived[slot] = 0;
    m_roundTrip[slot] = 0;
    m_pingSentTime[slot] = 0;
    m_malformed[slot] = 0;
    m_deviceCount = 0;
    for (unsigned s = 0; s < kMaxDevices; ++s)
        if (m_devices[s])
            m_deviceCount = s + 1;
}

void Comms::MoveDeviceToSlotZero(int slot)
{
    if (slot > 0 && static_cast<unsigned>(slot) < kMaxDevices)
        std::swap(m_devices[0], m_devices[slot]);
}

// Drops the devices not marked in m_replied since the last call, then clears the marks for the
// next round. Compact moves devices but not marks, so they would no longer fit their slots.
void Comms::UpdateServerDiscoveredList()
{
    for (unsigned s = 0; s < kMaxDevices; ++s)
        if (m_devices[s] && !m_replied[s])
            RemoveDevice(s);
    Compact();
    std::fill(std::begin(m_replied), std::end(m_replied), uint8_t{0});
}

// Closes gaps and keeps the order: devices in slots 0, 2 and 3 end up in 0, 1 and 2. Only the
// device entries move, not the other per-slot state.
void Comms::Compact()
{
    unsigned to = 0;
    for (unsigned s = 0; s < kMaxDevices; ++s) {
        if (!m_devices[s])
            continue;
        if (s != to)
            m_devices[to] = std::move(m_devices[s]);
        ++to;
    }
    m_deviceCount = to;
}

// --- handshake keys and scrambling ---

void Comms::DeriveKeys(uint32_t seedA, uint32_t seedB, char keyText[65], uint32_t& keyWord)
{
    // Both ends must run exactly these steps, as a different constant or table on one side gives
    // keys that can't unscramble the other's messages.
    char pool[66];
    std::memcpy(pool, kKeyAlphabet, sizeof pool);
    unsigned left = sizeof pool;
    uint32_t state = seedA ^ (seedB * 0x9E3779B1u);
    for (unsigned i = 0; i < 64; ++i) {
        state = state * 1664525u + 1013904223u;
        uint8_t const mixed = kKeyTable.v[(state >> 24) ^ kKeyTable.v[(seedA >> (i % 4 * 8)) & 0xFF]];
        // The modulus keeps the pick among the characters left. It falls from 66 to 3 over the 64
        // rounds, so it is never 0.
        unsigned const pick = (mixed ^ (state >> 8)) % left;
        keyText[i] = pool[pick];
        // Without repetition: the picked character leaves the pool.
        pool[pick] = pool[left - 1];
        --left;
    }
    keyText[64] = 0;
    // Four key characters, chosen by the low 12 bits of each seed; a seedA of 200 picks indices
    // 200 & 63 = 8 and 200 >> 6 = 3.
    keyWord = static_cast<uint32_t>(static_cast<uint8_t>(keyText[seedA & 63])) |
              static_cast<uint32_t>(static_cast<uint8_t>(keyText[(seedA >> 6) & 63])) << 8 |
              static_cast<uint32_t>(static_cast<uint8_t>(keyText[seedB & 63])) << 16 |
              static_cast<uint32_t>(static_cast<uint8_t>(keyText[(seedB >> 6) & 63])) << 24;
}

void Comms::Scramble(unsigned char* p, unsigned n, unsigned slot) const
{
    ApplyScramble(p, n, slot, false);
}

void Comms::Unscramble(unsigned char* p, unsigned n, unsigned slot) const
{
    ApplyScramble(p, n, slot, true);
}

// Changes the bytes in place, and only in connection mode 2 with a device in the slot. Every step
// is an XOR and undoes itself, so receiving needs just the same steps in reverse order.
void Comms::ApplyScramble(unsigned char* p, unsigned n, unsigned slot, bool receiving) const
{
    if (m_connectionMode != 2 || slot >= kMaxDevices || !m_devices[slot] || n == 0)
        return;
    DeviceDetails const& d = *m_devices[slot];
    uint8_t const k = static_cast<uint8_t>(~(d.keyWord & 0xFF));
    auto const keyStep = [&] {
        for (unsigned i = 0; i < n; ++i)
            p[i] ^= k;
    };
    // Leaves the first byte as it is, so the receiver can use it to undo the step: after 0x01, a
    // 0x02 becomes 0x02 ^ 0xFE = 0xFC, and the same XOR restores it.
    auto const firstByteStep = [&] {
        for (unsigned i = 1; i < n; ++i)
            p[i] ^= static_cast<uint8_t>(~p[0]);
    };
    // A modulus of 0 (mode 3 with a first byte that is a multiple of 60) gives no key index:
    // the step is skipped, the same on both ends.
    auto const textStep = [&](unsigned from, unsigned mod) {
        if (mod)
            for (unsigned i = from; i < n; ++i)
                p[i] ^= static_cast<uint8_t>(~d.keyText[i % mod]);
    };
    switch (m_scrambleMode) {
    case kScrambleKeyAndFirstByte:
        // The key step also changes the first byte, so it must be undone before that byte can
        // serve the other step.
        if (receiving) {
            keyStep();
            firstByteStep();
        } else {
            firstByteStep();
            keyStep();
        }
        break;
    case kScrambleText:
        textStep(0, 60);
        break;
    case kScrambleKeyAndText:
        // The text step uses the first byte as it travels, so it comes last on sending.
        if (receiving) {
            // Starting at index 1 keeps the first byte the same on both ends. A value of 125 gives
            // 125 % 60 = 5, so the first five key characters repeat over the payload.
            textStep(1, p[0] % 60u);
            keyStep();
        } else {
            keyStep();
            textStep(1, p[0] % 60u);
        }
        break;
    default:
        break;
    }
}
