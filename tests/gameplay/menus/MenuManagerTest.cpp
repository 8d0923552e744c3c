// The menu manager over generated movies: screens found by "menu_" anywhere in a clip's name,
// the registry by resource id with its current movie and fades, and the stacks with the
// transition labels played after the player's own.
#include "MenuTestSupport.h"

#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace menutest;

namespace {

class MenuManagerTest : public ::testing::Test {
protected:
    void SetUp() override { manager = std::make_unique<MenuManager>(&env); }
    void TearDown() override
    {
        manager.reset();
        // The flag is static and outlives the fixture; left set, it would give later tests the
        // iPad design size and labels.
        MenuBase::s_isIpadRes = false;
    }

    // A movie of screens "menu_a", "menu_b" (with "focus_out") and "my_menu_c" under an id.
    void AddMovie(int id, std::vector<Screen> screens = {})
    {
        // An empty list stands for these three screens, so a movie without screens cannot be made
        // here. Two default movies share all three names, which some tests rely on.
        if (screens.empty())
            screens = {{"menu_a", {255, 0, 0, 255}}, {"menu_b", {0, 255, 0, 255}, true}, {"my_menu_c", {0, 0, 255, 255}}};
        std::string const name = "movie" + std::to_string(id) + ".swf";
        env.paths[id] = dir.Write(name, Text(ScreensMovie(screens)));
    }
    vecta::CharacterHandle Clip(char const* name, int id = MenuManager::kCurrentMovie)
    {
        return manager->GetRoot(id)->find(name, vecta::CharacterHandle());
    }
    // The frame label the clip stands on.
    std::string LabelOf(vecta::CharacterHandle const& clip)
    {
        int const frame = clip.getCurrentFrame();
        // A clip stands on a label only until an update moves it on, so callers read it right
        // after a push or pop. On a frame with none of these labels the frame number is returned,
        // which then shows in the failure message.
        for (char const* label : {"show", "hide", "focus_out"}) {
            if (clip.getFrameIdFromLabel(label) == frame)
                return label;
        }
        return std::to_string(frame);
    }

    vntest::TempDir dir;
    FakeEnvironment env;
    std::unique_ptr<MenuManager> manager;
};

TEST_F(MenuManagerTest, ClipsNamedWithMenuAnywhereBecomeRegisteredScreens)
{
    AddMovie(4);
    EXPECT_EQ(manager->LoadSWF(4, false, false, false), 4);
    MenuManager::MenuInfo* info = manager->GetMenuInfo(-1);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->m_menus.size(), 3u);
    EXPECT_STREQ(info->m_menus[0]->getName().c_str(), "menu_a");
    EXPECT_STREQ(info->m_menus[2]->getName().c_str(), "my_menu_c");
    for (MenuBase* m : info->m_menus) {
        EXPECT_TRUE(m->IsRegistered());
        EXPECT_FALSE(m->IsVisible()); // registration hides the screens
    }
    EXPECT_EQ(info->m_zirazuZI->getInputBehavior(), 104);
    EXPECT_EQ(manager->GetMenuByName("my_menu_c", -2), info->m_menus[2]);
    EXPECT_EQ(manager->GetMenuByName("menu_x", -2), nullptr);
}

TEST_F(MenuManagerTest, LoadingAnIdAgainOnlyMakesItCurrent)
{
    AddMovie(3);
    AddMovie(5);
    manager->LoadSWF(3, false, false, false);
    manager->LoadSWF(5, false, false, false);
    EXPECT_EQ(manager->GetCurrentId(), 5);
    // Deactivated so that the second load can be seen not to revive it. That load passes true for
    // all its flags, yet it neither unloads movie 5 nor turns on keep aspect; only the current id
    // changes.
    manager->SetMenuActive(false, 3);
    EXPECT_EQ(manager->LoadSWF(3, true, true, true), 3);
    EXPECT_EQ(manager->GetCurrentId(), 3);
    ASSERT_NE(manager->GetMenuInfo(5), nullptr); // nothing unloaded
    EXPECT_FALSE(manager->GetMenuInfo(3)->m_active);
    EXPECT_FALSE(manager->GetMenuInfo(3)->m_keepAspect);
    // Loading a new id with unloadOthers leaves only it.
    AddMovie(7);
    manager->LoadSWF(7, true, false, false);
    EXPECT_EQ(manager->GetMenuInfo(3), nullptr);
    EXPECT_EQ(manager->GetMenuInfo(5), nullptr);
    EXPECT_NE(manager->GetMenuInfo(7), nullptr);
}

TEST_F(MenuManagerTest, AScreenOfANewMovieJoinsTheLowestLiveMovieWithThatClip)
{
    AddMovie(2);
    AddMovie(6);
    manager->LoadSWF(2, false, false, false);
    manager->LoadSWF(6, false, false, false);
    // Both movies hold clips of the same three names. The screens of movie 6 are registered with
    // movie 2, where a clip of each name is found first, so 2 ends with 3 + 3 = 6 screens and 6
    // with none.
    EXPECT_EQ(manager->GetMenuInfo(2)->m_menus.size(), 6u);
    EXPECT_TRUE(manager->GetMenuInfo(6)->m_menus.empty());
}

TEST_F(MenuManagerTest, AFadingMovieIsUpdatedForTwoSecondsThenDormant)
{
    AddMovie(3);
    manager->LoadSWF(3, false, false, false);
    manager->SetMenuActive(false, 3);
    // The fade lasts 2000 ms. After 1500 there are 500 left and the movie still counts as live;
    // the next 600 use them up, and from then on even a look-up by its own id finds nothing.
    manager->Update(1500);
    EXPECT_NE(manager->GetMenuByName("menu_a", 3), nullptr);
    EXPECT_EQ(manager->GetMenuInfo(3)->m_stackTime, 1500);
    manager->Update(600);
    EXPECT_EQ(manager->GetMenuByName("menu_a", 3), nullptr);
    EXPECT_EQ(manager->GetRootMenuIdByChildName("menu_a"), 3); // dormant movies still answer this
    manager->SetTopMenu(3);
    EXPECT_NE(manager->GetMenuByName("menu_a", 3), nullptr);
}

TEST_F(MenuManagerTest, TheFrameWhereAFadeEndsStopsTheUpdateOfHigherIds)
{
    for (int id : {3, 5, 7}) {
        AddMovie(id);
        manager->LoadSWF(id, false, false, false);
    }
    manager->SetMenuActive(false, 3);
    manager->SetMenuActive(false, 5);
    // 5000 outlasts both updates, 2000 + 10, so movie 5 stays live throughout and its stack time
    // depends only on whether an update reached it. Movie 7 is active and is skipped in the first
    // update as well.
    manager->GetMenuInfo(5)->m_fadeTime = 5000;
    manager->Update(2000); // movie 3's fade reaches 0
    EXPECT_EQ(manager->GetMenuInfo(5)->m_stackTime, 0);
    EXPECT_EQ(manager->GetMenuInfo(7)->m_stackTime, 0);
    // The skipped frame is not made up for: the stack times become 10, not 2010.
    manager->Update(10);
    EXPECT_EQ(manager->GetMenuInfo(5)->m_stackTime, 10);
    EXPECT_EQ(manager->GetMenuInfo(7)->m_stackTime, 10);
}

TEST_F(MenuManagerTest, SetActiveMenuFadesEveryOtherMovie)
{
    AddMovie(1);
    AddMovie(2);
    manager->LoadSWF(1, false, false, false);
    manager->LoadSWF(2, false, false, false);
    manager->SetActiveMenu(9); // not loaded: nothing changes
    EXPECT_EQ(manager->GetCurrentId(), 2);
    EXPECT_TRUE(manager->GetMenuInfo(1)->m_active);
    manager->SetActiveMenu(1);
    EXPECT_EQ(manager->GetCurrentId(), 1);
    EXPECT_EQ(manager->GetMenuInfo(2)->m_fadeTime, 2000);
    EXPECT_FALSE(manager->GetMenuInfo(2)->m_active);
    EXPECT_EQ(manager->GetMenuInfo(1)->m_fadeTime, 0);
}

TEST_F(MenuManagerTest, PushAndPopPlayTheManagersLabelsAfterThePlayers)
{
    AddMovie(4);
    manager->LoadSWF(4, false, false, false);
    MenuBase* a = manager->GetMenuByName("menu_a", -2);
    MenuBase* b = manager->GetMenuByName("menu_b", -2);
    MenuBase* c = manager->GetMenuByName("my_menu_c", -2);
    // menu_b is the default screen with a "focus_out" label, so it goes in first to be covered. On
    // it the two labels compete, and the one played last is where the clip stands.
    manager->PushMenu(b, -1);
    EXPECT_EQ(LabelOf(Clip("menu_b")), "show");
    EXPECT_TRUE(b->IsVisible());
    // The player plays "focus_out" on the covered screen; the manager's "hide" comes after it.
    manager->PushMenu(a, -1);
    EXPECT_EQ(LabelOf(Clip("menu_b")), "hide");
    EXPECT_EQ(LabelOf(Clip("menu_a")), "show");
    EXPECT_EQ(manager->GetMenuStackTop(-1), a);
    EXPECT_TRUE(manager->IsMenuInStack(b, -1));
    EXPECT_FALSE(manager->IsMenuInStack(c, -1));
    // Brings the stack time to 50, so that the 0 after the pop is seen to be a reset and not just
    // the starting value.
    manager->Update(50);
    EXPECT_EQ(manager->GetMenuInfo(4)->m_stackTime, 50);
    manager->PopMenu(-1);
    EXPECT_EQ(manager->GetMenuInfo(4)->m_stackTime, 0);
    EXPECT_EQ(LabelOf(Clip("menu_a")), "hide");
    EXPECT_EQ(LabelOf(Clip("menu_b")), "show");
    EXPECT_EQ(manager->GetMenuStackTop(-1), b);
    // Popping the last screen plays no show label anywhere.
    manager->PopMenu(-1);
    EXPECT_EQ(LabelOf(Clip("menu_b")), "hide");
    EXPECT_EQ(manager->GetMenuStackTop(-1), nullptr);
    manager->PopMenu(-1); // empty: nothing
    // After the hide animation stops the screen is made invisible.
    for (int i = 0; i < 4; ++i)
        manager->Update(42);
    // PopMenu only starts the animation and later updates hide the clip; the four above give it 4
    // * 42 = 168 ms to reach its stop.
    EXPECT_FALSE(b->IsVisible());
}

TEST_F(MenuManagerTest, IpadResolutionPlaysTheIpadLabels)
{
    MenuBase::s_isIpadRes = true;
    // The manager from SetUp was built with the flag off, so a new one is built after setting it.
    // The old one is destroyed only once the new one exists, so both are alive for a moment.
    manager = std::make_unique<MenuManager>(&env);
    EXPECT_EQ(manager->GetDesignWidth(), 1024);
    EXPECT_EQ(manager->GetDesignHeight(), 768);
    EXPECT_STREQ(MenuBase::ShowLabel(), "Show_Ipad");
    EXPECT_STREQ(MenuBase::HideLabel(), "Hide_Ipad");
}

TEST_F(MenuManagerTest, PushOfAnUnknownScreenDoesNothingAndPopAllEmptiesEveryMovie)
{
    AddMovie(1);
    AddMovie(2, {{"menu_x", {255, 0, 0, 255}}, {"menu_y", {0, 255, 0, 255}}});
    manager->LoadSWF(1, false, false, false);
    manager->LoadSWF(2, false, false, false);
    // No clip bears this name, so registration must refuse the screen. This matters because stray
    // is a local and is gone before TearDown destroys the manager, which must not hold its
    // address.
    MenuBase stray("menu_nowhere");
    manager->RegisterMenu(&stray, -2);
    EXPECT_FALSE(stray.IsRegistered());
    manager->PushMenu(&stray, -2);
    manager->PushMenu(nullptr, -2);
    EXPECT_EQ(manager->GetMenuStackTop(-2), nullptr);
    manager->PushMenu(manager->GetMenuByName("menu_a", -2), -2);
    manager->PushMenu(manager->GetMenuByName("menu_y", -2), -2);
    // The first live movie's answer is final.
    EXPECT_FALSE(manager->IsMenuInStack(manager->GetMenuByName("menu_y", -2), -2));
    EXPECT_TRUE(manager->IsMenuInStack(manager->GetMenuByName("menu_y", -2), 2));
    manager->PopAllMenu(-2);
    EXPECT_EQ(manager->GetRoot(1)->getStackSize(), 0);
    EXPECT_EQ(manager->GetRoot(2)->getStackSize(), 0);
}

// Asked of all movies, the first live movie answers, even when the screen is on a later one's
// stack; a dormant movie is skipped, so the next live one answers.
TEST_F(MenuManagerTest, TheFirstLiveMovieAnswersWhetherAScreenIsInTheStackOfAllMovies)
{
    AddMovie(1);
    AddMovie(2, {{"menu_x", {255, 0, 0, 255}}, {"menu_y", {0, 255, 0, 255}}});
    manager->LoadSWF(1, false, false, false);
    manager->LoadSWF(2, false, false, false);
    MenuBase* a = manager->GetMenuByName("menu_a", 1);
    MenuBase* b = manager->GetMenuByName("menu_b", 1);
    MenuBase* x = manager->GetMenuByName("menu_x", 2);
    MenuBase* y = manager->GetMenuByName("menu_y", 2);
    // A null screen would let the false rows below pass for the wrong reason, so the test stops
    // here if a look-up failed.
    ASSERT_TRUE(a && b && x && y);
    manager->PushMenu(a, 1);
    manager->PushMenu(y, 2);
    manager->PushMenu(x, 2);
    // Movie 1 has a on its stack; movie 2 has y under x and is current, being loaded last. Asking
    // for 2 or for the current movie finds y even though x covers it, while asking all movies
    // stops at movie 1 and gives false. A null screen gives false too.
    struct Case {
        MenuBase* menu;
        int id;
        bool inStack;
    } const cases[] = {
        {a, MenuManager::kAllMovies, true},  {y, MenuManager::kAllMovies, false},
        {x, MenuManager::kAllMovies, false}, {b, MenuManager::kAllMovies, false},
        {y, 1, false},                       {y, 2, true},
        {a, 2, false},                       {y, MenuManager::kCurrentMovie, true},
        {a, MenuManager::kCurrentMovie, false}, {nullptr, MenuManager::kAllMovies, false},
    };
    for (Case const& c : cases)
        EXPECT_EQ(manager->IsMenuInStack(c.menu, c.id), c.inStack)
            << (c.menu ? c.menu->getName().c_str() : "no screen") << " in " << c.id;
    manager->SetMenuActive(false, 1);
    // 2100 ms is past the 2000 ms fade, so movie 1 is dormant and movie 2 answers: the results for
    // y and a are the reverse of those in the table.
    manager->Update(2100);
    EXPECT_TRUE(manager->IsMenuInStack(y, MenuManager::kAllMovies)) << "the dormant first movie is skipped";
    EXPECT_FALSE(manager->IsMenuInStack(a, MenuManager::kAllMovies));
}

TEST_F(MenuManagerTest, GlobalVariablesOfAMissingMovieReadAsZero)
{
    AddMovie(1);
    manager->LoadSWF(1, false, false, false);
    manager->SetGlobalVariable("score", vecta::ASValue(12), -2);
    EXPECT_EQ(manager->GetGlobalVariable("score", 1).toNumber(), 12);
    vecta::ASValue missing = manager->GetGlobalVariable("score", 8);
    EXPECT_TRUE(missing.isNumber());
    EXPECT_EQ(missing.toNumber(), 0);
}

TEST_F(MenuManagerTest, AMovieWithoutAFileKeepsItsRecord)
{
    // No path is set for 12, yet the id is returned and a record without screens is kept. Callers
    // may go on using the id, so update, push and pop must cope with such a record.
    EXPECT_EQ(manager->LoadSWF(12, false, false, false), 12);
    ASSERT_NE(manager->GetMenuInfo(12), nullptr);
    EXPECT_TRUE(manager->GetMenuInfo(12)->m_menus.empty());
    manager->Update(16);
    manager->PushMenu(nullptr, 12);
    manager->PopMenu(12);
}

} // namespace

#include "Data/StringMgr.h"
#include "Menus/ClipMember.h"
#include "vecta/core/HostInterface.h"
#include "vnf/console/Console.h"
#include "vntools/GameData.h"
#include "Data/BufferStream.h"
#include "Data/DataStream.h"

namespace {

TEST_F(MenuManagerTest, TouchesAreScaledFromTheScreenToTheViewport)
{
    AddMovie(1);
    manager->LoadSWF(1, false, false, false);
    env.viewportWidth = 2048;
    env.viewportHeight = 1200;
    env.touches = {{10, 20, false}, {100, 50, true}}; // the last touch wins
    manager->Update(16);
    MenuManager::MenuInfo* info = manager->GetMenuInfo(1);
    // The viewport is twice the screen in both directions, so the touch at (100, 50) becomes (200,
    // 100).
    EXPECT_FLOAT_EQ(info->m_cursor.x, 200);
    EXPECT_FLOAT_EQ(info->m_cursor.y, 100);
    EXPECT_TRUE(info->m_cursor.pressed);
    manager->SetTouchEventEnable(false, -2);
    env.touches = {{1, 1, false}};
    manager->Update(16);
    // Had this touch been delivered, x would now be 2; the cursor keeps its last position instead.
    EXPECT_FLOAT_EQ(info->m_cursor.x, 200);
}

TEST_F(MenuManagerTest, TheTopScreenKeepsTheCreditButtonsDisabled)
{
    Screen shop{"menu_shop", {255, 0, 0, 255}};
    shop.button = "btn_addOnlineCredits";
    shop.bx1 = shop.by1 = 20;
    shop.command = "PopMenu";
    AddMovie(2, {shop});
    manager->LoadSWF(2, false, false, false);
    manager->PushMenu(manager->GetMenuByName("menu_shop", -2), -1);
    vecta::CharacterHandle button = Clip("menu_shop.btn_addOnlineCredits");
    // Enabled by hand so that the false below can only come from the update. The shop is pushed
    // first because the update does this for the screen on top of the stack.
    ClipMember::Set(button, "enabled", vecta::ASValue(true));
    manager->Update(16);
    EXPECT_FALSE(ClipMember::Get(button, "enabled").toBool());
}

TEST_F(MenuManagerTest, FontsByTheResourceTableAndTheLanguage)
{
    StringMgr strings;
    env.strings = &strings;
    // The font name Arial leads to the resource name arial_ttf, that to the id 42, and the id to
    // the path. Bold is set in the descriptor but does not change the file chosen here.
    env.ids["arial_ttf"] = 42;
    env.paths[42] = "/fonts/arial.ttf";
    env.paths[8] = "/fonts/korean.ttf";
    env.paths[9] = "/fonts/default.ttf";
    vecta::FontDescriptor arial;
    arial.name = "Arial";
    arial.bold = true;
    vecta::FontInfos infos;
    EXPECT_TRUE(manager->getFont(arial, infos));
    EXPECT_STREQ(infos.path.c_str(), "/fonts/arial.ttf");
    EXPECT_FALSE(infos.loadIntoMemory);
    std::string bytes = vntools::gamedata::StringTables({{"Menu", {{"A", "a"}}}});
    BufferStream buffer(1, static_cast<int>(bytes.size()), bytes.data());
    DataStream in(buffer, DataStream::kLittleEndian);
    ASSERT_TRUE(strings.LoadTables(LANGUAGE_KO, in));
    EXPECT_TRUE(manager->getFont(arial, infos));
    EXPECT_STREQ(infos.path.c_str(), "/fonts/korean.ttf");
    vecta::FontDescriptor unknown;
    // This name has no resource id, so path 9 is used, and not the Korean font at 8, although
    // Korean is still the language.
    unknown.name = "Nothing";
    EXPECT_TRUE(manager->getFont(unknown, infos));
    EXPECT_STREQ(infos.path.c_str(), "/fonts/default.ttf");
    // A movie's texture name without a driver finds nothing.
    vecta::Size size;
    EXPECT_FALSE(manager->getTexture("ui/Icons/Btn_Play.tga", size));
}

} // namespace

namespace {

// Kept at namespace scope so that the sink's lambda, which captures nothing, can append to it.
std::string gConsole;

TEST_F(MenuManagerTest, ThePlayersErrorsReachTheConsoleAndItsChatterDoesNot)
{
    gConsole.clear();
    // The sink and the output switch are not part of the fixture, so their old values are kept and
    // put back for the tests that follow.
    vnf::detail::ConsoleSink old = vnf::detail::SetConsoleSink([](char const* piece) { gConsole += piece; });
    bool const oldOutput = vnf::Console::SetOutputDebugString(true);
    manager->logMessage(false, "frame 3\n");
    manager->logMessage(true, "movie x.swf does not load\n");
    manager->logMessage(true, nullptr);
    vnf::Console::SetOutputDebugString(oldOutput);
    vnf::detail::SetConsoleSink(old);
    // The error arrives with "flash: " in front and its own line end; the ordinary message and the
    // null one add nothing.
    EXPECT_EQ(gConsole, "flash: movie x.swf does not load\n");
}

} // namespace
