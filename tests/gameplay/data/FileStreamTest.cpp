// Data files found plain, under soft hashed names and compressed, through the writer's own
// output; the compressed form's reads, positions and refusals; the archive search order.
#include "GameDataFolder.h"

#include "Data/CompressedData.h"
#include "Data/FileStream.h"
#include "Data/ResourcePath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace gd = vntools::gamedata;

namespace {

// Makes letters whose place can be told: a step of 7 runs through all 26 letters, and i / 13 moves
// the run on so that it does not repeat every 26 characters. Position 0 gives 'a' and position 26
// gives (182 + 2) % 26 = 2, 'c', so data read from a wrong offset is noticed.
std::string Pattern(std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s.push_back(static_cast<char>('a' + (i * 7 + i / 13) % 26));
    return s;
}

// Asks for Size() bytes from the current position, so the stream must stand at its start. After a
// partial read, seek back to 0 first.
std::string ReadAll(FileStream& stream)
{
    std::string out(static_cast<std::size_t>(stream.Size()), '\0');
    EXPECT_EQ(stream.Read(out.data(), static_cast<int>(out.size())), static_cast<int>(out.size()));
    return out;
}

TEST(Fletcher32, KnownValues)
{
    // The low half is the sum of the bytes, 97 + 98 + 99 = 294, and the high half the sum of the
    // running sums, 97 + 195 + 294 = 586; 586 * 65536 + 294 = 38404390. Empty input leaves both
    // halves at 0xFFFF, and a null pointer is accepted with length 0.
    EXPECT_EQ(FileStream::fletcher32(reinterpret_cast<unsigned char const*>("abc"), 3), 38404390u);
    EXPECT_EQ(FileStream::fletcher32(nullptr, 0), 4294967295u);
    // Longer than one 360-byte block; the writer hashes names the same way.
    std::string const longName = "data/" + Pattern(1000) + ".lsdb";
    // The name has 1010 bytes: two full blocks and a rest of 290.
    EXPECT_EQ(FileStream::fletcher32(reinterpret_cast<unsigned char const*>(longName.data()),
                                     static_cast<int>(longName.size())),
              gd::Fletcher32(longName));
}

TEST(FileStream, PlainSoftHashedAndCompressedFilesReadAlike)
{
    gametest::GameDataFolder folder;
    std::string const content = Pattern(5000);
    std::vector<gd::File> files = {
        {{"data/models/plain.lsdb", "plain_lsdb"}, content, gd::Storage::Plain},
        {{"data/models/soft.lsdb", "soft_lsdb"}, content, gd::Storage::SoftHashed},
        {{"data/models/packed.lsdb", "packed_lsdb"}, content, gd::Storage::Compressed},
        {{"data/misc/packed.bin", "packed_bin"}, content, gd::Storage::Compressed},
    };
    ASSERT_TRUE(folder.WriteGameData(files));
    for (gd::File const& f : files) {
        SCOPED_TRACE(f.resource.dvdName);
        char const* path = resources::GetResourcePath(f.resource.dvdName.c_str());
        ASSERT_NE(path, nullptr);
        FileStream stream;
        // The resource name goes along with the path because a hashed path no longer shows the
        // folder and extension of the file.
        ASSERT_TRUE(stream.Open(path, FileStream::kRead, f.resource.dvdName.c_str()));
        EXPECT_TRUE(stream.IsValid());
        // Only the compressed form is decoded into memory. Callers see the same size and bytes for
        // all three forms.
        EXPECT_EQ(stream.InMemory(), f.storage == gd::Storage::Compressed);
        EXPECT_EQ(stream.Size(), static_cast<int>(content.size()));
        EXPECT_EQ(ReadAll(stream), content);
    }
}

TEST(FileStream, OneStreamOpenedAgainReadsEachFileInTurn)
{
    // The plain file's stream is kept in the game's stream: each open replaces the one before,
    // whether it was open, failed or decoded, with no close between.
    gametest::GameDataFolder folder;
    std::vector<gd::File> files = {
        {{"data/a/long.lsdb", "long_lsdb"}, Pattern(5000), gd::Storage::Plain},
        {{"data/a/short.lsdb", "short_lsdb"}, Pattern(7), gd::Storage::Plain},
        {{"data/a/packed.bin", "packed_bin"}, Pattern(900), gd::Storage::Compressed},
        {{"data/a/soft.lsdb", "soft_lsdb"}, Pattern(300), gd::Storage::SoftHashed},
    };
    ASSERT_TRUE(folder.WriteGameData(files));
    // The files opened in turn by their index; -1 a file that is not there.
    int const turns[] = {0, 1, -1, 2, 0, 3, -1, 1, 2, 2, 0};
    FileStream stream;
    for (std::size_t t = 0; t < std::size(turns); ++t) {
        SCOPED_TRACE("turn " + std::to_string(t));
        if (turns[t] < 0) {
            // A failed open must also drop the file opened before it: the size is 0 and a read
            // gives nothing, instead of the old file's data.
            EXPECT_FALSE(stream.Open((folder.Path() + "/data/a/missing.lsdb").c_str(), FileStream::kRead));
            EXPECT_FALSE(stream.IsValid());
            EXPECT_EQ(stream.Size(), 0);
            char c = 0;
            EXPECT_EQ(stream.Read(&c, 1), 0);
            continue;
        }
        gd::File const& f = files[static_cast<std::size_t>(turns[t])];
        char const* path = resources::GetResourcePath(f.resource.dvdName.c_str());
        ASSERT_NE(path, nullptr);
        ASSERT_TRUE(stream.Open(path, FileStream::kRead, f.resource.dvdName.c_str()));
        EXPECT_EQ(stream.InMemory(), f.storage == gd::Storage::Compressed);
        EXPECT_EQ(stream.Size(), static_cast<int>(f.bytes.size()));
        // Read in two halves with a seek back between, as the level readers go.
        int const half = stream.Size() / 2;
        std::string first(static_cast<std::size_t>(half), '\0');
        EXPECT_EQ(stream.Read(first.data(), half), half);
        // The second argument is the origin: 0 counts from the start, 1 from the current position
        // and 2 from the end. Without this seek ReadAll would ask for more than is left.
        stream.Seek(0, 0);
        EXPECT_EQ(stream.Tell(), 0);
        EXPECT_EQ(ReadAll(stream), f.bytes);
        EXPECT_EQ(first, f.bytes.substr(0, static_cast<std::size_t>(half)));
    }
    stream.Close();
    EXPECT_FALSE(stream.IsValid());
}

TEST(FileStream, HashedNamesFollowTheDataPath)
{
    gametest::GameDataFolder folder;
    std::string const dvd = "data/models/crate.lsdb";
    unsigned const n = gd::Fletcher32(dvd);
    // The answer depends on the disk, so this check has to come before the plain file is written
    // below.
    EXPECT_EQ(std::string(FileStream::GetSoftObfuscatedFileName(dvd.c_str())), "data/" + std::to_string(n) + ".sobfs");
    // The compressed name is hashed twice for this kind of file: the soft hashed name, "data/"
    // included, is itself the input of the second hash.
    EXPECT_EQ(gd::StoredName(dvd, gd::Storage::Compressed),
              "data/" + std::to_string(gd::Fletcher32("data/" + std::to_string(n) + ".sobfs")) + ".obfs");
    // Present under its own name, a data file keeps it; a path outside "data/" is never hashed.
    folder.Write(dvd, "x");
    EXPECT_STREQ(FileStream::GetSoftObfuscatedFileName(dvd.c_str()), dvd.c_str());
    EXPECT_STREQ(FileStream::GetSoftObfuscatedFileName("models/crate.lsdb"), "models/crate.lsdb");
    // A substring test: ".room" inside a name counts even before another extension.
    EXPECT_TRUE(resources::IsSoftObfuscatedRes("data/a.room.bin"));
    EXPECT_FALSE(resources::IsSoftObfuscatedRes("data/Res.array"));
}

TEST(FileStream, PathWithoutDataNeverFallsBackToHashedNames)
{
    gametest::GameDataFolder folder;
    // A compressed file that a "data/" path would reach.
    ASSERT_TRUE(folder.WriteGameData({{{"data/x.bin", "x_bin"}, "secret", gd::Storage::Compressed}}));
    FileStream stream;
    // The file name is the same as that of the stored file, but the path has no "data/" from which
    // a hashed name could be made. The open at the end shows that the file is there to be found.
    EXPECT_FALSE(stream.Open((folder.Path() + "/other/x.bin").c_str(), FileStream::kRead));
    EXPECT_FALSE(stream.IsValid());
    EXPECT_TRUE(stream.Open((folder.Path() + "/data/x.bin").c_str(), FileStream::kRead));
}

TEST(FileStream, CompressedReadsAreAllOrNothingAndSeeksStayInside)
{
    gametest::GameDataFolder folder;
    std::string const content = Pattern(100);
    ASSERT_TRUE(folder.WriteGameData({{{"data/hundred.bin", "hundred_bin"}, content, gd::Storage::Compressed}}));
    FileStream stream((folder.Path() + "/data/hundred.bin").c_str(), FileStream::kRead);
    ASSERT_TRUE(stream.InMemory());
    EXPECT_EQ(stream.Size(), 100);
    char buffer[60];
    EXPECT_EQ(stream.Read(buffer, 60), 60);
    EXPECT_EQ(std::string(buffer, 60), content.substr(0, 60));
    EXPECT_EQ(stream.Read(buffer, 60), 0) << "the second read would pass the end: nothing is copied";
    EXPECT_EQ(stream.Tell(), 60);
    // From the end, as for a plain file; positions stay within the data.
    stream.Seek(-10, 2);
    EXPECT_EQ(stream.Tell(), 90);
    stream.Seek(-500, 1);
    EXPECT_EQ(stream.Tell(), 0);
    stream.Seek(500, 0);
    EXPECT_EQ(stream.Tell(), 100);
    EXPECT_EQ(stream.Read(buffer, 1), 0);
    // A decoded stream takes no writes.
    EXPECT_EQ(stream.Write("x", 1), 0);
}

TEST(FileStream, LoadHandsOverTheDecodedBuffer)
{
    gametest::GameDataFolder folder;
    std::string const content = Pattern(3000);
    ASSERT_TRUE(folder.WriteGameData({{{"data/big.bin", "big_bin"}, content, gd::Storage::Compressed},
                                      {{"data/plain.bin", "plain_bin"}, content, gd::Storage::Plain}}));
    for (char const* name : {"/data/big.bin", "/data/plain.bin"}) {
        // Starts at -1 so that a size left unset would be noticed.
        int size = -1;
        unsigned char* bytes = FileStream::Load((folder.Path() + name).c_str(), &size);
        ASSERT_NE(bytes, nullptr) << name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), static_cast<std::size_t>(size)), content);
        // The caller owns the buffer Load returns, whichever form the file was stored in, and
        // gives it back through Unload.
        FileStream::Unload(bytes);
    }
    int size = -1;
    EXPECT_EQ(FileStream::Load((folder.Path() + "/data/none.bin").c_str(), &size), nullptr);
    // A failed load sets the size to 0 as well as returning null.
    EXPECT_EQ(size, 0);
    // big.bin exists only under its compressed name, so Exist has to look for the stored forms too
    // and not just for the path it is given.
    EXPECT_TRUE(FileStream::Exist((folder.Path() + "/data/big.bin").c_str()));
    EXPECT_FALSE(FileStream::Exist((folder.Path() + "/data/none.bin").c_str()));
}

TEST(FileStream, DamagedCompressedFilesAreRefused)
{
    std::string const content = Pattern(4000);
    std::string const good = gd::Compress(content);
    // Guards the edits below, which index into the first bytes and start flipping at byte 12.
    ASSERT_GT(good.size(), 16u);
    struct Case {
        char const* name;
        std::string bytes;
    };
    std::string flipped = good;
    // The flips start behind the 8 byte header, so the claimed size stays right and the fault has
    // to be found in the body.
    for (std::size_t i = 12; i < flipped.size(); i += 7)
        flipped[i] = static_cast<char>(flipped[i] ^ 0x55);
    std::string claimsMore = good;
    // The first four bytes hold the decoded size, lowest byte first. 4000 is 0x0FA0, so one more
    // in byte 0 claims 4001 bytes, and 0x7F in byte 3 claims 0x7F000FA0, over two thousand
    // million.
    claimsMore[0] = static_cast<char>(claimsMore[0] + 1);
    std::string claimsHuge = good;
    claimsHuge[3] = '\x7F';
    Case const cases[] = {
        {"truncated body", good.substr(0, good.size() / 2)},
        {"header only", good.substr(0, 8)},
        {"shorter than the header", good.substr(0, 5)},
        {"empty", ""},
        {"corrupted body", flipped},
        {"size larger than the stream gives", claimsMore},
        {"size beyond any game file", claimsHuge},
    };
    int decoded = -1;
    // The unchanged bytes must decode first; otherwise the refusals below would prove nothing.
    // Decode hands over a buffer that is released with Unload, as the one from Load is.
    unsigned char* ok = compressed::Decode(reinterpret_cast<unsigned char const*>(good.data()), good.size(), decoded);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ok), static_cast<std::size_t>(decoded)), content);
    FileStream::Unload(ok);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        gametest::GameDataFolder folder;
        folder.Write(gd::StoredName("data/file.bin", gd::Storage::Compressed), c.bytes);
        // The count runs on through the whole process, so only its growth is compared. Each
        // damaged file adds exactly one, even an empty one, whereas a file that is absent is not
        // damage.
        int const damagedBefore = FileStream::DamagedCount();
        FileStream stream;
        EXPECT_FALSE(stream.Open((folder.Path() + "/data/file.bin").c_str(), FileStream::kRead));
        EXPECT_FALSE(stream.IsValid());
        EXPECT_EQ(FileStream::DamagedCount(), damagedBefore + 1);
    }
}

// Archives that record what was asked of them and hold nothing.
class RecordingArchives : public IArchiveSource {
public:
    // Returning null means "not in this archive", so the search goes on to its end and the whole
    // order is recorded.
    boost::intrusive_ptr<lumora::io::IReadFile> Open(char const* archive, char const* name) override
    {
        asked.push_back(archive);
        names.push_back(name);
        return nullptr;
    }
    // Grows in step with names: entry i of the two lists together is one question, the archive and
    // the name looked for in it.
    std::vector<std::string> asked;
    std::vector<std::string> names;
};

TEST(FileStream, ArchiveSearchOrderFollowsTheExtension)
{
    gametest::GameDataFolder folder;
    RecordingArchives archives;
    FileStream::SetArchiveSource(&archives);
    struct Case {
        char const* name;
        std::vector<std::string> archives;
    };
    // The extension picks a group of archives that is searched first, DATA_4 for a model and
    // DATA_2 for a texture. DATA_1 comes last for each name, and is the only one for other
    // extensions and for a name without one.
    Case const cases[] = {
        {"data/models/crate.lsdb",
         {"data/DATA_4", "data/DATA_4_1", "data/DATA_4_2", "data/DATA_4_3", "data/DATA_4_4", "data/DATA_1"}},
        {"data/tex/wall.tga", {"data/DATA_2", "data/DATA_2_1", "data/DATA_2_2", "data/DATA_1"}},
        {"data/text/text_en.lang", {"data/DATA_1"}},
        {"data/noextension", {"data/DATA_1"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        archives.asked.clear();
        archives.names.clear();
        FileStream stream;
        // Hashed names are looked for in the archives before the plain file.
        std::string const soft = folder.Path() + "/" + gd::StoredName(c.name, gd::Storage::SoftHashed);
        // The path ends in a hashed name, so the extension that picks the archives must come from
        // the third argument.
        EXPECT_FALSE(stream.Open(soft.c_str(), FileStream::kRead, c.name));
        // The soft name, then the compressed one, each through the same archives.
        std::vector<std::string> expected = c.archives;
        // For crate.lsdb that makes 6 archives asked for two names, 12 entries; for a name without
        // an extension it makes 2.
        expected.insert(expected.end(), c.archives.begin(), c.archives.end());
        EXPECT_EQ(archives.asked, expected);
        // Must hold before front() and back() are used, as they need a list that is not empty.
        ASSERT_EQ(archives.names.size(), expected.size());
        EXPECT_EQ(archives.names.front(), soft);
        // The compressed name is the hash of the name asked for, from its last "data/" on.
        EXPECT_EQ(archives.names.back(), folder.Path() + "/data/" +
                                             std::to_string(gd::Fletcher32(gd::StoredName(c.name, gd::Storage::SoftHashed))) +
                                             ".obfs");
    }
    // The row goes in as the place to start and comes out as the place of the match. From row 4 a
    // "wav" passes over the rows for other extensions up to row 13. From row 8 an "lsdb" matches
    // at once and the row stays 8, so a caller that wants the next archive has to step on itself.
    int row = 4;
    EXPECT_STREQ(FileStream::getZipFile("wav", row), "data/DATA_1");
    EXPECT_EQ(row, 13);
    row = 8;
    EXPECT_STREQ(FileStream::getZipFile("lsdb", row), "data/DATA_4_1");
    EXPECT_EQ(row, 8);
    // The archives object is a local that is destroyed next, so the streams must stop pointing at
    // it.
    FileStream::SetArchiveSource(nullptr);
}

// A resource of a hashed kind is read from its plain file when there is one, else from its soft
// hashed file, else from its compressed one; other kinds never take the soft hashed name. The
// same with the data path written differently from the file system's data folder, and with
// archives mounted (holding nothing): they are asked only when the plain file is not there.
TEST(ResStream, FindsTheStoredFormsInTheirOrder)
{
    struct Case {
        char const* dvdName;
        bool plain;
        bool soft;
        bool compressed;
        char const* read; // the form read, or null when the stream does not open
    };
    // The rows for thing.bin write a soft hashed file too and expect it to be passed over: with
    // only that form present the stream does not open.
    Case const cases[] = {
        {"data/models/crate.lsdb", true, true, true, "plain"},
        {"data/models/crate.lsdb", true, false, true, "plain"},
        {"data/models/crate.lsdb", false, true, true, "soft"},
        {"data/models/crate.lsdb", false, true, false, "soft"},
        {"data/models/crate.lsdb", false, false, true, "compressed"},
        {"data/models/crate.lsdb", false, false, false, nullptr},
        {"data/misc/thing.bin", true, true, true, "plain"},
        {"data/misc/thing.bin", false, true, true, "compressed"},
        {"data/misc/thing.bin", false, true, false, nullptr},
    };
    for (bool const sameFolder : {true, false}) {
        for (bool const withArchives : {false, true}) {
            for (Case const& c : cases) {
                SCOPED_TRACE(std::string(c.dvdName) + (c.plain ? " plain" : "") + (c.soft ? " soft" : "") +
                             (c.compressed ? " compressed" : "") + (sameFolder ? "" : ", data path with /.") +
                             (withArchives ? ", archives" : ""));
                // A new folder for each case keeps the forms written for one case out of the next.
                gametest::GameDataFolder folder;
                std::string const dvd = c.dvdName;
                // Writes a table that lists the resource but no file for it. The forms are then
                // added one by one, so a resource can be listed and still have no data.
                ASSERT_TRUE(gd::WriteGameData(folder.Path(), {}, nullptr, {{dvd, "the_file"}}));
                if (c.plain)
                    folder.Write(dvd, "plain");
                if (c.soft)
                    folder.Write(gd::StoredName(dvd, gd::Storage::SoftHashed), "soft");
                if (c.compressed)
                    folder.Write(gd::StoredName(dvd, gd::Storage::Compressed), gd::Compress("compressed"));
                // The path with "/." at its end names the same folder by a different string. It
                // has to be set before Init and the stream, which build their paths from it.
                if (!sameFolder)
                    std::snprintf(vnf::m_appPath, sizeof vnf::m_appPath, "%s/.", folder.Path().c_str());
                ASSERT_TRUE(FileManager::Init());
                int const id = FileManager::s_mgr->_GetId("the_file");
                ASSERT_GE(id, 0);
                RecordingArchives archives;
                if (withArchives)
                    FileStream::SetArchiveSource(&archives);
                ResStream stream(id);
                // The constructor has already done the open, so the archives are no longer needed.
                // They are taken out before the ASSERT below, which could leave the test while the
                // pointer to this local was still set.
                FileStream::SetArchiveSource(nullptr);
                // The resource is marked used even when the stream finds no data for it.
                EXPECT_TRUE(FileManager::s_mgr->_Debug_IsResUsed(id));
                ASSERT_EQ(stream.IsValid(), c.read != nullptr);
                if (c.read) {
                    EXPECT_EQ(ReadAll(stream), c.read);
                    EXPECT_EQ(stream.InMemory(), std::string(c.read) == "compressed");
                }
                if (withArchives) {
                    // The archives stay unasked only when the plain file was read. The test of
                    // c.read comes first because a std::string cannot be made from null.
                    EXPECT_EQ(archives.asked.empty(), c.read && std::string(c.read) == "plain");
                }
            }
        }
    }
}

TEST(ResStream, ProbeAnswersAsAnOpenDoes)
{
    // Each stored form absent, empty, holding bytes or (plain) a folder in the file's place; a
    // compressed form damaged or good; names of the soft hashed kind, of another kind, and one the
    // archives are searched for first. The probe asks a plain file's stat only when it is the
    // file the open would take and holds bytes, and otherwise opens it.
    enum Plain { kNoPlain, kPlainBytes, kPlainEmpty, kPlainFolder };
    // kPackedEmpty is a good compressed form of no bytes and opens with size 0, unlike
    // kPackedDamaged, which is cut in half and does not open.
    enum Packed { kNoPacked, kPackedGood, kPackedEmpty, kPackedDamaged };
    struct Case {
        char const* dvdName;
        Plain plain;
        char const* soft; // null when absent
        Packed packed;
        int size;         // -1 when no stream opens
    };
    // The sizes tell the forms apart: "plain" has 5 bytes, "soft" 4 and "compressed" 10. An empty
    // file still counts as found, so it gives 0 and hides the forms after it, while a folder in
    // the file's place is passed over.
    Case const cases[] = {
        {"data/models/crate.lsdb", kPlainBytes, nullptr, kNoPacked, 5},
        {"data/models/crate.lsdb", kPlainEmpty, "soft", kPackedGood, 0},
        {"data/models/crate.lsdb", kPlainFolder, nullptr, kNoPacked, -1},
        {"data/models/crate.lsdb", kPlainFolder, "soft!", kPackedGood, 5},
        {"data/models/crate.lsdb", kNoPlain, "soft", kNoPacked, 4},
        {"data/models/crate.lsdb", kNoPlain, "", kPackedGood, 0},
        {"data/models/crate.lsdb", kNoPlain, nullptr, kPackedGood, 10},
        {"data/models/crate.lsdb", kNoPlain, nullptr, kPackedEmpty, 0},
        {"data/models/crate.lsdb", kNoPlain, nullptr, kPackedDamaged, -1},
        {"data/models/crate.lsdb", kNoPlain, nullptr, kNoPacked, -1},
        {"data/misc/thing.bin", kPlainBytes, nullptr, kNoPacked, 5},
        {"data/misc/thing.bin", kPlainEmpty, nullptr, kPackedGood, 0},
        {"data/misc/thing.bin", kNoPlain, nullptr, kPackedDamaged, -1},
        {"data/misc/thing.bin", kNoPlain, "soft", kPackedGood, 10},
        {"data/misc/thing.bin", kPlainFolder, nullptr, kPackedGood, 10},
        {"data/misc/thing.bin", kPlainFolder, nullptr, kNoPacked, -1},
        {"data/misc/thing.obfs", kPlainBytes, nullptr, kNoPacked, 5},
        {"data/misc/thing.obfs", kPlainEmpty, nullptr, kNoPacked, 0},
    };
    std::string const good = gd::Compress("compressed");
    for (bool const sameFolder : {true, false}) {
        for (bool const withArchives : {false, true}) {
            for (Case const& c : cases) {
                SCOPED_TRACE(std::string(c.dvdName) + " plain " + std::to_string(c.plain) + " soft " +
                             (c.soft ? c.soft : "none") + " packed " + std::to_string(c.packed) +
                             (sameFolder ? "" : ", data path with /.") + (withArchives ? ", archives" : ""));
                gametest::GameDataFolder folder;
                std::string const dvd = c.dvdName;
                ASSERT_TRUE(gd::WriteGameData(folder.Path(), {}, nullptr, {{dvd, "the_file"}}));
                // Writing a file called "inside" below the resource's own name turns that name
                // into a folder, which is how the kPlainFolder case is made.
                if (c.plain == kPlainBytes)
                    folder.Write(dvd, "plain");
                else if (c.plain == kPlainEmpty)
                    folder.Write(dvd, "");
                else if (c.plain == kPlainFolder)
                    folder.Write(dvd + "/inside", "x");
                if (c.soft)
                    folder.Write(gd::StoredName(dvd, gd::Storage::SoftHashed), c.soft);
                std::string const packed = gd::StoredName(dvd, gd::Storage::Compressed);
                if (c.packed == kPackedGood)
                    folder.Write(packed, good);
                else if (c.packed == kPackedEmpty)
                    folder.Write(packed, gd::Compress(""));
                else if (c.packed == kPackedDamaged)
                    folder.Write(packed, good.substr(0, good.size() / 2));
                if (!sameFolder)
                    std::snprintf(vnf::m_appPath, sizeof vnf::m_appPath, "%s/.", folder.Path().c_str());
                ASSERT_TRUE(FileManager::Init());
                int const id = FileManager::s_mgr->_GetId("the_file");
                ASSERT_GE(id, 0);
                RecordingArchives archives;
                if (withArchives)
                    FileStream::SetArchiveSource(&archives);
                int const damaged0 = FileStream::DamagedCount();
                // No result can be -7, so a size that Probe left untouched would show.
                int size = -7;
                // The probe runs before the stream is opened, with the same files and archives in
                // place, so the two answers can be compared.
                bool const probed = ResStream::Probe(id, size);
                int const damaged1 = FileStream::DamagedCount();
                // Checked before the stream exists, so the mark can only come from Probe.
                EXPECT_TRUE(FileManager::s_mgr->_Debug_IsResUsed(id));
                ResStream stream(id);
                FileStream::SetArchiveSource(nullptr);
                // Both differences must agree: a damaged compressed form adds 1 for the probe and
                // 1 for the open, and the other cases add 0 each time.
                EXPECT_EQ(FileStream::DamagedCount() - damaged1, damaged1 - damaged0) << "the same open logged";
                EXPECT_EQ(stream.IsValid(), c.size >= 0);
                EXPECT_EQ(probed, c.size >= 0);
                // A failed probe sets the size to 0. Because an empty file gives 0 as well,
                // callers have to tell the two apart by the returned bool.
                EXPECT_EQ(size, c.size >= 0 ? c.size : 0);
                if (stream.IsValid())
                    EXPECT_EQ(stream.Size(), size);
            }
        }
    }
    int size = -7;
    // The last data folder went out of scope with the loop. Id 0 would be valid in a loaded table,
    // but with none it fails and still sets the size.
    EXPECT_FALSE(ResStream::Probe(0, size)) << "no table";
    EXPECT_EQ(size, 0);
}

TEST(FileStream, PlainFilesWriteCreateAndDelete)
{
    gametest::GameDataFolder folder;
    std::string const path = folder.Path() + "/save.bin";
    EXPECT_TRUE(FileStream::Create(path.c_str()));
    {
        // The inner block ends the writing stream's life, so the file is closed before it is
        // opened for reading.
        FileStream out(path.c_str(), FileStream::kWrite);
        ASSERT_TRUE(out.IsValid());
        EXPECT_EQ(out.Write("hello", 5), 5);
    }
    FileStream in(path.c_str(), FileStream::kRead);
    EXPECT_EQ(in.Size(), 5);
    // Two back from the end of 5 bytes is position 3, which leaves "lo".
    in.Seek(-2, 2);
    char two[2];
    EXPECT_EQ(in.Read(two, 2), 2);
    EXPECT_EQ(std::string(two, 2), "lo");
    char longName[400];
    // One name of 399 characters, for which Delete has to report failure.
    std::memset(longName, 'a', sizeof longName - 1);
    longName[sizeof longName - 1] = '\0';
    EXPECT_FALSE(FileStream::Delete(longName));
}

TEST(ResourcePath, ALongDataFolderGivesNoPathInsteadOfACutOne)
{
    gametest::GameDataFolder folder;
    char saved[sizeof vnf::m_appPath];
    // The path is global to the process, so the whole array is kept and copied back at the end.
    // The checks between are EXPECTs, which carry on after a failure, so the copy back is reached.
    std::memcpy(saved, vnf::m_appPath, sizeof saved);
    // Makes a path of 600 characters: '/' and 599 times 'x', with the terminating zero at index
    // 600.
    std::memset(vnf::m_appPath, 'x', 600);
    vnf::m_appPath[0] = '/';
    vnf::m_appPath[600] = '\0';
    // A cut path could name some other file, so a path that does not fit is given as null.
    EXPECT_EQ(resources::GetResourcePath("data/Res.array"), nullptr);
    FileStream stream;
    // The compressed name would not fit its buffer either.
    EXPECT_FALSE(stream.Open("data/none.bin", FileStream::kRead));
    std::memcpy(vnf::m_appPath, saved, sizeof saved);
}

} // namespace
