// The match lobby as a host reaches it in the program's window (Multiplayer, "Local Wi-Fi",
// "Team match", Host): under the players, the match's mode and limits as Host saved them; under
// Start, the seconds left of the lobby's wait, counted down to none; the lobby's Start then
// starts the match.
#include "gameplay/program/ProgramHudText.h"
#include "gameplay/program/ProgramMenus.h"
#include "support/FreePort.h"
#include "support/ProgramWindow.h"

#include "vntools/SampleLobby.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace vntest::lobby {
namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

int const kLocalMatch[4] = {330, 220, 630, 290};
int const kHost[4] = {330, 220, 630, 290};
int const kLobbyStart[4] = {330, 300, 630, 370};

// The match lobby over the whole stage: its Start button on its panel from corner to corner (the
// local match screen before it has a button where Start is, on a smaller panel).
bool LobbyShown(WindowPicture const& s)
{
    return s.HasButton(kLobbyStart) && CloseColour(s.At(WindowPicture::X(20), WindowPicture::Y(20)), sample::kMenuPanelColour, 12) &&
           CloseColour(s.At(WindowPicture::X(940), WindowPicture::Y(620)), sample::kMenuPanelColour, 12);
}

// A lobby line read back in the given letters, its spaces left out, and "o" as "c" (the reader
// does not tell them apart at the label's size).
std::string LineRead(WindowPicture const& s, int y0, std::u32string const& alphabet)
{
    std::string const text = programhudtext::ReadText(s, WindowPicture::X(sample::kLobbyLinesX0), WindowPicture::Y(y0),
                                                      WindowPicture::X(sample::kLobbyLinesX0 + sample::kLobbyLinesWidth),
                                                      WindowPicture::Y(y0 + sample::kMenuLabelHeight + 8), alphabet);
    std::string out;
    for (char c : text)
        if (c != ' ')
            out += c == 'o' ? 'c' : c;
    return out;
}

std::string NoSpaces(std::string const& t)
{
    std::string out;
    for (char c : t)
        if (c != ' ')
            out += c;
    return out;
}

std::string AsRead(std::string const& t)
{
    std::string out;
    for (char c : t)
        if (c != ' ')
            out += c == 'o' ? 'c' : c;
    return out;
}

// How wide a lobby line is drawn (stage pixels; 0 when nothing is).
double LineWidth(WindowPicture const& s, int y0)
{
    auto const [first, last] = s.TextSpan(sample::kLobbyLinesX0, y0, sample::kLobbyLinesX0 + sample::kLobbyLinesWidth,
                                          y0 + sample::kMenuLabelHeight + 8);
    return first < 0 ? 0 : last - first + 1;
}

// The seconds the count down line shows; -1 for none drawn, -2 for a line not read as one.
int CountDownShown(WindowPicture const& s)
{
    std::string const caption = NoSpaces(sample::kLobbyCountDownCaption);
    std::string const read = LineRead(s, sample::kLobbyCountDownY0, U"Startsin0123456789");
    if (read.empty())
        return -1;
    if (read.rfind(caption, 0) != 0 || read.size() == caption.size() || read.size() > caption.size() + 2)
        return -2;
    std::string digits = read.substr(caption.size());
    // The reader does not tell the narrow "1" beside a "0"; the only two-digit wait is 10.
    if (digits == "?0")
        digits = "10";
    for (char c : digits)
        if (c < '0' || c > '9')
            return -2;
    return std::stoi(digits);
}

class LobbyProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mWindow.Available())
            GTEST_SKIP() << mWindow.WhyNot();
    }

    // From the title screen: Multiplayer, "Local Wi-Fi", "Team match" and Host, to the lobby.
    void HostATeamMatch()
    {
        int const port = vntest::FreeLoopbackUdpPort();
        ASSERT_GT(port, 0);
        ASSERT_TRUE(mWindow.Open(VN_PROGRAM, {{"VN_MATCH_PORT", std::to_string(port)}})) << mWindow.WhyNot();
        ASSERT_TRUE(mWindow.ReachMainMenu()) << mWindow.WhyNot();
        ASSERT_TRUE(mWindow.TapInUntil(kMultiplayerButton, MainMenuShown, MultiplayerShown))
            << "no multiplayer screen\n" << mWindow.ConsoleTail();
        ASSERT_TRUE(mWindow.TapInUntil(kLocalMatch, MultiplayerShown, LocalMatchShown))
            << "no local match screen\n" << mWindow.ConsoleTail();
        mWindow.TapIn(sample::kTeamMatchButton);
        mWindow.Run(300ms);
        ASSERT_TRUE(mWindow.TapInUntil(kHost, LocalMatchShown, LobbyShown, 120s, 45s)) << "no match lobby\n" << mWindow.ConsoleTail();
    }

    ProgramWindow mWindow;
};

TEST_F(LobbyProgram, TheLobbyShowsTheModeAndLimitsAndCountsItsWaitDownThenStartStartsTheMatch)
{
    ASSERT_NO_FATAL_FAILURE(HostATeamMatch());
    // The lines as Host saved the match: a team match of one kill (no score goal shown) in the
    // sample's minutes.
    std::string const mode = sample::kTeamDeathmatchName;
    std::string const limits =
        std::string(sample::kLobbyGoalCaption) + sample::kMatchNoLimitText + sample::kLobbyTimeCaption + std::to_string(sample::kMatchTimeLimit);
    std::u32string const letters = U"TeamdthScorlimNn0123456789";
    WindowPicture first;
    std::vector<int> counts;
    ASSERT_TRUE(mWindow.WaitFor(30s, [&](WindowPicture const& s) {
        if (!LobbyShown(s) || LineRead(s, sample::kLobbyLimitsY0, letters).empty())
            return false;
        first = s;
        return true;
    })) << "the lobby shows no limits\n" << mWindow.ConsoleTail();
    std::string faults;
    for (auto const& [y, text] : {std::pair{sample::kLobbyDetailsY0, mode}, std::pair{sample::kLobbyLimitsY0, limits}})
        if (std::string const read = LineRead(first, y, letters); read != AsRead(text))
            faults += " \"" + text + "\" read \"" + read + "\";";
    if (!faults.empty())
        mWindow.Keep(first, "lobby");
    EXPECT_EQ(faults, "");
    for (auto const& [y, text] : {std::pair{sample::kLobbyDetailsY0, mode}, std::pair{sample::kLobbyLimitsY0, limits}})
        EXPECT_NEAR(LineWidth(first, y), programmenus::LabelWidth(text), programmenus::kWidthTolerance) << text;
    // The wait: whole seconds, none above ten, never counting up, to none drawn.
    counts.push_back(CountDownShown(first));
    auto const deadline = Clock::now() + 60s;
    WindowPicture last = first;
    while (Clock::now() < deadline && counts.back() != -1) {
        mWindow.Run(400ms);
        last = mWindow.Read();
        if (LobbyShown(last))
            counts.push_back(CountDownShown(last));
    }
    std::string seen;
    for (int n : counts)
        seen += " " + std::to_string(n);
    ASSERT_GE(counts.size(), 2u) << seen;
    EXPECT_GE(counts.front(), 1) << "the lobby shows no wait as it comes:" << seen;
    EXPECT_EQ(counts.back(), -1) << "the wait does not end:" << seen;
    int distinct = 0;
    for (std::size_t i = 0; i + 1 < counts.size(); ++i) {
        EXPECT_TRUE(counts[i] >= 1 && counts[i] <= 10) << "read" << seen;
        if (i > 0 && counts[i] != counts[i - 1]) {
            EXPECT_LT(counts[i], counts[i - 1]) << "counts up:" << seen;
            ++distinct;
        }
    }
    if (counts.back() != -1 || distinct < 1)
        mWindow.Keep(last, "countdown");
    EXPECT_GE(distinct, 1) << "the wait is not counted down:" << seen;
    // Alone, the host's lobby stays once the wait is over, until his Start.
    EXPECT_TRUE(LobbyShown(last));
    EXPECT_TRUE(mWindow.TapInUntil(kLobbyStart, LobbyShown, [](WindowPicture const& s) { return !LobbyShown(s); }, 120s, 45s))
        << "the lobby's Start did not start the match\n" << mWindow.ConsoleTail();
}

} // namespace
} // namespace vntest::lobby
