// Discovery replies from anyone: the first four bytes are the token the reader expects, the
// rest is the reply. What is kept may never be longer than the reply itself.
#include "Multiplayer/Net/CWlanIPhone.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    uint32_t const token = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                           static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
    CWlanIPhone::DiscoveryReply reply;
    if (CWlanIPhone::ParseDiscoveryReply(data, size, token, reply) &&
        (reply.matchSettings.size() + reply.name.size() + 10 > size || reply.name.size() > 255))
        std::abort();
    return 0;
}
