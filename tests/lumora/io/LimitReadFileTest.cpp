/*
 * Exercises a read window over a shared base file, here one held in memory. Each test builds a
 * Fixture, moves or reads through a window and checks positions, counts or bytes; the byte values
 * follow from the offset in the base, so a read from the wrong place shows up as a wrong byte. A
 * window keeps a position of its own that starts at 0, and several windows and direct users of the
 * base can take turns without disturbing one another.
 */
#include "lumora/io/CLimitReadFile.h"
#include "lumora/io/CMemoryReadFile.h"

#include <gtest/gtest.h>

#include <string>

using lumora::io::CLimitReadFile;
using lumora::io::CMemoryReadFile;
using lumora::io::IReadFile;

namespace {

// 1200 bytes whose value tells the offset (mod 251), and a window of 100 bytes at 1000.
struct Fixture {
    Fixture() : bytes(1200, '\0')
    {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i % 251);
        base = new CMemoryReadFile(bytes.data(), static_cast<long>(bytes.size()), "arc", false,
                                   false);
        // The window starts where the base stands when it is created, so this seek must come
        // first. It covers 1000 to 1099; the 100 bytes after it let an overrun return real data
        // instead of stopping at the end of the file.
        base->seek(1000, false);
        window = lumora::io::createLimitReadFile("member", base, 100);
    }

    unsigned char expectAt(long windowPos) const
    {
        // Position 96 is offset 1096, and 1096 - 4 * 251 = 92.
        return static_cast<unsigned char>((1000 + windowPos) % 251);
    }

    // Declared before the files so that it is destroyed after them; they were built on its buffer.
    std::string bytes;
    boost::intrusive_ptr<IReadFile> base;
    boost::intrusive_ptr<IReadFile> window;
};

struct AsyncResult {
    int calls = 0;
    // Starts at a value no test expects, so an untouched record differs from one that read 0
    // bytes.
    int count = -2;
    IReadFile* file = nullptr;
};

void Record(int count, int, IReadFile* file, void* user)
{
    auto* r = static_cast<AsyncResult*>(user);
    ++r->calls;
    r->count = count;
    r->file = file;
}

} // namespace

TEST(LimitReadFile, SizeAndNameDescribeTheWindow)
{
    Fixture f;
    EXPECT_EQ(f.window->getSize(), 100);
    EXPECT_EQ(f.window->getPos(), 0);
    EXPECT_STREQ(f.window->getFileName(), "member");
    EXPECT_STREQ(f.window->getFullPath(), "arc/member");
}

TEST(LimitReadFile, AsyncReadAtTheEndFailsWithoutCallback)
{
    Fixture f;
    AsyncResult r;
    unsigned char out[8];
    // Position 100 is the end and -1 lies before the start: both calls return false and the
    // callback stays silent.
    EXPECT_FALSE(f.window->readAsync(out, 8, 100, Record, &r));
    EXPECT_FALSE(f.window->readAsync(out, 8, -1, Record, &r));
    EXPECT_EQ(r.calls, 0);
    EXPECT_TRUE(f.window->readAsync(out, 8, 96, Record, &r));
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(r.count, 4); // cut to the window
    EXPECT_EQ(out[0], f.expectAt(96));
}

TEST(LimitReadFile, RelativeSeekStopsAtTheEnd)
{
    Fixture f;
    f.window->seek(150, true);
    EXPECT_EQ(f.window->getPos(), 100);
    unsigned char out[4];
    EXPECT_EQ(f.window->read(out, 4), 0);
}

TEST(LimitReadFile, NegativeRelativeSeekStopsAtTheStart)
{
    Fixture f;
    f.window->seek(10, false);
    f.window->seek(-500, true);
    EXPECT_EQ(f.window->getPos(), 0);
    unsigned char out[1];
    ASSERT_EQ(f.window->read(out, 1), 1);
    EXPECT_EQ(out[0], f.expectAt(0));
}

TEST(LimitReadFile, NeverReadsOutsideTheWindowWhateverTheSeek)
{
    Fixture f;
    // Each pair is an offset and a relative flag. Every read below runs to the end, so the next
    // move starts from 100: -80 relative gives 20 and a read of 80 bytes, while -200 relative is
    // held at 0. The moves of 2^62 check that huge offsets are held inside the window too.
    const long moves[][2] = {{-1, 0},   {-1000, 0}, {101, 0}, {50, 1},  {-80, 1}, {90, 0},
                             {30, 1},   {-200, 1},  {99, 0},  {1, 1},   {-1, 1},  {0, 0},
                             {1L << 62, 1}, {-(1L << 62), 1}, {100, 0}, {-100, 1}};
    for (auto const& m : moves) {
        f.window->seek(m[0], m[1] != 0);
        long pos = f.window->getPos();
        ASSERT_GE(pos, 0);
        ASSERT_LE(pos, 100);
        // Larger than the 200 bytes from the window's start to the end of the base, so the buffer
        // size cannot hide an overrun.
        unsigned char out[300];
        int n = f.window->read(out, sizeof out);
        ASSERT_EQ(n, 100 - pos) << m[0];
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(out[i], f.expectAt(pos + i));
    }
}

TEST(LimitReadFile, AbsoluteSeekPastTheEndFailsWithoutMoving)
{
    Fixture f;
    EXPECT_TRUE(f.window->seek(40, false));
    EXPECT_FALSE(f.window->seek(101, false));
    EXPECT_FALSE(f.window->seek(-1, false));
    EXPECT_EQ(f.window->getPos(), 40);
    EXPECT_TRUE(f.window->seek(100, false));
}

TEST(LimitReadFile, TwoWindowsOnOneFileReadCorrectlyInAlternation)
{
    Fixture f;
    f.base->seek(0, false);
    // Without an explicit start the window takes the base's current position, so a covers 0 to 49
    // and b covers 500 to 549.
    boost::intrusive_ptr<IReadFile> a(new CLimitReadFile(f.base, 50, "a", nullptr, false));
    f.base->seek(500, false);
    boost::intrusive_ptr<IReadFile> b(new CLimitReadFile(f.base, 50, "b", nullptr, false));
    for (int i = 0; i < 10; ++i) {
        unsigned char x = 0, y = 0;
        ASSERT_EQ(a->read(&x, 1), 1);
        ASSERT_EQ(b->read(&y, 1), 1);
        EXPECT_EQ(x, i % 251);
        EXPECT_EQ(y, (500 + i) % 251);
    }
}

TEST(LimitReadFile, CloneKeepsOrResetsThePosition)
{
    Fixture f;
    f.window->seek(30, false);
    auto kept = f.window->clone(true);
    auto reset = f.window->clone(false);
    EXPECT_EQ(kept->getPos(), 30);
    EXPECT_EQ(reset->getPos(), 0);
    EXPECT_EQ(kept->getSize(), 100);
    unsigned char x = 0;
    ASSERT_EQ(kept->read(&x, 1), 1);
    EXPECT_EQ(x, f.expectAt(30));
    ASSERT_EQ(reset->read(&x, 1), 1);
    EXPECT_EQ(x, f.expectAt(0));
    EXPECT_STREQ(reset->getFullPath(), "arc/member");
}

TEST(LimitReadFile, NegativeSizeGivesAnEmptyWindow)
{
    Fixture f;
    f.base->seek(10, false);
    boost::intrusive_ptr<IReadFile> w(new CLimitReadFile(f.base, -5, "neg"));
    EXPECT_EQ(w->getSize(), 0);
    unsigned char x;
    EXPECT_EQ(w->read(&x, 1), 0);
}

TEST(LimitReadFile, SharedFileMovedByOthersDoesNotChangeWhatTheWindowReads)
{
    Fixture f;
    // The extra argument sets the start to 200, although the base itself stands at 1000.
    boost::intrusive_ptr<IReadFile> w(new CLimitReadFile(f.base, 200, 10, "w", nullptr, false));
    unsigned char x = 0;
    ASSERT_EQ(w->read(&x, 1), 1);
    EXPECT_EQ(x, 200 % 251);
    f.base->seek(3, false);
    unsigned char y[2] = {};
    ASSERT_EQ(f.base->read(y, 2), 2);
    ASSERT_EQ(w->read(&x, 1), 1);
    EXPECT_EQ(x, 201 % 251);
    // 3 plus the 2 bytes read directly; the window's read after them left the base's position
    // alone.
    EXPECT_EQ(f.base->getPos(), 5);
}

TEST(LimitReadFile, PositionedReadCountsFromTheWindowAndStaysInside)
{
    Fixture f;
    unsigned char out[50] = {};
    EXPECT_EQ(f.window->readAt(out, 50, 80), 20);
    EXPECT_EQ(out[0], f.expectAt(80));
    EXPECT_EQ(f.window->readAt(out, 50, 100), 0);
    EXPECT_EQ(f.window->readAt(out, 50, -1), 0);
    EXPECT_EQ(f.window->getPos(), 0);
}
