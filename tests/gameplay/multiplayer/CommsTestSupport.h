#pragma once
// A transport whose datagrams are recorded instead of sent, and a fake clock.
#include "Core/SystemTime.h"
#include "Multiplayer/Net/Comms.h"

#include <cstdint>
#include <vector>

namespace commstest {

inline int32_t gNowMs = 1000;
inline int32_t FakeNow()
{
    return gNowMs;
}

// Installs the fake clock for a test's lifetime.
struct FakeClock {
    SystemTimeSource old;
    FakeClock(int32_t start = 1000) : old(SetSystemTimeSource(&FakeNow)) { gNowMs = start; }
    ~FakeClock() { SetSystemTimeSource(old); }
    void Advance(int32_t ms) { gNowMs += ms; }
};

struct Sent {
    std::vector<uint8_t> bytes;
    unsigned slot;
};

class RecordingComms : public Comms {
public:
    bool SendData(unsigned char* data, unsigned len, unsigned char slot, bool) override
    {
        sent.push_back({std::vector<uint8_t>(data, data + len), slot});
        return true;
    }
    // A connected peer in slot.
    void Join(unsigned slot)
    {
        AddDevice(new DeviceDetails, static_cast<int>(slot), false, false);
        m_connectedSlot[slot] = 1;
        ++m_connectedCount;
        m_connected = true;
    }
    std::vector<Sent> sent;
};

} // namespace commstest
