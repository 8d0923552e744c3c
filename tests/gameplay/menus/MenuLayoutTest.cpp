// Screen layout without drawing: the side buttons kept at their places on a wide screen, the
// background stretched, viewports restored, and the dual-screen placements applied to the
// tablet and the TV and given back afterwards.
#include "MenuTestSupport.h"

#include "Menus/ClipMember.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"

#include <gtest/gtest.h>

#include <memory>

using namespace menutest;

namespace {

// The 1920 x 1080 external display is the frame in which a clip's dualScreenX and dualScreenY are
// read. The TV placement test scales from it to its own viewport.
class DualScreenEnvironment : public FakeEnvironment {
public:
    int GetExternalDisplayWidth() override { return 1920; }
    int GetExternalDisplayHeight() override { return 1080; }
};

// Each test writes its movie into dir and puts the path in env before LoadSWF. The manager works
// through a pointer to env, so TearDown destroys it while env and the files still exist.
class MenuLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { manager = std::make_unique<MenuManager>(&env); }
    void TearDown() override { manager.reset(); }

    static Screen WithButton(char const* screen, char const* button)
    {
        Screen s{screen, {255, 0, 0, 255}};
        s.button = button;
        s.bx0 = 10;
        s.by0 = 10;
        s.bx1 = 50;
        s.by1 = 50;
        s.command = "PopMenu";
        return s;
    }
    vecta::CharacterHandle Find(char const* path) { return manager->GetRoot(-1)->find(path, vecta::CharacterHandle()); }
    double X(char const* path)
    {
        double x = 0;
        EXPECT_TRUE(ClipMember::GetNumber(Find(path), "_x", x)) << path;
        return x;
    }

    vntest::TempDir dir;
    DualScreenEnvironment env;
    std::unique_ptr<MenuManager> manager;
};

TEST_F(MenuLayoutTest, SideButtonsKeepTheirPlacesAndTheBackgroundStretches)
{
    swfwriter::RGBA const grey{64, 64, 64, 255};
    // The same button name stands on two screens because its place depends on the screen too:
    // btn_back goes to -66 on menu_main and to 408 on menu_preferedPlaylist.
    env.paths[1] = dir.Write("wide.swf", Text(ScreensMovie({WithButton("menu_main", "btn_back"),
                                                             WithButton("menu_social", "btn_showFriends"),
                                                             WithButton("menu_preferedPlaylist", "btn_back")},
                                                            &grey)));
    manager->LoadSWF(1, false, false, false);
    // 1024 x 600 against the 3:2 design: 66 movie units outward.
    EXPECT_EQ(MenuManager::GetButtonDisplacement(), 66);
    // The design is 960 x 640. To span a 1024 x 600 window at full height the stage would need 640
    // * 1024 / 600 = 1092.27 units, 132.27 more than it has; half of that for each side gives the
    // 66.
    EXPECT_EQ(MenuManager::GetExpectedPositions(), (std::vector<int>{-66, 474 - 66, 66}));
    manager->Draw(0, 0, 1024, 600, false);
    EXPECT_EQ(X("menu_main.btn_back"), -66);
    EXPECT_EQ(X("menu_preferedPlaylist.btn_back"), 408);
    EXPECT_EQ(X("menu_social.btn_showFriends"), 66);
    // The background is widened by the ratio of the two shapes: (1024 / 600) / 1.5 = 1.1378, or
    // 113.78 percent.
    EXPECT_NEAR(ClipMember::Get(Find("BG"), "_xscale").toNumber(), 113.78, 0.01);
    MenuManager::MenuInfo* info = manager->GetMenuInfo(1);
    EXPECT_EQ(info->m_boundsWidth, 960);
    EXPECT_EQ(info->m_boundsHeight, 640);
    EXPECT_EQ(info->m_viewportWidth, 1024);
}

TEST_F(MenuLayoutTest, AThreeTwoScreenLeavesTheLayoutAlone)
{
    // 960 / 640 is exactly the design's 1.5, so there is no spare width and the displacement is 0.
    // The size is set before LoadSWF because the displacement is checked before any draw.
    env.viewportWidth = 960;
    env.viewportHeight = 640;
    swfwriter::RGBA const grey{64, 64, 64, 255};
    env.paths[1] = dir.Write("narrow.swf", Text(ScreensMovie({WithButton("menu_main", "btn_back")}, &grey)));
    manager->LoadSWF(1, false, false, true);
    EXPECT_EQ(MenuManager::GetButtonDisplacement(), 0);
    // Before any draw the viewports and bounds restored are empty.
    manager->RestoreViewports();
    EXPECT_EQ(manager->GetMenuInfo(1)->m_boundsWidth, 0);
    // With a displacement of 0, a btn_back placed by the layout would go to 0. Finding 25 after
    // the draw therefore shows that the button was not moved.
    ClipMember::Set(Find("menu_main.btn_back"), "_x", vecta::ASValue(25));
    manager->Draw(0, 0, 960, 640, false);
    EXPECT_EQ(X("menu_main.btn_back"), 25);
    EXPECT_NEAR(ClipMember::Get(Find("BG"), "_xscale").toNumber(), 100.0, 0.01);
    EXPECT_EQ(manager->GetMenuInfo(1)->m_boundsWidth, 960); // keep aspect: the drawn size
}

TEST_F(MenuLayoutTest, DualScreenPlacementsOnTheTabletAndTheTV)
{
    env.paths[1] = dir.Write("dual.swf", Text(ScreensMovie({WithButton("menu_main", "btn_tablet"), {"panel", {0, 0, 255, 255}},
                                                             {"status", {0, 255, 0, 255}}})));
    manager->LoadSWF(1, false, false, false);
    vecta::CharacterHandle panel = Find("panel");
    vecta::CharacterHandle status = Find("status");
    vecta::CharacterHandle tablet = Find("menu_main.btn_tablet");
    // DualScreen selects where a clip belongs: 0 puts the panel on the TV and takes it off the
    // main screen, 2 shows the button on the main screen, and 7 matches neither, so status enters
    // none of the lists.
    ClipMember::Set(panel, "DualScreen", vecta::ASValue(0));
    ClipMember::Set(panel, "dualScreenScalePercentX", vecta::ASValue(50));
    ClipMember::Set(panel, "dualScreenScalePercentY", vecta::ASValue(50));
    ClipMember::Set(panel, "dualScreenX", vecta::ASValue(300));
    ClipMember::Set(panel, "dualScreenY", vecta::ASValue(540));
    ClipMember::Set(tablet, "DualScreen", vecta::ASValue(2));
    ClipMember::Set(status, "DualScreen", vecta::ASValue(7)); // no placement
    tablet.setVisible(false);
    manager->SetDualScreenVisibilityForLoadedMenus();
    manager->SetDualScreenVisibilityForLoadedMenus(); // collected once
    MenuManager::MenuInfo* info = manager->GetMenuInfo(1);
    ASSERT_EQ(info->m_tvCharacters.size(), 1u);
    EXPECT_EQ(info->m_mainScreenHidden.size(), 1u);
    EXPECT_EQ(info->m_mainScreenShown.size(), 1u);

    manager->SetVisibilityMainScreen();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_TRUE(tablet.isVisible());
    manager->RestoreTVElements();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_FALSE(tablet.isVisible());

    // The TV: 1280 x 720 viewport; the panel at half scale where the 1920 x 1080 display
    // would have it.
    env.viewportWidth = 1280;
    env.viewportHeight = 720;
    // On the TV only the clips placed there stay visible, so status is hidden along with the
    // tablet button although it has no placement.
    manager->SetVisibilityTV();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_FALSE(status.isVisible());
    EXPECT_FALSE(tablet.isVisible());
    EXPECT_NEAR(ClipMember::Get(panel, "_xscale").toNumber(), 50.0, 0.01);
    // Positions are in twips, 20 to a pixel. 300 of 1920 becomes 200 of 1280, or 4000 twips; 540
    // of 1080 becomes 360 of 720, or 7200 twips.
    EXPECT_NEAR(panel.getPosition().x, 300.0f * 1280 / 1920 * 20, 0.5f);
    EXPECT_NEAR(panel.getPosition().y, 540.0f * 720 / 1080 * 20, 0.5f);
    manager->RestoreTVElements();
    EXPECT_TRUE(status.isVisible());
    EXPECT_NEAR(ClipMember::Get(panel, "_xscale").toNumber(), 100.0, 0.01);
    EXPECT_NEAR(panel.getPosition().x, 0.0f, 0.01f);
}

} // namespace

namespace {

TEST_F(MenuLayoutTest, TheTVBorderShowsOnlyOnTheTVAndItsMarginShrinksTheBounds)
{
    env.paths[1] = dir.Write("tv.swf", Text(ScreensMovie({{"menu_main", {255, 0, 0, 255}}, {"tvBorder", {0, 0, 255, 255}}})));
    manager->LoadSWF(1, false, false, true);
    vecta::CharacterHandle border = Find("tvBorder");
    ASSERT_TRUE(border.isValid());
    // The last argument of Draw selects the TV. The main screen is drawn first so that there are
    // 1024 x 600 values to give back at the end.
    manager->Draw(0, 0, 1024, 600, false);
    EXPECT_FALSE(border.isVisible());
    // 5 % of 1280 is 64 and 5 % of 720 is 36, which leaves 1152 x 648. That box is wider than 3:2,
    // so the height is the limit and the stage can be at most 972 x 648.
    manager->SetTVMarginPercent(5);
    manager->Draw(0, 0, 1280, 720, true);
    EXPECT_TRUE(border.isVisible());
    int x = 0, y = 0, w = 0, h = 0;
    manager->GetRoot(1)->getRoot()->getDisplayBounds(&x, &y, &w, &h);
    // 5 % of each side of the TV, then fitted keeping the 3:2 stage inside.
    EXPECT_GE(x, 64);
    EXPECT_GE(y, 36);
    EXPECT_LE(x + w, 1280 - 64);
    EXPECT_LE(y + h, 720 - 36);
    // The main screen's viewport and bounds are what RestoreViewports puts back.
    manager->RestoreViewports();
    MenuManager::MenuInfo* info = manager->GetMenuInfo(1);
    EXPECT_EQ(info->m_viewportWidth, 1024);
    EXPECT_EQ(info->m_boundsHeight, 600);
}

TEST_F(MenuLayoutTest, TextAnimationsAndVisibilityByPath)
{
    Screen main{"menu_main", {255, 0, 0, 255}};
    main.fields = {{"title", "old"}};
    main.widgets = {{"badge", "star", {"idle", "pulse"}}};
    env.paths[1] = dir.Write("text.swf", Text(ScreensMovie({main})));
    manager->LoadSWF(1, false, false, false);
    // A parent handle that names no character searches from the root.
    manager->SetText("title", "Quit ?", vecta::CharacterHandle(), false, -1);
    // The space before the question mark becomes a no-break space, C2 A0 in UTF-8, so a line break
    // cannot leave the mark alone on the next line.
    EXPECT_STREQ(Find("title").getText().c_str(), "Quit\xC2\xA0?");
    manager->SetText("title", "missing parent", Find("nothing"), false, 1);
    EXPECT_STREQ(Find("title").getText().c_str(), "missing parent");
    manager->SetText("title", "no movie", vecta::CharacterHandle(), false, 9);
    EXPECT_STREQ(Find("title").getText().c_str(), "missing parent");
    vecta::CharacterHandle star = Find("badge.star");
    star.setVisible(false);
    manager->PlayAnim("badge.star", "pulse", -2);
    EXPECT_TRUE(star.isVisible());
    EXPECT_EQ(star.getCurrentFrame(), star.getFrameIdFromLabel("pulse"));
    // The star is visible by now but does not count: HasVisibleMenu needs a screen, and none is
    // shown until the push.
    EXPECT_FALSE(manager->HasVisibleMenu(-2));
    manager->PushMenu(manager->GetMenuByName("menu_main", -2), -1);
    EXPECT_TRUE(manager->HasVisibleMenu(-2));
    manager->HideAll();
    EXPECT_FALSE(manager->HasVisibleMenu(-2));
}

} // namespace
