// On Mesa, a match's load as its host sees it: the match movie's loading screen shows, alone,
// with the level's title, the mode's name and description, the limits and switches the menus
// saved and the button's "Loading"; once loaded it goes and the match's lobby shows.
#include "gameplay/sample/SampleMatchHost.h"
#include "gameplay/sample/SampleMenuScreen.h"
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Data/GameSettings.h"
#include "Data/MultiplayerMatchSettings.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

namespace sample = vntools::sample;
using MMS = MultiplayerMatchSettings;

// The callback only drives the game and records into seen; the expectations run after
// RunSampleProgram returns, and why keeps the step that ended the run early.
TEST(SampleMatchLoadingMesa, TheLoadingScreenShowsTheMatchsModeAndLimitsThenTheLobby)
{
    struct Seen {
        std::string why;
        bool loadingShown = false;
        std::map<std::string, std::string> texts;
        std::string othersVisible;
        int titlePixels = 0, valuePixels = 0;
        bool panel = false;
        bool played = false;
        // Starts at the value that fails, as lobbyAfter does, so a reading never taken cannot pass
        // for a load that finished.
        bool loadingAfter = true;
        bool lobbyAfter = false;
        std::string topAfter;
    } seen;
    bool const ready = sampletest::RunSampleProgram(true, &sampletest::CaptureMesaFrame, [&](sampletest::SampleGame& game) {
        sampletest::LoopbackLink link(game);
        if (!game.RunUntil(sampletest::SampleGame::kMenu, 6)) {
            seen.why = "no menu";
            return;
        }
        // The settings as the menus save them, which the host's match takes.
        MMS& saved = GameSettings::GetInstance()->GetMatchSettings();
        saved.SetWorldId(sample::kMatchWorldId);
        saved.SetGameMode(MMS::GAME_MODE_TEAM_DEATHMATCH);
        // The three numbers differ (6, 7 and 25), so a limit written into another limit's field
        // fails the comparison.
        saved.SetMaxPlayers(6);
        saved.SetTimeLimit(7);
        saved.SetScoreLimit(25);
        // One switch on and the other off, so that swapped fields, or one text used for both,
        // would show.
        saved.SetAutoLock(true);
        saved.SetMilitarySupport(false);
        if (!game.StartNetCommunication(Application::kConnectionLocal, true, "127.0.0.1", 0)) {
            seen.why = "no socket";
            return;
        }
        // Only the world is set on the game's own match settings; the mode, limits and switches go
        // to the saved ones alone, so the texts read below depend on the match taking them from
        // there.
        game.Game()->GetMatchSettings().Settings().SetWorldId(sample::kMatchWorldId);
        MenuBase* loading = nullptr;
        // Stops at the first frame that meets every condition, which leaves loading pointing at
        // the shown screen; after 200 frames without one the run gives up.
        for (int i = 0; i < 200 && !seen.loadingShown; ++i) {
            game.Frame();
            loading = game.In(sampletest::SampleGame::kLoading) ? sampletest::MenuScreen("menu_LOADING") : nullptr;
            // Visibility alone is not enough: the button's text must be written, and a Mesa frame
            // must exist for the pixel checks to read.
            seen.loadingShown = loading && loading->IsVisible() && sampletest::HasMesaFrame() &&
                                sampletest::ScreenText(loading, "btn_loading.lbl") == sample::kMatchLoadingText;
        }
        if (!seen.loadingShown) {
            seen.why = "the match's loading screen did not show";
            return;
        }
        // A frame more: the one read back shows what the texts say.
        game.Frame();
        // Read before the run goes on to play, since the screen is expected to be gone by then.
        for (char const* path : {"briefing_title.lbl", "lbltxt_gametype", "lbl_descMode", "lblnb_maxplayers.lbltxt",
                                 "lblnb_timelimit.lbltxt", "lblnb_scorelimit.lbltxt", "lblnb_autolock", "lblnb_killchains",
                                 "btn_loading.lbl"})
            seen.texts[path] = sampletest::ScreenText(loading, path);
        // Gathers the names of the screens found visible, so a failure tells which ones they were;
        // a screen that is not found counts as not visible.
        for (char const* other : {"menu_matchLobby", "menu_weaponsSelector", "menu_stats", "menu_messageBox"})
            if (MenuBase* screen = sampletest::MenuScreen(other); screen && screen->IsVisible())
                seen.othersVisible += std::string(other) + " ";
        seen.titlePixels = sampletest::StageLabelPixels(220, 110, 740, 134);
        seen.valuePixels = sampletest::StageLabelPixels(520, 300, 720, 324);
        // A single stage point, converted to screen pixels, stands for the whole panel.
        sampletest::ScreenPoint const inPanel = sampletest::StageOnScreen(200.0f, 480.0f);
        seen.panel = sampletest::NearColour(sampletest::MesaPixel(inPanel.x, inPanel.y), sample::kMenuBackgroundColour);
        seen.played = game.RunUntil(sampletest::SampleGame::kPlay, 200);
        // Twelve more frames pass before the screens are read again; if play was never reached
        // they are skipped, and the assertion on played ends the test.
        for (int i = 0; seen.played && i < 12; ++i)
            game.Frame();
        // Asks the same screen object that was found during the load, so it has to outlive the
        // load.
        seen.loadingAfter = loading->IsVisible();
        seen.lobbyAfter = game.Game()->IsInMatchLobbyScreen();
        MenuBase* top = MenuManager::s_instance->GetMenuStackTop(MenuManager::kCurrentMovie);
        // With no menu on the stack the name stays empty, and the last expectation fails instead
        // of a null being read.
        seen.topAfter = top ? top->getName().c_str() : "";
    });
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context";
    // Fatal, because after an early return the other fields still hold their defaults and would
    // only add misleading failures.
    ASSERT_EQ(seen.why, "");
    EXPECT_EQ(seen.texts["briefing_title.lbl"], "Three Rooms");
    EXPECT_EQ(seen.texts["lbltxt_gametype"], sample::kTeamDeathmatchName);
    EXPECT_EQ(seen.texts["lbl_descMode"], sample::kTeamDeathmatchDescription);
    EXPECT_EQ(seen.texts["lblnb_maxplayers.lbltxt"], "6");
    EXPECT_EQ(seen.texts["lblnb_timelimit.lbltxt"], "7");
    EXPECT_EQ(seen.texts["lblnb_scorelimit.lbltxt"], "25");
    EXPECT_EQ(seen.texts["lblnb_autolock"], sample::kMatchSwitchOnText);
    EXPECT_EQ(seen.texts["lblnb_killchains"], sample::kMatchSwitchOffText);
    EXPECT_EQ(seen.texts["btn_loading.lbl"], sample::kMatchLoadingText);
    EXPECT_EQ(seen.othersVisible, "") << "the loading screen shows alone";
    EXPECT_GT(seen.titlePixels, 20) << "the title is drawn";
    // The bound is far lower than the title's because the value is the single digit 7, which
    // covers few pixels.
    EXPECT_GT(seen.valuePixels, 3) << "the time limit is drawn beside its caption";
    EXPECT_TRUE(seen.panel) << "the loading panel is drawn";
    // Fatal as well: the three readings below mean something only once the load has ended in play.
    ASSERT_TRUE(seen.played);
    EXPECT_FALSE(seen.loadingAfter) << "the loading screen went with the load";
    EXPECT_TRUE(seen.lobbyAfter);
    EXPECT_EQ(seen.topAfter, "menu_matchLobby");
}

} // namespace
