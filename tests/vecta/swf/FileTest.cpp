/*
 * Exercises byte input and output through `File` over memory, C stdio, callbacks and opened paths,
 * then the two files that wrap another one (read-ahead and inflater), and finally the `Stream`
 * that takes bytes, bit fields and tags from them. Bytes pass from the inner file through the
 * wrapper to the stream, and since the layers read ahead, the checks compare both the values and
 * the reported positions with a known byte sequence. Logged errors collect in `host`, which a test
 * clears when it counts them case by case. A stream ends before the file it reads from, and a
 * wrapper is destroyed while its inner file still exists.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "support/VectaHost.h"
#include "swfwriter/SwfWriter.h"
#include "vecta/core/Allocator.h"
#include "vecta/core/Matrix.h"
#include "vecta/core/MemBuf.h"
#include "vecta/swf/File.h"
#include "vecta/swf/Stream.h"
#include "support/TempDir.h"
#include "vnf/io/FileStream.h"
#include "vnf/io/Fs.h"

using namespace vecta;

namespace {

class FileTest : public vectatest::VectaTest {};

// Makes test bytes whose value tells where they came from. `i * 7` alone would repeat every 256
// bytes, so `i / 256` adds one per page: offsets 0, 256 and 4096 hold 0, 1 and 16. A read that is
// off by a whole block therefore shows up. The sequence starts over after 65,536 bytes, so keep
// test sizes below that.
std::vector<unsigned char> pattern(int n)
{
    std::vector<unsigned char> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = static_cast<unsigned char>((i * 7 + i / 256) & 0xFF);
    return v;
}

// A memory file that counts the calls made on it.
struct CountingFile {
    // The tests fill this directly before the first read; its size is looked up again on each
    // call, so it also sets where the file ends.
    std::vector<unsigned char> bytes;
    // May be set before wrapping the file, to start a reader in the middle of the bytes.
    int position = 0;
    int reads = 0;
    int seeks = 0;
    // Bytes handed out a read at most.
    int most = 1 << 30;
    // The callbacks get `this` as their handle, so a CountingFile must stay where it was built: a
    // copy's `file` would still work on the original's bytes and counters. Writes are refused by
    // returning 0.
    File file{this,
              [](void* dst, int n, void* h) {
                  auto* c = static_cast<CountingFile*>(h);
                  // Counted before the length is known, so a read at the end that delivers nothing
                  // counts too.
                  ++c->reads;
                  int left = static_cast<int>(c->bytes.size()) - c->position;
                  // The smallest of what is asked for, what is left and the limit a read: asking
                  // 200 with 100 left gives 100, and with `most` at 3 gives 3. At the end `left`
                  // is 0, which leads to the return of 0 below.
                  int k = std::min({n, left, c->most});
                  if (k <= 0)
                      return 0;
                  std::memcpy(dst, c->bytes.data() + c->position, static_cast<std::size_t>(k));
                  c->position += k;
                  return k;
              },
              [](void const*, int, void*) { return 0; },
              [](int pos, void* h) {
                  auto* c = static_cast<CountingFile*>(h);
                  ++c->seeks;
                  // An out-of-range target stops at the nearest end, and the callback still
                  // returns 0; callers learn the real position from the tell callback.
                  c->position = std::clamp(pos, 0, static_cast<int>(c->bytes.size()));
                  return 0;
              },
              [](void* h) {
                  auto* c = static_cast<CountingFile*>(h);
                  c->position = static_cast<int>(c->bytes.size());
                  return 0;
              },
              [](void const* h) { return static_cast<CountingFile const*>(h)->position; },
              [](void* h) {
                  auto* c = static_cast<CountingFile*>(h);
                  // True as soon as the position reaches the size, without a read having failed
                  // first.
                  return c->position >= static_cast<int>(c->bytes.size());
              },
              nullptr};
};

TEST_F(FileTest, MemorySeekClampsAndReportsFailure)
{
    unsigned char bytes[10] = {};
    File f(File::memory_buffer, 10, bytes);
    struct Case {
        // A target outside the file still moves the position, to the nearest end, and gives 4
        // instead of 0. Position 10 of a 10-byte file is a valid target, one past the last byte;
        // it comes last in the table so that the end-of-file check after the loop holds.
        int to, result, position;
    } const cases[] = {{-5, 4, 0}, {11, 4, 10}, {3, 0, 3}, {10, 0, 10}};
    for (Case const& c : cases) {
        EXPECT_EQ(f.seek(c.to), c.result) << c.to;
        EXPECT_EQ(f.tell(), c.position) << c.to;
    }
    EXPECT_TRUE(f.getEof());
}

TEST_F(FileTest, ReadOnlyMemoryRefusesWritesAndKeepsTheCallersBytes)
{
    unsigned char bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    File f(File::memory_buffer, 10, bytes);
    f.seek(8);
    // Two of the four bytes would fit before the end, so a result of 0 shows that the write is
    // refused outright and not cut short.
    EXPECT_EQ(f.write("abcd", 4), 0);
    f.seek(0);
    EXPECT_EQ(f.write("ab", 2), 0);
    EXPECT_EQ(bytes[0], 0);
    unsigned char out[10];
    // Asks for more than `out` can hold on purpose: the count is cut to the 10 bytes left in the
    // file, which is what `out` has room for. Getting all 10 also shows that the refused write
    // left the position at 0.
    EXPECT_EQ(f.read(out, 20), 10);
    EXPECT_EQ(std::memcmp(out, bytes, 10), 0);
    EXPECT_EQ(f.read(out, 1), 0);
}

TEST_F(FileTest, GrowableMemoryFileWritesAndReadsBack)
{
    File f(File::memory_buffer);
    std::vector<unsigned char> data = pattern(5000);
    EXPECT_EQ(f.write(data.data(), 5000), 5000);
    // Overwrites the last ten bytes and goes on past the old end: 4990 plus 3 for "xyz", 4 for
    // "end" with its terminator and 5 for "12|ab", which has none, makes 5002.
    f.seek(4990);
    EXPECT_EQ(f.write("xyz", 3), 3);
    f.writeString("end");
    EXPECT_EQ(f.printf("%d|%s", 12, "ab"), 5);
    EXPECT_EQ(f.tell(), 5002);
    // `copyTo` copies from the current position onward, so without this the buffer would stay
    // empty.
    f.seek(0);
    MemBuf all;
    f.copyTo(&all);
    ASSERT_EQ(all.size(), 5002);
    EXPECT_EQ(std::memcmp(all.data(), data.data(), 4990), 0);
    // The literal is split after `\0` because `\012` would be read as a single octal escape. The
    // two parts make 7 + 5 = 12 bytes.
    EXPECT_EQ(std::memcmp(all.data() + 4990, "xyzend\0" "12|ab", 12), 0);
}

TEST_F(FileTest, ReadStringTable)
{
    // `max` counts the terminator, so a limit of 3 stores two characters of "abcd". The result is
    // the length before the delimiter, or -1 when no delimiter was met within the limit or before
    // the file's end; the characters read so far are stored even then. With a limit of 0 there is
    // no room for a terminator and the buffer is not touched.
    struct Case {
        char const* text;
        int max;
        int result;
        char const* stored;
    } const cases[] = {
        {"abcd", 3, -1, "ab"},
        {"a,b", 3, 1, "a"},
        {",x", 5, 0, ""},
        {"abc", 0, -1, nullptr},
        {"ab", 5, -1, "ab"}, // the file ends first
    };
    for (Case const& c : cases) {
        File f(File::memory_buffer, static_cast<int>(std::strlen(c.text)), const_cast<char*>(c.text));
        char buffer[8];
        // A filler that none of the texts contains, so that an untouched buffer can be told from
        // one holding an empty string.
        std::memset(buffer, 'Z', sizeof buffer);
        EXPECT_EQ(f.readString(buffer, c.max, ','), c.result) << c.text;
        if (c.stored)
            EXPECT_STREQ(buffer, c.stored) << c.text;
        else
            EXPECT_EQ(buffer[0], 'Z');
    }
}

TEST_F(FileTest, ReadFullyCopyBytesAndStdio)
{
    std::vector<unsigned char> data = pattern(10000);
    std::FILE* fp = std::tmpfile();
    ASSERT_NE(fp, nullptr);
    File disk(fp, true);
    File source(File::memory_buffer, 10000, data.data());
    EXPECT_EQ(disk.copyBytes(&source, 9000), 9000);
    // Only 1,000 of the 10,000 source bytes are left after the first copy, and the result is the
    // count really copied.
    EXPECT_EQ(disk.copyBytes(&source, 5000), 1000);
    // Besides going back to the start, this is needed between writing and reading: C stdio
    // requires a positioning call when an update stream changes direction.
    EXPECT_EQ(disk.seek(0), 0);
    MemBuf buf;
    buf.resize(10000);
    EXPECT_EQ(disk.readFully(&buf), 10000);
    EXPECT_EQ(std::memcmp(buf.data(), data.data(), 10000), 0);
    MemBuf more;
    more.resize(10);
    // The read of exactly 10,000 bytes need not have met the end. In C stdio it is a read that
    // runs out which marks the end, so this empty one comes before the `getEof` check.
    EXPECT_EQ(disk.readFully(&more, 10), 0);
    EXPECT_TRUE(disk.getEof());

    File copy(File::memory_buffer);
    // `copyFrom` starts at the source's current position, so just the last 10 bytes are copied.
    source.seek(9990);
    copy.copyFrom(&source);
    EXPECT_EQ(copy.tell(), 10);
}

TEST_F(FileTest, ReadAheadServesSeeksInsideItsBufferWithoutTheInnerFile)
{
    CountingFile inner;
    inner.bytes = pattern(10000);
    File* buffered = getBufferedFile(&inner.file);
    unsigned char out[300];
    // One inner read serves this, and the seeks below show how much it fetched: offset 4095 is
    // held and 4096 is not, a block of 4,096 bytes for a request of 100.
    EXPECT_EQ(buffered->read(out, 100), 100);
    EXPECT_EQ(inner.reads, 1);
    // Later counts are compared with this value and not with zero, so seeks made while the wrapper
    // was set up don't matter.
    int seeks = inner.seeks;
    // This wrapper returns the new position from `seek`, where a memory file returns 0 for
    // success.
    EXPECT_EQ(buffered->seek(10), 10);
    EXPECT_EQ(inner.seeks, seeks);
    EXPECT_EQ(buffered->read(out, 5), 5);
    EXPECT_EQ(out[0], inner.bytes[10]);
    EXPECT_EQ(buffered->seek(4095), 4095);
    EXPECT_EQ(inner.seeks, seeks);
    EXPECT_EQ(buffered->seek(4096), 4096); // outside what is held
    EXPECT_EQ(inner.seeks, seeks + 1);
    EXPECT_EQ(buffered->read(out, 300), 300);
    EXPECT_EQ(std::memcmp(out, inner.bytes.data() + 4096, 300), 0);
    EXPECT_EQ(buffered->tell(), 4396);
    destroy(buffered);
}

TEST_F(FileTest, ReadAheadAtTheEndSeeksTheInnerFileBeyondItsBuffer)
{
    CountingFile inner;
    inner.bytes = pattern(1000);
    // The wrapper takes over at the inner file's current position, so it sees offsets 900 to 999
    // first.
    inner.position = 900;
    File* buffered = getBufferedFile(&inner.file);
    unsigned char out[200];
    EXPECT_EQ(buffered->read(out, 200), 100); // holds the last 100 bytes
    EXPECT_TRUE(buffered->getEof());
    int seeks = inner.seeks;
    // The target lies past the end, so the inner file is asked and its clamped position, 1000, is
    // the result.
    EXPECT_EQ(buffered->seek(1100), 1000);
    EXPECT_EQ(inner.seeks, seeks + 1);
    // Offset 950 was in the block held at first, yet a second inner seek is expected: the seek
    // past the end has moved the inner file, and the old block no longer serves.
    EXPECT_EQ(buffered->seek(950), 950);
    EXPECT_EQ(inner.seeks, seeks + 2);
    EXPECT_EQ(buffered->read(out, 10), 10);
    EXPECT_EQ(out[0], inner.bytes[950]);
    // Gives 0 for success, unlike `seek` on the same file, which gives a position.
    EXPECT_EQ(buffered->seekToEnd(), 0);
    EXPECT_EQ(buffered->tell(), 1000);
    destroy(buffered);
}

swfwriter::Bytes compressPattern(int n)
{
    std::vector<unsigned char> data = pattern(n);
    return swfwriter::zlibCompress(swfwriter::Bytes(data.begin(), data.end()));
}

TEST_F(FileTest, InflaterReadsSeeksAndRestarts)
{
    std::vector<unsigned char> data = pattern(20000);
    swfwriter::Bytes z = compressPattern(20000);
    File inner(File::memory_buffer, static_cast<int>(z.size()), z.data());
    File* f = zlib_adapter::make_inflater(&inner);
    std::vector<unsigned char> out(20000);
    EXPECT_EQ(f->read(out.data(), 7000), 7000);
    EXPECT_EQ(std::memcmp(out.data(), data.data(), 7000), 0);
    // Compressed data can't be entered in the middle, so the 8,000 bytes between are decompressed
    // on the way. The result is the position reached.
    EXPECT_EQ(f->seek(15000), 15000);
    EXPECT_EQ(f->read(out.data(), 10), 10);
    EXPECT_EQ(out[0], data[15000]);
    EXPECT_EQ(f->seek(0), 0); // behind: decompression starts over
    EXPECT_EQ(f->read(out.data(), 20000), 20000);
    EXPECT_EQ(out, data);
    // Reading exactly the last byte is enough to reach the end; no further read is needed to
    // notice it.
    EXPECT_TRUE(f->getEof());
    EXPECT_EQ(f->read(out.data(), 10), 0);
    // The end is not final: a seek behind it starts decompression over and moves forward to offset
    // 5.
    EXPECT_EQ(f->seek(5), 5);
    // The inflater returns the end position here, while the read-ahead file returns 0.
    EXPECT_EQ(f->seekToEnd(), 20000);
    EXPECT_EQ(host.errorCount(), 0);
    destroy(f);
}

// The stream reads ahead of its position; positions, seeks, tag ends and readers that take
// bytes from the input directly still see every byte in its place.
TEST_F(FileTest, StreamReadAheadKeepsEveryPositionExact)
{
    std::vector<unsigned char> data = pattern(40000);
    swfwriter::Bytes z = compressPattern(40000);
    File inner(File::memory_buffer, static_cast<int>(z.size()), z.data());
    File* f = zlib_adapter::make_inflater(&inner);
    {
        // The stream lives in its own block so that it is gone before `destroy(f)` frees the file
        // it reads from.
        Stream in(f, true);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(in.readU8(), data[static_cast<std::size_t>(i)]);
        EXPECT_EQ(in.getPosition(), 5);
        // Asking for the input lines it up with the stream: the stream has fetched more than 5
        // bytes, but the file reports 5. The three bytes read directly are 5 to 7, and the stream
        // goes on at 8 without repeating or skipping one.
        File* direct = in.getInput();
        EXPECT_EQ(direct->tell(), 5);
        unsigned char three[3];
        EXPECT_EQ(direct->read(three, 3), 3);
        EXPECT_EQ(three[0], data[5]);
        EXPECT_EQ(three[2], data[7]);
        EXPECT_EQ(in.readU8(), data[8]);
        in.setPosition(100);
        // Values of several bytes are stored low byte first: 188 and 195 at offsets 100 and 101
        // make 195 * 256 + 188 = 50108.
        EXPECT_EQ(in.readU16(), data[100] | data[101] << 8);
        // Byte by byte over several refills of the inflater, then back a little.
        for (int i = 102; i < 33000; ++i) {
            ASSERT_EQ(in.readU8(), data[static_cast<std::size_t>(i)]) << i;
        }
        in.setPosition(32990);
        EXPECT_EQ(in.readU8(), data[32990]);
        EXPECT_EQ(in.getInput()->tell(), 32991);
        EXPECT_EQ(in.getInput()->read(three, 1), 1);
        EXPECT_EQ(three[0], data[32991]);
        EXPECT_EQ(in.readU8(), data[32992]);
        EXPECT_FALSE(in.hasEnded());
    }
    destroy(f);
    // Tags: closing one moves to its end whatever was read ahead; a short body reads zeros.
    unsigned char tags[] = {0x44, 0x00, 'a', 'b', 'c', 'd', 0x82, 0x00, 'e', 'f', 0xC3, 0x00, 'g'};
    // A short tag header is a 16-bit value with the code above the low six bits, which hold the
    // length. 0x0044 is code 1 with 4 bytes, ending at 6; 0x0082 is code 2 with 2 bytes, ending at
    // 10; 0x00C3 is code 3 and claims 3 bytes, though the data has one left.
    File memory(File::memory_buffer, sizeof tags, tags);
    Stream in(&memory, false);
    EXPECT_EQ(in.openTag(), 1);
    EXPECT_EQ(in.readU8(), 'a');
    // One of four body bytes has been read; closing skips the other three, from 3 to 6.
    in.closeTag();
    EXPECT_EQ(in.getPosition(), 6);
    EXPECT_EQ(in.openTag(), 2);
    EXPECT_EQ(in.getTagEndPosition(), 10);
    EXPECT_EQ(in.readU16(), 'e' | 'f' << 8);
    in.closeTag();
    EXPECT_EQ(in.openTag(), 3);
    // The second byte lies past the input and reads as 0, so the value is just 'g'. This sets
    // `hasEnded` and accounts for the one error expected below.
    EXPECT_EQ(in.readU16(), 'g');
    EXPECT_TRUE(in.hasEnded());
    EXPECT_EQ(host.errorCount(), 1);
}

TEST_F(FileTest, InflaterCloseLeavesTheInnerFileAfterTheCompressedBytes)
{
    swfwriter::Bytes z = compressPattern(3000);
    // Taken before the tail is added, since it is where the inner file must stand afterwards.
    std::size_t compressedSize = z.size();
    z.insert(z.end(), {'t', 'a', 'i', 'l'});
    File inner(File::memory_buffer, static_cast<int>(z.size()), z.data());
    File* f = zlib_adapter::make_inflater(&inner);
    EXPECT_EQ(f->seekToEnd(), 3000);
    // The inflater may have fetched tail bytes along with the last compressed ones. Closing it
    // puts the inner file back to the first byte it did not use, which is why the position is
    // checked only after this.
    destroy(f);
    EXPECT_EQ(inner.tell(), static_cast<int>(compressedSize));
    char tail[4];
    EXPECT_EQ(inner.read(tail, 4), 4);
    EXPECT_EQ(std::memcmp(tail, "tail", 4), 0);
}

// A read-only buffer hands its bytes out in place, and the inflater takes them from there;
// over a writable buffer (which may move when written) both copy, with the same results.
TEST_F(FileTest, InflaterTakesReadOnlyBuffersInPlaceAndCopiesOthers)
{
    unsigned char bytes[] = {1, 2, 3, 4, 5};
    File view(File::memory_buffer, sizeof bytes, bytes);
    unsigned char const* at = nullptr;
    // Returns a count and a pointer into the caller's own array, and moves the position as a
    // normal read would. A request for 10 with 2 left gives 2, then 0 at the end.
    EXPECT_EQ(view.readInPlace(&at, 3), 3);
    EXPECT_EQ(at, bytes);
    EXPECT_EQ(view.tell(), 3);
    EXPECT_EQ(view.readInPlace(&at, 10), 2);
    EXPECT_EQ(at, bytes + 3);
    EXPECT_EQ(view.readInPlace(&at, 10), 0);
    File writable(File::memory_buffer);
    EXPECT_EQ(writable.write(bytes, sizeof bytes), 5);
    writable.seek(0);
    at = nullptr;
    // -1 means that bytes can't be handed out in place, as opposed to 0 for the end. The pointer
    // and the position stay as they were, so the caller can fall back on a copying read.
    EXPECT_EQ(writable.readInPlace(&at, 3), -1);
    EXPECT_EQ(at, nullptr);
    EXPECT_EQ(writable.tell(), 0);

    std::vector<unsigned char> data = pattern(30000);
    swfwriter::Bytes z = compressPattern(30000);
    std::size_t const compressedSize = z.size();
    z.insert(z.end(), {'t', 'a', 'i', 'l'});
    File inPlace(File::memory_buffer, static_cast<int>(z.size()), z.data());
    File copied(File::memory_buffer);
    ASSERT_EQ(copied.write(z.data(), static_cast<int>(z.size())), static_cast<int>(z.size()));
    copied.seek(0);
    // The same steps run over both kinds of inner file, so any difference between the in-place and
    // the copying path fails here.
    for (File* inner : {&inPlace, &copied}) {
        File* f = zlib_adapter::make_inflater(inner);
        std::vector<unsigned char> out(30000);
        EXPECT_EQ(f->read(out.data(), 12345), 12345);
        EXPECT_EQ(f->seek(100), 100); // behind the buffer: starts over
        EXPECT_EQ(f->read(out.data() + 100, 29900), 29900);
        EXPECT_EQ(std::memcmp(out.data() + 100, data.data() + 100, 29900), 0);
        EXPECT_TRUE(f->getEof());
        destroy(f);
        EXPECT_EQ(inner->tell(), static_cast<int>(compressedSize)) << "the tail is left for the next reader";
    }
    EXPECT_EQ(host.errorCount(), 0);
}

TEST_F(FileTest, CorruptCompressedDataStopsReadingWithALoggedError)
{
    struct Case {
        char const* what;
        std::size_t at; // from the start, or from the end when fromEnd
        bool fromEnd;
        int maxDelivered;
    } const cases[] = {
        {"bad zlib header", 0, false, 0},
        {"bad checksum", 1, true, 50000},
        {"reserved block type", 2, false, 50000},
    };
    for (Case const& c : cases) {
        // Empties the log so that the error count below belongs to this case alone.
        host.lines.clear();
        swfwriter::Bytes z = compressPattern(50000);
        // Counting from the end, 1 is the last byte, the final one of the four checksum bytes.
        std::size_t i = c.fromEnd ? z.size() - c.at : c.at;
        // Byte 2 is the first after the two-byte zlib header, and its bits 1 and 2 give the block
        // type. Flipping them could turn type 01 into 10, which is valid, so both are set instead.
        // For byte 0 flipping is enough: the low four bits go from 8, the deflate method, to 7.
        if (c.at == 2 && !c.fromEnd)
            z[i] = static_cast<std::uint8_t>(z[i] | 0x06); // BTYPE 11 in the first block
        else
            z[i] ^= 0xFF;
        File inner(File::memory_buffer, static_cast<int>(z.size()), z.data());
        File* f = zlib_adapter::make_inflater(&inner);
        std::vector<unsigned char> out(60000);
        int got = f->read(out.data(), 60000);
        // An upper limit only, because how many bytes come out before the fault is noticed depends
        // on where the fault lies.
        EXPECT_LE(got, c.maxDelivered) << c.what;
        EXPECT_EQ(f->read(out.data(), 100), 0) << c.what;
        // After a failure the position is frozen: a seek to either end returns it unchanged. The
        // further read and seeks don't log again either, so one error is expected in total.
        int at = f->tell();
        EXPECT_EQ(f->seek(0), at) << c.what; // seeks no longer move
        EXPECT_EQ(f->seekToEnd(), at) << c.what;
        EXPECT_FALSE(f->getEof()) << c.what;
        EXPECT_EQ(host.errorCount(), 1) << c.what;
        destroy(f);
    }
}

// The inflater compares the stream's stored checksum itself, however the compressed bytes
// arrive: split between two reads of the inner file, one, two or three bytes a read. A wrong
// one stops reading with one logged error after the bytes before it were delivered.
TEST_F(FileTest, InflaterChecksTheStoredChecksumHoweverTheBytesArrive)
{
    // Stored (level 0) streams of 4,097 to 4,099 bytes: the checksum's four bytes straddle
    // the first 4,096-byte read.
    std::mt19937 rng(7);
    // The checksum takes the last four bytes, from offset length + 7. For 4086, 4087 and 4088 that
    // puts three, two and one of them before offset 4096 and the rest after it.
    for (int length : {4086, 4087, 4088}) {
        std::vector<unsigned char> data(static_cast<std::size_t>(length));
        for (auto& b : data)
            b = static_cast<unsigned char>(rng());
        std::vector<unsigned char> z(compressBound(static_cast<uLong>(length)));
        uLongf zSize = static_cast<uLongf>(z.size());
        ASSERT_EQ(compress2(z.data(), &zSize, data.data(), static_cast<uLong>(length), 0), Z_OK);
        z.resize(zSize);
        // Confirms the layout the lengths rely on: 2 bytes of zlib header, 5 of stored-block
        // header and 4 of checksum, so a single stored block.
        ASSERT_EQ(z.size(), static_cast<std::size_t>(length) + 11);
        for (int piece : {4096, 1, 2, 3}) {
            for (bool corrupt : {false, true}) {
                host.lines.clear();
                CountingFile inner;
                inner.bytes = z;
                inner.most = piece;
                // `length % 4` is 2, 3 and 0 for the three lengths, so a different checksum byte
                // is damaged for each, by one bit.
                if (corrupt)
                    inner.bytes[inner.bytes.size() - 1 - static_cast<std::size_t>(length % 4)] ^= 0x10;
                File* f = zlib_adapter::make_inflater(&inner.file);
                // Ten bytes more than the data, so that the loop below never asks for 0 bytes and
                // a result of 0 can only mean that reading has stopped.
                std::vector<unsigned char> out(static_cast<std::size_t>(length) + 10);
                int got = 0;
                // `n` starts at 1 just to enter the loop; it is replaced before being added to
                // `got`, and the final 0 adds nothing.
                for (int n = 1; n > 0; got += n)
                    n = f->read(out.data() + got, static_cast<int>(out.size()) - got);
                std::string const what = std::to_string(length) + " bytes, " + std::to_string(piece) +
                                         " a read" + (corrupt ? ", corrupt" : "");
                EXPECT_EQ(got, length) << what;
                out.resize(static_cast<std::size_t>(length));
                EXPECT_EQ(out, data) << what;
                // All data bytes arrive in both cases, so this flag is what tells a verified end
                // from a stream that stopped on its checksum.
                EXPECT_EQ(f->getEof(), !corrupt) << what;
                EXPECT_EQ(host.errorCount(), corrupt ? 1 : 0) << what;
                if (corrupt) {
                    ASSERT_FALSE(host.lines.empty());
                    EXPECT_NE(host.lines.back().text.find("incorrect data check"), std::string::npos)
                        << host.lines.back().text;
                    EXPECT_EQ(f->seek(0), length) << what;
                } else {
                    // Back to the start: the checksum starts over with the stream.
                    EXPECT_EQ(f->seek(0), 0) << what;
                    EXPECT_EQ(f->seekToEnd(), length) << what;
                    EXPECT_TRUE(f->getEof()) << what;
                    EXPECT_EQ(host.errorCount(), 0) << what;
                }
                destroy(f);
            }
        }
    }
}

TEST_F(FileTest, TruncatedCompressedDataDeliversWhatItHolds)
{
    std::vector<unsigned char> data = pattern(50000);
    swfwriter::Bytes z = compressPattern(50000);
    // Nothing, part of the header, half the stream, and everything but the last checksum byte.
    for (std::size_t keep : {std::size_t{0}, std::size_t{1}, z.size() / 2, z.size() - 1}) {
        File inner(File::memory_buffer, static_cast<int>(keep), z.data());
        File* f = zlib_adapter::make_inflater(&inner);
        std::vector<unsigned char> out(50000);
        int got = f->read(out.data(), 50000);
        EXPECT_LE(got, 50000) << keep;
        // With more than four bytes missing, the cut goes into the compressed data and output must
        // be lost. With only checksum bytes missing, all 50,000 bytes may still come out, so no
        // lower count is demanded.
        if (keep + 4 < z.size()) {
            EXPECT_LT(got, 50000) << keep;
        }
        EXPECT_EQ(std::memcmp(out.data(), data.data(), static_cast<std::size_t>(got)), 0);
        EXPECT_FALSE(f->getEof());
        EXPECT_EQ(f->read(out.data(), 100), 0);
        // A seek forward can't pass what could be decompressed, so it ends at the last delivered
        // byte.
        EXPECT_EQ(f->seek(60000), got);
        destroy(f);
    }
    // Not compressed data at all.
    unsigned char junk[64];
    // The low four bits of the first zlib byte must be 8 for deflate; here they are 14, so nothing
    // is delivered.
    std::memset(junk, 0xEE, sizeof junk);
    File inner(File::memory_buffer, 64, junk);
    File* f = zlib_adapter::make_inflater(&inner);
    unsigned char out[16];
    EXPECT_EQ(f->read(out, 16), 0);
    destroy(f);
}

struct OpenerHost : vectatest::RecordingHost {};

TEST_F(FileTest, OpeningByPathNeedsTheHost)
{
    // With no host set there is nobody to open a path, and the file reports the same open error as
    // for a refusal.
    vecta::setHostInterface(nullptr);
    File none("movie.swf", "rb");
    EXPECT_EQ(none.getError(), File::kErrorOpen);
    vecta::setHostInterface(&host);

    // The host is back but has no `fileOpener` yet, so it refuses.
    File refused("movie.swf", "rb");
    EXPECT_EQ(refused.getError(), File::kErrorOpen);

    host.fileOpener = [](char const* path, char const*) -> vnf::IOStream* {
        // The opener hands back a stream object even for a path that does not exist, so the file
        // has to learn of the failure from the stream and not from a null pointer. `create` puts
        // the stream in the library's storage, where closing the file frees it.
        return create<vnf::FileStream>(path, vnf::ios::in);
    };
    File missing("/no/such/folder/movie.swf", "rb");
    EXPECT_EQ(missing.getError(), File::kErrorOpen);
    unsigned char b;
    EXPECT_EQ(missing.read(&b, 1), 0);
}

TEST_F(FileTest, DefaultHostOpensDataFilesForReadingWhateverTheMode)
{
    vntest::TempDir dir;
    vnf::Fs fs;
    // Makes the relative path below resolve inside the temporary folder.
    fs.SetDataDir(dir.Path().c_str());
    std::vector<unsigned char> data = pattern(6000);
    dir.Write("menus/main.swf", std::string(data.begin(), data.end()));

    vecta::HostInterface defaultHost;
    vecta::setHostInterface(&defaultHost);
    {
        // The mode asks for writing, yet the 6,000 bytes are still there to read and writes give
        // 0: the mode does not reach the file on disk.
        File f("menus/main.swf", "wb");
        ASSERT_EQ(f.getError(), File::kErrorNone);
        unsigned char out[100];
        EXPECT_EQ(f.read(out, 100), 100);
        EXPECT_EQ(std::memcmp(out, data.data(), 100), 0);
        EXPECT_EQ(f.write("x", 1), 0);
        EXPECT_EQ(f.seek(5000), 0);
        EXPECT_EQ(f.tell(), 5000);
        EXPECT_EQ(f.read(out, 100), 100);
        EXPECT_EQ(out[0], data[5000]);
        EXPECT_FALSE(f.getEof());
        EXPECT_EQ(f.seekToEnd(), 0);
        EXPECT_EQ(f.tell(), 6000);
        EXPECT_TRUE(f.getEof());
        File missing("menus/other.swf", "rb");
        EXPECT_EQ(missing.getError(), File::kErrorOpen);
    } // closing frees the stream in library storage
    // `defaultHost` is a local, so the pointer to it must be replaced before the test returns; the
    // files opened through it were closed at the end of the block above.
    vecta::setHostInterface(&host);
}

} // namespace

// Positions after a random mix of small reads, long reads, direct reads from the input, seeks
// back and forth and a closed tag, over plain and inflating input: every value read and every
// position reported matches the data.
TEST_F(FileTest, StreamPositionsFollowEveryWayOfReading)
{
    int const size = 60000;
    std::vector<unsigned char> data = pattern(size);
    swfwriter::Bytes z = compressPattern(size);
    for (bool compressed : {false, true}) {
        File plain(File::memory_buffer, size, data.data());
        File inner(File::memory_buffer, static_cast<int>(z.size()), z.data());
        File* f = compressed ? zlib_adapter::make_inflater(&inner) : &plain;
        {
            Stream in(f, compressed);
            std::mt19937 rng(compressed ? 11 : 12);
            int pos = 0;
            std::vector<unsigned char> block(3000);
            // Leaves room for the longest step: a direct read takes at most 3,000 bytes, so a step
            // begun below 56,800 stays inside the data and `hasEnded` must remain false.
            for (int step = 0; step < 4000 && pos < size - 3200; ++step) {
                SCOPED_TRACE(testing::Message() << (compressed ? "inflating" : "plain") << " step " << step);
                switch (rng() % 7) {
                case 0:
                    ASSERT_EQ(in.readU8(), data[static_cast<std::size_t>(pos)]);
                    pos += 1;
                    break;
                case 1:
                    ASSERT_EQ(in.readU16(), data[static_cast<std::size_t>(pos)] | data[static_cast<std::size_t>(pos) + 1] << 8);
                    pos += 2;
                    break;
                case 2:
                    // Compares only the lowest byte, the first one stored; that all four were
                    // consumed shows in the position check after the switch.
                    ASSERT_EQ(in.readU32() & 0xFF, data[static_cast<std::size_t>(pos)]);
                    pos += 4;
                    break;
                case 3: {
                    // Straight from the input, as the bitmap readers take their bytes.
                    int const n = 1 + static_cast<int>(rng() % 3000);
                    ASSERT_EQ(in.getInput()->read(block.data(), n), n);
                    ASSERT_EQ(block[static_cast<std::size_t>(n - 1)], data[static_cast<std::size_t>(pos + n - 1)]);
                    pos += n;
                    break;
                }
                case 4: {
                    int const back = static_cast<int>(rng() % 1500);
                    pos = pos > back ? pos - back : 0;
                    in.setPosition(pos);
                    break;
                }
                case 5:
                    pos += static_cast<int>(rng() % 2000);
                    in.setPosition(pos);
                    break;
                default: {
                    // A long tag header over the pattern's bytes: its end is where the tag says.
                    int const length = data[static_cast<std::size_t>(pos) + 2] | data[static_cast<std::size_t>(pos) + 3] << 8;
                    // The expected header is worked out from the raw bytes. At offset 1 they are 7
                    // and 14, so the value is 3591: code 3591 >> 6 = 56, length 3591 & 63 = 7, and
                    // the tag ends at 1 + 2 + 7 = 10. A length field of 0x3F would mean that a
                    // four-byte length follows.
                    int const code = (data[static_cast<std::size_t>(pos)] | data[static_cast<std::size_t>(pos) + 1] << 8) >> 6;
                    int const header = (data[static_cast<std::size_t>(pos)] & 0x3F) == 0x3F ? 6 : 2;
                    int const body = header == 6 ? length | data[static_cast<std::size_t>(pos) + 4] << 16 |
                                                       data[static_cast<std::size_t>(pos) + 5] << 24
                                                 : data[static_cast<std::size_t>(pos)] & 0x3F;
                    // Steps over long headers and over bodies that would run into the margin.
                    // Nothing has been read yet, so stream and `pos` still agree.
                    if (header == 6 || pos + 2 + body > size - 3200)
                        continue;
                    ASSERT_EQ(in.openTag(), code);
                    ASSERT_EQ(in.getTagEndPosition(), pos + 2 + body);
                    // Reads one byte at most, which leaves the rest of the body for `closeTag` to
                    // skip.
                    if (body > 0)
                        in.readU8();
                    in.closeTag();
                    pos += 2 + body;
                    break;
                }
                }
                ASSERT_EQ(in.getPosition(), pos);
            }
            EXPECT_FALSE(in.hasEnded());
        }
        // `plain` is a local and ends by itself; only the inflater was made on request. The stream
        // reading from it ended with the block above.
        if (compressed)
            destroy(f);
    }
    EXPECT_EQ(host.errorCount(), 0);
}

// The stream takes its read-ahead where the input holds the bytes (the inflater's blocks,
// the read-ahead file's, a movie in memory), no further than the open tag's end; a field
// read after the tag that runs past the input's block (of 4,096 or 16,384 bytes) is still
// read whole.
TEST_F(FileTest, FieldsAfterATagReadWholeAcrossTheInputsBlocks)
{
    // Ends on and just before multiples of 4,096 and 16,384, so the fields that follow straddle or
    // meet a block's edge. With 4093, the four-byte value takes offsets 4093 to 4096, three in one
    // block and one in the next.
    for (int end : {4093, 4094, 4095, 4096, 16381, 16382, 16383, 16384, 32765, 32767}) {
        std::vector<unsigned char> data = pattern(40000);
        // A long tag header (code 2) whose body ends at end.
        int const length = end - 6;
        // 0xBF and 0 give code 2 with a length field of 0x3F, which announces the four-byte length
        // written next, low byte first. For an end of 4096 the length is 4090, stored as FA 0F 00
        // 00.
        data[0] = 2 << 6 | 0x3F;
        data[1] = 0;
        for (int k = 0; k < 4; ++k)
            data[static_cast<std::size_t>(2 + k)] = static_cast<unsigned char>(length >> (8 * k));
        // Compressed only after the header has been written, so that all three inputs hold the
        // same bytes.
        swfwriter::Bytes z = swfwriter::zlibCompress(swfwriter::Bytes(data.begin(), data.end()));
        File memory(File::memory_buffer, static_cast<int>(data.size()), data.data());
        File packed(File::memory_buffer, static_cast<int>(z.size()), z.data());
        // Hides the fixture's `host` inside the loop; the error count after the loop is the
        // fixture's again.
        CountingFile host;
        host.bytes = data;
        struct Input {
            char const* what;
            File* file;
        } const inputs[] = {
            {"memory", &memory},
            {"inflater", zlib_adapter::make_inflater(&packed)},
            {"read-ahead", getBufferedFile(&host.file)},
        };
        for (Input const& input : inputs) {
            SCOPED_TRACE(testing::Message() << input.what << ", tag ending at " << end);
            {
                Stream in(input.file, false);
                // Widened to 32 unsigned bits so that shifting a byte by 24 can't overflow a
                // signed int.
                auto at = [&](int pos) { return static_cast<std::uint32_t>(data[static_cast<std::size_t>(pos)]); };
                ASSERT_EQ(in.openTag(), 2);
                ASSERT_EQ(in.getTagEndPosition(), end);
                EXPECT_EQ(in.readU8(), at(6));
                // As a tag reader taking bytes from the input leaves it: the read-ahead starts
                // again inside the tag and stops at its end.
                EXPECT_EQ(in.getInput()->tell(), 7);
                EXPECT_EQ(in.readU8(), at(7));
                in.closeTag();
                ASSERT_EQ(in.getPosition(), end);
                EXPECT_EQ(in.readU32(), at(end) | at(end + 1) << 8 | at(end + 2) << 16 | at(end + 3) << 24);
                EXPECT_EQ(in.readU16(), at(end + 4) | at(end + 5) << 8);
                // Built from the highest byte down, so the byte at `end + 6` ends up lowest, the
                // order in which the stream stores a double.
                std::uint64_t bits = 0;
                for (int k = 7; k >= 0; --k)
                    bits = bits << 8 | at(end + 6 + k);
                double expected;
                std::memcpy(&expected, &bits, sizeof expected);
                double const got = in.readDouble();
                // Compares bits and not values, since arbitrary bytes may form a NaN, which is not
                // equal to itself.
                EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0);
                // 4 + 2 + 8 bytes were read after the tag.
                EXPECT_EQ(in.getPosition(), end + 14);
                EXPECT_FALSE(in.hasEnded());
            }
            if (input.file != &memory)
                destroy(input.file);
        }
    }
    EXPECT_EQ(host.errorCount(), 0);
}

// A MATRIX lying whole in the read-ahead is read from it in one pass; one near the input's end
// through the stream's readers. Both give what a plain bit reader gives, and leave the
// stream on the bit after the record.
TEST_F(FileTest, MatricesReadAsAPlainBitReaderDoesWhereverTheyLie)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 3000; ++round) {
        std::vector<unsigned char> data(64);
        for (auto& b : data)
            b = static_cast<unsigned char>(rng());
        // Short inputs end inside the record: the bytes past them read as zeros.
        int const length = round % 3 == 0 ? 8 + static_cast<int>(rng() % 30) : 64;
        // What the reader should see: the input's own bytes, then zeros. The longest record with
        // the fields around it takes 223 bits, or 28 bytes, so 80 are enough for the reference and
        // the 64-byte inputs hold every record whole.
        std::vector<unsigned char> seen(data.begin(), data.begin() + length);
        seen.resize(80, 0);
        // After a byte read first, so that the stream holds the record's bytes when it starts.
        long bit = 8;
        // Takes bits from the top of each byte down: bit 8 is the highest bit of `seen[1]`.
        auto u = [&](int n) {
            std::uint32_t v = 0;
            for (int i = 0; i < n; ++i, ++bit)
                v = v << 1 | ((seen[static_cast<std::size_t>(bit >> 3)] >> (7 - (bit & 7))) & 1);
            return v;
        };
        // Extends the sign of an n-bit value: with n = 5, 10110 is 22, its top bit is set, and
        // filling the bits above gives -10. A width of 0 gives 0, and the test for 32 avoids a
        // shift by the full width.
        auto s = [&](int n) {
            std::uint32_t v = u(n);
            if (n > 0 && n < 32 && (v & (1u << (n - 1))) != 0)
                v |= ~0u << n;
            return static_cast<float>(static_cast<std::int32_t>(v));
        };
        vecta::Matrix expected;
        // The scale pair is present only when this bit is set; otherwise both values keep what
        // Matrix's constructor gave them, as they must in `m`. The five-bit width applies to both,
        // and the values are fixed point with 16 fraction bits, so 65536 stands for 1.0.
        if (u(1)) {
            int const n = static_cast<int>(u(5));
            expected.m00 = s(n) / 65536.0f;
            expected.m11 = s(n) / 65536.0f;
        }
        if (u(1)) {
            int const n = static_cast<int>(u(5));
            // Stored as `m10` and then `m01`; swapping these two lines would read each from the
            // other's bits.
            expected.m10 = s(n) / 65536.0f;
            expected.m01 = s(n) / 65536.0f;
        }
        // The translation has no flag of its own, a width of 0 plays that part, and its values are
        // not divided.
        int const n = static_cast<int>(u(5));
        if (n > 0) {
            expected.m02 = s(n);
            expected.m12 = s(n);
        }
        // A short field (within the byte the record ends in, when it has bits left) and a longer one.
        std::uint32_t const after = u(3);
        std::uint32_t const later = u(9);
        File memory(File::memory_buffer, length, data.data());
        Stream in(&memory, false);
        // Makes the stream fetch bytes before the record starts, matching the reference's start at
        // bit 8.
        ASSERT_EQ(in.readU8(), data[0]);
        vecta::Matrix m;
        m.read(&in);
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << length << " bytes");
        // Exact comparison works because the conversion to float rounds once and dividing by a
        // power of two adds no further error.
        ASSERT_EQ(m.m00, expected.m00);
        ASSERT_EQ(m.m01, expected.m01);
        ASSERT_EQ(m.m02, expected.m02);
        ASSERT_EQ(m.m10, expected.m10);
        ASSERT_EQ(m.m11, expected.m11);
        ASSERT_EQ(m.m12, expected.m12);
        ASSERT_EQ(in.readUInt(3), after);
        ASSERT_EQ(in.readUInt(9), later);
    }
    // Reading past the end of the short inputs is expected to log errors, so they are dropped and
    // not counted.
    host.lines.clear();
}

// Bit fields, bytes and records taken straight from the read-ahead give what a plain bit
// reader over the same bytes gives, wherever they fall against the stream's buffer refills.
TEST_F(FileTest, BitFieldsAndBufferedRecordsReadAsAPlainBitReaderDoes)
{
    int const size = 40000;
    std::vector<unsigned char> data(static_cast<std::size_t>(size));
    std::mt19937 bytes(7);
    for (auto& b : data)
        b = static_cast<unsigned char>(bytes());
    swfwriter::Bytes z = swfwriter::zlibCompress(swfwriter::Bytes(data.begin(), data.end()));
    for (bool compressed : {false, true}) {
        File plain(File::memory_buffer, size, data.data());
        File inner(File::memory_buffer, static_cast<int>(z.size()), z.data());
        File* f = compressed ? zlib_adapter::make_inflater(&inner) : &plain;
        {
            Stream in(f, compressed);
            std::mt19937 rng(compressed ? 21 : 22);
            long bit = 0;
            auto reference = [&](int n) {
                // A request for 33 or 34 bits, which the test makes on purpose, must consume 32
                // bits and no more.
                n = std::min(n, 32);
                std::uint32_t v = 0;
                for (int i = 0; i < n; ++i, ++bit)
                    v = v << 1 | ((data[static_cast<std::size_t>(bit >> 3)] >> (7 - (bit & 7))) & 1);
                return v;
            };
            // The margin of 64 bytes is more than a step can use: at most 39 buffered bytes after
            // an alignment of up to 7 bits.
            for (int step = 0; step < 30000 && bit < 8L * (size - 64); ++step) {
                SCOPED_TRACE(testing::Message() << (compressed ? "inflating" : "plain") << " step " << step);
                switch (rng() % 6) {
                case 0:
                case 1: {
                    int const n = static_cast<int>(rng() % 35);
                    ASSERT_EQ(in.readUInt(n), reference(n)) << n << " bits";
                    break;
                }
                case 2: {
                    int const n = 1 + static_cast<int>(rng() % 32);
                    std::uint32_t v = reference(n);
                    // `v` has no bits above n, so shifting by n - 1 leaves just the sign bit. At
                    // 32 bits there is nothing to extend.
                    if (n < 32 && (v >> (n - 1)) != 0)
                        v |= ~0u << n;
                    ASSERT_EQ(in.readSInt(n), static_cast<std::int32_t>(v)) << n << " bits";
                    break;
                }
                case 3:
                    ASSERT_EQ(in.readBool(), reference(1) != 0);
                    break;
                case 4:
                    // A byte read drops what is left of a partly used byte: bit 13 moves to 16,
                    // while 16 stays.
                    bit = (bit + 7) & ~7L;
                    ASSERT_EQ(in.readU8(), reference(8));
                    break;
                default: {
                    in.align();
                    bit = (bit + 7) & ~7L;
                    // Limited to what the stream holds at this moment, which may be nothing;
                    // `getBuffered` is valid for that many bytes only, and skipping more would
                    // lose the position.
                    int const n = std::min(in.getBufferedCount(), static_cast<int>(rng() % 40));
                    ASSERT_GE(n, 0);
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ(in.getBuffered()[i], data[static_cast<std::size_t>((bit >> 3) + i)]);
                    in.skipBuffered(n);
                    bit += 8L * n;
                    break;
                }
                }
                // A byte counts as passed once one of its bits has been used: at bit 13 the
                // position is 2.
                ASSERT_EQ(in.getPosition(), (bit + 7) >> 3);
            }
            // Makes sure the loop stopped because the data was covered and not because it ran out
            // of steps.
            EXPECT_GT(bit, 8L * (size - 64) - 1);
            EXPECT_FALSE(in.hasEnded());
        }
        if (compressed)
            destroy(f);
    }
    EXPECT_EQ(host.errorCount(), 0);
}
