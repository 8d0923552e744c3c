/*
 * Exercises disk files for reading, writing, appending and checksum tracking, all by names
 * relative to a temporary data folder. A DataFolder has to be built first in each test, because it
 * registers the directory against which the names are resolved. Asynchronous reads report through
 * Record on another thread, which fills an AsyncResult that WaitFor polls. Written files are
 * released by setting the pointer to null before their content is read back. The checksum table is
 * reached through static calls and outlives a test, so each checked file has a name of its own.
 */
#include "lumora/io/CVnfFileSystem.h"
#include "lumora/io/CVnfReadFile.h"
#include "lumora/io/CVnfWriteFile.h"
#include "lumora/io/CVnfWriteFileCRC.h"

#include "ArchiveFixtures.h"
#include "DataFolder.h"
#include "support/TempDir.h"
#include "vnf/io/CrcChecker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

using lumora::io::CVnfReadFile;
using lumora::io::CVnfWriteFileCRC;
using lumora::io::IReadFile;
using lumora::io::IWriteFile;

namespace {

// Carries the outcome of one asynchronous read between threads. Just calls is atomic; the other
// fields may be read only after calls has been seen to change. Their starting values, -2 and -1,
// match no result the tests expect, so a field left unwritten shows up.
struct AsyncResult {
    std::atomic<int> calls{0};
    int count = -2;
    int failed = -1;
    IReadFile* file = nullptr;
    std::thread::id thread;
};

// Callback for readAsync, with user pointing to the AsyncResult. The increment has to stay last:
// its release pairs with the acquire in WaitFor and makes the plain fields written before it
// visible to the waiting thread.
void Record(int count, int failed, IReadFile* file, void* user)
{
    auto* r = static_cast<AsyncResult*>(user);
    r->count = count;
    r->failed = failed;
    r->file = file;
    r->thread = std::this_thread::get_id();
    r->calls.fetch_add(1, std::memory_order_release);
}

// Bounded by the clock, not by a count of naps: a loaded machine may run the reader thread late.
bool WaitFor(AsyncResult& r)
{
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (r.calls.load(std::memory_order_acquire) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Returns false on a timeout, when calls is still 0, and also when a second call has already
    // been counted.
    return r.calls.load(std::memory_order_acquire) == 1;
}

} // namespace

TEST(DiskReadFile, ReadsAFileOfTheDataFolder)
{
    iotest::DataFolder data;
    data.Write("dir/a.bin", "0123456789");
    auto file = lumora::io::createReadFile("dir/a.bin");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getSize(), 10);
    EXPECT_STREQ(file->getFileName(), "dir/a.bin");
    EXPECT_EQ(std::string(file->getFullPath()), data.Path() + "/dir/a.bin");
    char out[4] = {};
    EXPECT_TRUE(file->seek(6, false));
    EXPECT_EQ(file->read(out, 4), 4);
    EXPECT_EQ(std::string(out, 4), "6789");
    // At the end of the file a read gives 0, not an error value.
    EXPECT_EQ(file->read(out, 4), 0);
    // A missing file and an empty name both give a null pointer, so callers test the pointer and
    // not an open flag.
    EXPECT_FALSE(lumora::io::createReadFile("dir/none.bin"));
    EXPECT_FALSE(lumora::io::createReadFile(""));
}

TEST(DiskReadFile, SeekReportsTheStreamsAnswer)
{
    iotest::DataFolder data;
    data.Write("s.bin", "abcdef");
    auto file = lumora::io::createReadFile("s.bin");
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->seek(2, false));
    EXPECT_TRUE(file->seek(1, true));
    EXPECT_EQ(file->getPos(), 3);
    // Targets before the start or far past the end are refused with false.
    EXPECT_FALSE(file->seek(-10, false));
    EXPECT_FALSE(file->seek(1L << 40, false));
    // Built directly, the class yields an object even for a missing file. Seeks on it fail, and
    // reads and size give 0, so it can be used without a check for being open.
    CVnfReadFile closed("missing.bin");
    EXPECT_FALSE(closed.seek(0, false));
    EXPECT_EQ(closed.read(nullptr, 0), 0);
    EXPECT_EQ(closed.getSize(), 0);
}

TEST(DiskReadFile, CloneOfADeletedFileIsReturnedEmpty)
{
    iotest::DataFolder data;
    std::string path = data.Write("gone.bin", "bytes");
    auto file = lumora::io::createReadFile("gone.bin");
    ASSERT_TRUE(file);
    file->seek(2, false);
    // With true the clone takes over the position, here 2.
    auto kept = file->clone(true);
    EXPECT_EQ(kept->getPos(), 2);
    std::remove(path.c_str());
    // The clone opens the file again by path, which fails once the file is removed. The result is
    // still an object, just one of size 0, so a null check does not detect this case.
    auto clone = file->clone(false);
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->getSize(), 0);
    char c;
    EXPECT_EQ(clone->read(&c, 1), 0);
}

TEST(DiskReadFile, AsyncReadCompletesOnTheReaderThreadWithoutMovingThePosition)
{
    iotest::DataFolder data;
    std::string content(40000, '\0');
    // The pattern repeats after 256 bytes, since 7 is odd, so data read from a wrong offset
    // differs unless the error is a multiple of 256.
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    data.Write("big.bin", content);
    auto file = lumora::io::createReadFile("big.bin");
    ASSERT_TRUE(file);
    file->seek(5, false);
    std::string out(30000, '\0');
    AsyncResult r;
    // Reads 30000 bytes from offset 100. The offset is separate from the file's own position,
    // which must still be 5 afterwards. The buffer and r have to live until the callback has run.
    ASSERT_TRUE(file->readAsync(out.data(), 30000, 100, Record, &r));
    ASSERT_TRUE(WaitFor(r));
    EXPECT_EQ(r.count, 30000);
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(r.file, file.get());
    EXPECT_NE(r.thread, std::this_thread::get_id());
    EXPECT_EQ(out, content.substr(100, 30000));
    EXPECT_EQ(file->getPos(), 5);
    // The callback may run before the file stops reporting a read in progress, so the flag gets up
    // to 100 short waits to clear.
    for (int i = 0; i < 100 && file->isReadingAsync(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(file->isReadingAsync());

    AsyncResult past;
    // The range ends at 39950 + 100 = 40050, which is 50 bytes past the end. Starting the read
    // still succeeds; the failure arrives through the callback.
    ASSERT_TRUE(file->readAsync(out.data(), 100, 39950, Record, &past));
    ASSERT_TRUE(WaitFor(past));
    EXPECT_EQ(past.failed, 1);
}

TEST(DiskReadFile, AsyncReadKeepsADroppedFileAliveUntilItCompletes)
{
    iotest::DataFolder data;
    data.Write("drop.bin", std::string(50000, 'd'));
    std::string out(50000, '\0');
    AsyncResult r;
    {
        // The last reference held by the test goes away at the end of this block, possibly while
        // the read is running. The buffer and r are declared outside it because the reader thread
        // still writes to them.
        auto file = lumora::io::createReadFile("drop.bin");
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->readAsync(out.data(), 50000, 0L, Record, &r));
    }
    ASSERT_TRUE(WaitFor(r));
    EXPECT_EQ(r.count, 50000);
    EXPECT_EQ(out, std::string(50000, 'd'));
}

TEST(DiskReadFile, WindowOverADiskFileReadsOnlyItsMember)
{
    iotest::DataFolder data;
    data.Write("w.bin", "headerMEMBERtrailer");
    auto file = lumora::io::createReadFile("w.bin");
    ASSERT_TRUE(file);
    file->seek(6, false);
    // The window begins at the file's current position, so the seek to 6, the length of "header",
    // has to come first. Its own length of 6 covers MEMBER.
    auto window = lumora::io::createLimitReadFile("m", file, 6);
    // Seeking back by 100 must not reach the bytes in front of the window; the read that follows
    // still starts at M.
    window->seek(-100, true);
    EXPECT_EQ(iotest::ReadAll(*window), "MEMBER");
    EXPECT_EQ(std::string(window->getFullPath()), data.Path() + "/w.bin/m");
}

TEST(DiskWriteFile, WritesReadsBackAndReportsSeeks)
{
    iotest::DataFolder data;
    auto file = lumora::io::createWriteFile("out/w.txt", false, false);
    EXPECT_FALSE(file); // the folder does not exist
    // Writing a helper file creates the folder, which createWriteFile does not do itself.
    data.Write("out/keep", "");
    file = lumora::io::createWriteFile("out/w.txt", false, false);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->write("hello world", 11), 11);
    EXPECT_EQ(file->getPos(), 11);
    EXPECT_TRUE(file->seek(0, false));
    EXPECT_EQ(file->write("J", 1), 1);
    EXPECT_FALSE(file->seek(-5, false));
    EXPECT_FALSE(file->seek(1L << 40, true));
    EXPECT_TRUE(file->flush());
    EXPECT_EQ(std::string(file->getFullPath()), data.Path() + "/out/w.txt");
    // Dropping the last reference closes the file, so the content on disk is complete before it is
    // compared.
    file = nullptr;
    EXPECT_EQ(vntest::ReadFile(data.Path() + "/out/w.txt"), "Jello world");
}

TEST(DiskWriteFile, AppendingNeedsAnExistingFile)
{
    iotest::DataFolder data;
    EXPECT_FALSE(lumora::io::createWriteFile("app.txt", true, false));
    data.Write("app.txt", "abc");
    auto file = lumora::io::createWriteFile("app.txt", true, false);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->write("def", 3), 3);
    file = nullptr;
    EXPECT_EQ(vntest::ReadFile(data.Path() + "/app.txt"), "abcdef");
}

TEST(DiskWriteFile, AppendingToACheckedFileStillAppends)
{
    iotest::DataFolder data;
    data.Write("checked_app.txt", "abc");
    // Appending to a file with a checksum entry first checks the existing content. The entry
    // matches "abc", so the file opens at position 3; the wrong value 1234 below makes the open
    // fail.
    vnf::CrcChecker::AddFileEntry("checked_app.txt", vnf::CrcChecker::CRC32("abc", 3, 0), true);
    auto file = lumora::io::createWriteFile("checked_app.txt", true, false);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getPos(), 3);
    file->write("d", 1);
    file = nullptr;
    EXPECT_EQ(vntest::ReadFile(data.Path() + "/checked_app.txt"), "abcd");

    data.Write("checked_bad.txt", "abc");
    vnf::CrcChecker::AddFileEntry("checked_bad.txt", 1234, true);
    EXPECT_FALSE(lumora::io::createWriteFile("checked_bad.txt", true, false));
}

// The checksum is extended write by write, so two writes of 10 and 20 bytes must give the same
// value as all 30 at once. The stale 77 must not leak into it.
TEST(CrcWriteFile, EntryFollowsEveryWrite)
{
    iotest::DataFolder data;
    vnf::CrcChecker::AddFileEntry("tracked.sav", 77, true);
    auto file = lumora::io::createWriteFile("tracked.sav", false, true);
    ASSERT_TRUE(file);
    std::string bytes(30, '\0');
    for (int i = 0; i < 30; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(i * 13);
    file->write(bytes.data(), 10);
    file->write(bytes.data() + 10, 20);
    file = nullptr;
    // The entry went to (0, dynamic) at creation and was extended by both writes.
    EXPECT_TRUE(vnf::CrcChecker::DoCrcCheck("tracked.sav", bytes.data(), 30));
    auto reread = lumora::io::createReadFile("tracked.sav");
    ASSERT_TRUE(reread);
    EXPECT_EQ(iotest::ReadAll(*reread), bytes);
}

TEST(CrcWriteFile, BatchTakesTheCrcOfTheWholeFileAtTheEnd)
{
    iotest::DataFolder data;
    vnf::CrcChecker::AddFileEntry("batch.sav", 0, true);
    boost::intrusive_ptr<CVnfWriteFileCRC> file(new CVnfWriteFileCRC("batch.sav", false));
    ASSERT_TRUE(file->isOpen());
    // Between begin and end the checksum is not tied to the order of writes. Chained per write it
    // would cover "xxxxworld" and then "hey ", while the file holds "hey world".
    file->begin();
    file->write("xxxxworld", 9);
    file->seek(0, false);
    file->write("hey ", 4); // a header patched after the fact
    file->end();
    EXPECT_TRUE(vnf::CrcChecker::DoCrcCheck("batch.sav", "hey world", 9));
    // Taking the checksum must leave the write position alone: it stays at 4, after the patched
    // header, so the "!" below replaces the w.
    EXPECT_EQ(file->getPos(), 4);
    file->seek(0, true);
    file->write("!", 1);
    file = nullptr;
    EXPECT_EQ(vntest::ReadFile(data.Path() + "/batch.sav"), "hey !orld");
}
