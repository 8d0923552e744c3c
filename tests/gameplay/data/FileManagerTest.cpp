// The resource table from the writer's own Res.array: look-ups by short name, prefix and
// folder, the appended "zz" entry, and refusal of damaged tables.
#include "GameDataFolder.h"

#include "Data/FileManager.h"
#include "Data/FileStream.h"
#include "Data/ResourcePath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace gd = vntools::gamedata;

namespace {

// The names are picked to collide: wall_a is a prefix of wall_ab, the folder data/anim is a prefix
// of data/anims, and run_2 is listed ahead of run_1 so that the order of the table has to come
// from sorting.
std::vector<gd::Resource> const kResources = {
    {"data/walls/wall_a.lsdb", "wall_a"},     {"data/walls/wall_ab.lsdb", "wall_ab"},
    {"data/walls/wall_b.lsdb", "wall_b"},     {"data/anims/run_2.adn", "run_2"},
    {"data/anims/walk_1.adn", "walk_1"},      {"data/anims/run_1.adn", "run_1"},
    {"data/a/b.lsdb", "b_lsdb"},              {"data/anims/sub/jump.adn", "jump"},
    {"data/Res.array", "res_array"},          {"data/anim/x.adn", "x_adn"},
};

// The position of an entry in this order is its id in the loaded table, which is what IdOf and the
// fixture rely on.
std::vector<gd::Resource> Sorted()
{
    return gd::SortedForTable(kResources);
}

bool Load(FileManager& table, std::string const& bytes)
{
    return table.Load(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
}

// Finds the id by a plain search of the sorted list, so an expected id does not come from the
// look-up under test. Gives -1 when the name is absent, and that includes "zz", which is not in
// this list.
int IdOf(std::vector<gd::Resource> const& table, std::string const& shortName)
{
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].shortName == shortName)
            return static_cast<int>(i);
    return -1;
}

class ResourceTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        table = Sorted();
        // These bytes are gone once SetUp returns, while the tests go on querying the manager, so
        // the loaded table must not point into them.
        std::string const bytes = gd::ResTable(table);
        ASSERT_TRUE(manager.Load(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size())));
    }
    std::vector<gd::Resource> table;
    FileManager manager;
};

TEST_F(ResourceTable, HoldsTheEntriesAndTheAppendedZz)
{
    int const n = static_cast<int>(table.size());
    // The ten resources take ids 0 to 9, so "zz" gets id 10 and the count is 11.
    EXPECT_EQ(manager._GetNumMappings(), n + 1);
    EXPECT_EQ(manager._GetId("zz"), n);
    EXPECT_STREQ(manager._GetDvdName(n), "data/zz");
    for (int id = 0; id < n; ++id) {
        EXPECT_EQ(manager._GetId(table[static_cast<std::size_t>(id)].shortName.c_str()), id);
        EXPECT_STREQ(manager._GetDvdName(id), table[static_cast<std::size_t>(id)].dvdName.c_str());
        EXPECT_STREQ(manager._GetName(id), table[static_cast<std::size_t>(id)].shortName.c_str());
        EXPECT_EQ(manager._GetIdFromDvdName(table[static_cast<std::size_t>(id)].dvdName.c_str()), id);
    }
    // Three short names start with "wall", but _GetId takes whole names only.
    EXPECT_EQ(manager._GetId("wall"), -1);
    EXPECT_EQ(manager._GetId(""), -1);
    EXPECT_EQ(manager._GetIdFromDvdName("data/none"), -1);
}

TEST_F(ResourceTable, ShortestIdFromPrefix)
{
    struct Case {
        char const* prefix;
        char const* expected;  // short name, or null for -1
    };
    // The shortest name with the prefix wins: "wall" fits wall_a, wall_ab and wall_b and gives
    // wall_a. For "run_" both names are equally long, and the one with the lower id, run_1, is
    // given.
    Case const cases[] = {
        {"wall_a", "wall_a"}, {"wall", "wall_a"}, {"wall_b", "wall_b"}, {"run_", "run_1"},
        {"x", "x_adn"},       {"zz", "zz"},       {"q", nullptr},       {"wall_c", nullptr},
    };
    for (Case const& c : cases) {
        // The expected id is asked of the manager because "zz" is missing from the fixture's own
        // list.
        int const expected = c.expected ? manager._GetId(c.expected) : -1;
        EXPECT_EQ(manager._GetShortestIdFromPrefix(c.prefix), expected) << c.prefix;
    }
}

TEST_F(ResourceTable, FolderQueries)
{
    char folder[64];
    EXPECT_STREQ(manager._GetDvdFolder(IdOf(table, "b_lsdb"), folder, sizeof folder), "data/a");
    int ids[16];
    // The ids come in ascending order, and the prefix is matched against the short name.
    ASSERT_EQ(manager._GetResIdsFromDvdFolderAndPrefix("data/anims", "run_", ids), 2);
    EXPECT_EQ(ids[0], IdOf(table, "run_1"));
    EXPECT_EQ(ids[1], IdOf(table, "run_2"));
    // A null array asks for the count alone. The three are run_1, run_2 and walk_1; jump lies in
    // the subfolder data/anims/sub and is not counted.
    EXPECT_EQ(manager._GetResIdsFromDvdFolder("data/anims", nullptr), 3);
    ASSERT_EQ(manager._GetResIdsFromDvdFolder("data/anims/sub", ids), 1);
    EXPECT_EQ(ids[0], IdOf(table, "jump"));
    EXPECT_EQ(manager._GetResIdsFromDvdFolder("data/anim", ids), 1) << "anim is not anims";
    EXPECT_EQ(ids[0], IdOf(table, "x_adn"));
    // The data folder itself holds the table and zz.
    EXPECT_EQ(manager._GetResIdsFromDvdFolder("data", nullptr), 2);
    // Folders that are not in the tree give nothing.
    EXPECT_EQ(manager._GetFolder("data/nothere"), nullptr);
    EXPECT_EQ(manager._GetResIdsFromDvdFolder("data/anims/nothere", ids), 0);
    EXPECT_EQ(manager._GetResIdsFromDvdFolderAndPrefix("nowhere", "run_", ids), 0);
    // An empty path and a null one name the same folder.
    EXPECT_EQ(manager._GetFolder(""), manager._GetFolder(nullptr));
}

TEST_F(ResourceTable, UsedAndLoadedFlags)
{
    EXPECT_FALSE(manager._Debug_IsResUsed(2));
    // One call sets two marks, the lasting one and the one for the current level. The reset below
    // clears only the second.
    manager._Debug_SetResUsed(2);
    EXPECT_TRUE(manager._Debug_IsResUsed(2));
    EXPECT_TRUE(manager._Debug_IsResUsedCurrentLevel(2));
    manager._Debug_ResetResUsedCurrentLevel();
    EXPECT_TRUE(manager._Debug_IsResUsed(2));
    EXPECT_FALSE(manager._Debug_IsResUsedCurrentLevel(2));
    // Marked as 4, then 1, but listed as 1, then 4: the list follows the ids and not the order of
    // marking.
    manager._Debug_SetResLoaded(4);
    manager._Debug_SetResLoaded(1);
    int ids[4];
    ASSERT_EQ(manager._Debug_GetLoadedRessources(ids), 2);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], 4);
    manager._Debug_ClearLoadedRessources();
    EXPECT_EQ(manager._Debug_GetLoadedRessourcesCount(), 0);
    // Ids below zero and past the end of the table must be ignored. There is no result to compare;
    // the calls only have to return.
    manager._Debug_SetResUsed(-1);
    manager._Debug_SetResUsed(1000);
}

TEST(FileManagerNames, StringToShortName)
{
    // The text is converted in place, so it has to be an array and not a literal. The returned
    // pointer stands on the terminating zero.
    char text[] = "Crate.LSDB";
    char* end = FileManager::StringToShortName(text);
    EXPECT_STREQ(text, "crate_lsdb");
    EXPECT_EQ(end, text + std::strlen(text));
    EXPECT_EQ(gd::ShortName("Crate.LSDB"), "crate_lsdb");
}

TEST(FileManagerLoad, DamagedTablesAreRefused)
{
    std::string const good = gd::ResTable(Sorted());
    // Overwrites the entry count in the first four bytes, lowest byte first: 100000 is 0x000186A0
    // and is stored as A0 86 01 00.
    auto withCount = [&](std::uint32_t n) {
        std::string s = good;
        for (int i = 0; i < 4; ++i)
            s[static_cast<std::size_t>(i)] = static_cast<char>(n >> (8 * i));
        return s;
    };
    std::string emptyName = gd::ResTable({{"data/a.bin", ""}});
    std::string longName = good;
    longName[7] = '\x7F';  // the first dvd name's length runs far past the end
    struct Case {
        char const* name;
        std::string bytes;
    };
    Case const cases[] = {
        {"empty file", ""},
        {"count only, entries missing", good.substr(0, 4)},
        {"cut in an entry", good.substr(0, good.size() - 3)},
        {"negative count", withCount(0xFFFFFFFFu)},
        {"count larger than the file", withCount(100000)},
        {"empty short name", emptyName},
        {"name length past the end", longName},
    };
    for (Case const& c : cases) {
        FileManager table;
        EXPECT_FALSE(Load(table, c.bytes)) << c.name;
        // A refused table is left with nothing in it, not even the "zz" entry that a good but
        // empty table holds.
        EXPECT_EQ(table._GetNumMappings(), 0) << c.name;
        EXPECT_EQ(table._GetId("zz"), -1) << c.name;
    }
    FileManager table;
    EXPECT_TRUE(Load(table, good));
    FileManager empty;
    EXPECT_TRUE(Load(empty, gd::ResTable({})));
    EXPECT_EQ(empty._GetNumMappings(), 1) << "an empty table holds zz alone";
}

TEST(FileManagerLoad, InitReadsTheTableFromTheDataFolderAndSaysWhyItCannot)
{
    gametest::GameDataFolder folder;
    EXPECT_FALSE(FileManager::Init());
    EXPECT_EQ(FileManager::LastError(),
              "the data file \"" + folder.Path() + "/data/Res.array\" is missing or cannot be read");
    EXPECT_EQ(FileManager::s_mgr, nullptr);

    // Thirty bytes keep the count but not all the entries, so the file can be read and is still
    // refused, with a message other than the one for a missing file.
    folder.Write("data/Res.array", gd::ResTable(Sorted()).substr(0, 30));
    EXPECT_FALSE(FileManager::Init());
    EXPECT_EQ(FileManager::LastError(), "the data file \"" + folder.Path() + "/data/Res.array\" is damaged");

    ASSERT_TRUE(folder.WriteGameData(gd::DefaultGameData()));
    ASSERT_TRUE(FileManager::Init());
    ASSERT_NE(FileManager::s_mgr, nullptr);
    int const id = FileManager::s_mgr->_GetId("text_fr_lang");
    ASSERT_GE(id, 0);
    // A path by id marks it used and names the stored file.
    std::string const path = resources::GetResourcePath(id);
    EXPECT_TRUE(FileManager::s_mgr->_Debug_IsResUsed(id));
    EXPECT_EQ(path, folder.Stored("data/text/text_fr.lang", gd::Storage::SoftHashed));
    // The number of mappings is one past the last id, the first value without a path.
    EXPECT_EQ(resources::GetResourcePath(FileManager::s_mgr->_GetNumMappings()), nullptr);
    ResStream stream(id);
    EXPECT_TRUE(stream.IsValid());
    ResStream none(-5);
    EXPECT_FALSE(none.IsValid());
}

} // namespace
