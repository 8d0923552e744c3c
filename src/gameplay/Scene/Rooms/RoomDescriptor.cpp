/*
 * Loads room appearance records from a stream into a vector. Each claimed count and length is
 * compared with the bytes left before memory is set aside for it, and a failure at any point
 * leaves the vector empty, so callers never see part of a list.
 */
#include "Scene/Rooms/RoomDescriptor.h"

#include "Core/Sys.h"
#include "Data/DataStream.h"

namespace Structs {

bool ReadRoomDescriptors(DataStream& in, std::vector<NamedRoomDescriptor>& out)
{
    out.clear();
    int const count = in.ReadInt();
    // Each record takes at least its words and a name length.
    constexpr int recordBytes = (RoomDescriptor::k_words + 1) * 4;
    // A record takes at least 23 * 4 = 92 bytes, so a count of 10 needs 920. A negative Remaining
    // skips the comparison.
    std::int64_t const left = in.Remaining();
    if (in.Failed() || count < 0 || (left >= 0 && std::int64_t{count} * recordBytes > left)) {
        sys::println("room descriptors: bad count %d", count);
        return false;
    }
    out.reserve(static_cast<std::size_t>(count));
    for (int r = 0; r < count; ++r) {
        NamedRoomDescriptor record;
        for (std::int32_t& w : record.descriptor.words)
            w = in.ReadInt();
        int const length = in.ReadInt();
        std::int64_t const rest = in.Remaining();
        if (in.Failed() || length < 0 || (rest >= 0 && length > rest)) {
            sys::println("room descriptors: record %d damaged", r);
            out.clear();
            return false;
        }
        record.roomName.resize(static_cast<std::size_t>(length));
        // An empty name is valid and needs no read.
        if (length > 0 && in.Read(record.roomName.data(), length) != length) {
            sys::println("room descriptors: record %d cut short", r);
            out.clear();
            return false;
        }
        out.push_back(std::move(record));
    }
    return true;
}

} // namespace Structs
