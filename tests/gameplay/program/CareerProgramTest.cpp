// The player's career in the program: a player past the last rank's experience sees "Veteran"
// on his statistics (Multiplayer, Local Wi-Fi, Statistics); a tap takes the veteran rank, his
// experience starts again from the first rank and the button goes, and the next run keeps it.
// A player below that experience is offered nothing. The window is read back at each step;
// every wait is bounded.
#include "support/ProgramWindow.h"

#include "gameplay/program/ProgramProfile.h"
#include "Profiles/RanksMP.h"
#include "vntools/SampleCareer.h"
#include "vntools/SampleMenus.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace vntest::careerprogram {
namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;

// The width of the text drawn in a figure's value line (-1: none).
int FigureWidth(WindowPicture const& s, char const* member)
{
    std::vector<sample::StatisticsRow> const& rows = sample::StatisticsRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (std::string(rows[i].member) == member) {
            std::array<int, 4> const v = sample::StatisticsValue(static_cast<int>(i));
            auto const [first, last] = s.TextSpan(v[0], v[1], v[2], v[3]);
            return first < 0 ? -1 : last - first;
        }
    return -1;
}

bool StatisticsShown(WindowPicture const& s)
{
    return FigureWidth(s, "RankTitle") > 0 && FigureWidth(s, "XpToNextRank") > 0;
}

class CareerProgram : public testing::Test {
protected:
    void SetUp() override
    {
        if (!mWindow.Available())
            GTEST_SKIP() << mWindow.WhyNot();
    }

    // The program started, then the title, Multiplayer, Local Wi-Fi and Statistics.
    void OpenTheStatistics()
    {
        ASSERT_TRUE(mWindow.Open(VN_PROGRAM, {})) << mWindow.WhyNot();
        ASSERT_TRUE(mWindow.ReachMainMenu()) << mWindow.WhyNot();
        mWindow.TapIn(kMultiplayerButton);
        int const local[4] = {330, 220, 630, 290}, statistics[4] = {330, 420, 630, 490};
        ASSERT_TRUE(mWindow.WaitFor(30s, [&](WindowPicture const& s) { return s.HasButton(local); }))
            << "the multiplayer screen did not show";
        mWindow.TapIn(local);
        ASSERT_TRUE(mWindow.WaitFor(30s, [&](WindowPicture const& s) { return s.HasButton(statistics); }))
            << "the local screen shows no Statistics";
        mWindow.TapIn(statistics);
        ASSERT_TRUE(mWindow.WaitFor(30s, StatisticsShown)) << "the statistics did not show\n" << mWindow.ConsoleTail();
    }

    ProgramWindow mWindow;
};

TEST_F(CareerProgram, APlayerPastTheLastRankTakesTheVeteranRankAndKeepsIt)
{
    ASSERT_TRUE(programprofile::WriteSaveWithXp(mWindow.HomeFolder(), RanksMP::GetVeteranXP() + 1));
    OpenTheStatistics();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(mWindow.WaitFor(10s, [](WindowPicture const& s) { return s.HasButton(sample::kVeteranButton); }))
        << "a player past the last rank is offered no veteran rank";
    WindowPicture const before = mWindow.Read();
    int const toGoBefore = FigureWidth(before, "XpToNextRank");
    mWindow.Show("career-veteran-offered");

    // At the last rank nothing is left to go ("0"); from the first rank, the first step's 1,000.
    mWindow.TapIn(sample::kVeteranButton);
    auto const taken = [&](WindowPicture const& s) {
        return !s.HasButton(sample::kVeteranButton) && FigureWidth(s, "XpToNextRank") > toGoBefore &&
               FigureWidth(s, "RankTitle") > 0;
    };
    EXPECT_TRUE(mWindow.WaitFor(10s, taken)) << "the veteran rank was not taken (to go " << toGoBefore << " -> "
                                             << FigureWidth(mWindow.Read(), "XpToNextRank") << ")\n"
                                             << mWindow.ConsoleTail();
    mWindow.Show("career-veteran-taken");
    EXPECT_EQ(mWindow.Stop(), 0);

    // The next run: the player is a veteran at the first rank, offered nothing more.
    OpenTheStatistics();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(mWindow.WaitFor(10s, taken)) << "the veteran rank was not kept";
    EXPECT_EQ(mWindow.Stop(), 0);
}

// The player's card on the local screen carries his rank icon: a badge of the rank's colour,
// or of the veteran's, with white text on it.
bool BadgeShown(WindowPicture const& s, std::array<std::uint8_t, 3> const& colour)
{
    int const* r = sample::kRankIcon;
    int const y = WindowPicture::Y(r[1] + 3);
    return CloseColour(s.At(WindowPicture::X(r[0] + 3), y), colour, 12) &&
           CloseColour(s.At(WindowPicture::X(r[2] - 3), y), colour, 12) && s.HasText(r[0] + 2, r[1] + 2, r[2] - 2, r[3] - 2);
}

// At the last rank the card's icon is the rank's; once the veteran rank is taken (icon 91 and
// up) it is the veteran's, and stays so on the next run.
TEST_F(CareerProgram, TheCardsRankIconIsTheVeteransOnceTheVeteranRankIsTaken)
{
    ASSERT_TRUE(programprofile::WriteSaveWithXp(mWindow.HomeFolder(), RanksMP::GetVeteranXP() + 1));
    auto const rankBadge = [](WindowPicture const& s) { return BadgeShown(s, sample::kRankIconColour); };
    auto const veteranBadge = [](WindowPicture const& s) { return BadgeShown(s, sample::kVeteranIconColour); };
    int const back[4] = {sample::kBackButtonX0, sample::kBackButtonY0, sample::kBackButtonX1, sample::kBackButtonY1};
    OpenTheStatistics();
    if (HasFatalFailure())
        return;
    mWindow.TapIn(back);
    ASSERT_TRUE(mWindow.WaitFor(20s, rankBadge)) << "the card shows no rank icon at the last rank";
    EXPECT_FALSE(veteranBadge(mWindow.Read())) << "a veteran's icon before the veteran rank";
    mWindow.Show("career-rank-icon");

    int const statistics[4] = {330, 420, 630, 490};
    mWindow.TapIn(statistics);
    ASSERT_TRUE(mWindow.WaitFor(30s, [](WindowPicture const& s) { return s.HasButton(sample::kVeteranButton); }));
    for (int attempt = 0; attempt < 3 && mWindow.Read().HasButton(sample::kVeteranButton); ++attempt) {
        mWindow.TapIn(sample::kVeteranButton);
        mWindow.WaitFor(5s, [](WindowPicture const& s) { return !s.HasButton(sample::kVeteranButton); });
    }
    ASSERT_FALSE(mWindow.Read().HasButton(sample::kVeteranButton)) << "the veteran rank was not taken";
    mWindow.TapIn(back);
    EXPECT_TRUE(mWindow.WaitFor(20s, veteranBadge)) << "the card shows no veteran's icon\n" << mWindow.ConsoleTail();
    EXPECT_FALSE(rankBadge(mWindow.Read()));
    mWindow.Show("career-veteran-icon");
    EXPECT_EQ(mWindow.Stop(), 0);

    OpenTheStatistics();
    if (HasFatalFailure())
        return;
    mWindow.TapIn(back);
    EXPECT_TRUE(mWindow.WaitFor(20s, veteranBadge)) << "the veteran's icon was not kept";
    EXPECT_EQ(mWindow.Stop(), 0);
}

TEST_F(CareerProgram, APlayerBelowTheLastRanksExperienceIsOfferedNoVeteranRank)
{
    ASSERT_TRUE(programprofile::WriteSaveWithXp(mWindow.HomeFolder(), RanksMP::GetVeteranXP() - 1));
    OpenTheStatistics();
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(mWindow.Read().HasButton(sample::kVeteranButton));
    EXPECT_EQ(mWindow.Stop(), 0);
}

} // namespace
} // namespace vntest::careerprogram
