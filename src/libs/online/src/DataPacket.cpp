/*
 * Converts a packet to and from its wire form, a two-byte length with the high byte first and then
 * the body.
 */
#include "online/DataPacket.h"

#include <cstring>

void DataPacket::setIP(char* ip)
{
    m_ip.reset();
    if (ip == nullptr)
        return;
    size_t const n = std::strlen(ip);
    m_ip.reset(new char[n + 1]);
    std::memcpy(m_ip.get(), ip, n + 1);
}

int DataPacket::Packet2String(char* out, int& length)
{
    int const n = getMessageLen();
    if (out == nullptr || n < 0)
        return 0;
    // The caller's buffer must have room for the body plus 2 bytes.
    out[0] = static_cast<char>(n >> 8);
    out[1] = static_cast<char>(n);
    if (n > 0)
        std::memcpy(out + 2, getMessageBody(), static_cast<size_t>(n));
    length = n + 2;
    return 1;
}

int DataPacket::String2Packet(char* bytes, int length)
{
    if (bytes == nullptr || length < 2)
        return -1;
    // The unsigned casts stop sign extension: bytes 1 and 2 give 258, so 260 bytes must be
    // present, and 260 is returned as the amount consumed.
    short const m = static_cast<short>(static_cast<unsigned char>(bytes[0]) << 8 | static_cast<unsigned char>(bytes[1]));
    if (m < 0 || length < m + 2 || !setMessageBody(reinterpret_cast<unsigned char*>(bytes) + 2, m))
        return -1;
    return m + 2;
}
