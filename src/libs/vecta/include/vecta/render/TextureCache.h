#pragma once
// Packs many small images (glyphs, rendered characters) into one texture. The texture is a grid
// of 16 x 16 pixel cells and every rectangle handed out is whole cells. Free rectangles are
// never merged: space comes back by evicting the oldest used rectangle or by emptying the cache.
// Users take a free region, stamp it with the cache's timestamp (then add 1), enter it under
// their 16-byte key in usedRegions, lock the texture (keeping the pointer in lockedPixels) and
// write their pixels; unlockAll releases the locks before anything draws with the textures.
#include <cstdint>
#include <cstring>

#include "vecta/core/Array.h"
#include "vecta/core/Hash.h"
#include "vecta/core/RefCounted.h"

namespace vecta {

class BitmapInfo;
class PlayerContext;

class TextureCache {
public:
    static constexpr int kCellSize = 16;

    struct region {
        std::uint64_t timestamp = 0;
        std::int32_t cellWidth = 0;
        std::int32_t cellHeight = 0;
    };

    struct key {
        std::uint8_t bytes[16] = {};
        bool operator==(key const& other) const { return std::memcmp(bytes, other.bytes, sizeof bytes) == 0; }
    };

    // The width must be 16 times a power of two (columns are computed with a mask).
    TextureCache(int width, int height, int bytesPerPixel, bool renderTarget);
    ~TextureCache();
    TextureCache(TextureCache const&) = delete;
    TextureCache& operator=(TextureCache const&) = delete;

    // Rounds a pixel size up to whole cells, at least one.
    static void getRegionSizeRequirement(int& width, int& height);
    // A free region of at least that size (rounded pixels), subdivided to it; not stamped and
    // not entered as used. Null when none fits.
    region* findAvailableRegion(int width, int height);
    // Evicts the oldest used region of at least that size (its key leaves usedRegions).
    region* findUsedRegion(int width, int height);
    void subdivideRegion(region* r, int cellWidth, int cellHeight);
    void reset();

    // The pixel rectangle of a region of this cache.
    int regionIndex(region const* r) const { return static_cast<int>(r - regions.data()); }
    int regionX(region const* r) const { return (regionIndex(r) & (cellsPerRow - 1)) * kCellSize; }
    int regionY(region const* r) const { return (regionIndex(r) / cellsPerRow) * kCellSize; }

    // Locks the texture for writing when it is not yet (clearing it when nothing is in use).
    std::uint8_t* lock();
    void unlock();

    // The cache takes part in unlockAll of that context (null: of every context).
    void setContext(PlayerContext* context) { mContext = context; }
    // Unlocks the textures of every cache of the context (every cache for null).
    static void unlockAll(PlayerContext* context);

    std::uint64_t timestamp = 0;
    std::uint64_t resetStamp = 0;
    array<region> regions;
    array<region*> freeRegions;
    hash<key, region*> usedRegions;
    smart_ptr<BitmapInfo> bitmap;
    int bytesPerPixel = 1;
    std::uint8_t* lockedPixels = nullptr;
    int cellsPerRow = 0;
    int cellRows = 0;

private:
    PlayerContext* mContext = nullptr;
    TextureCache* mNext = nullptr;
    TextureCache* mPrev = nullptr;
};

} // namespace vecta
