/*
 * Checks the pooled allocator, the unit heaps behind its size classes and the MemBuf byte buffer.
 * A request goes through malloc_internal to the heap of its class, or to the host when it is too
 * large, its class is full or the allocator is closed. The fixture tests look at the shared heaps
 * through heapOfClass, so each one gives back what it takes and can then expect a used count of
 * zero. A test that closes the allocator opens it again before it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "support/VectaHost.h"
#include "vecta/core/Allocator.h"
#include "vecta/core/GrowableUnitHeap.h"
#include "vecta/core/MemBuf.h"

using namespace vecta;

namespace {

class AllocatorTest : public vectatest::VectaTest {};

// Asks the heap of each class whether it owns the address. The result -1 means that no class does,
// which is how the tests recognise a block served by the host.
int classHolding(void* p)
{
    for (int c = 0; c < kHeapClassCount; ++c) {
        if (heapOfClass(c).isMemoryInHeap(p))
            return c;
    }
    return -1;
}

// The upper bounds are 16, 32, 64, 128, 192, 256, 320 and 512 bytes, each inclusive: 16 stays in
// class 0 while 17 moves to class 1. Zero shares class 0, and 513 is the first size without a
// class.
TEST(AllocatorClasses, RequestSizesMapToTheFirstClassThatHoldsThem)
{
    struct Case {
        std::size_t size;
        int heapClass;
    } const cases[] = {
        {0, 0},   {1, 0},   {16, 0},  {17, 1},  {32, 1},  {33, 2},  {64, 2},  {65, 3},  {128, 3},
        {129, 4}, {192, 4}, {193, 5}, {256, 5}, {257, 6}, {320, 6}, {321, 7}, {512, 7}, {513, -1},
        {100000, -1},
    };
    for (Case const& c : cases)
        EXPECT_EQ(heapClassOf(c.size), c.heapClass) << c.size;
}

TEST_F(AllocatorTest, EachRequestComesFromItsClassAndLargeOnesFromTheHost)
{
    struct Case {
        std::size_t size;
        int heapClass;
    } const cases[] = {{0, 0}, {16, 0}, {100, 3}, {192, 4}, {320, 6}, {512, 7}, {513, -1}, {4096, -1}};
    for (Case const& c : cases) {
        void* p = malloc_internal(c.size);
        ASSERT_NE(p, nullptr) << c.size;
        EXPECT_EQ(classHolding(p), c.heapClass) << c.size;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << c.size;
        // Fills every byte that was asked for, so a unit smaller than its request would be overrun
        // here.
        std::memset(p, 0xAB, c.size);
        free_internal(p, c.size);
    }
    for (int c = 0; c < kHeapClassCount; ++c)
        EXPECT_EQ(heapOfClass(c).getUsedHeap(), 0) << c;
}

// The arguments of realloc_internal are the block, the new size and the old size. Sizes 90 and 100
// both lie in class 3, which covers 65 to 128 bytes, so the pointer must not change.
TEST_F(AllocatorTest, ReallocationKeepsTheBlockWithinAClassAndCopiesAcrossClasses)
{
    auto* p = static_cast<unsigned char*>(malloc_internal(90));
    for (int i = 0; i < 90; ++i)
        p[i] = static_cast<unsigned char>(i);
    EXPECT_EQ(realloc_internal(p, 100, 90), p);

    // 200 bytes belong to class 5, so the block has to move and its old unit in class 3 must be
    // released. Only the 90 bytes written above have known contents to compare.
    auto* q = static_cast<unsigned char*>(realloc_internal(p, 200, 100));
    ASSERT_NE(q, p);
    EXPECT_EQ(classHolding(q), 5);
    EXPECT_EQ(heapOfClass(3).getUsedHeap(), 0);
    for (int i = 0; i < 90; ++i)
        ASSERT_EQ(q[i], i);

    // Shrinking moves the block as well, here to class 1, and no more than the new 20 bytes may be
    // copied.
    auto* r = static_cast<unsigned char*>(realloc_internal(q, 20, 200));
    EXPECT_EQ(classHolding(r), 1);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(r[i], i);
    EXPECT_EQ(heapOfClass(5).getUsedHeap(), 0);

    // Leaving the pools for the host follows the same copy rule: 20 old bytes survive in the
    // larger block.
    auto* big = static_cast<unsigned char*>(realloc_internal(r, 2000, 20));
    EXPECT_EQ(classHolding(big), -1);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(big[i], i);
    free_internal(big, 2000);
}

TEST_F(AllocatorTest, FreeWithoutSizeFindsTheClassByAddress)
{
    std::vector<void*> blocks;
    // One size for each of the eight classes, in order, and 600 for the host.
    for (std::size_t size : {1u, 20u, 50u, 120u, 150u, 250u, 300u, 500u, 600u})
        blocks.push_back(malloc_internal(size));
    // A size of 0 stands for an unknown size here, not for an empty block, so the owner is found
    // from the address alone.
    for (void* p : blocks)
        free_internal(p, 0);
    for (int c = 0; c < kHeapClassCount; ++c)
        EXPECT_EQ(heapOfClass(c).getUsedHeap(), 0) << c;
}

TEST_F(AllocatorTest, AFullClassSendsRequestsToTheHost)
{
    GrowableUnitHeap& heap = heapOfClass(0);
    int perHeap = heap.getUnitsPerHeap();
    std::vector<void*> blocks;
    blocks.reserve(static_cast<std::size_t>(perHeap) * GrowableUnitHeap::kMaxSubHeaps);
    // Takes exactly as many units as the class can ever hold, which fills every sub-heap it may
    // create.
    for (int i = 0; i < perHeap * GrowableUnitHeap::kMaxSubHeaps; ++i)
        blocks.push_back(malloc_internal(16));
    EXPECT_EQ(heap.getHeapCount(), GrowableUnitHeap::kMaxSubHeaps);
    EXPECT_FALSE(heap.canAllocate(16));

    void* extra = malloc_internal(16);
    EXPECT_FALSE(heap.isMemoryInHeap(extra));
    std::memset(extra, 1, 16);
    free_internal(extra, 16); // goes to the host: AddressSanitizer checks the pairing

    // Once units come back, the class can serve requests again.
    for (void* p : blocks)
        free_internal(p, 16);
    EXPECT_EQ(heap.getUsedHeap(), 0);
    EXPECT_TRUE(heap.canAllocate(16));
}

TEST_F(AllocatorTest, APointerAnywhereInsideAUnitReleasesThatUnit)
{
    for (int heapClass = 0; heapClass < kHeapClassCount; ++heapClass) {
        GrowableUnitHeap& heap = heapOfClass(heapClass);
        int unit = heap.getUnitSize();
        std::vector<unsigned char*> blocks;
        // Fills exactly one sub-heap, which the count of 1 below confirms.
        for (int i = 0; i < heap.getUnitsPerHeap(); ++i)
            blocks.push_back(static_cast<unsigned char*>(malloc_internal(static_cast<std::size_t>(unit))));
        EXPECT_EQ(heap.getHeapCount(), 1);
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            // First, last and a middle byte of the unit, in turn.
            int offset = (i % 3 == 0) ? 0 : (i % 3 == 1) ? unit - 1 : unit / 2;
            // Calls the heap directly, since the pointer need not be the start of the block. With
            // units of 64 bytes the offsets run 0, 63, 32.
            ASSERT_TRUE(heap.releaseBlock(blocks[i] + offset)) << unit << " " << i;
        }
        EXPECT_EQ(heap.getUsedHeap(), 0) << unit;
        // Every unit comes back once.
        std::vector<void*> again;
        // Takes the whole sub-heap again. A unit released twice would show up as two equal
        // addresses, which sorting puts side by side, and a lost unit would force a second
        // sub-heap.
        for (int i = 0; i < heap.getUnitsPerHeap(); ++i)
            again.push_back(malloc_internal(static_cast<std::size_t>(unit)));
        std::sort(again.begin(), again.end());
        EXPECT_EQ(std::adjacent_find(again.begin(), again.end()), again.end());
        EXPECT_EQ(heap.getHeapCount(), 1) << unit;
        for (void* p : again)
            free_internal(p, static_cast<std::size_t>(unit));
    }
}

// Two units of 64 bytes give a peak of 128, which stays after both are freed. The empty sub-heap
// is kept too, so the total remains 64 KB.
TEST_F(AllocatorTest, AnEmptySubHeapStaysAndKeepsItsPeak)
{
    GrowableUnitHeap& heap = heapOfClass(2);
    void* a = malloc_internal(64);
    void* b = malloc_internal(64);
    free_internal(a, 64);
    free_internal(b, 64);
    EXPECT_EQ(heap.getHeapCount(), 1);
    EXPECT_EQ(heap.getUsedHeap(), 0);
    EXPECT_EQ(heap.getPeak(), 128);
    EXPECT_EQ(heap.getTotalHeap(), 64 * 1024);
}

TEST_F(AllocatorTest, UnitsAreReusedAfterReleaseInAnyOrder)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 100; ++i)
        blocks.push_back(malloc_internal(32));
    // Frees the indices 0, 3, up to 99, which are 34 blocks. The same number is requested again
    // below, so 100 blocks are live once more.
    for (int i = 0; i < 100; i += 3)
        free_internal(blocks[static_cast<std::size_t>(i)], 32);
    std::vector<void*> again;
    for (int i = 0; i < 34; ++i)
        again.push_back(malloc_internal(32));
    // Every live block is distinct.
    std::vector<void*> live;
    for (int i = 0; i < 100; ++i) {
        if (i % 3 != 0)
            live.push_back(blocks[static_cast<std::size_t>(i)]);
    }
    live.insert(live.end(), again.begin(), again.end());
    std::sort(live.begin(), live.end());
    EXPECT_EQ(std::adjacent_find(live.begin(), live.end()), live.end());
    EXPECT_EQ(heapOfClass(1).getHeapCount(), 1);
    for (void* p : live)
        free_internal(p, 32);
}

// 40 bytes occupy a 64-byte unit of class 2, and the warning counts the whole unit.
TEST_F(AllocatorTest, BlocksStillInUseAtCloseAreReportedAndStayValidUntilFreed)
{
    auto* p = static_cast<char*>(malloc_internal(40));
    closeMemoryAllocator();
    ASSERT_EQ(host.lines.size(), 1u);
    EXPECT_EQ(host.lines[0].text, "warning: heap size=64 still has 64 bytes used\n");
    host.lines.clear();
    // The owner may still touch and release its block after the close.
    std::memset(p, 7, 40);
    // Releasing the last unit after the close also gives up its sub-heap, so the heap count falls
    // to 0.
    free_internal(p, 0);
    EXPECT_EQ(heapOfClass(2).getHeapCount(), 0);
    initMemoryAllocator();
}

TEST_F(AllocatorTest, ClosedAllocatorServesEveryRequestFromTheHost)
{
    closeMemoryAllocator();
    // An open allocator hands out a unit for zero bytes; a closed one returns null.
    EXPECT_EQ(malloc_internal(0), nullptr);
    void* p = malloc_internal(32);
    EXPECT_EQ(classHolding(p), -1);
    free_internal(p, 32);
    initMemoryAllocator();
}

TEST_F(AllocatorTest, DumpListsEveryClass)
{
    void* p = malloc_internal(16);
    dumpMemoryAllocator();
    ASSERT_EQ(host.lines.size(), 10u);
    EXPECT_EQ(host.lines[0].text, "vecta memory allocator:\n");
    // The figures are in megabytes, so the 16 bytes in use show as 0.0.
    EXPECT_EQ(host.lines[1].text, "  size: 16 heaps: 1 used:0.0 peak:0.0 tot:0.0 MB \n");
    free_internal(p, 16);
}

// An empty request still gets one step of 256, and an exact multiple does not move on to the next.
TEST(MemBufCapacity, RoundsUpToStepsOf256)
{
    struct Case {
        int n, capacity;
    } const cases[] = {{0, 256}, {1, 256}, {256, 256}, {257, 512}, {1000, 1024}};
    for (Case const& c : cases)
        EXPECT_EQ(MemBuf::capacity(c.n), c.capacity) << c.n;
}

class MemBufTest : public vectatest::VectaTest {};

TEST_F(MemBufTest, AppendGrowsInStepsOf256)
{
    MemBuf buf;
    unsigned char bytes[300];
    for (int i = 0; i < 300; ++i)
        bytes[i] = static_cast<unsigned char>(i);
    buf.append(bytes, 10);
    EXPECT_EQ(buf.size(), 10);
    EXPECT_EQ(buf.capacity(), 256);
    // 10 + 300 = 310 bytes need two steps, hence 512. The first ten bytes must survive the move to
    // the larger block.
    buf.append(bytes, 300);
    EXPECT_EQ(buf.size(), 310);
    EXPECT_EQ(buf.capacity(), 512);
    EXPECT_EQ(std::memcmp(buf.data(), bytes, 10), 0);
    EXPECT_EQ(std::memcmp(buf.data() + 10, bytes, 300), 0);
    // Shrinking trims the capacity to the exact size, which need not be a multiple of 256.
    buf.shrink();
    EXPECT_EQ(buf.capacity(), 310);
    EXPECT_EQ(std::memcmp(buf.data() + 10, bytes, 300), 0);
}

// Buffers differ by length, as with abc and abcd, or by a single byte at equal length, as with abc
// and abd.
TEST_F(MemBufTest, ComparesAndCopiesByBytes)
{
    MemBuf a("abc", 3);
    MemBuf b("abcd", 4);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    b = a;
    EXPECT_TRUE(a == b);
    MemBuf c(a);
    EXPECT_TRUE(c == a);
    MemBuf d("abd", 3);
    EXPECT_TRUE(d != a);
}

TEST_F(MemBufTest, ReadOnlyBufferLeavesTheCallersBytesAlone)
{
    unsigned char bytes[4] = {1, 2, 3, 4};
    {
        // The view uses the caller's array without copying it and reports a capacity of 0. The
        // inner scope ends the view before the array is checked, so its destructor must not
        // release that memory.
        MemBuf view(MemBuf::read_only, bytes, 4);
        EXPECT_EQ(view.size(), 4);
        EXPECT_EQ(view.capacity(), 0);
        EXPECT_EQ(view.data(), bytes);
    }
    EXPECT_EQ(bytes[3], 4);
}

} // namespace
