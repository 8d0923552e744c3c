/*
 * Decodes numbers, strings and counted lists from level data. The scalar reads stop touching the
 * stream once Failed is true, and every list or string passes its length through Count before
 * memory is taken for it.
 */
#include "World/LevelDataReader.h"

#include "Data/DataStream.h"

std::int32_t LevelDataReader::Int()
{
    if (Failed())
        return 0;
    return m_stream.ReadInt();
}

float LevelDataReader::Fixed()
{
    // The stored int counts 65536ths: 98304 becomes 1.5.
    return FromFixed(Int());
}

bool LevelDataReader::Bool()
{
    if (Failed())
        return false;
    return m_stream.ReadUnsignedByte() != 0;
}

bool LevelDataReader::Failed() const
{
    return m_failed || m_stream.Failed();
}

int LevelDataReader::Count(int minBytes)
{
    std::int32_t const count = Int();
    if (Failed())
        return 0;
    std::int64_t const remaining = m_stream.Remaining();
    // A stream of unknown size still bounds what one list may claim.
    std::int64_t const limit = remaining >= 0 ? remaining : std::int64_t{1} << 24;
    // Multiplied in 64 bits: a count of 1073741824 times 4 would wrap to 0 in 32 bits and pass the
    // test.
    if (count < 0 || std::int64_t{count} * minBytes > limit) {
        m_failed = true;
        return 0;
    }
    return count;
}

std::string LevelDataReader::String()
{
    int const length = Count(1);
    std::string text;
    if (length == 0)
        return text;
    text.resize(static_cast<std::size_t>(length));
    if (m_stream.Read(text.data(), length) != length) {
        m_failed = true;
        return {};
    }
    // The game keeps C strings: a stored zero ends the name there.
    text.resize(std::char_traits<char>::length(text.c_str()));
    return text;
}

void LevelDataReader::Ints(std::int32_t* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = Int();
}

std::vector<std::int32_t> LevelDataReader::IntArray()
{
    std::vector<std::int32_t> values(static_cast<std::size_t>(Count(4)));
    Ints(values.data(), static_cast<int>(values.size()));
    return values;
}

std::vector<float> LevelDataReader::FixedArray()
{
    std::vector<float> values(static_cast<std::size_t>(Count(4)));
    for (float& v : values)
        v = Fixed();
    return values;
}

std::vector<std::string> LevelDataReader::StringArray()
{
    // Four bytes is the least a string takes: an absent one is its length int alone.
    std::vector<std::string> values(static_cast<std::size_t>(Count(4)));
    for (std::string& v : values)
        v = String();
    return values;
}

std::vector<std::vector<std::int32_t>> LevelDataReader::IntLists()
{
    // An empty inner list still takes the 4 bytes of its own count, which bounds the outer one.
    std::vector<std::vector<std::int32_t>> lists(static_cast<std::size_t>(Count(4)));
    for (auto& list : lists)
        list = IntArray();
    return lists;
}
