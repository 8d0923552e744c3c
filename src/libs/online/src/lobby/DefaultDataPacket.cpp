/*
 * Builds and reads messages in a fixed buffer of kCapacity bytes. Adders append at m_length while
 * getters advance a separate m_position, so a packet can be read from the start while it is still
 * being filled. Integers and counts are stored big-endian, floats and wide characters are not. An
 * add that does not fit, or a read past m_length, answers 0 and leaves both marks where they were.
 */
#include "online/lobby/DefaultDataPacket.h"

#include <vnf/base/ByteReader.h>
#include <vnf/base/ByteWriter.h>

#include <cstring>

namespace online {

DefaultDataPacket::DefaultDataPacket() = default;

DefaultDataPacket::DefaultDataPacket(DataPacket* other)
{
    if (other == nullptr)
        return;
    m_dataType = other->getDataType();
    setMessageBody(other->getMessageBody(), other->getMessageLen());
}

// Refuses before writing if n bytes do not fit, and moves m_length only after the writer reports
// success, so a failed add does not become part of the message.
template <class Write>
int DefaultDataPacket::put(int n, Write write)
{
    if (!fits(n))
        return 0;
    vnf::ByteWriter out(m_buffer + m_length, static_cast<size_t>(kCapacity - m_length));
    write(out);
    if (!out.ok())
        return 0;
    m_length += static_cast<int>(out.size());
    return 1;
}

// Reads 1, 2 or 4 bytes, any other width being taken as 4. On failure value is 0 and m_position
// stays, which is what lets the getters hand back a zero.
bool DefaultDataPacket::take(unsigned& value, int width, bool bigEndian)
{
    value = 0;
    if (m_position < 0 || m_position > m_length)
        return false;
    vnf::ByteReader in(m_buffer + m_position, static_cast<size_t>(m_length - m_position));
    unsigned v = 0;
    if (width == 1)
        v = in.u8();
    else if (width == 2)
        v = bigEndian ? in.u16be() : in.u16();
    else
        v = bigEndian ? in.u32be() : in.u32();
    if (!in.ok())
        return false;
    value = v;
    m_position += width;
    return true;
}

int DefaultDataPacket::addByte(unsigned char value)
{
    return put(1, [&](vnf::ByteWriter& out) { out.u8(value); });
}

int DefaultDataPacket::getByte(unsigned char& value)
{
    unsigned v = 0;
    bool const ok = take(v, 1, true);
    value = static_cast<unsigned char>(v);
    return ok ? 1 : 0;
}

int DefaultDataPacket::addInt(int value)
{
    return put(4, [&](vnf::ByteWriter& out) { out.i32be(value); });
}

int DefaultDataPacket::getInt(int& value)
{
    unsigned v = 0;
    bool const ok = take(v, 4, true);
    value = static_cast<int>(v);
    return ok ? 1 : 0;
}

int DefaultDataPacket::addFloat(float value)
{
    return put(4, [&](vnf::ByteWriter& out) { out.f32(value); });
}

int DefaultDataPacket::getFloat(float& value)
{
    // The float is read as a raw 32-bit pattern and copied bit by bit, which avoids a numeric
    // conversion; after a failed read the pattern is 0, giving 0.0.
    unsigned bits = 0;
    bool const ok = take(bits, 4, false);
    std::memcpy(&value, &bits, 4);
    return ok ? 1 : 0;
}

int DefaultDataPacket::addShort(short value)
{
    return put(2, [&](vnf::ByteWriter& out) { out.i16be(value); });
}

int DefaultDataPacket::getShort(short& value)
{
    unsigned v = 0;
    bool const ok = take(v, 2, true);
    value = static_cast<short>(v);
    return ok ? 1 : 0;
}

int DefaultDataPacket::addByteLenString(char const* text, unsigned char length)
{
    // Checks the full size up front, since the null case below works in two steps and must not
    // stop after the length byte. A null text of length 5 still takes 6 bytes.
    if (!fits(1 + length))
        return 0;
    if (text != nullptr)
        return put(1 + length, [&](vnf::ByteWriter& out) { out.u8(length).bytes(text, length); });
    // A null text leaves its bytes as they are (zero in a fresh packet).
    put(1, [&](vnf::ByteWriter& out) { out.u8(length); });
    m_length += length;
    return 1;
}

// On success text is a new zero-terminated array for the caller to free with delete[], even when
// the length is 0. On failure text and length are untouched and the cursor is back at the length
// byte.
int DefaultDataPacket::getByteLenString(char*& text, unsigned char& length)
{
    int const start = m_position;
    unsigned n = 0;
    if (!take(n, 1, true))
        return 0;
    if (m_length - m_position < static_cast<int>(n)) {
        m_position = start;
        return 0;
    }
    text = new char[n + 1];
    std::memcpy(text, m_buffer + m_position, n);
    text[n] = 0;
    length = static_cast<unsigned char>(n);
    m_position += static_cast<int>(n);
    return 1;
}

// Each character takes four bytes whatever the size of wchar_t on the platform, so 3 characters
// need 1 + 12 = 13 bytes. A null text writes zeros in their place.
int DefaultDataPacket::addByteLenWideString(wchar_t const* text, unsigned char length)
{
    return put(1 + 4 * length, [&](vnf::ByteWriter& out) {
        out.u8(length);
        for (int i = 0; i < length; ++i)
            out.u32(text != nullptr ? static_cast<std::uint32_t>(text[i]) : 0u);
    });
}

int DefaultDataPacket::getByteLenWideString(wchar_t*& text, unsigned char& length)
{
    int const start = m_position;
    unsigned n = 0;
    if (!take(n, 1, true))
        return 0;
    // Checking all characters at once means the reads in the loop below cannot run out halfway,
    // after the array has been allocated.
    if (m_length - m_position < static_cast<int>(4 * n)) {
        m_position = start;
        return 0;
    }
    text = new wchar_t[n + 1];
    for (unsigned i = 0; i < n; ++i) {
        unsigned c = 0;
        take(c, 4, false);
        text[i] = static_cast<wchar_t>(c);
    }
    text[n] = 0;
    length = static_cast<unsigned char>(n);
    return 1;
}

int DefaultDataPacket::addPacket(DataPacket* other)
{
    if (other == nullptr)
        return 0;
    int const n = other->getMessageLen();
    if (n < 0)
        return 0;
    return put(2 + n, [&](vnf::ByteWriter& out) {
        out.u16be(static_cast<std::uint16_t>(n)).bytes(other->getMessageBody(), static_cast<size_t>(n));
    });
}

// The nested packet is an independent copy owned by the caller. Its body lies within this packet's
// length, so it also fits the same fixed capacity.
int DefaultDataPacket::getPacket(DataPacket*& out)
{
    out = nullptr;
    int const start = m_position;
    unsigned n = 0;
    if (!take(n, 2, true))
        return 0;
    if (m_length - m_position < static_cast<int>(n)) {
        m_position = start;
        return 0;
    }
    auto* packet = new DefaultDataPacket;
    packet->setMessageBody(m_buffer + m_position, static_cast<int>(n));
    m_position += static_cast<int>(n);
    out = packet;
    return 1;
}

int DefaultDataPacket::setMessageBody(unsigned char* bytes, int length)
{
    if (length < 0 || length > kCapacity || (bytes == nullptr && length > 0))
        return 0;
    // memmove allows bytes to point into this packet's own buffer. A refused body leaves the old
    // contents and both marks in place.
    if (length > 0)
        std::memmove(m_buffer, bytes, static_cast<size_t>(length));
    m_length = length;
    m_position = 0;
    return 1;
}


} // namespace online
