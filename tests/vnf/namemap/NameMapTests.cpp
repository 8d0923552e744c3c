// Its own program: the framework's name map is process-wide and only grows, so loading one
// would change resolution for every other test.
#include "support/TempDir.h"
#include "vnf/io/CrcChecker.h"
#include "vnf/io/FileStream.h"
#include "vnf/io/Fs.h"
#include "vnf/io/NameMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vnf::ios;
using vnf::NameMapRecord;

std::string Text(std::vector<uint8_t> const& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST(NameMapFormat, PackedMapUnpacksWithItsKeyOnly)
{
    std::vector<NameMapRecord> records = {{"s/abc", "data/a.tex", 0xDEADBEEFu},
                                          {"s/def", "b.tex", 5}};
    std::vector<uint8_t> packed = vnf::PackNameMap(records, 0x3D);
    EXPECT_EQ(Text(packed).find("data/a.tex"), std::string::npos) << "stored scrambled";

    // The unpack call takes a writable buffer, so each attempt gets a fresh copy and packed stays
    // intact for the wrong keys below.
    std::vector<uint8_t> copy = packed;
    std::string_view text;
    ASSERT_TRUE(vnf::UnpackNameMap(copy.data(), copy.size(), 0x3D, text));
    // The view owns no bytes, so the records are read out of it before copy is assigned again.
    std::vector<NameMapRecord> back = vnf::ReadNameMapRecords(text);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].stored, "s/abc");
    EXPECT_EQ(back[0].requested, "data/a.tex");
    // 0xDEADBEEF is above the signed 32-bit range, so its decimal form is -559038737, and
    // converting that back to unsigned gives the same bits.
    EXPECT_EQ(back[0].crc, 0xDEADBEEFu) << "negative decimal keeps its bit pattern";
    EXPECT_EQ(back[1].crc, 5u);

    // 0x3C differs from the right key 0x3D in a single bit; 0x00 and 0xFF are the ends of the byte
    // range.
    for (uint8_t key : {0x3C, 0x01, 0xFF, 0x00}) {
        copy = packed;
        EXPECT_FALSE(vnf::UnpackNameMap(copy.data(), copy.size(), key, text)) << int(key);
    }
}

TEST(NameMapFormat, MarkerMustBeWholeAndAtTheEnd)
{
    std::string plain = std::string("a b 1\n") + vnf::kNameMapMarker;
    // With cut 1 the last character of the marker is gone, so the unpack must fail although the
    // key is right.
    for (size_t cut : {size_t(0), size_t(1)}) {
        std::string shown = plain.substr(0, plain.size() - cut);
        std::vector<uint8_t> bytes(shown.begin(), shown.end());
        vnf::ScrambleNameMap(bytes.data(), bytes.size(), 9);
        std::string_view text;
        EXPECT_EQ(vnf::UnpackNameMap(bytes.data(), bytes.size(), 9, text), cut == 0) << cut;
    }
    std::vector<uint8_t> tiny = {1, 2, 3, 4, 5};
    std::string_view text;
    EXPECT_FALSE(vnf::UnpackNameMap(tiny.data(), tiny.size(), 9, text));
}

TEST(NameMapFormat, ReadingStopsAtABadOrIncompleteRecord)
{
    // The x stands where the second record's number belongs. Reading stops there, so the
    // well-formed third record is not counted: 1, not 2.
    EXPECT_EQ(vnf::ReadNameMapRecords("a b 1 c d x e f 3").size(), 1u);
    EXPECT_EQ(vnf::ReadNameMapRecords("a b 1\nc d").size(), 1u);
    // The largest number accepted is 2147483647; a CRC with all bits set has to be written as -1.
    EXPECT_EQ(vnf::ReadNameMapRecords("a b 4294967295").size(), 0u) << "not a signed 32-bit";
    EXPECT_EQ(vnf::ReadNameMapRecords("  \n\t").size(), 0u);
}

TEST(HeaderScrambling, RestoreUndoesScrambleWhateverTheCut)
{
    std::vector<uint8_t> plain = {10, 20, 30, 40, 50, 60};
    std::vector<uint8_t> stored = plain;
    vnf::ScrambleHeader(stored.data(), stored.size(), 0);
    EXPECT_EQ(stored[4], 50);
    // A read may begin anywhere in a file, so a piece is restored by the offset of its first byte.
    // At start 4 the piece begins with the byte that was stored unchanged, and restoring must
    // leave it alone.
    for (size_t start = 0; start < plain.size(); ++start) {
        std::vector<uint8_t> piece(stored.begin() + start, stored.end());
        vnf::RestoreScrambledHeader(piece.data(), piece.size(), start);
        EXPECT_TRUE(std::equal(piece.begin(), piece.end(), plain.begin() + start)) << start;
    }
}

// Builds the directory, the Fs and the packed maps once for the suite and shares them through
// static members, because SetUpTestSuite is itself static.
class FrameworkNameMap : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        data = new vntest::TempDir;
        fs = new vnf::Fs;
        fs->SetDataDir(data->Path().c_str());

        content = "MAPPED FILE CONTENT";
        std::string stored = content;
        vnf::ScrambleHeader(reinterpret_cast<uint8_t*>(stored.data()), stored.size(), 0);
        data->Write("s/abc", stored);
        data->Write("s/bad", stored);
        // The CRC is taken over the plain content, not over the scrambled bytes written to disk,
        // so a match requires the header to be restored first.
        unsigned crc = vnf::CrcChecker::CRC32(content.data(), int(content.size()), 0);
        // Both stored files hold the same bytes; only the CRC recorded for bad.tex is off by one,
        // so nothing but the checksum can refuse it.
        std::vector<NameMapRecord> records = {{"s/abc", "a.tex", crc},
                                              {"s/bad", "bad.tex", crc + 1}};
        std::vector<uint8_t> map = vnf::PackNameMap(records, 0x5C);
        data->Write("files.map", Text(map));
        // This list names listed-only.tex, for which files.map has no record.
        data->Write("files.map.crc", "a.tex bad.tex listed-only.tex\n");
        data->Write("other.map", Text(vnf::PackNameMap({{"s/zzz", "z.tex", 0}}, 0x11)));
    }
    static void TearDownTestSuite()
    {
        // The Fs goes first, so the directory it was pointed at outlives it.
        delete fs;
        delete data;
    }

    static vntest::TempDir* data;
    static vnf::Fs* fs;
    static std::string content;
};

vntest::TempDir* FrameworkNameMap::data = nullptr;
vnf::Fs* FrameworkNameMap::fs = nullptr;
std::string FrameworkNameMap::content;

TEST_F(FrameworkNameMap, LoadingResolvingAndOpeningThroughTheMap)
{
    char out[1024];
    // This has to run before files.map is loaded, after which a.tex resolves to its stored name.
    EXPECT_EQ(fs->ResolvePath("a.tex", 0x801, out, sizeof(out)), 0x801u) << "empty map";
    EXPECT_EQ(std::string(out), *data / "a.tex");

    EXPECT_FALSE(fs->LoadObfuscationMap("missing.map", 0x5C));
    EXPECT_FALSE(fs->LoadObfuscationMap("other.map", 0x12)) << "wrong key";
    // A load refused for its key must add no records, so z.tex still resolves to its plain path
    // with unchanged flags.
    EXPECT_EQ(fs->ResolvePath("z.tex", 0x801, out, sizeof(out)), 0x801u);
    ASSERT_TRUE(fs->LoadObfuscationMap("files.map", 0x5C));
    ASSERT_TRUE(fs->LoadObfuscationMap("files.map", 0x5C)) << "loading again changes nothing";

    // A mapped name returns with 0xC000 added to the flags, 0x801 becoming 0xC801. A leading dot,
    // a backslash and the full path all lead to the same record, but letter case counts, so A.tex
    // stays unmapped.
    struct Case {
        std::string path;
        ios::openflag flags;
        std::string expected;
    } const cases[] = {
        {"a.tex", 0x801u | 0xC000u, *data / "s/abc"},
        {"./a.tex", 0x801u | 0xC000u, *data / "s/abc"},
        {".\\a.tex", 0x801u | 0xC000u, *data / "s/abc"},
        {*data / "a.tex", 0x801u | 0xC000u, *data / "s/abc"},
        {"A.tex", 0x801u, *data / "A.tex"},
        {"z.tex", 0x801u, *data / "z.tex"},
    };
    for (Case const& c : cases) {
        ios::openflag got = fs->ResolvePath(c.path.c_str(), 0x801, out, sizeof(out));
        EXPECT_EQ(got, c.flags) << c.path;
        EXPECT_EQ(std::string(out), c.expected) << c.path;
    }

    // The mapped file opens under its stored name, passes its CRC and reads back restored.
    vnf::FileStream good("a.tex", 0x801);
    ASSERT_TRUE(good.IsOpened());
    std::string got(content.size(), '\0');
    ASSERT_EQ(good.Read(got.data(), unsigned(got.size())), int(got.size()));
    EXPECT_EQ(got, content);

    vnf::FileStream bad;
    EXPECT_FALSE(bad.Open("bad.tex", 0x801));
    EXPECT_EQ(bad.GetLastError(), 1);

    // Listed but not in the map: no value, no mark, so the plain open of it is not checked.
    EXPECT_TRUE(vnf::CrcChecker::HasFileEntry("listed-only.tex"));
    data->Write("listed-only.tex", "x");
    vnf::FileStream listed("listed-only.tex", 0x801);
    EXPECT_TRUE(listed.IsOpened());
}

} // namespace
