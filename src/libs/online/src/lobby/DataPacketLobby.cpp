/*
 * Builds and reads lobby messages in a heap buffer that grows on demand. One cursor, m_position,
 * serves both directions: adders write at it and move it on, getters read from it up to m_length.
 * Adders leave m_length alone, so a built message has to be closed with packMessage before its
 * length counts. setMessageBody loads a finished message and puts the cursor back to its start for
 * reading.
 */
#include "online/lobby/DataPacketLobby.h"

#include <vnf/base/ByteWriter.h>

#include <cstring>
#include <new>

namespace online {

DataPacketLobby::DataPacketLobby() : m_buffer(new unsigned char[kInitialCapacity]())
{
}

// Delegates first because setMessageBody needs the buffer in place; a null source leaves an empty
// packet.
DataPacketLobby::DataPacketLobby(DataPacket* other) : DataPacketLobby()
{
    if (other == nullptr)
        return;
    m_dataType = other->getDataType();
    setMessageBody(other->getMessageBody(), other->getMessageLen());
}

DataPacketLobby::~DataPacketLobby() = default;

// Makes sure n bytes fit after the cursor, doubling the capacity until they do. The old buffer is
// given up only once its copy is complete, so a failed allocation leaves the contents intact.
// Pointers into the buffer do not survive a growth.
bool DataPacketLobby::reserve(int n)
{
    if (n < 0)
        return false;
    while (m_position + n > m_capacity) {
        if (m_capacity >= kMaxCapacity)
            return false;
        int const grown = m_capacity * 2;
        std::unique_ptr<unsigned char[]> bigger(new (std::nothrow) unsigned char[grown]());
        if (!bigger)
            return false;
        std::memcpy(bigger.get(), m_buffer.get(), static_cast<size_t>(m_capacity));
        m_buffer = std::move(bigger);
        m_capacity = grown;
    }
    return true;
}

// Common path of the adders. The writer is set up after reserve, which may have replaced the
// buffer, and the cursor moves only if the whole write succeeded, so a failed add leaves no
// partial field in the message.
template <class Write>
int DataPacketLobby::put(int n, Write write)
{
    if (n <= 0 || !reserve(n))
        return 0;
    vnf::ByteWriter out(m_buffer.get() + m_position, static_cast<size_t>(m_capacity - m_position));
    write(out);
    if (!out.ok())
        return 0;
    m_position += static_cast<int>(out.size());
    return 1;
}

int DataPacketLobby::addRaw(void const* bytes, int n)
{
    return put(n, [&](vnf::ByteWriter& out) { out.bytes(bytes, static_cast<size_t>(n)); });
}

vnf::ByteReader DataPacketLobby::rest() const
{
    if (m_position < 0 || m_position > m_length)
        return {};
    return vnf::ByteReader(m_buffer.get() + m_position, static_cast<size_t>(m_length - m_position));
}

// Reads 1, 2 or 4 bytes, any other width being taken as 4; the bytes 01 02 with width 2 give 258.
// On failure value is 0 and the cursor has not moved.
bool DataPacketLobby::getBigEndian(unsigned& value, int width)
{
    value = 0;
    vnf::ByteReader in = rest();
    unsigned const v = width == 1 ? in.u8() : width == 2 ? in.u16be() : in.u32be();
    if (!in.ok())
        return false;
    value = v;
    m_position += width;
    return true;
}

int DataPacketLobby::addByte(unsigned char value)
{
    return put(1, [&](vnf::ByteWriter& out) { out.u8(value); });
}

int DataPacketLobby::getByte(unsigned char& value)
{
    unsigned v = 0;
    bool const ok = getBigEndian(v, 1);
    value = static_cast<unsigned char>(v);
    return ok ? 1 : 0;
}

int DataPacketLobby::addInt(int value)
{
    return put(4, [&](vnf::ByteWriter& out) { out.i32be(value); });
}

int DataPacketLobby::getInt(int& value)
{
    unsigned v = 0;
    bool const ok = getBigEndian(v, 4);
    value = static_cast<int>(v);
    return ok ? 1 : 0;
}

int DataPacketLobby::addFloat(float value)
{
    return put(4, [&](vnf::ByteWriter& out) { out.f32(value); });
}

int DataPacketLobby::getFloat(float& value)
{
    value = 0;
    vnf::ByteReader in = rest();
    float const v = in.f32();
    if (!in.ok())
        return 0;
    value = v;
    m_position += 4;
    return 1;
}

int DataPacketLobby::addShort(short value)
{
    return put(2, [&](vnf::ByteWriter& out) { out.i16be(value); });
}

int DataPacketLobby::getShort(short& value)
{
    unsigned v = 0;
    bool const ok = getBigEndian(v, 2);
    value = static_cast<short>(v);
    return ok ? 1 : 0;
}

int DataPacketLobby::addQueryString(char const* text, short length)
{
    if (text == nullptr || length <= 0)
        return 0;
    return addRaw(text, length);
}

int DataPacketLobby::addShortLenString(char const* text, short length)
{
    // An empty text is written as nothing at all, not even its length.
    if (text == nullptr || length <= 0)
        return 0;
    return put(2 + length, [&](vnf::ByteWriter& out) {
        out.i16be(length).bytes(text, static_cast<size_t>(length));
    });
}

// Reads a two-byte count and checks that many bytes remain in the message. On failure the cursor
// returns to the count, so the caller sees the field as unread.
bool DataPacketLobby::takeCounted(short& n)
{
    int const start = m_position;
    unsigned v = 0;
    if (!getBigEndian(v, 2))
        return false;
    n = static_cast<short>(v);
    // Bounded by the message, not the buffer: bytes past the message are no part of it.
    if (n < 0 || remaining() < n) {
        m_position = start;
        return false;
    }
    return true;
}

// The caller must have checked that n bytes remain, as takeCounted does. The result has one extra
// zero byte, so it can be used as a C string, and belongs to the caller, who frees it with
// delete[].
char* DataPacketLobby::copyOut(short n)
{
    char* out = new char[n + 1];
    if (n > 0)
        std::memcpy(out, m_buffer.get() + m_position, static_cast<size_t>(n));
    out[n] = 0;
    m_position += n;
    return out;
}

// Answers 0 both for an empty text and for a failed read. The two differ in the arguments: an
// empty text sets length to 0 and text to null, a failed read leaves both untouched.
int DataPacketLobby::getShortLenString(char*& text, short& length)
{
    short n = 0;
    if (!takeCounted(n))
        return 0;
    length = n;
    if (n == 0) {
        text = nullptr;
        return 0;
    }
    text = copyOut(n);
    return 1;
}

// Unlike addShortLenString, an empty or null blob still writes its two-byte zero count, so the
// reader finds a field there.
int DataPacketLobby::addBlob(char* data, short length)
{
    if (data == nullptr || length < 0)
        length = 0;
    return put(2 + length, [&](vnf::ByteWriter& out) {
        out.i16be(length).bytes(data, static_cast<size_t>(length));
    });
}

// An empty blob succeeds and yields an allocated array holding just the closing zero; null data
// means the read failed. The caller frees the array with delete[].
int DataPacketLobby::getBlob(char*& data, short& length)
{
    data = nullptr;
    length = 0;
    short n = 0;
    if (!takeCounted(n))
        return 0;
    data = copyOut(n);
    length = n;
    return 1;
}

// The count is unsigned here and in getPacket, which allows bodies up to 65535 bytes.
int DataPacketLobby::addPacket(DataPacket* other)
{
    if (other == nullptr)
        return 0;
    int const n = other->getMessageLen();
    if (n < 0 || n > 0xFFFF)
        return 0;
    // The body is asked for once there is room: a packet added to itself may have moved.
    return put(2 + n, [&](vnf::ByteWriter& out) {
        out.u16be(static_cast<uint16_t>(n)).bytes(other->getMessageBody(), static_cast<size_t>(n));
    });
}

// Copies the nested body into a new packet that the caller owns. If the message holds fewer bytes
// than the count says, the cursor goes back to the count and out stays null.
int DataPacketLobby::getPacket(DataPacket*& out)
{
    out = nullptr;
    int const start = m_position;
    unsigned n = 0;
    if (!getBigEndian(n, 2))
        return 0;
    if (remaining() < static_cast<int>(n)) {
        m_position = start;
        return 0;
    }
    auto* packet = new DataPacketLobby;
    packet->setMessageBody(m_buffer.get() + m_position, static_cast<int>(n));
    m_position += static_cast<int>(n);
    out = packet;
    return 1;
}

// Closes a built message: the cursor becomes its length, and the first two bytes are overwritten
// with the number of bytes after them, so a cursor at 12 stores 10. The cursor must be at least 2.
void DataPacketLobby::packMessage()
{
    m_length = m_position;
    vnf::ByteWriter(m_buffer.get(), 2).u16be(static_cast<uint16_t>(m_position - 2));
}

int DataPacketLobby::setMessageBody(unsigned char* bytes, int length)
{
    if (length < 0 || (bytes == nullptr && length > 0))
        return 0;
    // reserve counts from the cursor, so it has to be 0 for length to mean the whole body.
    m_position = 0;
    if (!reserve(length))
        return 0;
    if (length > 0)
        std::memcpy(m_buffer.get(), bytes, static_cast<size_t>(length));
    m_length = length;
    m_position = 0;
    return 1;
}

void DataPacketLobby::InitMessage(int id)
{
    addByte(1);
    addByte(2);
    addInt(id);
}

// Takes four bytes at the cursor, so the two bytes InitMessage puts before the id must have been
// read first. A message too short gives 0.
int DataPacketLobby::GetMessageType()
{
    int id = 0;
    getInt(id);
    return id;
}

void DataPacketLobby::InitMMOMessage(short id)
{
    addShort(id);
}

int DataPacketLobby::GetMMOMessageType()
{
    short id = 0;
    getShort(id);
    return id;
}

} // namespace online
