// A level loaded with the game's HUD, read back from the Flash player: continued from its
// checkpoint, the in-game menu's checklist shows the objectives done before it, not only the one
// the player is on; the next load hides the screens the last level left up over its loading
// screen, and a match's load hides everything of its movie but the loading screen.
#include "PlayedRoomsLevel.h"
#include "gameplay/hud/HudTestSupport.h"
#include "gameplay/menus/MenuTestSupport.h"

#include "App/AppMenuEnvironment.h"
#include "Hud/Hud.h"
#include "Level/ObjectiveEngine.h"
#include "Level/ObjectiveList.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "vntools/ObjectivesFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kMissionMovie = 11221;
constexpr int kMatchMovie = 11220;
// A resource the generated level lists without a file: the objectives are written there.
constexpr char const* kObjectivesFile = "b00007.pad";

// Screens a level may leave up: its debriefing, a confirmation box, the pause menu's background.
constexpr char const* kLeftUp[] = {"menu_DEBRIEFING", "menu_ConfirmBox", "menu_Background"};

// A step whose description is its checklist label and which ticks the label of the one before.
gd::ObjectiveNode Step(int description, int completes)
{
    gd::ObjectiveNode n;
    n.completionType = 1;
    n.targetName = "nowhere";
    n.descriptionTextId = description;
    n.missionObjectiveId = completes;
    return n;
}

class LoadedLevelHud : public gametest::PlayedLevel {
protected:
    void PrepareData() override
    {
        ASSERT_TRUE(hudtest::LoadStrings(strings, {"", "Reach the gate", "Disarm the bomb", "Escape"}));
        menutest::Screen menu{"menu_IGM", {20, 20, 60, 255}};
        for (int n = 1; n <= 3; ++n) {
            menutest::Screen::Widget label{"labels" + std::to_string(n), "Obj", {"incomplete", "complete"}};
            label.y0 = 80 * n;
            label.y1 = 80 * n + 60;
            label.field = "lblObjective";
            menu.widgets.push_back(label);
        }
        std::vector<menutest::Screen> screens = {menu};
        for (char const* name : kLeftUp)
            screens.push_back(menutest::Screen{name, {90, 30, 30, 255}});
        screens.push_back(menutest::Screen{"menu_LOADING", {30, 30, 90, 255}});
        env.paths[kMissionMovie] = movies.Write("igm.swf", menutest::Text(menutest::ScreensMovie(screens)));
        // A match's movie: the same screens over a backdrop clip ("BG") that shows from the start.
        swfwriter::RGBA const backdrop{10, 10, 10, 255};
        env.paths[kMatchMovie] =
            movies.Write("igm_mp.swf", menutest::Text(menutest::ScreensMovie(screens, &backdrop)));
        menus = std::make_unique<MenuManager>(&env);
        Gameplay::SetHudMaker([]() -> std::unique_ptr<GameplayHud> {
            auto hud = std::make_unique<Hud>();
            hud->SetMenuManager(MenuManager::s_instance);
            return hud;
        });

        gd::ObjectiveNode list;
        list.kind = 1;
        list.subObjectives = {Step(1, 0), Step(2, 1), Step(3, 2)};
        folder.Replace(kObjectivesFile, gd::ObjectivesFile(list));
        gd::LevelDescriptor d = folder.Level().descriptor;
        d.objectives = folder.Id(kObjectivesFile);
        d.missionObjectives = {1, 2, 3};
        folder.Replace("m1.lvl", gd::LevelDescriptorBytes(d));
    }
    void TearDown() override
    {
        PlayedLevel::TearDown();
        Gameplay::SetHudMaker(nullptr);
        menus.reset();
    }
    vecta::CharacterHandle Clip(std::string const& path)
    {
        vecta::RuzoDA* movie = menus->GetRoot(kMissionMovie);
        return movie ? movie->find(("menu_IGM." + path).c_str(), movie->getRootHandle()) : vecta::CharacterHandle();
    }
    // Whether the label shows, and whether its tick stands at "complete".
    std::string Label(int n)
    {
        vecta::CharacterHandle const label = Clip("labels" + std::to_string(n));
        vecta::CharacterHandle const tick = Clip("labels" + std::to_string(n) + ".Obj");
        if (!label.isValid() || !tick.isValid())
            return "(none)";
        bool const done = tick.getCurrentFrame() == tick.getFrameIdFromLabel("complete");
        return std::string(label.isVisible() ? "shown" : "hidden") + (done ? " ticked" : "");
    }

    vntest::TempDir movies;
    menutest::FakeEnvironment env;
    std::unique_ptr<MenuManager> menus;
    StringMgr strings;
};

} // namespace

TEST_F(LoadedLevelHud, TheChecklistShowsTheObjectivesDoneBeforeTheCheckpoint)
{
    ASSERT_NE(dynamic_cast<Hud*>(gameplay->GetHud()), nullptr);
    ASSERT_EQ(Label(1), "shown") << "the first objective, current from the level's start";
    ASSERT_EQ(Label(2), "hidden");
    auto* list = dynamic_cast<ObjectiveList*>(gameplay->GetObjectiveEngine()->GetRoot());
    ASSERT_NE(list, nullptr);
    // The gate reached, the bomb disarmed: the escape is the current objective when saved.
    for (int done = 0; done < 2; ++done) {
        list->GetSubObjective(done)->OnObjectiveComplete();
        gameplay->GetObjectiveEngine()->Update(1);
    }
    ASSERT_EQ(gameplay->GetObjectiveEngine()->GetCurrentObjectiveId(), 2);
    world().SetCheckPointCooldown(0);
    world().SetCheckPointIndex(-1);
    ASSERT_TRUE(world().SaveCheckPoint(false, nullptr, false));
    gameplay->QuitToMenu();
    gameplay->UnloadWorld();

    ASSERT_TRUE(gametest::LoadLevel(*gameplay, folder.DescriptorId(), true));
    ASSERT_EQ(gameplay->GetObjectiveEngine()->GetCurrentObjectiveId(), 2);
    EXPECT_EQ(Label(1), "shown ticked") << "the gate, ticked by the bomb";
    EXPECT_EQ(Label(2), "shown") << "the bomb, ticked by the escape once it shows";
    EXPECT_EQ(Label(3), "hidden") << "the escape shows as play switches to it";
}

TEST_F(LoadedLevelHud, TheNextLoadHidesTheScreensTheLastLevelLeftUp)
{
    gameplay->RestartWorld();
    ASSERT_EQ(gameplay->GetQuitResult(), Gameplay::kRestart) << "the HUD is kept for the next load";
    gameplay->UnloadWorld();
    ASSERT_NE(dynamic_cast<Hud*>(gameplay->GetHud()), nullptr);
    for (char const* name : kLeftUp) {
        MenuBase* screen = menus->GetMenuByName(name, kMissionMovie);
        ASSERT_NE(screen, nullptr) << name;
        screen->SetVisible(true);
    }
    gameplay->StartLoadWorld();
    EXPECT_FALSE(gameplay->LoadWorld());
    for (char const* name : kLeftUp)
        EXPECT_FALSE(menus->GetMenuByName(name, kMissionMovie)->IsVisible()) << name;
    EXPECT_EQ(menus->GetMenuStackTop(kMissionMovie), menus->GetMenuByName("menu_LOADING", kMissionMovie));
    EXPECT_TRUE(menus->GetMenuByName("menu_LOADING", kMissionMovie)->IsVisible());
}

// The restart is asked from the pause menu's confirmation: both go as the level restarts, so
// that none is left over the next attempt's loading screen; the pause menu's command restarts
// as the game does.
TEST_F(LoadedLevelHud, RestartingTheLevelTakesTheMovieScreensDown)
{
    ASSERT_EQ(menus->GetCurrentId(), kMissionMovie);
    vecta::RuzoDA* movie = menus->GetRoot(kMissionMovie);
    ASSERT_NE(movie, nullptr);
    AppMenuEnvironment commands;
    struct Case {
        char const* way;
        std::function<void()> restart;
    } const cases[] = {
        {"the game's restart", [this] { gameplay->RestartWorld(); }},
        {"the pause menu's command", [&commands] { commands.RestartLevel(); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.way);
        gameplay->ClearQuitResult();
        for (char const* name : {"menu_IGM", "menu_ConfirmBox"}) {
            MenuBase* screen = menus->GetMenuByName(name, kMissionMovie);
            ASSERT_NE(screen, nullptr) << name;
            menus->PushMenu(screen, kMissionMovie);
            ASSERT_TRUE(screen->IsVisible()) << name;
        }
        ASSERT_GE(movie->getStackSize(), 2);
        ASSERT_EQ(menus->GetMenuStackTop(kMissionMovie), menus->GetMenuByName("menu_ConfirmBox", kMissionMovie));
        c.restart();
        EXPECT_EQ(gameplay->GetQuitResult(), Gameplay::kRestart);
        EXPECT_EQ(movie->getStackSize(), 0);
        EXPECT_EQ(menus->GetMenuStackTop(kMissionMovie), nullptr);
        for (char const* name : {"menu_IGM", "menu_ConfirmBox"})
            EXPECT_FALSE(menus->GetMenuByName(name, kMissionMovie)->IsVisible()) << name;
    }
}

// A quick-time event running when the restart or the retry is asked ends without an answer, and
// the player drops what he was doing (the next load or the checkpoint makes him again).
TEST_F(LoadedLevelHud, ThePauseMenusRestartAndTheRetryEndARunningQuickTimeEventAndResetThePlayer)
{
    struct Case {
        char const* way;
        void (AppMenuEnvironment::*command)();
    } const cases[] = {{"the pause menu's Restart", &AppMenuEnvironment::RestartLevel},
                       {"the failure screen's Retry", &AppMenuEnvironment::RestartCheckPoint}};
    auto* hud = dynamic_cast<Hud*>(gameplay->GetHud());
    ASSERT_NE(hud, nullptr);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.way);
        ASSERT_NE(Player(), nullptr);
        Player()->SetHealthPoints(50.0f);
        ASSERT_GT(Player()->GetHealth(), 0);
        hud->StartQTE(Hud::Vec{200.0f, 150.0f}, 0);
        ASSERT_TRUE(world().IsQteActive());
        ASSERT_EQ(hud->GetQteState(), 0);
        ASSERT_EQ(world().GetQteResult(), -1);
        AppMenuEnvironment commands;
        (commands.*c.command)();
        EXPECT_FALSE(world().IsQteActive()) << "the event was left running";
        EXPECT_EQ(world().GetQteResult(), -1) << "ended without an answer, not as a failure";
        EXPECT_EQ(hud->GetQteState(), -1);
        EXPECT_EQ(Player()->GetHealth(), 0) << "the player was not reset";
    }
    EXPECT_EQ(gameplay->GetQuitResult(), Gameplay::kRestart);
}

TEST_F(LoadedLevelHud, AMatchsLoadShowsNothingButTheLoadingScreen)
{
    gameplay->RestartWorld();
    gameplay->UnloadWorld();
    gd::LevelDescriptor d = folder.Level().descriptor;
    d.multiplayer = 1;
    folder.Replace("m1.lvl", gd::LevelDescriptorBytes(d));
    gameplay->StartLoadWorld();
    EXPECT_FALSE(gameplay->LoadWorld());
    ASSERT_EQ(menus->GetCurrentId(), kMatchMovie);
    vecta::RuzoDA* movie = menus->GetRoot(kMatchMovie);
    ASSERT_NE(movie, nullptr);
    vecta::array<vecta::CharacterHandle> children;
    movie->getRootHandle().getChildren(children);
    std::vector<std::string> shown;
    bool backdrop = false;
    for (vecta::CharacterHandle const& child : children) {
        backdrop = backdrop || child.getName() == "BG";
        if (child.isVisible())
            shown.push_back(child.getName().c_str());
    }
    EXPECT_TRUE(backdrop) << "the movie has the backdrop to hide";
    EXPECT_EQ(shown, std::vector<std::string>{"menu_LOADING"});
    EXPECT_EQ(menus->GetMenuStackTop(kMatchMovie), menus->GetMenuByName("menu_LOADING", kMatchMovie));
}
