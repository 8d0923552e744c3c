/*
 * Out-of-line half of the reader: the inline methods in the header handle the plain in-memory
 * cases and fall through to these for streams, short data and a reader that has failed. Bytes come
 * through Take, or straight from memory once Count has shown that they remain. Strings and lists
 * start with Count, so their storage is sized only after the stored number has been bounded.
 */
#include "World/LevelData/LevelDataReader.h"

#include "Data/DataStream.h"

#include <cstring>

namespace {

std::int32_t LittleEndian(unsigned char const* b)
{
    return LevelDataReader::LittleInt(b);
}

} // namespace

bool LevelDataReader::StreamFailed() const
{
    return m_stream->Failed();
}

bool LevelDataReader::Take(void* out, int count)
{
    if (Failed())
        return false;
    if (m_stream) {
        if (m_stream->Read(out, count) != count)
            m_failed = true;
        return !m_failed;
    }
    // Compared with the bytes left, since m_position + count could overflow. On a short read the
    // cursor goes to the end and out is left unwritten.
    if (count > m_size - m_position) {
        m_failed = true;
        m_position = m_size;
        return false;
    }
    std::memcpy(out, m_data + m_position, static_cast<std::size_t>(count));
    m_position += count;
    return true;
}

std::int32_t LevelDataReader::SlowInt()
{
    unsigned char b[4] = {};
    if (!Take(b, 4))
        return 0;
    return LittleEndian(b);
}

std::int32_t LevelDataReader::SlowPeekInt()
{
    int const at = Tell();
    // In memory, Int sets the flag and moves the cursor to the end when fewer than 4 bytes remain;
    // both are put back, so a peek there gives 0 and costs nothing.
    bool const failed = m_failed;
    std::int32_t const value = Int();
    m_failed = failed;
    Seek(at);
    return value;
}

float LevelDataReader::Fixed()
{
    return FromFixed(Int());
}

bool LevelDataReader::Bool()
{
    unsigned char b = 0;
    return Take(&b, 1) && b != 0;
}

int LevelDataReader::StreamTell() const
{
    return m_stream->Tell();
}

void LevelDataReader::StreamSeek(int position)
{
    m_stream->Seek(position, 0);
}

std::int64_t LevelDataReader::StreamRemaining() const
{
    return m_stream->Remaining();
}

int LevelDataReader::SlowCount(int minBytes)
{
    std::int32_t const count = Int();
    if (Failed())
        return 0;
    std::int64_t const remaining = Remaining();
    // A stream of unknown size still bounds what one list may claim.
    std::int64_t const limit = remaining >= 0 ? remaining : std::int64_t{1} << 24;
    // The product is taken in 64 bits: a count of 0x40000000 with minBytes 4 needs 2^32 bytes,
    // which does not fit in an int.
    if (count < 0 || std::int64_t{count} * minBytes > limit) {
        m_failed = true;
        return 0;
    }
    return count;
}

std::string LevelDataReader::ReadString()
{
    int const length = Count(1);
    if (length == 0)
        return {};
    // The game keeps C strings: a stored zero ends the name there.
    if (!m_stream) {
        // Count left the bytes in memory: taken straight from them.
        auto const* text = reinterpret_cast<char const*>(m_data + m_position);
        // The cursor moves by the stored length, not the shortened text: length 5 with bytes a, b,
        // 0, c, d gives "ab", and the next field starts after d.
        m_position += length;
        return std::string(text, TextLength(text, static_cast<std::size_t>(length)));
    }
    std::string text;
    text.resize(static_cast<std::size_t>(length));
    if (!Take(text.data(), length))
        return {};
    text.resize(std::char_traits<char>::length(text.c_str()));
    return text;
}

void LevelDataReader::ReadString(std::string& out)
{
    if (m_stream) {
        out = ReadString();
        return;
    }
    int const length = Count(1);
    if (length == 0) {
        out.clear();
        return;
    }
    auto const* text = reinterpret_cast<char const*>(m_data + m_position);
    m_position += length;
    // Emptied and appended to: the string's own storage takes the text without the checks a
    // replacement makes for text of its own.
    out.clear();
    out.append(text, TextLength(text, static_cast<std::size_t>(length)));
}

void LevelDataReader::SlowInts(std::int32_t* out, int count)
{
    // After a failure Int gives 0, so the rest of out is still filled.
    for (int i = 0; i < count; ++i)
        out[i] = Int();
}

std::vector<std::int32_t> LevelDataReader::ReadIntArray()
{
    int const count = Count(4);
    if (count == 0)
        return {};
    std::vector<std::int32_t> values(static_cast<std::size_t>(count));
    Ints(values.data(), count);
    return values;
}

std::vector<std::string> LevelDataReader::StringArray()
{
    std::vector<std::string> values;
    ReadStringArray(*this, values);
    return values;
}

std::vector<std::vector<std::int32_t>> LevelDataReader::IntLists()
{
    std::vector<std::vector<std::int32_t>> lists;
    ReadIntLists(*this, lists);
    return lists;
}
