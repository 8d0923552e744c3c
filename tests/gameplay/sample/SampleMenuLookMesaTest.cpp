// On Mesa, the main menu's graded look of the 3-D scene behind it: the start menu asks for it
// as it shows (the menus' native), and every pixel of the scene around the menu's panel is then
// the menu effect's mix of the plain frame: the mean of four samples stepping towards the
// effect's centre, mixed halfway to its grey, multiplied and lifted by the effect's colours. The
// panel, drawn over the effect, keeps its own colour; the mission's level is drawn without it.
// Back from the level the scene comes in the look across the stage again, the menu's background
// shown only as its bar at the stage's foot.
#include "gameplay/sample/SampleMenuLook.h"
#include "gameplay/sample/SampleFrameMatch.h"
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleProgram.h"
#include "gameplay/sample/SampleTouch.h"

#include "App/FlashMenu.h"
#include "Effects/PostEffects.h"
#include "Menus/FrontEndMenus.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "vntools/SampleMenus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace menulookmesa {
namespace {

namespace sample = vntools::sample;
using sampletest::Pixel;

struct LookSeen {
    std::string why;
    bool active = false, wanted = false;
    // The effect's values the frame was drawn with.
    struct {
        lumora::core::vector2d<float> center;
        float scale = 0, desaturation = 0;
        lumora::core::vector3d<float> additiveColor, multiplyColor;
    } values;
    std::vector<unsigned char> graded, plain;
    Pixel panel{-1, -1, -1}, plainPanel{-1, -1, -1};
    bool played = false, activeInPlay = true;
    // Back from the level: the frames again, the panel and the background's bar.
    std::string whyBack;
    bool back = false, activeBack = false;
    std::vector<unsigned char> gradedBack, plainBack;
    Pixel panelBack{-1, -1, -1}, barBack{-1, -1, -1};
};

// The main menu's start screen shown with its scene loaded, a few frames on.
bool StartMenuOverItsScene(sampletest::SampleGame& game)
{
    for (int i = 0; i < 60; ++i) {
        game.Frame();
        MenuManager* menus = MenuManager::s_instance;
        MenuBase* top = menus ? menus->GetMenuStackTop(MenuManager::kCurrentMovie) : nullptr;
        auto const* front = dynamic_cast<FlashMenu const*>(game.GetAutomat()->GetState(sampletest::SampleGame::kMenu));
        if (top && top->getName() == "menu_StartMenu" && front && front->GetBackground().IsLoaded() && PostEffects::s_instance &&
            PostEffects::s_instance->IsEffectActive(PostEffects::MenuBackground)) {
            for (int k = 0; k < 6; ++k)
                game.Frame();
            return true;
        }
    }
    return false;
}

// A frame drawn in the menu's look and the same frame drawn plain, the scene standing still.
void GradedAndPlain(sampletest::SampleGame& game, std::vector<unsigned char>& graded, std::vector<unsigned char>& plain)
{
    PostEffects* stack = PostEffects::s_instance;
    game.frameMs = 0;
    game.Frame();
    graded = sampletest::MesaFrame();
    stack->DesactivateEffect(PostEffects::MenuBackground);
    game.Frame();
    plain = sampletest::MesaFrame();
    stack->ActivateEffect(PostEffects::MenuBackground, 0);
    game.frameMs = sampletest::SampleGame::kFrameMs;
}

void WatchTheMenuLook(sampletest::SampleGame& game, LookSeen& s)
{
    std::vector<sample::MenuScreen> const screens = sample::MainMenuScreens();
    sample::MenuScreen const& logo = *sample::FindScreen(screens, "menu_Logo");
    sample::MenuScreen const& start = *sample::FindScreen(screens, "menu_StartMenu");
    sample::MenuScreen const& missions = *sample::FindScreen(screens, "menu_MissionSelect");
    sampletest::Fingers player(game);
    if (!game.RunUntil(sampletest::SampleGame::kMenu, 6)) {
        s.why = "no menu state";
        return;
    }
    player.Frames(6);
    player.Tap(*sample::FindButton(logo, "btn_start"));
    player.Frames(6);
    PostEffects* stack = PostEffects::s_instance;
    if (!stack || !sampletest::HasMesaFrame()) {
        s.why = !stack ? "no post effects" : "no frame";
        return;
    }
    s.active = stack->IsEffectActive(PostEffects::MenuBackground);
    s.wanted = FrontEndMenus::s_instance && FrontEndMenus::s_instance->IsPostEffectEnabled();
    auto const& look = stack->EffectAs<PostEffects::EffectParamMenuBackground>(PostEffects::MenuBackground);
    s.values = {look.center, look.scale, look.desaturation, look.additiveColor, look.multiplyColor};
    // Steps of no time: the scene stands still while it is drawn graded and then plain.
    game.frameMs = 0;
    game.Frame();
    s.graded = sampletest::MesaFrame();
    sampletest::ScreenPoint const inPanel = sampletest::StageOnScreen(static_cast<float>(start.x0) + 10.0f, static_cast<float>(start.y1) - 10.0f);
    s.panel = sampletest::MesaPixel(inPanel.x, inPanel.y);
    sampletest::KeepMesaShot("menu_graded");
    stack->DesactivateEffect(PostEffects::MenuBackground);
    game.Frame();
    s.plain = sampletest::MesaFrame();
    s.plainPanel = sampletest::MesaPixel(inPanel.x, inPanel.y);
    stack->ActivateEffect(PostEffects::MenuBackground, 0);
    game.frameMs = sampletest::SampleGame::kFrameMs;

    // The mission from the menus: its level comes without the menu's look.
    player.Tap(*sample::FindButton(start, "btn_campaign"));
    player.Tap(*sample::FindButton(missions, "btn_mission1"));
    if (!game.RunUntil(sampletest::SampleGame::kLoading, 10)) {
        s.why = "the mission's button did not start its loading";
        return;
    }
    auto& loading = static_cast<LoadingState&>(*game.GetAutomat()->GetState(sampletest::SampleGame::kLoading));
    for (int i = 0; i < 60 && !loading.IsLoaded(); ++i)
        game.Frame();
    player.Frames(6);
    player.Tap(*sample::FindButton(*sample::FindScreen(sample::InGameScreens(), "menu_LOADING"), "btn_start"));
    s.played = game.RunUntil(sampletest::SampleGame::kPlay, 30);
    s.activeInPlay = PostEffects::s_instance && PostEffects::s_instance->IsEffectActive(PostEffects::MenuBackground);
    if (!s.played)
        return;

    // Back to the menus as the pause menu's Quit leaves.
    game.Game()->QuitToMenu();
    if (!game.RunUntil(sampletest::SampleGame::kMenu, 60) || !StartMenuOverItsScene(game)) {
        s.whyBack = "back from the level the start menu did not come over its scene";
        return;
    }
    s.back = true;
    s.activeBack = PostEffects::s_instance && PostEffects::s_instance->IsEffectActive(PostEffects::MenuBackground);
    GradedAndPlain(game, s.gradedBack, s.plainBack);
    s.panelBack = sampletest::MesaPixel(inPanel.x, inPanel.y);
    sampletest::ScreenPoint const bar = sampletest::StageOnScreen(40.0f, static_cast<float>(sample::kMenuFootBarTop) + 20.0f);
    s.barBack = sampletest::MesaPixel(bar.x, bar.y);
    sampletest::KeepMesaShot("menu_graded_back");
}

// How the pixels of a frame drawn in the look compare with the look's mix of the plain frame,
// left and right of the panel and above the rows from lastRow (top-down) on.
struct Comparison {
    int compared = 0, changed = 0, matched = 0, worst = 0;
    std::string first;
};

Comparison CompareWithTheLook(LookSeen const& s, std::vector<unsigned char> const& graded, std::vector<unsigned char> const& plain,
                              int lastRow)
{
    int const w = sampletest::kMesaWidth, h = sampletest::kMesaHeight;
    sample::MenuScreen const start = *sample::FindScreen(sample::MainMenuScreens(), "menu_StartMenu");
    int const panelLeft = sampletest::StageOnScreen(static_cast<float>(start.x0), 0).x - 8;
    int const panelRight = sampletest::StageOnScreen(static_cast<float>(start.x1), 0).x + 8;
    // The window's frame keeps five bits of red and blue, dithered: the plain frame's dither is
    // multiplied by the look's colours, the graded frame dithered again.
    constexpr int kTolerance = 12;
    Comparison c;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if ((x >= panelLeft && x <= panelRight) || h - 1 - y >= lastRow)
                continue;
            float const u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
            float const v = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
            // The effect's second coordinate runs down the screen, from its top.
            float const du = (u - s.values.center.X) * s.values.scale, dv = (1.0f - v - s.values.center.Y) * s.values.scale;
            std::array<float, 3> mean{};
            for (int k = 0; k < 3; ++k)
                for (int step = 0; step < 4; ++step)
                    mean[static_cast<std::size_t>(k)] +=
                        0.25f * sampletest::FilteredAt(plain, (u + static_cast<float>(step) * du) * static_cast<float>(w) - 0.5f,
                                         (v - static_cast<float>(step) * dv) * static_cast<float>(h) - 0.5f, k);
            std::array<float, 3> const want = sampletest::MenuLookOf(mean);
            int d = 0, moved = 0;
            for (int k = 0; k < 3; ++k) {
                float const as = sampletest::FilteredAt(plain, static_cast<float>(x), static_cast<float>(y), k);
                float const got = sampletest::FilteredAt(graded, static_cast<float>(x), static_cast<float>(y), k);
                moved = std::max(moved, static_cast<int>(std::lround(std::fabs(want[static_cast<std::size_t>(k)] - as))));
                d = std::max(d, static_cast<int>(std::lround(std::fabs(want[static_cast<std::size_t>(k)] - got))));
            }
            ++c.compared;
            c.changed += moved > 24 ? 1 : 0;
            if (d <= kTolerance)
                ++c.matched;
            else if (c.first.empty())
                c.first = std::to_string(x) + ", " + std::to_string(h - 1 - y) + " by " + std::to_string(d);
            c.worst = std::max(c.worst, d);
        }
    return c;
}

TEST(SampleMenuLookMesa, TheStartMenuGradesTheSceneBehindItEachPixelTheEffectsMixOfThePlainFrame)
{
    LookSeen s;
    bool const ready = sampletest::RunSampleProgram(true, &sampletest::CaptureMesaFrame,
                                                    [&s](sampletest::SampleGame& game) { WatchTheMenuLook(game, s); });
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(s.why.empty()) << s.why;
    EXPECT_TRUE(s.active) << "the start menu did not switch its look on";
    EXPECT_TRUE(s.wanted) << "the front end does not keep the menu's wish for its next scene";
    // The game draws the look with the effect's own values, those the expected colours use.
    PostEffects::EffectParamMenuBackground const& own = sampletest::MenuLookValues();
    EXPECT_EQ(s.values.center, lumora::core::vector2d<float>(0.25f, 0.3f));
    EXPECT_FLOAT_EQ(s.values.scale, -0.004f);
    EXPECT_FLOAT_EQ(s.values.desaturation, own.desaturation);
    EXPECT_EQ(s.values.additiveColor, own.additiveColor);
    EXPECT_EQ(s.values.multiplyColor, own.multiplyColor);
    std::size_t const size = static_cast<std::size_t>(sampletest::kMesaWidth * sampletest::kMesaHeight * 4);
    ASSERT_EQ(s.graded.size(), size);
    ASSERT_EQ(s.plain.size(), size);
    // The panel is the menu's, drawn after the effect.
    EXPECT_TRUE(sampletest::NearColour(s.panel, sample::kMenuPanelColour)) << sampletest::PixelText(s.panel);
    EXPECT_TRUE(sampletest::NearColour(s.plainPanel, sample::kMenuPanelColour)) << sampletest::PixelText(s.plainPanel);

    // Every pixel of the scene left and right of the panel, as the effect gives it from the plain
    // frame.
    Comparison const c = CompareWithTheLook(s, s.graded, s.plain, sampletest::kMesaHeight);
    ASSERT_GT(c.compared, 100000);
    // The look changes the scene's colours well past the frame's dither nearly everywhere.
    EXPECT_GT(c.changed, c.compared * 9 / 10) << c.changed << " of " << c.compared;
    EXPECT_EQ(c.matched, c.compared) << c.matched << " of " << c.compared << " as the look gives them, the worst off by " << c.worst
                                     << ", the first at " << c.first;

    EXPECT_TRUE(s.played) << "the mission did not start from the menus";
    EXPECT_FALSE(s.activeInPlay) << "the menu's look stayed on over the level";
}

TEST(SampleMenuLookMesa, BackFromALevelTheSceneIsInTheLookAcrossTheStageWithTheBackgroundsBarAtItsFoot)
{
    LookSeen s;
    bool const ready = sampletest::RunSampleProgram(true, &sampletest::CaptureMesaFrame,
                                                    [&s](sampletest::SampleGame& game) { WatchTheMenuLook(game, s); });
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_TRUE(s.back) << s.whyBack;
    EXPECT_TRUE(s.activeBack) << "the start menu did not switch its look on again";
    std::size_t const size = static_cast<std::size_t>(sampletest::kMesaWidth * sampletest::kMesaHeight * 4);
    ASSERT_EQ(s.gradedBack.size(), size);
    ASSERT_EQ(s.plainBack.size(), size);
    EXPECT_TRUE(sampletest::NearColour(s.panelBack, sample::kMenuPanelColour)) << sampletest::PixelText(s.panelBack);
    // The background the return shows, drawn over the scene only at the stage's foot.
    EXPECT_TRUE(sampletest::NearColour(s.barBack, sample::kMenuBackgroundColour)) << sampletest::PixelText(s.barBack);
    // Above the bar (and clear of the look's few pixels of reach into it) the scene on the stage
    // and beside it, every pixel as at the first start.
    int const barTop = sampletest::StageOnScreen(0, static_cast<float>(sample::kMenuFootBarTop)).y - 8;
    Comparison const c = CompareWithTheLook(s, s.gradedBack, s.plainBack, barTop);
    ASSERT_GT(c.compared, 100000);
    EXPECT_GT(c.changed, c.compared * 9 / 10) << c.changed << " of " << c.compared << " changed by the look";
    EXPECT_EQ(c.matched, c.compared) << c.matched << " of " << c.compared << " as the look gives them, the worst off by " << c.worst
                                     << ", the first at " << c.first;
}

} // namespace
} // namespace menulookmesa
