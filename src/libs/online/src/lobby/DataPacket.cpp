/*
 * Frames a message body for the wire as a two-byte big-endian length followed by the body, and
 * takes such a frame apart again, reaching the body through the message accessors.
 */
#include "online/lobby/DataPacket.h"

#include <vnf/base/ByteReader.h>
#include <vnf/base/ByteWriter.h>

#include <cstdint>
#include <cstring>

namespace online {

void DataPacket::setIP(char* ip)
{
    m_ip.reset();
    if (ip == nullptr)
        return;
    size_t const n = std::strlen(ip);
    m_ip.reset(new char[n + 1]);
    std::memcpy(m_ip.get(), ip, n + 1);
}

// On entry length is the room in out, on success the size of the frame; on refusal both stay as
// they were.
int DataPacket::Packet2String(char* out, int& length)
{
    int const n = getMessageLen();
    // Two length bytes cannot say more than 0xFFFF; a buffer too short gets nothing at all.
    if (out == nullptr || n < 0 || n > 0xFFFF || length < n + 2)
        return 0;
    vnf::ByteWriter(out, static_cast<size_t>(n) + 2)
        .u16be(static_cast<std::uint16_t>(n))
        .bytes(getMessageBody(), static_cast<size_t>(n));
    length = n + 2;
    return 1;
}

// Returns the bytes consumed, so 00 03 and three body bytes give 5; incomplete and refused input
// both give -1.
int DataPacket::String2Packet(char* bytes, int length)
{
    if (bytes == nullptr || length < 2)
        return -1;
    short const m = vnf::ByteReader(bytes, 2).i16be();
    if (m < 0 || length < m + 2 || !setMessageBody(reinterpret_cast<unsigned char*>(bytes) + 2, m))
        return -1;
    return m + 2;
}

} // namespace online
