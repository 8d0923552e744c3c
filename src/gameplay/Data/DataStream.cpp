/*
 * Reads and writes numbers and strings in a chosen byte order on top of another stream. Numbers
 * are built and split by shifts, so the host's own byte order does not matter. The position and
 * data belong to the wrapped stream, which must stay alive while this one is used. A short read or
 * an impossible length sets m_failed, which no method here clears, so a caller can read a whole
 * record and check once.
 */
#include "Data/DataStream.h"

#include "vnf/memory/CustomAllocator.h"

#include <algorithm>
#include <cstring>

DataStream::DataStream(Stream& stream, Endian endian) : m_stream(&stream), m_swap(endian == kBigEndian)
{
    m_isOpen = true;
}

int DataStream::Read(void* buffer, int count)
{
    int const got = m_stream->Read(buffer, count);
    if (got < count)
        m_failed = true;
    return got;
}

int DataStream::Write(void const* data, int count)
{
    return m_stream->Write(data, count);
}

void DataStream::Seek(int offset, int origin)
{
    m_stream->Seek(offset, origin);
}

int DataStream::Tell() const
{
    return m_stream->Tell();
}

int DataStream::Size() const
{
    return m_stream->Size();
}

std::int64_t DataStream::Remaining() const
{
    int const size = Size();
    // A size of 0 or less counts as unknown; -1 makes callers skip their length check and rely on
    // a short Read.
    if (size <= 0)
        return -1;
    return std::max<std::int64_t>(0, std::int64_t{size} - Tell());
}

void DataStream::Skip(int count)
{
    Seek(count, 1);
}

std::uint32_t DataStream::Assemble(unsigned char const* b, int bytes) const
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        // Bytes 12 34 give 0x1234 when m_swap is set and 0x3412 otherwise.
        int const at = m_swap ? i : bytes - 1 - i;
        v = (v << 8) | b[at];
    }
    return v;
}

std::uint32_t DataStream::ReadBits(int bytes)
{
    // Zeroed so that bytes a short read does not deliver count as 0.
    unsigned char b[4] = {};
    Read(b, bytes);
    return Assemble(b, bytes);
}

std::uint32_t DataStream::PeekBits(int bytes)
{
    unsigned char b[4] = {};
    // Bypasses Read, so a short peek does not set m_failed.
    m_stream->Peek(b, bytes);
    return Assemble(b, bytes);
}

void DataStream::WriteBits(std::uint32_t value, int bytes)
{
    unsigned char b[4];
    for (int i = 0; i < bytes; ++i) {
        int const at = m_swap ? bytes - 1 - i : i;
        b[at] = static_cast<unsigned char>(value >> (8 * i));
    }
    Write(b, bytes);
}

int DataStream::ReadByte()
{
    // The cast extends the sign: 0xFF gives -1 here and 255 in ReadUnsignedByte.
    return static_cast<std::int8_t>(ReadBits(1));
}

int DataStream::ReadUnsignedByte()
{
    return static_cast<int>(ReadBits(1));
}

bool DataStream::ReadBoolean()
{
    return ReadBits(1) != 0;
}

int DataStream::ReadShort()
{
    return static_cast<std::int16_t>(ReadBits(2));
}

int DataStream::ReadUnsignedShort()
{
    return static_cast<int>(ReadBits(2));
}

int DataStream::ReadInt()
{
    return static_cast<std::int32_t>(ReadBits(4));
}

float DataStream::ReadFloat()
{
    std::uint32_t const bits = ReadBits(4);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void DataStream::ReadCounted(char* buffer, int size, int length)
{
    // std::clamp below needs an upper bound of at least 0, so a negative length becomes 0.
    if (length < 0) {
        m_failed = true;
        length = 0;
    }
    // A text of 20 into a buffer of 8 keeps 7 characters plus the terminator and skips 13, which
    // leaves the stream behind the text.
    int const keep = std::clamp(size - 1, 0, length);
    int const got = keep > 0 ? Read(buffer, keep) : 0;
    if (size > 0)
        buffer[std::max(got, 0)] = '\0';
    if (length > keep) {
        std::int64_t const left = Remaining();
        // Skip reports no failure, so a text running past the end has to be noticed here.
        if (left >= 0 && length - keep > left)
            m_failed = true;
        Skip(length - keep);
    }
}

void DataStream::ReadUTF(char* buffer, int size)
{
    ReadCounted(buffer, size, ReadShort());
}

void DataStream::ReadString(char* buffer, int size)
{
    ReadCounted(buffer, size, ReadInt());
}

char* DataStream::ReadAndAllocateString()
{
    int const n = ReadInt();
    // An empty text also answers null, but does not set m_failed.
    if (n == 0)
        return nullptr;
    std::int64_t const left = Remaining();
    // Checked before allocating, so that with a known size a damaged length cannot request a huge
    // block.
    if (n < 0 || (left >= 0 && n > left)) {
        m_failed = true;
        return nullptr;
    }
    auto* text = static_cast<char*>(CustomAlloc(static_cast<std::size_t>(n) + 1));
    if (!text) {
        m_failed = true;
        return nullptr;
    }
    int const got = Read(text, n);
    // Clears the unread part and the terminator: n = 5 with 3 read clears 3 bytes.
    std::memset(text + std::max(got, 0), 0, static_cast<std::size_t>(n - std::max(got, 0)) + 1);
    return text;
}

bool DataStream::ReadString(std::string& out)
{
    out.clear();
    int const n = ReadInt();
    std::int64_t const left = Remaining();
    // An earlier failure also ends the call here, even if this length is good.
    if (m_failed || n < 0 || (left >= 0 && n > left)) {
        m_failed = true;
        return false;
    }
    out.resize(static_cast<std::size_t>(n));
    if (n > 0 && Read(out.data(), n) != n) {
        m_failed = true;
        return false;
    }
    return true;
}

int DataStream::Peek1()
{
    return static_cast<int>(PeekBits(1));
}

int DataStream::Peek4()
{
    return static_cast<std::int32_t>(PeekBits(4));
}

void DataStream::WriteBoolean(bool value)
{
    WriteBits(value ? 1u : 0u, 1);
}

void DataStream::WriteByte(int value)
{
    // Only the low 8 bits go out: 300 is stored as 44.
    WriteBits(static_cast<std::uint32_t>(value), 1);
}

void DataStream::WriteShort(int value)
{
    WriteBits(static_cast<std::uint32_t>(value), 2);
}

void DataStream::WriteInt(int value)
{
    WriteBits(static_cast<std::uint32_t>(value), 4);
}

void DataStream::WriteFloat(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteBits(bits, 4);
}

void DataStream::WriteUTF(char const* text)
{
    // The cut at 32767 keeps the length positive for ReadUTF, which reads a signed short.
    int const n = static_cast<int>(std::min<std::size_t>(std::strlen(text), 0x7FFF));
    WriteShort(n);
    Write(text, n);
}
