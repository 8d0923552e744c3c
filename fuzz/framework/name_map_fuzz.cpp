// File-name map images: the first byte is the key, the rest the stored map.
#include "vnf/io/NameMap.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size == 0)
        return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    std::string_view text;
    if (vnf::UnpackNameMap(bytes.data(), bytes.size(), data[0], text))
        vnf::ReadNameMapRecords(text);
    // The record reader on raw text as well, as a descrambled map would present it.
    vnf::ReadNameMapRecords(std::string_view(reinterpret_cast<char const*>(data), size));
    return 0;
}
