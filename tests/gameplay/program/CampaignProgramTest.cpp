// The campaign's own buttons on the list of missions as a player meets them: "New game" always,
// "Continue" only once a save holds the place the campaign goes on from; either leaves the list
// for the mission's loading screen, whose Start starts it. Their labels are the game's texts in
// the menus' language.
#include "gameplay/program/ProgramMenus.h"
#include "gameplay/program/ProgramProfile.h"
#include "support/ProgramWindow.h"

#include "Level/CheckPointRecord.h"
#include "vntools/SampleMenus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace vntest::campaign {
namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;

int const kStart[4] = {330, 440, 630, 520};

struct Case {
    char const* name;
    bool saved;              // a save of the campaign's first level in the home
    int const (&button)[4];  // the one tapped
    char const* language;    // the device's, which the menus start in
};

class CampaignProgram : public testing::TestWithParam<Case> {};

TEST_P(CampaignProgram, ContinueIsOfferedOnlyWithASaveAndEitherButtonLoadsTheMission)
{
    Case const& c = GetParam();
    ProgramWindow window;
    if (!window.Available())
        GTEST_SKIP() << window.WhyNot();
    if (c.saved) {
        // What the game itself writes as a level starts: the first level of the campaign,
        // Normal, the record of the level's start.
        vntools::gamedata::SaveGameValues save;
        ASSERT_TRUE(programprofile::WriteSaveWithXp(window.HomeFolder(), 0, save));
        CheckPointRecord record;
        record.chapter = 0;
        record.section = 0;
        record.difficulty = 1;
        std::ofstream out(window.HomeFolder() + "/" + CheckPointRecord::kFileName, std::ios::binary);
        out << record.Write();
        ASSERT_TRUE(out.flush());
    }
    std::string const locale = std::string(c.language) + (c.language == std::string("fr") ? "_FR" : "_GB") + ".UTF-8";
    ASSERT_TRUE(window.Open(VN_PROGRAM, {{"LANG", locale}, {"LC_ALL", locale}, {"LC_MESSAGES", locale}})) << window.WhyNot();
    ASSERT_TRUE(window.ReachMainMenu()) << window.WhyNot();
    ASSERT_TRUE(window.TapInUntil(kPlayButton, MainMenuShown, MissionListShown)) << "Play did not show the list of missions";
    // The screen's show frame answers first: a few frames for it to draw.
    window.Run(1500ms);
    WindowPicture const list = window.Read();
    window.Show(c.saved ? "campaign-saved" : "campaign-new");
    EXPECT_TRUE(list.HasButton(sample::kNewGameButton)) << "no New game on the list";
    EXPECT_EQ(list.HasButton(sample::kContinueButton), c.saved) << "Continue offered wrongly";
    EXPECT_TRUE(list.HasText(sample::kContinueButton[0], sample::kContinueButton[1], sample::kContinueButton[2],
                             sample::kContinueButton[3]) == c.saved)
        << "Continue's label";
    std::vector<sample::MenuScreen> const screens = sample::MainMenuScreens();
    sample::MenuScreen const& missions = programmenus::Screen(screens, "menu_MissionSelect");
    std::vector<programmenus::Labelled> labels = {{&programmenus::Button(missions, "btn_newgame"), "new_game"}};
    if (c.saved)
        labels.push_back({&programmenus::Button(missions, "btn_continue"), "continue"});
    EXPECT_EQ(programmenus::Misread(list, labels, c.language), "") << c.language;
    if (!list.HasButton(c.button))
        return;
    ASSERT_TRUE(window.TapInUntil(c.button, MissionListShown, [](WindowPicture const& s) { return !MissionListShown(s); }, 120s,
                                  45s))
        << c.name << " did not leave the list of missions";
    ASSERT_TRUE(window.WaitFor(90s, [](WindowPicture const& s) { return s.HasButton(kStart); }))
        << "the mission did not load\n" << window.ConsoleTail();
    window.Show(c.saved ? "campaign-continued" : "campaign-started");
    window.TapIn(kStart);
    ASSERT_TRUE(window.WaitFor(30s, [](WindowPicture const& s) { return !s.HasButton(kStart); }))
        << "Start did not start the mission\n" << window.ConsoleTail();
    EXPECT_EQ(window.Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Buttons, CampaignProgram,
                         testing::Values(Case{"NewGame", false, sample::kNewGameButton, "en"},
                                         Case{"Continue", true, sample::kContinueButton, "en"},
                                         Case{"NewGameOverASave", true, sample::kNewGameButton, "en"},
                                         Case{"ContinueInFrench", true, sample::kContinueButton, "fr"}),
                         [](testing::TestParamInfo<Case> const& i) { return std::string(i.param.name); });

} // namespace
} // namespace vntest::campaign
