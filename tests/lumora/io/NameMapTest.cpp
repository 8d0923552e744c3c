#include "lumora/io/CVnfFileSystem.h"
#include "lumora/io/CVnfReadFile.h"

#include "ArchiveFixtures.h"
#include "DataFolder.h"
#include "LogCapture.h"
#include "vnf/io/NameMap.h"
#include "vntools/CrcLists.h"
#include "vntools/NameMapFile.h"
#include "vntools/ZetArchive.h"

#include <gtest/gtest.h>

using lumora::io::CVnfFileSystem;
using lumora::io::CVnfReadFile;

// The engine's name map is class-wide and never emptied, so every test uses names of its own.
namespace {

// Used both to build the map images and to load them; a map loads only when the two keys agree.
constexpr std::uint8_t kKey = 77;

// The hex escape ends before the P, which is not a hex digit, so the first byte is 0x89 and the
// next three are the letters PNG.
std::string const kContent = "\x89PNG content of the texture";

} // namespace

TEST(NameMap, MappedNameOpensTheStoredFileWithItsHeaderRestored)
{
    iotest::DataFolder data;
    data.Write("s/abc", vntools::StoredMappedFile(kContent));
    // Differs from the mapped name in case alone, to show that the map lookup is case-sensitive.
    data.Write("nm1/A.tex", "other case");
    data.Write("maps/one.map", vntools::NameMapImage({{"s/abc", "nm1/a.tex", kContent}}, kKey));
    CVnfFileSystem fs(data.Fs());
    ASSERT_TRUE(fs.addObfuscationFileMap("maps/one.map", kKey, ""));

    // The map holds the name without the leading "./", so the prefix must be removed before the
    // lookup.
    auto file = fs.createAndOpenFile("./nm1/a.tex");
    ASSERT_TRUE(file);
    auto* disk = dynamic_cast<CVnfReadFile*>(file.get());
    ASSERT_NE(disk, nullptr);
    EXPECT_TRUE(disk->isMapped());
    EXPECT_EQ(iotest::ReadAll(*file), kContent);
    // The full path names the stored file, not the public name that was asked for.
    EXPECT_EQ(std::string(file->getFullPath()), data.Path() + "/s/abc");

    auto other = fs.createAndOpenFile("nm1/A.tex");
    ASSERT_TRUE(other);
    EXPECT_FALSE(dynamic_cast<CVnfReadFile*>(other.get())->isMapped());
    EXPECT_EQ(iotest::ReadAll(*other), "other case");
}

TEST(NameMap, HeaderIsRestoredHoweverTheReadsAreCut)
{
    iotest::DataFolder data;
    data.Write("s/cut", vntools::StoredMappedFile(kContent));
    data.Write("maps/cut.map", vntools::NameMapImage({{"s/cut", "nm2/cut.tex", kContent}}, kKey));
    CVnfFileSystem fs(data.Fs());
    ASSERT_TRUE(fs.addObfuscationFileMap("maps/cut.map", kKey, ""));
    auto whole = fs.createAndOpenFile("nm2/cut.tex");
    auto bytewise = fs.createAndOpenFile("nm2/cut.tex");
    ASSERT_TRUE(whole && bytewise);
    char a[16] = {}, b[16] = {};
    ASSERT_EQ(whole->read(a, 16), 16);
    // With single-byte reads, restoring the header has to follow the file position; code that
    // patched the start of each buffer would pass the 16-byte read and fail here.
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(bytewise->read(b + i, 1), 1);
    EXPECT_EQ(std::string(a, 16), std::string(b, 16));
    EXPECT_EQ(std::string(a, 16), kContent.substr(0, 16));
    // From the middle of the header, and through the reader thread.
    bytewise->seek(2, false);
    char c[3] = {};
    ASSERT_EQ(bytewise->read(c, 3), 3);
    // Bytes 2 to 4 are "NG ", so a read that starts inside the header must not restore it from its
    // first byte.
    EXPECT_EQ(std::string(c, 3), kContent.substr(2, 3));
}

TEST(NameMap, WorkingDirectoryIsDroppedBeforeTheLookup)
{
    iotest::DataFolder data;
    data.Write("s/wd", vntools::StoredMappedFile(kContent));
    data.Write("maps/wd.map", vntools::NameMapImage({{"s/wd", "wd.tex", kContent}}, kKey));
    CVnfFileSystem fs(data.Fs());
    ASSERT_TRUE(fs.addObfuscationFileMap("maps/wd.map", kKey, ""));
    fs.changeWorkingDirectoryTo("nm3");
    // With nm3 as working directory this name shrinks to wd.tex, which is the name in the map.
    auto file = fs.createAndOpenFile("nm3/wd.tex");
    ASSERT_TRUE(file);
    EXPECT_EQ(iotest::ReadAll(*file), kContent);
    fs.changeWorkingDirectoryTo("");
}

TEST(NameMap, CrcOfAListedMappedFileIsChecked)
{
    iotest::DataFolder data;
    data.Write("s/crc_ok", vntools::StoredMappedFile(kContent));
    std::string bad = vntools::StoredMappedFile(kContent);
    // Flips one bit of the stored file. Both map entries are built from the intact content, so
    // just this file disagrees with its entry.
    bad[10] ^= 1;
    data.Write("s/crc_bad", bad);
    data.Write("maps/crc.map", vntools::NameMapImage({{"s/crc_ok", "nm4/ok.tex", kContent},
                                                      {"s/crc_bad", "nm4/bad.tex", kContent}},
                                                     kKey));
    // The list is found by the map's name plus ".crc" and holds public names, not stored ones.
    data.Write("maps/crc.map.crc", vntools::CrcListText({"nm4/ok.tex", "nm4/bad.tex"}));
    CVnfFileSystem fs(data.Fs());
    ASSERT_TRUE(fs.addObfuscationFileMap("maps/crc.map", kKey, ""));
    iotest::LogCapture log;
    auto ok = fs.createAndOpenFile("nm4/ok.tex");
    ASSERT_TRUE(ok);
    EXPECT_EQ(iotest::ReadAll(*ok), kContent);
    // A mismatch already refuses the open, so no damaged bytes reach the caller; the single logged
    // error carries the public name.
    EXPECT_FALSE(fs.createAndOpenFile("nm4/bad.tex"));
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find("nm4/bad.tex"), std::string::npos);
}

TEST(NameMap, WrongKeyShortMarkerOrMissingMapAreRefused)
{
    iotest::DataFolder data;
    data.Write("maps/key.map", vntools::NameMapImage({{"s/k", "nm5/k.tex", "k"}}, kKey));
    std::string text = "s/k nm5/short.tex 0\n";
    // Leaves off the marker's last byte. The image is then scrambled with the right key, so the
    // marker is the one reason to refuse it.
    text.append(vnf::kNameMapMarker, vnf::kNameMapMarkerSize - 1);
    std::vector<std::uint8_t> image(text.begin(), text.end());
    vnf::ScrambleNameMap(image.data(), image.size(), kKey);
    data.Write("maps/short.map", std::string(image.begin(), image.end()));
    data.Write("maps/tiny.map", "ab");
    data.Write("s/k", vntools::StoredMappedFile("k"));
    data.Write("nm5/k.tex", "unmapped");
    CVnfFileSystem fs(data.Fs());
    EXPECT_FALSE(fs.addObfuscationFileMap("maps/key.map", kKey + 1, ""));
    EXPECT_FALSE(fs.addObfuscationFileMap("maps/key.map", 0, ""));
    EXPECT_FALSE(fs.addObfuscationFileMap("maps/short.map", kKey, ""));
    EXPECT_FALSE(fs.addObfuscationFileMap("maps/tiny.map", kKey, ""));
    EXPECT_FALSE(fs.addObfuscationFileMap("maps/none.map", kKey, ""));
    // A refused map must leave no entries behind: had key.map been taken, this name would lead to
    // s/k and read "k".
    EXPECT_EQ(iotest::ReadAll(*fs.createAndOpenFile("nm5/k.tex")), "unmapped");
}

TEST(NameMap, LoadingTwiceChangesNothing)
{
    iotest::DataFolder data;
    data.Write("s/twice", vntools::StoredMappedFile(kContent));
    data.Write("maps/twice.map",
               vntools::NameMapImage({{"s/twice", "nm6/twice.tex", kContent}}, kKey));
    CVnfFileSystem fs(data.Fs());
    ASSERT_TRUE(fs.addObfuscationFileMap("maps/twice.map", kKey, ""));
    // The size is compared before and after because entries from other tests in the same process
    // may already be counted.
    auto size = CVnfFileSystem::ObfuscationMap().size();
    ASSERT_TRUE(fs.addObfuscationFileMap("maps/twice.map", kKey, ""));
    EXPECT_EQ(CVnfFileSystem::ObfuscationMap().size(), size);
    EXPECT_EQ(CVnfFileSystem::ObfuscationMap().at("nm6/twice.tex"), "s/twice");
}

TEST(NameMap, MapMayComeFromAnArchive)
{
    iotest::DataFolder data;
    data.Write("s/arch", vntools::StoredMappedFile(kContent));
    std::string zet;
    // The member is called 31.map but is asked for below as x/31.map, so it is found by its base
    // name.
    ASSERT_TRUE(vntools::WriteZetArchive(
        {{"31.map", vntools::NameMapImage({{"s/arch", "nm7/arch.tex", kContent}}, kKey)}}, zet));
    data.Write("maps.zet", zet);
    CVnfFileSystem fs(data.Fs());
    ASSERT_TRUE(fs.addZipFileArchive("maps.zet"));
    ASSERT_TRUE(fs.addObfuscationFileMap("x/31.map", kKey, ""));
    EXPECT_EQ(iotest::ReadAll(*fs.createAndOpenFile("nm7/arch.tex")), kContent);
}
