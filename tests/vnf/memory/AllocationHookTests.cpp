#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstring>
#include <cstdint>
#include <new>
#include <thread>
#include <vector>

#include "vnf/memory/CustomAllocator.h"
#include "vnf/memory/ForwardAllocator.h"
#include "vnf/memory/AllocationHooks.h"

// Failed allocations must come back as null here, not abort the test program.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
extern "C" const char* __tsan_default_options()
{
    return "allocator_may_return_null=1";
}

namespace {

bool Aligned16(void const* p)
{
    return (reinterpret_cast<std::uintptr_t>(p) & 15u) == 0;
}

struct ScopedPush {
    explicit ScopedPush(CustomAllocator& a) { PushCustomAllocator(&a); }
    ~ScopedPush() { PopCustomAllocator(); }
};

TEST(AllocationHooks, GlobalNewGoesThroughTheHooks)
{
    ForwardAllocator arena(256);
    int* p = nullptr;
    int* q = nullptr;
    {
        ScopedPush push(arena);
        p = new int(5);
        q = new int[3]{1, 2, 3};
    }
    EXPECT_TRUE(arena.Owns(p));
    EXPECT_TRUE(arena.Owns(q));
    EXPECT_EQ(*p, 5);
    EXPECT_EQ(q[2], 3);
    // Freed after the pop: still routed to the arena, where a free does nothing.
    delete p;
    delete[] q;
    EXPECT_GE(arena.GetAllocatedSize(), 2 * ForwardAllocator::kAlignment);
}

TEST(AllocationHooks, ZeroBytesGiveNullFromCustomAllocButABlockFromNew)
{
    EXPECT_EQ(CustomAlloc(0), nullptr);
    EXPECT_EQ(VnfAlloc(0), nullptr);
    CustomFree(nullptr);
    void* a = ::operator new(0);
    void* b = ::operator new[](0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    ::operator delete(a);
    ::operator delete[](b);
}

TEST(AllocationHooks, FailedAllocationIsNullOrBadAllocNeverANullFromNew)
{
    std::size_t huge = std::size_t(1) << 52;
    EXPECT_EQ(CustomAlloc(huge), nullptr);
    EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](huge, std::nothrow), nullptr);
    bool threw = false;
    try {
        void* p = ::operator new(huge);
        ::operator delete(p);
    } catch (std::bad_alloc const&) {
        threw = true;
    }
    EXPECT_TRUE(threw);
}

TEST(AllocationHooks, BlocksAreSixteenByteAligned)
{
    ForwardAllocator arena(4096);
    std::vector<void*> blocks;
    for (std::size_t size = 1; size <= 64; ++size) {
        void* heap = CustomAlloc(size);
        EXPECT_TRUE(Aligned16(heap)) << "heap block of " << size;
        blocks.push_back(heap);
        void* fromNew = ::operator new(size);
        EXPECT_TRUE(Aligned16(fromNew)) << "operator new of " << size;
        blocks.push_back(fromNew);
        ScopedPush push(arena);
        void* inArena = CustomAlloc(size);
        EXPECT_TRUE(arena.Owns(inArena));
        EXPECT_TRUE(Aligned16(inArena)) << "arena block of " << size;
    }
    for (void* p : blocks)
        CustomFree(p);
}

TEST(AllocationHooks, WiderAlignmentComesFromTheHeapEvenWithAnArenaPushed)
{
    struct alignas(64) Wide {
        unsigned char bytes[64];
    };
    ForwardAllocator arena(1024);
    Wide* w = nullptr;
    {
        ScopedPush push(arena);
        w = new Wide();
    }
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(w) % 64, 0u);
    EXPECT_FALSE(arena.Owns(w));
    delete w;
}

TEST(ForwardAllocator, BumpsInSixteenByteSteps)
{
    ForwardAllocator arena(64);
    ScopedPush push(arena);
    auto* a = static_cast<unsigned char*>(CustomAlloc(5));
    auto* b = static_cast<unsigned char*>(CustomAlloc(3));
    EXPECT_EQ(b - a, 16);
    EXPECT_EQ(arena.GetAllocatedSize(), 32u);
    EXPECT_EQ(arena.GetRemainingSize(), 32u);
    // A free on top of the arena does nothing: the space is not reused.
    CustomFree(b);
    EXPECT_EQ(arena.GetAllocatedSize(), 32u);
}

TEST(ForwardAllocator, FullArenaRefusesAndTheHooksFallBackToTheHeap)
{
    ForwardAllocator arena(64);
    EXPECT_EQ(arena.Alloc(65), nullptr);
    EXPECT_EQ(arena.GetAllocatedSize(), 0u);
    ScopedPush push(arena);
    void* first = CustomAlloc(40);
    EXPECT_TRUE(arena.Owns(first));
    void* second = CustomAlloc(40); // 48 used, 16 left: does not fit
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(arena.Owns(second));
    void* third = CustomAlloc(16); // exactly fills it
    EXPECT_TRUE(arena.Owns(third));
    EXPECT_EQ(arena.GetRemainingSize(), 0u);
    EXPECT_EQ(arena.Alloc(1), nullptr);
    // Writing the whole of each block stays inside what was given (AddressSanitizer checks).
    std::fill_n(static_cast<unsigned char*>(first), 40, 0xAB);
    std::fill_n(static_cast<unsigned char*>(third), 16, 0xCD);
    CustomFree(second); // goes back to the heap, not the arena
    CustomFree(first);
}

TEST(ForwardAllocator, OddSizedArenaHoldsItsWholeCapacity)
{
    ForwardAllocator arena(50);
    EXPECT_EQ(arena.GetCapacity(), 50u);
    void* a = arena.Alloc(32);
    void* b = arena.Alloc(18);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    std::fill_n(static_cast<unsigned char*>(b), 18, 1);
    EXPECT_EQ(arena.GetRemainingSize(), 0u);
}

TEST(ForwardAllocator, ArenaOverACallerBufferDoesNotFreeIt)
{
    alignas(16) unsigned char buffer[100];
    {
        // Deliberately misaligned start: blocks are aligned all the same.
        ForwardAllocator arena(buffer + 4, 96);
        void* a = arena.Alloc(8);
        void* b = arena.Alloc(8);
        EXPECT_TRUE(Aligned16(a));
        EXPECT_TRUE(Aligned16(b));
        EXPECT_TRUE(arena.Owns(a));
        EXPECT_FALSE(arena.Owns(buffer));
        EXPECT_EQ(arena.GetAllocatedSize(), 12u + 32u);
    }
    buffer[0] = 1; // still ours
    EXPECT_EQ(buffer[0], 1);
}

TEST(ForwardAllocator, StackIsNestedAndPoppingAnEmptyStackDoesNothing)
{
    EXPECT_EQ(GetCustomAllocator(), nullptr);
    PopCustomAllocator();
    EXPECT_EQ(GetCustomAllocator(), nullptr);
    ForwardAllocator outer(64);
    ForwardAllocator inner(64);
    PushCustomAllocator(&outer);
    PushCustomAllocator(&inner);
    EXPECT_EQ(GetCustomAllocator(), &inner);
    EXPECT_TRUE(inner.Owns(CustomAlloc(4)));
    PopCustomAllocator();
    EXPECT_EQ(GetCustomAllocator(), &outer);
    EXPECT_TRUE(outer.Owns(CustomAlloc(4)));
    PopCustomAllocator();
    EXPECT_EQ(GetCustomAllocator(), nullptr);
}

TEST(AllocationHooks, ZlibEntryPointsShareTheHeapFront)
{
    ForwardAllocator arena(256);
    ScopedPush push(arena);
    void* p = zlib_calloc(4, 8);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(arena.Owns(p));
    EXPECT_EQ(arena.GetAllocatedSize(), 32u);
    EXPECT_EQ(zlib_calloc(std::size_t(1) << 40, std::size_t(1) << 40), nullptr);
    void* m = zlib_malloc(10);
    EXPECT_TRUE(arena.Owns(m));
    zlib_free(m);
    zlib_free(p);
    EXPECT_EQ(GetSystemAllocatedMemory(), 0u);
    EXPECT_EQ(GetMemoryPeak(), 0u);
}

TEST(AllocationHooks, EveryLibraryEntryPointSharesTheHeapFront)
{
    ForwardAllocator arena(1024);
    ScopedPush push(arena);
    auto const audexHint = static_cast<audex::AudexMemHint>(0);
    auto const swfHint = static_cast<vecta::MemHint>(1);
    void* blocks[] = {
        VnfAlloc(8),
        VnfAlloc(8, static_cast<vnf::MemHint>(0)),
        AudexAlloc(8),
        AudexAlloc(8, audexHint),
        AudexAlloc(8, "file.cpp", "function", 12),
        AudexAlloc(8, audexHint, "file.cpp", "function", 12),
        SwfAlloc(8, swfHint),
        SwfAlloc(8, swfHint, "file.cpp", 12),
    };
    for (void* b : blocks) {
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(arena.Owns(b));
    }
    EXPECT_EQ(AudexAlloc(0), nullptr);
    EXPECT_EQ(SwfAlloc(0, swfHint), nullptr);
    VnfFree(blocks[0]);
    AudexFree(blocks[2]);
    SwfFree(blocks[6]);
    SwfFree(blocks[7], swfHint);
    AudexFree(nullptr);
    SwfFree(nullptr);
}

TEST(AllocationHooks, OtherThreadsAllocateFromTheHeapWhileAnArenaIsPushed)
{
    ForwardAllocator arena(64 * 1024);
    PushCustomAllocator(&arena);
    std::vector<void*> arenaBlocks;
    for (int i = 0; i < 64; ++i)
        arenaBlocks.push_back(CustomAlloc(24));

    std::atomic<bool> stop{false};
    std::atomic<int> inArena{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t)
        workers.emplace_back([&, t] {
            // Frees of the arena's blocks on another thread go to the arena (doing nothing).
            for (std::size_t i = t; i < arenaBlocks.size(); i += 3)
                CustomFree(arenaBlocks[i]);
            for (int round = 0; round < 2000 && !stop.load(); ++round) {
                std::vector<int>* v = new std::vector<int>(round % 17 + 1, round);
                void* raw = CustomAlloc(round % 100 + 1);
                if (arena.Owns(v) || arena.Owns(v->data()) || arena.Owns(raw))
                    ++inArena;
                CustomFree(raw);
                delete v;
            }
        });
    // Meanwhile the pushing thread keeps allocating from its arena.
    for (int i = 0; i < 500; ++i) {
        void* p = CustomAlloc(16);
        if (!arena.Owns(p)) {
            CustomFree(p);
            break;
        }
    }
    for (auto& w : workers)
        w.join();
    PopCustomAllocator();
    EXPECT_EQ(inArena.load(), 0);
}

// Small blocks come back to the thread that frees them: whatever sizes were freed before, a
// block holds at least the bytes asked, is 16-byte aligned and is never handed out twice.
TEST(AllocationHooks, ReusedSmallBlocksHoldTheirSizeAndAreNeverSharedBetweenThreads)
{
    std::atomic<int> shortBlocks{0}, misaligned{0}, trampled{0};
    auto churn = [&](int seed) {
        std::vector<std::pair<unsigned char*, std::size_t>> live;
        for (int round = 0; round < 4000; ++round) {
            const std::size_t size = static_cast<std::size_t>((round * 37 + seed * 11) % 200);
            auto* p = static_cast<unsigned char*>(round % 3 == 0 ? CustomAlloc(size + 1) : ::operator new(size));
            if (malloc_usable_size(p) < size)
                ++shortBlocks;
            if (!Aligned16(p))
                ++misaligned;
            std::memset(p, seed, size);
            live.emplace_back(p, size);
            if (live.size() > 40) {
                // Freed out of order, after checking nobody else wrote into them.
                const std::size_t k = static_cast<std::size_t>(round) % live.size();
                auto [q, n] = live[k];
                for (std::size_t i = 0; i < n; ++i)
                    if (q[i] != static_cast<unsigned char>(seed)) {
                        ++trampled;
                        break;
                    }
                CustomFree(q);
                live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
            }
        }
        for (auto [q, n] : live)
            ::operator delete(q);
    };
    std::vector<std::thread> threads;
    for (int t = 1; t <= 4; ++t)
        threads.emplace_back(churn, t);
    churn(5);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(shortBlocks.load(), 0);
    EXPECT_EQ(misaligned.load(), 0);
    EXPECT_EQ(trampled.load(), 0);
}

// Blocks made on one thread and freed on another (which may keep them for its own next
// allocations), while that thread has an arena pushed: its allocations still come from the
// arena, and the heap blocks it frees never end up there.
TEST(AllocationHooks, BlocksFreedOnAnotherThreadWithAnArenaPushedStayHeapBlocks)
{
    std::vector<void*> made;
    for (int i = 0; i < 256; ++i)
        made.push_back(::operator new(static_cast<std::size_t>(16 + (i % 9) * 16)));
    ForwardAllocator arena(64 * 1024);
    int fromArena = 0, heapInArena = 0;
    std::thread other([&] {
        ScopedPush push(arena);
        for (void* p : made)
            ::operator delete(p);
        for (int i = 0; i < 64; ++i) {
            void* p = ::operator new(static_cast<std::size_t>(16 + (i % 9) * 16));
            fromArena += arena.Owns(p) ? 1 : 0;
            ::operator delete(p);
        }
    });
    other.join();
    std::vector<void*> again;
    for (int i = 0; i < 256; ++i) {
        again.push_back(::operator new(static_cast<std::size_t>(16 + (i % 9) * 16)));
        heapInArena += arena.Owns(again.back()) ? 1 : 0;
    }
    for (void* p : again)
        ::operator delete(p);
    EXPECT_EQ(fromArena, 64);
    EXPECT_EQ(heapInArena, 0);
}

// An allocator that cannot name its bounds: every free asks it.
class CountingAllocator : public CustomAllocator {
public:
    ~CountingAllocator() override { Unregister(); }
    void* Alloc(std::size_t size) override
    {
        void* p = mArena.Alloc(size);
        if (p)
            ++mAllocs;
        return p;
    }
    void Free(void* p) override
    {
        if (mArena.Owns(p))
            ++mFrees;
    }
    bool Owns(void const* p) const override { return mArena.Owns(p); }

    ForwardAllocator mArena{1024};
    int mAllocs = 0;
    int mFrees = 0;
};

TEST(AllocationHooks, FreesReachTheOwningAllocatorAfterItWasPopped)
{
    CountingAllocator counting;
    void* mine = nullptr;
    {
        ScopedPush push(counting);
        mine = CustomAlloc(32);
    }
    EXPECT_EQ(counting.mAllocs, 1);
    void* heap = CustomAlloc(32);
    EXPECT_FALSE(counting.Owns(heap));
    CustomFree(heap);
    EXPECT_EQ(counting.mFrees, 0);
    CustomFree(mine);
    EXPECT_EQ(counting.mFrees, 1);
}

TEST(AllocationHooks, EachThreadHasItsOwnStack)
{
    ForwardAllocator mine(256);
    ScopedPush push(mine);
    CustomAllocator* seen = &mine;
    std::thread other([&] {
        seen = GetCustomAllocator();
        ForwardAllocator theirs(256);
        PushCustomAllocator(&theirs);
        void* p = CustomAlloc(8);
        EXPECT_TRUE(theirs.Owns(p));
        PopCustomAllocator();
    });
    other.join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(GetCustomAllocator(), &mine);
}

// An allocator with real bounds that counts the frees it is sent.
class BoundedCountingAllocator : public CustomAllocator {
public:
    BoundedCountingAllocator(unsigned char* buffer, std::size_t size) : mArena(buffer, size) {}
    ~BoundedCountingAllocator() override { Unregister(); }
    void* Alloc(std::size_t size) override { return mArena.Alloc(size); }
    void Free(void* p) override
    {
        if (mArena.Owns(p))
            mFrees.fetch_add(1, std::memory_order_relaxed);
    }
    bool Owns(void const* p) const override { return mArena.Owns(p); }
    void GetBounds(void const*& begin, void const*& end) const override
    {
        mArena.GetBounds(begin, end);
    }

    ForwardAllocator mArena;
    std::atomic<int> mFrees{0};
};

// Three adjacent arena spaces: the allocator under test in the middle, others below and above.
constexpr std::size_t kSpace = 16 * 1024;
struct Spaces {
    alignas(16) unsigned char bytes[3 * kSpace];
    unsigned char* Below() { return bytes; }
    unsigned char* Middle() { return bytes + kSpace; }
    unsigned char* Above() { return bytes + 2 * kSpace; }
};

std::vector<void*> TakeBlocks(CustomAllocator& a, int count)
{
    std::vector<void*> blocks;
    blocks.reserve(count); // from the heap, before the push
    ScopedPush push(a);
    for (int i = 0; i < count; ++i)
        blocks.push_back(CustomAlloc(24));
    return blocks;
}

TEST(AllocationHooks, FreesStillReachAnAllocatorAfterOthersBelowAndAboveComeAndGo)
{
    static Spaces spaces;
    BoundedCountingAllocator kept(spaces.Middle(), kSpace);
    std::vector<void*> blocks = TakeBlocks(kept, 3);
    for (void* p : blocks)
        ASSERT_TRUE(kept.Owns(p));
    {
        ForwardAllocator below(spaces.Below(), kSpace);
        {
            ForwardAllocator above(spaces.Above(), kSpace);
            ScopedPush one(below);
            ScopedPush two(above);
            CustomFree(blocks[0]); // with both neighbours alive
        }
        CustomFree(blocks[1]); // after the one above is gone
    }
    CustomFree(blocks[2]); // after both are gone
    EXPECT_EQ(kept.mFrees.load(), 3);
    // Only addresses inside it reach it: heap blocks go back to the heap.
    void* heap = CustomAlloc(24);
    CustomFree(heap);
    EXPECT_EQ(kept.mFrees.load(), 3);
}

TEST(AllocationHooks, FreesReachTheirAllocatorWhileAnotherThreadCreatesAndDestroysArenas)
{
    static Spaces spaces;
    BoundedCountingAllocator kept(spaces.Middle(), kSpace);
    constexpr int kBlocks = 200;
    constexpr int kPasses = 200;
    std::vector<void*> blocks = TakeBlocks(kept, kBlocks);
    for (void* p : blocks)
        ASSERT_TRUE(kept.Owns(p));

    std::atomic<bool> done{false};
    std::atomic<int> rounds{0};
    std::thread churn([&] {
        while (!done.load()) {
            // Arenas below and above the one kept, so that the route widens and narrows on
            // both sides while the frees run.
            ForwardAllocator below(spaces.Below(), kSpace);
            ForwardAllocator above(spaces.Above(), kSpace);
            ForwardAllocator onHeap(512);
            ScopedPush one(below);
            ScopedPush two(above);
            ScopedPush three(onHeap);
            CustomFree(CustomAlloc(32));
            rounds.fetch_add(1);
        }
    });
    while (rounds.load() < 10)
        std::this_thread::yield();
    // Every free of an arena block must reach its allocator (a heap free of it would be caught
    // by the sanitizers), however the route changes under the free. Its frees only count, so
    // the same blocks are sent back again and again.
    for (int pass = 0; pass < kPasses; ++pass) {
        for (void* p : blocks) {
            void* heap = ::operator new(40);
            CustomFree(p);
            ::operator delete(heap);
        }
    }
    done = true;
    churn.join();
    EXPECT_EQ(kept.mFrees.load(), kBlocks * kPasses);
    EXPECT_GT(rounds.load(), 10);
}

} // namespace
