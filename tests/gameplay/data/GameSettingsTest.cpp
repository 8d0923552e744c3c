/*
 * Checks how the game's settings survive a trip through the save file. A writer builds save bytes
 * from known values, GameSettings loads them from a temporary save folder, and the tests compare
 * its fields, the file it writes back and the sound volumes it asks for. Other tests cover refused
 * and missing saves, the checkpoint header, and the twelve-byte match record with its text forms.
 * Two things outlive a single test: the captured console text, which its users clear first, and
 * the process-wide map table, which one fixture saves and puts back.
 */
#include "gameplay/data/SettingsFixture.h"

#include "App/GameplayState.h"
#include "App/Structs.h"
#include "Data/SavedGame.h"
#include "Profiles/PlayerProfileLocal.h"
#include "Profiles/PlayerProfileOnline.h"

#include "support/TempDir.h"
#include "vnf/console/Console.h"
#include "vntools/ProfileWriter.h"

#include <gtest/gtest.h>

#include <array>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace {

namespace gd = vntools::gamedata;
using gametest::SettingsFixture;

// Capture gets nothing but the text, so what it collects has to live outside it. A test clears
// this before installing the sink, or lines from an earlier test could satisfy its search.
std::string gConsole;
void Capture(char const* text)
{
    gConsole += text;
}

bool Exists(std::string const& path)
{
    // The struct keyword is needed because the function stat hides the type of the same name. The
    // call succeeds for folders as well as files, and the tests ask about both.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Every field off its default, so a field read into the wrong place shows.
gd::SaveGameValues Unusual()
{
    gd::SaveGameValues v;
    v.language = 2;
    v.dismemberment = false;
    v.radar = false;
    v.autoAim = false;
    v.autoAimGrenade = false;
    v.leftHanded = true;
    v.objectiveArrow = false;
    v.hitMark = false;
    v.invertedYAxis = true;
    v.sfxVolume = 31;
    v.musicVolume = 47;
    v.cameraSpeed = 72;
    v.gyroCameraSpeed = 13;
    v.hints = false;
    v.gyroAiming = true;
    v.askForReview = false;
    v.controlScheme = 3;
    v.stealthMeleeKills = 7;
    v.hardUnlocked = true;
    v.progress[0] = 9;
    v.progress[1] = 8;
    v.progress[2] = 5;
    v.progress[3] = 1;
    // No two slots share a value and none is 0, which stands for an empty slot. Slot 5 holds 16
    // and slot 127 holds 382, so a shift by one slot shows.
    for (int i = 0; i < 128; ++i)
        v.bestTimes[std::size_t(i)] = i * 3 + 1;
    v.lastNotifiedVersion = 4;
    // The four bytes differ and the top bit is set, so a swapped byte order or a signed read
    // changes the value.
    v.storeSeedA = 0xDEADBEEF;
    v.storeSeedB = 0x01020304;
    v.preferredGameMode = 5;
    v.multiplayerName = "Kestrel";
    v.matchGameMode = 6;
    v.matchScoreLimit = 300;
    v.matchTimeLimit = 20;
    v.matchAutoLock = true;
    v.matchPrivateHost = true;
    v.matchAutoBalance = true;
    v.matchMilitarySupport = false;
    v.matchMaxPlayers = 8;
    vntools::profiles::ProfileValues profile;
    profile.xp = 4321;
    profile.credits = 777;
    // The save takes the block without its first four bytes.
    v.profile = vntools::profiles::LocalBlock(profile).substr(4);
    v.camRecenter = false;
    // Bit 31 is the last one a 32-bit word can hold. The literals are unsigned so that the shift
    // into the top bit stays well defined.
    v.trophyBits = (1u << 3) | (1u << 31);
    // This has to equal the game's own text. With a different one the save counts as another
    // device's, and the language 2 set above would not be kept.
    v.deviceText = GameSettings::kDeviceText;
    return v;
}

class GameSettingsTest : public SettingsFixture {};

// The round trip runs in two halves: the writer's file must load field by field, then the game's
// own save of those fields must match the writer's output byte for byte.
TEST_F(GameSettingsTest, AVersion68SaveLoadsEveryFieldAndSavesTheSameBytes)
{
    gd::SaveGameValues const v = Unusual();
    std::string const file = gd::SaveGameFile(v, 68);
    WriteSave(file);
    GameSettings s(SaveFolder());
    ASSERT_TRUE(s.LoadSettings());
    EXPECT_EQ(s.m_language, 2);
    EXPECT_FALSE(s.m_dismemberment);
    EXPECT_FALSE(s.m_radar);
    EXPECT_FALSE(s.m_autoAim);
    EXPECT_FALSE(s.m_autoAimGrenade);
    EXPECT_TRUE(s.m_leftHanded);
    EXPECT_FALSE(s.m_objectiveArrow);
    EXPECT_FALSE(s.m_hitMark);
    EXPECT_TRUE(s.m_invertedYAxis);
    EXPECT_EQ(s.m_sfxVolume, 31);
    EXPECT_EQ(s.m_musicVolume, 47);
    EXPECT_EQ(s.m_cameraSpeed, 72);
    EXPECT_EQ(s.m_gyroCameraSpeed, 13);
    EXPECT_FALSE(s.m_hints);
    EXPECT_TRUE(s.m_gyroAiming);
    EXPECT_FALSE(s.m_askForReview);
    EXPECT_EQ(s.m_controlScheme, 3);
    EXPECT_EQ(s.m_stealthMeleeKills, 7);
    EXPECT_TRUE(s.m_hardUnlocked);
    EXPECT_EQ(s.m_progress[2], 5);
    EXPECT_EQ(s.m_bestTimes[127], 127 * 3 + 1);
    EXPECT_EQ(s.m_storeSeedA, 0xDEADBEEFu);
    EXPECT_EQ(s.m_storeSeedB, 0x01020304u);
    EXPECT_EQ(s.m_preferredGameMode, 5);
    EXPECT_STREQ(s.m_multiplayerName, "Kestrel");
    EXPECT_EQ(s.m_matchSettings.GetGameMode(), 6);
    EXPECT_EQ(s.m_matchSettings.GetScoreLimit(), 300);
    EXPECT_EQ(s.m_matchSettings.GetTimeLimit(), 20);
    EXPECT_TRUE(s.m_matchSettings.GetAutoLock());
    EXPECT_TRUE(s.m_matchSettings.GetPrivateHost());
    EXPECT_TRUE(s.m_matchSettings.GetAutoBalance());
    EXPECT_FALSE(s.m_matchSettings.GetMilitarySupport());
    EXPECT_EQ(s.m_matchSettings.GetMaxPlayers(), 8);
    EXPECT_EQ(s.GetPlayerProfileLocal()->GetXp(), 4321);
    EXPECT_EQ(s.GetPlayerProfileLocal()->GetTotalCredits(), 777);
    EXPECT_FALSE(s.m_profileNotLoaded);
    // A current profile resets the update notice.
    EXPECT_EQ(s.m_lastNotifiedVersion, 0);
    EXPECT_FALSE(s.m_camRecenter);
    EXPECT_TRUE(s.IsTrophyUnlocked(3));
    EXPECT_TRUE(s.IsTrophyUnlocked(31));
    EXPECT_FALSE(s.IsTrophyUnlocked(4));
    EXPECT_FALSE(s.m_fromOtherDevice);

    // The game's own save is the writer's file, field for field (the notice was reset, and the
    // profile keeps its own bytes: loading it stamps its last online date).
    ASSERT_TRUE(s.SaveSettings());
    std::string const written = vntest::ReadFile(SaveFile());
    // The written file is parsed apart from GameSettings to get at its profile bytes, which cannot
    // be predicted here because loading changed them. Only their length is compared with the
    // original; the bytes are then taken over into the expected file.
    SavedGame saved;
    std::string why;
    ASSERT_EQ(SavedGame::Read(written, saved, why), SavedGame::Result::Read) << why;
    EXPECT_EQ(saved.profile.size(), v.profile.size());
    gd::SaveGameValues expected = v;
    expected.lastNotifiedVersion = 0;
    expected.profile = saved.profile;
    // Trophies past 32 exist, so every trophy's flag follows the last field.
    expected.allTrophies.assign(kTrophies, false);
    // The same two trophies as in trophyBits, now in the longer list. Leaving them out here would
    // make the expected file differ from the written one.
    expected.allTrophies[3] = expected.allTrophies[31] = true;
    EXPECT_EQ(written, gd::SaveGameFile(expected, 68));
}

TEST_F(GameSettingsTest, AVersion66SaveLoadsWithoutTheFieldsItLacks)
{
    gd::SaveGameValues const v = Unusual();
    WriteSave(gd::SaveGameFile(v, 66));
    GameSettings s(SaveFolder());
    ASSERT_TRUE(s.LoadSettings());
    EXPECT_EQ(s.m_cameraSpeed, 72);
    // The writer was given 13 for this and false for the recentering below, but a version 66 file
    // holds neither, so the defaults 50 and true remain. The fields around them must still be read
    // from their right places.
    EXPECT_EQ(s.m_gyroCameraSpeed, 50);
    EXPECT_TRUE(s.m_camRecenter);
    EXPECT_FALSE(s.m_hints);
    EXPECT_EQ(s.m_controlScheme, 3);
    EXPECT_EQ(s.m_bestTimes[5], 16);
    EXPECT_STREQ(s.m_multiplayerName, "Kestrel");
    EXPECT_EQ(s.m_matchSettings.GetMaxPlayers(), 8);
    EXPECT_EQ(s.GetPlayerProfileLocal()->GetXp(), 4321);
    EXPECT_TRUE(s.IsTrophyUnlocked(31));
    // The seeds are made afresh; the next save is a version-68 file that keeps them.
    std::uint32_t const a = s.m_storeSeedA, b = s.m_storeSeedB;
    ASSERT_TRUE(s.SaveSettings());
    // A second object has to read the file, since the first would show the seeds from its own
    // memory.
    GameSettings again(SaveFolder());
    ASSERT_TRUE(again.LoadSettings());
    EXPECT_EQ(again.m_storeSeedA, a);
    EXPECT_EQ(again.m_storeSeedB, b);
    EXPECT_EQ(again.m_gyroCameraSpeed, 50);
}

TEST_F(GameSettingsTest, TheMusicVolumeIsSavedInHundredthsAndFadedToAfterARestart)
{
    {
        // The block ends this object's life before the file is read. No call to SaveSettings is
        // made, so SetMusicVolume has to write the file itself.
        GameSettings s(SaveFolder());
        s.LoadSettings();
        s.SetMusicVolume(0.5f);
        // A count of one also shows that the load before it, which found no save, asked for no
        // volume.
        ASSERT_EQ(mSound.volumes.size(), 1u);
        EXPECT_EQ(mSound.volumes[0].mask, 17);
        EXPECT_FLOAT_EQ(mSound.volumes[0].gain, 0.5f);
        EXPECT_TRUE(mSound.volumes[0].immediate);
    }
    SavedGame saved;
    std::string why;
    ASSERT_EQ(SavedGame::Read(vntest::ReadFile(SaveFile()), saved, why), SavedGame::Result::Read) << why;
    EXPECT_EQ(saved.musicVolume, 50);
    // Forgets the request made by the first object, so the count of two below covers the reload
    // alone.
    mSound.volumes.clear();
    GameSettings s(SaveFolder());
    ASSERT_TRUE(s.LoadSettings());
    ASSERT_EQ(mSound.volumes.size(), 2u);
    // Loading asks for two volumes in this order. The masks 238 and 17 share no bit and together
    // fill 255; the music's mask 17 gets the saved 50 back as 0.5, this time not at once.
    EXPECT_EQ(mSound.volumes[0].mask, 238);
    EXPECT_FLOAT_EQ(mSound.volumes[0].gain, 1.0f);
    EXPECT_EQ(mSound.volumes[1].mask, 17);
    EXPECT_FLOAT_EQ(mSound.volumes[1].gain, 0.5f);
    EXPECT_FALSE(mSound.volumes[1].immediate);
}

TEST_F(GameSettingsTest, TheRowTrophyFollowsTheLastOfItsSixAndSurvivesARestart)
{
    {
        GameSettings s(SaveFolder());
        s.LoadSettings();
        ASSERT_EQ(s.GetTrophyCount(), kTrophies);
        // The order is shuffled and leaves out 45, so trophy 47 must depend on the whole set of 41
        // to 46 and not on the highest number or the last in sequence.
        for (int t : {44, 41, 46, 43, 42}) {
            s.UnlockTrophy(t);
            EXPECT_FALSE(s.IsTrophyUnlocked(47)) << t;
        }
        s.UnlockTrophy(45);
        EXPECT_TRUE(s.IsTrophyUnlocked(47));
    }
    GameSettings s(SaveFolder());
    ASSERT_TRUE(s.LoadSettings());
    for (int t = 41; t <= 47; ++t)
        EXPECT_TRUE(s.IsTrophyUnlocked(t)) << t;
    // The neighbour just below the row must stay locked, which guards the lower end of the range.
    EXPECT_FALSE(s.IsTrophyUnlocked(40));
}

TEST_F(GameSettingsTest, FinishingTheCampaignOnHardUnlocksTheHardestDifficultyOnly)
{
    GameSettings s(SaveFolder());
    s.LoadSettings();
    s.SetDifficulty(1);
    // A level of -1 stands for the finished campaign. At difficulty 1 it unlocks nothing further;
    // the same call at difficulty 2 below does.
    s.UpdateSavedContext(-1, 0);
    EXPECT_FALSE(s.IsDifficultyLevelUnlocked(GameSettings::DIFFICULTY_INSANE));
    s.SetDifficulty(2);
    s.UpdateSavedContext(-1, 0);
    EXPECT_TRUE(s.IsDifficultyLevelUnlocked(GameSettings::DIFFICULTY_INSANE));
    // Reaching level 6 at difficulty 2 also counts for the easiest difficulty, so slots 0 and 2
    // both become 6, while the harder slot 3 stays at 0.
    s.UpdateSavedContext(6, 2);
    EXPECT_EQ(s.m_progress[0], 6);
    EXPECT_EQ(s.m_progress[2], 6);
    EXPECT_EQ(s.m_progress[3], 0);
    EXPECT_EQ(s.m_savedCheckpoint, 2);
}

TEST_F(GameSettingsTest, ABestTimeKeepsTheShorterAndAnEmptySlotTakesAny)
{
    GameSettings s(SaveFolder());
    s.LoadSettings();
    s.SetLevelCount(10);
    s.SetDifficulty(1);
    s.UpdateBestTimes(3, 400);
    EXPECT_EQ(s.GetTimeInSeconds(3), 400);
    // A slot is the level plus the level count times the difficulty: 3 + 10 * 1 = 13. The level
    // count and the difficulty must therefore be set before a time is stored or read.
    EXPECT_EQ(s.m_bestTimes[13], 400);
    s.UpdateBestTimes(3, 500);
    EXPECT_EQ(s.GetTimeInSeconds(3), 400);
    s.UpdateBestTimes(3, 300);
    EXPECT_EQ(s.GetTimeInSeconds(3), 300);
    // Levels run from 0 to 9 here, so 10 is the first one past the end. Both it and -1 answer -1
    // rather than a time from a neighbouring difficulty's slots.
    EXPECT_EQ(s.GetTimeInSeconds(10), -1);
    EXPECT_EQ(s.GetTimeInSeconds(-1), -1);
    // A level off the list writes no slot.
    s.UpdateBestTimes(40, 1);
    EXPECT_EQ(s.m_bestTimes[127], 0);
}

TEST_F(GameSettingsTest, ASaveFromAnotherDeviceLoadsFullyButTakesTheDevicesLanguage)
{
    gd::SaveGameValues v = Unusual();
    v.deviceText = "01:02:03:04:05:06";
    WriteSave(gd::SaveGameFile(v, 68));
    GameSettings s(SaveFolder());
    ASSERT_TRUE(s.LoadSettings());
    EXPECT_TRUE(s.m_fromOtherDevice);
    // The file says 2. The control scheme below still comes from the file, so the language is
    // replaced without dropping the rest.
    EXPECT_EQ(s.m_language, 0);
    EXPECT_EQ(s.m_controlScheme, 3);
    // After the load the object already carries this device's text and not the one it read.
    EXPECT_STREQ(s.m_deviceText, GameSettings::kDeviceText);
}

struct RefusedCase {
    // Becomes part of the test's name, so it must be unique and use only letters, digits and
    // underscores.
    char const* name;
    std::string bytes;
};

// The parameter is an index into RefusedCases, not the case itself, so the list is built again on
// each lookup.
class RefusedSaves : public SettingsFixture, public testing::WithParamInterface<int> {};

std::vector<RefusedCase> RefusedCases()
{
    std::string const good = gd::SaveGameFile(Unusual(), 68);
    std::string badBool = good;
    // Offset 8 follows the four bytes of the version and the four of the language, and is the
    // first of the eight flags stored there. A flag may only be 0 or 1.
    badBool[8] = 2;
    std::string longProfile = good;
    // The profile's count sits after the fixed fields of version 68.
    std::size_t const countAt = 4 + 4 + 8 + 12 + 4 + 3 + 8 + 1 + 16 + 512 + 4 + 8 + 4 + 2 + 7 + 12 + 5 + 4;
    // This is the count's highest byte, since the lowest comes first. With 0x7F it becomes huge
    // yet stays positive, so a check for negative counts alone would not catch it.
    longProfile[countAt + 3] = 0x7F;
    return {{"empty", ""},
            {"version_only", good.substr(0, 4)},
            {"cut_in_the_best_times", good.substr(0, 300)},
            {"cut_in_the_profile", good.substr(0, countAt + 40)},
            {"cut_in_the_device_text", good.substr(0, good.size() - 3)},
            {"bool_neither_0_nor_1", badBool},
            {"profile_count_past_the_end", longProfile},
            {"bytes_after_the_end", good + "xyz"},
            {"foreign_version", gd::SaveGameFile(Unusual(), 12345)},
            {"not_a_save", std::string(2000, 'A')}};
}

TEST_P(RefusedSaves, ARefusedSaveGivesTheDefaultsALoggedLineAndIsKeptBeside)
{
    RefusedCase const c = RefusedCases()[std::size_t(GetParam())];
    WriteSave(c.bytes);
    gConsole.clear();
    // The sink and the output switch belong to the process, so both old values are kept and put
    // back before the checks, or later tests would still write into gConsole.
    auto const oldSink = vnf::detail::SetConsoleSink(Capture);
    bool const oldOutput = vnf::Console::SetOutputDebugString(true);
    GameSettings s(SaveFolder());
    bool const loaded = s.LoadSettings();
    vnf::Console::SetOutputDebugString(oldOutput);
    vnf::detail::SetConsoleSink(oldSink);
    EXPECT_FALSE(loaded) << c.name;
    EXPECT_NE(gConsole.find("SaveGame.bin\" is refused"), std::string::npos) << c.name << ": " << gConsole;
    // These three are the defaults. The damaged files derived from Unusual carry 3, false and 72
    // instead, so a load that kept what it had read before failing would show here.
    EXPECT_EQ(s.m_controlScheme, 1) << c.name;
    EXPECT_TRUE(s.m_camRecenter) << c.name;
    EXPECT_EQ(s.m_cameraSpeed, 50) << c.name;
    EXPECT_EQ(vntest::ReadFile(SaveFile() + ".damaged"), c.bytes) << c.name;
    // The next save writes a new file and leaves the refused one alone.
    s.ToggleRadar();
    EXPECT_EQ(vntest::ReadFile(SaveFile() + ".damaged"), c.bytes) << c.name;
    GameSettings again(SaveFolder());
    EXPECT_TRUE(again.LoadSettings()) << c.name;
    EXPECT_FALSE(again.m_radar) << c.name;
}

// The range must match the number of entries in RefusedCases, now ten: a shorter range skips cases
// and a longer one indexes past the end.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedSaves, testing::Range(0, 10), [](testing::TestParamInfo<int> const& info) {
    return std::string(RefusedCases()[std::size_t(info.param)].name);
});

TEST_F(GameSettingsTest, WithoutASaveTheDefaultsHoldAndNothingIsKeptBeside)
{
    GameSettings s(SaveFolder());
    EXPECT_FALSE(s.LoadSettings());
    // LoadSettings answers false here just as it does for a refused save; what tells the two apart
    // is that no copy is put beside.
    EXPECT_FALSE(Exists(SaveFile() + ".damaged"));
    EXPECT_EQ(s.m_musicVolume, 80);
    EXPECT_EQ(s.m_language, 0);
    EXPECT_EQ(s.GetTrophyCount(), kTrophies);
}

TEST_F(GameSettingsTest, TheCheckpointHeaderGivesTheSavedContextWhenItsVersionIs15)
{
    // Builds the 16-byte header from four 32-bit numbers, lowest byte first, so version 15 becomes
    // 0F 00 00 00. The cast to unsigned keeps the shifts well defined for negative values.
    auto header = [](int version, int level, int checkpoint, int difficulty) {
        std::string b;
        for (int v : {version, level, checkpoint, difficulty})
            for (int i = 0; i < 4; ++i)
                b.push_back(char((static_cast<unsigned>(v) >> (8 * i)) & 0xFF));
        return b;
    };
    WriteSave(gd::SaveGameFile(Unusual(), 68));
    mSaves.Write("CheckPoint.bin", header(15, 4, 2, 1) + std::string(40, '\0'));
    {
        GameSettings s(SaveFolder());
        ASSERT_TRUE(s.LoadSettings());
        EXPECT_EQ(s.m_savedLevel, 4);
        EXPECT_EQ(s.m_savedCheckpoint, 2);
        EXPECT_EQ(s.m_difficulty, 1);
    }
    // One header has the wrong version, the other a difficulty that does not exist. Either way the
    // saved level stays -1 too, so a header is not taken in part, and the main save still loads.
    for (std::string const& other : {header(14, 4, 2, 1), header(15, 4, 2, 9)}) {
        mSaves.Write("CheckPoint.bin", other);
        GameSettings s(SaveFolder());
        ASSERT_TRUE(s.LoadSettings());
        EXPECT_EQ(s.m_savedLevel, -1);
        EXPECT_EQ(s.m_difficulty, -1);
    }
}

// The difficulty of the checkpoint's header picks the best-time slots: a value the game has no
// difficulty for leaves the default (none), and no slot is read for it.
TEST_F(GameSettingsTest, ACheckpointDifficultyOffTheRangeLeavesTheDefaultAndReadsNoBestTime)
{
    struct Case {
        std::int32_t written;
        std::int32_t difficulty;  // as the settings keep it
        int bestTime;             // of level 3 at that difficulty
    };
    // 0 and 3 are the ends of the valid range, with -1 and 4 just outside it. The two limits would
    // overflow the multiplication that finds a best-time slot if they got through.
    Case const cases[] = {
        {0, 0, 100},
        {3, 3, 103},
        {-1, -1, -1},
        {4, -1, -1},
        {-2, -1, -1},
        {std::numeric_limits<std::int32_t>::max(), -1, -1},
        {std::numeric_limits<std::int32_t>::min(), -1, -1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.written);
        std::string header;
        for (std::int32_t v : {std::int32_t{15}, std::int32_t{4}, std::int32_t{2}, c.written})
            for (int i = 0; i < 4; ++i)
                header.push_back(char((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF));
        WriteSave(gd::SaveGameFile(Unusual(), 68));
        mSaves.Write("CheckPoint.bin", header + std::string(40, '\0'));
        GameSettings s(SaveFolder());
        ASSERT_TRUE(s.LoadSettings());
        EXPECT_EQ(s.m_difficulty, c.difficulty);
        s.SetLevelCount(10);
        // Replaces the loaded times for level 3 in slots 3, 13, 23 and 33 with 100 to 103, so the
        // answer tells which difficulty was used. A difficulty of -1 would lead to slot -7, before
        // the array.
        for (int d = 0; d < 4; ++d)
            s.m_bestTimes[3 + 10 * d] = 100 + d;
        EXPECT_EQ(s.GetTimeInSeconds(3), c.bestTime);
    }
}

TEST(MultiplayerMatchSettings, TheInitialRecordAndItsPackedFields)
{
    MultiplayerMatchSettings m;
    // The last four bytes are packed. The time limit 5 takes five bits, the score limit 10 the
    // next nine across two bytes, and the maximum of 12 players the next four, giving 69, 1, 3 and
    // 72 with the flags.
    std::uint8_t const expected[12] = {255, 255, 0, 0, 255, 255, 255, 0, 5 | ((10 & 7) << 5), (10 >> 3) | ((12 & 3) << 6), 12 >> 2, (1 << 3) | (1 << 6)};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(m.Bytes()[i], expected[i]) << i;
    EXPECT_EQ(m.GetWorldId(), -1);
    m.SetWorldId(0x123456);
    EXPECT_EQ(m.GetWorldId(), 0x123456);
    // 511 sets all nine bits of the score limit. The time limit and the player maximum lie
    // directly on either side of it, so their unchanged values below prove that nothing spills
    // over.
    m.SetScoreLimit(511);
    m.SetGameMode(MultiplayerMatchSettings::GAME_MODE_TIMED_DEFUSE);
    m.SetPlayerCount(17);
    EXPECT_EQ(m.GetScoreLimit(), 511);
    EXPECT_EQ(m.GetTimeLimit(), 5);
    EXPECT_EQ(m.GetMaxPlayers(), 12);
    EXPECT_EQ(m.GetGameMode(), 8);
    // The count has four bits, so 17 is cut to 17 & 15 = 1.
    EXPECT_EQ(m.GetPlayerCount(), 1);
    EXPECT_TRUE(m.GetMilitarySupport());
}

TEST_F(GameSettingsTest, SmallRulesOfTheSettings)
{
    GameSettings s(SaveFolder());
    s.LoadSettings();
    // The pairs sit on the borders: chapters up to 4 are act 0, 5 to 8 act 1, and from 9 on act 2.
    // A chapter of -1 falls into the first act.
    for (auto [chapter, act] : {std::pair{-1, 0}, {4, 0}, {5, 1}, {8, 1}, {9, 2}, {20, 2}})
        EXPECT_EQ(GameSettings::GetActForChapter(chapter), act) << chapter;
    EXPECT_TRUE(s.IsDifficultyLevelUnlocked(GameSettings::DIFFICULTY_HARD));
    EXPECT_FALSE(s.IsDifficultyLevelUnlocked(GameSettings::DIFFICULTY_INSANE));
    EXPECT_FALSE(s.IsDifficultyLevelUnlocked(GameSettings::eDifficulty(4)));

    s.SetMultiplayerName("AVeryLongPlayerNameIndeed");
    // The two literals join into one of 15 characters, which is what remains of the longer name
    // beside its terminator.
    EXPECT_STREQ(s.m_multiplayerName, "AVeryLongPlaye" "r");
    EXPECT_EQ(std::strlen(s.m_multiplayerName), 15u);

    for (int i = 0; i < 19; ++i)
        s.IncStealthMeleeKills();
    EXPECT_FALSE(s.IsTrophyUnlocked(10));
    s.IncStealthMeleeKills();
    EXPECT_TRUE(s.IsTrophyUnlocked(10)) << "the twentieth stealth kill";

    s.SetCameraSpeed(0.737f);
    EXPECT_EQ(s.m_cameraSpeed, 73) << "hundredths, truncated";

    s.SetLevelCount(4);
    s.SetDifficulty(1);
    s.UnlockAll();
    EXPECT_TRUE(s.m_hardUnlocked);
    EXPECT_EQ(s.m_difficulty, 1) << "the difficulty comes back";
    // With four levels the last index is 3, and UnlockAll brings each of the four difficulties to
    // it, not just the current one.
    for (int d = 0; d < 4; ++d)
        EXPECT_EQ(s.m_progress[d], 3) << d;

    // Every change above is in the file.
    GameSettings again(SaveFolder());
    ASSERT_TRUE(again.LoadSettings());
    EXPECT_EQ(again.m_stealthMeleeKills, 20);
    EXPECT_TRUE(again.IsTrophyUnlocked(10));
    EXPECT_EQ(again.m_cameraSpeed, 73);
    EXPECT_EQ(again.m_progress[3], 3);
}

TEST_F(GameSettingsTest, ASaveThatCannotBeWrittenAnswersFalseWithALoggedLine)
{
    // The folder does not exist, so the file cannot be opened. The last check makes sure that
    // saving does not create the folder either.
    GameSettings s(mSaves.Path() + "/missing/");
    gConsole.clear();
    auto const oldSink = vnf::detail::SetConsoleSink(Capture);
    bool const oldOutput = vnf::Console::SetOutputDebugString(true);
    bool const saved = s.SaveSettings();
    vnf::Console::SetOutputDebugString(oldOutput);
    vnf::detail::SetConsoleSink(oldSink);
    EXPECT_FALSE(saved);
    EXPECT_NE(gConsole.find("could not save"), std::string::npos) << gConsole;
    EXPECT_FALSE(Exists(mSaves.Path() + "/missing"));
}

TEST_F(GameSettingsTest, GodModeIsNeverOnInAMatch)
{
    // Lets the test decide whether a match is running, without building a real synchronizer.
    struct InMatch : GameplayState {
        using GameplayState::GameplayState;
        bool HasWorldSynchronizer() const override { return match; }
        bool match = false;
    };
    // The owner, the machine and the record are declared before the gameplay state that uses them,
    // so they are destroyed after it.
    struct : StateAutomat::Interface {} owner;
    StateAutomat machine(owner, nullptr);
    Structs::GameState record;
    GameSettings s(SaveFolder());
    s.m_godMode = true;
    EXPECT_TRUE(s.IsInGodMode());
    // The settings are never handed this object, yet their answer must follow it. Only its match
    // flag changes below, while m_godMode stays true, so the match overrides the cheat without
    // clearing it.
    InMatch gameplay(machine, record);
    EXPECT_TRUE(s.IsInGodMode());
    gameplay.match = true;
    EXPECT_FALSE(s.IsInGodMode());
}

class GameParams : public testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < MultiplayerMatchSettings::kMapCount; ++i)
            m_oldMaps[std::size_t(i)] = MultiplayerMatchSettings::MapIndexToWorldId(i);
        // The seven ids start at 40 so that a map's index cannot be mistaken for its id: index 2
        // is world 42 and index 6 is world 46. The old table must be read before this call
        // replaces it.
        MultiplayerMatchSettings::SetMapWorldIds({40, 41, 42, 43, 44, 45, 46});
    }
    // The table is the process's: the game's own is put back.
    void TearDown() override { MultiplayerMatchSettings::SetMapWorldIds(m_oldMaps); }
    std::array<int, MultiplayerMatchSettings::kMapCount> m_oldMaps{};
};

TEST_F(GameParams, TheInitialSettingsWriteNothingAndAChosenMatchItsTwelveNumbers)
{
    MultiplayerMatchSettings m;
    char text[64] = "x";
    // The initial world id of -1 belongs to no map, so there is nothing to write. The buffer is
    // still emptied, which its starting "x" makes visible.
    EXPECT_EQ(m.WriteToGameParam(text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    m.SetWorldId(42);
    m.SetGameMode(MultiplayerMatchSettings::GAME_MODE_TEAM_DEATHMATCH);
    m.SetScoreLimit(100);
    m.SetTimeLimit(10);
    int const n = m.WriteToGameParam(text, sizeof text);
    // The order is map index, mode, score limit, time limit, rank, auto lock, regeneration,
    // private host, player count, player maximum, auto balance and military support. World 42 is
    // written as its index 2.
    EXPECT_STREQ(text, "2|1|100|10|0|0|1|0|0|12|0|1");
    EXPECT_EQ(n, static_cast<int>(std::strlen(text)));
    EXPECT_GT(m.WriteToGameParam(text, sizeof text, true, 7, 0), 0);
    EXPECT_STREQ(text, "2|1|100|10|7|0|1|0|1|12|0|1") << "a link's player count of 0 counts as 1";

    MultiplayerMatchSettings other;
    // The score limit 511, the time limit 31 and the maximum of 15 players are the largest values
    // their fields hold, so they must come back uncut.
    ASSERT_TRUE(other.ReadFromGameParam("6|8|511|31|200|1|0|1|9|15|1|0"));
    EXPECT_EQ(other.GetWorldId(), 46);
    EXPECT_EQ(other.GetGameMode(), MultiplayerMatchSettings::GAME_MODE_TIMED_DEFUSE);
    EXPECT_EQ(other.GetScoreLimit(), 511);
    EXPECT_EQ(other.GetTimeLimit(), 31);
    EXPECT_EQ(other.GetRank(), 200);
    EXPECT_TRUE(other.GetAutoLock());
    EXPECT_FALSE(other.GetRegeneration());
    EXPECT_TRUE(other.GetPrivateHost());
    EXPECT_EQ(other.GetPlayerCount(), 9);
    EXPECT_EQ(other.GetMaxPlayers(), 15);
    EXPECT_TRUE(other.GetAutoBalance());
    EXPECT_FALSE(other.GetMilitarySupport());
    // Values wider than their fields are cut to them.
    ASSERT_TRUE(other.ReadFromGameParam("0|17|600|40|256|0|1|0|16|16|0|1"));
    EXPECT_EQ(other.GetGameMode(), 1);
    // 600 leaves 88 in nine bits and the time limit 40 leaves 8 in five. The rank 256 leaves 0 in
    // eight bits, and the mode 17 leaves 1.
    EXPECT_EQ(other.GetScoreLimit(), 600 & 511);
    EXPECT_EQ(other.GetTimeLimit(), 40 & 31);
    EXPECT_EQ(other.GetRank(), 0);
}

TEST_F(GameParams, AnotherMachinesTextThatIsNotTwelveNumbersWithAKnownMapChangesNothing)
{
    // These cover a map index on either side of the table, too few and too many numbers, an empty
    // field at the end and in the middle, an exponent, a leading space, an empty text and a number
    // too large for an integer.
    char const* const hostile[] = {"9|1|100|10|0|0|1|0|0|12|0|1",  "-1|1|100|10|0|0|1|0|0|12|0|1",
                                   "2|1|100",                      "2|1|100|10|0|0|1|0|0|12|0|1|5",
                                   "2|1|100|10|0|0|1|0|0|12|0|",   "2|1|1e2|10|0|0|1|0|0|12|0|1",
                                   " 2|1|100|10|0|0|1|0|0|12|0|1", "2||100|10|0|0|1|0|0|12|0|1",
                                   "",                             "99999999999999999999|1|1|1|1|1|1|1|1|1|1|1"};
    for (char const* text : hostile) {
        MultiplayerMatchSettings m;
        EXPECT_FALSE(m.ReadFromGameParam(text)) << text;
        // Comparing the whole record with a fresh one catches a reader that stores the first
        // numbers before it finds a bad one.
        EXPECT_EQ(std::memcmp(m.Bytes(), MultiplayerMatchSettings().Bytes(), 12), 0) << text;
    }
    MultiplayerMatchSettings m;
    EXPECT_FALSE(m.ReadFromGameParam(nullptr));
}

TEST_F(GameParams, ThePackedFormRoundTripsAndRefusesAnUnknownMap)
{
    MultiplayerMatchSettings m;
    m.SetWorldId(45);
    m.SetScoreLimit(200);
    m.SetTimeLimit(20);
    m.SetGameMode(5);
    m.SetAutoLock(true);
    m.SetPrivateHost(true);
    char text[32];
    ASSERT_GT(m.WriteToGameParamBluetooth(text, sizeof text), 0);
    MultiplayerMatchSettings back;
    // Set beforehand so that the false expected below can only come from the read. The sender's
    // private flag is on as well, so the packed text does not carry it over.
    back.SetPrivateHost(true);
    ASSERT_TRUE(back.ReadFromGameParamBluetooth(text));
    EXPECT_EQ(back.GetWorldId(), 45);
    EXPECT_EQ(back.GetScoreLimit(), 200);
    EXPECT_EQ(back.GetTimeLimit(), 20);
    EXPECT_EQ(back.GetGameMode(), 5);
    EXPECT_TRUE(back.GetAutoLock());
    EXPECT_TRUE(back.GetRegeneration());
    EXPECT_FALSE(back.GetPrivateHost());
    for (char const* hostile : {"15", "-3", "abc", "12x", ""}) {
        MultiplayerMatchSettings other;
        EXPECT_FALSE(other.ReadFromGameParamBluetooth(hostile)) << hostile;
    }
}

TEST(MultiplayerTexts, ModesAndMapsWithoutATextGiveAnEmptyOne)
{
    // The comparison fails on a null pointer, so these also show that a caller gets a real, empty
    // string for a mode or map without a text.
    EXPECT_STREQ(MultiplayerMatchSettings::GetMultiplayerGameModeName(MultiplayerMatchSettings::EGameMode(9)), "");
    EXPECT_STREQ(MultiplayerMatchSettings::GetMultiplayerGameModeDescription(MultiplayerMatchSettings::GAME_MODE_TIMED_DEFUSE), "");
    EXPECT_STREQ(MultiplayerMatchSettings::GetMultiplayerMapName(7), "");
    EXPECT_STREQ(MultiplayerMatchSettings::GetMultiplayerMapName(-2), "");
}

TEST_F(GameSettingsTest, TheOnlineProfileStartsEmptyAndConfirmsIntoTheLocalOne)
{
    GameSettings s(SaveFolder());
    PlayerProfileOnline* online = s.GetPlayerProfileOnline();
    ASSERT_NE(online, nullptr);
    EXPECT_FALSE(online->IsProfilePartValid(PlayerProfileBase::kKeyPfil));
    EXPECT_EQ(online->GetTotalCredits(), 5000);
    online->AddCredits(120);
    // The test itself plays the part of the confirmation that the part was stored. It copies the
    // online credits, the initial 5000 plus 120, into the local profile's record of them.
    online->OnPlayerProfilePartSavedSuccessfully(PlayerProfileBase::kKeyStor);
    EXPECT_EQ(s.GetPlayerProfileLocal()->GetOnlineCredits(), 5120);
}

} // namespace
