/*
 * Checks the directory walk of DirHandle on a real temporary tree, and the copy that Fs makes of
 * the data tree in the home folder. FindFirst, or a constructor given a path, loads the first
 * match into the handle's public fields; FindNext overwrites them with the next match and returns
 * false at the end. Entry values must therefore be used before the next call. GetLastError tells
 * why a walk could not start: 2 for a missing folder, 14 for a path that is too long.
 */
#include "support/TempDir.h"
#include "vnf/io/DirHandle.h"
#include "vnf/io/Fs.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

using vnf::fs::DirHandle;

class Enumeration : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Home lies outside the data folder, as on the device.
        fs.SetDataDir((dir.Path() + "/data").c_str());
        fs.SetHomeDir((dir.Path() + "/home").c_str());
        dir.Write("data/tree/a.txt", "aa");
        dir.Write("data/tree/b.bin", "bbbb");
        dir.Write("data/tree/.hidden", "h");
        dir.Write("data/tree/sub/c.txt", "c");
        dir.Write("home/keep", "");
    }

    // FindFirst has already loaded an entry when it returns true, so the name is taken before
    // FindNext is called. A set is used because the file system promises no order.
    std::set<std::string> List(char const* path, unsigned flags)
    {
        std::set<std::string> names;
        DirHandle h;
        for (bool more = h.FindFirst(path, flags); more; more = h.FindNext())
            names.insert(h.name);
        return names;
    }

    vntest::TempDir dir;
    vnf::Fs fs;
};

TEST_F(Enumeration, FlagsChooseFilesDirectoriesOrBothNeverDots)
{
    // Comparing the four calls, bit 0x100 selects files and 0x80 directories; 0x980 has both, and
    // 0x800 alone selects nothing. A name with a leading dot such as .hidden is listed, while "."
    // and ".." are not.
    EXPECT_EQ(List("tree", 0x900), (std::set<std::string>{".hidden", "a.txt", "b.bin"}));
    EXPECT_EQ(List("tree", 0x880), (std::set<std::string>{"sub"}));
    EXPECT_EQ(List("tree", 0x980), (std::set<std::string>{".hidden", "a.txt", "b.bin", "sub"}));
    EXPECT_TRUE(List("tree", 0x800).empty());
}

TEST_F(Enumeration, EntryCarriesPathSizeTimesAndKind)
{
    DirHandle h("tree", 0x980);
    // Without these marks the test would pass when the walk finds nothing, as the checks in the
    // loop would not run.
    bool sawFile = false, sawDir = false;
    // A constructor returns no result, so the error code decides whether a first entry is there to
    // be examined.
    for (bool more = h.GetLastError() == 0; more; more = h.FindNext()) {
        std::string name = h.name;
        EXPECT_EQ(std::string(h.path), dir / ("data/tree/" + name));
        EXPECT_FALSE(h.isHidden);
        if (name == "b.bin") {
            sawFile = true;
            EXPECT_EQ(h.size, 4u);
            EXPECT_FALSE(h.isDir);
            EXPECT_GT(h.modifyTime, 0);
            EXPECT_GT(h.accessTime, 0);
        }
        if (name == "sub") {
            sawDir = true;
            EXPECT_TRUE(h.isDir);
        }
    }
    EXPECT_TRUE(sawFile);
    EXPECT_TRUE(sawDir);
    EXPECT_EQ(std::string(h.GetDirPath()), "tree");
    EXPECT_EQ(h.GetFlag(), 0x980u);
}

TEST_F(Enumeration, SizeBeyondThirtyTwoBitsSaturatesRatherThanWraps)
{
    // Sparse: 4 GiB + 4 bytes, which a plain narrowing would report as 4 bytes.
    std::string const big = dir / "data/huge/big.bin";
    // The file has to exist first, because truncate changes a length but does not create a file.
    dir.Write("data/huge/big.bin", "");
    ASSERT_EQ(::truncate(big.c_str(), (int64_t(1) << 32) + 4), 0);
    DirHandle h("huge", 0x900);
    ASSERT_EQ(h.GetLastError(), 0);
    EXPECT_STREQ(h.name, "big.bin");
    // The real size, 4294967300, is capped at 4294967295, so this value means "at least this
    // large".
    EXPECT_EQ(h.size, 0xFFFFFFFFu);
}

TEST_F(Enumeration, ChildHandleJoinsTheParentPath)
{
    DirHandle parent("tree", 0x880);
    ASSERT_EQ(std::string(parent.name), "sub");
    // The parent still stands on "sub", so its name field is valid here; the child opens
    // "tree/sub".
    DirHandle child(parent, parent.name, 0x900);
    EXPECT_EQ(child.GetLastError(), 0);
    EXPECT_EQ(std::string(child.name), "c.txt");
    EXPECT_FALSE(child.FindNext());
    EXPECT_EQ(std::string(child.path), "") << "the end clears the current path";
}

TEST_F(Enumeration, MissingDirectoryGivesErrorTwo)
{
    DirHandle h;
    EXPECT_FALSE(h.FindFirst("nope", 0x980));
    EXPECT_EQ(h.GetLastError(), 2);
}

TEST_F(Enumeration, OverlongEntryPathGivesErrorFourteen)
{
    // A directory path near the limit: joining any entry name passes 1024 characters.
    vntest::TempDir base;
    fs.SetDataDir(base.Path().c_str());
    std::string rel;
    while (base.Path().size() + rel.size() < 1000)
        rel += (rel.empty() ? "" : "/") + std::string(60, 'd');
    // At its longest the folder path is 1016 characters with the separator, so it can still be
    // opened itself. A slash and the 20-character file name then bring it to 1037.
    rel = rel.substr(0, 1015 - base.Path().size());
    // The cut can fall right behind a separator, which would leave a trailing slash.
    if (rel.back() == '/')
        rel.pop_back();
    base.Write(rel + "/0123456789abcdef.txt", "x");
    DirHandle h;
    EXPECT_FALSE(h.FindFirst(rel.c_str(), 0x980));
    EXPECT_EQ(h.GetLastError(), 14);
}

TEST_F(Enumeration, NameTooLongForFileInfoIsSkipped)
{
    // A name of 70 characters is passed over without an error and the walk goes on, unlike an
    // overlong path, which makes FindFirst fail.
    std::string longName(70, 'n');
    dir.Write("data/long/" + longName, "x");
    dir.Write("data/long/short", "x");
    EXPECT_EQ(List("long", 0x980), (std::set<std::string>{"short"}));
}

TEST_F(Enumeration, UpdateHomeDataDirCopiesTheDataTree)
{
    fs.UpdateHomeDataDir();
    std::string homeData = dir.Path() + "/home/__data__";
    ASSERT_TRUE(fs.DoesFileExist("", 0x2000));
    EXPECT_EQ(vntest::ReadFile(homeData + "/tree/a.txt"), "aa");
    EXPECT_EQ(vntest::ReadFile(homeData + "/tree/b.bin"), "bbbb");
    // The file in the subfolder shows that the copy descends into folders.
    EXPECT_EQ(vntest::ReadFile(homeData + "/tree/sub/c.txt"), "c");
}

} // namespace
