/*
 * Fills performance sets by hand, prints them and compares the lines of the report. Print hands
 * each finished list to a process-wide observer, which the fixture replaces with one that collects
 * the lists in a global. A full list comes first; a second list with the changes follows only when
 * it is requested and an earlier print has left a snapshot.
 */
#include "Core/Performance.h"
#include "Core/SortAndPrint.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<SortAndPrint::SortLine>;
// Global because the observer is a plain function and has no fixture to write to. The first entry
// is the full list, and a diff, if there is one, comes right after it.
std::vector<Lines> gReports;

void Observe(SortAndPrint const& lines)
{
    // The lines are copied, so the tests can read them after the printed object is gone.
    gReports.push_back(lines.Lines());
}

// Builds the expected text in the report's own layout, each number padded to eight places, so a
// test states only its numbers.
std::string Line(char const* file, int line, int total, int count, int average)
{
    char text[256];
    std::snprintf(text, sizeof text, "%s(%d):\tT: % 8d\tC: % 8d\tA: % 8d", file, line, total,
                  count, average);
    return text;
}

std::string DiffLine(char const* file, int line, int total, int count, int average, int diff)
{
    return Line(file, line, total, count, average) + "\tDIFF:" + std::to_string(diff);
}

std::vector<std::string> Texts(Lines const& lines)
{
    std::vector<std::string> out;
    for (auto const& l : lines)
        out.push_back(l.m_text);
    return out;
}

class PerformanceReport : public testing::Test {
protected:
    void SetUp() override
    {
        gReports.clear();
        // The observer belongs to the class and not to one set, so the old one is kept and put
        // back in TearDown; otherwise later tests would still report here.
        mOld = Performance::SetReportObserver(Observe);
    }
    void TearDown() override { Performance::SetReportObserver(mOld); }

    Performance::ReportObserver mOld = nullptr;
};

// The points are keyed by the address of the file name, not by its text. One named array per file
// makes sure that all its points share a key.
char const kGame[] = "game.cpp";
char const kWorld[] = "world.cpp";

TEST_F(PerformanceReport, ListsPointsWithSamplesLargestTotalFirst)
{
    Performance perf("set");
    // Each point holds the total and then the number of samples, so {100, 4} has an average of 25.
    perf.m_points[kGame][12] = {100, 4};
    perf.m_points[kGame][30] = {10, 3};     // average 3.33 truncates to 3
    perf.m_points[kWorld][7] = {2500, 1};
    perf.m_points[kWorld][8] = {0, 0};      // no samples: not listed
    perf.m_points[kWorld][9] = {50, 0};     // a total without samples is not listed either

    perf.Print(false);

    ASSERT_EQ(gReports.size(), 1u);
    Lines const& lines = gReports[0];
    std::vector<std::string> expected = {
        Line("world.cpp", 7, 2500, 1, 2500),
        Line("game.cpp", 12, 100, 4, 25),
        Line("game.cpp", 30, 10, 3, 3),
    };
    EXPECT_EQ(Texts(lines), expected);
    ASSERT_EQ(lines.size(), 3u);
    // The sort key is the negated total: an ascending sort then puts 2500 before 100 and 10.
    EXPECT_EQ(lines[0].m_key, -2500);
    EXPECT_EQ(lines[1].m_key, -100);
    EXPECT_EQ(lines[2].m_key, -10);
    EXPECT_EQ(lines[0].m_text, "world.cpp(7):\tT:     2500\tC:        1\tA:     2500");
}

TEST_F(PerformanceReport, TotalsBeyondTheSignedRangeStillComeFirst)
{
    Performance perf("set");
    perf.m_points[kGame][1] = {5, 1};
    perf.m_points[kGame][2] = {3000000000u, 2};
    // 0x80000000 is 2147483648, one more than the largest signed 32-bit number, and 3000000000
    // lies further beyond. Both must come before the total of 5, the larger one first.
    perf.m_points[kGame][3] = {0x80000000u, 1};

    perf.Print(false);

    ASSERT_EQ(gReports.size(), 1u);
    Lines const& lines = gReports[0];
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].m_key, -5);
    EXPECT_NE(lines[0].m_text.find("game.cpp(2)"), std::string::npos);
    EXPECT_NE(lines[1].m_text.find("game.cpp(3)"), std::string::npos);
}

TEST_F(PerformanceReport, EqualTotalsFollowTheOrderOfTheFileNameAddresses)
{
    // Ordered by address, not by text: "zeta" lies before "alpha" in memory.
    static char const names[2][8] = {"zeta", "alpha"};
    Performance perf("set");
    // Both names sit in one array, which fixes the order of their addresses. The later one is
    // inserted first, so the order of insertion cannot explain the result.
    perf.m_points[names[1]][1] = {40, 1};
    perf.m_points[names[0]][1] = {40, 1};

    perf.Print(false);

    ASSERT_EQ(gReports.size(), 1u);
    std::vector<std::string> expected = {Line("zeta", 1, 40, 1, 40), Line("alpha", 1, 40, 1, 40)};
    EXPECT_EQ(Texts(gReports[0]), expected);
}

TEST_F(PerformanceReport, NoDiffListWithoutRequestOrWithoutSnapshot)
{
    Performance perf("set");
    perf.m_points[kGame][12] = {100, 4};

    // The diff is requested but there is nothing to compare with, so only the full list appears.
    perf.Print(true);  // no snapshot yet
    EXPECT_EQ(gReports.size(), 1u);

    perf.m_points[kGame][12] = {300, 5};
    perf.Print(false);  // changed, but no diff requested
    EXPECT_EQ(gReports.size(), 2u);
}

TEST_F(PerformanceReport, DiffListsWhatChangedSinceTheLastReport)
{
    Performance perf("set");
    perf.m_points[kGame][12] = {100, 4};
    perf.m_points[kGame][30] = {10, 1};
    perf.m_points[kWorld][7] = {50, 1};
    perf.Print(false);  // the snapshot is taken even without a diff

    perf.m_points[kGame][12] = {160, 6};   // +60
    perf.m_points[kWorld][7] = {40, 2};    // -10 (the set was edited)
    perf.m_points[kWorld][9] = {25, 1};    // new: its whole total
    perf.m_points[kGame][0] = {999, 1};    // line 0 is never diffed
    gReports.clear();

    perf.Print(true);

    ASSERT_EQ(gReports.size(), 2u);
    EXPECT_EQ(gReports[0].size(), 5u) << "the full list still has every point with samples";
    // The order follows the signed change, +60, +25, -10, and the keys are these numbers negated.
    // Averages still come from the current totals: 160 / 6 gives 26.
    std::vector<std::string> expected = {
        DiffLine("game.cpp", 12, 160, 6, 26, 60),
        DiffLine("world.cpp", 9, 25, 1, 25, 25),
        DiffLine("world.cpp", 7, 40, 2, 20, -10),
    };
    EXPECT_EQ(Texts(gReports[1]), expected);
    EXPECT_EQ(gReports[1][0].m_key, -60);
    EXPECT_EQ(gReports[1][1].m_key, -25);
    EXPECT_EQ(gReports[1][2].m_key, 10);

    // The snapshot now holds the current points: nothing changed, so no diff lines.
    gReports.clear();
    perf.Print(true);
    // The second list is still reported when nothing changed; it is just empty.
    ASSERT_EQ(gReports.size(), 2u);
    EXPECT_TRUE(gReports[1].empty());
}

TEST_F(PerformanceReport, DiffOfAPointWithoutSamplesHasAverageZero)
{
    Performance perf("set");
    perf.m_points[kGame][5] = {1, 1};
    perf.Print(false);
    // A total without samples is missing from the full list but does appear in the diff. Its
    // average is given as 0, as there is no count to divide by.
    perf.m_points[kGame][6] = {70, 0};
    gReports.clear();

    perf.Print(true);

    ASSERT_EQ(gReports.size(), 2u);
    std::vector<std::string> expected = {DiffLine("game.cpp", 6, 70, 0, 0, 70)};
    EXPECT_EQ(Texts(gReports[1]), expected);
}

TEST(Performance, NameIsCopiedAndCutToItsField)
{
    char name[] = "frame";
    Performance perf(name);
    // Changing the source afterwards shows that the set holds its own copy of the name.
    name[0] = 'X';
    EXPECT_STREQ(perf.GetName(), "frame");
    EXPECT_TRUE(perf.m_points.empty());
    EXPECT_TRUE(perf.m_previous.empty());

    std::string longName(400, 'n');
    Performance cut(longName.c_str());
    // 400 characters are cut to 255, and the kept text still ends properly as a string.
    EXPECT_EQ(std::string(cut.GetName()), std::string(255, 'n'));

    // A null name is accepted and reads as an empty text.
    Performance unnamed(nullptr);
    EXPECT_STREQ(unnamed.GetName(), "");
}

} // namespace
