// The desktop keyboard in the program on the sample data: Escape, the tablet's back key, backs
// out of a menu through its back button, and Pause, the menu key, opens the pause menu in the
// level and returns to the game from it; Escape in the level pauses it too. The keys go in as
// the window gives them, through the platform's event queue.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleProgram.h"
#include "gameplay/sample/SampleTouch.h"

#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "Hud/Hud.h"
#include "platform/Events.h"
#include "vntools/SampleMenus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace sample = vntools::sample;

std::string KeysTopScreen()
{
    MenuManager* menus = MenuManager::s_instance;
    MenuBase* top = menus ? menus->GetMenuStackTop(MenuManager::kCurrentMovie) : nullptr;
    return top ? top->getName().c_str() : "";
}

// A key pressed and released as the window passes it on, and frames for what it set off.
void PressKey(sampletest::SampleGame& game, int symbol)
{
    plat::PushEvent(plat::ScreenKeyEvent(symbol, true));
    game.Frame();
    plat::PushEvent(plat::ScreenKeyEvent(symbol, false));
    for (int i = 0; i < 8; ++i)
        game.Frame();
}

TEST(SampleKeysMesa, EscapeBacksOutOfAMenuThroughItsBackButton)
{
    struct Seen {
        std::string why, before, afterEscape, afterPause;
    } seen;
    plat::ClearEvents();
    bool const ready = sampletest::RunSampleProgram(true, nullptr, [&](sampletest::SampleGame& game) {
        std::vector<sample::MenuScreen> const mp = sample::MultiplayerMenuScreens();
        sampletest::Fingers player(game);
        if (!game.RunUntil(sampletest::SampleGame::kMenu, 6)) {
            seen.why = "no menu state";
            return;
        }
        sampletest::TapToTheMultiplayerMenus(player);
        player.Tap(*sample::FindButton(*sample::FindScreen(mp, "menu_multiplayerstart"), "btn_local"));
        player.Frames(6);
        seen.before = KeysTopScreen();
        PressKey(game, plat::kKeySymEscape);
        seen.afterEscape = KeysTopScreen();
        // The menu key outside the level and the in-game menu changes nothing.
        PressKey(game, plat::kKeySymPause);
        seen.afterPause = KeysTopScreen();
    });
    plat::ClearEvents();
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context";
    ASSERT_EQ(seen.why, "");
    ASSERT_EQ(seen.before, "menu_multiplayerlocal");
    EXPECT_EQ(seen.afterEscape, "menu_multiplayerstart") << "Escape pressed the local screen's back button";
    EXPECT_EQ(seen.afterPause, "menu_multiplayerstart");
}

TEST(SampleKeysMesa, PauseOpensThePauseMenuInTheLevelAndTakesThePlayerBack)
{
    struct Seen {
        std::string why;
        bool pausedAtStart = true;
        bool pausedByKey = false, inMenuByKey = false;
        std::string topPaused;
        bool pausedAfterSecondPress = true;
        bool pausedByEscape = false;
        std::string topAfterEscape;
        bool backInMenus = false;
    } seen;
    plat::ClearEvents();
    bool const ready = sampletest::RunSampleProgram(true, nullptr, [&](sampletest::SampleGame& game) {
        if (!game.PlayFirstMission(seen.why))
            return;
        for (int i = 0; i < 12; ++i)
            game.Frame();
        Hud* hud = game.Game() ? dynamic_cast<Hud*>(game.Game()->GetHud()) : nullptr;
        if (!hud) {
            seen.why = "no HUD";
            return;
        }
        seen.pausedAtStart = hud->IsGamePaused();
        PressKey(game, plat::kKeySymPause);
        seen.pausedByKey = hud->IsGamePaused();
        seen.inMenuByKey = hud->IsInInGameMenu();
        seen.topPaused = KeysTopScreen();
        PressKey(game, plat::kKeySymPause);
        seen.pausedAfterSecondPress = hud->IsGamePaused();
        PressKey(game, plat::kKeySymEscape);
        seen.pausedByEscape = hud->IsGamePaused();
        // Escape on the pause menu presses its Quit.
        PressKey(game, plat::kKeySymEscape);
        seen.backInMenus = game.RunUntil(sampletest::SampleGame::kMenu, 30);
    });
    plat::ClearEvents();
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context";
    ASSERT_EQ(seen.why, "");
    EXPECT_FALSE(seen.pausedAtStart);
    EXPECT_TRUE(seen.pausedByKey);
    EXPECT_TRUE(seen.inMenuByKey);
    EXPECT_EQ(seen.topPaused, "menu_IGM");
    EXPECT_FALSE(seen.pausedAfterSecondPress) << "the menu key on the pause menu goes back to the game";
    EXPECT_TRUE(seen.pausedByEscape) << "the back key with no menu open pauses";
    EXPECT_TRUE(seen.backInMenus) << "the back key on the pause menu presses its Quit";
}

} // namespace
