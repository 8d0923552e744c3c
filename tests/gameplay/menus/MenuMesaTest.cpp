// On Mesa, read back: a generated two-screen menu movie drawn by the menu manager, fitted to
// the 1024 x 600 window (the 3:2 stage in a 900 x 600 box, its background stretched across the
// window), and a tap on the first screen's button whose release sends "PushMenu": the second
// screen comes in with its "show" animation while the first plays "hide".
#include "MenuMesaFixture.h"

#include "Menus/MenuBase.h"
#include "vecta/display/Root.h"
#include "vecta/front/RuzoDA.h"
#include "vecta/render/BitmapInfo.h"
#include "vecta/swf/MovieDefImpl.h"
#include "lumora/video/texture/CTextureManager.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace menutest;

namespace {

class MenuMesaTest : public MenuMesaFixture {};

::testing::AssertionResult Is(Rgb got, Rgb want)
{
    if (std::abs(got[0] - want[0]) <= 6 && std::abs(got[1] - want[1]) <= 6 && std::abs(got[2] - want[2]) <= 6)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got[0] << "," << got[1] << "," << got[2] << "), want ("
                                         << want[0] << "," << want[1] << "," << want[2] << ")";
}

TEST_F(MenuMesaTest, TwoScreenMovieFittedToTheWindowAndATapPushesTheSecondScreen)
{
    Screen first{"menu_start", {255, 0, 0, 255}};
    first.button = "btn_play";
    first.bx0 = 400;
    first.by0 = 260;
    first.bx1 = 560;
    first.by1 = 380;
    first.command = "PushMenu";
    first.argument = "menu_options";
    Screen second{"menu_options", {0, 255, 0, 255}};
    swfwriter::RGBA const grey{64, 64, 64, 255};
    env.paths[20] = dir.Write("front.swf", Text(ScreensMovie({first, second}, &grey)));
    ASSERT_EQ(manager->LoadSWF(20, false, false, false), 20);
    MenuBase* start = manager->GetMenuByName("menu_start", -2);
    MenuBase* options = manager->GetMenuByName("menu_options", -2);
    ASSERT_NE(start, nullptr);
    ASSERT_NE(options, nullptr);
    manager->Update(42); // the movie's first frame runs before the menus go on screen
    manager->PushMenu(start, -1);
    for (int i = 0; i < 3; ++i)
        manager->Update(42); // "show" runs to its stop

    // The 3:2 stage fills a 900 x 600 box at the left; the background stretches by
    // (1024 / 600) / 1.5 and covers the window.
    Frame();
    EXPECT_TRUE(Is(At(100, 100), {255, 0, 0}));
    EXPECT_TRUE(Is(At(880, 580), {255, 0, 0}));
    EXPECT_TRUE(Is(At(960, 300), {64, 64, 64}));
    EXPECT_TRUE(Is(At(1020, 20), {64, 64, 64}));
    // The button: stage (400, 260)-(560, 380) at 600 / 640.
    EXPECT_TRUE(Is(At(450, 300), {0, 0, 255}));
    EXPECT_TRUE(Is(At(370, 300), {255, 0, 0}));
    EXPECT_TRUE(Is(At(530, 300), {255, 0, 0}));

    // A tap on the button: press and release in screen pixels.
    Touch(450, 300, true);
    Touch(450, 300, false);
    EXPECT_EQ(manager->GetMenuStackTop(-1), options);
    EXPECT_EQ(manager->GetMenuInfo(20)->m_stackTime, 0);

    // During the transition: the first screen at half alpha over the grey background, the
    // second at half alpha over both.
    Frame();
    EXPECT_TRUE(Is(At(100, 100), {80, 143, 16}));
    EXPECT_TRUE(Is(At(960, 300), {64, 64, 64}));

    for (int i = 0; i < 4; ++i)
        manager->Update(42);
    Frame();
    EXPECT_TRUE(Is(At(100, 100), {0, 255, 0}));
    EXPECT_TRUE(Is(At(450, 300), {0, 255, 0})); // the button left with its screen
    EXPECT_FALSE(start->IsVisible());
}

TEST_F(MenuMesaTest, AKeepAspectMovieIsCentredInTheWindow)
{
    swfwriter::RGBA const grey{64, 64, 64, 255};
    env.paths[21] = dir.Write("centred.swf", Text(ScreensMovie({{"menu_only", {255, 0, 0, 255}}}, &grey)));
    manager->LoadSWF(21, false, false, true);
    manager->Update(42);
    manager->PushMenu(manager->GetMenuByName("menu_only", -2), -1);
    for (int i = 0; i < 3; ++i)
        manager->Update(42);
    Frame();
    // 900 x 600 centred: 62 pixels each side; the background stretches from the stage's origin.
    EXPECT_TRUE(Is(At(70, 300), {255, 0, 0}));
    EXPECT_TRUE(Is(At(955, 300), {255, 0, 0}));
    EXPECT_TRUE(Is(At(30, 300), {0, 0, 0}));
    EXPECT_TRUE(Is(At(990, 300), {64, 64, 64}));
}

} // namespace

namespace {

// The loading states make a movie's textures before it is first drawn: its bitmaps are then
// textures of the engine's texture manager already.
TEST_F(MenuMesaTest, ForcingTexturesToVideoMemoryMakesTheMoviesBitmapsBeforeItsFirstDraw)
{
    std::vector<std::uint8_t> const rgba(2 * 2 * 4, 200);
    std::vector<Bytes> tags = {swfwriter::defineBitsLossless(36, 5, 5, 2, 2, rgba), swfwriter::showFrame(),
                               swfwriter::endTag()};
    swfwriter::MovieHeader h;
    h.frame = {0, 960 * 20, 0, 640 * 20};
    env.paths[21] = dir.Write("bitmaps.swf", Text(swfwriter::movie(h, concat(tags), false)));
    ASSERT_EQ(manager->LoadSWF(21, false, false, false), 21);
    vecta::RuzoDA* root = manager->GetRoot(21);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->getRoot(), nullptr);
    vecta::MovieDefImpl* definition = root->getRoot()->getMovieDefinition();
    ASSERT_NE(definition, nullptr);
    ASSERT_EQ(definition->getBitmapInfoCount(), 1);
    EXPECT_FALSE(definition->getBitmapInfo(0)->isLayout()) << "not drawn yet";
    unsigned short const textures = driver->getTextureManager()->getTextureCount();
    manager->ForceTexturesToVRAM(21);
    EXPECT_TRUE(definition->getBitmapInfo(0)->isLayout());
    EXPECT_GT(driver->getTextureManager()->getTextureCount(), textures);
    manager->ForceTexturesToVRAM(99); // no such movie: nothing happens
}

} // namespace
