/*
 * Stores a message body in a fixed buffer with an append end and a separate read position. The add
 * methods check for room and write through Put, while the get methods read through Take in the
 * same order the values were added, since nothing in the buffer marks their types. Both kinds
 * return 1 on success and 0 on failure. Integers and length prefixes of more than one byte go high
 * byte first, floats and wide characters low byte first.
 */
#include "online/DefaultDataPacket.h"

#include <cstring>

DefaultDataPacket::DefaultDataPacket() = default;

DefaultDataPacket::DefaultDataPacket(DataPacket* other)
{
    if (other == nullptr)
        return;
    m_dataType = other->getDataType();
    setMessageBody(other->getMessageBody(), other->getMessageLen());
}

// Does not check for room itself, so every caller must test Fits first. For value 258 and width 2,
// big-endian order writes 1 then 2, the other order 2 then 1.
void DefaultDataPacket::Put(unsigned value, int width, bool bigEndian)
{
    for (int i = 0; i < width; ++i) {
        int const shift = bigEndian ? 8 * (width - 1 - i) : 8 * i;
        m_buffer[m_length + i] = static_cast<unsigned char>(value >> shift);
    }
    m_length += width;
}

bool DefaultDataPacket::Take(unsigned& value, int width, bool bigEndian)
{
    value = 0;
    // A short read leaves the position alone and the value 0, so a failed numeric getter gives its
    // caller zero.
    if (m_length - m_position < width)
        return false;
    for (int i = 0; i < width; ++i) {
        int const shift = bigEndian ? 8 * (width - 1 - i) : 8 * i;
        value |= static_cast<unsigned>(m_buffer[m_position + i]) << shift;
    }
    m_position += width;
    return true;
}

int DefaultDataPacket::addByte(unsigned char value)
{
    if (!Fits(1))
        return 0;
    Put(value, 1, true);
    return 1;
}

int DefaultDataPacket::getByte(unsigned char& value)
{
    unsigned v = 0;
    bool const ok = Take(v, 1, true);
    value = static_cast<unsigned char>(v);
    return ok ? 1 : 0;
}

int DefaultDataPacket::addInt(int value)
{
    if (!Fits(4))
        return 0;
    Put(static_cast<unsigned>(value), 4, true);
    return 1;
}

int DefaultDataPacket::getInt(int& value)
{
    unsigned v = 0;
    bool const ok = Take(v, 4, true);
    value = static_cast<int>(v);
    return ok ? 1 : 0;
}

int DefaultDataPacket::addFloat(float value)
{
    if (!Fits(4))
        return 0;
    unsigned bits = 0;
    // Copies the bit pattern, as a cast would convert the number and lose its fraction.
    std::memcpy(&bits, &value, 4);
    Put(bits, 4, false);
    return 1;
}

int DefaultDataPacket::getFloat(float& value)
{
    unsigned bits = 0;
    bool const ok = Take(bits, 4, false);
    std::memcpy(&value, &bits, 4);
    return ok ? 1 : 0;
}

int DefaultDataPacket::addShort(short value)
{
    if (!Fits(2))
        return 0;
    Put(static_cast<unsigned short>(value), 2, true);
    return 1;
}

int DefaultDataPacket::getShort(short& value)
{
    unsigned v = 0;
    bool const ok = Take(v, 2, true);
    value = static_cast<short>(v);
    return ok ? 1 : 0;
}

int DefaultDataPacket::addByteLenString(char const* text, unsigned char length)
{
    if (!Fits(1 + length))
        return 0;
    Put(length, 1, true);
    // A null text leaves its bytes as they are (zero in a fresh packet).
    if (text != nullptr)
        std::memcpy(m_buffer + m_length, text, length);
    m_length += length;
    return 1;
}

// On success the caller owns the new array and must free it with delete[]. On failure text and
// length are left untouched, and the position goes back before the length byte so the read can be
// tried again.
int DefaultDataPacket::getByteLenString(char*& text, unsigned char& length)
{
    int const start = m_position;
    unsigned n = 0;
    if (!Take(n, 1, true))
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

int DefaultDataPacket::addByteLenWideString(wchar_t const* text, unsigned char length)
{
    // Each character takes 4 bytes whatever the size of wchar_t, so 255 characters need 1021 bytes
    // with the length byte.
    if (!Fits(1 + 4 * length))
        return 0;
    Put(length, 1, true);
    for (int i = 0; i < length; ++i)
        Put(text != nullptr ? static_cast<unsigned>(text[i]) : 0u, 4, false);
    return 1;
}

int DefaultDataPacket::getByteLenWideString(wchar_t*& text, unsigned char& length)
{
    int const start = m_position;
    unsigned n = 0;
    if (!Take(n, 1, true))
        return 0;
    if (m_length - m_position < static_cast<int>(4 * n)) {
        m_position = start;
        return 0;
    }
    text = new wchar_t[n + 1];
    for (unsigned i = 0; i < n; ++i) {
        unsigned c = 0;
        // Cannot run short, because the check above has already found 4 bytes for every character.
        Take(c, 4, false);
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
    if (n < 0 || !Fits(2 + n))
        return 0;
    // The nested body gets a two-byte length, so 300 is written as 1 and 44.
    Put(static_cast<unsigned>(n), 2, true);
    if (n > 0)
        std::memcpy(m_buffer + m_length, other->getMessageBody(), static_cast<size_t>(n));
    m_length += n;
    return 1;
}

int DefaultDataPacket::getPacket(DataPacket*& out)
{
    out = nullptr;
    int const start = m_position;
    unsigned n = 0;
    if (!Take(n, 2, true))
        return 0;
    if (m_length - m_position < static_cast<int>(n)) {
        m_position = start;
        return 0;
    }
    auto* packet = new DefaultDataPacket;
    // The result needs no check: the nested length is no more than what this packet holds, so it
    // fits a packet of the same capacity. The caller owns the new packet.
    packet->setMessageBody(m_buffer + m_position, static_cast<int>(n));
    m_position += static_cast<int>(n);
    out = packet;
    return 1;
}

int DefaultDataPacket::setMessageBody(unsigned char* bytes, int length)
{
    // A refused body leaves the old content and read position as they were. Null is accepted only
    // with length 0, which empties the packet.
    if (length < 0 || length > kCapacity || (bytes == nullptr && length > 0))
        return 0;
    // memmove allows the source to lie inside this packet's own buffer.
    if (length > 0)
        std::memmove(m_buffer, bytes, static_cast<size_t>(length));
    m_length = length;
    m_position = 0;
    return 1;
}

