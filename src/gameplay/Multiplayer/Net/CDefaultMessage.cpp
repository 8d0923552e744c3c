/*
 * Builds and reads a message of big-endian fields behind a 16-bit length header, in one buffer
 * that grows on demand. A single cursor serves both directions: the add methods write at it
 * through Put, the get methods read from it up to m_length. packMessage must follow the last add,
 * as it sets the length and the header. setMessageBody takes in a received message and leaves the
 * cursor at its first field.
 */
#include "Multiplayer/Net/CDefaultMessage.h"

#include "vnf/base/ByteReader.h"
#include "vnf/base/ByteWriter.h"

#include <cstring>

bool CDefaultMessage::sm_bIsHostBigEndian = CDefaultMessage::isHostBigEndian();

CDefaultMessage::CDefaultMessage() : m_buffer(new unsigned char[kInitialCapacity]())
{
}

// Copies the packed bytes only. An unpacked source reports length 0, which setMessageBody refuses,
// so the copy then stays a new, empty message.
CDefaultMessage::CDefaultMessage(CMessage& other) : CDefaultMessage()
{
    setMessageBody(other.getMessageBody(), other.getMessageLen());
}

bool CDefaultMessage::WillBeOverflow(int size)
{
    return size < 0 || m_cursor + size > m_capacity;
}

// Doubles the buffer up to the maximum and keeps its contents. With a maximum of 1000, a capacity
// of 300 grows to 600, then to 1000, and then the call fails.
bool CDefaultMessage::AllocateMoreMomery()
{
    if (m_capacity >= m_maxCapacity)
        return false;
    int const grown = m_capacity * 2 > m_maxCapacity ? m_maxCapacity : m_capacity * 2;
    std::unique_ptr<unsigned char[]> bigger(new unsigned char[grown]());
    std::memcpy(bigger.get(), m_buffer.get(), static_cast<size_t>(m_capacity));
    m_buffer = std::move(bigger);
    m_capacity = static_cast<short>(grown);
    return true;
}

// Grows until size more bytes fit after the cursor. A failure may leave a larger buffer, but the
// contents and the cursor are unchanged.
bool CDefaultMessage::Reserve(int size)
{
    if (size < 0)
        return false;
    while (WillBeOverflow(size))
        if (!AllocateMoreMomery())
            return false;
    return true;
}

// Writes one field and moves the cursor only if all of it fitted, so a failed add does not become
// part of the message.
template <class Write>
bool CDefaultMessage::Put(int size, Write write)
{
    if (!Reserve(size))
        return false;
    vnf::ByteWriter out(m_buffer.get() + m_cursor, static_cast<size_t>(m_capacity - m_cursor));
    write(out);
    if (!out.ok())
        return false;
    m_cursor = static_cast<short>(m_cursor + out.size());
    return true;
}

// Reads 1, 2 or 4 bytes. On failure the value is 0 and the cursor stays, so the caller can tell a
// short message from its return value.
bool CDefaultMessage::GetBigEndian(uint32_t& value, int width)
{
    value = 0;
    if (m_cursor < 0 || m_cursor > m_length)
        return false;
    vnf::ByteReader in(m_buffer.get() + m_cursor, static_cast<size_t>(m_length - m_cursor));
    uint32_t const v = width == 1 ? in.u8() : width == 2 ? in.u16be() : in.u32be();
    if (!in.ok())
        return false;
    value = v;
    m_cursor = static_cast<short>(m_cursor + width);
    return true;
}

bool CDefaultMessage::addByte(unsigned char value)
{
    return Put(1, [&](vnf::ByteWriter& out) { out.u8(value); });
}

bool CDefaultMessage::getByte(unsigned char& value)
{
    uint32_t v = 0;
    bool const ok = GetBigEndian(v, 1);
    value = static_cast<unsigned char>(v);
    return ok;
}

bool CDefaultMessage::addInt(int value)
{
    return Put(4, [&](vnf::ByteWriter& out) { out.i32be(value); });
}

bool CDefaultMessage::getInt(int& value)
{
    uint32_t v = 0;
    bool const ok = GetBigEndian(v, 4);
    value = static_cast<int>(v);
    return ok;
}

bool CDefaultMessage::addFloat(float value)
{
    return Put(4, [&](vnf::ByteWriter& out) { out.f32be(value); });
}

bool CDefaultMessage::getFloat(float& value)
{
    uint32_t bits = 0;
    bool const ok = GetBigEndian(bits, 4);
    std::memcpy(&value, &bits, sizeof value);
    return ok;
}

bool CDefaultMessage::addShort(short value)
{
    return Put(2, [&](vnf::ByteWriter& out) { out.i16be(value); });
}

bool CDefaultMessage::getShort(short& value)
{
    uint32_t v = 0;
    bool const ok = GetBigEndian(v, 2);
    // The cast restores the sign: 0xFFFE on the wire comes back as -2.
    value = static_cast<short>(v);
    return ok;
}

bool CDefaultMessage::addShort(unsigned short value)
{
    return Put(2, [&](vnf::ByteWriter& out) { out.u16be(value); });
}

bool CDefaultMessage::getShort(unsigned short& value)
{
    uint32_t v = 0;
    bool const ok = GetBigEndian(v, 2);
    value = static_cast<unsigned short>(v);
    return ok;
}

bool CDefaultMessage::AddCounted(char const* data, short length)
{
    // A null text or a negative length is written as an empty field.
    if (data == nullptr || length < 0)
        length = 0;
    // The length and the bytes go through one Put, so a field is added whole or not at all.
    return Put(2 + length, [&](vnf::ByteWriter& out) {
        out.u16be(static_cast<uint16_t>(length)).bytes(data, static_cast<size_t>(length));
    });
}

// On success the caller owns the array and frees it with delete[]. It holds one extra zero byte
// that length does not count, so text can be used as a C string and an empty field is still a
// non-null array.
bool CDefaultMessage::GetCounted(char*& data, short& length)
{
    data = nullptr;
    length = 0;
    short const start = m_cursor;
    uint32_t n = 0;
    if (!GetBigEndian(n, 2))
        return false;
    // The length is checked against what the message still holds before anything is made.
    if (n > 0x7fffu || static_cast<int>(n) > m_length - m_cursor) {
        // Steps back over the length already read, so a refused field leaves the cursor where it
        // was.
        m_cursor = start;
        return false;
    }
    data = new char[n + 1];
    if (n > 0)
        std::memcpy(data, m_buffer.get() + m_cursor, n);
    data[n] = 0;
    length = static_cast<short>(n);
    m_cursor = static_cast<short>(m_cursor + n);
    return true;
}

bool CDefaultMessage::addString(char* text, short length)
{
    return AddCounted(text, length);
}

bool CDefaultMessage::getString(char*& text, short& length)
{
    return GetCounted(text, length);
}

bool CDefaultMessage::addBlob(char* data, short length)
{
    return AddCounted(data, length);
}

bool CDefaultMessage::getBlob(char*& data, short& length)
{
    return GetCounted(data, length);
}

// Fixes the length at the cursor and writes the header, which counts the bytes after itself. With
// a two-byte header, an int and a short end at 8, so the header says 6.
void CDefaultMessage::packMessage()
{
    if (m_cursor <= 1)
        return;
    m_length = m_cursor;
    vnf::ByteWriter(m_buffer.get(), kHeaderSize).u16be(static_cast<uint16_t>(m_cursor - kHeaderSize));
}

short CDefaultMessage::getMessageLen()
{
    if (m_length <= kHeaderSize)
        return 0;
    int const header = vnf::ByteReader(m_buffer.get(), kHeaderSize).u16be();
    // A header that disagrees with m_length gives 0, as for a message that was not packed.
    return header + kHeaderSize == m_length ? m_length : 0;
}

// Takes in a received message only if its header matches the length given: 8 bytes need a header
// of 6 when the header takes two. These tests come first, so a refused message leaves the present
// one untouched.
bool CDefaultMessage::setMessageBody(unsigned char* bytes, short length)
{
    if (bytes == nullptr || length < kHeaderSize || length > m_maxCapacity)
        return false;
    int const header = vnf::ByteReader(bytes, kHeaderSize).u16be();
    if (header + kHeaderSize != length)
        return false;
    // Reserve measures from the cursor, so it goes to 0 for the whole message to be counted from
    // the start of the buffer.
    m_cursor = 0;
    if (!Reserve(length)) {
        m_cursor = kHeaderSize;
        return false;
    }
    std::memcpy(m_buffer.get(), bytes, static_cast<size_t>(length));
    m_length = length;
    m_cursor = kHeaderSize;
    return true;
}
