// On Mesa, the mission list as the player meets it: its row shows the campaign's mission from the
// game's list, and a tap on it takes the menus away, hides their background and chooses the
// mission's first level, which then loads.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleProgram.h"
#include "gameplay/sample/SampleTouch.h"

#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMissionList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace sample = vntools::sample;

// Empty both when there is no menu manager and when the current movie's stack has no menu, so an
// empty name means that no menu is up.
std::string TopName()
{
    MenuManager* menus = MenuManager::s_instance;
    MenuBase* top = menus ? menus->GetMenuStackTop(MenuManager::kCurrentMovie) : nullptr;
    return top ? top->getName().c_str() : "";
}

TEST(SampleMissionListMesa, TheListsRowStartsTheCampaignsFirstLevelWithTheMenusAndTheirBackgroundGone)
{
    // Filled during the run and checked after it. The defaults make a step that was not reached
    // fail: worldAfter starts at -2 against firstLevel's -1, topAfter is not empty, and
    // backgroundAfter is true.
    struct Seen {
        std::string why;
        std::string listTop, rowLabel, topAfter = "(unread)";
        int worldBefore = -2, worldAfter = -2, firstLevel = -1;
        bool backgroundBefore = false, backgroundAfter = true, loading = false;
    } seen;
    // A return inside the callback leaves only the callback, so a step that cannot go on puts its
    // reason in seen.why first.
    bool const ready = sampletest::RunSampleProgram(true, &sampletest::CaptureMesaFrame, [&](sampletest::SampleGame& game) {
        std::vector<sample::MenuScreen> const screens = sample::MainMenuScreens();
        sampletest::Fingers fingers(game);
        if (!game.RunUntil(sampletest::SampleGame::kMenu, 6)) {
            seen.why = "no menu";
            return;
        }
        fingers.Frames(6);
        fingers.Tap(*sample::FindButton(*sample::FindScreen(screens, "menu_Logo"), "btn_start"));
        fingers.Tap(*sample::FindButton(*sample::FindScreen(screens, "menu_StartMenu"), "btn_campaign"));
        seen.listTop = TopName();
        MenuManager* menus = MenuManager::s_instance;
        MenuBase* list = menus ? menus->GetMenuStackTop(MenuManager::kCurrentMovie) : nullptr;
        // Without the list or its label rowLabel stays empty, and the check on the row's text
        // fails.
        if (list)
            if (vecta::CharacterHandle const label = list->getOwner()->find("btn_mission1.label", list->getCharacter()); label.isValid())
                seen.rowLabel = label.getText().c_str();
        MenuBase* background = menus ? menus->GetMenuByName("menu_Background", MenuManager::kAllMovies) : nullptr;
        // The steps below dereference the background and take the first chapter, so both must
        // exist.
        if (!background || !game.Game() || game.Game()->Chapters().empty()) {
            seen.why = "no background or no campaign";
            return;
        }
        // Back from a level the background shows under the menus: shown here too, so that its
        // hiding is seen.
        background->Show();
        fingers.Frames(2);
        seen.backgroundBefore = background->IsVisible() && background->getStatus() == vecta::RuzoDA::State::kShown;
        seen.firstLevel = game.Game()->Chapters()[0].worldIds.at(0);
        seen.worldBefore = game.Game()->WorldToLoad();
        // The row's tap, and the frame it is taken in (the menus leave with the frames after it).
        sample::MenuButton const& row = *sample::FindButton(*sample::FindScreen(screens, "menu_MissionSelect"), "btn_mission1");
        // The touch point is the row's middle across and 8 units past y0: a row with x0 100, x1
        // 300 and y0 50 is touched at (200, 58).
        sampletest::ScreenPoint const at =
            sampletest::StageOnScreen(static_cast<float>(row.x0 + row.x1) / 2.0f, static_cast<float>(row.y0) + 8.0f);
        std::uint32_t const finger = fingers.Down(at);
        fingers.Frames(3);
        fingers.Up(finger, at);
        // Stops at the first frame that has the level chosen, so the top menu and the background
        // are read at that moment; after 8 frames without it the check on worldAfter fails.
        for (int i = 0; i < 8 && game.Game()->WorldToLoad() != seen.firstLevel; ++i)
            game.Frame();
        seen.worldAfter = game.Game()->WorldToLoad();
        seen.topAfter = TopName();
        // Looked up anew, since the menu may have gone with the tap. Gone, invisible or already
        // hiding all count as hidden.
        MenuBase* const stillThere = MenuManager::s_instance->GetMenuByName("menu_Background", MenuManager::kAllMovies);
        seen.backgroundAfter = stillThere && stillThere->IsVisible() && stillThere->getStatus() != vecta::RuzoDA::State::kHiding;
        // Comes last because it runs further frames, which would change what was read above.
        seen.loading = game.RunUntil(sampletest::SampleGame::kLoading, 10);
    });
    // Must come before the checks: without a run, seen holds only its defaults.
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context";
    ASSERT_EQ(seen.why, "");
    EXPECT_EQ(seen.listTop, "menu_MissionSelect");
    EXPECT_EQ(seen.rowLabel, "Three Rooms") << "the row shows the game's first mission";
    // Were the level chosen already, the wait after the tap would end at once and the next check
    // would prove nothing.
    EXPECT_NE(seen.worldBefore, seen.firstLevel) << "no level chosen before the tap";
    EXPECT_EQ(seen.worldAfter, seen.firstLevel) << "the row chooses its mission's first level";
    EXPECT_EQ(seen.topAfter, "") << "the menus go";
    EXPECT_TRUE(seen.backgroundBefore);
    EXPECT_FALSE(seen.backgroundAfter) << "the menus' background hides";
    EXPECT_TRUE(seen.loading) << "the chosen level loads";
}

} // namespace
