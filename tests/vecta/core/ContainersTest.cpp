#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include "support/VectaHost.h"
#include "vecta/core/Array.h"
#include "vecta/core/Hash.h"
#include "vecta/core/RefCounted.h"
#include "vecta/core/String.h"

using namespace vecta;

namespace {

class ContainersTest : public vectatest::VectaTest {};

struct Tracked : RefCounted {
    explicit Tracked(int* deaths) : mDeaths(deaths) {}
    ~Tracked() override { ++*mDeaths; }
    int* mDeaths;
    char payload[700]; // larger than the pools: freed through the host
};

struct Small : RefCounted {
    int value = 3;
};

TEST_F(ContainersTest, WeakReferenceReadsNullAfterItsTargetDies)
{
    int deaths = 0;
    weak_ptr<Tracked> weak;
    WeakProxy* proxy;
    {
        smart_ptr<Tracked> strong(create<Tracked>(&deaths));
        EXPECT_EQ(strong->getRefCount(), 1);
        weak = strong;
        proxy = strong->getWeakProxy();
        EXPECT_EQ(strong->getWeakProxy(), proxy);
        EXPECT_EQ(proxy->getRefCount(), 2); // the object and the weak reference
        EXPECT_EQ(weak.get_ptr(), strong.get_ptr());
    }
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(proxy->getRefCount(), 1);
    EXPECT_FALSE(proxy->isAlive());
    EXPECT_EQ(weak.get_ptr(), nullptr); // releases the proxy: AddressSanitizer sees no leak
}

TEST_F(ContainersTest, ProxyMadeOnceAndDetachableWhileAlive)
{
    smart_ptr<Small> s(create<Small>());
    WeakProxy* p = s->getWeakProxy();
    EXPECT_EQ(p->getRefCount(), 1);
    EXPECT_EQ(s->getWeakProxy(), p);
    weak_ptr<Small> w(s.get_ptr());
    s->detachWeakProxy();
    EXPECT_EQ(w.get_ptr(), nullptr);
    weak_ptr<Small> again(s.get_ptr());
    EXPECT_EQ(again.get_ptr(), s.get_ptr());
}

TEST_F(ContainersTest, SmartPointerAssignmentKeepsCountsRight)
{
    int deaths = 0;
    smart_ptr<Tracked> a(create<Tracked>(&deaths));
    smart_ptr<Tracked> b(a);
    EXPECT_EQ(a->getRefCount(), 2);
    auto& self = b;
    b = self; // self-assignment
    b = a.get_ptr();
    EXPECT_EQ(a->getRefCount(), 2);
    b = create<Tracked>(&deaths);
    EXPECT_EQ(a->getRefCount(), 1);
    a = b;
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(b->getRefCount(), 2);
}

TEST_F(ContainersTest, ArrayGrowsByHalfAgainAndRemovesInOrder)
{
    array<int> a;
    a.resize(10);
    EXPECT_EQ(a.capacity(), 15);
    a.resize(15);
    EXPECT_EQ(a.capacity(), 15);
    a.resize(16);
    EXPECT_EQ(a.capacity(), 24);

    array<int> b;
    for (int v : {1, 2, 3})
        b.push_back(v);
    b.remove(0);
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(b[0], 2);
    EXPECT_EQ(b[1], 3);
    b.remove(1);
    b.remove(0);
    EXPECT_EQ(b.size(), 0);
    EXPECT_GT(b.capacity(), 0);
    b.push_back(9);
    b.append(b);
    EXPECT_EQ(b.size(), 2);
    EXPECT_EQ(b[1], 9);
}

TEST_F(ContainersTest, ArrayOfStringsSurvivesGrowthAndSelfAppend)
{
    array<String> a;
    for (int i = 0; i < 100; ++i)
        a.push_back(String(stringPrintf("a fairly long element number %d", i)));
    a.push_back(a[0]); // an element of the array itself, while it grows
    EXPECT_EQ(a[100], a[0]);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a[i], stringPrintf("a fairly long element number %d", i));
    a.remove(5);
    EXPECT_EQ(a[5], "a fairly long element number 6");
    a.release_buffer();
    EXPECT_EQ(a.capacity(), 0);
}

// The fixed-storage flag shares a word with the capacity: both must travel with a swap, a
// fixed array must never free or grow the caller's storage, and a large capacity must survive.
TEST_F(ContainersTest, ArraySwapCarriesCapacityAndFixedStorage)
{
    static_assert(sizeof(array<int>) == 16);
    int storage[4] = {};
    array<int> fixed;
    fixed.setFixedBuffer(storage, 4);
    fixed.resize(3);
    fixed[2] = 7;
    array<int> grown;
    grown.resize(100000);
    grown[99999] = 5;
    ASSERT_EQ(grown.capacity(), 150000);

    fixed.swap(grown);
    EXPECT_EQ(fixed.size(), 100000);
    EXPECT_EQ(fixed.capacity(), 150000);
    EXPECT_EQ(fixed[99999], 5);
    EXPECT_EQ(grown.size(), 3);
    EXPECT_EQ(grown.capacity(), 4);
    EXPECT_EQ(grown.data(), storage);
    EXPECT_EQ(storage[2], 7);

    // Now fixed: growing past the storage is refused and releasing keeps the storage.
    grown.reserve(64);
    EXPECT_EQ(grown.capacity(), 4);
    grown.release_buffer();
    EXPECT_EQ(grown.size(), 0);
    EXPECT_EQ(grown.data(), storage);

    // The grown array owns its block again and frees it.
    fixed.release_buffer();
    EXPECT_EQ(fixed.capacity(), 0);
    EXPECT_EQ(fixed.data(), nullptr);
}

// A fixed array lives in the caller's storage: every way of growing it keeps to that storage,
// keeps what fits and says so, and leaves the memory after it alone.
TEST_F(ContainersTest, FixedArrayNeverGrowsPastTheCallersStorage)
{
    constexpr int kCap = 4;
    constexpr int kGuard = 3;
    struct Case {
        char const* name;
        void (*grow)(array<int>&);
        int size; // what the array holds afterwards
    };
    Case const cases[] = {
        {"resize past the storage", [](array<int>& a) { a.resize(9); }, kCap},
        {"resize to just past it", [](array<int>& a) { a.resize(kCap + 1); }, kCap},
        {"push past the end",
         [](array<int>& a) {
             for (int i = 0; i < kCap + 2; ++i)
                 a.push_back(10 + i);
         },
         kCap},
        {"append past the end",
         [](array<int>& a) {
             array<int> more;
             for (int i = 0; i < 6; ++i)
                 more.push_back(20 + i);
             a.push_back(1);
             a.append(more);
         },
         kCap},
        {"append itself",
         [](array<int>& a) {
             a.resize(3);
             a.append(a);
         },
         kCap},
        {"default push past the end",
         [](array<int>& a) {
             for (int i = 0; i < kCap + 2; ++i)
                 a.push_default() = 30 + i;
         },
         kCap},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        host.lines.clear();
        std::vector<int> storage(kCap + kGuard, -1);
        {
            array<int> a;
            a.setFixedBuffer(storage.data(), kCap);
            c.grow(a);
            EXPECT_EQ(a.size(), c.size);
            EXPECT_EQ(a.capacity(), kCap);
            EXPECT_EQ(a.data(), storage.data());
        }
        for (int i = kCap; i < kCap + kGuard; ++i)
            EXPECT_EQ(storage[i], -1) << "written past the storage at " << i;
        EXPECT_GE(host.errorCount(), 1);
    }

    // What fits is kept in order; and storage of just the capacity is never overrun.
    std::vector<int> storage(kCap + kGuard, -1);
    array<int> a;
    a.setFixedBuffer(storage.data(), kCap);
    for (int i = 0; i < kCap + 2; ++i)
        a.push_back(10 + i);
    EXPECT_EQ(a[kCap - 1], 10 + kCap - 1);
    a.truncate(1);
    array<int> more;
    for (int i = 0; i < 6; ++i)
        more.push_back(20 + i);
    a.append(more);
    EXPECT_EQ(a[0], 10);
    EXPECT_EQ(a[1], 20);
    EXPECT_EQ(a[kCap - 1], 20 + kCap - 2);

    // Raw room for exactly kCap strings: AddressSanitizer sees any element built past it.
    auto exact = std::make_unique<unsigned char[]>(kCap * sizeof(String));
    array<String> strings;
    strings.setFixedBuffer(reinterpret_cast<String*>(exact.get()), kCap);
    strings.resize(kCap * 3);
    EXPECT_EQ(strings.size(), kCap);
    strings.release_buffer();
}

// Sends every key to a slot chosen by the test.
struct ModHash {
    int operator()(int key) const { return key == 999 ? -1 : key % 7; }
};

TEST_F(ContainersTest, HashGrowsWhenTheLoadPassesTwoThirds)
{
    hash<int, int> h;
    EXPECT_EQ(h.tableSize(), 0);
    h.add(1, 1);
    EXPECT_EQ(h.tableSize(), 8);
    for (int k = 2; k <= 6; ++k)
        h.add(k, k);
    EXPECT_EQ(h.tableSize(), 8);
    h.add(7, 7);
    EXPECT_EQ(h.tableSize(), 16);
    for (int k = 1; k <= 7; ++k) {
        int v = 0;
        EXPECT_TRUE(h.get(k, &v));
        EXPECT_EQ(v, k);
    }
    hash<int, int> c;
    c.set_raw_capacity(5);
    EXPECT_EQ(c.tableSize(), 8);
    c.set_raw_capacity(1);
    EXPECT_EQ(c.tableSize(), 4);
}

TEST_F(ContainersTest, RemovedChainHeadKeepsTheChainFindable)
{
    hash<int, int, ModHash> h;
    h.add(1, 10); // slot 1
    h.add(8, 80); // same slot: heads the chain, 1 moves along
    h.add(2, 20);
    EXPECT_TRUE(h.remove(8));
    int v = 0;
    EXPECT_TRUE(h.get(1, &v));
    EXPECT_EQ(v, 10);
    EXPECT_TRUE(h.get(2, &v));
    EXPECT_EQ(v, 20);
    EXPECT_FALSE(h.get(8, &v));
    h.add(15, 150); // reuses the marker
    EXPECT_TRUE(h.get(15, &v));
    EXPECT_TRUE(h.get(1, &v));
    EXPECT_EQ(h.size(), 3);
}

TEST_F(ContainersTest, KeyHashingToMinusOneIsStoredUnderItsReplacement)
{
    EXPECT_EQ((hash<int, int, ModHash>::hashOf(999)), -32769);
    hash<int, int, ModHash> h;
    h.add(999, 5);
    int v = 0;
    EXPECT_TRUE(h.get(999, &v));
    EXPECT_EQ(v, 5);
}

TEST(HashFunctors, FixedSizeHashFoldsBytesFromTheLast)
{
    std::uint32_t key = 0x01020304;
    std::uint32_t h = 5381;
    for (std::uint32_t b : {1u, 2u, 3u, 4u})
        h = h * 65599u + b;
    EXPECT_EQ(fixed_size_hash<std::uint32_t>()(key), static_cast<int>(h));
}

TEST_F(ContainersTest, StringKeysShareTheCaseFoldedHash)
{
    hash<StringI, int, stringi_hash_functor> h;
    h.add(StringI("Play"), 1);
    int v = 0;
    EXPECT_TRUE(h.get(StringI("PLAY"), &v));
    hash<String, int, string_hash_functor> exact;
    exact.add(String("Play"), 1);
    EXPECT_FALSE(exact.get(String("PLAY"), &v));
    EXPECT_TRUE(exact.get(String("Play"), &v));
}

template <class F>
void differentialRun(unsigned seed, int keySpace, int steps)
{
    std::mt19937 rng(seed);
    hash<int, int, F> h;
    std::unordered_multimap<int, int> ref;
    for (int step = 0; step < steps; ++step) {
        int key = static_cast<int>(rng() % static_cast<unsigned>(keySpace));
        int op = static_cast<int>(rng() % 10);
        if (op < 5) {
            if (ref.count(key) == 0) {
                h.add(key, step);
                ref.emplace(key, step);
            }
        } else if (op < 8) {
            bool removed = h.remove(key);
            ASSERT_EQ(removed, ref.count(key) == 1) << step;
            ref.erase(key);
        } else if (op == 8) {
            h.set(key, -step);
            ref.erase(key);
            ref.emplace(key, -step);
        } else {
            int v = 0;
            bool found = h.get(key, &v);
            auto it = ref.find(key);
            ASSERT_EQ(found, it != ref.end()) << step;
            if (found) {
                ASSERT_EQ(v, it->second) << step;
            }
        }
        ASSERT_EQ(h.size(), static_cast<int>(ref.size())) << step;
    }
    std::multimap<int, int> seen;
    for (auto it = h.begin(); it != h.end(); ++it)
        seen.emplace(it.key(), it.value());
    std::multimap<int, int> expected(ref.begin(), ref.end());
    EXPECT_EQ(seen, expected);
    EXPECT_LE(h.tableSize(), 4 * keySpace + 8);
}

struct BadHash {
    int operator()(int key) const { return (key * 3) & 0x70; }
};

TEST_F(ContainersTest, HashMatchesAMultimapOnRandomOperations)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        differentialRun<fixed_size_hash<int>>(seed, 64, 4000);
        differentialRun<ModHash>(seed, 40, 4000);
        differentialRun<BadHash>(seed, 200, 4000);
    }
}

struct SlotHash {
    int operator()(int key) const { return key; }
};

TEST_F(ContainersTest, RemovalMarkersNeverUseUpTheFreeSlots)
{
    // Three chains of two in a table of 8, heads removed: three markers keep their chains.
    hash<int, int, SlotHash> h;
    for (int k : {0, 8, 2, 10, 4, 12})
        h.add(k, k);
    ASSERT_EQ(h.tableSize(), 8);
    for (int k : {8, 10, 12})
        ASSERT_TRUE(h.remove(k));
    // Two more entries fill every slot that is not a marker; counting only live entries, the
    // next add would not grow the table and its probe for a free slot would never end.
    h.add(1, 1);
    h.add(3, 3);
    h.add(5, 5);
    for (int k : {0, 2, 4, 1, 3, 5}) {
        int v = -1;
        ASSERT_TRUE(h.get(k, &v)) << k;
        EXPECT_EQ(v, k);
    }
    for (int k : {8, 10, 12})
        EXPECT_FALSE(h.get(k, nullptr));
    EXPECT_EQ(h.size(), 6);
}

} // namespace
