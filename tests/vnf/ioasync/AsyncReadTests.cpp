/*
 * Tests asynchronous file reads: requests from many streams go into one queue, and a single reader
 * thread performs them and runs their callbacks. Callbacks store what they saw in objects owned by
 * the test, which therefore have to outlive the request. Where timing matters, a Gate first blocks
 * the reader inside a callback, so the test can queue, cancel or close while the reader stands
 * still. A request whose callback is running still counts as pending. The last tests run in child
 * processes, because they end the process or tear down the framework's globals.
 */
#include "support/TempDir.h"
#include "vnf/io/FileStream.h"
#include "vnf/app/Globals.h"
#include "vnf/io/Fs.h"
#include "vnf/thread/Thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using vnf::FileStream;
using vnf::Stream;
using namespace std::chrono_literals;

// Waits for the reader end as soon as it has done its work; the bound only keeps a broken run
// finite, however late a busy machine runs the reader.
constexpr unsigned kGenerousMs = 20000;

// Polls until done holds, or the generous bound passes.
template <class F>
void WaitUntil(F done)
{
    // The steady clock keeps the bound right if the system time is changed. Nothing is returned on
    // timeout, so callers check their condition again afterwards.
    auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
    while (!done() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
}

// Since 131 is odd, each run of 256 bytes holds every value once, and i / 256 shifts the next run
// by one: byte 0 is 0 and byte 256 is 1. Runs within the same 64 KiB therefore differ, and a piece
// put in the wrong place there is noticed.
std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131 + i / 256) & 0xFF);
    return s;
}

// Records every positioned read the reader makes on this stream.
class RecordingStream : public FileStream {
public:
    using FileStream::FileStream;
    int ReadWithOffset(void* buffer, unsigned size, unsigned offset) override
    {
        {
            // The reader thread appends while the test thread may call Pieces, hence the lock. It
            // is released before the read itself, so file access never happens under it.
            std::lock_guard<std::mutex> guard(mLock);
            mPieces.push_back({offset, size});
        }
        return FileStream::ReadWithOffset(buffer, size, offset);
    }
    std::vector<std::pair<unsigned, unsigned>> Pieces()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mPieces;
    }

private:
    // Members of this class are destroyed before the FileStream base, so a test must wait for its
    // reads before the stream goes out of scope.
    std::mutex mLock;
    std::vector<std::pair<unsigned, unsigned>> mPieces;
};

struct Completion {
    // Starts at a value that no read here reports, so a callback that never ran cannot be mistaken
    // for a failed read (-1) or an empty one (0).
    std::atomic<int> result{-100};
    std::atomic<int> calls{0};
    Stream* stream = nullptr;
    std::thread::id thread;
};

// Counts the call last. The stream and thread fields are plain, so they may be read only once
// calls is seen to have changed or a wait has succeeded.
void Record(int result, Stream& stream, void* user)
{
    auto* c = static_cast<Completion*>(user);
    c->stream = &stream;
    c->thread = std::this_thread::get_id();
    c->result = result;
    c->calls++;
}

class AsyncReads : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Streams opened with 0x801 resolve under the data directory, so the bare names used in
        // the tests refer to the files written here.
        fs.SetDataDir(dir.Path().c_str());
        content = Pattern(40000);
        dir.Write("big.bin", content);
        dir.Write("small.bin", "0123456789");
    }
    vntest::TempDir dir;
    vnf::Fs fs;
    std::string content;
};

TEST_F(AsyncReads, FortyThousandBytesArriveInSixteenKilobytePieces)
{
    RecordingStream s("big.bin", 0x801);
    ASSERT_TRUE(s.IsOpened());
    std::vector<char> buffer(40000);
    Completion done;
    EXPECT_TRUE(s.ReadASync(buffer.data(), 40000, 0, Record, &done));
    EXPECT_TRUE(s.WaitASync(0xFFFFFFFFu));
    EXPECT_EQ(done.calls.load(), 1);
    EXPECT_EQ(done.result.load(), 40000);
    EXPECT_EQ(done.stream, &s);
    EXPECT_NE(done.thread, std::this_thread::get_id()) << "callbacks run on the reader thread";
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), content);
    using Piece = std::pair<unsigned, unsigned>;
    // The third piece starts at 32768 and could be that large, but 40000 - 32768 = 7232 bytes are
    // left, which limits it.
    EXPECT_EQ(s.Pieces(), (std::vector<Piece>{{0, 16384}, {16384, 16384}, {32768, 7232}}));
    EXPECT_EQ(s.Tell(), 0) << "asynchronous reads leave the position alone";
}

// Past the first pieces each piece is as large as what was read before it, up to the largest
// piece: a large read takes few calls, and every byte still arrives in order.
TEST_F(AsyncReads, LargeReadsGrowTheirPiecesUpToTheLargest)
{
    // Long enough for the pieces to reach their largest size and repeat it, with an odd 1000 bytes
    // left over for the end.
    const unsigned size = 3 * FileStream::kAsyncMaxPieceSize + 1000;
    const std::string large = Pattern(size);
    dir.Write("large.bin", large);
    RecordingStream s("large.bin", 0x801);
    ASSERT_TRUE(s.IsOpened());
    std::vector<char> buffer(size);
    Completion done;
    ASSERT_TRUE(s.ReadASync(buffer.data(), size, 0, Record, &done));
    ASSERT_TRUE(s.WaitASync(0xFFFFFFFFu));
    EXPECT_EQ(done.result.load(), static_cast<int>(size));
    // Compared inside EXPECT_TRUE so that a mismatch does not print both large strings.
    EXPECT_TRUE(std::string(buffer.begin(), buffer.end()) == large);
    using Piece = std::pair<unsigned, unsigned>;
    std::vector<Piece> expected;
    for (unsigned at = 0; at < size;) {
        // Beyond the first piece the size equals the offset, so the offset doubles with each read
        // until the cap applies. The min below then also trims the final piece to what remains.
        unsigned piece = at < FileStream::kAsyncPieceSize ? FileStream::kAsyncPieceSize : at;
        piece = std::min({piece, FileStream::kAsyncMaxPieceSize, size - at});
        expected.push_back({at, piece});
        at += piece;
    }
    EXPECT_EQ(s.Pieces(), expected);
    // Checks the expected list itself: doubling has to land exactly on the largest piece size, or
    // the 1000-byte rest would not start at three times that size.
    EXPECT_EQ(expected.back(), (Piece{3 * FileStream::kAsyncMaxPieceSize, 1000}));
}

TEST_F(AsyncReads, ResultsForEmptyShortAndFailedReads)
{
    FileStream s("small.bin", 0x801);
    char buffer[64];
    // The file holds 10 bytes. Reading at offset 10 fails, and so does asking for 20 from the
    // start: the result is -1 and not the 10 bytes available. Reading 3 at offset 7 ends exactly
    // at the end and succeeds.
    Completion empty, pastEnd, shortRead, inside;
    s.ReadASync(buffer, 0, 0, Record, &empty);
    s.ReadASync(buffer, 4, 10, Record, &pastEnd);
    s.ReadASync(buffer, 20, 0, Record, &shortRead);
    // Goes to a separate part of the buffer, because the 20-byte request may write to the front of
    // it.
    s.ReadASync(buffer + 32, 3, 7, Record, &inside);
    ASSERT_TRUE(s.WaitASync(0xFFFFFFFFu));
    EXPECT_EQ(empty.result.load(), 0);
    EXPECT_EQ(pastEnd.result.load(), -1);
    EXPECT_EQ(shortRead.result.load(), -1) << "a request the file cannot fill fails";
    EXPECT_EQ(inside.result.load(), 3);
    EXPECT_EQ(std::string(buffer + 32, 3), "789");

    FileStream closed;
    Completion onClosed;
    // A stream that was never opened still accepts the request and reports -1 through the
    // callback, so a caller need not handle this case apart.
    closed.ReadASync(buffer, 4, 0, Record, &onClosed);
    ASSERT_TRUE(closed.WaitASync(0xFFFFFFFFu));
    EXPECT_EQ(onClosed.result.load(), -1);
}

struct Ordered {
    std::mutex lock;
    std::vector<std::string> seen;
};

// Each request gets its own tag, since the stream passed to the callback could not tell two
// requests on one stream apart.
struct Tagged {
    Ordered* order;
    std::string tag;
};

void RecordTag(int, Stream&, void* user)
{
    auto* t = static_cast<Tagged*>(user);
    std::lock_guard<std::mutex> guard(t->order->lock);
    t->order->seen.push_back(t->tag);
}

// Holds the reader inside a callback until released.
struct Gate {
    std::promise<void> entered;
    std::promise<void> release;
    // Must be declared after release, because members are initialized in order and this one takes
    // its future from it. Both promises can be set once, so each Gate serves a single request.
    std::shared_future<void> released{release.get_future().share()};
    std::atomic<bool> done{false};
};

void WaitAtGate(int, Stream&, void* user)
{
    auto* g = static_cast<Gate*>(user);
    g->entered.set_value();
    g->released.wait();
    // Leaves a gap between release and done, so that a Close which returns too early would find
    // done still false.
    std::this_thread::sleep_for(20ms);
    g->done = true;
}

TEST_F(AsyncReads, RequestsAreServedInQueueOrderAcrossStreams)
{
    FileStream a("small.bin", 0x801);
    FileStream b("big.bin", 0x801);
    Gate gate;
    char hold[1];
    a.ReadASync(hold, 1, 0, WaitAtGate, &gate);
    gate.entered.get_future().wait();
    Ordered order;
    Tagged tags[] = {{&order, "a1"}, {&order, "b1"}, {&order, "b2"}, {&order, "a2"}, {&order, "b3"}};
    static char buffers[5][64];
    a.ReadASync(buffers[0], 4, 0, RecordTag, &tags[0]);
    b.ReadASync(buffers[1], 64, 100, RecordTag, &tags[1]);
    b.ReadASync(buffers[2], 64, 0, RecordTag, &tags[2]);
    a.ReadASync(buffers[3], 4, 4, RecordTag, &tags[3]);
    b.ReadASync(buffers[4], 64, 200, RecordTag, &tags[4]);
    // The held request counts too: it plus a1 and a2 makes three for a, and b has its own three.
    EXPECT_EQ(a.GetPendingCount(), 3);
    EXPECT_EQ(b.GetPendingCount(), 3);
    gate.release.set_value();
    ASSERT_TRUE(a.WaitASync(0xFFFFFFFFu));
    ASSERT_TRUE(b.WaitASync(0xFFFFFFFFu));
    // The tags alternate between streams and b1 reads at a higher offset than b2, so serving
    // stream by stream or sorting by offset would give another order.
    EXPECT_EQ(order.seen, (std::vector<std::string>{"a1", "b1", "b2", "a2", "b3"}));
}

TEST_F(AsyncReads, WaitWithTimeoutGivesUpAndCloseWaitsForTheCallback)
{
    FileStream s("small.bin", 0x801);
    Gate gate;
    char hold[1];
    s.ReadASync(hold, 1, 0, WaitAtGate, &gate);
    gate.entered.get_future().wait();
    auto start = std::chrono::steady_clock::now();
    // The held callback keeps the request pending, so the wait cannot succeed however long it
    // polls.
    EXPECT_FALSE(s.WaitASync(0));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 5ms) << "one 5 ms poll";
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(vnf::WaitAllDone(&s, 30));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);

    // Close blocks this thread until the callback is over, so another thread has to open the gate.
    // The delay gives Close time to be waiting already.
    std::thread releaser([&] {
        std::this_thread::sleep_for(50ms);
        gate.release.set_value();
    });
    s.Close();
    EXPECT_TRUE(gate.done.load()) << "Close returned before the callback had run";
    EXPECT_FALSE(s.IsOpened());
    EXPECT_EQ(s.GetPendingCount(), 0);
    releaser.join();
}

TEST_F(AsyncReads, CancelRemovesOnlyAWaitingRequest)
{
    FileStream s("small.bin", 0x801);
    Gate gate;
    char hold[1];
    s.ReadASync(hold, 1, 0, WaitAtGate, &gate);
    gate.entered.get_future().wait();
    Completion cancelled, kept;
    char buffer[8];
    s.ReadASync(buffer, 2, 0, Record, &cancelled);
    s.ReadASync(buffer + 4, 2, 2, Record, &kept);
    EXPECT_EQ(s.GetPendingCount(), 3);
    // A request is found by its callback and user pointer together, with no stream given.
    // Cancelling fails both for the one being run and for one already removed.
    EXPECT_FALSE(FileStream::CancelAsync(WaitAtGate, &gate)) << "the running one stays";
    EXPECT_TRUE(FileStream::CancelAsync(Record, &cancelled));
    EXPECT_FALSE(FileStream::CancelAsync(Record, &cancelled));
    // A cancelled request leaves the count at once and its callback is never run, so whatever its
    // user pointer refers to can be released by the caller.
    EXPECT_EQ(s.GetPendingCount(), 2);
    gate.release.set_value();
    ASSERT_TRUE(s.WaitASync(0xFFFFFFFFu));
    EXPECT_EQ(cancelled.calls.load(), 0);
    EXPECT_EQ(kept.result.load(), 2);
}

struct SelfClosing {
    std::atomic<int> calls{0};
    std::atomic<int> result{-100};
    bool deleteStream = false;
};

// Runs on the reader thread, so closing here must not wait for this very callback to finish. After
// a delete the stream is gone, which is why the outcome is written to the user object alone, with
// the count last.
void CloseOwnStream(int result, Stream& stream, void* user)
{
    auto* c = static_cast<SelfClosing*>(user);
    auto& file = static_cast<FileStream&>(stream);
    if (c->deleteStream)
        delete &file;
    else
        file.Close();
    c->result = result;
    c->calls++;
}

TEST_F(AsyncReads, CallbackThatClosesItsOwnStreamDoesNotStopTheReader)
{
    FileStream s("small.bin", 0x801);
    // Another stream holds the reader until both requests are queued, so the second one is
    // still waiting when the first one's callback closes the stream.
    FileStream holder("small.bin", 0x801);
    Gate gate;
    char hold[1];
    holder.ReadASync(hold, 1, 0, WaitAtGate, &gate);
    gate.entered.get_future().wait();
    SelfClosing closer;
    Completion behind;
    char buffer[16];
    s.ReadASync(buffer, 4, 0, CloseOwnStream, &closer);
    s.ReadASync(buffer + 8, 4, 4, Record, &behind);
    gate.release.set_value();
    // The wait is bounded so that a reader stuck in its own Close is reported as a failure here.
    ASSERT_TRUE(s.WaitASync(kGenerousMs)) << "the reader hung in the callback";
    // The pending count drops before the callback runs, so the wait can end while the callback
    // is still closing the stream; its last step is counting the call.
    WaitUntil([&] { return closer.calls.load() != 0; });
    EXPECT_EQ(closer.calls.load(), 1);
    EXPECT_EQ(closer.result.load(), 4);
    EXPECT_FALSE(s.IsOpened());
    // Closing from a callback does not drop the stream's other requests: the waiting one still
    // gets exactly one call.
    EXPECT_EQ(behind.calls.load(), 1);
    EXPECT_EQ(behind.result.load(), -1) << "the closed stream's queued read fails";

    // The reader still serves other streams.
    FileStream other("small.bin", 0x801);
    Completion after;
    other.ReadASync(buffer, 2, 8, Record, &after);
    ASSERT_TRUE(other.WaitASync(kGenerousMs));
    EXPECT_EQ(after.result.load(), 2);
}

TEST_F(AsyncReads, CallbackMayDestroyItsOwnStream)
{
    auto* s = new FileStream("small.bin", 0x801);
    SelfClosing closer;
    closer.deleteStream = true;
    char buffer[4];
    s->ReadASync(buffer, 4, 0, CloseOwnStream, &closer);
    // There is no stream left to wait on, so the test polls the object on its own stack.
    WaitUntil([&] { return closer.calls.load() != 0; });
    EXPECT_EQ(closer.calls.load(), 1);

    FileStream other("small.bin", 0x801);
    Completion after;
    other.ReadASync(buffer, 2, 0, Record, &after);
    ASSERT_TRUE(other.WaitASync(kGenerousMs));
    EXPECT_EQ(after.result.load(), 2);
}

// Holds the second read's buffer as well, because a local in the callback would be gone before
// that read is served.
struct Chained {
    FileStream* stream;
    char buffer[4];
    Completion second;
};

void QueueAnother(int, Stream&, void* user)
{
    auto* c = static_cast<Chained*>(user);
    c->stream->ReadASync(c->buffer, 2, 2, Record, &c->second);
}

TEST_F(AsyncReads, CallbackMayQueueFurtherReads)
{
    FileStream s("small.bin", 0x801);
    Chained chain{&s, {}, {}};
    char first[2];
    s.ReadASync(first, 2, 0, QueueAnother, &chain);
    // One wait covers both reads: the second is queued while the first still counts as pending, so
    // the count does not reach zero in between.
    ASSERT_TRUE(s.WaitASync(kGenerousMs));
    EXPECT_EQ(chain.second.result.load(), 2);
    EXPECT_EQ(std::string(chain.buffer, 2), "23");
}

TEST_F(AsyncReads, StreamsOnOtherThreadsShareTheReader)
{
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            FileStream s("big.bin", 0x801);
            std::vector<char> buffer(20000);
            Completion done;
            s.ReadASync(buffer.data(), 20000, 1000u * t, Record, &done);
            // Serves as the wait. Close returns after the callback has run, so buffer and done can
            // be checked here and then leave scope.
            s.Close();
            if (done.result.load() == 20000 &&
                std::string(buffer.begin(), buffer.end()) == content.substr(1000u * t, 20000))
                good++;
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(good.load(), 4);
}

void Nothing(int, Stream&, void*) {}

TEST(AsyncReaderExit, ProcessExitsWithReadsQueuedOrIdle)
{
    // This style starts the child by running the test program again. A plain fork copies just the
    // calling thread, so a reader already started by earlier tests would be missing in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    vntest::TempDir dir;
    dir.Write("f.bin", Pattern(300000));
    // No Fs exists in this test, so the full path is passed, with the 0x1000 flag that asks for no
    // base.
    std::string path = dir / "f.bin";
    // std::exit destroys static objects but not automatic ones. The static stream is thus torn
    // down during exit while some of its eight reads may still be queued, and the process must
    // still end with code 3.
    EXPECT_EXIT(
        {
            static FileStream s(path.c_str(), 0x1001);
            static std::vector<char> buffer(300000);
            for (int i = 0; i < 8; ++i)
                s.ReadASync(buffer.data(), 300000, 0, Nothing, nullptr);
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(
        {
            FileStream s(path.c_str(), 0x1001);
            char buffer[16];
            s.ReadASync(buffer, 16, 0, Nothing, nullptr);
            s.WaitASync(0xFFFFFFFFu);
            std::exit(4); // the reader is idle, waiting for work
        },
        ::testing::ExitedWithCode(4), "");
}

} // namespace

namespace {

std::atomic<int> gStartsOffMain{0};

// The main thread may run start handlers too, so it is filtered out and the count covers other
// threads.
void CountStart(void*)
{
    if (!vnf::Thread::sIsMain())
        gStartsOffMain++;
}

TEST(AsyncReaderLifetime, ReaderIsAFrameworkThreadAndStopsWhenTheMainThreadEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    vntest::TempDir dir;
    dir.Write("f.bin", "0123456789");
    std::string path = dir / "f.bin";
    // The handler is added before the first read, since that read starts the reader and the start
    // must be counted once. After the globals are destroyed, which has to take under 100 ms, a
    // 2-byte read at offset 8 shows that a new reader starts. The printed line is matched as well,
    // so a failure shows which of the three parts went wrong.
    EXPECT_EXIT(
        {
            vnf::Globals* g = vnf::init();
            g->threadMgr.Init();
            vnf::Thread::AddStartExitHandlers(CountStart, nullptr, nullptr);
            FileStream s(path.c_str(), 0x1001);
            char buffer[4];
            Completion done;
            s.ReadASync(buffer, 4, 0, Record, &done);
            s.WaitASync(0xFFFFFFFFu);
            bool ran = done.result.load() == 4 && gStartsOffMain.load() == 1;
            // The main thread's end stops the reader, so tearing down the manager does not
            // have to wait for it or leave it behind.
            g->threadMgr.DeInit();
            auto start = std::chrono::steady_clock::now();
            vnf::DestroyGlobals();
            bool quick = std::chrono::steady_clock::now() - start < 100ms;
            // A read after that starts the reader again.
            Completion again;
            s.ReadASync(buffer, 2, 8, Record, &again);
            s.WaitASync(0xFFFFFFFFu);
            std::fprintf(stderr, "ran=%d quick=%d again=%d\n", ran, quick, again.result.load());
            std::exit(ran && quick && again.result.load() == 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "ran=1 quick=1 again=2");
}

} // namespace
