/*
 * Checks FileStream on real files (open modes, reads, writes, seeks, the CRC check and scrambled
 * headers) and the Fs calls for copying, folders and file information. The base fixture points the
 * data, home and temp locations at one temporary folder, so a file is found there whichever of
 * them a call names. Two derived fixtures mount that folder again as a drive whose flags mark its
 * files as checked or scrambled. The same file can thus be opened marked through the drive or
 * unmarked by its plain name. The CRC check is part of opening, so a mismatch shows as a failed
 * open.
 */
#include "support/TempDir.h"
#include "vnf/io/CrcChecker.h"
#include "vnf/io/FileStream.h"
#include "vnf/io/Fs.h"
#include "vnf/io/NameMap.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using vnf::FileStream;
using vnf::ios;

class FileStreams : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs.SetDataDir(dir.Path().c_str());
        fs.SetHomeDir(dir.Path().c_str());
        fs.SetTempDir(dir.Path().c_str());
    }
    vntest::TempDir dir;
    vnf::Fs fs;
};

TEST_F(FileStreams, ReadsAFileUnderTheDataDirectory)
{
    dir.Write("sub/a.txt", "hello world");
    // In the open flags used here 0x1 asks for reading and 0x2 for writing, while 0x800 is the
    // location that GetPath reports below.
    FileStream s("sub/a.txt", 0x801);
    ASSERT_TRUE(s.IsOpened());
    EXPECT_EQ(s.GetSize(), 11u);
    EXPECT_EQ(s.Tell(), 0);
    char buf[32] = {};
    EXPECT_EQ(s.Read(buf, 5), 5);
    EXPECT_STREQ(buf, "hello");
    EXPECT_EQ(s.Tell(), 5);
    // The request for 100 is cut to the 6 bytes left of 11. A short count is no error, and at the
    // end of the file the count is 0.
    EXPECT_EQ(s.Read(buf, 100), 6);
    EXPECT_TRUE(s.IsEof());
    EXPECT_EQ(s.Read(buf, 100), 0);
    ios::openflag location = 0;
    EXPECT_EQ(std::string(s.GetPath(location)), dir / "sub/a.txt");
    EXPECT_EQ(location, 0x800u);
    EXPECT_TRUE(s.CanRead());
    EXPECT_FALSE(s.CanWrite());
    EXPECT_TRUE(s.CanSeek());
}

TEST_F(FileStreams, MissingFileOrNoAccessBitsFailWithErrorZero)
{
    FileStream s;
    EXPECT_FALSE(s.Open("missing.txt", 0x801));
    // The code stays 0 although the open failed, so callers must go by the return value or
    // IsOpened. A failed CRC check, by contrast, sets it to 1.
    EXPECT_EQ(s.GetLastError(), 0);
    EXPECT_FALSE(s.IsOpened());
    dir.Write("a.txt", "x");
    // The file exists, but the flags ask for neither reading nor writing.
    EXPECT_FALSE(s.Open("a.txt", 0x800));
    EXPECT_FALSE(s.Open("", 0x801)) << "a directory is not a file";
}

TEST_F(FileStreams, WriteWithCreateMakesAnEmptyFileAndWithoutItFails)
{
    FileStream s;
    EXPECT_FALSE(s.Open("new.bin", 0x802));
    EXPECT_FALSE(fs.DoesFileExist("new.bin"));
    // Bit 0x10 is what allows a missing file to be created; the same open without it failed above
    // and left nothing behind.
    ASSERT_TRUE(s.Open("new.bin", 0x812));
    EXPECT_EQ(s.GetSize(), 0u);
    EXPECT_TRUE(s.Close());
    EXPECT_TRUE(fs.DoesFileExist("new.bin"));
    EXPECT_EQ(vntest::ReadFile(dir / "new.bin"), "");
}

TEST_F(FileStreams, CreateKeepsExistingContentAndTruncateEmptiesIt)
{
    dir.Write("a.bin", "0123456789");
    {
        // Create has no effect on a file that is already there: size and content stay. The blocks
        // in this test close the stream before the file is read back.
        FileStream s("a.bin", 0x813);
        ASSERT_TRUE(s.IsOpened());
        EXPECT_EQ(s.GetSize(), 10u);
        char buf[4] = {};
        EXPECT_EQ(s.Read(buf, 3), 3);
        EXPECT_EQ(std::string(buf), "012");
    }
    EXPECT_EQ(vntest::ReadFile(dir / "a.bin"), "0123456789");
    {
        // 0x81A is write and create plus 0x8, which empties the file on opening.
        FileStream s("a.bin", 0x81A);
        ASSERT_TRUE(s.IsOpened());
        EXPECT_EQ(s.GetSize(), 0u);
        EXPECT_EQ(s.Write("ab", 2), 2);
        EXPECT_EQ(s.GetSize(), 2u);
    }
    EXPECT_EQ(vntest::ReadFile(dir / "a.bin"), "ab");
}

TEST_F(FileStreams, SizeOfAFileThatIsNotRegularComesFromItsEnd)
{
    // Regular files take their size from the stat; a device reports none there and is measured
    // by seeking, as before.
    FileStream s("/dev/null", 0x1);
    // The path is absolute, so the flags need no location, just the read bit.
    ASSERT_TRUE(s.IsOpened());
    EXPECT_EQ(s.GetSize(), 0u);
    EXPECT_EQ(s.Tell(), 0);
    char c = 0;
    EXPECT_EQ(s.Read(&c, 1), 0);
}

TEST_F(FileStreams, AtEndLeavesThePositionAtTheSizeForAppending)
{
    dir.Write("log.txt", "abc");
    {
        // Bit 0x4 starts the stream at the end: the position is 3 in a file of 3 bytes, so the
        // next write appends and the size grows to 6.
        FileStream s("log.txt", 0x806);
        ASSERT_TRUE(s.IsOpened());
        EXPECT_EQ(s.Tell(), 3);
        EXPECT_TRUE(s.IsEof());
        EXPECT_EQ(s.Write("def", 3), 3);
        EXPECT_EQ(s.GetSize(), 6u);
    }
    EXPECT_EQ(vntest::ReadFile(dir / "log.txt"), "abcdef");
    FileStream s("log.txt", 0x802);
    ASSERT_TRUE(s.IsOpened());
    EXPECT_EQ(s.Tell(), 0) << "without at-end the stream starts at 0";
}

TEST_F(FileStreams, ReadsAndWritesInterleaveWithoutSeeks)
{
    dir.Write("rw.bin", "abcdefgh");
    {
        FileStream s("rw.bin", 0x803);
        ASSERT_TRUE(s.IsOpened());
        // One position serves both directions: XY replaces bytes 0 and 1, the read takes cd from 2
        // and 3, ZZ replaces 4 and 5, and gh is untouched. C stdio would demand a seek between
        // reading and writing; callers of this class need none.
        EXPECT_EQ(s.Write("XY", 2), 2);
        char buf[2];
        EXPECT_EQ(s.Read(buf, 2), 2);
        EXPECT_EQ(std::string(buf, 2), "cd");
        EXPECT_EQ(s.Write("ZZ", 2), 2);
        EXPECT_EQ(s.Tell(), 6);
    }
    EXPECT_EQ(vntest::ReadFile(dir / "rw.bin"), "XYcdZZgh");
}

TEST_F(FileStreams, SeekPeekAndPositionedReads)
{
    dir.Write("a.bin", "0123456789");
    FileStream s("a.bin", 0x801);
    ASSERT_TRUE(s.IsOpened());
    // Offsets count from the given origin: 10 - 3 is 7 here, and the later seek by -5 from the
    // current position gives 2.
    EXPECT_TRUE(s.Seek(-3, ios::end));
    EXPECT_EQ(s.Tell(), 7);
    char buf[8] = {};
    EXPECT_EQ(s.Peek(buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "78");
    EXPECT_EQ(s.Tell(), 7);
    EXPECT_TRUE(s.Seek(-5, ios::cur));
    EXPECT_EQ(s.Tell(), 2);
    // The size comes before the offset: 4 bytes starting at byte 6.
    EXPECT_EQ(s.ReadWithOffset(buf, 4, 6), 4);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_EQ(s.ReadWithOffset(buf, 4, 8), 2) << "cut at the end of the file";
    EXPECT_EQ(s.ReadWithOffset(buf, 4, 10), 0);
    // As a signed number this offset would be -16. It has to count as far beyond the end and yield
    // nothing.
    EXPECT_EQ(s.ReadWithOffset(buf, 4, 0xFFFFFFF0u), 0);
    EXPECT_EQ(s.Tell(), 2) << "positioned reads do not move the stream";
    char path[8];
    // The path is cut to fit, 7 characters and the terminator in a buffer of 8. The return value
    // is the location flag, not a length.
    EXPECT_EQ(s.CopyPath(path, sizeof(path)), 0x800u);
    EXPECT_EQ(std::strlen(path), 7u);
}

TEST_F(FileStreams, ClosedStreamFailsQuietly)
{
    FileStream s;
    char buf[4];
    EXPECT_EQ(s.Read(buf, 4), 0);
    EXPECT_EQ(s.Write(buf, 4), 0);
    EXPECT_FALSE(s.Seek(0, ios::beg));
    EXPECT_EQ(s.Tell(), 0);
    // On a closed stream this returns -1 while Read returns 0, so here a caller can tell a closed
    // stream from the end of the file.
    EXPECT_EQ(s.ReadWithOffset(buf, 4, 0), -1);
    EXPECT_FALSE(s.Close());
}

// The CRC check runs for files that resolution marked (the name map sets the mark) and that
// have an entry; an absolute path under a drive carries the drive's flags, which is how these
// tests mark a file without loading a map.
class CrcCheckedStreams : public FileStreams {
protected:
    void SetUp() override
    {
        FileStreams::SetUp();
        // Needs the data folder from the base set-up, so that runs first. A fatal failure in SetUp
        // keeps the test body from running.
        ASSERT_TRUE(fs.MountDrive("crc", "", ios::crcChecked));
    }
};

TEST_F(CrcCheckedStreams, ListedFileWithMatchingContentOpens)
{
    std::string content = "checked content";
    dir.Write("good.bin", content);
    char const* name = "/crc/good.bin";
    // The entry is listed under the name passed to the open, drive included, not under the
    // resolved path on disk. The text is 15 characters long.
    vnf::CrcChecker::AddFileEntry(name, vnf::CrcChecker::CRC32(content.data(), 15, 0), false);
    FileStream s(name, 0x801);
    ASSERT_TRUE(s.IsOpened());
    EXPECT_EQ(s.GetFlags() & ios::crcChecked, ios::crcChecked);
    EXPECT_EQ(s.GetLastError(), 0);
    EXPECT_EQ(s.Tell(), 0) << "the check puts the position back";
}

TEST_F(CrcCheckedStreams, OneChangedByteFailsTheCheckAndClosesTheStream)
{
    std::string content = "checked content";
    char const* name = "/crc/bad.bin";
    vnf::CrcChecker::AddFileEntry(name, vnf::CrcChecker::CRC32(content.data(), 15, 0), false);
    // Done after the CRC was taken, so entry and file differ by a single bit. CRC-32 detects any
    // change of one bit, so the values cannot agree by chance.
    content[3] ^= 1;
    dir.Write("bad.bin", content);
    FileStream s;
    EXPECT_FALSE(s.Open(name, 0x801));
    EXPECT_EQ(s.GetLastError(), 1);
    EXPECT_FALSE(s.IsOpened());
}

TEST_F(CrcCheckedStreams, UnlistedFileOrUnmarkedOpenIsNotChecked)
{
    // A check needs both the mark and an entry. The first file has the mark but no entry; the
    // second has an entry but is opened without the drive and so has no mark.
    dir.Write("free.bin", "anything");
    FileStream marked("/crc/free.bin", 0x801);
    EXPECT_TRUE(marked.IsOpened()) << "no entry: no check";
    vnf::CrcChecker::AddFileEntry("plain.bin", 12345, false);
    dir.Write("plain.bin", "anything");
    FileStream plain("plain.bin", 0x801);
    EXPECT_TRUE(plain.IsOpened()) << "not marked by resolution: no check";
}

TEST_F(CrcCheckedStreams, StaticEntryWithoutValueFailsUnlessContentCrcIsZero)
{
    dir.Write("zero.bin", "abc");
    vnf::CrcChecker::AddFileEntry("/crc/zero.bin", 0, false);
    FileStream s;
    EXPECT_FALSE(s.Open("/crc/zero.bin", 0x801));
    EXPECT_EQ(s.GetLastError(), 1);
    // The stream that just failed is used again, which shows that a failed check leaves it ready
    // for another open.
    dir.Write("empty.bin", "");
    vnf::CrcChecker::AddFileEntry("/crc/empty.bin", 0, false);
    EXPECT_TRUE(s.Open("/crc/empty.bin", 0x801)) << "CRC-32 of no bytes is 0";
}

// Mapped files are marked by the drive's flags too; their first four bytes are stored scrambled.
class ScrambledHeaders : public FileStreams {
protected:
    void SetUp() override
    {
        FileStreams::SetUp();
        ASSERT_TRUE(fs.MountDrive("map", "", ios::obfuscated));
        plain = "ABCDEFGHIJ";
        std::string stored = plain;
        // Works in place on the copy, so plain keeps the text that the reads must give back.
        vnf::ScrambleHeader(reinterpret_cast<uint8_t*>(stored.data()), stored.size(), 0);
        // If scrambling changed nothing, the tests below could pass without any byte being
        // restored.
        ASSERT_NE(stored.substr(0, 4), plain.substr(0, 4));
        dir.Write("s.bin", stored);
    }
    std::string plain;
};

TEST_F(ScrambledHeaders, ReadsFromEveryStartOffsetRestoreExactlyTheHeaderBytes)
{
    // The ranges cover reads inside the four header bytes, across their end, and wholly behind
    // them. With start 2 and size 4, bytes 2 and 3 must be restored and 4 and 5 left as stored,
    // giving CDEF.
    for (unsigned start = 0; start <= 6; ++start) {
        for (unsigned size = 1; size <= 6; ++size) {
            // A new stream for each pair, so no earlier read can influence the result.
            FileStream s("/map/s.bin", 0x801);
            ASSERT_TRUE(s.IsOpened());
            ASSERT_TRUE(s.Seek(static_cast<int>(start), ios::beg));
            char buf[8] = {};
            int got = s.Read(buf, size);
            // Only 10 bytes exist: start 6 with size 6 gives 4.
            ASSERT_EQ(got, static_cast<int>(std::min<unsigned>(size, 10 - start)));
            EXPECT_EQ(std::string(buf, got), plain.substr(start, got))
                << "start " << start << " size " << size;
            char pos[8] = {};
            // The stream has already moved on, so the restoring must go by the offset passed in
            // and not by the stream's position.
            ASSERT_EQ(s.ReadWithOffset(pos, size, start), got);
            EXPECT_EQ(std::string(pos, got), plain.substr(start, got))
                << "positioned read, start " << start << " size " << size;
        }
    }
}

TEST_F(ScrambledHeaders, ByteAtATimeMatchesOneRead)
{
    FileStream a("/map/s.bin", 0x801);
    std::string bytes;
    char c;
    // The header is spread over four calls here, so which byte is being restored has to follow
    // from the position, not from the start of the buffer.
    while (a.Read(&c, 1) == 1)
        bytes += c;
    EXPECT_EQ(bytes, plain);
}

TEST_F(ScrambledHeaders, UnmarkedOpenSeesTheStoredBytes)
{
    // The same file without the drive's flags: nothing is restored, and the header arrives as it
    // is on disk.
    FileStream s("s.bin", 0x801);
    char buf[4];
    ASSERT_EQ(s.Read(buf, 4), 4);
    EXPECT_NE(std::string(buf, 4), plain.substr(0, 4));
}

TEST_F(FileStreams, CopyFileCopiesAndReportsAShortWrite)
{
    std::string content(5000, '\0');
    // As 7 and 256 share no factor, the pattern runs through all 256 byte values, zero included,
    // so a copy that stopped at a zero byte or changed some values would be noticed.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    dir.Write("src.bin", content);
    EXPECT_TRUE(fs.CopyFile("src.bin", 0x800, "dst.bin", 0x400));
    EXPECT_EQ(vntest::ReadFile(dir / "dst.bin"), content);
    // /dev/full accepts the open and refuses every byte.
    EXPECT_FALSE(fs.CopyFile("src.bin", 0x800, "/dev/full", 0x800));
    // The source has to be opened before the target is created, or a failed copy would leave an
    // empty file behind.
    EXPECT_FALSE(fs.CopyFile("missing.bin", 0x800, "dst2.bin", 0x400));
    EXPECT_FALSE(fs.DoesFileExist("dst2.bin", 0x400)) << "nothing is copied";
}

TEST_F(FileStreams, DirectoryOperations)
{
    EXPECT_TRUE(fs.MkDir("made", 0x400));
    EXPECT_TRUE(fs.DoesFileExist("made", 0x400));
    // False also means that the folder exists already, so the result alone does not say whether
    // the folder is usable.
    EXPECT_FALSE(fs.MkDir("made", 0x400)) << "already there";
    EXPECT_FALSE(fs.RmDir("made", 0x400)) << "not supported";
    EXPECT_FALSE(fs.EmptyDir("made", 0x400)) << "not supported";
    EXPECT_FALSE(fs.ClearHomeDataDir());
    // Write returns the full path, and RemoveFile is given that; the existence checks use the name
    // relative to the data folder.
    std::string file = dir.Write("gone.txt", "x");
    EXPECT_TRUE(fs.DoesFileExist("gone.txt"));
    EXPECT_TRUE(fs.RemoveFile(file.c_str()));
    EXPECT_FALSE(fs.DoesFileExist("gone.txt"));
    EXPECT_FALSE(fs.RemoveFile(file.c_str()));
}

TEST_F(FileStreams, StatFileTellsKindAccessAndSizeWithoutOpening)
{
    dir.Write("sub/a.bin", "0123456789");
    dir.Write("sub/empty.bin", "");
    std::string const locked = dir.Write("sub/locked.bin", "abc");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    // The owner's bits alone decide for the owner: readable by others only, and by the owner only.
    ASSERT_EQ(::chmod(dir.Write("sub/others.bin", "abcd").c_str(), 044), 0);
    ASSERT_EQ(::chmod(dir.Write("sub/owner.bin", "abcde").c_str(), 0400), 0);
    // Whatever the stat says a read open would do, the open does.
    struct Case {
        // The table has no column for readability because it depends on who runs the test: root
        // can read a file with mode 0. The loop compares it with a real open instead.
        char const* path;
        ios::openflag flags;
        bool found;
        bool regular;
        std::uint64_t size;
    } const cases[] = {
        {"sub/a.bin", 0x1, true, true, 10},
        {"sub/a.bin", 0x801, true, true, 10},
        {"sub/empty.bin", 0x1, true, true, 0},
        {"sub/locked.bin", 0x1, true, true, 3},
        {"sub/others.bin", 0x1, true, true, 4},
        {"sub/owner.bin", 0x1, true, true, 5},
        {"sub", 0x1, true, false, 0},
        {"sub/missing.bin", 0x1, false, false, 0},
        {"/dev/null", 0x1, true, false, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        vnf::FsImplBase::FileInfo info;
        // Both fields start with wrong values, so they pass only if StatFile sets them. For a
        // missing file, too, regular must be reset to false.
        info.regular = !c.regular;
        info.size = 77;
        ios::openflag resolved = 0;
        EXPECT_EQ(fs.StatFile(c.path, c.flags, info, &resolved), c.found);
        // The flags come back unchanged even when the file is missing, and 0x1 alone finds the
        // same data files as 0x801.
        EXPECT_EQ(resolved, c.flags);
        EXPECT_EQ(info.regular, c.regular);
        if (c.found && c.regular)
            EXPECT_EQ(info.size, c.size);
        FileStream s(c.path, c.flags);
        // For a regular file, readable must agree with whether the open works. For folders,
        // devices and missing files both sides are false, so a device that opens does not count
        // against it.
        EXPECT_EQ(info.regular && info.readable, c.found && c.regular && s.IsOpened());
        EXPECT_EQ(vnf::fs::StatFile(c.path, c.flags, info), c.found) << "the free function asks the registered Fs";
    }
    vnf::FsImplBase neutral;
    vnf::FsImplBase::FileInfo info;
    // The base class answers "not found" even for a file that exists; finding files is left to a
    // derived class.
    EXPECT_FALSE(neutral.StatFile((dir / "sub/a.bin").c_str(), info));
}

TEST_F(FileStreams, AlternateDataDirectoriesAreTriedFirstWhileInUse)
{
    EXPECT_EQ(vnf::fs::GetAlternateDataDirCount(), 0u);
    vntest::TempDir alt;
    std::string altName = alt.Path();
    ASSERT_LT(altName.size(), 64u);
    // For example, with /alt as alternate and /data/f.txt as resolved path, the file is looked for
    // at /alt/data/f.txt. The leading slash is dropped because one is added in joining.
    alt.Write(dir.Path().substr(1) + "/f.txt", "alternate"); // alternate joined with the resolved path
    dir.Write("f.txt", "primary");
    // Slot 2 is used while 0 and 1 stay unset, so the search must pass over empty slots. Valid
    // slots end at 7, and a name of 64 characters is already too long, hence the check of the
    // length above.
    ASSERT_TRUE(vnf::fs::SetAlternateDataDir(2, altName.c_str()));
    EXPECT_FALSE(vnf::fs::SetAlternateDataDir(8, "x"));
    EXPECT_FALSE(vnf::fs::SetAlternateDataDir(0, std::string(64, 'a').c_str()));
    char buf[16] = {};
    {
        FileStream s("f.txt", 0x801);
        s.Read(buf, sizeof(buf) - 1);
        EXPECT_STREQ(buf, "primary");
    }
    vnf::fs::SetIsUsingAlternateDataDirs(true);
    // Counts the slots, not the folders that are set: 8 while the feature is on, 0 while it is
    // off.
    EXPECT_EQ(vnf::fs::GetAlternateDataDirCount(), 8u);
    {
        FileStream s("f.txt", 0x801);
        std::memset(buf, 0, sizeof(buf));
        s.Read(buf, sizeof(buf) - 1);
        EXPECT_STREQ(buf, "alternate");
    }
    // The switch and the slots are not part of the fixture's Fs object, so they are put back by
    // hand; the count of 0 expected at the start of this test relies on that.
    vnf::fs::SetIsUsingAlternateDataDirs(false);
    vnf::fs::SetAlternateDataDir(2, "");
}

} // namespace
