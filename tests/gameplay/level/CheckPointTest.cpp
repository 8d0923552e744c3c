// Checkpoints: the file's record against the project's own writer, refusal of damaged files,
// the save and restore of a level (ammunition conserved, ally, objectives, HUD, music, place),
// the cooldown and index rules, and a writer killed while saving.
#include "LevelTestObjects.h"

#include "Level/CheckPointRecord.h"
#include "Level/ObjectiveEngine.h"
#include "Level/ObjectiveList.h"
#include "Level/WorldCheckPoint.h"
#include "World/Objects/GameObjectManager.h"
#include "World/LevelData/LevelDataReader.h"
#include "World/World.h"
#include "support/InterruptedWriter.h"
#include "support/TempDir.h"

#include "vntools/CheckPointFile.h"
#include "vntools/ObjectivesFile.h"

#include <gtest/gtest.h>


namespace {

namespace gd = vntools::gamedata;
using leveltest::TestCharacter;
using leveltest::TestHud;
using leveltest::TestPlayer;

// Exercises checkpoint saving and loading at two levels. The record tests turn sample values into
// file bytes with the tools' writer and pass them through CheckPointRecord::Read and Write, with
// no world involved. The CheckPoints fixture builds a small world, and its tests mostly save,
// change the live state, load and compare, so a value the load misses stays visibly wrong. The
// file in the temporary folder links a save to a load, and some tests replace it by hand. An
// ordinary save raises the checkpoint index, and during the cooldown a further save has to be
// forced.
gd::CheckPointValues InsideLevel()
{
    gd::CheckPointValues v;
    v.chapter = 3;
    v.section = 1;
    v.difficulty = 2;
    v.matchCredits = 750;
    v.checkPointIndex = 2;
    v.unlockedWeaponCount = 2;
    v.currentWeapon = 1;
    v.grenades[0] = 3;
    v.grenades[1] = 1;
    v.weapons = {{30, 1}, {1, 1}};
    v.reserveAmmo[0] = 120;
    v.reserveAmmo[5] = 3;
    v.stats[0] = 17;
    v.stats[7] = 0x41;
    v.playTime = 612.5f;
    v.musicId = 5300;
    v.musicState = 2;
    v.position[0] = 1200;
    v.position[1] = -40;
    v.position[2] = 77;
    v.rotation[1] = 157;
    v.lookLimits[0] = 50;
    v.lookLimits[2] = -20;
    v.objectiveId = 1;
    v.allyHP = 40;
    v.allyMaxHP = 200;
    v.hudElementStates[12] = 5;
    return v;
}

// Runs the same values through both record lengths. The second pass differs only in the index, so
// whatever reads back as zero there was left out by the writer, not missing from the sample.
TEST(CheckPointRecord, ReadsWhatTheProjectsWriterWritesAndWritesItBackByteForByte)
{
    for (bool levelStart : {false, true}) {
        gd::CheckPointValues v = InsideLevel();
        // An index of -1 is what marks a level-start record, and it makes the writer stop before
        // the position.
        if (levelStart)
            v.checkPointIndex = -1;
        std::string const bytes = gd::CheckPointFile(v);
        CheckPointRecord r;
        std::string why;
        ASSERT_TRUE(CheckPointRecord::Read(bytes, r, why)) << why;
        EXPECT_EQ(r.IsLevelStart(), levelStart);
        EXPECT_EQ(r.chapter, 3);
        EXPECT_EQ(r.matchCredits, 750);
        ASSERT_EQ(r.weapons.size(), 2u);
        EXPECT_EQ(r.weapons[1].ammo, 1);
        EXPECT_EQ(r.reserveAmmo[5], 3);
        EXPECT_FLOAT_EQ(r.playTime, 612.5f);
        EXPECT_EQ(r.musicState, 2);
        // The sample sets 1200 in both passes; a level-start file does not hold it, so the field
        // must keep its zero instead of taking bytes from elsewhere.
        EXPECT_EQ(r.position[0], levelStart ? 0 : 1200);
        EXPECT_EQ(r.hudElementStates[12], levelStart ? 0 : 5);
        EXPECT_EQ(r.Write(), bytes);
        // A level-start record ends after the music: 6 + 4 + 1 + 2 x 2 + 8 ints, a bool, 10 ints,
        // a float, 5 bools, 2 ints; the rest adds 3 + 3 + 4 + 3 + 13 ints.
        EXPECT_EQ(bytes.size(), levelStart ? 150u : 150u + 26u * 4u);
    }
}

TEST(CheckPointRecord, RefusesDamagedAndForeignFilesAsAWhole)
{
    std::string const good = gd::CheckPointFile(InsideLevel());
    // Builds a file from a fresh copy of the sample with one change applied, so each case made
    // this way is wrong in a single respect.
    auto const with = [](auto change) {
        gd::CheckPointValues v = InsideLevel();
        change(v);
        return gd::CheckPointFile(v);
    };
    struct Case {
        char const* name;
        std::string bytes;
    };
    // The patched weapon count sits at byte 40, after ten 4-byte ints. The last case joins a
    // 150-byte level-start record to the 104 bytes that follow in a full one: its index says the
    // record ends at 150, so the remainder counts as surplus.
    std::vector<Case> cases = {
        {"another version", with([](auto& v) { v.version = 14; })},
        {"a negative weapon count", good.substr(0, 40) + std::string("\xff\xff\xff\xff", 4) + good.substr(44)},
        {"a weapon count beyond any player", with([](auto& v) { v.weapons.assign(65, {1, 1}); })},
        {"more unlocked weapons than weapons", with([](auto& v) { v.unlockedWeaponCount = 3; })},
        {"a current weapon past the list", with([](auto& v) { v.currentWeapon = 2; })},
        {"a current weapon below -1", with([](auto& v) { v.currentWeapon = -2; })},
        {"bytes after the record", good + "x"},
        {"a level-start index on a full record", with([](auto& v) { v.checkPointIndex = -1; }) + good.substr(150)},
    };
    // Cuts the file at every length from empty to one byte short. At 150 bytes the cut has exactly
    // the length of a level-start record and must still be refused, because its index of 2
    // promises the rest.
    for (std::size_t n = 0; n < good.size(); ++n)
        cases.push_back({"truncated", good.substr(0, n)});
    for (Case const& c : cases) {
        CheckPointRecord r;
        // The files hold chapter 3, so 99 survives only if Read leaves the caller's record
        // untouched until the whole file has passed.
        r.chapter = 99;
        std::string why;
        EXPECT_FALSE(CheckPointRecord::Read(c.bytes, r, why)) << c.name << " (" << c.bytes.size() << " bytes)";
        EXPECT_FALSE(why.empty()) << c.name;
        EXPECT_EQ(r.chapter, 99) << c.name << ": nothing is taken from a refused file";
    }
}

// A world with a player, an ally and an objective list of three, checkpoints in a folder.
class CheckPoints : public ::testing::Test {
protected:
    // Builds the state that the tests save. The player and ally are handed to the object manager
    // and then also named to the world, which is how the checkpoint code finds them without the
    // fixture passing them in.
    void SetUp() override
    {
        GameObjectManager& objects = world.CreateGameObjectManager();
        player = new TestPlayer(&world);
        // Three weapons with two unlocked, so the saved list is longer than the unlocked count.
        // The last number of the second weapon, 5, matches the reserve slot that the launcher
        // checks use.
        player->weapons = {{30, 1, false, 0}, {1, 1, true, 5}, {0, 0, false, 1}};
        player->unlockedCount = 2;
        player->currentWeapon = 1;
        player->reserve[0] = 120;
        player->reserve[5] = 3;
        player->grenades[0] = 2;
        objects.Add(player, false);
        ally = new TestCharacter(&world, "ally");
        ally->maxHealth = 200.0f;
        objects.Add(ally, false);
        world.SetPlayer(player);
        world.GetAllyState().character = ally;
        world.GetAllyState().maxHp = 200;
        // Starts with no cooldown running, so the first save of a test goes through without being
        // forced.
        world.SetCheckPointCooldown(-1);

        gd::ObjectiveNode leaf;
        gd::ObjectiveNode list;
        // Makes the root a list with the three leaves as ids 0, 1 and 2. The tests cast the root
        // to ObjectiveList without a check, so this kind has to stay.
        list.kind = 1;
        list.subObjectives = {leaf, leaf, leaf};
        std::string const bytes = gd::ObjectivesFile(list);
        LevelDataReader in(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
        ASSERT_TRUE(objectives.LoadObjectives(in, "objectives"));

        checkpoint.m_links.hud = &hud;
        checkpoint.m_links.objectives = &objectives;
    }

    // The order of these members matters: the world is built on the scene, and the checkpoint
    // takes both the world and the folder's path in its initialiser, so each must be declared
    // before its user.
    WorldScene scene;
    World world{scene};
    vntest::TempDir folder;
    // The slash is added because the file name is appended directly to this path; the tests write
    // the same file as CheckPoint.bin through the folder.
    WorldCheckPoint checkpoint{world, folder.Path() + "/"};
    ObjectiveEngine objectives{world};
    TestHud hud;
    TestPlayer* player = nullptr;
    TestCharacter* ally = nullptr;
};

// Changes nearly everything between the save and the load, then repeats the load and save three
// times. One round would miss a small loss or gain of ammunition; repeated rounds let it build up.
TEST_F(CheckPoints, ARestartInPlaceGivesBackThePlayerLevelAndHudAsSavedWithAmmunitionConserved)
{
    // The record holds whole numbers for the position, so these fractions show how it rounds:
    // 1234.7 becomes 1234 and -50.2 becomes -50, toward zero and not down to -51.
    player->SetPosition({1234.7f, -50.2f, 88.0f});
    player->SetRotation({0.1f, 1.57f, 0.0f});
    world.GetLevelStats().kills = 9;
    world.GetLevelStats().playTime = 100.0f;
    world.GetLevelStats().flags[0] = false;
    world.GetMusicState().track = 5300;
    world.GetMusicState().state = 2;
    ally->health = 150.0f;
    hud.elements[4] = 7;
    hud.range[0] = 0.5f;
    hud.centre[1] = -0.25f;
    // Moves the list on to objective 1 before saving. With the id still at 0, a load that merely
    // reset the list would look correct.
    static_cast<ObjectiveList*>(objectives.GetRoot())->GetSubObjective(0)->OnObjectiveComplete();
    objectives.Update(1);
    ASSERT_EQ(objectives.GetCurrentObjectiveId(), 1);
    int const rockets = player->Total(5), bullets = player->Total(0);

    ASSERT_TRUE(checkpoint.SaveCheckPointFile(false, nullptr, false));
    // An ordinary save raises the index from 0 to 1 and shows a hint on the HUD; a level-start
    // save does neither.
    EXPECT_EQ(world.GetCheckPointIndex(), 1);
    EXPECT_EQ(hud.hints, 1);

    // The player fights on: everything changes.
    player->SetPosition({0, 0, 0});
    player->weapons[1].ammo = 0;
    player->reserve[5] = 0;
    player->reserve[0] = 7;
    world.GetLevelStats().kills = 30;
    world.GetLevelStats().tankKillsWithAirStrike = 2;
    world.GetMusicState().track = -1;
    ally->health = 20.0f;
    hud.elements[4] = 0;
    // Completes the saved objective as well, so the load has to take the list back: objective 1
    // runs again while objective 0 stays complete.
    static_cast<ObjectiveList*>(objectives.GetRoot())->GetSubObjective(1)->OnObjectiveComplete();
    objectives.Update(1);

    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(checkpoint.LoadCheckPointFile(false));
        EXPECT_EQ(player->Total(5), rockets) << "launcher rounds are neither lost nor doubled, round " << round;
        EXPECT_EQ(player->Total(0), bullets);
        EXPECT_EQ(player->weapons[1].ammo, 1);
        EXPECT_EQ(player->reserve[5], 3);
        // Saving again straight away is blocked by the cooldown; forced it goes through.
        EXPECT_FALSE(checkpoint.SaveCheckPointFile(false, nullptr, false));
        ASSERT_TRUE(checkpoint.SaveCheckPointFile(false, nullptr, true));
        // Takes back the step that the forced save added to the index, so the rounds do not keep
        // counting it up.
        world.SetCheckPointIndex(world.GetCheckPointIndex() - 1);
    }
    EXPECT_EQ(player->GetPosition().X, 1234.0f);
    EXPECT_EQ(player->GetPosition().Y, -50.0f);
    // The position and all that follows it in the record are ints, so the angle can come back as
    // 1.57 only if it is scaled on the way in and out; the sample record's 157 shows hundredths.
    EXPECT_FLOAT_EQ(player->GetRotation().Y, 1.57f);
    EXPECT_EQ(world.GetLevelStats().kills, 9);
    EXPECT_FLOAT_EQ(world.GetLevelStats().playTime, 100.0f);
    EXPECT_FALSE(world.GetLevelStats().flags[0]);
    // Was still 0 at the save and 2 before the load, so a counter gained after the checkpoint must
    // not survive the restart.
    EXPECT_EQ(world.GetLevelStats().tankKillsWithAirStrike, 0);
    EXPECT_EQ(world.GetMusicState().track, 5300);
    // The load asks for the music state through requestedState, so that is the field to compare,
    // not the current state.
    EXPECT_EQ(world.GetMusicState().requestedState, 2);
    // 150 of 200 is above the thirty percent floor of 60, so the saved health returns unchanged.
    EXPECT_EQ(ally->health, 150.0f);
    EXPECT_EQ(hud.elements[4], 7);
    EXPECT_FLOAT_EQ(hud.range[0], 0.5f);
    EXPECT_FLOAT_EQ(hud.centre[1], -0.25f);
    EXPECT_FALSE(hud.recentre[0]);
    EXPECT_EQ(hud.blendMs[1], WorldCheckPoint::kLookLimitBlendMs);
    EXPECT_EQ(objectives.GetCurrentObjectiveId(), 1);
    EXPECT_EQ(hud.objectiveDisplay, 1);
    auto* list = static_cast<ObjectiveList*>(objectives.GetRoot());
    EXPECT_EQ(list->GetSubObjective(1)->GetState(), Objective::kRunning);
    EXPECT_EQ(list->GetSubObjective(0)->GetState(), Objective::kComplete);
}

// Thirty percent of 201 is 60.3, which gives 60, and the saved 10 lies below it. Both the world's
// ally state and the character must end with the raised value.
TEST_F(CheckPoints, AnAllyBelowThirtyPercentComesBackWithThirtyPercentRoundedDown)
{
    world.GetAllyState().maxHp = 201;
    ally->maxHealth = 201.0f;
    ally->health = 10.0f;
    ASSERT_TRUE(checkpoint.SaveCheckPointFile(false, nullptr, false));
    ASSERT_TRUE(checkpoint.LoadCheckPointFile(false));
    EXPECT_EQ(world.GetAllyState().hp, 60);
    EXPECT_EQ(ally->health, 60.0f);
}

// Loads one level-start file twice and changes only m_section between the loads, which shows that
// the section decides how much of the record is applied.
TEST_F(CheckPoints, ALevelStartRecordOfAFirstSectionResetsOnlyTheAllyAndTheObjectives)
{
    world.GetLevelStats().kills = 4;
    ASSERT_TRUE(checkpoint.SaveCheckPointFile(true, nullptr, false));
    EXPECT_EQ(world.GetCheckPointIndex(), 0);
    EXPECT_EQ(hud.hints, 0);
    player->reserve[0] = 1;
    world.GetLevelStats().kills = 8;
    ally->health = 5.0f;
    static_cast<ObjectiveList*>(objectives.GetRoot())->GetSubObjective(0)->OnObjectiveComplete();
    objectives.Update(1);

    checkpoint.m_section = 0;
    ASSERT_TRUE(checkpoint.LoadCheckPointFile(false));
    // The live values 1 and 8 stay although the file holds 120 and 4, while the ally returns to
    // its full 200 and the objectives to id 0.
    EXPECT_EQ(player->reserve[0], 1);
    EXPECT_EQ(world.GetLevelStats().kills, 8);
    EXPECT_EQ(ally->health, 200.0f);
    EXPECT_EQ(objectives.GetCurrentObjectiveId(), 0);

    // In a later section the same record carries the weapons and statistics, not the place.
    player->SetPosition({5, 5, 5});
    checkpoint.m_section = 1;
    ASSERT_TRUE(checkpoint.LoadCheckPointFile(false));
    EXPECT_EQ(player->reserve[0], 120);
    EXPECT_EQ(world.GetLevelStats().kills, 4);
    // A level-start record has no position. If its zeros were applied, X would be 0 here instead
    // of 5.
    EXPECT_EQ(player->GetPosition().X, 5.0f);
}

TEST_F(CheckPoints, TheIndexOnlyReadPicksTheSavedIndexAndALevelStartLeavesIt)
{
    // The save raises the index before writing it, so starting at 2 puts 3 in the file; the reset
    // to 0 afterwards proves that the 3 was read back.
    world.SetCheckPointIndex(2);
    ASSERT_TRUE(checkpoint.SaveCheckPointFile(false, nullptr, false));
    world.SetCheckPointIndex(0);
    ASSERT_TRUE(checkpoint.LoadCheckPointFile(true));
    EXPECT_EQ(world.GetCheckPointIndex(), 3);
    EXPECT_EQ(world.GetCheckPointCooldown(), WorldCheckPoint::kCooldownUpdates);
    // Forced because the cooldown has just been checked at its full length. The new file carries
    // the level-start mark in place of an index, so the read below has nothing to pick and 3
    // remains.
    ASSERT_TRUE(checkpoint.SaveCheckPointFile(true, nullptr, true));
    ASSERT_TRUE(checkpoint.LoadCheckPointFile(true));
    EXPECT_EQ(world.GetCheckPointIndex(), 3);
}

TEST_F(CheckPoints, ADamagedOrMismatchedFileRestoresNothingAndTheLevelPlaysFromItsStart)
{
    ASSERT_TRUE(checkpoint.SaveCheckPointFile(false, nullptr, false));
    std::string const good = vntest::ReadFile(checkpoint.GetCheckPointFile());
    // The good file holds 120, so a 1 that survives shows that the refused load did not touch the
    // player.
    player->reserve[0] = 1;
    for (std::string const& bytes : {good.substr(0, good.size() - 3), std::string("garbage"), std::string()}) {
        folder.Write("CheckPoint.bin", bytes);
        EXPECT_FALSE(checkpoint.LoadCheckPointFile(false));
        EXPECT_EQ(player->reserve[0], 1);
    }
    // A record of more weapons than the player carries would write past its list.
    player->weapons.pop_back();
    // Puts the undamaged file back, so the refusal can come only from its three weapons against
    // the player's two. The index-only read refuses it as well.
    folder.Write("CheckPoint.bin", good);
    EXPECT_FALSE(checkpoint.LoadCheckPointFile(false));
    EXPECT_FALSE(checkpoint.LoadCheckPointFile(true));
    EXPECT_EQ(player->reserve[0], 1);
}

// With no engine linked, the load still succeeds and leaves the saved id with the world. The 0 is
// a real id, the first objective of the list.
TEST_F(CheckPoints, WithoutAnObjectiveEngineTheObjectiveWaitsForTheGameplayState)
{
    ASSERT_TRUE(checkpoint.SaveCheckPointFile(false, nullptr, false));
    checkpoint.m_links.objectives = nullptr;
    ASSERT_TRUE(checkpoint.LoadCheckPointFile(false));
    EXPECT_EQ(world.GetPendingObjectiveId(), 0);
}

TEST_F(CheckPoints, AWriterKilledAtRandomPointsOfItsSavesAlwaysLeavesACheckpointThatLoads)
{
    // Puts a complete file in place first, so that a writer killed during its very first save
    // still leaves something to load.
    ASSERT_TRUE(checkpoint.SaveCheckPointFile(false, nullptr, false));
    // Each save holds other kills; whatever the kill leaves must read whole.
    auto const save = [this](int i) {
        world.GetLevelStats().kills = i % 1000;
        // Forced, since the cooldown would otherwise turn down the saves that follow the first.
        return checkpoint.SaveCheckPointFile(false, nullptr, true);
    };
    auto const load = [this](int) -> ::testing::AssertionResult {
        // No save writes -1, so a load that reports success without restoring the statistics is
        // caught by the range check. The exact count cannot be checked, because the kill may leave
        // either the older or the newer save.
        world.GetLevelStats().kills = -1;
        if (!checkpoint.LoadCheckPointFile(false))
            return ::testing::AssertionFailure() << "no checkpoint loads";
        if (world.GetLevelStats().kills < 0 || world.GetLevelStats().kills >= 1000)
            return ::testing::AssertionFailure() << "kills " << world.GetLevelStats().kills;
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(vntest::KillWriterAtRandomPoints(200, 20261214, save, load));
}

} // namespace
