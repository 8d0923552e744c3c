/*
 * Checks how a texture is divided into 16-pixel cells and handed out as rectangular regions. A
 * pixel size is first rounded up to whole cells, then findAvailableRegion cuts a region out of the
 * free list, and findUsedRegion takes one back from the used table when free space will not do.
 * The tests play the cache's caller: they stamp a region and enter it in usedRegions themselves,
 * since eviction looks there. The last test runs all of these steps in random order and rebuilds a
 * map of cell ownership after every step.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/VectaHost.h"
#include "vecta/render/BitmapInfo.h"
#include "vecta/render/TextureCache.h"

using namespace vecta;

namespace {

class TextureCacheTest : public vectatest::VectaTest {};

struct Cell {
    int x, y, w, h; // cells
};

// Positions come back in pixels and are divided by 16, while the region's width and height are
// already in cells.
Cell cellOf(TextureCache const& c, TextureCache::region const* r)
{
    return {c.regionX(r) / 16, c.regionY(r) / 16, r->cellWidth, r->cellHeight};
}

// Different values of n differ in the leading bytes, which is enough to keep the table entries
// apart.
TextureCache::key keyOf(int n)
{
    TextureCache::key k;
    std::memcpy(k.bytes, &n, sizeof n);
    return k;
}

TEST_F(TextureCacheTest, SizesRoundUpToWholeCells)
{
    struct Case {
        int in, out;
    };
    // The sizes are changed in place. 17 needs a second cell and becomes 32, while zero and
    // negative sizes still get one cell.
    for (Case c : {Case{1, 16}, Case{16, 16}, Case{17, 32}, Case{0, 16}, Case{-5, 16}}) {
        int w = c.in, h = c.in;
        TextureCache::getRegionSizeRequirement(w, h);
        EXPECT_EQ(w, c.out) << c.in;
        EXPECT_EQ(h, c.out) << c.in;
    }
}

TEST_F(TextureCacheTest, AllocationFollowsTheNarrowThenLowRule)
{
    TextureCache cache(1024, 512, 1, false);
    ASSERT_EQ(cache.freeRegions.size(), 1);
    EXPECT_EQ(cache.freeRegions[0]->cellWidth, 64);
    EXPECT_EQ(cache.freeRegions[0]->cellHeight, 32);
    int w = 20, h = 20;
    TextureCache::getRegionSizeRequirement(w, h);
    TextureCache::region* a = cache.findAvailableRegion(w, h);
    ASSERT_NE(a, nullptr);
    Cell ca = cellOf(cache, a);
    EXPECT_EQ(ca.x, 0);
    EXPECT_EQ(ca.y, 0);
    EXPECT_EQ(ca.w, 2);
    EXPECT_EQ(ca.h, 2);
    // The 2 x 2 cut leaves a strip to its right, 64 - 2 = 62 cells wide and 2 high, and the
    // full-width rest below, 32 - 2 = 30 cells high.
    ASSERT_EQ(cache.freeRegions.size(), 2);
    Cell f0 = cellOf(cache, cache.freeRegions[0]);
    Cell f1 = cellOf(cache, cache.freeRegions[1]);
    EXPECT_EQ(f0.x, 2);
    EXPECT_EQ(f0.y, 0);
    EXPECT_EQ(f0.w, 62);
    EXPECT_EQ(f0.h, 2);
    EXPECT_EQ(f1.x, 0);
    EXPECT_EQ(f1.y, 2);
    EXPECT_EQ(f1.w, 64);
    EXPECT_EQ(f1.h, 30);
    // 32 pixels are 2 cells, which fit both free regions; the low strip wins, so the large one
    // stays whole for bigger requests.
    TextureCache::region* b = cache.findAvailableRegion(32, 32);
    Cell cb = cellOf(cache, b);
    EXPECT_EQ(cb.x, 2);
    EXPECT_EQ(cb.y, 0);
    Cell left = cellOf(cache, cache.freeRegions[cache.freeRegions.size() - 1]);
    EXPECT_EQ(left.x, 4);
    EXPECT_EQ(left.w, 60);
    EXPECT_EQ(left.h, 2);
    EXPECT_EQ(cache.findAvailableRegion(2048, 16), nullptr) << "larger than the texture";
}

TEST_F(TextureCacheTest, ExactFitIsTakenWhole)
{
    TextureCache cache(256, 256, 4, false);
    TextureCache::region* r = cache.findAvailableRegion(256, 256);
    ASSERT_NE(r, nullptr);
    // A fit without remainder must not leave free regions of zero width or height behind.
    EXPECT_EQ(cache.freeRegions.size(), 0);
    EXPECT_EQ(cache.findAvailableRegion(16, 16), nullptr);
}

TEST_F(TextureCacheTest, EvictionTakesTheOldestFittingRegion)
{
    TextureCache cache(256, 256, 1, false);
    // Two regions share the lowest stamp, so the test also settles how a tie is broken.
    std::uint64_t const stamps[3] = {5, 3, 3};
    std::vector<TextureCache::region*> taken;
    for (int i = 0; i < 3; ++i) {
        TextureCache::region* r = cache.findAvailableRegion(32, 32);
        r->timestamp = stamps[i];
        cache.usedRegions.add(keyOf(i), r);
        taken.push_back(r);
    }
    // The first stamped 3 in table order.
    TextureCache::region* first3 = nullptr;
    // Table order need not be insertion order, so the expected region is found by walking the
    // table just as it stands.
    for (auto it = cache.usedRegions.begin(); it != cache.usedRegions.end(); ++it) {
        if (it.value()->timestamp == 3 && !first3)
            first3 = it.value();
    }
    // The evicted region also leaves the table, which drops from 3 entries to 2; the caller has to
    // add it again under its new key.
    EXPECT_EQ(cache.findUsedRegion(32, 32), first3);
    EXPECT_EQ(cache.usedRegions.size(), 2);
    // 64 pixels need 4 cells a side and the used regions have 2, so nothing fits and nothing may
    // be evicted.
    EXPECT_EQ(cache.findUsedRegion(64, 64), nullptr) << "free space does not count";
    EXPECT_EQ(cache.usedRegions.size(), 2);
}

TEST_F(TextureCacheTest, ResetOfALockedCacheZeroesAndStaysLocked)
{
    TextureCache cache(64, 64, 1, false);
    std::uint64_t const before = cache.resetStamp;
    std::uint8_t* pixels = cache.lock();
    ASSERT_NE(pixels, nullptr);
    // A nonzero fill proves that the zeros read later were written by the reset.
    std::memset(pixels, 7, 64 * 64);
    cache.reset();
    EXPECT_NE(cache.resetStamp, before);
    EXPECT_EQ(cache.lockedPixels, pixels);
    for (int i = 0; i < 64 * 64; ++i)
        ASSERT_EQ(pixels[i], 0);
    unsigned const version = cache.bitmap->getVersion();
    // The call names no cache, so the locked one has to be found through shared state.
    TextureCache::unlockAll(nullptr);
    EXPECT_EQ(cache.lockedPixels, nullptr);
    EXPECT_NE(cache.bitmap->getVersion(), version) << "the texture is sent again";
}

// Under any sequence of takes, evictions and resets, no two live regions share a cell and
// every region lies inside the texture.
TEST_F(TextureCacheTest, RegionsNeverOverlapUnderRandomUse)
{
    TextureCache cache(512, 256, 1, false);
    // The fixed seed repeats the same sequence in every run, so a failing step number can be
    // reproduced.
    std::mt19937 rng(118);
    int nextKey = 0;
    for (int step = 0; step < 3000; ++step) {
        int w = 1 + static_cast<int>(rng() % 70), h = 1 + static_cast<int>(rng() % 70);
        TextureCache::getRegionSizeRequirement(w, h);
        TextureCache::region* r = cache.findAvailableRegion(w, h);
        if (!r)
            r = cache.findUsedRegion(w, h);
        // A reset comes into question when both searches failed, and then one time in four, so the
        // full cache is also exercised over many steps.
        if (!r && rng() % 4 == 0) {
            cache.reset();
            r = cache.findAvailableRegion(w, h);
        }
        if (r) {
            // An evicted region can be larger than the request, hence at least and not equal.
            EXPECT_GE(r->cellWidth * 16, w);
            EXPECT_GE(r->cellHeight * 16, h);
            r->timestamp = cache.timestamp++;
            cache.usedRegions.add(keyOf(nextKey++), r);
        }
        // One entry per cell, 32 x 16 for this texture, with -1 for a cell that no region has
        // claimed yet.
        std::vector<int> owner(static_cast<std::size_t>(cache.cellsPerRow * cache.cellRows), -1);
        auto mark = [&](TextureCache::region const* reg, int id) {
            Cell c = cellOf(cache, reg);
            ASSERT_GE(c.w, 1);
            ASSERT_GE(c.h, 1);
            ASSERT_LE(c.x + c.w, cache.cellsPerRow);
            ASSERT_LE(c.y + c.h, cache.cellRows);
            for (int y = c.y; y < c.y + c.h; ++y)
                for (int x = c.x; x < c.x + c.w; ++x) {
                    int& o = owner[static_cast<std::size_t>(y * cache.cellsPerRow + x)];
                    ASSERT_EQ(o, -1) << "step " << step << " cell " << x << "," << y;
                    o = id;
                }
        };
        int id = 0;
        for (auto it = cache.usedRegions.begin(); it != cache.usedRegions.end(); ++it)
            mark(it.value(), id++);
        for (TextureCache::region const* f : cache.freeRegions)
            mark(f, id++);
        // A failed ASSERT inside the lambda leaves just the lambda, so the test itself has to stop
        // here.
        if (HasFatalFailure())
            return;
    }
}

} // namespace
