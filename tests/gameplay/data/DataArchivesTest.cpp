// Data files that are not loose in the data folder are read from the data archives start-up
// mounts, each looked for under its stored name in the archives its extension picks.
#include "GameDataFolder.h"
#include "../../lumora/io/LogCapture.h"

#include "Data/FileStream.h"
#include "Scene/Engine/CustomFileSystem.h"
#include "vntools/ZetArchive.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace gd = vntools::gamedata;

namespace {

struct StoredFile {
    char const* dvdName;
    char const* shortName;
    gd::Storage storage;
    char const* archive; // null: loose in the data folder
    char const* content; // null: listed in the table only
};

// The member of a stored file: the stored name without its folder.
vntools::ArchiveMember Member(StoredFile const& file)
{
    std::string const stored = gd::StoredName(file.dvdName, file.storage);
    std::string const bytes = file.storage == gd::Storage::Compressed ? gd::Compress(file.content) : file.content;
    return {stored.substr(stored.rfind('/') + 1), bytes};
}

std::string ReadResource(char const* shortName)
{
    int const id = FileManager::s_mgr->_GetId(shortName);
    EXPECT_GE(id, 0) << shortName;
    ResStream stream(id);
    if (!stream.IsValid())
        return "<none>";
    std::string out(static_cast<std::size_t>(stream.Size()), '\0');
    EXPECT_EQ(stream.Read(out.data(), static_cast<int>(out.size())), static_cast<int>(out.size()));
    return out;
}

// Writes the table of the files, their loose forms and the archives holding the others (plus
// any extra archive images given), then mounts the archives as start-up does.
boost::intrusive_ptr<CustomFileSystem> Mount(gametest::GameDataFolder const& folder,
                                             std::vector<StoredFile> const& files,
                                             std::map<std::string, std::string> const& extraImages = {})
{
    std::vector<gd::Resource> table;
    std::map<std::string, std::vector<vntools::ArchiveMember>> archives;
    for (StoredFile const& file : files) {
        table.push_back({file.dvdName, file.shortName});
        if (!file.content)
            continue;
        if (file.archive)
            archives[file.archive].push_back(Member(file));
        else
            folder.Write(gd::StoredName(file.dvdName, file.storage), file.content);
    }
    EXPECT_TRUE(gd::WriteGameData(folder.Path(), {}, nullptr, table));
    for (auto const& [name, members] : archives) {
        std::string image;
        EXPECT_TRUE(vntools::WriteZetArchive(members, image));
        folder.Write(name, image);
    }
    for (auto const& [name, image] : extraImages)
        folder.Write(name, image);
    EXPECT_TRUE(FileManager::Init());
    boost::intrusive_ptr<CustomFileSystem> fs(new CustomFileSystem(vnf::Fs::Get()));
    CustomFileSystem::MountDataArchives(fs.get());
    return fs;
}

} // namespace

TEST(DataArchives, FilesMissingFromTheFolderAreReadFromTheArchiveTheirExtensionPicks)
{
    gametest::GameDataFolder folder;
    using S = gd::Storage;
    std::vector<StoredFile> const files = {
        {"data/models/crate.lsdb", "crate_lsdb", S::SoftHashed, "data/DATA_4_2", "crate, soft hashed"},
        {"data/models/barrel.lsdb", "barrel_lsdb", S::Compressed, "data/DATA_1", "barrel, compressed"},
        {"data/tex/wall.tga", "wall_tga", S::Compressed, "data/DATA_2_1", "wall, compressed"},
        {"data/text/notes.bin", "notes_bin", S::Compressed, "data/DATA_1", "notes, compressed"},
        {"data/tex/floor.tga", "floor_tga", S::Plain, nullptr, "floor, loose"},
        // A model is never looked for in the texture archives.
        {"data/models/lost.lsdb", "lost_lsdb", S::SoftHashed, "data/DATA_2", "lost"},
    };
    // The loose file's compressed form in an archive does not hide the loose file.
    std::string const floorImage = [] {
        std::string image;
        std::string const stored = gd::StoredName("data/tex/floor.tga", gd::Storage::Compressed);
        EXPECT_TRUE(vntools::WriteZetArchive({{stored.substr(5), gd::Compress("floor, archived")}}, image));
        return image;
    }();
    auto fs = Mount(folder, files, {{"data/DATA_2_2", floorImage}});
    ASSERT_EQ(FileStream::GetArchiveSource(), fs.get());

    struct Case {
        char const* shortName;
        char const* read;
    };
    Case const cases[] = {
        {"crate_lsdb", "crate, soft hashed"}, {"barrel_lsdb", "barrel, compressed"},
        {"wall_tga", "wall, compressed"},     {"notes_bin", "notes, compressed"},
        {"floor_tga", "floor, loose"},        {"lost_lsdb", "<none>"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(ReadResource(c.shortName), c.read) << c.shortName;
    // A path opened without a resource name is looked for in the last archive only.
    EXPECT_TRUE(FileStream::Exist((folder.Path() + "/data/text/notes.bin").c_str()));
    EXPECT_FALSE(FileStream::Exist((folder.Path() + "/data/tex/wall.tga").c_str()));

    fs = nullptr;
    EXPECT_EQ(FileStream::GetArchiveSource(), nullptr);
}

TEST(DataArchives, DamagedArchivesAndMembersGiveNoFile)
{
    gametest::GameDataFolder folder;
    using S = gd::Storage;
    StoredFile const crate{"data/models/crate.lsdb", "crate_lsdb", S::SoftHashed, "data/DATA_1", "crate"};
    StoredFile const barrel{"data/models/barrel.lsdb", "barrel_lsdb", S::Compressed, "data/DATA_4_1", "barrel"};
    // The compressed member cut short: it does not decode.
    vntools::ArchiveMember cut = Member(barrel);
    cut.data.resize(cut.data.size() / 2);
    std::string cutImage;
    ASSERT_TRUE(vntools::WriteZetArchive({cut}, cutImage));
    // A table whose trailer claims more than the file holds.
    std::string badTable;
    ASSERT_TRUE(vntools::WriteZetArchive({Member(crate)}, badTable));
    badTable[badTable.size() - 4] = '\x7f';

    iotest::LogCapture log;
    auto fs = Mount(folder, {crate, {barrel.dvdName, barrel.shortName, S::Compressed, nullptr, nullptr}},
                    {{"data/DATA_4", "not an archive"}, {"data/DATA_4_1", cutImage}, {"data/DATA_4_2", badTable}});
    // Damaged archives earlier in the search do not stop it reaching the one that holds it.
    EXPECT_EQ(ReadResource("crate_lsdb"), "crate");
    int const damaged = FileStream::DamagedCount();
    EXPECT_EQ(ReadResource("barrel_lsdb"), "<none>");
    EXPECT_EQ(FileStream::DamagedCount(), damaged + 1);
    EXPECT_EQ(log.errors(), (std::vector<std::string>{"Archive has no ZET_ trailer: data/DATA_4",
                                                     "Archive member table length lies outside the file: data/DATA_4_2"}));
}
