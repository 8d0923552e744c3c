// The mission list and the levels its rows start: normal progress, unlock-all, rankings by
// best times, the all-levels list with unchaptered levels, and rows out of range.
#include "NativeTestSupport.h"

#include "Natives/MissionNatives.h"

using namespace nativetest;

namespace {

// Checks that the mission list and the level a row starts agree, in the normal list and in the
// all-levels list. SetUp defines three chapters and picks difficulty 1; tests then set progress,
// best times or the list flags in the settings, which both natives read. List() flattens the count
// and the five arrays into one string, and the started level is read from the services' log.
class MissionNativesTest : public NativeFixture {
protected:
    void SetUp() override
    {
        NativeFixture::SetUp();
        services.texts = {{100, "Dawn"}, {101, "First light"}};
        // The first number is how many sections a chapter has, and the last two are its name and
        // description texts. Only the first chapter has two sections and texts.
        services.chapters = {{2, "L0", 100, 101}, {1, "L1", -1, -1}, {1, "L2", -1, -1}};
        settings->m_difficulty = 1;
    }
    // The call is made before the arrays are read, since it fills them. " | " parts the fields and
    // "|" the rows: name, description, unlocked, ranking, picture.
    std::string List()
    {
        vecta::ASValue n = CallScript("NativeGetListMissions", {V("a"), V("b"), V("c"), V("d"), V("e")});
        return Result(n) + " | " + texts(member("a")) + " | " + texts(member("b")) + " | " + texts(member("c")) +
               " | " + texts(member("d")) + " | " + texts(member("e"));
    }
    void SetBestTime(int chapter, int difficulty, int seconds)
    {
        // One flat array holds a block of kMaxLevels times for each difficulty, so chapter 2 on
        // difficulty 3 is at 3 * kMaxLevels + 2.
        settings->m_bestTimes[difficulty * GameSettings::kMaxLevels + chapter] = seconds;
    }
};

TEST_F(MissionNativesTest, TheFinalChapterShowsOnceReached)
{
    // A chapter without a name string shows " " and "Mission" with its number.
    settings->m_progress[1] = 0;
    // Progress 0 opens the first chapter. The second is listed but locked, and the third is left
    // out and not counted.
    EXPECT_EQ(List(), "2 | Dawn|  | First light|Mission2 | true|false | 0|0 | L0|L1");
    settings->m_progress[1] = 1;
    EXPECT_EQ(List(), "2 | Dawn|  | First light|Mission2 | true|true | 0|0 | L0|L1");
    settings->m_progress[1] = 2;
    // Progress 2 is the index of the last chapter, which now gets its row.
    EXPECT_EQ(List(), "3 | Dawn| |  | First light|Mission2|Mission3 | true|true|true | 0|0|0 | L0|L1|L2");
    // Progress of another difficulty does not count.
    settings->m_progress[1] = 0;
    settings->m_progress[2] = 2;
    EXPECT_EQ(Result(CallScript("NativeGetListMissions", {})), "2");
    settings->m_unlockAll = true;
    EXPECT_EQ(List(), "3 | Dawn| |  | First light|Mission2|Mission3 | true|true|true | 0|0|0 | L0|L1|L2");
}

// A new player has chosen no difficulty: the list is the lowest difficulty's, so the first
// mission is there and its row starts it.
TEST_F(MissionNativesTest, BeforeADifficultyIsChosenTheLowestDifficultysProgressCounts)
{
    // -1 cannot index the progress array, so slot 0 is read in its place, by the list and by the
    // loading alike.
    settings->m_difficulty = -1;
    settings->m_progress[0] = 0;
    EXPECT_EQ(List(), "2 | Dawn|  | First light|Mission2 | true|false | 0|0 | L0|L1");
    services.log.clear();
    EXPECT_EQ(Result(CallScript("NativeLoadLevel", {N(0)})), "undefined");
    EXPECT_EQ(services.Joined(), "pop all; load chapter 0 0; hide background");
    // Slot 0 is now high and slot 1 low; three rows show that slot 0 is the one read.
    settings->m_progress[0] = 2;
    settings->m_progress[1] = 0;
    EXPECT_EQ(Result(CallScript("NativeGetListMissions", {})), "3");
}

TEST_F(MissionNativesTest, RankingIsTheHighestDifficultyCompletedPlusOne)
{
    SetBestTime(0, 1, 300);
    SetBestTime(2, 0, 10);
    SetBestTime(2, 3, 20);
    // A time on difficulty 1 ranks as 1 + 1 = 2. Chapter 2 has times on 0 and 3, and the higher
    // one gives 4; the gap between them and the seconds themselves do not matter.
    EXPECT_EQ(DifficultyRanking(0), 2);
    EXPECT_EQ(DifficultyRanking(1), 0);
    EXPECT_EQ(DifficultyRanking(2), 4);
    // Chapters outside the table rank 0 and never reach the array.
    EXPECT_EQ(DifficultyRanking(-5), 0);
    EXPECT_EQ(DifficultyRanking(1000), 0);
    // Unlocks the third row, so that all three rankings appear in the list.
    settings->m_unlockAll = true;
    List();
    EXPECT_EQ(texts(member("d")), "2|0|4");
}

TEST_F(MissionNativesTest, FewerArraysFillTheArraysPassed)
{
    settings->m_progress[1] = 2;
    EXPECT_EQ(Result(CallScript("NativeGetListMissions", {V("a"), V("b")})), "3");
    EXPECT_EQ(texts(member("b")), "First light|Mission2|Mission3");
    EXPECT_EQ(Result(CallScript("NativeGetListMissions", {})), "3");
}

TEST_F(MissionNativesTest, AllLevelsListsChapterSectionsThenOtherLevels)
{
    settings->m_allLevels = true;
    // Deliberately out of order: the chapter sections are sorted by chapter and section, the other
    // levels keep this order behind them, and "menu" and "lvl" are not listed.
    services.resources = {"menu", "test_lvl", "c1s0_lvl", "c0s1_lvl", "lvl", "c0s0_lvl", "other_lvl", "c2s0_lvl"};
    SetBestTime(1, 0, 5);
    EXPECT_EQ(List(), "6 | c0s0_lvl|c0s1_lvl|c1s0_lvl|c2s0_lvl|test_lvl|other_lvl"
                      " | c0s0_lvl|c0s1_lvl|c1s0_lvl|c2s0_lvl|test_lvl|other_lvl"
                      " | true|true|true|true|true|true | 0|0|1|0|0|0 | L0|L0|L1|L2||");
}

TEST_F(MissionNativesTest, LoadingARowSelectsItsLevel)
{
    struct Row {
        bool allLevels;
        int row;
        char const* effect;
    };
    // The menus are popped and the background hidden even for a row out of range; only the load is
    // missing. Rows 4 and 5 are the unchaptered levels and load by their index in the resources, 1
    // for test_lvl and 6 for other_lvl. Row 1 means chapter 1 in the normal list but section 1 of
    // chapter 0 in the full one.
    Row const rows[] = {
        {false, 0, "pop all; load chapter 0 0; hide background"},
        {false, 1, "pop all; load chapter 1 0; hide background"},
        // The final chapter is not listed yet: out of range, nothing selected.
        {false, 2, "pop all; hide background"},
        {false, -1, "pop all; hide background"},
        {true, 0, "pop all; load chapter 0 0; hide background"},
        {true, 1, "pop all; load chapter 0 1; hide background"},
        {true, 3, "pop all; load chapter 2 0; hide background"},
        {true, 4, "pop all; load world 1; hide background"},
        {true, 5, "pop all; load world 6; hide background"},
        {true, 6, "pop all; hide background"},
        {true, -3, "pop all; hide background"},
    };
    services.resources = {"menu", "test_lvl", "c1s0_lvl", "c0s1_lvl", "lvl", "c0s0_lvl", "other_lvl", "c2s0_lvl"};
    // Two rows are listed at this progress, and a row only has to be listed to load: row 1 starts
    // chapter 1 while its unlocked flag is false.
    settings->m_progress[1] = 0;
    for (Row const& r : rows) {
        SCOPED_TRACE(r.row);
        settings->m_allLevels = r.allLevels;
        services.log.clear();
        EXPECT_EQ(Result(CallScript("NativeLoadLevel", {N(r.row)})), "undefined");
        EXPECT_EQ(services.Joined(), r.effect);
    }
}

TEST_F(MissionNativesTest, NonArrayArgumentsAreRefusedWithoutWriting)
{
    // One bad argument refuses the whole call, so the valid array before it stays empty and no
    // count is returned.
    EXPECT_EQ(Result(CallScript("NativeGetListMissions", {V("a"), N(3)})), "undefined");
    EXPECT_EQ(texts(member("a")), "");
    EXPECT_EQ(errors().size(), 1u);
}

} // namespace
