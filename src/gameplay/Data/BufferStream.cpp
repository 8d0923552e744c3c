/*
 * Reads and writes bytes in memory through one position that both directions share. Open chooses
 * between the caller's memory and a buffer of its own, and m_emptyByte serves as the buffer while
 * nothing is allocated. m_size counts the valid bytes, m_capacity the room, and the position stays
 * between 0 and m_size. Writes pass through MakeRoom, which grows an owned buffer via
 * ReserveBuffer; growing moves the data, so pointers from GetPtr or GetBytes end there.
 */
#include "Data/BufferStream.h"

#include "vnf/memory/CustomAllocator.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

BufferStream::BufferStream()
{
    m_buffer = &m_emptyByte;
    m_capacity = 1;
}

BufferStream::BufferStream(int mode, int size, void* data) : BufferStream()
{
    Open(mode, size, data);
}

BufferStream::BufferStream(int mode, int size, void* data, bool ownsBuffer) : BufferStream()
{
    Open(mode, size, data, ownsBuffer);
}

BufferStream::~BufferStream()
{
    BufferStream::Close();
}

void BufferStream::Open(int mode, int size, void* data)
{
    Close();
    m_mode = mode;
    m_position = 0;
    size = std::max(size, 0);
    if (data) {
        m_buffer = static_cast<unsigned char*>(data);
        m_capacity = size;
        m_size = size;
        m_ownsBuffer = false;
    } else {
        // Size 0 and capacity 1 must be set before ReserveBuffer, so that it finds nothing to copy
        // or free. A size of 0 or 1 allocates nothing and stays on m_emptyByte.
        m_buffer = &m_emptyByte;
        m_capacity = 1;
        m_size = 0;
        m_ownsBuffer = true;
        ReserveBuffer(size);
        // After a failed allocation the capacity is still 1, and a larger size opens as an empty
        // stream.
        m_size = m_capacity >= size ? size : 0;
    }
    m_isOpen = true;
}

void BufferStream::Open(int mode, int size, void* data, bool ownsBuffer)
{
    Open(mode, size, data);
    m_ownsBuffer = ownsBuffer;
}

void BufferStream::FreeBuffer()
{
    // m_emptyByte is a member, not an allocation, so it must not reach CustomFree.
    if (m_ownsBuffer && m_buffer && m_buffer != &m_emptyByte)
        CustomFree(m_buffer);
}

void BufferStream::Close()
{
    if (m_ownsBuffer) {
        FreeBuffer();
        m_buffer = &m_emptyByte;
        m_size = 0;
        m_capacity = 1;
    }
    m_position = 0;
    Stream::Close();
}

int BufferStream::Read(void* buffer, int count)
{
    int const n = std::clamp(m_size - m_position, 0, std::max(count, 0));
    if (n > 0)
        std::memcpy(buffer, m_buffer + m_position, static_cast<std::size_t>(n));
    m_position += n;
    return n;
}

int BufferStream::MakeRoom(int count)
{
    if (count <= 0)
        return 0;
    std::int64_t const end = std::int64_t{m_position} + count;
    if (end > INT32_MAX)
        return 0;
    // Grows to exactly end with no spare room, so each write past the capacity reallocates.
    if (end > m_capacity && m_ownsBuffer)
        ReserveBuffer(static_cast<int>(end));
    // A caller's fixed buffer is never written past its capacity.
    int const fits = static_cast<int>(std::min<std::int64_t>(end, m_capacity)) - m_position;
    if (m_position + fits > m_size)
        m_size = m_position + fits;
    // With a fixed capacity of 10 and position 8, a write of 5 gets 2.
    return std::max(fits, 0);
}

int BufferStream::Write(void const* data, int count)
{
    int const n = MakeRoom(count);
    if (n > 0)
        std::memcpy(m_buffer + m_position, data, static_cast<std::size_t>(n));
    m_position += n;
    return n;
}

void BufferStream::Write(Stream& source, int count)
{
    int const n = MakeRoom(count);
    // MakeRoom has already counted all n bytes as data. In an empty stream with n = 100 and 60
    // bytes read, the size goes back from 100 to 60.
    int const got = n > 0 ? source.Read(m_buffer + m_position, n) : 0;
    // Only what the source gave counts as data.
    if (got < n && m_size == m_position + n)
        m_size = m_position + std::max(got, 0);
    m_position += std::max(got, 0);
}

void BufferStream::Seek(int offset, int origin)
{
    // An unknown origin keeps the current position as target.
    std::int64_t target = m_position;
    if (origin == 0)
        target = offset;
    else if (origin == 1)
        target = std::int64_t{m_position} + offset;
    else if (origin == 2)
        target = std::int64_t{m_size} + offset;
    if (target < 0) {
        m_position = 0;
    } else if (target <= m_size) {
        // Targets past the end that the next branch does not take leave the position unchanged.
        m_position = static_cast<int>(target);
    } else if (m_ownsBuffer && (m_mode & 2) && target <= INT32_MAX) {
        // With size 10 and target 50 the capacity becomes at least 50, but the position stops at
        // 10, where the data ends.
        ReserveBuffer(static_cast<int>(target));
        m_position = m_size;
    }
}

void BufferStream::ReserveBuffer(int capacity)
{
    if (capacity <= m_capacity)
        return;
    auto* grown = static_cast<unsigned char*>(CustomAlloc(static_cast<std::size_t>(std::max(capacity, 1))));
    if (!grown)
        return;
    if (m_size > 0)
        std::memcpy(grown, m_buffer, static_cast<std::size_t>(m_size));
    // The old buffer goes only after the copy, so a failed allocation leaves the stream as it was.
    FreeBuffer();
    m_buffer = grown;
    m_capacity = capacity;
}

unsigned char* BufferStream::GetBytes(int count)
{
    if (count < 0 || count > m_size - m_position)
        return nullptr;
    unsigned char* at = GetPtr();
    m_position += count;
    return at;
}

int BufferStream::ReadString(char** out)
{
    *out = nullptr;
    if (m_position >= m_size)
        return 0;
    // The length byte is signed, so a text holds at most 127 bytes. A refusal leaves the position
    // on the length byte.
    int const n = static_cast<signed char>(m_buffer[m_position]);
    if (n < 0 || n > m_size - m_position - 1)
        return 0;
    auto* text = static_cast<char*>(CustomAlloc(static_cast<std::size_t>(n) + 1));
    if (!text)
        return 0;
    std::memcpy(text, m_buffer + m_position + 1, static_cast<std::size_t>(n));
    text[n] = '\0';
    m_position += n + 1;
    *out = text;
    return n + 1;
}
