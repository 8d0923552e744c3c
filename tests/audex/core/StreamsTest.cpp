/*
 * Pins down the memory stream: how its cursor seeks and reads, and who owns the bytes behind it.
 * The cursor tests share a ten-byte buffer whose values equal their positions, so a wrong position
 * shows in what is read. The ownership test builds streams from parameters that ask for a copy,
 * hand the memory over, or give nothing to read.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "audex/core/StreamMemoryBuffer.h"
#include "support/AudexTestSupport.h"

using namespace audex;

namespace {
// Members initialise in the order declared, so the bytes, parameters, stream and cursor must keep
// this order, each being built from the one before.
struct Memory10 : ::testing::Test {
    unsigned char bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    StreamMemoryBufferParams params{bytes, 10, false, false};
    StreamMemoryBuffer stream{&params};
    StreamCursorInterface* cursor = stream.CreateNewCursor();
    ~Memory10() override { stream.DestroyCursor(cursor); }
};
} // namespace

TEST_F(Memory10, SeekFollowsTheOriginRules)
{
    struct Case {
        int start, offset, origin, result, position;
    };
    Case const cases[] = {
        {3, 0, 2, 0, 9},    // from the end lands on the last byte
        {3, 9, 2, 0, 0},
        {3, 10, 2, -1, 3},  // fails and keeps the position
        {3, 10, 0, 0, 10},  // the size itself is allowed
        {3, 11, 0, -1, 3},
        {3, 4, 1, 0, 7},
        {3, -4, 1, -1, 3},
        {3, 5, 7, 0, 3},    // unknown origin keeps the position
    };
    for (Case const& c : cases) {
        // Placing the cursor first makes each case independent of the one before. Origin 2 counts
        // back from the last byte: 9 - 9 = 0 succeeds, 9 - 10 = -1 fails.
        ASSERT_EQ(cursor->Seek(c.start, 0), 0);
        EXPECT_EQ(cursor->Seek(c.offset, c.origin), c.result) << c.offset << "/" << c.origin;
        EXPECT_EQ(cursor->Tell(), c.position) << c.offset << "/" << c.origin;
    }
}

TEST_F(Memory10, ShortReadAtTheEndThenEndOfStream)
{
    unsigned char out[5] = {};
    cursor->Seek(8, 0);
    EXPECT_EQ(cursor->Read(out, 5), 2);
    EXPECT_EQ(out[0], 8);
    EXPECT_EQ(out[1], 9);
    EXPECT_TRUE(cursor->EndOfStream());
    unsigned char* ref = nullptr;
    EXPECT_EQ(cursor->ReadRef(ref, 4), 0);
    EXPECT_EQ(cursor->Tell(), 10);
    // An empty request and a null buffer both read nothing and report 0, not an error.
    EXPECT_EQ(cursor->Read(out, 0), 0);
    EXPECT_EQ(cursor->Read(nullptr, 3), 0);
    cursor->Seek(2, 0);
    EXPECT_EQ(cursor->ReadRef(ref, 3), 3);
    EXPECT_EQ(ref, bytes + 2);  // a reference into the caller's bytes, no copy
    EXPECT_TRUE(cursor->AllowBufferReference());
}

TEST(AudexMemoryStream, OwnershipFollowsTheCopyAndAdoptFlags)
{
    unsigned char local[4] = {1, 2, 3, 4};
    StreamMemoryBufferParams copy{local, 4, true, false};
    StreamMemoryBuffer copied(&copy);
    EXPECT_NE(copied.GetData(), local);
    EXPECT_EQ(std::memcmp(copied.GetData(), local, 4), 0);

    // The stream frees adopted memory itself, so it is taken from the library's allocator and not
    // deleted here.
    auto* adopted = static_cast<unsigned char*>(AudexAlloc(4));
    StreamMemoryBufferParams adopt{adopted, 4, false, true};
    StreamMemoryBuffer taken(&adopt);  // frees it (ASan watches)
    EXPECT_EQ(taken.GetData(), adopted);

    StreamMemoryBufferParams empty{local, 0, true, false};
    StreamMemoryBuffer none(&empty);
    // With no bytes there is nothing to read, and the caller gets null in place of a cursor.
    EXPECT_EQ(none.CreateNewCursor(), nullptr);
    StreamMemoryBuffer nothing(nullptr);
    EXPECT_EQ(nothing.CreateNewCursor(), nullptr);
    EXPECT_EQ(nothing.GetType(), 0);
}
