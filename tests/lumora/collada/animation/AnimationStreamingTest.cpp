// Streamed key data: blocks of clip segments shared by holders, the chain of prepared
// successors, freeing, the segment cache, and damaged or missing segment data.
#include "AnimationFixture.h"
#include "lumora/collada/animation/CAnimationStreamingManager.h"

#include <cstdio>
#include <thread>

namespace {

using namespace lumora;
using namespace lumora::collada;
using Holder = boost::intrusive_ptr<CAnimationBlock>;

std::string Word32(std::uint32_t v) { return animtest::Bytes<std::uint32_t>({v}); }

class StreamingTest : public lsdbtest::CacheTest {
protected:
    void SetUp() override
    {
        ASSERT_NE(Device->getAnimationStreamingManager(), nullptr);
        ASSERT_EQ(CAnimationStreamingManager::Instance, Device->getAnimationStreamingManager());
        Manager = CAnimationStreamingManager::Instance;
        vntools::lsdb::Database d;
        d.DefaultClip = {"all", 0, 3000};
        d.Segments = {{0, 1000, 2, {Word32(100)}}, {1000, 2000, 2, {Word32(101)}}, {2000, 3000, 2, {Word32(102)}}};
        d.Clips = {{"walk", 0, 3000}, {"idle", 1000, 2000}};
        Bytes = vntools::lsdb::WriteDatabase(d);
        Write("s.lsdb", Bytes);
        Db = CColladaDatabase("s.lsdb");
        ASSERT_TRUE(Db.isLoaded());
        Walk = Db.getAnimationClip("walk");
        Idle = Db.getAnimationClip("idle");
        ASSERT_TRUE(Walk && Idle);
    }
    void TearDown() override { EXPECT_TRUE(Manager->getBlocks().empty()) << "blocks left registered"; }

    SAnimationBlockSearchKey Key(const SAnimationClip* clip, int t) const { return {&Db, clip, t}; }
    const SAnimationSegment& Segment(int i) const { return Db.get(*Db.get(Db.getRoot()->Segments))[i]; }
    std::uint32_t Uses(int i) const { return Db.getResFile()->getImage().useCount(Segment(i).Data); }
    // The key value stored in a block's first array.
    static std::uint32_t Value(const CColladaDatabase& db, const CAnimationBlock* b)
    {
        if (!b || !b->getData())
            return 0;
        auto words = db.get(b->getData()->Arrays[0].Data.as<std::uint32_t>(), 1);
        return words.empty() ? 0 : words[0];
    }
    CAnimationBlock* Registered(int segment) const
    {
        for (CAnimationBlock* b : Manager->getBlocks())
            if (b->getSegment() == &Segment(segment))
                return b;
        return nullptr;
    }

    CAnimationStreamingManager* Manager = nullptr;
    std::string Bytes;
    CColladaDatabase Db;
    const SAnimationClip* Walk = nullptr;
    const SAnimationClip* Idle = nullptr;
};

TEST_F(StreamingTest, HoldingABlockLoadsItsSegmentAndPreparesTheNext)
{
    Holder h;
    Manager->getAnimationBlock(Key(Walk, 500), h);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->getSegment(), &Segment(0));
    EXPECT_EQ(h->getData()->Kind, 2);
    EXPECT_EQ(Value(Db, h.get()), 100u);
    EXPECT_EQ(h->getReferenceCount(), 2);
    CAnimationBlock* next = h->getNext();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getSegment(), &Segment(1));
    EXPECT_EQ(next->getPrevious(), h.get());
    EXPECT_EQ(next->getReferenceCount(), 1);
    EXPECT_EQ(Value(Db, next), 101u);
    EXPECT_EQ(Manager->getBlocks().size(), 2u);
    EXPECT_EQ(Uses(2), 0u);
}

// Walking a clip: each step holds the block of the time, frees what is behind, and at the last
// segment prepares the clip's first one again.
TEST_F(StreamingTest, PlaybackWalksTheChainAndFreesWhatIsBehind)
{
    struct Step {
        int Time;
        int Held;                        // segment held after the step
        std::vector<int> Live;           // segments with registered blocks
        std::array<std::uint32_t, 3> Uses; // data users per segment
    };
    const Step steps[] = {
        {500, 0, {0, 1}, {1, 1, 0}},
        {1000, 0, {0, 1}, {1, 1, 0}},   // a segment's end still belongs to its block
        {1500, 1, {1, 2}, {0, 1, 1}},
        {2500, 2, {0, 2}, {1, 0, 1}},   // the last segment prepares the first again
        {3500, 2, {0, 2}, {1, 0, 1}},   // past the clip's end: kept
        {200, 0, {0, 1}, {1, 1, 0}},    // the prepared block is taken; the last one goes
    };
    Holder h;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Time);
        Manager->getAnimationBlock(Key(Walk, s.Time), h);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->getSegment(), &Segment(s.Held));
        std::vector<int> live;
        for (int i = 0; i < 3; ++i)
            if (Registered(i))
                live.push_back(i);
        EXPECT_EQ(live, s.Live);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Uses(i), s.Uses[static_cast<std::size_t>(i)]) << "segment " << i;
    }
    h.reset();
    EXPECT_TRUE(Manager->getBlocks().empty());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Uses(i), 0u);
}

TEST_F(StreamingTest, ASingleSegmentClipIsItsOwnSuccessorAndGoesAtOnce)
{
    Holder h;
    Manager->getAnimationBlock(Key(Idle, 1200), h);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->getNext(), h.get());
    EXPECT_EQ(Manager->getBlocks().size(), 1u);
    h.reset();
    EXPECT_TRUE(Manager->getBlocks().empty());
    EXPECT_EQ(Uses(1), 0u);
}

TEST_F(StreamingTest, HoldersOfOneClipAndTimeShareTheBlock)
{
    Holder a, b, other;
    Manager->getAnimationBlock(Key(Walk, 100), a);
    Manager->getAnimationBlock(Key(Walk, 900), b);
    Manager->getAnimationBlock(Key(nullptr, 100), other); // the default clip is another clip
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->getReferenceCount(), 3);
    ASSERT_TRUE(other);
    EXPECT_NE(other.get(), a.get());
    EXPECT_EQ(other->getClip(), &Db.getRoot()->DefaultClip);
    EXPECT_EQ(Uses(0), 2u) << "one read, two blocks";
    // A null clip names the default clip again: found, not made twice.
    EXPECT_EQ(Manager->getAnimationBlock(Key(nullptr, 100)), other.get());
    a.reset();
    EXPECT_EQ(b->getReferenceCount(), 2);
    b.reset();
    other.reset();
}

TEST_F(StreamingTest, ADatabaseWithoutSegmentsGivesNoBlockAndLeavesTheHolder)
{
    vntools::lsdb::Database plain;
    Write("plain.lsdb", plain);
    CColladaDatabase none("plain.lsdb");
    ASSERT_TRUE(none.isLoaded());
    EXPECT_EQ(Manager->getAnimationBlock({&none, nullptr, 0}), nullptr);
    Holder h;
    Manager->getAnimationBlock({&none, nullptr, 0}, h);
    EXPECT_FALSE(h);
    Manager->getAnimationBlock(Key(Walk, 0), h);
    CAnimationBlock* held = h.get();
    Manager->getAnimationBlock({&none, nullptr, 0}, h);
    EXPECT_EQ(h.get(), held);
}

TEST_F(StreamingTest, WithoutACacheLimitNothingIsCached)
{
    Holder h;
    Manager->getAnimationBlock(Key(Walk, 0), h);
    h.reset();
    EXPECT_TRUE(Manager->getCache().empty());
    EXPECT_EQ(Manager->getCacheSize(), 0);
    Manager->release(&Db);
    EXPECT_EQ(Uses(0), 0u);
}

TEST_F(StreamingTest, TheCacheKeepsDataAfterItsBlocksAndEvictsTheOldestUnused)
{
    const int size = static_cast<int>(Segment(0).Data.Size);
    ASSERT_GT(size, 0);
    Manager->setCacheLimit(2 * size);
    Holder h;
    Manager->getAnimationBlock(Key(Walk, 0), h); // loads 0 and 1
    EXPECT_EQ(Manager->getCache().size(), 2u);
    EXPECT_EQ(Manager->getCacheSize(), 2 * size);
    h.reset();
    EXPECT_EQ(Uses(0), 1u) << "kept by the cache";
    EXPECT_EQ(Uses(1), 1u);
    // Segment 2 needs room: segment 0, the oldest that only the cache holds, goes.
    Manager->getAnimationBlock(Key(Idle, 1500), h);
    EXPECT_EQ(Uses(1), 2u) << "read from the cached data";
    Holder h2;
    Manager->getAnimationBlock(Key(nullptr, 2500), h2);
    EXPECT_EQ(Uses(2), 2u);
    // Its prepared successor (the default clip loops to segment 0) reads segment 0 again; no
    // entry can make room, as all cached data is in use.
    EXPECT_EQ(Uses(0), 2u);
    EXPECT_EQ(Manager->getCacheSize(), 3 * size);
    EXPECT_TRUE(Log->has(ELL_WARNING, "Memory usage exceed maximum cache size"));
    h.reset();
    h2.reset();
    Manager->release(&Db);
    EXPECT_TRUE(Manager->getCache().empty());
    EXPECT_EQ(Manager->getCacheSize(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Uses(i), 0u);
}

TEST_F(StreamingTest, ALimitBelowOneSegmentWarnsAndStillCaches)
{
    Manager->setCacheLimit(1);
    Holder h;
    Manager->getAnimationBlock(Key(Idle, 1000), h);
    EXPECT_TRUE(Log->has(ELL_WARNING, "AnimationStreamingManager : Memory usage exceed maximum cache size"));
    EXPECT_EQ(Manager->getCache().size(), 1u);
    h.reset();
    EXPECT_EQ(Uses(1), 1u);
    Manager->setCacheLimit(0);
}

TEST_F(StreamingTest, CachedDataGoesWithItsDatabaseFile)
{
    Manager->setCacheLimit(1 << 20);
    {
        vntools::lsdb::Database d;
        d.Segments = {{0, 10, 2, {Word32(7)}}};
        Write("gone.lsdb", d);
        CColladaDatabase gone("gone.lsdb");
        Holder h;
        Manager->getAnimationBlock({&gone, nullptr, 0}, h);
        ASSERT_TRUE(h && h->getData());
        EXPECT_EQ(Manager->getCache().size(), 1u);
    }
    Cache->unloadAll(); // must not leave the cache pointing at a freed file
    EXPECT_TRUE(Manager->getCache().empty());
    EXPECT_EQ(Manager->getCacheSize(), 0);
}

// A time past the clip's end makes a second block of the last segment; both prepare the
// clip's first block, and freeing them in either order leaves no block pointing at a freed one.
TEST_F(StreamingTest, TwoBlocksOfOneSegmentPreparingOneSuccessorFreeCleanly)
{
    for (bool laterFirst : {false, true}) {
        SCOPED_TRACE(laterFirst);
        Holder early, late;
        Manager->getAnimationBlock(Key(Walk, 2500), early);
        late = Manager->getAnimationBlock(Key(Walk, 3050));
        ASSERT_TRUE(early && late);
        EXPECT_NE(early.get(), late.get());
        EXPECT_EQ(early->getSegment(), late->getSegment());
        EXPECT_EQ(early->getNext(), nullptr) << "the link went to the later block";
        ASSERT_NE(late->getNext(), nullptr);
        EXPECT_EQ(late->getNext()->getPrevious(), late.get());
        if (laterFirst) {
            late.reset();
            early.reset();
        } else {
            early.reset();
            late.reset();
        }
        EXPECT_TRUE(Manager->getBlocks().empty());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Uses(i), 0u);
    }
}

// Players on several threads walk the same clip: they share blocks under the manager's lock,
// and when all let go nothing stays loaded.
TEST_F(StreamingTest, HoldersOnSeveralThreadsShareAndFreeBlocks)
{
    Manager->setCacheLimit(static_cast<int>(Segment(0).Data.Size) * 2);
    std::vector<std::thread> players;
    for (int p = 0; p < 4; ++p)
        players.emplace_back([this, p] {
            Holder h;
            for (int i = 0; i < 300; ++i) {
                Manager->getAnimationBlock(Key(i % 3 == 0 ? Idle : Walk, (i * 170 + p * 333) % 3100), h);
                if (h && h->getData() && Value(Db, h.get()) < 100u)
                    ADD_FAILURE() << "wrong key data";
            }
        });
    for (std::thread& t : players)
        t.join();
    EXPECT_TRUE(Manager->getBlocks().empty());
    Manager->release(&Db);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Uses(i), 0u);
}

// Damaged segment data: a relocation entry naming a slot outside the block, a block reaching
// past the file, and a segment file that is gone. Each gives a block without data and an error.
TEST_F(StreamingTest, DamagedOrMissingSegmentDataGivesNoDataAndAnError)
{
    const res::SOnDemandPointer& p = Segment(1).Data;
    ASSERT_GE(p.RelocationCount, 1u);
    const std::uint32_t pointerAt = Db.getResFile()->getImage().refOf(&p) & 0x7fffffffu;
    struct Case {
        const char* Name;
        std::function<void(std::string&)> Damage;
    };
    const Case cases[] = {
        {"relocation outside the block", [&](std::string& b) { lsdbtest::SetWord(b, p.Offset, 0x7ffffff0u); }},
        {"relocation with a wrapped offset", [&](std::string& b) { lsdbtest::SetWord(b, p.Offset, 0xfffffff0u); }},
        {"block past the end", [&](std::string& b) { lsdbtest::SetWord(b, pointerAt + 12, 0x00fffff0u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string bad = Bytes;
        c.Damage(bad);
        const std::string name = std::string("bad") + std::to_string(&c - cases) + ".lsdb";
        Write(name, bad);
        CColladaDatabase db(name.c_str());
        ASSERT_TRUE(db.isLoaded());
        Log->Lines.clear();
        Holder h;
        Manager->getAnimationBlock({&db, db.getAnimationClip("walk"), 1500}, h);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->getData(), nullptr);
        EXPECT_FALSE(Log->at(ELL_ERROR).empty());
        // The undamaged neighbour still loads.
        ASSERT_NE(h->getNext(), nullptr);
        EXPECT_EQ(Value(db, h->getNext()), 102u);
    }
    // The file removed after loading: nothing to read the segment from.
    Write("lost.lsdb", Bytes);
    CColladaDatabase lost("lost.lsdb");
    ASSERT_TRUE(lost.isLoaded());
    ASSERT_EQ(std::remove((Data.Path() + "/lost.lsdb").c_str()), 0);
    Log->Lines.clear();
    Holder h;
    Manager->getAnimationBlock({&lost, nullptr, 0}, h);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->getData(), nullptr);
    EXPECT_FALSE(Log->at(ELL_ERROR).empty());
}

} // namespace
