// The managers above the world: made once with the level's managers during the load, updated
// with the world's frame time after its objects, and gone with the level.
#include "LevelFolder.h"
#include "support/GameplayStateHost.h"

#include "InGame/Gameplay.h"
#include "World/LevelData/LevelManagers.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives a real level load and quit with a counting maker installed, to see when a level's
// managers are made, updated and destroyed. The maker and the managers' constructor, destructor
// and update write into one shared global, which the load test reads back. The maker is shared by
// the whole process too, so each test puts the former one back when it ends.
struct Counts {
    int made = 0;
    int alive = 0;
    std::vector<int> updates;
    World* world = nullptr;
    // Starts as true, so the false expected after the load can only have come from the maker.
    bool multiplayer = true;
};
Counts gCounts;

class CountingManagers : public LevelManagers {
public:
    CountingManagers() { ++gCounts.alive; }
    ~CountingManagers() override { --gCounts.alive; }
    void Update(int dt) override { gCounts.updates.push_back(dt); }
};

std::unique_ptr<LevelManagers> MakeCounting(World& world, bool multiplayer)
{
    ++gCounts.made;
    gCounts.world = &world;
    gCounts.multiplayer = multiplayer;
    return std::make_unique<CountingManagers>();
}

class LevelWithManagers : public ::testing::Test {
protected:
    void SetUp() override
    {
        gCounts = {};
        // SetMaker hands back the maker it replaces; TearDown needs it to leave later tests as
        // they were.
        mOld = LevelManagers::SetMaker(&MakeCounting);
    }
    void TearDown() override { LevelManagers::SetMaker(mOld); }

    LevelManagers::Maker mOld = nullptr;
};

TEST_F(LevelWithManagers, MadeOnceALoadUpdatedEachFrameAndDroppedWithTheLevel)
{
    gametest::LevelFolder folder;
    ASSERT_TRUE(folder.Written());
    Gameplay gameplay(gametest::Machine(), gametest::Record());
    gameplay.SetWorldToLoad(folder.DescriptorId(), false);
    gameplay.StartLoadWorld();
    // The load runs in steps; the cap of 100 calls keeps one that never finishes from hanging the
    // test.
    for (int call = 0; call < 100 && !gameplay.LoadWorld(); ++call) {
    }
    ASSERT_NE(gameplay.GetWorld(), nullptr) << gameplay.LoadError();
    EXPECT_EQ(gCounts.made, 1);
    EXPECT_EQ(gCounts.alive, 1);
    EXPECT_EQ(gCounts.world, gameplay.GetWorld());
    EXPECT_FALSE(gCounts.multiplayer);
    EXPECT_NE(gameplay.GetWorld()->GetLevelManagers(), nullptr);

    gameplay.FocusGain();
    gameplay.Update(33);
    gameplay.Update(16);
    EXPECT_EQ(gCounts.updates, (std::vector<int>{33, 16}));

    gameplay.QuitToMenu();
    gameplay.FocusLost();
    EXPECT_EQ(gameplay.GetWorld(), nullptr);
    EXPECT_EQ(gCounts.alive, 0);
}

TEST(LevelManagers, WithoutAMakerALevelHasNone)
{
    LevelManagers::Maker const old = LevelManagers::SetMaker(nullptr);
    WorldScene scene;
    World world(scene);
    EXPECT_EQ(LevelManagers::Make(world, false), nullptr);
    EXPECT_EQ(world.GetLevelManagers(), nullptr);
    world.Update(33);
    LevelManagers::SetMaker(old);
}

} // namespace
