/*
 * Tests the PAK archive reader on archives built in memory. Helpers lay out members and a
 * directory of records, with chosen header values where a test needs damage, and wrap the bytes in
 * a reader that parses the directory when constructed. Tests then look members up by name under
 * the case and path options and read them as windows over the shared archive file. Damage to the
 * directory as a whole leaves no members, while damage to one record drops just that member; both
 * are logged as errors.
 */
#include "lumora/io/CPakReader.h"
#include "lumora/io/CLimitReadFile.h"

#include "ArchiveFixtures.h"
#include "LogCapture.h"
#include "vntools/PakArchive.h"

#include "support/CaseName.h"
#include <gtest/gtest.h>

#include <functional>

using lumora::io::CPakReader;
using lumora::io::IReadFile;
using vntools::ArchiveMember;
using vntools::PakRecord;

namespace {

boost::intrusive_ptr<CPakReader> Reader(std::string const& bytes, bool ignoreCase,
                                        bool ignorePaths)
{
    return boost::intrusive_ptr<CPakReader>(
        new CPakReader(iotest::MemoryFile(bytes), ignoreCase, ignorePaths, false));
}

std::string Archive(std::vector<ArchiveMember> const& members)
{
    std::string out;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns a string.
    EXPECT_TRUE(vntools::WritePakArchive(members, out));
    return out;
}

} // namespace

TEST(PakReader, IgnoringCaseAndPathsFindsByBaseName)
{
    auto reader = Reader(Archive({{"maps/level1.bsp", "bsp"}, {"Sound/Hit.wav", "wav"}}), true,
                         true);
    // The request is reduced like the stored names: the backslash counts as a separator, the
    // directory is dropped and case is ignored, which leaves level1.bsp.
    auto bsp = reader->openFile("Maps\\Level1.BSP");
    ASSERT_TRUE(bsp);
    EXPECT_EQ(iotest::ReadAll(*bsp), "bsp");
    EXPECT_STREQ(bsp->getFileName(), "level1.bsp");
    // The directory is wrong on purpose; with paths ignored it plays no part in the match.
    auto wav = reader->openFile("other/dir/HIT.WAV");
    ASSERT_TRUE(wav);
    EXPECT_EQ(iotest::ReadAll(*wav), "wav");
    int index = reader->findFile("hit.wav");
    ASSERT_GE(index, 0);
    // Ignoring case also lowers the stored full name, while its directory is still kept in spite
    // of the ignored paths.
    EXPECT_EQ(reader->getFileInfo(index)->fullName, "sound/hit.wav");
    EXPECT_EQ(reader->getFileInfo(index)->path, "sound/");
}

// Members are windows over the archive's own handle, read at their offsets in any order.
TEST(PakReader, MembersShareTheArchiveHandle)
{
    auto reader = Reader(Archive({{"a.txt", "alpha"}, {"b.txt", "bravo!"}}), false, false);
    auto a = reader->openFile("a.txt");
    auto b = reader->openFile("b.txt");
    ASSERT_TRUE(a && b);
    // The static_cast relies on openFile handing out CLimitReadFile objects; a different member
    // type would make it undefined.
    for (auto const* m : {&a, &b})
        EXPECT_EQ(static_cast<lumora::io::CLimitReadFile*>(m->get())->getUnderlyingFile(), reader->getArchiveFile());
    // The reads alternate over one handle: "bra" from b, "al" from a, then the rest of each. This
    // works only if each window goes back to its own offset before reading.
    char x[3] = {};
    ASSERT_EQ(b->read(x, 3), 3);
    ASSERT_EQ(a->read(x, 2), 2);
    EXPECT_EQ(std::string(x, 2), "al");
    EXPECT_EQ(iotest::ReadAll(*b), "vo!");
    EXPECT_EQ(iotest::ReadAll(*a), "pha");
}

TEST(PakReader, WithoutOptionsOnlyTheExactNameMatches)
{
    auto reader = Reader(Archive({{"maps/a.txt", "A"}, {"b.txt", "B"}}), false, false);
    EXPECT_FALSE(reader->openFile("a.txt"));
    EXPECT_FALSE(reader->openFile("Maps/a.txt"));
    // Without options a backslash is not turned into a slash either.
    EXPECT_FALSE(reader->openFile("maps\\a.txt"));
    auto a = reader->openFile("maps/a.txt");
    ASSERT_TRUE(a);
    EXPECT_EQ(iotest::ReadAll(*a), "A");
    int ia = reader->findFile("maps/a.txt");
    EXPECT_EQ(reader->getFileInfo(ia)->path, "maps/");
    EXPECT_EQ(reader->getFileInfo(ia)->lookupName, "maps/a.txt");
    int ib = reader->findFile("b.txt");
    ASSERT_GE(ib, 0);
    EXPECT_EQ(reader->getFileInfo(ib)->path, "");
    EXPECT_EQ(reader->getFileInfo(ib)->lookupName, "b.txt");
}

TEST(PakReader, NameOfFiftySixCharactersIsKeptWhole)
{
    // A PAK record has 56 bytes for the name, so this one fills the field and leaves no room for a
    // terminating zero; the reader has to stop at the field's length.
    std::string name(56, 'n');
    auto reader = Reader(Archive({{name, "long"}}), false, false);
    ASSERT_EQ(reader->getFileCount(), 1);
    EXPECT_EQ(reader->getFileInfo(0)->fullName, name);
    auto f = reader->openFile(name.c_str());
    ASSERT_TRUE(f);
    EXPECT_EQ(iotest::ReadAll(*f), "long");
}

TEST(PakReader, NameWhoseOnlySlashLeadsStaysWhole)
{
    auto reader = Reader(Archive({{"/top.txt", "t"}}), false, true);
    ASSERT_EQ(reader->getFileCount(), 1);
    // A slash at index 0 does not split off a directory, even with paths ignored, so the slash
    // stays part of the name to look up.
    EXPECT_EQ(reader->getFileInfo(0)->lookupName, "/top.txt");
    EXPECT_EQ(reader->getFileInfo(0)->path, "");
    EXPECT_TRUE(reader->openFile("/top.txt"));
    EXPECT_FALSE(reader->openFile("top.txt"));
}

TEST(PakReader, DirectoryLengthCountsWholeRecords)
{
    std::string data;
    auto records = vntools::LayOutPakMembers({{"a", "1"}, {"b", "2"}}, data);
    // Records are 64 bytes long and a partial one is ignored: 100 / 64 gives 1 and 63 / 64 gives
    // 0. With the default length both records count.
    EXPECT_EQ(Reader(vntools::AssemblePakArchive(data, records, {}, 100), true, true)
                  ->getFileCount(),
              1);
    EXPECT_EQ(Reader(vntools::AssemblePakArchive(data, records, {}, 63), true, true)
                  ->getFileCount(),
              0);
    EXPECT_EQ(Reader(vntools::AssemblePakArchive(data, records), true, true)->getFileCount(), 2);
}

TEST(PakReader, HeaderTestLooksAtTheFirstTwoBytes)
{
    std::string data;
    auto records = vntools::LayOutPakMembers({{"a", "1"}}, data);
    // "PAXX" passes and "PXXX" does not, so the first two bytes decide. "PK\3\4" is how a ZIP
    // member header starts, which shares the P and must still be refused.
    struct Case {
        char const* tag;
        bool accepted;
    } cases[] = {{"PACK", true}, {"PAXX", true}, {"XAXX", false}, {"PXXX", false},
                 {"PK\3\4", false}};
    for (Case const& c : cases) {
        iotest::LogCapture log;
        auto reader = Reader(vntools::AssemblePakArchive(data, records, {}, {}, c.tag), true, true);
        EXPECT_EQ(reader->getFileCount(), c.accepted ? 1 : 0) << c.tag;
        EXPECT_EQ(log.errors().empty(), c.accepted) << c.tag;
    }
    // The tag's first two bytes are right here, but the header ends after them; a short or empty
    // file gives an empty reader.
    EXPECT_EQ(Reader("PA", true, true)->getFileCount(), 0);
    EXPECT_EQ(Reader("", true, true)->getFileCount(), 0);
}

// One way to damage a two-member archive: build makes the bytes from a good layout, and kept names
// the members that must still open. The records come by value, so a case can edit them without
// affecting the others.
struct PakDamage {
    char const* what;
    std::function<std::string(std::string const& data, std::vector<PakRecord> records)> build;
    std::vector<char const*> kept;
};

std::vector<PakDamage> const& PakDamages()
{
    using vntools::AssemblePakArchive;
    // Built on the first call, so the instantiation, the test names and the tests can ask for it
    // in whatever order.
    static std::vector<PakDamage> const damages = {
        {"huge directory length", [](std::string const& d, std::vector<PakRecord> r) {
             // A multiple of 64, so it claims 33554431 whole records; the length has to be checked
             // against the file before it is used.
             return AssemblePakArchive(d, r, {}, 0x7FFFFFC0);
         }, {}},
        {"negative directory length", [](std::string const& d, std::vector<PakRecord> r) {
             return AssemblePakArchive(d, r, {}, -64);
         }, {}},
        {"negative directory offset", [](std::string const& d, std::vector<PakRecord> r) {
             return AssemblePakArchive(d, r, -12);
         }, {}},
        {"directory offset past the file", [](std::string const& d, std::vector<PakRecord> r) {
             return AssemblePakArchive(d, r, 0x7FFFFFF0);
         }, {}},
        {"directory one record too long", [](std::string const& d, std::vector<PakRecord> r) {
             // Two records take 128 bytes and this claims 192. The whole directory is refused,
             // even though its first two records are good.
             return AssemblePakArchive(d, r, {}, 3 * 64);
         }, {}},
        {"negative member offset", [](std::string const& d, std::vector<PakRecord> r) {
             // From here on the damage sits in one record, and the other member must survive it.
             r[0].offset = -1;
             return AssemblePakArchive(d, r);
         }, {"b"}},
        {"negative member size", [](std::string const& d, std::vector<PakRecord> r) {
             r[1].size = -1;
             return AssemblePakArchive(d, r);
         }, {"a"}},
        {"member past the file", [](std::string const& d, std::vector<PakRecord> r) {
             r[1].offset = 0x7FFFFFF0;
             return AssemblePakArchive(d, r);
         }, {"a"}},
        {"member size overflows", [](std::string const& d, std::vector<PakRecord> r) {
             // Adding a positive offset to this size exceeds a signed 32-bit integer, so an end
             // computed that way could turn negative and pass a simple bounds check.
             r[0].size = 0x7FFFFFFF;
             return AssemblePakArchive(d, r);
         }, {"b"}},
    };
    return damages;
}

// The parameter is an index into PakDamages().
class PakReaderDamage : public ::testing::TestWithParam<int> {};

TEST_P(PakReaderDamage, GivesALoggedErrorAndNoMember)
{
    PakDamage const& damage = PakDamages()[static_cast<std::size_t>(GetParam())];
    SCOPED_TRACE(damage.what);
    std::string data;
    auto records = vntools::LayOutPakMembers({{"a", "alpha"}, {"b", "beta"}}, data);
    iotest::LogCapture log;
    auto reader = Reader(damage.build(data, records), true, true);
    EXPECT_FALSE(log.errors().empty());
    EXPECT_EQ(reader->getFileCount(), static_cast<int>(damage.kept.size()));
    // Both names are tried, so a dropped member must fail to open and a kept one must still read
    // its own content.
    for (char const* name : {"a", "b"}) {
        bool kept = false;
        for (char const* k : damage.kept)
            kept = kept || std::string(k) == name;
        auto member = reader->openFile(name);
        EXPECT_EQ(static_cast<bool>(member), kept) << name;
        if (member) {
            EXPECT_EQ(iotest::ReadAll(*member), std::string(name) == "a" ? "alpha" : "beta");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(All, PakReaderDamage,
                         ::testing::Range(0, static_cast<int>(PakDamages().size())),
                         [](auto const& info) {
                             // Turns the description into a test name, as GoogleTest does not
                             // accept spaces there.
                             return vntest::CaseName(PakDamages()[static_cast<std::size_t>(info.param)].what);
                         });

TEST(PakReader, MembersOfOneArchiveReadIndependently)
{
    auto reader = Reader(Archive({{"x", "xxxxxxxx"}, {"y", "yyyyyyyy"}}), true, true);
    auto x = reader->openFile("x");
    auto y = reader->openFile("y");
    char c = 0;
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(x->read(&c, 1), 1);
        EXPECT_EQ(c, 'x');
        ASSERT_EQ(y->read(&c, 1), 1);
        EXPECT_EQ(c, 'y');
    }
    // x ends after its 8 bytes, although the archive goes on behind it.
    EXPECT_EQ(x->read(&c, 1), 0);
}

TEST(PakReader, NullFileGivesAnEmptyReader)
{
    // A null archive file must leave a usable reader with no members, on which a lookup simply
    // finds nothing.
    CPakReader reader(nullptr, true, true, true);
    EXPECT_EQ(reader.getFileCount(), 0);
    EXPECT_FALSE(reader.openFile("a"));
}
