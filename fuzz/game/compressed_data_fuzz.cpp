// Compressed data files over arbitrary bytes: either exactly the size the header claims is
// decoded, or nothing is.
#include "Data/CompressedData.h"

#include "vnf/memory/CustomAllocator.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int decoded = -1;
    unsigned char* out = compressed::Decode(data, size, decoded);
    if (!out) {
        if (decoded != 0)
            std::abort();
        return 0;
    }
    uint32_t const claimed = uint32_t{data[0]} | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16 | uint32_t{data[3]} << 24;
    if (static_cast<uint32_t>(decoded) != claimed)
        std::abort();
    CustomFree(out);
    return 0;
}
