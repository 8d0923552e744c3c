// Level records and objects made while a level loads are cut from the load arena: blocks are
// aligned and whole, may be freed in any order and after their load, and under AddressSanitizer
// everything of the arena but the blocks in use is poisoned.
#include "World/LevelData/LoadArena.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "World/Objects/GameObject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ARENA_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARENA_TEST_ASAN 1
#endif
#endif
#if defined(ARENA_TEST_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr std::size_t kAlign = alignof(std::max_align_t);

unsigned char* Bytes(void* p)
{
    return static_cast<unsigned char*>(p);
}

bool Aligned(void const* p)
{
    return reinterpret_cast<std::uintptr_t>(p) % kAlign == 0;
}

} // namespace

// Sizes from one byte to beyond what a chunk takes (those come from the heap), enough of them to
// fill several chunks; freed half while the scope is open and half after it closed.
TEST(LoadArena, BlocksAreWholeAndGoInAnyOrderDuringAndAfterTheirLoad)
{
    struct Block {
        void* p;
        std::size_t size;
        unsigned char fill;
    };
    std::vector<Block> blocks;
    {
        level::LoadArenaScope scope;
        std::size_t const sizes[] = {1, 15, 16, 17, 300, 700, 4096, 8192, 8193, 70000};
        for (int round = 0; round < 40; ++round) {
            for (std::size_t size : sizes) {
                auto const fill = static_cast<unsigned char>(blocks.size());
                void* p = level::LoadArenaAllocate(size);
                ASSERT_NE(p, nullptr);
                EXPECT_TRUE(Aligned(p)) << size;
                std::memset(p, fill, size);
                blocks.push_back({p, size, fill});
            }
        }
        for (std::size_t i = 0; i < blocks.size(); i += 2)
            level::LoadArenaFree(blocks[i].p);
    }
    for (std::size_t i = 1; i < blocks.size(); i += 2) {
        Block const& b = blocks[i];
        // No later block was cut over this one.
        EXPECT_EQ(Bytes(b.p)[0], b.fill) << i;
        EXPECT_EQ(Bytes(b.p)[b.size - 1], b.fill) << i;
        level::LoadArenaFree(b.p);
    }
    level::LoadArenaFree(nullptr);
}

TEST(LoadArena, CutsBlocksInARowAndTakesBackTheLastOneDropped)
{
    level::LoadArenaScope scope;
    void* a = level::LoadArenaAllocate(100);
    void* b = level::LoadArenaAllocate(100);
    // 100 rounded up to 112, after a header of one alignment unit.
    EXPECT_EQ(Bytes(b), Bytes(a) + 112 + kAlign);
    level::LoadArenaFree(b);
    void* c = level::LoadArenaAllocate(40);
    EXPECT_EQ(c, b);
    // Only the last block goes back at once: a's place stays taken while c lives.
    level::LoadArenaFree(a);
    void* d = level::LoadArenaAllocate(40);
    EXPECT_NE(d, a);
    EXPECT_EQ(Bytes(d), Bytes(c) + 48 + kAlign);
    level::LoadArenaFree(c);
    level::LoadArenaFree(d);
}

TEST(LoadArena, OutsideALoadBlocksComeFromTheHeap)
{
    void* a = level::LoadArenaAllocate(100);
    void* b = level::LoadArenaAllocate(100);
    EXPECT_NE(Bytes(b), Bytes(a) + 112 + kAlign);
    {
        // Scopes nest: the inner one closing leaves the arena open.
        level::LoadArenaScope outer;
        void* c = level::LoadArenaAllocate(100);
        {
            level::LoadArenaScope inner;
        }
        void* d = level::LoadArenaAllocate(100);
        EXPECT_EQ(Bytes(d), Bytes(c) + 112 + kAlign);
        level::LoadArenaFree(c);
        level::LoadArenaFree(d);
    }
    level::LoadArenaFree(a);
    level::LoadArenaFree(b);
}

// A chunk given back as its load's last block goes is kept for the thread's next load, which cuts
// from the same storage even though the heap handed out blocks of a chunk's size meanwhile.
TEST(LoadArena, TheNextLoadCutsFromTheChunkTheLastOneGaveBack)
{
    void* first = nullptr;
    {
        level::LoadArenaScope scope;
        first = level::LoadArenaAllocate(100);
        level::LoadArenaFree(first);
    }
    std::vector<std::unique_ptr<unsigned char[]>> heap;
    for (int i = 0; i < 8; ++i)
        heap.push_back(std::make_unique<unsigned char[]>(64 * 1024 + 64));
    {
        level::LoadArenaScope scope;
        void* again = level::LoadArenaAllocate(100);
        EXPECT_EQ(again, first);
        std::memset(again, 0x5a, 100);
        level::LoadArenaFree(again);
    }
}

// Records and objects are made through the arena while it is open, of whatever type, and are
// deleted through their base after the load.
TEST(LoadArena, RecordsAndObjectsOfALoadAreCutFromItAndDeletedThroughTheirBase)
{
    std::unique_ptr<Structs::GameObjectBasic> first, second;
    std::unique_ptr<GameObject> object, next;
    std::unique_ptr<GameObject> outside(new GameObject(0, nullptr, nullptr));
    {
        level::LoadArenaScope scope;
        first = Structs::NewRecordOfType(GameObject::kTypeSpawnPoint);
        second = Structs::NewRecordOfType(GameObject::kTypeTriggerZone);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        object.reset(new GameObject(0, nullptr, nullptr));
        next.reset(new GameObject(0, nullptr, nullptr));
    }
    EXPECT_TRUE(Aligned(first.get()));
    EXPECT_TRUE(Aligned(object.get()));
    EXPECT_GT(Bytes(second.get()), Bytes(first.get()));
    EXPECT_LT(Bytes(second.get()), Bytes(first.get()) + 4096);
    EXPECT_GT(Bytes(next.get()), Bytes(object.get()));
    EXPECT_LT(Bytes(next.get()), Bytes(object.get()) + 2 * sizeof(GameObject) + 2 * kAlign);
    second->name = std::string(100, 'z');
    object->Load(std::move(second));
    EXPECT_EQ(object->m_name, std::string(100, 'z'));
    object.reset();
    first.reset();
    next.reset();
    outside.reset();
}

#if defined(ARENA_TEST_ASAN)
// What lies outside the blocks in use (headers, the rest of a block's last alignment unit, the
// chunk not cut yet, freed blocks) is poisoned, so AddressSanitizer reports touching it.
TEST(LoadArena, AddressSanitizerSeesOnlyTheBlocksInUse)
{
    level::LoadArenaScope scope;
    void* a = level::LoadArenaAllocate(20);
    void* b = level::LoadArenaAllocate(20);
    EXPECT_EQ(__asan_region_is_poisoned(a, 20), nullptr);
    EXPECT_TRUE(__asan_address_is_poisoned(Bytes(a) - 1));
    EXPECT_TRUE(__asan_address_is_poisoned(Bytes(a) + 20));
    EXPECT_TRUE(__asan_address_is_poisoned(Bytes(b) + 20));
    EXPECT_TRUE(__asan_address_is_poisoned(Bytes(b) + 64));
    level::LoadArenaFree(a);
    EXPECT_TRUE(__asan_address_is_poisoned(a));
    EXPECT_EQ(__asan_region_is_poisoned(b, 20), nullptr);
    level::LoadArenaFree(b);
    EXPECT_TRUE(__asan_address_is_poisoned(b));
    // A heap block's header too.
    void* heap = level::LoadArenaAllocate(1 << 20);
    EXPECT_TRUE(__asan_address_is_poisoned(Bytes(heap) - 1));
    EXPECT_EQ(__asan_region_is_poisoned(heap, 1 << 20), nullptr);
    level::LoadArenaFree(heap);
}
#endif

// A record's list keeps up to four values in itself and longer ones in a block of the arena (or
// the heap outside a load). At each length either side of that, inside a load and outside one,
// the values stay whole through growth, copies, moves (a moved list kept in place hands over
// its values, not its address), assignment over a shorter and a longer list, and a list of lists
// that grows; a moved-from list is empty and usable.
TEST(InlineList, KeepsItsValuesThroughGrowthCopiesAndMovesAtEveryLength)
{
    using List = level::InlineList<std::int32_t, 4>;
    for (bool inLoad : {true, false}) {
        for (std::size_t length : {0u, 1u, 3u, 4u, 5u, 8u, 9u, 40u}) {
            SCOPED_TRACE(::testing::Message() << "length " << length << (inLoad ? " in a load" : " outside"));
            std::unique_ptr<level::LoadArenaScope> scope(inLoad ? new level::LoadArenaScope : nullptr);
            std::vector<std::int32_t> expected;
            List grown;
            for (std::size_t i = 0; i < length; ++i) {
                expected.push_back(static_cast<std::int32_t>(i * 7 + 1));
                grown.push_back(expected.back());
            }
            // A value of the list itself pushed while the list grows.
            List self = grown;
            if (!self.empty()) {
                self.push_back(self.front());
                EXPECT_EQ(self.back(), expected.front());
                self.pop_back();
            }
            EXPECT_TRUE(self == expected);
            EXPECT_EQ(grown.size(), length);
            EXPECT_TRUE(grown == expected);
            EXPECT_EQ(List(expected.begin(), expected.end()), grown);

            List copy(grown);
            List moved(std::move(copy));
            EXPECT_TRUE(moved == expected);
            EXPECT_TRUE(copy.empty());
            copy.push_back(-1);
            EXPECT_TRUE(copy == std::vector<std::int32_t>{-1});
            EXPECT_TRUE(grown == expected) << "the copy shares no storage with its source";

            List shorter{5};
            List longer(50, 3);
            shorter = grown;
            longer = grown;
            EXPECT_TRUE(shorter == expected);
            EXPECT_TRUE(longer == expected);
            List target(6, 2);
            target = std::move(moved);
            EXPECT_TRUE(target == expected);
            EXPECT_TRUE(moved.empty());
            List& same = target;
            target = same;
            EXPECT_TRUE(target == expected);

            List zeros = grown;
            zeros.resize(length + 3);
            for (std::size_t i = 0; i < length + 3; ++i)
                EXPECT_EQ(zeros[i], i < length ? expected[i] : 0) << i;

            // A list of lists moves its elements as it grows: each keeps its values.
            level::ArenaVector<List> lists;
            for (int i = 0; i < 20; ++i)
                lists.push_back(grown);
            for (List const& list : lists)
                EXPECT_TRUE(list == expected);
            scope.reset();
            grown.clear();
            EXPECT_TRUE(grown.empty());
            EXPECT_TRUE(lists.back() == expected) << "lists outlive their load";
        }
    }
}
