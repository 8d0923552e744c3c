// String tables over arbitrary bytes: tables that load answer every id and name, and their
// texts iterate to their end.
#include "Data/BufferStream.h"
#include "Data/DataStream.h"
#include "Data/StringIterator.h"
#include "Data/StringMgr.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    BufferStream buffer(1, static_cast<int>(bytes.size()), bytes.data());
    DataStream in(buffer, DataStream::kLittleEndian);
    StringMgr strings;
    if (!strings.LoadTables(LANGUAGE_EN, in))
        return 0;
    for (int t = 0; t < strings.GetTableCount() + 1; ++t) {
        for (int i = 0; i < strings.GetNumberOfStrings(t) + 1 && i < 512; ++i) {
            char const* text = strings.GetString(t << 16 | i);
            if (!text)
                std::abort();
            StringIterator::Length(text);
            StringIterator::StrChr(text, 'a');
        }
        strings.GetString(t, "name");
    }
    strings.GetTableIndex("str_menu");
    return 0;
}
