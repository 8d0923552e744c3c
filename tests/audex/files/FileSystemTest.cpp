/*
 * Tests how a file name becomes an open file: pushed directories, archives searched before or
 * after the disk, and reads confined to one member of an archive. The Files fixture installs a
 * real file system over a temporary folder, and most tests write files, open them by name and
 * compare the text that comes back. The last test swaps the static table of I/O functions instead,
 * to make a seek fail on demand, and restores it before it ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "audex/files/CZipReader.h"
#include "audex/files/FileSystemInterface.h"
#include "support/AudexTestSupport.h"
#include "support/TempDir.h"
#include "vntools/SoundArchive.h"

using namespace audex;

namespace {

// The framework binding installed as the engine's file system, rooted in a temporary folder
// (pushed as the current directory so "data/DATA_3" lies inside it).
struct Files : ::testing::Test {
    vntest::TempDir dir;
    FileSystemVNF fs;
    Files()
    {
        FileSystemInterface::SetInstance(&fs);
        // The trailing slash is needed because directory and name are joined as they stand.
        fs.PushDirectory((dir.Path() + "/").c_str());
    }
    // The destructor body runs before the members are destroyed, so the global pointer is cleared
    // while fs still exists.
    ~Files() override { FileSystemInterface::SetInstance(nullptr); }

    std::string ReadAll(FileInterface* f)
    {
        std::string out;
        char buffer[64];
        int n;
        while ((n = f->Read(buffer, 1, sizeof buffer)) > 0)
            out.append(buffer, static_cast<size_t>(n));
        return out;
    }
    std::string Open(char const* name)
    {
        FileInterface* f = fs.OpenFile(name, 6);
        if (!f)
            return "<none>";
        std::string s = ReadAll(f);
        fs.CloseFile(f);
        return s;
    }
};

} // namespace

TEST_F(Files, DirectoriesAreJoinedWithoutASeparator)
{
    dir.Write("sfx/a.ogg", "in sfx");
    dir.Write("sfxa.ogg", "joined");
    // With the slash the name becomes sfx/a.ogg; without it, further down, the same name becomes
    // sfxa.ogg, a different file in the parent folder.
    EXPECT_EQ(fs.PushDirectory((dir.Path() + "/sfx/").c_str()), 0);
    EXPECT_EQ(Open("a.ogg"), "in sfx");
    // PopDirectory answers -1 even when it removes an entry, so what matters is which file opens
    // afterwards.
    EXPECT_EQ(fs.PopDirectory(), -1);
    EXPECT_EQ(fs.PushDirectory((dir.Path() + "/sfx").c_str()), 0);
    EXPECT_EQ(Open("a.ogg"), "joined");
    EXPECT_EQ(fs.PopDirectory(), -1);
    EXPECT_EQ(fs.PushDirectory(nullptr), -1);
    // Back to the root pushed by the fixture; an empty stack stays empty.
    EXPECT_EQ(Open("sfxa.ogg"), "joined");
    fs.PopDirectory();
    EXPECT_EQ(fs.PopDirectory(), -1);
    fs.CloseFile(nullptr);
}

TEST_F(Files, UnsupportedModesOpenNothing)
{
    dir.Write("x.wav", "abc");
    for (int mode : {2, 5, 8, 11, -1})
        EXPECT_EQ(fs.OpenFile("x.wav", mode), nullptr) << mode;
    // The file is there and opens with mode 6, so the refusals above come from the mode alone.
    EXPECT_EQ(Open("x.wav"), "abc");
    EXPECT_EQ(Open("missing.wav"), "<none>");
}

TEST(AudexFileSystem, GetDirectory)
{
    char out[8] = "unset";
    // "a/b/" takes five bytes with its NUL, which fits in 8 but not in 4. When it does not fit,
    // the buffer keeps its old content; when the path has no directory, the buffer becomes an
    // empty string. Both answer -1.
    EXPECT_EQ(FileSystemInterface::GetDirectory(out, 8, "a/b/c.wav"), 0);
    EXPECT_STREQ(out, "a/b/");
    EXPECT_EQ(FileSystemInterface::GetDirectory(out, 4, "a/b/c.wav"), -1);
    EXPECT_STREQ(out, "a/b/");
    EXPECT_EQ(FileSystemInterface::GetDirectory(out, 8, "c.wav"), -1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(FileSystemInterface::GetDirectory(nullptr, 8, "a/"), -1);
}

TEST_F(Files, ArchivesAreSearchedBeforeOrAfterTheDisk)
{
    dir.Write("data/DATA_3", vntools::SoundArchive({{"sfx/both.wav", "from archive 0"},
                                                     {"only0.wav", "zero"}},
                                                    {true}));
    dir.Write("data/DATA_3_1", vntools::SoundArchive({{"only1.wav", "one"}, {"only0.wav", "shadowed"}}));
    dir.Write("both.wav", "from disk");
    dir.Write("disk.wav", "disk only");
    // The name passed in is not the one opened: the archives come from data/DATA_3 and its
    // numbered sibling under the pushed directory. The last argument puts the archives ahead of
    // the disk.
    EXPECT_EQ(fs.SetArchive("ignored", true, true, true), 0);
    EXPECT_TRUE(fs.GetArchive(0)->IsFromTable());
    EXPECT_FALSE(fs.GetArchive(1)->IsFromTable());
    // No third archive was written, yet its slot holds an object that reports itself invalid.
    // Compare a missing first archive, which leaves every slot null.
    EXPECT_FALSE(fs.GetArchive(2)->IsValid());
    // The member is stored as sfx/both.wav but found by its bare name, and the next lookup shows
    // that case is ignored too.
    EXPECT_EQ(Open("both.wav"), "from archive 0");
    EXPECT_EQ(Open("ONLY1.WAV"), "one");
    // Both archives have this name; the lower-numbered one wins.
    EXPECT_EQ(Open("only0.wav"), "zero");
    EXPECT_EQ(Open("disk.wav"), "disk only");
    EXPECT_EQ(fs.SetArchive("ignored", true, true, false), 0);
    // With the order reversed the loose file wins, while names found only in an archive still
    // open.
    EXPECT_EQ(Open("both.wav"), "from disk");
    EXPECT_EQ(Open("only1.wav"), "one");
}

TEST_F(Files, AMissingFirstArchiveLeavesLooseFilesOnly)
{
    dir.Write("data/DATA_3_1", vntools::SoundArchive({{"a.wav", "archived"}}));
    dir.Write("b.wav", "loose");
    test::LogCapture log;
    // The second archive exists but is not used on its own: without the first, the whole set is
    // given up.
    EXPECT_EQ(fs.SetArchive("data/DATA_3", true, true, true), -1);
    EXPECT_TRUE(log.Contains("Could not load file data/DATA_3"));
    for (int i = 0; i < FileSystemInterface::kArchiveCount; ++i)
        EXPECT_EQ(fs.GetArchive(i), nullptr);
    EXPECT_EQ(Open("a.wav"), "<none>");
    EXPECT_EQ(Open("b.wav"), "loose");
}

TEST_F(Files, MemberWindowsReadAndSeekInsideTheMember)
{
    std::string data(100, '\0');
    for (int i = 0; i < 100; ++i)
        data[i] = static_cast<char>(i);
    // The padding member goes in first so that m.bin does not start the archive's data. Each byte
    // of m.bin equals its own offset, so a value read also tells where it was read from.
    dir.Write("data/DATA_3", vntools::SoundArchive({{"pad.bin", std::string(4900, 'p')}, {"m.bin", data}}));
    ASSERT_EQ(fs.SetArchive("", false, true, true), 0);
    FileInterface* f = fs.OpenFile("m.bin", 6);
    ASSERT_NE(f, nullptr);
    // The path reported is the one the name would have on disk, although the bytes come from the
    // archive.
    EXPECT_STREQ(f->GetFilePath(), (dir.Path() + "/m.bin").c_str());
    EXPECT_EQ(f->Write("x", 1, 1), 0);
    int items[4] = {};
    ASSERT_EQ(f->Seek(90, 0), 0);
    // Ten bytes remain after 90, enough for two whole items of four. The two left over are not
    // consumed, so the position is 98 and not 100.
    EXPECT_EQ(f->Read(items, 4, 4), 2);
    EXPECT_EQ(f->Tell(), 98);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(items)[0], 90);
    // The end itself is a valid position; reading there just gives nothing.
    ASSERT_EQ(f->Seek(100, 0), 0);
    EXPECT_EQ(f->Read(items, 4, 1), 0);
    // The rows depend on their order, as each seek starts where the last one left off. A target
    // past the end fails and leaves the position at 100, a target before the start fails and
    // leaves -1, and an unknown origin fails without moving. For example, 50 - 10 gives 40, and 40
    // + 61 = 101 is one too many.
    struct Case {
        int offset, origin, result, position;
    } const cases[] = {
        {101, 0, -1, 100}, {-1, 0, -1, -1}, {-100, 2, 0, 0}, {1, 2, -1, 100}, {-101, 2, -1, -1},
        {50, 0, 0, 50},    {0, 7, -1, 50},  {-10, 1, 0, 40}, {61, 1, -1, 100},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(f->Seek(c.offset, c.origin), c.result) << c.offset << "," << c.origin;
        EXPECT_EQ(f->Tell(), c.position) << c.offset << "," << c.origin;
    }
    ASSERT_EQ(f->Seek(-3, 2), 0);
    unsigned char tail[3];
    EXPECT_EQ(f->Read(tail, 1, 3), 3);
    // Three back from the end of 100 bytes is offset 97, which is also the value stored there.
    EXPECT_EQ(tail[0], 97);
    fs.CloseFile(f);
}

namespace {
// A file system whose archive file refuses every seek that moves past byte 20.
int gSeekLimit = 1 << 30;
int FakeSeek(void*, int offset, int origin) { return origin == 0 && offset <= gSeekLimit ? 0 : -1; }
} // namespace

TEST(AudexFileSystem, AFailedSeekIsReportedAndKeepsTheWindow)
{
    // The table is static and shared by every test in the process, so it is saved here and put
    // back at the end.
    AudexIOFunctions saved = FileSystemInterface::m_IOFunc;
    FileSystemInterface::m_IOFunc = {};
    FileSystemInterface::m_IOFunc.seek = &FakeSeek;
    int handle = 0;
    gSeekLimit = 120;
    {
        // The window covers bytes 100 to 150 of the file. Seeking to 10 asks the file for 110,
        // within the limit of 120. Seeking to 30 asks for 130, which lies inside the window but is
        // refused by the file, so the old position of 10 must survive.
        FileLimited window(&handle, "m", 100, 50);
        EXPECT_EQ(window.Tell(), 0);
        EXPECT_EQ(window.Seek(10, 0), 0);
        EXPECT_EQ(window.Tell(), 10);
        EXPECT_EQ(window.Seek(30, 0), -1);
        EXPECT_EQ(window.Tell(), 10);
    }
    FileSystemInterface::m_IOFunc = saved;
}
