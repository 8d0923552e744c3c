#include "Data/StringTable.h"

#include "vnf/text/String.h"

bool StringTable::ltstri::operator()(char const* a, char const* b) const
{
    return vnf::Stricmp(a, b) < 0;
}

StringTable::StringTable(int index, int count)
    : m_index(index), m_count(count), m_textPointers(new char const*[static_cast<std::size_t>(count)]()),
      m_nameOffsets(new std::int32_t[static_cast<std::size_t>(count)]())
{
}

bool StringTable::ReadBody(DataStream& in)
{
    int const namesSize = in.ReadInt();
    int const textsSize = in.ReadInt();
    std::int64_t const left = in.Remaining();
    if (in.Failed() || namesSize < 0 || textsSize < 0 || (left >= 0 && std::int64_t{namesSize} + textsSize > left))
        return false;
    // One spare byte for the names, so they always end inside their block. Every text gets two
    // more zero bytes after its own end: a two-byte text of odd length is walked a byte pair at a
    // time and needs three zeros to end inside its text.
    m_names.reset(new char[static_cast<std::size_t>(namesSize) + 1]());
    m_texts.reset(new char[static_cast<std::size_t>(textsSize) + 2 * static_cast<std::size_t>(m_count) + 1]());
    for (int j = 0; j < m_count; ++j) {
        m_nameOffsets[j] = static_cast<std::int16_t>(in.ReadShort());
        if (m_nameOffsets[j] < 0 || m_nameOffsets[j] > namesSize)
            return false;
    }
    if (namesSize > 0)
        in.Read(m_names.get(), namesSize);
    int read = 0; // bytes of the texts' block taken so far
    std::size_t at = 0;
    for (int j = 0; j < m_count; ++j) {
        int const length = in.ReadShort();
        if (in.Failed() || length < 0 || std::int64_t{read} + length + 1 > textsSize)
            return false;
        in.Read(m_texts.get() + at, length + 1);
        m_texts[at + static_cast<std::size_t>(length)] = '\0';
        m_textPointers[j] = m_texts.get() + at;
        m_byName.emplace(m_names.get() + m_nameOffsets[j], m_textPointers[j]);
        read += length + 1;
        at += static_cast<std::size_t>(length) + 3;
    }
    return !in.Failed();
}

char const* StringTable::GetString(int index) const
{
    return m_textPointers[index];
}

char const* StringTable::GetString(char const* name) const
{
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}
