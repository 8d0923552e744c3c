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

std::vector<char const*>* gEvents = nullptr;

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
    Probe copy(*a);
    EXPECT_EQ(copy.getReferenceCount(), 0);
    EXPECT_EQ(a->getReferenceCount(), 1);
}

TEST_F(ReferenceCounted, counts_from_many_threads_are_not_lost)
{
    Probe* p = new Probe;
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

TEST(SharedMemoryBlock, extra_bytes_follow_the_object_in_one_block)
{
    int destroyed = 0;
    boost::intrusive_ptr<Block> a(new (64) Block(&destroyed));
    unsigned char* data = reinterpret_cast<unsigned char*>(a.get() + 1);
    for (int i = 0; i < 64; ++i)
        data[i] = static_cast<unsigned char>(i); // ASan checks the extra bytes are ours
    a.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(EngineMemory, any_hint_gives_the_same_kind_of_block)
{
    for (auto hint : {lumora::memory::EMH_DEFAULT, static_cast<lumora::memory::E_MEMORY_HINT>(7)}) {
        int* one = new (hint) int(5);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(one) % 16, 0u);
        delete one; // plain delete frees a hinted block
        double* many = new (hint, 0, __FILE__, __LINE__) double[9];
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(many) % 16, 0u);
        delete[] many;
    }
}

TEST(EngineMemory, lumora_malloc_zero_is_null_and_free_null_is_harmless)
{
    EXPECT_EQ(lumora_malloc(0), nullptr);
    lumora_free(nullptr);
    void* p = lumora_malloc(24);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
    lumora_free(p);
}

} // namespace
