/*
 * Checks two kinds of shared object that count their own references, then the engine's allocation
 * functions. Objects start at zero references, and the drop that returns the count to zero
 * destroys them; batched calls must count like the same number of single ones. Probe reports its
 * end through gEvents, which the fixture points at a list of its own, while Block raises a counter
 * owned by the test.
 */
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/ISharedMemoryBlockHeader.h"
#include "lumora/memory/Memory.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

// Set only between SetUp and TearDown. The destructor of Probe writes through it unchecked, so a
// Probe has to be gone before its test ends.
std::vector<char const*>* gEvents = nullptr;

// Records two events on its way out, onDelete and then the destructor, so their order and number
// can be checked.
class Probe : public lumora::IReferenceCounted {
public:
    ~Probe() override { gEvents->push_back("destroyed"); }

protected:
    void onDelete() override
    {
        // The object is still complete here: a virtual call reaches the derived class.
        gEvents->push_back(name());
    }
    virtual char const* name() const { return "onDelete"; }
};

// Has no virtual functions: the base gets the derived type as its template argument. The counter
// must outlive the block.
struct Block : lumora::ISharedMemoryBlockHeader<Block> {
    explicit Block(int* counter) : destroyed(counter) {}
    ~Block() { ++*destroyed; }
    int* destroyed;
};

class ReferenceCounted : public ::testing::Test {
protected:
    void SetUp() override { gEvents = &events; }
    void TearDown() override { gEvents = nullptr; }
    std::vector<char const*> events;
};

TEST_F(ReferenceCounted, new_object_starts_at_zero)
{
    Probe* p = new Probe;
    EXPECT_EQ(p->getReferenceCount(), 0);
    // A new object has no owner yet, so a reference has to be taken before drop can bring the
    // count back to zero.
    p->grab();
    EXPECT_TRUE(p->drop());
}

TEST_F(ReferenceCounted, release_at_two_keeps_object_and_last_release_runs_onDelete_then_destructor)
{
    Probe* p = new Probe;
    p->grab();
    p->grab();
    EXPECT_FALSE(p->drop());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(p->getReferenceCount(), 1);
    EXPECT_TRUE(p->drop());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_STREQ(events[0], "onDelete");
    EXPECT_STREQ(events[1], "destroyed");
}

TEST_F(ReferenceCounted, intrusive_ptr_holds_and_releases)
{
    {
        boost::intrusive_ptr<Probe> a(new Probe);
        boost::intrusive_ptr<Probe> b = a;
        EXPECT_EQ(a->getReferenceCount(), 2);
        a.reset();
        EXPECT_TRUE(events.empty());
    }
    ASSERT_EQ(events.size(), 2u);
}

TEST_F(ReferenceCounted, copy_starts_unshared)
{
    boost::intrusive_ptr<Probe> a(new Probe);
    // This copy lives on the stack with a count of zero. It must not inherit the 1 held by a, and
    // must never be grabbed and dropped, since the last drop would delete it.
    Probe copy(*a);
    EXPECT_EQ(copy.getReferenceCount(), 0);
    EXPECT_EQ(a->getReferenceCount(), 1);
}

TEST_F(ReferenceCounted, counts_from_many_threads_are_not_lost)
{
    Probe* p = new Probe;
    // This reference keeps the count at 1 or more while the threads run, so none of their drops
    // can destroy the object.
    p->grab();
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([p] {
            for (int i = 0; i < kRounds; ++i) {
                p->grab();
                p->drop();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(p->getReferenceCount(), 1);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(p->drop());
}

TEST_F(ReferenceCounted, batched_grabs_and_drops_count_as_single_ones)
{
    // Each row: references taken in one operation, then given back in pieces.
    struct Case {
        int Grab;
        std::vector<int> Drops;
    };
    // For 64 given back as 1, 62 and 1, dropMany must answer 63, 1 and 0.
    const Case cases[] = {{1, {1}}, {64, {64}}, {64, {1, 62, 1}}, {5, {2, 2, 1}}};
    for (const Case& c : cases) {
        events.clear();
        Probe* p = new Probe;
        p->grabMany(c.Grab);
        EXPECT_EQ(p->getReferenceCount(), c.Grab);
        int left = c.Grab;
        for (std::size_t i = 0; i < c.Drops.size(); ++i) {
            left -= c.Drops[i];
            EXPECT_EQ(p->dropMany(c.Drops[i]), left);
            // At zero the object is already destroyed, so its count may be read only while
            // references are left.
            if (left != 0) {
                EXPECT_EQ(p->getReferenceCount(), left);
                EXPECT_TRUE(events.empty());
            }
        }
        ASSERT_EQ(events.size(), 2u) << c.Grab;
        EXPECT_STREQ(events[0], "onDelete");
        EXPECT_STREQ(events[1], "destroyed");
    }
}

TEST_F(ReferenceCounted, first_reference_of_a_fresh_object_is_an_ordinary_one)
{
    Probe* p = new Probe;
    p->grabFirst();
    EXPECT_EQ(p->getReferenceCount(), 1);
    // Handed on to a thread that shares it with this one, then let go by both.
    p->grab();
    std::thread other([p] {
        // The count goes from 2 to 3, back to 2, and then to 1 as the thread lets go of the
        // reference handed to it.
        p->grab();
        EXPECT_FALSE(p->drop());
        EXPECT_FALSE(p->drop());
    });
    other.join();
    EXPECT_EQ(p->getReferenceCount(), 1);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(p->drop());
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(ReferenceCounted, batches_from_many_threads_are_not_lost_and_the_last_drop_destroys_once)
{
    Probe* p = new Probe;
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    // One reference for each thread and one for this one, taken at once.
    p->grabMany(kThreads + 1);
    // Counts the threads that saw zero. Two of them would mean a double delete, none a leak.
    std::atomic<int> destroyedBy{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([p, t, &destroyedBy, &ready] {
            // All threads start together, so their operations overlap.
            ready.fetch_add(1);
            while (ready.load() < kThreads) {
            }
            for (int i = 0; i < kRounds; ++i) {
                // A batch handed out one by one, what is left given back at once.
                const int batch = 1 + (i + t) % 8;
                // Batches run from 1 to 8. With i = 5 and t = 0 the batch is 6: two single drops
                // leave 4 for dropMany. The test held > 1 keeps at least one back, so dropMany is
                // never called with 0.
                p->grabMany(batch);
                int held = batch;
                for (int used = 0; used < i % 3 && held > 1; ++used, --held)
                    p->drop();
                p->dropMany(held);
            }
            // The thread's own reference; the drop that destroys may be any thread's.
            if (p->dropMany(1) == 0)
                destroyedBy.fetch_add(1);
        });
    // This thread's reference goes while the others run.
    if (p->dropMany(1) == 0)
        destroyedBy.fetch_add(1);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(destroyedBy.load(), 1);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_STREQ(events[0], "onDelete");
    EXPECT_STREQ(events[1], "destroyed");
}

TEST(SharedMemoryBlock, last_release_destroys_and_frees_block)
{
    int destroyed = 0;
    {
        boost::intrusive_ptr<Block> a(new Block(&destroyed));
        boost::intrusive_ptr<Block> b = a;
        EXPECT_EQ(a->getReferenceCount(), 2);
        a.reset();
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(SharedMemoryBlock, batched_grab_and_drop_count_as_single_ones)
{
    int destroyed = 0;
    boost::intrusive_ptr<Block> a(new Block(&destroyed));
    a->grabMany(64);
    EXPECT_EQ(a->getReferenceCount(), 65);
    // Handed out one by one, the rest given back at once.
    boost::intrusive_ptr<Block> b(a.get(), false);
    // b adopted one of the 64 without adding to the count, which leaves 63 to give back: 65 - 63 =
    // 2, one for a and one for b.
    a->dropMany(63);
    EXPECT_EQ(a->getReferenceCount(), 2);
    a.reset();
    EXPECT_EQ(destroyed, 0);
    b->grabMany(2);
    // The count is now 3. After b lets go, two references have no smart pointer, and raw is the
    // only way to return them.
    Block* raw = b.get();
    b.reset();
    raw->dropMany(1);
    EXPECT_EQ(destroyed, 0);
    raw->dropMany(1);
    EXPECT_EQ(destroyed, 1);
}

TEST(SharedMemoryBlock, extra_bytes_follow_the_object_in_one_block)
{
    int destroyed = 0;
    // The number in parentheses asks for that many bytes beyond the object itself, in the same
    // allocation.
    boost::intrusive_ptr<Block> a(new (64) Block(&destroyed));
    // One past the object is where the extra bytes begin. They are freed with the block, so data
    // is dead after the last release.
    unsigned char* data = reinterpret_cast<unsigned char*>(a.get() + 1);
    for (int i = 0; i < 64; ++i)
        data[i] = static_cast<unsigned char>(i); // ASan checks the extra bytes are ours
    a.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(EngineMemory, any_hint_gives_the_same_kind_of_block)
{
    // The value 7 is cast in to show that a hint without special meaning is accepted as well.
    for (auto hint : {lumora::memory::EMH_DEFAULT, static_cast<lumora::memory::E_MEMORY_HINT>(7)}) {
        int* one = new (hint) int(5);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(one) % 16, 0u);
        delete one; // plain delete frees a hinted block
        // The longer form also takes a number, a file and a line; plain delete[] must still match
        // it.
        double* many = new (hint, 0, __FILE__, __LINE__) double[9];
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(many) % 16, 0u);
        delete[] many;
    }
}

TEST(EngineMemory, lumora_malloc_zero_is_null_and_free_null_is_harmless)
{
    // Unlike malloc, which may return a pointer for size 0, this must give null.
    EXPECT_EQ(lumora_malloc(0), nullptr);
    lumora_free(nullptr);
    void* p = lumora_malloc(24);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
    lumora_free(p);
}

} // namespace
