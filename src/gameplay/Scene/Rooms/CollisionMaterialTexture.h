#pragma once
// A per-texel map of collision material ids (the kind of surface a ray struck), one resource
// per texture that has one: int32 width, int32 height, then width x height signed bytes, row
// after row, little-endian. Maps are cached by resource id for the life of a world; several
// materials share one.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class Stream;

class CollisionMaterialTexture {
public:
    // The cached map of a resource, loaded on first use; null (logged) for a map that is
    // missing, truncated or of non-positive size.
    static CollisionMaterialTexture* FindOrLoad(int resourceId);
    static void FreeAllCollisionMaterialTextures();
    static std::size_t CachedCount() { return s_collisionMaterialTextureMap.size(); }
    // Counts the frees: a pointer taken under an older count points at a freed map.
    static unsigned Generation() { return s_generation; }

    // A map read from a stream; null for a damaged one.
    static std::unique_ptr<CollisionMaterialTexture> Read(Stream& stream);

    // The id at texture coordinates (u, v): coordinates wrap into [0, 1), the texel is the one
    // that covers them; values outside 0-6 are passed on.
    int GetId(float u, float v) const;
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

private:
    CollisionMaterialTexture(int width, int height, std::vector<std::int8_t> data)
        : m_width(width), m_height(height), m_data(std::move(data))
    {
    }

    int m_width;
    int m_height;
    std::vector<std::int8_t> m_data;

    static std::map<int, std::unique_ptr<CollisionMaterialTexture>> s_collisionMaterialTextureMap;
    static unsigned s_generation;
};
