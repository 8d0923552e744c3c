// Room descriptor resources over arbitrary bytes: the records are read with names inside the
// bytes, or the resource is refused with no record.
#include "Data/BufferStream.h"
#include "Data/DataStream.h"
#include "Scene/Rooms/RoomDescriptor.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    BufferStream stream(1, int(size), const_cast<uint8_t*>(data));
    DataStream in(stream, DataStream::kLittleEndian);
    std::vector<Structs::NamedRoomDescriptor> records;
    bool const ok = Structs::ReadRoomDescriptors(in, records);
    if (!ok && !records.empty())
        std::abort();
    std::size_t bytes = 4;
    for (auto const& r : records)
        bytes += 92 + r.roomName.size();
    if (ok && bytes > size)
        std::abort();
    return 0;
}
