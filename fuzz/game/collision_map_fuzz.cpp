// Collision-material maps over arbitrary bytes: a map either loads with every texel inside the
// bytes or is refused, and looking up any texture coordinate stays inside the map.
#include "Data/BufferStream.h"
#include "Scene/Rooms/CollisionMaterialTexture.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    BufferStream in(1, int(size), const_cast<uint8_t*>(data));
    std::unique_ptr<CollisionMaterialTexture> map = CollisionMaterialTexture::Read(in);
    if (!map)
        return 0;
    if (map->GetWidth() <= 0 || map->GetHeight() <= 0 ||
        std::int64_t{map->GetWidth()} * map->GetHeight() > std::int64_t(size) - 8)
        std::abort();
    float const coordinates[] = {0.0f, 0.5f, 1.0f, -1.0f, -1e-9f, 0.99999994f, 123456.7f,
                                 -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (float u : coordinates)
        for (float v : coordinates)
            (void)map->GetId(u, v);
    return 0;
}
