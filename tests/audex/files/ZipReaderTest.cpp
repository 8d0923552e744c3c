/*
 * Checks how CZipReader turns a sound archive into an index, either by walking the member headers
 * or by reading a table stored in the archive. The tests build archive bytes with
 * vntools::SoundArchive, write them to a temporary folder and open them while the fixture's file
 * system is installed as the FileSystemInterface instance. They cover key normalisation, duplicate
 * names, refused compression, damaged input, and the round trip in which ZipTableSerializer
 * appends a table that a second reader then uses.
 */
#include <gtest/gtest.h>

#include <string>

#include "audex/files/CZipReader.h"
#include "audex/files/FileSystemInterface.h"
#include "audex/files/ZipTableSerializer.h"
#include "support/AudexTestSupport.h"
#include "support/TempDir.h"
#include "vntools/SoundArchive.h"

using namespace audex;

namespace {

struct Zip : ::testing::Test {
    vntest::TempDir dir;
    FileSystemVNF fs;
    Zip() { FileSystemInterface::SetInstance(&fs); }
    // The global instance points at fs, a member of this fixture, so it is reset before the
    // members are destroyed.
    ~Zip() override { FileSystemInterface::SetInstance(nullptr); }
    std::string Write(std::string const& bytes) { return dir.Write("archive", bytes); }
};

// The set mixes the awkward cases: upper case in a name, a backslash as separator, two paths
// ending in the same component, two different header signatures, and seven extra bytes that the
// data offset of the last member has to skip.
std::vector<vntools::SoundArchiveMember> Members()
{
    return {{"Music/Theme.OGG", std::string(100, 't')},
            {"dir\\theme.ogg", "backslash"},
            {"a/dup.wav", "first"},
            {"b/dup.wav", "second", 0x05044C51u},
            {"extra.wav", "e", 0x04034B50u, 0, 0, std::string(7, 'x')}};
}

} // namespace

TEST_F(Zip, ScannedAndTabledArchivesGiveTheSameIndex)
{
    // Both passes make the same checks, so an index read from the table may not differ from one
    // built by scanning.
    for (bool withTable : {false, true}) {
        SCOPED_TRACE(withTable ? "table" : "scanned");
        std::vector<int32_t> offsets;
        std::string path = Write(vntools::SoundArchive(Members(), {withTable}, &offsets));
        CZipReader reader(path.c_str(), true, true);
        ASSERT_TRUE(reader.IsValid());
        EXPECT_EQ(reader.IsFromTable(), withTable);
        // Five members leave four keys, because a/dup.wav and b/dup.wav both shorten to dup.wav.
        EXPECT_EQ(reader.getFileCount(), 4);
        int offset = -1, size = -1;
        // getFileInfo normalises the name it is given: folders are dropped, case is folded and a
        // backslash counts as a separator, so all four spellings end at theme.ogg, the first
        // member.
        for (char const* name : {"Theme.ogg", "music/theme.ogg", "other/THEME.ogg", "dir\\theme.ogg"}) {
            ASSERT_TRUE(reader.getFileInfo(name, offset, size)) << name;
            EXPECT_EQ(offset, offsets[0]);
            EXPECT_EQ(size, 100);
        }
        // The later of two members with one last component wins.
        ASSERT_TRUE(reader.getFileInfo("dup.wav", offset, size));
        EXPECT_EQ(offset, offsets[3]);
        ASSERT_TRUE(reader.getFileInfo("extra.wav", offset, size));
        EXPECT_EQ(offset, offsets[4]);
        // A name whose separator is a backslash keeps it in its key; no lookup reaches it.
        EXPECT_NE(reader.FindEntry("dir\\theme.ogg"), nullptr);
        EXPECT_FALSE(reader.getFileInfo("missing", offset, size));
    }
}

TEST_F(Zip, KeepingCaseAndPathsUsesTheWholeName)
{
    std::string path = Write(vntools::SoundArchive(Members()));
    // The first flag folds case and the second drops the path. With both off the five names stay
    // distinct, and a lookup has to match the stored name exactly.
    CZipReader reader(path.c_str(), false, false);
    int offset, size;
    EXPECT_TRUE(reader.getFileInfo("Music/Theme.OGG", offset, size));
    EXPECT_FALSE(reader.getFileInfo("music/theme.ogg", offset, size));
    EXPECT_FALSE(reader.getFileInfo("Theme.OGG", offset, size));
    EXPECT_TRUE(reader.getFileInfo("a/dup.wav", offset, size));
    EXPECT_EQ(reader.getFileCount(), 5);
}

TEST_F(Zip, CompressedMembersAreRefusedAtLookup)
{
    std::vector<vntools::SoundArchiveMember> members = {{"packed.ogg", "zz", 0x04034B50u, 0, 8}};
    for (bool withTable : {false, true}) {
        CZipReader reader(Write(vntools::SoundArchive(members, {withTable})).c_str(), true, true);
        // The capture starts after the reader is built, so the message has to come from the lookup
        // and not from opening the archive.
        test::LogCapture log;
        int offset, size;
        EXPECT_FALSE(reader.getFileInfo("packed.ogg", offset, size));
        EXPECT_TRUE(log.Contains("Archive file packed.ogg has unsupported compression method."));
    }
}

// A bad trailer makes the reader invalid, while a bad member only ends the index: what was read
// before it stays usable. With the third member damaged, for example, two entries remain. Bytes
// that hold no archive at all give a valid reader with no entries.
TEST_F(Zip, DamagedArchives)
{
    auto longName = Members();
    longName[2].tableNameLength = 1024;
    auto negativeName = Members();
    negativeName[1].tableNameLength = -5;
    auto longHeaderName = Members();
    longHeaderName[2].name = std::string(1500, 'n');
    auto hugeHeaderName = Members();
    hugeHeaderName[1].headerNameLength = 0xFFFF;
    struct Case {
        char const* name;
        std::string bytes;
        bool valid;
        int count;
    } const cases[] = {
        {"trailer total 8", vntools::SoundArchive(Members(), {true, 8}), false, 0},
        {"trailer total beyond the file", vntools::SoundArchive(Members(), {true, 1 << 30}), false, 0},
        {"not an archive", std::string(200, 'q'), true, 0},
        {"empty file", "", true, 0},
        {"table name length 1024", vntools::SoundArchive(longName, {true}), true, 2},
        {"table name length negative", vntools::SoundArchive(negativeName, {true}), true, 1},
        {"header name of 1500 bytes", vntools::SoundArchive(longHeaderName), true, 2},
        {"header name length 65535", vntools::SoundArchive(hugeHeaderName), true, 1},
        {"cut inside the second header", vntools::SoundArchive(Members()).substr(0, 150), true, 1},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        CZipReader reader(Write(c.bytes).c_str(), true, true);
        EXPECT_EQ(reader.IsValid(), c.valid);
        EXPECT_EQ(reader.getFileCount(), c.count);
    }
    test::LogCapture log;
    CZipReader missing((dir.Path() + "/none").c_str(), true, true);
    EXPECT_FALSE(missing.IsValid());
    EXPECT_TRUE(log.Contains("Could not load file"));
}

TEST_F(Zip, AnExportedTableReadsBackAsTheScannedIndex)
{
    auto members = Members();
    // A flag other than zero makes the later comparison of generalFlags show that the table really
    // carries the field.
    members[0].flags = 0x0800;
    std::string path = Write(vntools::SoundArchive(members));
    CZipReader scanned(path.c_str(), false, true);
    ASSERT_FALSE(scanned.IsFromTable());
    {
        ZipTableSerializer writer(path.c_str(), AudexZipStream_Append);
        ASSERT_EQ(writer.GetStatus(), 1);
        EXPECT_TRUE(scanned.ExportHeader(writer));
    }
    {
        test::LogCapture log;
        // An archive that already has a table refuses a second one, and the status is -1 instead
        // of 1.
        ZipTableSerializer again(path.c_str(), AudexZipStream_Append);
        EXPECT_EQ(again.GetStatus(), -1);
        EXPECT_TRUE(log.Contains("Could not load file"));
    }
    CZipReader tabled(path.c_str(), false, true);
    ASSERT_TRUE(tabled.IsFromTable());
    ASSERT_EQ(tabled.getFileCount(), scanned.getFileCount());
    for (char const* key : {"Theme.OGG", "dup.wav", "extra.wav", "dir\\theme.ogg"}) {
        SZipFileEntry const* a = scanned.FindEntry(key);
        SZipFileEntry const* b = tabled.FindEntry(key);
        ASSERT_TRUE(a && b) << key;
        EXPECT_EQ(a->fullName, b->fullName);
        EXPECT_EQ(a->pathPart, b->pathPart);
        EXPECT_EQ(a->dataOffset, b->dataOffset);
        EXPECT_EQ(a->header.generalFlags, b->header.generalFlags);
        EXPECT_EQ(a->header.compressionMethod, b->header.compressionMethod);
        EXPECT_EQ(a->header.uncompressedSize, b->header.uncompressedSize);
        EXPECT_EQ(a->header.extraLength, b->header.extraLength);
        // Entries read from a table carry this signature whatever the member's own header holds,
        // so it is checked on the tabled side alone and not compared with the scanned entry.
        EXPECT_EQ(b->header.signature, kZipSignatureAlt);
    }
}

TEST_F(Zip, SerializerReadsOnlyInsideTheTable)
{
    std::string path = Write(vntools::SoundArchive(Members(), {true}));
    ZipTableSerializer reader(path.c_str(), AudexZipStream_Read);
    ASSERT_EQ(reader.GetStatus(), 0);
    int count = 0;
    EXPECT_EQ(reader.ReadInt(count), 1);
    // The table lists all five members; duplicates merge only when the reader builds its index.
    EXPECT_EQ(count, 5);
    EXPECT_EQ(reader.WriteInt(1), 0);
    std::string rest(static_cast<size_t>(reader.GetTableSize()), '\0');
    // Four bytes are already consumed by the count, so asking for the full table size overshoots
    // the end by four. Such a read returns 0 and must not move the position, or the exact read
    // that follows would fail.
    EXPECT_EQ(reader.Read(rest.data(), static_cast<unsigned>(rest.size())), 0u);
    EXPECT_EQ(reader.Read(rest.data(), static_cast<unsigned>(rest.size() - 4)), rest.size() - 4);
    unsigned char byte;
    EXPECT_EQ(reader.ReadByte(byte), 0);
}
