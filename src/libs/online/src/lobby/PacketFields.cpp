/*
 * Copies text and blob fields of a packet into strings, freeing the arrays the packet hands out.
 */
#include "online/lobby/PacketFields.h"

#include <cstring>

namespace online {

bool ReadText(DataPacket* packet, std::string& out)
{
    char* text = nullptr;
    // The -1 survives a failed read, while an empty text sets 0, so the return can count empty as
    // success.
    short n = -1;
    int const got = packet->getShortLenString(text, n);
    out = got && text ? std::string(text, static_cast<size_t>(n)) : std::string();
    delete[] text;
    return got || n == 0;
}

std::string ReadBlob(DataPacket* packet)
{
    char* data = nullptr;
    short n = 0;
    packet->getBlob(data, n);
    // The string ends at the blob's first zero byte.
    std::string const out = data ? std::string(data, std::strlen(data)) : std::string();
    delete[] data;
    return out;
}

} // namespace online
