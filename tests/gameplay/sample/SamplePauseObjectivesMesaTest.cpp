// On Mesa, the mission's objective on the pause menu: the pause button shows, under the menu's
// "HUD layout", the line the game wrote the objective under way into, drawn in the menu's
// light text over its panel.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Data/StringMgr.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <string>

// Named apart: the sample tests share unity batches.
namespace pauseobjectives {

namespace sample = vntools::sample;

std::string Top()
{
    MenuManager* menus = MenuManager::s_instance;
    MenuBase* top = menus ? menus->GetMenuStackTop(MenuManager::kAllMovies) : nullptr;
    return top ? top->getName().c_str() : "";
}

// Light pixels in the objective's line on the stage: the text, the panel being dark.
int LinePixels()
{
    int const x0 = sample::kPauseObjectiveLine[0], y0 = sample::kPauseObjectiveLine[1];
    sampletest::ScreenPoint const a = sampletest::StageOnScreen(float(x0), float(y0));
    sampletest::ScreenPoint const b = sampletest::StageOnScreen(float(x0 + sample::kPauseObjectiveLine[2]), float(y0 + 24));
    int n = 0;
    for (int y = a.y; y < b.y; ++y)
        for (int x = a.x; x < b.x; ++x) {
            sampletest::Pixel const p = sampletest::MesaPixel(x, y);
            n += p[0] > 150 && p[1] > 150 && p[2] > 150 ? 1 : 0;
        }
    return n;
}

TEST(SamplePauseObjectivesMesa, ThePauseMenuListsTheObjectiveUnderWay)
{
    std::string why, top, text, expected;
    bool shown = false;
    int pixels = -1, pixelsInPlay = -1;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        MenuManager* menus = MenuManager::s_instance;
        StringMgr const* strings = StringMgr::Get();
        if (!menus || !strings || !sampletest::HasMesaFrame()) {
            why = !menus ? "no menus" : !strings ? "no strings" : "no frame";
            return;
        }
        char const* objective = strings->GetString(sample::MissionText(sample::kObjective));
        expected = objective ? objective : "";
        sampletest::Fingers fingers(game);
        fingers.Frames(10);
        pixelsInPlay = LinePixels();
        fingers.Tap(sampletest::HudOnScreen(float(sample::kHudPauseButton[0]), float(sample::kHudPauseButton[1])));
        fingers.Frames(6);
        top = Top();
        pixels = LinePixels();
        sampletest::KeepMesaShot("pause_objectives");
        MenuBase* pause = menus->GetMenuByName("menu_IGM", MenuManager::kAllMovies);
        vecta::RuzoDA* movie = pause ? pause->getOwner() : nullptr;
        vecta::CharacterHandle const label = movie ? movie->find("labels1", pause->getCharacter()) : vecta::CharacterHandle();
        if (!label.isValid()) {
            why = "no objective label on the pause menu";
            return;
        }
        shown = label.isVisible();
        text = movie->find("lblObjective", label).getText().c_str();
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(why, "");
    ASSERT_EQ(top, "menu_IGM") << "the pause button did not open the pause menu";
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(text, expected);
    EXPECT_TRUE(shown) << "the objective's line is hidden";
    // The line's text drawn: far more light pixels than the level showed there before.
    EXPECT_GT(pixels, 80) << "in play " << pixelsInPlay;
    EXPECT_GT(pixels, 3 * pixelsInPlay + 40);
}

} // namespace pauseobjectives
