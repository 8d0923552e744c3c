// The resource table over arbitrary bytes: a table that loads answers every look-up by name,
// prefix and folder without reading outside its names.
#include "Data/FileManager.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Loads the input as a table, then turns the first 256 names back into queries, so the look-ups
// are asked about content the table really holds. It aborts when a stored name has no id or when a
// folder search counts more ids than there are mappings.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    FileManager table;
    if (!table.Load(data, static_cast<int>(size)))
        return 0;
    int const n = table._GetNumMappings();
    if (n < 1 || table._GetId("zz") < 0)
        std::abort();
    // The folder searches are given no capacity, so the array has one slot per mapping.
    std::vector<int> ids(static_cast<std::size_t>(n));
    for (int id = 0; id < n && id < 256; ++id) {
        char const* name = table._GetName(id);
        if (table._GetId(name) < 0)
            std::abort();
        table._GetShortestIdFromPrefix(name);
        std::string prefix(name, std::strlen(name) / 2);
        table._GetShortestIdFromPrefix(prefix.c_str());
        char folder[256];
        table._GetDvdFolder(id, folder, sizeof folder);
        int const count = table._GetResIdsFromDvdFolder(folder, ids.data());
        if (count < 0 || count > n)
            std::abort();
        table._GetResIdsFromDvdFolderAndPrefix(folder, prefix.c_str(), ids.data());
        table._GetIdFromDvdName(table._GetDvdName(id));
    }
    return 0;
}
