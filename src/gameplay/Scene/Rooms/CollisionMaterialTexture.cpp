/*
 * Loads maps of surface ids and looks them up by texture coordinate. FindOrLoad serves a map from
 * the shared table or parses the resource through Read, and the table owns each map it hands out.
 * FreeAllCollisionMaterialTextures empties the table and moves the generation on, so a holder of a
 * raw pointer can compare counts before using it.
 */
#include "Scene/Rooms/CollisionMaterialTexture.h"

#include "Core/Sys.h"
#include "Data/DataStream.h"
#include "Data/FileStream.h"

#include <algorithm>
#include <cmath>

std::map<int, std::unique_ptr<CollisionMaterialTexture>> CollisionMaterialTexture::s_collisionMaterialTextureMap;
unsigned CollisionMaterialTexture::s_generation = 0;

std::unique_ptr<CollisionMaterialTexture> CollisionMaterialTexture::Read(Stream& stream)
{
    DataStream in(stream, DataStream::kLittleEndian);
    const int width = in.ReadInt();
    const int height = in.ReadInt();
    if (in.Failed() || width <= 0 || height <= 0)
        return nullptr;
    // Widened before multiplying, since 65536 x 65536 would overflow 32 bits.
    const std::int64_t count = std::int64_t{width} * std::int64_t{height};
    // The texels must all be there: a claimed size never sizes a buffer by itself.
    const std::int64_t remaining = in.Remaining();
    // A negative remainder skips this test and leaves the cap below as the bound on the
    // allocation.
    if (remaining >= 0 && count > remaining)
        return nullptr;
    // No texture of the game is larger than 8192 x 8192.
    if (count > std::int64_t{1} << 26)
        return nullptr;
    std::vector<std::int8_t> data(static_cast<std::size_t>(count));
    if (in.Read(data.data(), static_cast<int>(count)) != static_cast<int>(count) || in.Failed())
        return nullptr;
    // The constructor is private, so make_unique could not reach it.
    return std::unique_ptr<CollisionMaterialTexture>(new CollisionMaterialTexture(width, height, std::move(data)));
}

CollisionMaterialTexture* CollisionMaterialTexture::FindOrLoad(int resourceId)
{
    if (auto found = s_collisionMaterialTextureMap.find(resourceId); found != s_collisionMaterialTextureMap.end())
        return found->second.get();
    ResStream stream(resourceId);
    // Failures are not stored, so the next request for the id reads and logs again.
    if (!stream.IsValid()) {
        sys::println("collision map %d: missing", resourceId);
        return nullptr;
    }
    std::unique_ptr<CollisionMaterialTexture> map = Read(stream);
    if (!map) {
        sys::println("collision map %d: damaged", resourceId);
        return nullptr;
    }
    CollisionMaterialTexture* result = map.get();
    s_collisionMaterialTextureMap.emplace(resourceId, std::move(map));
    return result;
}

void CollisionMaterialTexture::FreeAllCollisionMaterialTextures()
{
    s_collisionMaterialTextureMap.clear();
    ++s_generation;
}

namespace {

int Texel(float coordinate, int size)
{
    // Coordinates outside [0, 1) wrap; rounding may land on the far edge, which stays inside.
    float f = coordinate - std::floor(coordinate);
    // NaN fails the comparison and ends up at texel 0.
    if (!(f >= 0.0f))
        f = 0.0f;
    // For -0.25 over 8 texels, f is 0.75 and the texel is 6.
    const int i = static_cast<int>(f * static_cast<float>(size));
    return std::clamp(i, 0, size - 1);
}

} // namespace

int CollisionMaterialTexture::GetId(float u, float v) const
{
    const int column = Texel(u, m_width);
    const int row = Texel(v, m_height);
    // With width 4, column 2 of row 1 is entry 6.
    return m_data[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(column)];
}
