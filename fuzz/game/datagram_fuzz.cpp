// Match-transport datagrams from anyone: the first byte picks the role and scrambling of the
// receiving transport, the rest is handed over as one datagram. Nothing may be read outside
// it, and nothing queued may be longer than the largest game payload.
#include "Multiplayer/Net/Comms.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Comms comms;
    uint8_t const setup = data[0];
    comms.m_host = setup & 1;
    comms.m_connectionMode = setup & 2 ? 2 : 0;
    comms.m_scrambleMode = (setup >> 2) & 3;
    comms.AddDevice(new DeviceDetails, 0, false, false);
    comms.m_connectedSlot[0] = 1;
    comms.m_connectedCount = 1;
    comms.m_connected = true;
    // The same datagram twice: the second pass meets the state the first one left.
    for (int pass = 0; pass < 2; ++pass)
        comms.OnDataRecv(data + 1, static_cast<unsigned>(size - 1), 0);
    unsigned len = 0;
    unsigned char slot = 0;
    while (unsigned char* p = comms.GetCustomMessageInQueue(len, slot)) {
        if (len > Comms::kMaxPayload || slot != 0)
            std::abort();
        (void)p;
    }
    if (comms.ReceivedCount(0) > Comms::kWindow)
        std::abort();
    comms.update();
    return 0;
}
