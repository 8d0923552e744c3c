/*
 * Turns the tools' entries into the records of the shared map code, which does the packing and
 * scrambling.
 */
#include "vntools/NameMapFile.h"

#include "vntools/CrcLists.h"

#include "vnf/io/NameMap.h"

namespace vntools {

std::string NameMapImage(std::vector<NameMapEntry> const& entries, std::uint8_t key)
{
    std::vector<vnf::NameMapRecord> records;
    records.reserve(entries.size());
    for (NameMapEntry const& entry : entries)
        records.push_back({entry.stored, entry.requested, Crc32(entry.content)});
    std::vector<std::uint8_t> image = vnf::PackNameMap(records, key);
    return std::string(image.begin(), image.end());
}

std::string StoredMappedFile(std::string content)
{
    // The parameter is the function's own copy, so it can be altered in place while the caller's
    // string stays as it was.
    vnf::ScrambleHeader(reinterpret_cast<std::uint8_t*>(content.data()), content.size(), 0);
    return content;
}

} // namespace vntools
