// Room maps over arbitrary bytes: a map loads with every tile naming a list that holds a room,
// or is refused; lookups anywhere (neighbour search included) stay inside the map and name only
// rooms the lists hold.
#include "Data/BufferStream.h"
#include "Data/DataStream.h"
#include "Scene/Rooms/SceneRoomMap.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    BufferStream stream(1, int(size), const_cast<uint8_t*>(data));
    DataStream in(stream, DataStream::kLittleEndian);
    SceneRoomMap map;
    int const roomCount = 8;
    if (!map.LoadFromFile(in, roomCount))
        return 0;
    if (in.Tell() > int(size))
        std::abort();
    float const inf = std::numeric_limits<float>::infinity();
    float const coordinates[] = {0.0f, -40.0f, -60.0f, 150.0f, 1e9f, -1e9f, inf, -inf, std::numeric_limits<float>::quiet_NaN()};
    for (float x : coordinates) {
        for (float z : coordinates) {
            for (bool search : {false, true}) {
                int const room = map.PickRoomIndex(lumora::core::vector3df(x, 0.0f, z), search);
                if (room < -1 || room >= roomCount)
                    std::abort();
            }
        }
    }
    for (int j = -1; j <= map.GetHeight() && j < 64; ++j)
        for (int i = -1; i <= map.GetWidth() && i < 64; ++i)
            (void)map.GetCell(i, j);
    return 0;
}
