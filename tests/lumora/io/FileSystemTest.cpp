/*
 * Mounts archives and folders in a virtual file system and checks which source answers a name,
 * along with path helpers, checksums and XML access. Zet and Pak build archive bytes, a DataFolder
 * puts them on disk, the file system mounts them, and Open returns what a name resolves to.
 * Numeric archives are searched first, then pak archives, mounted folders and finally the data
 * folder. The working directory is shared by all file systems, and the checksum table is reached
 * through static calls, so tests can affect each other through both.
 */
#include "lumora/io/CVnfFileSystem.h"

#include "ArchiveFixtures.h"
#include "DataFolder.h"
#include "LogCapture.h"
#include "vnf/io/CrcChecker.h"
#include "vntools/PakArchive.h"
#include "vntools/ZetArchive.h"

#include <gtest/gtest.h>

using lumora::io::CVnfFileSystem;
using lumora::io::IReadFile;
using vntools::ArchiveMember;

namespace {

// Builds a numeric archive in memory. A failure is recorded with EXPECT because ASSERT returns
// without a value and cannot be used in a function that returns a string.
std::string Zet(std::vector<ArchiveMember> const& members)
{
    std::string out;
    EXPECT_TRUE(vntools::WriteZetArchive(members, out));
    return out;
}

std::string Pak(std::vector<ArchiveMember> const& members)
{
    std::string out;
    EXPECT_TRUE(vntools::WritePakArchive(members, out));
    return out;
}

// The marker for a missing file keeps it apart from a file that exists but is empty.
std::string Open(CVnfFileSystem& fs, char const* name)
{
    auto file = fs.createAndOpenFile(name);
    return file ? iotest::ReadAll(*file) : std::string("<none>");
}

// The order here is the mount order, and the shared member test depends on it. DATA_1 comes last
// on purpose of that order, not of its number.
char const* const kDataArchives[] = {"data/DATA_2",   "data/DATA_2_1", "data/DATA_2_2",
                                     "data/DATA_4",   "data/DATA_4_1", "data/DATA_4_2",
                                     "data/DATA_4_3", "data/DATA_4_4", "data/DATA_1"};

} // namespace

// Members of these archives are found by number alone. For k = 0 the member 100.obfs is also
// reached as textures/100.png, and 00500.tex as 500.obfs: folder, extension and leading zeros do
// not matter.
TEST(FileSystem, NineDataArchivesMountInOrderAndOpenByNumberAndName)
{
    iotest::DataFolder data;
    // Archive k holds its own member 100 + k, and every archive holds member 500.
    for (int k = 0; k < 9; ++k) {
        std::string own = std::to_string(100 + k) + ".obfs";
        data.Write(kDataArchives[k], Zet({{own, std::string("own ") + kDataArchives[k]},
                                          {"00500.tex", std::string("shared ") + kDataArchives[k]}}));
    }
    CVnfFileSystem fs(data.Fs());
    for (char const* name : kDataArchives)
        ASSERT_TRUE(fs.addZipFileArchive(name, true, true, 0)) << name;

    for (int k = 0; k < 9; ++k) {
        std::string own = std::to_string(100 + k) + ".obfs";
        EXPECT_EQ(Open(fs, own.c_str()), std::string("own ") + kDataArchives[k]);
        std::string byName = "textures/" + std::to_string(100 + k) + ".png";
        EXPECT_EQ(Open(fs, byName.c_str()), std::string("own ") + kDataArchives[k]);
        EXPECT_TRUE(fs.existFile(own.c_str()));
    }
    // The shared member comes from the first archive that holds it, then the next one.
    for (int k = 0; k < 9; ++k) {
        // In round k the archives before k are already removed, so archive k is the first that
        // still holds 500. Once all nine are gone, nothing is left to answer.
        EXPECT_EQ(Open(fs, "500.obfs"), std::string("shared ") + kDataArchives[k]);
        ASSERT_TRUE(fs.removeFileArchive(kDataArchives[k]));
    }
    EXPECT_EQ(Open(fs, "500.obfs"), "<none>");
}

TEST(FileSystem, FirstOfTwoArchivesHoldingAMemberWinsUntilRemoved)
{
    iotest::DataFolder data;
    data.Write("A.zet", Zet({{"12", "from A"}}));
    data.Write("B.zet", Zet({{"12", "from B"}}));
    CVnfFileSystem fs(data.Fs());
    ASSERT_TRUE(fs.addZipFileArchive("A.zet"));
    ASSERT_TRUE(fs.addZipFileArchive("B.zet"));
    EXPECT_EQ(Open(fs, "x/12.bin"), "from A");
    EXPECT_TRUE(fs.removeFileArchive("A.zet"));
    EXPECT_EQ(Open(fs, "x/12.bin"), "from B");
    // Removing an archive that is no longer mounted reports false and changes nothing.
    EXPECT_FALSE(fs.removeFileArchive("A.zet"));
}

TEST(FileSystem, KindsAreSearchedNumericThenPakThenFolderThenDataFolder)
{
    iotest::DataFolder data;
    data.Write("n.zet", Zet({{"7.txt", "numeric"}}));
    data.Write("p.pak", Pak({{"7.txt", "pak"}}));
    data.Write("mods/7.txt", "folder");
    data.Write("7.txt", "data folder");
    CVnfFileSystem fs(data.Fs());
    // The sources are mounted in the reverse of the search order, so the results show that the
    // kind decides and not the time of mounting.
    ASSERT_TRUE(fs.addFolderFileArchive("mods"));
    ASSERT_TRUE(fs.addPakFileArchive("p.pak"));
    ASSERT_TRUE(fs.addZipFileArchive("n.zet"));
    EXPECT_EQ(Open(fs, "7.txt"), "numeric");
    ASSERT_TRUE(fs.removeFileArchive("n.zet"));
    EXPECT_EQ(Open(fs, "7.txt"), "pak");
    ASSERT_TRUE(fs.removeFileArchive("p.pak"));
    EXPECT_EQ(Open(fs, "7.txt"), "folder");
    auto loose = fs.createAndOpenFile("7.txt");
    ASSERT_TRUE(loose);
    EXPECT_STREQ(loose->getFileName(), "7.txt");
    // The file reports the bare name 7.txt, which on its own would lead to the copy in the data
    // folder. The clone must therefore reopen by full path to get the mounted folder's content.
    EXPECT_EQ(iotest::ReadAll(*loose->clone(false)), "folder");
    // A folder is registered with a trailing slash even when added without one, and removal needs
    // that exact form.
    EXPECT_FALSE(fs.removeFileArchive("mods"));
    ASSERT_TRUE(fs.removeFileArchive("mods/"));
    EXPECT_EQ(Open(fs, "7.txt"), "data folder");
}

TEST(FileSystem, ExistenceFollowsTheSameOrder)
{
    iotest::DataFolder data;
    data.Write("n.zet", Zet({{"3", "x"}}));
    data.Write("p.pak", Pak({{"dir/in.pak", "x"}}));
    data.Write("mods/in.folder", "x");
    data.Write("loose.txt", "x");
    CVnfFileSystem fs(data.Fs());
    fs.addZipFileArchive("n.zet");
    fs.addPakFileArchive("p.pak");
    fs.addFolderFileArchive("mods/");
    EXPECT_TRUE(fs.existFile("a/3.obfs"));
    // Pak lookups ignore both the folder part and letter case, so IN.PAK finds dir/in.pak.
    EXPECT_TRUE(fs.existFile("IN.PAK"));
    EXPECT_TRUE(fs.existFile("in.folder"));
    EXPECT_TRUE(fs.existFile(std::string("loose.txt")));
    EXPECT_FALSE(fs.existFile("nothing.txt"));
    EXPECT_FALSE(fs.existFile("4.obfs"));
}

TEST(FileSystem, ArchiveMayComeFromAnArchiveAddedEarlier)
{
    iotest::DataFolder data;
    data.Write("outer.pak", Pak({{"inner.zet", Zet({{"9", "nested"}})}}));
    CVnfFileSystem fs(data.Fs());
    ASSERT_TRUE(fs.addPakFileArchive("outer.pak"));
    // The inner archive is opened through the file system itself, so the outer one has to be
    // mounted before it.
    ASSERT_TRUE(fs.addZipFileArchive("inner.zet"));
    EXPECT_EQ(Open(fs, "9.bin"), "nested");
}

TEST(FileSystem, MissingArchiveIsNotAdded)
{
    iotest::DataFolder data;
    CVnfFileSystem fs(data.Fs());
    EXPECT_FALSE(fs.addZipFileArchive("none.zet"));
    EXPECT_FALSE(fs.addPakFileArchive("none.pak"));
    // An unknown archive name releases nothing and gives 0.
    EXPECT_EQ(fs.releaseUnusedPoolHandles("none.zet"), 0);
    EXPECT_FALSE(fs.createAndOpenFile("none.txt"));
    EXPECT_FALSE(fs.createAndWriteTempFile());
}

TEST(FileSystem, ArchiveWithoutTableIsKeptButOpensNothing)
{
    iotest::DataFolder data;
    data.Write("junk.zet", "not an archive at all");
    CVnfFileSystem fs(data.Fs());
    iotest::LogCapture log;
    // An existing file without a valid table is mounted with a logged error, while a missing file
    // is refused. Success here therefore does not mean that the archive has members, and it still
    // has to be removed by name.
    EXPECT_TRUE(fs.addZipFileArchive("junk.zet"));
    EXPECT_FALSE(log.errors().empty());
    EXPECT_EQ(Open(fs, "0"), "<none>");
    EXPECT_TRUE(fs.removeFileArchive("junk.zet"));
}

TEST(FileSystem, PooledArchiveReleasesSpareHandles)
{
    iotest::DataFolder data;
    data.Write("p.zet", Zet({{"1", "one"}, {"2", "two"}, {"3", "three"}}));
    CVnfFileSystem fs(data.Fs());
    ASSERT_TRUE(fs.addZipFileArchive("p.zet", true, true, 1));
    {
        auto a = fs.createAndOpenFile("1");
        auto b = fs.createAndOpenFile("2");
        auto c = fs.createAndOpenFile("3");
        // The members are read in a different order from the one they were opened in, so each
        // needs its own position in the archive.
        EXPECT_EQ(iotest::ReadAll(*c), "three");
        EXPECT_EQ(iotest::ReadAll(*a), "one");
    }
    auto a = fs.createAndOpenFile("1");
    auto b = fs.createAndOpenFile("2");
    // Three handles were needed at once in the block above and two are in use again, so one is
    // spare. A second call finds none, and the members still open keep working.
    EXPECT_EQ(fs.releaseUnusedPoolHandles("p.zet"), 1);
    EXPECT_EQ(fs.releaseUnusedPoolHandles(), 0);
    EXPECT_EQ(iotest::ReadAll(*b), "two");
}

TEST(FileSystem, CorruptedFileIsRefusedAndLogged)
{
    iotest::DataFolder data;
    data.Write("crc_good.bin", "hello");
    data.Write("crc_bad.bin", "hellO");
    unsigned crc = vnf::CrcChecker::CRC32("hello", 5, 0);
    vnf::CrcChecker::AddFileEntry("crc_good.bin", crc, false);
    // Both entries hold the checksum of "hello", so the file with the capital O does not match. It
    // is refused with a null pointer and exactly one error naming it.
    vnf::CrcChecker::AddFileEntry("crc_bad.bin", crc, false);
    CVnfFileSystem fs(data.Fs());
    iotest::LogCapture log;
    EXPECT_EQ(Open(fs, "crc_good.bin"), "hello");
    EXPECT_TRUE(log.errors().empty());
    EXPECT_FALSE(fs.createAndOpenFile("crc_bad.bin"));
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find("Corrupted file"), std::string::npos);
    EXPECT_NE(log.errors()[0].find("crc_bad.bin"), std::string::npos);
}

// Both slash kinds separate folders, and the cut is made at the last dot of the final part. A dot
// in a folder name is ignored, and .hidden becomes empty because its last dot is its first
// character.
TEST(FileSystem, BaseNames)
{
    iotest::DataFolder data;
    CVnfFileSystem fs(data.Fs());
    struct Case {
        char const* path;
        bool keep;
        char const* base;
    } cases[] = {
        {"dir/file.tar.gz", false, "file.tar"}, {"dir/file.tar.gz", true, "file.tar.gz"},
        {"dir.old/file", false, "file"},        {"plain", false, "plain"},
        {"a\\b/c.d", false, "c"},               {"a/b\\c.d", true, "c.d"},
        {"name.ext", false, "name"},            {"", false, ""},
        {"dir/", false, ""},                    {".hidden", false, ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(fs.getFileBasename(c.path, c.keep), c.base) << c.path;
}

TEST(FileSystem, FolderParts)
{
    iotest::DataFolder data;
    CVnfFileSystem fs(data.Fs());
    // The cut is at the last separator of either kind. Without one the answer is a dot, while a
    // separator at the very start leaves an empty string.
    EXPECT_EQ(fs.getFileDir("a/b\\c.txt"), "a/b");
    EXPECT_EQ(fs.getFileDir("c.txt"), ".");
    EXPECT_EQ(fs.getFileDir(""), ".");
    EXPECT_EQ(fs.getFileDir("/x"), "");
}

TEST(FileSystem, AbsolutePathOfANumericMemberIsTheArgument)
{
    iotest::DataFolder data;
    data.Write("n.zet", Zet({{"12", "x"}}));
    data.Write("p.pak", Pak({{"Dir/Thing.TXT", "x"}}));
    CVnfFileSystem fs(data.Fs());
    fs.addZipFileArchive("n.zet");
    fs.addPakFileArchive("p.pak");
    // The result depends on where the name is found: a numeric member gives the argument
    // unchanged, a pak member its bare lower-case name, and anything else a cleaned path below the
    // data folder.
    EXPECT_EQ(fs.getAbsolutePath("a\\b\\12.bin"), "a\\b\\12.bin");
    EXPECT_EQ(fs.getAbsolutePath("other/thing.txt"), "thing.txt");
    EXPECT_EQ(fs.getAbsolutePath("x/./y.txt"), data.Path() + "/x/y.txt");
}

TEST(FileSystem, ConstructionEmptiesTheWorkingDirectory)
{
    iotest::DataFolder data;
    CVnfFileSystem first(data.Fs());
    EXPECT_TRUE(first.changeWorkingDirectoryTo("levels"));
    EXPECT_STREQ(first.getWorkingDirectory(), "levels");
    // A path of 1024 characters is refused and the earlier directory stays in force.
    EXPECT_FALSE(first.changeWorkingDirectoryTo(std::string(1024, 'x').c_str()));
    EXPECT_STREQ(first.getWorkingDirectory(), "levels");
    // Building another file system resets the directory of those already in use, so a directory
    // has to be set after the last construction.
    CVnfFileSystem second(data.Fs());
    EXPECT_STREQ(first.getWorkingDirectory(), "");
}

TEST(FileSystem, XmlReaderOfAMissingFileIsNull)
{
    iotest::DataFolder data;
    CVnfFileSystem fs(data.Fs());
    EXPECT_FALSE(fs.createXMLReader("missing.xml"));
    EXPECT_FALSE(fs.createXMLReaderUTF8("missing.xml"));
    EXPECT_FALSE(fs.createXMLReader(boost::intrusive_ptr<IReadFile>()));
    data.Write("doc.xml", "<a/>");
    EXPECT_TRUE(fs.createXMLReaderUTF8("doc.xml"));
    // The writer is returned although its folder does not exist, so a non-null pointer does not
    // show that the file could be opened.
    EXPECT_TRUE(fs.createXMLWriter("folder/that/is/missing.xml"));
}

TEST(FileSystem, MemoryFileOfNullBlockIsNull)
{
    iotest::DataFolder data;
    CVnfFileSystem fs(data.Fs());
    EXPECT_FALSE(fs.createMemoryReadFile(nullptr, 4, "m", false));
    char block[4] = {1, 2, 3, 4};
    // The block lives on the stack, so the last argument must be false to keep the file from
    // freeing it.
    auto file = fs.createMemoryReadFile(block, 4, "m", false);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getSize(), 4);
}

TEST(FileSystem, EmptyAttributesAreCreated)
{
    iotest::DataFolder data;
    CVnfFileSystem fs(data.Fs());
    auto attributes = fs.createEmptyAttributes(nullptr);
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->getAttributeCount(), 0);
}

TEST(FileSystem, ArchiveSignatureIsTestedByName)
{
    iotest::DataFolder data;
    data.Write("sig.zet", Zet({{"1", "one"}}));
    data.Write("sig.pak", Pak({{"1", "one"}}));
    EXPECT_TRUE(lumora::io::CZipReader::isValid("sig.zet"));
    // A wrong signature and a missing file give the same answer, so false does not tell which it
    // was.
    EXPECT_FALSE(lumora::io::CZipReader::isValid("sig.pak"));
    EXPECT_FALSE(lumora::io::CZipReader::isValid("none.zet"));
    lumora::io::CZipReader byName("sig.zet", true, true, 0, true);
    EXPECT_EQ(byName.getFileCount(), 1);
}
