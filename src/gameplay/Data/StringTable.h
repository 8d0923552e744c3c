#pragma once
// One table of a language's texts: texts by index and by string name (names compared without
// regard to letter case; of two strings with one name the first wins).
#include "Data/DataStream.h"

#include <cstdint>
#include <map>
#include <memory>

class StringTable {
public:
    static constexpr int kNameSize = 32;

    StringTable(int index, int count);

    // The table's body: the name and text blocks. False when it is damaged (sizes or offsets
    // outside the blocks, texts overrunning their block).
    bool ReadBody(DataStream& in);

    char const* GetString(int index) const;
    // Null when no string has that name.
    char const* GetString(char const* name) const;
    int GetCount() const { return m_count; }
    char const* GetName() const { return m_name; }
    char* NameBuffer() { return m_name; }

private:
    struct ltstri {
        bool operator()(char const* a, char const* b) const;
    };

    int m_index;
    char m_name[kNameSize] = {};
    int m_count;
    std::unique_ptr<char[]> m_texts;
    std::unique_ptr<char const*[]> m_textPointers;
    std::unique_ptr<std::int32_t[]> m_nameOffsets;
    std::unique_ptr<char[]> m_names;
    std::map<char const*, char const*, ltstri> m_byName;
};
