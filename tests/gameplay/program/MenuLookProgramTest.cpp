// The main menu's look in the program: past the title screen the 3-D scene behind the menus is
// drawn in the graded look the start menu asks for, each of its flat colours (the far wall, the
// ground, the pillar; the window's margins beside the stage too) the look's mix of the scene's
// own colour, while the menu's panel and buttons, drawn over it, keep theirs. The look stays on
// under the mission list pushed over the start menu, and comes again with the main menu after the
// mission across the stage as at the first start, the menu's own background shown at the stage's
// foot.
#include "gameplay/sample/SampleMenuLook.h"
#include "support/ProgramWindow.h"

#include "vntools/SampleMenus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace vntest::menulook {
namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;
using Rgb = std::array<std::uint8_t, 3>;

// A point of the scene, in window pixels, and the scene's own colour there.
struct ScenePoint {
    char const* what;
    int x, y;
    Rgb plain;
};

// Clear of the panel, of "Back" and of the scene's edges: the far wall above the horizon (on the stage and in
// the window's left margin), the ground below it on either side, the pillar at the left.
std::vector<ScenePoint> ScenePoints()
{
    return {{"wall", WindowPicture::X(100), WindowPicture::Y(100), sample::kMenuSkyColour},
            {"wall in the margin", 10, 100, sample::kMenuSkyColour},
            {"wall at the right", WindowPicture::X(880), WindowPicture::Y(150), sample::kMenuSkyColour},
            {"ground", WindowPicture::X(100), WindowPicture::Y(520), sample::kMenuGroundColour},
            {"ground at the right", WindowPicture::X(860), WindowPicture::Y(560), sample::kMenuGroundColour},
            {"pillar", 15, 250, sample::kMenuPillarColour}};
}

// The window's margins beside the stage: the wall, the pillar and the ground at the left, the wall
// and the ground at the right.
std::vector<ScenePoint> MarginPoints()
{
    return {{"wall in the left margin", 10, 100, sample::kMenuSkyColour},
            {"pillar", 15, 250, sample::kMenuPillarColour},
            {"ground in the left margin", 10, 520, sample::kMenuGroundColour},
            {"wall in the right margin", 1010, 100, sample::kMenuSkyColour},
            {"ground in the right margin", 1010, 520, sample::kMenuGroundColour}};
}

// Each scene point in the look's colour (empty), else what is off.
std::string OffTheLook(WindowPicture const& s, std::vector<ScenePoint> const& points = ScenePoints())
{
    std::string off;
    for (ScenePoint const& p : points) {
        Rgb const want = sampletest::MenuLookOf(p.plain);
        Rgb const got = s.At(p.x, p.y);
        if (!CloseColour(got, want, 6))
            off += std::string(" ") + p.what + " " + std::to_string(got[0]) + " " + std::to_string(got[1]) + " " +
                   std::to_string(got[2]) + " for " + std::to_string(want[0]) + " " + std::to_string(want[1]) + " " +
                   std::to_string(want[2]) + ";";
    }
    return off;
}

bool InTheLook(WindowPicture const& s)
{
    return OffTheLook(s).empty();
}

// The start menu's panel in its own colour.
bool PanelAsDrawn(WindowPicture const& s)
{
    static std::vector<sample::MenuScreen> const screens = sample::MainMenuScreens();
    sample::MenuScreen const& start = *sample::FindScreen(screens, "menu_StartMenu");
    return CloseColour(s.At(WindowPicture::X(start.x0 + 10), WindowPicture::Y(start.y1 - 10)), sample::kMenuPanelColour, 6);
}

TEST(MenuLookProgram, PastTheTitleTheMenusSceneIsDrawnInTheStartMenusLookUnderTheMissionListToo)
{
    ProgramWindow window;
    if (!window.Available())
        GTEST_SKIP() << window.WhyNot();
    ASSERT_TRUE(window.Open(VN_PROGRAM, {})) << window.WhyNot();
    ASSERT_TRUE(window.ReachMainMenu()) << window.WhyNot();
    // The look differs from the scene's own colours far past any rounding.
    for (ScenePoint const& p : ScenePoints())
        ASSERT_FALSE(CloseColour(sampletest::MenuLookOf(p.plain), p.plain, 20)) << p.what;

    bool const graded = window.WaitFor(30s, [](WindowPicture const& s) { return MainMenuShown(s) && InTheLook(s); });
    WindowPicture const menu = window.Read();
    window.Show("menu-look");
    EXPECT_TRUE(graded) << "the main menu's scene is not in its look:" << OffTheLook(menu) << "\n" << window.ConsoleTail();
    // A later frame still in it, the panel and buttons as the menu draws them.
    EXPECT_EQ(OffTheLook(menu), "");
    EXPECT_TRUE(PanelAsDrawn(menu));
    EXPECT_TRUE(MainMenuShown(menu));

    // The mission list over the start menu: the scene keeps the look.
    ASSERT_TRUE(window.TapInUntil(kPlayButton, MainMenuShown, MissionListShown, 60s, 20s)) << "the mission list did not show";
    window.Run(300ms);
    WindowPicture const list = window.Read();
    window.Show("menu-look-missions");
    EXPECT_TRUE(MissionListShown(list));
    EXPECT_EQ(OffTheLook(list), "") << "under the mission list";
    EXPECT_EQ(window.Stop(), 0);
}

// The pause menu's Resume and Quit, and the loading screen's Start.
int const kResume[4] = {330, 200, 630, 270};
int const kQuit[4] = {330, 400, 630, 470};
int const kStart[4] = {330, 440, 630, 520};

bool PauseMenuShown(WindowPicture const& s)
{
    return s.HasButton(kResume) && s.HasButton(kQuit);
}

TEST(MenuLookProgram, BackFromTheMissionTheMainMenusSceneComesInTheLookAgain)
{
    ProgramWindow window;
    if (!window.Available())
        GTEST_SKIP() << window.WhyNot();
    ASSERT_TRUE(window.Open(VN_PROGRAM, {})) << window.WhyNot();
    ASSERT_TRUE(window.ReachMainMenu()) << window.WhyNot();
    ASSERT_TRUE(window.ChooseTheMission()) << window.WhyNot() << "\n" << window.ConsoleTail();
    ASSERT_TRUE(window.TapInUntil(kStart, [](WindowPicture const& s) { return s.HasButton(kStart); },
                                  [](WindowPicture const& s) { return !s.HasButton(kStart); }, 60s, 20s))
        << "the loading screen's Start did not start the mission";
    // The intro holds the keys for its time, which a loaded machine may stretch: asked again.
    bool paused = false;
    for (int attempt = 0; attempt < 4 && !paused; ++attempt) {
        window.Key("Pause");
        paused = window.WaitFor(10s, PauseMenuShown);
    }
    ASSERT_TRUE(paused) << "the menu key did not pause\n" << window.ConsoleTail();
    window.TapIn(kQuit);

    // Back from a level the main menu comes without the title screen, with its background shown:
    // the scene in the look on the stage and beside it, the background's bar at the stage's foot.
    auto const offTheLook = [](WindowPicture const& s) { return OffTheLook(s) + OffTheLook(s, MarginPoints()); };
    bool const graded = window.WaitFor(60s, [&](WindowPicture const& s) { return MainMenuShown(s) && offTheLook(s).empty(); });
    WindowPicture const menu = window.Read();
    window.Show("menu-look-back");
    EXPECT_TRUE(graded) << "back from the mission the main menu's scene is not in its look:" << offTheLook(menu) << "\n"
                        << window.ConsoleTail();
    EXPECT_EQ(offTheLook(menu), "") << "a later frame";
    EXPECT_TRUE(PanelAsDrawn(menu));
    for (int const x : {40, 480, 920})
        EXPECT_TRUE(CloseColour(menu.At(WindowPicture::X(x), WindowPicture::Y(sample::kMenuFootBarTop + 20)), sample::kMenuBackgroundColour, 6))
            << "no background bar at " << x;
    EXPECT_EQ(window.Stop(), 0);
}

} // namespace
} // namespace vntest::menulook
