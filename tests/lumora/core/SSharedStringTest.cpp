/*
 * Checks the interning of C strings: equal texts share one counted entry, and a handle owns one
 * reference to it. An entry leaves the global table with its last reference, so the tests follow
 * both the count of an entry and the size of the table. The empty text is served by a static entry
 * outside the table, and null text by no entry at all. The fixture gives each of its tests an
 * empty table, while the last test drives the table through engine init and exit instead.
 */
#include "lumora/core/SSharedString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "lumora/core/CSharedStringHeap.h"
#include "lumora/core/Init.h"

using lumora::core::CSharedStringHeap;
using lumora::core::getSharedStringHeap;
using lumora::core::initSharedStringHeap;
using lumora::core::SSharedString;
using SData = lumora::core::detail::SSharedStringHeapEntry::SData;

namespace {

class SharedStrings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Switching on keeps a table that already exists, so it has to be switched off first to be
        // sure of an empty one.
        initSharedStringHeap(false);
        initSharedStringHeap(true);
        ASSERT_NE(getSharedStringHeap(), nullptr);
    }
    void TearDown() override { initSharedStringHeap(false); }

    static std::size_t tableSize() { return getSharedStringHeap()->size(); }
};

SData* const emptyEntry = &CSharedStringHeap::EmptyString.Entry;

} // namespace

TEST_F(SharedStrings, EmptyTextGivesTheEmptyEntryAndCountsEachRequest)
{
    // The empty entry is shared by the whole process, so its count is compared with the value
    // found here instead of a fixed number.
    const int32_t before = emptyEntry->getReferenceCount();
    EXPECT_GE(before, 1);
    // Each get adds a reference, whether or not it may create, and each needs its own drop.
    SData* a = SData::get("", true);
    SData* b = SData::get("", false);
    EXPECT_EQ(a, emptyEntry);
    EXPECT_EQ(b, emptyEntry);
    EXPECT_EQ(emptyEntry->getReferenceCount(), before + 2);
    EXPECT_STREQ(a->getText(), "");
    EXPECT_EQ(tableSize(), 0u);
    SData::drop(a);
    SData::drop(b);
    EXPECT_EQ(emptyEntry->getReferenceCount(), before);
    EXPECT_STREQ(SSharedString("").c_str(), "");
}

TEST_F(SharedStrings, NullTextGivesNullAndChangesNothing)
{
    EXPECT_EQ(SData::get(nullptr, true), nullptr);
    EXPECT_EQ(SData::get(nullptr, false), nullptr);
    EXPECT_EQ(tableSize(), 0u);
    const SSharedString s(nullptr);
    EXPECT_TRUE(s.isNull());
    EXPECT_EQ(s.c_str(), nullptr);
    EXPECT_EQ(s, SSharedString());
    EXPECT_NE(s, SSharedString(""));
}

TEST_F(SharedStrings, OneEntryPerTextAndReleaseCounts)
{
    // The returned pointer already carries a reference for the caller, so two requests for one
    // text give a count of 2.
    SData* a = SData::get("abc", true);
    SData* b = SData::get("abc", true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->getReferenceCount(), 2);
    EXPECT_EQ(tableSize(), 1u);
    EXPECT_STREQ(a->getText(), "abc");

    // The first release takes the count from 2 to 1 and the entry stays. The second takes it out
    // of the table, so the lookup below finds nothing.
    SData::release(a);
    EXPECT_EQ(b->getReferenceCount(), 1);
    EXPECT_EQ(tableSize(), 1u);
    SData::release(b);
    EXPECT_EQ(tableSize(), 0u);
    EXPECT_EQ(SData::get("abc", false), nullptr);
}

TEST_F(SharedStrings, LookupWithoutCreateNeverGrowsTheTable)
{
    EXPECT_EQ(SData::get("missing", false), nullptr);
    EXPECT_EQ(tableSize(), 0u);
    const SSharedString held("present");
    // A successful lookup counts as well: one reference for the handle and one for this pointer,
    // which has to be dropped.
    SData* found = SData::get("present", false);
    EXPECT_EQ(found, held.getData());
    EXPECT_EQ(found->getReferenceCount(), 2);
    SData::drop(found);
    EXPECT_TRUE(SSharedString("absent", false).isNull());
    EXPECT_EQ(tableSize(), 1u);
}

TEST_F(SharedStrings, LetterCaseMakesDifferentEntries)
{
    const SSharedString lower("abc"), upper("ABC"), mixed("aBc");
    EXPECT_NE(lower, upper);
    EXPECT_NE(lower, mixed);
    EXPECT_NE(upper, mixed);
    EXPECT_EQ(tableSize(), 3u);
    EXPECT_EQ(SSharedString("abc"), lower);
}

TEST_F(SharedStrings, HandlesCountTheirReferences)
{
    SSharedString a("name");
    SData* e = a.getData();
    EXPECT_EQ(e->getReferenceCount(), 1);
    {
        SSharedString b = a;
        EXPECT_EQ(e->getReferenceCount(), 2);
        SSharedString c("name");
        EXPECT_EQ(e->getReferenceCount(), 3);
        EXPECT_EQ(b, c);
        // A move hands the reference over instead of adding one. The holders are now a, b and
        // moved, so the count stays at 3 and c is null.
        SSharedString moved(std::move(c));
        EXPECT_EQ(e->getReferenceCount(), 3);
        EXPECT_TRUE(c.isNull());
    }
    EXPECT_EQ(e->getReferenceCount(), 1);

    SSharedString other("other");
    other = a; // drops "other", which leaves the table
    EXPECT_EQ(e->getReferenceCount(), 2);
    EXPECT_EQ(SData::get("other", false), nullptr);
    auto& self = other;
    other = self; // self-assignment keeps the entry alive
    EXPECT_EQ(e->getReferenceCount(), 2);
    EXPECT_STREQ(other.c_str(), "name");

    a = "name"; // same text: the count is unchanged overall
    EXPECT_EQ(e->getReferenceCount(), 2);
    // Leaves "name" to the other handle alone and adds "fresh" as the second entry in the table.
    a = "fresh";
    EXPECT_EQ(e->getReferenceCount(), 1);
    EXPECT_EQ(tableSize(), 2u);
}

TEST_F(SharedStrings, HashTakesCharactersAsSignedBytes)
{
    // The hash starts from zero, so for the first character both shifts add nothing and the result
    // is the character plus the constant.
    EXPECT_EQ(CSharedStringHeap::hashText(""), 0u);
    EXPECT_EQ(CSharedStringHeap::hashText("a"), 0x61u + 0x9E3779B9u);
    // 0xE9 as a signed byte is -23, i.e. 0xFFFFFFE9 in 32 bits.
    EXPECT_EQ(CSharedStringHeap::hashText("\xE9"), uint32_t(0xFFFFFFE9u + 0x9E3779B9u));
    uint32_t h = 0x61u + 0x9E3779B9u;
    // The second character, 0x80, is -128 as a signed byte and widens to 0xFFFFFF80. From here on
    // the earlier hash enters through the shifts.
    h ^= 0xFFFFFF80u + 0x9E3779B9u + (h << 6) + (h >> 2);
    EXPECT_EQ(CSharedStringHeap::hashText("a\x80"), h);
}

TEST_F(SharedStrings, TextsWithHighBytesInternExactly)
{
    // The first and third texts end in one byte, the second in the two-byte UTF-8 form of the same
    // letter. Entries are told apart by bytes, so the second is a different text of length 5.
    const SSharedString a("caf\xE9"), b("caf\xC3\xA9"), c("caf\xE9");
    EXPECT_EQ(a, c);
    EXPECT_NE(a, b);
    EXPECT_STREQ(a.c_str(), "caf\xE9");
    EXPECT_EQ(std::strlen(b.c_str()), 5u);
}

TEST_F(SharedStrings, ManyNamesGrowTheTableWithinItsLoadFactor)
{
    // At least the 11 buckets asked for (this Boost rounds bucket counts to powers of two).
    EXPECT_GE(getSharedStringHeap()->bucketCount(), 11u);
    std::vector<SSharedString> held;
    for (int i = 0; i < 2000; ++i)
        held.emplace_back(("name" + std::to_string(i)).c_str());
    EXPECT_EQ(tableSize(), 2000u);
    // At least one bucket per entry, so the load factor is at most 1.
    EXPECT_GE(getSharedStringHeap()->bucketCount(), 2000u);
    for (int i = 0; i < 2000; ++i) {
        // Looks up without creating, so a lost entry would show as a null handle instead of being
        // quietly added again.
        const SSharedString again(("name" + std::to_string(i)).c_str(), false);
        EXPECT_EQ(again, held[i]);
    }
    held.clear();
    EXPECT_EQ(tableSize(), 0u);
}

TEST_F(SharedStrings, EntriesOutliveTheTableAndAreFreedByTheirLastDrop)
{
    SSharedString survivor("survivor");
    SSharedString copy = survivor;
    // Drops the table while two handles still share the entry; its text must remain readable
    // through them.
    initSharedStringHeap(false);
    EXPECT_EQ(getSharedStringHeap(), nullptr);
    EXPECT_STREQ(survivor.c_str(), "survivor");
    copy.reset();

    // A new table does not know the old entry; dropping the old one leaves the new alone.
    initSharedStringHeap(true);
    const SSharedString fresh("survivor");
    // Handles compare by entry, not by text, so equal texts from two tables are unequal.
    EXPECT_NE(fresh, survivor);
    survivor.reset(); // freed without touching the new table (ASan checks the block)
    EXPECT_EQ(SSharedString("survivor", false), fresh);
    EXPECT_EQ(tableSize(), 1u);
}

TEST_F(SharedStrings, AHandleBeforeTheTableExistsCreatesIt)
{
    initSharedStringHeap(false);
    // A handle that may not create an entry does not create the table either.
    EXPECT_TRUE(SSharedString("early", false).isNull());
    EXPECT_EQ(getSharedStringHeap(), nullptr);
    const SSharedString early("early");
    ASSERT_NE(getSharedStringHeap(), nullptr);
    EXPECT_STREQ(early.c_str(), "early");
    initSharedStringHeap(true); // keeps the table the handle made
    EXPECT_EQ(SSharedString("early", false), early);
}

TEST_F(SharedStrings, ConcurrentInterningKeepsOneEntryPerTextAndExactCounts)
{
    constexpr int kThreads = 8;
    constexpr int kNames = 200;
    const SSharedString anchor("name7");
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread appends only to its own inner vector, so no
    // lock is needed here.
    std::vector<std::vector<SSharedString>> kept(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &kept] {
            for (int round = 0; round < 20; ++round) {
                for (int i = 0; i < kNames; ++i) {
                    // 7 and 200 share no factor, so i * 7 + t runs through all 200 names once per
                    // round, and t shifts the starting point of each thread.
                    SSharedString s(("name" + std::to_string((i * 7 + t) % kNames)).c_str());
                    SSharedString copy = s;
                    // Keeping handles in the first round only gives exactly one per name and
                    // thread; those of later rounds are released again at once.
                    if (round == 0)
                        kept[t].push_back(copy);
                }
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(tableSize(), std::size_t(kNames));
    // Every thread kept one handle to each name, plus the anchor.
    EXPECT_EQ(anchor.getData()->getReferenceCount(), kThreads + 1);
    for (int t = 0; t < kThreads; ++t)
        for (const SSharedString& s : kept[t])
            EXPECT_EQ(SSharedString(s.c_str(), false), s);
    // Releases the handles of all threads. Only the anchor is left, so 199 of the 200 entries
    // leave the table.
    kept.clear();
    EXPECT_EQ(anchor.getData()->getReferenceCount(), 1);
    EXPECT_EQ(tableSize(), 1u);
}

TEST(SharedStringEngineInit, TheTableLivesFromFirstInitToLastExit)
{
    initSharedStringHeap(false);
    ASSERT_TRUE(lumora::init());
    ASSERT_NE(getSharedStringHeap(), nullptr);
    {
        const SSharedString s("technique");
        EXPECT_EQ(SSharedString("technique", false), s);
    }
    // The second init answers false because the engine is already up. It still counts, so the
    // first exit answers false and keeps the table, and the second one removes it.
    EXPECT_FALSE(lumora::init());
    EXPECT_FALSE(lumora::exit());
    EXPECT_NE(getSharedStringHeap(), nullptr);
    EXPECT_TRUE(lumora::exit());
    EXPECT_EQ(getSharedStringHeap(), nullptr);
}
