// The match lobby as a host reaches it in the program's window (Multiplayer, "Local Wi-Fi",
// "Team match", Host): under the players, the match's mode and limits as Host saved them; under
// Start, the seconds left of the lobby's wait, counted down to none; the lobby's Start then
// starts the match. A player who joined sees the host's mode and limits in his lobby, and his
// Start takes him from the lobby to the armory while the host's lobby stays.
#include "gameplay/program/ProgramFrames.h"
#include "gameplay/program/ProgramHudText.h"
#include "gameplay/program/ProgramMenus.h"
#include "support/FreePort.h"
#include "support/ProgramWindow.h"

#include "vntools/SampleLobby.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace vntest::lobby {
namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using programmenus::kHost;
using programmenus::kLobbyStart;
using programmenus::kLocalMatch;

// The match lobby over the whole stage: its Start button on its panel from corner to corner (the
// local match screen before it has a button where Start is, on a smaller panel).
bool LobbyShown(WindowPicture const& s)
{
    return s.HasButton(kLobbyStart) && CloseColour(s.At(WindowPicture::X(20), WindowPicture::Y(20)), sample::kMenuPanelColour, 12) &&
           CloseColour(s.At(WindowPicture::X(940), WindowPicture::Y(620)), sample::kMenuPanelColour, 12);
}

// The match's armory: its Play where the lobby's Start is, on a panel that leaves the stage's
// corners clear.
bool ArmoryShown(WindowPicture const& s)
{
    return s.HasButton(kLobbyStart) && !CloseColour(s.At(WindowPicture::X(20), WindowPicture::Y(20)), sample::kMenuPanelColour, 12);
}

// The local match's list of hosts: "First host" and "Search again".
bool HostListShown(WindowPicture const& s)
{
    return s.HasButton({330, 220, 630, 290}) && s.HasButton({330, 320, 630, 390}) && !LocalMatchShown(s);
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

// Two players' programs side by side on one display: one hosts a team match, the other joins it.
class LobbyOfTwo : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mDisplay.Available())
            GTEST_SKIP() << mDisplay.WhyNot();
    }

    // With `console`, each program keeps its console log, whose frames the case can count.
    void OpenBoth(bool console = false)
    {
        int const port = vntest::FreeLoopbackUdpPort();
        ASSERT_GT(port, 0);
        std::map<std::string, std::string> environment{{"VN_MATCH_PORT", std::to_string(port)}};
        if (console)
            environment["VN_CONSOLE"] = "1";
        ASSERT_TRUE(mHost.Open(VN_PROGRAM, environment) && mHost.Place(0, 0)) << mHost.WhyNot();
        ASSERT_TRUE(mGuest.Open(VN_PROGRAM, environment) && mGuest.Place(1060, 0)) << mGuest.WhyNot();
    }

    // Both to the local match screen; "Team match" and Host on the first, Join and "First host"
    // on the second (picked again, as a player would, while no host has answered), to the lobby
    // on both.
    void HostAndJoin()
    {
        for (ProgramWindow* p : {&mHost, &mGuest}) {
            ASSERT_TRUE(p->ReachMainMenu()) << p->WhyNot();
            ASSERT_TRUE(p->TapInUntil(kMultiplayerButton, MainMenuShown, MultiplayerShown)) << "no multiplayer screen\n" << p->ConsoleTail();
            ASSERT_TRUE(p->TapInUntil(kLocalMatch, MultiplayerShown, LocalMatchShown)) << "no local match screen\n" << p->ConsoleTail();
        }
        mHost.TapIn(sample::kTeamMatchButton);
        mHost.Run(300ms);
        ASSERT_TRUE(mHost.TapInUntil(kHost, LocalMatchShown, LobbyShown, 120s, 45s)) << "no match lobby\n" << mHost.ConsoleTail();
        int const join[4] = {330, 320, 630, 390};
        int const firstHost[4] = {330, 220, 630, 290};
        ASSERT_TRUE(mGuest.TapInUntil(join, LocalMatchShown, HostListShown)) << "Join did not show the list of hosts";
        bool in = false;
        for (int attempt = 0; attempt < 4 && !in; ++attempt) {
            mGuest.Run(2000ms);
            if (HostListShown(mGuest.Read()))
                mGuest.TapIn(firstHost);
            in = mGuest.WaitFor(30s, LobbyShown);
            if (!in && !HostListShown(mGuest.Read())) {
                int const back[4] = {sample::kBackButtonX0, sample::kBackButtonY0, sample::kBackButtonX1, sample::kBackButtonY1};
                mGuest.TapIn(back);
                mGuest.WaitFor(20s, HostListShown);
            }
        }
        ASSERT_TRUE(in) << "the guest shows no match lobby\n" << mGuest.ConsoleTail();
    }

    // Wide enough for both windows side by side.
    ProgramDisplay mDisplay{"3150x640x24"};
    ProgramWindow mHost{mDisplay}, mGuest{mDisplay};
};

TEST_F(LobbyOfTwo, TheGuestsLobbyShowsTheHostsMatchAndItsStartLeadsToTheArmoryWhileTheHostsLobbyStays)
{
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    ASSERT_NO_FATAL_FAILURE(HostAndJoin());
    // The host's mode and limits, which the guest's menus never saved.
    std::string const limits =
        std::string(sample::kLobbyGoalCaption) + sample::kMatchNoLimitText + sample::kLobbyTimeCaption + std::to_string(sample::kMatchTimeLimit);
    std::u32string const letters = U"TeamdthScorlimNn0123456789";
    WindowPicture seen;
    EXPECT_TRUE(mGuest.WaitFor(30s, [&](WindowPicture const& s) {
        seen = s;
        return LobbyShown(s) && LineRead(s, sample::kLobbyDetailsY0, letters) == AsRead(sample::kTeamDeathmatchName) &&
               LineRead(s, sample::kLobbyLimitsY0, letters) == AsRead(limits);
    })) << "the guest's lobby reads \"" << LineRead(seen, sample::kLobbyDetailsY0, letters) << "\" and \""
        << LineRead(seen, sample::kLobbyLimitsY0, letters) << "\"";
    // The guest is no host: his Start sends him to choose his weapons.
    EXPECT_TRUE(mGuest.TapInUntil(kLobbyStart, LobbyShown, ArmoryShown, 120s, 45s))
        << "the guest's Start did not lead to the armory\n" << mGuest.ConsoleTail();
    mHost.Run(1000ms);
    WindowPicture const host = mHost.Read();
    if (!LobbyShown(host))
        mHost.Keep(host, "host");
    EXPECT_TRUE(LobbyShown(host)) << "the guest's Start started the host's match";
}

// How wide the lobby's line of players is drawn (stage pixels; 0 when empty).
double PlayersWidth(WindowPicture const& s)
{
    auto const [first, last] = s.TextSpan(sample::kLobbyPlayersX0, sample::kLobbyPlayersY0, sample::kLobbyPlayersX0 + sample::kLobbyPlayersWidth,
                                          sample::kLobbyPlayersY0 + sample::kMenuLabelHeight + 8);
    return first < 0 ? 0 : last - first + 1;
}

// The widest run of columns without ink between the first and the last of the line of players
// (stage pixels; 0 when nothing or one column is drawn).
int PlayersWidestGap(WindowPicture const& s)
{
    int widest = 0, run = 0;
    bool inked = false;
    for (int x = sample::kLobbyPlayersX0; x < sample::kLobbyPlayersX0 + sample::kLobbyPlayersWidth; ++x) {
        if (s.HasText(x, sample::kLobbyPlayersY0, x + 1, sample::kLobbyPlayersY0 + sample::kMenuLabelHeight + 8)) {
            if (inked)
                widest = std::max(widest, run);
            inked = true;
            run = 0;
        } else {
            ++run;
        }
    }
    return widest;
}

// The guest on the other side from the host taps "Change team" in his lobby: the host takes him
// onto his own side, and both lobbies list the two together (a side's players come in six rows,
// so the names of two sides lie five rows' separators further apart than two names of one).
TEST_F(LobbyOfTwo, AGuestsChangeTeamPutsHimOnTheHostsSideInBothLobbies)
{
    ASSERT_NO_FATAL_FAILURE(OpenBoth(true));
    ASSERT_NO_FATAL_FAILURE(HostAndJoin());
    double const closer = programmenus::LabelWidth("a" + std::string(18, ' ') + "a") - programmenus::LabelWidth("a   a");
    // Two sides: the names apart by more than half the rows' separators between them (two of
    // one side by three spaces, the letters of a name by less).
    auto const twoSides = [&](WindowPicture const& s) { return LobbyShown(s) && PlayersWidestGap(s) > closer / 2; };
    // Before the change, the lobby as it settles: the guest's lists the host, and the host's the
    // guest, on two sides, both as wide, and so still once each program has drawn some frames
    // more (a lobby that has heard of the other player only in part lists him elsewhere, or not).
    programframes::FrameCount hostFrames(mHost.HomeFolder() + "/consoleOutput.txt");
    programframes::FrameCount guestFrames(mGuest.HomeFolder() + "/consoleOutput.txt");
    constexpr long kSettledFrames = 30;
    WindowPicture before, host;
    double apart = 0;
    long hostFrom = -1, guestFrom = -1;
    bool settled = false;
    for (auto const deadline = Clock::now() + 60s; Clock::now() < deadline && !settled;) {
        mGuest.Run(200ms);
        before = mGuest.Read();
        host = mHost.Read();
        double const width = PlayersWidth(before);
        bool const agreed = before.HasButton(sample::kLobbyChangeTeamBox) && twoSides(before) && twoSides(host) &&
                            std::abs(PlayersWidth(host) - width) <= programmenus::kWidthTolerance;
        if (!agreed || std::abs(width - apart) > programmenus::kWidthTolerance) {
            apart = agreed ? width : 0;
            hostFrom = agreed ? hostFrames.Count() : -1;
            guestFrom = agreed ? guestFrames.Count() : -1;
            continue;
        }
        settled = hostFrames.Count() >= hostFrom + kSettledFrames && guestFrames.Count() >= guestFrom + kSettledFrames;
    }
    if (!settled) {
        mGuest.Keep(before, "guest-before");
        mHost.Keep(host, "host-before");
    }
    ASSERT_TRUE(settled) << "the lobbies do not settle on the two sides: the guest's lists the players " << PlayersWidth(before)
                         << " wide (widest gap " << PlayersWidestGap(before) << "), the host's " << PlayersWidth(host) << " (widest gap "
                         << PlayersWidestGap(host) << ")\n"
                         << mGuest.ConsoleTail();
    mGuest.TapIn(sample::kLobbyChangeTeamBox);
    for (ProgramWindow* p : {&mGuest, &mHost}) {
        WindowPicture seen;
        bool const together = p->WaitFor(20s, [&](WindowPicture const& s) {
            seen = s;
            return LobbyShown(s) && std::abs(PlayersWidth(s) - (apart - closer)) <= 2 * programmenus::kWidthTolerance;
        });
        if (!together)
            p->Keep(seen, "sides");
        EXPECT_TRUE(together) << (p == &mHost ? "the host's" : "the guest's") << " lobby lists the players " << PlayersWidth(seen)
                              << " wide, " << apart << " before the change\n"
                              << p->ConsoleTail();
    }
}

} // namespace
} // namespace vntest::lobby
