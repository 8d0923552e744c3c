/*
 * Checks how paths resolve against base directories and mounted drives, and how the helpers join
 * and normalize path strings. The fixture fills an Fs with short made-up directories, so each
 * expected path can be worked out by hand. Constructing an Fs is also what makes the vnf::fs free
 * functions use it, so tests of the unregistered state must run with no Fs alive. Most checks are
 * table rows passed through one loop. The limit tests paint their buffers with '#' first, so that
 * a write past the stated size shows.
 */
#include "vnf/io/Fs.h"
#include "vnf/io/Path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using vnf::ios;

// One row of the resolution table. The same path appears in several rows with different flags, so
// failures are reported by label and not by path.
struct ResolveCase {
    char const* label;
    char const* path;
    ios::openflag flags;
    char const* expected;
};

class Resolution : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs.SetDataDir("/x/data");
        // Setting home also derives the home data directory, here "/h/__data__". The home data
        // rows depend on this, since no separate setter is called for it.
        fs.SetHomeDir("/h");
        fs.SetTempDir("/t");
    }
    // Built anew for each test, so drives mounted in one test are not there in the next.
    vnf::Fs fs;
};

TEST_F(Resolution, EachLocationPicksItsBase)
{
    // The location bits have an order of precedence. 0x1000 alone means no base, yet 0x2800 |
    // 0x1000 still lands in home data, so 0x2000 wins over both other bits. With none of these
    // bits set, as in 0x1, the data directory is used just as for 0x801.
    ResolveCase const cases[] = {
        {"data for reading", "textures/a.png", 0x801, "/x/data/textures/a.png"},
        {"location zero is data", "textures/a.png", 0x1, "/x/data/textures/a.png"},
        {"home", "textures/a.png", 0x401, "/h/textures/a.png"},
        {"temporary", "a.txt", 0xC02, "/t/a.txt"},
        {"home data", "a.txt", 0x2001, "/h/__data__/a.txt"},
        {"home data with other bits", "a.txt", 0x2800 | 0x1000, "/h/__data__/a.txt"},
        {"no base", "a.txt", 0x1000, "a.txt"},
        {"already under data", "/x/data/b.bin", 0x801, "/x/data/b.bin"},
        {"drive letter", "C:/a", 0x801, "C:/a"},
        {"absolute without drives", "/etc/passwd", 0x801, "/etc/passwd"},
        {"empty path is the base", "", 0x801, "/x/data"},
    };
    for (ResolveCase const& c : cases) {
        char out[1024];
        ios::openflag got = fs.ResolvePath(c.path, c.flags, out, sizeof(out));
        EXPECT_STREQ(out, c.expected) << c.label;
        EXPECT_EQ(got, c.flags) << c.label << ": empty name map leaves the flags";
    }
}

TEST_F(Resolution, FreeFunctionsForwardToTheRegisteredFs)
{
    char out[1024];
    vnf::fs::ResolvePath("a", 0x401, out, sizeof(out));
    EXPECT_STREQ(out, "/h/a");
    EXPECT_STREQ(vnf::fs::GetHomeDir(), "/h");
    EXPECT_STREQ(vnf::fs::GetTmpDir(), "/t");
    // A directory that was never set reads as an empty string, not as null.
    EXPECT_STREQ(vnf::fs::GetNoCopyDir(), "");
}

// Uses no fixture on purpose: an Fs member would register itself, and the path would then come
// back under its data directory.
TEST(ResolutionWithoutFs, PathsAreUsedUnchanged)
{
    char out[1024];
    EXPECT_EQ(vnf::fs::ResolvePath("rel/a.txt", 0x801, out, sizeof(out)), 0x801u);
    EXPECT_STREQ(out, "rel/a.txt");
}

TEST_F(Resolution, MountedDriveReplacesFirstComponentAndAddsItsFlags)
{
    ASSERT_TRUE(fs.MountDrive("saves", "/mnt/s", 0x40));
    char out[1024];
    // The drive name is replaced first and the base is put in front afterwards: "/saves/slot1.bin"
    // becomes "/mnt/s/slot1.bin", then "/x/data/mnt/s/slot1.bin". The drive's flags are ORed into
    // the caller's, so 0x801 and 0x40 return as 0x841.
    ios::openflag got = fs.ResolvePath("/saves/slot1.bin", 0x801, out, sizeof(out));
    EXPECT_STREQ(out, "/x/data/mnt/s/slot1.bin");
    EXPECT_EQ(got, 0x801u | 0x40u);
    got = fs.ResolvePath("/saves/slot1.bin", 0x401, out, sizeof(out));
    EXPECT_STREQ(out, "/h/mnt/s/slot1.bin");
    // A component that names no drive leaves the path alone.
    got = fs.ResolvePath("/other/x", 0x801, out, sizeof(out));
    EXPECT_STREQ(out, "/other/x");
    EXPECT_EQ(got, 0x801u);
    // The component must be a drive's whole name, not the start of one.
    ASSERT_TRUE(fs.MountDrive("data2", "/mnt/d2", 0x40));
    got = fs.ResolvePath("/save/slot1.bin", 0x801, out, sizeof(out));
    EXPECT_STREQ(out, "/save/slot1.bin");
    EXPECT_EQ(got, 0x801u);
    got = fs.ResolvePath("/data/a.bin", 0x401, out, sizeof(out));
    EXPECT_STREQ(out, "/data/a.bin");
    // "//host/..." has an empty first component, which names no drive.
    got = fs.ResolvePath("//srv/share", 0x801, out, sizeof(out));
    EXPECT_STREQ(out, "//srv/share");
    EXPECT_EQ(got, 0x801u);
    // An empty base matches every path first, so drives never apply without one.
    got = fs.ResolvePath("/saves/slot1.bin", 0x1001, out, sizeof(out));
    EXPECT_STREQ(out, "/saves/slot1.bin");
    EXPECT_EQ(got, 0x1001u);
    EXPECT_STREQ(fs.GetMountedDrive("saves"), "/mnt/s");
    // Lookup also needs the whole name, and a miss gives null, unlike the directory getters.
    EXPECT_EQ(fs.GetMountedDrive("save"), nullptr);
}

TEST_F(Resolution, SeventeenthDriveIsRefusedAndUnmountFillsTheGap)
{
    for (int i = 0; i < 16; ++i) {
        std::string name = "d" + std::to_string(i);
        ASSERT_TRUE(fs.MountDrive(name.c_str(), ("/" + name).c_str(), 0));
    }
    // Sixteen drives fill the table, so d16 is refused until d3 makes room. Finding d15 and d0
    // afterwards shows that removing a drive in the middle loses neither the last one mounted nor
    // the first.
    EXPECT_FALSE(fs.MountDrive("d16", "/d16", 0));
    EXPECT_TRUE(fs.UnmountDrive("d3"));
    EXPECT_EQ(fs.GetMountedDrive("d3"), nullptr);
    EXPECT_STREQ(fs.GetMountedDrive("d15"), "/d15");
    EXPECT_TRUE(fs.MountDrive("d16", "/d16", 0));
    EXPECT_STREQ(fs.GetMountedDrive("d16"), "/d16");
    EXPECT_STREQ(fs.GetMountedDrive("d0"), "/d0");
}

// The result does not say whether the name was found: with "a" mounted, unmounting "zzz" succeeds
// and leaves "a" in place. A caller who needs to know must ask GetMountedDrive.
TEST(Drives, UnmountFailsOnlyWithNoDriveMounted)
{
    vnf::Fs fs;
    EXPECT_FALSE(fs.UnmountDrive("a"));
    ASSERT_TRUE(fs.MountDrive("a", "/a", 0));
    EXPECT_TRUE(fs.UnmountDrive("zzz"));
    EXPECT_STREQ(fs.GetMountedDrive("a"), "/a");
}

TEST(Drives, OverlongNameOrTargetIsRefused)
{
    vnf::Fs fs;
    EXPECT_FALSE(fs.MountDrive("abcdefghijklmnopq", "/a", 0)); // 17 characters
    EXPECT_TRUE(fs.MountDrive("abcdefghijklmnop", "/a", 0));   // 16 characters
    std::string longTarget(1024, 'x');
    EXPECT_FALSE(fs.MountDrive("b", longTarget.c_str(), 0));
}

TEST(ResolutionLimits, ResultLongerThanTheBufferLeavesItEmptyAndUntouchedBeyond)
{
    vnf::Fs fs;
    std::string data(1000, 'd');
    fs.SetDataDir(("/" + data).c_str());
    std::string rel(100, 'r');
    char out[1024 + 16];
    std::memset(out, '#', sizeof(out));
    // The join would need 1 + 1000 + 1 + 100 = 1102 characters, more than the 1024 bytes passed.
    // The 16 bytes behind them are the guard area checked below.
    fs.ResolvePath(rel.c_str(), 0x801, out, 1024);
    EXPECT_STREQ(out, "");
    for (size_t i = 1024; i < sizeof(out); ++i)
        ASSERT_EQ(out[i], '#');

    // Small buffers as well: unchanged paths and drive joins.
    char small[8];
    std::memset(small, '#', sizeof(small));
    // A path that needs no base is still measured: these 11 characters do not fit in 4 bytes, so
    // the result is empty and not cut short.
    fs.ResolvePath("C:/abcdefgh", 0x801, small, 4);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(small[4], '#');
    ASSERT_TRUE(fs.MountDrive("m", "/mnt/a/b/c/d", 0));
    fs.ResolvePath("/m/file", 0x1000, small, 6);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(small[6], '#');
}

// The home directory is stored as given, trailing slash included, while the derived directory is
// joined with a single slash. A null argument keeps the earlier value, so it cannot be used to
// clear a directory.
TEST(HomeDir, SettingHomeSetsHomeDataAndNullChangesNothing)
{
    vnf::Fs fs;
    fs.SetHomeDir("/home/me/");
    EXPECT_STREQ(fs.GetHomeDataDir(), "/home/me/__data__");
    fs.SetHomeDir(nullptr);
    fs.SetDataDir(nullptr);
    fs.SetTempDir(nullptr);
    EXPECT_STREQ(fs.GetHomeDir(), "/home/me/");
    EXPECT_STREQ(fs.GetDataDir(), "");
}

struct JoinCase {
    char const* label;
    // How many of a, b and c count as parts. It changes the result even when the rest are null:
    // "/a" and "b/" give "/a/b" with a count of 2, but "/a/b/" with a count of 3 and a null c.
    unsigned count;
    char const* a;
    char const* b;
    char const* c;
    char const* expected;
};

TEST(JoinPath, OneSlashBetweenPartsAndNoneAtTheEnd)
{
    // The trailing slash is dropped from the last counted part alone. When that part is null or
    // empty there is nothing to trim, and the slash of the part before it survives.
    JoinCase const cases[] = {
        {"three parts", 3, "/a/", "/b", "c", "/a/b/c"},
        {"trailing slash of last part", 2, "/a", "b/", nullptr, "/a/b"},
        {"null and empty parts skipped", 3, nullptr, "", "x", "x"},
        {"slash added", 3, "a", "b", "c", "a/b/c"},
        {"one slash at the seam", 2, "a/", "/b", nullptr, "a/b"},
        {"empty last part keeps the trailing slash", 2, "a/", "", nullptr, "a/"},
        {"null last part keeps the trailing slash", 3, "/a", "b/", nullptr, "/a/b/"},
        {"root alone stays", 1, "/", nullptr, nullptr, "/"},
        {"nothing", 3, nullptr, nullptr, nullptr, ""},
    };
    for (JoinCase const& c : cases) {
        char out[64];
        EXPECT_TRUE(vnf::VJoinPath(out, sizeof(out), c.count, c.a, c.b, c.c)) << c.label;
        EXPECT_STREQ(out, c.expected) << c.label;
    }
}

TEST(JoinPath, ResultLongerThanTheBufferIsRefusedWithoutWritingPastIt)
{
    char out[16];
    std::memset(out, '#', sizeof(out));
    // "abcdef/ghijk" has 12 characters and needs 13 bytes, so a size of 10 refuses it.
    EXPECT_FALSE(vnf::VJoinPath(out, 10, 2, "abcdef", "ghijk"));
    EXPECT_STREQ(out, "");
    for (size_t i = 10; i < sizeof(out); ++i)
        ASSERT_EQ(out[i], '#');
    // Exactly fitting: 9 characters and the terminator.
    EXPECT_TRUE(vnf::VJoinPath(out, 10, 2, "abcd", "efgh"));
    EXPECT_STREQ(out, "abcd/efgh");
}

struct NormalizeCase {
    char const* path;
    char const* expected;
};

TEST(NormalizePath, CollapsesDotsAndSlashes)
{
    // A rooted path cannot climb above its root, so "/../a" is "/a", while a relative one keeps
    // what it cannot cancel: in "a/../../b" the first ".." removes a and the second stays, giving
    // "../b". Exactly two leading slashes are kept, three shrink to one, and an empty path becomes
    // ".".
    NormalizeCase const cases[] = {
        {"a/./b/../c", "a/c"},
        {"../x/..", ".."},
        {"/../a", "/a"},
        {"//srv/a/", "//srv/a"},
        {"", "."},
        {"///a//b", "/a/b"},
        {"/a", "/a"},
        {"../../a", "../../a"},
        {"a/../../b", "../b"},
        {"./a", "a"},
        {"a/b/c/../../d", "a/d"},
        {"/..", "/"},
    };
    for (NormalizeCase const& c : cases) {
        char out[64];
        // A null buffer of size 0 asks for the size needed, terminator included: "a/./b/../c"
        // becomes "a/c" and needs 4. The writing call must return the same number.
        unsigned need = vnf::NormalizePath(nullptr, 0, c.path);
        EXPECT_EQ(need, std::strlen(c.expected) + 1) << c.path;
        EXPECT_EQ(vnf::NormalizePath(out, sizeof(out), c.path), need) << c.path;
        EXPECT_STREQ(out, c.expected) << c.path;
    }
}

TEST(NormalizePath, MoreThanThirtyTwoComponentsAreAllHandled)
{
    std::string path;
    for (int i = 0; i < 40; ++i)
        path += "d" + std::to_string(i) + "/";
    // The two ".." cancel d39 and d38, so d0 to d37 remain, followed by x.
    path += "../../x";
    std::string expected;
    for (int i = 0; i < 38; ++i)
        expected += "d" + std::to_string(i) + "/";
    expected += "x";
    char out[1024];
    vnf::NormalizePath(out, sizeof(out), path.c_str());
    EXPECT_EQ(std::string(out), expected);
}

TEST(NormalizePath, ResultLongerThanTheBufferLeavesItEmpty)
{
    char out[12];
    std::memset(out, '#', sizeof(out));
    // The needed size is returned even when nothing fits, so a caller detects failure by a result
    // larger than its buffer: 9 characters and the terminator are 10, against 8 given.
    EXPECT_EQ(vnf::NormalizePath(out, 8, "abcd/efgh"), 10u);
    EXPECT_STREQ(out, "");
    for (size_t i = 8; i < sizeof(out); ++i)
        ASSERT_EQ(out[i], '#');
    // An empty path turns into ".", which needs 2 bytes, so one byte has room for just the
    // terminator.
    EXPECT_EQ(vnf::NormalizePath(out, 1, ""), 2u);
    EXPECT_STREQ(out, "");
}

TEST(StringHelpers, PrefixDotsAndRuns)
{
    EXPECT_TRUE(vnf::StartsWith("abcabc", "abc"));
    EXPECT_FALSE(vnf::StartsWith("xabc", "abc"));
    EXPECT_TRUE(vnf::StartsWith("abc", ""));
    // Exactly "." and ".." are rejected; a longer name that merely starts with a dot passes.
    EXPECT_FALSE(vnf::IsValidDir("."));
    EXPECT_FALSE(vnf::IsValidDir(".."));
    EXPECT_TRUE(vnf::IsValidDir("..."));
    EXPECT_TRUE(vnf::IsValidDir(".a"));
    EXPECT_STREQ(vnf::FindFirstDifferentOf("///a/b", '/'), "a/b");
    // With no differing character the result points at the terminator and is not null, so it can
    // be read as a string.
    EXPECT_STREQ(vnf::FindFirstDifferentOf("aaa", 'a'), "");
    EXPECT_EQ(vnf::StrLenUntil("abc/def", '/'), 3u);
    EXPECT_EQ(vnf::StrLenUntil("abc", '/'), 3u);
}

} // namespace

namespace {

// The newest Fs answers the free functions, and destroying it hands them back to the one before.
// The inner scope is what makes the destruction happen between the two checks.
TEST(Registration, InnerFsGivesWayToTheOuterOneWhenItGoes)
{
    vnf::Fs outer;
    outer.SetHomeDir("/outer");
    {
        vnf::Fs inner;
        inner.SetHomeDir("/inner");
        EXPECT_STREQ(vnf::fs::GetHomeDir(), "/inner");
    }
    EXPECT_STREQ(vnf::fs::GetHomeDir(), "/outer");
}

} // namespace
