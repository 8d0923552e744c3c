#pragma once
// The peer transport of a multiplayer match. It keeps up to 32 peer devices in slots and
// carries small game messages between the host and its clients over an unreliable datagram
// link, adding optional reliability (sequence numbers, acknowledgements, a 32-packet send
// window, resends), the connection handshake and round-trip measurement.
//
// No sockets here: what leaves goes through SendData, what arrives is handed to OnDataRecv by
// the concrete link. Frame thread only; nothing is locked.
//
// The payload scrambling is obfuscation, not protection: its seeds travel in clear.
#include "Multiplayer/Net/DeviceDetails.h"
#include "Multiplayer/Net/PacketData.h"
#include "Multiplayer/Net/PacketInfo.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

// Message types of the transport; the first byte of every message.
enum MpMessageType : uint8_t {
    MP_MSG_PING = 1,
    MP_MSG_ACK = 2,
    MP_MSG_CONNECT_REQUEST = 3,
    MP_MSG_ACCEPT = 4,
    MP_MSG_REFUSED = 5,
    MP_MSG_START = 6,
    MP_MSG_GAME = 7,
};

// Message lengths by type (type byte included); a game message carries its own.
extern uint8_t const MP_MESSAGES_LENGTHS[8];

class Comms {
public:
    static constexpr unsigned kMaxDevices = 32;
    static constexpr uint8_t kAllSlots = 255;
    static constexpr unsigned kHeaderSize = 13;
    static constexpr unsigned kMaxPacket = 1023;
    static constexpr unsigned kMaxMessage = kMaxPacket - kHeaderSize;
    static constexpr unsigned kMaxPayload = kMaxMessage - 3;
    static constexpr unsigned kQueueSize = 128;
    static constexpr unsigned kWindow = 32;
    static constexpr uint32_t kResendMs = 500;
    static constexpr uint32_t kAckMs = 200;
    static constexpr uint32_t kDiscoveryMs = 250;
    // Sequenced packets one slot may have waiting; beyond this the sender is refused instead
    // of growing without bound behind a peer that never acknowledges.
    static constexpr unsigned kMaxResendEntries = 512;
    static constexpr uint16_t kDefaultPort = 7893;

    Comms();
    virtual ~Comms();
    Comms(Comms const&) = delete;
    Comms& operator=(Comms const&) = delete;

    virtual bool update();
    virtual bool DiscoverServers() { return true; }
    virtual bool StartServer(bool) { return true; }
    virtual bool StartClient() { return true; }
    virtual bool SendData(unsigned char* data, unsigned len, unsigned char slot, bool reliable);
    virtual char* GetLocalDeviceName() { return m_localDeviceName.get(); }
    virtual void SetLocalDeviceName(char*) {}
    virtual bool Connect(int slot);
    virtual bool Connect(char* address);
    virtual void Disconnect(int slot);
    virtual void ConnectionClosedWith(unsigned slot);
    virtual bool IsConnectionAvailable() { return true; }
    virtual void ResetAllConnectionTime() {}
    virtual bool IsActive() { return true; }
    virtual bool GetPowerState() { return true; }
    virtual void SetPowerState(bool) {}
    // Takes ownership of details when it succeeds.
    virtual bool AddDevice(DeviceDetails* details, int slot, bool replace, bool byName);
    virtual void RemoveDevice(unsigned slot);
    virtual void RemoveClient(unsigned i);
    virtual void StartUnblockingConnect(int) {}
    virtual bool UpdateUnblockingConnect() { return true; }
    virtual bool IsUnblockingConnectError() { return false; }

    // A datagram from the peer in slot; false when the queue refused a game message.
    bool OnDataRecv(unsigned char const* data, unsigned len, unsigned slot);

    // Sends one message (type byte first) to a slot or to all (255). False when the message
    // is malformed or a slot's resend list is full.
    bool PutMessageInQueue(unsigned char const* message, unsigned len, unsigned char slot, bool reliable);
    bool PutCustomMessageInQueue(unsigned char const* payload, unsigned len, unsigned char slot, bool reliable);
    unsigned char* GetCustomMessageInQueue(unsigned& len, unsigned char& slot);
    void RequeueCustomMessage(unsigned char* payload, unsigned len, unsigned char slot);
    void ResetQueue();
    uint32_t QueueWriteIndex() const { return m_queueWrite; }
    uint32_t QueueReadIndex() const { return m_queueRead; }

    // Host: one ping to every connected slot; the link calls it once a second.
    void SendPings();
    // Client: the answer to the host's last ping, sent again (the host takes the time of any
    // datagram of its peer; the stale counter leaves its round-trip figure alone).
    void SendPingAnswer();

    int GetConnectionId();
    int ClientIdToConnectionId(int slot) const;
    int ConnectionIdToClientId(int id) const;
    unsigned GetDevicesNo() const { return m_deviceCount; }
    unsigned CountNumDevices() const;
    void MoveDeviceToSlotZero(int slot);
    void UpdateServerDiscoveredList();

    DeviceDetails* Device(unsigned slot) const { return slot < kMaxDevices ? m_devices[slot].get() : nullptr; }
    size_t ResendCount(unsigned slot) const { return slot < kMaxDevices ? m_resend[slot].size() : 0; }
    size_t ReceivedCount(unsigned slot) const { return slot < kMaxDevices ? m_received[slot].size() : 0; }
    // Datagrams from the slot that were cut short or carried an unknown type.
    uint32_t MalformedCount(unsigned slot) const { return slot < kMaxDevices ? m_malformed[slot] : 0; }

    // The handshake's key derivation, the same on both ends.
    static void DeriveKeys(uint32_t seedA, uint32_t seedB, char keyText[65], uint32_t& keyWord);
    // Payload scrambling for a slot (does nothing outside online mode or without a device).
    void Scramble(unsigned char* p, unsigned n, unsigned slot) const;
    void Unscramble(unsigned char* p, unsigned n, unsigned slot) const;

    // State read and written by the link, the menus and the application.
    char m_hostAddress[1024] = {};
    uint16_t m_port = kDefaultPort;
    uint32_t m_discoveryToken;
    uint8_t m_reserved[2] = {};
    uint32_t m_lastPingTime = 0;
    uint8_t m_connectedSlot[kMaxDevices] = {};
    int32_t m_roundTrip[kMaxDevices] = {};
    uint32_t m_pingSentTime[kMaxDevices] = {};
    uint32_t m_pingCounter = 0;
    // Client: the counter of the host's last ping, echoed by the keep-alive of a loading client.
    uint32_t m_pingHeard = 0;
    uint32_t m_deviceCount = 0;
    uint32_t m_clientCount = 0;
    uint32_t m_connectedCount = 0;
    uint32_t m_lastAckTime[kMaxDevices] = {};
    uint32_t m_lastDiscoveryTime = 0;
    uint8_t m_replied[kMaxDevices] = {};
    // 0 local network, 2 online.
    int32_t m_connectionMode = 0;
    bool m_connecting = false;
    bool m_connected = false;
    bool m_host = false;
    uint32_t m_lastReceiveTime[kMaxDevices] = {};
    char m_clientNames[12][16] = {};
    bool m_connectRequestSent = false;
    int32_t m_wifiLost = 0;
    int32_t m_connectionId = -1;
    // How a game message is scrambled per peer; a client takes the host's mode. The modes above
    // the first need the peer's key text.
    enum ScrambleMode : int32_t { kScrambleNone = 0, kScrambleKeyAndFirstByte = 1, kScrambleText = 2, kScrambleKeyAndText = 3 };
    int32_t m_scrambleMode = kScrambleKeyAndFirstByte;

protected:
    static uint32_t Now();
    // Marks a slot connected: the flag set, connecting over, one more connected peer.
    void Connected(unsigned slot);

private:
    struct QueueEntry {
        uint8_t slot;
        uint8_t data[1024];
        uint32_t length;
    };

    bool SendTo(unsigned char const* message, unsigned len, unsigned slot, bool reliable);
    uint32_t AckMask(unsigned slot) const;
    void RemoveAcked(unsigned slot, uint32_t base, uint32_t mask);
    // False for a duplicate (already received or older than everything kept).
    bool RecordReceived(unsigned slot, uint32_t sequence);
    void NoteMalformed(unsigned slot, size_t offset);
    void ApplyScramble(unsigned char* p, unsigned n, unsigned slot, bool receiving) const;
    bool QueueFull() const { return (m_queueWrite + 1) % kQueueSize == m_queueRead; }
    bool Enqueue(unsigned char const* message, unsigned len, unsigned slot);
    void HandleMessage(unsigned char const* msg, unsigned len, unsigned slot, bool& refused);
    void Compact();

    std::unique_ptr<char[]> m_localDeviceName;
    std::unique_ptr<DeviceDetails> m_devices[kMaxDevices];
    std::unique_ptr<QueueEntry[]> m_queue;
    uint32_t m_queueRead = 0;
    uint32_t m_queueWrite = 0;
    uint32_t m_nextSequence = 0;
    uint32_t m_highestReceived[kMaxDevices] = {};
    std::deque<PacketData> m_resend[kMaxDevices];
    std::vector<PacketInfo> m_received[kMaxDevices];
    uint32_t m_malformed[kMaxDevices] = {};
};
