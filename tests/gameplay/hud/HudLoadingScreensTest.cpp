// The level's loading screens in the HUD's in-game movie, read back from the Flash player: the
// loading screen carries the mission's briefing texts and its button's label and goes on top
// (once), a missing text empties its field; the next section's and a checkpoint reload's
// checkpoint screen; the mission-start intro's texts, shown and hidden, and no pause menu over
// it; on Mesa the intro's screen is what the window shows while it is up.
#include "HudMesaSupport.h"
#include "HudTestSupport.h"

#include "gameplay/menus/MenuTestSupport.h"
#include "Data/StringMgr.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace hudtest;

constexpr int kLoadingMovie = 11221;
swfwriter::RGBA const kLoadingColour{20, 40, 120, 255};
swfwriter::RGBA const kIntroColour{200, 120, 20, 255};

// A clip of the screen holding one text field, as "name.field".
menutest::Screen::Widget Labelled(std::string name, std::string field)
{
    menutest::Screen::Widget w{std::move(name), "art", {}};
    w.field = std::move(field);
    return w;
}

class HudLoadingScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadStringIds(strings, {{1, "Three Rooms"}, {2, "Eliminate soldier B"}, {3, "Night, rain"},
                                            {4, "Fire at will"}, {5, "The docks"}, {6, "Pier 4"}, {327684, "Loading"}, {327816, "Next"}}));
        menutest::Screen loading{"menu_LOADING", kLoadingColour};
        loading.fields = {{"lbltxt_objectives", "-"}, {"lbltxt_situation", "-"}, {"lbltxt_engagement", "-"}};
        loading.widgets = {Labelled("briefing_title", "lbl_sub"), Labelled("btn_loading", "lbl")};
        menutest::Screen checkpoint{"menu_checkpoint", {60, 60, 60, 255}};
        menutest::Screen intro{"menu_MissionStart", kIntroColour};
        intro.widgets = {Labelled("txtTitle", "lbl"), Labelled("txtPosition", "lbl")};
        menutest::Screen menu{"menu_IGM", {30, 200, 60, 255}};
        env.paths[kLoadingMovie] =
            dir.Write("igm.swf", menutest::Text(menutest::ScreensMovie({loading, checkpoint, intro, menu})));
    }
    void TearDown() override
    {
        hud.SetMenuManager(nullptr);
        manager.reset();
    }
    void Load()
    {
        manager = std::make_unique<MenuManager>(&env);
        hud.SetMenuManager(manager.get());
        hud.QuickLoadBeforeWorld(false);
        Settle();
    }
    void Settle()
    {
        for (int i = 0; i < 4; ++i)
            manager->Update(42);
    }
    MenuBase* Screen(char const* name) { return manager->GetMenuByName(name, kLoadingMovie); }
    std::string Text(char const* screen, char const* path)
    {
        MenuBase* s = Screen(screen);
        return s ? std::string(s->getOwner()->find(path, s->getCharacter()).getText().c_str()) : "(no screen)";
    }
    int Depth() { return manager->GetRoot(kLoadingMovie)->getStackSize(); }

    vntest::TempDir dir;
    menutest::FakeEnvironment env;
    std::unique_ptr<MenuManager> manager;
    StringMgr strings;
    Tracker tracker;
    Hud hud{ReferenceScreen()};
};

} // namespace

TEST_F(HudLoadingScreens, TheLoadingScreenShowsTheBriefingAndItsButtonsLabelOnTop)
{
    Load();
    GameplayHud::LoadingTexts texts;
    texts.title = 1;
    texts.objectives = 2;
    texts.situation = 3;
    texts.engagement = -1;
    hud.PushLoadingScreen(texts, false);
    Settle();
    EXPECT_EQ(Text("menu_LOADING", "briefing_title.lbl_sub"), "Three Rooms");
    EXPECT_EQ(Text("menu_LOADING", "lbltxt_objectives"), "Eliminate soldier B");
    EXPECT_EQ(Text("menu_LOADING", "lbltxt_situation"), "Night, rain");
    EXPECT_EQ(Text("menu_LOADING", "lbltxt_engagement"), "") << "no text: the field is emptied";
    EXPECT_EQ(Text("menu_LOADING", "btn_loading.lbl"), "Loading");
    EXPECT_EQ(manager->GetMenuStackTop(kLoadingMovie), Screen("menu_LOADING"));
    EXPECT_EQ(Depth(), 1) << "the first load's movie had put it on top already";
    EXPECT_TRUE(hud.IsInInGameMenu());
}

TEST_F(HudLoadingScreens, OnceLoadedTheButtonOffersTheLevel)
{
    Load();
    ASSERT_TRUE(SetLayout(hud, &tracker, Control(1, "root", 0, 0, -1, -1)));
    hud.PushLoadingScreen(GameplayHud::LoadingTexts{}, false);
    Settle();
    vecta::CharacterHandle clip = Screen("menu_LOADING")->getCharacter();
    clip.setVisible(false);
    hud.AllowStartNextLevel();
    EXPECT_TRUE(hud.IsStartOffered());
    EXPECT_EQ(Text("menu_LOADING", "btn_loading.lbl"), "Next");
    EXPECT_TRUE(clip.isVisible()) << "the screen plays its next button's animation";
    hud.SetEngine(nullptr);
}

TEST_F(HudLoadingScreens, TheNextSectionShowsTheCheckpointScreen)
{
    Load();
    manager->PopAllMenu(kLoadingMovie);
    hud.PushLoadingSectionScreen();
    EXPECT_EQ(manager->GetMenuStackTop(kLoadingMovie), Screen("menu_checkpoint"));
}

// Leaving the load takes its own screen off, whichever it was, and leaves any other menu: a
// next section plays at once, and its checkpoint screen would otherwise stand over it.
TEST_F(HudLoadingScreens, LeavingTheLoadTakesOnlyItsOwnScreenOff)
{
    struct Case {
        char const* top;
        int depthAfter;
    };
    Load();
    for (Case const c : {Case{"menu_LOADING", 1}, Case{"menu_checkpoint", 1}, Case{"menu_IGM", 2}}) {
        SCOPED_TRACE(c.top);
        manager->PopAllMenu(kLoadingMovie);
        Settle();
        manager->PushMenu(Screen("menu_MissionStart"), kLoadingMovie);
        manager->PushMenu(Screen(c.top), kLoadingMovie);
        Settle();
        ASSERT_EQ(Depth(), 2);
        hud.HideLoading();
        Settle();
        EXPECT_EQ(Depth(), c.depthAfter);
        EXPECT_EQ(manager->GetMenuStackTop(kLoadingMovie), Screen(c.depthAfter == 1 ? "menu_MissionStart" : c.top));
    }
}

TEST_F(HudLoadingScreens, ACheckpointReloadShowsTheCheckpointScreenAndTakesOnlyItOff)
{
    Load();
    manager->PopAllMenu(kLoadingMovie);
    manager->PushMenu(Screen("menu_IGM"), kLoadingMovie);
    hud.StartReloadCheckpoint();
    EXPECT_EQ(manager->GetMenuStackTop(kLoadingMovie), Screen("menu_checkpoint"));
    EXPECT_EQ(Depth(), 2);
    hud.EndReloadCheckpoint();
    EXPECT_EQ(manager->GetMenuStackTop(kLoadingMovie), Screen("menu_IGM")) << "the menu under it stays";
    EXPECT_EQ(Depth(), 1);
    // The reload's unpause took the menus off and another came: that one is not the reload's.
    hud.StartReloadCheckpoint();
    manager->PopAllMenu(kLoadingMovie);
    manager->PushMenu(Screen("menu_IGM"), kLoadingMovie);
    hud.EndReloadCheckpoint();
    EXPECT_EQ(manager->GetMenuStackTop(kLoadingMovie), Screen("menu_IGM"));
    EXPECT_EQ(Depth(), 1);
}

TEST_F(HudLoadingScreens, TheIntroCarriesTheLocationAndShowsUntilHiddenWithNoPauseMenuOverItOnMesa)
{
    MenuMesa mesa;
    bool const drawn = mesa.Start(env);
    EXPECT_FALSE(hud.HasIntroScreen());
    Load();
    manager->PopAllMenu(kLoadingMovie);
    Settle();
    GameplayHud::LoadingTexts texts;
    texts.locationTitle = 5;
    texts.locationPosition = 6;
    hud.SetLocationInfos(texts);
    EXPECT_EQ(Text("menu_MissionStart", "txtTitle.lbl"), "The docks");
    EXPECT_EQ(Text("menu_MissionStart", "txtPosition.lbl"), "Pier 4");
    ASSERT_TRUE(hud.HasIntroScreen());
    EXPECT_FALSE(hud.IsIntroScreenVisible());

    hud.ShowIntroScreen(true);
    Settle();
    EXPECT_TRUE(hud.IsIntroScreenVisible());
    if (drawn) {
        EXPECT_TRUE(MenuMesa::Near(mesa.At(*manager, 512, 300), {kIntroColour[0], kIntroColour[1], kIntroColour[2]}));
    }
    hud.Pause(true, false);
    EXPECT_EQ(Depth(), 0) << "no pause menu over the intro";

    hud.ShowIntroScreen(false);
    Settle();
    EXPECT_FALSE(hud.IsIntroScreenVisible());
    if (drawn) {
        EXPECT_TRUE(MenuMesa::Near(mesa.At(*manager, 512, 300), {0, 0, 0})) << "the intro went";
    }
    // The next level's load forgets it until its own location is set.
    hud.QuickLoadBeforeWorld(false);
    EXPECT_FALSE(hud.HasIntroScreen());
}
