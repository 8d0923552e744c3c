// The end of a mission: trophies by chapter, the statistics screen's texts, best times, the
// saved context and checkpoint moving on, and the two purchases.
#include "gameplay/data/SettingsFixture.h"

#include "Level/MissionStats.h"
#include "Level/WorldCheckPoint.h"
#include "Profiles/PlayerProfileLocal.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// One LevelStats serves the whole test, and each change to it stays for the later checks, so their
// order matters. The vectors compare element by element, so the order in which trophies are
// returned counts too.
TEST(MissionStatsTables, ChapterTrophiesFollowDifficultyWeaponsOverheatAndTime)
{
    LevelStats stats;
    struct Case {
        int chapter;
        int difficulty;
        std::vector<int> want;
    };
    // Fresh stats have no weapon used, no overheating and a play time short enough for trophy 22.
    // Higher difficulties add to the lower ones' trophies: chapter 12 gives 7, 8 and 22 at
    // difficulty 1, and 9 joins them at 2.
    for (Case const& c : {Case{0, 0, {0}}, Case{1, 0, {18}}, Case{2, 2, {1}}, Case{2, 3, {1, 2}}, Case{3, 3, {}},
                          Case{4, 0, {3}}, Case{7, 1, {4}}, Case{7, 3, {4, 5}}, Case{8, 0, {}}, Case{9, 0, {6}},
                          Case{12, 1, {7, 8, 22}}, Case{12, 2, {7, 8, 9, 22}}, Case{13, 3, {}}})
        EXPECT_EQ(MissionStats::ChapterTrophies(c.chapter, c.difficulty, stats, 3), c.want) << c.chapter;

    // The 3 passed as last argument names the weapon that must stay unused: chapter 1 gave trophy
    // 18 in the table and gives nothing once weapon 3 is marked.
    stats.UseWeapon(3);
    EXPECT_EQ(MissionStats::ChapterTrophies(1, 0, stats, 3), std::vector<int>{}) << "the first weapon was used";
    stats.turretOverheated = true;
    EXPECT_EQ(MissionStats::ChapterTrophies(8, 0, stats, 3), std::vector<int>{21});
    // 899.9 seconds still earns trophy 22, while exactly 900 does not, so the limit itself is
    // already too slow.
    stats.playTime = 14 * 60 + 59.9f;
    EXPECT_EQ(MissionStats::ChapterTrophies(12, 0, stats, 3), (std::vector<int>{7, 8, 22}));
    stats.playTime = 15 * 60;
    EXPECT_EQ(MissionStats::ChapterTrophies(12, 0, stats, 3), (std::vector<int>{7, 8}));
}

TEST(MissionStatsTables, MoreThanFourWeaponsBelowBit26EarnTheWeaponsTrophyOutsideTheLastChapter)
{
    // 0x0F has four bits set and 0x1F five, so five different weapons is the smallest count that
    // earns the trophy.
    EXPECT_FALSE(MissionStats::WeaponsTrophy(2, 0x0Fu));
    EXPECT_TRUE(MissionStats::WeaponsTrophy(2, 0x1Fu));
    EXPECT_FALSE(MissionStats::WeaponsTrophy(13, 0x1Fu));
    // The mask has ten bits set, six of them at 26 to 31; only the low four are counted, which is
    // one too few.
    EXPECT_FALSE(MissionStats::WeaponsTrophy(2, 0xFC000000u | 0x0Fu)) << "bits 26 and above do not count";
}

TEST(MissionStatsTables, AccuracyAndTimesShowAsTheScreenWantsThem)
{
    EXPECT_EQ(MissionStats::Accuracy(0, 0), "--");
    // Shots without a single hit show the dashes as well, not "0 %".
    EXPECT_EQ(MissionStats::Accuracy(10, 0), "--");
    // The shots fired come first, then the hits: 2 * 100 / 3 is 66.67, cut down and not rounded.
    EXPECT_EQ(MissionStats::Accuracy(3, 2), "66 %");
    // Hits times 100 would be 200,000,000,000 here, far beyond a 32-bit int, so the percentage
    // needs wider arithmetic.
    EXPECT_EQ(MissionStats::Accuracy(2000000000, 2000000000), "100 %") << "no overflow";
    // 3725.9 seconds are 1 hour, 2 minutes and 5.9 seconds; the fraction is dropped. Minutes and
    // seconds are padded to two digits, hours are not.
    EXPECT_EQ(MissionStats::Time(3725.9f), "1:02:05");
    EXPECT_EQ(MissionStats::Time(59.99f), "0:00:59");
    EXPECT_EQ(MissionStats::Time(-5.0f), "0:00:00");
    EXPECT_EQ(MissionStats::Time(36000), "10:00:00");
}

TEST(MissionStatsTables, TheSavedContextMovesToTheNextChapterAndNeverPastTheLast)
{
    std::vector<int> const worlds = {1, 3, 2};
    // Both start at -1, a value no successful call should leave, so the checks below prove that
    // the call wrote them.
    int c = -1, s = -1;
    ASSERT_TRUE(MissionStats::NextContext(0, 0, worlds, c, s));
    EXPECT_EQ(c, 1);
    EXPECT_EQ(s, 0) << "chapter 0 has one world";
    ASSERT_TRUE(MissionStats::NextContext(1, 1, worlds, c, s));
    EXPECT_EQ(c, 2);
    // The section is held to the worlds of the chapter just finished: chapter 1 has three, so
    // index 2 is its last.
    EXPECT_EQ(s, 2);
    // Chapter 2 is the last of the three, so there is no next one; a negative chapter is refused
    // in the same way.
    EXPECT_FALSE(MissionStats::NextContext(2, 0, worlds, c, s));
    EXPECT_FALSE(MissionStats::NextContext(-1, 0, worlds, c, s));
}

class MissionEnd : public gametest::SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        settings.LoadSettings();
        settings.SetDifficulty(1);
        world.SetCheckPointCooldown(-1);
        // The links are plain pointers to the fixture's own members. Only the statistics object is
        // linked to the settings here, not the checkpoint, which is why the saved record carries
        // no chapter.
        stats.m_links.settings = &settings;
        stats.m_links.profile = &profile;
        stats.m_links.checkpoint = &checkpoint;
        stats.m_links.pushScreen = [this](char const* screen, std::map<std::string, std::string> const&) {
            screens.push_back(screen);
        };
    }
    // SaveFolder() is called while the members are constructed, before SetUp runs. The order of
    // declaration matters: the world needs the scene, and the checkpoint needs the world.
    GameSettings settings{SaveFolder()};
    PlayerProfileLocal profile;
    WorldScene scene;
    World world{scene};
    WorldCheckPoint checkpoint{world, SaveFolder()};
    MissionStats stats;
    std::vector<std::string> screens;
};

TEST_F(MissionEnd, TheStatisticsScreenAwardsTrophiesPaysAndMovesTheCampaignOn)
{
    LevelStats level;
    level.kills = 42;
    level.headShots = 7;
    level.shotsFired = 200;
    level.shotsHit = 51;
    level.playTime = 14 * 60 + 59.5f;
    // Five weapon bits, enough for the weapons trophy, which is the 12 in the list checked below;
    // 7, 8, 9 and 22 come from chapter 12 at difficulty 2 in under 900 seconds.
    level.weaponsUsed = 0x1F;
    MissionStats::Finished f;
    f.chapter = 12;
    f.section = 0;
    f.difficulty = 2;
    f.title = "Harbour";
    // Fourteen chapters make 13 the last index, so chapter 12 still has a successor to save.
    f.worldsPerChapter = std::vector<int>(14, 2);
    int const credits = profile.GetTotalCredits();
    auto const labels = stats.PushStatsScreen(77, f, level);

    for (int trophy : {7, 8, 9, 22, 12})
        EXPECT_TRUE(settings.IsTrophyUnlocked(trophy)) << trophy;
    // Trophy 0 belongs to chapter 0; it shows that finishing one chapter does not unlock
    // another's.
    EXPECT_FALSE(settings.IsTrophyUnlocked(0));
    EXPECT_EQ(profile.GetTotalCredits(), credits + MissionStats::kReward);
    EXPECT_EQ(stats.m_nextWorld, 77);
    EXPECT_EQ(screens, std::vector<std::string>{"menu_DEBRIEFING"});
    EXPECT_EQ(labels.at("stat_kills"), "42");
    EXPECT_EQ(labels.at("stat_headshots"), "7");
    // 51 hits of 200 shots are 25.5 percent, cut to 25.
    EXPECT_EQ(labels.at("stat_accuracy"), "25 %");
    EXPECT_EQ(labels.at("stat_time"), "0:14:59");
    EXPECT_EQ(labels.at("stat_best_time"), "0:14:59");
    EXPECT_EQ(labels.at("stat_title"), "Harbour");
    EXPECT_EQ(labels.at("stat_money_gained"), std::to_string(profile.GetMatchCredits()));
    // The best time is kept in whole seconds: 899.5 is stored as 899.
    EXPECT_EQ(settings.GetTimeInSeconds(12), 899);
    EXPECT_EQ(settings.m_savedLevel, 13);
    EXPECT_EQ(settings.m_savedCheckpoint, 1);
    CheckPointRecord record;
    std::string why;
    ASSERT_TRUE(CheckPointRecord::Read(vntest::ReadFile(checkpoint.GetCheckPointFile()), record, why)) << why;
    EXPECT_TRUE(record.IsLevelStart());
    EXPECT_EQ(record.chapter, -1) << "the checkpoint has no settings linked here";
}

TEST_F(MissionEnd, FinishingTheLastChapterSavesNoContextAndNoCheckpoint)
{
    MissionStats::Finished f;
    f.chapter = 13;
    // Again fourteen chapters, but now the finished one, 13, is the last, so nothing follows it.
    f.worldsPerChapter = std::vector<int>(14, 1);
    int const before = settings.m_savedLevel;
    stats.PushStatsScreen(-1, f, LevelStats{});
    EXPECT_EQ(settings.m_savedLevel, before);
    EXPECT_FALSE(std::filesystem::exists(checkpoint.GetCheckPointFile()));
}

TEST_F(MissionEnd, APurchaseCostingEverythingSucceedsAndANegativePriceIsRefused)
{
    // Empties the account first, so that the balance is exactly the 300 added next, whatever the
    // profile started with.
    profile.RemoveCredits(profile.GetTotalCredits());
    profile.AddCredits(300);
    int price = 0;
    int refills = 0, redraws = 0;
    stats.m_links.refillPlayerAmmo = [&refills] { ++refills; };
    stats.m_links.resetHudPowerAmmo = [&redraws] { ++redraws; };
    // Item 0 is the ordinary ammo; the power ammo asks for another item and gets -1, which stands
    // for no valid price.
    stats.m_links.price = [](int item) { return item == 0 ? 300 : -1; };
    EXPECT_FALSE(stats.RefillPowerAmmo(price));
    // The price is handed back even when the purchase is refused.
    EXPECT_EQ(price, -1);
    EXPECT_EQ(profile.GetPowerAmmo(), 0);
    // A balance equal to the price is enough: 300 - 300 leaves 0, and the refill callback runs
    // once.
    ASSERT_TRUE(stats.RefillAmmo(price));
    EXPECT_EQ(price, 300);
    EXPECT_EQ(profile.GetTotalCredits(), 0);
    EXPECT_EQ(refills, 1);
    EXPECT_FALSE(stats.RefillAmmo(price)) << "nothing left to pay with";
    EXPECT_EQ(refills, 1);

    profile.AddCredits(100);
    stats.m_links.price = [](int) { return 40; };
    ASSERT_TRUE(stats.RefillPowerAmmo(price));
    EXPECT_EQ(profile.GetPowerAmmo(), MissionStats::kPowerAmmo);
    // 100 - 40 leaves 60, and the HUD callback has run only for this purchase, not for the refused
    // one.
    EXPECT_EQ(profile.GetTotalCredits(), 60);
    EXPECT_EQ(redraws, 1);
}

} // namespace
