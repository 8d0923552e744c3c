// String tables over arbitrary bytes: tables that load answer every id and name, and their
// texts iterate to their end.
#include "GameFuzz.h"
#include "Data/StringIterator.h"
#include "Data/StringMgr.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > fuzzsupport::MaxGameInput)
        return 0;
    fuzzsupport::GameInput input(data, size);
    DataStream& in = input.stream();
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
