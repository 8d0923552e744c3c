/*
 * Collects numbered values or query conditions for a lobby and packs them into one byte block.
 * Each slot holds a finished entry made by SetEntry, whose code byte is either the slot's type or
 * a comparison operator. PackParameter then joins the filled slots, adds the optional player-count
 * condition and puts the number of entries in front. The slot count and types come from the local
 * configuration file or from the caller's vector, and setters ignore an index outside that count.
 */
#include "online/lobby/CLobbyParameterAndQuery.h"

#include "online/LocalConfigFile.h"

#include <vnf/base/ByteWriter.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace online {

namespace {

// "GAME_PARAM_TYPE" holds decimal numbers of at most 9 characters separated by single '|'.
void ReadTypes(std::string const& value, int count, uint8_t* types)
{
    size_t start = 0;
    // An empty field counts as 0, so "3||5" gives 3, 0, 5. The test is <= so that the empty field
    // after a trailing '|' is read too.
    for (int j = 0; j < count && start <= value.size(); ++j) {
        size_t end = value.find('|', start);
        if (end == std::string::npos)
            end = value.size();
        std::string const number = value.substr(start, end - start > 9 ? 9 : end - start);
        // Only the low 8 bits are kept: "300" is stored as 44.
        types[j] = static_cast<uint8_t>(std::strtol(number.c_str(), nullptr, 10));
        if (end == value.size())
            break;
        start = end + 1;
    }
}

} // namespace

CLobbyParameterAndQuery::CLobbyParameterAndQuery()
{
    online::ConfigLines lines;
    if (online::ReadConfigFile(online::LocalConfigFile(), lines)) {
        for (auto const& [key, value] : lines) {
            // The count line has to come before the type line, because ReadTypes reads only as
            // many types as m_count allows at that moment.
            if (key == "GAME_PARAM_COUNT") {
                // Nine characters keep the number within a 32-bit long.
                long const n = std::strtol(value.substr(0, 9).c_str(), nullptr, 10);
                m_count = n > kMaxParameters ? kMaxParameters : n < 0 ? 0 : static_cast<int32_t>(n);
            } else if (key == "GAME_PARAM_TYPE") {
                ReadTypes(value, m_count, m_types);
            }
        }
    }
    m_entries.reset(new std::unique_ptr<uint8_t[]>[kMaxParameters]);
}

CLobbyParameterAndQuery::CLobbyParameterAndQuery(std::vector<uint8_t> const& types)
{
    m_count = types.size() > kMaxParameters ? kMaxParameters : static_cast<int32_t>(types.size());
    for (int i = 0; i < m_count; ++i)
        m_types[i] = types[static_cast<size_t>(i)];
    m_entries.reset(new std::unique_ptr<uint8_t[]>[kMaxParameters]);
}

CLobbyParameterAndQuery::~CLobbyParameterAndQuery() = default;

// Stores index, code, a big-endian length and the text without its terminator. Index 2, code 1 and
// "ab" give 02 01 00 02 61 62, and m_lengths[2] becomes 6. A second call for the same index
// replaces the first; a null text leaves the earlier entry in place.
void CLobbyParameterAndQuery::SetEntry(int index, uint8_t code, char const* text)
{
    if (index < 0 || index >= m_count || text == nullptr)
        return;
    // The text length travels in 16 bits.
    size_t const n = strnlen(text, 0xFFFF);
    std::unique_ptr<uint8_t[]> block(new uint8_t[4 + n]);
    vnf::ByteWriter(block.get(), 4 + n)
        .u8(static_cast<uint8_t>(index))
        .u8(code)
        .u16be(static_cast<uint16_t>(n))
        .bytes(text, n);
    m_entries[index] = std::move(block);
    m_lengths[index] = static_cast<int32_t>(4 + n);
}

void CLobbyParameterAndQuery::SetParameterValue(int index, char* text)
{
    // The index is checked here as well because m_types is read before SetEntry makes its own
    // check.
    if (index >= 0 && index < m_count)
        SetEntry(index, m_types[index], text);
}

void CLobbyParameterAndQuery::AddQueryCondition(int index, compareOptT code, char* text)
{
    SetEntry(index, static_cast<uint8_t>(code), text);
}

void CLobbyParameterAndQuery::AddQueryCondition(int index, compareOptT code, int value)
{
    std::string const text = std::to_string(value);
    SetEntry(index, static_cast<uint8_t>(code), text.c_str());
}

// Kept apart from the slots and written last by PackParameter; a value of 0 or less adds no
// condition.
void CLobbyParameterAndQuery::AddQueryMaxPlayerCount(compareOptT code, int value)
{
    m_maxPlayerCode = code;
    m_maxPlayerValue = value;
}

// The caller owns the returned array and frees it with delete[]. With nothing to send the result
// is null and length is 0.
unsigned char* CLobbyParameterAndQuery::PackParameter(int& length)
{
    length = 0;
    std::string const digits = m_maxPlayerValue > 0 ? std::to_string(m_maxPlayerValue) : std::string();
    size_t sum = 0;
    for (int i = 0; i < m_count; ++i)
        sum += static_cast<size_t>(m_lengths[i]);
    if (m_maxPlayerValue > 0)
        sum += 4 + digits.size();
    if (sum == 0)
        return nullptr;
    auto* out = new unsigned char[sum + 2]();
    vnf::ByteWriter w(out, sum + 2);
    // The count of blocks, known once they are written.
    w.u8(0);
    // Starts from the slot count and drops one for each unset slot. With three slots, of which two
    // are filled with 6 and 5 bytes, and no player count, out[0] becomes 2 and length 12.
    int blocks = m_count;
    for (int i = 0; i < m_count; ++i) {
        if (!m_entries[i]) {
            --blocks;
            continue;
        }
        w.bytes(m_entries[i].get(), static_cast<size_t>(m_lengths[i]));
    }
    if (m_maxPlayerValue > 0) {
        w.u8(kPlayerCountIndex)
            .u8(static_cast<uint8_t>(m_maxPlayerCode))
            .u16be(static_cast<uint16_t>(digits.size()))
            .bytes(digits);
        ++blocks;
    }
    out[0] = static_cast<unsigned char>(blocks);
    // The length is what was written, not the size of the allocated array.
    length = static_cast<int>(w.size());
    return out;
}

} // namespace online
