// The level's multiplayer spawn points: made from their records with team, game modes and the
// record's first value, listed by the world in load order (at most 128), and off the list once
// deleted.
#include "World/LevelData/LevelDataReader.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "World/WorldScene.h"
#include "World/Zones/SpawnPointMP.h"

#include "vntools/LevelFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace gd = vntools::gamedata;

std::string SpawnPointRecord(char const* name, int data, int modeMask, int team)
{
    gd::ObjectRecord r;
    r.head.type = GameObject::kTypeSpawnPointMP;
    r.head.name = name;
    // The integers are keyed by property number: 1 is the data value, 2 the mask of game modes and
    // 3 the team.
    r.ints = {{1, data}, {2, modeMask}, {3, team}};
    return gd::ObjectRecordBytes(r);
}

bool LoadBytes(GameObjectManager& objects, std::string const& bytes)
{
    // The reader gets a bare pointer and a size, so the bytes must stay alive until LoadFrom
    // returns.
    LevelDataReader in(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
    return objects.LoadFrom(in, "spawn points");
}

struct SpawnPoints : ::testing::Test {
    WorldScene scene;
    World world{scene};
    GameObjectManager& objects = world.CreateGameObjectManager();
};

} // namespace

TEST_F(SpawnPoints, RecordsMakeSpawnPointsTheWorldListsInLoadOrder)
{
    // The names are out of alphabetical order, so the list can only match by load order. The masks
    // cover the extremes: 0x1FF has the bits of all nine modes, 0x010 has one, and 0 has none.
    std::string const file = gd::ObjectFile({SpawnPointRecord("b", 7, 0x1FF, 1), SpawnPointRecord("a", -3, 0x010, -1),
                                             SpawnPointRecord("c", 0, 0, 0)});
    ASSERT_TRUE(LoadBytes(objects, file)) << objects.Error();
    ASSERT_EQ(world.GetSpawnPointsMP().size(), 3u);
    SpawnPointMP const* b = world.GetSpawnPointsMP()[0];
    SpawnPointMP const* a = world.GetSpawnPointsMP()[1];
    EXPECT_STREQ(b->GetName(), "b");
    EXPECT_EQ(b->GetTeam(), 1);
    EXPECT_EQ(b->GetData(), 7);
    EXPECT_EQ(b->GetGameModeMask(), 0x1FFu);
    EXPECT_EQ(a->GetTeam(), -1);
    EXPECT_EQ(a->GetData(), -3);
    // Only bit 4 set: the mode listed fourth in the mask, king of the hill (3).
    for (int mode = 0; mode <= 8; ++mode) {
        EXPECT_TRUE(b->CanBeUseWithGameMode(mode)) << mode;
        EXPECT_EQ(a->CanBeUseWithGameMode(mode), mode == 3) << mode;
        EXPECT_FALSE(world.GetSpawnPointsMP()[2]->CanBeUseWithGameMode(mode)) << mode;
    }
    // Modes outside 0 to 8 are refused even by the point that allows each valid one.
    EXPECT_FALSE(b->CanBeUseWithGameMode(-1));
    EXPECT_FALSE(b->CanBeUseWithGameMode(9));

    // A new level's objects start a new list.
    world.CreateGameObjectManager();
    EXPECT_TRUE(world.GetSpawnPointsMP().empty());
}

TEST(SpawnPointMP, EachGameModeHasItsBitOfTheMask)
{
    // The index is the mode and the value its bit, so mode 4 uses bit 6 and mode 8 uses bit 3.
    // Each bit from 0 to 8 appears once, so no two modes share one.
    int const bits[] = {0, 1, 2, 4, 6, 7, 8, 5, 3};
    for (int mode = 0; mode < 9; ++mode) {
        EXPECT_TRUE(SpawnPointMP::CanBeUseWithGameMode(1u << bits[mode], mode)) << mode;
        // The opposite mask has every bit but the right one, so no other bit may let the mode in.
        EXPECT_FALSE(SpawnPointMP::CanBeUseWithGameMode(~(1u << bits[mode]), mode)) << mode;
    }
}

TEST_F(SpawnPoints, TheListHoldsAtMost128AndForgetsADeletedPoint)
{
    std::vector<std::string> records;
    // Each point's data is its load index, which shows below which ones were kept. Two more than
    // the list holds are loaded, and loading still succeeds.
    for (int i = 0; i < 130; ++i)
        records.push_back(SpawnPointRecord(("p" + std::to_string(i)).c_str(), i, 1, 0));
    ASSERT_TRUE(LoadBytes(objects, gd::ObjectFile(records)));
    ASSERT_EQ(world.GetSpawnPointsMP().size(), 128u);
    EXPECT_EQ(world.GetSpawnPointsMP().back()->GetData(), 127);
    SpawnPointMP* second = world.GetSpawnPointsMP()[1];
    // The manager lets go of the point before it is deleted. The later entries then move up, so
    // index 1 holds the point with data 2.
    objects.Remove(second);
    delete second;
    ASSERT_EQ(world.GetSpawnPointsMP().size(), 127u);
    EXPECT_EQ(world.GetSpawnPointsMP()[1]->GetData(), 2);
}
