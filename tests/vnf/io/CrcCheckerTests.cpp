/*
 * Checks the table of file names and CRC-32 values behind CrcChecker: how entries are added,
 * loaded from map files, compared with data, extended as data is written, and saved again. The
 * fixture points an Fs at a fresh temporary folder, so map names such as m.crc are found there.
 * Entries are static or dynamic; UpdateFileEntry changes the dynamic ones and then rewrites the
 * map file, provided a name for it has been set. Entries of earlier tests can still be in the
 * table when a map is written, so the tests search the text for their own lines and do not compare
 * the whole file.
 */
#include "support/TempDir.h"
#include "vnf/io/CrcChecker.h"
#include "vnf/io/Fs.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using vnf::CrcChecker;

// The table is process-wide and never shrinks: every test uses names of its own.
class CrcMaps : public ::testing::Test {
protected:
    void SetUp() override { fs.SetDataDir(dir.Path().c_str()); }
    // The map file name is shared by the process just like the table, so it is reset here and does
    // not carry over into the next test.
    void TearDown() override { CrcChecker::SetDynamicMapFileName(""); }

    static unsigned Crc(std::string const& s)
    {
        return CrcChecker::CRC32(s.data(), static_cast<int>(s.size()), 0);
    }

    vntest::TempDir dir;
    vnf::Fs fs;
};

TEST_F(CrcMaps, Crc32IsZlibsAndContinues)
{
    std::string text = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(Crc(text), 0x414FA339u);
    // The third argument is the CRC so far, 0 for a fresh start. Here the first 10 of 43
    // characters give a partial value, and the other 33 continue from it to the same result as one
    // pass.
    unsigned part = CrcChecker::CRC32(text.data(), 10, 0);
    EXPECT_EQ(CrcChecker::CRC32(text.data() + 10, static_cast<int>(text.size()) - 10, part),
              Crc(text));
    EXPECT_EQ(CrcChecker::CRC32(text.data(), -5, 7), 7u) << "a negative length reads nothing";
}

TEST_F(CrcMaps, NameWithoutEntryPassesWhateverTheData)
{
    EXPECT_FALSE(CrcChecker::HasFileEntry("crc/none"));
    // A name that is not in the table counts as a pass, so a true result does not prove that the
    // data was compared with anything.
    EXPECT_TRUE(CrcChecker::DoCrcCheck("crc/none", "abc", 3));
}

TEST_F(CrcMaps, AddNeverReplacesAndSetNeverAdds)
{
    CrcChecker::SetFileEntry("crc/set-only", 1, false);
    EXPECT_FALSE(CrcChecker::HasFileEntry("crc/set-only"));
    CrcChecker::AddFileEntry("crc/a", Crc("one"), false);
    // The second add for the same name is ignored, which is why "one" still matches below.
    // Changing a value takes SetFileEntry, and that in turn ignores names it does not find.
    CrcChecker::AddFileEntry("crc/a", Crc("two"), false);
    EXPECT_TRUE(CrcChecker::DoCrcCheck("crc/a", "one", 3));
    EXPECT_FALSE(CrcChecker::DoCrcCheck("crc/a", "two", 3));
    CrcChecker::SetFileEntry("crc/a", Crc("two"), false);
    EXPECT_TRUE(CrcChecker::DoCrcCheck("crc/a", "two", 3));
}

TEST_F(CrcMaps, StaticListEntriesStartAtZeroAndLoadOrderWins)
{
    // A static map is a bare list of names; the double space, newline and tab show that different
    // whitespace separates them. A dynamic map pairs a name with its CRC in decimal.
    dir.Write("m.crc", "crc/list1  crc/list2\n\tcrc/dyn-and-list\n");
    dir.Write("m.dyn.crc", "crc/dyn-and-list 77\ncrc/dyn1 4000000000\n");
    CrcChecker::AddCrcMap("m.crc", false);
    CrcChecker::AddCrcMap("m.dyn.crc", true);
    EXPECT_TRUE(CrcChecker::HasFileEntry("crc/list1"));
    EXPECT_TRUE(CrcChecker::HasFileEntry("crc/list2"));
    EXPECT_FALSE(CrcChecker::DoCrcCheck("crc/list1", "x", 1)) << "value 0 until the map sets it";
    // The CRC-32 of no bytes is 0, so empty data matches an entry that has no value yet.
    EXPECT_TRUE(CrcChecker::DoCrcCheck("crc/list1", "", 0));
    // The static list was loaded first, so the dynamic map's value for the same name is ignored.
    EXPECT_TRUE(CrcChecker::DoCrcCheck("crc/dyn-and-list", "", 0));

    // A dynamic value above 2^31 reads back exactly: written out again it is the same text.
    CrcChecker::SetDynamicMapFileName("out.dyn.crc");
    // Called directly because setting the file name does not update an entry, and it is updates
    // that otherwise cause the map to be written.
    CrcChecker::_WriteDynamicCrcMap();
    std::string written = vntest::ReadFile(dir / "out.dyn.crc");
    EXPECT_NE(written.find("crc/dyn1 4000000000\n"), std::string::npos) << written;
    EXPECT_EQ(written.find("crc/dyn-and-list"), std::string::npos) << "static entries not written";
}

TEST_F(CrcMaps, MalformedDynamicMapStopsAtTheBadToken)
{
    // The value x12 is not a number, so reading ends there. The entry before it stays, and
    // crc/bad3 is not reached although its own line is well formed.
    dir.Write("bad.dyn.crc", "crc/bad1 5\ncrc/bad2 x12\ncrc/bad3 7\n");
    CrcChecker::AddCrcMap("bad.dyn.crc", true);
    EXPECT_TRUE(CrcChecker::HasFileEntry("crc/bad1"));
    EXPECT_FALSE(CrcChecker::HasFileEntry("crc/bad2"));
    EXPECT_FALSE(CrcChecker::HasFileEntry("crc/bad3"));
    // This is 2^32, one more than the largest 32-bit value, 4294967295.
    dir.Write("over.dyn.crc", "crc/over 4294967296\n");
    CrcChecker::AddCrcMap("over.dyn.crc", true);
    EXPECT_FALSE(CrcChecker::HasFileEntry("crc/over")) << "out of range is not a CRC";
    CrcChecker::AddCrcMap("missing.crc", false); // ignored
}

TEST_F(CrcMaps, DynamicEntryFollowsWritesAndIsSavedInNameOrder)
{
    std::string ten = "0123456789";
    std::string twenty = "abcdefghijklmnopqrst";
    // Added in the order b, a, so that the sorted order expected in the file cannot come from the
    // order of insertion.
    CrcChecker::AddFileEntry("crc/save-b", 0, true);
    CrcChecker::AddFileEntry("crc/save-a", 0, true);
    CrcChecker::UpdateFileEntry("crc/save-b", ten.data(), 10);
    // An update continues the stored CRC and does not replace it: after 10 and then 20 bytes the
    // entry holds the CRC of all 30 joined together.
    CrcChecker::UpdateFileEntry("crc/save-b", twenty.data(), 20);
    EXPECT_TRUE(CrcChecker::DoCrcCheck("crc/save-b", (ten + twenty).data(), 30));
    EXPECT_FALSE(fs.DoesFileExist("saved.dyn.crc")) << "no file name: nothing written";

    CrcChecker::SetDynamicMapFileName("saved.dyn.crc");
    // One update to save-a writes the whole map, so save-b appears in it too, although its updates
    // came before there was a file name.
    CrcChecker::UpdateFileEntry("crc/save-a", "x", 1);
    std::string written = vntest::ReadFile(dir / "saved.dyn.crc");
    std::string a = "crc/save-a " + std::to_string(Crc("x")) + "\n";
    std::string b = "crc/save-b " + std::to_string(Crc(ten + twenty)) + "\n";
    size_t at = written.find(a);
    ASSERT_NE(at, std::string::npos) << written;
    // Looks for the line of b directly behind the line of a, which proves both the order and that
    // nothing stands between them.
    EXPECT_EQ(written.compare(at + a.size(), b.size(), b), 0) << written;
}

TEST_F(CrcMaps, ConcurrentUpdatesLeaveTheLatestMapOnDisk)
{
    // Each update rewrites the whole map file. Writers racing each other once left an older
    // snapshot (or a mix of two) on disk, which flags the written files as corrupt next time.
    constexpr int kThreads = 4;
    constexpr int kUpdates = 100;
    std::string const names[kThreads] = {"crc/race-0", "crc/race-1", "crc/race-2", "crc/race-3"};
    // The entries must exist before the threads start, since an update of a missing name does
    // nothing.
    for (std::string const& name : names)
        CrcChecker::AddFileEntry(name.c_str(), 0, true);
    CrcChecker::SetDynamicMapFileName("race.dyn.crc");
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&names, t] {
            // Every thread writes to a name of its own, so the order of updates within an entry is
            // fixed and its final CRC is predictable, however the threads interleave.
            for (int i = 0; i < kUpdates; ++i)
                CrcChecker::UpdateFileEntry(names[t].c_str(), &i, sizeof i);
        });
    }
    // All 400 updates must be finished before the file is read, and the threads use names by
    // reference.
    for (std::thread& w : writers)
        w.join();
    std::string const written = vntest::ReadFile(dir / "race.dyn.crc");
    for (int t = 0; t < kThreads; ++t) {
        unsigned crc = 0;
        // Repeats one thread's chain of 100 integers to get the value its line must hold. A line
        // with an older value means that a stale snapshot was written last.
        for (int i = 0; i < kUpdates; ++i)
            crc = CrcChecker::CRC32(&i, sizeof i, crc);
        std::string const line = names[t] + " " + std::to_string(crc) + "\n";
        EXPECT_NE(written.find(line), std::string::npos) << written;
    }
}

TEST_F(CrcMaps, UpdateLeavesStaticAndMissingEntriesAlone)
{
    CrcChecker::AddFileEntry("crc/static", Crc("abc"), false);
    // If this update took effect, the entry would no longer match "abc"; static values describe
    // files that are not expected to change.
    CrcChecker::UpdateFileEntry("crc/static", "zzz", 3);
    EXPECT_TRUE(CrcChecker::DoCrcCheck("crc/static", "abc", 3));
    CrcChecker::UpdateFileEntry("crc/missing", "zzz", 3);
    EXPECT_FALSE(CrcChecker::HasFileEntry("crc/missing"));
}

} // namespace
