/*
 * Shares one bitmap out as rectangular regions measured in square cells. The free and used pools
 * both point into a single array of regions, so that array must not be resized while either pool
 * holds anything; reset empties both before it rebuilds the array. A request is served from the
 * free pool by findAvailableRegion or by evicting through findUsedRegion, and both give surplus
 * cells back through subdivideRegion. Pixels are written between lock and unlock, and a linked
 * list of the live caches lets unlockAll reach them.
 */
#include "vecta/render/TextureCache.h"

#include "vecta/core/Log.h"
#include "vecta/render/BitmapInfo.h"

namespace vecta {
namespace {

// Every live cache, for unlockAll.
TextureCache* s_caches = nullptr;

// A power of two has a single bit set, so clearing its lowest bit leaves zero: 8 & 7 is 0, while 6
// & 5 is 4.
bool isPowerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

} // namespace

TextureCache::TextureCache(int width, int height, int bpp, bool) : bytesPerPixel(bpp == 1 ? 1 : 4)
{
    getRegionSizeRequirement(width, height);
    // Columns are found with a mask: a width that is not 16 times a power of two would
    // misplace regions, so it is cut down to one that is.
    if (!isPowerOfTwo(width / kCellSize)) {
        // Takes the largest power of two that fits: a width of 112 is 7 cells, which becomes 4
        // cells, or 64 pixels.
        int cells = 1;
        while (cells * 2 <= width / kCellSize)
            cells *= 2;
        logError("TextureCache: width %d is not 16 times a power of two; using %d\n", width, cells * kCellSize);
        width = cells * kCellSize;
    }
    if (bytesPerPixel == 1) {
        bitmap = createBitmapInfoAlpha(width, height, nullptr);
    } else {
        Image image;
        image.width = width;
        image.height = height;
        image.bytesPerPixel = 4;
        image.pixels.resize(width * height * 4);
        std::memset(image.pixels.data(), 0, static_cast<std::size_t>(image.pixels.size()));
        bitmap = createBitmapInfoImage(&image);
    }
    bitmap->setWritable(true);
    // Kept in the order made: the list's tail is the newest.
    if (!s_caches) {
        s_caches = this;
    } else {
        TextureCache* last = s_caches;
        while (last->mNext)
            last = last->mNext;
        last->mNext = this;
        mPrev = last;
    }
    reset();
}

TextureCache::~TextureCache()
{
    // Unlocking needs the bitmap, so it comes before the members are destroyed.
    if (lockedPixels)
        unlock();
    if (mPrev)
        mPrev->mNext = mNext;
    else
        s_caches = mNext;
    if (mNext)
        mNext->mPrev = mPrev;
}

// Rounds both sizes up to whole cells in place, with one cell as the least: 17 becomes 32, and
// zero or a negative size becomes 16.
void TextureCache::getRegionSizeRequirement(int& width, int& height)
{
    auto round = [](int v) {
        int const r = v <= 0 ? kCellSize : (v + kCellSize - 1) / kCellSize * kCellSize;
        return r < kCellSize ? kCellSize : r;
    };
    width = round(width);
    height = round(height);
}

// Forgets every region and starts again with one free region that spans the whole bitmap. Pixels
// are cleared here only while locked; otherwise the next lock clears them, because it finds no
// used region.
void TextureCache::reset()
{
    usedRegions.clear();
    freeRegions.clear();
    ++timestamp;
    resetStamp = timestamp;
    cellsPerRow = bitmap ? bitmap->getInternalWidth() / kCellSize : 0;
    cellRows = bitmap ? bitmap->getInternalHeight() / kCellSize : 0;
    if (lockedPixels)
        std::memset(lockedPixels, 0,
                    static_cast<std::size_t>(bitmap->getInternalWidth()) * bitmap->getInternalHeight() * bytesPerPixel);
    regions.clear();
    regions.resize(cellsPerRow * cellRows);
    if (regions.size() == 0)
        return;
    regions[0].cellWidth = cellsPerRow;
    regions[0].cellHeight = cellRows;
    freeRegions.push_back(&regions[0]);
}

TextureCache::region* TextureCache::findAvailableRegion(int width, int height)
{
    int const w = width / kCellSize;
    int const h = height / kCellSize;
    int choice = -1;
    for (int i = 0; i < freeRegions.size(); ++i) {
        region const* r = freeRegions[i];
        if (r->cellWidth < w || r->cellHeight < h)
            continue;
        if (choice < 0) {
            choice = i;
            continue;
        }
        region const* c = freeRegions[choice];
        // Being smaller in one dimension is enough to replace the choice, so this is a quick
        // preference for tight regions, not a search for the least area.
        if (r->cellWidth < c->cellWidth || r->cellHeight < c->cellHeight)
            choice = i;
    }
    if (choice < 0)
        return nullptr;
    region* r = freeRegions[choice];
    freeRegions.remove(choice);
    if (r->cellWidth > w || r->cellHeight > h)
        subdivideRegion(r, w, h);
    return r;
}

// Evicts the used region with the lowest timestamp among those large enough. Its key leaves the
// map, so a later lookup cannot find pixels that are about to be overwritten.
TextureCache::region* TextureCache::findUsedRegion(int width, int height)
{
    int const w = width / kCellSize;
    int const h = height / kCellSize;
    int chosen = -1;
    region* best = nullptr;
    for (auto it = usedRegions.begin(); it != usedRegions.end(); ++it) {
        region* r = it.value();
        if (r->cellWidth < w || r->cellHeight < h)
            continue;
        if (!best || r->timestamp < best->timestamp) {
            best = r;
            chosen = it.index();
        }
    }
    if (!best)
        return nullptr;
    key const evicted = usedRegions.keyAt(chosen);
    usedRegions.remove(evicted);
    if (best->cellWidth > w || best->cellHeight > h)
        subdivideRegion(best, w, h);
    return best;
}

// Keeps the top left w by h cells in r and frees the rest as up to two regions. Cutting 2 x 1 from
// 8 x 8 frees 6 x 1 on the right and 8 x 7 below, with no overlap.
void TextureCache::subdivideRegion(region* r, int w, int h)
{
    int const i = regionIndex(r);
    int const W = r->cellWidth;
    int const H = r->cellHeight;
    if (W > w) {
        region& right = regions[i + w];
        right.timestamp = 0;
        right.cellWidth = W - w;
        right.cellHeight = h;
        freeRegions.push_back(&right);
    }
    if (H > h) {
        region& below = regions[i + h * cellsPerRow];
        below.timestamp = 0;
        below.cellWidth = W;
        below.cellHeight = H - h;
        freeRegions.push_back(&below);
    }
    r->cellWidth = w;
    r->cellHeight = h;
}

std::uint8_t* TextureCache::lock()
{
    if (lockedPixels || !bitmap)
        return lockedPixels;
    lockedPixels = bitmap->lock();
    if (lockedPixels && usedRegions.size() == 0)
        std::memset(lockedPixels, 0,
                    static_cast<std::size_t>(bitmap->getInternalWidth()) * bitmap->getInternalHeight() * bytesPerPixel);
    return lockedPixels;
}

void TextureCache::unlock()
{
    if (!lockedPixels)
        return;
    bitmap->unlock();
    lockedPixels = nullptr;
}

// A null context unlocks every cache in the list, and a cache without a context is unlocked
// whichever one is given.
void TextureCache::unlockAll(PlayerContext* context)
{
    for (TextureCache* c = s_caches; c; c = c->mNext) {
        if (!context || !c->mContext || c->mContext == context)
            c->unlock();
    }
}

} // namespace vecta
