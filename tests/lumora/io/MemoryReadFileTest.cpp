/*
 * Checks a read file that lives in a block of memory: reads cut at the end, seeks refused without
 * moving, reads with a callback, clones and a change of block. Position is the state most tests
 * watch. Successful plain and callback reads advance it, readAt leaves it, and a clone has a
 * position of its own. Callback reads hand their outcome to Record through the user pointer.
 */
#include "lumora/io/CMemoryReadFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

using lumora::io::CMemoryReadFile;
using lumora::io::IReadFile;

namespace {

struct AsyncResult {
    int calls = 0;
    int count = -2;
    int failed = -1;
    IReadFile* file = nullptr;
};

void Record(int count, int failed, IReadFile* file, void* user)
{
    auto* r = static_cast<AsyncResult*>(user);
    ++r->calls;
    r->count = count;
    r->failed = failed;
    r->file = file;
}

} // namespace

TEST(MemoryReadFile, ReadsStopAtTheEnd)
{
    char data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    CMemoryReadFile file(data, 10, "mem", false, true);
    ASSERT_TRUE(file.seek(8, false));
    char out[5] = {};
    // From position 8 of 10 only 2 of the 5 bytes asked for remain; a short count is not an error,
    // and the next read gives 0.
    EXPECT_EQ(file.read(out, 5), 2);
    EXPECT_EQ(out[0], 8);
    EXPECT_EQ(out[1], 9);
    EXPECT_EQ(file.read(out, 5), 0);
}

TEST(MemoryReadFile, SeekAcceptsTheEndAndRefusesBeyondOrBefore)
{
    char data[10] = {};
    CMemoryReadFile file(data, 10, "mem", false, true);
    struct Case {
        long offset;
        bool relative;
        bool ok;
        long pos;
    } cases[] = {
        {10, false, true, 10}, {11, false, false, 10}, {-1, false, false, 10},
        {-4, true, true, 6},   {5, true, false, 6},    {-7, true, false, 6},
        {0, false, true, 0},   {0x7fffffffffffffffL, true, false, 0},
    };
    // The cases run in order on one file, so each expected position builds on the one before: from
    // 10, -4 gives 6, then 5 would give 11 and -7 would give -1, and both leave it at 6. The last
    // case adds the largest 64-bit offset to 0 and must be refused as well.
    for (Case const& c : cases) {
        EXPECT_EQ(file.seek(c.offset, c.relative), c.ok) << c.offset;
        EXPECT_EQ(file.getPos(), c.pos) << c.offset;
    }
}

TEST(MemoryReadFile, AsyncReadOfNothingReportsFailureBeforeReturning)
{
    char data[4] = {1, 2, 3, 4};
    CMemoryReadFile file(data, 4, "mem", false, true);
    file.seek(4, false);
    AsyncResult r;
    char out[4];
    // The call returns true although nothing is left to read; the failure arrives through the
    // callback, which has already run when the call returns.
    EXPECT_TRUE(file.readAsync(out, 4, Record, &r));
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(r.file, &file);
}

TEST(MemoryReadFile, AsyncReadAtOffsetAdvancesThePosition)
{
    char data[6] = {1, 2, 3, 4, 5, 6};
    CMemoryReadFile file(data, 6, "mem", false, true);
    AsyncResult r;
    char out[2] = {};
    EXPECT_TRUE(file.readAsync(out, 2, 3, Record, &r));
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(file.getPos(), 5);
}

TEST(MemoryReadFile, AsyncReadAtAnOffsetPastTheEndReadsNothing)
{
    char data[6] = {1, 2, 3, 4, 5, 6};
    CMemoryReadFile file(data, 6, "mem", false, true);
    file.seek(1, false);
    // 7 lies past the 6 bytes and -1 before them; both must fail without moving the position from
    // 1.
    for (long offset : {7L, -1L}) {
        AsyncResult r;
        char out[2] = {};
        EXPECT_TRUE(file.readAsync(out, 2, offset, Record, &r));
        EXPECT_EQ(r.calls, 1) << offset;
        EXPECT_EQ(r.count, 0) << offset;
        EXPECT_EQ(r.failed, 1) << offset;
        EXPECT_EQ(out[0], 0) << offset;
        EXPECT_EQ(file.getPos(), 1) << offset;
    }
}

TEST(MemoryReadFile, ClonesShareAnOwnedBlockUntilTheLastGoes)
{
    // Ownership passes to the file through the true flag below, so the test does not free the
    // block itself.
    auto* block = static_cast<char*>(::operator new(8));
    std::memcpy(block, "abcdefgh", 8);
    boost::intrusive_ptr<IReadFile> clone;
    {
        boost::intrusive_ptr<IReadFile> file(new CMemoryReadFile(block, 8, "m", true, false));
        file->seek(3, false);
        clone = file->clone(true);
        EXPECT_EQ(clone->getPos(), 3);
        // This temporary clone dies at once and must not take the block with it.
        EXPECT_EQ(file->clone(false)->getPos(), 0);
    }
    char out[5] = {};
    EXPECT_EQ(clone->read(out, 5), 5);
    EXPECT_EQ(std::string(out, 5), "defgh");
    EXPECT_TRUE(clone->isAllInMemory());
    long pos = -1;
    // The same address shows that the clone shares the block instead of copying it; the position
    // reported is 3 plus the 5 bytes read.
    EXPECT_EQ(clone->getBuffer(&pos), block);
    EXPECT_EQ(pos, 8);
}

TEST(MemoryReadFile, SetRewindsAndRenames)
{
    char a[3] = {1, 2, 3}, b[2] = {7, 8};
    CMemoryReadFile file(a, 3, "a", false, true);
    file.seek(2, false);
    file.set(b, 2, "b");
    EXPECT_EQ(file.getPos(), 0);
    EXPECT_STREQ(file.getFileName(), "b");
    EXPECT_STREQ(file.getFullPath(), "b");
    EXPECT_TRUE(file.isValid());
    CMemoryReadFile empty(true);
    EXPECT_FALSE(empty.isValid());
}

TEST(MemoryReadFile, PositionedReadLeavesThePosition)
{
    char data[6] = {1, 2, 3, 4, 5, 6};
    CMemoryReadFile file(data, 6, "mem", false, true);
    file.seek(1, false);
    char out[4] = {};
    EXPECT_EQ(file.readAt(out, 4, 4), 2);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(file.readAt(out, 4, 6), 0);
    EXPECT_EQ(file.readAt(out, 4, -2), 0);
    EXPECT_EQ(file.getPos(), 1);
}
