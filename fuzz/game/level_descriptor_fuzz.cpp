// Level descriptors over arbitrary bytes: a read either fails or gives lists no longer than the
// bytes could hold.
#include "GameFuzz.h"
#include "World/LevelData/WorldDescriptor.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > fuzzsupport::MaxGameInput)
        return 0;
    fuzzsupport::GameInput input(data, size);
    DataStream& stream = input.stream();
    Structs::WorldDescriptor descriptor;
    if (!descriptor.Read(stream))
        return 0;
    std::size_t const listed = descriptor.objectFiles.size() + descriptor.models.size() + descriptor.floors.size() +
                               descriptor.names.size() + descriptor.sharedObjects.size() + descriptor.objectPools.size();
    if (listed * 4 > size || stream.Tell() > static_cast<int>(size))
        std::abort();
    return 0;
}
